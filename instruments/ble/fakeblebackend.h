#pragma once

#include "blebackend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A scripted Bluetooth LE back-end for tests: an adapter state, the
// advertisements a scan hears, devices with their services and
// characteristics, and per device the results of subscriptions and writes.
// Advertisements, notifications and lost connections are delivered from a
// thread of the fake, like the platform's own event threads.
class FakeBleBackend : public BleBackend {
public:
    struct Characteristic {
        QBluetoothUuid uuid;
        int properties = 0;
        bool subscribeFails = false;
    };
    struct Service {
        QBluetoothUuid uuid;
        QList<Characteristic> characteristics;
    };
    // Answers the bytes written to a device; each returned chunk is notified in turn.
    using Responder = std::function<QList<QByteArray>(const QByteArray &written)>;

    FakeBleBackend();
    ~FakeBleBackend() override;

    // The usual serial-over-GATT device: service FFE0 with a notify
    // characteristic FFE4 (properties 16), service FFE5 with a write
    // characteristic FFE9 (properties 12).
    static QList<Service> serialServices();

    // Script.
    void setAdapter(const BleAdapterState &state);
    // Advertisements (name, id) heard by every scan, in this order.
    void setAdverts(const QList<QPair<QString, QString>> &adverts);
    // A device that can be connected by its id.
    void addDevice(const QString &id, const QList<Service> &services);
    void removeDevice(const QString &id);
    void setWriteFails(const QString &id, bool fails);
    void setResponder(const QString &id, Responder responder);
    // Connecting to the device takes this long (a device slow to answer); a
    // cancel ends the wait early and the connect fails.
    void setConnectDelay(const QString &id, int ms);

    // Device side, while connected.
    void notify(const QString &id, const QByteArray &bytes);
    void dropConnection(const QString &id);
    // Returns once every event queued so far has been delivered.
    void waitIdle();

    // What happened.
    bool isConnected(const QString &id) const;
    QList<QByteArray> written(const QString &id) const;
    int openCount(const QString &id) const;
    int scanCount() const;

    // BleBackend
    BleAdapterState adapterState() override;
    bool scan(int durationMs, const AdvertHandler &onAdvert) override;
    std::unique_ptr<BleSession> open(const QString &id, const BleSessionEvents &events,
                                     std::shared_ptr<BleCancel> cancel = nullptr) override;

    struct Connection;

private:
    friend class FakeBleSession;
    void post(std::function<void()> event);
    void eventLoop();
    // Called by a session.
    bool sessionWrite(const std::shared_ptr<Connection> &connection, int service, int characteristic,
                      const QByteArray &bytes);
    void sessionClose(const std::shared_ptr<Connection> &connection);

    struct DeviceScript {
        QList<Service> services;
        bool writeFails = false;
        Responder responder;
        int connectDelayMs = 0;
        QList<QByteArray> written;
        int opens = 0;
        std::shared_ptr<Connection> connection;
    };

    mutable QMutex m_lock;
    BleAdapterState m_adapter{true, true, true};
    QList<QPair<QString, QString>> m_adverts;
    QHash<QString, DeviceScript> m_devices;
    int m_scans = 0;

    // Event thread.
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
    bool m_delivering = false;
    bool m_stopping = false;
    std::mutex m_deliveryLock; // held while an event is delivered
    std::thread m_thread;
};
