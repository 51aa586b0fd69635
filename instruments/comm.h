#pragma once

#include "bletransport.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class QTcpSocket;

// The transport of one instrument: a serial port (8 data bits, no parity, one
// stop bit, no flow control), a TCP socket or a Bluetooth LE link. It lives on
// the transport thread of its Collection and is driven only by queued signals;
// it passes bytes through unchanged (framing belongs to the drivers).
//
// Every open attempt ends with State_signals (true when the link is up), except
// a Bluetooth name without a stored device id, which reports nothing. A link
// that goes down on its own (TCP peer closed, serial adapter removed) is
// reported with State_signals(false) as well.
class Comm : public QObject
{
    Q_OBJECT

public:
    enum Transport { None = 0, Serial = 1, Tcp = 2, Ble = 3 };

    explicit Comm(QObject *parent = nullptr);
    ~Comm() override;

    // Link is up. Written on the transport thread, readable anywhere.
    std::atomic<bool> connected{false};
    // Kind of the link in use (Transport). Written on the transport thread,
    // readable anywhere (drivers read it through their comm pointer).
    std::atomic<int> transport{None};
    // The socket while transport is Tcp, the port while it is Serial.
    QTcpSocket *tcpSocket = nullptr;
    QSerialPort *serialPort = nullptr;

    // Scans for Bluetooth LE devices (blocking the caller about 1.5 s) and appends
    // the names the user can pick plus the one used last; false when no scan ran.
    bool bleDeviceNames(QStringList &names);

    // Number of open requests that have ended (successfully or not). Open
    // requests are handled one after another, so the n-th request has ended
    // once this reaches n.
    quint64 openAttemptsEnded() const { return m_openEnded.load(); }

signals:
    void State_signals(bool connected);
    void Read_signals(QByteArray data);

public slots:
    void NetReadData_slots();
    void NetDisconnected_slots();
    void SerialReadData_slots();
    void Open_slots(QString commType, QString address, int baudOrPort);
    void Write_slots(QByteArray data);
    void Close_slots();

private slots:
    void serialError(QSerialPort::SerialPortError error);
    void bleConnectionChanged(bool up);

private:
    void openSerial(const QString &portName, int baudRate);
    void connectTcp(const QString &address, int port);
    void connectBle(const QString &name);
    void writeBle(const QByteArray &data);
    void closeBle();
    // Frees whatever link exists, without reporting.
    void releaseLink();

    std::unique_ptr<BleTransport::Link> m_ble;
    // The target of the link in use: type, address and baud rate or port.
    QString m_type;
    QString m_address;
    int m_param = 0;
    std::atomic<quint64> m_openEnded{0};
};
