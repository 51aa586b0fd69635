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

// One row of table Parameters: an acquisition project.
struct ProjectRecord {
    QString name;
    QString createTime;           // "yyyy-MM-dd hh:mm:ss"
    QString start;                // "yyyy-MM-dd hh:mm:ss"
    QString end;                  // "yyyy-MM-dd hh:mm:ss"
    QStringList deviceNumbers;    // per device of the acquisition, device order
    QStringList deviceModels;
    QStringList serialNumbers;    // stored joined with ";"
    QString interval;             // first device's scan interval, 'g' with 6 digits
    QString rate;                 // first device's scan rate (canonical word)
    QStringList signalModes;
    QStringList ipComs;
    QStringList portBaudRates;
    QStringList channelConfigs;
    QStringList channelIds;       // per channel of the project: device position + "-" + channel number
    QStringList channelUnits;     // same order as channelIds
    // No column: the row's SQLite rowid when the reader was asked for it (-1
    // otherwise), so that a listed project is deleted exactly, whatever bytes
    // its name holds.
    qint64 rowId = -1;
};

// One row of table ParametersData: one sample of a project.
struct SampleRecord {
    QString name;
    QDateTime time;               // stored as local "yyyy-MM-dd hh:mm:ss.zzz"
    QStringList values;           // in the order of the project's channelIds
};

// One row of table AuditLog. rowId is no column: it is the row's SQLite rowid,
// filled by the reader so that listed entries can be deleted exactly.
struct AuditLogRecord {
    QString time;                 // "yyyy-MM-dd hh:mm:ss"
    QString type;
    QString content;
    qint64 rowId = -1;
};

// One row of table ChannelCalibrationData: one finished calibration run.
struct CalibrationRecord {
    QString startTime;            // "yyyy-MM-dd hh:mm:ss", the key
    QString channelName;
    QString channelMode;          // sensor type (canonical word)
    QString collectionName;       // device selections joined with ","
    QString channelNumber;        // channel labels joined with ","
    QStringList calibrationCriteria; // per set point; stored joined with ";"
    QStringList calibrationData1;    // per batch; each list stored joined with ";"
    QStringList calibrationData2;
    QStringList calibrationData3;
    QStringList calibrationData4;
    QStringList calibrationData5;
    QStringList calibrationData6;
    QStringList calibrationData7;
    QStringList calibrationData8;
    QStringList calibrationData9;
};
