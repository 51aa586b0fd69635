#pragma once

#include "instruments/channelrecord.h"
#include "services/devicework.h"
#include "store/records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

class Collection;
class Criteria;
class Field;

// The work of a calibration run on its worker threads: connecting the
// instruments, programming the channels for raw readings, walking the set
// points with their stability waits, delays and batches, reading the devices
// and the standard. No widgets.
//
// A worker never reaches the calibration page itself: it works on copies of
// the page's selections (Plan), on the instruments the page hands it, and on
// a Shared object that the page and its workers hold together. Everything the
// page must show or store reaches it through the signals of Shared, queued on
// the GUI thread; a finished point is one signal, so the page stores points
// whole. Should the page go while a worker runs, Shared outlives it until the
// worker ends and the signals go nowhere.
//
// Stops. A worker stops when the operator cleared `running` and when the page
// goes or the program ends (the worker's Token). Every stability, delay and
// manual-batch wait sleeps in steps and sees a stop within one step. A batch
// confirmation is not ended by the operator's stop: it waits for its own box
// (its ticket), and only the page's going or the program's end gives it up.
namespace CalibrationWorker {

class Shared : public QObject
{
    Q_OBJECT

public:
    // Deleted on its own thread when the last holder lets go.
    static std::shared_ptr<Shared> create();

    // A run is in progress; cleared to ask the workers to stop.
    std::atomic<bool> running{false};
    // A worker waits for the operator to close a message box.
    std::atomic<bool> awaitingAck{false};
    // The manual point worker waits for the next click of its point button.
    std::atomic<bool> awaitingNextBatch{false};
    // The standard temperature the operator typed (manual run without a
    // standard): written before awaitingNextBatch is cleared.
    std::atomic<double> manualStandard{0.0};

    // Batch confirmations. A worker takes a ticket and asks for its box
    // (confirmationAsked); the page reports the box closed with its ticket.
    // Tickets only grow, so a box left from an earlier wait never releases a
    // later one.
    quint64 askConfirmation(const QString &text);
    void confirmationClosed(quint64 ticket);
    bool isConfirmed(quint64 ticket) const;

signals:
    // A line for the log box.
    void logLine(QString text);
    // Show the batch confirmation `text`, then report `ticket` closed.
    void confirmationAsked(quint64 ticket, QString text);
    // Point `point` (0-based) is finished: its batches' standard values joined
    // "," and per batch the readings joined ",".
    void pointMeasured(int point, QString standards, QStringList batches);
    // The text of point button `point` (0-based).
    void pointButtonText(int point, QString text);

private:
    Shared() = default;
    std::atomic<quint64> m_asked{0};
    std::atomic<quint64> m_closed{0};
};

// The instruments of a run, owned by the page.
struct Instruments {
    Field *source = nullptr;                // null in a manual run
    Criteria *standard = nullptr;           // null when the operator types the standard
    QVector<Collection *> devices{3, nullptr}; // per slot, null when the slot takes no part
};

// The page's selections as the run uses them, copied when it starts.
struct Plan {
    QList<double> setPoints;
    QList<bool> liquidChange; // per set point: stop for a liquid change after it
    int delayMinutes = 0;
    int channelsPerBatch = 0;
    int batchCount = 0;
    QString channelMode;      // "热电偶", "热敏电阻" or "铂电阻"
    QStringList channelLabels; // one per chosen channel, in reading order
    QList<QList<ChannelRecord>> channelRecords; // per slot: the chosen channels' records
    QList<DeviceRecord> calibrationDevices;     // the three selected devices
    QStringList fieldSettings;    // source: model word, communication type, address, port
    QStringList criteriaSettings; // the same for the standard
    int finishedPoints = 0;       // points stored before this start: the automatic run skips them
};

// What a worker gets: the shared flags and signals, the instruments, the plan.
struct Job {
    std::shared_ptr<Shared> shared;
    Instruments instruments;
    Plan plan;
};

// One measured point.
struct Point {
    QStringList standards; // per batch, 4 decimals
    QStringList batches;   // per batch, the readings joined ","
};

// The channels as a run programs them for raw readings: unit "Ohm" for
// resistance thermometers (thermistors, platinum), "℃" for thermocouples,
// every channel with gain 1 and offset 0.
QList<ChannelRecord> rawChannels(QList<ChannelRecord> records);

// The steps of a run, as one worker uses them.
class Steps
{
public:
    Steps(Job job, DeviceWork::Token token);

    // The operator stopped the run, or the page goes, or the program ends.
    bool stopped() const;

    // Opens the devices, then the source (and starts it), then the standard
    // (and sets up its probe); false at the first failure.
    bool connectDevices();
    // Programs the chosen channels for raw readings (rawChannels).
    bool configureRawChannels();
    // Writes the set point, then asks the source every stability period
    // whether it is stable. False when the source fails or on a stop.
    bool waitStable(double setPoint);
    // The stabilisation delay before a batch; false on a stop.
    bool waitDelay();
    // Triggers every device, then fetches every device's readings in slot
    // order. False when a call fails, on a stop, and when the readings are
    // not one finite number per chosen channel.
    bool readDevices(QStringList &values);
    // The log lines of one batch.
    void logBatch(int batch, const QString &standard, const QStringList &readings);
    // One point of an automatic run; on failure `message` says why (left as
    // it was on a stop).
    bool runPoint(int k, QString &message, Point &point);
    // The 0 °C point of platinum resistance thermometers: the source is
    // driven until the standard reads within 0.015 of 0, at most three
    // stabilisations per batch.
    bool runZeroPoint(int k, QString &message, Point &point);
    // Closes every open instrument and logs each one.
    void closeDevices();

    // Reads the standard (the operator's value in a manual run without one).
    bool readStandard(double &value) const;
    // Keeps batch `b` of a full read in `point` (the standard with 4 decimals,
    // the batch's part of the readings) and logs it.
    void keepBatch(int b, double standard, const QStringList &values, Point &point);
    void log(const QString &text) const;

private:
    // Runs `step(slot, device)` on every acquisition device taking part;
    // false at the first step that fails.
    bool eachDevice(const std::function<bool(int, Collection *)> &step) const;
    // Sleeps `totalMs` in wait steps; false as soon as a step ends stopped.
    bool sleepWatching(qint64 totalMs) const;
    // Batch `b` of a point: reads the devices and the standard, keeps and
    // logs the batch, then asks for the confirmation.
    bool measureBatch(int b, QString &message, Point &point);
    // After a batch when a point has several: asks the operator to change the
    // channels and waits for that box. False only when the page goes or the
    // program ends.
    bool confirmBatch();

    Job m_job;
    DeviceWork::Token m_token;
};

// Closes the instruments that are open and logs a line for every one of
// them ("采集设备n断开连接。", "温度标准断开连接。", "温场设备断开连接。").
void closeInstruments(const Instruments &instruments, const std::function<void(const QString &)> &log);

// --- Automatic run -------------------------------------------------------------------

struct AutomaticOutcome {
    QString message;         // the final message
    int finishedPoints = 0;  // points stored when the worker ended, earlier ones included
    bool allDone = false;    // every set point is stored
    bool endedByItself = false; // not stopped: the final message is shown
};

// The automatic worker: connects, starts the source, programs the channels,
// measures the set points from plan.finishedPoints on (signalling each
// finished point), stops after a point that needs a liquid change, closes
// the instruments.
AutomaticOutcome runAutomatic(const Job &job, const DeviceWork::Token &token);

// --- Manual run ------------------------------------------------------------------------

enum class ManualStart { Ready, ConnectFailed, ConfigureFailed };
// The manual start worker: connects and programs the channels; the
// instruments stay open for the point clicks.
ManualStart runManualStart(const Job &job, const DeviceWork::Token &token);

struct ManualPointOutcome {
    bool measured = false;
    bool stopped = false; // ended by a stop: nothing to tell
    QString message;      // why it failed
    Point point;
};
// The manual point worker for point k: one batch per click of the point's
// button (the first click started it), the standard read or typed.
ManualPointOutcome runManualPoint(const Job &job, const DeviceWork::Token &token, int k);

} // namespace CalibrationWorker
