#pragma once

#include "shell/windowedition.h"
#include "widgets/pagekind.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpacerItem;
class QSplashScreen;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;
class HelpViewer;
struct SettingsRecord;

// The main window: start-up, status bar, timers, language switch and shutdown;
// page switching and the tool buttons.
//
// The page area shows at most one page at a time. The window knows no page
// class: each program registers the page kinds it has (registerPage,
// widgets/pagekind.h) and its acquisition chain. The tool button of a kind that
// is not registered stays disabled. What sets the two programs' windows apart
// (title, ribbon buttons and their page ids, settings keys, clock, About box,
// start page) is a WindowEdition.
class KWD4100 : public QMainWindow
{
    Q_OBJECT

public:
    // daqstation's page ids; NoPage means that the page area is empty.
    enum PageIds {
        SystemSetPage = 0,
        ChannelConfigPage = 1,
        AcquisitionDevicePage = 2,
        ViewLogPage = 3,
        VerificationReportPage = 5,
        ChannelCalibrationPage = 6,
        NoPage = 100
    };
    // The acquisition wizard and run, started after the page area was cleared.
    using AcquisitionChain = std::function<void(SettingsRecord *settings)>;

    // daqstation's window (WindowEdition::full()).
    explicit KWD4100(QWidget *parent = nullptr);
    explicit KWD4100(WindowEdition edition, QWidget *parent = nullptr);
    ~KWD4100() override;

    const WindowEdition &edition() const { return m_edition; }

    // The shared settings record. It exists even when the database did not open
    // (then with its creation values), so no page is ever handed a missing one.
    SettingsRecord *settings() const { return m_settings; }
    bool databaseOpen() const { return m_databaseOpen; }
    int pageId() const { return m_pageId; }

    // The translation file for a stored language word.
    static QString translationFileFor(const QString &language);

    // Adds (or replaces) the page kind shown under `id` and enables its tool button.
    void registerPage(int id, PageKind kind);
    bool hasPage(int id) const { return m_pageKinds.contains(id); }
    // The system-settings page, wired to this window: it closes and reopens the
    // database around a restore and switches the language through the window.
    PageKind systemSetPage();
    // Enables the "数据采集" button.
    void setAcquisitionChain(AcquisitionChain chain);

    // Shows page `id` (NoPage empties the page area). Choosing the page shown
    // keeps it and runs its PageAction::ShownAgain, if it has one; a page whose
    // idle check fails stays, and the user is told.
    void showPage(int id);
    // The page shown, or null.
    QWidget *currentPage() const { return m_page; }
    // True while the page shown must not be taken down (a calibration or a device test runs).
    bool currentPageBusy() const;

public slots:
    void pt_SystemSet_clicked();
    void pt_ChannelConfig_clicked();
    void pt_AcquisitionDevice_clicked();
    void pt_ChannelCalibration_clicked();
    void pt_Parameters_clicked();
    void pt_VerificationReport_clicked();
    void pt_ViewLog_clicked();
    void pt_DownloadLog_clicked();
    void pt_DeleteLog_clicked();
    void pt_SetLog_clicked();
    void pt_Help_clicked();
    void pt_Message_clicked();
    void pt_AboutUs_clicked();
    void TimeUpdate_slots();
    void BackupTimer_slots();
    void Language_slots(QString language);
    void SQListOpen_slots();
    void SQListClose_slots();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    void buildStatusBar();
    // Installs the translation for a stored language word (and Qt's own).
    void installLanguage(const QString &language);
    void retranslateStatusBar();
    QToolButton *addToolButton(QHBoxLayout *layout, const char *objectName, const QString &icon);
    static QFrame *separator(QWidget *parent);
    QToolButton *pageButton(int id) const;
    // Shows the page of a ribbon page button.
    void showPageOf(RibbonButton button);
    // The audit-log actions run only on the audit-log page; elsewhere they say so and open it.
    void runAuditLogAction(PageAction action, const QString &notShownText);
    // Runs the shown page's `action`, where its kind has one.
    void runPageAction(PageAction action);
    // Box titles are translated when the box is shown, so that title and text
    // are always in the same language, before and after a language switch.
    static QString warningTitle() { return tr("警告"); }

    const WindowEdition m_edition;
    int m_pageId = 100;
    SettingsRecord *m_settings = nullptr;
    bool m_databaseOpen = false;
    QTranslator m_translator;
    QTranslator m_qtTranslator; // Qt's own texts in the interface language
    QTimer *m_clockTimer = nullptr;
    QTimer *m_backupTimer = nullptr;
    QLabel *m_clockLabel = nullptr;
    QLabel *m_pageTitleLabel = nullptr;
    QLabel *m_versionLabel = nullptr;
    const char *m_pageTitle = nullptr; // the title the page-title label shows, untranslated

    // Pages: the kinds this program offers, and the one shown.
    QMap<int, PageKind> m_pageKinds;
    QPointer<QWidget> m_page;
    AcquisitionChain m_acquisitionChain;
    HelpViewer *m_helpViewer = nullptr;

    // Form.
    QWidget *m_centralWidget = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QSpacerItem *m_pageSpacer = nullptr;
    QScrollArea *m_pageArea = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QList<QWidget *> m_tabs;
    QMap<RibbonButton, QToolButton *> m_buttons;
};
