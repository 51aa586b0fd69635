#pragma once

#include "store/devicestore.h"
#include "store/records.h"

#include <QStringList>
#include <QTest>

// Stored devices and channel configurations for the wizard's tests.
namespace WizardFixtures {

// A consistent configuration of the channels `numbers`, labelled "CH" + number,
// with one unit per channel. Channel k's lower alarm is on for odd k, its upper
// alarm for even k; limits "-10" + k and "100" + k.
inline ChannelConfigRecord config(const QString &name, const QStringList &numbers, const QStringList &units)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-01-01 10:00:00");
    c.mode = QStringLiteral("1586A");
    c.channelCount = numbers.size();
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    for (int k = 0; k < numbers.size(); ++k) {
        c.channelNo << numbers.at(k);
        c.label << QStringLiteral("CH") + numbers.at(k);
        c.type << QStringLiteral("热电偶");
        c.function << QStringLiteral("K");
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *coefficient : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *coefficient << QStringLiteral("0");
        c.unit << units.value(k);
        c.lowerAlarmOn << (k % 2 == 1);
        c.lowerAlarm << QStringLiteral("-10") + QString::number(k);
        c.upperAlarmOn << (k % 2 == 0);
        c.upperAlarm << QStringLiteral("100") + QString::number(k);
    }
    return c;
}

inline DeviceRecord device(int number, const QString &model, const QString &configName, double interval = 1.0)
{
    DeviceRecord d;
    d.number = number;
    d.model = model;
    d.serialNumber = QStringLiteral("SN") + QString::number(number);
    d.scanInterval = interval;
    d.scanRate = QStringLiteral("快速");
    d.channelConfig = configName;
    d.signalMode = QStringLiteral("网络");
    d.ipCom = QStringLiteral("127.0.0.1");
    d.portBaudRate = QString::number(3490 + number);
    return d;
}

inline void store(const ChannelConfigRecord &c) { QVERIFY(insertChannelConfig(c)); }
inline void store(const DeviceRecord &d) { QVERIFY(insertAcquisitionDevice(d)); }

} // namespace WizardFixtures
