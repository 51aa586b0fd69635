#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Abstract instrument: every acquisition driver, standard thermometer and
// temperature source offers these seven operations. Operations that talk to the
// instrument block and are called from worker threads only.
class Device : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Device() override = default;

    // Appends the endpoints the user can pick (serial port names, sorted).
    virtual bool listPorts(QStringList &ports) = 0;
    // Connects over "串口", "网络" or "蓝牙"; address is the port name, IPv4
    // address or Bluetooth device name, baudOrPort the baud rate or TCP port.
    virtual bool open(QString commType, QString address, QString baudOrPort) = 0;
    virtual bool close() = 0;
    virtual bool isOpen() = 0;
    // Waits for one complete reply; false on time-out.
    virtual bool readReply(QString &reply) = 0;
    // Clears the receive buffer and sends one command; false when not connected.
    virtual bool sendCommand(QString command) = 0;
    virtual bool readSerialNumber(QString &serialNumber) = 0;
};
