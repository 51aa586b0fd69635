/*
 * Two simulated Modbus RTU modules built on K60Sim::Module: a K90 meter and a K60_TC thermocouple
 * module. Each constructor registers its value tables and sets, serial number and version with the
 * base module. Each handle() intercepts one kind of request and passes everything else to the base
 * handler. The K90 can answer the address probe with a chosen number of data bytes. The K60_TC
 * answers function 06 writes to the type register itself and records them under a mutex, which
 * typeWrites() and setRefuseType() also take.
 */
#include "k90tcsim.h"

#include <QMutexLocker>
#include <cstring>

namespace {

quint16 be16(const QByteArray &b, int at)
{
    // Reads a big-endian 16-bit value, so bytes 00 0E give 0x000E; the caller must make sure at +
    // 1 is inside the array.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

} // namespace

namespace K90Sim {

Module::Module(quint8 address)
    : K60Sim::Module(address, Framing::Rtu)
{
    addValueTable(Temperature, 1, 4);
    addValueTable(Resistance, 1, 4);
    addSet(Coefficients, 16); // A, B, C, D
    addSet(Coefficients, 24); // R0, A, B, C, A4, B4
    setSerialNumber("K90A260001");
    setVersion(0x01, 0x0b);
}

std::shared_ptr<Module> Module::make(quint8 address)
{
    return std::make_shared<Module>(address);
}

void Module::setProbeDataBytes(int count)
{
    m_probeDataBytes.store(count);
}

QByteArray Module::handle(const QByteArray &pdu)
{
    const int probeBytes = m_probeDataBytes.load();
    // With the default count of 2 the probe is left to the base handler; for another count, e.g.
    // 4, the reply is 03 04, the address and three zero bytes, so the byte count always matches
    // the count while the data holds the address plus count - 1 zeros (qMax stops a count of 0 or
    // less from asking for a negative size).
    if (probeBytes != 2 && pdu == QByteArray::fromHex("0300010001")) {
        QByteArray out;
        out.append(char(0x03));
        out.append(char(probeBytes));
        out.append(char(address()));
        return out + QByteArray(qMax(0, probeBytes - 1), '\0');
    }
    return K60Sim::Module::handle(pdu);
}

} // namespace K90Sim

namespace K60TcSim {

namespace {

DeviceInfoSim::Registers settings()
{
    DeviceInfoSim::Registers r;
    r.ip = 0x0008;
    r.mask = 0x000A;
    r.port = 0x000C;
    r.filterCount = 0x000D;
    r.serialNumber = 0x0014;
    r.version = 0x0019;
    return r;
}

} // namespace

Module::Module(quint8 address)
    : K60Sim::Module(address, Framing::Rtu, settings())
{
    addSet(ChannelMask, 5);
    addValueTable(Millivolts, Channels, 2);
    addValueTable(Temperatures, Channels, 2);
    setSerialNumber("K60TC26001");
    setVersion(0x02, 0x1c);
}

std::shared_ptr<Module> Module::make(quint8 address)
{
    return std::make_shared<Module>(address);
}

void Module::setFloat(quint16 reg, float value)
{
    QByteArray b(4, '\0');
    std::memcpy(b.data(), &value, 4); // the test machine is little-endian
    setBytes(reg, b);
}

QList<QByteArray> Module::typeWrites() const
{
    QMutexLocker lock(&m_typeMutex);
    return m_typeWrites;
}

void Module::setRefuseType(bool on)
{
    QMutexLocker lock(&m_typeMutex);
    m_refuseType = on;
}

QByteArray Module::handle(const QByteArray &pdu)
{
    // Function 06 writes the thermocouple type and nothing else; the reply
    // repeats the request.
    if (pdu.size() == 5 && quint8(pdu.at(0)) == 0x06) {
        QMutexLocker lock(&m_typeMutex);
        // Any register other than the type register gets Modbus exception 2, and a refusal gets
        // exception 4; in both cases nothing is recorded.
        if (be16(pdu, 1) != TcType)
            return exception(0x06, 2);
        if (m_refuseType)
            return exception(0x06, 4);
        // Bytes 3 and 4 are the written value exactly as it travelled, high byte first.
        m_typeWrites << pdu.mid(3, 2);
        return pdu;
    }
    return K60Sim::Module::handle(pdu);
}

} // namespace K60TcSim
