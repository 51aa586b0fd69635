// The lite report page with long recordings.
//
//   bench_litereport [DIR] [ROWS] [CHANNELS]   both runs below, each in a fresh process
//   bench_litereport view DIR ROWS CHANNELS    viewing the project: from the click to
//                                              the painted chart, beside the sqlite3
//                                              tool reading the same rows; viewed twice
//   bench_litereport export DIR ROWS CHANNELS  the lite workbook of every channel (and
//                                              every sample), beside libxlsxwriter's own
//                                              constant-memory loop writing the same
//                                              cells under the same heading
//   bench_litereport sheets DIR                the lite workbook over 1,000 samples more
//                                              than a sheet holds, read back with
//                                              openpyxl: the samples go on in a
//                                              further sheet under the heading again
//   bench_litereport screenshot DIR FILE       the page after a view, saved as FILE (run
//                                              under xvfb-run with QT_QPA_PLATFORM=xcb)
//
// DIR (default "bench-litereport") keeps the database of ROWS samples (default
// 1,000,000) of CHANNELS values (default 36), one second apart, built once.
// Memory: the resident set size, sampled during the export, and the peak of
// the process (VmHWM), which includes Qt and the page.
#include "bench/reports/reportbench.h"
#include "lite/litereportpage.h"
#include "lite/liteworkbook.h"

namespace {

using namespace ReportBench;

// The lite workbook's heading: centred column A, number-formatted channel
// columns, seven label rows with merged values, the title row.
lxw_row_t liteHeading(lxw_worksheet *sheet, lxw_format *centred, int channels)
{
    worksheet_set_column(sheet, 0, 0, 25, centred);
    worksheet_set_column(sheet, 1, lxw_col_t(channels), 12, nullptr);
    static const char *const labels[] = {"项目名称:", "设备型号：", "设备序列号：", "通讯方式：",
                                         "IP/COM：", "Port/BaudRate：", "扫描间隔："};
    for (lxw_row_t r = 0; r < 7; ++r) {
        worksheet_write_string(sheet, r, 0, labels[r], nullptr);
        worksheet_merge_range(sheet, r, 1, r, 3, "3954012", centred);
    }
    worksheet_write_string(sheet, 8, 0, "时间", nullptr);
    for (int j = 0; j < channels; ++j)
        worksheet_write_string(sheet, 8, lxw_col_t(j + 1), "1-101(℃)", nullptr);
    return lxw_row_t(LiteWorkbook::HeadingRows);
}

// The page with a twelve-hour project of eight channels in two units, one of
// them unchecked, as a user sees it after viewing the project.
int runScreenshot(const QString &dir, const QString &file)
{
    prepareDatabase(dir, 12 * 3600, 8);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    ShownPage<LiteReportPage> shown(1170, 640);
    VerificationReport &page = shown.page;
    viewAllButTheFourth(page);
    QTest::qWait(300);
    page.grab().save(file);
    out() << "saved " << file << "\n";
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchApplication bench(argc, argv);
    const QStringList args = bench.app.arguments();
    if (args.value(1) == QLatin1String("screenshot"))
        return runScreenshot(QDir(args.value(2, QStringLiteral("bench-litereport"))).absolutePath(),
                             args.value(3, QStringLiteral("lite-report-page.png")));
    if (args.value(1) == QLatin1String("sheets"))
        return runFullSheets(
            QDir(args.value(2, QStringLiteral("bench-litereport"))).absolutePath(), "lite workbook",
            [](const SimpleExport::Request &request) { return LiteWorkbook(request).write(); },
            LiteWorkbook::HeadingRows);
    const RunArgs run = runArgs(args, QStringLiteral("bench-litereport"), 36);
    if (run.mode == QLatin1String("view"))
        return runView<LiteReportPage>(run.dir, run.rows, run.channels);
    if (run.mode == QLatin1String("export"))
        return runExport(
            run.dir, run.rows, run.channels, "lite workbook",
            [](const SimpleExport::Request &request) { return LiteWorkbook(request).write(); }, liteHeading);
    return runBoth(run);
}
