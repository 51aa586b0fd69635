/*
 * Helpers that turn the wizard's settings into what gets stored and run: mode words and their
 * display, device entries, per-channel records built from a configuration, interval conversions,
 * project rows, and the split of one merged sample. Per-channel lists are read through entryAt, so
 * a configuration whose lists are shorter than its channel count gives default values instead of
 * out-of-range reads. buildProjectRecords and splitSample both go by each channel's projectIndex,
 * the one field that ties a channel to its project.
 */
#include "acquisitionrecords.h"

#include "store/settingsrecord.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace Acquisition {

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

template <typename List>
auto entryAt(const List &list, int i) -> typename List::value_type
{
    // A position outside the list gives a default-constructed value of the list's element type.
    return i >= 0 && i < list.size() ? list.at(i) : typename List::value_type();
}

} // namespace

QString onlineMode() { return QString::fromUtf8(OnlineMode); }
QString importMode() { return QString::fromUtf8(ImportMode); }

QString modeDisplay(const QString &mode)
{
    // The canonical word is itself the source text, so translating it in the mode box's context
    // gives what the box shows; a word with no translation comes back unchanged.
    return QCoreApplication::translate("ParametersMode", mode.toUtf8().constData());
}

QString deviceEntry(const DeviceRecord &device)
{
    return QString::number(device.number) + QLatin1Char('_') + device.model;
}

int listedChannels(const ChannelConfigRecord &config) { return qMax(0, config.channelCount); }

ProjectChannel projectChannel(const ChannelConfigRecord &config, int channel, int deviceIndex, int projectIndex)
{
    // Device position 0 gives the prefix "1-", so the id "CH03" on the second device of the run
    // becomes "2-CH03".
    const QString position = QString::number(deviceIndex + 1) + QLatin1Char('-');
    ProjectChannel c;
    c.deviceIndex = deviceIndex;
    c.projectIndex = projectIndex;
    c.id = position + entryAt(config.channelNo, channel);
    c.name = position + entryAt(config.label, channel);
    c.unit = entryAt(config.unit, channel);
    c.lowerAlarmOn = entryAt(config.lowerAlarmOn, channel);
    c.lowerLimit = entryAt(config.lowerAlarm, channel);
    c.upperAlarmOn = entryAt(config.upperAlarmOn, channel);
    c.upperLimit = entryAt(config.upperAlarm, channel);
    return c;
}

QList<ProjectChannel> channelsOfProject(const QList<ProjectChannel> &channels, int projectIndex)
{
    QList<ProjectChannel> out;
    for (const ProjectChannel &c : channels)
        if (c.projectIndex == projectIndex)
            out.append(c);
    return out;
}

qint64 intervalMs(double seconds)
{
    // NaN and the infinities are refused before the multiplication.
    if (!std::isfinite(seconds))
        return 0;
    const double ms = seconds * 1000.0;
    // For example, 0.0005 s is 0.5 ms and is refused, while 365 days, 31,536,000,000 ms, is the
    // largest value accepted.
    if (ms < 1.0 || ms > 365.0 * 24 * 3600 * 1000)
        return 0;
    return qint64(std::llround(ms));
}

QString intervalText(double seconds) { return QString::number(seconds, 'g', 6); }

QList<ProjectRecord> buildProjectRecords(const SettingsRecord &settings)
{
    // The fields shared by every project of the run are filled once and then copied into each row.
    ProjectRecord shared;
    shared.start = settings.startTime;
    shared.end = settings.endTime;
    for (const DeviceRecord &d : settings.selectedDevices) {
        shared.deviceNumbers << QString::number(d.number);
        shared.deviceModels << d.model;
        shared.serialNumbers << d.serialNumber;
        shared.signalModes << d.signalMode;
        shared.ipComs << d.ipCom;
        shared.portBaudRates << d.portBaudRate;
        // The column joins names with commas, and daqstation-lite names a device's
        // settings after its serial number, which for the text instruments is the
        // identity line with its commas: those become semicolons so that the row
        // is stored and reads back one name per device.
        shared.channelConfigs << QString(d.channelConfig).replace(QLatin1Char(','), QLatin1Char(';'));
    }
    // With no device selected, the interval and rate stay at their defaults.
    if (!settings.selectedDevices.isEmpty()) {
        shared.interval = intervalText(settings.selectedDevices.first().scanInterval);
        shared.rate = settings.selectedDevices.first().scanRate;
    }

    QList<ProjectRecord> projects;
    for (int j = 0; j < settings.projectNames.size(); ++j) {
        ProjectRecord p = shared;
        p.name = settings.projectNames.at(j);
        // Because the clock is read for each row, two rows of one run can differ by a second if it
        // ticks between them.
        p.createTime = QDateTime::currentDateTime().toString(TimeFormat);
        // Channels are visited in the order of settings.projectChannels, so ids and units stay
        // paired by position.
        for (const ProjectChannel &c : settings.projectChannels) {
            if (c.projectIndex != j)
                continue;
            p.channelIds << c.id;
            p.channelUnits << c.unit;
        }
        projects.append(p);
    }
    return projects;
}

bool splitSample(const QStringList &merged, const QList<ProjectChannel> &channels, int projectCount,
                 QList<QStringList> &perProject)
{
    perProject.clear();
    // Checked before any list is built, so a size mismatch leaves perProject empty.
    if (merged.size() != channels.size() || projectCount < 0)
        return false;
    QList<QStringList> lists;
    for (int j = 0; j < projectCount; ++j)
        lists.append(QStringList());
    for (int k = 0; k < merged.size(); ++k) {
        const int project = channels.at(k).projectIndex;
        // Returning here leaves perProject empty, because the results go into lists and are copied
        // out only at the end; for example, projects 0, 1, 0 with projectCount 2 give {v0, v2} and
        // {v1}.
        if (project < 0 || project >= projectCount)
            return false;
        lists[project].append(merged.at(k));
    }
    perProject = lists;
    return true;
}

} // namespace Acquisition
