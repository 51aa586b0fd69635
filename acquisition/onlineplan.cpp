/*
 * Derives an online run's plan and timing figures from the settings record: plannedSamples counts
 * the points of the planned span, displayPeriodMs puts a floor under the display timer's period,
 * shortDeviceName shortens a device for message lines, and makeRunPlan fills a RunPlan and reports
 * the first problem that keeps a run from starting.
 */
#include "onlineplan.h"

#include "acquisitionrecords.h"

#include "store/settingsrecord.h"
#include "store/timing.h"


namespace Online {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

qint64 plannedSamples(const QDateTime &start, const QDateTime &end, qint64 intervalMs)
{
    if (intervalMs <= 0 || !start.isValid() || !end.isValid())
        return Unlimited;
    const qint64 seconds = start.secsTo(end);
    if (seconds <= 0)
        return Unlimited;
    const qint64 ms = seconds * 1000;
    // Example: 10 s at 3000 ms is 10000 ms, 3 whole intervals plus the first sample make 4, and
    // the 1000 ms left over add a fifth.
    return ms / intervalMs + 1 + (ms % intervalMs != 0 ? 1 : 0);
}

qint64 displayPeriodMs(qint64 intervalMs)
{
    return qMax(intervalMs, Timing::ms(Timing::OnlineDisplayMinPeriod));
}

QString shortDeviceName(const DeviceRecord &device)
{
    QString serial = device.serialNumber.trimmed();
    const QStringList fields = serial.split(QLatin1Char(','));
    if (fields.size() >= 3 && !fields.at(2).trimmed().isEmpty())
        serial = fields.at(2).trimmed();
    if (serial.size() > ShortSerialLength) {
        // Cutting to one short of the limit leaves room for the ellipsis: a 30-character serial
        // becomes 23 characters plus "…", 24 in all.
        int cut = ShortSerialLength - 1;
        if (serial.at(cut - 1).isHighSurrogate())
            --cut; // never half a character
        serial = serial.left(cut) + QChar(0x2026);
    }
    return (device.model.trimmed() + QLatin1Char(' ') + serial).trimmed();
}

PlanProblem makeRunPlan(const SettingsRecord &settings, RunPlan &plan)
{
    plan = RunPlan();
    plan.devices = settings.selectedDevices;
    for (int i = 0; i < settings.selectedDevices.size(); ++i) {
        QList<ChannelRecord> records;
        if (i < settings.selectedConfigs.size())
            buildChannelRecords(settings.selectedConfigs.at(i), records);
        plan.deviceChannels.append(records);
    }
    plan.channels = settings.projectChannels;
    plan.projectNames = settings.projectNames;
    plan.projects = Acquisition::buildProjectRecords(settings);
    plan.plannedStart = QDateTime::fromString(settings.startTime, TimeFormat);
    plan.plannedEnd = QDateTime::fromString(settings.endTime, TimeFormat);
    // The lists and times are filled before any check, so even a refused plan holds what was read;
    // the rate and the interval come only with a first device.
    if (plan.devices.isEmpty())
        return PlanProblem::NoDevice;
    plan.rate = plan.devices.first().scanRate;
    plan.intervalMs = Acquisition::intervalMs(plan.devices.first().scanInterval);
    plan.plannedSamples = plannedSamples(plan.plannedStart, plan.plannedEnd, plan.intervalMs);
    if (plan.projectNames.isEmpty() || plan.channels.isEmpty())
        return PlanProblem::NoProject;
    if (plan.intervalMs <= 0)
        return PlanProblem::BadInterval;
    return PlanProblem::None;
}

} // namespace Online
