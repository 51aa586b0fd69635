#include "criterianorvaley56.h"

#include "y56protocol.h"
#include "calibration/caltiming.h"
#include "instruments/ble/blelink.h"
#include "instruments/ble/qtblebackend.h"
#include "store/delay.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSet>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One connection of the thermometer, from an open to its close: the client of
// the thermometer's link and the readings it delivers. Shared by the object
// that opened it and the link's jobs, so it outlives whichever ends first.
struct Y56Channel : public BleLinkClient {
    enum State { Connecting, Ready, Failed, Closed };

    std::atomic<int> state{Connecting};
    // The object still wants this connection; cleared by close, by a failed
    // open and by the object's destruction.
    std::atomic<bool> wanted{true};

    void bleReceived(const QByteArray &bytes) override
    {
        QMutexLocker lock(&m_lock);
        double celsius = 0;
        if (m_decoder.add(bytes, celsius)) {
            m_latest = celsius;
            m_fresh = true;
        }
    }
    void bleLinkLost() override {}

    // The last reading, when it has not been taken yet.
    bool takeFresh(double &value)
    {
        QMutexLocker lock(&m_lock);
        if (!m_fresh)
            return false;
        m_fresh = false;
        value = m_latest;
        return true;
    }

private:
    QMutex m_lock;
    Y56::FrameDecoder m_decoder;
    double m_latest = 0;
    bool m_fresh = false;
};

namespace {

// The thermometer's process-wide state: its own Bluetooth LE link, the
// thermometers the last scan heard, and one thread that connects and closes
// channels in the order asked. Lives until the process ends.
class ThermometerLink
{
public:
    enum class Lookup { Found, Missing, Ambiguous };

    static ThermometerLink &instance()
    {
        static ThermometerLink *state = new ThermometerLink;
        return *state;
    }

    BleLink &link() { return m_link; }

    // One scan; the names beginning "Y56A" that it heard, with their ids,
    // replace those of the last scan. A name heard from two devices is kept
    // as ambiguous.
    bool scan(int durationMs)
    {
        const BleAdapterState adapter = m_link.adapterState();
        const auto backend = m_link.backend();
        if (!backend || !adapter.present || !adapter.lowEnergy) {
            qDebug() << "windows电脑不支持ble";
            return false;
        }
        if (!adapter.radioOn) {
            qDebug() << "电脑蓝牙状态" << 0;
            return false;
        }
        struct Heard {
            QMutex lock;
            QStringList names;
            QStringList ids;
            QSet<QString> ambiguous;
        };
        // Shared with the handler, which runs on a thread of the back-end.
        auto heard = std::make_shared<Heard>();
        const bool ok = backend->scan(durationMs, [heard](const QString &name, const QString &id) {
            if (!name.startsWith(Y56::namePrefix()))
                return;
            QMutexLocker lock(&heard->lock);
            const int at = heard->names.indexOf(name);
            if (at < 0) {
                heard->names.append(name);
                heard->ids.append(id);
            } else if (heard->ids.at(at) != id) {
                heard->ambiguous.insert(name);
            }
        });
        if (!ok)
            return false;
        QMutexLocker heardLock(&heard->lock);
        QMutexLocker lock(&m_lock);
        m_names = heard->names;
        m_ids = heard->ids;
        m_ambiguous = heard->ambiguous;
        return true;
    }

    // The id the last scan heard for `name`.
    Lookup lookup(const QString &name, QString &id) const
    {
        QMutexLocker lock(&m_lock);
        if (m_ambiguous.contains(name))
            return Lookup::Ambiguous;
        const int at = m_names.indexOf(name);
        if (at < 0)
            return Lookup::Missing;
        id = m_ids.at(at);
        return Lookup::Found;
    }

    QStringList names() const
    {
        QMutexLocker lock(&m_lock);
        return m_names;
    }

    void forget()
    {
        QMutexLocker lock(&m_lock);
        m_names.clear();
        m_ids.clear();
        m_ambiguous.clear();
    }

    // Connects the channel to the device `id` (on the link's thread).
    void connectChannel(const std::shared_ptr<Y56Channel> &channel, const QString &id)
    {
        post([this, channel, id] {
            if (!channel->wanted.load()) {
                channel->state.store(Y56Channel::Closed);
                return;
            }
            if (m_link.connectId(id, channel.get()) != BleLink::ConnectResult::Connected) {
                channel->state.store(Y56Channel::Failed);
                return;
            }
            if (!channel->wanted.load()) {
                // Given up while the link was being set up.
                m_link.close(channel.get());
                channel->state.store(Y56Channel::Closed);
                return;
            }
            channel->state.store(Y56Channel::Ready);
        });
    }

    // The channel is no longer wanted: closes it after whatever was asked before.
    void retire(const std::shared_ptr<Y56Channel> &channel)
    {
        channel->wanted.store(false);
        post([this, channel] {
            m_link.close(channel.get());
            channel->state.store(Y56Channel::Closed);
        });
    }

private:
    ThermometerLink() : m_link(QtBleBackend::platform()) {}

    void post(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(m_jobsLock);
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { runJobs(); });
        }
        m_jobsChanged.notify_one();
    }

    void runJobs()
    {
        std::unique_lock<std::mutex> lock(m_jobsLock);
        for (;;) {
            m_jobsChanged.wait(lock, [this] { return !m_jobs.empty(); });
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            job = nullptr; // drops the channel it held
            lock.lock();
        }
    }

    BleLink m_link;

    mutable QMutex m_lock;
    QStringList m_names;
    QStringList m_ids;
    QSet<QString> m_ambiguous;

    std::mutex m_jobsLock;
    std::condition_variable m_jobsChanged;
    std::deque<std::function<void()>> m_jobs;
    std::thread m_thread;
};

} // namespace

CriteriaNorvaleY56::CriteriaNorvaleY56()
{
    ThermometerLink::instance().forget();
}

CriteriaNorvaleY56::~CriteriaNorvaleY56()
{
    if (const auto channel = takeChannel())
        ThermometerLink::instance().retire(channel);
}

BleLink &CriteriaNorvaleY56::bleLink()
{
    return ThermometerLink::instance().link();
}

std::shared_ptr<Y56Channel> CriteriaNorvaleY56::channel() const
{
    QMutexLocker lock(&m_lock);
    return m_channel;
}

std::shared_ptr<Y56Channel> CriteriaNorvaleY56::takeChannel()
{
    QMutexLocker lock(&m_lock);
    std::shared_ptr<Y56Channel> channel;
    channel.swap(m_channel);
    return channel;
}

void CriteriaNorvaleY56::setLastError(const QString &text)
{
    QMutexLocker lock(&m_lock);
    m_lastError = text;
}

QString CriteriaNorvaleY56::lastError() const
{
    QMutexLocker lock(&m_lock);
    return m_lastError;
}

bool CriteriaNorvaleY56::listPorts(QStringList &ports)
{
    ThermometerLink &state = ThermometerLink::instance();
    if (!state.scan(int(Timing::ms(Timing::Y56Scan))))
        return false;
    ports = state.names();
    return true;
}

bool CriteriaNorvaleY56::open(QString, QString address, QString)
{
    setLastError(QString());
    if (address.isEmpty())
        return false;
    delayMs(quint32(Timing::ms(Timing::Y56OpenPause)));
    {
        QMutexLocker lock(&m_lock);
        deviceName = address;
    }
    linkState.store(0);
    ThermometerLink &state = ThermometerLink::instance();
    if (const auto previous = takeChannel())
        state.retire(previous);

    // The name and its id come from one scan.
    QString id;
    for (int scans = 0;; ++scans) {
        const ThermometerLink::Lookup found = state.lookup(address, id);
        if (found == ThermometerLink::Lookup::Found)
            break;
        if (found == ThermometerLink::Lookup::Ambiguous) {
            qWarning().noquote() << QStringLiteral("多台蓝牙设备使用同一名称：") + address;
            setLastError(tr("多台蓝牙设备使用同一名称“%1”，请只打开其中一台！").arg(address));
            return false;
        }
        if (scans == 3 || !state.scan(int(Timing::ms(Timing::Y56Scan)))) {
            qDebug().noquote() << QStringLiteral("未找到蓝牙设备：") + address;
            return false;
        }
    }

    const auto channel = std::make_shared<Y56Channel>();
    {
        QMutexLocker lock(&m_lock);
        m_channel = channel;
    }
    state.connectChannel(channel, id);
    const QDeadlineTimer deadline(Timing::ms(Timing::Y56ConnectWait));
    const quint32 step = quint32(Timing::ms(Timing::Y56Poll));
    for (;;) {
        const int now = channel->state.load();
        if (now == Y56Channel::Ready) {
            linkState.store(1);
            return true;
        }
        if (now != Y56Channel::Connecting || deadline.hasExpired())
            break;
        delayMs(step);
    }
    takeChannel();
    state.retire(channel);
    return false;
}

bool CriteriaNorvaleY56::isOpen()
{
    const auto current = channel();
    return current && linkState.load() == 1 && current->state.load() == Y56Channel::Ready
           && bleLink().isReady(current.get());
}

bool CriteriaNorvaleY56::readReply(QString &)
{
    return false;
}

bool CriteriaNorvaleY56::sendCommand(QString command)
{
    const auto current = channel();
    QByteArray bytes;
    if (!current || !isOpen() || !Y56::hexToBytes(command, bytes) || bytes.isEmpty())
        return false;
    qDebug().noquote() << QStringLiteral("写入数据：") + command;
    if (!bleLink().write(current.get(), bytes))
        return false;
    qDebug().noquote() << QStringLiteral("写入成功");
    return true;
}

bool CriteriaNorvaleY56::readSerialNumber(QString &serialNumber)
{
    QMutexLocker lock(&m_lock);
    serialNumber = deviceName;
    return true;
}

bool CriteriaNorvaleY56::setupProbe(ChannelRecord)
{
    delayMs(quint32(Timing::ms(Timing::Y56CommandPause)));
    return sendCommand(Y56::withCheckByte(Y56::setupCommand()));
}

bool CriteriaNorvaleY56::readTemperature(double &value)
{
    const auto current = channel();
    if (!current)
        return false;
    const quint32 step = quint32(Timing::ms(Timing::Y56Poll));
    // The first pass passes over a reading that was already waiting (or the
    // first to arrive); the second returns the next one.
    for (int pass = 0; pass < 2; ++pass) {
        const QDeadlineTimer deadline(Timing::ms(Timing::Y56ReadWait));
        for (;;) {
            if (!bleLink().isReady(current.get()))
                return false;
            double reading = 0;
            if (current->takeFresh(reading)) {
                if (pass == 1) {
                    value = reading;
                    return true;
                }
                break;
            }
            if (deadline.hasExpired())
                break;
            delayMs(step);
        }
    }
    return false;
}

bool CriteriaNorvaleY56::close()
{
    if (!sendCommand(Y56::withCheckByte(Y56::closeCommand())))
        qDebug() << "写入数据失败:" << linkState.load();
    delayMs(quint32(Timing::ms(Timing::Y56CommandPause)));
    const auto current = takeChannel();
    linkState.store(0);
    if (!current)
        return true;
    ThermometerLink::instance().retire(current);
    const QDeadlineTimer deadline(Timing::ms(Timing::Y56CloseWait));
    const quint32 step = quint32(Timing::ms(Timing::Y56ClosePoll));
    while (current->state.load() != Y56Channel::Closed) {
        if (deadline.hasExpired())
            return false;
        delayMs(step);
    }
    return true;
}
