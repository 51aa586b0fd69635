#include "modbushex.h"

#include <QByteArray>
#include <cstring>

namespace {

quint16 crc16(const QString &hexText)
{
    const QByteArray bytes = QByteArray::fromHex(hexText.toLocal8Bit());
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool out = crc & 1;
            crc >>= 1;
            if (out)
                crc ^= 0xA001;
        }
    }
    return crc;
}

QString hexByte(unsigned value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// Reverses the order of the two-digit groups of a hex text.
QString reverseGroups(const QString &digits)
{
    QString out;
    out.reserve(digits.size());
    for (int i = digits.size() - 2; i >= 0; i -= 2)
        out += digits.midRef(i, 2);
    return out;
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The first `digits` characters of the text with blanks removed, byte order
// reversed, as an unsigned number; false when there are too few or one of them
// is not a hex digit (a number parser would let a sign, "0x" or white space through).
bool leBits(const QString &hexText, int digits, quint64 &bits)
{
    QString text = hexText;
    text.remove(QLatin1Char(' '));
    if (text.size() < digits)
        return false;
    text.truncate(digits);
    for (const QChar c : qAsConst(text))
        if (!isHexDigit(c))
            return false;
    bool ok = false;
    bits = reverseGroups(text).toULongLong(&ok, 16);
    return ok;
}

} // namespace

QString hexCrc16(const QString &hexText)
{
    const quint16 crc = crc16(hexText);
    return hexByte(crc >> 8) + hexByte(crc);
}

QString hexCrc16LowFirst(const QString &hexText)
{
    const quint16 crc = crc16(hexText);
    return hexByte(crc) + hexByte(crc >> 8);
}

QString floatToHexLE(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return reverseGroups(QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')));
}

QString doubleToHexLE(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return reverseGroups(QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0')));
}

float hexLEToFloat(const QString &hexText)
{
    quint64 bits = 0;
    if (!leBits(hexText, 8, bits))
        return 0.0f;
    const quint32 bits32 = quint32(bits);
    float value;
    std::memcpy(&value, &bits32, sizeof value);
    return value;
}

double hexLEToDouble(const QString &hexText)
{
    quint64 bits = 0;
    if (!leBits(hexText, 16, bits))
        return 0.0;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
