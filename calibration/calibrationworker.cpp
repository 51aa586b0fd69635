/*
 * Runs the instrument steps of a calibration on a worker. Steps wraps one Job and a DeviceWork
 * token: it opens the devices, source and standard, configures raw channels, waits for the source
 * to settle, and reads the devices and the standard for each batch into a Point. runAutomatic
 * walks the remaining set points and emits each finished point through Shared. runManualStart only
 * connects and configures, and runManualPoint measures one point batch by batch, gated by Shared's
 * awaitingNextBatch flag. Shared also carries the running flag, the typed standard value, log
 * lines and a ticketed confirmation handshake with the GUI.
 */
#include "calibrationworker.h"

#include "criteria.h"
#include "field.h"

#include "calibration/caltiming.h"
#include "instruments/collection.h"
#include "store/decimaltext.h"
#include "store/timing.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QThread>
#include <QTime>

#include <cmath>

namespace CalibrationWorker {

namespace {

// The standard must read this close to 0 °C at the zero point of a platinum
// resistance thermometer; at most this many stabilisations per batch.
constexpr double ZeroPointBand = 0.015;
constexpr int ZeroPointTries = 3;
// A set point this close to 0 is measured as the zero point.
constexpr double ZeroSetPoint = 0.01;

// Wall-clock prefix for log lines.
QString clock()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
}

} // namespace

// --- Shared ------------------------------------------------------------------------------

std::shared_ptr<Shared> Shared::create()
{
    // The deleter calls deleteLater instead of delete, so the QObject is destroyed by its thread's
    // event loop even when the last owner lets go on a worker.
    return std::shared_ptr<Shared>(new Shared, [](Shared *shared) { shared->deleteLater(); });
}

quint64 Shared::askConfirmation(const QString &text)
{
    // Each question gets a fresh ticket from the counter, and awaitingAck is set before the signal
    // goes out; confirmationClosed later receives that ticket.
    const quint64 ticket = ++m_asked;
    awaitingAck.store(true);
    emit confirmationAsked(ticket, text);
    return ticket;
}

void Shared::confirmationClosed(quint64 ticket)
{
    // Raises m_closed to `ticket` and never lowers it. compare_exchange_weak reloads `closed` on
    // failure, so the loop also ends once another thread has stored an equal or higher ticket; a
    // late close of ticket 3 after ticket 5 leaves 5.
    quint64 closed = m_closed.load();
    while (closed < ticket && !m_closed.compare_exchange_weak(closed, ticket)) {
    }
}

bool Shared::isConfirmed(quint64 ticket) const
{
    // A ticket counts as confirmed once a box with that ticket or a later one was closed.
    return m_closed.load() >= ticket;
}

// Works on a copy of the records. Resistance types read in Ohm and thermocouples in ℃, while other
// types keep their unit. Gain 1 and offset 0 make the devices report uncorrected readings for the
// fit.
QList<ChannelRecord> rawChannels(QList<ChannelRecord> records)
{
    for (ChannelRecord &record : records) {
        if (record.type == Word::thermistor() || record.type == Word::platinum())
            record.unit = QStringLiteral("Ohm");
        else if (record.type == Word::thermocouple())
            record.unit = QStringLiteral("℃");
        record.gain = 1.0f;
        record.offset = 0.0f;
    }
    return records;
}

// --- Steps -------------------------------------------------------------------------------

Steps::Steps(Job job, DeviceWork::Token token)
    : m_job(std::move(job))
    , m_token(std::move(token))
{
}

bool Steps::stopped() const
{
    // True when the page cleared `running` or the token asks for a stop; every waiting step polls
    // this.
    return !m_job.shared->running.load() || m_token.stopRequested();
}

void Steps::log(const QString &text) const
{
    emit m_job.shared->logLine(text);
}

bool Steps::sleepWatching(qint64 totalMs) const
{
    // Sleeps in steps of CalWaitStep (at least 1 ms), never past the deadline, and checks for a
    // stop after each step. A stop gives false at once; a total of 0 returns true without
    // sleeping.
    const QDeadlineTimer deadline(totalMs);
    const qint64 step = qMax<qint64>(1, Timing::ms(Timing::CalWaitStep));
    while (!deadline.hasExpired()) {
        QThread::msleep(quint64(qMin(step, qMax<qint64>(1, deadline.remainingTime()))));
        if (stopped())
            return false;
    }
    return true;
}

bool Steps::eachDevice(const std::function<bool(int, Collection *)> &step) const
{
    const QVector<Collection *> &devices = m_job.instruments.devices;
    // Null entries, slots that take no part, are skipped; the first failing step ends the walk.
    for (int i = 0; i < devices.size(); ++i)
        if (devices.at(i) && !step(i, devices.at(i)))
            return false;
    return true;
}

bool Steps::connectDevices()
{
    const Instruments &in = m_job.instruments;
    const Plan &plan = m_job.plan;
    // Device i is opened with the mode, address and port or baud rate of calibrationDevices[i]. A
    // failure returns false and leaves closing to closeDevices.
    const bool opened = eachDevice([&plan](int i, Collection *device) {
        const DeviceRecord record = plan.calibrationDevices.value(i);
        return device->open(record.signalMode, record.ipCom, record.portBaudRate);
    });
    if (!opened)
        return false;
    log(QCoreApplication::translate("ChannelCalibration", "采集器连接成功！"));
    if (in.source) {
        const QStringList &link = plan.fieldSettings;
        // Link entries 1 to 3 are communication type, address and port; entry 0, the model word,
        // is not used here.
        if (!in.source->open(link.value(1), link.value(2), link.value(3)) || !in.source->startSource())
            return false;
        log(QCoreApplication::translate("ChannelCalibration", "温场设备连接成功！"));
    }
    if (in.standard) {
        const QStringList &link = plan.criteriaSettings;
        if (!in.standard->open(link.value(1), link.value(2), link.value(3)) || !in.standard->setupProbe(ChannelRecord()))
            return false;
        log(QCoreApplication::translate("ChannelCalibration", "标准器连接成功！"));
    }
    return true;
}

bool Steps::configureRawChannels()
{
    const Plan &plan = m_job.plan;
    const bool configured = eachDevice([&plan](int i, Collection *device) {
        // Each device gets its scan rate and its slot's records made raw.
        return device->configureChannels(plan.calibrationDevices.value(i).scanRate, rawChannels(plan.channelRecords.value(i)));
    });
    if (!configured)
        return false;
    log(QCoreApplication::translate("ChannelCalibration", "通道参数设置成功！"));
    return true;
}

bool Steps::waitStable(double setPoint)
{
    Field *source = m_job.instruments.source;
    // False without a source, so this wait needs the temperature source.
    if (!source || !source->setSetpoint(setPoint))
        return false;
    log(clock() + QCoreApplication::translate("ChannelCalibration", ": 温场稳定等待中..."));
    // Waits a full CalStablePeriod before each stability query. An unstable answer waits another
    // period, and a query that fails ends the wait with false. The stop is checked after the
    // query, so a stop during a slow query wins over its answer.
    for (;;) {
        if (!sleepWatching(Timing::ms(Timing::CalStablePeriod)))
            return false;
        bool stable = false;
        const bool answered = source->readStability(stable);
        if (stopped())
            return false;
        if (answered && stable) {
            log(clock() + QCoreApplication::translate("ChannelCalibration", "温场已稳定。\n"));
            return true;
        }
        if (!answered)
            return false;
    }
}

bool Steps::waitDelay()
{
    log(clock() + QCoreApplication::translate("ChannelCalibration", ": 温场稳定延迟等待中..."));
    if (stopped())
        return false;
    // Widened to qint64 before multiplying by the length of a delay minute, so long delays do not
    // overflow int.
    return sleepWatching(qint64(m_job.plan.delayMinutes) * Timing::ms(Timing::CalDelayMinute));
}

bool Steps::readDevices(QStringList &values)
{
    values.clear();
    const QVector<Collection *> &devices = m_job.instruments.devices;
    // All devices are triggered first and fetched afterwards, so they sample close together. Their
    // parts are appended in device order, the order of channelLabels.
    for (Collection *device : devices)
        if (device && (!device->triggerRead() || stopped()))
            return false;
    for (Collection *device : devices) {
        if (!device)
            continue;
        QStringList part;
        if (!device->fetchChannelData(part) || stopped())
            return false;
        values << part;
    }
    // One finite number per chosen channel, or the point cannot be fitted.
    const QStringList &labels = m_job.plan.channelLabels;
    if (values.isEmpty() || values.size() != labels.size()) {
        qWarning().noquote() << QStringLiteral("采集器读数个数不符：%1，应为%2").arg(values.size()).arg(labels.size());
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        double value = 0;
        if (!DecimalText::parse(values.at(i), &value) || !std::isfinite(value)) {
            qWarning().noquote() << QStringLiteral("采集器读数不是数字：") + labels.at(i) + QLatin1Char(':') + values.at(i);
            return false;
        }
    }
    return true;
}

void Steps::logBatch(int batch, const QString &standard, const QStringList &readings)
{
    const Plan &plan = m_job.plan;
    // The label reads "标准:" as on the zero-point line; after the batch number
    // its English starts with a blank and a lower-case word.
    log(QCoreApplication::translate("ChannelCalibration", "批次") + QString::number(batch + 1)
        + QCoreApplication::translate("ChannelCalibration", "标准:", "after a batch number") + standard);
    for (int j = 0; j < readings.size(); ++j)
        log(plan.channelLabels.value(batch * plan.channelsPerBatch + j) + QLatin1Char(':') + readings.at(j));
    log(QString());
}

void Steps::keepBatch(int b, double standard, const QStringList &values, Point &point)
{
    const int size = m_job.plan.channelsPerBatch;
    // The standard is kept with four decimals (25.00123 becomes "25.0012"). mid gives the last
    // batch whatever is left: with 10 channels and 4 per batch, batch index 2 gets channels 8 and
    // 9.
    const QString text = QString::number(standard, 'f', 4);
    const QStringList readings = values.mid(b * size, size);
    point.standards << text;
    point.batches << readings.join(QLatin1Char(','));
    logBatch(b, text, readings);
}

bool Steps::readStandard(double &value) const
{
    Criteria *standard = m_job.instruments.standard;
    if (!standard) {
        // Without a standard instrument, the value held in manualStandard is used, and the read
        // always succeeds.
        value = m_job.shared->manualStandard.load();
        return true;
    }
    return standard->readTemperature(value);
}

bool Steps::confirmBatch()
{
    if (m_job.plan.batchCount == 1)
        return true;
    // Asked after every batch, the last included, whenever there is more than one batch. Clearing
    // `running` alone keeps the wait going until the box is closed.
    const quint64 ticket =
        m_job.shared->askConfirmation(QCoreApplication::translate("ChannelCalibration", "请更换通道后点击确定按钮！"));
    const qint64 poll = qMax<qint64>(1, Timing::ms(Timing::CalConfirmPoll));
    while (!m_job.shared->isConfirmed(ticket)) {
        // Nobody is left to close the box.
        if (m_token.stopRequested())
            return false;
        QThread::msleep(quint64(poll));
    }
    return true;
}

bool Steps::measureBatch(int b, QString &message, Point &point)
{
    QStringList values;
    if (!readDevices(values)) {
        message = QCoreApplication::translate("ChannelCalibration", "采集器阻值获取失败!");
        return false;
    }
    // The standard is read right after the channels, so both belong to the same moment.
    double t = 0;
    if (!readStandard(t)) {
        message = QCoreApplication::translate("ChannelCalibration", "获取标准温度失败!");
        return false;
    }
    keepBatch(b, t, values, point);
    return confirmBatch();
}

bool Steps::runPoint(int k, QString &message, Point &point)
{
    // The point is reset first, so a failed point never carries batches of an earlier one. A delay
    // precedes every batch, the first included, and a missing set point reads as 0.
    point = Point();
    if (stopped())
        return false;
    if (!waitStable(m_job.plan.setPoints.value(k))) {
        message = QCoreApplication::translate("ChannelCalibration", "温场设备设置失败!");
        return false;
    }
    log(QCoreApplication::translate("ChannelCalibration", "温度点") + QString::number(k + 1));
    for (int b = 0; b < m_job.plan.batchCount; ++b)
        if (!waitDelay() || !measureBatch(b, message, point))
            return false;
    return true;
}

bool Steps::runZeroPoint(int k, QString &message, Point &point)
{
    point = Point();
    if (stopped())
        return false;
    log(QCoreApplication::translate("ChannelCalibration", "温度点") + QString::number(k + 1));
    for (int b = 0; b < m_job.plan.batchCount; ++b) {
        // The offset restarts at 0 for each batch. After a standard reading r outside ±0.015, the
        // set point moves by −r and the wait repeats: a reading of 0.04 makes the next set point
        // −0.04. After three tries the batch is measured anyway, and measureBatch reads the
        // standard again.
        double offset = 0.0;
        for (int tries = 0;;) {
            if (!waitStable(offset)) {
                message = QCoreApplication::translate("ChannelCalibration", "温场设备设置失败!");
                return false;
            }
            if (!waitDelay())
                return false;
            double r = 0;
            if (!readStandard(r)) {
                message = QCoreApplication::translate("ChannelCalibration", "获取标准温度失败!");
                return false;
            }
            qDebug() << "标准温度：" << r;
            log(QCoreApplication::translate("ChannelCalibration", "标准:") + QString::number(r, 'g', 6));
            if (std::fabs(r) < ZeroPointBand)
                break;
            offset -= r;
            if (++tries >= ZeroPointTries)
                break;
        }
        if (!measureBatch(b, message, point))
            return false;
    }
    return true;
}

void Steps::closeDevices()
{
    closeInstruments(m_job.instruments, [this](const QString &line) { log(line); });
}

void closeInstruments(const Instruments &instruments, const std::function<void(const QString &)> &log)
{
    for (int i = 0; i < instruments.devices.size(); ++i) {
        Collection *device = instruments.devices.at(i);
        if (!device)
            continue;
        if (device->isOpen())
            device->close();
        log(QCoreApplication::translate("ChannelCalibration", "采集设备") + QString::number(i + 1)
            + QCoreApplication::translate("ChannelCalibration", "断开连接。"));
    }
    if (instruments.standard) {
        if (instruments.standard->isOpen())
            instruments.standard->close();
        log(QCoreApplication::translate("ChannelCalibration", "温度标准断开连接。"));
    }
    if (instruments.source) {
        if (instruments.source->isOpen())
            instruments.source->close();
        log(QCoreApplication::translate("ChannelCalibration", "温场设备断开连接。"));
    }
}

// --- Automatic run -------------------------------------------------------------------

AutomaticOutcome runAutomatic(const Job &job, const DeviceWork::Token &token)
{
    Steps steps(job, token);
    const Plan &plan = job.plan;
    AutomaticOutcome outcome;
    // The text for a run that leaves the loop without a failure. finishedPoints starts at the
    // stored count, so measurement resumes after the stored points.
    outcome.message = QCoreApplication::translate("ChannelCalibration", "校准结束退出!");
    outcome.finishedPoints = plan.finishedPoints;
    steps.log(QCoreApplication::translate("ChannelCalibration", "设备连接中..."));

    if (!steps.connectDevices()) {
        outcome.message = QCoreApplication::translate("ChannelCalibration", "设备连接失败!");
    } else if (!job.instruments.source->startSource()) {
        outcome.message = QCoreApplication::translate("ChannelCalibration", "温场设备设置失败!");
    } else if (!steps.configureRawChannels()) {
        outcome.message = QCoreApplication::translate("ChannelCalibration", "采集设备设置失败!");
    } else {
        for (int k = plan.finishedPoints; k < plan.setPoints.size(); ++k) {
            Point point;
            // Only a platinum-resistance set point within ±0.01 runs as the zero point.
            const bool zero = plan.channelMode == Word::platinum() && std::fabs(plan.setPoints.at(k)) <= ZeroSetPoint;
            const bool measured = zero ? steps.runZeroPoint(k, outcome.message, point)
                                       : steps.runPoint(k, outcome.message, point);
            if (!measured)
                break;
            outcome.finishedPoints = k + 1;
            // Emitted after each point, so the page stores it before the next point starts; the
            // standards are joined with "," as in calibrationCriteria.
            emit job.shared->pointMeasured(k, point.standards.join(QLatin1Char(',')), point.batches);
            // A liquid-change point ends the run once it is reported, and the next start resumes
            // at the following point.
            if (plan.liquidChange.value(k)) {
                outcome.message = QCoreApplication::translate("ChannelCalibration", "请更换液体!");
                break;
            }
        }
    }
    // With nine set points, allDone holds only when finishedPoints reached 9. The instruments are
    // closed on every path. endedByItself is false when a stop was seen by then.
    outcome.allDone = outcome.finishedPoints >= plan.setPoints.size();
    steps.closeDevices();
    outcome.endedByItself = !steps.stopped();
    return outcome;
}

// --- Manual run ------------------------------------------------------------------------

ManualStart runManualStart(const Job &job, const DeviceWork::Token &token)
{
    // Leaves the instruments open for the point workers that follow.
    Steps steps(job, token);
    if (!steps.connectDevices())
        return ManualStart::ConnectFailed;
    if (!steps.configureRawChannels())
        return ManualStart::ConfigureFailed;
    return ManualStart::Ready;
}

ManualPointOutcome runManualPoint(const Job &job, const DeviceWork::Token &token, int k)
{
    Steps steps(job, token);
    Shared &shared = *job.shared;
    const Plan &plan = job.plan;
    ManualPointOutcome outcome;
    steps.log(QCoreApplication::translate("ChannelCalibration", "温度点") + QString::number(k + 1));
    const qint64 poll = qMax<qint64>(1, Timing::ms(Timing::CalNextBatchPoll));
    for (int b = 0; b < plan.batchCount; ++b) {
        // The flag is set below after each batch that has a successor, so the next batch waits
        // here until the flag is cleared from outside. A stop during the wait clears it, so a
        // later point does not start out waiting.
        while (shared.awaitingNextBatch.load()) {
            if (steps.stopped()) {
                outcome.stopped = true;
                shared.awaitingNextBatch.store(false);
                return outcome;
            }
            QThread::msleep(quint64(poll));
        }
        QStringList values;
        if (!steps.readDevices(values)) {
            // A failed read caused by a stop reports `stopped`; the message is set either way.
            outcome.stopped = steps.stopped();
            outcome.message = QCoreApplication::translate("ChannelCalibration", "采集器数据获取失败!");
            return outcome;
        }
        double t = 0;
        if (!steps.readStandard(t)) {
            outcome.message = QCoreApplication::translate("ChannelCalibration", "获取标准温度失败!");
            return outcome;
        }
        // The flag is set before the batch is kept and before the button text changes, so the next
        // loop waits. With three batches, the button reads "批次2" after the first.
        const bool more = b + 1 < plan.batchCount;
        if (more)
            shared.awaitingNextBatch.store(true);
        steps.keepBatch(b, t, values, outcome.point);
        if (more)
            emit shared.pointButtonText(k, QCoreApplication::translate("ChannelCalibration", "批次") + QString::number(b + 2));
    }
    // Set only when every batch was kept. Unlike the automatic run, the point is returned in
    // outcome.point and not emitted through pointMeasured.
    outcome.measured = true;
    return outcome;
}

} // namespace CalibrationWorker
