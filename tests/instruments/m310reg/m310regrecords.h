#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QStringList>

// Channel records for the M310 register-family tests: coefficients "0", gain
// not set, offset 0, internal compensation, unless a test changes them.
namespace M310RegTest {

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
    c.gain = ChannelRecord::GainNotSet;
    c.offset = 0.0f;
    return c;
}

// The seven coefficient texts in the order A, B, C, D, R0, A4, B4.
inline ChannelRecord withCoefficients(ChannelRecord c, const QStringList &coefficients)
{
    QString *fields[] = {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6};
    for (int i = 0; i < coefficients.size() && i < 7; ++i)
        *fields[i] = coefficients.at(i);
    return c;
}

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
