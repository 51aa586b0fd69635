/*
 * Extends the device-information module with the M580's coefficient sets and its computed value
 * blocks. The constructor adds the enable mask, the reference set and twenty channel coefficient
 * sets to the base's set table. Reads of temperature or resistance blocks match no set, so they
 * fall through to readOther, which packs the doubles given to setTemperature or setResistance.
 * doubleBytes and doublesOf convert between doubles and eight least-significant-first bytes each,
 * both for replies and for reading back written coefficients.
 */
#include "m580sim.h"

#include <QMutexLocker>
#include <cstring>

namespace M580Sim {

namespace {

constexpr int kChannels = 21;
constexpr quint16 kEnableMask = 0x0003;
constexpr quint16 kTemperatures = 0x0019;
constexpr quint16 kResistances = 0x006D;
constexpr quint16 kReference = 0x00C1;
constexpr quint16 kChannelCoefficients = 0x00D9;

} // namespace

QByteArray doubleBytes(const QVector<double> &values)
{
    QByteArray out;
    for (const double v : values) {
        quint64 raw;
        // memcpy takes the bit pattern of the double. The shifts then emit it least significant
        // byte first, whatever the host's byte order.
        std::memcpy(&raw, &v, sizeof raw);
        for (int b = 0; b < 8; ++b)
            out.append(char((raw >> (8 * b)) & 0xFF));
    }
    return out;
}

QVector<double> doublesOf(const QByteArray &bytes)
{
    QVector<double> out;
    // Trailing bytes that do not make up a whole eight are dropped.
    for (int at = 0; at + 8 <= bytes.size(); at += 8) {
        quint64 raw = 0;
        for (int b = 7; b >= 0; --b)
            raw = (raw << 8) | quint8(bytes.at(at + b));
        double v;
        std::memcpy(&v, &raw, sizeof v);
        out << v;
    }
    return out;
}

Module::Module(quint8 address)
    : DeviceInfoSim::Module(address)
    , m_temperatures(kChannels, 0.0)
    , m_resistances(kChannels, 0.0)
{
    addSet(kEnableMask, 2);
    addSet(kReference, 24);
    // Each channel's set starts 16 registers (four doubles) after the previous one: channel 101 at
    // 0x00D9, channel 102 at 0x00E9.
    for (int k = 0; k < 20; ++k)
        addSet(quint16(kChannelCoefficients + 16 * k), 16);
    setSerialNumber("M580A00001");
}

void Module::setTemperature(int index, double value)
{
    QMutexLocker lock(&m_mutex);
    m_temperatures[index] = value;
}

void Module::setResistance(int index, double value)
{
    QMutexLocker lock(&m_mutex);
    m_resistances[index] = value;
}

QVector<double> Module::coefficients(quint16 start, int count) const
{
    return doublesOf(written(start, count));
}

void Module::presetCoefficients(quint16 start, const QVector<double> &values)
{
    // Four registers per double: six reference values preset 24 registers.
    preset(start, 4 * values.size(), doubleBytes(values));
}

quint32 Module::enableMask() const
{
    const QByteArray data = written(kEnableMask, 2);
    quint32 bits = 0;
    // Any data size other than 4 bytes gives 0. Byte 3 is the most significant byte.
    for (int b = 3; b >= 0 && data.size() == 4; --b)
        bits = (bits << 8) | quint8(data.at(b));
    return bits;
}

int Module::blockReads() const
{
    QMutexLocker lock(&m_mutex);
    return m_blockReads;
}

void Module::shortenBlocks(int n)
{
    QMutexLocker lock(&m_mutex);
    m_shortBlocks = n;
}

QByteArray Module::readOther(quint16 start, int count)
{
    // Starts from 0x0019 up to 0x006D are temperature blocks. Starts from 0x006D up to the
    // reference set at 0x00C1 are resistance blocks.
    const bool temperatures = start >= kTemperatures && start < kResistances;
    const quint16 base = temperatures ? kTemperatures : kResistances;
    // Start and count must align to whole doubles. For example, start 0x001D with count 8 gives
    // channels 1 and 2.
    if (start < kTemperatures || start >= kReference || (start - base) % 4 != 0 || count % 4 != 0)
        return {};
    const int first = (start - base) / 4;
    const int n = count / 4;
    if (first + n > kChannels)
        return {};
    // The caller, readReply, holds m_mutex, which guards this counter and m_shortBlocks.
    ++m_blockReads;
    QByteArray data = doubleBytes((temperatures ? m_temperatures : m_resistances).mid(first, n));
    // Dropping the last byte makes the byte count disagree with the registers asked for, while the
    // frame around it stays well formed.
    if (m_shortBlocks > 0) {
        --m_shortBlocks;
        data.chop(1);
    }
    return data;
}

} // namespace M580Sim
