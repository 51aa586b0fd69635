#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Rows of the database tables as the program passes them around. Field order
// follows the column order of each table.

// One row of table AcquisitionDevice.
struct DeviceRecord {
    int number = 0;
    QString model;
    QString serialNumber;
    double scanInterval = 0;
    QString scanRate;      // canonical word of the driver's rate list
    QString channelConfig; // Name of the ChannelConfig row
    QString signalMode;    // "串口", "网络" or "蓝牙"
    QString ipCom;         // IP address, serial port or Bluetooth device name
    QString portBaudRate;  // TCP port or baud rate
};

// One row of table ChannelConfig: a named channel table.
struct ChannelConfigRecord {
    QString name;
    QString createTime;
    QString mode; // model string, or "空" for a configuration of no model
    QString reserved;
    int channelCount = 0;
    QStringList channelNo;
    QStringList label;
    QStringList type;
    QStringList function;
    QStringList wiring;
    QStringList gainM;
    QStringList offsetB;
    QStringList a_c0;
    QStringList b_c1;
    QStringList c_c2;
    QStringList d_c3;
    QStringList r0_c4;
    QStringList a4_c5;
    QStringList b4_c6;
    QStringList unit;
    QString compensation;
    QString coldJunction;
    QList<bool> lowerAlarmOn;
    QStringList lowerAlarm;
    QList<bool> upperAlarmOn;
    QStringList upperAlarm;
};

// One channel assigned to a project by the acquisition wizard.
struct ProjectChannel {
    int deviceIndex = 0;
    int projectIndex = 0;
    QString id;   // device position + "-" + channel number
    QString name; // device position + "-" + channel label
    QString unit;
    bool lowerAlarmOn = false;
    QString lowerLimit;
    bool upperAlarmOn = false;
    QString upperLimit;
};
