#pragma once

#include "instruments/channelrecord.h"

#include <QStringList>

// Channel records for the K60-family tests.
namespace K60Test {

// One four-wire channel with all coefficients "0".
inline ChannelRecord channel(const QString &no, const QString &function = QStringLiteral("R(T)"),
                             const QString &unit = QStringLiteral("℃"), const QString &type = QStringLiteral("热敏电阻"))
{
    ChannelRecord c;
    c.channelNo = no;
    c.type = type;
    c.function = function;
    c.wiring = QStringLiteral("四线制");
    c.unit = unit;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.a_c0 = c.b_c1 = c.c_c2 = c.d_c3 = c.r0_c4 = c.a4_c5 = c.b4_c6 = QStringLiteral("0");
    return c;
}

// The record with A, B, C, D (as many as given; missing ones empty) and R0.
inline ChannelRecord withCoefficients(ChannelRecord c, const QStringList &abcd, const QString &r0 = QStringLiteral("0"))
{
    c.a_c0 = abcd.value(0);
    c.b_c1 = abcd.value(1);
    c.c_c2 = abcd.value(2);
    c.d_c3 = abcd.value(3);
    c.r0_c4 = r0;
    return c;
}

} // namespace K60Test
