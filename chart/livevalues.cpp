/*
 * Turns the texts of one displayed sample into numbers, NaN for anything that does not parse, and
 * sums them up per unit group. UnitGrouping::of decides from the channels' units which channels
 * form the first group. groupFigures then walks the values in channel order with that grouping and
 * gives count, extremes, mean and population deviation for each of the two groups.
 */
#include "livevalues.h"

#include "store/decimaltext.h"
#include "store/utilities.h"

#include <QLocale>
#include <QSet>

#include <cmath>

namespace LiveView {

double readingValue(const QString &text)
{
    double v = 0;
    // v is only read when parse succeeds.
    return DecimalText::parse(text, &v) ? v : std::numeric_limits<double>::quiet_NaN();
}

QList<double> readingValues(const QStringList &texts)
{
    QList<double> out;
    out.reserve(texts.size());
    for (const QString &t : texts)
        out.append(readingValue(t));
    return out;
}

UnitGrouping UnitGrouping::of(const QStringList &units)
{
    UnitGrouping g;
    // The store's rule, so that every view of a project orders its groups
    // alike; it pads a single unit with an empty second one, left out here.
    const int distinct = QSet<QString>(units.begin(), units.end()).size();
    // With no units, distinct is 0, so both groups and inFirstGroup stay empty.
    g.groups = unitGroups(units).mid(0, distinct);
    for (const QString &u : units)
        g.inFirstGroup << (u == g.groups.value(0));
    return g;
}

std::array<GroupFigures, 2> groupFigures(const QList<double> &values, const UnitGrouping &grouping)
{
    std::array<GroupFigures, 2> f;
    // The channel count comes from the grouping: values past it are ignored, and missing ones read
    // as NaN and are skipped.
    const int n = grouping.inFirstGroup.size();
    for (int i = 0; i < n; ++i) {
        const double v = values.value(i, std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite(v))
            continue;
        GroupFigures &g = f[std::size_t(grouping.groupOf(i))];
        ++g.count;
        g.sum += v;
        // The comparisons are strict, so on a tie the earlier channel keeps the maximum or
        // minimum.
        if (v > g.max) {
            g.max = v;
            g.maxChannel = i;
        }
        if (v < g.min) {
            g.min = v;
            g.minChannel = i;
        }
    }
    for (std::size_t k = 0; k < f.size(); ++k) {
        GroupFigures &g = f[k];
        if (g.count == 0)
            continue;
        g.mean = g.sum / g.count;
        double squares = 0;
        for (int i = 0; i < n; ++i) {
            const double v = values.value(i, std::numeric_limits<double>::quiet_NaN());
            if (std::isfinite(v) && std::size_t(grouping.groupOf(i)) == k)
                squares += (v - g.mean) * (v - g.mean);
        }
        // Divides by count, not count minus one: values 1 and 3 give mean 2, squares 2 and
        // deviation 1.
        g.deviation = std::sqrt(squares / g.count);
    }
    return f;
}

} // namespace LiveView
