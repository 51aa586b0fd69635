#pragma once

#include "instruments/channelrecord.h"
#include "instruments/registers/deviceinfo.h"
#include "instruments/registers/protocolplan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The K60_TC, the K60 family's 12-channel thermocouple module, without its
// link: channel model, validation, the thermocouple-type code, the channel
// mask and the value blocks a configuration plans, and the module's row for
// ProtocolCollection (registers/protocolcollection.h). CollectionK60_TC
// (collectionk60tc.h) sends these.
//
// Channels "101" to "112" share one thermocouple type, set for the whole
// module; each reads a temperature (℃) or the thermocouple voltage (mV).
// The module speaks Modbus RTU (CRC low byte first) over a serial port and
// over TCP alike. Registers (a float takes two registers and travels least
// significant byte first; 16-bit values low byte first):
//   0x0001          module address        0x0002  baud-rate index
//   0x0003-07       channel-enable mask, 80 bits, least significant byte first
//   0x0008-09       IP address            0x000A-0B  subnet mask
//   0x000C          network port          0x000D  filter-count index
//   0x000E          thermocouple type, written alone (function 06)
//   0x0014-18       serial number         0x0019  firmware version
//   0x002B + 2i     thermocouple voltage of channel 101 + i, mV
//   0x00B3 + 2i     temperature of channel 101 + i, ℃
namespace K60TC {

namespace Reg {
constexpr quint16 ChannelMask = 0x0003;
constexpr quint16 TcType = 0x000E;
constexpr quint16 Millivolts = 0x002B;
constexpr quint16 Temperatures = 0x00B3;
} // namespace Reg

constexpr int ChannelCount = 12;
constexpr int MaskBytes = 10;       // five registers
constexpr int RegistersPerValue = 2; // one float

// The settings registers at the module's own numbers.
DeviceInfo::RegisterTable settingsRegisters();

// --- channel model -----------------------------------------------------------------

QString channelType();          // "热电偶"
QStringList thermocouples();    // "T", "K", "B", "E", "J", "N", "R", "S"
QStringList units();            // "℃", "mV"
QStringList wirings();          // "二线制"
// "101" upwards for count channels; a count of 0 or less or above 12 gives all.
QStringList channelNumberList(int count);
// The channel index (0 for "101" ... 11 for "112") of one of the module's
// channel numbers (decimal digits); -1 otherwise.
int channelIndex(const QString &channelNo);

// The first failure ends the check with its text in `error` (translated,
// context CollectionK60_TC): "通道未设置！" for an empty table; per row its
// channel number followed by ":通道号错误！", ":类型错误！", ":功能错误！",
// ":接线线制错误！" or ":单位错误！"; then "通道号需要递增！",
// "通道类型不许超过1个！", "通道功能不许超过1个！", "接线方式不许超过1个！"
// and "通道单位不许超过2个！".
bool validateChannels(const QList<ChannelRecord> &channels, QString &error);

// --- configuration ---------------------------------------------------------------------

// The value of the thermocouple-type register for a type letter, as four hex
// digits low byte first: "B" 0000, "E" 0100, "J" 0200, "K" 0300, "N" 0400,
// "R" 0500, "S" 0600, "T" 0700. False for any other text: it has no code.
bool typeCode(const QString &letter, QString &code);

// What a configuration sets up for a table.
struct Blocks {
    int span = 0;            // values per block: channels 101 up to the highest configured one
    QList<int> indexes;      // the channel index of every row, in table order
    QList<bool> celsius;     // per row: the value comes from the temperature block
    bool temperatures = false; // some row reads a temperature
    bool millivolts = false;   // some row reads a voltage (any unit but ℃)
    QByteArray mask;         // the enable mask: bit i for every row's index i

    int registers() const { return RegistersPerValue * span; }
    // A block reply on the wire: address, function, byte count, 4 x span data
    // bytes and the CRC (last channel "112": 53 bytes).
    int replyBytes() const { return 5 + 4 * span; }
};
// False with `problem` for an empty table or a channel number that is not one
// of the module's: then nothing may be sent.
bool plan(const QList<ChannelRecord> &channels, Blocks &blocks, QString &problem);

// --- values ------------------------------------------------------------------------------

// The floats of a block's data bytes, one per channel.
QList<double> blockValues(const QByteArray &data);

// --- the driver --------------------------------------------------------------------------

// The type write of a letter: register 0x000E alone (function 06), up to four
// tries. False for a letter without a code.
bool typeWrite(const QString &letter, Protocol::Write &write);

// The module's row for ProtocolCollection: a configuration writes the type of
// the first row (skipped when that row is "空"), the channel-enable mask (3
// tries), then settles for K60TcConfigureSettle; a table with a channel
// outside the module, or a type letter without a code, sends nothing. A
// reading takes the temperature block and the voltage block, each only when
// some row needs it, one try each (a log line when it fails), one float per
// channel from 101 up to the highest configured one; without a configuration
// no values. The module keeps no coefficients.
extern const Protocol::Table ProtocolTable;

} // namespace K60TC

