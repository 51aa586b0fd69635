#include "comm.h"

#include "instruments/instrumenttiming.h"
#include "store/netaddress.h"
#include "store/utilities.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <algorithm>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

// Characters a serial link's transport lets arrive together (holdForMoreBytes).
constexpr int SerialGatherChars = 16;

} // namespace

Comm::Comm(QObject *parent)
    : QObject(parent)
{
}

Comm::~Comm()
{
    releaseLink();
}

bool Comm::bleDeviceNames(QStringList &names)
{
    return BleTransport::deviceNames(names);
}

void Comm::abortOpens(quint64 upTo)
{
    quint64 before = m_abortUpTo.load();
    while (before < upTo && !m_abortUpTo.compare_exchange_weak(before, upTo)) {
    }
    QMutexLocker lock(&m_bleLock);
    if (m_ble && openAborted())
        m_ble->abort();
}

bool Comm::openAborted() const
{
    // Open requests are handled one after another: the one in hand is number
    // m_openEnded + 1.
    return m_openEnded.load() + 1 <= m_abortUpTo.load();
}

quint64 Comm::appendWithin(QByteArray &buffer, const QByteArray &data, int bound)
{
    if (data.size() >= bound) {
        const quint64 dropped = quint64(buffer.size()) + quint64(data.size() - bound);
        buffer = data.right(bound);
        return dropped;
    }
    const int over = buffer.size() + data.size() - bound;
    if (over > 0)
        buffer.remove(0, over);
    buffer.append(data);
    return over > 0 ? quint64(over) : 0;
}

void Comm::passOn(const QByteArray &data)
{
    {
        QMutexLocker lock(&m_handOverLock);
        m_bytesPassedOn += quint64(data.size());
        if (m_unreadAtWrite > 0) {
            // These bytes had reached the link before the last write: they
            // end or continue the line that was coming then.
            const int before = int(qMin<qint64>(m_unreadAtWrite, data.size()));
            const int feed = data.lastIndexOf('\n', before - 1);
            m_lineBytesBeforeLastWrite.store(feed >= 0 ? before - feed - 1
                                                       : qMin(m_lineBytesBeforeLastWrite.load() + before, qint64(1) << 40));
            m_unreadAtWrite -= before;
        }
        const int lineFeed = data.lastIndexOf('\n');
        m_lineBytes = lineFeed >= 0 ? data.size() - lineFeed - 1 : qMin(m_lineBytes + data.size(), qint64(1) << 40);
        m_sinceLastByte.start();
        if (m_handOverPending) {
            // Only the newest bytes up to the bound wait; the receiver keeps no
            // more than that either.
            m_receivedDropped += appendWithin(m_received, data, m_receiveBound.load());
            return;
        }
        m_handOverPending = true;
    }
    emit Read_signals(data);
}

QByteArray Comm::takeReceived(quint64 &dropped)
{
    QMutexLocker lock(&m_handOverLock);
    m_handOverPending = false;
    dropped = m_receivedDropped;
    m_receivedDropped = 0;
    QByteArray out;
    out.swap(m_received);
    return out;
}

void Comm::interruptHold()
{
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_holdEnds = true;
    }
    m_holdWake.notify_all();
}

bool Comm::hold(qint64 us)
{
    std::unique_lock<std::mutex> lock(m_holdMutex);
    const bool interrupted = m_holdWake.wait_for(lock, std::chrono::microseconds(us), [this] { return m_holdEnds; });
    m_holdEnds = false;
    return !interrupted;
}

qint64 Comm::charUs() const
{
    const int baud = m_param;
    return baud > 0 ? 10 * 1000000LL / baud : 0; // 10 bits a character
}

qint64 Comm::gatherHoldUs() const
{
    return qMin<qint64>(Timing::ms(Timing::SerialGatherHold) * 1000, SerialGatherChars * charUs());
}

qint64 Comm::lineQuietUs() const
{
    const qint64 quietUs = Timing::ms(Timing::CommLineQuiet) * 1000;
    if (transport.load() != Serial)
        return quietUs;
    return qMax(quietUs, gatherHoldUs() + 4 * charUs());
}

qint64 Comm::bytesWaitingUnread() const
{
    int fd = -1;
    qint64 buffered = 0;
    if (transport.load() == Serial && serialPort) {
        buffered = serialPort->bytesAvailable();
        fd = int(serialPort->handle());
    } else if (transport.load() == Tcp && tcpSocket) {
        buffered = tcpSocket->bytesAvailable();
        fd = int(tcpSocket->socketDescriptor());
    }
    int queued = 0;
    if (fd < 0 || ::ioctl(fd, FIONREAD, &queued) != 0)
        queued = 0;
    return qMax<qint64>(0, buffered) + qMax(0, queued);
}

void Comm::holdForMoreBytes()
{
    const qint64 charUs = this->charUs();
    if (charUs <= 0 || !serialPort)
        return;
    // Bytes held at the port are on their way: no quiet line until a hold
    // ends with none waiting (the read that passes them on holds again).
    m_onTheirWay.store(true);
    struct Release {
        Comm *comm;
        ~Release()
        {
            int queued = 0;
            if (::ioctl(int(comm->serialPort->handle()), FIONREAD, &queued) != 0 || queued <= 0)
                comm->m_onTheirWay.store(false);
        }
    } release{this};
    const qint64 gatherUs = gatherHoldUs();
    if (m_replyBytes <= 0) {
        hold(gatherUs);
        return;
    }
    // A reply of known length: nothing to wait for once it is complete. Holds
    // of a quarter of the time the rest takes, doubling while the bytes keep
    // coming, up to that time (and a character to spare); a line that went
    // quiet ends them, so a reply that stops short (a refusal) is not held
    // for the length it might have had.
    const qint64 left = qint64(m_bytesBeforeLastWrite.load()) + m_replyBytes - qint64(m_bytesPassedOn.load());
    if (left <= 0)
        return;
    const qint64 longest = Timing::ms(Timing::SerialReplyGather) * 1000;
    qint64 step = qMin(qMax(gatherUs, (left + 1) * charUs / 4), (left + 1) * charUs);
    int before = 0; // bytes waiting at the port before the hold
    for (;;) {
        if (!hold(step))
            return;
        int queued = 0;
        if (::ioctl(int(serialPort->handle()), FIONREAD, &queued) != 0 || queued <= before || queued >= left)
            return;
        before = queued;
        step = std::min({2 * step, (left - queued + 1) * charUs, longest});
    }
}

void Comm::Open_slots(QString commType, QString address, int baudOrPort)
{
    if (openAborted()) {
        // Closed by its owner before the request was reached.
        emit State_signals(connected.load());
        ++m_openEnded;
        return;
    }
    if (connected.load()) {
        if (commType == m_type && address == m_address && baudOrPort == m_param) {
            emit State_signals(true);
            ++m_openEnded;
            return;
        }
        // Asked for another target while connected: switch for real rather than
        // report the old link as the new one.
        qDebug().noquote() << QStringLiteral("切换连接：") + m_type + QLatin1Char(' ') + m_address + QStringLiteral(" -> ")
                                  + commType + QLatin1Char(' ') + address;
    }
    // A link left behind (a TCP socket whose peer went away) goes first.
    releaseLink();
    connected.store(false);
    transport.store(None);
    {
        QMutexLocker lock(&m_handOverLock);
        m_lineBytes = 0; // a new link starts with a new line
        m_unreadAtWrite = 0;
    }

    if (commType == CommType::serial())
        openSerial(address, baudOrPort);
    else if (commType == CommType::network())
        connectTcp(address, baudOrPort);
    else if (commType == CommType::bluetooth())
        connectBle(address);
    else
        emit State_signals(false);

    if (connected.load()) {
        m_type = commType;
        m_address = address;
        m_param = baudOrPort;
    }
    ++m_openEnded;
}

void Comm::openSerial(const QString &portName, int baudRate)
{
    auto *port = new QSerialPort;
    port->setPortName(portName);
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        emit State_signals(false);
        return;
    }
    const bool settled = baudRate > 0 && port->setBaudRate(baudRate, QSerialPort::AllDirections)
                         && port->setDataBits(QSerialPort::Data8) && port->setFlowControl(QSerialPort::NoFlowControl)
                         && port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop);
    if (!settled) {
        qDebug().noquote() << QStringLiteral("串口参数设置失败：") + portName + QLatin1Char(' ')
                                  + QString::number(baudRate) + QLatin1Char(' ') + port->errorString();
        port->close();
        delete port;
        emit State_signals(false);
        return;
    }
    serialPort = port;
    connect(port, &QSerialPort::readyRead, this, &Comm::SerialReadData_slots);
    connect(port, &QSerialPort::errorOccurred, this, &Comm::serialError);
    connected.store(true);
    transport.store(Serial);
    emit State_signals(true);
}

void Comm::serialError(QSerialPort::SerialPortError error)
{
    // A port that fails under the program (adapter unplugged, device gone) is
    // a lost link: free it and report it.
    // A read that fails on a port the system reported readable means the device
    // has hung up (on Linux an unplugged adapter reads as end of file or EIO).
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !serialPort)
        return;
    qDebug().noquote() << QStringLiteral("串口断开：") + serialPort->portName() + QLatin1Char(' ')
                              + serialPort->errorString();
    QSerialPort *port = serialPort;
    serialPort = nullptr;
    disconnect(port, nullptr, this, nullptr);
    port->close();
    port->deleteLater(); // we are inside one of its signals
    connected.store(false);
    transport.store(None);
    emit State_signals(false);
}

void Comm::connectTcp(const QString &address, int port)
{
    // Four dotted decimal numbers 0-255, or nothing: a host name is never looked up.
    const std::optional<quint32> ip = NetAddress::parseIpv4(address);
    if (!ip || port <= 0 || port > 65535) {
        emit State_signals(false);
        return;
    }
    const QHostAddress host(*ip);
    const QList<int> target{int(*ip >> 24), int((*ip >> 16) & 0xff), int((*ip >> 8) & 0xff)};

    // Local addresses on the target's /24 are tried first, bound to that
    // address; the last attempt leaves the choice to the system.
    QList<QHostAddress> candidates;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QStringList parts = entry.ip().toString().split(QLatin1Char('.'));
            if (parts.size() == 4 && parts[0].toInt() == target[0] && parts[1].toInt() == target[1]
                && parts[2].toInt() == target[2])
                candidates.append(entry.ip());
        }
    }
    candidates.append(QHostAddress());
    qDebug().noquote() << QStringLiteral("网络连接候选地址数：") + QString::number(candidates.size());

    const int wait = int(Timing::ms(Timing::CommTcpConnect));
    for (const QHostAddress &local : candidates) {
        if (openAborted())
            break;
        auto *socket = new QTcpSocket;
        if (!local.isNull()) {
            qDebug().noquote() << QStringLiteral("绑定本机地址：") + local.toString();
            socket->bind(local, 0, QAbstractSocket::DefaultForPlatform);
        }
        socket->connectToHost(host, quint16(port), QIODevice::ReadWrite);
        if (waitConnected(socket, wait)) {
            tcpSocket = socket;
            connect(socket, &QTcpSocket::readyRead, this, &Comm::NetReadData_slots);
            connect(socket, &QTcpSocket::disconnected, this, &Comm::NetDisconnected_slots);
            connected.store(true);
            transport.store(Tcp);
            emit State_signals(true);
            return;
        }
        socket->abort();
        delete socket;
    }
    emit State_signals(false);
}

bool Comm::waitConnected(QTcpSocket *socket, int waitMs)
{
    // The connect runs in the background; its socket turns writable when it
    // has succeeded or failed. Waiting for that in short slices lets a close
    // from another thread (abortOpens) stop the attempt.
    const int slice = int(Timing::ms(Timing::CommConnectSlice));
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (socket->state() == QAbstractSocket::ConnectedState)
            return true;
        if (socket->state() != QAbstractSocket::ConnectingState || openAborted())
            return false;
        const int left = waitMs - int(waited.elapsed());
        if (left <= 0)
            return false;
        pollfd p{int(socket->socketDescriptor()), POLLOUT, 0};
        if (p.fd < 0)
            return socket->waitForConnected(qMin(slice, left));
        if (::poll(&p, 1, qMin(slice, left)) > 0)
            return socket->waitForConnected(qMax(1, left)); // settles at once: the outcome is known
    }
}

void Comm::NetReadData_slots()
{
    if (!tcpSocket)
        return;
    const QByteArray data = tcpSocket->readAll();
    if (!data.isEmpty())
        passOn(data);
}

void Comm::NetDisconnected_slots()
{
    // The peer went away. The socket stays until the next close or open.
    if (!connected.load())
        return;
    qDebug().noquote() << QStringLiteral("网络连接断开");
    connected.store(false);
    emit State_signals(false);
}

void Comm::SerialReadData_slots()
{
    if (!serialPort)
        return;
    const QByteArray data = serialPort->readAll();
    if (data.isEmpty())
        return;
    passOn(data);
    holdForMoreBytes();
}

void Comm::Write_slots(QByteArray data)
{
    {
        std::lock_guard<std::mutex> lock(m_holdMutex);
        m_holdEnds = false; // this write's interruption has been served
    }
    m_replyBytes = m_nextReplyBytes.load();
    // Bytes that have reached the link but wait unread (the transport was
    // busy, or held for more bytes, when they came) are before this request:
    // a late answer to an earlier one, never its reply.
    const qint64 unread = bytesWaitingUnread();
    const qint64 quietUs = lineQuietUs();
    {
        QMutexLocker lock(&m_handOverLock); // the figures of the same moment
        m_bytesBeforeLastWrite.store(m_bytesPassedOn.load() + quint64(unread));
        m_lineBytesBeforeLastWrite.store(m_lineBytes);
        m_unreadAtWrite = unread;
        m_lineComingAtLastWrite.store(unread > 0
                                      || (m_lineBytes > 0 && m_sinceLastByte.nsecsElapsed() < quietUs * 1000));
    }
    ++m_writesHandled;
    if (!connected.load())
        emit State_signals(false);
    switch (transport.load()) {
    case Serial:
        if (serialPort)
            serialPort->write(data);
        break;
    case Tcp:
        if (tcpSocket && tcpSocket->state() == QAbstractSocket::ConnectedState) {
            tcpSocket->write(data);
            tcpSocket->flush();
        }
        break;
    case Ble:
        writeBle(data);
        break;
    default:
        break;
    }
}

void Comm::Close_slots()
{
    releaseLink();
    connected.store(false);
    transport.store(None);
    emit State_signals(false);
}

void Comm::releaseLink()
{
    m_onTheirWay.store(false); // nothing more comes from this link
    if (serialPort) {
        disconnect(serialPort, nullptr, this, nullptr);
        // A command written just before the close (a scanner's stop) still goes
        // out; only what came in and was not read is dropped.
        serialPort->flush();
        serialPort->clear(QSerialPort::Input);
        serialPort->close();
        delete serialPort;
        serialPort = nullptr;
    }
    if (tcpSocket) {
        disconnect(tcpSocket, nullptr, this, nullptr);
        tcpSocket->disconnectFromHost();
        tcpSocket->close();
        delete tcpSocket;
        tcpSocket = nullptr;
    }
    if (m_ble)
        closeBle();
    m_type.clear();
    m_address.clear();
    m_param = 0;
}

// --- Bluetooth LE --------------------------------------------------------------

void Comm::connectBle(const QString &name)
{
    {
        QMutexLocker lock(&m_bleLock);
        m_ble = BleTransport::createLink();
    }
    BleTransport::Link::Events events;
    events.received = [this](const QByteArray &data) { passOn(data); };
    events.connectionChanged = [this](bool up) {
        QMetaObject::invokeMethod(this, [this, up] { bleConnectionChanged(up); }, Qt::QueuedConnection);
    };
    // An abort that came before the link existed is seen here; one that comes
    // later reaches the link itself.
    if (!openAborted() && m_ble->connect(name, events) == BleTransport::Link::Outcome::Connected && !openAborted()) {
        connected.store(true);
        transport.store(Ble);
        emit State_signals(true);
        return;
    }
    closeBle();
    emit State_signals(false);
}

void Comm::bleConnectionChanged(bool up)
{
    if (transport.load() != Ble || connected.load() == up)
        return;
    connected.store(up);
    emit State_signals(up);
}

void Comm::writeBle(const QByteArray &data)
{
    if (!m_ble || !m_ble->write(data))
        emit State_signals(false);
}

void Comm::closeBle()
{
    connected.store(false);
    if (!m_ble)
        return;
    m_ble->close();
    QMutexLocker lock(&m_bleLock);
    m_ble.reset();
}
