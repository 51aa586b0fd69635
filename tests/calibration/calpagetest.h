/*
 * Builds channel configurations, device records and channel records for the calibration page
 * tests, and reads back what the page stored. One Channel list feeds both config and records, so a
 * stored configuration and the ChannelRecord list handed to a dialog describe the same channels in
 * the same order. storedKey and historyRows run on the default database connection, so that
 * database must be open first.
 */
#pragma once

#include "instruments/channelrecord.h"
#include "store/devicestore.h"
#include "store/records.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QVariant>
#include <QStringList>

// Helpers of the calibration page tests: channel configurations and devices.
namespace CalPageTest {

// One channel of a configuration: number, type, function (canonical words).
struct Channel {
    QString number;
    QString type;
    QString function;
};

// Every per-channel list gets one entry per channel in input order, so index i of each list
// describes channels[i]. An empty list gives channelCount 0 and empty lists.
inline ChannelConfigRecord config(const QString &name, const QList<Channel> &channels)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2024-05-01 08:00:00");
    c.mode = QStringLiteral("1586A");
    c.channelCount = channels.size();
    for (const Channel &ch : channels) {
        c.channelNo << ch.number;
        c.label << QStringLiteral("CH") + ch.number;
        c.type << ch.type;
        c.function << ch.function;
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        c.a_c0 << QStringLiteral("0");
        c.b_c1 << QStringLiteral("0");
        c.c_c2 << QStringLiteral("0");
        c.d_c3 << QStringLiteral("0");
        c.r0_c4 << QStringLiteral("100");
        c.a4_c5 << QStringLiteral("0");
        c.b4_c6 << QStringLiteral("0");
        c.unit << QStringLiteral("℃");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("100");
    }
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    return c;
}

// Thermocouple channels "101".."10n".
inline QList<Channel> thermocouples(int count, int first = 101)
{
    QList<Channel> out;
    // thermocouples(3) gives "101", "102", "103"; thermocouples(6, 1) gives "1".."6". A count of
    // zero or less gives an empty list.
    for (int i = 0; i < count; ++i)
        out << Channel{QString::number(first + i), QStringLiteral("热电偶"), QStringLiteral("K")};
    return out;
}

inline DeviceRecord device(int number, const QString &configName, const QString &model = QStringLiteral("1586A"))
{
    DeviceRecord d;
    d.number = number;
    d.model = model;
    // Device 2 gets serial "1002". portBaudRate is a fixed "1", so a caller that really connects
    // replaces ipCom and portBaudRate, as the run bench does.
    d.serialNumber = QString::number(1000 + number);
    d.scanInterval = 1;
    d.scanRate = QStringLiteral("快速");
    d.channelConfig = configName;
    d.signalMode = QStringLiteral("网络");
    d.ipCom = QStringLiteral("127.0.0.1");
    d.portBaudRate = QStringLiteral("1");
    return d;
}

inline ChannelRecord record(const Channel &ch)
{
    ChannelRecord r;
    r.channelNo = ch.number;
    r.type = ch.type;
    r.function = ch.function;
    return r;
}

inline QList<ChannelRecord> records(const QList<Channel> &channels)
{
    QList<ChannelRecord> out;
    for (const Channel &ch : channels)
        out << record(ch);
    return out;
}

// The value stored under `key` in table ChannelCalibration ("<none>" when missing).
inline QString storedKey(const QString &key)
{
    QSqlQuery q;
    q.prepare(QStringLiteral("select Data from ChannelCalibration where Name = ?"));
    q.addBindValue(key);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// Rows of the calibration history (table ChannelCalibrationData).
inline int historyRows()
{
    QSqlQuery q(QStringLiteral("select count(*) from ChannelCalibrationData"));
    // -1 marks a failed count query, which keeps it apart from an empty table's 0.
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace CalPageTest
