#include "chartsamples.h"

#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <numeric>

void ChartSamples::changed()
{
    ++m_version;
    m_blocksValid = false;
    m_blocks.clear();
}

void ChartSamples::assign(QVector<qint64> times, QVector<double> values)
{
    assign(std::move(times), std::move(values), Order::Unknown);
}

void ChartSamples::assign(QVector<qint64> times, QVector<double> values, Order order)
{
    if (times.size() != values.size()) {
        qWarning() << "Chart series with" << times.size() << "times and" << values.size()
                   << "values: the longer list is cut";
        const int n = qMin(times.size(), values.size());
        times.resize(n);
        values.resize(n);
    }
    m_sorted = true;
    if (order != Order::Sorted && !std::is_sorted(times.cbegin(), times.cend())) {
        QVector<int> order(times.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&times](int a, int b) { return times.at(a) < times.at(b); });
        QVector<qint64> sortedTimes(times.size());
        QVector<double> sortedValues(values.size());
        for (int i = 0; i < order.size(); ++i) {
            sortedTimes[i] = times.at(order.at(i));
            sortedValues[i] = values.at(order.at(i));
        }
        times = std::move(sortedTimes);
        values = std::move(sortedValues);
    }
    m_times = std::move(times);
    m_values = std::move(values);
    changed();
}

void ChartSamples::clear()
{
    m_times = QVector<qint64>();
    m_values = QVector<double>();
    m_sorted = true;
    changed();
}

void ChartSamples::append(qint64 time, double value)
{
    if (!m_times.isEmpty() && time < m_times.constLast())
        m_sorted = false;
    m_times.append(time);
    m_values.append(value);
    changed();
}

void ChartSamples::removeFirst()
{
    if (m_times.isEmpty())
        return;
    m_times.removeFirst();
    m_values.removeFirst();
    if (!m_sorted)
        m_sorted = std::is_sorted(m_times.cbegin(), m_times.cend());
    changed();
}

const QVector<ChartSamples::Block> &ChartSamples::summary() const
{
    if (m_blocksValid)
        return m_blocks;
    m_blocksValid = true;
    m_blocks.clear();
    const int n = size();
    if (n < SummaryThreshold)
        return m_blocks;
    const double *v = m_values.constData();
    m_blocks.resize((n + BlockSize - 1) / BlockSize);
    for (int b = 0; b < m_blocks.size(); ++b) {
        const int begin = b * BlockSize;
        const int end = qMin(n, begin + BlockSize);
        Block block;
        for (int i = begin; i < end; ++i) {
            const double x = v[i];
            if (!std::isfinite(x)) {
                block.gap = true;
                continue;
            }
            if (block.min < 0 || x < block.minValue) {
                block.min = i;
                block.minValue = x;
            }
            if (block.max < 0 || x > block.maxValue) {
                block.max = i;
                block.maxValue = x;
            }
        }
        m_blocks[b] = block;
    }
    return m_blocks;
}

qint64 chartColumnOf(qint64 t, qint64 from, qint64 to, int columns)
{
    const __int128 span = __int128(to) - from;
    const __int128 offset = __int128(t) - from;
    if (t == to)
        return columns - 1;
    // Floor division for offsets before `from` as well.
    __int128 scaled = offset * columns;
    __int128 column = scaled / span;
    if (scaled % span != 0 && scaled < 0)
        --column;
    return qint64(column);
}

namespace {

// Smallest and largest finite value of a run of samples (indices, -1 for
// none, and the values at them).
struct Run {
    int min = -1;
    int max = -1;
    double lo = 0;
    double hi = 0;

    bool exists() const { return min >= 0; }
    void add(int i, const double *v)
    {
        const double x = v[i];
        if (min < 0 || x < lo) {
            min = i;
            lo = x;
        }
        if (max < 0 || x > hi) {
            max = i;
            hi = x;
        }
    }
    void merge(const Run &o)
    {
        if (!o.exists())
            return;
        if (min < 0 || o.lo < lo) {
            min = o.min;
            lo = o.lo;
        }
        if (max < 0 || o.hi > hi) {
            max = o.max;
            hi = o.hi;
        }
    }
};

// What one pixel column holds: without a gap one run; with gaps the run before
// the first gap, the runs between the first and the last gap together, and the
// run after the last gap.
struct ColumnRuns {
    bool gap = false;
    Run first;
    Run middle;
    Run last;
};

// Writes the decimated index lists, keeping track of whether the current
// segment is still open (its last sample was finite).
class Emitter
{
public:
    Emitter(ChartDecimation &out) : m_out(out) {}

    bool isOpen() const { return m_open; }
    void add(int i)
    {
        if (!m_open) {
            m_out.starts.append(int(m_out.indices.size()));
            m_open = true;
        }
        m_out.indices.append(i);
    }
    // Both extremes of a run, the earlier first.
    void addRun(const Run &r)
    {
        if (!r.exists())
            return;
        if (r.min == r.max) {
            add(r.min);
        } else if (r.min < r.max) {
            add(r.min);
            add(r.max);
        } else {
            add(r.max);
            add(r.min);
        }
    }
    void close() { m_open = false; }

private:
    ChartDecimation &m_out;
    bool m_open = false;
};

ColumnRuns scanColumn(const ChartSamples &s, int begin, int end)
{
    const double *v = s.values().constData();
    const QVector<ChartSamples::Block> &blocks = s.summary();
    ColumnRuns c;
    Run current;
    auto gapAt = [&] {
        if (!c.gap) {
            c.first = current;
            c.gap = true;
        } else {
            c.middle.merge(current);
        }
        current = Run();
    };
    int i = begin;
    while (i < end) {
        if (!blocks.isEmpty() && i % ChartSamples::BlockSize == 0 && i + ChartSamples::BlockSize <= end) {
            const ChartSamples::Block &b = blocks.at(i / ChartSamples::BlockSize);
            if (!b.gap) {
                current.merge(Run{b.min, b.max, b.minValue, b.maxValue});
                i += ChartSamples::BlockSize;
                continue;
            }
        }
        if (std::isfinite(v[i]))
            current.add(i, v);
        else
            gapAt();
        ++i;
    }
    if (c.gap)
        c.last = current;
    else
        c.first = current;
    return c;
}

// The first index in [from, to) whose time is not before `time` (as
// std::lower_bound finds it), searched outwards from `from`: a column's end
// lies a column's samples ahead, and a search over the whole rest of a long
// series would touch far-apart memory for every column of every series.
int gallopTo(const qint64 *t, int from, int to, qint64 time)
{
    int step = 1;
    int low = from;
    while (low + step < to && t[low + step] < time) {
        low += step;
        step *= 2;
    }
    const int high = qMin(to, low + step);
    return int(std::lower_bound(t + low, t + high, time) - t);
}

void keepEverySample(const ChartSamples &s, ChartDecimation &out)
{
    Emitter e(out);
    const double *v = s.values().constData();
    for (int i = 0; i < s.size(); ++i) {
        if (std::isfinite(v[i]))
            e.add(i);
        else
            e.close();
    }
}

} // namespace

void decimateSamples(const ChartSamples &s, qint64 from, qint64 to, int columns, ChartDecimation &out)
{
    out.clear();
    const int n = s.size();
    if (n == 0 || columns < 1 || to <= from)
        return;
    if (!s.isSorted()) {
        keepEverySample(s, out);
        return;
    }
    const qint64 *t = s.times().constData();
    const double *v = s.values().constData();
    const int lo = int(std::lower_bound(t, t + n, from) - t);
    const int hi = int(std::upper_bound(t, t + n, to) - t);

    Emitter e(out);
    // The sample before the range: the line enters the plot from it.
    const bool leading = lo > 0 && std::isfinite(v[lo - 1]);
    if (leading)
        e.add(lo - 1);

    const __int128 span = __int128(to) - from;
    int i = lo;
    while (i < hi) {
        const qint64 column = chartColumnOf(t[i], from, to, columns);
        int end = hi;
        if (column + 1 < columns) {
            // First time of the next column: from + ceil((column + 1) * span / columns).
            const __int128 scaled = __int128(column + 1) * span;
            const qint64 next = qint64(from + (scaled + columns - 1) / columns);
            end = int(gallopTo(t, i, hi, next));
        }
        const ColumnRuns c = scanColumn(s, i, end);
        if (!c.gap) {
            e.addRun(c.first);
        } else {
            e.addRun(c.first);
            e.close();
            if (c.middle.exists()) {
                e.addRun(c.middle);
                e.close();
            }
            e.addRun(c.last);
        }
        i = end;
    }
    // The sample after the range: the line leaves the plot towards it.
    if (hi < n && e.isOpen() && std::isfinite(v[hi]))
        e.add(hi);

    // A segment that is nothing but the sample before the range draws nothing.
    if (leading && !out.starts.isEmpty() && out.segmentEnd(0) == 1) {
        out.indices.removeFirst();
        out.starts.removeFirst();
        for (int &start : out.starts)
            --start;
    }
}
