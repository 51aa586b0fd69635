/*
 * Turns instrument numbers into the texts that drivers hand on. Any value that is not finite
 * becomes "NaN" and readings are fixed-point. A coefficient keeps 12 decimals only when that text
 * parses back to the same value; otherwise it falls back to the shortest text that round-trips.
 */
#include "instruments/valuetext.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace ValueText {

namespace {

const QString kNaN = QStringLiteral("NaN");

} // namespace

QString reading(double value, int decimals)
{
    if (!std::isfinite(value))
        return kNaN;
    return QString::number(value, 'f', decimals);
}

QString reading(double value, const QString &unit)
{
    if (unit == QStringLiteral("kΩ"))
        value /= 1000.0;
    else if (unit == QStringLiteral("MΩ"))
        value /= 1000000.0;
    return reading(value);
}

QString coefficient(double value)
{
    if (!std::isfinite(value))
        return kNaN;
    const QString fixed = QString::number(value, 'f', 12);
    // QLocale::c() parses with a dot, as QString::number writes. For example, 1e-20 gives
    // "0.000000000000", which reads back as 0 and so falls through to the shortest form.
    if (QLocale::c().toDouble(fixed) == value)
        return fixed;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString coefficient(float value)
{
    if (!std::isfinite(value))
        return kNaN;
    const QString fixed = QString::number(double(value), 'f', 12);
    if (float(QLocale::c().toDouble(fixed)) == value)
        return fixed;
    return shortest(value);
}

QString shortest(float value)
{
    if (!std::isfinite(value))
        return kNaN;
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(end.ptr - buffer));
}

} // namespace ValueText
