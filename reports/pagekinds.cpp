/*
 * Describes the report page for the page lists: its title, how it is made and set up, and that it
 * stays busy while exporting.
 */
#include "pagekinds.h"

#include "verificationreport.h"

PageKind verificationReportPage()
{
    PageKind kind;
    kind.title = QT_TRANSLATE_NOOP("KWD4100", "验证报告");
    kind.create = [] { return new VerificationReport; };
    kind.setUp = [](QWidget *page, SettingsRecord *settings) {
        static_cast<VerificationReport *>(page)->setSettings(settings);
    };
    kind.isIdle = [](QWidget *page) { return !static_cast<VerificationReport *>(page)->exportRunning(); };
    kind.busyText = QT_TRANSLATE_NOOP("KWD4100", "数据导出中，请稍等...");
    return kind;
}
