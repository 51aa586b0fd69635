// The report page with long recordings.
//
//   bench_reports [DIR] [ROWS] [CHANNELS]   both runs below, each in a fresh process
//   bench_reports view DIR ROWS CHANNELS [REPEATS]
//                                           viewing the project: from the click to the
//                                           painted chart, beside its floor (eight
//                                           connections reading rowid ranges, parsing with
//                                           std::from_chars, min and max per pixel column)
//                                           and the sqlite3 tool reading the same rows to
//                                           /dev/null; the GUI thread's longest stall; the
//                                           peak memory of one view and of a second one.
//                                           Two views, then REPEATS (default 3) floors
//                                           and views in turn: min and median of each
//   bench_reports export DIR ROWS CHANNELS  the simple export of every channel, beside
//                                           libxlsxwriter's own constant-memory loop
//                                           writing the same cells
//   bench_reports screenshot DIR FILE       the page with a project, saved as FILE
//                                           (run under xvfb-run with QT_QPA_PLATFORM=xcb)
//   bench_reports options DIR FILE [QM]     the report's options dialog after a view,
//                                           saved as FILE; with the translation QM
//   bench_reports workbook DIR ROWS CHANNELS  the workbook report's data sheet over
//                                           every sample, beside its floor: libxlsxwriter's
//                                           own constant-memory loop writing the same
//                                           cells, the numbers made with std::to_chars
//   bench_reports report DIR FILE [QM]      a workbook report of the screenshot's
//                                           project (every section, two segments, one
//                                           line a minute) saved as FILE
//   bench_reports sheets DIR                the simple export and the workbook
//                                           report over 1,000 samples more than a
//                                           sheet holds, read back with openpyxl:
//                                           the samples go on in a further sheet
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
#include "bench/reports/reportbench.h"
#include "reports/reportrun.h"
#include "reports/simpleexport.h"
#include "reports/verificationreport.h"
#include "reports/verificationreportexcel.h"
#include "reports/verificationreportexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTranslator>

#include <charconv>
#include <cstdio>

namespace {

using namespace ReportBench;

// The page with a twelve-hour project of eight channels in two units, one of
// them unchecked, and one marker line; as a user sees it after viewing the
// project.
int runScreenshot(const QString &dir, const QString &file)
{
    const QString path = prepareDatabase(dir, 12 * 3600, 8);
    Q_UNUSED(path);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    ShownPage<VerificationReport> shown(1400, 820);
    VerificationReport &page = shown.page;
    viewAllButTheFourth(page);
    page.dateTimeEdit_TimeTagging->setDateTime(page.dateTimeEdit_TimeTagging->dateTime().addSecs(3600 * 4));
    page.lineEdit_TimeRemarks->setText(QStringLiteral("升温结束"));
    page.pt_TaggingAdd_clicked();
    QTest::qWait(300);
    page.grab().save(file);
    out() << "saved " << file << "\n";
    return 0;
}

// Views the first project with every channel checked.
void viewEveryChannel(VerificationReport &page)
{
    QTreeWidgetItem *item = page.treeWidget_Device->topLevelItem(0);
    item->setCheckState(0, Qt::Checked);
    emit page.treeWidget_Device->itemClicked(item, 0);
    emit page.treeWidget_Device->itemDoubleClicked(item, 0);
    awaitView(page);
}

// The screenshot's project (twelve hours, eight channels) opened, in the
// language of the translation QM when one is given.
void openSampleProject(QTranslator &translator, const QString &dir, const QString &qm)
{
    if (!qm.isEmpty() && (!translator.load(qm) || !QCoreApplication::installTranslator(&translator)))
        qFatal("cannot load the translation");
    prepareDatabase(dir, 12 * 3600, 8);
    if (!Database::openDefault())
        qFatal("cannot open the database");
}

// The options dialog as the report button opens it after viewing the
// screenshot's project, two segments chosen.
int runOptionsShot(const QString &dir, const QString &file, const QString &qm)
{
    QTranslator translator;
    openSampleProject(translator, dir, qm);
    ShownPage<VerificationReport> shown(1400, 820);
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
    out() << "saved " << file << "\n";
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
    out() << QString::asprintf("  %-28s %8d rows  model %6.2f s (+%6.1f MB, %d texts)  writer's reads %6.2f s  "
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
            ShownPage<VerificationReport> shown(1600, 900);
            VerificationReport &page = shown.page;
            viewEveryChannel(page);
            out() << "report run over " << page.viewedProject().samples.size() << " samples x " << channels
                << " channels" << (open ? ", first channel \"OL\" throughout" : "") << "\n";
            timeRun(page, dir, 1, "every sample");
            if (!open)
                timeRun(page, dir, 10, "one in ten");
            out() << QString::asprintf("  peak RSS %6.1f MB\n", statusMb("VmHWM:"));
        }
        Database::closeDefault();
    }
    return 0;
}


// The floor of the workbook report's data sheet: libxlsxwriter's own loop
// over the same cells, each value's text made with std::to_chars (three
// decimals) and each row's time with plain arithmetic (the zone's offset
// taken once), every fifth row shaded, constant-memory mode.
void plainReportSheet(const QString &file, const ReportModel &model)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    const auto format = [book](bool shaded) {
        lxw_format *f = workbook_add_format(book);
        format_set_font_name(f, "宋体");
        format_set_font_size(f, 12);
        format_set_align(f, LXW_ALIGN_LEFT);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_border(f, LXW_BORDER_THIN);
        if (shaded) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, 0xCDCDC1);
        }
        return f;
    };
    lxw_format *base = format(false);
    lxw_format *shaded = format(true);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const int channels = model.channelCount();
    const QVector<QVector<double>> &values = model.data().samples.values;
    const QVector<qint64> &times = model.data().samples.times;
    const qint64 offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(times.value(0)).offsetFromUtc()) * 1000;
    char text[64];
    lxw_row_t row = 3;
    for (int r = 0; r < model.rowCount(); ++r, ++row) {
        lxw_format *f = (row + 1) % 5 == 4 ? shaded : base;
        const qint64 local = times.at(r) + offsetMs;
        const qint64 days = local / 86400000;
        const int ms = int(local % 86400000);
        // Month and day of the civil date (days since 1970-01-01).
        const qint64 z = days + 719468, era = z / 146097, doe = z - era * 146097;
        const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const int day = int(doy - (153 * mp + 2) / 5 + 1), month = int(mp < 10 ? mp + 3 : mp - 9);
        const int parts[] = {month, day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60};
        char *p = text;
        for (int i = 0; i < 5; ++i) {
            *p++ = char('0' + parts[i] / 10);
            *p++ = char('0' + parts[i] % 10);
            *p++ = "- ::."[i];
        }
        *p++ = char('0' + ms % 1000 / 100);
        *p++ = char('0' + ms % 100 / 10);
        *p++ = char('0' + ms % 10);
        *p = '\0';
        worksheet_write_string(sheet, row, 0, text, f);
        for (int k = 0; k < channels; ++k) {
            const std::to_chars_result end = std::to_chars(text, text + 63, values.at(k).at(r), std::chars_format::fixed, 3);
            *end.ptr = '\0';
            worksheet_write_string(sheet, row, lxw_col_t(k + 1), text, f);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("libxlsxwriter failed");
}

// The model of every sample of the bench project, every channel, one segment
// over all of it, the data sheet only.
ReportModel benchModel(int rows, int channels)
{
    ReportData data;
    data.decimals = 3;
    data.sections = {true, false, false, false, false};
    data.project = benchProject(channels);
    data.samples.times.resize(rows);
    data.samples.values.resize(channels);
    for (int k = 0; k < channels; ++k)
        data.samples.values[k].resize(rows);
    for (int i = 0; i < rows; ++i) {
        data.samples.times[i] = (1704067200LL + i) * 1000;
        for (int k = 0; k < channels; ++k)
            data.samples.values[k][i] = valueOf(i, k);
    }
    data.segmentStarts = {QDateTime::fromMSecsSinceEpoch(data.samples.times.first())};
    data.segmentEnds = {QDateTime::fromMSecsSinceEpoch(data.samples.times.last())};
    data.segmentRemarks = QStringList{QStringLiteral("全程")};
    data.version = QStringLiteral("V1.2.2");
    return ReportModel(std::move(data));
}

int runWorkbook(const QString &dir, int rows, int channels)
{
    QDir().mkpath(dir);
    const ReportModel model = benchModel(rows, channels);
    const double cells = double(rows) * (channels + 1);
    const QString plainFile = QDir(dir).absoluteFilePath(QStringLiteral("plain-report.xlsx"));
    const QString reportFile = QDir(dir).absoluteFilePath(QStringLiteral("report.xlsx"));
    const double withSamples = statusMb("VmRSS:");

    QElapsedTimer t;
    t.start();
    double cpu0 = cpuSeconds(RUSAGE_SELF);
    const QPair<double, double> plainMemory = watchMemory([&] { plainReportSheet(plainFile, model); });
    const double plainSeconds = t.nsecsElapsed() / 1e9;
    const double plainCpu = cpuSeconds(RUSAGE_SELF) - cpu0;

    t.restart();
    cpu0 = cpuSeconds(RUSAGE_SELF);
    bool ok = false;
    const QPair<double, double> reportMemory = watchMemory([&] {
        VerificationReportExcel writer(reportFile);
        writer.setData(model);
        ok = writer.writeCover() && writer.writeChart() && writer.writeSheets();
        ok = writer.finish(ok) && ok;
    });
    const double reportSeconds = t.nsecsElapsed() / 1e9;
    const double reportCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    if (!ok)
        qFatal("the workbook report failed");

    out() << "workbook report, data sheet of " << rows << " rows x " << channels << " channels (" << cells / 1e6
        << " M cells, all text), constant-memory mode\n";
    out() << QString::asprintf("  floor (to_chars):   %6.2f s  %6.2f s cpu  %6.2f M cells/s  %7.1f MB file  "
                             "RSS peak %6.1f MB\n",
                             plainSeconds, plainCpu, cells / plainSeconds / 1e6,
                             QFileInfo(plainFile).size() / 1048576.0, plainMemory.first);
    out() << QString::asprintf("  workbook report:    %6.2f s  %6.2f s cpu  %6.2f M cells/s  %7.1f MB file  "
                             "RSS peak %6.1f MB (%.1f MB with the samples before, %.1f MB after)\n",
                             reportSeconds, reportCpu, cells / reportSeconds / 1e6,
                             QFileInfo(reportFile).size() / 1048576.0, reportMemory.first, withSamples,
                             reportMemory.second);
    out() << QString::asprintf("  report/floor: %.3f wall, %.3f cpu (goal <= 1.05); memory beyond the samples "
                             "%.1f MB (target < 100 MB)\n",
                             reportSeconds / plainSeconds, reportCpu / plainCpu, reportMemory.first - withSamples);
    QFile::remove(plainFile);
    QFile::remove(reportFile);
    return 0;
}

// The simple export, then the workbook report's data sheet, each over more
// samples than a sheet holds, read back: the samples go on in a further sheet
// (the report's named "(2)") with the title rows again and without a gap.
int runSheets(const QString &dir)
{
    int faults = runFullSheets(
        dir, "simple export", [](const SimpleExport::Request &request) { return SimpleExport::write(request); }, 1);

    const int rows = VerificationReportExcel::SheetRows + 1000;
    const ReportModel model = benchModel(rows, 1);
    const QString file = QDir(dir).absoluteFilePath(QStringLiteral("full-report.xlsx"));
    QElapsedTimer t;
    t.start();
    bool ok = false;
    {
        VerificationReportExcel writer(file);
        writer.setData(model);
        ok = writer.writeCover() && writer.writeChart() && writer.writeSheets();
        ok = writer.finish(ok) && ok;
    }
    if (!ok)
        qFatal("the workbook report failed");
    const double writeSeconds = t.nsecsElapsed() / 1e9;
    t.restart();
    const QJsonArray book = readBack(file, 4);
    const double readSeconds = t.nsecsElapsed() / 1e9;
    QFile::remove(file);

    // The first part: title, header, the segment's head, then rows 0 ...; the
    // second: title, header, the rest of the rows and the segment's foot.
    const int onFirst = VerificationReportExcel::SheetRows - 3;
    SheetCheck check;
    check.expect("sheets", book.size(), 3);
    check.expect("first part", book.at(1).toObject().value(QStringLiteral("title")).toString(), QStringLiteral("工作数据表"));
    check.expect("second part", book.at(2).toObject().value(QStringLiteral("title")).toString(),
                 QStringLiteral("工作数据表(2)"));
    check.expect("rows of the first part", rowCount(book, 1), VerificationReportExcel::SheetRows);
    check.expect("rows of the second part", rowCount(book, 2), 2 + (rows - onFirst) + 1);
    check.expect("title of the second part", firstCell(book, 2, 0, 0), QStringLiteral("工作数据表(2)"));
    check.expect("header of the second part", firstCell(book, 2, 1, 1), channelTitle(model.project()));
    check.expect("first row", firstCell(book, 1, 3, 0), model.timeText(0));
    check.expect("last row of the first part", lastCell(book, 1, 0), model.timeText(onFirst - 1));
    check.expect("first row of the second part", firstCell(book, 2, 2, 0), model.timeText(onFirst));
    check.expect("its value", firstCell(book, 2, 2, 1), model.cellText(onFirst, 0));
    return faults + check.report("workbook report", rows, writeSeconds, readSeconds);
}

// A workbook report as a user makes it: the screenshot's project viewed with
// every channel, every section, two segments, one line a minute.
int runReportSample(const QString &dir, const QString &file, const QString &qm)
{
    QTranslator translator;
    openSampleProject(translator, dir, qm);
    ShownPage<VerificationReport> shown(1400, 820);
    VerificationReport &page = shown.page;
    viewEveryChannel(page);
    QTest::qWait(300);
    ReportRun::Job job;
    job.viewed = page.viewedProject();
    job.options = page.reportOptions();
    job.options.printInterval = QStringLiteral("60");
    job.options.format = QStringLiteral("Excel");
    job.options.path = QFileInfo(file).absoluteFilePath();
    job.options.segmentCount = QStringLiteral("2");
    const QDateTime middle = job.options.acquisitionStart.addSecs(4 * 3600);
    job.options.segmentStarts = {job.options.acquisitionStart, middle};
    job.options.segmentEnds = {middle, job.options.acquisitionStart.addSecs(12 * 3600 - 1)};
    job.options.segmentRemarks = QStringList{QStringLiteral("升温"), QStringLiteral("保温")};
    job.options.sections = {true, true, true, true, true};
    job.chart = page.chart()->grab().toImage();
    job.decimals = shown.settings.dataAccuracy;
    job.version = QStringLiteral("V1.2.2");
    if (ReportRun::run(job) != ReportRun::Result::Written)
        qFatal("the report failed");
    out() << "saved " << job.options.path << "\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchApplication bench(argc, argv);
    const QStringList args = bench.app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("options"))
        return runOptionsShot(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                              args.value(3, QStringLiteral("report-options.png")), args.value(4));
    if (mode == QLatin1String("workbook"))
        return runWorkbook(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                           args.value(3, QStringLiteral("1000000")).toInt(), args.value(4, QStringLiteral("40")).toInt());
    if (mode == QLatin1String("sheets"))
        return runSheets(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath());
    if (mode == QLatin1String("report"))
        return runReportSample(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                               args.value(3, QStringLiteral("report.xlsx")), args.value(4));
    if (mode == QLatin1String("run"))
        return runReport(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                         args.value(3, QStringLiteral("1000000")).toInt(), args.value(4, QStringLiteral("40")).toInt());
    if (mode == QLatin1String("screenshot"))
        return runScreenshot(QDir(args.value(2, QStringLiteral("bench-reports"))).absolutePath(),
                             args.value(3, QStringLiteral("report-page.png")));
    const RunArgs run = runArgs(args, QStringLiteral("bench-reports"), 40);
    if (run.mode == QLatin1String("view"))
        return runView<VerificationReport>(run.dir, run.rows, run.channels, run.repeats);
    if (run.mode == QLatin1String("export"))
        return runExport(run.dir, run.rows, run.channels, "simple export",
                         [](const SimpleExport::Request &request) { return SimpleExport::write(request); });
    return runBoth(run);
}
