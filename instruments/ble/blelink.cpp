/*
 * Shares one Bluetooth LE connection among clients. A scan fills a list of advertised names and
 * their device ids and may store them in the INI file. connect() resolves a name to an id, and
 * walk() opens the device, subscribes its notify characteristic and keeps its write
 * characteristic. The client that connected owns the link until another client connects or the
 * link is closed. Back-end events carry the serial of the attempt that opened their session, so
 * events of an old or abandoned session never reach the current owner.
 */
#include "blelink.h"

#include "bleini.h"
#include "bletiming.h"
#include "qtblebackend.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

// Locking: opLock serialises connect, write and close (the calls that use the
// session); scanLock lets one scan run at a time; stateLock guards the small
// shared fields and is never held across a back-end call; dispatchLock is held
// while a client is called, so close() can wait for a call in progress. Order:
// opLock before dispatchLock before stateLock.
struct BleLink::Core {
    // Empty means names, ids and the last name live only in memory; otherwise each lookup reopens
    // the INI file through BleIni.
    QString iniFile;

    QMutex opLock;
    QMutex scanLock;
    QMutex dispatchLock;
    mutable QMutex stateLock;

    // Under stateLock.
    std::shared_ptr<BleBackend> backend;
    // Parallel to ids from the last scan: ids.at(i) was advertised under names.at(i), and each
    // name appears at most once.
    QStringList names;
    QStringList ids;
    QString lastName; // links without an INI file
    BleLinkClient *owner = nullptr;
    quint64 serial = 0; // the session being set up or in use; 0 for none
    quint64 nextSerial = 1;
    // True only from a walk() that returned Connected until the next close, drop or reported
    // disconnection; notifications and writes both require it.
    bool ready = false;
    // Set when a disconnection arrives for the current serial before walk() has given the link an
    // owner. walk() then reports DeviceNotFound instead of keeping the session.
    bool lostWhileConnecting = false;

    // Under opLock.
    std::unique_ptr<BleSession> session;
    // Indices into the session's services() and into that service's characteristics(). They are -1
    // whenever no session is held, which makes write() refuse.
    int writeService = -1;
    int writeCharacteristic = -1;

    std::shared_ptr<BleBackend> currentBackend() const
    {
        QMutexLocker locker(&stateLock);
        return backend;
    }

    void onNotified(quint64 from, const QByteArray &bytes)
    {
        // Holding dispatchLock across bleReceived lets close() wait until this call has returned.
        // A notification from an older serial, or one that arrives before ready, is dropped.
        QMutexLocker dispatch(&dispatchLock);
        BleLinkClient *target = nullptr;
        {
            QMutexLocker locker(&stateLock);
            if (from == serial && ready)
                target = owner;
        }
        if (target)
            target->bleReceived(bytes);
    }

    void onConnectionChanged(quint64 from, bool connected)
    {
        qDebug() << "ConnectionStatus:" << connected;
        // Only a loss is acted on. For the current serial it makes a ready link unready and tells
        // its owner once; while walk() is still running with no owner, it is only recorded. A loss
        // from an older session returns before anything changes.
        if (connected)
            return;
        QMutexLocker dispatch(&dispatchLock);
        BleLinkClient *target = nullptr;
        {
            QMutexLocker locker(&stateLock);
            if (from != serial)
                return;
            if (owner && ready) {
                ready = false;
                target = owner;
            } else if (!owner) {
                lostWhileConnecting = true;
            }
        }
        if (target)
            target->bleLinkLost();
    }

    static void closeSession(std::unique_ptr<BleSession> session)
    {
        // Takes ownership so the session is destroyed on return; a false close() is only logged.
        if (!session)
            return;
        if (session->close())
            qDebug() << "关闭设备；";
        else
            qWarning() << "关闭异常；";
    }

    // Takes the link away from whoever holds it (opLock held). The previous
    // holder is told unless it is `next` or its link was already reported lost.
    void dropLink(BleLinkClient *next)
    {
        BleLinkClient *previous = nullptr;
        bool wasReady = false;
        {
            // The fields are cleared before the session is closed, so late callbacks of the old
            // session fail their serial check and no longer reach the previous owner.
            QMutexLocker locker(&stateLock);
            previous = owner;
            wasReady = ready;
            owner = nullptr;
            ready = false;
            serial = 0;
        }
        writeService = writeCharacteristic = -1;
        closeSession(std::move(session));
        if (previous && previous != next && wasReady) {
            // bleLinkLost runs under dispatchLock, after the old session has been closed.
            QMutexLocker dispatch(&dispatchLock);
            previous->bleLinkLost();
        }
    }

    BleLink::ConnectResult walk(const std::shared_ptr<Core> &self, const QString &id, BleLinkClient *client,
                                const std::shared_ptr<BleCancel> &cancel);
};

BleLink::ConnectResult BleLink::Core::walk(const std::shared_ptr<Core> &self, const QString &id,
                                           BleLinkClient *client, const std::shared_ptr<BleCancel> &cancel)
{
    // A null cancel never counts as cancelled.
    auto cancelled = [&cancel] { return cancel && cancel->cancelled(); };
    const std::shared_ptr<BleBackend> platform = currentBackend();
    quint64 mine = 0;
    {
        QMutexLocker locker(&stateLock);
        // Each attempt takes a fresh serial, so callbacks bound to an earlier one are ignored from
        // here on. Serials start at 1 because 0 means none.
        mine = nextSerial++;
        serial = mine;
        lostWhileConnecting = false;
    }
    // The callbacks hold only a weak pointer: a back-end thread that calls after the Core is gone
    // does nothing.
    const std::weak_ptr<Core> weak = self;
    BleSessionEvents events;
    events.notified = [weak, mine](const QByteArray &bytes) {
        if (auto core = weak.lock())
            core->onNotified(mine, bytes);
    };
    events.connectionChanged = [weak, mine](bool connected) {
        if (auto core = weak.lock())
            core->onConnectionChanged(mine, connected);
    };

    // Clears the serial only if no later attempt has taken it.
    auto forget = [this, mine] {
        QMutexLocker locker(&stateLock);
        if (serial == mine)
            serial = 0;
    };

    // No open is tried without a back-end or after a cancel. cancel is passed on so the open
    // itself can give up.
    std::unique_ptr<BleSession> candidate = platform && !cancelled() ? platform->open(id, events, cancel) : nullptr;
    // Checked after open returns, so a session that opened just as the cancel came is closed
    // rather than kept.
    if (cancelled()) {
        qDebug() << "Bluetooth connect cancelled:" << id;
        forget();
        closeSession(std::move(candidate));
        return ConnectResult::Cancelled;
    }
    if (!candidate) {
        qWarning() << "Bluetooth device not found:" << id;
        forget();
        return ConnectResult::DeviceNotFound;
    }

    const QList<QBluetoothUuid> services = candidate->services();
    qDebug() << "Services:" << services.size();
    int notifyCount = 0;
    int writeCount = 0;
    int foundWriteService = -1;
    int foundWriteCharacteristic = -1;
    bool failed = false;
    // Only services whose short UUID text is FFE5 or FFE0 are searched. A failure to read their
    // characteristics ends the search with failed set.
    for (int s = 0; s < services.size() && !failed; ++s) {
        const QString text = shortUuidText(services.at(s));
        if (text != QLatin1String("FFE5") && text != QLatin1String("FFE0"))
            continue;
        qDebug() << "Service:" << text;
        QList<BleCharacteristicInfo> characteristics;
        if (!candidate->characteristics(s, &characteristics)) {
            qWarning() << "Bluetooth service could not be read:" << text;
            failed = true;
            break;
        }
        for (int c = 0; c < characteristics.size(); ++c) {
            const BleCharacteristicInfo &info = characteristics.at(c);
            qDebug() << "Charact:" << shortUuidText(info.uuid);
            // The properties must equal these bits exactly: a notify characteristic that is also
            // readable, or a write characteristic with any further bit, is not counted.
            if (info.properties == BleProperty::Notify) {
                qDebug() << "具有通知权限；";
                if (!candidate->subscribe(s, c)) {
                    qDebug() << "statuss.Status；";
                    break; // the rest of this service is skipped
                }
                ++notifyCount;
            } else if (info.properties == (BleProperty::Write | BleProperty::WriteWithoutResponse)) {
                qDebug() << "具有写入权限；";
                foundWriteService = s;
                foundWriteCharacteristic = c;
                ++writeCount;
            }
        }
    }

    bool lost = false;
    {
        QMutexLocker locker(&stateLock);
        lost = lostWhileConnecting;
    }
    // Catches a cancel that came during service discovery.
    if (cancelled()) {
        qDebug() << "Bluetooth connect cancelled:" << id;
        forget();
        closeSession(std::move(candidate));
        return ConnectResult::Cancelled;
    }
    // The session is kept only with exactly one subscribed notify characteristic and one write
    // characteristic across the searched services. For example, two successful subscriptions give
    // Unusable.
    if (!failed && !lost && notifyCount == 1 && writeCount == 1) {
        session = std::move(candidate);
        writeService = foundWriteService;
        writeCharacteristic = foundWriteCharacteristic;
        QMutexLocker locker(&stateLock);
        owner = client;
        ready = true;
        qDebug() << "蓝牙连接成功";
        return ConnectResult::Connected;
    }

    if (!failed && !lost)
        qWarning() << "Bluetooth device without exactly one notify and one write characteristic:"
                   << id << notifyCount << writeCount;
    forget();
    closeSession(std::move(candidate));
    // A read failure or a loss during setup reports DeviceNotFound; a device that connected but
    // had the wrong characteristics reports Unusable.
    return (failed || lost) ? ConnectResult::DeviceNotFound : ConnectResult::Unusable;
}

// d is a shared_ptr because walk() hands weak pointers to it to the session callbacks.
BleLink::BleLink(std::shared_ptr<BleBackend> backend, const QString &iniFile) : d(std::make_shared<Core>())
{
    d->backend = std::move(backend);
    d->iniFile = iniFile;
}

BleLink::~BleLink()
{
    // A null client closes whatever session is held, whoever owns it, and then waits for any
    // client call still running.
    close(nullptr);
}

BleLink &BleLink::shared()
{
    // Lives until the process ends: transports may still close their links
    // while other static objects are being destroyed.
    static BleLink *link = new BleLink(QtBleBackend::platform(), QString::fromLatin1(BleIni::DefaultFileName));
    return *link;
}

void BleLink::setBackend(std::shared_ptr<BleBackend> backend)
{
    QMutexLocker op(&d->opLock);
    // The current link is dropped, and its owner told, before the back-end changes, so no session
    // of the old back-end stays in use.
    d->dropLink(nullptr);
    QMutexLocker locker(&d->stateLock);
    d->backend = std::move(backend);
}

std::shared_ptr<BleBackend> BleLink::backend() const
{
    return d->currentBackend();
}

BleAdapterState BleLink::adapterState()
{
    const auto platform = d->currentBackend();
    return platform ? platform->adapterState() : BleAdapterState{};
}

bool BleLink::scan(int durationMs)
{
    // A negative duration means the scan length from the timing policy.
    if (durationMs < 0)
        durationMs = int(Timing::ms(Timing::BleScan));
    // Held for the whole scan, so a second scan waits instead of clearing the lists under the
    // first.
    QMutexLocker scanning(&d->scanLock);
    const auto platform = d->currentBackend();
    const BleAdapterState adapter = platform ? platform->adapterState() : BleAdapterState{};
    if (!adapter.present || !adapter.lowEnergy) {
        qDebug() << "windows电脑不支持ble";
        return false;
    }
    if (!adapter.radioOn) {
        qDebug() << "电脑蓝牙状态" << false;
        return false;
    }
    {
        // The lists are cleared before listening, so afterwards they hold only devices heard in
        // this scan. A scan that returns false still keeps what it heard.
        QMutexLocker locker(&d->stateLock);
        d->names.clear();
        d->ids.clear();
    }
    Core *core = d.get();
    // Capturing the raw Core is enough because the scan blocks until it is done. A name heard
    // twice keeps the id of its first advertisement.
    const bool ok = platform->scan(durationMs, [core](const QString &name, const QString &id) {
        // A device that advertises no name cannot be chosen by name.
        if (name.isEmpty())
            return;
        QMutexLocker locker(&core->stateLock);
        if (core->names.contains(name))
            return;
        core->names.append(name);
        core->ids.append(id);
    });

    // The names are copied under stateLock and written after it is released, since BleIni takes
    // its own file lock. Ids stored there stay known after this scan's lists are cleared.
    if (!d->iniFile.isEmpty()) {
        QList<QPair<QString, QString>> heard;
        {
            QMutexLocker locker(&d->stateLock);
            for (int i = 0; i < d->names.size(); ++i)
                heard.append(qMakePair(d->names.at(i), d->ids.at(i)));
        }
        BleIni(d->iniFile).storeIds(heard);
    }
    return ok;
}

QStringList BleLink::scannedNames() const
{
    QMutexLocker locker(&d->stateLock);
    return d->names;
}

QStringList BleLink::scannedIds() const
{
    QMutexLocker locker(&d->stateLock);
    return d->ids;
}

bool BleLink::deviceNames(QStringList &names, int durationMs)
{
    // names is appended to, not replaced. The last connected name is added when this scan did not
    // hear it, so it can still be chosen: hearing A and B with last name C gives A, B, C.
    if (!scan(durationMs))
        return false;
    names.append(scannedNames());
    const QString last = lastName();
    if (!last.isEmpty() && !names.contains(last))
        names.append(last);
    return true;
}

QString BleLink::lastName() const
{
    // With an INI file the name comes from the file, so it outlives the process; otherwise it
    // comes from memory.
    if (!d->iniFile.isEmpty())
        return BleIni(d->iniFile).lastName();
    QMutexLocker locker(&d->stateLock);
    return d->lastName;
}

QString BleLink::knownId(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    // With an INI file the id comes from the file, which may hold names from earlier scans;
    // otherwise only the last scan's lists count.
    if (!d->iniFile.isEmpty())
        return BleIni(d->iniFile).id(name);
    QMutexLocker locker(&d->stateLock);
    const int at = d->names.indexOf(name);
    return at >= 0 ? d->ids.at(at) : QString();
}

BleLink::ConnectResult BleLink::connect(const QString &name, BleLinkClient *client, std::shared_ptr<BleCancel> cancel)
{
    QMutexLocker op(&d->opLock);
    // The old link is dropped first, so a failed connect leaves no link at all. The name is
    // remembered as last even when no id is known for it.
    d->dropLink(client);
    if (!d->iniFile.isEmpty()) {
        BleIni(d->iniFile).setLastName(name);
    } else {
        QMutexLocker locker(&d->stateLock);
        d->lastName = name;
    }
    const QString id = knownId(name);
    if (id.isEmpty()) {
        qWarning() << "No Bluetooth device id known for" << name;
        return ConnectResult::UnknownName;
    }
    return d->walk(d, id, client, cancel);
}

BleLink::ConnectResult BleLink::connectId(const QString &id, BleLinkClient *client, std::shared_ptr<BleCancel> cancel)
{
    QMutexLocker op(&d->opLock);
    d->dropLink(client);
    // An empty id still drops the old link before failing.
    if (id.isEmpty())
        return ConnectResult::DeviceNotFound;
    return d->walk(d, id, client, cancel);
}

bool BleLink::write(BleLinkClient *client, const QByteArray &bytes)
{
    QMutexLocker op(&d->opLock);
    {
        QMutexLocker locker(&d->stateLock);
        // Only the ready owner may write. opLock is held throughout, so a connect or close on
        // another thread cannot swap the session during the write.
        if (!client || d->owner != client || !d->ready)
            return false;
    }
    if (!d->session || d->writeService < 0)
        return false;
    // True only means the write was started.
    if (!d->session->write(d->writeService, d->writeCharacteristic, bytes)) {
        qWarning() << "写入异常";
        return false;
    }
    return true;
}

void BleLink::close(BleLinkClient *client)
{
    {
        QMutexLocker op(&d->opLock);
        bool holds = false;
        {
            QMutexLocker locker(&d->stateLock);
            // A client that does not hold the link changes nothing, but it still waits below for a
            // running client call.
            holds = client == nullptr || d->owner == client;
            if (holds) {
                d->owner = nullptr;
                d->ready = false;
                d->serial = 0;
            }
        }
        if (holds) {
            d->writeService = d->writeCharacteristic = -1;
            // Unlike dropLink, close() tells no client that its link was lost.
            Core::closeSession(std::move(d->session));
        }
    }
    // Wait for a call to the client that may still be running.
    QMutexLocker dispatch(&d->dispatchLock);
}

bool BleLink::isReady(const BleLinkClient *client) const
{
    QMutexLocker locker(&d->stateLock);
    // A null client is never ready.
    return client && d->owner == client && d->ready;
}

BleLinkClient *BleLink::owner() const
{
    QMutexLocker locker(&d->stateLock);
    return d->owner;
}

QString BleLink::shortUuidText(const QBluetoothUuid &uuid)
{
    // Only data1 is shown, as at least four upper-case hex digits: any UUID whose data1 is 0xFFE0
    // gives FFE0, while a data1 above 0xFFFF gives more digits.
    return QStringLiteral("%1").arg(uuid.data1, 4, 16, QLatin1Char('0')).toUpper();
}
