#pragma once

#include "store/records.h"

#include <QList>
#include <QMetaType>
#include <QString>

// What a driver receives for one channel: fourteen texts copied from the stored
// channel configuration, and the gain and offset of the channel's correction
// y = gain * x + offset.
struct ChannelRecord {
    // A gain of exactly this value marks a channel whose gain and offset are not set.
    static constexpr float GainNotSet = -1000.0f;

    QString channelNo;
    QString type; // canonical word; "空" marks a channel without a sensor
    QString function;
    QString wiring;
    QString unit;
    QString compensation; // the same in every record of one table
    QString coldJunction; // the same in every record of one table
    QString a_c0;
    QString b_c1;
    QString c_c2;
    QString d_c3;
    QString r0_c4;
    QString a4_c5;
    QString b4_c6;
    float gain = GainNotSet;
    float offset = 0.0f;

    // True for a row without a sensor ("空"): drivers send nothing for it.
    bool isEmptyRow() const;

    bool operator==(const ChannelRecord &other) const;
    bool operator!=(const ChannelRecord &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(ChannelRecord)

// True when at least one record of the table is not an empty row.
bool hasChannelInUse(const QList<ChannelRecord> &channels);

// Builds one record per channel of `cfg`, in channel order, into `records`
// (which is emptied first). False when the configuration has no channels.
// An empty or unreadable gain text keeps the "not set" mark (GainNotSet); an
// empty or unreadable offset gives 0.
bool buildChannelRecords(const ChannelConfigRecord &cfg, QList<ChannelRecord> &records);
