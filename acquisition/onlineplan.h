#pragma once

#include "instruments/channelrecord.h"
#include "store/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct SettingsRecord;

// What an online acquisition run needs, taken from the settings record on the
// GUI thread before anything starts: the devices and the tables their drivers
// receive, the projects, the scan interval in milliseconds and the number of
// samples to take. Also the arithmetic of the run's timing, without widgets.
namespace Online {

// The name of the connection on which the acquisition worker stores samples.
inline constexpr const char *ConnectionName = "DAQ";

// The number of samples of a run that goes on until it is stopped.
inline constexpr qint64 Unlimited = -1;

// The samples of a run from `start` to `end` at `intervalMs`: the whole seconds
// of the span in milliseconds divided by the interval, plus one, plus one more
// when the division leaves a remainder (60 s at 1000 ms gives 61, at 7000 ms
// 10). Unlimited when the span is not positive (or a time or the interval is
// not valid). 64-bit throughout, so spans of years count right.
qint64 plannedSamples(const QDateTime &start, const QDateTime &end, qint64 intervalMs);

// The period of the display timer: the scan interval, but never shorter than
// the OnlineDisplayMinPeriod timing.
qint64 displayPeriodMs(qint64 intervalMs);

// A device as a message line names it, short: its model and serial number.
// A serial number that is an instrument's identity line ("maker,model,serial,
// firmware", as the text instruments answer "*IDN?") is named by its serial
// field; one longer than ShortSerialLength characters is cut, ending "…".
inline constexpr int ShortSerialLength = 24;
QString shortDeviceName(const DeviceRecord &device);

struct RunPlan {
    QList<DeviceRecord> devices;                // in run order
    QList<QList<ChannelRecord>> deviceChannels; // per device: the table its driver receives
    QString rate;                               // the first device's scan rate, for every device
    QList<ProjectChannel> channels;             // every assigned channel, device and channel order
    QStringList projectNames;
    QList<ProjectRecord> projects;              // one row per project
    QDateTime plannedStart;
    QDateTime plannedEnd;
    qint64 intervalMs = 0;
    qint64 plannedSamples = Unlimited;

    int channelCount() const { return channels.size(); }
    int projectCount() const { return projectNames.size(); }
};

// Why a run cannot start from the settings record.
enum class PlanProblem {
    None,
    NoDevice,     // no device selected
    NoProject,    // no project, or no channel assigned
    BadInterval,  // the first device's scan interval is under 1 ms
};

// Builds the run's plan from the wizard's fields of `settings` (both steps
// accepted). The plan is filled in any case; the result says whether the run
// can start.
PlanProblem makeRunPlan(const SettingsRecord &settings, RunPlan &plan);

// Pacing of the samples on a grid of steady-clock milliseconds. Sample k
// starts at anchor + k * interval, whatever each wait's wake-up latency, so
// sample times do not drift. A sample that ends after the next grid point
// (a slow read, a reconnection, a slow store) lets the next one start at once
// and anchors the grid there: missed points are not caught up.
class SampleGrid
{
public:
    explicit SampleGrid(qint64 intervalMs)
        : m_interval(intervalMs)
    {
    }
    // The first sample starts at `nowMs`.
    void start(qint64 nowMs)
    {
        m_anchor = nowMs;
        m_step = 0;
    }
    // The previous sample ended at `nowMs`: when the next one starts.
    qint64 next(qint64 nowMs)
    {
        const qint64 due = m_anchor + (m_step + 1) * m_interval;
        if (nowMs > due) {
            start(nowMs);
            return nowMs;
        }
        ++m_step;
        return due;
    }

private:
    qint64 m_interval;
    qint64 m_anchor = 0;
    qint64 m_step = 0;
};

} // namespace Online
