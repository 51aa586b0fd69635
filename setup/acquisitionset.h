#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class Collection;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWaiting;

namespace SetupWorker {
struct Shared;
}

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
    explicit AcquisitionSet(QWidget *parent = nullptr);
    ~AcquisitionSet() override;

    Collection *driver() const { return m_driver; }
    bool workerRunning() const { return m_worker != nullptr; }

signals:
    void therad_signals(int kind, bool ok, QString message);
    void theradGet_signals(QStringList values);

public slots:
    void Com_clicked();
    void Tcp_clicked();
    void Set_clicked();
    void Test_clicked();
    void Mode_clicked(QString model);
    void therad_slots(int kind, bool ok, QString message);
    void theradGet_slots(QStringList values);
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum Kind { Connect = 0, Disconnect = 1, Write = 2, BaudSearch = 3 };

    void setupUi();
    void retranslateUi();
    void showWaitBox(const QString &text);
    void finishWaitBox();
    bool mayClose();
    void startConnect(const QString &commType, const QString &address, const QString &param);
    void startDisconnect();
    void setConnectButtonsEnabled(bool enabled);
    bool checkSettings();
    // Runs `body` on a worker thread; `body` returns the result, which is
    // delivered as theradGet_signals (when values were read) and therad_signals.
    struct Result {
        int kind = 0;
        bool ok = false;
        QString message;
        QStringList values;
    };
    void startWorker(std::function<Result()> body);

    QString m_commType;
    QString m_address;
    QString m_param;
    QWaiting *m_waitBox = nullptr;
    Collection *m_driver = nullptr;
    std::shared_ptr<SetupWorker::Shared> m_worker;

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
