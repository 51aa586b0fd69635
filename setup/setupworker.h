#pragma once

#include <QMutex>
#include <functional>
#include <memory>

class Collection;

// A worker thread that a page or dialog starts for one task on its driver.
//
// The owner keeps the Shared state while the worker runs. Should the owner be
// destroyed before the worker is done, it releases the state instead of
// deleting its driver: the worker then delivers no result and disposes of the
// driver itself (closing its link first), so no worker ever uses a deleted
// page, dialog or driver.
namespace SetupWorker {

struct Shared {
    QMutex mutex;
    bool ownerAlive = true;
    bool finished = false;
};

// Starts `body` on a new detached thread.
void start(std::function<void()> body);

// Worker side, last call of the body: runs `deliver` (which emits the owner's
// result signal) while the owner lives; otherwise closes `driver` when its link
// is open and deletes it on its own thread.
void finish(const std::shared_ptr<Shared> &shared, Collection *driver, const std::function<void()> &deliver);

// Owner side, from its destructor: true when no worker is left running (the
// owner deletes its driver itself); false when the running worker took the
// driver over.
bool release(const std::shared_ptr<Shared> &shared);

} // namespace SetupWorker
