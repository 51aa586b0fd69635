#pragma once

#include "instruments/channelrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The M320's registers without its link: every request the driver sends, the
// length of the reply that answers it, how often it is sent, and how the
// replies decode.
//
// Frames are hexadecimal text: the module address (two digits), the function
// code ("03" read registers, "06" write one register, "10" write registers),
// the register number (four digits) and the function's fields; the link adds
// the CRC-16/MODBUS, low byte first. The module's replies to writes carry the
// read layout (address, function, byte count, data) or are as long as the
// whole request; the module's map fixes the length of every reply, and a
// reply counts only at that length.
//
// Value encodings on the wire:
//   float                 32-bit IEEE, least significant byte first
//   bytes in write data   two hex digits each (octets, clock, interval)
//   16-bit, function 10   low byte first (baud index 3 is "0300", port 502 "f601")
//   16-bit, function 06   high byte first (configuration word a700 is "a700")
namespace M320 {

// Register numbers.
namespace Reg {
constexpr quint16 Address = 0x0001;
constexpr quint16 BaudRate = 0x0002;
constexpr quint16 Port = 0x0003;
constexpr quint16 Ip = 0x0004;            // two registers
constexpr quint16 Mask = 0x0006;          // two registers
constexpr quint16 Speed = 0x000E;
constexpr quint16 Coefficients = 0x0010;  // + 2 x channel index
constexpr quint16 ColdJunction = 0x01F0;  // two registers, one float
constexpr quint16 SerialNumber = 0x1000;  // five registers, ten bytes of text
constexpr quint16 Clock = 0x1010;         // three registers: yy MM dd hh mm ss
constexpr quint16 EnableMask = 0x1017;    // four registers: 64 channel flags
constexpr quint16 ScanControl = 0x1018;   // cleared before a new configuration
constexpr quint16 ScanInterval = 0x1019;  // two registers: hours, minutes, seconds, hundredths
constexpr quint16 Trigger = 0x101A;       // 1 starts one scan; the reply carries its values
constexpr quint16 ChannelConfig = 0x1020; // + channel index: the configuration word
} // namespace Reg

// One exchange with the module: the request after the module address (lower
// case), the length in hex digits of the reply that answers it (CRC
// included, as the module's map counts it), and how many times a write is sent
// before it counts as failed.
struct Exchange {
    QString request;
    int replyDigits = 0;
    int tries = 1;

    // The reply's length from its address to its last data byte.
    int replyBytes() const { return replyDigits / 2 - 2; }
};

// The address the probe is sent to; the module answers it whatever its own.
QString probeAddress(); // "00"

// --- reads (function 03, sent once) ---------------------------------------------
Exchange probe();                      // register 0x0001: the module's address
Exchange serialNumberRead();
Exchange baudRateRead();
Exchange portRead();
Exchange ipRead();
Exchange maskRead();
// Coefficients of the channel with that index (0 for "101").
Exchange its90Read(int channelIndex);  // R0, A, B, C, A4, B4
Exchange rtRead(int channelIndex);     // A, B, C, D
Exchange r0Read(int channelIndex);     // R0
Exchange gainOffsetRead(int channelIndex);

// --- writes ---------------------------------------------------------------------
// Each returns false for a value that has no form on the wire; nothing is then sent.

// Two hex digits, a unit address 1-247 (sent in lower case).
bool moduleAddressWrite(const QString &address, Exchange &out);
// One of baudRates().
bool baudRateWrite(const QString &baudRate, Exchange &out);
// Decimal digits only, 1-65535.
bool portWrite(const QString &port, Exchange &out);
// Exactly four decimal parts 0-255, digits only.
bool ipWrite(const QString &ip, Exchange &out);
bool maskWrite(const QString &mask, Exchange &out);
// "快速" 3, "中速" 2, "慢速" 1, any other text 0.
Exchange speedWrite(const QString &rate);
// Years 2000-2255 (the year travels as one byte after 2000).
bool clockWrite(const QDateTime &time, Exchange &out);
// Bit i enables channel 101 + i; sent as 16 hex digits, most significant first.
Exchange enableMaskWrite(quint64 mask);
// Clears the scan-control register before a new channel configuration.
Exchange scanControlClear();
// The interval rounded to whole hundredths of a second; false for a negative or
// non-finite interval and for 256 hours or more (the hours field is one byte).
bool scanIntervalWrite(double seconds, Exchange &out);
// The four fields hours, minutes, seconds, hundredths of an interval.
bool scanIntervalFields(double seconds, int fields[4]);
// Starts one scan; the reply carries one float per enabled channel.
Exchange trigger(int channelCount);
// The channel's configuration word to its register; false for a channel outside
// 101-126 or a combination without a word (configWord).
bool channelConfigWrite(const ChannelRecord &channel, Exchange &out);
// Fixed cold-junction temperature.
bool coldJunctionWrite(float celsius, Exchange &out);
// Coefficient writes: false when a value is not finite as a 32-bit float or
// the channel index lies outside 0-25.
bool its90Write(int channelIndex, const QVector<float> &r0abca4b4, Exchange &out);
bool rtWrite(int channelIndex, const QVector<float> &abcd, Exchange &out);
bool r0Write(int channelIndex, float r0, Exchange &out);
bool gainOffsetWrite(int channelIndex, float gain, float offset, Exchange &out);

// --- decoding replies ---------------------------------------------------------------
// A reply is the lower-case hex text of address, function and data; positions
// count hex digits from 0 (the data begins at digit 6).
// Digits 6-25 as bytes, UTF-8 text up to the first zero byte.
QString decodeSerialNumber(const QString &reply);
// The baud rate whose position the register holds; false beyond the list.
bool decodeBaudRate(const QString &reply, QString &baudRate);
QString decodePort(const QString &reply);         // low byte first, decimal
QString decodeOctets(const QString &reply);       // "a.b.c.d"
// `count` floats from digit 6 on.
QVector<float> decodeFloats(const QString &reply, int count);

// --- values -------------------------------------------------------------------------
// The measured or recorded value in the channel's unit: the module reports
// volts, ohms and amperes.
float scaleByUnit(float value, const QString &unit);
// A measured value: scaled by unit, and a current input that stands for a
// temperature, humidity or pressure once more by 1000.
float scaleMeasured(float value, const ChannelRecord &channel);
// The values of a measurement reply (without its CRC), one per row of the
// table, scaled, as ValueText::reading with six decimals ("NaN" for a value
// that is not finite, so a missing reading never becomes a number). False
// when it does not carry exactly one float per row.
bool decodeMeasurement(const QString &reply, const QList<ChannelRecord> &table, QStringList &values);
// (A coefficient read back: ValueText::shortest, the shortest text that
// reads back as the same 32-bit value, "0.0039083", "-4.183e-12".)

} // namespace M320
