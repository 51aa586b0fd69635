#include "litewindow.h"

#include "litedevicepage.h"
#include "litereportpage.h"

#include "acquisition/acquisitionchain.h"
#include "instruments/factory.h"
#include "shell/kwd4100.h"
#include "shell/pages/pagekinds.h"

namespace Lite {

WindowEdition windowEdition()
{
    WindowEdition edition;
    edition.windowTitle = QT_TRANSLATE_NOOP("KWD4100", "Quorvex Temp");
    edition.product = {QStringLiteral("Quorvex_Temp"), QT_TRANSLATE_NOOP("AboutUs", "Quorvex Temp")};
    // A hyphen after the day, then a blank.
    edition.clockFormat = QStringLiteral("yyyy-MM-dd- hh:mm:ss");
    edition.settingsKeys = SettingsKeys::WithoutEmail;
    edition.pageButtons = {{RibbonButton::SystemSet, SystemSetPage},
                           {RibbonButton::AcquisitionDevice, AcquisitionDevicePage},
                           {RibbonButton::ViewLog, ViewLogPage},
                           {RibbonButton::VerificationReport, VerificationReportPage}};
    edition.alarmMailButton = false;
    edition.auditHintTitle = QT_TRANSLATE_NOOP("KWD4100", "提示");
    edition.translatedDirectoryCaption = true;
    edition.startPage = AcquisitionDevicePage;
    edition.registerPages = registerPages;
    return edition;
}

void registerPages(KWD4100 &window)
{
    // Every driver the lite program builds, on any page, dialog or run, is
    // the lite edition's (the M450 sets up one channel at a time).
    setDriverEdition(DriverEdition::Lite);
    window.registerPage(SystemSetPage, window.systemSetPage());
    window.registerPage(AcquisitionDevicePage, devicePage(HardwareDialogSize));
    window.registerPage(ViewLogPage, viewLogPage());
    window.registerPage(VerificationReportPage, liteReportPage());
    window.setAcquisitionChain(AcquisitionChain::forEdition(Acquisition::Edition::Lite));
}

} // namespace Lite
