#pragma once

#include "instruments/channelrecord.h"
#include "instruments/registerframe.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Register data of the K60-family modules (K60, K70, QV27 and their 32- and
// 36-channel relatives) without a link: the byte order of register data and
// the texts a driver hands on. Nothing here waits or talks to a module;
// K60Link (k60link.h) sends what the drivers build with it.
//
// Byte order on the wire:
//   - register numbers and counts in a request: big-endian (standard Modbus);
//   - a 16-bit register value (address, code, index, port): low byte first, so
//     the value 3 travels as 03 00;
//   - a 32-bit or 64-bit mask: least significant byte first;
//   - floats and doubles: IEEE 754, least significant byte first.
//
// Writes (function 10) are confirmed in the layout of a read reply: address,
// function, byte count 2k and the k registers' data, 3 + 2k bytes (6 + 4k hex
// characters without CRC), never with the 6-byte echo of standard Modbus.
namespace K60 {

// The registers every module has (address, baud-rate and filter-count index,
// IP address, subnet mask, port, serial number, version) are the
// device-information registers: instruments/registers/deviceinfo.h.

// The largest register count one request may ask for (the value blocks of the
// 32-channel modules: 256 registers, a reply longer than standard Modbus allows).
constexpr int MaxRegisters = 256;

// Bytes of a read reply, and of a write confirmation, of `registers` registers:
// address, function, byte count and the data (no CRC, no header).
constexpr int replyBytes(int registers) { return 3 + 2 * registers; }

// A binary value block's reply at the front of `bytes`: the module's address
// (`unit`) and function 03, then exactly `frameBytes` bytes from the address
// on (the byte count of a block over 127 registers does not fit its byte, so
// the length is what counts), then the CRC, low byte first; over Modbus TCP
// (`tcp`) behind an MBAP header of protocol 0 that announces exactly that
// length. With a whole answer of the unit right behind it (a block or a
// refusal, its check closing), in the same bytes, it is an earlier answer
// (Stale): answers come in order; while the bytes behind it may still become
// one, it is Held (the reply once the line is quiet). Refused once a
// whole refusal is in (the address, 0x83 and the exception code, with its
// CRC, or behind a header announcing those three bytes). A block's frame
// whose CRC fails (Modbus TCP: behind a header naming another protocol) is
// the reply spoiled (Corrupt), a whole one from another address whose CRC
// closes the reply misaddressed (Foreign); over Modbus TCP a whole frame of
// the unit's of another length or function is a late answer (Stale).
// Anything else is Noise (a whole frame of another unit over Modbus TCP
// passed whole), or NeedMore while one of those may still be completing
// (Incomplete where it is a frame of the unit's of another length or function).
RegisterFrame::Found scanBlock(const QByteArray &bytes, bool tcp, int unit, int frameBytes);

// --- register data -------------------------------------------------------------------
QByteArray word(int value);                // 16 bits, low byte first
QByteArray mask(const QList<int> &bits, int bytes); // bit i set for each i, least significant byte first
QByteArray floats(const QList<float> &values);      // 4 bytes each, least significant first
QByteArray doubles(const QList<double> &values);    // 8 bytes each, least significant first
float floatAt(const QByteArray &bytes, int at);     // 0 when the bytes are not there
double doubleAt(const QByteArray &bytes, int at);

// --- texts handed on --------------------------------------------------------------------
// (The value and coefficient texts themselves: instruments/valuetext.h.)
// The values of a configured channel table, one text per record in table
// order (ValueText::reading): entry (channel number - 101) of `temperatures` for a
// channel in "℃", else of `resistances` (ohms), scaled to the channel's unit
// ("kΩ", "MΩ"). False when a channel has no entry in its list; the texts so
// far stay in `values`.
bool channelValues(const QList<ChannelRecord> &channels, const QList<double> &temperatures,
                   const QList<double> &resistances, QStringList &values);

} // namespace K60
