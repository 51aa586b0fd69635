/*
 * Runs an online acquisition on worker threads: setUp opens and configures every device and waits
 * for the planned start, then acquire reads all devices on a SampleGrid, stores each sample per
 * project in one transaction and keeps the newest for the display. A failed read goes to
 * reconnectDevices, which retries, reconnects on its own and then waits for the user. Everything
 * the GUI thread reads through the accessors is written under m_mutex.
 */
#include "onlinerun.h"

#include "acquisitionrecords.h"

#include "instruments/collection.h"
#include "store/database.h"
#include "store/delay.h"
#include "store/projectstore.h"
#include "store/sql.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>

namespace Online {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

RunEvents::~RunEvents() = default;

bool storeSampleRows(const QString &connection, const QStringList &projectNames, const QDateTime &time,
                     const QList<QStringList> &projectValues)
{
    if (projectValues.size() != projectNames.size())
        return false;
    Sql::Transaction tx(connection);
    if (!tx.isActive())
        return false;
    for (int i = 0; i < projectNames.size(); ++i)
        if (!insertSample(SampleRecord{projectNames.at(i), time, projectValues.at(i)}, connection))
            return false; // rolled back: no project keeps a row of this sample
    return tx.commit();
}

OnlineRun::OnlineRun(RunPlan plan, QList<Collection *> drivers, std::shared_ptr<RunEvents> events,
                     ReconnectClose reconnectClose)
    : m_plan(std::move(plan))
    , m_drivers(std::move(drivers))
    , m_events(std::move(events))
    , m_reconnectClose(reconnectClose)
    , m_start(m_plan.plannedStart)
{
}

// --- set-up ----------------------------------------------------------------------

OnlineRun::SetupResult OnlineRun::setUp()
{
    m_events->information(tr("采集设备信息设置中..."));
    for (int i = 0; i < m_drivers.size(); ++i) {
        const SetupResult result = setUpDevice(i);
        if (result != SetupResult::Ready) {
            m_failedDevice = i;
            // Devices up to and including the failed one are closed: it may have opened before its
            // table was refused, and later devices were never touched.
            closeOpenDevices(m_drivers.mid(0, i + 1));
            return result;
        }
    }
    m_events->devicesReady();
    m_events->information(tr("开始等待中..."));
    // A false return ends the set-up as Stopped, and every device is closed, as none will be read.
    if (!m_control.sleepUntilLater(m_plan.plannedStart)) {
        closeOpenDevices(m_drivers);
        return SetupResult::Stopped;
    }
    return SetupResult::Ready;
}

OnlineRun::SetupResult OnlineRun::setUpDevice(int i)
{
    Collection *driver = m_drivers.at(i);
    const DeviceRecord &device = m_plan.devices.at(i);
    QString refusal;
    if (!driver->model().checkGains(m_plan.deviceChannels.value(i), refusal)) {
        qWarning().noquote() << QStringLiteral("通道配置未发送：") + deviceName(i) + QStringLiteral("，") + refusal;
        QMutexLocker lock(&m_mutex);
        // Written under the mutex because the GUI thread reads it through refusal().
        m_refusal = tr("设备%1的通道配置有误，未发送：").arg(deviceName(i)) + QLatin1Char('\n') + refusal;
        return SetupResult::ChannelsRefused;
    }
    if (!driver->open(device.signalMode, device.ipCom, device.portBaudRate))
        return SetupResult::OpenFailed;
    if (!driver->configureChannels(m_plan.rate, m_plan.deviceChannels.value(i)))
        return SetupResult::ConfigureFailed;
    delayMs(quint32(Timing::ms(Timing::OnlineDevicePause)));
    return SetupResult::Ready;
}

// --- sampling ------------------------------------------------------------------------

OnlineRun::End OnlineRun::acquire()
{
    Database::ScopedConnection database(QString::fromLatin1(ConnectionName));
    if (!database.isOpen()) {
        m_events->information(tr("打开数据库失败！"));
        closeOpenDevices(m_drivers);
        return End::DatabaseFailed;
    }
    const QDateTime start = QDateTime::currentDateTime();
    {
        // The planned start is replaced by the actual one under the lock, as startTime() reads it
        // from the GUI thread.
        QMutexLocker lock(&m_mutex);
        m_start = start;
    }
    const QString acquiring = start.toString(TimeFormat) + tr(" 采集中...");
    m_events->information(acquiring);

    SampleGrid grid(m_plan.intervalMs);
    // The grid runs on the steady clock, so a change of the wall clock does not move the sampling;
    // each sample's own time is wall-clock time.
    grid.start(RunControl::steadyMs());
    const qint64 planned = m_plan.plannedSamples;
    for (qint64 i = 0; planned == Unlimited || i < planned; ++i) {
        QStringList values;
        QDateTime time; // the sample's: when the read that delivers its values began
        QString error;
        if (!readStamped(values, time, error)) {
            qWarning().noquote() << error;
            // reconnectDevices returns false only after a stop, so this break ends a stopped run;
            // otherwise values and time now come from the read that succeeded.
            if (!reconnectDevices(values, time, error))
                break; // only after a stop
        }
        // The first sample stored after trouble puts the acquiring text back on the message line.
        if (storeSample(time, values) && m_troubleShown) {
            m_troubleShown = false;
            m_events->information(acquiring);
        }
        if (m_control.stopRequested())
            break;
        // Example: with 5 planned samples the loop breaks after storing at i = 4, without waiting
        // one more interval.
        if (planned != Unlimited && i + 1 >= planned)
            break; // the last sample: nothing to wait for
        const qint64 next = grid.next(RunControl::steadyMs());
        // An absolute time point: the wait ends at the grid point itself, not an interval after
        // the sample ended; a false return ends the loop.
        if (!m_control.sleepUntil(RunControl::Clock::time_point(std::chrono::milliseconds(next))))
            break;
    }
    // Read once, so the closing message and the returned End agree even if a stop arrives in
    // between.
    const bool stopped = m_control.stopRequested();
    closeOpenDevices(m_drivers);
    if (!stopped)
        m_events->information(tr("采集结束。"));
    return stopped ? End::Stopped : End::Completed;
}

bool OnlineRun::readStamped(QStringList &values, QDateTime &time, QString &error)
{
    time = QDateTime::currentDateTime();
    return readAllDevices(values, error);
}

bool OnlineRun::readAllDevices(QStringList &values, QString &error)
{
    values.clear();
    // All devices are triggered first and only then fetched, in device order, so no device's
    // trigger waits on another's fetch.
    for (int i = 0; i < m_drivers.size(); ++i) {
        if (!m_drivers.at(i)->triggerRead()) {
            m_faultDevice = i;
            error = tr("写通道数据失败!");
            return false;
        }
        if (m_control.stopRequested())
            return true; // the sample is dropped; nothing more is asked of the devices
    }
    for (int i = 0; i < m_drivers.size(); ++i) {
        QStringList one;
        if (!m_drivers.at(i)->fetchChannelData(one)) {
            m_faultDevice = i;
            error = tr("获取通道数据失败!");
            return false;
        }
        values += one;
        if (m_control.stopRequested())
            return true;
    }
    return true;
}

bool OnlineRun::setUpAgain()
{
    for (int i = 0; i < m_drivers.size(); ++i) {
        // Checked before each device, so a stopped run does not go on opening the rest.
        if (m_control.stopRequested())
            return false;
        const SetupResult result = setUpDevice(i);
        if (result != SetupResult::Ready) {
            m_faultDevice = i;
            if (result == SetupResult::ConfigureFailed)
                qWarning().noquote() << QStringLiteral("重新连接后通道设置失败：") + m_plan.devices.value(i).model
                                            + QLatin1Char(' ') + m_plan.devices.value(i).serialNumber;
            return false;
        }
    }
    return true;
}

QString OnlineRun::deviceName(int i) const
{
    return shortDeviceName(m_plan.devices.value(i));
}

void OnlineRun::showTrouble(const QString &text)
{
    if (m_control.stopRequested())
        return; // the line says the run is being stopped
    m_troubleShown = true;
    // m_faultDevice starts at 0, so before any recorded fault the first device is named.
    m_events->information(text.arg(deviceName(m_faultDevice)));
}

bool OnlineRun::reconnectDevices(QStringList &values, QDateTime &time, QString &error)
{
    values.clear();
    if (m_control.stopRequested())
        return false;

    // One more read as it stands.
    m_events->communicationFault(tr("数据获取失败。"));
    showTrouble(tr("数据获取失败，重试中...（%1）"));
    if (readStamped(values, time, error))
        return true;

    // Automatic: close, wait, open again and set up as at the start: an
    // instrument that was switched off and on has lost its channel table.
    m_events->communicationFault(tr("设备重新连接。"));
    showTrouble(tr("设备重新连接中...（%1）"));
    closeForReconnect();
    // A stop during this wait returns false before any device is opened again.
    if (!m_control.sleepFor(Timing::ms(Timing::OnlineReconnectWait)))
        return false;
    // When the automatic set-up or its read fails, the manual loop follows, and its first pass
    // closes the devices again.
    if (setUpAgain()) {
        m_events->communicationFault(tr("设备连接成功。"));
        if (readStamped(values, time, error))
            return true;
    }

    // By hand: the user switches the devices off and on, then continues.
    while (!m_control.stopRequested()) {
        m_events->communicationFault(tr("进入手动重连模式！"));
        closeForReconnect();
        // Each manual pass closes the devices, enters the wait, shows 继续, names the device and
        // tells the user; a false waitForContinue ends the recovery as a stop.
        m_control.beginManualWait();
        m_events->runState(RunState::AwaitingContinue);
        showTrouble(tr("等待手动重连...（%1）"));
        m_events->messageBox(tr("提示"), tr("通讯异常，请设备关机重试！"));
        if (!m_control.waitForContinue())
            return false;
        showTrouble(tr("设备重新连接中...（%1）"));
        const bool ready = setUpAgain();
        values.clear();
        if (ready) {
            // The button returns to 停止 before the read; if that read fails, the next pass shows 继续
            // again.
            m_events->runState(RunState::Acquiring);
            if (readStamped(values, time, error)) {
                m_events->communicationFault(tr("手动重连成功！"));
                return true;
            }
        }
    }
    return false;
}

bool OnlineRun::storeSample(const QDateTime &time, const QStringList &values)
{
    {
        QMutexLocker lock(&m_mutex);
        m_lastSample = time; // also for a sample that is then dropped
    }
    QList<QStringList> perProject;
    // The stop is checked first: a read cut short by it lacks values, so it is dropped without the
    // count warning.
    if (m_control.stopRequested()
        || !Acquisition::splitSample(values, m_plan.channels, m_plan.projectCount(), perProject)) {
        if (!m_control.stopRequested())
            qWarning().noquote() << QStringLiteral("采样值个数不符（%1，应为%2），丢弃：").arg(values.size()).arg(m_plan.channelCount())
                                 << time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        QMutexLocker lock(&m_mutex);
        // Counters change only under the mutex, as counts() copies them on the GUI thread.
        ++m_counts.dropped;
        return false;
    }
    if (!storeSampleRows(QString::fromLatin1(ConnectionName), m_plan.projectNames, time, perProject)) {
        {
            QMutexLocker lock(&m_mutex);
            ++m_counts.failed;
        }
        m_events->storeFailed(time);
        return false;
    }
    {
        QMutexLocker lock(&m_mutex);
        ++m_counts.stored;
        // A sample the display has not taken yet is replaced here.
        m_newest = SampleQueueItem{time, perProject};
        m_hasItem = true;
    }
    // Called outside the lock, so a handler that calls counts() or takeNewest() does not block on
    // it.
    m_events->sampleStored(time);
    return true;
}

// --- devices ------------------------------------------------------------------------

void OnlineRun::closeForReconnect()
{
    if (m_reconnectClose == ReconnectClose::EveryDevice) {
        // EveryDevice closes each driver whether or not it reports an open link.
        for (Collection *driver : m_drivers)
            driver->close();
    } else {
        closeOpenDevices(m_drivers);
    }
}

void OnlineRun::closeOpenDevices(const QList<Collection *> &drivers)
{
    for (Collection *driver : drivers)
        if (driver->isOpen())
            driver->close();
}

// --- GUI thread -------------------------------------------------------------------------

bool OnlineRun::takeNewest(SampleQueueItem &item)
{
    QMutexLocker lock(&m_mutex);
    if (!m_hasItem)
        return false;
    item = std::move(m_newest);
    // Reset after the move, so the held item stays in a defined, empty state until the next
    // sample.
    m_newest = SampleQueueItem();
    m_hasItem = false;
    return true;
}

QString OnlineRun::refusal() const
{
    QMutexLocker lock(&m_mutex);
    return m_refusal;
}

QDateTime OnlineRun::startTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_start;
}

QDateTime OnlineRun::lastSampleTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastSample;
}

OnlineRun::Counts OnlineRun::counts() const
{
    QMutexLocker lock(&m_mutex);
    return m_counts;
}

} // namespace Online
