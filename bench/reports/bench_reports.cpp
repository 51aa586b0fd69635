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
#include "bench/reports/reportbench.h"
#include "reports/reportrun.h"
#include "reports/verificationreportexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTranslator>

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

} // namespace

int main(int argc, char *argv[])
{
    BenchApplication bench(argc, argv);
    const QStringList args = bench.app.arguments();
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
    const RunArgs run = runArgs(args, QStringLiteral("bench-reports"), 40);
    if (run.mode == QLatin1String("view"))
        return runView<VerificationReport>(run.dir, run.rows, run.channels);
    if (run.mode == QLatin1String("export"))
        return runExport(run.dir, run.rows, run.channels, "simple export",
                         [](const SimpleExport::Request &request) { return SimpleExport::write(request); });
    return runBoth(run);
}
