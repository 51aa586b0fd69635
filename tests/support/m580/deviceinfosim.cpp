/*
 * Serves the device-information registers of a simulated Modbus module. handle() sends function 3
 * to readReply, function 16 to writeReply and answers any other function with exception 01.
 * Register data lives in m_sets, keyed by start and count. readReply answers the address probe
 * from the module's live address, then tries the sets, then the subclass's readOther, and answers
 * exception 02 when none of them yields data. writeReply stores data only into sets listed in
 * m_writable and then calls onWrite. m_mutex guards m_writable and the refusal settings, and both
 * subclass hooks run with it held.
 */
#include "deviceinfosim.h"

#include <QMutexLocker>

namespace DeviceInfoSim {

namespace {

quint16 be16(const QByteArray &b, int at)
{
    // Big-endian, as Modbus sends start and count: bytes 00 4B at `at` give 0x004B.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

Module::Module(quint8 address, Framing framing, const Registers &registers)
    : Sim::ModbusInstrument(address, CrcOrder::LowFirst, framing)
    , m_registers(registers)
{
    // A module as delivered: 9600 baud (index 3), 192.0.2.10/255.255.255.0 port
    // 502, filter count index 4, version 01 02.
    addSet(registers.address, 1);
    addSet(registers.baudRate, 1);
    addSet(registers.ip, 2);
    addSet(registers.mask, 2);
    addSet(registers.port, 1);
    addSet(registers.filterCount, 1);
    // Serial number and version are registered read-only, so a write to them is refused with
    // exception 02.
    addSet(registers.serialNumber, 5, false);
    addSet(registers.version, 1, false);
    // The presets come after every addSet because addSet fills its set with zeros, which would
    // overwrite an earlier preset.
    m_sets.preset(registers.baudRate, 1, bytes({0x03, 0x00}));
    m_sets.preset(registers.ip, 2, bytes({192, 0, 2, 10}));
    m_sets.preset(registers.mask, 2, bytes({255, 255, 255, 0}));
    m_sets.preset(registers.port, 1, bytes({0xf6, 0x01}));
    m_sets.preset(registers.filterCount, 1, bytes({0x04, 0x00}));
    m_sets.preset(registers.version, 1, bytes({0x01, 0x02}));
    setSerialNumber("DI00000001");
}

void Module::addSet(quint16 start, int count, bool writable)
{
    QMutexLocker lock(&m_mutex);
    m_sets.preset(start, count, QByteArray(2 * count, '\0'));
    if (writable)
        m_writable.insert({start, count});
    else
        m_writable.remove({start, count});
}

QByteArray Module::handle(const QByteArray &pdu)
{
    // Fewer than five bytes cannot hold function, start and count. An empty PDU is answered as
    // function 0 with exception 03.
    if (pdu.size() < 5)
        return exception(pdu.isEmpty() ? 0 : quint8(pdu.at(0)), 3);
    const quint8 function = quint8(pdu.at(0));
    switch (function) {
    case 3:
        return readReply(be16(pdu, 1), be16(pdu, 3));
    case 16:
        return writeReply(pdu);
    default:
        return exception(function, 1);
    }
}

QByteArray Module::readReply(quint16 start, int count)
{
    // Outside 1 to 125 registers the read is refused with exception 03 before any state is
    // touched.
    if (count < 1 || count > 125)
        return exception(3, 3);
    QMutexLocker lock(&m_mutex);
    if (start == m_refusedRegister)
        return exception(3, 4);
    QByteArray data;
    // The probe answers from address(), not from the set, so a newly written address is reported
    // only after restart() applies it.
    if (start == m_registers.address && count == 1)
        data = bytes({address(), 0});
    else
        data = m_sets.get(start, count); // a set of the map is never empty
    // Only a start and count that match no set exactly reach the subclass, which computes the data
    // with m_mutex still held.
    if (data.isEmpty())
        data = readOther(start, count);
    if (data.isEmpty())
        return exception(3, 2);
    // The reply is function, byte count, data. For example, a one-register read gives 03 02
    // followed by two data bytes.
    QByteArray out;
    out.append(char(3));
    out.append(char(data.size()));
    out.append(data);
    return out;
}

QByteArray Module::writeReply(const QByteArray &pdu)
{
    const quint16 start = be16(pdu, 1);
    const int count = be16(pdu, 3);
    // The value is -1 when the byte-count field is missing, so the length check below fails.
    const int byteCount = pdu.size() > 5 ? quint8(pdu.at(5)) : -1;
    // For example, count 2 needs byte count 4 and a PDU of exactly 10 bytes (function, start,
    // count, byte count, data).
    if (count < 1 || byteCount != 2 * count || pdu.size() != 6 + byteCount)
        return exception(16, 3);
    const QByteArray data = pdu.mid(6, byteCount);
    QMutexLocker lock(&m_mutex);
    // Refusals are checked before the writable test, so a refused register answers 04 even when it
    // is not writable.
    if (m_refuseWrites || start == m_refusedRegister)
        return exception(16, 4);
    if (!m_writable.contains({start, count}))
        return exception(16, 2);
    // The set is stored before onWrite runs, so the hook sees the updated data.
    m_sets.write(start, count, data);
    onWrite(start, count, data);
    QByteArray out;
    out.append(char(16));
    out.append(char(byteCount));
    out.append(data);
    return out;
}

QByteArray Module::readOther(quint16, int)
{
    return {};
}

void Module::onWrite(quint16, int, const QByteArray &)
{
}

QByteArray Module::written(quint16 start, int count) const
{
    return m_sets.get(start, count);
}

QList<Set> Module::writeLog() const
{
    return m_sets.log();
}

void Module::clearWriteLog()
{
    m_sets.clearLog();
}

// The data is zero-padded or truncated to exactly 2*count bytes. For example, a 6-byte serial
// number fills five registers, with four zero bytes at the end.
void Module::preset(quint16 start, int count, const QByteArray &data)
{
    m_sets.preset(start, count, data.leftJustified(2 * count, '\0', true));
}

void Module::setSerialNumber(const QByteArray &text)
{
    preset(m_registers.serialNumber, 5, text);
}

void Module::setVersion(quint8 first, quint8 second)
{
    preset(m_registers.version, 1, bytes({first, second}));
}

void Module::restart()
{
    // A stored address of 0 is ignored, and the module keeps its current address.
    const QByteArray data = m_sets.get(m_registers.address, 1);
    if (!data.isEmpty() && quint8(data.at(0)) != 0)
        setAddress(quint8(data.at(0)));
}

void Module::setRefuseWrites(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_refuseWrites = on;
}

void Module::setRefuseRegister(quint16 start)
{
    QMutexLocker lock(&m_mutex);
    m_refusedRegister = start;
}

} // namespace DeviceInfoSim
