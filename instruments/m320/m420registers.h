#pragma once

#include "instruments/registers/deviceinfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The M420's registers without a link. Requests are register frames with the
// CRC low byte first (RegisterCollection); a write is confirmed in the read
// layout: address, 10, byte count, then the data written.
//
//   0x0001-05  serial number: ten bytes of UTF-8 text, a zero byte ends it
//   0x0015     filter-count index into the filter-count list (written low byte first)
//   0x0016     module address in the first byte (the address probe reads it
//              from unit 00; written as address, 00; taken at restart)
//   0x001D     firmware version, shown as the four hex digits received
//   0x0020-22  clock: year - 2000, month, day, hour, minute, second
//   0x004B-56  measured values: six floats, least significant byte first; the
//              first is socket 1's temperature, the last socket 2's
//
// The identity and settings registers are the device-information ones at the
// numbers above (deviceInfoRegisters()); the module has no baud-rate, network
// or port settings.
namespace M420 {

namespace Reg {
constexpr quint16 SerialNumber = 0x0001;
constexpr quint16 FilterCount = 0x0015;
constexpr quint16 Address = 0x0016;
constexpr quint16 Version = 0x001D;
constexpr quint16 Clock = 0x0020;  // three registers
constexpr quint16 Values = 0x004B; // twelve registers
constexpr int ValueRegisters = 12;
} // namespace Reg

// Where the shared identity and settings operations find them on the M420.
DeviceInfo::RegisterTable deviceInfoRegisters();

// The clock's six data bytes; false for a time the registers cannot hold
// (invalid, or a year outside 2000-2255).
bool clockData(const QDateTime &time, QByteArray &data);

// The two temperatures in the data bytes of the value registers: socket 1's
// float at bytes 0-3, socket 2's at bytes 20-23. False for another length.
bool socketValues(const QByteArray &data, float &socket1, float &socket2);
// (A measured value as the program records it: ValueText::reading.)

// --- register replies as the Device interface reads them ----------------------------
// A reply is complete by its function code: 03 and 10 carry a byte count in
// byte 2 (address, function, count, data, CRC); 06 is eight bytes. Any other
// function code (a refusal included) cannot be a reply.
struct ReplyCheck {
    enum Status { NeedMore, Complete, Rejected } status = NeedMore;
    int length = 0; // bytes of the frame with its CRC (Complete)
};
// `unit`: the module's address (-1 while unknown: any address).
ReplyCheck checkRegisterReply(const QByteArray &bytes, int unit);

} // namespace M420
