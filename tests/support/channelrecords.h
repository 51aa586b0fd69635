#pragma once

#include "instruments/channelrecord.h"

#include <QStringList>

// Channel records for driver tests: every coefficient "0", gain 1, offset 0
// and internal compensation unless a test changes them.
namespace TestRecords {

inline ChannelRecord channel(const QString &no, const QString &type, const QString &function,
                             const QString &wiring = QStringLiteral("二线制"), const QString &unit = QStringLiteral("℃"))
{
    ChannelRecord c;
    c.channelNo = no;
    c.type = type;
    c.function = function;
    c.wiring = wiring;
    c.unit = unit;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.a_c0 = c.b_c1 = c.c_c2 = c.d_c3 = c.r0_c4 = c.a4_c5 = c.b4_c6 = QStringLiteral("0");
    c.gain = 1.0f;
    c.offset = 0.0f;
    return c;
}

// The seven coefficient texts in editor order: A/B0, B/B1, C/B2, D/B3, R0/C4, A4/C5, B4/C6.
inline ChannelRecord withCoefficients(ChannelRecord c, const QStringList &coefficients)
{
    QString *fields[] = {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6};
    for (int i = 0; i < coefficients.size() && i < 7; ++i)
        *fields[i] = coefficients.at(i);
    return c;
}

} // namespace TestRecords
