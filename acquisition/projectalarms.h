#pragma once

#include "alarmmailqueue.h"

#include "store/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SettingsRecord;

// The limit alarms of one project during an online run, without widgets.
//
// For every displayed sample each channel's value is compared with its lower
// and upper limit (strictly; a value that is not a number is never compared).
// Each alarm becomes an AuditLog entry of type "下限报警" or "上限报警"; the
// entries of one sample are written in one transaction. When alarm e-mail is
// on, an alarm is mailed when the e-mail interval has passed since this
// project last handed a mail to the mail queue, whichever channel raised it.
//
// A limit whose switch is on but whose text is no number is no limit: the log
// says so once, when the project is set up.
class ProjectAlarms
{
public:
    // One raised alarm: the audit entry's type and content.
    struct Alarm {
        QString type;    // empty: no alarm
        QString message; // device number-serial number-channel name + detail
        bool isRaised() const { return !type.isEmpty(); }
    };

    // Copies the alarm e-mail settings and the run's devices from `settings`
    // and reads every channel's limits. Mails go to `mailQueue` (the program's
    // queue when null).
    ProjectAlarms(const SettingsRecord &settings, const QList<ProjectChannel> &channels,
                  AlarmMailQueue *mailQueue = nullptr);

    // Checks channel after channel of one displayed sample (one value per
    // channel, NaN for a reading that is not a number), writes the sample's
    // alarms into the audit log and hands a mail to the queue when one is due.
    // Returns the alarms raised, in channel order.
    QList<Alarm> checkSample(const QList<double> &values);

    // The alarm of one channel for one value, written nowhere. When both
    // limits are passed (a lower limit above the upper one) the upper wins.
    Alarm checkAlarm(int channel, double value) const;

    // The time this project last handed a mail to the queue; it starts ten
    // days before construction, so the first alarm is mailed at once.
    QDateTime lastMailTime() const { return m_lastMailTime; }
    // Tests: the clock the e-mail interval is measured with.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    struct Limits {
        std::optional<double> lower;
        std::optional<double> upper;
    };
    void mailAlarm(const QString &message);

    QList<ProjectChannel> m_channels;
    QList<Limits> m_limits;
    QList<DeviceRecord> m_devices;
    int m_emailInterval = 0;
    bool m_emailAutoTrigger = false;
    QStringList m_recipients;
    QDateTime m_lastMailTime;
    AlarmMailQueue *m_mailQueue = nullptr;
    std::function<QDateTime()> m_clock;
};
