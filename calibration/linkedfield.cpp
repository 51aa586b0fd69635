/*
 * Carries line-based text commands to a temperature source over a serial port or TCP, split
 * between blocking worker-side calls and slots that own the port. The worker side emits Open,
 * Write and Close signals and then waits under m_lock for counters that the slots advance: open
 * tickets (m_nextTicket, m_requested, m_ended, m_abandoned) and write counts (m_writesAsked,
 * m_writesHandled). Received bytes are cut into lines in m_replyQueue, and readReply takes them
 * from there. When a reply does not come in time, m_replyOwed is set, so that the next command
 * first drains the late lines.
 */
#include "linkedfield.h"

#include "calibration/caltiming.h"
#include "store/delay.h"
#include "store/netaddress.h"
#include "store/utilities.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

// Received text that never ends a line, and lines nobody reads, are bounded.
constexpr int kMaxPendingBytes = 64 * 1024;
// Beyond this many unread lines, the oldest is dropped.
constexpr int kMaxQueuedLines = 256;

} // namespace

// Entries already in ports are sorted together with the new ones.
bool calibrationSerialPorts(QStringList &ports)
{
    const auto available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append(info.portName());
    std::sort(ports.begin(), ports.end());
    return true;
}

LinkedField::LinkedField(const QStringList &commTypes, const QStringList &models, LimitsTable limits,
                         bool networkAllowed)
    : m_commTypes(commTypes), m_models(models), m_limits(limits), m_networkAllowed(networkAllowed)
{
    // Common time base: Write_slots stamps writes with it and sendCommand measures its pause
    // against it.
    m_clock.start();
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    // A connect that runs out of time is treated like a socket error.
    connect(m_connectTimer, &QTimer::timeout, this, &LinkedField::tcpFailed);

    // These use Qt's automatic connection type: emitted from a worker thread, the slot is queued
    // to this object's thread; emitted on that thread, it runs at once.
    connect(this, &LinkedField::Open_signals, this, &LinkedField::Open_slots);
    connect(this, &LinkedField::Write_signals, this, &LinkedField::Write_slots);
    connect(this, &LinkedField::Close_signals, this, &LinkedField::Close_slots);
}

LinkedField::~LinkedField()
{
    releaseLink();
}

// --- worker side ----------------------------------------------------------------

bool LinkedField::listPorts(QStringList &ports)
{
    return calibrationSerialPorts(ports);
}

bool LinkedField::isOpen()
{
    // Set only by endAttempt; cleared by close and by releaseLink.
    return connected.load();
}

QStringList LinkedField::modelList()
{
    return m_models;
}

QStringList LinkedField::commTypeList()
{
    return m_commTypes;
}

void LinkedField::stabilityBand(QString model, QString &band)
{
    band = m_limits(model).band;
}

void LinkedField::temperatureRange(QString model, QString &minimum, QString &maximum)
{
    const SourceProtocol::ModelLimits limits = m_limits(model);
    minimum = limits.minimum;
    maximum = limits.maximum;
}

bool LinkedField::openLink(const QString &commType, const QString &address, const QString &baudOrPort)
{
    // An open while a link is up fails without touching that link.
    if (connected.load())
        return false;
    const QDeadlineTimer deadline(Timing::ms(Timing::FieldOpenWait));
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_lock);
        // The ticket is taken and queued under one lock, so the queue order matches the ticket
        // order that Open_slots pops.
        ticket = ++m_nextTicket;
        m_requested.push_back({ticket, deadline});
    }
    emit Open_signals(commType, address, baudOrPort.toInt());

    const qint64 step = Timing::ms(Timing::FieldOpenPoll);
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            // The attempt has ended, opened or not; connected tells which.
            if (m_ended >= ticket)
                return connected.load();
            if (deadline.hasExpired()) {
                // From here on this attempt cannot open the link, however
                // late its connection comes.
                m_abandoned = std::max(m_abandoned, ticket);
                break;
            }
        }
        // Sleeps the smaller of the poll step and the time left, at least 1 ms.
        delayMs(quint32(std::max<qint64>(1, std::min(step, deadline.remainingTime()))));
    }
    // Queued after the abandoned Open_signals, so it runs after that attempt is handled and
    // releases any link left over.
    emit Close_signals();
    return false;
}

bool LinkedField::close()
{
    // exchange makes a second close, or a close without a link, return false. Worker calls fail
    // from here on, even before the slot releases the link.
    if (!connected.exchange(false))
        return false;
    emit Close_signals();
    return true;
}

bool LinkedField::sendCommand(QString command)
{
    if (!connected.load())
        return false;
    // A reply left over from an earlier command is drained before this one is sent.
    awaitOwedReply();
    quint64 ticket = 0;
    {
        QMutexLocker lock(&m_lock);
        // Stale text is cleared here and again in Write_slots, so nothing received earlier answers
        // this command.
        m_pending.clear();
        m_replyQueue.clear();
        ticket = ++m_writesAsked;
    }
    emit Write_signals(command + QStringLiteral("\r\n"));
    const qint64 writtenNs = awaitWrite(ticket);
    // The pause counts from when the write went out. The rest is rounded up to whole milliseconds:
    // 2,000,001 ns left gives a 3 ms delay.
    const qint64 pauseEndNs = writtenNs + Timing::ms(Timing::FieldCommandPause) * 1000000;
    const qint64 leftNs = pauseEndNs - m_clock.nsecsElapsed();
    if (leftNs > 0)
        delayMs(quint32((leftNs + 999999) / 1000000));
    // True even when the write was not confirmed in time; only a missing link fails.
    return true;
}

qint64 LinkedField::awaitWrite(quint64 ticket)
{
    const QDeadlineTimer deadline(Timing::ms(Timing::FieldWriteWait));
    QMutexLocker lock(&m_lock);
    // The loop covers spurious wakeups; several writes may be counted before this waiter wakes.
    while (m_writesHandled < ticket) {
        if (!m_writeHandled.wait(&m_lock, deadline)) {
            qWarning().noquote() << QStringLiteral("温度源命令等待写出超时，暂停从现在算起");
            return m_clock.nsecsElapsed();
        }
    }
    return m_lastWriteNs;
}

bool LinkedField::readReply(QString &reply)
{
    reply.clear();
    if (!connected.load())
        return false;
    delayMs(quint32(Timing::ms(Timing::FieldReplyFirstWait)));
    const QStringList lines = takeLines();
    QMutexLocker lock(&m_lock);
    // Owed only when nothing came and the link is still up; clearReceived resets it for a new
    // link.
    m_replyOwed = lines.isEmpty() && connected.load();
    if (lines.isEmpty())
        return false;
    // Of several lines, only the last is the reply.
    reply = lines.last();
    return true;
}

void LinkedField::awaitOwedReply()
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_replyOwed)
            return;
        m_replyOwed = false;
    }
    // Waits up to FieldReplyWait for the late lines, then discards them.
    const QStringList late = takeLines();
    if (!late.isEmpty())
        qDebug().noquote() << QStringLiteral("丢弃迟到的回复：") + late.join(QLatin1Char(' '));
}

QStringList LinkedField::takeLines()
{
    const qint64 step = Timing::ms(Timing::FieldReplyPoll);
    const qint64 limit = Timing::ms(Timing::FieldReplyWait);
    QElapsedTimer waited;
    waited.start();
    // Polls every FieldReplyPoll until lines are present and every write has gone out; gives an
    // empty list when the link is gone or FieldReplyWait has passed.
    for (;;) {
        {
            QMutexLocker lock(&m_lock);
            // Until the last command has gone out, what arrives belongs to an
            // earlier one.
            if (m_writesHandled >= m_writesAsked && !m_replyQueue.isEmpty()) {
                QStringList lines;
                lines.swap(m_replyQueue);
                return lines;
            }
        }
        if (!connected.load() || waited.elapsed() >= limit)
            return {};
        delayMs(quint32(step));
    }
}

bool LinkedField::query(const QString &command, QString &reply)
{
    return sendCommand(command) && readReply(reply);
}

// A failed send stops at once; a missing or rejected reply sends the command again, up to tries
// times.
bool LinkedField::askUntil(const QString &command, const std::function<bool(const QString &)> &accept, int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (!sendCommand(command))
            return false;
        QString reply;
        if (readReply(reply) && accept(reply))
            return true;
    }
    return false;
}

void LinkedField::clearReceived()
{
    QMutexLocker lock(&m_lock);
    m_pending.clear();
    m_replyQueue.clear();
    m_replyOwed = false; // a new link owes nothing
}

// --- GUI thread side ----------------------------------------------------------------

void LinkedField::Open_slots(QString commType, QString address, int baudOrPort)
{
    Attempt attempt;
    {
        QMutexLocker lock(&m_lock);
        if (m_requested.empty()) {
            // Called directly rather than through open(): nobody waits for it.
            attempt = {++m_nextTicket, QDeadlineTimer(Timing::ms(Timing::FieldOpenWait))};
        } else {
            attempt = m_requested.front();
            m_requested.pop_front();
        }
        // Its worker has given up: the attempt is marked ended, and any current link is left as it
        // is.
        if (attempt.ticket <= m_abandoned) {
            m_ended = std::max(m_ended, attempt.ticket);
            return;
        }
    }
    // Any earlier link and its received text go before a new link is opened.
    releaseLink();
    clearReceived();

    // Without network support, the serial port is opened whatever the type; with it, an unknown
    // type fails the attempt.
    if (m_networkAllowed && commType == CommType::network())
        connectTcp(attempt.ticket, address, baudOrPort, attempt.deadline);
    else if (!m_networkAllowed || commType == CommType::serial())
        openSerial(attempt.ticket, address, baudOrPort);
    else
        endAttempt(attempt.ticket, false);
}

// m_ended rises for both outcomes. connected is set only for an open that was not abandoned; on
// false the caller releases what it opened.
bool LinkedField::endAttempt(quint64 ticket, bool opened)
{
    QMutexLocker lock(&m_lock);
    m_ended = std::max(m_ended, ticket);
    if (!opened || ticket <= m_abandoned)
        return false;
    connected.store(true);
    return true;
}

void LinkedField::openSerial(quint64 ticket, const QString &portName, int baudRate)
{
    auto *port = new QSerialPort(this);
    port->setPortName(portName);
    // A baud rate of zero or below fails before the port is opened.
    if (baudRate <= 0 || !port->open(QIODevice::ReadWrite)) {
        delete port;
        endAttempt(ticket, false);
        return;
    }
    const bool settled = port->setBaudRate(baudRate, QSerialPort::AllDirections)
                         && port->setDataBits(QSerialPort::Data8) && port->setFlowControl(QSerialPort::NoFlowControl)
                         && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop);
    if (!settled) {
        port->close();
        delete port;
        endAttempt(ticket, false);
        return;
    }
    serialPort = port;
    // The transport is set before endAttempt, so a write that follows connected finds it.
    transport.store(Serial);
    connect(port, &QSerialPort::readyRead, this, &LinkedField::SerialReadData_slots);
    connect(port, &QSerialPort::errorOccurred, this, &LinkedField::serialError);
    if (!endAttempt(ticket, true))
        releaseLink();
}

void LinkedField::connectTcp(quint64 ticket, const QString &address, int port, const QDeadlineTimer &deadline)
{
    // An IPv4 address only: nothing is looked up.
    const std::optional<quint32> ip = NetAddress::parseIpv4(address);
    // With the deadline already passed, the worker has given up or is about to.
    if (!ip || port <= 0 || port > 65535 || deadline.hasExpired()) {
        endAttempt(ticket, false);
        return;
    }
    auto *socket = new QTcpSocket(this);
    tcpSocket = socket;
    // Nonzero while connecting; tcpFailed reads it to tell a connect failure from a drop.
    m_connecting = ticket;
    connect(socket, &QTcpSocket::connected, this, &LinkedField::tcpConnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &LinkedField::tcpFailed);
    connect(socket, &QTcpSocket::disconnected, this, &LinkedField::linkDropped);
    connect(socket, &QTcpSocket::readyRead, this, &LinkedField::NetReadData_slots);
    // The timer gets the time left on the worker's deadline, not a fresh wait.
    m_connectTimer->start(int(std::max<qint64>(0, deadline.remainingTime())));
    socket->connectToHost(QHostAddress(*ip), quint16(port), QIODevice::ReadWrite);
}

void LinkedField::tcpConnected()
{
    m_connectTimer->stop();
    const quint64 ticket = m_connecting;
    // Cleared so that later socket errors count as drops.
    m_connecting = 0;
    transport.store(Tcp);
    if (!endAttempt(ticket, true))
        releaseLink();
}

void LinkedField::tcpFailed()
{
    // A connect that failed or ran out of time; once connected, an error
    // means the link is gone.
    if (m_connecting == 0) {
        linkDropped();
        return;
    }
    // releaseLink sees m_connecting and ends the attempt as failed.
    releaseLink();
}

void LinkedField::serialError(QSerialPort::SerialPortError error)
{
    // An adapter unplugged or a device that hung up.
    if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
        linkDropped();
}

void LinkedField::linkDropped()
{
    // A second drop signal after the link was released does nothing.
    if (!serialPort && !tcpSocket)
        return;
    // What was received before the drop stays readable.
    releaseLink();
}

void LinkedField::Write_slots(QString Data)
{
    {
        // Whatever came before this write is no answer to it.
        QMutexLocker lock(&m_lock);
        m_pending.clear();
        m_replyQueue.clear();
    }
    // Without a link, the write is skipped but still counted, so the worker does not wait out
    // FieldWriteWait.
    if (connected.load()) {
        // Written out now, not on a later pass of the event loop: the
        // command's pause counts from here.
        const QByteArray bytes = Data.toLatin1();
        if (transport.load() == Serial && serialPort) {
            serialPort->write(bytes);
            serialPort->flush();
        } else if (transport.load() == Tcp && tcpSocket) {
            tcpSocket->write(bytes);
            tcpSocket->flush();
        }
    }
    // Replies come through this thread too, so none can arrive between the
    // write and this count.
    QMutexLocker lock(&m_lock);
    ++m_writesHandled;
    m_lastWriteNs = m_clock.nsecsElapsed();
    // Every waiter wakes and checks its own ticket.
    m_writeHandled.wakeAll();
}

void LinkedField::Close_slots()
{
    releaseLink();
}

void LinkedField::SerialReadData_slots()
{
    if (serialPort)
        receive(serialPort->readAll());
}

void LinkedField::NetReadData_slots()
{
    if (tcpSocket)
        receive(tcpSocket->readAll());
}

void LinkedField::receive(const QByteArray &bytes)
{
    QMutexLocker lock(&m_lock);
    m_pending.append(bytes);
    // For pending "12.3\r\nst", the line "12.3" is queued and "st" waits for its newline; empty
    // lines are skipped.
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        line.replace('\r', QByteArray());
        if (line.isEmpty())
            continue;
        m_replyQueue.append(QString::fromUtf8(line));
        if (m_replyQueue.size() > kMaxQueuedLines)
            m_replyQueue.removeFirst();
    }
    // A line longer than the bound is dropped whole.
    if (m_pending.size() > kMaxPendingBytes)
        m_pending.clear();
}

void LinkedField::releaseLink()
{
    m_connectTimer->stop();
    // A connect in progress ends as failed, so its worker stops waiting.
    if (m_connecting != 0) {
        const quint64 ticket = m_connecting;
        m_connecting = 0;
        endAttempt(ticket, false);
    }
    // deleteLater: this may run inside one of the link's own signals.
    if (serialPort) {
        // Disconnected first, so the signals that closing emits do not come back into these slots.
        disconnect(serialPort, nullptr, this, nullptr);
        serialPort->clear(QSerialPort::AllDirections);
        serialPort->close();
        serialPort->deleteLater();
        serialPort = nullptr;
    }
    if (tcpSocket) {
        disconnect(tcpSocket, nullptr, this, nullptr);
        tcpSocket->abort();
        tcpSocket->deleteLater();
        tcpSocket = nullptr;
    }
    // Cleared under the lock, in step with endAttempt, which sets it under the same lock.
    QMutexLocker lock(&m_lock);
    connected.store(false);
    transport.store(None);
}
