#pragma once

#include "instruments/channelrecord.h"

#include <QStringList>

// Channel records of an M580 table.
namespace M580Test {

// A thermistor channel "1xx" (or the reference channel "001" as a platinum
// thermometer) with the unit and the coefficient texts A, B, C, D, R0, A4, B4.
inline ChannelRecord channel(const QString &no, const QString &unit = QStringLiteral("℃"),
                             const QStringList &coefficients = {})
{
    ChannelRecord c;
    c.channelNo = no;
    const bool reference = no == QLatin1String("001");
    c.type = reference ? QStringLiteral("铂电阻") : QStringLiteral("热敏电阻");
    c.function = reference ? QStringLiteral("ITS90") : QStringLiteral("R(T)");
    c.wiring = QStringLiteral("四线制");
    c.unit = unit;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    QString *texts[] = {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6};
    for (int i = 0; i < 7; ++i)
        *texts[i] = coefficients.value(i, QStringLiteral("0"));
    c.gain = 1.0f;
    c.offset = 0.0f;
    return c;
}

} // namespace M580Test
