#include "fixtures.h"
#include "importfixtures.h"
#include "testregistry.h"

#include "acquisition/recordimport.h"
#include "instruments/factory.h"
#include "instruments/fluke/collection1586a.h"
#include "store/database.h"
#include "store/projectstore.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ImportFixtures;

namespace {

// Stored rows of ParametersData and Parameters, read on a default connection
// of the test's own.
struct Stored {
    QStringList sampleRows; // "name|time|values" in row order
    QStringList projects;   // names in row order
};

Stored stored()
{
    Stored s;
    if (!TestSupport::openDefaultDatabase())
        return s;
    QSqlQuery q(QSqlDatabase::database());
    q.exec(QStringLiteral("select Name, SampleTime, SampleValues from ParametersData order by rowid"));
    while (q.next())
        s.sampleRows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    q.exec(QStringLiteral("select Name from Parameters order by rowid"));
    while (q.next())
        s.projects << q.value(0).toString();
    TestSupport::closeAllConnections();
    return s;
}

QList<Collection *> raw(const std::vector<std::unique_ptr<Collection>> &drivers)
{
    QList<Collection *> out;
    for (const auto &d : drivers)
        out << d.get();
    return out;
}

std::vector<std::unique_ptr<Collection>> flukeDrivers(int count)
{
    std::vector<std::unique_ptr<Collection>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_unique<Collection1586A>());
    return out;
}

std::vector<std::unique_ptr<Collection>> scriptedDrivers(const std::shared_ptr<ImportScript> &script, int count)
{
    std::vector<std::unique_ptr<Collection>> out;
    for (int i = 0; i < count; ++i)
        out.push_back(std::make_unique<ScriptedImportDriver>(script, i + 1));
    return out;
}

// The record files of a family that imports them, for channel 101: the
// header, and data line r (the value "r.5") of the record at plannedStart() + r s.
struct Dialect {
    QString model;
    QByteArray header;
    std::function<QByteArray(int)> line;
    bool numberedTitles = false; // its column titles carry the channel number as a number
};

QByteArray timeText(int r, const char *format)
{
    return plannedStart().addSecs(r).toString(QLatin1String(format)).toUtf8();
}

// An M310-VS data line: the check digits and the line end appended.
QByteArray checked(const QByteArray &text)
{
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    return text + QByteArray::number(x, 16).rightJustified(2, '0') + "\n";
}

QList<Dialect> dialects()
{
    const char *ms = "yyyy-MM-dd hh:mm:ss.zzz";
    const char *seconds = "yyyy-MM-dd hh:mm:ss";
    const auto value = [](int r) { return QByteArray::number(r) + ".5"; };
    const auto m310Text = [=](int r, const char *format) {
        return QByteArray::number(r + 1) + ',' + timeText(r, format) + ',' + value(r);
    };
    const QByteArray m310Header = "Record,Time,Ch1(C)\n";
    return {
        {"1586A", "Record,Time,Ch 101 (C),Ch 102 (C),Ch 103 (C)\r\n",
         [=](int r) { return m310Text(r, ms) + ",0,0\r\n"; }},
        {"M310-NTC-V2", m310Header, [=](int r) { return m310Text(r, ms) + '\n'; }, true},
        {"M310-HT", m310Header, [=](int r) { return m310Text(r, seconds) + '\n'; }, true},
        {"M310-VS", m310Header, [=](int r) { return checked(m310Text(r, ms)); }, true},
        {"M450", m310Header, [=](int r) { return m310Text(r, ms) + '\n'; }, true},
        {"M310-NTC-V1", "Time,CH01(C),CH02(C),CH03(C),CH04(C),CH05(C),CH06(C),CH07(C),CH08(C)\n",
         [=](int r) { return timeText(r, seconds) + ',' + value(r) + ",0,0,0,0,0,0,0\n"; }},
        {"M320", "Time,CH01(V)\n", [=](int r) { return timeText(r, seconds) + ',' + value(r) + '\n'; }},
        {"M420", "M420 recorder\nstarted 2024-05-06\n" + QStringLiteral("时间,通道1,通道2\n").toUtf8(),
         [=](int r) { return timeText(r, seconds) + ',' + value(r) + ",0\n"; }},
    };
}

// A listening local socket at `path` (its descriptor), or -1.
int boundSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || name.size() >= int(sizeof(address.sun_path)))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TstRecordImport : public QObject
{
    Q_OBJECT

private slots:
    void init() { TestSupport::installDatabase(); }
    void cleanup() { TestSupport::closeAllConnections(); }

    // The step is the interval in whole milliseconds, rounded; under 1 ms
    // (or no number) there is no step. The span holds whole steps only.
    void steps_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<qint64>("spanMs");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("count");
        QTest::newRow("60 s by 10 s: the end is not sampled") << 10.0 << qint64(60000) << qint64(10000) << qint64(6);
        QTest::newRow("span shorter than a step") << 10.0 << qint64(9000) << qint64(10000) << qint64(0);
        QTest::newRow("2.9 s steps by 2.9 s") << 2.9 << qint64(60000) << qint64(2900) << qint64(20);
        QTest::newRow("0.5 s") << 0.5 << qint64(60000) << qint64(500) << qint64(120);
        QTest::newRow("2.01 s gives 2010 ms") << 2.01 << qint64(60000) << qint64(2010) << qint64(29);
        QTest::newRow("1 ms") << 0.001 << qint64(1000) << qint64(1) << qint64(1000);
        QTest::newRow("under 1 ms") << 0.0004 << qint64(60000) << qint64(0) << qint64(0);
        QTest::newRow("zero") << 0.0 << qint64(60000) << qint64(0) << qint64(0);
        QTest::newRow("negative") << -1.0 << qint64(60000) << qint64(0) << qint64(0);
        QTest::newRow("not a number") << std::nan("") << qint64(60000) << qint64(0) << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(60000) << qint64(0)
                                  << qint64(0);
        QTest::newRow("end before start") << 1.0 << qint64(-60000) << qint64(1000) << qint64(0);
    }
    void steps()
    {
        QFETCH(double, interval);
        QFETCH(qint64, spanMs);
        QFETCH(qint64, step);
        QFETCH(qint64, count);
        QCOMPARE(RecordImport::stepMs(interval), step);
        const QDateTime start = plannedStart();
        QCOMPARE(RecordImport::stepCount(start, start.addMSecs(spanMs), step), count);
    }

    // Samples through the real 1586A import: stored at start + k x step with
    // milliseconds, whatever the record's own time within the tolerance; the
    // Interval column keeps the interval's own text.
    void sampleTimes_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("spanSeconds");
        QTest::addColumn<int>("fileIntervalMs");
        QTest::addColumn<int>("records");
        QTest::addColumn<QStringList>("times");   // the first stored times
        QTest::addColumn<QStringList>("values");  // their values
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("intervalText");
        QTest::newRow("60 s by 10 s") << 10.0 << 60 << 10000 << 7
                                      << QStringList{"2024-05-06 10:00:00.000", "2024-05-06 10:00:10.000",
                                                     "2024-05-06 10:00:20.000"}
                                      << QStringList{"a.0.0,a.1.0", "a.0.1,a.1.1", "a.0.2,a.1.2"} << 6 << "10";
        QTest::newRow("2.9 s steps over 1 s records")
            << 2.9 << 60 << 1000 << 61
            << QStringList{"2024-05-06 10:00:00.000", "2024-05-06 10:00:02.900", "2024-05-06 10:00:05.800"}
            << QStringList{"a.0.0,a.1.0", "a.0.2,a.1.2", "a.0.5,a.1.5"} << 20 << "2.9";
        QTest::newRow("0.5 s") << 0.5 << 60 << 500 << 121
                               << QStringList{"2024-05-06 10:00:00.000", "2024-05-06 10:00:00.500",
                                              "2024-05-06 10:00:01.000"}
                               << QStringList{"a.0.0,a.1.0", "a.0.1,a.1.1", "a.0.2,a.1.2"} << 120 << "0.5";
        QTest::newRow("span shorter than a step") << 10.0 << 5 << 1000 << 10 << QStringList{} << QStringList{} << 0
                                                  << "10";
    }
    void sampleTimes()
    {
        QFETCH(double, interval);
        QFETCH(int, spanSeconds);
        QFETCH(int, fileIntervalMs);
        QFETCH(int, records);
        QFETCH(QStringList, times);
        QFETCH(QStringList, values);
        QFETCH(int, rows);
        QFETCH(QString, intervalText);

        const SettingsRecord s = settings({{"1586A", {"101", "102"}, interval}}, 1, {0, 0}, spanSeconds);
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        // The scanner's files have at least three channel columns.
        const QString file = recordFile("a.csv", {"101", "102", "103"}, fileIntervalMs, records, "a");
        auto drivers = flukeDrivers(1);
        RecordImport::Progress progress;
        const RecordImport::Result r = RecordImport::run(plan, raw(drivers), {file}, &progress);
        QCOMPARE(r.outcome, RecordImport::Outcome::Stored);
        QCOMPARE(progress.steps.load(), qint64(rows));

        const Stored st = stored();
        QCOMPARE(st.sampleRows.size(), rows);
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(st.sampleRows.at(i), "P1|" + times.at(i) + "|" + values.at(i));
        QCOMPARE(st.projects, QStringList{"P1"}); // also when no sample fits the span
        QList<ProjectRecord> projects;
        QVERIFY(TestSupport::openDefaultDatabase());
        QVERIFY(selectProjects(projects, "P1"));
        QCOMPARE(projects.first().interval, intervalText);
        QCOMPARE(projects.first().start, s.startTime); // the wizard's texts stay
        QCOMPARE(projects.first().end, s.endTime);
    }

    // Across the end of summer time (an hour of local times twice) the steps
    // stay one interval apart and each row carries the local time of its
    // instant, as Qt's conversion writes it; the scanner's file is matched
    // record by record through the repeated hour.
    void stepsAcrossTheEndOfSummerTime()
    {
        const TestSupport::LocalZone berlin("Europe/Berlin");
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        const QDateTime start(QDate(2024, 10, 27), QTime(1, 30), Qt::LocalTime);
        SettingsRecord s = settings({{"1586A", {"101", "102"}, 600.0}}, 1, {0, 0}, 60);
        s.startTime = start.toString(format);
        s.endTime = start.addSecs(3 * 3600).toString(format); // 03:30, three hours later
        QCOMPARE(s.endTime, QString("2024-10-27 03:30:00"));
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        QCOMPARE(plan.steps, qint64(18));
        FlukeSim::RecordFile1586A file("dst.csv", {"101", "102", "103"});
        file.addSeries(start, 600000, 19, [](qint64 r, int c) {
            return "a." + QByteArray::number(c) + '.' + QByteArray::number(r);
        });
        QVERIFY(file.close());
        auto drivers = flukeDrivers(1);
        QCOMPARE(RecordImport::run(plan, raw(drivers), {"dst.csv"}, nullptr).outcome, RecordImport::Outcome::Stored);

        const Stored st = stored();
        QCOMPARE(st.sampleRows.size(), 18);
        for (int k = 0; k < 18; ++k) {
            const QString time = QDateTime::fromMSecsSinceEpoch(start.toMSecsSinceEpoch() + k * 600000LL)
                                     .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            QCOMPARE(st.sampleRows.at(k), QString("P1|%1|a.0.%2,a.1.%2").arg(time).arg(k));
        }
        QVERIFY(st.sampleRows.at(3).contains("02:00:00.000"));
        QVERIFY(st.sampleRows.at(9).contains("02:00:00.000")); // the same hour again
    }

    // Three projects from two devices, each reading its own file through the
    // real 1586A import: a step's values are split by each channel's project,
    // so a project may take values of both devices, in device order. The run
    // takes place on a worker thread with no default connection anywhere.
    void threeProjectsFromTwoDevices()
    {
        // Channels: 1-101 1-102 1-103 | 2-101 2-102.
        const SettingsRecord s = settings({{"1586A", {"101", "102", "103"}, 10.0}, {"1586A", {"101", "102"}, 1.0}},
                                          3, {0, 1, 2, 1, 0}, 30);
        // The first file lists its columns in another order than the table;
        // the second one starts 400 ms late and carries a column not used.
        const QString a = recordFile("a.csv", {"103", "101", "102"}, 10000, 4, "a");
        const QString b = recordFile("b.csv", {"102", "104", "101"}, 5000, 8, "b", 400);
        auto drivers = flukeDrivers(2);
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        RecordImport::Result r;
        QThread *worker = QThread::create([&] { r = RecordImport::run(plan, raw(drivers), {a, b}, nullptr); });
        worker->start();
        QVERIFY(worker->wait(30000));
        delete worker;
        QCOMPARE(r.outcome, RecordImport::Outcome::Stored);
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList{}); // the run's own connection is gone

        const Stored st = stored();
        // Device 1 file: a.<column>.<record> with columns 103, 101, 102; device 2
        // file b records every 5 s from +0.4 s with columns 102, 104, 101.
        QCOMPARE(st.sampleRows, (QStringList{
                                    "P1|2024-05-06 10:00:00.000|a.1.0,b.0.0",
                                    "P2|2024-05-06 10:00:00.000|a.2.0,b.2.0",
                                    "P3|2024-05-06 10:00:00.000|a.0.0",
                                    "P1|2024-05-06 10:00:10.000|a.1.1,b.0.2",
                                    "P2|2024-05-06 10:00:10.000|a.2.1,b.2.2",
                                    "P3|2024-05-06 10:00:10.000|a.0.1",
                                    "P1|2024-05-06 10:00:20.000|a.1.2,b.0.4",
                                    "P2|2024-05-06 10:00:20.000|a.2.2,b.2.4",
                                    "P3|2024-05-06 10:00:20.000|a.0.2",
                                }));
        QCOMPARE(st.projects, (QStringList{"P1", "P2", "P3"}));
        QList<ProjectRecord> p;
        QVERIFY(TestSupport::openDefaultDatabase());
        QVERIFY(selectProjects(p, QString()));
        QCOMPARE(p.at(0).channelIds, (QStringList{"1-101", "2-102"}));
        QCOMPARE(p.at(1).channelIds, (QStringList{"1-102", "2-101"}));
        QCOMPARE(p.at(2).channelIds, QStringList{"1-103"});
        QCOMPARE(p.at(2).deviceNumbers, (QStringList{"3", "5"})); // every device, also for a project of one
        QCOMPARE(p.at(0).interval, QString("10"));                 // the first device's
    }

    // A file that will not open (none chosen, a channel without a column)
    // ends the run before anything is written: the files of the devices up to
    // the refusing one are closed once each, later devices are not touched,
    // and the next run opens every file afresh.
    void refusedFileClosesTheFilesOpened()
    {
        auto script = std::make_shared<ImportScript>();
        script->records = {{"1"}, {"2"}, {"3"}};
        const SettingsRecord s = settings({{"1586A", {"101"}, 1.0}, {"1586A", {"101"}, 1.0}, {"1586A", {"101"}, 1.0}},
                                          1, {0, 0, 0}, 1);
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        auto drivers = scriptedDrivers(script, 3);
        RecordImport::Result r = RecordImport::run(plan, raw(drivers), {"a.csv", "", "c.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::FileRefused);
        QCOMPARE(r.device, 1);
        QCOMPARE(script->recorded(), (QStringList{"open 1 a.csv", "open 2 ", "close 1", "close 2"}));
        QCOMPARE(script->reads.load(), 0);
        QCOMPARE(stored().sampleRows, QStringList{});
        QCOMPARE(stored().projects, QStringList{});

        script->calls.clear();
        r = RecordImport::run(plan, raw(drivers), {"a.csv", "b.csv", "c.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::Stored);
        QCOMPARE(script->recorded(), (QStringList{"open 1 a.csv", "open 2 b.csv", "open 3 c.csv", "close 1",
                                                  "close 2", "close 3"}));

        // A device without a driver (a model the program has none for) refuses the same way.
        script->calls.clear();
        r = RecordImport::run(plan, {drivers.at(0).get(), nullptr}, {"a.csv", "b.csv", "c.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::FileRefused);
        QCOMPARE(r.device, 1);
        QCOMPARE(script->recorded(), (QStringList{"open 1 a.csv", "close 1"}));

        // The real import: a channel without a column in the file.
        auto fluke = flukeDrivers(1);
        const SettingsRecord one = settings({{"1586A", {"101", "105"}, 1.0}}, 1, {0, 0}, 10);
        const QString file = recordFile("x.csv", {"101", "102", "103"}, 1000, 10, "x");
        r = RecordImport::run(RecordImport::makePlan(one), raw(fluke), {file}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::FileRefused);
        // Closed: the driver opens the same file again.
        QVERIFY(fluke.front()->openImportFile(file, RecordImport::makePlan(settings(
                                                        {{"1586A", {"101"}, 1.0}}, 1, {0}, 10)).deviceChannels.at(0)));
    }

    // A failure after samples were written leaves nothing of any project of
    // the run, and every file is closed.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("step");
        QTest::newRow("no record at step 3") << "gap" << int(RecordImport::Outcome::RecordMissing) << qint64(3);
        QTest::newRow("record ends early") << "short" << int(RecordImport::Outcome::RecordMissing) << qint64(5);
        QTest::newRow("a record with fewer fields") << "fields" << int(RecordImport::Outcome::RecordMissing)
                                                   << qint64(4);
        QTest::newRow("project row refused") << "project" << int(RecordImport::Outcome::ProjectRefused)
                                             << qint64(-1);
        QTest::newRow("stopped") << "stop" << int(RecordImport::Outcome::Stopped) << qint64(-1);
    }
    void failureLeavesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QFETCH(qint64, step);
        SettingsRecord s = settings({{"1586A", {"101", "102"}, 1.0}, {"1586A", {"101"}, 1.0}}, 2, {0, 1, 0}, 10);
        const QString a = recordFile("a.csv", {"101", "102", "103"}, 1000, 10, "a");
        QString b;
        {
            FlukeSim::RecordFile1586A file("b.csv", {"101", "102", "103"});
            for (int r = 0; r < 10; ++r) {
                if (fault == "gap" && (r == 3 || r == 4))
                    continue; // 10:00:03 has no record within 1000 ms
                if (fault == "short" && r == 5)
                    break;
                if (fault == "fields" && r == 4) {
                    file.addLine("5,2024-05-06 10:00:04.000");
                    continue;
                }
                const QByteArray v = "b" + QByteArray::number(r);
                file.add(plannedStart().addSecs(r), {v, v, v});
            }
            QVERIFY(file.close());
            b = "b.csv";
        }
        RecordImport::Plan plan = RecordImport::makePlan(s);
        if (fault == "project")
            plan.projects[1].serialNumbers[0] = "SN;3"; // refused by the writer: the separator
        auto drivers = flukeDrivers(2);
        std::atomic<int> asked{0};
        const auto stop = [&] { return fault == "stop" && ++asked > 1; };
        const RecordImport::Result r = RecordImport::run(plan, raw(drivers), {a, b}, nullptr, stop);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.step, step);
        const Stored st = stored();
        QCOMPARE(st.sampleRows, QStringList{});
        QCOMPARE(st.projects, QStringList{});
        // Every file is closed: each driver opens its file again.
        for (int i = 0; i < 2; ++i)
            QVERIFY(drivers.at(i)->openImportFile(i == 0 ? a : b, plan.deviceChannels.at(i)));
    }

    // What the reader of every family that imports record files refuses, as
    // the run meets it: a path that is no regular file (a pipe, a folder, a
    // device, a socket) before it is opened, so that opening never waits for a
    // writer; a file of gigabytes chosen by mistake whose first or a later line
    // never ends (sparse: NUL bytes after the header, no disk); a line longer
    // than a record line can be followed by good lines; a header channel number
    // out of range. The run says why and stores nothing, and once the reader
    // has refused, no later read of that file hands out a record.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("kind");     // pipe, folder, device, socket, sparse, long line
        QTest::addColumn<QByteArray>("bytes"); // the file's bytes before any long line
        QTest::addColumn<QByteArray>("after"); // after the long line ("long line")
        QTest::addColumn<int>("outcome");
        using O = RecordImport::Outcome;
        struct Case {
            QByteArray name;
            QString kind;
            QByteArray bytes, after;
            O outcome;
        };
        for (const Dialect &d : dialects()) {
            const QByteArray lines = d.line(0) + d.line(1) + d.line(2);
            QList<Case> cases{{"pipe", "pipe", {}, {}, O::NotRegularFile},
                              {"folder", "folder", {}, {}, O::NotRegularFile},
                              {"device", "device", {}, {}, O::NotRegularFile},
                              {"socket", "socket", {}, {}, O::NotRegularFile},
                              {"gigabytes without a line feed", "sparse", {}, {}, O::LineTooLong},
                              {"gigabytes in a data line", "sparse", d.header, {}, O::LineTooLong},
                              {"long line, then good lines", "long line", d.header, lines, O::LineTooLong}};
            // Channel numbers out of range: beyond 64 bits, beyond an int, negative.
            if (d.numberedTitles)
                for (const QByteArray title : {"Ch9223372036854775800(C)", "Ch2147483600(C)", "Ch-5(C)"})
                    cases << Case{"header title " + title, "file", "Record,Time," + title + ",Ch1(C)\n" + lines, {},
                                  O::FileRefused};
            for (const Case &c : cases)
                QTest::addRow("%s: %s", d.model.toUtf8().constData(), c.name.constData())
                    << d.model << c.kind << c.bytes << c.after << int(c.outcome);
        }
    }
    void refusedFiles()
    {
        QFETCH(QString, model);
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, after);
        QFETCH(int, outcome);
        static int made = 0; // a path of its own for each row: a failed row may leave its file
        QString path = QDir().absoluteFilePath(QStringLiteral("records-%1.csv").arg(++made));
        int socket = -1;
        if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "device") {
            path = "/dev/zero";
        } else if (kind == "socket") {
            socket = boundSocket(path);
            QVERIFY(socket >= 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
            if (kind == "sparse")
                QVERIFY(file.resize(qint64(2300) * 1000 * 1000));
            if (kind == "long line") {
                // One byte more than a line may hold, then a line that would be
                // a good record taken by itself, and more good lines.
                QCOMPARE(file.write(QByteArray(RecordBytes::MaxLineBytes + 1, 'x')),
                         qint64(RecordBytes::MaxLineBytes + 1));
                QCOMPARE(file.write(after), qint64(after.size()));
            }
        }
        const SettingsRecord s = settings({{model, {"101"}, 1.0}}, 1, {0}, 10);
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        std::unique_ptr<Collection> driver(createCollection(model));
        QVERIFY(driver);

        // On a worker, as the dialog runs it: a run that waits for ever fails
        // the test, and a writer lets it go.
        RecordImport::Result r;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { r = RecordImport::run(plan, {driver.get()}, {path}, nullptr); }));
        worker->start();
        if (!worker->wait(20000)) {
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
            worker->wait();
            QFAIL("the run waits on the file");
        }
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.device, 0);
        QCOMPARE(driver->importLineTooLong(), outcome == int(RecordImport::Outcome::LineTooLong));
        const Stored st = stored();
        QCOMPARE(st.sampleRows, QStringList{});
        QCOMPARE(st.projects, QStringList{});

        // The reader on its own: whatever it refused, no read of that file
        // hands out a record, not even one from the lines after a long one.
        driver->openImportFile(path, plan.deviceChannels.at(0));
        RecordBytes::Values values;
        for (qint64 k = 0; k < 3; ++k) {
            const QDateTime t = plannedStart().addSecs(k);
            if (driver->readImportValues(t, values))
                QFAIL(qPrintable("a record after the refusal, at " + t.toString() + ": " + values.text(0)));
        }
        driver->closeImportFile();
        if (socket >= 0)
            ::close(socket);
        if (path != "/dev/zero")
            QVERIFY(QDir().rmdir(path) || QFile::remove(path));
    }

    // Values the writer refuses, a driver giving more or fewer values than the
    // channels it received, and a database that will not open.
    void refusedSteps()
    {
        auto script = std::make_shared<ImportScript>();
        const SettingsRecord s = settings({{"1586A", {"101", "102"}, 1.0}}, 1, {0, 0}, 5);
        const RecordImport::Plan plan = RecordImport::makePlan(s);
        auto drivers = scriptedDrivers(script, 1);

        script->records = {{"1", "2"}, {"1", "2,5"}};
        RecordImport::Result r = RecordImport::run(plan, raw(drivers), {"a.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::SampleRefused);
        QCOMPARE(r.step, qint64(1));

        script->records = {{"1", "2"}, {"1", "2", "3"}};
        r = RecordImport::run(plan, raw(drivers), {"a.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::RecordMissing);
        QCOMPARE(r.step, qint64(1));

        script->records = {{"1"}};
        r = RecordImport::run(plan, raw(drivers), {"a.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::RecordMissing);
        QCOMPARE(r.step, qint64(0));
        QCOMPARE(stored().sampleRows, QStringList{});

        script->calls.clear();
        QVERIFY(QFile::remove(Database::path()));
        r = RecordImport::run(plan, raw(drivers), {"a.csv"}, nullptr);
        QCOMPARE(r.outcome, RecordImport::Outcome::DatabaseUnavailable);
        QCOMPARE(script->recorded(), (QStringList{"open 1 a.csv", "close 1"}));
        QVERIFY(!QFile::exists(Database::path())); // never created empty
    }
};

DAQ_TEST_CLASS(TstRecordImport)
#include "tst_recordimport.moc"
