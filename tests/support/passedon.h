#pragma once

#include "instruments/comm.h"

#include <QDeadlineTimer>
#include <QThread>

namespace TestSupport {

// Waits until `comm` has passed on `bytes` bytes in all (at most 10 s; true
// when it has), sleeping and taking no event on the calling thread. Run on
// the GUI thread, this holds back their delivery to the driver (and any link
// state) while the transport has counted them: they came before whatever the
// driver writes next. Run on a worker, it holds the worker's next request.
inline bool waitPassedOn(const Comm *comm, quint64 bytes)
{
    const QDeadlineTimer deadline(10000);
    while (comm->bytesPassedOn() < bytes && !deadline.hasExpired())
        QThread::msleep(2);
    return comm->bytesPassedOn() >= bytes;
}

} // namespace TestSupport
