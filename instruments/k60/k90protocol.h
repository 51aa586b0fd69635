#pragma once

#include "instruments/channelrecord.h"
#include "instruments/registers/m580protocol.h"
#include "instruments/registers/protocolplan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The K90 single-channel meter without its link: its channel model, the
// registers of its reading and its probe coefficients, and what a channel
// configuration and a coefficient write send; ProtocolTable, its row for
// ProtocolCollection (registers/protocolcollection.h), which sends these.
//
// One channel, "101": a platinum resistance thermometer (function "ITS90") or
// a thermistor (function "R(T)"), read as a temperature or a resistance.
// Registers besides the device-information ones (address 0x0001, baud-rate
// index 0x0002, filter-count index 0x000A, serial number 0x0011-15, version
// 0x0016: deviceinfo.h); a double takes four registers and travels least
// significant byte first:
//   0x0019-1C   temperature, ℃
//   0x0059-5C   resistance, Ω
//   0x0099 ...  coefficients: A, B, C, D (R(T), 16 registers) or R0, A, B, C,
//               A4, B4 (ITS90, 24 registers)
// The coefficient sets are the M580's (m580protocol.h): the same functions,
// the same order, the same double precision both ways.
namespace K90 {

namespace Reg {
constexpr quint16 Temperature = 0x0019;
constexpr quint16 Resistance = 0x0059;
constexpr quint16 Coefficients = 0x0099;
} // namespace Reg

constexpr int ValueRegisters = 4; // one double

// --- channel model -----------------------------------------------------------------

QStringList channelTypes(); // "铂电阻", "热敏电阻"

// Only the first row counts (the meter has one channel): "通道未设置！" for an
// empty table, else the row's channel number followed by ":类型错误！",
// ":功能错误！" or ":单位错误！" (translated, context CollectionK90).
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- reading ---------------------------------------------------------------------------

// The register of the reading in `unit`: the temperature for "℃", the
// resistance for any other unit (also before the first configuration).
quint16 valueRegister(const QString &unit);

// --- coefficients -----------------------------------------------------------------------

// Registers of a coefficient set: 16 (R(T)), 24 (ITS90), 0 (none).
int coefficientRegisters(M580::CoefficientSet set);

// The data of the set of the channel's function (writeCoefficients): empty
// for a function without coefficients. False with `problem` for a text that
// is no number (an empty text counts as 0).
bool coefficientWrite(const ChannelRecord &channel, QByteArray &data, QString &problem);

// What a configuration writes for its row: a platinum row whose R0 is not 0
// writes the ITS90 set, a thermistor row whose A is not 0 the R(T) set; any
// other row nothing (`data` empty). False with `problem` when a text it needs
// is no number: then nothing may be sent.
bool configurationWrite(const ChannelRecord &row, QByteArray &data, QString &problem);

// --- the driver --------------------------------------------------------------------------

// The meter's row for ProtocolCollection: a configuration keeps the first row
// (its unit chooses the register a reading takes; before any configuration
// the resistance) and writes its coefficient set when the row has one; a
// reading is that one value, up to three tries without a pause, the caller's
// list untouched when they all fail; the coefficients are the set of the
// channel's function, kept in double precision both ways. Refusals are logged
// as warnings.
extern const Protocol::Table ProtocolTable;

} // namespace K90

