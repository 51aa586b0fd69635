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

    // The seven coefficient texts by position (0 = a_c0 ... 6 = b4_c6), so
    // that command tables can name them by number. A position outside gives
    // an empty text and sets nothing.
    static constexpr int CoefficientCount = 7;
    QString coefficient(int index) const;
    void setCoefficient(int index, const QString &text);
    // Column title of a coefficient as the channel editor shows it ("A/B0" ...
    // "B4/C6"); empty for a position outside.
    static QString coefficientTitle(int index);

    bool operator==(const ChannelRecord &other) const;
    bool operator!=(const ChannelRecord &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(ChannelRecord)

// A channel number as a table gives it: one to `maxDigits` decimal digits and
// nothing else. A stored number is never pasted into a command: the command
// carries the parsed value.
bool parseChannelNumber(const QString &text, int maxDigits, int *number);

// True when at least one record of the table is not an empty row.
bool hasChannelInUse(const QList<ChannelRecord> &channels);

// A gain of 0 would turn every reading of a channel into its offset: the
// models whose drivers send the gain refuse it, in their table check and in
// every operation that would send it. False, with a translated message naming
// the channel, when a row in use (not "空") has a gain of 0.
bool checkGains(const QList<ChannelRecord> &channels, QString &error);
// The message of that refusal for a channel, for the editors that refuse a
// gain of 0 as it is entered.
QString zeroGainMessage(const QString &channelNo);

// Builds one record per channel of `cfg`, in channel order, into `records`
// (which is emptied first). False when the configuration has no channels.
// An empty or unreadable gain text keeps the "not set" mark (GainNotSet); an
// empty or unreadable offset gives 0.
bool buildChannelRecords(const ChannelConfigRecord &cfg, QList<ChannelRecord> &records);
