/*
 * Decodes the thermometer's reading frames and builds its hexadecimal commands. The decoder
 * buffers notifications until a frame's worth is there, then empties the buffer whether or not the
 * frame yields a reading. A command's check byte is the XOR of its parsed bytes.
 */
#include "y56protocol.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace Y56 {

namespace {
constexpr char kFrameStart[] = {0x17, 0x05};
constexpr int kValueAt = 18;
} // namespace

bool FrameDecoder::add(const QByteArray &bytes, double &celsius)
{
    m_gathered.append(bytes);
    if (m_gathered.size() < FrameSize)
        return false;
    // Copied and cleared before any check, so a frame with a wrong start or value still consumes
    // every gathered byte.
    const QByteArray frame = m_gathered;
    m_gathered.clear();
    if (frame.at(0) != kFrameStart[0] || frame.at(1) != kFrameStart[1])
        return false;
    // The four bytes at kValueAt are read big-endian, and memcpy reinterprets their bit pattern as
    // a float.
    const quint32 bits = qFromBigEndian<quint32>(frame.constData() + kValueAt);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value))
        return false;
    celsius = double(value);
    return true;
}

bool hexToBytes(const QString &hex, QByteArray &bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    for (const QChar c : hex)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    bytes = QByteArray::fromHex(hex.toLatin1());
    return true;
}

QString checkByte(const QString &hex)
{
    QByteArray bytes;
    if (!hexToBytes(hex.left(16), bytes))
        return QString();
    quint8 check = 0;
    for (const char b : bytes)
        check ^= quint8(b);
    // e.g. an XOR of 3 gives "03".
    return QStringLiteral("%1").arg(check, 2, 16, QLatin1Char('0'));
}

QString withCheckByte(const QString &hex)
{
    const QString check = checkByte(hex);
    // An empty check byte yields an empty command rather than one without its check.
    return check.isEmpty() ? QString() : hex + check;
}

} // namespace Y56
