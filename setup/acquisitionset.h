#pragma once

#include "hardwaresettings.h"
#include "instruments/modeldescription.h"
#include "services/devicework.h"

#include <QDialog>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

class Collection;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWaiting;

// The hardware-settings dialog: connects straight to one instrument over a
// serial port or TCP, reads its own settings (serial number, version, module
// address, baud rate, IP address, mask, port, filter count), writes back the
// ones its model allows, and can search the baud rate a serial instrument
// answers at. It has a driver of its own and touches neither the device page
// nor the database.
class AcquisitionSet : public QDialog
{
    Q_OBJECT

public:
    // The form's initial size in daqstation (daqstation-lite opens it larger).
    static constexpr QSize FullFormSize{717, 395};

    explicit AcquisitionSet(QWidget *parent = nullptr, QSize formSize = FullFormSize);
    ~AcquisitionSet() override;

    // The size the form opens at (larger where its fields need more room).
    QSize formSize() const { return m_formSize; }

    // What a worker of the dialog does.
    enum class Task { Connect, Disconnect, Write, BaudSearch };

    // The description of the chosen model (null for a model without driver):
    // the form's lists and the settings it allows.
    const ModelDescription *description() const { return m_description ? &*m_description : nullptr; }
    // The driver of the chosen model: built when the first connection or baud
    // rate search starts, kept until another model is chosen; null before.
    Collection *driver() const { return m_driver; }
    // The longest instrument identity the serial-number field shows whole.
    static QString longestSerialNumber();
    bool workerRunning() const { return m_work.isRunning(); }

    // A worker's result, on the GUI thread: fills the settings fields when the
    // instrument's settings were read, then ends the task.
    void therad_slots(Task task, const HardwareSettings::Result &result);
    void theradGet_slots(const HardwareParams &values);

public slots:
    void Com_clicked();
    void Tcp_clicked();
    void Set_clicked();
    void Test_clicked();
    void Mode_clicked(QString model);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The link the dialog holds open, if any.
    enum class Link { Closed, Serial, Network };

    void setupUi();
    void retranslateUi();
    void fitFields();
    void showWaitBox(const QString &text);
    bool mayClose();
    void startConnect(Link link, const QString &address, const QString &param);
    void startDisconnect();
    // Runs `body` (returning a HardwareSettings::Result) on a worker with the driver.
    template <class Body>
    void startWorker(Task task, Body body);
    void setConnectButtonsEnabled(bool enabled);
    QPushButton *linkButton(Link link) const;
    bool checkSettings();
    // Builds the chosen model's driver unless there is one; tells the user
    // when there is none (false).
    bool prepareDriver();

    const QSize m_formSize;
    QString m_commType;
    QString m_address;
    QString m_param;
    Link m_link = Link::Closed;
    Link m_connecting = Link::Closed;
    std::unique_ptr<QWaiting> m_waitBox;
    std::optional<ModelDescription> m_description;
    QString m_describedModel;
    Collection *m_driver = nullptr; // owned by m_work
    DeviceWork m_work{this};

    // Form.
    QHBoxLayout *horizontalLayout = nullptr;
    QGroupBox *groupBox_Connect = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label_Mode = nullptr;
    QComboBox *comboBox_Mode = nullptr;
    QLabel *label_Com = nullptr;
    QComboBox *comboBox_Com = nullptr;
    QLabel *label_BaudRate = nullptr;
    QComboBox *comboBox_BaudRate = nullptr;
    QPushButton *pushButton_Test = nullptr;
    QPushButton *pushButton_Com = nullptr;
    QLabel *label_IP = nullptr;
    QLineEdit *lineEdit_IP = nullptr;
    QLabel *label_Port = nullptr;
    QLineEdit *lineEdit_Port = nullptr;
    QPushButton *pushButton_TCP = nullptr;
    QGroupBox *groupBox_Set = nullptr;
    QGridLayout *gridLayout_2 = nullptr;
    QLabel *label_Serial = nullptr;
    QLineEdit *lineEdit_Serial = nullptr;
    QLabel *label_Version = nullptr;
    QLineEdit *lineEdit_Version = nullptr;
    QLabel *label_Address = nullptr;
    QComboBox *comboBox_Address = nullptr;
    QLabel *label_SetBaudRate = nullptr;
    QComboBox *comboBox_SetBaudRate = nullptr;
    QLabel *label_SetIP = nullptr;
    QLineEdit *lineEdit_SetIP = nullptr;
    QLabel *label_SetMask = nullptr;
    QLineEdit *lineEdit_SetMask = nullptr;
    QLabel *label_SetPort = nullptr;
    QLineEdit *lineEdit_SetPort = nullptr;
    QLabel *label_Filtering = nullptr;
    QComboBox *comboBox_Filtering = nullptr;
    QPushButton *pushButton_Set = nullptr;
};
