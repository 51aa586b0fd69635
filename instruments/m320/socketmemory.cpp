/*
 * Builds, checks and reads the byte frames of the M420 probe-socket memory. frame() wraps a
 * command body with its length byte and XOR check byte; scan() finds the next frame, echo or
 * damage in received bytes; readAnswer() turns a read answer into a channel record through the
 * probe-kind table. planWrite() decides from a record what to write, and writeFrame() joins that
 * plan with a read answer of the same socket, copying back its text field, date and kept bytes. A
 * write therefore needs a read of the socket first, and writeConfirmed() checks the reply
 * afterwards.
 */
#include "instruments/m320/socketmemory.h"

#include "instruments/m320/m420model.h"
#include "instruments/registers/m580protocol.h"
#include "instruments/valuetext.h"
#include "store/vocabulary.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace SocketMemory {

namespace {

constexpr int kMinFrameLength = 3; // L, command, socket: the shortest frame has L = 3
// writeConfirmed accepts only answers of exactly this size.
constexpr int kConfirmationBytes = 5;
constexpr int kFieldsAt = 5;       // the text field and the date: bytes 5-15 of an answer
// Bytes 5 to 15 are copied as one block: 5 + 11 = 16 = HeaderBytes, where the doubles begin.
constexpr int kFieldsBytes = 11;
constexpr int kDoubleBytes = 8;


using C = Coefficient;

QVector<ProbeKind> buildKinds()
{
    // kind sub-kind  type         function  doubles in memory order   zero test
    //  01    01      铂电阻       ITS90     R0, A, B, C, A4, B4         R0
    //  01    02      铂电阻       PT100     R0                          R0
    //  01    03      铂电阻       CVD       R0, A, B, C                 R0
    //  02    01      热敏电阻     R(T)      A, B, C, D                  A
    //  02    02      热敏电阻     自动      (reported only, never written)
    //  03    01-0C   热电偶       B C E J K M N R S T L U, in this order;
    //                             "S" (09) holds A, B, C, D (zero test A),
    //                             the others nothing
    QVector<ProbeKind> kinds;
    // Later arguments default to no zero test and writable; only the automatic thermistor passes
    // writable false.
    const auto add = [&kinds](quint8 kind, quint8 sub, const QString &type, const QString &function,
                              QVector<C> doubles, bool zeroTest = false, C zero = C::A, bool writable = true) {
        ProbeKind k;
        k.kind = kind;
        k.subKind = sub;
        k.type = type;
        k.function = function;
        k.doubles = std::move(doubles);
        k.hasZeroTest = zeroTest;
        k.zeroTest = zero;
        k.writable = writable;
        kinds << k;
    };
    add(0x01, 0x01, Word::platinum(), QStringLiteral("ITS90"), {C::R0, C::A, C::B, C::C, C::A4, C::B4}, true, C::R0);
    add(0x01, 0x02, Word::platinum(), QStringLiteral("PT100"), {C::R0}, true, C::R0);
    add(0x01, 0x03, Word::platinum(), QStringLiteral("CVD"), {C::R0, C::A, C::B, C::C}, true, C::R0);
    add(0x02, 0x01, Word::thermistor(), QStringLiteral("R(T)"), {C::A, C::B, C::C, C::D}, true, C::A);
    add(0x02, 0x02, Word::thermistor(), M420::automatic(), {}, false, C::A, false);
    // Thermocouple sub-kinds are 1-based positions in this list, so the list's order fixes the
    // codes written to the memory.
    const QStringList letters = M420::channelFunctionList(Word::thermocouple());
    for (int i = 0; i < letters.size(); ++i) {
        if (letters.at(i) == QLatin1String("S"))
            add(0x03, quint8(i + 1), Word::thermocouple(), letters.at(i), {C::A, C::B, C::C, C::D}, true, C::A);
        else
            add(0x03, quint8(i + 1), Word::thermocouple(), letters.at(i), {});
    }
    return kinds;
}

// The double's bits go into a 64-bit word stored least significant byte first, the memory's order,
// whatever the host order.
QByteArray doubleBytes(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out(kDoubleBytes, '\0');
    qToLittleEndian(bits, out.data());
    return out;
}

// The reverse of doubleBytes; readAnswer checks the data size first, so at + 8 stays inside
// `bytes`.
double doubleAt(const QByteArray &bytes, int at)
{
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData() + at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

// A read answer of the socket: at least the header and its check byte.
bool socketAnswer(const QByteArray &answer, int socket, int minBytes, QString &problem)
{
    // Only size, command and socket are checked here; the length byte and the check byte are not
    // checked again.
    if (answer.size() < minBytes) {
        problem = QStringLiteral("探头存储器回复过短：") + hex(answer);
        return false;
    }
    if (quint8(answer.at(1)) != ReadCommand || quint8(answer.at(2)) != socket) {
        problem = QStringLiteral("探头存储器回复不属于插座%1：").arg(socket) + hex(answer);
        return false;
    }
    return true;
}

} // namespace

// XOR over a whole frame, its check byte included, gives 0, which is how scan recognises an intact
// frame.
quint8 xorOf(const QByteArray &bytes)
{
    quint8 x = 0;
    for (const char b : bytes)
        x ^= quint8(b);
    return x;
}

QByteArray frame(const QByteArray &body)
{
    QByteArray out;
    // L counts the body and the check byte but not itself: a two-byte body gives L = 3.
    out.append(char(body.size() + 1));
    out.append(body);
    // The check byte is the XOR of the length byte and the body; socket 1's query gives 03 ^ 0B ^
    // 01 = 09.
    out.append(char(xorOf(out)));
    return out;
}

QByteArray query(int socket)
{
    QByteArray body;
    body.append(char(ReadCommand));
    body.append(char(socket));
    return frame(body);
}

Found scan(const QByteArray &bytes, const QByteArray &request)
{
    Found f;
    if (bytes.isEmpty())
        return f;
    // The echo test comes first because a repeated query closes its own XOR and would otherwise
    // pass as a frame.
    if (!request.isEmpty() && bytes.startsWith(request)) {
        f.status = Found::Echo;
        f.length = request.size();
        return f;
    }
    // An L under 3 cannot hold command, socket and check byte, so the frame is damaged at once,
    // without waiting for more bytes.
    const int length = quint8(bytes.at(0));
    if (length < kMinFrameLength) {
        f.status = Found::Damaged;
        return f;
    }
    // Fewer than L + 1 bytes: NeedMore with length 0.
    if (bytes.size() < length + 1)
        return f;
    f.length = length + 1;
    // A failed check still reports the length, so the damaged frame's extent is known.
    f.status = xorOf(bytes.left(f.length)) == 0 ? Found::Frame : Found::Damaged;
    return f;
}

bool isEmptyAnswer(const QByteArray &answer)
{
    // Only the first two bytes are compared, so the socket byte of an empty answer is not checked.
    return answer.size() >= 2 && quint8(answer.at(0)) == 0x04 && quint8(answer.at(1)) == ReadCommand;
}

const QVector<ProbeKind> &probeKinds()
{
    // Built once on first use; the reference and the pointers findKind returns stay valid for the
    // program's life.
    static const QVector<ProbeKind> kinds = buildKinds();
    return kinds;
}

// Linear search in table order; the first match wins and unknown codes give nullptr.
const ProbeKind *findKind(quint8 kind, quint8 subKind)
{
    for (const ProbeKind &k : probeKinds())
        if (k.kind == kind && k.subKind == subKind)
            return &k;
    return nullptr;
}

// Matches the canonical type and function words; platinum with "PT100" finds kind 01, sub-kind 02.
const ProbeKind *findKind(const QString &type, const QString &function)
{
    for (const ProbeKind &k : probeKinds())
        if (k.type == type && k.function == function)
            return &k;
    return nullptr;
}

TextField field(Coefficient c)
{
    switch (c) {
    case C::A:
        return &ChannelRecord::a_c0;
    case C::B:
        return &ChannelRecord::b_c1;
    case C::C:
        return &ChannelRecord::c_c2;
    case C::D:
        return &ChannelRecord::d_c3;
    case C::R0:
        return &ChannelRecord::r0_c4;
    case C::A4:
        return &ChannelRecord::a4_c5;
    case C::B4:
        return &ChannelRecord::b4_c6;
    }
    // Reached only for a value outside the seven enumerators, which falls back to A's field.
    return &ChannelRecord::a_c0;
}

ReadOutcome readAnswer(const QByteArray &answer, int socket, ChannelRecord &channel, QString &problem)
{
    // An empty answer is handled before the socket check and leaves the record untouched.
    if (isEmptyAnswer(answer))
        return ReadOutcome::Unchanged;
    // At least 17 bytes: the 16 header bytes up to the date plus the check byte.
    if (!socketAnswer(answer, socket, HeaderBytes + 1, problem))
        return ReadOutcome::Failed;
    const ProbeKind *kind = findKind(quint8(answer.at(3)), quint8(answer.at(4)));
    if (!kind) {
        problem = QStringLiteral("探头类型未知：") + hex(answer.mid(3, 2));
        return ReadOutcome::Failed;
    }
    // Data runs from byte 16 up to the check byte and so includes the 8 kept bytes; the test below
    // asks room only for the doubles, 6 × 8 = 48 bytes for ITS90.
    const QByteArray data = answer.mid(HeaderBytes, answer.size() - HeaderBytes - 1);
    if (data.size() < kDoubleBytes * kind->doubles.size()) {
        problem = QStringLiteral("探头系数不完整：") + hex(answer);
        return ReadOutcome::Failed;
    }

    // Working on a copy means a non-finite double found midway leaves the caller's record
    // unchanged.
    ChannelRecord read = channel;
    read.channelNo = M420::channelOf(socket);
    read.type = kind->type;
    read.function = kind->function;
    read.wiring = M420::automatic();
    read.unit = M420::units().first();
    read.compensation = M420::compensations().first();
    read.coldJunction = QStringLiteral("0");
    // Kinds with coefficients first reset all seven texts to "0", so no coefficient of an earlier
    // probe survives; kinds without doubles keep the record's texts.
    if (!kind->doubles.isEmpty()) {
        for (const C c : {C::A, C::B, C::C, C::D, C::R0, C::A4, C::B4})
            read.*field(c) = QStringLiteral("0");
        for (int i = 0; i < kind->doubles.size(); ++i) {
            const double value = doubleAt(data, kDoubleBytes * i);
            if (!std::isfinite(value)) {
                problem = QStringLiteral("探头系数不是有限数：") + hex(answer);
                return ReadOutcome::Failed;
            }
            read.*field(kind->doubles.at(i)) = ValueText::coefficient(value);
        }
    }
    // Gain is set to 1 while the offset is not touched.
    read.gain = 1.0f;
    channel = read;
    return ReadOutcome::Read;
}

bool planWrite(const ChannelRecord &channel, WritePlan &plan, QString &problem)
{
    WritePlan out;
    // socketOf gives 0 for any channel that is not one of the two sockets.
    out.socket = M420::socketOf(channel.channelNo);
    if (out.socket == 0) {
        problem = QStringLiteral("通道号不是探头插座：") + channel.channelNo;
        return false;
    }
    // The zero test comes first: a probe without coefficients of its kind
    // needs no function to be written. Platinum tests R0, thermistors A, for
    // every function of the type (the test of the type's first kind).
    const ProbeKind *firstOfType = nullptr;
    // The first writable kind of the type decides the zero test: ITS90's R0 for platinum, R(T)'s A
    // for thermistors; the automatic thermistor is passed over as not writable.
    for (const ProbeKind &k : probeKinds()) {
        if (k.type == channel.type && k.writable) {
            firstOfType = &k;
            break;
        }
    }
    if (!firstOfType) {
        problem = QStringLiteral("探头类型无法写入：") + channel.type;
        return false;
    }
    const ProbeKind *kind = findKind(channel.type, channel.function);
    // Thermocouples skip this test, since their first kind, B, has none; "S" is tested once its
    // values are read.
    if (channel.type != Word::thermocouple()) {
        const C zero = firstOfType->zeroTest;
        double value = 0;
        if (!M580::coefficientValue(channel.*field(zero), value)) {
            problem = QStringLiteral("探头系数不是有效的数字：") + channel.*field(zero);
            return false;
        }
        // A zero here ends planning before the function is checked, so even an unknown function
        // succeeds, with kind left null.
        if (value == 0.0) {
            out.nothingToWrite = true;
            plan = out;
            return true;
        }
    }
    // The function must name a writable kind exactly; the automatic thermistor fails here.
    if (!kind || !kind->writable) {
        problem = QStringLiteral("探头功能无法写入：") + channel.type + QLatin1Char('/') + channel.function;
        return false;
    }
    out.kind = kind;
    // Values are gathered in memory order, so writeFrame appends them as they stand.
    for (const C c : kind->doubles) {
        double value = 0;
        if (!M580::coefficientValue(channel.*field(c), value)) {
            problem = QStringLiteral("探头系数不是有效的数字：") + channel.*field(c);
            return false;
        }
        out.values << value;
    }
    // Platinum and thermistor zero-test coefficients already passed the test above, so only "S"
    // can set nothingToWrite here.
    if (kind->hasZeroTest && out.values.at(kind->doubles.indexOf(kind->zeroTest)) == 0.0)
        out.nothingToWrite = true;
    plan = out;
    return true;
}

bool writeFrame(const WritePlan &plan, const QByteArray &answer, QByteArray &out, QString &problem)
{
    // A plan with no kind or nothing to write gives false with `problem` untouched.
    if (!plan.kind || plan.nothingToWrite)
        return false;
    // At least 25 bytes: the header, the 8 kept bytes and the check byte, so both copied ranges
    // exist.
    if (!socketAnswer(answer, plan.socket, HeaderBytes + TrailerBytes + 1, problem))
        return false;
    QByteArray body;
    body.append(char(WriteCommand));
    body.append(char(plan.socket));
    // Kind and sub-kind come from the plan, not from the answer, so a write can change the probe's
    // kind.
    body.append(char(plan.kind->kind));
    body.append(char(plan.kind->subKind));
    // Bytes 5 to 15 of the answer, the text field and date, are carried over unchanged.
    body.append(answer.mid(kFieldsAt, kFieldsBytes));
    for (const double v : plan.values)
        body.append(doubleBytes(v));
    // The 8 bytes just before the answer's check byte, whatever doubles the answer held.
    body.append(answer.mid(answer.size() - 1 - TrailerBytes, TrailerBytes));
    // A body of 4 + 11 + 8n + 8 bytes gives L = 24 + 8n; ITS90's six doubles give L = 72 and a
    // 73-byte frame.
    out = frame(body);
    return true;
}

bool writeConfirmed(const QByteArray &answer, int socket)
{
    // An empty-socket answer carries the read command, so it never counts as a confirmation.
    return answer.size() == kConfirmationBytes && quint8(answer.at(1)) == WriteCommand
           && quint8(answer.at(2)) == socket;
}

} // namespace SocketMemory
