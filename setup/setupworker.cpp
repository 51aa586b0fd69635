/*
 * Coordinates a detached worker thread with the page or dialog that owns its driver through a
 * mutex-guarded Shared state. finish and release each set one flag under the lock and read the
 * other, so exactly one side ends up disposing of the driver.
 */
#include "setupworker.h"

#include "instruments/collection.h"

#include <QMutexLocker>
#include <thread>

namespace SetupWorker {

void start(std::function<void()> body)
{
    std::thread(std::move(body)).detach();
}

void finish(const std::shared_ptr<Shared> &shared, Collection *driver, const std::function<void()> &deliver)
{
    {
        QMutexLocker lock(&shared->mutex);
        shared->finished = true;
        if (shared->ownerAlive) {
            // deliver runs while the lock is held, so an owner's release waits until the delivery
            // is over.
            deliver();
            return;
        }
    }
    // The owner is gone: nobody else holds the driver any more.
    if (driver) {
        if (driver->isOpen())
            driver->close();
        driver->deleteLater();
    }
}

bool release(const std::shared_ptr<Shared> &shared)
{
    if (!shared)
        return true;
    QMutexLocker lock(&shared->mutex);
    shared->ownerAlive = false;
    return shared->finished;
}

} // namespace SetupWorker
