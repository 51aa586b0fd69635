#pragma once

#include "onlineplan.h"
#include "runcontrol.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>

class Collection;

// The online acquisition run without widgets: the set-up of the devices, the
// sampling loop on the scan-interval grid, the storing of every sample, the
// reconnection after a failed read, and the queue of stored samples that the
// display takes from.
//
// The road of one sample: every scan interval all devices are triggered, then
// read in device order; the merged values are split by project and stored in
// one transaction, one row per project, on the run's own connection "DAQ";
// only a sample stored for every project goes into the display queue, where
// the display takes the newest. A sample without exactly one value per
// assigned channel is dropped.
//
// A failed read is retried once; then the devices are closed, opened again
// after OnlineReconnectWait, set up as at the run's start, and read; failing
// that, the run waits for the user to continue (the devices switched off and
// on) and tries again, until the devices answer or the run is stopped. A
// device that opens but refuses its set-up counts as one that did not open.
// Each step is reported as a communication fault, for the audit log, and the
// message line says what the run is doing until a sample is stored again.
//
// A sample carries the time taken just before the read that delivered its
// values: after a retry or a reconnection that is the last read, not the
// first. The grid then goes on from there (SampleGrid).
//
// Threads: setUp and acquire run on worker threads, one after the other,
// and are the only callers of the drivers while they run. The GUI thread
// talks to the run through control() and takeNewest(), and learns of its
// progress through the RunEvents, which are called on the worker.
namespace Online {

// The run's state as its button shows it.
enum class RunState {
    SettingUp,        // "停止": the devices are set up, or the start is awaited
    Acquiring,        // "停止"
    AwaitingContinue, // "继续": a manual reconnection waits for the user
    Over,             // "结束"
};

// How a reconnection closes the devices before opening them again. The full
// program closes the devices that report an open link; the lite program
// closes every device of the run.
enum class ReconnectClose { OpenDevices, EveryDevice };

// What the run tells its owner; called on the worker thread. The owner hands
// everything on to its own thread (queued signals).
class RunEvents
{
public:
    virtual ~RunEvents();
    // A text for the run's message line.
    virtual void information(const QString &text) = 0;
    // A communication fault, for the audit log.
    virtual void communicationFault(const QString &text) = 0;
    // An information box to show.
    virtual void messageBox(const QString &title, const QString &text) = 0;
    // The state the button shows from now on (Acquiring or AwaitingContinue).
    virtual void runState(RunState state) = 0;
    // Set-up: every device is open and configured; the start is awaited.
    virtual void devicesReady() {}
    // A sample was stored for every project (its commit returned).
    virtual void sampleStored(const QDateTime &time) { Q_UNUSED(time) }
    // A sample read could not be stored: no project got its row.
    virtual void storeFailed(const QDateTime &time) = 0;
};

// One stored sample waiting for the display: its time and one value list per
// project, in project order, each in the project's channel order.
struct SampleQueueItem {
    QDateTime time;
    QList<QStringList> projectValues;
};

// Stores one sample: the row of every project in one transaction on
// `connection`. True when the commit returned; otherwise no row of the sample
// is stored.
bool storeSampleRows(const QString &connection, const QStringList &projectNames, const QDateTime &time,
                     const QList<QStringList> &projectValues);

class OnlineRun
{
    // The run's texts belong to its dialog's translation context.
    Q_DECLARE_TR_FUNCTIONS(ParametersOnLine)

public:
    enum class SetupResult {
        Ready,           // every device open and configured, the start reached
        OpenFailed,      // device `failedDevice` did not open
        ChannelsRefused, // device `failedDevice`'s table has a gain of 0 (refusal()): nothing was sent
        ConfigureFailed, // device `failedDevice` refused its channel table
        Stopped,         // stopped while waiting for the start
    };

    enum class End {
        Completed,      // the planned samples were taken
        Stopped,        // the user (or the program's end) stopped it
        DatabaseFailed, // the run's connection did not open: no sample taken
    };

    struct Counts {
        qint64 stored = 0;  // samples stored for every project
        qint64 dropped = 0; // read but not stored: wrong value count, or read during a stop
        qint64 failed = 0;  // not stored: the database refused
    };

    // `drivers`: one per device of the plan, in device order, never null;
    // owned elsewhere (the worker hand-off) and used only by this run's
    // workers while they run. `events` outlives the run's workers.
    OnlineRun(RunPlan plan, QList<Collection *> drivers, std::shared_ptr<RunEvents> events,
              ReconnectClose reconnectClose = ReconnectClose::OpenDevices);

    const RunPlan &plan() const { return m_plan; }
    ReconnectClose reconnectClose() const { return m_reconnectClose; }
    RunControl &control() { return m_control; }
    const RunControl &control() const { return m_control; }

    // --- workers -------------------------------------------------------------
    // Opens and configures every device in order, then waits for the planned
    // start. A failure closes what this set-up opened. A stop ends only the
    // wait for a start still to come: asked while the devices are set up for
    // a start already passed, it lets the set-up succeed, and the run then
    // ends at its first read without storing it.
    SetupResult setUp();
    int failedDevice() const { return m_failedDevice; }
    // After a set-up that ended with ChannelsRefused: a translated text naming
    // the device, then the check's message (which names the channel).
    QString refusal() const;

    // Takes the planned samples (or samples until stopped), then closes the
    // run's connection and the devices that report an open link.
    End acquire();

    // One trigger-and-read of every device: the values of all devices in
    // device order. False with `error` ("写通道数据失败!" or
    // "获取通道数据失败!") at the first device that fails. A stop ends it at
    // once with the values gathered so far (the sample is then dropped).
    bool readAllDevices(QStringList &values, QString &error);
    // The recovery after a failed read (see above); false only after a stop.
    // `time`: when the read that delivered `values` began.
    bool reconnectDevices(QStringList &values, QDateTime &time, QString &error);
    // Stores one sample read at `time` and queues it for the display; false
    // when it was dropped or refused.
    bool storeSample(const QDateTime &time, const QStringList &values);

    // Closes the devices that report an open link (a run that ends before
    // its sampling began).
    void closeDevices() { closeOpenDevices(m_drivers); }

    // --- GUI thread --------------------------------------------------------------
    // The newest stored sample not yet displayed; older ones are discarded.
    bool takeNewest(SampleQueueItem &item);

    // --- any thread ------------------------------------------------------------------
    // When the acquisition began (the planned start until it does) and the
    // time of the last sample read (invalid before the first).
    QDateTime startTime() const;
    QDateTime lastSampleTime() const;
    Counts counts() const;

private:
    // Opens device `i` and sends it its channel table with the run's rate:
    // the set-up of the run's start, also sent at every reconnection. A table
    // with a gain of 0 for a model that sends gains (ModelDescription::
    // checkGains) is not sent, and the device is not even opened.
    SetupResult setUpDevice(int i);
    // Every device set up again, in order; false at the first that fails
    // (m_faultDevice) or on a stop.
    bool setUpAgain();
    // readAllDevices, with the time taken just before it.
    bool readStamped(QStringList &values, QDateTime &time, QString &error);
    // The device as the message line names it: shortDeviceName.
    QString deviceName(int i) const;
    // A message-line text naming the device in trouble (its "%1").
    void showTrouble(const QString &text);
    void closeForReconnect();
    void closeOpenDevices(const QList<Collection *> &drivers);

    const RunPlan m_plan;
    const QList<Collection *> m_drivers;
    const std::shared_ptr<RunEvents> m_events;
    const ReconnectClose m_reconnectClose;
    RunControl m_control;
    int m_failedDevice = -1;
    // The acquisition worker's own: the device whose read, opening or set-up
    // failed last, and whether the message line tells of trouble.
    int m_faultDevice = 0;
    bool m_troubleShown = false;

    mutable QMutex m_mutex; // guards what follows
    QDateTime m_start;
    QDateTime m_lastSample;
    QString m_refusal;
    Counts m_counts;
    bool m_hasItem = false;
    SampleQueueItem m_newest; // only the newest waits: the display shows no other
};

} // namespace Online
