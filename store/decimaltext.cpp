#include "decimaltext.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstring>

namespace DecimalText {

bool parse(const QString &text, double *value)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

int writeFixed(double value, int decimals, char *out)
{
    if (decimals < 0 || decimals > 6)
        return -1;
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (value == 0)
        value = 0; // no sign for a negative zero
    const double magnitude = std::fabs(value);
    if (std::isfinite(value) && magnitude >= 1099511627776.0) // 2^40
        return -1;
    // A tie (the value lies exactly halfway between two texts) rounds away
    // from zero, where std::to_chars rounds to even: value x 2^(d+1) is then
    // an odd whole number t, and value x 10^d = t x 5^d / 2.
    if (std::isfinite(value)) {
        const double t = std::ldexp(magnitude, decimals + 1);
        if (t == std::floor(t) && std::fmod(t, 2.0) == 1.0) {
            quint64 fives = 1;
            for (int i = 0; i < decimals; ++i)
                fives *= 5;
            const quint64 away = (quint64(t) * fives + 1) / 2; // the upper neighbour, in units of 10^-d
            char digits[24];
            int n = 0;
            quint64 rest = away;
            do {
                digits[n++] = char('0' + rest % 10);
                rest /= 10;
            } while (rest > 0);
            while (n <= decimals)
                digits[n++] = '0';
            int length = 0;
            if (value < 0)
                out[length++] = '-';
            for (int i = n - 1; i >= 0; --i) {
                out[length++] = digits[i];
                if (i == decimals && decimals > 0)
                    out[length++] = '.';
            }
            return length;
        }
    }
    const std::to_chars_result r = std::to_chars(out, out + FixedCapacity, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? int(r.ptr - out) : -1;
}

} // namespace DecimalText
