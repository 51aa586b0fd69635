#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

// The M320 scanner's channel model without its link: what the channel editors
// offer on each of its 26 channels (101-126), how a channel table is checked,
// how fast it scans, and the 16-bit configuration word that programs one
// channel. All words are the canonical ones the channel tables store.
namespace M320 {

// --- option lists ------------------------------------------------------------
const QStringList &rates();             // "快速", "中速", "慢速"
const QStringList &commTypes();         // "串口", "网络"
const QStringList &compensationModes(); // "内部补偿", "固定冷端"
const QStringList &allUnits();          // the 14 units
// Baud rates of the serial port; the position is the value of the baud register.
const QStringList &baudRates();

constexpr int FirstChannel = 101;
constexpr int ChannelCount = 26;
// Channels 101-112 pair with the channel 12 above them for three- and four-wire sensors.
constexpr int PairDistance = 12;

QStringList channelTypeList(int channelNumber);
QStringList channelFunctionList(const QString &channelType);
QStringList wiringList(const QString &channelType);
QStringList unitList(const QString &channelType);
// "101" up to 100 + count for 1-26; all 26 for any other count.
QStringList channelNumberList(int count);
// Nine flags A, B, C, D, R0, A4, B4, M, B: which coefficients a function uses.
QList<bool> coefficientMask(const QString &channelFunction);

// The channel index (0 for "101" ... 25 for "126") of a channel number that is
// one of the module's channels written as three digits; -1 otherwise.
int channelIndex(const QString &channelNo);

// Per-channel scan time of a rate times the number of rows, in seconds.
double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels);
// The first problem of a table as a translated message (context CollectionM320).
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// The configuration word of one channel:
//   bits 15-12 kind, 11-8 sensor code, 7 "not Celsius", 6 flag (100mA-24V range
//   of a current input; fixed cold junction of a thermocouple), 5-4 wiring,
//   3-0 range.
// False for a combination the instrument has no word for: a type, function,
// range, wiring or compensation outside the tables below.
bool configWord(const ChannelRecord &channel, quint16 &word);

} // namespace M320
