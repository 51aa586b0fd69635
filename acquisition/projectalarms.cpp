/*
 * Checks a project's channels against their limits for each displayed sample and reports the
 * alarms. The constructor reads every channel's limits once into m_limits, which runs parallel to
 * m_channels, and keeps the recipients up to the first empty address. checkSample runs checkAlarm
 * channel by channel, collects the raised alarms as audit entries written in one call after the
 * loop, and passes each message to mailAlarm. mailAlarm measures the e-mail interval with the
 * replaceable clock and moves the last mail time only when the queue takes the mail.
 */
#include "projectalarms.h"

#include "chart/livevalues.h"

#include "store/auditlogbatch.h"
#include "store/settingsrecord.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace {

// A limit as stored: a number in C notation, or none. `what` names it in the log.
std::optional<double> readLimit(bool on, const QString &text, const ProjectChannel &channel, const char *what)
{
    // A switched-off limit is not parsed, so its text may be anything.
    if (!on)
        return std::nullopt;
    const double v = LiveView::readingValue(text);
    // readingValue gives NaN for a text that is no number; the limit is then dropped, not
    // compared.
    if (std::isnan(v)) {
        qDebug().noquote() << QStringLiteral("通道%1%2不是有效的数字，不作报警：%3")
                                  .arg(channel.name, QString::fromUtf8(what), text);
        return std::nullopt;
    }
    return v;
}

} // namespace

ProjectAlarms::ProjectAlarms(const SettingsRecord &settings, const QList<ProjectChannel> &channels,
                             AlarmMailQueue *mailQueue)
    : m_channels(channels),
      m_devices(settings.selectedDevices),
      m_emailInterval(settings.emailInterval),
      m_emailAutoTrigger(settings.emailAutoTrigger),
      m_mailQueue(mailQueue ? mailQueue : &AlarmMailQueue::instance()),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // Ten days back passes any e-mail interval below 864000 seconds on the first alarm; a longer
    // interval still holds the first mail back.
    m_lastMailTime = m_clock().addDays(-10);
    for (const ProjectChannel &c : channels)
        m_limits.append({readLimit(c.lowerAlarmOn, c.lowerLimit, c, "的下限"),
                         readLimit(c.upperAlarmOn, c.upperLimit, c, "的上限")});
    // The mail goes to the addresses before the first empty entry, as the
    // mail sender would stop there.
    for (const QString &address : settings.emailAddresses) {
        if (address.isEmpty())
            break;
        m_recipients << address;
    }
    // With no recipients mailAlarm returns at once on every alarm.
    if (m_emailAutoTrigger && m_recipients.isEmpty())
        qDebug().noquote() << "报警邮件没有收件人，报警只写入审计日志。";
}

// The alarm texts are the live view's and translate in its context.
ProjectAlarms::Alarm ProjectAlarms::checkAlarm(int channel, double value) const
{
    Alarm alarm;
    // NaN and infinite values raise nothing, and neither does a channel outside the list.
    if (channel < 0 || channel >= m_channels.size() || !std::isfinite(value))
        return alarm;
    const Limits &limits = m_limits.at(channel);
    QString detail;
    if (limits.lower && value < *limits.lower) {
        alarm.type = QCoreApplication::translate("ParametersChart", "下限报警");
        // The detail shows two decimals, so a value of 9.999 below a lower limit of 10 reads
        // "低于下限:10.00".
        detail = QCoreApplication::translate("ParametersChart", "低于下限:") + QString::number(value, 'f', 2);
    }
    if (limits.upper && value > *limits.upper) {
        alarm.type = QCoreApplication::translate("ParametersChart", "上限报警");
        detail = QCoreApplication::translate("ParametersChart", "高于上限:") + QString::number(value, 'f', 2);
    }
    if (alarm.isRaised()) {
        const ProjectChannel &c = m_channels.at(channel);
        // QList::value gives a default-constructed DeviceRecord when the channel's device index is
        // outside the run's devices.
        const DeviceRecord device = m_devices.value(c.deviceIndex);
        alarm.message = QString::number(device.number) + QLatin1Char('-') + device.serialNumber + QLatin1Char('-')
            + c.name + detail;
    }
    return alarm;
}

QList<ProjectAlarms::Alarm> ProjectAlarms::checkSample(const QList<double> &values)
{
    QList<Alarm> raised;
    QList<AuditLogRecord> entries;
    // Values beyond the channel count are ignored, and channels without a value are not checked.
    for (int i = 0; i < m_channels.size() && i < values.size(); ++i) {
        const Alarm alarm = checkAlarm(i, values.at(i));
        if (!alarm.isRaised())
            continue;
        raised.append(alarm);
        AuditLogRecord entry;
        entry.type = alarm.type;
        entry.content = alarm.message;
        entries.append(entry);
        // A taken mail sets the last mail time to now, so with a positive interval one sample
        // mails at most once.
        mailAlarm(alarm.message);
    }
    insertAuditLogEntries(entries);
    return raised;
}

void ProjectAlarms::mailAlarm(const QString &message)
{
    if (!m_emailAutoTrigger || m_recipients.isEmpty())
        return;
    const QDateTime now = m_clock();
    // With a 60 s interval and the last mail at 12:00:00, an alarm at 12:00:59 (59 s) is not
    // mailed; one at 12:01:00 is.
    if (m_lastMailTime.secsTo(now) < m_emailInterval)
        return;
    AlarmMail mail;
    mail.recipients = m_recipients;
    mail.subject = QCoreApplication::translate("ParametersChart", "采集器报警");
    // The body is the time to the second followed at once by the message, with no separator.
    mail.body = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + message;
    // The interval counts from the last mail the queue took; a mail the full
    // queue refused leaves the next alarm free to try again.
    if (m_mailQueue->enqueue(std::move(mail)))
        m_lastMailTime = now;
}
