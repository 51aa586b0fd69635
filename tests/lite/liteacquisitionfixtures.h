#pragma once

#include "acquisition/acquisitionrecords.h"
#include "store/records.h"
#include "store/settingsrecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// An M450 as the lite program keeps it, for the lite acquisition's test and
// its screenshots.
namespace LiteAcquisitionFixtures {

// The serial number as the device page keeps it: the instrument's identity
// line, commas included.
inline const QString kSerial = QStringLiteral("M450,TEXT,SN45020240501,V2.1");

// The lite device's own channel settings (named after its serial number): a
// platinum resistance whose upper alarm is switched on below the reading, a
// thermistor and a thermocouple.
inline ChannelConfigRecord liteSettings()
{
    ChannelConfigRecord c;
    c.name = kSerial;
    c.createTime = QStringLiteral("2026-01-01 10:00:00");
    c.mode = QStringLiteral("M450");
    c.channelCount = 3;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.channelNo = QStringList{"101", "102", "103"};
    c.label = QStringList{"CH1", "CH2", "CH3"};
    c.type = QStringList{"铂电阻", "热敏电阻", "热电偶"};
    c.function = QStringList{"ITS90", "R(T)", "K"};
    c.wiring = QStringList{"四线制", "二线制", "二线制"};
    c.unit = QStringList{"℃", "℃", "℃"};
    // The lite editor leaves gain and offset unset.
    c.gainM = QStringList{"-1000", "-1000", "-1000"};
    c.offsetB = QStringList{"0", "0", "0"};
    for (QStringList *coefficient : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
        *coefficient = QStringList{"0", "0", "0"};
    c.lowerAlarmOn = QList<bool>{false, false, false};
    c.lowerAlarm = QStringList{"0", "0", "0"};
    c.upperAlarmOn = QList<bool>{true, false, false};
    c.upperAlarm = QStringList{"10", "0", "0"};
    return c;
}

inline DeviceRecord liteDevice(quint16 port)
{
    DeviceRecord d;
    d.number = 1;
    d.model = QStringLiteral("M450");
    d.serialNumber = kSerial;
    d.scanInterval = 0.5;
    d.scanRate = QStringLiteral("中速");
    d.channelConfig = kSerial;
    d.signalMode = QStringLiteral("网络");
    d.ipCom = QStringLiteral("127.0.0.1");
    d.portBaudRate = QString::number(port);
    return d;
}

// The wizard's fields for an online run of one project "P1" on the device,
// every channel in it, from `start` to `end`.
inline SettingsRecord runSettings(const DeviceRecord &device, const QDateTime &start, const QDateTime &end)
{
    SettingsRecord s;
    s.dataAccuracy = 2;
    s.acquisitionMode = Acquisition::onlineMode();
    s.startTime = start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    s.endTime = end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    s.projectNames = QStringList{QStringLiteral("P1")};
    s.selectedDevices = {device};
    const ChannelConfigRecord config = liteSettings();
    s.selectedConfigs = {config};
    for (int c = 0; c < config.channelCount; ++c)
        s.projectChannels << Acquisition::projectChannel(config, c, 0, 0);
    return s;
}

} // namespace LiteAcquisitionFixtures
