/*
 * Plays a scripted Bluetooth LE back-end for tests. Script setters, queries and the BleBackend
 * entry points share the device table under m_lock. Device-side events (advertisements,
 * notifications, dropped connections, write replies) are queued by post() and run one at a time by
 * eventLoop on the fake's own thread. Each open() makes a Connection that the device script, its
 * FakeBleSession and the queued events all share; every event checks its open flag, so closing
 * silences events still queued. waitIdle lets a test wait until the queue has drained and the last
 * event has run.
 */
#include "fakeblebackend.h"

#include "store/delay.h"

#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <atomic>

// subscriptions counts successful subscribe calls over all characteristics of the connection. open
// goes false on close or drop, and queued events check it before running.
struct FakeBleBackend::Connection {
    QString id;
    BleSessionEvents events;
    std::atomic<int> subscriptions{0};
    std::atomic<bool> open{true};
};

class FakeBleSession : public BleSession {
public:
    FakeBleSession(FakeBleBackend *fake, std::shared_ptr<FakeBleBackend::Connection> connection,
                   QList<FakeBleBackend::Service> services)
        : m_fake(fake), m_connection(std::move(connection)), m_services(std::move(services))
    {
    }
    // Destroying the session closes it, which frees the device's connection slot and silences its
    // queued events.
    ~FakeBleSession() override { close(); }

    QList<QBluetoothUuid> services() const override
    {
        QList<QBluetoothUuid> uuids;
        for (const auto &service : m_services)
            uuids.append(service.uuid);
        return uuids;
    }

    // Answers from the service list copied at open(). Fails after close or drop, or for a service
    // index outside that list.
    bool characteristics(int service, QList<BleCharacteristicInfo> *out) override
    {
        if (!m_connection->open || service < 0 || service >= m_services.size())
            return false;
        out->clear();
        for (const auto &ch : m_services.at(service).characteristics)
            out->append(BleCharacteristicInfo{ch.uuid, ch.properties});
        return true;
    }

    // Only the count is kept, not which characteristic was subscribed. Any one subscription is
    // enough for notify() and responder replies to be delivered.
    bool subscribe(int service, int characteristic) override
    {
        if (!m_connection->open || service < 0 || service >= m_services.size())
            return false;
        const auto &list = m_services.at(service).characteristics;
        if (characteristic < 0 || characteristic >= list.size() || list.at(characteristic).subscribeFails)
            return false;
        ++m_connection->subscriptions;
        return true;
    }

    bool write(int service, int characteristic, const QByteArray &bytes) override
    {
        return m_fake->sessionWrite(m_connection, service, characteristic, bytes);
    }

    // A second close returns true without calling the fake again.
    bool close() override
    {
        if (m_closed)
            return true;
        m_closed = true;
        m_fake->sessionClose(m_connection);
        return true;
    }

private:
    FakeBleBackend *m_fake;
    std::shared_ptr<FakeBleBackend::Connection> m_connection;
    QList<FakeBleBackend::Service> m_services;
    bool m_closed = false;
};

FakeBleBackend::FakeBleBackend()
{
    // The event thread runs from construction until the destructor sets m_stopping and joins it.
    m_thread = std::thread([this] { eventLoop(); });
}

FakeBleBackend::~FakeBleBackend()
{
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        // m_stopping is set under the queue lock, so the loop cannot miss the wake-up between its
        // check and its wait. Events still queued are delivered before the loop returns.
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

QList<FakeBleBackend::Service> FakeBleBackend::serialServices()
{
    return {
        Service{QBluetoothUuid(quint16(0xFFE0)), {Characteristic{QBluetoothUuid(quint16(0xFFE4)), 16, false}}},
        Service{QBluetoothUuid(quint16(0xFFE5)), {Characteristic{QBluetoothUuid(quint16(0xFFE9)), 12, false}}},
    };
}

void FakeBleBackend::setAdapter(const BleAdapterState &state)
{
    QMutexLocker locker(&m_lock);
    m_adapter = state;
}

void FakeBleBackend::setAdverts(const QList<QPair<QString, QString>> &adverts)
{
    QMutexLocker locker(&m_lock);
    m_adverts = adverts;
}

void FakeBleBackend::addDevice(const QString &id, const QList<Service> &services)
{
    QMutexLocker locker(&m_lock);
    // operator[] creates the entry when it is missing. So setConnectDelay, setWriteFails and
    // setResponder may come before addDevice, and addDevice replaces only the services.
    m_devices[id].services = services;
}

void FakeBleBackend::removeDevice(const QString &id)
{
    QMutexLocker locker(&m_lock);
    // The session of a removed device keeps its Connection. Its later writes fail because the id
    // is no longer found.
    m_devices.remove(id);
}

void FakeBleBackend::setConnectDelay(const QString &id, int ms)
{
    QMutexLocker locker(&m_lock);
    m_devices[id].connectDelayMs = ms;
}

void FakeBleBackend::setWriteFails(const QString &id, bool fails)
{
    QMutexLocker locker(&m_lock);
    m_devices[id].writeFails = fails;
}

void FakeBleBackend::setResponder(const QString &id, Responder responder)
{
    QMutexLocker locker(&m_lock);
    m_devices[id].responder = std::move(responder);
}

void FakeBleBackend::post(std::function<void()> event)
{
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        m_queue.push_back(std::move(event));
    }
    // The event loop and waitIdle share this condition variable, so both are woken.
    m_queueChanged.notify_all();
}

void FakeBleBackend::eventLoop()
{
    std::unique_lock<std::mutex> queue(m_queueLock);
    for (;;) {
        // The predicate copes with spurious wake-ups and with the notifies that are meant for
        // waitIdle.
        m_queueChanged.wait(queue, [this] { return m_stopping || !m_queue.empty(); });
        // Stops only once the queue is empty, so events posted before destruction still run.
        if (m_queue.empty() && m_stopping)
            return;
        std::function<void()> event = std::move(m_queue.front());
        m_queue.pop_front();
        // Keeps waitIdle from returning while an event already taken off the queue is still
        // running.
        m_delivering = true;
        // The queue lock is released during delivery so that handlers may post more events. The
        // delivery lock is held instead, so sessionClose can wait for the running event to finish.
        queue.unlock();
        {
            std::lock_guard<std::mutex> delivery(m_deliveryLock);
            event();
        }
        queue.lock();
        m_delivering = false;
        m_queueChanged.notify_all();
    }
}

void FakeBleBackend::waitIdle()
{
    std::unique_lock<std::mutex> queue(m_queueLock);
    // The predicate needs the whole queue empty, so it also waits for events that handlers post
    // during delivery.
    m_queueChanged.wait(queue, [this] { return m_queue.empty() && !m_delivering; });
}

void FakeBleBackend::notify(const QString &id, const QByteArray &bytes)
{
    std::shared_ptr<Connection> connection;
    {
        QMutexLocker locker(&m_lock);
        // value() gives an empty script for an unknown id. Bytes for an unknown device, an
        // unconnected one or an unsubscribed connection are dropped here.
        connection = m_devices.value(id).connection;
        if (!connection || connection->subscriptions == 0)
            return;
    }
    // open is checked again at delivery, so a close between posting and delivery discards the
    // bytes.
    post([connection, bytes] {
        if (connection->open && connection->events.notified)
            connection->events.notified(bytes);
    });
}

void FakeBleBackend::dropConnection(const QString &id)
{
    std::shared_ptr<Connection> connection;
    {
        QMutexLocker locker(&m_lock);
        auto it = m_devices.find(id);
        if (it == m_devices.end() || !it->connection)
            return;
        connection = it->connection;
        // Detaching the connection at once frees the device for a new open(). The session still
        // holds the Connection and sees open go false.
        it->connection.reset();
    }
    post([connection] {
        // exchange makes the lost-connection callback run at most once. It does not run at all
        // when the session closed first.
        if (connection->open.exchange(false) && connection->events.connectionChanged)
            connection->events.connectionChanged(false);
    });
}

bool FakeBleBackend::isConnected(const QString &id) const
{
    QMutexLocker locker(&m_lock);
    const auto connection = m_devices.value(id).connection;
    return connection && connection->open;
}

QList<QByteArray> FakeBleBackend::written(const QString &id) const
{
    QMutexLocker locker(&m_lock);
    return m_devices.value(id).written;
}

int FakeBleBackend::openCount(const QString &id) const
{
    QMutexLocker locker(&m_lock);
    return m_devices.value(id).opens;
}

int FakeBleBackend::scanCount() const
{
    QMutexLocker locker(&m_lock);
    return m_scans;
}

BleAdapterState FakeBleBackend::adapterState()
{
    QMutexLocker locker(&m_lock);
    return m_adapter;
}

// Ignores the adapter state and always returns true. Each advert is posted in order, then the
// caller sleeps the duration and waits for delivery. Every advert therefore reaches onAdvert
// before scan returns, even for a duration of 0.
bool FakeBleBackend::scan(int durationMs, const AdvertHandler &onAdvert)
{
    QList<QPair<QString, QString>> adverts;
    {
        QMutexLocker locker(&m_lock);
        ++m_scans;
        adverts = m_adverts;
    }
    // Heard on the fake's thread while the caller waits out the scan.
    post([adverts, onAdvert] {
        for (const auto &advert : adverts)
            onAdvert(advert.first, advert.second);
    });
    // Negative durations count as 0.
    delayMs(quint32(qMax(0, durationMs)));
    waitIdle();
    return true;
}

// Checks the adapter and device under the lock and waits out the connect delay outside it. It then
// looks the device up again, since the device may have been removed meanwhile. The new Connection
// replaces any previous one.
std::unique_ptr<BleSession> FakeBleBackend::open(const QString &id, const BleSessionEvents &events,
                                                 std::shared_ptr<BleCancel> cancel)
{
    QList<Service> services;
    std::shared_ptr<Connection> previous;
    auto connection = std::make_shared<Connection>();
    connection->id = id;
    connection->events = events;
    int delay = 0;
    {
        QMutexLocker locker(&m_lock);
        if (!m_adapter.present)
            return nullptr;
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return nullptr;
        // Counts each attempt that found the device, including attempts later cancelled or cut
        // short by removal.
        ++it->opens;
        delay = it->connectDelayMs;
    }
    if (delay > 0) {
        auto cancelled = std::make_shared<QSemaphore>();
        bool stopped = false;
        if (cancel) {
            // The watch releases the semaphore on cancel, and tryAcquire succeeds only if that
            // happens within the delay. With a 2000 ms delay and a cancel at 300 ms, open returns
            // null after about 300 ms. With no cancel it sleeps 2000 ms and connects.
            const BleCancel::Watch watch = cancel->watch([cancelled] { cancelled->release(); });
            stopped = cancelled->tryAcquire(1, delay);
        } else {
            QThread::msleep(ulong(delay));
        }
        if (stopped)
            return nullptr;
    }
    {
        QMutexLocker locker(&m_lock);
        auto it = m_devices.find(id);
        if (it == m_devices.end())
            return nullptr;
        previous = it->connection;
        it->connection = connection;
        services = it->services;
    }
    // Done after m_lock is released, because sessionClose takes that lock.
    if (previous)
        sessionClose(previous);
    return std::make_unique<FakeBleSession>(this, connection, services);
}

// Fails when the connection is closed, its device was removed or reopened by a later open(),
// writes are scripted to fail, or an index is out of range. Otherwise the bytes are recorded.
bool FakeBleBackend::sessionWrite(const std::shared_ptr<Connection> &connection, int service, int characteristic,
                                  const QByteArray &bytes)
{
    Responder responder;
    {
        QMutexLocker locker(&m_lock);
        auto it = m_devices.find(connection->id);
        if (!connection->open || it == m_devices.end() || it->connection != connection || it->writeFails)
            return false;
        const auto &services = it->services;
        if (service < 0 || service >= services.size() || characteristic < 0
            || characteristic >= services.at(service).characteristics.size())
            return false;
        it->written.append(bytes);
        responder = it->responder;
    }
    // The responder runs outside m_lock, on the writer's thread. Each reply is posted as its own
    // notification, in order, and is delivered only while the connection stays open and
    // subscribed.
    if (responder) {
        const QList<QByteArray> replies = responder(bytes);
        for (const QByteArray &reply : replies) {
            post([connection, reply] {
                if (connection->open && connection->subscriptions > 0 && connection->events.notified)
                    connection->events.notified(reply);
            });
        }
    }
    return true;
}

// The device slot is cleared only if it still holds this connection, so closing an old session
// never detaches a newer one.
void FakeBleBackend::sessionClose(const std::shared_ptr<Connection> &connection)
{
    {
        QMutexLocker locker(&m_lock);
        connection->open = false;
        auto it = m_devices.find(connection->id);
        if (it != m_devices.end() && it->connection == connection)
            it->connection.reset();
    }
    // No event of this connection may run after close() returns.
    if (m_thread.get_id() != std::this_thread::get_id()) {
        std::lock_guard<std::mutex> delivery(m_deliveryLock);
    }
}
