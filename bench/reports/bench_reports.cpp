// The report page with long recordings.
//
//   bench_reports [DIR] [ROWS] [CHANNELS]   both runs below, each in a fresh process
//   bench_reports view DIR ROWS CHANNELS    viewing the project: from the click to the
//                                           painted chart, beside the sqlite3 tool
//                                           reading the same rows to /dev/null
//   bench_reports export DIR ROWS CHANNELS  the simple export of every channel, beside
//                                           libxlsxwriter's own constant-memory loop
//                                           writing the same cells
//   bench_reports screenshot DIR FILE       the page with a project, saved as FILE
//                                           (run under xvfb-run with QT_QPA_PLATFORM=xcb)
//   bench_reports options DIR FILE [QM]     the report's options dialog after a view,
//                                           saved as FILE; with the translation QM
//   bench_reports run DIR ROWS CHANNELS     the report run (thinning, texts of values
//                                           that are no numbers, model) with a writer
//                                           that reads every cell and figure a real
//                                           one prints, over every sample and over one
//                                           in ten; then with the first channel an
//                                           open sensor ("OL") in every sample
//
// DIR (default "bench-reports" in the working directory) keeps the database of
// ROWS samples (default 1,000,000) of CHANNELS values (default 40), one second
// apart, built once. The view runs offscreen at 1600 x 900 unless
// QT_QPA_PLATFORM says otherwise. Memory: the peak resident set size of the
// process (VmHWM), which includes Qt and the page.
#include "acquisition/chartview.h"
#include "bench/benchsupport.h"
#include "reports/reportrun.h"
#include "reports/simpleexport.h"
#include "reports/verificationreport.h"
#include "reports/verificationreportexport.h"
#include "resources.h"
#include "widgets/fonts.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QTranslator>
#include <QTreeWidget>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <xlsxwriter.h>

namespace {

QTextStream out(stdout);
const QString ProjectName = QStringLiteral("P1");

using Bench::cpuSeconds;
using Bench::statusMb;

// The value of channel j in sample i, as stored (three decimals): a slow wave
// with a little noise on top, each channel a little warmer than the one before.
double valueOf(qint64 i, int j)
{
    const double v = 20 + j * 0.5 + 10 * std::sin(i / 3600.0 + j * 0.3) + double((i * 31 + j * 7) % 100) / 2000.0;
    return std::round(v * 1000) / 1000;
}

ProjectRecord benchProject(int channels)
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
QString prepareDatabase(const QString &dir, int rows, int channels)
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
QPair<double, double> toolRead(const QString &path)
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
void warm(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

// The report page on the screen, as the main window shows it (three decimals).
struct ShownPage {
    SettingsRecord settings;
    VerificationReport page;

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

int runView(const QString &dir, int rows, int channels)
{
    const QString path = prepareDatabase(dir, rows, channels);
    warm(path);
    const QPair<double, double> tool = toolRead(path);
    if (!Database::openDefault())
        qFatal("cannot open the database");

    ShownPage shown(1600, 900);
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

    out << "view of " << rows << " samples x " << channels << " channels, click to painted chart\n";
    out << QString::asprintf("  page:        %6.2f s wall (view %5.0f ms, paint %4.0f ms)  %6.2f s cpu   "
                             "peak RSS %6.1f MB (%.1f MB before the click)   target <= 2 s, <= 800 MB\n",
                             seconds, readMs, seconds * 1000 - readMs, cpu, peak, before);
    out << QString::asprintf("  second view: %6.2f s wall, peak RSS %6.1f MB over both views\n", againSeconds,
                             statusMb("VmHWM:"));
    out << QString::asprintf("  sqlite3 CLI: %6.2f s wall                             %6.2f s cpu   (same rows to /dev/null)\n",
                             tool.first, tool.second);
    return 0;
}

// libxlsxwriter's own loop: the same cells from memory (time text, every
// channel's number in the centred "0.000" format), constant-memory mode.
void plainExport(const QString &file, int rows, int channels)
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
            worksheet_set_column(sheet, 0, 0, 25, nullptr);
            worksheet_set_column(sheet, 1, lxw_col_t(channels), 12, nullptr);
            worksheet_write_string(sheet, 0, 0, "时间", centred);
            for (int j = 0; j < channels; ++j)
                worksheet_write_string(sheet, 0, lxw_col_t(j + 1), "1-101(℃)", centred);
            row = 1;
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
QPair<double, double> watchMemory(Work work)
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

int runExport(const QString &dir, int rows, int channels)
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
    const QPair<double, double> plainMemory = watchMemory([&] { plainExport(plainFile, rows, channels); });
    const double plainSeconds = t.nsecsElapsed() / 1e9;

    SimpleExport::Request request;
    request.project = benchProject(channels);
    for (int j = 0; j < channels; ++j)
        request.selection << true;
    request.decimals = 3;
    request.path = storeFile;
    t.restart();
    SimpleExport::Result result = SimpleExport::Result::WriteFailed;
    const QPair<double, double> storeMemory = watchMemory([&] { result = SimpleExport::write(request); });
    const double storeSeconds = t.nsecsElapsed() / 1e9;
    if (result != SimpleExport::Result::Written)
        qFatal("the export failed");

    out << "simple export of " << rows << " samples x " << channels << " channels (" << cells / 1e6
        << " M cells), constant-memory mode\n";
    out << QString::asprintf("  libxlsxwriter loop: %6.2f s  %6.2f M cells/s  %6.1f MB file  RSS peak %6.1f MB\n",
                             plainSeconds, cells / plainSeconds / 1e6, QFileInfo(plainFile).size() / 1048576.0,
                             plainMemory.first);
    out << QString::asprintf("  simple export:      %6.2f s  %6.2f M cells/s  %6.1f MB file  RSS peak %6.1f MB "
                             "(%.1f MB at the start, %.1f MB after)\n",
                             storeSeconds, cells / storeSeconds / 1e6, QFileInfo(storeFile).size() / 1048576.0,
                             storeMemory.first, start, storeMemory.second);
    out << QString::asprintf("  rate ratio export/libxlsxwriter: %.2f (target >= 0.70)\n", plainSeconds / storeSeconds);
    QFile::remove(plainFile);
    QFile::remove(storeFile);
    return 0;
}

// The page with a twelve-hour project of eight channels in two units, one of
// them unchecked, and one marker line; as a user sees it after viewing the
// project.
int runScreenshot(const QString &dir, const QString &file)
{
    const QString path = prepareDatabase(dir, 12 * 3600, 8);
    Q_UNUSED(path);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    ShownPage shown(1400, 820);
    VerificationReport &page = shown.page;
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    for (int c = 0; c < item->childCount(); c += c == 2 ? 2 : 1) // all but the fourth channel
        item->child(c)->setCheckState(0, Qt::Checked);
    emit page.treeWidget_Device->itemClicked(item->child(0), 0);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
    page.dateTimeEdit_TimeTagging->setDateTime(page.dateTimeEdit_TimeTagging->dateTime().addSecs(3600 * 4));
    page.lineEdit_TimeRemarks->setText(QStringLiteral("升温结束"));
    page.pt_TaggingAdd_clicked();
    QTest::qWait(300);
    page.grab().save(file);
    out << "saved " << file << "\n";
    return 0;
}

// Views the first project with every channel checked.
void viewEveryChannel(VerificationReport &page)
{
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    item->setCheckState(0, Qt::Checked);
    emit page.treeWidget_Device->itemClicked(item, 0);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
}

// The options dialog as the report button opens it after viewing the
// screenshot's project, two segments chosen.
int runOptionsShot(const QString &dir, const QString &file, const QString &qm)
{
    QTranslator translator;
    if (!qm.isEmpty() && (!translator.load(qm) || !QCoreApplication::installTranslator(&translator)))
        qFatal("cannot load the translation");
    prepareDatabase(dir, 12 * 3600, 8);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    ShownPage shown(1400, 820);
    VerificationReport &page = shown.page;
    viewEveryChannel(page);
    VerificationReportExport dialog;
    dialog.setOptions(&page.reportOptions());
    dialog.comboBox_Segment->setCurrentIndex(1);
    dialog.pt_Segment_clicked(1);
    dialog.endEdits.at(0)->setDateTime(dialog.startEdits.at(0)->dateTime().addSecs(4 * 3600));
    dialog.remarkEdits.at(0)->setText(QStringLiteral("升温"));
    dialog.remarkEdits.at(1)->setText(QStringLiteral("保温"));
    dialog.lineEdit_Route->setText(QDir(dir).absoluteFilePath(QStringLiteral("report.pdf")));
    dialog.checkBox_Horizontally1->setChecked(true);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        qWarning("the dialog was not exposed");
    QTest::qWait(300);
    dialog.grab().save(file);
    out << "saved " << file << "\n";
    return 0;
}

// Reads what a writer prints: every data cell of every segment row, the row
// figures of both groups, the channel figures and summaries per segment.
class ReadingWriter : public ReportWriter
{
public:
    explicit ReadingWriter(const QString &path) : m_path(path) {}
    void setData(const ReportModel &model) override { m_model = &model; }
    bool writeCover() override { return true; }
    bool writeSheets() override
    {
        qint64 chars = 0;
        for (int s = 0; s < m_model->segments().size(); ++s) {
            const ReportSegment &seg = m_model->segments().at(s);
            for (int r = seg.firstRow; r <= seg.lastRow; ++r) {
                chars += m_model->timeText(r).size();
                for (const QString &t : m_model->cellTexts(r))
                    chars += t.size();
                for (int g = 0; g < 2; ++g)
                    for (const QString &t : m_model->rowStatistics(r, g))
                        chars += t.size();
            }
            for (int g = 0; g < 2; ++g)
                chars += m_model->groupSummary(g, m_model->channelStatistics(g, s)).join(QString()).size();
        }
        return chars > 0;
    }
    bool writeChart() override { return !m_model->chart().isNull(); }
    bool finish(bool complete) override
    {
        QFile f(m_path);
        return complete && f.open(QIODevice::WriteOnly);
    }

private:
    QString m_path;
    const ReportModel *m_model = nullptr;
};

// Times one report of the viewed project with every sample or one in `step`.
void timeRun(VerificationReport &page, const QString &dir, int step, const char *label)
{
    QElapsedTimer t;
    t.start();
    ReportRun::Job job;
    job.viewed = page.viewedProject();
    job.options = page.reportOptions();
    job.options.printInterval = QString::number(step);
    job.options.format = QStringLiteral("PDF");
    job.options.path = QDir(dir).absoluteFilePath(QStringLiteral("run.pdf"));
    job.options.segmentCount = QStringLiteral("1");
    job.options.segmentStarts = {job.options.acquisitionStart};
    job.options.segmentEnds = {job.options.acquisitionEnd};
    job.options.segmentRemarks = {QStringLiteral("all")};
    job.options.sections = {true, true, true, true, true};
    job.chart = page.chart()->grab().toImage();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double before = statusMb("VmRSS:");
    QElapsedTimer prep;
    prep.start();
    ReportData data = ReportRun::reportData(job);
    if (!ReportRun::readValueTexts(data, job))
        qFatal("cannot read the texts");
    const ReportModel model(std::move(data));
    const double prepSeconds = prep.nsecsElapsed() / 1e9;
    const double prepMb = statusMb("VmRSS:") - before;
    QElapsedTimer reading;
    reading.start();
    ReadingWriter reader(QString{});
    reader.setData(model);
    reader.writeSheets();
    const double readSeconds = reading.nsecsElapsed() / 1e9;
    const ReportRun::Result result = ReportRun::run(job);
    if (result != ReportRun::Result::Written)
        qFatal("the run failed");
    out << QString::asprintf("  %-28s %8d rows  model %6.2f s (+%6.1f MB, %d texts)  writer's reads %6.2f s  "
                             "whole run %6.2f s wall %6.2f s cpu\n",
                             label, model.rowCount(), prepSeconds, prepMb, model.data().samples.texts.size(),
                             readSeconds, t.nsecsElapsed() / 1e9 - prepSeconds - readSeconds,
                             cpuSeconds(RUSAGE_SELF) - cpu0);
    QFile::remove(job.options.path);
}

int runReport(const QString &dir, int rows, int channels)
{
    ReportRun::setWriterFactory(ReportWriter::Format::Pdf, [](const QString &path) {
        return std::unique_ptr<ReportWriter>(new ReadingWriter(path));
    });
    for (const bool open : {false, true}) {
        const QString wave = prepareDatabase(dir, rows, channels);
        if (open) {
            // The same samples with the first channel an open sensor throughout.
            const QString openDir = QDir(dir).absoluteFilePath(QStringLiteral("open-r%1c%2").arg(rows).arg(channels));
            QDir().mkpath(openDir);
            const QString path = QDir(openDir).absoluteFilePath(QLatin1String(Database::FileName));
            Database::resolvePath(openDir);
            if (!QFile::exists(path + QStringLiteral(".done"))) {
                QFile::remove(path);
                QFile::copy(wave, path);
                if (!Database::openDefault())
                    qFatal("cannot open the database");
                QSqlQuery q;
                q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
                if (!q.exec(QStringLiteral("update ParametersData set SampleValues = "
                                           "'OL' || substr(SampleValues, instr(SampleValues, ','))")))
                    qFatal("cannot prepare the open sensor");
                q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                Database::closeDefault();
                QFile(path + QStringLiteral(".done")).open(QIODevice::WriteOnly);
            }
        }
        if (!Database::openDefault())
            qFatal("cannot open the database");
        {
            ShownPage shown(1600, 900);
            VerificationReport &page = shown.page;
            viewEveryChannel(page);
            out << "report run over " << page.viewedProject().samples.size() << " samples x " << channels
                << " channels" << (open ? ", first channel \"OL\" throughout" : "") << "\n";
            timeRun(page, dir, 1, "every sample");
            if (!open)
                timeRun(page, dir, 10, "one in ten");
            out << QString::asprintf("  peak RSS %6.1f MB\n", statusMb("VmHWM:"));
        }
        Database::closeDefault();
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    daq::initResources();
    QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("options"))
        return runOptionsShot(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                              args.value(3, QStringLiteral("report-options.png")), args.value(4));
    if (mode == QLatin1String("run"))
        return runReport(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                         args.value(3, QStringLiteral("1000000")).toInt(), args.value(4, QStringLiteral("40")).toInt());
    if (mode == QLatin1String("screenshot"))
        return runScreenshot(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                             args.value(3, QStringLiteral("report-page.png")));
    const bool single = mode == QLatin1String("view") || mode == QLatin1String("export");
    if (single)
        args.removeAt(1);
    const QString dir = QDir(args.value(1, QStringLiteral("bench-reports"))).absolutePath();
    const int rows = args.value(2, QStringLiteral("1000000")).toInt();
    const int channels = args.value(3, QStringLiteral("40")).toInt();
    QDir().mkpath(dir);
    if (mode == QLatin1String("view"))
        return runView(dir, rows, channels);
    if (mode == QLatin1String("export"))
        return runExport(dir, rows, channels);
    // Both, each in a process of its own (clean peak memory figures).
    prepareDatabase(dir, rows, channels);
    for (const char *run : {"view", "export"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(),
                    {QLatin1String(run), dir, QString::number(rows), QString::number(channels)});
        child.waitForFinished(-1);
    }
    return 0;
}
