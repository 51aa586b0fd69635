#pragma once

#include "shell/aboutus.h"
#include "store/settingsrecord.h"

#include <QList>
#include <QString>
#include <functional>

class KWD4100;

// The tool buttons of the main window's ribbon.
enum class RibbonButton {
    SystemSet,
    ChannelConfig,
    AcquisitionDevice,
    ChannelCalibration,
    Parameters,
    VerificationReport,
    ViewLog,
    DownloadLog,
    DeleteLog,
    SetLog,
    Help,
    Message,
    AboutUs
};

// What sets one program's main window apart: both programs run the same window
// (start-up, status bar, timers, language switch, page area, help and About),
// and differ only in the values below.
struct WindowEdition {
    // A ribbon button that shows a page, and the id of that page.
    struct PageButton {
        RibbonButton button;
        int pageId;
    };

    // Window title, context "KWD4100" (mark it with QT_TRANSLATE_NOOP).
    const char *windowTitle = nullptr;
    // What the About box says and sends to the update server.
    AboutProduct product;
    // The status-bar clock.
    QString clockFormat;
    // The SystemSet keys read at start-up.
    SettingsKeys settingsKeys = SettingsKeys::WithEmail;
    // The page buttons the ribbon has, with the page each shows; the ribbon has
    // no button for a page left out here.
    QList<PageButton> pageButtons;
    // The "高级设置" button (alarm e-mail settings of the audit-log page).
    bool alarmMailButton = false;
    // Title of the box an audit-log button shows while another page is shown,
    // context "KWD4100".
    const char *auditHintTitle = nullptr;
    // The system-settings page shows its directory chooser's caption translated.
    bool translatedDirectoryCaption = false;
    // The page shown once start-up has succeeded (100: none).
    int startPage = 100;
    // Registers the program's pages and acquisition chain and chooses the
    // drivers' edition (setDriverEdition, instruments/factory.h); runs in the
    // constructor before start-up, so that the start page can be shown.
    std::function<void(KWD4100 &window)> registerPages;

    // The id of the page `button` shows, or -1 when the ribbon has no such page button.
    int pageOf(RibbonButton button) const;
    // True when the ribbon has this button.
    bool hasButton(RibbonButton button) const;

    // daqstation's window: no page at start; its pages are registered by its main.
    static WindowEdition full();
};
