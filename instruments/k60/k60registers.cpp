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
    const auto noise = [&](int used = 1, const QByteArray &frame = {}) { return found(Found::Noise, used, frame); };
    const int n = bytes.size();
    const int head = tcp ? 6 : 0; // where the frame starts
    const auto at = [&](int i) { return quint8(bytes.at(i)); };
    // Whether another block of the unit begins `used` bytes on.
    const auto blockBehind = [&](int used) {
        if (n < used + head + 2)
            return false;
        if (tcp && (at(used) != 0 || at(used + 1) != 0 || at(used + 2) != 0 || at(used + 3) != 0))
            return false;
        return at(used + head) == unit && at(used + head + 1) == 0x03;
    };
    if (tcp) {
        if ((n >= 1 && at(0) != 0) || (n >= 2 && at(1) != 0))
            return noise();
        if (n < head + 2) // the unit and the function tell a refusal early
            return found(Found::NeedMore);
        // No frame of the module's is longer than its block or a standard reply.
        const int length = (at(4) << 8) | at(5);
        if (length < 2 || length > qMax(frameBytes, RegisterFrame::LongestFrame))
            return noise();
        const bool otherProtocol = at(2) != 0 || at(3) != 0;
        const bool blockShape = length == frameBytes && at(head + 1) == 0x03;
        if (otherProtocol) {
            if (!blockShape || at(head) != unit)
                return noise();
            return n < head + length ? found(Found::NeedMore) : found(Found::Corrupt, head + length);
        }
        if (at(head) != unit) {
            if (n < head + length)
                return blockShape ? found(Found::NeedMore) : noise();
            return blockShape ? found(Found::Foreign, head + length, bytes.mid(head, length))
                              : noise(head + length, bytes.mid(head, length));
        }
        if (at(head + 1) == 0x83) {
            // A refusal counts once it is whole: behind a header announcing
            // its three bytes. Two bytes alone may be a block's data.
            if (length != 3)
                return noise();
            return n < head + 3 ? found(Found::NeedMore) : found(Found::Refused, head + 3, bytes.mid(head, 3));
        }
        if (n < head + length)
            return found(blockShape ? Found::NeedMore : Found::Incomplete);
        if (!blockShape)
            return found(Found::Stale, head + length, bytes.mid(head, length));
        if (blockBehind(head + length))
            return found(Found::Stale, head + length, bytes.mid(head, length));
        return found(Found::Reply, head + length, bytes.mid(head, length));
    }
    if (n < 2)
        return found(Found::NeedMore);
    if (at(0) != unit) {
        if (at(1) != 0x03)
            return noise();
        if (n < frameBytes + 2)
            return found(Found::NeedMore);
        return RegisterFrame::crcCloses(bytes, frameBytes, RegisterFrame::Crc::LowFirst)
                   ? found(Found::Foreign, frameBytes + 2, bytes.left(frameBytes))
                   : noise();
    }
    if (at(1) == 0x83) {
        // A refusal counts once it is whole and checked: the address, 0x83
        // and the exception code, then the CRC.
        if (n < 5)
            return found(Found::NeedMore);
        if (!RegisterFrame::crcCloses(bytes, 3, RegisterFrame::Crc::LowFirst))
            return noise();
        return found(Found::Refused, 5, bytes.left(3));
    }
    if (at(1) != 0x03)
        return noise();
    if (n < frameBytes + 2)
        return found(Found::NeedMore);
    if (!RegisterFrame::crcCloses(bytes, frameBytes, RegisterFrame::Crc::LowFirst))
        return found(Found::Corrupt, frameBytes + 2);
    if (blockBehind(frameBytes + 2))
        return found(Found::Stale, frameBytes + 2, bytes.left(frameBytes));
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
