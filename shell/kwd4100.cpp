/*
 * Builds the program's main window: a ribbon of tabs whose tool buttons come from fixed tables, a
 * scroll area that holds at most one page, and a status bar with version, page title and clock.
 * The constructor lays out the form, lets the edition register page kinds, shows a splash for a
 * fixed wait, and opens the database. Only when that succeeds does it load settings, install the
 * language and start the backup and clock timers. Ribbon buttons map through the edition to page
 * ids, and showPage builds each page from its registered kind, handing it the shared settings
 * record. A language switch retranslates the ribbon, the status bar and the shown page, the last
 * through its kind's hook.
 */
#include "kwd4100.h"

#include "services/helpviewer.h"
#include "services/logging.h"
#include "shell/aboutus.h"
#include "shell/message.h"
#include "shell/pages/systemsetpage.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/delay.h"
#include "store/leftovers.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"
#include "store/timing.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Tabs on a light-to-grey gradient with rounded top corners. Their text is
// dark on every tab, so the tabs not selected stay readable, and keeps clear
// of the tab's edges in either language.
const char *const kTabStyle =
    "QTabBar::tab{min-width:100px;color:#202020;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #eeeeee,stop:1 gray);"
    "border:2px solid;border-top-left-radius:8px;border-top-right-radius:8px;padding:5px 14px;}"
    "QTabWidget::pane{border:2px solid black;}"
    "QTabBar::tab:!selected{margin-top:5px;}"
    "QTabBar::tab:selected{color:black;}";

// The typeface every page names in its style sheet ("宋体"), also for the
// ribbon and the status bar, so the window speaks in one font.
const char *const kWindowFamily = "宋体";

// The ribbon keeps its full height whatever the page below asks for, so the
// tool buttons' labels never touch its frame and pages do not shift it.
class Ribbon : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;
    // Both hints report maximumHeight (140, set in setupUi); with the Fixed vertical policy the
    // ribbon keeps that height.
    QSize sizeHint() const override { return {QTabWidget::sizeHint().width(), maximumHeight()}; }
    QSize minimumSizeHint() const override { return {QTabWidget::minimumSizeHint().width(), maximumHeight()}; }
};

// The ribbon: its tabs, and each tool button with its tab, text, picture and slot.
struct TabSpec {
    const char *objectName;
    const char *text;
    // Puts a separator at the start of the tab, before its first button.
    bool leadingSeparator;
};
// Order matters: a ButtonSpec's tab is an index into this array, and retranslateUi pairs m_tabs[i]
// with kTabs[i].
const TabSpec kTabs[] = {
    {"tab_SystemSet", QT_TRANSLATE_NOOP("KWD4100", "系统设置"), false},
    {"tab_DeviceManage", QT_TRANSLATE_NOOP("KWD4100", "设备管理"), false},
    {"tab_DataVerification", QT_TRANSLATE_NOOP("KWD4100", "数据采集"), true},
    {"tab_ReportManage", QT_TRANSLATE_NOOP("KWD4100", "报告管理"), false},
    {"tab_AuditManage", QT_TRANSLATE_NOOP("KWD4100", "通知管理"), false},
    {"tab_Help", QT_TRANSLATE_NOOP("KWD4100", "帮助"), false},
};

struct ButtonSpec {
    RibbonButton button;
    int tab;
    const char *objectName;
    const char *text;
    const char *picture;
    void (KWD4100::*slot)();
};
// Buttons are added to their tab in this order. Example: ChannelConfig, AcquisitionDevice and
// ChannelCalibration all name tab 1, so 设备管理 shows them left to right, each followed by a
// separator.
const ButtonSpec kButtons[] = {
    {RibbonButton::SystemSet, 0, "toolButton_SystemSet", QT_TRANSLATE_NOOP("KWD4100", "系统设置"), "SystemSet.png",
     &KWD4100::pt_SystemSet_clicked},
    {RibbonButton::ChannelConfig, 1, "toolButton_ChannelConfig", QT_TRANSLATE_NOOP("KWD4100", "通道参数"),
     "ChannelConfig.png", &KWD4100::pt_ChannelConfig_clicked},
    {RibbonButton::AcquisitionDevice, 1, "toolButton_AcquisitionDevice", QT_TRANSLATE_NOOP("KWD4100", "采集设备"),
     "AcquisitionDevices.png", &KWD4100::pt_AcquisitionDevice_clicked},
    {RibbonButton::ChannelCalibration, 1, "toolButton_ChannelCalibration", QT_TRANSLATE_NOOP("KWD4100", "通道校准"),
     "DataValidation.png", &KWD4100::pt_ChannelCalibration_clicked},
    {RibbonButton::Parameters, 2, "toolButton_Parameters", QT_TRANSLATE_NOOP("KWD4100", "数据采集"), "Parameters.png",
     &KWD4100::pt_Parameters_clicked},
    {RibbonButton::VerificationReport, 3, "toolButton_VerificationReport", QT_TRANSLATE_NOOP("KWD4100", "采集报告"),
     "ValidationReport.png", &KWD4100::pt_VerificationReport_clicked},
    {RibbonButton::ViewLog, 4, "toolButton_ViewLog", QT_TRANSLATE_NOOP("KWD4100", "查看通知"), "AuditLog.png",
     &KWD4100::pt_ViewLog_clicked},
    {RibbonButton::DownloadLog, 4, "toolButton_DownloadLog", QT_TRANSLATE_NOOP("KWD4100", "下载通知"),
     "DownloadLog.png", &KWD4100::pt_DownloadLog_clicked},
    {RibbonButton::DeleteLog, 4, "toolButton_DeleteLog", QT_TRANSLATE_NOOP("KWD4100", "删除通知"), "LogDelete.png",
     &KWD4100::pt_DeleteLog_clicked},
    {RibbonButton::SetLog, 4, "toolButton_SetLog", QT_TRANSLATE_NOOP("KWD4100", "高级设置"), "LogSet.png",
     &KWD4100::pt_SetLog_clicked},
    {RibbonButton::Help, 5, "toolButton_Help", QT_TRANSLATE_NOOP("KWD4100", "帮助文档"), "Help.png",
     &KWD4100::pt_Help_clicked},
    {RibbonButton::Message, 5, "toolButton_Message", QT_TRANSLATE_NOOP("KWD4100", "联系我们"), "Message.png",
     &KWD4100::pt_Message_clicked},
    {RibbonButton::AboutUs, 5, "toolButton_AboutUs", QT_TRANSLATE_NOOP("KWD4100", "关于软件"), "AboutUs.png",
     &KWD4100::pt_AboutUs_clicked},
};

} // namespace

KWD4100::KWD4100(QWidget *parent)
    : KWD4100(WindowEdition::full(), parent)
{
}

KWD4100::KWD4100(WindowEdition edition, QWidget *parent)
    : QMainWindow(parent)
    , m_edition(std::move(edition))
{
    // The form must exist before any page registers, because registerPage enables buttons that
    // setupUi builds.
    setupUi();
    // The hook runs before the database opens and before the settings load.
    if (m_edition.registerPages)
        m_edition.registerPages(*this);

    // Splash: painted once before the wait, which processes no events.
    QSplashScreen splash(QPixmap(QStringLiteral(":/KWD4100/Image/Open.png")));
    splash.show();
    splash.repaint();
    // User input is left out, so no click reaches the half-built window during the wait.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    delayMs(quint32(Timing::ms(Timing::SplashWait)));

    // The page area starts empty, so the first showPage call never counts as choosing the shown
    // page again.
    m_pageId = 100;

    // The record exists in every case, so nothing ever dereferences a missing one.
    m_settings = new SettingsRecord;

    Database::resolvePath(QDir::currentPath());
    // Runs before the database opens, so that openDefault sees the result of the recovery.
    Backup::recoverInterruptedRestore();
    m_databaseOpen = Database::openDefault();
    // On failure the constructor returns early: no settings load, no status bar, no timers and no
    // start page, and m_settings keeps its creation values.
    if (!m_databaseOpen) {
        splash.close();
        Messages::inform(this, warningTitle(), tr("打开数据库失败！"));
        return;
    }

    loadSettings(*m_settings, m_edition.settingsKeys);
    // The backup folder is only known once the settings have loaded, so partial backups are
    // removed after loadSettings.
    Backup::removePartialBackups(m_settings->backupPath);
    Leftovers::removeStaleExportsAtStartUp();
    // The language comes from the loaded settings; retranslateUi then replaces the texts that
    // setupUi set before any translator was installed.
    installLanguage(m_settings->systemLanguage);
    retranslateUi();
    removeOldLogFiles();
    // buildStatusBar shows m_settings->version, so it must come after loadSettings.
    buildStatusBar();

    m_backupTimer = new QTimer(this);
    connect(m_backupTimer, &QTimer::timeout, this, &KWD4100::BackupTimer_slots);
    // The timer only polls; whether a backup is due is decided on each tick by BackupTimer_slots.
    m_backupTimer->start(int(Timing::ms(Timing::BackupCheckPeriod)));
    // The start page is built last, after settings, language and timers are ready.
    if (m_edition.startPage != NoPage)
        showPage(m_edition.startPage);

    splash.close();
}

KWD4100::~KWD4100()
{
    // The settings record lives until the process ends: pages may still hold it.
}

// Only a word that languageInUse maps to 中文 selects the Chinese file. Example: 中文 gives
// kwd-4100_zh.qm; every other result gives kwd-4100_en.qm.
QString KWD4100::translationFileFor(const QString &language)
{
    return SystemSet::languageInUse(language) == QStringLiteral("中文") ? QStringLiteral("kwd-4100_zh.qm")
                                                                       : QStringLiteral("kwd-4100_en.qm");
}

QFrame *KWD4100::separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The button is parented to the widget that owns the layout, which is the tab page, and a
// separator always follows it, so each button has a line on its right.
QToolButton *KWD4100::addToolButton(QHBoxLayout *layout, const char *objectName, const QString &icon)
{
    auto *button = new QToolButton(layout->parentWidget());
    button->setObjectName(QLatin1String(objectName));
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    // Transparent like the tab page; hover and press get a light frame of their
    // own, since the plain panel of a transparent button paints black on X11.
    // The sheet names the window's typeface too, so the labels keep it.
    button->setStyleSheet(QStringLiteral("QToolButton{background: transparent;font-family:\"%1\";}"
                                         "QToolButton:hover{background: rgba(128,128,128,40);"
                                         "border: 1px solid #a0a0a0; border-radius: 4px;}"
                                         "QToolButton:pressed{background: rgba(128,128,128,80);"
                                         "border: 1px solid #808080; border-radius: 4px;}")
                              .arg(QString::fromUtf8(kWindowFamily)));
    button->setAutoRaise(true);
    button->setIcon(QIcon(QStringLiteral(":/KWD4100/Image/") + icon));
    // A 52×52 icon with the text under it, which fits the ribbon's fixed 140-pixel height.
    button->setIconSize(QSize(52, 52));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(button);
    layout->addWidget(separator(layout->parentWidget()));
    return button;
}

void KWD4100::setupUi()
{
    setObjectName(QStringLiteral("KWD4100Class"));
    // The starting size only; the layouts and the scroll area decide how the window can shrink.
    resize(1170, 777);
    QFont windowFont = font();
    windowFont.setFamily(QString::fromUtf8(kWindowFamily));
    windowFont.setPointSize(12);
    setFont(windowFont);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/KWD4100.ico")));

    m_centralWidget = new QWidget(this);
    m_centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_verticalLayout = new QVBoxLayout(m_centralWidget);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(6);
    m_verticalLayout->setContentsMargins(11, 11, 11, 11);

    m_tabWidget = new Ribbon(m_centralWidget);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    // setupUi sets both limits; the Ribbon hints then pin the height to the maximum.
    m_tabWidget->setMinimumHeight(120);
    m_tabWidget->setMaximumHeight(140);
    m_tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tabWidget->setFont(windowFont);
    m_tabWidget->setStyleSheet(QLatin1String(kTabStyle));

    QList<QHBoxLayout *> tabLayouts;
    // Each tab gets a page widget and a layout; the layouts are kept by index so that buttons can
    // find theirs through ButtonSpec::tab.
    for (const TabSpec &spec : kTabs) {
        auto *tab = new QWidget();
        tab->setObjectName(QLatin1String(spec.objectName));
        tab->setAutoFillBackground(true); // the styled pane paints no background of its own
        auto *layout = new QHBoxLayout(tab);
        layout->setSpacing(5);
        layout->setContentsMargins(0, 0, 10, 0);
        if (spec.leadingSeparator)
            layout->addWidget(separator(tab));
        // The tab text stays empty here; retranslateUi fills it in the current language.
        m_tabWidget->addTab(tab, QString());
        m_tabs.append(tab);
        tabLayouts.append(layout);
    }
    for (const ButtonSpec &spec : kButtons) {
        // A button the edition lacks is never built, and it has no entry in m_buttons.
        if (!m_edition.hasButton(spec.button))
            continue;
        QToolButton *button =
            addToolButton(tabLayouts.at(spec.tab), spec.objectName, QString::fromLatin1(spec.picture));
        connect(button, &QToolButton::clicked, this, spec.slot);
        // Until their kind is registered, page buttons and the acquisition button stay disabled.
        if (m_edition.pageOf(spec.button) >= 0 || spec.button == RibbonButton::Parameters)
            button->setEnabled(false);
        // m_buttons holds only built buttons, so lookups of absent ones return null.
        m_buttons.insert(spec.button, button);
    }
    // A trailing expanding spacer on each tab packs that tab's buttons to the left.
    for (QHBoxLayout *layout : tabLayouts)
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // The ribbon gets stretch 0 and the page layout stretch 1, so extra height goes to the page
    // area.
    m_verticalLayout->addWidget(m_tabWidget, 0);
    m_pageLayout = new QVBoxLayout();
    m_pageLayout->setObjectName(QStringLiteral("verticalLayout_Widget"));
    m_pageLayout->setSpacing(0);
    // While no page is shown, this expanding spacer takes the room below the ribbon; showPage
    // shrinks it to 0×0 when a page appears.
    m_pageSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pageLayout->addItem(m_pageSpacer);
    // The page sits in a frameless scroll area: a page that needs more room
    // than the window has scrolls instead of growing the window.
    m_pageArea = new QScrollArea(m_centralWidget);
    m_pageArea->setObjectName(QStringLiteral("scrollArea_Page"));
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setWidgetResizable(true);
    m_pageArea->viewport()->setAutoFillBackground(false);
    // Hidden until showPage gives it a page.
    m_pageArea->hide();
    m_pageLayout->addWidget(m_pageArea);
    m_verticalLayout->addLayout(m_pageLayout, 1);
    setCentralWidget(m_centralWidget);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(bar);

    // The window opens on the second tab (设备管理), not the first.
    m_tabWidget->setCurrentIndex(1);
    retranslateUi();
}

void KWD4100::retranslateUi()
{
    setWindowTitle(tr(m_edition.windowTitle));
    // indexOf finds each tab's current position, and kTabs[i] is the spec that built m_tabs[i].
    for (int i = 0; i < m_tabs.size(); ++i)
        m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabs.at(i)), tr(kTabs[i].text));
    // Buttons the edition lacks return null from m_buttons and are skipped.
    for (const ButtonSpec &spec : kButtons)
        if (QToolButton *button = m_buttons.value(spec.button))
            button->setText(tr(spec.text));
}

void KWD4100::buildStatusBar()
{
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("label_Version"));
    m_versionLabel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Rich text with external links on, so a link in the label's text opens in the default
    // browser.
    m_versionLabel->setTextFormat(Qt::RichText);
    m_versionLabel->setOpenExternalLinks(true);
    // Permanent widgets sit at the right end and stay visible over temporary messages; the title
    // and clock are added as normal widgets on the left.
    statusBar()->addPermanentWidget(m_versionLabel);

    m_pageTitleLabel = new QLabel(this);
    m_pageTitleLabel->setObjectName(QStringLiteral("label_PageTitle"));
    m_pageTitleLabel->setMinimumSize(100, 20);
    statusBar()->addWidget(m_pageTitleLabel);

    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("label_Clock"));
    m_clockLabel->setMinimumSize(200, 20);
    statusBar()->addWidget(m_clockLabel);

    // Runs before the clock timer starts, so the clock label stays empty until the first timeout.
    retranslateStatusBar();

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &KWD4100::TimeUpdate_slots);
    m_clockTimer->start(int(Timing::ms(Timing::StatusClockPeriod)));
}

// The status bar follows a language switch like the rest of the window, so
// that it never shows the other language.
void KWD4100::retranslateStatusBar()
{
    // The labels are null when the database did not open, because buildStatusBar never ran.
    if (m_versionLabel)
        m_versionLabel->setText(tr("版权所有 © daqstation  版本号 ") + m_settings->version);
    // m_pageTitle stays null until a page has been shown, so the title label stays empty until
    // then.
    if (m_pageTitleLabel && m_pageTitle)
        m_pageTitleLabel->setText(tr(m_pageTitle));
}

void KWD4100::TimeUpdate_slots()
{
    // The format comes from the edition, so the two programs can show the time differently.
    if (m_clockLabel)
        m_clockLabel->setText(QDateTime::currentDateTime().toString(m_edition.clockFormat));
}

void KWD4100::BackupTimer_slots()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Backup::isDue decides from the auto-backup flag, the last backup time and the cycle; this
    // slot only asks on each tick.
    if (!Backup::isDue(m_settings->autoBackup, m_settings->backupTime, m_settings->backupCycle, now))
        return;
    // An empty path names the current directory, which exists, so the isEmpty test is what rejects
    // it.
    if (!QDir(m_settings->backupPath).exists() || m_settings->backupPath.isEmpty())
        return;
    // The target is derived from the folder and the current time.
    const QString target = Backup::targetPath(m_settings->backupPath, now);
    QString why;
    if (!Backup::copyDatabase(target, &why)) {
        qDebug() << "备份失败！" << why;
        return;
    }
    qDebug() << "路径为：" << target;
    // The time of the successful copy is kept, not the time of the due check. It stays in memory
    // even when writing it back fails, so later checks in this run still measure from it.
    m_settings->backupTime = QDateTime::currentDateTime();
    if (!writeSystemSetting(QStringLiteral("BackupTime"),
                            m_settings->backupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))))
        qDebug() << "写入失败！";
}

void KWD4100::installLanguage(const QString &language)
{
    // The file is named without a directory, so it is looked up relative to the working directory.
    m_translator.load(translationFileFor(language));
    QApplication::installTranslator(&m_translator);
    // Qt's own texts (the standard buttons of the boxes, file dialogs, context
    // menus) follow the interface: Qt's Chinese translation when it is
    // installed, else Qt's English.
    QApplication::removeTranslator(&m_qtTranslator);
    if (SystemSet::languageInUse(language) == QStringLiteral("中文")
        && m_qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_qtTranslator);
}

void KWD4100::Language_slots(QString language)
{
    installLanguage(language);
    retranslateUi();
    retranslateStatusBar();
    // The shown page is retranslated only through its kind's retranslate hook; a page whose kind
    // has none keeps its old texts until it is rebuilt.
    const auto kind = m_pageKinds.constFind(m_pageId);
    if (m_page && kind != m_pageKinds.constEnd() && kind->retranslate)
        kind->retranslate(m_page);
}

void KWD4100::SQListClose_slots()
{
    Database::closeDefault();
    // Pages that check databaseOpen see the closed state until SQListOpen_slots runs.
    m_databaseOpen = false;
}

void KWD4100::SQListOpen_slots()
{
    m_databaseOpen = Database::openDefault();
    // On failure the flag stays false and the user is told; nothing is retried.
    if (!m_databaseOpen)
        Messages::inform(this, warningTitle(), tr("打开数据库失败！"));
}

void KWD4100::closeEvent(QCloseEvent *event)
{
    // A busy page blocks closing before the user is even asked.
    if (currentPageBusy()) {
        // currentPageBusy is true only when the kind is registered, so operator[] finds it here
        // and inserts nothing.
        Messages::inform(this, warningTitle(), tr(m_pageKinds[m_pageId].busyText));
        event->ignore();
        return;
    }
    // Any answer but yes keeps the window open.
    if (Messages::askYesNo(this, tr("退出程序"), tr("确认退出程序")))
        event->accept();
    else
        event->ignore();
}

// --- Pages ----------------------------------------------------------------------

PageKind KWD4100::systemSetPage()
{
    PageKind kind;
    // Only marked here; retranslateStatusBar passes it through tr each time it is shown.
    kind.title = QT_TR_NOOP("系统设置");
    // The flag is copied into the lambda when the kind is made, so later pages use that value.
    kind.create = [translated = m_edition.translatedDirectoryCaption] {
        auto *page = new SystemSet;
        page->setDirectoryCaptionTranslated(translated);
        return page;
    };
    // Runs for each newly created page; the connections belong to that page object and end when
    // showPage deletes it.
    kind.setUp = [this](QWidget *page, SettingsRecord *settings) {
        auto *systemSet = static_cast<SystemSet *>(page);
        systemSet->setSettings(settings);
        connect(systemSet, &SystemSet::SQListOpen_signals, this, &KWD4100::SQListOpen_slots);
        connect(systemSet, &SystemSet::SQListClose_signals, this, &KWD4100::SQListClose_slots);
        connect(systemSet, &SystemSet::Language_signals, this, &KWD4100::Language_slots);
    };
    kind.retranslate = [](QWidget *page) { static_cast<SystemSet *>(page)->retranslate(); };
    return kind;
}

QToolButton *KWD4100::pageButton(int id) const
{
    // A linear search over the edition's page buttons. The result is null when no entry has this
    // id or when the edition does not build that button.
    for (const WindowEdition::PageButton &entry : m_edition.pageButtons)
        if (entry.pageId == id)
            return m_buttons.value(entry.button);
    return nullptr;
}

void KWD4100::registerPage(int id, PageKind kind)
{
    // QMap::insert replaces a kind already stored under the same id.
    m_pageKinds.insert(id, std::move(kind));
    if (QToolButton *button = pageButton(id))
        button->setEnabled(true);
}

void KWD4100::setAcquisitionChain(AcquisitionChain chain)
{
    m_acquisitionChain = std::move(chain);
    // An empty chain converts to false, so setting one disables the button again.
    m_buttons.value(RibbonButton::Parameters)->setEnabled(bool(m_acquisitionChain));
}

bool KWD4100::currentPageBusy() const
{
    if (!m_page)
        return false;
    const auto kind = m_pageKinds.constFind(m_pageId);
    // Busy needs a shown page, a registered kind with an isIdle hook, and that hook returning
    // false; a kind without isIdle is never busy.
    return kind != m_pageKinds.constEnd() && kind->isIdle && !kind->isIdle(m_page);
}

void KWD4100::showPage(int id)
{
    // Same id: no new page is built, whatever the user entered stays, and the kind's ShownAgain
    // action runs if it has one.
    if (id == m_pageId) {
        // The page shown, chosen again: it stays with what the user entered;
        // a page that reads something when it is built may read it again.
        runPageAction(PageAction::ShownAgain);
        return;
    }
    // An unregistered id is logged and ignored, and the page area stays as it was.
    if (id != NoPage && !m_pageKinds.contains(id)) {
        qDebug() << "页面不可用：" << id;
        return;
    }

    if (m_page) {
        // A busy page stays, and m_pageId keeps its value.
        if (currentPageBusy()) {
            Messages::inform(this, warningTitle(), tr(m_pageKinds[m_pageId].busyText));
            return;
        }
        // takeWidget hands the page back and deleting it destroys it; the QPointer m_page turns
        // null.
        delete m_pageArea->takeWidget();
        m_pageArea->hide();
    }
    // Leaving a page sets the spacer to 20×20; when a new page follows it is shrunk again below,
    // so 20×20 remains only when the area is emptied.
    if (m_pageId != NoPage)
        m_pageSpacer->changeSize(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    if (id != NoPage) {
        // Safe to index: the contains check above already passed for any id but NoPage.
        const PageKind &kind = m_pageKinds[id];
        QWidget *page = kind.create();
        page->setAutoFillBackground(false);
        m_pageArea->setWidget(page);
        m_pageArea->show();
        // m_page is set before setUp, so a hook that asks the window for its current page already
        // gets the new one.
        m_page = page;
        if (kind.setUp)
            kind.setUp(page, m_settings);
        m_pageTitle = kind.title;
        retranslateStatusBar();
        m_pageSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // Makes the layout apply the spacer's new size.
    m_pageLayout->invalidate();
    // The id is updated last, so an early return above leaves the previous page id.
    m_pageId = id;
}

void KWD4100::showPageOf(RibbonButton button)
{
    // A negative id means the edition maps no page to this button, and nothing happens.
    const int id = m_edition.pageOf(button);
    if (id >= 0)
        showPage(id);
}

void KWD4100::pt_SystemSet_clicked() { showPageOf(RibbonButton::SystemSet); }
void KWD4100::pt_ChannelConfig_clicked() { showPageOf(RibbonButton::ChannelConfig); }
void KWD4100::pt_AcquisitionDevice_clicked() { showPageOf(RibbonButton::AcquisitionDevice); }
void KWD4100::pt_ViewLog_clicked() { showPageOf(RibbonButton::ViewLog); }
void KWD4100::pt_VerificationReport_clicked() { showPageOf(RibbonButton::VerificationReport); }
void KWD4100::pt_ChannelCalibration_clicked() { showPageOf(RibbonButton::ChannelCalibration); }

void KWD4100::runAuditLogAction(PageAction action, const QString &notShownText)
{
    const int logPage = m_edition.pageOf(RibbonButton::ViewLog);
    if (logPage < 0)
        return;
    // Away from the log page the hint comes first and the page then opens; the action itself does
    // not run, so the user must press the button again.
    if (m_pageId != logPage || !m_page) {
        Messages::inform(this, tr(m_edition.auditHintTitle), notShownText);
        showPage(logPage);
        return;
    }
    runPageAction(action);
}

void KWD4100::runPageAction(PageAction action)
{
    const auto kind = m_pageKinds.constFind(m_pageId);
    // Nothing runs when no page is shown or its kind is not registered.
    if (!m_page || kind == m_pageKinds.constEnd())
        return;
    const auto found = kind->actions.find(action);
    // A kind without this action does nothing.
    if (found != kind->actions.end())
        found->second(m_page);
}

void KWD4100::pt_DeleteLog_clicked()
{
    runAuditLogAction(PageAction::DeleteListed, tr("请先选择需要删除的通知!"));
}

void KWD4100::pt_DownloadLog_clicked()
{
    runAuditLogAction(PageAction::ExportListed, tr("请先选择需要下载的通知!"));
}

void KWD4100::pt_SetLog_clicked()
{
    runAuditLogAction(PageAction::EmailSettings, tr("请先选择需要设置的通知!"));
}

void KWD4100::pt_Parameters_clicked()
{
    // Without a chain the button has no effect.
    if (!m_acquisitionChain)
        return;
    // A running calibration refuses to go (and says so); the wizard runs regardless.
    showPage(NoPage);
    // The chain gets the shared settings record, the same one pages get.
    m_acquisitionChain(m_settings);
}

// --- Help and dialogs ---------------------------------------------------------

void KWD4100::pt_Help_clicked()
{
    // The viewer is created once and kept as a child of the window; the failure handler is
    // connected only then, so later clicks do not connect it again.
    if (!m_helpViewer) {
        m_helpViewer = new HelpViewer(this);
        // The box names the file only; the log has its path and the reason.
        connect(m_helpViewer, &HelpViewer::failed, this, [this](const QString &file, HelpViewer::Failure failure) {
            const QString name = QFileInfo(file).fileName();
            Messages::inform(this, warningTitle(),
                             failure == HelpViewer::Failure::Missing
                                 ? tr("找不到帮助文档“%1”。").arg(name)
                                 : tr("没有可以打开帮助文档“%1”的程序。").arg(name));
        });
    }
    // The path is relative to the working directory.
    m_helpViewer->open(QStringLiteral("./help.chm"));
}

void KWD4100::pt_Message_clicked()
{
    // A local dialog: it lives until exec returns and is destroyed with this method.
    Message dialog;
    dialog.open();
    dialog.exec();
}

void KWD4100::pt_AboutUs_clicked()
{
    AboutUs dialog(m_edition.product);
    dialog.open();
    dialog.setVersion(m_settings->version);
    // The lambda captures this; the dialog is destroyed when this method returns, so it never
    // outlives the window.
    dialog.setBusyCheck([this] { return currentPageBusy(); });
    dialog.exec();
}
