#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <QString>

#include <QMutex>

#include <functional>
#include <map>
#include <memory>

// The platform side of the Bluetooth LE link: adapter state, advertisement
// scan, and one GATT connection per session. Two implementations exist: the Qt
// Bluetooth one (BlueZ) for real use and a scripted fake for tests.
//
// Every call blocks the calling thread until the operation is done or its wait
// (timing policy) has run out. Events (advertisements, notifications,
// connection changes) arrive on a thread of the back-end, never on the caller's.

// Property bits of a GATT characteristic.
namespace BleProperty {
enum : int {
    Broadcast = 0x01,
    Read = 0x02,
    WriteWithoutResponse = 0x04,
    Write = 0x08,
    Notify = 0x10,
    Indicate = 0x20,
};
}

struct BleAdapterState {
    bool present = false;   // a Bluetooth adapter exists
    bool lowEnergy = false; // it speaks Bluetooth Low Energy
    bool radioOn = false;   // its radio is switched on
};

struct BleCharacteristicInfo {
    QBluetoothUuid uuid;
    int properties = 0; // BleProperty bits
};

// Events of one session. Called on a back-end thread; may be called until the
// session's close() has returned, never after.
struct BleSessionEvents {
    std::function<void(const QByteArray &bytes)> notified;   // from the subscribed characteristic
    std::function<void(bool connected)> connectionChanged;     // the device's connection status
};

// Lets another thread cut a blocking connect short: an owner that closes while
// a connect is still in progress. A blocking call registers what ends its wait
// (watch()); cancel() runs every hook registered, and a hook registered after
// the cancel runs at once. All members may be called from any thread.
class BleCancel {
public:
    void cancel();
    bool cancelled() const;

    // Runs `onCancel` on a cancel for as long as the returned watch lives.
    class Watch {
    public:
        Watch() = default;
        Watch(Watch &&other) noexcept : m_owner(other.m_owner), m_id(other.m_id) { other.m_owner = nullptr; }
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;
        Watch &operator=(Watch &&) = delete;
        ~Watch();

    private:
        friend class BleCancel;
        Watch(BleCancel *owner, int id) : m_owner(owner), m_id(id) {}
        BleCancel *m_owner = nullptr;
        int m_id = 0;
    };
    Watch watch(std::function<void()> onCancel);

private:
    mutable QMutex m_lock;
    bool m_cancelled = false;
    int m_next = 1;
    std::map<int, std::function<void()>> m_hooks;
};

// One device connected by id, with its services read from the device.
class BleSession {
public:
    virtual ~BleSession() = default;

    // The device's GATT services, in the order the device lists them.
    virtual QList<QBluetoothUuid> services() const = 0;
    // The characteristics of one service (index into services()), read from the device.
    virtual bool characteristics(int service, QList<BleCharacteristicInfo> *out) = 0;
    // Asks the device to notify changes of one characteristic. False when the request fails.
    virtual bool subscribe(int service, int characteristic) = 0;
    // Starts a write of the bytes to one characteristic; false when it failed at once.
    virtual bool write(int service, int characteristic, const QByteArray &bytes) = 0;
    // Disconnects and releases the device. False when the platform reported an error.
    virtual bool close() = 0;
};

class BleBackend {
public:
    using AdvertHandler = std::function<void(const QString &name, const QString &id)>;

    virtual ~BleBackend() = default;

    virtual BleAdapterState adapterState() = 0;
    // Listens for advertisements of connectable devices for `durationMs` and
    // reports each one heard (name, device id) in the order heard, repeats
    // included. False when the scan could not run.
    virtual bool scan(int durationMs, const AdvertHandler &onAdvert) = 0;
    // Connects to the device with that id and reads its services from the
    // device itself. Null when there is no such device or it does not connect,
    // and at once when `cancel` (optional) is cancelled meanwhile; the
    // session's own blocking calls give up on that cancel as well.
    virtual std::unique_ptr<BleSession> open(const QString &id, const BleSessionEvents &events,
                                             std::shared_ptr<BleCancel> cancel = nullptr) = 0;
};
