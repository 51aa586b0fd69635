#include "collection.h"

#include "comm.h"
#include "instruments/instrumenttiming.h"
#include "instruments/logtext.h"
#include "instruments/recordreader.h"
#include "store/delay.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

Collection::Collection(const ModelDescription &model)
    : Device(nullptr)
    , m_model(model)
    , m_recordReader(model.recordReader ? model.recordReader() : nullptr)
{
    comm = new Comm(nullptr);
    commThread = new QThread(nullptr);
    comm->moveToThread(commThread);

    connect(this, &Collection::Open_signals, comm, &Comm::Open_slots);
    connect(this, &Collection::Write_signals, comm, &Comm::Write_slots);
    connect(this, &Collection::Close_signals, comm, &Comm::Close_slots);
    connect(commThread, &QThread::finished, comm, &QObject::deleteLater);
    connect(comm, &Comm::State_signals, this, &Collection::State_slots);
    connect(comm, &Comm::Read_signals, this, &Collection::ReadData_slots);
    comm->setReceiveBound(m_receiveBound.load());
    // The thread itself starts with the first open (startTransport).
}

void Collection::setLongestReply(int bytes)
{
    const qint64 bound = qMax<qint64>(MinReceiveBound, qint64(ReplyBoundFactor) * qMax(0, bytes));
    m_receiveBound.store(int(qMin<qint64>(bound, std::numeric_limits<int>::max() / 2)));
    comm->setReceiveBound(m_receiveBound.load());
}

Collection::~Collection()
{
    // The transport is not closed here: owners close first. An open still in
    // progress is abandoned, so the thread ends promptly; the Comm is deleted
    // on its own thread when the thread finishes (and frees a link left open).
    // A driver never opened has no thread running: its Comm, which never had
    // a link, goes at once with what was queued for it.
    comm->abortOpens(m_openRequests.load());
    comm->interruptHold();
    if (transportStarted()) {
        commThread->quit();
        commThread->wait();
    } else {
        delete comm;
    }
    delete commThread;
}

void Collection::startTransport()
{
    QMutexLocker lock(&m_transportLock);
    if (!m_transportStarted) {
        commThread->start(QThread::InheritPriority);
        m_transportStarted = true;
    }
}

bool Collection::transportStarted()
{
    QMutexLocker lock(&m_transportLock);
    return m_transportStarted;
}

// --- Device defaults -------------------------------------------------------------

bool Collection::listPorts(QStringList &ports)
{
    return serialPortList(ports);
}

bool Collection::close()
{
    return closeAndWait();
}

bool Collection::isOpen()
{
    return connected.load();
}

// --- instrument operations a model may not have ---------------------------------------

bool Collection::syncTime(QDateTime)
{
    return true; // no clock
}

bool Collection::setScanInterval(double, int)
{
    return true; // no timed scan of its own
}

bool Collection::readChannelData(QStringList &)
{
    return false;
}

bool Collection::triggerRead()
{
    return true; // measures on request
}

bool Collection::fetchChannelData(QStringList &values)
{
    return readChannelData(values); // measures on request: a fetch is a read
}

bool Collection::configureChannels(QString, QList<ChannelRecord>)
{
    return false;
}

bool Collection::writeCoefficients(ChannelRecord)
{
    return false;
}

bool Collection::readCoefficients(ChannelRecord &)
{
    return false;
}

// --- record files -----------------------------------------------------------------------

bool Collection::openImportFile(QString path, QList<ChannelRecord> channels)
{
    if (!m_recordReader) {
        qDebug().noquote() << m_model.model + QStringLiteral("没有记录文件，不能导入：") + path;
        return false;
    }
    return m_recordReader->open(path, channels);
}

bool Collection::readImportRecord(QDateTime time, QStringList &values)
{
    if (!m_recordReader)
        return false;
    values.clear();
    RecordBytes::Values bytes;
    if (!m_recordReader->readValues(time, bytes))
        return false;
    for (int i = 0; i < bytes.count(); ++i)
        values << bytes.text(i);
    return true;
}

bool Collection::readImportValues(QDateTime time, RecordBytes::Values &values)
{
    if (!m_recordReader) {
        values.clear();
        return false;
    }
    return m_recordReader->readValues(time, values);
}

bool Collection::closeImportFile()
{
    if (!m_recordReader)
        return false;
    m_recordReader->close();
    return true;
}

bool Collection::importLineTooLong() const
{
    return m_recordReader && m_recordReader->lineTooLong();
}

bool Collection::importNotRegularFile() const
{
    return m_recordReader && m_recordReader->notRegularFile();
}

bool Collection::readHardwareParams(HardwareParams &)
{
    return false;
}

bool Collection::writeHardwareParams(const HardwareParams &, QString &)
{
    return false;
}

bool Collection::hardwareSettingsNotSupported(QString &message)
{
    message = tr("当前设备不支持设备设置。");
    return true;
}

// --- receive path ----------------------------------------------------------------------

void Collection::clearReceiveBuffer()
{
    QMutexLocker lock(&bufferMutex);
    rxBuffer.clear();
}

QByteArray Collection::receiveBuffer()
{
    QMutexLocker lock(&bufferMutex);
    return rxBuffer;
}

void Collection::State_slots(bool state)
{
    connected.store(state);
    QMutexLocker lock(&bufferMutex);
    m_bufferChanged.wakeAll();
    m_stateChanged.wakeAll();
}

void Collection::ReadData_slots(QByteArray data)
{
    // The bytes that came while this hand-over waited follow it; when the
    // transport dropped some of them for the bound, what came before is older
    // still and goes too.
    quint64 droppedInTransport = 0;
    const QByteArray later = comm->takeReceived(droppedInTransport);
    QMutexLocker lock(&bufferMutex);
    quint64 dropped = 0;
    if (droppedInTransport > 0) {
        dropped = quint64(rxBuffer.size()) + quint64(data.size()) + droppedInTransport;
        m_bytesReceived += quint64(data.size()) + droppedInTransport;
        rxBuffer.clear();
        data.clear();
    }
    data.append(later);
    m_bytesReceived += quint64(data.size());
    dropped += Comm::appendWithin(rxBuffer, data, m_receiveBound.load());
    if (dropped > 0)
        m_bytesDropped += dropped;
    m_bufferChanged.wakeAll();
}

void Collection::writeBytes(const QByteArray &bytes, int replyBytes)
{
    ++m_writes;
    comm->expectReply(replyBytes);
    comm->interruptHold();
    emit Write_signals(bytes);
}

void Collection::dropBytesBeforeRequest(const BeforeRequest &before)
{
    const quint64 written = m_writes.load();
    if (written == 0 || rxBuffer.isEmpty())
        return;
    int stale = rxBuffer.size();
    // Until the transport has handled the write, whatever it passed on came
    // before the request went out.
    if (comm->writesHandled() >= written) {
        const quint64 first = m_bytesReceived - quint64(rxBuffer.size());
        const quint64 boundary = comm->bytesBeforeLastWrite();
        stale = boundary > first ? int(qMin<quint64>(boundary - first, quint64(rxBuffer.size()))) : 0;
    }
    if (stale <= 0)
        return;
    if (m_staleHead.size() < LogText::ReceivedShown)
        m_staleHead.append(rxBuffer.left(qMin(stale, LogText::ReceivedShown - m_staleHead.size())));
    m_staleBytes += quint64(stale);
    if (before)
        before(rxBuffer.left(stale));
    rxBuffer.remove(0, stale);
}

void Collection::logStaleBytes()
{
    if (m_staleBytes == 0)
        return;
    qDebug().noquote() << QStringLiteral("丢弃请求发出前收到的字节：")
                              + LogText::receivedHex(m_staleHead, LogText::Hex::Spaced, qint64(m_staleBytes));
    m_staleBytes = 0;
    m_staleHead.clear();
}

void Collection::logDroppedBytes()
{
    const quint64 dropped = m_bytesDropped.load();
    if (dropped == m_droppedLogged)
        return;
    qDebug().noquote() << QStringLiteral("接收缓冲区已满，丢弃最早收到的字节：%1字节").arg(dropped - m_droppedLogged);
    m_droppedLogged = dropped;
}

bool Collection::requestStart(quint64 &write, quint64 &position, qint64 &lineBytesBefore, bool *lineComing) const
{
    write = m_writes.load();
    if (write == 0 || comm->writesHandled() < write)
        return false;
    position = comm->bytesBeforeLastWrite();
    lineBytesBefore = comm->lineBytesBeforeLastWrite();
    if (lineComing)
        *lineComing = comm->lineComingAtLastWrite();
    return true;
}

bool Collection::requestBoundaryIn() const
{
    const quint64 written = m_writes.load();
    return written > 0 && comm->writesHandled() >= written && m_bytesReceived >= comm->bytesBeforeLastWrite();
}

Collection::Reply Collection::waitForReply(const ReplyReader &reader, QDeadlineTimer deadline,
                                           const ReplyGiveUp &giveUp, const BeforeRequest &before, qint64 settleMs,
                                           const QuietLook &quietLook)
{
    QMutexLocker lock(&bufferMutex);
    // While the line is watched for quiet: the bytes received when the line
    // was last seen to change, the time since then, when the quiet is to be
    // looked at, and whether it has been.
    quint64 heard = m_bytesReceived;
    QElapsedTimer quietFor;
    QDeadlineTimer quiet = QDeadlineTimer::Forever;
    bool looked = false;
    for (;;) {
        dropBytesBeforeRequest(before);
        if (requestBoundaryIn())
            logStaleBytes(); // nothing more from before this request can come
        Scan scan = reader(rxBuffer);
        if (scan == Scan::Complete) {
            logDroppedBytes();
            return Reply::Complete;
        }
        const bool watching = scan == Scan::Settling || (quietLook && scan == Scan::Pending && !rxBuffer.isEmpty());
        if (!watching) {
            quiet = QDeadlineTimer::Forever;
        } else if (quiet.isForever() || m_bytesReceived != heard) {
            heard = m_bytesReceived;
            quietFor.start();
            quiet = QDeadlineTimer(qMax<qint64>(0, settleMs));
            looked = false;
        }
        if (watching && !looked && quiet.hasExpired()) {
            // Quiet only once what the transport passed on is in (a busy
            // event loop that has yet to deliver bytes is no quiet line), and
            // while no byte is on its way to the driver: the quiet counts
            // again from now.
            if (m_bytesReceived < comm->bytesPassedOn() || comm->bytesOnTheirWay()) {
                quietFor.start();
                quiet = QDeadlineTimer(qMax<qint64>(0, settleMs));
            } else {
                looked = true;
                qint64 againMs = 0;
                if (quietLook)
                    scan = quietLook(rxBuffer, quietFor.elapsed(), againMs);
                else if (scan == Scan::Settling)
                    scan = Scan::Rejected;
                if (scan == Scan::Complete) {
                    logDroppedBytes();
                    return Reply::Complete;
                }
                if (againMs > 0 && (scan == Scan::Pending || scan == Scan::Settling)) {
                    quiet = QDeadlineTimer(againMs);
                    looked = false;
                }
            }
        }
        Reply end;
        if (scan == Scan::Rejected)
            end = Reply::Rejected;
        else if (!connected.load()) // the bytes sent before the drop have all been looked at
            end = Reply::LinkDown;
        else if (deadline.hasExpired())
            end = Reply::TimedOut;
        else {
            m_bufferChanged.wait(&bufferMutex, watching && !looked ? qMin(deadline, quiet) : deadline);
            continue;
        }
        logStaleBytes();
        logDroppedBytes();
        if (giveUp)
            giveUp(rxBuffer, end);
        return end;
    }
}

bool Collection::pauseOnLink(qint64 ms)
{
    const QDeadlineTimer deadline(qMax<qint64>(0, ms));
    QMutexLocker lock(&bufferMutex);
    while (connected.load()) {
        if (deadline.hasExpired())
            return true;
        m_stateChanged.wait(&bufferMutex, deadline);
    }
    return false;
}

qint64 Collection::lineWaitMs(qint64 limitMs, int requestBytes, int replyBytes) const
{
    const int baud = m_linkBaud.load();
    if (baud <= 0)
        return limitMs;
    const double lineMs = double(requestBytes + replyBytes) * 10.0 * 1000.0 / baud * 1.5;
    return qMax(limitMs, qint64(std::ceil(lineMs)) + Timing::ms(Timing::ReplyTurnaround));
}

// --- link ------------------------------------------------------------------------------

bool Collection::serialPortList(QStringList &ports)
{
    const auto available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : available)
        ports.append(info.portName());
    std::sort(ports.begin(), ports.end());
    return true;
}

bool Collection::closeNow()
{
    comm->abortOpens(m_openRequests.load());
    comm->interruptHold();
    if (!transportStarted())
        return true; // never opened: no link, and an open yet to come is not this close's
    if (QThread::currentThread() == commThread)
        comm->Close_slots();
    else
        QMetaObject::invokeMethod(comm, "Close_slots", Qt::BlockingQueuedConnection);
    const bool down = !comm->connected.load();
    if (down)
        State_slots(false);
    return down;
}

bool Collection::openLink(const QString &commType, const QString &address, const QString &baudOrPort,
                          qint64 stateWaitMs)
{
    const quint64 ticket = ++m_openRequests;
    startTransport();
    emit Open_signals(commType, address, baudOrPort.toInt());

    const qint64 step = Timing::ms(Timing::CommOpenPoll);
    const qint64 limit = Timing::ms(Timing::CommOpenLimit);
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer sinceEnd; // time since the transport reported the attempt's end
    for (;;) {
        if (comm->openAttemptsEnded() >= ticket) {
            if (!comm->connected.load())
                return false; // the attempt failed; nothing is open
            if (!sinceEnd.isValid())
                sinceEnd.start();
            if (connected.load()) {
                m_linkBaud.store(comm->transport.load() == Comm::Serial ? baudOrPort.toInt() : 0);
                return true;
            }
            if (sinceEnd.elapsed() >= stateWaitMs)
                break; // the link is up but its state never reached this driver
        } else if (waited.elapsed() >= limit) {
            break;
        }
        delayMs(quint32(step));
    }
    qDebug().noquote() << QStringLiteral("连接超时，关闭连接：") + commType + QLatin1Char(' ') + address;
    emit Close_signals();
    return false;
}

bool Collection::closeAndWait()
{
    if (QThread::currentThread() == thread())
        return closeNow();
    if (!transportStarted())
        return true; // never opened
    comm->interruptHold();
    emit Close_signals();
    // The state change wakes the wait (State_slots), so the close returns as
    // soon as the link is down.
    const QDeadlineTimer deadline(Timing::ms(Timing::CommCloseWait));
    QMutexLocker lock(&bufferMutex);
    while (connected.load()) {
        if (deadline.hasExpired())
            return false;
        m_bufferChanged.wait(&bufferMutex, deadline);
    }
    return true;
}
