/*
 * Implements the Bluetooth LE back-end on Qt Bluetooth. All Qt objects are created and used on one
 * worker thread; callers post work there with Worker::run. They then block on a Completion until
 * Qt's signals settle it, a timing-policy wait runs out, or a BleCancel ends the wait early.
 * open() connects a QLowEnergyController and discovers its services, then returns a QtBleSession
 * whose SessionState is shared with the worker's signal handlers. The session reads
 * characteristics, subscribes and writes through that state, and close() tears it down.
 */
#include "qtblebackend.h"

#include "bletiming.h"
#include "store/delay.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QCoreApplication>
#include <QDebug>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace {

// Gives a timing-policy wait as the int that QSemaphore::tryAcquire takes.
int waitMs(Timing::Key key)
{
    return int(Timing::ms(key));
}

// Completion of one asynchronous step, signalled once from the back-end thread.
struct Completion {
    QSemaphore done;
    std::atomic<bool> finished{false};
    std::atomic<bool> ok{false};

    // True for the call that completed it.
    bool finish(bool success)
    {
        // Only the first of success, error, disconnect, cancel or timeout settles the result;
        // later calls change nothing.
        if (finished.exchange(true))
            return false;
        // ok is stored before the release, so a waiter that acquires reads the final value.
        ok = success;
        done.release();
        return true;
    }
    // Returns false both on timeout and on failure, so callers cannot tell the two apart.
    bool wait(int ms) { return done.tryAcquire(1, ms) && ok; }
};

// Waits for the completion; a cancel ends the wait early as a failure.
bool waitUnlessCancelled(const std::shared_ptr<Completion> &completion, const std::shared_ptr<BleCancel> &cancel,
                         int ms)
{
    if (!cancel)
        return completion->wait(ms);
    // On cancel the watch finishes the completion as failed. Because finish acts only once, a
    // cancel after success changes nothing.
    const BleCancel::Watch watch = cancel->watch([completion] { completion->finish(false); });
    return completion->wait(ms);
}

} // namespace

// The back-end thread and a context object living on it.
struct QtBleBackend::Worker {
    QThread thread;
    QObject *context = nullptr;

    Worker()
    {
        thread.setObjectName(QStringLiteral("bluetooth"));
        // A plain QObject is moved to the thread, so queued lambdas and the Qt objects parented to
        // it live there. It is scheduled for deletion when the thread finishes.
        context = new QObject;
        context->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, context, &QObject::deleteLater);
        thread.start();
    }

    ~Worker()
    {
        thread.quit();
        thread.wait();
    }

    bool onThread() const { return QThread::currentThread() == &thread; }

    // Runs `work` on the back-end thread and waits at most `ms` for it to have
    // run. `work` must capture nothing that may die when the wait runs out.
    bool run(std::function<void()> work, int ms)
    {
        // Already on the worker thread, for example inside a signal handler, work runs directly.
        // Queuing it and waiting would block the very thread that must run it.
        if (onThread()) {
            work();
            return true;
        }
        if (!thread.isRunning())
            return false;
        auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            context,
            [work = std::move(work), done] {
                work();
                done->release();
            },
            Qt::QueuedConnection);
        // The queued lambda shares the semaphore, so after a timeout the work may still run later
        // without touching a gone waiter. The result only says whether the work ran within ms.
        return done->tryAcquire(1, ms);
    }
};

namespace {

// Everything of one connected device; touched on the back-end thread only,
// apart from the atomic flag.
struct SessionState : std::enable_shared_from_this<SessionState> {
    BleSessionEvents events;
    std::shared_ptr<BleCancel> cancel; // ends the session's blocking waits early; may be null
    // Atomic because sessions and failed opens set it from the caller's thread while handlers read
    // it on the worker.
    std::atomic<bool> closed{false};
    QLowEnergyController *controller = nullptr;
    QList<QBluetoothUuid> services;
    QList<QLowEnergyService *> serviceObjects;              // per service, created on demand
    QList<QList<QLowEnergyCharacteristic>> characteristics; // per service, once read
    QList<QLowEnergyHandle> subscribed;
    Completion opened;

    void notifyConnection(bool connected)
    {
        if (!closed && events.connectionChanged)
            events.connectionChanged(connected);
    }

    // closed is set first, so handlers still queued ignore the session. deleteLater removes the
    // controller, its child service objects and the connected lambdas that hold the state.
    void teardown()
    {
        closed = true;
        if (!controller)
            return;
        controller->disconnectFromDevice();
        controller->deleteLater(); // the service objects are its children
        controller = nullptr;
        serviceObjects.clear();
    }

    QLowEnergyService *serviceObject(int index)
    {
        if (!controller || index < 0 || index >= services.size())
            return nullptr;
        // The per-service lists are padded on first use, since services is filled only when
        // discovery finishes.
        while (serviceObjects.size() < services.size())
            serviceObjects.append(nullptr);
        while (characteristics.size() < services.size())
            characteristics.append(QList<QLowEnergyCharacteristic>());
        if (!serviceObjects.at(index)) {
            QLowEnergyService *service = controller->createServiceObject(services.at(index), controller);
            if (!service)
                return nullptr;
            serviceObjects[index] = service;
            // The connection holds the state until the service object goes with its controller.
            auto self = shared_from_this();
            QObject::connect(service, &QLowEnergyService::characteristicChanged, service,
                             [self](const QLowEnergyCharacteristic &ch, const QByteArray &value) {
                                 // Values of characteristics that are not in subscribed are
                                 // dropped, as are all values after close.
                                 if (!self->closed && self->subscribed.contains(ch.handle()) && self->events.notified)
                                     self->events.notified(value);
                             });
            QObject::connect(service, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error),
                             service, [](QLowEnergyService::ServiceError error) {
                                 qWarning() << "Bluetooth service error" << error;
                             });
        }
        return serviceObjects.at(index);
    }

    const QLowEnergyCharacteristic *characteristic(int service, int index) const
    {
        // Null until characteristics() has read this service, since the service's list is empty
        // before then.
        if (service < 0 || service >= characteristics.size())
            return nullptr;
        const auto &list = characteristics.at(service);
        return (index >= 0 && index < list.size()) ? &list.at(index) : nullptr;
    }
};

class QtBleSession : public BleSession {
public:
    QtBleSession(std::shared_ptr<QtBleBackend::Worker> worker, std::shared_ptr<SessionState> state)
        : m_worker(std::move(worker)), m_state(std::move(state))
    {
    }
    ~QtBleSession() override { close(); }

    QList<QBluetoothUuid> services() const override { return m_services; }

    bool characteristics(int service, QList<BleCharacteristicInfo> *out) override;
    bool subscribe(int service, int characteristic) override;
    bool write(int service, int characteristic, const QByteArray &bytes) override;
    bool close() override;

    void setServices(const QList<QBluetoothUuid> &services) { m_services = services; }

private:
    std::shared_ptr<QtBleBackend::Worker> m_worker;
    std::shared_ptr<SessionState> m_state;
    QList<QBluetoothUuid> m_services;
    bool m_closed = false;
};

// Posts discovery of one service's details to the worker and waits for it. The list read is stored
// in the state, so subscribe and write can address characteristics by index.
bool QtBleSession::characteristics(int service, QList<BleCharacteristicInfo> *out)
{
    if (m_closed)
        return false;
    // Result lives in a shared_ptr that the worker lambdas capture, so signals arriving after a
    // timeout write into it and not into a finished call. completion refers into completionPtr so
    // waitUnlessCancelled can take the shared pointer.
    struct Result {
        std::shared_ptr<Completion> completionPtr = std::make_shared<Completion>();
        Completion &completion = *completionPtr;
        QList<BleCharacteristicInfo> list;
    };
    auto result = std::make_shared<Result>();
    auto state = m_state;
    const bool posted = m_worker->run(
        [state, service, result] {
            QLowEnergyService *object = state->serviceObject(service);
            if (!object) {
                result->completion.finish(false);
                return;
            }
            auto collect = [state, service, object, result] {
                const QList<QLowEnergyCharacteristic> list = object->characteristics();
                state->characteristics[service] = list;
                for (const QLowEnergyCharacteristic &ch : list)
                    result->list.append(BleCharacteristicInfo{ch.uuid(), int(ch.properties())});
                result->completion.finish(true);
            };
            // A service that is already discovered, as on a second call, is collected at once.
            // Otherwise collection waits for stateChanged.
            if (object->state() == QLowEnergyService::ServiceDiscovered) {
                collect();
                return;
            }
            QObject::connect(object, &QLowEnergyService::stateChanged, object,
                             [collect, result](QLowEnergyService::ServiceState now) {
                                 // The finished check keeps a discovery that completes after an
                                 // error or cancel from storing or collecting anything.
                                 if (now == QLowEnergyService::ServiceDiscovered && !result->completion.finished)
                                     collect();
                             });
            QObject::connect(object, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error),
                             object, [result](QLowEnergyService::ServiceError) { result->completion.finish(false); });
            object->discoverDetails();
        },
        waitMs(Timing::BleRequestWait));
    // Two limits apply: BleRequestWait for posting and BleDiscoveryWait for the discovery. With
    // the production values, a discovery that needs 12000 ms fails after 10000 ms.
    if (!posted || !waitUnlessCancelled(result->completionPtr, state->cancel, waitMs(Timing::BleDiscoveryWait)))
        return false;
    *out = result->list;
    return true;
}

// Writes the characteristic's client-configuration descriptor and waits for Qt to confirm it.
// characteristics() must have read the service first, or the lookup fails.
bool QtBleSession::subscribe(int service, int characteristic)
{
    if (m_closed)
        return false;
    auto completion = std::make_shared<Completion>();
    auto state = m_state;
    const bool posted = m_worker->run(
        [state, service, characteristic, completion] {
            QLowEnergyService *object = state->serviceObject(service);
            const QLowEnergyCharacteristic *ch = state->characteristic(service, characteristic);
            if (!object || !ch) {
                completion->finish(false);
                return;
            }
            const QLowEnergyDescriptor config =
                ch->descriptor(QBluetoothUuid(QBluetoothUuid::ClientCharacteristicConfiguration));
            if (!config.isValid()) {
                completion->finish(false);
                return;
            }
            const QLowEnergyHandle handle = ch->handle();
            QObject::connect(object, &QLowEnergyService::descriptorWritten, object,
                             [state, completion, config, handle](const QLowEnergyDescriptor &written, const QByteArray &) {
                                 // descriptorWritten fires for any descriptor of the service, so
                                 // writes to other descriptors are ignored.
                                 if (written.handle() != config.handle())
                                     return;
                                 // The handle joins subscribed only when this confirmation settled
                                 // the completion. A confirmation after a timeout or cancel
                                 // therefore does not start notifications.
                                 if (completion->finish(true))
                                     state->subscribed.append(handle);
                             });
            QObject::connect(object, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error),
                             object, [completion](QLowEnergyService::ServiceError error) {
                                 // Only descriptor-write errors end the wait early; other service
                                 // errors are left to the timeout.
                                 if (error == QLowEnergyService::DescriptorWriteError)
                                     completion->finish(false);
                             });
            object->writeDescriptor(config, QByteArray::fromHex("0100")); // notifications on
        },
        waitMs(Timing::BleRequestWait));
    return posted && waitUnlessCancelled(completion, state->cancel, waitMs(Timing::BleRequestWait));
}

// Succeeds once Qt accepted the write on the worker thread. The device's response is not awaited,
// so a write that Qt later reports as failed still returned true.
bool QtBleSession::write(int service, int characteristic, const QByteArray &bytes)
{
    if (m_closed)
        return false;
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto state = m_state;
    const bool ran = m_worker->run(
        [state, service, characteristic, bytes, started] {
            // A closed session, a missing controller or a lost connection leaves started false.
            if (state->closed || !state->controller
                || state->controller->state() == QLowEnergyController::UnconnectedState)
                return;
            QLowEnergyService *object = state->serviceObject(service);
            const QLowEnergyCharacteristic *ch = state->characteristic(service, characteristic);
            if (!object || !ch || object->state() != QLowEnergyService::ServiceDiscovered)
                return;
            object->writeCharacteristic(*ch, bytes, QLowEnergyService::WriteWithResponse);
            *started = true;
        },
        waitMs(Timing::BleRequestWait));
    // If run timed out, started is still false, so the write counts as failed even though it may
    // be performed later.
    return ran && *started;
}

bool QtBleSession::close()
{
    if (m_closed)
        return true;
    m_closed = true;
    auto state = m_state;
    // Set before teardown is posted, so handlers already queued on the worker ignore the session
    // even if run times out.
    state->closed = true;
    return m_worker->run([state] { state->teardown(); }, waitMs(Timing::BleRequestWait));
}

} // namespace

QtBleBackend::QtBleBackend() : m_worker(std::make_shared<Worker>()) {}

QtBleBackend::~QtBleBackend() = default;

std::shared_ptr<QtBleBackend> QtBleBackend::platform()
{
    // The shared_ptr is allocated once and never deleted, so the platform back-end and its thread
    // are not destroyed at program exit.
    static auto *backend = new std::shared_ptr<QtBleBackend>(std::make_shared<QtBleBackend>());
    return *backend;
}

// Asks Qt, on the worker thread, about the first local adapter only. wait(0) just checks whether
// the posted work finished within run's wait. If it did not, a default-constructed state is
// returned.
BleAdapterState QtBleBackend::adapterState()
{
    auto found = std::make_shared<BleAdapterState>();
    auto done = std::make_shared<Completion>();
    m_worker->run(
        [found, done] {
            const QList<QBluetoothHostInfo> hosts = QBluetoothLocalDevice::allDevices();
            if (!hosts.isEmpty()) {
                QBluetoothLocalDevice local(hosts.first().address());
                found->present = local.isValid();
                // BlueZ drives Low Energy on every adapter it offers.
                found->lowEnergy = found->present;
                found->radioOn = found->present && local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
            }
            done->finish(true);
        },
        waitMs(Timing::BleRequestWait));
    if (!done->wait(0))
        return BleAdapterState{};
    return *found;
}

// Runs a Low Energy discovery agent on the worker with no timeout of its own and sleeps the caller
// for durationMs. It then stops and deletes the agent. Returns false when the agent failed to
// start or reported an error at any time during the scan.
bool QtBleBackend::scan(int durationMs, const AdvertHandler &onAdvert)
{
    struct ScanState {
        QMutex lock;
        AdvertHandler handler;
        // open and handler are guarded by lock, so no advert reaches onAdvert after scan returns.
        bool open = true;
        std::atomic<bool> failed{false};
        QBluetoothDeviceDiscoveryAgent *agent = nullptr;
    };
    auto scan = std::make_shared<ScanState>();
    scan->handler = onAdvert;
    QObject *context = m_worker->context;
    const bool started = m_worker->run(
        [scan, context] {
            auto *agent = new QBluetoothDeviceDiscoveryAgent(context);
            scan->agent = agent;
            agent->setLowEnergyDiscoveryTimeout(0); // until stopped
            // Classic-only devices are skipped. Both first sightings and updates are delivered, so
            // one device can be reported several times.
            auto deliver = [scan](const QBluetoothDeviceInfo &info) {
                if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration))
                    return;
                QMutexLocker locker(&scan->lock);
                if (scan->open && scan->handler)
                    scan->handler(info.name(), info.address().toString());
            };
            QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent, deliver);
            QObject::connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent,
                             [deliver](const QBluetoothDeviceInfo &info, QBluetoothDeviceInfo::Fields) { deliver(info); });
            QObject::connect(agent, QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(&QBluetoothDeviceDiscoveryAgent::error),
                             agent, [scan](QBluetoothDeviceDiscoveryAgent::Error error) {
                                 qWarning() << "Bluetooth scan error" << error;
                                 scan->failed = true;
                             });
            agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
            if (agent->error() != QBluetoothDeviceDiscoveryAgent::NoError)
                scan->failed = true;
        },
        waitMs(Timing::BleRequestWait));
    // When starting failed, the caller does not wait out the duration.
    if (started && !scan->failed)
        delayMs(quint32(qMax(0, durationMs)));
    // Cleanup runs even when starting failed, since the agent may already exist.
    m_worker->run(
        [scan] {
            if (scan->agent) {
                scan->agent->stop();
                scan->agent->deleteLater();
                scan->agent = nullptr;
            }
        },
        waitMs(Timing::BleRequestWait));
    // Taking the lock waits for an advert that is being delivered. Clearing open then stops any
    // later one.
    QMutexLocker locker(&scan->lock);
    scan->open = false;
    return started && !scan->failed;
}

// Connects to the device address and discovers its services, waiting up to BleConnectWait. The
// opened completion settles once, from discovery, an error, a disconnect or a cancel.
std::unique_ptr<BleSession> QtBleBackend::open(const QString &id, const BleSessionEvents &events,
                                               std::shared_ptr<BleCancel> cancel)
{
    // The id must be Bluetooth address text, as scan reports it. An id that does not parse fails
    // before any Qt work.
    const QBluetoothAddress address(id);
    if (address.isNull() || !adapterState().present)
        return nullptr;

    auto state = std::make_shared<SessionState>();
    state->events = events;
    state->cancel = cancel;
    QObject *context = m_worker->context;
    const bool posted = m_worker->run(
        [state, context, address] {
            QBluetoothDeviceInfo info(address, QString(), 0);
            info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
            QLowEnergyController *controller = QLowEnergyController::createCentral(info, context);
            if (!controller) {
                state->opened.finish(false);
                return;
            }
            state->controller = controller;
            // The first connect starts service discovery. A connected signal after the open has
            // settled is passed to the client as a reconnection.
            QObject::connect(controller, &QLowEnergyController::connected, controller, [state, controller] {
                if (state->opened.finished)
                    state->notifyConnection(true);
                else
                    controller->discoverServices();
            });
            QObject::connect(controller, &QLowEnergyController::discoveryFinished, controller, [state, controller] {
                state->services = controller->services();
                state->opened.finish(true);
            });
            QObject::connect(controller, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error),
                             controller, [state](QLowEnergyController::Error error) {
                                 qWarning() << "Bluetooth controller error" << error;
                                 state->opened.finish(false);
                             });
            QObject::connect(controller, &QLowEnergyController::disconnected, controller, [state] {
                // A disconnect while opening fails the open. After that, it tells the client the
                // link is down.
                if (!state->opened.finish(false))
                    state->notifyConnection(false);
            });
            controller->connectToDevice();
        },
        waitMs(Timing::BleRequestWait));

    bool opened = false;
    if (posted) {
        if (cancel) {
            const BleCancel::Watch watch = cancel->watch([state] { state->opened.finish(false); });
            opened = state->opened.wait(waitMs(Timing::BleConnectWait));
        } else {
            opened = state->opened.wait(waitMs(Timing::BleConnectWait));
        }
    }
    // On any failure, timeout or cancel, the state is settled as failed and marked closed, and the
    // controller is torn down. Late signals from the attempt then reach no client.
    if (!opened) {
        state->opened.finish(false);
        state->closed = true;
        m_worker->run([state] { state->teardown(); }, waitMs(Timing::BleRequestWait));
        return nullptr;
    }
    // The session holds the worker, so the thread keeps running while any session exists, even
    // after the back-end is gone.
    auto session = std::make_unique<QtBleSession>(m_worker, state);
    session->setServices(state->services);
    return session;
}
