#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// The M420 two-socket thermometer's channel model without its link: channel
// "101" is the probe in socket 1, "102" the probe in socket 2. A channel row
// says "自动" when the instrument is to take the probe's own data; any other
// type names the probe that the driver writes into the socket's memory
// (socketmemory.h). All words are the canonical ones the channel tables store.
namespace M420 {

// --- option lists (the order is the order offered) -----------------------------
const QStringList &rates();         // "标准"
const QStringList &commTypes();     // "串口", "蓝牙"
const QStringList &compensations(); // "内部补偿"
const QStringList &units();         // "℃", for every type
const QStringList &wirings();       // "自动", for every type
const QStringList &channelTypes();  // "自动", "铂电阻", "热敏电阻", "热电偶", on both channels
const QStringList &baudRates();     // "115200"
const QStringList &filterCounts();  // "0" ... "15": the register holds the position

// The automatic type and function: the probe's own memory decides.
QString automatic();

// "热电偶": the twelve thermocouple letters in the order of their sub-kind codes;
// "热敏电阻": "R(T)"; "铂电阻": "ITS90", "PT100", "CVD"; any other type: "自动".
QStringList channelFunctionList(const QString &channelType);
// count 1: "101"; any other count: "101", "102".
QStringList channelNumberList(int count);
// Nine flags A, B, C, D, R0, A4, B4, M, B: the coefficients a probe's memory
// holds. "PT100" R0; "ITS90" A, B, C, R0, A4, B4; "CVD" A, B, C, R0; "R(T)" and
// thermocouple "S" A, B, C, D; M and B never.
QList<bool> coefficientMask(const QString &channelFunction);

constexpr int ChannelCount = 2;
constexpr double MinScanInterval = 1.0; // seconds, whatever the table

// The socket of a channel number: 1 for "101", 2 for "102", 0 for any other text.
int socketOf(const QString &channelNo);
QString channelOf(int socket);

// The first problem of a table as a translated message (context CollectionM420):
// "通道未设置！" for an empty table; per row, after the row's channel number,
// ":类型错误！", ":功能错误！", ":接线线制错误！", ":单位错误！"; then
// "通道号需要递增！" when the channel numbers do not increase from row to row.
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// Whether the instrument can measure a table in its order: one or two rows of
// the channels "101" and "102", increasing. The values of a reading come in
// the order 101, 102, so this is the table order too.
bool measurableTable(const QList<ChannelRecord> &channels);

} // namespace M420
