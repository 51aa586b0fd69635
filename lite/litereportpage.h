#pragma once

#include "reports/verificationreport.h"
#include "widgets/pagekind.h"

// The report page of the lite edition: the shared report page without the
// axis-range and marker-line rows, without the report options and their
// report run, with 15 ticks on the chart's time axis and no
// channel-configuration line in the information text. Both its exports write
// the lite workbook (LiteWorkbook) on a worker behind the busy box: the
// context menu's every sample of the checked project, the report button the
// viewed project's channels within the page's time range.
class LiteReportPage : public VerificationReport
{
public:
    // Ticks of the report chart's time axis.
    static constexpr int TimeTicks = 15;

    explicit LiteReportPage(QWidget *parent = nullptr);

    // The report button: the viewed project's samples within the time range of
    // dateTimeEdit_DisplayRange1 and dateTimeEdit_DisplayRange2.
    void pt_CalibrationReport_clicked() override;

protected:
    std::shared_ptr<SimpleExport::Workbook> simpleWorkbook(const SimpleExport::Request &request) const override;
};

// The page kind of the lite report page; it stays while its export writes.
PageKind liteReportPage();
