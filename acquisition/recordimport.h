#pragma once

#include "instruments/channelrecord.h"
#include "store/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class Collection;
struct SettingsRecord;

// The import of instrument record files into the wizard's projects, without
// widgets. Each selected device's driver reads its own file (openImportFile,
// readImportRecord, closeImportFile); the run asks every driver for the
// record of each time step of the planned span, splits the merged values by
// project and stores one sample row per project and step, then one project
// row per project.
//
// The steps lie one scan interval of the first device apart, in milliseconds:
// start, start + step, ... while before the planned end (the end itself is not
// sampled). Everything is written in one transaction on a connection of the
// run's own, so a run that fails leaves nothing of its projects behind.
namespace RecordImport {

// The step for a first-device scan interval in seconds: whole milliseconds,
// rounded (2.01 s gives 2010 ms). 0 when the interval is under 1 ms or not a
// number: such a run cannot be stepped.
qint64 stepMs(double intervalSeconds);

// The number of steps in [start, end): the span divided by the step, whole
// steps only; 0 when the span is not positive or the step is 0.
qint64 stepCount(const QDateTime &start, const QDateTime &end, qint64 stepMs);

// What a run needs, taken from the settings record on the GUI thread (both
// wizard steps accepted).
struct Plan {
    QList<ProjectRecord> projects;              // one row per project, built once
    QList<ProjectChannel> channels;             // every assigned channel, device and channel order
    QList<QList<ChannelRecord>> deviceChannels; // per device: the table its driver receives
    QDateTime start;
    qint64 stepMs = 0;
    qint64 steps = 0;
};

// Builds the plan: project rows as both runs build them (the Interval column
// keeps the full interval's text), the channel records of every selected
// configuration, the planned start and the steps.
Plan makePlan(const SettingsRecord &settings);

enum class Outcome {
    Stored,              // every sample row and project row committed
    FileRefused,         // a driver did not open its file or lacks a channel's column
    LineTooLong,         // a file holds a line longer than a record line can be: no record file
    NotRegularFile,      // a path names no regular file (a pipe, a device, a socket, a folder)
    RecordMissing,       // a file has no record for a step, or not one value per channel
    SampleRefused,       // a sample row was not written
    ProjectRefused,      // a project row was not written, or the commit failed
    DatabaseUnavailable, // the run's own connection did not open
    Stopped,             // asked to stop (the dialog or the program went)
};

struct Result {
    Outcome outcome = Outcome::Stored;
    int device = -1;   // FileRefused, LineTooLong, NotRegularFile, RecordMissing: the device's position
    qint64 step = -1;  // RecordMissing, SampleRefused: the step (0-based)
};

// Steps done so far, read by the GUI thread for its progress display.
struct Progress {
    std::atomic<qint64> steps{0};
};

// The run, on a worker thread. `drivers` and `files` hold one entry per device
// of the plan (a device without a chosen file gets an empty path; a device
// without a driver refuses like a file that does not open). Opens every
// file in device order; when one refuses, the files of the devices up to and
// including it are closed and nothing is written. Otherwise reads and stores
// every step, closes every file, then writes the project rows and commits. A
// failure at any point rolls the transaction back. `stopRequested` is asked
// now and then; stopping also rolls back.
Result run(const Plan &plan, const QList<Collection *> &drivers, const QStringList &files, Progress *progress,
           const std::function<bool()> &stopRequested = {});

} // namespace RecordImport
