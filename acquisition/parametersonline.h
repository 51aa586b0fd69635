#pragma once

#include "acquisitionrecords.h"
#include "onlinerun.h"

#include "services/devicework.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <memory>

class Collection;
class ParametersChart;
class ParametersStatistics;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWaiting;
struct SettingsRecord;

// The last dialog of the acquisition wizard in online mode: one acquisition
// run (onlinerun.h). startAcquisition() plans the run, creates one result tab
// and one statistics tab per project and one driver per device, and starts
// the set-up worker behind the busy box. Once every device is configured the
// busy box goes and the run waits for its planned start; then one Parameters
// row per project is written (all or none) and the acquisition worker takes
// the samples. A display timer (the scan interval, at least
// OnlineDisplayMinPeriod) shows the newest stored sample in every project's
// tabs.
//
// The one button shows the run's state and acts by it: "停止" (setting up or
// acquiring) asks whether to stop; "继续" (a manual reconnection waits) asks
// whether to end the project or to try the devices again; "结束" (the run is
// over) closes the dialog. Neither the window's close nor Escape ends a run,
// and Enter or Escape in its questions keep the run and its data.
// When the run is over, and again when the dialog goes, every project row gets
// the actual start and the time of the last sample read.
//
// Both programs use this dialog; the edition decides the live view (the lite
// one has no limit alarms) and how a reconnection closes the devices (the
// lite one closes every device, the full one those that report an open link).
//
// Threads: the workers report through the *_signals below, queued to the GUI
// thread; they never touch a widget. The dialog refuses to close while a
// worker runs, and should it go anyway (the program ends) the workers are
// told to stop, report nothing more, and the last of them closes and deletes
// the devices.
class ParametersOnLine : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersOnLine(QWidget *parent = nullptr, Acquisition::Edition edition = Acquisition::Edition::Full);
    ~ParametersOnLine() override;

    // Prepares and starts the run from the wizard's fields of `settings` (not
    // owned); called once, before the dialog is shown. A run that cannot start
    // (no usable scan interval, a model without a driver) is refused with a
    // message and the button "结束", before any device is opened.
    void startAcquisition(SettingsRecord *settings);

    // Read access for tests.
    Online::RunState state() const { return m_state; }
    bool isWorking() const { return m_work.isRunning(); }
    QString information() const;
    QPushButton *stateButton() const { return pushButton_OK; }
    QTabWidget *tabs() const { return tabWidget; }
    ParametersChart *resultTab(int project) const { return m_charts.value(project); }
    ParametersStatistics *statisticsTab(int project) const { return m_statistics.value(project); }
    const Online::OnlineRun *run() const { return m_run.get(); }
    int displayPeriodMs() const { return m_displayTimer.interval(); }

signals:
    void Information_signals(QString text);
    void SaveAuditLog_signals(QString text);
    void MessageBox_signals(QString title, QString text);
    void RunState_signals(int state);
    void DevicesReady_signals();
    void StoreFailed_signals(QDateTime time);

public slots:
    void SetDialog_slots(bool ok, QString text);
    void Information_slots(QString text);
    void SaveAuditLog_slots(QString text);
    void MessageBox_slots(QString title, QString text);
    void RunState_slots(int state);
    void DevicesReady_slots();
    void StoreFailed_slots(QDateTime time);
    void pt_OK_clicked();
    void Display_slots();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Relay;

    void setupUi();
    void retranslateUi();
    void setState(Online::RunState state);
    // Shows `text` in the message line, from its start.
    void setInformation(const QString &text);
    void refuse(const QString &message);
    void buildTabs(SettingsRecord *settings, const Online::RunPlan &plan);
    void setupDone(Online::OnlineRun::SetupResult result);
    bool insertProjectRecords();
    void startAcquisitionWorker();
    void acquisitionDone(Online::OnlineRun::End end);
    void closeDevicesAndEnd();
    void rewriteProjectTimes();
    void closeWaitBox();

    Acquisition::Edition m_edition;
    Online::RunState m_state = Online::RunState::SettingUp;
    QString m_title;
    SettingsRecord *m_settings = nullptr;
    std::shared_ptr<Relay> m_relay;
    std::shared_ptr<Online::OnlineRun> m_run;
    bool m_rowsWritten = false;
    bool m_timesFinal = false;
    QList<ParametersChart *> m_charts;          // owned by the tab widget
    QList<ParametersStatistics *> m_statistics; // owned by the tab widget
    QWaiting *m_waitBox = nullptr;
    QTimer m_displayTimer;
    DeviceWork m_work{this}; // owns the drivers

    QVBoxLayout *verticalLayout = nullptr;
    QTabWidget *tabWidget = nullptr;
    QHBoxLayout *horizontalLayout_OK = nullptr;
    QLabel *label_Information = nullptr;
    QLineEdit *lineEdit_Information = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
