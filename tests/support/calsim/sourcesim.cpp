/*
 * Simulated calibration sources for tests. A dry well and a bath answer text commands, and a
 * loopback TCP listener with a full accept queue makes connection attempts hang until it is
 * released. Source::reply records each request, stripped of its line end, with a monotonic
 * timestamp and then passes it to TextInstrument::reply. That call reaches the handler each source
 * installs with setHandler in its constructor. Each handler parses its own dialect and reads or
 * changes m_model. Settings that tests read back sit under m_lock, and the arrival log under
 * m_arrivalLock.
 */
#include "sourcesim.h"

#include <QMutexLocker>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace CalSim {

namespace {

// Every reply that carries text ends in CR LF.
QByteArray line(const QByteArray &text)
{
    return text + "\r\n";
}

// Fixed-point text, e.g. fixed(25, 2) gives "25.00".
QByteArray fixed(double value, int decimals)
{
    return QByteArray::number(value, 'f', decimals);
}

// The request without its line end.
QByteArray command(const QByteArray &request)
{
    // Strips any run of trailing CR and LF, so "t\r\n" and "t\n" both become "t". Other trailing
    // blanks stay, so "t " matches no command.
    QByteArray text = request;
    while (text.endsWith('\n') || text.endsWith('\r'))
        text.chop(1);
    return text;
}

} // namespace

// --- both sources ----------------------------------------------------------------

QByteArray Source::reply(const QByteArray &request)
{
    {
        // The timestamp is taken before the reply is built, so it marks when the request arrived.
        QMutexLocker lock(&m_arrivalLock);
        m_arrivals.append({command(request), Sim::monotonicNs()});
    }
    return TextInstrument::reply(request);
}

QList<Source::Arrival> Source::arrivals() const
{
    // Returns a copy made under the lock, so callers can read it while requests keep arriving.
    QMutexLocker lock(&m_arrivalLock);
    return m_arrivals;
}

// --- dry well ----------------------------------------------------------------

DryWell::DryWell() : m_identity("NORVALE-ELEC,NVKA-1,2204518,1.02")
{
    // The handler captures this, so it must not be called after the source is destroyed.
    setHandler([this](const QByteArray &request) { return answerDialect(command(request)); });
}

void DryWell::setIdentity(const QByteArray &identity)
{
    QMutexLocker lock(&m_lock);
    m_identity = identity;
}

void DryWell::setReferenceOffset(double offset)
{
    QMutexLocker lock(&m_lock);
    m_referenceOffset = offset;
}

bool DryWell::outputOn() const
{
    QMutexLocker lock(&m_lock);
    return m_outputOn;
}

QByteArray DryWell::unit() const
{
    QMutexLocker lock(&m_lock);
    return m_unit;
}

QByteArray DryWell::answerDialect(const QByteArray &text)
{
    // Commands are matched exactly. Unknown commands and all setters get an empty reply.
    if (text == "*IDN?") {
        QMutexLocker lock(&m_lock);
        return line(m_identity);
    }
    if (text == "OUTP:STAT 1") {
        QMutexLocker lock(&m_lock);
        m_outputOn = true;
        return {};
    }
    if (text.startsWith("u ")) {
        QMutexLocker lock(&m_lock);
        m_unit = text.mid(2);
        return {};
    }
    // A value that fails to parse is ignored without any reply.
    if (text.startsWith("s ")) {
        bool ok = false;
        const double value = text.mid(2).toDouble(&ok);
        if (ok)
            m_model.setSetpoint(value);
        return {};
    }
    if (text == "s")
        return line(fixed(m_model.setpoint(), 2));
    if (text == "t")
        return line(fixed(m_model.reading(), 3));
    // Unlike "t", this adds the reference offset and gives four decimals: a reading of 100 with
    // offset 0.05 gives "100.0500".
    if (text == "READ?") {
        double offset = 0;
        {
            QMutexLocker lock(&m_lock);
            offset = m_referenceOffset;
        }
        return line(fixed(m_model.reading() + offset, 4));
    }
    if (text == "SOUR1:STAB:TEST?")
        return line(m_model.stable() ? "1" : "0");
    return {};
}

// --- bath ------------------------------------------------------------------------

Bath::Bath() : m_serial("NVLB2-0456")
{
    setHandler([this](const QByteArray &request) { return answerDialect(command(request)); });
}

void Bath::setSerialNumber(const QByteArray &serial)
{
    QMutexLocker lock(&m_lock);
    m_serial = serial;
}

QStringList Bath::settings() const
{
    QMutexLocker lock(&m_lock);
    return m_settings;
}

QByteArray Bath::answerDialect(const QByteArray &text)
{
    if (text == "sn") {
        QMutexLocker lock(&m_lock);
        return line("sn:" + m_serial);
    }
    if (text.startsWith("s=")) {
        bool ok = false;
        const double value = text.mid(2).toDouble(&ok);
        if (ok)
            m_model.setSetpoint(value);
        return {};
    }
    // Replies carry a prefix and a unit, e.g. "set: 25.00 C".
    if (text == "s")
        return line("set: " + fixed(m_model.setpoint(), 2) + " C");
    if (text == "r")
        return line("r: " + fixed(m_model.reading(), 3) + " C");
    if (text == "st")
        return line(m_model.stable() ? "st:1" : "st:0");
    // Any other text containing '=' is logged as a setting. "s=" returned above, even with a bad
    // number, so setpoints never land here.
    if (text.contains('=')) {
        QMutexLocker lock(&m_lock);
        m_settings << QString::fromLatin1(text);
    }
    return {};
}

// --- stalled listener ---------------------------------------------------------------

struct StalledListener::Acceptor {
    // The thread polls stop. accepted holds descriptors kept open and is guarded by lock, because
    // stillOpen() and accepted() read it from the test's thread.
    std::atomic<bool> stop{false};
    std::thread thread;
    mutable QMutex lock;
    std::vector<int> accepted;
};

StalledListener::StalledListener()
{
    // The address has port 0, so the system picks a free port; getsockname reads it back.
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(m_listener, 0); // room for one waiting connection
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    // This one fills the queue; later attempts hang.
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
}

// The thread is joined before the accepted sockets are closed, so it cannot add one while they are
// being closed. The 20 ms poll bounds the wait.
StalledListener::~StalledListener()
{
    if (m_acceptor) {
        m_acceptor->stop = true;
        m_acceptor->thread.join();
        for (int fd : m_acceptor->accepted)
            ::close(fd);
        delete m_acceptor;
    }
    ::close(m_filler);
    ::close(m_listener);
}

void StalledListener::release()
{
    // A second call does nothing; the thread already running keeps accepting.
    if (m_acceptor)
        return;
    m_acceptor = new Acceptor;
    // The thread gets the raw pointer and descriptor rather than this. Both stay valid until the
    // destructor has joined it.
    Acceptor *acceptor = m_acceptor;
    const int listener = m_listener;
    acceptor->thread = std::thread([acceptor, listener] {
        bool fillerTaken = false;
        while (!acceptor->stop) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            // The filler was queued before any later attempt, so the first accepted connection is
            // taken to be it and closed.
            if (!fillerTaken) {
                fillerTaken = true; // the connection that filled the queue came first
                ::close(fd);
                continue;
            }
            QMutexLocker lock(&acceptor->lock);
            acceptor->accepted.push_back(fd);
        }
    });
}

// Gives 0 before release(), when nothing has been accepted yet.
int StalledListener::accepted() const
{
    if (!m_acceptor)
        return 0;
    QMutexLocker lock(&m_acceptor->lock);
    return int(m_acceptor->accepted.size());
}

int StalledListener::stillOpen() const
{
    if (!m_acceptor)
        return 0;
    QMutexLocker lock(&m_acceptor->lock);
    int open = 0;
    for (int fd : m_acceptor->accepted) {
        pollfd p{fd, POLLIN, 0};
        char c;
        // A connection counts as closed only when it is readable and a peek returns 0, meaning end
        // of stream. Pending data, nothing to read, or a peek error all count as open.
        const bool closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
        if (!closed)
            ++open;
    }
    return open;
}

} // namespace CalSim
