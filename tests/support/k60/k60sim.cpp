/*
 * Extends the device-information module simulator with what the K60 family needs: read-only value
 * tables served in blocks, injected exceptions, a foreign reply unit, a standard-echo write
 * confirmation, and logs of writes and replied bytes. requestLength() screens Modbus TCP framing,
 * reply() may rewrite the unit address of the base's answer, and handle() serves function 0x03
 * reads of value tables itself and passes the rest to the base. All state here sits behind
 * m_k60Mutex, which is released before each call into the base.
 */
#include "k60sim.h"

#include <QMutexLocker>
#include <cstring>

namespace K60Sim {

namespace {

quint16 be16(const QByteArray &b, int at)
{
    // A big-endian 16-bit value from two bytes, the order in which Modbus sends register numbers
    // and counts.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

} // namespace

Module::Module(quint8 address, Framing framing, const DeviceInfoSim::Registers &registers)
    : DeviceInfoSim::Module(address, framing, registers)
    , m_framing(framing)
{
}

std::shared_ptr<Module> Module::k60(const K60MapOptions &options, quint8 address, Framing framing)
{
    auto module = std::make_shared<Module>(address, framing);
    if (options.channelMask)
        module->addSet(0x0003, 2);
    if (options.characteristic)
        module->addSet(0x000B, 1);
    module->addValueTable(0x0019, options.channels, 4); // temperatures
    module->addValueTable(0x0059, options.channels, 4); // resistances
    for (int i = 0; i < options.channels; ++i) {
        // Both sets start at the same register; a write of 4 or of 16 registers matches its own
        // set.
        module->addSet(quint16(0x0099 + 16 * i), 4);  // two floats
        module->addSet(quint16(0x0099 + 16 * i), 16); // four doubles
    }
    return module;
}

// --- configuration and state -------------------------------------------------------

void Module::addValueTable(quint16 first, int entries, int registersPerEntry)
{
    QMutexLocker lock(&m_k60Mutex);
    // Table contents start zeroed, two bytes per register.
    m_tables << Table{first, entries, registersPerEntry, QByteArray(2 * entries * registersPerEntry, '\0')};
}

int Module::tableFor(quint16 first, int count) const
{
    for (int t = 0; t < m_tables.size(); ++t) {
        const Table &table = m_tables.at(t);
        // A run qualifies only if it starts on an entry boundary, covers whole entries and ends
        // inside the table. Example with 4-register entries at 0x0019: first 0x001D with count 8
        // matches, while first 0x001B or count 6 does not.
        const int offset = int(first) - table.first;
        if (offset < 0 || offset % table.perEntry != 0 || count < 1 || count % table.perEntry != 0)
            continue;
        if (offset + count <= table.entries * table.perEntry)
            return t;
    }
    return -1;
}

bool Module::readTables(quint16 first, int count, QByteArray &data) const
{
    data.clear();
    int at = first;
    int left = count;
    while (left > 0) {
        const Table *table = nullptr;
        // Where tables overlap, the last one added that contains `at` is used. The next pass looks
        // up the register after the run, so only tables that adjoin without a gap can be chained.
        for (const Table &t : m_tables)
            if (at >= t.first && at < t.first + t.entries * t.perEntry)
                table = &t;
        if (!table || (at - table->first) % table->perEntry != 0)
            return false;
        const int offset = at - table->first;
        // `take` is the rest of this table or of the request, whichever is smaller. It must still
        // be whole entries, or the read is refused.
        const int take = qMin(left, table->entries * table->perEntry - offset);
        if (take % table->perEntry != 0)
            return false;
        data += table->data.mid(2 * offset, 2 * take);
        at += take;
        left -= take;
    }
    // A count of zero reads nothing and is refused.
    return count > 0;
}

void Module::setConfirmation(Confirmation confirmation)
{
    QMutexLocker lock(&m_k60Mutex);
    m_confirmation = confirmation;
}

void Module::setException(quint8 code, int requests)
{
    QMutexLocker lock(&m_k60Mutex);
    m_exception = code;
    m_exceptionsLeft = requests;
}

void Module::setReplyUnit(int unit)
{
    QMutexLocker lock(&m_k60Mutex);
    m_replyUnit = unit;
}

QByteArray Module::bytes(quint16 first, int count) const
{
    {
        QMutexLocker lock(&m_k60Mutex);
        const int t = tableFor(first, count);
        if (t >= 0) {
            const Table &table = m_tables.at(t);
            return table.data.mid(2 * (first - table.first), 2 * count);
        }
    }
    return written(first, count);
}

void Module::setBytes(quint16 first, const QByteArray &bytes)
{
    {
        QMutexLocker lock(&m_k60Mutex);
        // Only a byte count covering whole entries inside a table lands there; anything else goes
        // to preset().
        const int t = tableFor(first, bytes.size() / 2);
        if (t >= 0) {
            Table &table = m_tables[t];
            table.data.replace(2 * (first - table.first), bytes.size(), bytes);
            return;
        }
    }
    preset(first, bytes.size() / 2, bytes);
}

void Module::setDouble(quint16 first, double value)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &value, 8); // the test machine is little-endian
    setBytes(first, b);
}

void Module::setWord(quint16 reg, int value)
{
    QByteArray b;
    b.append(char(value & 0xFF));
    b.append(char((value >> 8) & 0xFF));
    setBytes(reg, b);
}

QList<Module::Write> Module::writes() const
{
    QMutexLocker lock(&m_k60Mutex);
    return m_writes;
}

void Module::clearWrites()
{
    // The base's write log is cleared before m_k60Mutex is taken, keeping the lock order.
    clearWriteLog();
    QMutexLocker lock(&m_k60Mutex);
    m_writes.clear();
}

qint64 Module::repliedBytes() const
{
    QMutexLocker lock(&m_k60Mutex);
    return m_repliedBytes;
}

void Module::onWrite(quint16 start, int count, const QByteArray &data)
{
    QMutexLocker lock(&m_k60Mutex);
    m_writes << Write{start, quint16(count), data};
}

// --- the wire ----------------------------------------------------------------------------------

int Module::requestLength(const QByteArray &pending)
{
    // Bytes 2 and 3 of an MBAP header are the protocol identifier, which is 0 for Modbus. For
    // anything else, such as an RTU frame sent to a TCP module, a negative length covering all
    // pending bytes is returned.
    if (m_framing == Framing::Tcp && pending.size() >= 4 && (pending.at(2) != 0 || pending.at(3) != 0))
        return -pending.size(); // no Modbus TCP (an RTU frame, noise): dropped
    return DeviceInfoSim::Module::requestLength(pending);
}

QByteArray Module::reply(const QByteArray &request)
{
    QByteArray out = DeviceInfoSim::Module::reply(request);
    // An empty reply means no answer, and such requests are not counted in repliedBytes.
    if (out.isEmpty())
        return out;
    QMutexLocker lock(&m_k60Mutex);
    if (m_replyUnit >= 0) {
        if (m_framing == Framing::Tcp) {
            // Byte 6 is the MBAP unit identifier; TCP frames carry no CRC to update.
            out[6] = char(m_replyUnit);
        } else {
            out[0] = char(m_replyUnit);
            // The RTU CRC covers the unit byte, so it is recomputed over the frame and stored low
            // byte first.
            const quint16 crc = Sim::crc16(out.left(out.size() - 2));
            out[out.size() - 2] = char(crc & 0xFF);
            out[out.size() - 1] = char(crc >> 8);
        }
    }
    m_repliedBytes += out.size();
    return out;
}

QByteArray Module::handle(const QByteArray &pdu)
{
    const quint8 function = pdu.isEmpty() ? 0 : quint8(pdu.at(0));
    Confirmation confirmation;
    {
        QMutexLocker lock(&m_k60Mutex);
        // With m_exceptionsLeft at -1, every request is refused; a positive count refuses that
        // many and then clears the code. For example, setException(2, 1) refuses one request, and
        // the module then answers normally. This check comes first, so value-table reads are
        // refused too.
        if (m_exception && m_exceptionsLeft != 0) {
            const quint8 code = m_exception;
            if (m_exceptionsLeft > 0 && --m_exceptionsLeft == 0)
                m_exception = 0;
            return exception(function, code);
        }
        // Copied under the lock for use after the lock is released.
        confirmation = m_confirmation;
        if (function == 0x03 && pdu.size() == 5) {
            const quint16 first = be16(pdu, 1);
            const int count = be16(pdu, 3);
            QByteArray data;
            // Up to 256 registers are allowed and the byte count wraps: 256 registers give 512
            // data bytes with a count byte of 0.
            if (count <= 256 && readTables(first, count, data)) {
                QByteArray out;
                out.append(char(function));
                out.append(char((2 * count) & 0xFF));
                return out + data;
            }
        }
    }
    // Called without m_k60Mutex held; the base answers sets, settings and any read the value
    // tables did not serve.
    const QByteArray out = DeviceInfoSim::Module::handle(pdu);
    // Only a successful 0x10 reply is swapped. The request PDU's first five bytes are the function
    // code, start and count, which is the standard write-multiple echo.
    if (function == 0x10 && confirmation == Confirmation::StandardEcho && !out.isEmpty() && quint8(out.at(0)) == 0x10)
        return pdu.left(5);
    return out;
}

} // namespace K60Sim
