/*
 * Looks up which ribbon buttons an edition has and builds the values of the daqstation edition.
 */
#include "windowedition.h"

#include "kwd4100.h"

int WindowEdition::pageOf(RibbonButton button) const
{
    // The first entry with the button wins; the result is -1 when no entry lists it.
    for (const PageButton &entry : pageButtons)
        if (entry.button == button)
            return entry.pageId;
    return -1;
}

bool WindowEdition::hasButton(RibbonButton button) const
{
    // A page button exists only when pageButtons lists it, and SetLog only with alarmMailButton.
    // Every other button always exists: full() lists no Parameters page, yet hasButton(Parameters)
    // is true.
    switch (button) {
    case RibbonButton::SystemSet:
    case RibbonButton::ChannelConfig:
    case RibbonButton::AcquisitionDevice:
    case RibbonButton::ChannelCalibration:
    case RibbonButton::VerificationReport:
    case RibbonButton::ViewLog: return pageOf(button) >= 0;
    case RibbonButton::SetLog: return alarmMailButton;
    default: return true;
    }
}

WindowEdition WindowEdition::full()
{
    WindowEdition edition;
    // QT_TRANSLATE_NOOP only marks the text for translation; the text is translated where it is
    // shown.
    edition.windowTitle = QT_TRANSLATE_NOOP("KWD4100", "Quorvex");
    edition.product = {QStringLiteral("Quorvex"), QT_TRANSLATE_NOOP("AboutUs", "Quorvex")};
    edition.clockFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    edition.settingsKeys = SettingsKeys::WithEmail;
    edition.pageButtons = {{RibbonButton::SystemSet, KWD4100::SystemSetPage},
                           {RibbonButton::ChannelConfig, KWD4100::ChannelConfigPage},
                           {RibbonButton::AcquisitionDevice, KWD4100::AcquisitionDevicePage},
                           {RibbonButton::ViewLog, KWD4100::ViewLogPage},
                           {RibbonButton::VerificationReport, KWD4100::VerificationReportPage},
                           {RibbonButton::ChannelCalibration, KWD4100::ChannelCalibrationPage}};
    edition.alarmMailButton = true;
    edition.auditHintTitle = QT_TRANSLATE_NOOP("KWD4100", "警告");
    edition.translatedDirectoryCaption = false;
    // No page is shown after start-up, and registerPages is left empty here.
    edition.startPage = KWD4100::NoPage;
    return edition;
}
