#pragma once

#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SettingsRecord;

// What carries one acquisition from the wizard to the database: the channels
// assigned to projects, the project rows built from the wizard's fields, and
// the split of one merged sample by project. The online run and the import
// run build their rows with these, so both store the same thing.
namespace Acquisition {

// The two modes as canonical words. The settings record's acquisitionMode holds
// one of them, whatever the language; the mode box shows their translations
// (context "ParametersMode").
inline constexpr const char *OnlineMode = QT_TRANSLATE_NOOP("ParametersMode", "在线");
inline constexpr const char *ImportMode = QT_TRANSLATE_NOOP("ParametersMode", "导入");
QString onlineMode();
QString importMode();
// The translation of a mode word, as the mode box shows it.
QString modeDisplay(const QString &mode);

// The program a wizard runs in: the lite program differs in a few form details.
enum class Edition { Full, Lite };

// Limits of one acquisition.
inline constexpr int MaxProjects = 3;
inline constexpr int MaxDevices = 3;

// A device as the wizard lists it: its number, "_" and its model (3_M320).
QString deviceEntry(const DeviceRecord &device);

// The number of channels the wizard lists for a configuration: its channel
// count (none when the count is negative). Entries missing from a short
// per-channel list read as empty texts and switched-off alarms.
int listedChannels(const ChannelConfigRecord &config);

// Channel `channel` (0-based position in the configuration) of the device at
// position `deviceIndex` of the run, assigned to project `projectIndex`. The id
// and name carry the device's position in the run counted from 1, not its number.
ProjectChannel projectChannel(const ChannelConfigRecord &config, int channel, int deviceIndex, int projectIndex);

// The entries of `channels` that belong to project `projectIndex`, in order.
QList<ProjectChannel> channelsOfProject(const QList<ProjectChannel> &channels, int projectIndex);

// A scan interval in seconds as whole milliseconds, rounded (2.01 s gives
// 2010 ms); 0 when it is under 1 ms, beyond a year or not a number: no run is
// paced or stepped by such an interval.
qint64 intervalMs(double seconds);

// A scan interval in seconds as the Interval column holds it: 'g' with six
// significant digits (0.25 gives "0.25", 2.0 gives "2").
QString intervalText(double seconds);

// One project row per project name, from the wizard's fields of `settings`:
// planned start and end, every selected device in device order, the first
// device's interval and rate, and the project's channel ids and units. The
// creation time is read for each project.
QList<ProjectRecord> buildProjectRecords(const SettingsRecord &settings);

// Splits the merged values of one sample (every device's values in device
// order) into one list per project: value k goes to the project of channel k.
// False, with `perProject` emptied, when the count of values is not the count
// of channels or a channel names a project outside 0 .. projectCount - 1.
bool splitSample(const QStringList &merged, const QList<ProjectChannel> &channels, int projectCount,
                 QList<QStringList> &perProject);

} // namespace Acquisition
