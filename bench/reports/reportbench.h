#pragma once

// What the report benchmarks share: the database of a long recording, a report
// page on the screen, the view from click to painted chart, and an export
// beside libxlsxwriter's own constant-memory loop writing the same cells.
#include "bench/benchsupport.h"
#include "reports/simpleexport.h"
#include "reports/verificationreport.h"
#include "acquisition/chartview.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "resources.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

#include <atomic>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>
#include <xlsxwriter.h>

namespace ReportBench {

inline QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}
const QString ProjectName = QStringLiteral("P1");

using Bench::cpuSeconds;
using Bench::statusMb;

// The value of channel j in sample i, as stored (three decimals): a slow wave
// with a little noise on top, each channel a little warmer than the one before.
inline double valueOf(qint64 i, int j)
{
    const double v = 20 + j * 0.5 + 10 * std::sin(i / 3600.0 + j * 0.3) + double((i * 31 + j * 7) % 100) / 2000.0;
    return std::round(v * 1000) / 1000;
}

inline ProjectRecord benchProject(int channels)
{
    ProjectRecord p;
    p.name = ProjectName;
    p.createTime = QStringLiteral("2024-01-01 00:00:00");
    p.start = p.createTime;
    p.end = QStringLiteral("2024-12-31 00:00:00");
    p.deviceNumbers = QStringList{QStringLiteral("1")};
    p.deviceModels = QStringList{QStringLiteral("1586A")};
    p.serialNumbers = QStringList{QStringLiteral("3954012")};
    p.interval = QStringLiteral("1");
    p.rate = QStringLiteral("快速");
    p.signalModes = QStringList{QStringLiteral("网络")};
    p.ipComs = QStringList{QStringLiteral("127.0.0.1")};
    p.portBaudRates = QStringList{QStringLiteral("3490")};
    p.channelConfigs = QStringList{QStringLiteral("bench")};
    for (int j = 0; j < channels; ++j) {
        p.channelIds << QStringLiteral("1-%1").arg(101 + j);
        p.channelUnits << (j < channels * 3 / 4 ? QStringLiteral("℃") : QStringLiteral("%RH"));
    }
    return p;
}

// The database of DIR with the project, built when missing.
inline QString prepareDatabase(const QString &dir, int rows, int channels)
{
    const QString dbDir = QDir(dir).absoluteFilePath(QStringLiteral("wave-r%1c%2").arg(rows).arg(channels));
    QDir().mkpath(dbDir);
    const QString path = QDir(dbDir).absoluteFilePath(QLatin1String(Database::FileName));
    Database::resolvePath(dbDir);
    if (!QFile::exists(path + QStringLiteral(".done"))) {
        QFile::remove(path);
        QFile::copy(QStringLiteral(DAQ_DELIVERED_DB), path);
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!Database::openDefault() || !insertProject(benchProject(channels)))
            qFatal("cannot prepare the database");
        QSqlQuery q;
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.prepare(QStringLiteral(
            "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?), "
            "c(j) as (select 0 union all select j + 1 from c where j + 1 < ?) "
            "insert into ParametersData select ?, datetime(1704067200 + i, 'unixepoch') || '.000', "
            "(select group_concat(printf('%.3f', 20 + j * 0.5 + 10 * sin(i / 3600.0 + j * 0.3) + "
            "((i * 31 + j * 7) % 100) / 2000.0), ',') from c) from n"));
        q.addBindValue(rows);
        q.addBindValue(channels);
        q.addBindValue(ProjectName);
        if (!q.exec())
            qFatal("cannot fill the database");
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        Database::closeDefault();
        QFile(path + QStringLiteral(".done")).open(QIODevice::WriteOnly);
    }
    return path;
}

// The sqlite3 tool reading the project's rows to /dev/null: wall and CPU seconds.
inline QPair<double, double> toolRead(const QString &path)
{
    const QString statement = QStringLiteral("select SampleTime, SampleValues from ParametersData where Name = '") +
                              ProjectName + QStringLiteral("' order by rowid");
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral("sqlite3"), {path, statement});
    tool.waitForFinished(-1);
    return {t.nsecsElapsed() / 1e9, cpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

// Reads the whole file once, so that both readers find it in the page cache.
inline void warm(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

// A report page on the screen, as the main window shows it (three decimals).
template <class Page>
struct ShownPage {
    SettingsRecord settings;
    Page page;

    ShownPage(int width, int height)
    {
        settings.dataAccuracy = 3;
        page.setSettings(&settings);
        page.resize(width, height);
        page.show();
        if (!QTest::qWaitForWindowExposed(&page))
            qWarning("the page was not exposed");
    }
};

template <class Page>
int runView(const QString &dir, int rows, int channels)
{
    const QString path = prepareDatabase(dir, rows, channels);
    warm(path);
    const QPair<double, double> tool = toolRead(path);
    if (!Database::openDefault())
        qFatal("cannot open the database");

    ShownPage<Page> shown(1600, 900);
    VerificationReport &page = shown.page;
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    item->setCheckState(0, Qt::Checked);
    emit page.treeWidget_Device->itemClicked(item, 0);
    QApplication::processEvents();
    const double before = statusMb("VmRSS:");

    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
    const double readMs = t.nsecsElapsed() / 1e6;
    QApplication::processEvents();
    const QPixmap painted = page.chart()->grab();
    const double seconds = t.nsecsElapsed() / 1e9;
    const double peak = statusMb("VmHWM:");
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    if (page.viewedProject().samples.size() != rows)
        qFatal("the view read %d rows", page.viewedProject().samples.size());
    // Viewing again (another project or the same): the new samples are read
    // while the shown ones are still kept.
    QElapsedTimer again;
    again.start();
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
    QApplication::processEvents();
    const QPixmap repainted = page.chart()->grab();
    const double againSeconds = again.nsecsElapsed() / 1e9;

    out() << "view of " << rows << " samples x " << channels << " channels, click to painted chart\n";
    out() << QString::asprintf("  page:        %6.2f s wall (view %5.0f ms, paint %4.0f ms)  %6.2f s cpu   "
                             "peak RSS %6.1f MB (%.1f MB before the click)   target <= 2 s, <= 800 MB\n",
                             seconds, readMs, seconds * 1000 - readMs, cpu, peak, before);
    out() << QString::asprintf("  second view: %6.2f s wall, peak RSS %6.1f MB over both views\n", againSeconds,
                             statusMb("VmHWM:"));
    out() << QString::asprintf("  sqlite3 CLI: %6.2f s wall                             %6.2f s cpu   (same rows to /dev/null)\n",
                             tool.first, tool.second);
    return 0;
}

// Starts a sheet of the libxlsxwriter loop: columns and the rows above the
// samples; returns the row of the first sample.
using PlainHeading = std::function<lxw_row_t(lxw_worksheet *sheet, lxw_format *centred, int channels)>;

// The simple export's heading: widths and the title row.
inline lxw_row_t titleRow(lxw_worksheet *sheet, lxw_format *centred, int channels)
{
    worksheet_set_column(sheet, 0, 0, 25, nullptr);
    worksheet_set_column(sheet, 1, lxw_col_t(channels), 12, nullptr);
    worksheet_write_string(sheet, 0, 0, "时间", centred);
    for (int j = 0; j < channels; ++j)
        worksheet_write_string(sheet, 0, lxw_col_t(j + 1), "1-101(℃)", centred);
    return 1;
}

// libxlsxwriter's own loop: the same cells from memory (time text, every
// channel's number in the centred "0.000" format), constant-memory mode.
inline void plainExport(const QString &file, int rows, int channels, const PlainHeading &heading = titleRow)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_format *centred = workbook_add_format(book);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *number = workbook_add_format(book);
    format_set_align(number, LXW_ALIGN_CENTER);
    format_set_align(number, LXW_ALIGN_VERTICAL_CENTER);
    format_set_num_format(number, "0.000");
    lxw_worksheet *sheet = nullptr;
    lxw_row_t row = 0;
    char time[32];
    for (qint64 i = 0; i < rows; ++i) {
        if (!sheet || row == lxw_row_t(SimpleExport::SheetRows)) {
            sheet = workbook_add_worksheet(book, nullptr);
            row = heading(sheet, centred, channels);
        }
        const time_t t = time_t(1704067200 + i);
        tm parts{};
        gmtime_r(&t, &parts);
        std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S.000", &parts);
        worksheet_write_string(sheet, row, 0, time, centred);
        for (int j = 0; j < channels; ++j)
            worksheet_write_number(sheet, row, lxw_col_t(j + 1), valueOf(i, j), number);
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("libxlsxwriter failed");
}

// Samples the resident set size while `work` runs: the largest and the last value.
template <typename Work>
inline QPair<double, double> watchMemory(Work work)
{
    std::atomic<bool> done{false};
    double largest = 0;
    std::thread watcher([&] {
        while (!done) {
            largest = qMax(largest, statusMb("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    work();
    done = true;
    watcher.join();
    return {largest, statusMb("VmRSS:")};
}

// Writes the export of `request` (every channel, three decimals) with `write`.
using StoreExport = std::function<SimpleExport::Result(const SimpleExport::Request &request)>;

// The export `label` beside the libxlsxwriter loop with the same heading.
inline int runExport(const QString &dir, int rows, int channels, const char *label, const StoreExport &write,
                     const PlainHeading &heading = titleRow)
{
    const QString path = prepareDatabase(dir, rows, channels);
    warm(path);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    const double cells = double(rows) * (channels + 1);
    const QString plainFile = QDir(dir).absoluteFilePath(QStringLiteral("plain.xlsx"));
    const QString storeFile = QDir(dir).absoluteFilePath(QStringLiteral("export.xlsx"));
    const double start = statusMb("VmRSS:");

    QElapsedTimer t;
    t.start();
    const QPair<double, double> plainMemory = watchMemory([&] { plainExport(plainFile, rows, channels, heading); });
    const double plainSeconds = t.nsecsElapsed() / 1e9;

    SimpleExport::Request request;
    request.project = benchProject(channels);
    for (int j = 0; j < channels; ++j)
        request.selection << true;
    request.decimals = 3;
    request.path = storeFile;
    t.restart();
    SimpleExport::Result result = SimpleExport::Result::WriteFailed;
    const QPair<double, double> storeMemory = watchMemory([&] { result = write(request); });
    const double storeSeconds = t.nsecsElapsed() / 1e9;
    if (result != SimpleExport::Result::Written)
        qFatal("the export failed");

    out() << label << " of " << rows << " samples x " << channels << " channels (" << cells / 1e6
        << " M cells), constant-memory mode\n";
    out() << QString::asprintf("  libxlsxwriter loop: %6.2f s  %6.2f M cells/s  %6.1f MB file  RSS peak %6.1f MB\n",
                             plainSeconds, cells / plainSeconds / 1e6, QFileInfo(plainFile).size() / 1048576.0,
                             plainMemory.first);
    out() << QString::asprintf("  export:             %6.2f s  %6.2f M cells/s  %6.1f MB file  RSS peak %6.1f MB "
                             "(%.1f MB at the start, %.1f MB after)\n",
                             storeSeconds, cells / storeSeconds / 1e6, QFileInfo(storeFile).size() / 1048576.0,
                             storeMemory.first, start, storeMemory.second);
    out() << QString::asprintf("  rate ratio export/libxlsxwriter: %.2f (target >= 0.70)\n", plainSeconds / storeSeconds);
    QFile::remove(plainFile);
    QFile::remove(storeFile);
    return 0;
}

// The benchmark's application: the local time zone pinned, offscreen unless
// QT_QPA_PLATFORM says otherwise, the program's fonts and pictures.
struct BenchApplication {
    static int &prepared(int &argc)
    {
        pinLocalTimeZone();
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }
    QApplication app;
    BenchApplication(int &argc, char **argv)
        : app(prepared(argc), argv)
    {
        installFontSubstitutions();
        daq::initResources();
    }
};

// The arguments "[view|export] [DIR] [ROWS] [CHANNELS]" (mode empty for both).
struct RunArgs {
    QString mode;
    QString dir;
    int rows = 1000000;
    int channels = 0;
};
inline RunArgs runArgs(QStringList args, const QString &defaultDir, int defaultChannels)
{
    RunArgs run;
    if (args.value(1) == QLatin1String("view") || args.value(1) == QLatin1String("export"))
        run.mode = args.takeAt(1);
    run.dir = QDir(args.value(1, defaultDir)).absolutePath();
    run.rows = args.value(2, QStringLiteral("1000000")).toInt();
    run.channels = args.value(3, QString::number(defaultChannels)).toInt();
    QDir().mkpath(run.dir);
    return run;
}

// The view and the export, each in a process of its own (clean peak memory figures).
inline int runBoth(const RunArgs &run)
{
    prepareDatabase(run.dir, run.rows, run.channels);
    for (const char *mode : {"view", "export"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(mode), run.dir, QString::number(run.rows), QString::number(run.channels)});
        child.waitForFinished(-1);
    }
    return 0;
}

// Views the first project with every channel checked but the fourth (the
// screenshots' view).
inline void viewAllButTheFourth(VerificationReport &page)
{
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    for (int c = 0; c < item->childCount(); c += c == 2 ? 2 : 1)
        item->child(c)->setCheckState(0, Qt::Checked);
    emit page.treeWidget_Device->itemClicked(item->child(0), 0);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
}

// --- Full sheets -------------------------------------------------------------
// The tests check how samples go on in a further sheet with a small sheet; the
// benchmarks' "sheets" runs write workbooks past the real 1,048,576 rows and
// check the same there.

// The sheets of `file` as openpyxl reads them back in read-only mode
// (tests/reports/read_workbook.py): per sheet its title, its number of rows,
// the first `firstRows` rows ("first": cells {"v": value}) and the last row.
inline QJsonArray readBack(const QString &file, int firstRows)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(DAQ_SOURCE_DIR "/tests/reports/read_workbook.py"), file, QStringLiteral("stream"),
              QString::number(firstRows)});
    if (!py.waitForFinished(-1) || py.exitCode() != 0)
        qFatal("cannot read the workbook back: %s", py.readAllStandardError().constData());
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toArray();
}

// Cell `column` of row `row` (among the first rows read) of sheet `sheet`, as text.
inline QString firstCell(const QJsonArray &book, int sheet, int row, int column)
{
    return book.at(sheet).toObject().value(QStringLiteral("first")).toArray().at(row).toArray().at(column)
        .toObject().value(QStringLiteral("v")).toVariant().toString();
}
inline QString lastCell(const QJsonArray &book, int sheet, int column)
{
    return book.at(sheet).toObject().value(QStringLiteral("last")).toArray().at(column).toObject()
        .value(QStringLiteral("v")).toVariant().toString();
}
inline int rowCount(const QJsonArray &book, int sheet)
{
    return book.at(sheet).toObject().value(QStringLiteral("count")).toInt();
}

// What a full-sheet run found wrong; prints its figures and its verdict.
struct SheetCheck {
    QStringList faults;
    template <typename T>
    void expect(const char *what, const T &found, const T &wanted)
    {
        if (!(found == wanted))
            faults << QStringLiteral("%1: %2 instead of %3").arg(QLatin1String(what)).arg(found).arg(wanted);
    }
    int report(const char *label, int rows, double writeSeconds, double readSeconds)
    {
        out() << label << " of " << rows << " samples (sheets of " << SimpleExport::SheetRows << " rows): written in "
              << QString::number(writeSeconds, 'f', 1) << " s, read back in " << QString::number(readSeconds, 'f', 1)
              << " s: " << (faults.isEmpty() ? QStringLiteral("continued as expected") : faults.join("; ")) << "\n";
        return faults.isEmpty() ? 0 : 1;
    }
};

// The title of the project's first channel in a sheet's header.
inline QString channelTitle(const ProjectRecord &p)
{
    return QStringLiteral("%1(%2)").arg(p.channelIds.value(0), p.channelUnits.value(0));
}

// The stored time text of sample i of the benchmark database.
inline QString storedTime(qint64 i)
{
    return QDateTime::fromSecsSinceEpoch(1704067200 + i, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

// The export `label` of every sample of a one-channel project with a full
// first sheet (at the real limit): written with `write`, read back, and
// checked: the first sheet full, the next one with the `headingRows` again
// and the samples going on without a gap.
inline int runFullSheets(const QString &dir, const char *label, const StoreExport &write, int headingRows)
{
    const int rows = SimpleExport::SheetRows + 1000;
    prepareDatabase(dir, rows, 1);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    SimpleExport::Request request{benchProject(1), {true}, 3, QDir(dir).absoluteFilePath(QStringLiteral("full.xlsx"))};
    QElapsedTimer t;
    t.start();
    if (write(request) != SimpleExport::Result::Written)
        qFatal("the export failed");
    const double writeSeconds = t.nsecsElapsed() / 1e9;
    t.restart();
    const QJsonArray book = readBack(request.path, headingRows + 1);
    const double readSeconds = t.nsecsElapsed() / 1e9;
    QFile::remove(request.path);

    const int perSheet = SimpleExport::SheetRows - headingRows;
    SheetCheck check;
    check.expect("sheets", book.size(), 2);
    check.expect("rows of the first sheet", rowCount(book, 0), SimpleExport::SheetRows);
    check.expect("rows of the second sheet", rowCount(book, 1), headingRows + rows - perSheet);
    for (int sheet = 0; sheet < 2; ++sheet) {
        check.expect("title row", firstCell(book, sheet, headingRows - 1, 0), QStringLiteral("时间"));
        check.expect("channel title", firstCell(book, sheet, headingRows - 1, 1), channelTitle(request.project));
    }
    check.expect("first sample", firstCell(book, 0, headingRows, 0), storedTime(0));
    check.expect("last sample of the first sheet", lastCell(book, 0, 0), storedTime(perSheet - 1));
    check.expect("first sample of the second sheet", firstCell(book, 1, headingRows, 0), storedTime(perSheet));
    check.expect("last sample", lastCell(book, 1, 0), storedTime(rows - 1));
    return check.report(label, rows, writeSeconds, readSeconds);
}

} // namespace ReportBench
