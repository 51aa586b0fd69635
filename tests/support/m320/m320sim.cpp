/*
 * Simulates the M320 scanner on Sim::ModbusInstrument. reply() delegates to the base reply, and
 * handle() answers a request PDU for functions 03, 06 and 16. Every write is stored in m_sets
 * under its (start, count) key, and reads return those sets zero-padded to the requested size. The
 * probe gets a one-byte reply, and a write of 1 to the trigger register produces a scan reply with
 * one float per bit of the last enable mask. Test helpers read the stored sets and the write log,
 * and the fault switches and scan state are guarded by m_mutex.
 */
#include "m320sim.h"

#include <QMutexLocker>
#include <cstring>

namespace M320Sim {

namespace {

// Register numbers of the module's map.
constexpr quint16 kAddress = 0x0001;
constexpr quint16 kBaudRate = 0x0002;
constexpr quint16 kPort = 0x0003;
constexpr quint16 kIp = 0x0004;
constexpr quint16 kMask = 0x0006;
constexpr quint16 kSpeed = 0x000E;
constexpr quint16 kCoefficients = 0x0010;
constexpr quint16 kCoefficientsEnd = 0x0010 + 2 * 25; // start register of channel 126
constexpr quint16 kColdJunction = 0x01F0;
constexpr quint16 kSerialNumber = 0x1000;
constexpr quint16 kClock = 0x1010;
constexpr quint16 kEnableMask = 0x1017;
constexpr quint16 kScanControl = 0x1018;
constexpr quint16 kTrigger = 0x101A;
constexpr quint16 kChannelConfig = 0x1020;

quint16 be16(const QByteArray &b, int at)
{
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

// Each int is truncated to a char, so values such as 0xf6 and 255 fit.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Writes answered with an echo of the whole request.
bool echoes(quint16 start)
{
    // The coefficient range includes kCoefficientsEnd itself.
    return start == kClock || start == kColdJunction || (start >= kCoefficients && start <= kCoefficientsEnd);
}

} // namespace

Module::Module(quint8 address)
    : Sim::ModbusInstrument(address)
{
    // A module as delivered: 9600 baud (index 3), port 502, 127.0.0.1/255.255.255.0.
    m_sets.preset(kBaudRate, 1, bytes({0x03, 0x00}));
    m_sets.preset(kPort, 1, bytes({0xf6, 0x01}));
    m_sets.preset(kIp, 2, bytes({127, 0, 0, 1}));
    m_sets.preset(kMask, 2, bytes({255, 255, 255, 0}));
    setSerialNumber("M320A00001");
}

QByteArray Module::handle(const QByteArray &pdu)
{
    if (pdu.size() < 5)
        return exception(pdu.isEmpty() ? 0 : quint8(pdu.at(0)), 3);
    const quint8 function = quint8(pdu.at(0));
    {
        QMutexLocker lock(&m_mutex);
        // Refusal is checked before any write is stored, so a refused request leaves the sets
        // unchanged; 0 refuses nothing.
        if (m_refused && function == m_refused)
            return exception(function, 4);
    }
    const quint16 start = be16(pdu, 1);
    switch (function) {
    case 3:
        return readReply(start, be16(pdu, 3));
    case 6: {
        const QByteArray data = pdu.mid(3, 2);
        // The set is stored before the reply is chosen, so the trigger and scan-control writes are
        // kept too.
        m_sets.write(start, 1, data);
        // Only the value 1 triggers a scan; any other value at 0x101A gets the standard echo.
        if (start == kTrigger && be16(pdu, 3) == 1)
            return scanReply(function);
        QByteArray out;
        out.append(char(function));
        // Function, length 1, then the low data byte only, e.g. writing 00 05 answers 06 01 05.
        if (start == kScanControl) {
            out.append(char(1));
            out.append(data.right(1));
            return out;
        }
        // The configuration words of 26 channels, 0x1020 to 0x1039, answer with function, length 2
        // and both data bytes.
        if (start >= kChannelConfig && start < kChannelConfig + 26) {
            out.append(char(2));
            out.append(data);
            return out;
        }
        return pdu.left(5); // the standard echo
    }
    case 16: {
        const int count = be16(pdu, 3);
        const int byteCount = pdu.size() > 5 ? quint8(pdu.at(5)) : -1;
        // The PDU may be longer than 6 + byteCount, because only the first byteCount data bytes
        // are taken, e.g. count 3 needs byte count 6.
        if (count < 1 || byteCount != 2 * count || pdu.size() < 6 + byteCount)
            return exception(function, 3);
        const QByteArray data = pdu.mid(6, byteCount);
        m_sets.write(start, count, data);
        if (echoes(start))
            return pdu;
        QByteArray out;
        out.append(char(function));
        out.append(char(byteCount));
        out.append(data);
        return out;
    }
    default:
        return exception(function, 1);
    }
}

QByteArray Module::reply(const QByteArray &request)
{
    // A prefix is consumed only together with a reply, so a request that gets no answer leaves it
    // for the next one.
    const QByteArray out = Sim::ModbusInstrument::reply(request);
    QMutexLocker lock(&m_mutex);
    if (out.isEmpty() || m_prefix.isEmpty())
        return out;
    const QByteArray prefixed = m_prefix + out;
    m_prefix.clear();
    return prefixed;
}

void Module::prefixNextReply(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_prefix = bytes;
}

QByteArray Module::readReply(quint16 start, int count)
{
    QByteArray out;
    out.append(char(3));
    if (count < 1 || count > 125)
        return exception(3, 3);
    QMutexLocker lock(&m_mutex);
    // By default the probe carries one byte. With setStandardProbe it carries two bytes, the
    // address then 0, and this replaces any stored set at 0x0001.
    if (start == kAddress && count == 1 && !m_standardProbe) {
        out.append(char(1));
        out.append(char(address()));
        return out;
    }
    QByteArray data = m_sets.get(start, count);
    if (start == kAddress && count == 1)
        data = bytes({address(), 0});
    // Pads with zeros, or cuts, to exactly 2 * count bytes, so a never-written 3-register read
    // returns 6 zeros.
    data = data.leftJustified(2 * count, '\0', true);
    out.append(char(data.size()));
    out.append(data);
    return out;
}

QByteArray Module::scanReply(quint8 function)
{
    QMutexLocker lock(&m_mutex);
    // Every trigger is counted, forced ones included.
    ++m_scans;
    QList<int> channels;
    const QByteArray mask = m_sets.get(kEnableMask, 4);
    quint64 bits = 0;
    // The mask bytes are folded high byte first into 64 bits, and bit i enables channel index i,
    // e.g. last byte 05 gives channels 0 and 2.
    for (const char c : mask)
        bits = (bits << 8) | quint8(c);
    for (int i = 0; i < 64; ++i)
        if (bits & (quint64(1) << i))
            channels << i;
    // A forced scan ignores the mask and reports channels 0 to m_forcedCount - 1, consuming one of
    // the remaining forced triggers.
    if (m_forcedScans > 0) {
        --m_forcedScans;
        channels.clear();
        for (int i = 0; i < m_forcedCount; ++i)
            channels << i;
    }
    QByteArray out;
    out.append(char(m_scansAsRead ? 0x03 : function));
    out.append(char(4 * channels.size()));
    for (int i : channels) {
        // A channel never given a value reports 0, and each float goes least significant byte
        // first.
        const float v = m_values.value(i, 0.0f);
        quint32 raw;
        std::memcpy(&raw, &v, sizeof raw);
        for (int b = 0; b < 4; ++b)
            out.append(char((raw >> (8 * b)) & 0xFF));
    }
    return out;
}

QByteArray Module::written(quint16 start, int count) const
{
    return m_sets.get(start, count);
}

bool Module::hasWrite(quint16 start, int count) const
{
    return m_sets.written(start, count);
}

QList<QPair<quint16, int>> Module::writeLog() const
{
    return m_sets.log();
}

void Module::clearWriteLog()
{
    m_sets.clearLog();
}

QVector<float> Module::floats(quint16 start, int count) const
{
    return Sim::RegisterSets::floatsLE(written(start, count));
}

void Module::preset(quint16 start, int count, const QByteArray &data)
{
    m_sets.preset(start, count, data);
}

void Module::setSerialNumber(const QByteArray &text)
{
    preset(kSerialNumber, 5, text.left(10).leftJustified(10, '\0'));
}

quint64 Module::enableMask() const
{
    // Folded like the scan mask; an unwritten mask is empty and gives 0.
    quint64 bits = 0;
    for (const char c : written(kEnableMask, 4))
        bits = (bits << 8) | quint8(c);
    return bits;
}

int Module::configWord(int channelIndex) const
{
    // The word is kept at register 0x1020 + index, read big-endian; -1 unless a one-register set
    // is kept there.
    const QByteArray data = written(quint16(kChannelConfig + channelIndex), 1);
    return data.size() == 2 ? be16(data, 0) : -1;
}

void Module::setValue(int channelIndex, float value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(channelIndex, value);
}

void Module::answerScansWithCount(int count, int triggers)
{
    QMutexLocker lock(&m_mutex);
    m_forcedCount = count;
    m_forcedScans = triggers;
}

void Module::answerScansAsRead(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_scansAsRead = on;
}

int Module::scans() const
{
    QMutexLocker lock(&m_mutex);
    return m_scans;
}

void Module::restart()
{
    // Takes the first stored byte of the 0x0001 set as the new address, and keeps the old address
    // when nothing was written.
    const QByteArray data = written(kAddress, 1);
    if (!data.isEmpty())
        setAddress(quint8(data.at(0)));
}

void Module::powerCycle()
{
    // restart() runs first so that a pending address is applied before the sets are cleared. Then
    // only the address, communication settings and serial number are kept.
    restart();
    m_sets.forgetAllBut({{kAddress, 1}, {kBaudRate, 1}, {kPort, 1}, {kIp, 2}, {kMask, 2}, {kSerialNumber, 5}});
}

void Module::setStandardProbe(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_standardProbe = on;
}

void Module::refuseFunction(quint8 function)
{
    QMutexLocker lock(&m_mutex);
    m_refused = function;
}

} // namespace M320Sim
