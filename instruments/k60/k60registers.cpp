#include "instruments/k60/k60registers.h"

#include "instruments/modbushex.h"
#include "instruments/valuetext.h"

namespace K60 {

RegisterFrame::Found scanBlock(const QByteArray &bytes, bool tcp, int unit, int frameBytes)
{
    using RegisterFrame::Found;
    const auto found = [](Found::Status status, int used = 0, const QByteArray &frame = {}) {
        Found f;
        f.status = status;
        f.used = used;
        f.frame = frame;
        return f;
    };
    const int n = bytes.size();
    const int head = tcp ? 6 : 0; // where the frame starts
    if (n < head + 2) // the unit and the function tell a refusal early
        return found(Found::NeedMore);
    if (tcp && (bytes.at(0) != 0 || bytes.at(1) != 0 || bytes.at(2) != 0 || bytes.at(3) != 0))
        return found(Found::Foreign, n);
    if (quint8(bytes.at(head)) != unit)
        return found(Found::Foreign, n);
    const int length = tcp ? (quint8(bytes.at(4)) << 8) | quint8(bytes.at(5)) : -1;
    if (quint8(bytes.at(head + 1)) == 0x83) {
        // A refusal counts once it is whole and checked: address, 0x83 and
        // the exception code, then the CRC, or behind a header announcing
        // those three bytes. Two bytes alone may be a block's data.
        if (tcp && length != 3)
            return found(Found::Corrupt, n);
        if (n < head + 3 + (tcp ? 0 : 2))
            return found(Found::NeedMore);
        if (!tcp && !RegisterFrame::crcCloses(bytes, 3, RegisterFrame::Crc::LowFirst))
            return found(Found::Corrupt, n);
        return found(Found::Refused, head + 3 + (tcp ? 0 : 2), bytes.mid(head, 3));
    }
    if (quint8(bytes.at(head + 1)) != 0x03)
        return found(Found::Foreign, n);
    if (tcp) {
        if (length != frameBytes)
            return found(Found::Foreign, n);
        if (n < head + length)
            return found(Found::NeedMore);
        return found(Found::Reply, head + length, bytes.mid(head, length));
    }
    if (n < frameBytes + 2)
        return found(Found::NeedMore);
    if (!RegisterFrame::crcCloses(bytes, frameBytes, RegisterFrame::Crc::LowFirst))
        return found(Found::Corrupt, n);
    return found(Found::Reply, frameBytes + 2, bytes.left(frameBytes));
}

QByteArray word(int value)
{
    QByteArray out;
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    return out;
}

QByteArray mask(const QList<int> &bits, int bytes)
{
    QByteArray out(bytes, '\0');
    for (const int bit : bits)
        if (bit >= 0 && bit < 8 * bytes)
            out[bit / 8] = char(quint8(out.at(bit / 8)) | (1u << (bit % 8)));
    return out;
}

QByteArray floats(const QList<float> &values)
{
    QString hex;
    for (const float v : values)
        hex += floatToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray doubles(const QList<double> &values)
{
    QString hex;
    for (const double v : values)
        hex += doubleToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

float floatAt(const QByteArray &bytes, int at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0.0f;
    return hexLEToFloat(QString::fromLatin1(bytes.mid(at, 4).toHex()));
}

double doubleAt(const QByteArray &bytes, int at)
{
    if (at < 0 || at + 8 > bytes.size())
        return 0.0;
    return hexLEToDouble(QString::fromLatin1(bytes.mid(at, 8).toHex()));
}

bool channelValues(const QList<ChannelRecord> &channels, const QList<double> &temperatures,
                   const QList<double> &resistances, QStringList &values)
{
    for (const ChannelRecord &ch : channels) {
        const bool celsius = ch.unit == QStringLiteral("℃");
        const QList<double> &block = celsius ? temperatures : resistances;
        const int index = ch.channelNo.toInt() - 101;
        if (index < 0 || index >= block.size())
            return false;
        values << ValueText::reading(block.at(index), ch.unit);
    }
    return true;
}

} // namespace K60
