#include "kwd4100.h"

#include "services/helpviewer.h"
#include "services/logging.h"
#include "shell/aboutus.h"
#include "shell/message.h"
#include "shell/pages/systemsetpage.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/delay.h"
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

const char *const kTabStyle =
    "QTabBar::tab{min-width:100px;color:white;"
    "background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #eeeeee,stop:1 gray);"
    "border:2px solid;border-top-left-radius:8px;border-top-right-radius:8px;padding:5px;}"
    "QTabWidget::pane{border:2px solid black;}"
    "QTabBar::tab:!selected{margin-top:5px;}"
    "QTabBar::tab:selected{color:black;}";

// The ribbon keeps its full height whatever the page below asks for, so the
// tool buttons' labels never touch its frame and pages do not shift it.
class Ribbon : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;
    QSize sizeHint() const override { return {QTabWidget::sizeHint().width(), maximumHeight()}; }
    QSize minimumSizeHint() const override { return {QTabWidget::minimumSizeHint().width(), maximumHeight()}; }
};

} // namespace

KWD4100::KWD4100(QWidget *parent)
    : QMainWindow(parent)
{
    setupUi();

    // Splash: painted once before the wait, which processes no events.
    QSplashScreen splash(QPixmap(QStringLiteral(":/KWD4100/Image/Open.png")));
    splash.show();
    splash.repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    delayMs(quint32(Timing::ms(Timing::SplashWait)));

    m_pageId = 100;

    // The record exists in every case, so nothing ever dereferences a missing one.
    m_settings = new SettingsRecord;

    Database::resolvePath(QDir::currentPath());
    Backup::recoverInterruptedRestore();
    m_databaseOpen = Database::openDefault();
    if (!m_databaseOpen) {
        splash.close();
        Messages::inform(this, warningTitle(), tr("打开数据库失败！"));
        return;
    }

    loadSettings(*m_settings);
    Backup::removePartialBackups(m_settings->backupPath);
    installLanguage(m_settings->systemLanguage);
    retranslateUi();
    removeOldLogFiles();
    buildStatusBar();

    m_backupTimer = new QTimer(this);
    connect(m_backupTimer, &QTimer::timeout, this, &KWD4100::BackupTimer_slots);
    m_backupTimer->start(int(Timing::ms(Timing::BackupCheckPeriod)));

    splash.close();
}

KWD4100::~KWD4100()
{
    // The settings record lives until the process ends: pages may still hold it.
}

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

QToolButton *KWD4100::addToolButton(QHBoxLayout *layout, const char *objectName, const QString &icon)
{
    auto *button = new QToolButton(layout->parentWidget());
    button->setObjectName(QLatin1String(objectName));
    QFont font = button->font();
    font.setPointSize(11);
    button->setFont(font);
    // Transparent like the tab page; hover and press get a light frame of their
    // own, since the plain panel of a transparent button paints black on X11.
    button->setStyleSheet(QStringLiteral("QToolButton{background: transparent;}"
                                         "QToolButton:hover{background: rgba(128,128,128,40);"
                                         "border: 1px solid #a0a0a0; border-radius: 4px;}"
                                         "QToolButton:pressed{background: rgba(128,128,128,80);"
                                         "border: 1px solid #808080; border-radius: 4px;}"));
    button->setAutoRaise(true);
    button->setIcon(QIcon(QStringLiteral(":/KWD4100/Image/") + icon));
    button->setIconSize(QSize(52, 52));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    layout->addWidget(button);
    layout->addWidget(separator(layout->parentWidget()));
    return button;
}

void KWD4100::setupUi()
{
    setObjectName(QStringLiteral("KWD4100Class"));
    resize(1170, 777);
    QFont windowFont = font();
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
    m_tabWidget->setMinimumHeight(120);
    m_tabWidget->setMaximumHeight(140);
    m_tabWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tabWidget->setFont(windowFont);
    m_tabWidget->setStyleSheet(QLatin1String(kTabStyle));

    auto makeTab = [this](const char *name) {
        auto *tab = new QWidget();
        tab->setObjectName(QLatin1String(name));
        tab->setAutoFillBackground(true); // the styled pane paints no background of its own
        auto *layout = new QHBoxLayout(tab);
        layout->setSpacing(5);
        layout->setContentsMargins(0, 0, 10, 0);
        m_tabWidget->addTab(tab, QString());
        return std::make_pair(tab, layout);
    };
    auto finish = [](QHBoxLayout *layout) {
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    };

    auto [systemTab, systemLayout] = makeTab("tab_SystemSet");
    m_tabSystemSet = systemTab;
    m_toolButtonSystemSet = addToolButton(systemLayout, "toolButton_SystemSet", QStringLiteral("SystemSet.png"));
    finish(systemLayout);

    auto [deviceTab, deviceLayout] = makeTab("tab_DeviceManage");
    m_tabDeviceManage = deviceTab;
    m_toolButtonChannelConfig = addToolButton(deviceLayout, "toolButton_ChannelConfig", QStringLiteral("ChannelConfig.png"));
    m_toolButtonAcquisitionDevice =
        addToolButton(deviceLayout, "toolButton_AcquisitionDevice", QStringLiteral("AcquisitionDevices.png"));
    m_toolButtonChannelCalibration =
        addToolButton(deviceLayout, "toolButton_ChannelCalibration", QStringLiteral("DataValidation.png"));
    finish(deviceLayout);

    auto [dataTab, dataLayout] = makeTab("tab_DataVerification");
    m_tabDataVerification = dataTab;
    dataLayout->addWidget(separator(dataTab));
    m_toolButtonParameters = addToolButton(dataLayout, "toolButton_Parameters", QStringLiteral("Parameters.png"));
    finish(dataLayout);

    auto [reportTab, reportLayout] = makeTab("tab_ReportManage");
    m_tabReportManage = reportTab;
    m_toolButtonVerificationReport =
        addToolButton(reportLayout, "toolButton_VerificationReport", QStringLiteral("ValidationReport.png"));
    finish(reportLayout);

    auto [auditTab, auditLayout] = makeTab("tab_AuditManage");
    m_tabAuditManage = auditTab;
    m_toolButtonViewLog = addToolButton(auditLayout, "toolButton_ViewLog", QStringLiteral("AuditLog.png"));
    m_toolButtonDownloadLog = addToolButton(auditLayout, "toolButton_DownloadLog", QStringLiteral("DownloadLog.png"));
    m_toolButtonDeleteLog = addToolButton(auditLayout, "toolButton_DeleteLog", QStringLiteral("LogDelete.png"));
    m_toolButtonSetLog = addToolButton(auditLayout, "toolButton_SetLog", QStringLiteral("LogSet.png"));
    finish(auditLayout);

    auto [helpTab, helpLayout] = makeTab("tab_Help");
    m_tabHelp = helpTab;
    m_toolButtonHelp = addToolButton(helpLayout, "toolButton_Help", QStringLiteral("Help.png"));
    m_toolButtonMessage = addToolButton(helpLayout, "toolButton_Message", QStringLiteral("Message.png"));
    m_toolButtonAboutUs = addToolButton(helpLayout, "toolButton_AboutUs", QStringLiteral("AboutUs.png"));
    finish(helpLayout);

    m_verticalLayout->addWidget(m_tabWidget, 0);
    m_pageLayout = new QVBoxLayout();
    m_pageLayout->setObjectName(QStringLiteral("verticalLayout_Widget"));
    m_pageLayout->setSpacing(0);
    m_pageSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_pageLayout->addItem(m_pageSpacer);
    // The page sits in a frameless scroll area: a page that needs more room
    // than the window has scrolls instead of growing the window.
    m_pageArea = new QScrollArea(m_centralWidget);
    m_pageArea->setObjectName(QStringLiteral("scrollArea_Page"));
    m_pageArea->setFrameShape(QFrame::NoFrame);
    m_pageArea->setWidgetResizable(true);
    m_pageArea->viewport()->setAutoFillBackground(false);
    m_pageArea->hide();
    m_pageLayout->addWidget(m_pageArea);
    m_verticalLayout->addLayout(m_pageLayout, 1);
    setCentralWidget(m_centralWidget);

    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(bar);

    m_tabWidget->setCurrentIndex(1);
    retranslateUi();
    connectToolButtons();
}

void KWD4100::connectToolButtons()
{
    connect(m_toolButtonSystemSet, &QToolButton::clicked, this, &KWD4100::pt_SystemSet_clicked);
    connect(m_toolButtonChannelConfig, &QToolButton::clicked, this, &KWD4100::pt_ChannelConfig_clicked);
    connect(m_toolButtonAcquisitionDevice, &QToolButton::clicked, this, &KWD4100::pt_AcquisitionDevice_clicked);
    connect(m_toolButtonChannelCalibration, &QToolButton::clicked, this, &KWD4100::pt_ChannelCalibration_clicked);
    connect(m_toolButtonParameters, &QToolButton::clicked, this, &KWD4100::pt_Parameters_clicked);
    connect(m_toolButtonVerificationReport, &QToolButton::clicked, this, &KWD4100::pt_VerificationReport_clicked);
    connect(m_toolButtonViewLog, &QToolButton::clicked, this, &KWD4100::pt_ViewLog_clicked);
    connect(m_toolButtonDownloadLog, &QToolButton::clicked, this, &KWD4100::pt_DownloadLog_clicked);
    connect(m_toolButtonDeleteLog, &QToolButton::clicked, this, &KWD4100::pt_DeleteLog_clicked);
    connect(m_toolButtonSetLog, &QToolButton::clicked, this, &KWD4100::pt_SetLog_clicked);
    connect(m_toolButtonHelp, &QToolButton::clicked, this, &KWD4100::pt_Help_clicked);
    connect(m_toolButtonMessage, &QToolButton::clicked, this, &KWD4100::pt_Message_clicked);
    connect(m_toolButtonAboutUs, &QToolButton::clicked, this, &KWD4100::pt_AboutUs_clicked);

    // Until their kind is registered, page buttons and the acquisition button stay disabled.
    for (QToolButton *button : {m_toolButtonSystemSet, m_toolButtonChannelConfig, m_toolButtonAcquisitionDevice,
                                m_toolButtonChannelCalibration, m_toolButtonVerificationReport, m_toolButtonViewLog,
                                m_toolButtonParameters})
        button->setEnabled(false);
}

void KWD4100::retranslateUi()
{
    setWindowTitle(tr("Quorvex"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabSystemSet), tr("系统设置"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabDeviceManage), tr("设备管理"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabDataVerification), tr("数据采集"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabReportManage), tr("报告管理"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabAuditManage), tr("通知管理"));
    m_tabWidget->setTabText(m_tabWidget->indexOf(m_tabHelp), tr("帮助"));
    m_toolButtonSystemSet->setText(tr("系统设置"));
    m_toolButtonChannelConfig->setText(tr("通道参数"));
    m_toolButtonAcquisitionDevice->setText(tr("采集设备"));
    m_toolButtonChannelCalibration->setText(tr("通道校准"));
    m_toolButtonParameters->setText(tr("数据采集"));
    m_toolButtonVerificationReport->setText(tr("采集报告"));
    m_toolButtonViewLog->setText(tr("查看通知"));
    m_toolButtonDownloadLog->setText(tr("下载通知"));
    m_toolButtonDeleteLog->setText(tr("删除通知"));
    m_toolButtonSetLog->setText(tr("高级设置"));
    m_toolButtonHelp->setText(tr("帮助文档"));
    m_toolButtonMessage->setText(tr("联系我们"));
    m_toolButtonAboutUs->setText(tr("关于软件"));
}

void KWD4100::buildStatusBar()
{
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName(QStringLiteral("label_Version"));
    m_versionLabel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_versionLabel->setTextFormat(Qt::RichText);
    m_versionLabel->setOpenExternalLinks(true);
    statusBar()->addPermanentWidget(m_versionLabel);

    m_pageTitleLabel = new QLabel(this);
    m_pageTitleLabel->setObjectName(QStringLiteral("label_PageTitle"));
    m_pageTitleLabel->setMinimumSize(100, 20);
    statusBar()->addWidget(m_pageTitleLabel);

    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("label_Clock"));
    m_clockLabel->setMinimumSize(200, 20);
    statusBar()->addWidget(m_clockLabel);

    retranslateStatusBar();

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &KWD4100::TimeUpdate_slots);
    m_clockTimer->start(int(Timing::ms(Timing::StatusClockPeriod)));
}

// The status bar follows a language switch like the rest of the window, so
// that it never shows the other language.
void KWD4100::retranslateStatusBar()
{
    if (m_versionLabel)
        m_versionLabel->setText(tr("版权所有 © daqstation  版本号 ") + m_settings->version);
    if (m_pageTitleLabel && m_pageTitle)
        m_pageTitleLabel->setText(tr(m_pageTitle));
}

void KWD4100::TimeUpdate_slots()
{
    if (m_clockLabel)
        m_clockLabel->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void KWD4100::BackupTimer_slots()
{
    const QDateTime now = QDateTime::currentDateTime();
    if (!Backup::isDue(m_settings->autoBackup, m_settings->backupTime, m_settings->backupCycle, now))
        return;
    if (!QDir(m_settings->backupPath).exists() || m_settings->backupPath.isEmpty())
        return;
    const QString target = Backup::targetPath(m_settings->backupPath, now);
    QString why;
    if (!Backup::copyDatabase(target, &why)) {
        qDebug() << "备份失败！" << why;
        return;
    }
    qDebug() << "路径为：" << target;
    m_settings->backupTime = QDateTime::currentDateTime();
    if (!writeSystemSetting(QStringLiteral("BackupTime"),
                            m_settings->backupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))))
        qDebug() << "写入失败！";
}

void KWD4100::installLanguage(const QString &language)
{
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
    const auto kind = m_pageKinds.constFind(m_pageId);
    if (m_page && kind != m_pageKinds.constEnd() && kind->retranslate)
        kind->retranslate(m_page);
}

void KWD4100::SQListClose_slots()
{
    Database::closeDefault();
    m_databaseOpen = false;
}

void KWD4100::SQListOpen_slots()
{
    m_databaseOpen = Database::openDefault();
    if (!m_databaseOpen)
        Messages::inform(this, warningTitle(), tr("打开数据库失败！"));
}

void KWD4100::closeEvent(QCloseEvent *event)
{
    if (currentPageBusy()) {
        Messages::inform(this, warningTitle(), tr(m_pageKinds[m_pageId].busyText));
        event->ignore();
        return;
    }
    if (Messages::askYesNo(this, tr("退出程序"), tr("确认退出程序")))
        event->accept();
    else
        event->ignore();
}

// --- Pages ----------------------------------------------------------------------

PageKind KWD4100::systemSetPage()
{
    PageKind kind;
    kind.title = QT_TR_NOOP("系统设置");
    kind.create = [] { return new SystemSet; };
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
    switch (id) {
    case SystemSetPage: return m_toolButtonSystemSet;
    case ChannelConfigPage: return m_toolButtonChannelConfig;
    case AcquisitionDevicePage: return m_toolButtonAcquisitionDevice;
    case ViewLogPage: return m_toolButtonViewLog;
    case VerificationReportPage: return m_toolButtonVerificationReport;
    case ChannelCalibrationPage: return m_toolButtonChannelCalibration;
    default: return nullptr;
    }
}

void KWD4100::registerPage(int id, PageKind kind)
{
    m_pageKinds.insert(id, std::move(kind));
    if (QToolButton *button = pageButton(id))
        button->setEnabled(true);
}

void KWD4100::setAcquisitionChain(AcquisitionChain chain)
{
    m_acquisitionChain = std::move(chain);
    m_toolButtonParameters->setEnabled(bool(m_acquisitionChain));
}

bool KWD4100::currentPageBusy() const
{
    if (!m_page)
        return false;
    const auto kind = m_pageKinds.constFind(m_pageId);
    return kind != m_pageKinds.constEnd() && kind->isIdle && !kind->isIdle(m_page);
}

void KWD4100::showPage(int id)
{
    if (id == m_pageId)
        return;
    if (id != NoPage && !m_pageKinds.contains(id)) {
        qDebug() << "页面不可用：" << id;
        return;
    }

    if (m_page) {
        if (currentPageBusy()) {
            Messages::inform(this, warningTitle(), tr(m_pageKinds[m_pageId].busyText));
            return;
        }
        delete m_pageArea->takeWidget();
        m_pageArea->hide();
    }
    if (m_pageId != NoPage)
        m_pageSpacer->changeSize(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    if (id != NoPage) {
        const PageKind &kind = m_pageKinds[id];
        QWidget *page = kind.create();
        page->setAutoFillBackground(false);
        m_pageArea->setWidget(page);
        m_pageArea->show();
        m_page = page;
        if (kind.setUp)
            kind.setUp(page, m_settings);
        m_pageTitle = kind.title;
        retranslateStatusBar();
        m_pageSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    m_pageLayout->invalidate();
    m_pageId = id;
}

void KWD4100::pt_SystemSet_clicked() { showPage(SystemSetPage); }
void KWD4100::pt_ChannelConfig_clicked() { showPage(ChannelConfigPage); }
void KWD4100::pt_AcquisitionDevice_clicked() { showPage(AcquisitionDevicePage); }
void KWD4100::pt_ViewLog_clicked() { showPage(ViewLogPage); }
void KWD4100::pt_VerificationReport_clicked() { showPage(VerificationReportPage); }
void KWD4100::pt_ChannelCalibration_clicked() { showPage(ChannelCalibrationPage); }

void KWD4100::runAuditLogAction(PageAction action, const QString &notShownText)
{
    if (m_pageId != ViewLogPage || !m_page) {
        Messages::inform(this, warningTitle(), notShownText);
        showPage(ViewLogPage);
        return;
    }
    const PageKind &kind = m_pageKinds[ViewLogPage];
    const auto found = kind.actions.find(action);
    if (found != kind.actions.end())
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
    if (!m_acquisitionChain)
        return;
    // A running calibration refuses to go (and says so); the wizard runs regardless.
    showPage(NoPage);
    m_acquisitionChain(m_settings);
}

// --- Help and dialogs ---------------------------------------------------------

void KWD4100::pt_Help_clicked()
{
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
    m_helpViewer->open(QStringLiteral("./help.chm"));
}

void KWD4100::pt_Message_clicked()
{
    Message dialog;
    dialog.open();
    dialog.exec();
}

void KWD4100::pt_AboutUs_clicked()
{
    AboutUs dialog(QString::fromLatin1(ProductId));
    dialog.open();
    dialog.setVersion(m_settings->version);
    dialog.setBusyCheck([this] { return currentPageBusy(); });
    dialog.exec();
}
