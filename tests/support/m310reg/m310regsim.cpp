/*
 * Simulates a module of the M310 register family. reply() checks the high-byte-first CRC and the
 * unit address, handle() dispatches functions 03, 06 and 10, and frame() wraps the answer PDU.
 * Reads are served first from the sets kept in m_sets under (start, count), then from the
 * temperature and raw blocks, the serial number and zero-filled register ranges. Accepted writes
 * go into those sets and the write log, and a written address waits in m_pendingAddress until
 * restart(). The fault setters change the reply address, the CRC byte order or the confirmation,
 * or refuse writes; this state is guarded by m_mutex.
 */
#include "m310regsim.h"

#include <QMutexLocker>
#include <cstring>

namespace M310RegSim {

namespace {

constexpr quint16 kAddressRegister = 0x0001;
constexpr quint16 kSettingsEnd = 0x000F;       // 0x0001 .. 0x000E
constexpr quint16 kCoefficientFirst = 0x0010;
constexpr quint16 kCoefficientEnd = 0x0040;    // 16 channels, 2 registers apart, 12 registers from the last
constexpr quint16 kTemperatureBlock = 0x0100;
constexpr quint16 kRawBlock = 0x0200;
constexpr quint16 kSerialRegister = 0x1000;
constexpr quint16 kClockRegister = 0x1010;
constexpr int kChannels = 16;

// Reads a big-endian 16-bit value; the caller must make sure that at + 1 is inside b.
quint16 be16(const QByteArray &b, int at)
{
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

QByteArray floatBytes(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(char((bits >> (8 * i)) & 0xFF));
    return out;
}

// A Modbus exception PDU: the function with its high bit set, then the code, e.g. function 06 with
// code 02 gives 86 02.
QByteArray exception(quint8 function, quint8 code)
{
    QByteArray out;
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}

// True when [start, start + count) lies in [first, end). The sum is taken as int so that a large
// count cannot wrap: start 0x000D with count 2 reaches 15 and fits below kSettingsEnd, while count
// 3 does not.
bool within(quint16 start, quint16 count, quint16 first, quint16 end)
{
    return start >= first && int(start) + count <= end;
}

} // namespace

QByteArray crcHighFirst(const QByteArray &bytes)
{
    const quint16 crc = Sim::crc16(bytes);
    QByteArray out;
    out.append(char(crc >> 8));
    out.append(char(crc & 0xFF));
    return out;
}

// Appends the high-byte-first CRC to the decoded bytes, so that tests can build requests the way
// the module expects them.
QByteArray wire(const QByteArray &hexFrame)
{
    const QByteArray bytes = QByteArray::fromHex(hexFrame);
    return bytes + crcHighFirst(bytes);
}

Module::Module(quint8 address)
    : m_address(address)
    , m_pendingAddress(address)
    , m_serial("M310260001")
{
    // Channel i reads 20 + i/4 as temperature and 100 + i as raw, e.g. channel 3 gives 20.75 and
    // 103.
    for (int i = 0; i < kChannels; ++i) {
        m_temperatures[i] = 20.0f + float(i) / 4.0f;
        m_raws[i] = 100.0f + float(i);
    }
    // Factory settings: 9600 baud, port 502, 127.0.0.1 / 255.0.0.0.
    m_sets.preset(0x0002, 1, QByteArray::fromHex("0002"));
    m_sets.preset(0x0003, 1, QByteArray::fromHex("01f6"));
    m_sets.preset(0x0004, 2, QByteArray::fromHex("7f000001"));
    m_sets.preset(0x0006, 2, QByteArray::fromHex("ff000000"));
}

// Returns 0 until a whole frame is buffered. Functions 03 and 06, and any other function, take 8
// bytes. Function 10 takes 9 bytes of framing (address, function, start, count, byte count, CRC)
// plus the byte count at offset 6, e.g. two registers with byte count 4 take 13.
int Module::requestLength(const QByteArray &pending)
{
    if (pending.size() < 2)
        return 0;
    int total = 8; // 03 and 06: address, function, 4 bytes, CRC
    if (quint8(pending.at(1)) == 0x10) {
        if (pending.size() < 7)
            return 0;
        total = 9 + quint8(pending.at(6));
    }
    return pending.size() >= total ? total : 0;
}

QByteArray Module::reply(const QByteArray &request)
{
    // At least four bytes leave a body of address and function once the two CRC bytes are cut off,
    // so body.at(0) and the first PDU byte exist.
    if (request.size() < 4)
        return {};
    const QByteArray body = request.left(request.size() - 2);
    if (request.right(2) != crcHighFirst(body))
        return {}; // a wrong CRC, or one sent low byte first: no answer
    QMutexLocker lock(&m_mutex);
    const quint8 to = quint8(body.at(0));
    // Unit 00 is broadcast: it is handled with broadcast set, and only the probe answers it.
    if (to != m_address && to != 0)
        return {};
    const QByteArray pdu = handle(body.mid(1), to == 0);
    if (pdu.isEmpty())
        return {};
    // The probe to unit 00 is answered from 00 unless setProbeFromOwnAddress is on, and
    // setReplyAddress overrides both cases.
    quint8 from = to == 0 && !m_probeFromOwn ? 0 : m_address;
    if (m_replyAddress >= 0)
        from = quint8(m_replyAddress);
    return frame(from, pdu);
}

QByteArray Module::frame(quint8 address, const QByteArray &pdu) const
{
    QByteArray out;
    out.append(char(address));
    out.append(pdu);
    const QByteArray crc = crcHighFirst(out);
    // Swapping the two CRC bytes imitates the order used by the other register families.
    if (m_crcLowFirst)
        return out + crc.right(1) + crc.left(1);
    return out + crc;
}

QByteArray Module::corruptChecksum(QByteArray reply)
{
    // Inverting both bytes makes the CRC wrong whichever byte order the reader expects.
    if (reply.size() >= 2) {
        reply[reply.size() - 1] = char(~quint8(reply.at(reply.size() - 1)));
        reply[reply.size() - 2] = char(~quint8(reply.at(reply.size() - 2)));
    }
    return reply;
}

QByteArray Module::handle(const QByteArray &pdu, bool broadcast)
{
    const quint8 function = quint8(pdu.at(0));
    // Fewer than five PDU bytes cannot hold function, start and count, so the request is refused
    // with code 03 before be16 reads past the end.
    if (pdu.size() < 5)
        return exception(function, 3);
    const quint16 start = be16(pdu, 1);
    switch (function) {
    case 0x03: {
        const quint16 count = be16(pdu, 3);
        // The probe is checked before the broadcast test, so it is the only read that answers unit
        // 00.
        if (start == kAddressRegister && count == 1) {
            // The probe: one byte, the address.
            QByteArray out("\x03\x01", 2);
            out.append(char(m_address));
            return out;
        }
        if (broadcast)
            return {};
        const QByteArray data = read(start, count);
        if (data.isEmpty())
            return exception(function, 2);
        QByteArray out;
        out.append(char(function));
        out.append(char(data.size()));
        return out + data;
    }
    case 0x06:
    case 0x10: {
        // A broadcast write is neither stored nor answered.
        if (broadcast)
            return {};
        const quint16 count = function == 0x06 ? 1 : be16(pdu, 3);
        QByteArray data;
        if (function == 0x06) {
            data = pdu.mid(3, 2);
        } else {
            // The byte count must be twice the register count and must match the PDU length
            // exactly, e.g. count 2 needs byte count 4 and a PDU of 10 bytes.
            const int byteCount = pdu.size() > 5 ? quint8(pdu.at(5)) : -1;
            if (byteCount != 2 * count || pdu.size() != 6 + byteCount)
                return exception(function, 3);
            data = pdu.mid(6);
        }
        // The range is checked before refusal, so an out-of-range write gets code 02 even while
        // writes are refused. Nothing is stored or logged in either case.
        if (!writable(start, count))
            return exception(function, 2);
        if (m_refuseWrites)
            return exception(function, 4);
        m_sets.write(start, count, data);
        m_writes << Write{function, start, count, data};
        // The new address is the low byte of the first written register, and it only takes effect
        // at restart().
        if (start == kAddressRegister)
            m_pendingAddress = quint8(data.at(1));
        QByteArray confirmation = pdu;
        // Echo repeats the whole PDU. Standard cuts a function-10 reply to function, start and
        // count. WrongRegister adds 2 to the low byte of the start, e.g. 0x0010 is confirmed as
        // 0x0012.
        if (function == 0x10 && m_confirmation == Confirmation::Standard)
            confirmation = pdu.left(5);
        if (m_confirmation == Confirmation::WrongRegister)
            confirmation[2] = char(quint8(confirmation.at(2)) + 2);
        return confirmation;
    }
    default:
        return exception(function, 1);
    }
}

// Returns an empty array to mean refused (exception 02). Kept sets come first, so a written set
// overrides any built-in block at the same key. Counts of 0 or above 125 are refused.
QByteArray Module::read(quint16 start, quint16 count)
{
    if (count == 0 || count > 125)
        return {};
    const QByteArray kept = m_sets.get(start, count);
    if (!kept.isEmpty())
        return kept;
    const bool temperatures = start == kTemperatureBlock;
    // Each float takes two registers, e.g. count 4 at 0x0100 gives channels 0 and 1 as 8 bytes,
    // and up to 32 registers cover all 16 channels.
    if ((temperatures || start == kRawBlock) && count % 2 == 0 && count <= 2 * kChannels) {
        QByteArray out;
        for (int i = 0; i < count / 2; ++i)
            out += floatBytes(temperatures ? m_temperatures[i] : m_raws[i]);
        return out;
    }
    // Five registers hold ten serial bytes; setSerial keeps m_serial at exactly that size.
    if (start == kSerialRegister && count == 5)
        return m_serial;
    // Settings, coefficient sets and the clock that were never written read as zeros of the
    // requested size.
    if (within(start, count, 0x0002, kSettingsEnd) || within(start, count, kCoefficientFirst, kCoefficientEnd)
        || (start == kClockRegister && count == 3))
        return QByteArray(2 * count, '\0');
    return {};
}

// Writable: the address and settings up to 0x000E, coefficient sets only at an even start
// register, and the clock only as exactly three registers.
bool Module::writable(quint16 start, quint16 count) const
{
    return within(start, count, kAddressRegister, kSettingsEnd)
           || (within(start, count, kCoefficientFirst, kCoefficientEnd) && start % 2 == 0)
           || (start == kClockRegister && count == 3);
}

quint8 Module::address() const
{
    QMutexLocker lock(&m_mutex);
    return m_address;
}

void Module::setAddress(quint8 address)
{
    QMutexLocker lock(&m_mutex);
    // Both are set so that a later restart() does not bring back an older pending address.
    m_address = m_pendingAddress = address;
}

void Module::restart()
{
    QMutexLocker lock(&m_mutex);
    m_address = m_pendingAddress;
}

void Module::setSerial(const QByteArray &serial)
{
    QMutexLocker lock(&m_mutex);
    // Cut to 10 bytes and padded with NUL, so the five-register read always returns 10 bytes.
    m_serial = serial.left(10);
    m_serial.append(QByteArray(10 - m_serial.size(), '\0'));
}

// channelIndex must be 0 to 15, because the arrays hold 16 channels.
void Module::setTemperature(int channelIndex, float value)
{
    QMutexLocker lock(&m_mutex);
    m_temperatures[channelIndex] = value;
}

void Module::setRaw(int channelIndex, float value)
{
    QMutexLocker lock(&m_mutex);
    m_raws[channelIndex] = value;
}

// Takes no m_mutex, because m_sets keeps its own lock.
QByteArray Module::registerSet(quint16 start, quint16 count) const
{
    return m_sets.get(start, count);
}

void Module::putSet(quint16 start, quint16 count, const QByteArray &data)
{
    m_sets.preset(start, count, data);
}

int Module::setting(quint16 reg) const
{
    const QByteArray data = registerSet(reg, 1);
    // The big-endian value of a one-register set, or -1 when no 2-byte set is kept under (reg, 1).
    return data.size() == 2 ? be16(data, 0) : -1;
}

QVector<float> Module::floats(quint16 start, quint16 count) const
{
    return Sim::RegisterSets::floatsLE(registerSet(start, count));
}

QList<Module::Write> Module::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

void Module::clearWrites()
{
    QMutexLocker lock(&m_mutex);
    m_writes.clear();
}

void Module::setCrcLowFirst(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_crcLowFirst = on;
}

void Module::setReplyAddress(int address)
{
    QMutexLocker lock(&m_mutex);
    m_replyAddress = address;
}

void Module::setProbeFromOwnAddress(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_probeFromOwn = on;
}

void Module::setConfirmation(Confirmation confirmation)
{
    QMutexLocker lock(&m_mutex);
    m_confirmation = confirmation;
}

void Module::setRefuseWrites(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_refuseWrites = on;
}

} // namespace M310RegSim
