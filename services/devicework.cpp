#include "devicework.h"

#include "instruments/device.h"
#include "store/delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// What the owner and its workers share. The mutex orders the owner going
// against a worker ending, so exactly one of them disposes of the devices.
struct DeviceWork::Shared {
    QMutex mutex;
    bool ownerAlive = true;      // the DeviceWork still exists
    int running = 0;             // workers of this owner that have not ended
    std::vector<Device *> devices;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

namespace {

// Every worker thread of the process, so that they can be joined.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> workers;
    std::atomic<bool> shuttingDown{false};

    // Joins the threads that have ended (their last step is only the flag).
    void reapLocked()
    {
        for (auto it = workers.begin(); it != workers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    int runningLocked() const
    {
        return int(std::count_if(workers.begin(), workers.end(), [](const Worker &w) { return !w.done->load(); }));
    }
};

// Never destroyed: a worker left behind at program end may still finish while
// static objects go away.
Registry &registry()
{
    static Registry *r = new Registry;
    return *r;
}

void spawn(std::function<void()> body)
{
    Registry &r = registry();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(r.mutex);
    r.reapLocked();
    r.workers.push_back({std::thread([body = std::move(body), done]() mutable {
                             // What the body holds goes with it, before the
                             // thread counts as ended: joining it then waits
                             // for nothing but the thread's return.
                             std::function<void()>(std::move(body))();
                             Registry &reg = registry();
                             {
                                 std::lock_guard<std::mutex> l(reg.mutex);
                                 done->store(true);
                             }
                             reg.ended.notify_all();
                         }),
                         done});
}

// Closes what is open and deletes the devices. On the GUI thread they go at
// once; a worker hands the deletion to the GUI thread, where they live.
void disposeDevices(std::vector<Device *> devices, bool onWorker)
{
    for (Device *device : devices) {
        if (!device)
            continue;
        if (device->isOpen())
            device->close();
        if (onWorker)
            device->deleteLater();
        else
            delete device;
    }
}

} // namespace

bool DeviceWork::Token::stopRequested() const
{
    return (m_stop && m_stop->load()) || registry().shuttingDown.load();
}

DeviceWork::DeviceWork(QObject *owner)
    : m_owner(owner)
    , m_shared(std::make_shared<Shared>())
{
}

DeviceWork::~DeviceWork()
{
    std::vector<Device *> devices;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->ownerAlive = false;
        m_shared->stop->store(true);
        if (m_shared->running == 0)
            devices.swap(m_shared->devices);
        // Otherwise the last worker to end takes the devices with it.
    }
    StopWake::notify();
    disposeDevices(std::move(devices), false);
}

void DeviceWork::adoptDevice(Device *device)
{
    if (!device)
        return;
    QMutexLocker lock(&m_shared->mutex);
    if (std::find(m_shared->devices.begin(), m_shared->devices.end(), device) == m_shared->devices.end())
        m_shared->devices.push_back(device);
}

bool DeviceWork::dispose(Device *device)
{
    if (!device)
        return true;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->running > 0 || m_pending > 0)
            return false;
        auto &devices = m_shared->devices;
        const auto it = std::find(devices.begin(), devices.end(), device);
        if (it == devices.end())
            return false;
        devices.erase(it);
    }
    disposeDevices({device}, false);
    return true;
}

void DeviceWork::requestStop()
{
    m_shared->stop->store(true);
    StopWake::notify();
}

void DeviceWork::launch(Job job)
{
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->running == 0 && m_pending == 0)
            m_shared->stop->store(false); // a stop asked of earlier workers is over
        ++m_shared->running;
    }
    ++m_pending;
    std::shared_ptr<Shared> shared = m_shared;
    QObject *owner = m_owner;
    DeviceWork *self = this;
    spawn([shared, owner, self, job = std::move(job)] {
        const Token token(shared->stop);
        std::function<void()> deliver = job(token);
        std::vector<Device *> orphans;
        {
            QMutexLocker lock(&shared->mutex);
            --shared->running;
            if (shared->ownerAlive) {
                // The owner lives: it gets the result on its thread. Should it go
                // before the call is delivered, Qt drops the call with it, and the
                // owner's DeviceWork has disposed of the devices by then.
                QMetaObject::invokeMethod(
                    owner,
                    [shared, self, deliver = std::move(deliver)] {
                        if (!shared->ownerAlive) // the DeviceWork went before its owner
                            return;
                        // Ended threads are joined at the next start, not
                        // here: a thread that has just ended may not have
                        // returned yet, and the result's owner would wait.
                        --self->m_pending;
                        deliver();
                    },
                    Qt::QueuedConnection);
            } else if (shared->running == 0) {
                orphans.swap(shared->devices);
            }
        }
        disposeDevices(std::move(orphans), true);
    });
}

void DeviceWork::giveWayToTheInterface()
{
    // Per thread on Linux; threads started later inherit it. Ten steps below
    // the GUI thread (the process's main thread), as far as the lowest
    // priority allows: a program started with a nice value of its own gives
    // way as well, instead of staying level with the interface.
    constexpr int BackgroundSteps = 10;
    constexpr int LowestNice = 19;
    errno = 0;
    const int gui = getpriority(PRIO_PROCESS, id_t(getpid()));
    if (errno != 0)
        return;
    const int background = std::min(LowestNice, gui + BackgroundSteps);
    const pid_t thread = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, id_t(thread));
    if (errno == 0 && now < background)
        setpriority(PRIO_PROCESS, id_t(thread), background);
}

int DeviceWork::runningWorkers()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.runningLocked();
}

bool DeviceWork::joinAll(qint64 waitMs)
{
    Registry &r = registry();
    r.shuttingDown.store(true);
    StopWake::notify();
    const QDeadlineTimer deadline(waitMs);
    QCoreApplication *app = QCoreApplication::instance();
    const bool guiThread = app && QThread::currentThread() == app->thread();
    while (runningWorkers() > 0 && !deadline.hasExpired()) {
        if (guiThread) {
            // Sleep in short steps while the event loop delivers what the
            // workers wait for (received bytes, link states, deletions).
            QEventLoop loop;
            QTimer::singleShot(qMin<qint64>(10, qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            std::unique_lock<std::mutex> lock(r.mutex);
            r.ended.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    int left = 0;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.reapLocked();
        for (auto &worker : r.workers)
            worker.thread.detach();
        left = int(r.workers.size());
        r.workers.clear();
    }
    if (guiThread)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (left > 0)
        qWarning().noquote() << QStringLiteral("工作线程未在限时内结束：") + QString::number(left);
    r.shuttingDown.store(false);
    return left == 0;
}
