#include "registerframe.h"

#include <cstring>

namespace RegisterFrame {

namespace {

// CRC-16/MODBUS: reflected polynomial 0xA001, start 0xFFFF, no final XOR;
// a byte at a time through a table of the 256 bytes' remainders.
struct CrcTable {
    quint16 entry[256];
    constexpr CrcTable()
        : entry()
    {
        for (int b = 0; b < 256; ++b) {
            quint16 crc = quint16(b);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
            entry[b] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

quint16 crcStep(quint16 crc, quint8 byte)
{
    return quint16((crc >> 8) ^ kCrcTable.entry[(crc ^ byte) & 0xFF]);
}

quint16 crc16(const char *data, int size)
{
    quint16 crc = 0xFFFF;
    for (int i = 0; i < size; ++i)
        crc = crcStep(crc, quint8(data[i]));
    return crc;
}

// The two CRC bytes as the order puts them on the wire.
bool crcAt(const QByteArray &bytes, int at, quint16 crc, Crc order)
{
    const quint8 first = quint8(bytes.at(at));
    const quint8 second = quint8(bytes.at(at + 1));
    return order == Crc::LowFirst ? (first == (crc & 0xFF) && second == (crc >> 8))
                                  : (first == (crc >> 8) && second == (crc & 0xFF));
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

quint8 byteAt(const QByteArray &bytes, int i)
{
    return quint8(bytes.at(i));
}

// Whether a function code is one the reply may carry.
bool expectedFunction(int function, const Expect &expect)
{
    return expect.function < 0 || function == expect.function
           || (expect.otherFunction >= 0 && function == expect.otherFunction);
}

// Whether a function code refuses the request (an expected function | 0x80).
bool refusal(int function, const Expect &expect)
{
    return (expect.function >= 0 && function == (expect.function | 0x80))
           || (expect.otherFunction >= 0 && function == (expect.otherFunction | 0x80));
}

// The length of a frame of the reply's kind starting at `at`, as far as its
// first bytes tell: a refusal's, a read reply's by its byte count, or the
// reply's own where that is fixed; 0 while too few bytes are in to tell; -1
// for any length.
int kindLength(const QByteArray &bytes, int at, const Expect &expect)
{
    const int n = bytes.size() - at;
    if (refusal(byteAt(bytes, at + 1), expect))
        return 3;
    if (expect.byteCount)
        return n < 3 ? 0 : 3 + byteAt(bytes, at + 2);
    return expect.length >= 2 ? expect.length : -1;
}

// RTU: what follows a whole frame that ends at `at` (Behind): a frame of
// `address` with an expected function or its refusal, its CRC closing at the
// length its kind has (any length: at any length up to the longest frame).
Behind rtuBehind(const QByteArray &bytes, int at, Crc order, int address, const Expect &expect)
{
    const int n = bytes.size() - at;
    if (n <= 0 || byteAt(bytes, at) != address)
        return Behind::None;
    if (n < 2)
        return Behind::Maybe;
    const int function = byteAt(bytes, at + 1);
    if (!expectedFunction(function, expect) && !refusal(function, expect))
        return Behind::None;
    const int length = kindLength(bytes, at, expect);
    if (length == 0)
        return Behind::Maybe;
    if (length > 0) {
        if (n < length + 2)
            return Behind::Maybe;
        return crcAt(bytes, at + length, crc16(bytes.constData() + at, length), order) ? Behind::Whole : Behind::None;
    }
    const int most = qMin(n, LongestFrame + 2);
    quint16 crc = 0xFFFF;
    for (int k = 1; k + 2 <= most; ++k) {
        crc = crcStep(crc, byteAt(bytes, at + k - 1));
        if (k >= 2 && crcAt(bytes, at + k, crc, order))
            return Behind::Whole;
    }
    return n >= LongestFrame + 2 ? Behind::None : Behind::Maybe;
}

// Modbus TCP: what follows a whole frame that ends at `at`: a header of
// transaction and protocol 0 announcing a frame of `address` with an
// expected function or its refusal, all of it in.
Behind tcpBehind(const QByteArray &bytes, int at, int address, const Expect &expect)
{
    const int n = bytes.size() - at;
    if (n <= 0)
        return Behind::None;
    for (int i = 0; i < qMin(n, 4); ++i)
        if (bytes.at(at + i) != 0)
            return Behind::None;
    if (n < 6)
        return Behind::Maybe;
    const int length = (byteAt(bytes, at + 4) << 8) | byteAt(bytes, at + 5);
    if (length < 2 || length > LongestFrame)
        return Behind::None;
    if (n < 7)
        return Behind::Maybe;
    if (byteAt(bytes, at + 6) != address)
        return Behind::None;
    if (n < 8)
        return Behind::Maybe;
    const int function = byteAt(bytes, at + 7);
    if (!expectedFunction(function, expect) && !refusal(function, expect))
        return Behind::None;
    return n < 6 + length ? Behind::Maybe : Behind::Whole;
}

// A complete frame ahead of more bytes (RTU): its CRC closes at `end` - 2
// bytes and what follows is a frame of the same kind (Behind). The first
// with a whole frame behind it; else the first behind which one may still
// come. No frame is longer than LongestFrame bytes and its CRC, so the
// search ends there, however many bytes wait behind.
struct Ahead {
    int end = 0;
    Behind behind = Behind::None;
};
Ahead frameAhead(const QByteArray &bytes, Crc order, const Expect &expect)
{
    const int n = qMin(bytes.size(), LongestFrame + 2 + 2);
    const int address = expect.address >= 0 ? expect.address : byteAt(bytes, 0);
    Ahead maybe;
    quint16 crc = 0xFFFF;
    // k: bytes of the candidate frame without its CRC; at least address and function.
    for (int k = 1; k + 2 <= n; ++k) {
        crc = crcStep(crc, byteAt(bytes, k - 1));
        const int end = k + 2;
        if (end < 4 || end >= bytes.size() || byteAt(bytes, end) != address)
            continue;
        if (!crcAt(bytes, k, crc, order))
            continue;
        const Behind behind = rtuBehind(bytes, end, order, address, expect);
        if (behind == Behind::Whole)
            return {end, behind};
        if (behind == Behind::Maybe && maybe.end == 0)
            maybe = {end, behind};
    }
    return maybe;
}

Found found(Found::Status status, int used, const QByteArray &frame = QByteArray())
{
    Found f;
    f.status = status;
    f.used = used;
    f.frame = frame;
    return f;
}

Found noise(int used = 1, const QByteArray &frame = QByteArray())
{
    return found(Found::Noise, used, frame);
}

// A whole frame: the reply where it matches, else another answer. Answers
// come in order: the reply with a whole frame of its kind behind it is an
// earlier one, and Held while the bytes behind it may still become one.
Found judge(const QByteArray &frame, int used, const Expect &expect, Behind behind = Behind::None)
{
    if (!matches(frame, expect) || behind == Behind::Whole)
        return found(Found::Stale, used, frame);
    return found(behind == Behind::Maybe ? Found::Held : Found::Reply, used, frame);
}

// The length of the reply's frame where it is known: the exact one, or with
// any length the typical one; -1 otherwise.
int shapeLength(const Expect &expect)
{
    const int length = expect.length >= 0 ? expect.length : expect.typicalLength;
    return length >= 2 ? length : -1;
}

// Whether the first bytes of a frame (address aside) may be the reply's as
// far as they go: its function, its byte count against `length` (-1: not
// known) and its echoed request bytes.
bool shapeSoFar(const char *bytes, int n, int length, const Expect &expect)
{
    if (n >= 2 && !expectedFunction(quint8(bytes[1]), expect))
        return false;
    if (expect.byteCount && length >= 3 && n >= 3 && quint8(bytes[2]) != length - 3)
        return false;
    for (int i = 1; i < qMin(n, expect.echo.size()); ++i)
        if (bytes[i] != expect.echo.at(i))
            return false;
    return true;
}

// RTU: bytes from another unit address. The reply misaddressed (Foreign) is a
// whole frame of the reply's shape whose CRC closes; with any length and no
// typical one, only where all of what came closes as one. Anything else is
// Noise, or NeedMore while such a frame may still be completing.
Found otherUnit(const QByteArray &bytes, Crc order, const Expect &expect)
{
    const int n = bytes.size();
    const int length = shapeLength(expect);
    if (!shapeSoFar(bytes.constData(), n, length, expect))
        return noise();
    if (length < 0) {
        if (n >= 4 && n <= LongestFrame + 2 && crcAt(bytes, n - 2, crc16(bytes.constData(), n - 2), order)
            && matches(bytes.left(n - 2), expect))
            return found(Found::Foreign, n, bytes.left(n - 2));
        return noise();
    }
    if (n < length + 2)
        return found(Found::NeedMore, 0);
    if (crcAt(bytes, length, crc16(bytes.constData(), length), order) && matches(bytes.left(length), expect))
        return found(Found::Foreign, length + 2, bytes.left(length));
    return noise();
}

// Modbus TCP. Transaction 0 (the driver's requests carry it), then protocol
// 0; a header naming another protocol and announcing the reply's length, in
// front of the unit's frame of the reply's shape, is the reply spoiled.
Found scanTcp(const QByteArray &bytes, const Expect &expect)
{
    const int n = bytes.size();
    if ((n >= 1 && bytes.at(0) != 0) || (n >= 2 && bytes.at(1) != 0))
        return noise();
    if (n < 6)
        return found(Found::NeedMore, 0);
    const int length = (byteAt(bytes, 4) << 8) | byteAt(bytes, 5);
    if (length < 2 || length > LongestFrame)
        return noise();
    const int replyLength = shapeLength(expect);
    if (bytes.at(2) != 0 || bytes.at(3) != 0) {
        if (replyLength >= 0 && length != replyLength)
            return noise();
        if (n < 6 + length)
            return found(Found::NeedMore, 0);
        const QByteArray frame = bytes.mid(6, length);
        if ((expect.address >= 0 && byteAt(frame, 0) != expect.address) || !matches(frame, expect))
            return noise();
        return found(Found::Corrupt, 6 + length);
    }
    if (n < 6 + length)
        return found(replyLength >= 0 && length != replyLength ? Found::Incomplete : Found::NeedMore, 0);
    const QByteArray frame = bytes.mid(6, length);
    if (expect.address >= 0 && byteAt(frame, 0) != expect.address) {
        if ((replyLength < 0 || length == replyLength) && matches(frame, expect))
            return found(Found::Foreign, 6 + length, frame);
        return noise(6 + length, frame); // another unit's frame of another shape: whole
    }
    if (refusal(byteAt(frame, 1), expect))
        return length == 3 ? found(Found::Refused, 6 + length, frame) : noise(6 + length, frame);
    return judge(frame, 6 + length, expect);
}

// The wire length of the request's echo at the front of `bytes` (its frame
// as sent: with its CRC, or behind the MBAP header of transaction 0, as the
// driver sends it); 0 where the bytes begin no whole echo of it.
int echoAhead(const QByteArray &bytes, const Framing &framing, const Expect &expect)
{
    const QByteArray &request = expect.sentRequest;
    const int size = request.size();
    if (size < 2)
        return 0;
    if (framing.tcp) {
        const char header[6] = {0, 0, 0, 0, char((size >> 8) & 0xFF), char(size & 0xFF)};
        if (bytes.size() < 6 + size || memcmp(bytes.constData(), header, 6) != 0
            || memcmp(bytes.constData() + 6, request.constData(), size_t(size)) != 0)
            return 0;
        return 6 + size;
    }
    if (bytes.size() < size + 2 || memcmp(bytes.constData(), request.constData(), size_t(size)) != 0)
        return 0;
    return crcAt(bytes, size, crc16(bytes.constData(), size), framing.crc) ? size + 2 : 0;
}

} // namespace

bool parseHex(const QString &text, QByteArray &bytes)
{
    if (text.size() % 2 != 0)
        return false;
    for (const QChar c : text)
        if (!isHexDigit(c))
            return false;
    bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

bool parseHexByte(const QString &text, int &value)
{
    QByteArray bytes;
    if (text.size() != 2 || !parseHex(text, bytes))
        return false;
    value = byteAt(bytes, 0);
    return true;
}

bool parseUnitAddress(const QString &text, int &address)
{
    int value = 0;
    if (!parseHexByte(text, value) || value < 1 || value > 247)
        return false;
    address = value;
    return true;
}

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0'));
}

QString hex16(int value)
{
    return hexByte(value >> 8) + hexByte(value);
}

QString hex16LowFirst(int value)
{
    return hexByte(value) + hexByte(value >> 8);
}

QByteArray crcBytes(const QByteArray &bytes, Crc order)
{
    const quint16 crc = crc16(bytes.constData(), bytes.size());
    const char low = char(crc & 0xFF);
    const char high = char(crc >> 8);
    QByteArray out;
    out.append(order == Crc::LowFirst ? low : high);
    out.append(order == Crc::LowFirst ? high : low);
    return out;
}

bool crcCloses(const QByteArray &bytes, int length, Crc order)
{
    return length >= 0 && bytes.size() >= length + 2 && crcAt(bytes, length, crc16(bytes.constData(), length), order);
}

QByteArray withCrc(const QByteArray &frame, Crc order)
{
    return frame + crcBytes(frame, order);
}

QByteArray wireFrame(const QByteArray &frame, const Framing &framing)
{
    if (!framing.tcp)
        return withCrc(frame, framing.crc);
    QByteArray out(4, '\0');
    out.append(char((frame.size() >> 8) & 0xFF));
    out.append(char(frame.size() & 0xFF));
    return out + frame;
}

int replyWireBytes(const QByteArray &frame, const Framing &framing)
{
    if (framing.tcp || frame.size() < 6)
        return -1;
    const int function = byteAt(frame, 1);
    if ((function == 0x03 || function == 0x04) && frame.size() == 6)
        return 3 + 2 * ((byteAt(frame, 4) << 8) | byteAt(frame, 5)) + 2;
    if ((function == 0x06 && frame.size() == 6) || (function == 0x10 && frame.size() > 7))
        return 8;
    return -1;
}

bool matches(const QByteArray &frame, const Expect &expect)
{
    if (frame.size() < 2)
        return false;
    if (!expectedFunction(byteAt(frame, 1), expect))
        return false;
    if (expect.length >= 0 && frame.size() != expect.length)
        return false;
    if (expect.byteCount && (frame.size() < 3 || byteAt(frame, 2) != frame.size() - 3))
        return false;
    if (!expect.echo.isEmpty()
        && (frame.size() < expect.echo.size() || frame.mid(1, expect.echo.size() - 1) != expect.echo.mid(1)))
        return false;
    return true;
}

int answerWireBytes(const Framing &framing, const Expect &expect)
{
    const int length = shapeLength(expect);
    return length < 0 ? -1 : length + (framing.tcp ? 6 : 2);
}

Found scan(const QByteArray &bytes, const Framing &framing, const Expect &expect)
{
    if (const int echo = echoAhead(bytes, framing, expect))
        return found(Found::Stale, echo, expect.sentRequest);
    if (framing.tcp)
        return scanTcp(bytes, expect);
    const int n = bytes.size();
    if (n < 2)
        return found(Found::NeedMore, 0);
    if (expect.address >= 0 && byteAt(bytes, 0) != expect.address)
        return otherUnit(bytes, framing.crc, expect);
    if (refusal(byteAt(bytes, 1), expect)) {
        // Address, function | 0x80, exception code, CRC.
        if (n < 5)
            return found(Found::NeedMore, 0);
        if (!crcAt(bytes, 3, crc16(bytes.constData(), 3), framing.crc))
            return noise();
        return found(Found::Refused, 5, bytes.left(3));
    }
    const Ahead ahead = frameAhead(bytes, framing.crc, expect);
    if (ahead.behind == Behind::Whole)
        return found(Found::Stale, ahead.end, bytes.left(ahead.end - 2));
    if (expect.length >= 0) {
        const int total = expect.length + 2;
        if (n < total)
            return found(Found::NeedMore, 0);
        if (!crcAt(bytes, expect.length, crc16(bytes.constData(), expect.length), framing.crc))
            return matches(bytes.left(expect.length), expect) ? found(Found::Corrupt, total) : noise();
        const int address = expect.address >= 0 ? expect.address : byteAt(bytes, 0);
        return judge(bytes.left(expect.length), total, expect,
                     rtuBehind(bytes, total, framing.crc, address, expect));
    }
    // Any length: the whole of what came must close with its CRC, and be no
    // longer than a frame can be; or a frame of the reply's that closes ahead
    // of what may still become another.
    if (n > LongestFrame + 2)
        return noise();
    if (n >= 4 && crcAt(bytes, n - 2, crc16(bytes.constData(), n - 2), framing.crc))
        return judge(bytes.left(n - 2), n, expect);
    if (ahead.behind == Behind::Maybe && matches(bytes.left(ahead.end - 2), expect))
        return found(Found::Held, ahead.end, bytes.left(ahead.end - 2));
    if (expect.typicalLength >= 2 && n >= expect.typicalLength + 2)
        return shapeSoFar(bytes.constData(), n, expect.typicalLength, expect) ? found(Found::Unclosed, 0) : noise();
    return found(Found::NeedMore, 0);
}

Found scanBehind(const QByteArray &bytes, const Framing &framing, const Expect &expect)
{
    const int length = shapeLength(expect);
    if (framing.tcp || length < 0) {
        const Found f = scan(bytes, framing, expect);
        if (framing.tcp && f.status == Found::Reply)
            return judge(f.frame, f.used, expect, tcpBehind(bytes, f.used, byteAt(f.frame, 0), expect));
        return f;
    }
    if (const int echo = echoAhead(bytes, framing, expect))
        return found(Found::Stale, echo, expect.sentRequest);
    const int n = bytes.size();
    if (n < 2)
        return found(Found::NeedMore, 0);
    const int address = byteAt(bytes, 0);
    if (expect.address >= 0 && address != expect.address)
        return otherUnit(bytes, framing.crc, expect);
    if (refusal(byteAt(bytes, 1), expect))
        return scan(bytes, framing, expect);
    if (!shapeSoFar(bytes.constData(), n, length, expect))
        return noise();
    if (n < length + 2)
        return found(Found::NeedMore, 0);
    const QByteArray frame = bytes.left(length);
    if (!crcAt(bytes, length, crc16(bytes.constData(), length), framing.crc))
        return matches(frame, expect) ? found(Found::Corrupt, length + 2) : noise();
    return judge(frame, length + 2, expect, rtuBehind(bytes, length + 2, framing.crc, address, expect));
}

int closedFramesAhead(const QByteArray &bytes, Crc order)
{
    int at = 0;
    for (;;) {
        const int most = qMin(bytes.size() - at, LongestFrame + 2);
        int closed = 0;
        quint16 crc = 0xFFFF;
        for (int k = 1; k + 2 <= most && closed == 0; ++k) {
            crc = crcStep(crc, byteAt(bytes, at + k - 1));
            if (k >= 2 && crcAt(bytes, at + k, crc, order))
                closed = k + 2;
        }
        if (closed == 0)
            return at;
        at += closed;
    }
}

PastStray pastStray(const QByteArray &bytes, const ScanAt &first, const ScanAt &behind)
{
    PastStray p;
    for (;;) {
        const int left = bytes.size() - p.skipped;
        const ScanAt &scanAt = p.skipped == 0 ? first : behind;
        const Found f = scanAt(QByteArray::fromRawData(bytes.constData() + p.skipped, left));
        if (f.status != Found::Noise || left <= 0) {
            p.found = f;
            if (f.status == Found::Noise) // nothing left to look at
                p.found = found(Found::NeedMore, 0);
            return p;
        }
        p.skipped += qBound(1, f.used, left);
    }
}

Earlier earlierFrames(const QByteArray &before, const QByteArray &after, const ScanAt &scanAt, int reach)
{
    Earlier e;
    if (before.isEmpty())
        return e;
    // One copy of what a frame begun before the request can span; positions
    // are views into it.
    const QByteArray joined = before + after.left(qMax(0, reach));
    const bool afterAllIn = after.size() <= reach;
    // Whether the bytes after the request begin with a whole frame of their
    // own (judged once, when needed).
    int afterIsFrame = -1;
    const auto afterBeginsWithFrame = [&] {
        if (afterIsFrame < 0)
            afterIsFrame = isWholeFrame(scanAt(after)) ? 1 : 0;
        return afterIsFrame == 1;
    };
    int at = 0;
    while (at < before.size()) {
        const Found f = scanAt(QByteArray::fromRawData(joined.constData() + at, joined.size() - at));
        switch (f.status) {
        case Found::Reply:
        case Found::Held:
        case Found::Stale:
        case Found::Refused:
            e.frames.append(joined.mid(at, qMax(1, f.used)));
            at += qMax(1, f.used);
            continue;
        case Found::NeedMore:
        case Found::Incomplete:
            // A frame still completing would go on right after the request:
            // where a whole frame begins there instead, or more than a frame's
            // reach came after the request, none begins here.
            if (afterAllIn && !afterBeginsWithFrame()) {
                e.pending = true;
                e.beforeUsed = at;
                return e;
            }
            break;
        case Found::Noise:
        case Found::Foreign:
        case Found::Corrupt:
        case Found::Unclosed: // its typical length is in, and no frame of it
            break;
        }
        ++at;
    }
    e.beforeUsed = before.size();
    e.afterUsed = at - before.size();
    return e;
}

} // namespace RegisterFrame
