#pragma once

#include "tests/support/channelrecords.h"

// Channel records of an M580 table (tests/support/channelrecords.h).
namespace M580Test {

// A thermistor channel "1xx" ("R(T)"), or the reference channel "001" as a
// platinum thermometer ("ITS90"), four-wire, with the unit and the
// coefficient texts A, B, C, D, R0, A4, B4 (the rest "0").
inline ChannelRecord channel(const QString &no, const QString &unit = QStringLiteral("℃"),
                             const QStringList &coefficients = {})
{
    const bool reference = no == QLatin1String("001");
    return TestRecords::withCoefficients(
        TestRecords::channel(no, reference ? QStringLiteral("铂电阻") : QStringLiteral("热敏电阻"),
                             reference ? QStringLiteral("ITS90") : QStringLiteral("R(T)"), QStringLiteral("四线制"),
                             unit),
        coefficients);
}

} // namespace M580Test
