/*
 * Copies fitted channel records into the stored channel configurations, and checks slot selections
 * before a run. writeBackCoefficients reads each named configuration once into a local copy and
 * applies every slot's records to the entries matched by channel number. It then updates only the
 * configurations that received a record, all inside one Sql::Transaction. sharedEntryConflict
 * stands apart: it compares the channel numbers of the taking-part slots pair by pair.
 */
#include "coefficientwriteback.h"

#include "store/devicestore.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace CalibrationFit {

namespace {

// Six significant digits: a gain of 0.5 becomes "0.5", and an offset of 2.5e-7 becomes "2.5e-07".
QString gainText(float value) { return QString::asprintf("%.6g", double(value)); }

// Writes one record into entry `at` of the configuration's lists.
void applyRecord(ChannelConfigRecord &config, int at, const ChannelRecord &r)
{
    // A gain that was never set keeps its stored text (an empty one stays empty).
    if (r.gain != ChannelRecord::GainNotSet)
        config.gainM[at] = gainText(r.gain);
    // The offset and the seven coefficient texts are written unconditionally, so an empty text in
    // the record replaces the stored one.
    config.offsetB[at] = gainText(r.offset);
    config.a_c0[at] = r.a_c0;
    config.b_c1[at] = r.b_c1;
    config.c_c2[at] = r.c_c2;
    config.d_c3[at] = r.d_c3;
    config.r0_c4[at] = r.r0_c4;
    config.a4_c5[at] = r.a4_c5;
    config.b4_c6[at] = r.b4_c6;
}

} // namespace

bool writeBackCoefficients(const QList<DeviceRecord> &devices, const SlotRecords &records)
{
    if (devices.size() != records.size()) {
        qWarning() << "回写通道参数失败：设备数" << devices.size() << "与通道分组数" << records.size() << "不一致";
        return false;
    }
    // Opened before any read, so the reads and the later updates run in the same transaction.
    Sql::Transaction tx;
    if (!tx.isActive())
        return false;

    // Every configuration once, in the order the slots first name it.
    QStringList names;
    QList<ChannelConfigRecord> configs;
    for (const DeviceRecord &device : devices) {
        // A repeated name reuses the first copy, so the changes of every slot naming it pile up in
        // one record.
        if (names.contains(device.channelConfig))
            continue;
        QList<ChannelConfigRecord> found;
        // When the lookup yields several rows, only the first is used.
        if (!selectChannelConfigs(found, device.channelConfig) || found.isEmpty()) {
            qWarning() << "回写通道参数失败：未找到通道配置" << device.channelConfig;
            return false;
        }
        names.append(device.channelConfig);
        configs.append(found.first());
    }

    // Finds two slots aiming at the same entry of a shared configuration, which would otherwise
    // silently overwrite each other.
    QVector<QSet<int>> written(configs.size()); // entries written per configuration
    for (int s = 0; s < records.size(); ++s) {
        // Never -1, since the loop above added every device's configuration name.
        const int c = names.indexOf(devices.at(s).channelConfig);
        ChannelConfigRecord &config = configs[c];
        for (const ChannelRecord &r : records.at(s)) {
            const int at = config.channelNo.indexOf(r.channelNo);
            if (at < 0) {
                qWarning() << "回写通道参数失败：通道配置" << config.name << "中没有通道" << r.channelNo;
                return false;
            }
            if (written[c].contains(at)) {
                qWarning() << "回写通道参数失败：通道配置" << config.name << "的通道" << r.channelNo << "被多次校准";
                return false;
            }
            written[c].insert(at);
            applyRecord(config, at, r);
        }
    }

    // A configuration that no record touched is not rewritten.
    for (int c = 0; c < configs.size(); ++c)
        if (!written.at(c).isEmpty() && !updateChannelCoefficients(configs.at(c)))
            return false;
    // Success is the commit's result; every earlier false return skips it.
    return tx.commit();
}

QString sharedEntryConflict(const QList<DeviceRecord> &devices, const QList<QStringList> &channelNumbers,
                            const QList<bool> &takingPart)
{
    // Slots beyond the shortest list are ignored.
    const int slotCount = std::min({devices.size(), channelNumbers.size(), takingPart.size()});
    for (int s = 0; s < slotCount; ++s) {
        if (!takingPart.at(s))
            continue;
        for (int t = s + 1; t < slotCount; ++t) {
            if (!takingPart.at(t) || devices.at(t).channelConfig != devices.at(s).channelConfig)
                continue;
            for (const QString &channel : channelNumbers.at(s)) {
                // Returns the first clash found. Example: devices 1 and 3 share configuration "A"
                // and both tick "5", so the message names devices 1 and 3 (1-based) and channel 5.
                if (channelNumbers.at(t).contains(channel))
                    return QCoreApplication::translate(
                               "ChannelCalibration", "采集设备%1和采集设备%2使用同一通道配置“%3”，不能同时校准通道%4！")
                        .arg(s + 1)
                        .arg(t + 1)
                        .arg(devices.at(s).channelConfig, channel);
            }
        }
    }
    return QString();
}

} // namespace CalibrationFit
