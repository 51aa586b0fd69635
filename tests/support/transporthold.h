#pragma once

#include "instruments/collection.h"
#include "instruments/comm.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTcpSocket>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>

namespace TestSupport {

// The bytes waiting unread at the link of a transport (-1: no link). Read
// from another thread while the transport is held (TransportHold).
inline int unreadAtLink(const Comm *comm)
{
    int fd = -1;
    if (comm->serialPort)
        fd = int(comm->serialPort->handle());
    else if (comm->tcpSocket)
        fd = int(comm->tcpSocket->socketDescriptor());
    int queued = 0;
    return fd >= 0 && ::ioctl(fd, FIONREAD, &queued) == 0 ? queued : -1;
}

// Holds a driver's transport thread from construction until release(), so
// that bytes reaching the link meanwhile wait there unread. On release the
// transport first handles what the driver queued for it meanwhile (its
// writes), before it looks at the link again: as when a request and bytes
// reach it at the same moment. Construct on the test thread; waitHeld()
// before the bytes are sent.
class TransportHold
{
public:
    explicit TransportHold(Comm *comm)
        : m_state(std::make_shared<State>())
    {
        // The state outlives this object if the transport comes to the hold
        // only after a failed test has gone on.
        QMetaObject::invokeMethod(
            comm,
            [state = m_state, comm] {
                std::unique_lock<std::mutex> lock(state->mutex);
                state->held = true;
                state->wake.notify_all();
                state->wake.wait(lock, [&] { return state->released; });
                lock.unlock();
                QCoreApplication::sendPostedEvents(comm, QEvent::MetaCall);
            },
            Qt::QueuedConnection);
    }
    ~TransportHold() { release(); }
    TransportHold(const TransportHold &) = delete;
    TransportHold &operator=(const TransportHold &) = delete;

    bool waitHeld()
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_state->held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->wake.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool held = false, released = false;
    };
    std::shared_ptr<State> m_state;
};

// Counts the writes a driver hands its transport (on the thread that writes,
// as it hands them over: a write counted is queued for the transport).
class WriteCount
{
public:
    explicit WriteCount(Collection *driver)
        : m_connection(QObject::connect(driver, &Collection::Write_signals, driver, [this] { ++m_writes; },
                                        Qt::DirectConnection))
    {
    }
    ~WriteCount() { QObject::disconnect(m_connection); }
    int writes() const { return m_writes.load(); }

private:
    std::atomic<int> m_writes{0};
    QMetaObject::Connection m_connection;
};

} // namespace TestSupport
