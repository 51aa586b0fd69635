#pragma once

#include "devicetest.h"
#include "instruments/modeldescription.h"
#include "services/devicework.h"
#include "store/records.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BleNameScan;
class Collection;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QWaiting;
struct ChannelRecord;
struct SettingsRecord;

// The acquisition-device page: registers, tests and saves acquisition
// instruments and keeps the list of devices in use (those saved with the
// settings of a passed test) in the shared settings record.
//
// The page picks a named channel configuration for each device from the list
// beside its form and runs the whole test in one worker. An edition whose
// devices carry channel settings of their own (the lite edition) derives from
// it: its form has no configuration list (Variant), and it splits the test and
// finds the channel settings through the virtual steps below.
class AcquisitionDevice : public QWidget
{
    Q_OBJECT

public:
    explicit AcquisitionDevice(QWidget *parent = nullptr);
    ~AcquisitionDevice() override;

    // What an edition's page does differently in the shared form.
    struct Variant {
        // The configuration list beside the form and its column in the device table.
        bool configurationList = true;
        // The baud rates the serial link offers.
        QStringList baudRates;
        // An update of a stored device writes the chosen model into its row
        // (else a stored device keeps its model and saving its serial number
        // under another model is refused).
        bool updateWritesModel = false;
    };

    void setSettings(SettingsRecord *settings);
    // The initial size of the hardware-settings dialog the page opens (the
    // dialog's own default unless set).
    void setHardwareDialogSize(QSize size) { m_hardwareDialogSize = size; }

    // True while a device test runs; the page must then not be closed or switched away.
    bool workerRunning() const;
    // Asks the page whether it may go; refuses (with a message) while a test runs.
    bool mayClose();

    // The description of the model chosen in the editor (null for a model
    // without driver): the page's lists and checks read it.
    const ModelDescription *description() const { return m_description ? &*m_description : nullptr; }
    // The driver of the chosen model (owned): built when its first device test
    // starts, kept until another model is chosen; null before.
    Collection *driver() const { return m_driver; }
    const QList<DeviceRecord> &deviceRows() const { return m_deviceRows; }
    const ChannelConfigRecord &currentConfig() const { return m_currentConfig; }

    // Reads the models offered from config.ini again, as the page does when it
    // is built (the user edited the list while the page is shown). The model in
    // the form stays chosen, kept as the extra entry while it is not offered, and
    // the form keeps its entries; only whether the device may be tested and saved
    // follows the new list. Nothing changes while a device test runs.
    void readOfferedModels();

    void refreshDeviceTable();
    void refreshConfigTable(const QString &model);
    void loadSelectedConfig();
    bool buildChannelRecords(QList<ChannelRecord> &records) const;
    bool isInUse(int number) const;

    // The device test's result, on the GUI thread.
    virtual void SetDialog_slots(const DeviceTest::Result &result);

public slots:
    void pt_Set_clicked();
    void pt_Test_clicked();
    void pt_Save_clicked();
    void pt_Delete_clicked();
    void cb_Mode_clicked(QString model);
    void cb_Communication_clicked(QString text);
    void tw_Acquisition_doubleClicked(int row, int column);

protected:
    AcquisitionDevice(const Variant &variant, QWidget *parent);

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The steps an edition's page does its own way.
    // Starts the test of `job` (connection and scan settings filled in) on a worker.
    virtual void startTest(DeviceTest::Job job);
    // Loads the channel settings the device is saved with; tells the user when there are none.
    virtual bool loadChannelsForSave();
    // True when the device has channel settings to be saved with.
    virtual bool hasChannelSettings() const;
    // The name of those settings, stored in the device's row.
    virtual QString channelSettingsName() const;

    // Runs `job` with the page's driver on a worker; `done` gets its result on
    // the GUI thread while the page lives.
    void runTest(const DeviceTest::Job &job, std::function<void(const DeviceTest::Result &)> done);
    // A test's result has arrived: closes the busy box and enables the test
    // again; a failed step is told (false).
    bool endTest(const DeviceTest::Result &result);

    // The one measurement of a passed test against m_currentConfig: a reading
    // per channel, each a number. Shows the readings for confirmation and
    // tells what is wrong; the indicator turns green only when all is well
    // (the return value).
    bool passMeasurement(const QStringList &values);

    // The editor's settings that a run uses; a device counts as connected only
    // while these are the ones that passed the test.
    struct Tested {
        QString model, serial, rate, commType, address, param, config;
        double interval = 0;
        bool operator==(const Tested &o) const
        {
            return model == o.model && serial == o.serial && rate == o.rate && commType == o.commType
                && address == o.address && param == o.param && config == o.config && interval == o.interval;
        }
    };

    void setupUi();
    void retranslateUi();
    // The form stacked (one field a row, the design) or in two halves side by
    // side (device settings left, connection right: half the height).
    enum class FormArrangement { Stacked, SideBySide };
    void arrangeForm(FormArrangement arrangement);
    QSize minimumSizeArranged(FormArrangement arrangement);
    void fitFormToRoom();
    void setupTables();
    void setIndicator(bool connected);
    bool indicatorConnected() const;
    void connectionChanged();
    Tested editorSettings() const;
    // The configuration chosen in the configuration table (its row in m_configRows), or -1.
    int selectedConfigRow() const;
    QString selectedConfigName() const;
    bool hasSelectedConfig() const;
    DeviceRecord editorRecord(const DeviceRecord &base) const;
    // Keeps the list of devices in use after `record` was saved: a device saved
    // with the settings that passed the test enters the list or updates its
    // entry; one saved with other settings leaves it, unless nothing a run
    // uses has changed.
    void updateInUse(const DeviceRecord &record);
    // Takes the device with this serial number out of the list of devices in use.
    void removeFromInUse(const QString &serial);
    bool checkEditorAddress(QString *address, QString *param, QString *commType) const;
    // Whether the scan interval is at least the chosen model's minimum for the
    // channels and rate; tells the user otherwise: the device is not saved, the
    // minimum and what to change, then save again (BeforeSave) or test again.
    enum class IntervalCheck { AfterTest, BeforeSave };
    bool checkMinimumInterval(IntervalCheck when);
    // Saves the device in the editor with the channel settings it is saved
    // with: a stored serial number has its row changed, else the device is
    // added with the next number. Refused: a serial number stored under another
    // model (told here); Failed: not written (the caller tells).
    enum class SaveResult { Saved, Refused, Failed };
    SaveResult saveDevice();
    void showLayoutFor(const QString &canonicalType);
    // Refills the port box for a serial or Bluetooth link and makes `select`
    // current when it is listed. Bluetooth names come from a scan that runs
    // while a busy box holds the user off; the box is filled when it ends.
    void fillPortNames(const QString &canonicalType, const QString &select = QString());
    void bluetoothNamesScanned(bool ok, const QStringList &names);
    void showWaitBox(const QString &text);
    void setActionsEnabled(bool enabled);
    // Builds the chosen model's driver unless there is one; tells the user
    // when there is none (false).
    bool prepareDriver();
    // Makes `model` the one chosen in the model box; a model the box does not
    // offer is put in it, last, while it is chosen, and taken out again when
    // another is. False for such a model.
    bool showModel(const QString &model);
    void dropUnofferedModel();
    // Whether the chosen model is one the page offers: a device is tested and
    // saved only under such a model; tellModelNotOffered() says otherwise.
    bool modelOffered() const;
    void tellModelNotOffered();
    QString testMessage(DeviceTest::Outcome outcome) const;

    // Members.
    Variant m_variant;
    QStringList m_stateTexts;
    QStringList m_baudRates;
    QString m_hintTitle;
    QString m_warningTitle;
    QString m_testRate, m_testAddress, m_testParam, m_testCommType;
    double m_testInterval = 0;
    std::unique_ptr<QWaiting> m_waitBox;
    SettingsRecord *m_settings = nullptr;
    QSize m_hardwareDialogSize;
    std::optional<ModelDescription> m_description;
    QString m_describedModel;
    QString m_unofferedModel; // in the model box though not offered, for the device loaded; empty: none
    Collection *m_driver = nullptr; // owned by m_work
    ChannelConfigRecord m_currentConfig;
    QList<DeviceRecord> m_deviceRows;
    QList<ChannelConfigRecord> m_configRows; // the configuration table's rows, in table order

    bool m_connected = false;
    bool m_loading = false;
    Tested m_tested;
    Tested m_testing;
    BleNameScan *m_bluetoothScan = nullptr;
    QString m_bluetoothSelect;   // the name to make current when the scan ends
    bool m_loadingScan = false;  // a double-clicked row waits for its Bluetooth names
    DeviceWork m_work{this};

    // Form.
    FormArrangement m_arrangement = FormArrangement::Stacked;
    QPointer<QWidget> m_room;     // the area the page is shown in, when it has one
    int m_stackedHeight = 0;      // the page's minimum height, form stacked
    int m_sideBySideWidth = 0;    // the page's minimum width, form side by side
    bool m_fitting = false;
    QVBoxLayout *m_pageLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QGridLayout *m_groupLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label_Mode = nullptr;
    QComboBox *comboBox_Mode = nullptr;
    QLabel *label_SerialNumber = nullptr;
    QLineEdit *lineEdit_SerialNumber = nullptr;
    QLabel *label_Interval = nullptr;
    QLineEdit *lineEdit_Interval = nullptr;
    QLabel *label_Interval1 = nullptr;
    QLabel *label_Rate = nullptr;
    QComboBox *comboBox_Rate = nullptr;
    QLabel *label_Communication = nullptr;
    QComboBox *comboBox_Communication = nullptr;
    QPushButton *pushButton_Connect = nullptr;
    QLabel *label_Com = nullptr;
    QLineEdit *lineEdit_Com = nullptr;
    QComboBox *comboBox_Com = nullptr;
    QLabel *label_BaudRate = nullptr;
    QLineEdit *lineEdit_BaudRate = nullptr;
    QComboBox *comboBox_BaudRate = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QPushButton *pushButton_Set = nullptr;
    QPushButton *pushButton_Test = nullptr;
    QPushButton *pushButton_Delete = nullptr;
    QPushButton *pushButton_Save = nullptr;
    QTableWidget *tableWidget_ChannelList = nullptr;
    QTableWidget *tableWidget_AcquisitionList = nullptr;
};
