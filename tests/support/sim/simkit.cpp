/*
 * Simulates serial and TCP instruments for tests. A Simulator on the caller's thread forwards each
 * control call, blocking, to a SimHost on its own thread, which owns a raw pty and a local TCP
 * server. Bytes read there are cut into requests by the Instrument's requestLength() and answered
 * by its reply(). The answer is shaped by the current Faults (delay, chunks, baud pacing, spoiled
 * checksum, garbling, straddling, leading bytes, echoes, floods) and queued with due times that
 * flushDue() writes out. Recorded requests, counters and faults sit under the host's mutex, so any
 * thread can read them.
 */
#include "simhost.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace Sim {

// Nanoseconds on the monotonic clock; queue due times and lastReplyEnd use this scale and compare
// only with each other, not with wall time.
qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The reflected CRC-16 that Modbus RTU frames carry, starting from 0xFFFF and taking each byte low
// bit first; frame() and reply() choose the order its two bytes travel in.
quint16 crc16(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// The same seed and exclusions always give the same bytes; a drawn value found in `excluded` is
// drawn again, so the result holds none of them.
QByteArray noise(int size, const QByteArray &excluded, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out;
    out.reserve(size);
    while (out.size() < size) {
        const char c = char(rng.bounded(256));
        if (!excluded.contains(c))
            out.append(c);
    }
    return out;
}

// Each line is `length` bytes including its CR LF: length 10 gives 8 characters from '!' to '~',
// then "\r\n", and `count` such lines follow one another.
QByteArray textLines(int length, int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray out;
    out.reserve(length * count);
    for (int line = 0; line < count; ++line) {
        for (int i = 0; i + 2 < length; ++i)
            out.append(char(0x21 + rng.bounded(0x5e))); // '!' to '~'
        out.append("\r\n");
    }
    return out;
}

// --- Instrument ------------------------------------------------------------------

Instrument::~Instrument() = default;

int Instrument::requestLength(const QByteArray &pending)
{
    // By default each batch of bytes received, with anything still pending, is taken as one whole
    // request.
    return pending.size();
}

void Instrument::powerCycle() {}

int Instrument::frameStart(const QByteArray &) const
{
    // The offset that Faults::garble.at counts from; 0 for a reply with no header.
    return 0;
}

QByteArray Instrument::corruptChecksum(QByteArray reply)
{
    // Inverting the last byte makes a trailing checksum mismatch; an empty reply comes back
    // unchanged.
    if (!reply.isEmpty())
        reply[reply.size() - 1] = char(~quint8(reply.at(reply.size() - 1)));
    return reply;
}

int TextInstrument::requestLength(const QByteArray &pending)
{
    // A request ends at its first '\n' and includes it; 0 means wait for more. For example
    // "ID?\r\nX" gives 5, leaving "X" pending.
    const int end = pending.indexOf('\n');
    return end < 0 ? 0 : end + 1;
}

QByteArray TextInstrument::reply(const QByteArray &request)
{
    // Fixed answers win over the handler. The handler is copied under the lock and called after it
    // is released, so it runs without holding m_mutex. With neither an answer nor a handler the
    // reply is empty, and nothing is sent back.
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_answers.constFind(request);
        if (it != m_answers.constEnd())
            return it.value();
        handler = m_handler;
    }
    return handler ? handler(request) : QByteArray();
}

void TextInstrument::answer(const QByteArray &request, const QByteArray &reply)
{
    QMutexLocker lock(&m_mutex);
    // A later answer for the same request replaces the earlier one.
    m_answers.insert(request, reply);
}

void TextInstrument::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

// --- RegisterMap -----------------------------------------------------------------

void RegisterMap::set(quint16 address, quint16 value)
{
    QMutexLocker lock(&m_mutex);
    m_registers.insert(address, value);
}

quint16 RegisterMap::get(quint16 address) const
{
    QMutexLocker lock(&m_mutex);
    // A register never set reads as 0.
    return m_registers.value(address, 0);
}

bool RegisterMap::contains(quint16 address) const
{
    QMutexLocker lock(&m_mutex);
    return m_registers.contains(address);
}

void RegisterMap::setBytes(quint16 address, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    // Two bytes per register, the first as the high byte, and an odd last byte gets a low 0. For
    // example 12 34 56 at 10 gives register 10 = 0x1234 and register 11 = 0x5600.
    for (int i = 0; i < bytes.size(); i += 2) {
        const quint8 hi = quint8(bytes.at(i));
        const quint8 lo = i + 1 < bytes.size() ? quint8(bytes.at(i + 1)) : 0;
        m_registers.insert(quint16(address + i / 2), quint16((hi << 8) | lo));
    }
}

QByteArray RegisterMap::bytes(quint16 address, int registerCount) const
{
    QMutexLocker lock(&m_mutex);
    QByteArray out;
    // Each register goes out high byte first, the reverse of setBytes(), so bytes(a, n) after
    // setBytes(a, b) returns b for an even-length b of 2n bytes.
    for (int i = 0; i < registerCount; ++i) {
        const quint16 v = m_registers.value(quint16(address + i), 0);
        out.append(char(v >> 8));
        out.append(char(v & 0xFF));
    }
    return out;
}

void RegisterMap::setFloatLE(quint16 address, float value)
{
    // The float's bits go least significant byte first through setBytes(), over two registers. For
    // example 1.0f, bits 0x3F800000, becomes bytes 00 00 80 3F: register a = 0x0000, register a+1
    // = 0x803F.
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
    setBytes(address, b);
}

void RegisterMap::setDoubleLE(quint16 address, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    QByteArray b;
    for (int i = 0; i < 8; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
    setBytes(address, b);
}

float RegisterMap::floatLE(quint16 address) const
{
    // Reads the same four bytes back in the same order, so floatLE(a) returns what setFloatLE(a,
    // v) stored.
    const QByteArray b = bytes(address, 2);
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(quint8(b.at(i))) << (8 * i);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double RegisterMap::doubleLE(quint16 address) const
{
    // Four registers, read back in the byte order setDoubleLE() stored them in.
    const QByteArray b = bytes(address, 4);
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(quint8(b.at(i))) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void RegisterMap::restrictTo(quint16 first, quint16 count)
{
    QMutexLocker lock(&m_mutex);
    // Only reads inside [first, first + count) are answered from now on; clear() puts m_first back
    // to -1, which lifts the limit.
    m_first = first;
    m_count = count;
}

bool RegisterMap::readable(quint16 first, quint16 count) const
{
    QMutexLocker lock(&m_mutex);
    // Unrestricted while m_first is negative. After restrictTo(100, 10), a read of 5 at 105 passes
    // (105 + 5 ≤ 110) and a read of 6 at 105 does not.
    if (m_first < 0)
        return true;
    return first >= m_first && int(first) + count <= m_first + m_count;
}

void RegisterMap::clear()
{
    QMutexLocker lock(&m_mutex);
    m_registers.clear();
    m_first = -1;
    m_count = 0;
}

// --- RegisterSets ----------------------------------------------------------------

void RegisterSets::write(quint16 start, int count, const QByteArray &data)
{
    // Every call is logged, so the log keeps repeats in order, while m_sets keeps only the latest
    // data per start and count.
    QMutexLocker lock(&m_mutex);
    m_sets.insert({start, count}, data);
    m_log << Key(start, count);
}

void RegisterSets::preset(quint16 start, int count, const QByteArray &data)
{
    // Stored like write() but not logged, so written() and log() do not see it.
    QMutexLocker lock(&m_mutex);
    m_sets.insert({start, count}, data);
}

QByteArray RegisterSets::get(quint16 start, int count) const
{
    QMutexLocker lock(&m_mutex);
    // The key is start and count together: a read of another count at the same start finds nothing
    // and returns an empty array.
    return m_sets.value({start, count});
}

QList<RegisterSets::Key> RegisterSets::log() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

bool RegisterSets::written(quint16 start, int count) const
{
    QMutexLocker lock(&m_mutex);
    return m_log.contains(Key(start, count));
}

void RegisterSets::clearLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

void RegisterSets::forgetAllBut(const QList<Key> &keep)
{
    // Keeps only the listed keys that have data, and empties the log.
    QMutexLocker lock(&m_mutex);
    QMap<Key, QByteArray> kept;
    for (const Key &k : keep)
        if (m_sets.contains(k))
            kept.insert(k, m_sets.value(k));
    m_sets = kept;
    m_log.clear();
}

QVector<float> RegisterSets::floatsLE(const QByteArray &data)
{
    // Four bytes per float, least significant first; a trailing 1 to 3 bytes are ignored.
    QVector<float> out;
    for (int at = 0; at + 4 <= data.size(); at += 4) {
        quint32 bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= quint32(quint8(data.at(at + i))) << (8 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        out << v;
    }
    return out;
}

// --- ModbusInstrument --------------------------------------------------------------

namespace {
quint16 be16(const QByteArray &b, int at)
{
    // Big-endian, high byte at `at`; the caller makes sure `at + 1` lies inside the array.
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}
void putBe16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
} // namespace

ModbusInstrument::ModbusInstrument(quint8 address, CrcOrder order, Framing framing)
    : m_address(address)
    , m_order(order)
    , m_framing(framing)
{
}

int ModbusInstrument::requestLength(const QByteArray &pending)
{
    // The MBAP length field (bytes 4–5) counts the unit byte and PDU after byte 5, so a frame is 6
    // + that. A read with length 6 is 12 bytes; with fewer than 7 bytes the header is not whole
    // yet.
    if (m_framing == Framing::Tcp) {
        if (pending.size() < 7)
            return 0;
        const int total = 6 + be16(pending, 4);
        return pending.size() >= total ? total : 0;
    }
    // In RTU the function byte fixes the length: reads and single writes are 8 bytes (address,
    // function, four data bytes, two CRC bytes).
    if (pending.size() < 2)
        return 0;
    const quint8 function = quint8(pending.at(1));
    int total;
    switch (function) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        total = 8;
        break;
    case 15: case 16:
        // The byte count sits at offset 6: address, function, start 2, count 2, byte count, n data
        // bytes, CRC 2 = 9 + n. Writing two registers gives n = 4 and 13 bytes.
        if (pending.size() < 7)
            return 0;
        total = 9 + quint8(pending.at(6));
        break;
    default: {
        // Other functions ask customPduLength() on the frame after the address. A negative answer
        // takes all pending bytes as one request, 0 waits for more, and a PDU length adds the
        // address and the CRC.
        const int pdu = customPduLength(pending.mid(1));
        if (pdu < 0)
            return pending.size();
        if (pdu == 0)
            return 0;
        total = 1 + pdu + 2;
    }
    }
    return pending.size() >= total ? total : 0;
}

int ModbusInstrument::customPduLength(const QByteArray &)
{
    return -1;
}

QByteArray ModbusInstrument::reply(const QByteArray &request)
{
    if (m_framing == Framing::Tcp) {
        // Fewer than 8 bytes leave no function code after the 7-byte header; the answer reuses the
        // request's transaction id from bytes 0–1.
        if (request.size() < 8)
            return {};
        const QByteArray response = handle(request.mid(7));
        return response.isEmpty() ? QByteArray() : frame(response, be16(request, 0));
    }
    if (request.size() < 4)
        return {};
    const QByteArray body = request.left(request.size() - 2);
    const quint16 crc = crc16(body);
    const quint8 first = quint8(request.at(request.size() - 2));
    const quint8 second = quint8(request.at(request.size() - 1));
    // A frame whose CRC does not match in the configured byte order, or that is addressed to
    // another unit, gets no reply; address 0 is answered too.
    const bool crcOk = m_order == CrcOrder::LowFirst ? (first == (crc & 0xFF) && second == (crc >> 8))
                                                     : (first == (crc >> 8) && second == (crc & 0xFF));
    if (!crcOk)
        return {};
    const quint8 to = quint8(request.at(0));
    if (to != m_address.load() && to != 0)
        return {};
    const QByteArray response = handle(body.mid(1));
    return response.isEmpty() ? QByteArray() : frame(response);
}

QByteArray ModbusInstrument::frame(const QByteArray &pdu, quint16 transactionId) const
{
    // TCP: transaction id, protocol id 0, length = PDU + unit byte, then unit and PDU. RTU:
    // address and PDU, then the CRC over both in the configured order.
    QByteArray out;
    if (m_framing == Framing::Tcp) {
        putBe16(out, transactionId);
        putBe16(out, 0);
        putBe16(out, quint16(pdu.size() + 1));
        out.append(char(m_address.load()));
        out.append(pdu);
        return out;
    }
    out.append(char(m_address.load()));
    out.append(pdu);
    const quint16 crc = crc16(out);
    if (m_order == CrcOrder::LowFirst) {
        out.append(char(crc & 0xFF));
        out.append(char(crc >> 8));
    } else {
        out.append(char(crc >> 8));
        out.append(char(crc & 0xFF));
    }
    return out;
}

QByteArray ModbusInstrument::corruptChecksum(QByteArray reply)
{
    // In RTU both CRC bytes are inverted; frames too short for either framing fall back to
    // inverting the last byte.
    if (reply.size() >= 2 && m_framing == Framing::Rtu) {
        reply[reply.size() - 1] = char(~quint8(reply.at(reply.size() - 1)));
        reply[reply.size() - 2] = char(~quint8(reply.at(reply.size() - 2)));
        return reply;
    }
    // Modbus TCP carries no checksum: its spoiled frame is one whose header
    // names another protocol.
    if (reply.size() >= 6 && m_framing == Framing::Tcp) {
        reply[3] = char(quint8(reply.at(3)) ^ 0x01);
        return reply;
    }
    return Instrument::corruptChecksum(reply);
}

int ModbusInstrument::frameStart(const QByteArray &reply) const
{
    // In a TCP reply offset 6 is the unit byte, so garbling positions skip the MBAP id, protocol
    // and length fields.
    return m_framing == Framing::Tcp && reply.size() > 6 ? 6 : 0;
}

QByteArray ModbusInstrument::exception(quint8 function, quint8 code)
{
    QByteArray out;
    // The request's function with its high bit set, then the code. Here 1 answers an unknown
    // function, 2 a range outside restrictTo(), and 3 a malformed or out-of-range count.
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}

QByteArray ModbusInstrument::handle(const QByteArray &pdu)
{
    // Takes the PDU without address, header or CRC and returns the response PDU; an empty result
    // means no reply at all.
    if (pdu.isEmpty())
        return {};
    const quint8 function = quint8(pdu.at(0));
    switch (function) {
    case 3:
    case 4: {
        if (pdu.size() < 5)
            return exception(function, 3);
        const quint16 start = be16(pdu, 1);
        const quint16 count = be16(pdu, 3);
        // At most 125 registers per read; a count of 0 or more than 125 is refused with code 3
        // before the range is checked.
        if (count == 0 || count > 125)
            return exception(function, 3);
        if (!m_registers.readable(start, count))
            return exception(function, 2);
        QByteArray out;
        out.append(char(function));
        out.append(char(count * 2));
        out.append(m_registers.bytes(start, count));
        return out;
    }
    case 6:
        if (pdu.size() < 5)
            return exception(function, 3);
        m_registers.set(be16(pdu, 1), be16(pdu, 3));
        // A single-register write answers with its own first five bytes: function, address and
        // value.
        return pdu.left(5);
    case 16: {
        if (pdu.size() < 6)
            return exception(function, 3);
        const quint16 start = be16(pdu, 1);
        const quint16 count = be16(pdu, 3);
        const int byteCount = quint8(pdu.at(5));
        // The byte count must be exactly two per register, and all of it present. A count of 2
        // needs byte count 4 and at least 10 PDU bytes; the answer echoes function, start and
        // count.
        if (byteCount != count * 2 || pdu.size() < 6 + byteCount)
            return exception(function, 3);
        m_registers.setBytes(start, pdu.mid(6, byteCount));
        return pdu.left(5);
    }
    default:
        return exception(function, 1);
    }
}

// --- SimHost ---------------------------------------------------------------------

SimHost::SimHost(std::shared_ptr<Instrument> instrument)
    : m_instrument(std::move(instrument))
    , m_timer(this)
{
    // flushDue()'s single-shot timer is re-armed for each next due item; precise timers keep
    // millisecond delays from being coarsened. The flood timer ticks every millisecond while a
    // flood runs.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SimHost::flushDue);
    m_floodTimer.setParent(this);
    m_floodTimer.setInterval(1);
    m_floodTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_floodTimer, &QTimer::timeout, this, &SimHost::floodTick);
}

SimHost::~SimHost()
{
    closePty();
    // Runs on the simulator thread (see ~Simulator). Cutting each socket's connections first keeps
    // its disconnected handler from touching m_clients while it is emptied.
    for (QTcpSocket *s : qAsConst(m_clients)) {
        s->disconnect(this);
        s->abort();
        delete s;
    }
    m_clients.clear();
    delete m_server;
}

QString SimHost::startPty()
{
    // A second call closes the previous pty and drops whatever was queued for it; on failure an
    // empty path is returned.
    closePty();
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return {};
    termios tio;
    if (tcgetattr(slave, &tio) == 0) {
        // Raw mode passes bytes unchanged, with no echo or line editing; the nonblocking master
        // lets readPty() and writeTo() return at once instead of stalling the thread.
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slave = slave; // held open, so the pty stays up while the driver reopens it
    m_notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimHost::readPty);
    greet(0);
    QMutexLocker lock(&mutex);
    ptyPath = QString::fromLocal8Bit(name);
    return ptyPath;
}

void SimHost::greet(int endpoint)
{
    QByteArray greeting;
    {
        QMutexLocker lock(&mutex);
        greeting = faults.greeting;
    }
    if (greeting.isEmpty())
        return;
    // Queued behind whatever is already due, and written at once when nothing is ahead of it.
    m_queue.append({qMax(monotonicNs(), m_lastDue), greeting, false, endpoint});
    flushDue();
}

void SimHost::closePty()
{
    // Drops the pty's partial request, held tail and queued output before its descriptors close.
    forget(0);
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimHost::readPty()
{
    char buf[4096];
    QByteArray got;
    // Reads until read() gives 0 or -1 (nothing more on the nonblocking master), then hands all of
    // it over as one batch.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        break;
    }
    if (!got.isEmpty())
        received_(0, got);
}

quint16 SimHost::startTcp()
{
    // The server is made once and reused for every later listen.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &SimHost::acceptClients);
    }
    if (!m_server->isListening()) {
        const quint16 port = tcpPort; // listen on the same port again after stopListening()
        // The holder is released just before listen(), so the same port is free to take again. If
        // it cannot be had, any free port is taken and tcpPort changes; with tcpPort still 0 the
        // first listen already picks any port.
        delete m_portHolder;
        m_portHolder = nullptr;
        if (!m_server->listen(QHostAddress::LocalHost, port) && !m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
    }
    QMutexLocker lock(&mutex);
    tcpPort = m_server->serverPort();
    return tcpPort;
}

void SimHost::stopListening()
{
    if (!m_server || !m_server->isListening())
        return;
    const quint16 port = m_server->serverPort();
    m_server->close();
    // The port stays bound, not listening, until startTcp() listens on it
    // again: a connection to it is refused as by an instrument that does not
    // listen, and no other test's server nor a connection's own local port
    // takes it meanwhile. (A connection whose system-chosen local port is the
    // very port it connects to reaches itself, and its open succeeds.)
    // SO_REUSEADDR lets the bind succeed beside this port's closed
    // connections in TIME_WAIT.
    m_portHolder = new QTcpSocket(this);
    // If the bind fails, the port is simply left unheld.
    if (!m_portHolder->bind(QHostAddress::LocalHost, port, QAbstractSocket::ShareAddress)) {
        delete m_portHolder;
        m_portHolder = nullptr;
    }
}

void SimHost::acceptClients()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // Ids count up from 1 and are never reused, so linkInUse()'s lastKey() is the newest
        // client. Without a parent, each socket is owned through m_clients and deleted here, not
        // with the server.
        const int id = m_nextClient++;
        socket->setParent(nullptr);
        m_clients.insert(id, socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, id, socket] { received_(id, socket->readAll()); });
        // A flood tops the socket up as soon as it has written some (flush()
        // may say so from inside a tick).
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (!m_floodBlock.isEmpty() && !m_inFloodTick)
                floodTick();
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] {
            // When the peer closes, its socket, pending bytes and queued output go; clientOpen
            // stays true only while another client remains.
            if (QTcpSocket *s = m_clients.take(id))
                s->deleteLater();
            forget(id);
            QMutexLocker lock(&mutex);
            clientOpen = !m_clients.isEmpty();
        });
        {
            QMutexLocker lock(&mutex);
            ++connections;
            clientOpen = true;
        }
        greet(id);
    }
}

void SimHost::received_(int endpoint, const QByteArray &bytes)
{
    // While switched off nothing is recorded, and nothing is answered.
    if (m_off)
        return; // nobody there to take them in
    {
        QMutexLocker lock(&mutex);
        // Every byte taken in counts here, even bytes that never make a whole request.
        received.append(bytes);
    }
    QByteArray &pending = m_pending[endpoint];
    pending.append(bytes);
    for (;;) {
        // Zero waits for more bytes, a negative length discards that many leading bytes and tries
        // again, and a positive one cuts off a request. With TextInstrument, "A\nB\nC" gives "A\n"
        // and "B\n" and leaves "C" pending.
        const int n = m_instrument->requestLength(pending);
        if (n == 0 || pending.isEmpty())
            break;
        if (n < 0) {
            pending.remove(0, -n);
            continue;
        }
        const QByteArray request = pending.left(n);
        pending.remove(0, n);
        handleRequest(endpoint, request);
        // Once dropLink() has run, forget() has removed this endpoint's entry and `pending` no
        // longer refers to it, so the loop must stop.
        if (!m_pending.contains(endpoint))
            break; // the link was dropped
    }
}

void SimHost::handleRequest(int endpoint, const QByteArray &request)
{
    // A request counts as arrived (requests(), waitForRequests()) once the
    // instrument has taken it in, before its reply goes out: a test that saw
    // it arrive also sees what it changed in the instrument, also after a
    // command nothing answers.
    const auto record = [this, &request] {
        QMutexLocker lock(&mutex);
        requests.append(request);
    };
    // The faults are copied once under the lock, so one request is handled with one consistent
    // set; the one-shot counts (ignoreNext, leadNext, spoilNext, garbleNext, straddleNext) are
    // counted down on the shared faults, not the copy.
    Faults f;
    bool ignore = false;
    int count;
    {
        QMutexLocker lock(&mutex);
        // This request's 1-based number among the recorded requests, restarted by clearRequests().
        // dropOnRequest 3 drops the link on the third, after recording it.
        count = requests.size() + 1;
        f = faults;
        if (faults.ignoreNext > 0) {
            --faults.ignoreNext;
            ignore = true;
        }
        // ignoreNext is used up even while a flood runs.
        ignore = ignore || floodOn; // a device streaming on the port answers nothing
    }
    if (f.dropOnRequest > 0 && f.dropOnRequest == count) {
        record();
        dropLink(false);
        return;
    }
    // The rest of a reply that straddles this request goes out now, whatever
    // this request gets: it was under way, so no reply delay holds it.
    const QByteArray tail = m_heldTails.take(endpoint);
    if (!tail.isEmpty()) {
        Faults underWay = f;
        underWay.replyDelayMs = 0;
        schedule(endpoint, tail, underWay);
    }
    bool lead = false;
    bool echo = false;
    if (!f.silent) {
        QMutexLocker lock(&mutex);
        if (faults.leadNext > 0 && !faults.lead.isEmpty()) {
            --faults.leadNext;
            lead = true;
        }
    }
    {
        QMutexLocker lock(&mutex);
        ++requestsSinceFaults;
        // echoEvery 3 echoes the 3rd, 6th and so on request since setFaults(); the echo is queued
        // first, ahead of the lead and the reply, unchunked and without delay but still at the
        // baud rate.
        echo = f.echoEvery > 0 && requestsSinceFaults % f.echoEvery == 0;
    }
    if (echo) {
        // The line hands the request back as it goes by, whatever the
        // instrument makes of it.
        Faults atOnce = f;
        atOnce.replyDelayMs = 0;
        atOnce.chunkSizes.clear();
        schedule(endpoint, request, atOnce);
    }
    // The lead goes out before the reply, only when not silent; leadWhole clears the baud rate, so
    // the lead is one write instead of byte by byte.
    if (lead) {
        Faults atOnce = f;
        atOnce.replyDelayMs = 0;
        atOnce.chunkSizes.clear();
        if (f.leadWhole)
            atOnce.baudRate = 0;
        schedule(endpoint, f.lead, atOnce);
    }
    // Nothing is answered, but an echo or held tail already queued above still goes out.
    if (f.silent || ignore) {
        record();
        return;
    }
    QByteArray reply = m_instrument->reply(request);
    record();
    if (reply.isEmpty())
        return;
    // The reply waits until the gap has passed after the previous reply's last byte, in whole ms
    // rounded up. That byte due in 2.5 ms with a 5 ms gap gives 7.5 ms, so 8 ms, unless
    // replyDelayMs is larger.
    if (f.replyGapMs > 0 && m_lastReplyDue > 0) {
        const qint64 earliest = m_lastReplyDue + qint64(f.replyGapMs) * 1000000;
        const qint64 delayMs = (earliest - monotonicNs() + 999999) / 1000000;
        f.replyDelayMs = int(qMax<qint64>(f.replyDelayMs, delayMs));
    }
    // badChecksum spoils every reply, spoilNext the next ones, and spoilEvery 4 the 4th, 8th and
    // so on non-empty reply since setFaults().
    bool spoil = f.badChecksum;
    bool garble = false;
    {
        QMutexLocker lock(&mutex);
        ++repliesSinceFaults;
        if (faults.spoilNext > 0) {
            --faults.spoilNext;
            spoil = true;
        }
        spoil = spoil || (f.spoilEvery > 0 && repliesSinceFaults % f.spoilEvery == 0);
        if (faults.garbleNext > 0) {
            --faults.garbleNext;
            garble = true;
        }
        garble = garble || (f.garbleEvery > 0 && repliesSinceFaults % f.garbleEvery == 0);
    }
    if (spoil)
        reply = m_instrument->corruptChecksum(reply);
    if (garble) {
        // The position counts from frameStart() and is clamped into the reply. In Modbus TCP, at 1
        // gives offset 7, the function byte.
        const int at = qBound(0, m_instrument->frameStart(reply) + f.garble.at, reply.size() - 1);
        switch (f.garble.kind) {
        case Faults::Garble::Flip:
            reply[at] = char(quint8(reply.at(at)) ^ f.garble.bits);
            break;
        case Faults::Garble::Lose:
            reply.remove(at, 1);
            break;
        case Faults::Garble::Double:
            reply.insert(at, reply.at(at));
            break;
        }
    }
    // The trailer is added after spoiling and garbling, so neither touches it, and a straddle's
    // head counts it.
    reply.append(f.trailer);
    bool straddle = false;
    {
        QMutexLocker lock(&mutex);
        if (faults.straddleNext > 0) {
            --faults.straddleNext;
            straddle = true;
        }
    }
    // Only the first straddleHead bytes go now. The rest waits in m_heldTails until the next
    // request on this endpoint, or until forget() drops it; with head 0 nothing goes, and
    // m_lastReplyDue stays as it was.
    if (straddle) {
        const int head = qBound(0, f.straddleHead, reply.size());
        m_heldTails.insert(endpoint, reply.mid(head));
        reply.truncate(head);
        if (reply.isEmpty())
            return;
    }
    // When this reply's last byte is due, for the next reply's replyGapMs.
    m_lastReplyDue = schedule(endpoint, reply, f);
}

qint64 SimHost::schedule(int endpoint, const QByteArray &reply, const Faults &f)
{
    const qint64 now = monotonicNs();
    // Never before m_lastDue, so bytes of different calls never interleave or overtake one
    // another.
    qint64 t = qMax(now + qint64(f.replyDelayMs) * 1000000, m_lastDue);
    // Ten bit times per byte (start, eight data, stop). At 9600 baud that is 10^10 / 9600 ≈
    // 1041666 ns, so a 12-byte reply takes about 12.5 ms to come out.
    const qint64 byteNs = f.baudRate > 0 ? 10000000000LL / f.baudRate : 0;
    const qint64 gapNs = qint64(f.chunkGapMs) * 1000000;

    QList<QByteArray> chunks;
    // Chunk sizes are taken in order, and the last is repeated: {3, 5} on 12 bytes gives 3, 5 and
    // 4.
    if (f.chunkSizes.isEmpty()) {
        chunks << reply;
    } else {
        int at = 0, k = 0;
        while (at < reply.size()) {
            const int size = qMax(1, f.chunkSizes.at(qMin(k, f.chunkSizes.size() - 1)));
            chunks << reply.mid(at, size);
            at += size;
            ++k;
        }
    }
    for (int c = 0; c < chunks.size(); ++c) {
        // chunkGapMs separates chunks; it is not added before the first.
        if (c > 0)
            t += gapNs;
        const QByteArray &chunk = chunks.at(c);
        if (byteNs > 0) {
            for (int i = 0; i < chunk.size(); ++i) {
                t += byteNs; // a byte is there once its stop bit has gone
                m_queue.append({t, chunk.mid(i, 1), false, endpoint});
            }
        } else {
            m_queue.append({t, chunk, false, endpoint});
        }
    }
    // The last item this call queued marks its end, so flushDue() notes lastReplyEnd as it writes
    // it.
    m_queue.last().replyEnd = true;
    m_lastDue = t;
    flushDue();
    return t;
}

void SimHost::flushDue()
{
    while (!m_queue.isEmpty()) {
        const qint64 now = monotonicNs();
        Out &next = m_queue.first();
        if (next.due > now) {
            // The timer is set for the first item not yet due, rounded up to whole ms (1.2 ms
            // gives 2), so it never fires early; items always go in queue order.
            m_timer.start(int((next.due - now + 999999) / 1000000));
            return;
        }
        if (next.replyEnd) {
            // Noted before the reply's last byte goes out: whoever has read
            // the whole reply finds its time, however late this thread runs
            // after the write.
            QMutexLocker lock(&mutex);
            lastReplyEnd = monotonicNs();
            lastReplyEndWall = QDateTime::currentMSecsSinceEpoch();
        }
        int written = 0;
        if (!writeTo(next.endpoint, next.bytes, written)) {
            m_queue.removeFirst(); // endpoint gone
            continue;
        }
        // The unwritten rest stays at the head of the queue, so nothing behind it overtakes it.
        if (written < next.bytes.size()) {
            next.bytes.remove(0, written);
            m_timer.start(1); // the pty is full: try again shortly
            return;
        }
        m_queue.removeFirst();
    }
}

bool SimHost::writeTo(int endpoint, const QByteArray &bytes, int &written)
{
    // False only when the endpoint has no open pty or client. The pty counts what write() took, 0
    // when it is full; a socket takes all bytes into its buffer, so they count as written whole.
    written = 0;
    if (endpoint == 0) {
        if (m_master < 0)
            return false;
        const ssize_t n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
        written = n > 0 ? int(n) : 0;
    } else {
        QTcpSocket *socket = m_clients.value(endpoint);
        if (!socket)
            return false;
        socket->write(bytes);
        socket->flush();
        written = bytes.size();
    }
    QMutexLocker lock(&mutex);
    sent += written;
    return true;
}

int SimHost::linkInUse() const
{
    // The pty wins over TCP; among clients lastKey() is the highest id, the newest one.
    return m_master >= 0 ? 0 : (m_clients.isEmpty() ? -1 : m_clients.lastKey());
}

void SimHost::faultsChanged()
{
    // Runs queued after setFaults(). An empty flood pattern stops a running flood; otherwise a
    // flood restarts from the pattern's start with nothing counted yet, even if one was running.
    QByteArray pattern;
    {
        QMutexLocker lock(&mutex);
        pattern = faults.flood;
    }
    if (pattern.isEmpty()) {
        endFlood();
        return;
    }
    // Slices of up to 64 KiB are written from the pattern repeated, starting
    // anywhere in its first copy.
    constexpr int Slice = 64 * 1024;
    // With a 3-byte pattern: (65536 + 2) / 3 + 1 = 21847 copies, 65541 bytes, so a slice of up to
    // 65538 bytes from any offset below 3 stays inside the block.
    m_floodBlock = pattern.repeated((Slice + pattern.size() - 1) / pattern.size() + 1);
    m_floodPatternSize = pattern.size();
    m_floodOffset = 0;
    m_floodStart = monotonicNs();
    m_floodSent = 0;
    {
        QMutexLocker lock(&mutex);
        floodOn = true;
    }
    m_floodTimer.start();
    // The first tick runs at once, without waiting for the timer.
    floodTick();
}

void SimHost::endFlood()
{
    m_floodTimer.stop();
    // An empty block also stops the sockets' bytesWritten handlers from ticking again.
    m_floodBlock.clear();
    QMutexLocker lock(&mutex);
    floodOn = false;
}

void SimHost::floodTick()
{
    // The faults are read afresh each tick, so clearing the flood or reaching floodBytes ends it.
    // With no link open, a tick writes nothing and the timer keeps trying, so the flood begins
    // once a link appears.
    Faults f;
    {
        QMutexLocker lock(&mutex);
        f = faults;
    }
    if (m_floodBlock.isEmpty() || f.flood.isEmpty() || (f.floodBytes >= 0 && m_floodSent >= f.floodBytes)) {
        endFlood();
        return;
    }
    const int endpoint = linkInUse();
    if (endpoint < 0)
        return;
    // What the rate allows by now, what is left of the flood, and (TCP) what
    // the socket's buffer takes without growing past 1 MiB.
    constexpr qint64 Unlimited = std::numeric_limits<qint64>::max();
    // Elapsed µs × floodRate / 10^6 is what floodRate bytes per second allows by now, less what
    // was sent. At 2 ms and 100000 that is 200 − sent; a budget of 0 or less writes nothing.
    qint64 budget = f.floodRate > 0 ? (monotonicNs() - m_floodStart) / 1000 * f.floodRate / 1000000 - m_floodSent
                                    : Unlimited;
    if (f.floodBytes >= 0)
        budget = qMin(budget, f.floodBytes - m_floodSent);
    if (endpoint > 0) {
        QTcpSocket *socket = m_clients.value(endpoint);
        // Tops the socket up to at most 1 MiB waiting: with 900 KiB still waiting, 124 KiB more
        // may go.
        budget = qMin(budget, qMax<qint64>(0, (1 << 20) - socket->bytesToWrite()));
    }
    const int slice = m_floodBlock.size() - m_floodPatternSize;
    // Keeps the bytesWritten handler from re-entering floodTick() when flush() inside writeTo()
    // emits it.
    m_inFloodTick = true;
    while (budget > 0) {
        const int n = int(qMin<qint64>(budget, slice));
        int written = 0;
        if (!writeTo(endpoint, QByteArray::fromRawData(m_floodBlock.constData() + m_floodOffset, n), written)
            || written <= 0)
            break;
        m_floodSent += written;
        budget -= written;
        // The offset stays below the pattern size, so the next slice continues the pattern and
        // still fits inside the block.
        m_floodOffset = int((m_floodOffset + written) % m_floodPatternSize);
        {
            QMutexLocker lock(&mutex);
            flooded += written;
        }
        if (written < n)
            break; // the pty is full
    }
    m_inFloodTick = false;
    if (f.floodBytes >= 0 && m_floodSent >= f.floodBytes)
        endFlood();
}

void SimHost::forget(int endpoint)
{
    // Drops the endpoint's partial request, held tail and queued output.
    m_pending.remove(endpoint);
    m_heldTails.remove(endpoint);
    for (int i = m_queue.size() - 1; i >= 0; --i)
        if (m_queue.at(i).endpoint == endpoint)
            m_queue.removeAt(i);
    // m_lastDue is reset only when the queue empties, so the next reply does not wait behind the
    // due times of discarded bytes.
    if (m_queue.isEmpty())
        m_lastDue = 0;
}

void SimHost::dropLink(bool reset)
{
    // reset picks an abort over an orderly close for the TCP clients.
    closePty();
    dropClients(reset);
}

void SimHost::switchOff()
{
    // Received bytes are lost while off. The server stops listening, but its port stays held, so
    // connections are refused; the pty stays open, but its queued output is dropped.
    m_off = true;
    // Noted before stopListening() changes isListening().
    m_listenAgain = m_server && m_server->isListening();
    dropClients(false);
    stopListening();
    forget(0);
}

void SimHost::switchOn()
{
    // The instrument is power-cycled before bytes are taken in again; listening resumes, on the
    // same port, only if it was on at switchOff().
    m_instrument->powerCycle();
    m_off = false;
    if (m_listenAgain)
        startTcp();
    m_listenAgain = false;
}

void SimHost::takeUpConnections()
{
    if (!m_server || !m_server->isListening())
        return;
    bool timedOut = false;
    // A zero timeout only polls, so the loop ends once no completed connection is left;
    // acceptClients() then takes them all up and greets each.
    while (m_server->waitForNewConnection(0, &timedOut) && !timedOut) {
    }
    acceptClients();
}

void SimHost::dropClients(bool reset)
{
    takeUpConnections(); // they are dropped too
    // The map is copied and emptied first, and each socket's connections to this are cut, so no
    // disconnected handler changes m_clients during the walk; the sockets are deleted later by the
    // event loop.
    const auto clients = m_clients;
    m_clients.clear();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        forget(it.key());
        it.value()->disconnect(this);
        if (reset)
            it.value()->abort();
        else
            it.value()->disconnectFromHost();
        it.value()->deleteLater();
    }
    QMutexLocker lock(&mutex);
    clientOpen = false;
}

void SimHost::inject(const QByteArray &bytes)
{
    // The peer may have connected and gone on to what it does next while
    // this thread was busy or not yet scheduled: the bytes are for that
    // connection, not lost for want of one.
    takeUpConnections();
    // Queued behind what is already due, so injected bytes never cut into a reply under way; with
    // no link open they are dropped.
    const int endpoint = linkInUse();
    if (endpoint < 0)
        return;
    m_queue.append({qMax(monotonicNs(), m_lastDue), bytes, false, endpoint});
    flushDue();
}

// --- Simulator -------------------------------------------------------------------

Simulator::Simulator(std::shared_ptr<Instrument> instrument)
    : m_instrument(std::move(instrument))
{
    // moveToThread takes the host's child timers along, so its timers, notifier and sockets all
    // live on m_thread.
    m_host = new SimHost(m_instrument);
    m_host->moveToThread(&m_thread);
    m_thread.start();
}

Simulator::~Simulator()
{
    SimHost *host = m_host;
    // The host is deleted on its own thread, and the caller waits for that; only then is the
    // thread ended.
    QMetaObject::invokeMethod(host, [host] { delete host; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString Simulator::startPty()
{
    QString path;
    // The blocking call waits for the host's thread, which keeps the by-reference captures valid;
    // made from the simulator thread itself it would deadlock.
    QMetaObject::invokeMethod(m_host, [&] { path = m_host->startPty(); }, Qt::BlockingQueuedConnection);
    return path;
}

quint16 Simulator::startTcp()
{
    quint16 port = 0;
    QMetaObject::invokeMethod(m_host, [&] { port = m_host->startTcp(); }, Qt::BlockingQueuedConnection);
    return port;
}

QString Simulator::ptyPath() const
{
    // Read under the host's mutex, with no call across threads.
    QMutexLocker lock(&m_host->mutex);
    return m_host->ptyPath;
}

quint16 Simulator::tcpPort() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->tcpPort;
}

void Simulator::setFaults(const Faults &faults)
{
    {
        QMutexLocker lock(&m_host->mutex);
        m_host->faults = faults;
        // The counters restart, so echoEvery, spoilEvery and garbleEvery count from this call.
        m_host->repliesSinceFaults = 0;
        m_host->requestsSinceFaults = 0;
        // Set at once, so a request that comes before faultsChanged() runs already gets no reply.
        if (!faults.flood.isEmpty())
            m_host->floodOn = true; // no reply from now on; a flood that ends says so itself
    }
    // Queued: faults may be set from an instrument's handler, on the simulator's thread.
    QMetaObject::invokeMethod(m_host, [host = m_host] { host->faultsChanged(); }, Qt::QueuedConnection);
}

qint64 Simulator::floodedBytes() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->flooded;
}

bool Simulator::flooding() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->floodOn;
}

qint64 Simulator::bytesSent() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->sent;
}

Faults Simulator::faults() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->faults;
}

QList<QByteArray> Simulator::requests() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->requests;
}

int Simulator::requestCount() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->requests.size();
}

QByteArray Simulator::received() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->received;
}

void Simulator::clearRequests()
{
    QMutexLocker lock(&m_host->mutex);
    m_host->requests.clear();
    m_host->received.clear();
}

bool Simulator::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Counts requests since the last clearRequests(); the calling thread's events keep being
    // processed meanwhile, so a GUI under test keeps running.
    while (requestCount() < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Simulator::dropLink(bool reset)
{
    // Returns only after the host has dropped the link.
    QMetaObject::invokeMethod(m_host, [&] { m_host->dropLink(reset); }, Qt::BlockingQueuedConnection);
}

void Simulator::stopListening()
{
    QMetaObject::invokeMethod(m_host, [&] { m_host->stopListening(); }, Qt::BlockingQueuedConnection);
}

void Simulator::switchOff()
{
    QMetaObject::invokeMethod(m_host, [&] { m_host->switchOff(); }, Qt::BlockingQueuedConnection);
}

void Simulator::switchOn()
{
    QMetaObject::invokeMethod(m_host, [&] { m_host->switchOn(); }, Qt::BlockingQueuedConnection);
}

void Simulator::inject(const QByteArray &bytes)
{
    QMetaObject::invokeMethod(m_host, [&] { m_host->inject(bytes); }, Qt::BlockingQueuedConnection);
}

qint64 Simulator::lastReplyEndNs() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->lastReplyEnd;
}

qint64 Simulator::lastReplyEndWallMs() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->lastReplyEndWall;
}

int Simulator::connectionCount() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->connections;
}

bool Simulator::clientConnected() const
{
    QMutexLocker lock(&m_host->mutex);
    return m_host->clientOpen;
}

// --- by hand ---------------------------------------------------------------------

int serveByHand(Simulator &sim, const QString &title, const std::function<QString(const QByteArray &)> &show)
{
    // Starts both links, prints where to reach them, and runs the application's event loop until
    // SIGINT or SIGTERM quits it; returns exec()'s code.
    const quint16 port = sim.startTcp();
    const QString pty = sim.startPty();
    QTextStream out(stdout);
    out << title << "\n  TCP: 127.0.0.1 port " << port << "\n  serial: " << pty << "\n"
        << "Ctrl-C ends it; every request is printed.\n";
    out.flush();

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    int shown = 0;
    QTimer poll;
    // Every 100 ms, prints through `show` each request recorded since the last poll; `shown` is
    // the index of the next one to print.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QByteArray> requests = sim.requests();
        for (; shown < requests.size(); ++shown)
            out << "  <- " << show(requests.at(shown)) << "\n";
        out.flush();
    });
    poll.start(100);
    return QCoreApplication::exec();
}

bool helpAsked(const QStringList &arguments, const QString &usage)
{
    // True, after printing the usage, when "--help" or "-h" is among the arguments.
    if (!arguments.contains(QLatin1String("--help")) && !arguments.contains(QLatin1String("-h")))
        return false;
    QTextStream(stdout) << usage;
    return true;
}

int refuse(const QString &message, const QString &usage)
{
    // Prints the message and the usage to stderr and returns 2, for use as the exit status.
    QTextStream(stderr) << message << "\n\n" << usage;
    return 2;
}

} // namespace Sim
