#pragma once

#include <QMainWindow>
#include <QString>
#include <QTranslator>

class QFrame;
class QHBoxLayout;
class QLabel;
class QSplashScreen;
class QTabWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;
struct SettingsRecord;

// The main window: start-up, status bar, timers, language switch and shutdown.
class KWD4100 : public QMainWindow
{
    Q_OBJECT

public:
    explicit KWD4100(QWidget *parent = nullptr);
    ~KWD4100() override;

    // The shared settings record. It exists even when the database did not open
    // (then with its creation values), so no page is ever handed a missing one.
    SettingsRecord *settings() const { return m_settings; }
    bool databaseOpen() const { return m_databaseOpen; }
    int pageId() const { return m_pageId; }

    // The translation file for a stored language word.
    static QString translationFileFor(const QString &language);

public slots:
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
    QToolButton *addToolButton(QHBoxLayout *layout, const char *objectName, const QString &icon);
    static QFrame *separator(QWidget *parent);

    QString m_warningTitle;
    int m_pageId = 100;
    SettingsRecord *m_settings = nullptr;
    bool m_databaseOpen = false;
    QTranslator m_translator;
    QTimer *m_clockTimer = nullptr;
    QTimer *m_backupTimer = nullptr;
    QLabel *m_clockLabel = nullptr;
    QLabel *m_pageTitleLabel = nullptr;
    QLabel *m_versionLabel = nullptr;

    // Pages: the one shown of each kind (created by the page switcher).
    QWidget *m_auditLogPage = nullptr;
    QWidget *m_systemSetPage = nullptr;
    QWidget *m_channelConfigPage = nullptr;
    QWidget *m_acquisitionDevicePage = nullptr;
    QWidget *m_calibrationPage = nullptr;
    QWidget *m_reportPage = nullptr;

    // Form.
    QWidget *m_centralWidget = nullptr;
    QVBoxLayout *m_verticalLayout = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QWidget *m_tabSystemSet = nullptr;
    QWidget *m_tabDeviceManage = nullptr;
    QWidget *m_tabDataVerification = nullptr;
    QWidget *m_tabReportManage = nullptr;
    QWidget *m_tabAuditManage = nullptr;
    QWidget *m_tabHelp = nullptr;
    QToolButton *m_toolButtonSystemSet = nullptr;
    QToolButton *m_toolButtonChannelConfig = nullptr;
    QToolButton *m_toolButtonAcquisitionDevice = nullptr;
    QToolButton *m_toolButtonChannelCalibration = nullptr;
    QToolButton *m_toolButtonParameters = nullptr;
    QToolButton *m_toolButtonVerificationReport = nullptr;
    QToolButton *m_toolButtonViewLog = nullptr;
    QToolButton *m_toolButtonDownloadLog = nullptr;
    QToolButton *m_toolButtonDeleteLog = nullptr;
    QToolButton *m_toolButtonSetLog = nullptr;
    QToolButton *m_toolButtonHelp = nullptr;
    QToolButton *m_toolButtonMessage = nullptr;
    QToolButton *m_toolButtonAboutUs = nullptr;
};
