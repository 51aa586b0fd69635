#pragma once

// What the report benchmarks share: the database of a long recording, a report
// page on the screen, the view from click to painted chart, and an export
// beside libxlsxwriter's own constant-memory loop writing the same cells.
#include "bench/benchsupport.h"
#include "reports/simpleexport.h"
#include "reports/verificationreport.h"
#include "chart/chartview.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/samplearrays.h"
#include "store/settingsrecord.h"
#include "resources.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <cmath>
#include <ctime>
#include <functional>
#include <thread>
#include <sqlite3.h>
#include <vector>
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

// The floor of a view: `readers` threads, each on a read-only sqlite3
// connection of its own, count and then read their share of the project's
// rows (rowid ranges), parse the time (digits; the zone's offset taken once)
// and the values (std::from_chars) into whole arrays, then find each
// channel's smallest and largest value per pixel column (`columns`, the
// channels spread over the threads). The arrays are made and mapped as the
// page's reads make theirs (unfilledArray, prefaultArray), so both pay the
// same for their memory. Returns the wall seconds.
inline double floorView(const QString &path, int channels, int readers = 8, int columns = 1600)
{
    QElapsedTimer t;
    t.start();
    const QByteArray file = QFile::encodeName(path);
    const QByteArray name = ProjectName.toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto rowid = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_STATIC);
        const sqlite3_int64 r = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return r;
    };
    const sqlite3_int64 first = rowid("select rowid from ParametersData where Name = ? order by rowid limit 1");
    const sqlite3_int64 last = rowid("select rowid from ParametersData where Name = ? order by rowid desc limit 1");
    sqlite3_close(db);
    const sqlite3_int64 span = last - first + 1;
    // The zone's offset, once (the rows' times are local).
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(1704067200000LL).offsetFromUtc()) * 1000;

    std::vector<qint64> counts(static_cast<size_t>(readers), 0);
    std::vector<qint64> offsets(size_t(readers), 0);
    QVector<qint64> times;
    QVector<QVector<double>> values(channels);
    qint64 *timeData = nullptr;
    std::vector<double *> valueData(static_cast<size_t>(channels));
    std::mutex mutex;
    std::condition_variable changed;
    int counted = 0;
    bool allocated = false;
    std::vector<std::thread> threads;
    for (int k = 0; k < readers; ++k)
        threads.emplace_back([&, k] {
            sqlite3 *c = nullptr;
            sqlite3_open_v2(file.constData(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
            sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr);
            const sqlite3_int64 from = first + span * k / readers;
            const sqlite3_int64 to = first + span * (k + 1) / readers - 1;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(c, "select count(*) from ParametersData where Name = ? and rowid between ? and ?", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, from);
            sqlite3_bind_int64(st, 3, to);
            sqlite3_step(st);
            counts[size_t(k)] = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++counted;
                changed.notify_all();
                changed.wait(lock, [&] { return allocated; });
            }
            sqlite3_prepare_v2(c, "select SampleTime, SampleValues from ParametersData where Name = ? and rowid between ? and ? order by rowid",
                               -1, &st, nullptr);
            sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, from);
            sqlite3_bind_int64(st, 3, to);
            qint64 r = offsets[size_t(k)];
            prefaultArray(timeData + r, size_t(counts[size_t(k)]) * sizeof(qint64));
            for (double *channel : valueData)
                prefaultArray(channel + r, size_t(counts[size_t(k)]) * sizeof(double));
            while (sqlite3_step(st) == SQLITE_ROW) {
                const char *s = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                const auto num = [s](int at, int n) {
                    int v = 0;
                    for (int i = at; i < at + n; ++i)
                        v = v * 10 + (s[i] - '0');
                    return v;
                };
                const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
                const int yy = m <= 2 ? y - 1 : y;
                const int era = yy / 400, yoe = yy - era * 400;
                const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
                const qint64 days = qint64(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
                timeData[r] = days * 86400000 + ((num(11, 2) * 60 + num(14, 2)) * 60 + num(17, 2)) * 1000 + num(20, 3) - offsetMs;
                const char *p = reinterpret_cast<const char *>(sqlite3_column_text(st, 1));
                const char *end = p + sqlite3_column_bytes(st, 1);
                for (int j = 0; j < channels; ++j) {
                    double v = std::numeric_limits<double>::quiet_NaN();
                    const std::from_chars_result got = std::from_chars(p, end, v);
                    valueData[size_t(j)][r] = v;
                    p = got.ptr < end ? got.ptr + 1 : end;
                }
                ++r;
            }
            sqlite3_finalize(st);
            sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(c);
        });
    qint64 total = 0;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return counted == readers; });
        for (int k = 0; k < readers; ++k) {
            offsets[size_t(k)] = total;
            total += counts[size_t(k)];
        }
        times = unfilledArray<qint64>(int(total));
        timeData = times.data();
        for (int j = 0; j < channels; ++j) {
            values[j] = unfilledArray<double>(int(total));
            valueData[size_t(j)] = values[j].data();
        }
        allocated = true;
        changed.notify_all();
    }
    for (std::thread &thread : threads)
        thread.join();
    // The smallest and largest value per pixel column of every channel.
    threads.clear();
    const qint64 t0 = timeData[0], t1 = timeData[total - 1];
    std::vector<double> extremes(size_t(channels) * size_t(columns) * 2);
    for (int k = 0; k < readers; ++k)
        threads.emplace_back([&, k] {
            for (int j = k; j < channels; j += readers) {
                double *lo = extremes.data() + size_t(j) * size_t(columns) * 2;
                double *hi = lo + columns;
                std::fill(lo, hi, std::numeric_limits<double>::max());
                std::fill(hi, hi + columns, -std::numeric_limits<double>::max());
                const double *v = valueData[size_t(j)];
                for (qint64 i = 0; i < total; ++i) {
                    const int col = int((timeData[i] - t0) * (columns - 1) / qMax<qint64>(1, t1 - t0));
                    lo[col] = std::min(lo[col], v[i]);
                    hi[col] = std::max(hi[col], v[i]);
                }
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    if (extremes.empty())
        qFatal("no floor");
    return t.nsecsElapsed() / 1e9;
}

// Runs the event loop until the page's view has ended (at most ten minutes),
// sleeping while nothing comes, as the program's own loop does; then the
// events the end posted (the chart's paint).
inline void awaitView(VerificationReport &page)
{
    if (page.viewRunning()) {
        QEventLoop loop;
        QObject::connect(&page, &VerificationReport::viewFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

// The GUI thread's longest stall: the worst lateness of a 10 ms timer.
struct StallWatch {
    QTimer timer;
    QElapsedTimer since;
    double worstMs = 0;
    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            worstMs = std::max(worstMs, since.nsecsElapsed() / 1e6 - 10.0);
            since.restart();
        });
    }
    void start()
    {
        worstMs = 0;
        since.start();
        timer.start(10);
    }
    double stop()
    {
        worstMs = std::max(worstMs, since.nsecsElapsed() / 1e6 - 10.0);
        timer.stop();
        return worstMs;
    }
};

// Counts the chart's paint events once the page's view has ended.
struct ChartPaints : QObject {
    int afterTheView = 0;
    bool ended = false;
    QWidget *viewport;
    explicit ChartPaints(VerificationReport &page)
        : viewport(page.chart()->viewport())
    {
        viewport->installEventFilter(this);
        QObject::connect(&page, &VerificationReport::viewFinished, this, [this] { ended = true; });
    }
    ~ChartPaints() override { viewport->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (ended && event->type() == QEvent::Paint)
            ++afterTheView;
        return false;
    }
};

// One view of the first project: from the double click to the painted chart;
// wall and processor seconds, the GUI thread's longest stall.
struct ViewTimes {
    double seconds = 0;
    double cpu = 0;
    double stallMs = 0;
};
inline ViewTimes timeView(VerificationReport &page, int rows)
{
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    StallWatch stall;
    stall.start();
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    ChartPaints paints(page);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
    awaitView(page);
    // Painted: the chart's paint after the view has ended, which the event
    // loop has run by now; where it has not, a grab paints it.
    if (paints.afterTheView == 0)
        page.chart()->grab();
    ViewTimes v;
    v.seconds = t.nsecsElapsed() / 1e9;
    v.cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    v.stallMs = stall.stop();
    if (page.viewedProject().samples.size() != rows)
        qFatal("the view read %d rows", page.viewedProject().samples.size());
    return v;
}

inline double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The view `repeats` times beside its floor (alternately, after the first two
// views, whose peak memory is taken first: one view, then two).
template <class Page>
int runView(const QString &dir, int rows, int channels, int repeats = 3)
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

    QVector<double> pageWall, pageCpu, floorWall, floorCpu;
    double worstStall = 0;
    const ViewTimes first = timeView(page, rows);
    const double peakOne = statusMb("VmHWM:");
    const ViewTimes second = timeView(page, rows);
    const double peakTwo = statusMb("VmHWM:");
    for (const ViewTimes &v : {first, second}) {
        pageWall << v.seconds;
        pageCpu << v.cpu;
        worstStall = std::max(worstStall, v.stallMs);
    }
    for (int r = 0; r < repeats; ++r) {
        const double cpu0 = cpuSeconds(RUSAGE_SELF);
        floorWall << floorView(path, channels);
        floorCpu << cpuSeconds(RUSAGE_SELF) - cpu0;
        const ViewTimes v = timeView(page, rows);
        pageWall << v.seconds;
        pageCpu << v.cpu;
        worstStall = std::max(worstStall, v.stallMs);
    }
    const auto least = [](const QVector<double> &v) { return *std::min_element(v.begin(), v.end()); };

    out() << "view of " << rows << " samples x " << channels << " channels, click to painted chart, " << pageWall.size()
          << " views and " << floorWall.size() << " floors\n";
    out() << QString::asprintf("  page:  %6.2f s wall min, %6.2f median; %6.2f s cpu min (first view %.2f s)\n",
                             least(pageWall), median(pageWall), least(pageCpu), first.seconds);
    out() << QString::asprintf("  floor: %6.2f s wall min, %6.2f median; %6.2f s cpu min (8 connections over rowid "
                             "ranges, std::from_chars, min/max per pixel column)\n",
                             least(floorWall), median(floorWall), least(floorCpu));
    out() << QString::asprintf("  ratio page/floor: %.2f min, %.2f median (goal <= 1.2); GUI thread's longest stall "
                             "%.0f ms (goal <= 100 ms)\n",
                             least(pageWall) / least(floorWall), median(pageWall) / median(floorWall), worstStall);
    out() << QString::asprintf("  peak RSS: one view %.1f MB, after a second view %.1f MB: %.2f x (goal <= 1.1; "
                             "%.1f MB before the first click)\n",
                             peakOne, peakTwo, peakTwo / peakOne, before);
    out() << QString::asprintf("  sqlite3 CLI: %.2f s wall, %.2f s cpu (the same rows to /dev/null)\n", tool.first,
                             tool.second);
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
    int repeats = 3; // views beside floors after the first two views
};
inline RunArgs runArgs(QStringList args, const QString &defaultDir, int defaultChannels)
{
    RunArgs run;
    if (args.value(1) == QLatin1String("view") || args.value(1) == QLatin1String("export"))
        run.mode = args.takeAt(1);
    run.dir = QDir(args.value(1, defaultDir)).absolutePath();
    run.rows = args.value(2, QStringLiteral("1000000")).toInt();
    run.channels = args.value(3, QString::number(defaultChannels)).toInt();
    run.repeats = qMax(1, args.value(4, QStringLiteral("3")).toInt());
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
    awaitView(page);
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
