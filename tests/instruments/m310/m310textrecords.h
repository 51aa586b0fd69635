/*
 * Builds the channel records for the text-family tests. Each sensor helper passes its type name
 * and its default function, wiring and unit to the shared channel(). withScale changes only gain
 * and offset on a copy, so it can wrap the result of any other helper.
 */
#pragma once

#include "channelrecords.h"

// Channel records for the M310 text-family tests (tests/support/channelrecords.h),
// with the sensors of the family.
namespace M310TextTest {

using TestRecords::channel;
using TestRecords::withCoefficients;

inline ChannelRecord withScale(ChannelRecord c, float gain, float offset)
{
    c.gain = gain;
    c.offset = offset;
    return c;
}

inline ChannelRecord thermistor(const QString &no, const QString &function = QStringLiteral("R(T)"),
                                const QString &wiring = QStringLiteral("二线制"))
{
    return channel(no, QStringLiteral("热敏电阻"), function, wiring);
}

inline ChannelRecord platinum(const QString &no, const QString &function = QStringLiteral("ITS90"),
                              const QString &wiring = QStringLiteral("四线制"))
{
    return channel(no, QStringLiteral("铂电阻"), function, wiring);
}

inline ChannelRecord thermocouple(const QString &no, const QString &function = QStringLiteral("K"),
                                  const QString &unit = QStringLiteral("℃"))
{
    return channel(no, QStringLiteral("热电偶"), function, QStringLiteral("二线制"), unit);
}

// The type 空 comes with an empty function, wiring and unit. In the VS configuration row, such a
// row next to a thermocouple yields only the reset and the switch-on of both channels.
inline ChannelRecord empty(const QString &no)
{
    return channel(no, QStringLiteral("空"), QString(), QString(), QString());
}

} // namespace M310TextTest
