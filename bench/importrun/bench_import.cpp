// The import of an instrument record file into projects.
//
//   bench_import [DIR] [LINES] [CHANNELS] [PROJECTS] [core]
//
// Writes a record file of the simulated 1586A with LINES records (default
// 1,000,000) of CHANNELS values (default 40), one a second, then
//   - raw:    a plain sqlite3 loop inserts the rows the import stores (name,
//             time text, values text) in one transaction, on a fresh copy of
//             the delivered database with the program's connection settings;
//   - import: the import dialog imports the file into PROJECTS projects (the
//             channels dealt out in turn) on a fresh copy, through the 1586A
//             driver, on its worker, while the GUI thread runs its event loop.
// With "core" the import run is called directly on the main thread instead
// (no dialog, no event loop), for profiling.
// Reported: rows per second of both and their ratio, the longest delay of a
// 10 ms GUI timer during the import (event-loop latency), and the resident
// memory before, during (sampled) and after the import.
//
// DIR (default: a folder "bench-import" in the working directory) holds the
// file and the database copies; put it on the disk to be measured.
#include "acquisition/acquisitionrecords.h"
#include "acquisition/parametersimport.h"
#include "acquisition/recordimport.h"
#include "instruments/fluke/collection1586a.h"
#include "recordfile1586a.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/timetext.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

QTextStream out(stdout);

const QDateTime Start(QDate(2024, 5, 6), QTime(10, 0, 0));

QString freshCopy(const QString &dir)
{
    const QString target = QDir(dir).absoluteFilePath(QLatin1String(Database::FileName));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    QFile::copy(QStringLiteral(DAQ_DELIVERED_DB), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Resident memory in MiB.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

QStringList channelNumbers(int count)
{
    QStringList n;
    for (int i = 0; i < count; ++i) // the 1586A's channels: 101-122, 201-222, ...
        n << QString::number((i / 22 + 1) * 100 + i % 22 + 1);
    return n;
}

// The project of channel k when `projects` share the channels in turn.
int projectOf(int k, int projects) { return k % projects; }

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The rows the import stores, inserted by a plain sqlite3 loop in one
// transaction. Their texts are made before the clock starts (the file's
// values repeat every 1000 records), so only the inserts are timed. Returns
// the seconds taken.
double rawInsert(const QString &dir, qint64 lines, int channels, int projects)
{
    const QString path = freshCopy(dir);
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
          "pragma");
    sqlite3_stmt *ins = nullptr;
    check(sqlite3_prepare_v2(db, "insert into ParametersData values (?,?,?)", -1, &ins, nullptr), db, "prepare");
    QList<QByteArray> names;
    for (int j = 0; j < projects; ++j)
        names << "P" + QByteArray::number(j + 1);
    constexpr int Period = 1000;
    QVector<QVector<QByteArray>> values(Period, QVector<QByteArray>(projects)); // [record % 1000][project]
    for (int r = 0; r < Period; ++r)
        for (int c = 0; c < channels; ++c) {
            QByteArray &v = values[r][projectOf(c, projects)];
            if (!v.isEmpty())
                v += ',';
            v += FlukeSim::RecordFile1586A::defaultValue(r, c);
        }
    QByteArray times(int(lines) * TimeText::MsLength, Qt::Uninitialized);
    for (qint64 r = 0; r < lines; ++r)
        TimeText::writeMs(Start.addSecs(r), times.data() + r * TimeText::MsLength);

    QElapsedTimer clock;
    clock.start();
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (qint64 r = 0; r < lines; ++r) {
        const QVector<QByteArray> &row = values.at(int(r % Period));
        for (int j = 0; j < projects; ++j) {
            sqlite3_bind_text(ins, 1, names.at(j).constData(), names.at(j).size(), SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, times.constData() + r * TimeText::MsLength, TimeText::MsLength, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, row.at(j).constData(), row.at(j).size(), SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
            sqlite3_reset(ins);
        }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double seconds = clock.nsecsElapsed() / 1e9;
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return seconds;
}

SettingsRecord importSettings(int channels, int projects, qint64 lines)
{
    SettingsRecord s;
    s.acquisitionMode = Acquisition::importMode();
    s.startTime = Start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    s.endTime = Start.addSecs(lines).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int j = 0; j < projects; ++j)
        s.projectNames << QStringLiteral("P%1").arg(j + 1);
    ChannelConfigRecord c;
    c.name = QStringLiteral("bench");
    c.mode = QStringLiteral("1586A");
    c.channelCount = channels;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    for (const QString &n : channelNumbers(channels)) {
        c.channelNo << n;
        c.label << QStringLiteral("CH") + n;
        c.type << QStringLiteral("热电偶");
        c.function << QStringLiteral("K");
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *k : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *k << QStringLiteral("0");
        c.unit << QStringLiteral("℃");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QString();
        c.upperAlarmOn << false;
        c.upperAlarm << QString();
    }
    DeviceRecord d;
    d.number = 1;
    d.model = QStringLiteral("1586A");
    d.serialNumber = QStringLiteral("3954012");
    d.scanInterval = 1.0;
    d.scanRate = QStringLiteral("快速");
    d.channelConfig = c.name;
    d.signalMode = QStringLiteral("网络");
    d.ipCom = QStringLiteral("127.0.0.1");
    d.portBaudRate = QStringLiteral("3490");
    s.selectedDevices << d;
    s.selectedConfigs << c;
    for (int k = 0; k < channels; ++k)
        s.projectChannels << Acquisition::projectChannel(c, k, 0, projectOf(k, projects));
    return s;
}

struct ImportFigures {
    double seconds = 0;
    double worstTickLateMs = 0;
    double rssBefore = 0;
    double rssPeak = 0;
    double rssAfter = 0;
    QList<double> rssSamples; // about every second
    QStringList messages;
};

ImportFigures importThroughTheDialog(const QString &dir, const QString &file, qint64 lines, int channels,
                                     int projects)
{
    freshCopy(dir);
    Database::resolvePath(dir);
    ImportFigures f;
    Messages::setHandler([&f](const Messages::Request &r) {
        f.messages << r.text;
        return 0;
    });
    Messages::setFileHandler([file](const Messages::FileRequest &) { return file; });

    SettingsRecord s = importSettings(channels, projects, lines);
    auto *dialog = new ParametersImport;
    dialog->setSettings(&s);
    dialog->show();
    QApplication::processEvents();
    dialog->findChild<QPushButton *>(QStringLiteral("pushButton_Choice1"))->click();

    f.rssBefore = residentMiB();
    f.rssPeak = f.rssBefore;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QElapsedTimer sinceSample;
    QTimer tick;
    int ticks = 0;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        f.worstTickLateMs = std::max(f.worstTickLateMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
        if (++ticks % 10 == 0) { // memory every 100 ms
            const double rss = residentMiB();
            f.rssPeak = std::max(f.rssPeak, rss);
            if (sinceSample.elapsed() >= 1000) {
                f.rssSamples << rss;
                sinceSample.restart();
            }
        }
    });

    clock.start();
    sinceSample.start();
    dialog->findChild<QPushButton *>(QStringLiteral("pushButton_OK"))->click();
    sinceTick.start();
    tick.start(10);
    // The GUI thread waits in an event loop as the program's does.
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!dialog->isImporting())
            loop.quit();
    });
    watch.start(20);
    loop.exec();
    f.seconds = clock.nsecsElapsed() / 1e9;
    tick.stop();
    delete dialog;
    f.rssAfter = residentMiB();
    Messages::setHandler({});
    Messages::setFileHandler({});
    return f;
}

// The import run alone on this thread; returns the seconds taken.
double importDirectly(const QString &dir, const QString &file, qint64 lines, int channels, int projects)
{
    freshCopy(dir);
    Database::resolvePath(dir);
    const RecordImport::Plan plan = RecordImport::makePlan(importSettings(channels, projects, lines));
    Collection1586A driver;
    RecordImport::Progress progress;
    QElapsedTimer clock;
    clock.start();
    const RecordImport::Result r = RecordImport::run(plan, {&driver}, {file}, &progress);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (r.outcome != RecordImport::Outcome::Stored)
        out << "import failed: " << int(r.outcome) << Qt::endl;
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString dir = QDir(args.value(1, QStringLiteral("bench-import"))).absolutePath();
    const qint64 lines = args.value(2, QStringLiteral("1000000")).toLongLong();
    const int channels = args.value(3, QStringLiteral("40")).toInt();
    const int projects = qBound(1, args.value(4, QStringLiteral("1")).toInt(), 3);
    QDir().mkpath(dir);
    const qint64 rows = lines * projects;

    const QString file = QDir(dir).absoluteFilePath(QStringLiteral("records.csv"));
    QElapsedTimer clock;
    clock.start();
    {
        FlukeSim::RecordFile1586A writer(file, channelNumbers(channels));
        writer.addSeries(Start, 1000, lines);
        if (!writer.close()) {
            out << "cannot write " << file << Qt::endl;
            return 1;
        }
    }
    out << "record file: " << lines << " lines x " << channels << " channels, "
        << QFile(file).size() / (1024 * 1024) << " MiB, written in " << clock.elapsed() << " ms" << Qt::endl;

    const double raw = rawInsert(dir, lines, channels, projects);
    out << QStringLiteral("raw sqlite3 insert: %1 rows in %2 s = %3 rows/s")
               .arg(rows).arg(raw, 0, 'f', 2).arg(rows / raw, 0, 'f', 0)
        << Qt::endl;

    if (args.value(5) == QLatin1String("core")) {
        const double seconds = importDirectly(dir, file, lines, channels, projects);
        out << QStringLiteral("import run alone: %1 rows in %2 s = %3 rows/s; ratio to raw %4")
                   .arg(rows).arg(seconds, 0, 'f', 2).arg(rows / seconds, 0, 'f', 0).arg(raw / seconds, 0, 'f', 2)
            << Qt::endl;
        return 0;
    }

    const ImportFigures f = importThroughTheDialog(dir, file, lines, channels, projects);
    out << QStringLiteral("import: %1 rows into %2 project(s) in %3 s = %4 rows/s; ratio to raw %5")
               .arg(rows).arg(projects).arg(f.seconds, 0, 'f', 2).arg(rows / f.seconds, 0, 'f', 0)
               .arg(raw / f.seconds, 0, 'f', 2)
        << Qt::endl;
    out << "  messages: " << f.messages.join(QStringLiteral(" / ")) << Qt::endl;
    out << QStringLiteral("  GUI event loop: worst delay of a 10 ms timer %1 ms").arg(f.worstTickLateMs, 0, 'f', 1)
        << Qt::endl;
    QStringList samples;
    for (double v : f.rssSamples)
        samples << QString::number(v, 'f', 0);
    out << QStringLiteral("  resident memory: before %1 MiB, peak %2 MiB, after %3 MiB; each second: %4")
               .arg(f.rssBefore, 0, 'f', 0).arg(f.rssPeak, 0, 'f', 0).arg(f.rssAfter, 0, 'f', 0)
               .arg(samples.join(QLatin1Char(' ')))
        << Qt::endl;

    // The stored row count, for the record.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(Database::path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from ParametersData", -1, &st, nullptr);
    sqlite3_step(st);
    out << "  stored sample rows: " << sqlite3_column_int64(st, 0) << Qt::endl;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}
