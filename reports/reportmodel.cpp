/*
 * Turns a project's samples into the figures and texts a report shows. At construction ReportModel
 * sorts the channels into two unit groups with reportGroups and maps the segments to row ranges
 * with reportSegments; its other methods read those and the samples for row texts, per-segment
 * channel statistics, group summaries and per-row group figures. Numbers are written with the
 * model's decimals by numberBytes into a fixed buffer, with QString::number as fallback; both drop
 * the minus of a figure that rounds to zero. ReportTexts holds the cell texts sparsely, a
 * row-sorted list per channel, each distinct string stored once.
 */
#include "reportmodel.h"

#include "chart/livevalues.h"
#include "store/decimaltext.h"
#include "store/timetext.h"
#include "store/utilities.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const QString SegmentTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString RowTimeFormat = QStringLiteral("MM-dd hh:mm:ss.zzz");

// The first row from `from` on whose time is at or after `t` (compared in
// milliseconds); -1 when there is none.
int firstRowAtOrAfter(const QVector<qint64> &times, int from, const QDateTime &t)
{
    // ms - times[j] <= 0 means the row's time is at or after t; the scan is linear from `from`.
    const qint64 ms = t.toMSecsSinceEpoch();
    for (int j = qMax(0, from); j < times.size(); ++j)
        if (ms - times.at(j) <= 0)
            return j;
    return -1;
}

// Empty cells for a table row that has no figures to show.
QStringList blanks(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QString();
    return out;
}

} // namespace

void ReportTexts::set(int row, int channel, const QString &text)
{
    // A negative row or channel is ignored.
    if (row < 0 || channel < 0)
        return;
    // Texts are interned: equal texts in many cells share one entry of m_strings.
    auto found = m_index.constFind(text);
    if (found == m_index.constEnd()) {
        found = m_index.insert(text, m_strings.size());
        m_strings << text;
    }
    if (channel >= m_cells.size())
        m_cells.resize(channel + 1);
    QVector<Cell> &cells = m_cells[channel];
    // Rows set in ascending order take this append path; an earlier row is placed by binary
    // search, and a row already present has its text replaced.
    if (cells.isEmpty() || cells.constLast().row < row) {
        cells.append({row, found.value()});
        return;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), row, [](const Cell &c, int r) { return c.row < r; });
    if (at != cells.end() && at->row == row)
        at->text = found.value();
    else
        cells.insert(at, {row, found.value()});
}

QString ReportTexts::at(int row, int channel) const
{
    if (channel < 0 || channel >= m_cells.size())
        return QString();
    const QVector<Cell> &cells = m_cells.at(channel);
    const auto it =
        std::lower_bound(cells.begin(), cells.end(), row, [](const Cell &c, int r) { return c.row < r; });
    // A cell that was never set reads as a null QString.
    return it != cells.end() && it->row == row ? m_strings.at(it->text) : QString();
}

int ReportTexts::size() const
{
    // Counts cells, not distinct texts.
    int n = 0;
    for (const QVector<Cell> &cells : m_cells)
        n += cells.size();
    return n;
}

std::array<ReportGroup, 2> reportGroups(const QStringList &ids, const QStringList &units)
{
    const LiveView::UnitGrouping grouping = LiveView::UnitGrouping::of(units);
    std::array<ReportGroup, 2> groups;
    for (int g = 0; g < 2; ++g) {
        groups[size_t(g)].unit = grouping.unit(g);
        groups[size_t(g)].quantity = quantityKind(grouping.unit(g));
        groups[size_t(g)].quantityInPhrase = quantityKindInPhrase(grouping.unit(g));
    }
    for (int k = 0; k < units.size(); ++k) {
        ReportGroup &group = groups[size_t(grouping.groupOf(k))];
        // ids.value(k) gives an empty id when ids is shorter than units.
        group.ids << ids.value(k);
        group.channels << k;
    }
    return groups;
}

QList<ReportSegment> reportSegments(const QVector<qint64> &times, const QList<QDateTime> &starts,
                                    const QList<QDateTime> &ends, const QStringList &remarks)
{
    QList<ReportSegment> segments;
    // Without samples lastRow is -1 and the segments keep their default rows.
    const int lastRow = int(times.size()) - 1;
    // e carries the search start forward, so each search begins where the previous one stopped and
    // segments in time order are scanned once in all.
    int e = 0;
    for (int i = 0; i < starts.size(); ++i) {
        ReportSegment s;
        s.start = starts.at(i);
        s.end = ends.value(i);
        s.startText = s.start.toString(SegmentTimeFormat);
        s.endText = s.end.toString(SegmentTimeFormat);
        s.remark = remarks.value(i);
        if (lastRow >= 0) {
            // A search that finds nothing leaves the last row.
            const int first = firstRowAtOrAfter(times, e, s.start);
            // With rows at 10, 20 and 30 s, a start of 25 s finds row 2; a start of 40 s finds
            // none, so firstRow is the last row (2) and e stays as it was.
            s.firstRow = first >= 0 ? first : lastRow;
            e = first >= 0 ? first : e;
            const int last = firstRowAtOrAfter(times, e, s.end);
            // The last row is the first one at or after the end, so it can lie past the end: an
            // end of 25 s gives row 2 (30 s).
            s.lastRow = last >= 0 ? last : lastRow;
            e = last >= 0 ? last : e;
        }
        segments << s;
    }
    return segments;
}

ReportModel::ReportModel(ReportData data)
    : m_data(std::move(data))
{
    // Groups and segments are worked out once here and read by every later call.
    m_groups = reportGroups(m_data.project.channelIds, m_data.project.channelUnits);
    m_segments = reportSegments(m_data.samples.times, m_data.segmentStarts, m_data.segmentEnds, m_data.segmentRemarks);
}

QString ReportModel::groupLabel(int g) const
{
    return labelOf(g, group(g).quantity);
}

QString ReportModel::groupLabelInPhrase(int g) const
{
    return labelOf(g, group(g).quantityInPhrase);
}

QString ReportModel::labelOf(int g, const QString &name) const
{
    const ReportGroup &mine = group(g);
    const ReportGroup &other = group(1 - g);
    // The unit is added only when both groups have a unit and name the same quantity, so the two
    // labels can be told apart.
    if (!mine.unit.isEmpty() && !other.unit.isEmpty() && mine.quantity == other.quantity)
        return name + QLatin1Char('(') + mine.unit + QLatin1Char(')');
    return name;
}

bool ReportModel::showsSection(ReportSection section) const
{
    // A section is shown only when it is chosen and has content.
    if (!hasSection(section))
        return false;
    switch (section) {
    case DataSection:
        return channelCount() > 0;
    case Group1HorizontalSection:
    case Group1VerticalSection:
        return !group(0).isEmpty();
    case Group2HorizontalSection:
    case Group2VerticalSection:
        return !group(1).isEmpty();
    case ReportSectionCount:
        break;
    }
    return false;
}

QDateTime ReportModel::time(int row) const { return QDateTime::fromMSecsSinceEpoch(m_data.samples.times.at(row)); }

QString ReportModel::timeText(int row) const
{
    char text[CellCapacity];
    const int n = timeBytes(row, text);
    // When timeBytes fails, the row's time is formatted through QDateTime in the same layout.
    return n >= 0 ? QString::fromLatin1(text, n) : time(row).toString(RowTimeFormat);
}

int ReportModel::timeBytes(int row, char *out) const
{
    // The local time with the offset looked up once an hour.
    char full[TimeText::MsLength];
    if (!TimeText::writeClockMs(TimeText::localClockMs(m_data.samples.times.at(row)), full))
        return -1;
    // The first five bytes are the year and its dash.
    std::memcpy(out, full + 5, TimeText::MsLength - 5); // "MM-dd hh:mm:ss.zzz"
    return TimeText::MsLength - 5;
}

double ReportModel::value(int row, int channel) const
{
    const QVector<QVector<double>> &values = m_data.samples.values;
    // An out-of-range row or channel reads as NaN, as a sample with no number does.
    if (channel < 0 || channel >= values.size() || row < 0 || row >= values.at(channel).size())
        return NaN;
    return values.at(channel).at(row);
}

QString ReportModel::cellText(int row, int channel) const
{
    const double v = value(row, channel);
    if (std::isfinite(v))
        return number(v);
    // A value that is not finite shows the cell's stored text instead.
    return m_data.samples.texts.at(row, channel);
}

QStringList ReportModel::cellTexts(int row, const QVector<int> &channels) const
{
    QStringList out;
    // An empty channel list means every channel; with no value arrays at all the result is empty.
    if (channels.isEmpty() && !m_data.samples.values.isEmpty()) {
        for (int k = 0; k < channelCount(); ++k)
            out << cellText(row, k);
        return out;
    }
    for (const int k : channels)
        out << cellText(row, k);
    return out;
}

ReportRow ReportModel::row(int row) const
{
    ReportRow r;
    r.timeText = timeText(row);
    for (int k = 0; k < channelCount(); ++k)
        r.values << value(row, k);
    for (const int k : group(0).channels)
        r.group1Values << value(row, k);
    for (const int k : group(1).channels)
        r.group2Values << value(row, k);
    return r;
}

int ReportModel::deviceChannelCount(int device) const
{
    // The trailing dash keeps device 1 from counting ids of device 10: "10-3" does not start with
    // "1-".
    const QString prefix = QString::number(device) + QLatin1Char('-');
    int n = 0;
    for (const QString &id : m_data.project.channelIds)
        n += id.startsWith(prefix, Qt::CaseSensitive) ? 1 : 0;
    return n;
}

QList<ChannelStats> ReportModel::channelStatistics(int g, int s) const
{
    QList<ChannelStats> out;
    // An out-of-range segment index gives a default segment; the row range is then clamped to the
    // rows that exist.
    const ReportSegment segment = m_segments.value(s);
    const int first = qMax(0, segment.firstRow);
    const int last = qMin(segment.lastRow, rowCount() - 1);
    for (const int k : group(g).channels) {
        ChannelStats c;
        const QVector<double> &values = m_data.samples.values.at(k);
        double maximum = -DBL_MAX, minimum = DBL_MAX, sum = 0;
        // Two passes: this one finds count, sum and extremes of the finite values, the second sums
        // squared distances from the mean.
        for (int r = first; r <= last; ++r) {
            const double v = values.at(r);
            if (!std::isfinite(v))
                continue;
            ++c.count;
            sum += v;
            maximum = v > maximum ? v : maximum;
            minimum = v < minimum ? v : minimum;
        }
        if (c.count > 0) {
            c.maximum = maximum;
            c.minimum = minimum;
            c.mean = sum / c.count;
            double squares = 0;
            for (int r = first; r <= last; ++r) {
                const double v = values.at(r);
                if (std::isfinite(v))
                    squares += (v - c.mean) * (v - c.mean);
            }
            // A population deviation, dividing by the count: values 1, 2 and 3 give mean 2,
            // squares 2 and sqrt(2 / 3), about 0.816.
            c.standardDeviation = std::sqrt(squares / c.count);
        }
        out << c;
    }
    return out;
}

QStringList ReportModel::channelStatisticsTexts(const ChannelStats &c) const
{
    if (c.count == 0)
        return blanks(7);
    // Seven texts: maximum, minimum, mean, maximum minus mean, mean minus minimum, range and
    // standard deviation.
    return numbers({c.maximum, c.minimum, c.mean, c.maximum - c.mean, c.mean - c.minimum, c.maximum - c.minimum,
                    c.standardDeviation});
}

namespace {

// The highest (or lowest) of a figure over the channels of a group, and the
// first channel that has it.
struct Extreme {
    explicit Extreme(bool highest) : highest(highest), value(highest ? -DBL_MAX : DBL_MAX) {}

    bool highest;
    double value;
    QString id;

    void offer(double v, const QString &channel)
    {
        // The strict comparison keeps the first channel when later ones tie.
        if (highest ? value < v : value > v) {
            value = v;
            id = channel;
        }
    }
};

} // namespace

QStringList ReportModel::groupSummary(int g, const QList<ChannelStats> &stats) const
{
    const QStringList &ids = group(g).ids;
    Extreme highestMean(true), lowestMean(false), highestMaximum(true), lowestMinimum(false);
    double total = 0;
    int channels = 0;
    // stats runs parallel to the group's ids, as channelStatistics gives it for the same group.
    for (int j = 0; j < stats.size(); ++j) {
        const ChannelStats &c = stats.at(j);
        if (c.count == 0)
            continue;
        const QString id = ids.value(j);
        highestMean.offer(c.mean, id);
        lowestMean.offer(c.mean, id);
        highestMaximum.offer(c.maximum, id);
        lowestMinimum.offer(c.minimum, id);
        total += c.mean;
        ++channels;
    }
    if (channels == 0)
        return blanks(10);
    // The overall figure is the mean of the channel means, not of all samples: means 20 (3
    // samples) and 22 (1 sample) give 21.
    const double overall = total / channels;
    const QString slash = QStringLiteral("/");
    return {lowestMean.id + slash + number(lowestMean.value),
            highestMean.id + slash + number(highestMean.value),
            highestMaximum.id + slash + number(highestMaximum.value),
            lowestMinimum.id + slash + number(lowestMinimum.value),
            number(overall),
            number(highestMaximum.value - overall),
            number(highestMean.value - overall),
            number(overall - lowestMinimum.value),
            number(overall - lowestMean.value),
            QString()};
}

QStringList ReportModel::rowStatistics(int row, int g) const
{
    const ReportGroup &grp = group(g);
    // The live view's figures of one group: numbers only, first channel on ties.
    LiveView::UnitGrouping one;
    QList<double> values;
    for (const int k : grp.channels) {
        values << value(row, k);
        one.inFirstGroup << true;
    }
    const LiveView::GroupFigures f = LiveView::groupFigures(values, one)[0];
    if (f.count == 0)
        return blanks(9);
    return {number(f.max),
            grp.ids.value(f.maxChannel),
            number(f.min),
            grp.ids.value(f.minChannel),
            number(f.mean),
            number(f.max - f.mean),
            number(f.mean - f.min),
            number(f.max - f.min),
            number(f.deviation)};
}

namespace {

// A figure that rounds to zero shows no sign: the mean of equal values can
// lie a rounding error above them, and "-0.00" would read as a fault.
template <typename IsZeroDigit>
bool signedZero(int size, IsZeroDigit zeroAt)
{
    // zeroAt(-1) asks whether the text starts with '-'; then every later character must be '0' or
    // '.': "-0.00" qualifies, "-0.01" and a lone "-" do not.
    if (size < 2 || !zeroAt(-1))
        return false;
    for (int i = 1; i < size; ++i)
        if (!zeroAt(i))
            return false;
    return true;
}

} // namespace

QString ReportModel::number(double value) const
{
    char bytes[CellCapacity];
    const int n = numberBytes(value, bytes);
    if (n >= 0)
        return QString::fromLatin1(bytes, n);
    // Reached only when numberBytes cannot write the number.
    QString text = QString::number(value, 'f', m_data.decimals);
    if (signedZero(text.size(), [&text](int i) {
            return i < 0 ? text.at(0) == QLatin1Char('-') : text.at(i) == QLatin1Char('0') || text.at(i) == QLatin1Char('.');
        }))
        text.remove(0, 1);
    return text;
}

int ReportModel::numberBytes(double value, char *out) const
{
    int n = DecimalText::writeFixed(value, m_data.decimals, out);
    if (n >= 0 && signedZero(n, [out](int i) { return i < 0 ? out[0] == '-' : out[i] == '0' || out[i] == '.'; })) {
        // Shifts the text left by one byte, dropping the leading minus.
        std::memmove(out, out + 1, size_t(n - 1));
        --n;
    }
    return n;
}

QStringList ReportModel::numbers(const QList<double> &values) const
{
    QStringList out;
    out.reserve(values.size());
    for (const double v : values)
        out << number(v);
    return out;
}
