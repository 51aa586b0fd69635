#pragma once

#include "blebackend.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// The receiving end of a Bluetooth LE link: one transport. The link calls it
// on a back-end thread (or on the thread of the call that took the link over),
// never while holding its own locks; a callback must return quickly and must
// not call back into the link.
class BleLinkClient {
public:
    virtual ~BleLinkClient() = default;
    // Bytes the device notified, in arrival order.
    virtual void bleReceived(const QByteArray &bytes) = 0;
    // The link of this client is down: the device was lost, or another client
    // connected in its place. Not called for the client's own close().
    virtual void bleLinkLost() = 0;
};

// Bluetooth LE state: the names heard by the last scan with their device ids,
// and at most one connected device with its notify and write characteristics,
// owned by one client at a time.
//
// The acquisition transports share one link (shared()), whose names and ids
// are kept in "BLE.ini". Other users (the calibration's Bluetooth standard
// thermometer) construct a link of their own, which keeps its names in memory
// and connects independently of the shared one.
//
// scan() and deviceNames() block the calling thread for the scan length;
// connect(), write() and close() block for the back-end's operations. All
// members may be called from any thread.
class BleLink {
public:
    enum class ConnectResult {
        Connected,
        UnknownName,    // no device id is known for the name
        DeviceNotFound, // no device for the id, or it did not connect
        Unusable,       // not exactly one notify and one write characteristic
        Cancelled,      // the caller's cancel ended the connect
    };

    // iniFile: where names and ids are remembered ("BLE.ini" for the shared
    // link); empty keeps them in memory only.
    explicit BleLink(std::shared_ptr<BleBackend> backend, const QString &iniFile = QString());
    ~BleLink();

    BleLink(const BleLink &) = delete;
    BleLink &operator=(const BleLink &) = delete;

    // The link of the acquisition transports: the platform back-end and "BLE.ini".
    static BleLink &shared();

    // Replaces the back-end (tests put a fake in). A connected device is closed
    // first and its client told that its link is down.
    void setBackend(std::shared_ptr<BleBackend> backend);
    std::shared_ptr<BleBackend> backend() const;

    BleAdapterState adapterState();

    // One advertisement scan of durationMs (the timing policy's BleScan when
    // negative). Lists each name heard once, with the id first heard for it,
    // and remembers those ids. False, with the lists unchanged, when there is
    // no Bluetooth LE adapter or its radio is off.
    bool scan(int durationMs = -1);
    QStringList scannedNames() const;
    QStringList scannedIds() const;

    // Scans, then appends the names heard to `names`, and the name last
    // connected when it was not heard (so it stays selectable). False when the
    // scan could not run.
    bool deviceNames(QStringList &names, int durationMs = -1);

    // The name last passed to connect() (from the INI file, or in memory).
    QString lastName() const;
    // The remembered device id of a name; empty when none is known.
    QString knownId(const QString &name) const;

    // Connects `client` to the device remembered under `name`. Whoever held the
    // link before loses it (and is told so, unless it is `client`). The name is
    // remembered as the last one used whatever the outcome. Cancelling
    // `cancel` (from any thread) makes a connect in progress give up at once.
    ConnectResult connect(const QString &name, BleLinkClient *client, std::shared_ptr<BleCancel> cancel = nullptr);
    // The same by device id.
    ConnectResult connectId(const QString &id, BleLinkClient *client, std::shared_ptr<BleCancel> cancel = nullptr);

    // Writes the bytes to the device when `client` holds a ready link. False
    // when it does not, or when the write failed at once.
    bool write(BleLinkClient *client, const QByteArray &bytes);

    // Closes the link when `client` holds it (nullptr: whoever holds it).
    // After return the link makes no further call to `client`, so a client
    // calls this before it is destroyed.
    void close(BleLinkClient *client);

    // True when `client` holds the link and the link is ready.
    bool isReady(const BleLinkClient *client) const;
    // The client holding the link (ready or lost), or null.
    BleLinkClient *owner() const;

    // Text of the first 32 bits of a UUID, upper-case hexadecimal of at least
    // four digits ("FFE0" for the 16-bit FFE0 and for 0000FFE0-...).
    static QString shortUuidText(const QBluetoothUuid &uuid);

private:
    struct Core;
    std::shared_ptr<Core> d;
};
