/*
 * Scans a receive buffer for the module's Modbus answer to a register read (function 0x03) or a
 * refusal (0x83) and classifies the bytes at its front. Over TCP a frame follows a 6-byte header;
 * over RTU it starts at byte 0 and ends in a low-byte-first CRC. The outcomes are: more bytes
 * needed, noise to drop, another unit's frame, a corrupt or refused answer, a held or stale
 * earlier answer, or the reply. The remaining functions pack register data (words and masks low
 * byte first, floats and doubles through the hex helpers), unpack it, and turn read values into
 * channel texts.
 */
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
    // The TCP header is the transaction id, protocol id and length, 2 bytes each.
    const int head = tcp ? 6 : 0; // where the frame starts
    const auto at = [&](int i) { return quint8(bytes.at(i)); };
    // What follows a whole block `used` bytes on: another answer of the
    // unit's, a block or a refusal, whole (RTU: its check closing), or bytes
    // that may still become one. Answers come in order: a block with a whole
    // one behind it is an earlier answer.
    using RegisterFrame::Behind;
    const auto blockBehind = [&](int used) {
        // A following TCP answer must start with four zero bytes and carry exactly the expected
        // length; anything else behind the block is not an answer.
        const int left = n - used;
        if (left <= 0)
            return Behind::None;
        if (tcp)
            for (int i = 0; i < qMin(left, 4); ++i)
                if (at(used + i) != 0)
                    return Behind::None;
        if (left < head + 1)
            return Behind::Maybe;
        if (at(used + head) != unit)
            return Behind::None;
        if (left < head + 2)
            return Behind::Maybe;
        const int function = at(used + head + 1);
        if (function != 0x03 && function != 0x83)
            return Behind::None;
        // An answer behind the block is either a block of frameBytes or a 3-byte refusal.
        const int length = function == 0x03 ? frameBytes : 3;
        if (tcp) {
            if (((at(used + 4) << 8) | at(used + 5)) != length)
                return Behind::None;
            return left < head + length ? Behind::Maybe : Behind::Whole;
        }
        // RTU: the frame plus its two CRC bytes must be present before the CRC can be checked.
        if (left < length + 2)
            return Behind::Maybe;
        return RegisterFrame::crcCloses(bytes.mid(used, length + 2), length, RegisterFrame::Crc::LowFirst)
                   ? Behind::Whole
                   : Behind::None;
    };
    // The block: an earlier answer, held, or the reply.
    const auto block = [&](int used, const QByteArray &frame) {
        const Behind behind = blockBehind(used);
        // A whole answer behind makes this block stale; a possible one holds it until more bytes
        // arrive; nothing behind makes it the reply.
        return found(behind == Behind::Whole  ? Found::Stale
                     : behind == Behind::Maybe ? Found::Held
                                               : Found::Reply,
                     used, frame);
    };
    if (tcp) {
        // A nonzero transaction id byte drops one byte, so the scan resynchronises one byte at a
        // time.
        if ((n >= 1 && at(0) != 0) || (n >= 2 && at(1) != 0))
            return noise();
        if (n < head + 2) // the unit and the function tell a refusal early
            return found(Found::NeedMore);
        // No frame of the module's is longer than its block or a standard reply.
        const int length = (at(4) << 8) | at(5);
        // The length counts from the unit byte on, so 2 is the least for a unit and a function.
        if (length < 2 || length > qMax(frameBytes, RegisterFrame::LongestFrame))
            return noise();
        const bool otherProtocol = at(2) != 0 || at(3) != 0;
        const bool blockShape = length == frameBytes && at(head + 1) == 0x03;
        // With a nonzero protocol id, only a block-shaped frame for this unit is consumed, as
        // Corrupt; anything else is noise.
        if (otherProtocol) {
            if (!blockShape || at(head) != unit)
                return noise();
            return n < head + length ? found(Found::NeedMore) : found(Found::Corrupt, head + length);
        }
        // Another unit's block-shaped frame is consumed whole as Foreign; any other frame is
        // skipped whole as noise.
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
        // A short frame of this unit's that is not block-shaped is reported Incomplete at once;
        // when whole it is consumed as Stale.
        if (n < head + length)
            return found(blockShape ? Found::NeedMore : Found::Incomplete);
        if (!blockShape)
            return found(Found::Stale, head + length, bytes.mid(head, length));
        return block(head + length, bytes.mid(head, length));
    }
    if (n < 2)
        return found(Found::NeedMore);
    // RTU frames for another unit are recognised only as complete blocks closed by a good CRC.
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
    // A block-sized RTU frame with a bad CRC is consumed as Corrupt rather than rescanned byte by
    // byte.
    if (!RegisterFrame::crcCloses(bytes, frameBytes, RegisterFrame::Crc::LowFirst))
        return found(Found::Corrupt, frameBytes + 2);
    return block(frameBytes + 2, bytes.left(frameBytes));
}

QByteArray word(int value)
{
    // Low byte first, and only the low 16 bits are kept: word(3) gives 03 00.
    QByteArray out;
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
    return out;
}

QByteArray mask(const QList<int> &bits, int bytes)
{
    QByteArray out(bytes, '\0');
    // Bit i sets bit i % 8 of byte i / 8: indexes {0, 9} in 4 bytes give 01 02 00 00. Out-of-range
    // bits are dropped, and duplicates change nothing.
    for (const int bit : bits)
        if (bit >= 0 && bit < 8 * bytes)
            out[bit / 8] = char(quint8(out.at(bit / 8)) | (1u << (bit % 8)));
    return out;
}

QByteArray floats(const QList<float> &values)
{
    // Each value adds 4 little-endian bytes through its hex text.
    QString hex;
    for (const float v : values)
        hex += floatToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

QByteArray doubles(const QList<double> &values)
{
    // Each value adds 8 little-endian bytes.
    QString hex;
    for (const double v : values)
        hex += doubleToHexLE(v);
    return QByteArray::fromHex(hex.toLatin1());
}

float floatAt(const QByteArray &bytes, int at)
{
    // A read past the end yields 0 rather than failing, so short data reads as zeros in
    // applyCoefficients.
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
        // The unit picks the block: "℃" reads the temperatures, every other unit the resistances,
        // indexed by channel number minus 101.
        const bool celsius = ch.unit == QStringLiteral("℃");
        const QList<double> &block = celsius ? temperatures : resistances;
        const int index = ch.channelNo.toInt() - 101;
        // values is appended to, never cleared; on the first row outside its block this returns
        // false, and the rows before it stay appended.
        if (index < 0 || index >= block.size())
            return false;
        values << ValueText::reading(block.at(index), ch.unit);
    }
    return true;
}

} // namespace K60
