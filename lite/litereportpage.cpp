/*
 * Adapts the shared verification report page to the lite edition through its feature switches and
 * its two workbook hooks, both of which produce a LiteWorkbook.
 */
#include "litereportpage.h"

#include "liteworkbook.h"

#include "reports/pagekinds.h"

#include <QDateTimeEdit>

namespace {

VerificationReport::Features liteFeatures()
{
    VerificationReport::Features f;
    f.axisRanges = false;
    f.markerLines = false;
    f.channelConfigLine = false;
    f.timeTicks = LiteReportPage::TimeTicks;
    return f;
}

} // namespace

LiteReportPage::LiteReportPage(QWidget *parent)
    : VerificationReport(liteFeatures(), parent)
{
    resize(974, 631);
}

void LiteReportPage::pt_CalibrationReport_clicked()
{
    const ViewedProject &viewed = viewedProject();
    // A click while an export runs or with no samples viewed does nothing; an empty path also ends
    // without exporting.
    if (exportRunning() || viewed.samples.isEmpty())
        return;
    const QString path = chooseWorkbookPath(VerificationReport::tr("保存报表"));
    if (path.isEmpty())
        return;
    startExport(std::make_shared<LiteWorkbook>(exportRequest(viewed.project, viewed.selection, path),
                                               dateTimeEdit_DisplayRange1->dateTime(),
                                               dateTimeEdit_DisplayRange2->dateTime()));
}

std::shared_ptr<SimpleExport::Workbook> LiteReportPage::simpleWorkbook(const SimpleExport::Request &request) const
{
    // The context-menu export's workbook, built from the request alone with no time range.
    return std::make_shared<LiteWorkbook>(request);
}

PageKind liteReportPage()
{
    PageKind kind = verificationReportPage();
    kind.create = [] { return new LiteReportPage; };
    return kind;
}
