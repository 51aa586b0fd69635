#pragma once

#include "instruments/channelrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The M580 without its link: channel model, validation, the registers of its
// value blocks, probe coefficients and channel-enable mask, and what a
// configuration writes. CollectionM580 (collectionm580.h) sends these.
//
// Channels: the reference channel "001" (a platinum resistance thermometer,
// index 0) and the measuring channels "101" to "120" (thermistors, index 1 to
// 20, the number minus 100).
//
// Registers besides the device-information ones (deviceinfo.h); a double
// takes four registers and travels least significant byte first:
//   0x0003-04          channel-enable mask, 32 bits, least significant byte
//                      first: bit 0 the reference channel, bit k channel 100+k
//   0x0019 + 4 x i     temperature of the channel with index i, in ℃
//   0x006D + 4 x i     resistance of the channel with index i, in Ω
//   0x00C1-D8          reference coefficients: R0, A, B, C, A4, B4
//   0x00D9 + 16 x (k-1) coefficients of channel 100+k: A, B, C, D
// Coefficients keep their double precision both ways.
namespace M580 {

namespace Reg {
constexpr quint16 EnableMask = 0x0003;            // two registers
constexpr quint16 Temperatures = 0x0019;          // + 4 x channel index
constexpr quint16 Resistances = 0x006D;           // + 4 x channel index
constexpr quint16 ReferenceCoefficients = 0x00C1; // 24 registers
constexpr quint16 ChannelCoefficients = 0x00D9;   // + 16 x (index - 1), 16 registers
} // namespace Reg

constexpr int ChannelCount = 21; // the reference channel and 20 measuring channels
constexpr int ReferenceCoefficientCount = 6;
constexpr int ChannelCoefficientCount = 4;

// --- channel model -----------------------------------------------------------------

QStringList rates();         // "标准"
QStringList commTypes();     // "串口", "网络"
QStringList compensations(); // "内部补偿"
QStringList units();         // "℃", "Ω", "kΩ", "MΩ", for every type
QStringList wirings();       // "四线制", for every type
QStringList baudRates();     // "1200" ... "57600": the register holds the position
QStringList filterCounts();  // "0" ... "15"

// Channel number 1 (the reference channel): "铂电阻"; any other: "热敏电阻".
QStringList channelTypeList(int channelNumber);
// "热敏电阻": "R(T)"; any other type: "ITS90".
QStringList channelFunctionList(const QString &type);
// "001", then "101" upwards for count - 1 channels; a count of 0 or less or
// above 21 gives all of them.
QStringList channelNumberList(int count);
// Nine flags (A_C0 ... B4_C6, M, B): "R(T)" A-D, "ITS90" A, B, C, R0, A4, B4.
QList<bool> coefficientMask(const QString &function);

// The channel index of a channel number: 0 for "001", 1-20 for "101"-"120";
// -1 for any other text.
int channelIndex(const QString &channelNo);

// The first failure ends the check with its text in `error` (translated;
// the row's channel number in front of the row's own errors):
// "通道未设置！" for an empty table; per row ":通道号错误！", ":类型错误！",
// ":功能错误！", ":接线线制错误！", ":单位错误！"; then "通道号需要递增！"
// and "通道单位不许超过2个！".
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- value blocks --------------------------------------------------------------------

enum class Block { Temperatures, Resistances };

// The first register of a block starting at channel index `first`; a block
// of n channels takes 4 x n registers.
quint16 blockRegister(Block block, int first);
constexpr int RegistersPerValue = 4;
// The doubles of a block's data bytes, one per channel.
QVector<double> blockValues(const QByteArray &data);
// (A value as the program records it: ValueText::reading(value, unit).)

// --- coefficients ----------------------------------------------------------------------

// A coefficient text: empty (or blanks) counts as 0, anything else must be a
// finite decimal number; false otherwise.
bool coefficientValue(const QString &text, double &value);
// (A coefficient read back: ValueText::coefficient.)

// The set of registers a channel function's coefficients live in.
enum class CoefficientSet {
    None,      // no coefficients in the module
    Channel,   // "R(T)": A, B, C, D of a measuring channel
    Reference, // "ITS90": R0, A, B, C, A4, B4 of the reference channel
};
CoefficientSet coefficientSet(const QString &function);

// One write of registers: the first register and the data.
struct Write {
    quint16 firstRegister = 0;
    QByteArray data;
};

// The doubles as data bytes, each least significant byte first.
QByteArray doublesData(const QVector<double> &values);

// Coefficient registers of a measuring channel (index 1-20); 0 outside.
quint16 channelCoefficientRegister(int index);

// The write of a channel's coefficients (writeCoefficients): the set of its
// function, from the record's texts. False with `problem` for a text that is
// no number or a "R(T)" channel outside 101-120; `write` stays empty for a
// function without coefficients.
bool coefficientWrite(const ChannelRecord &channel, Write &write, QString &problem);
// The coefficients read from a set, into the record's texts: "R(T)" A-D with
// R0, A4, B4 "0"; "ITS90" A, B, C, R0, A4, B4 with D "0". False, the record
// untouched, when a value is not finite.
bool applyCoefficients(ChannelRecord &channel, CoefficientSet set, const QVector<double> &values);

// What configureChannels writes, checked before anything is sent.
struct Configuration {
    int spanCount = 0;        // channels a reading covers: the reference channel to the last row's
    bool celsius = false;     // some channel reads a temperature
    bool otherUnits = false;  // some channel reads a resistance
    QList<Write> coefficients; // each followed by a pause
    Write mask;
};
// For a table of channels: the coefficient writes of the platinum and
// thermistor rows (a measuring channel whose A_C0 is not 0, the reference
// channel whose R0_C4 is not 0) and the mask enabling every row's channel.
// False with `problem` for an empty table, a channel number outside the
// module, or a coefficient that is no number.
bool configuration(const QList<ChannelRecord> &channels, Configuration &out, QString &problem);

// The mask bytes enabling the channels of the rows (least significant byte first).
QByteArray maskData(const QList<int> &channelIndexes);

} // namespace M580
