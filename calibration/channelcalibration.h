#pragma once

#include "calibrationrun.h"
#include "calibrationstate.h"
#include "calibrationworker.h"

#include "instruments/channelrecord.h"
#include "services/devicework.h"
#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>
#include <utility>

class Collection;
class Criteria;
class Field;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
struct SettingsRecord;

// The calibration page: up to three acquisition devices whose channels are
// calibrated, a temperature source (a dry well or bath, or none for a manual
// run), a standard thermometer, up to nine set points, a stabilisation delay
// and the number of channels measured per batch. The page owns the instruments
// built from these selections, keeps every selection and every finished point
// in table ChannelCalibration so that an interrupted calibration resumes after
// the page or the program was closed, and shows the progress in its log box.
//
// The start button shows the run state (CalibrationRun::StartState): "开始" (no
// saved points), "暂停" (a run is in progress; a click stops it), "继续" (saved
// points exist).
//
// Threads: the page and its widgets live on the GUI thread. The run's workers
// (calibrationworker.h, started by the run of calibrationrun.h) start through startRunWorker(), use the instruments
// and copies of what they need, and reach the page only through the signals
// of the object they share with it (queued) and their results; the flags they
// share with the GUI thread are atomic. The page alone stores the points.
class ChannelCalibration : public QWidget, private CalibrationRun::Page
{
    Q_OBJECT

public:
    explicit ChannelCalibration(QWidget *parent = nullptr);
    // Saves the state, then closes and deletes the instruments.
    ~ChannelCalibration() override;

    // Called once by the main window right after construction.
    void setSettings(SettingsRecord *settings);

    // False while a calibration runs (the start button reads "暂停") and while
    // any worker of the page has not ended: the page must then stay.
    bool isIdle() const;

    // --- Steps of a start and of the run ------------------------------------
    // Builds source, standard and acquisition devices from the selections and
    // decides between resuming the saved points and starting anew.
    bool buildDevices();
    // Closes every open instrument and logs each one (any thread).
    void closeDevices();
    // Deletes the instrument objects (GUI thread, no worker running).
    void deleteDevices();
    // Sets `running` and locks (or unlocks) the selections (GUI thread); a
    // running page's start button reads "暂停".
    void setRunning(bool running) override;
    bool saveCalibrationState();
    bool loadCalibrationState();
    // The checks of a start after buildDevices, in this order: the set points
    // and the delay; the sensor type and channels (the channel selection
    // dialog for a new calibration); the batch size and the batch plan dialog.
    bool checkSetPoints();
    bool checkChannels();
    bool planBatches();

    // --- What the page holds (for the run and for tests) ----------------------
    const CalibrationState::Saved &state() const { return m_state; }
    Field *temperatureSource() const { return source; }
    Criteria *standardThermometer() const { return standard; }
    // The acquisition device of slot 0..2; null for a slot not taking part.
    Collection *slotDevice(int slot) const { return devices.value(slot); }
    // The devices selected in the three slots (also those not taking part).
    const QList<DeviceRecord> &selectedDevices() const { return calibrationDevices; }
    const QList<QList<ChannelRecord>> &chosenRecords() const { return channelRecords; }
    const QStringList &labels() const { return channelLabels; }
    const QList<double> &plannedSetPoints() const { return setPoints; }
    int plannedDelayMinutes() const { return delayMinutes; }
    int plannedBatchSize() const { return channelsPerBatch; }
    int plannedBatchCount() const { return batchCount; }
    bool isRunning() const { return m_run->running.load(); }

    // Runs `body` on a worker of the page (DeviceWork: it may take a Token)
    // and hands its result to `done` on the GUI thread while the page lives.
    // Afterwards the start and end buttons come back when the run was stopped
    // and no worker is left.
    template <class Body, class Done>
    void startRunWorker(Body body, Done done)
    {
        m_calibrationRun->startWorker(std::move(body), std::move(done));
    }

signals:
    void Save_signals();
    void WriteConfig_signals();
    void PlainTextEdit_signals(QString text);
    void MessageBox_signals(QString title, QString text);

public slots:
    // Fits the finished points, stores the history row and writes the
    // coefficients back.
    void Save_slots();
    // Stores the whole state; a failure is told in the log box.
    void WriteConfig_slots();
    void PlainTextEdit_slots(QString text);
    // An information box; closing it clears awaitingAck.
    void MessageBox_slots(QString title, QString text);
    // The batch confirmation of a worker: the box, then its ticket closed.
    void Confirm_slots(quint64 ticket, QString text);
    // A worker finished point `point`: stored with the page's whole state.
    void PointMeasured_slots(int point, QString standards, QStringList batches);
    void PointButton_slots(int point, QString text);

    void Open_Clicked();
    void Close_Clicked();
    // The point buttons, point 0..8.
    void Temp_Clicked(int point);
    void Field_Changed(QString text);
    void Criteria_Changed(QString text);
    void Collection2_Changed(int state);
    void Collection3_Changed(int state);
    void FieldScan_Clicked();
    void CriteriaScan_Clicked();

private:
    void setupUi();
    void retranslateUi();
    QGroupBox *buildParameterGroup();
    QGroupBox *buildDeviceGroup();
    QGroupBox *buildDataGroup();
    // The communication set-up of the source (fieldSettings) or the standard.
    void runLinkSetup(QStringList &link, QComboBox *combo);
    // A new calibration on the devices now selected.
    void startAnew(const QString &names, const QStringList &slotTexts);

    // --- What the run needs of the page (CalibrationRun::Page) -----------------
    CalibrationWorker::Job runJob() const override;
    CalibrationWorker::Instruments instruments() const override;
    int storedPoints() const override { return m_state.calibrationCriteria.size(); }
    void storePoint(int point, const QString &standards, const QStringList &batches) override;
    void fitPoints() override { Save_slots(); }
    void inform(const QString &text) override;
    void tell(const QString &text) override { emit MessageBox_signals(hintTitle, text); }
    void logLine(const QString &text) override { emit PlainTextEdit_signals(text); }
    void allPointsStored() override { emit Save_signals(); }
    DeviceWork &work() override { return m_work; }
    // Start and end are disabled while a stopped run's worker finishes.
    void updateRunButtons() override;

    // Texts.
    QString hintTitle;

    SettingsRecord *settings = nullptr;
    // Instruments, owned by m_work.
    Field *source = nullptr;
    Criteria *standard = nullptr;
    QVector<Collection *> devices;

    // The saved part of the page: selections, the points finished so far.
    CalibrationState::Saved m_state;

    // Collected at a start.
    QList<QLineEdit *> pointEdits;
    QList<QCheckBox *> liquidChecks;
    QList<QPushButton *> pointButtons;
    QList<double> setPoints;
    QList<bool> liquidChange;
    int delayMinutes = 0;
    int channelsPerBatch = 0;
    int batchCount = 0;
    QStringList channelLabels;
    QList<QList<ChannelRecord>> channelRecords;
    QList<DeviceRecord> calibrationDevices;
    QList<DeviceRecord> deviceList;

    // Shared with the run's workers: the flags running, awaitingAck,
    // awaitingNextBatch and the typed standard manualStandard, and the
    // signals by which the workers reach the page.
    const std::shared_ptr<CalibrationWorker::Shared> m_run;
    // The run: the start, end and point buttons and the workers it starts
    // (it goes after m_work, which hands results to it).
    std::unique_ptr<CalibrationRun> m_calibrationRun;

    DeviceWork m_work{this};

    // Form.
    QGridLayout *gridLayout = nullptr;
    QGridLayout *gridLayout_Main = nullptr;
    QGroupBox *groupBox_Parameter = nullptr;
    QGroupBox *groupBox_Calibration = nullptr;
    QGroupBox *groupBox_Data = nullptr;
    QList<QLabel *> pointLabels;
    QList<QLabel *> spotLabels;
    QLabel *label_Delay = nullptr;
    QLineEdit *lineEdit_Delay = nullptr;
    QLabel *label_DelayUnit = nullptr;
    QLabel *label_Max = nullptr;
    QLineEdit *lineEdit_Max = nullptr;
    QLabel *label_Criteria = nullptr;
    QComboBox *comboBox_Criteria = nullptr;
    QPushButton *pushButton_Criteria = nullptr;
    QList<QCheckBox *> collectionChecks;
    QList<QLabel *> collectionLabels;
    QList<QComboBox *> collectionCombos;
    QLabel *label_Field = nullptr;
    QComboBox *comboBox_Field = nullptr;
    QPushButton *pushButton_Field = nullptr;
    QVBoxLayout *verticalLayout_DataSet = nullptr;
    QPushButton *pushButton_Open = nullptr;
    QPushButton *pushButton_Close = nullptr;
    QPlainTextEdit *plainTextEdit_Data = nullptr;
};
