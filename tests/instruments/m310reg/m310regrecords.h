#pragma once

#include "channelrecords.h"
#include "instruments/channelrecord.h"

#include <QList>
#include <QStringList>

// Channel records for the M310 register-family tests: coefficients "0", gain
// not set, offset 0, internal compensation, unless a test changes them.
namespace M310RegTest {

inline ChannelRecord channel(const QString &no, const QString &type, const QString &function,
                             const QString &wiring = QStringLiteral("二线制"), const QString &unit = QStringLiteral("℃"))
{
    ChannelRecord c = TestRecords::channel(no, type, function, wiring, unit);
    c.gain = ChannelRecord::GainNotSet;
    return c;
}

using TestRecords::withCoefficients;

inline ChannelRecord withGain(ChannelRecord c, float gain, float offset)
{
    c.gain = gain;
    c.offset = offset;
    return c;
}

// Channels first .. last of one kind.
inline QList<ChannelRecord> channels(int first, int last, const QString &type, const QString &function,
                                     const QString &wiring = QStringLiteral("二线制"),
                                     const QString &unit = QStringLiteral("℃"))
{
    QList<ChannelRecord> list;
    for (int n = first; n <= last; ++n)
        list << channel(QString::number(n), type, function, wiring, unit);
    return list;
}

} // namespace M310RegTest
