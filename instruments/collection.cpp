#include "collection.h"

#include "comm.h"
#include "store/delay.h"
#include "store/timing.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

Collection::Collection()
    : Device(nullptr)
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

    commThread->start(QThread::InheritPriority);
}

Collection::~Collection()
{
    // The transport is not closed here: owners close first. The Comm is deleted
    // on its own thread when the thread finishes (and frees a link left open).
    commThread->quit();
    commThread->wait();
    delete commThread;
}

bool Collection::isOpen()
{
    return connected.load();
}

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
}

void Collection::ReadData_slots(QByteArray data)
{
    QMutexLocker lock(&bufferMutex);
    rxBuffer.append(data);
}

bool Collection::closeNow()
{
    if (QThread::currentThread() == commThread)
        comm->Close_slots();
    else
        QMetaObject::invokeMethod(comm, "Close_slots", Qt::BlockingQueuedConnection);
    const bool down = !comm->connected.load();
    if (down)
        connected.store(false);
    return down;
}

bool Collection::openLink(const QString &commType, const QString &address, const QString &baudOrPort,
                          qint64 stateWaitMs)
{
    const quint64 ticket = ++m_openRequests;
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
            if (connected.load())
                return true;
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
    emit Close_signals();
    const qint64 step = Timing::ms(Timing::CommOpenPoll);
    const qint64 wait = Timing::ms(Timing::CommCloseWait);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!connected.load())
            return true;
        if (waited.elapsed() >= wait)
            return false;
        delayMs(quint32(step));
    }
}
