#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

class QWidget;
struct SettingsRecord;

// Actions the main window's tool buttons run on a page other than showing it:
// the audit-log buttons act on the listed entries of the audit-log page;
// ShownAgain runs when the page's own button is clicked while the page is
// shown (the page stays as it is, with what the user has entered).
enum class PageAction { DeleteListed, ExportListed, EmailSettings, ShownAgain };

// One kind of page of the main window's page area: what a program registers for
// each of its pages (KWD4100::registerPage), so that the window itself knows no
// page class. Each page area offers a function returning its kinds, and each
// program's main registers the ones it has.
struct PageKind {
    // Status-bar title; translated in the window's context when shown, so mark
    // it with QT_TRANSLATE_NOOP("KWD4100", ...).
    const char *title = nullptr;
    // Creates the page without a parent.
    std::function<QWidget *()> create;
    // Runs right after the page joined the page area: hands it the settings
    // record (and makes its connections).
    std::function<void(QWidget *page, SettingsRecord *settings)> setUp;
    // False while the page must stay (a calibration or a device test runs);
    // none: the page may always go.
    std::function<bool(QWidget *page)> isIdle;
    // What the user is told while isIdle keeps the page (context "KWD4100").
    const char *busyText = QT_TRANSLATE_NOOP("KWD4100", "正在校准中！");
    // Runs after a language switch while the page is shown.
    std::function<void(QWidget *page)> retranslate;
    // The tool-button actions this page carries out.
    std::map<PageAction, std::function<void(QWidget *page)>> actions;
};
