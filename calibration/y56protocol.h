#pragma once

#include <QByteArray>
#include <QString>

// The Bluetooth standard thermometer's frames and commands.
//
// Readings arrive as notifications that make up 24-byte frames: a frame begins
// with 17 05 and carries the temperature in degrees Celsius as an IEEE-754
// single-precision value, most significant byte first, in bytes 18 to 21.
// Commands are bytes written as hexadecimal text followed by a check byte.
namespace Y56 {

constexpr int FrameSize = 24;

// Joins notifications into frames. Bytes gather until a frame's 24 are there;
// then the gathered bytes, those beyond the frame included, are used or
// dropped together.
class FrameDecoder
{
public:
    // Adds one notification. True when it completed a frame holding a reading,
    // which is then in `celsius`. A frame with another start, or with a value
    // that is not a finite number, holds no reading.
    bool add(const QByteArray &bytes, double &celsius);
    void clear() { m_gathered.clear(); }

private:
    QByteArray m_gathered;
};

// The check byte of a command: the XOR of the bytes written by its first
// sixteen hexadecimal digits, as two lower-case digits. Empty for text that is
// not hexadecimal.
QString checkByte(const QString &hex);
// The command with its check byte appended ("04050200" -> "0405020003").
QString withCheckByte(const QString &hex);
// The bytes of hexadecimal text (two digits a byte); false for an odd length
// or a character that is no hexadecimal digit.
bool hexToBytes(const QString &hex, QByteArray &bytes);

// The two commands.
inline QString setupCommand() { return QStringLiteral("04050200"); }
inline QString closeCommand() { return QStringLiteral("04050101"); }

// Advertised names of the thermometers begin with this (case-sensitive).
inline QString namePrefix() { return QStringLiteral("Y56A"); }

} // namespace Y56
