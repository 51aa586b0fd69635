#include "k60sim.h"

#include <QMutexLocker>
#include <algorithm>
#include <cstring>

namespace K60Sim {

namespace {

quint16 be16(const QByteArray &b, int at)
{
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

void putBe16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

QByteArray exception(quint8 function, quint8 code)
{
    QByteArray out;
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}

template <class T>
QByteArray leBytes(T value)
{
    QByteArray out(int(sizeof value), '\0');
    std::memcpy(out.data(), &value, sizeof value); // the test machine is little-endian
    return out;
}

template <class T>
T fromLe(const QByteArray &bytes)
{
    T value{};
    if (bytes.size() >= int(sizeof value))
        std::memcpy(&value, bytes.constData(), sizeof value);
    return value;
}

} // namespace

QList<Region> deviceRegions(bool network)
{
    QList<Region> map{
        {0x0001, 1, QStringLiteral("address"), true, {}},
        {0x0002, 1, QStringLiteral("baud rate"), true, {}},
        {0x000A, 1, QStringLiteral("filter count"), true, {}},
        {0x0011, 5, QStringLiteral("serial number"), false, {}},
        {0x0016, 1, QStringLiteral("version"), false, {}},
    };
    if (network) {
        map << Region{0x0005, 2, QStringLiteral("IP address"), true, {}}
            << Region{0x0007, 2, QStringLiteral("subnet mask"), true, {}}
            << Region{0x0009, 1, QStringLiteral("port"), true, {}};
    }
    return map;
}

QList<Region> k60Map(const K60MapOptions &options)
{
    QList<Region> map = deviceRegions(options.network);
    if (options.channelMask)
        map << Region{0x0003, 2, QStringLiteral("channel mask"), true, {}};
    if (options.characteristic)
        map << Region{0x000B, 1, QStringLiteral("characteristic"), true, {}};
    for (int i = 0; i < options.channels; ++i) {
        const QString channel = QString::number(101 + i);
        map << Region{quint16(0x0019 + 4 * i), 4, QStringLiteral("temperature ") + channel, false, {}}
            << Region{quint16(0x0059 + 4 * i), 4, QStringLiteral("resistance ") + channel, false, {}}
            << Region{quint16(0x0099 + 16 * i), 16, QStringLiteral("coefficients ") + channel, true, {4}};
    }
    return map;
}

Module::Module(QList<Region> map, quint8 address, Framing framing)
    : m_map(std::move(map))
    , m_framing(int(framing))
    , m_address(address)
{
    setAddress(address);
}

// --- configuration and state -------------------------------------------------------

void Module::setFraming(Framing framing)
{
    m_framing.store(int(framing));
}

Module::Framing Module::framing() const
{
    return Framing(m_framing.load());
}

void Module::setConfirmation(Confirmation confirmation)
{
    QMutexLocker lock(&m_mutex);
    m_confirmation = confirmation;
}

void Module::setAddress(quint8 address)
{
    {
        QMutexLocker lock(&m_mutex);
        m_address = address;
    }
    setWord(0x0001, address);
}

quint8 Module::address() const
{
    QMutexLocker lock(&m_mutex);
    return m_address;
}

void Module::restart()
{
    const int value = word(0x0001);
    QMutexLocker lock(&m_mutex);
    m_address = quint8(value & 0xFF);
}

void Module::setException(quint8 code)
{
    QMutexLocker lock(&m_mutex);
    m_exception = code;
}

void Module::setReplyUnit(int unit)
{
    QMutexLocker lock(&m_mutex);
    m_replyUnit = unit;
}

int Module::regionAt(quint16 first) const
{
    for (int i = 0; i < m_map.size(); ++i)
        if (m_map.at(i).first == first)
            return i;
    return -1;
}

void Module::setBytes(quint16 first, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    int at = 0;
    quint16 reg = first;
    while (at < bytes.size()) {
        const int r = regionAt(reg);
        if (r < 0)
            qFatal("K60Sim: no region at register 0x%04x", reg);
        QByteArray &content = m_contents[r];
        content = QByteArray(2 * m_map.at(r).count, '\0');
        const QByteArray part = bytes.mid(at, content.size());
        std::copy(part.begin(), part.end(), content.begin());
        at += content.size();
        reg = quint16(reg + m_map.at(r).count);
    }
}

QByteArray Module::readLocked(quint16 first, int count) const
{
    QByteArray out;
    quint16 reg = first;
    while (out.size() < 2 * count) {
        const int r = regionAt(reg);
        if (r < 0)
            break;
        const QByteArray content = m_contents.value(r, QByteArray(2 * m_map.at(r).count, '\0'));
        out += content.left(2 * count - out.size());
        reg = quint16(reg + m_map.at(r).count);
    }
    out.resize(2 * count);
    return out;
}

QByteArray Module::bytes(quint16 first, int count) const
{
    QMutexLocker lock(&m_mutex);
    return readLocked(first, count);
}

void Module::setWord(quint16 reg, int value)
{
    QByteArray b;
    b.append(char(value & 0xFF));
    b.append(char((value >> 8) & 0xFF));
    setBytes(reg, b);
}

int Module::word(quint16 reg) const
{
    const QByteArray b = bytes(reg, 1);
    return quint8(b.at(0)) | (quint8(b.at(1)) << 8);
}

void Module::setDouble(quint16 first, double value)
{
    setBytes(first, leBytes(value));
}

double Module::doubleAt(quint16 first) const
{
    return fromLe<double>(bytes(first, 4));
}

void Module::setFloat(quint16 first, float value)
{
    setBytes(first, leBytes(value));
}

float Module::floatAt(quint16 first) const
{
    return fromLe<float>(bytes(first, 2));
}

void Module::setSerialNumber(const QByteArray &text)
{
    QByteArray b = text.left(10);
    b.resize(10);
    setBytes(0x0011, b);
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

qint64 Module::repliedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_repliedBytes;
}

// --- the wire ----------------------------------------------------------------------------------

int Module::requestLength(const QByteArray &pending)
{
    const int n = pending.size();
    if (framing() == Framing::Tcp) {
        if (n < 6)
            return 0;
        if (pending.at(2) != 0 || pending.at(3) != 0)
            return -n; // not Modbus TCP (an RTU frame, noise): dropped
        const int total = 6 + be16(pending, 4);
        return n >= total ? total : 0;
    }
    if (n < 2)
        return 0;
    switch (quint8(pending.at(1))) {
    case 0x03:
    case 0x06:
        return n >= 8 ? 8 : 0;
    case 0x10: {
        if (n < 7)
            return 0;
        const int total = 9 + quint8(pending.at(6));
        return n >= total ? total : 0;
    }
    default:
        return n; // not a request of this module: its CRC will not close either
    }
}

QByteArray Module::reply(const QByteArray &request)
{
    quint16 transaction = 0;
    QByteArray pdu;
    quint8 unit = 0;
    if (framing() == Framing::Tcp) {
        if (request.size() < 8)
            return {};
        transaction = be16(request, 0);
        unit = quint8(request.at(6));
        pdu = request.mid(7);
    } else {
        if (request.size() < 4)
            return {};
        const QByteArray body = request.left(request.size() - 2);
        const quint16 crc = Sim::crc16(body);
        if (quint8(request.at(request.size() - 2)) != (crc & 0xFF) || quint8(request.at(request.size() - 1)) != (crc >> 8))
            return {};
        unit = quint8(request.at(0));
        pdu = body.mid(1);
    }
    if (unit != 0 && unit != address())
        return {};
    const QByteArray response = handle(pdu);
    if (response.isEmpty())
        return {};
    const QByteArray out = framed(response, transaction);
    QMutexLocker lock(&m_mutex);
    m_repliedBytes += out.size();
    return out;
}

QByteArray Module::framed(const QByteArray &pdu, quint16 transaction) const
{
    quint8 unit;
    {
        QMutexLocker lock(&m_mutex);
        unit = quint8(m_replyUnit >= 0 ? m_replyUnit : m_address);
    }
    QByteArray out;
    if (framing() == Framing::Tcp) {
        putBe16(out, transaction);
        putBe16(out, 0);
        putBe16(out, pdu.size() + 1);
        out.append(char(unit));
        return out + pdu;
    }
    out.append(char(unit));
    out.append(pdu);
    const quint16 crc = Sim::crc16(out);
    out.append(char(crc & 0xFF));
    out.append(char(crc >> 8));
    return out;
}

QByteArray Module::corruptChecksum(QByteArray reply)
{
    if (framing() == Framing::Rtu && reply.size() >= 2) {
        reply[reply.size() - 1] = char(~quint8(reply.at(reply.size() - 1)));
        return reply;
    }
    return Sim::Instrument::corruptChecksum(reply);
}

bool Module::covers(quint16 first, int count, bool write, QList<int> *regions) const
{
    int reg = first;
    int left = count;
    while (left > 0) {
        const int r = regionAt(quint16(reg));
        if (r < 0)
            return false;
        const Region &region = m_map.at(r);
        if (write && (!region.writable || reg != first))
            return false;
        if (regions)
            *regions << r;
        if (left >= region.count) {
            if (write && left > region.count)
                return false; // a write sets one region
            reg += region.count;
            left -= region.count;
            continue;
        }
        return region.heads.contains(left);
    }
    return true;
}

QByteArray Module::handle(const QByteArray &pdu)
{
    if (pdu.isEmpty())
        return {};
    const quint8 function = quint8(pdu.at(0));
    QMutexLocker lock(&m_mutex);
    if (m_exception)
        return exception(function, m_exception);
    switch (function) {
    case 0x03: {
        if (pdu.size() != 5)
            return exception(function, 3);
        const quint16 first = be16(pdu, 1);
        const int count = be16(pdu, 3);
        if (count < 1 || count > 256)
            return exception(function, 3);
        if (!covers(first, count, false, nullptr))
            return exception(function, 2);
        QByteArray out;
        out.append(char(function));
        out.append(char((2 * count) & 0xFF));
        return out + readLocked(first, count);
    }
    case 0x06:
    case 0x10: {
        const bool single = function == 0x06;
        if (pdu.size() < 5)
            return exception(function, 3);
        const quint16 first = be16(pdu, 1);
        int count = 1;
        QByteArray data;
        if (single) {
            data = pdu.mid(3, 2);
        } else {
            count = be16(pdu, 3);
            if (pdu.size() < 6 || quint8(pdu.at(5)) != 2 * count || pdu.size() != 6 + 2 * count)
                return exception(function, 3);
            data = pdu.mid(6);
        }
        QList<int> regions;
        if (!covers(first, count, true, &regions) || regions.size() != 1)
            return exception(function, 2);
        QByteArray content(2 * m_map.at(regions.first()).count, '\0');
        std::copy(data.begin(), data.end(), content.begin());
        m_contents[regions.first()] = content;
        m_writes << Write{first, quint16(count), data};
        if (single || m_confirmation == Confirmation::StandardEcho)
            return pdu.left(5);
        QByteArray out;
        out.append(char(function));
        out.append(char(2 * count));
        return out + readLocked(first, count);
    }
    default:
        return exception(function, 1);
    }
}

} // namespace K60Sim
