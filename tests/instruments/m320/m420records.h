#pragma once

#include "tests/support/channelrecords.h"

// Channel records of an M420 table (tests/support/channelrecords.h): wiring
// "自动", unit "℃", and the coefficient texts A, B, C, D, R0, A4, B4 (the
// rest "0").
namespace M420Test {

inline ChannelRecord channel(const QString &no, const QString &type = QStringLiteral("自动"),
                             const QString &function = QStringLiteral("自动"), const QStringList &coefficients = {})
{
    return TestRecords::withCoefficients(TestRecords::channel(no, type, function, QStringLiteral("自动")), coefficients);
}

} // namespace M420Test
