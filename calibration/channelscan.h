#pragma once

#include "services/devicework.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class Device;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWaiting;

// How the program reaches the temperature source or the standard thermometer:
// the operator picks the connection type, port or address and baud rate or
// TCP port, and may test the link. The dialog edits the caller's four texts
// (name, connection type, address, port) in place; its test uses an instrument
// object of its own.
class ChannelScan : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelScan(QWidget *parent = nullptr);
    ~ChannelScan() override;

    // `link`: name (canonical source word or "NORVALE Y56A"), connection type,
    // address, port. Not owned; it must outlive the dialog. Called once,
    // before the dialog is shown.
    void setLink(QStringList *link);

    // The outcome of a link test.
    enum class TestOutcome { Passed, OpenFailed, IdentityFailed };
    struct TestResult {
        TestOutcome outcome = TestOutcome::OpenFailed;
        QString reason; // why an open failed, when the instrument can tell
    };

    // True while a link test or a Bluetooth scan runs: the dialog then stays open.
    bool workerRunning() const { return m_work.isRunning(); }
    // The instrument object of the tests (null for "手动").
    Device *testObject() const { return m_testObject; }

public slots:
    void pt_OK_clicked();
    void pt_Scan_clicked();
    void cb_Communication_clicked(QString text);
    void MessageBox_slots(QString title, QString text);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupUi();
    void retranslateUi();
    // Copies the fields shown into the caller's texts (the name stays).
    void storeShownValues();
    // Refused, with a word to the operator, while a worker runs.
    bool mayClose();
    void scanBluetoothNames();
    void testEnded(const TestResult &result);

    QStringList m_baudRates;
    Device *m_testObject = nullptr; // owned by m_work
    QStringList *m_link = nullptr;
    // The stored Bluetooth name, selected once the scan has listed it.
    QString m_pendingName;
    std::unique_ptr<QWaiting> m_waitBox;
    DeviceWork m_work{this};

    // Form.
    QGridLayout *gridLayout = nullptr;
    QGroupBox *groupBox_DeviceName = nullptr;
    QGridLayout *gridLayout_3 = nullptr;
    QLabel *label_Communication = nullptr;
    QHBoxLayout *horizontalLayout_Communication = nullptr;
    QComboBox *comboBox_Communication = nullptr;
    QPushButton *pushButton_Scan = nullptr;
    QLabel *label_Com = nullptr;
    QHBoxLayout *horizontalLayout_Com = nullptr;
    QLineEdit *lineEdit_Com = nullptr;
    QComboBox *comboBox_Com = nullptr;
    QLabel *label_BaudRate = nullptr;
    QHBoxLayout *horizontalLayout_BaudRate = nullptr;
    QLineEdit *lineEdit_BaudRate = nullptr;
    QComboBox *comboBox_BaudRate = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
