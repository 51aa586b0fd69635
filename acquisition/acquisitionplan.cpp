/*
 * Checks the first wizard step's choice and turns it into the fields the settings record takes.
 * checkModeChoice runs the time, device, name and configuration checks in turn, and the first that
 * fails supplies the translated message. Only when all of them pass does it fill the plan, and
 * applyModePlan then copies that plan into the record. checkDevices builds the device entries that
 * readConfigs reuses for its message, and readConfigs relies on checkDevices having already
 * rejected out-of-range indices, so the two must run in that order.
 */
#include "acquisitionplan.h"

#include "store/devicestore.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"

#include <QCoreApplication>

namespace Acquisition {

namespace {

// The format in which the plan's start and end strings are written, to the second.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// The messages belong to the first wizard dialog.
QString text(const char *source) { return QCoreApplication::translate("ParametersMode", source); }

bool checkTimes(const ModeChoice &choice, QString &message)
{
    if (choice.mode != importMode())
        return true; // an online run with its end before its start runs until stopped
    // The times are stored to the second, so they are compared to the second.
    if (choice.start.toSecsSinceEpoch() < choice.end.toSecsSinceEpoch())
        return true;
    // Equal seconds fail too: a start of 10:00:00.200 and an end of 10:00:00.900 fall in the same
    // second, so import mode rejects them.
    message = text(QT_TRANSLATE_NOOP("ParametersMode", "开始采集时间大于结束采集时间！"));
    return false;
}

// An empty box in use wins over two boxes on the same device.
bool checkDevices(const ModeChoice &choice, QStringList &entries, QString &message)
{
    // Cleared first so that entries never carry over from an earlier call; on failure it holds
    // only the entries read so far.
    entries.clear();
    for (int index : choice.devices) {
        // -1 marks an empty box, and any other index outside `offered` is refused with the same
        // message.
        if (index < 0 || index >= choice.offered.size()) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "未选择采集设备！"));
            return false;
        }
        entries << deviceEntry(choice.offered.at(index));
    }
    // No box in use at all also counts as no device chosen.
    if (entries.isEmpty()) {
        message = text(QT_TRANSLATE_NOOP("ParametersMode", "未选择采集设备！"));
        return false;
    }
    for (int i = 0; i < entries.size(); ++i) {
        // indexOf returns the first match, so any later duplicate fails: for entries 3_M320,
        // 5_M100, 3_M320 the third lookup finds index 0, not 2.
        if (entries.indexOf(entries.at(i)) != i) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "采集设备不能相同！"));
            return false;
        }
    }
    return true;
}

bool checkNames(const ModeChoice &choice, QString &message)
{
    if (choice.names.isEmpty()) {
        message = text(QT_TRANSLATE_NOOP("ParametersMode", "项目信息未设置！"));
        return false;
    }
    for (int k = 0; k < choice.names.size(); ++k) {
        const QString &name = choice.names.at(k);
        if (name.isEmpty()) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "项目信息未设置！"));
            return false;
        }
        // A name that appears earlier in the list yields an indexOf below k.
        if (choice.names.indexOf(name) != k) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "项目名称相同！"));
            return false;
        }
        QList<ProjectRecord> stored;
        // Each name is queried on its own; a query error stops the check rather than letting the
        // name pass.
        if (!selectProjects(stored, name)) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "数据库连接失败！"));
            return false;
        }
        // Any stored project with this name rejects the whole choice.
        if (!stored.isEmpty()) {
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "项目名称已存在！"));
            return false;
        }
    }
    return true;
}

// Every device must bring its own stored channel configuration: an empty name
// would select every configuration of the table, and a missing one would leave
// the run without the device's channels.
bool readConfigs(const ModeChoice &choice, const QStringList &entries, QList<ChannelConfigRecord> &configs,
                 QString &message)
{
    configs.clear();
    for (int i = 0; i < choice.devices.size(); ++i) {
        // checkDevices has already passed these indices, so each lies within `offered`, and
        // entries lines up with devices position by position.
        const DeviceRecord &device = choice.offered.at(choice.devices.at(i));
        QList<ChannelConfigRecord> found;
        if (!device.channelConfig.isEmpty()) {
            if (!selectChannelConfigs(found, device.channelConfig)) {
                message = text(QT_TRANSLATE_NOOP("ParametersMode", "数据库连接失败！"));
                return false;
            }
        }
        // Covers both an empty configuration name, which skips the query, and a name that has no
        // stored row.
        if (found.isEmpty()) {
            // i + 1 numbers the collector by its box position, counted from 1; %2 is its device
            // entry and %3 the configuration name.
            message = text(QT_TRANSLATE_NOOP("ParametersMode", "采集器%1（%2）的通道配置“%3”不存在！"))
                          .arg(i + 1)
                          .arg(entries.at(i), device.channelConfig);
            return false;
        }
        // When several rows match, only the first is kept, which gives exactly one configuration
        // per device.
        configs.append(found.first());
    }
    return true;
}

} // namespace

bool checkModeChoice(const ModeChoice &choice, ModePlan &plan, QString &message)
{
    QStringList entries;
    QList<ChannelConfigRecord> configs;
    // The short-circuit order matters: entries and configs are filled only by the earlier checks,
    // and the database queries run only once the devices are valid.
    if (!checkTimes(choice, message) || !checkDevices(choice, entries, message) || !checkNames(choice, message)
        || !readConfigs(choice, entries, configs, message))
        return false;

    // The plan is written only after every check has passed, so a failure leaves it as the caller
    // passed it.
    plan.mode = choice.mode;
    plan.startTime = choice.start.toString(TimeFormat);
    plan.endTime = choice.end.toString(TimeFormat);
    plan.projectNames = choice.names;
    plan.devices.clear();
    for (int index : choice.devices)
        plan.devices.append(choice.offered.at(index));
    plan.configs = configs;
    return true;
}

void applyModePlan(const ModePlan &plan, SettingsRecord &settings)
{
    settings.acquisitionMode = plan.mode;
    settings.startTime = plan.startTime;
    settings.endTime = plan.endTime;
    settings.projectNames = plan.projectNames;
    settings.selectedDevices = plan.devices;
    settings.selectedConfigs = plan.configs;
}

} // namespace Acquisition
