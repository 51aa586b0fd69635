#pragma once

#include <QString>

// Modbus frames as hexadecimal text. The CRC is CRC-16/MODBUS (reflected
// polynomial 0xA001, start 0xFFFF, no final XOR) over the bytes the hex text
// stands for; characters that are no hex digits are skipped, and an odd number
// of digits leaves the first digit as a byte of its own.

// Four upper-case hex digits, high byte first ("0A84" for 01 03 00 00 00 01).
QString hexCrc16(const QString &hexText);
// Four upper-case hex digits, low byte first, the order Modbus RTU puts on the
// wire ("840A" for 01 03 00 00 00 01).
QString hexCrc16LowFirst(const QString &hexText);

// IEEE-754 values as hex text, least significant byte first, lower case.
// 1.0f gives "0000803f"; 1.0 gives "000000000000f03f".
QString floatToHexLE(float value);
QString doubleToHexLE(double value);

// The reverse: blanks (U+0020) are removed first; only the first 8 (16)
// characters count and must all be hex digits; fewer characters, or any other
// character among them, give 0.0.
float hexLEToFloat(const QString &hexText);
double hexLEToDouble(const QString &hexText);
