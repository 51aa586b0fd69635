#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Device-information registers: where the M580 and the modules of the K60
// family (K60, QV27N, QV27R, the 32- and 36-channel K60 models, K60_RTD, the
// K70 models) keep their identity and communication settings, without a link.
// DeviceInfoCollection (deviceinfocollection.h) sends these requests and
// decodes the replies with them.
//
// Every request is hex text after the module address: "03" + register + count
// reads registers, "10" + register + count + byte count + data writes them
// (register numbers and counts as four hex digits, high byte first). The
// module answers a write in the read-reply layout: address, function, byte
// count, then two data bytes per register written, with no echo of the
// register. A 16-bit value travels low byte first (the index 3 as 03 00, the
// port 502 as f6 01); the four octets of an address travel in written order.
//
// Register table (RegisterTable, the M580's and K60 family's numbers below; the
// K60_TC keeps the same contents at numbers of its own):
//   0x0001       module address in the low byte (written as address, 00; the
//                module takes it after a restart)
//   0x0002       baud-rate index into the driver's baudRateList
//   0x0005-06    IP address, four octets
//   0x0007-08    subnet mask, four octets
//   0x0009       network port
//   0x000A       filter-count index into the driver's filterCountList
//   0x0011-15    serial number, ten bytes of text (a zero byte ends it); read only
//   0x0016       firmware version, shown as the four hex digits received; read only
namespace DeviceInfo {

// The register numbers of one model.
struct RegisterTable {
    quint16 moduleAddress = 0x0001;
    quint16 baudRate = 0x0002;
    quint16 ipAddress = 0x0005;   // two registers
    quint16 subnetMask = 0x0007;  // two registers
    quint16 port = 0x0009;
    quint16 filterCount = 0x000A;
    quint16 serialNumber = 0x0011; // five registers
    quint16 version = 0x0016;
};

// The letter case a model shows its version word in: the M580 lower case, the
// K60 family upper case. (The module address is always shown in lower case,
// the form the hardware-settings dialog lists addresses in.)
enum class HexCase { Lower, Upper };

constexpr int SerialNumberRegisters = 5;

// --- requests (after the module address) -------------------------------------------

// "03" + register + count: a read of `count` registers.
QString readRequest(quint16 firstRegister, int count);
// "10" + register + count + byte count + data: a write of data.size() / 2
// registers (`data` holds an even number of bytes, at most 246).
QString writeRequest(quint16 firstRegister, const QByteArray &data);

// --- values to write: false for a text that has no form on the wire ------------------

// A unit address typed by the user: exactly two hex digits, 1-247; the data
// is the address and a zero byte.
bool addressData(const QString &address, QByteArray &data);
// An entry of the model's list; its position (first equal entry) low byte first.
bool indexData(const QStringList &list, const QString &entry, QByteArray &data);
// An IPv4 address: four decimal numbers 0-255, digits only; its four octets
// in written order.
bool octetData(const QString &text, QByteArray &data);
// A subnet mask: an IPv4 address whose one bits run without a gap from the top.
bool maskData(const QString &text, QByteArray &data);
// A network port: decimal digits only, 1-65535, low byte first.
bool portData(const QString &text, QByteArray &data);

// --- values read: from the data bytes of a read reply -------------------------------

// The entry of the list at the index in the first data byte; false when the
// list has no such entry.
bool indexEntry(const QByteArray &data, const QStringList &list, QString &entry);
// Four octets as dotted decimal numbers ("192.168.1.10").
QString octets(const QByteArray &data);
// The first two bytes, low byte first, as a decimal number.
QString port(const QByteArray &data);
// The text up to the first zero byte.
QString serialNumber(const QByteArray &data);
// The first two bytes as four hex digits in the order received.
QString version(const QByteArray &data, HexCase hexCase);

} // namespace DeviceInfo
