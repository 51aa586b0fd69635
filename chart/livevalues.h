#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cfloat>
#include <limits>

// What the live project view and the statistics tab compute from one
// displayed sample, without widgets: the readings as numbers, the unit groups
// of a project and the figures of one group.
namespace LiveView {

// The newest rows a live table keeps; the oldest goes first.
inline constexpr int MaxRows = 1200;

// A reading as a number, by the one rule of DecimalText (blanks around it allowed).
// NaN for a text that is not a finite number (an open sensor, an instrument's
// error text): such a reading is shown as its text, leaves a gap in the chart
// and counts in no figure and no alarm.
double readingValue(const QString &text);
QList<double> readingValues(const QStringList &texts);

// The unit groups of one project, the same in the live view and in the
// statistics tab: the distinct units in the order the channels first show
// them, a temperature unit first when exactly one of two is one; and for each
// channel whether its unit is the first group's. Channels of any other unit
// belong to the second group.
struct UnitGrouping {
    QStringList groups;       // one entry per distinct unit (one or two)
    QList<bool> inFirstGroup; // per channel

    static UnitGrouping of(const QStringList &units);
    // 0 or 1.
    int groupOf(int channel) const { return inFirstGroup.value(channel, false) ? 0 : 1; }
    // The unit of group `g`, empty when the project has no such group.
    QString unit(int g) const { return groups.value(g); }
};

// The figures of one unit group over one sample. Only numbers count; on ties
// the first channel in order is the maximum's and the minimum's channel.
struct GroupFigures {
    int count = 0;                 // numbers of the group in this sample
    double max = -DBL_MAX;
    int maxChannel = -1;
    double min = DBL_MAX;
    int minChannel = -1;
    double sum = 0;
    // Mean and population standard deviation; NaN when count is 0.
    double mean = std::numeric_limits<double>::quiet_NaN();
    double deviation = std::numeric_limits<double>::quiet_NaN();
};

// The figures of both groups (index 0: first group, 1: second) of one sample,
// `values` in channel order (a missing value counts as no number).
std::array<GroupFigures, 2> groupFigures(const QList<double> &values, const UnitGrouping &grouping);

} // namespace LiveView
