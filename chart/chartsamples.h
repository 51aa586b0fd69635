#pragma once

#include <QVector>
#include <QtGlobal>

// The samples of one chart series kept as numbers: the time in milliseconds
// since the epoch and the value as a double. A value that is not a finite
// number (NaN for a reading that is no number, or an infinity) is a gap in the
// line: the line stops before it and starts again after it.
//
// The arrays are implicitly shared: a caller that hands its arrays over keeps
// them and the chart refers to the same memory (one time array may serve every
// series of a project). Nothing is copied unless the times are out of order.
class ChartSamples
{
public:
    // Samples per block of the block summary (smallest and largest value of each
    // block), which lets a wide time range be decimated without reading every
    // sample. Series shorter than SummaryThreshold samples have no summary.
    static constexpr int BlockSize = 64;
    static constexpr int SummaryThreshold = 4 * BlockSize;

    ChartSamples() = default;

    // Replaces every sample. Arrays of different length are cut to the shorter
    // one; times out of order are sorted (stable, values move with their times).
    void assign(QVector<qint64> times, QVector<double> values);
    // The same for times the caller has found in order (every series of a
    // project shares one time array: it is looked through once, not per series).
    enum class Order { Unknown, Sorted };
    void assign(QVector<qint64> times, QVector<double> values, Order order);
    void clear();

    // Live window: adds one sample at the end, removes the oldest.
    void append(qint64 time, double value);
    void removeFirst();

    int size() const { return int(m_times.size()); }
    bool isEmpty() const { return m_times.isEmpty(); }
    const QVector<qint64> &times() const { return m_times; }
    const QVector<double> &values() const { return m_values; }
    // True while the times never decrease (always after assign; an appended
    // sample older than the newest one clears it).
    bool isSorted() const { return m_sorted; }
    // Changes with every change of the samples.
    quint64 version() const { return m_version; }

    // Block summary: for block b (samples b*BlockSize ...), the index of its
    // smallest and of its largest finite value (-1 when it has none) with the
    // two values (so that a wide range is decimated from the summary alone),
    // and whether it holds a gap. Built on first use for series of
    // SummaryThreshold samples or more; empty otherwise.
    struct Block {
        qint32 min = -1;
        qint32 max = -1;
        bool gap = false;
        double minValue = 0;
        double maxValue = 0;
    };
    const QVector<Block> &summary() const;

private:
    void changed();

    QVector<qint64> m_times;
    QVector<double> m_values;
    bool m_sorted = true;
    quint64 m_version = 0;
    mutable QVector<Block> m_blocks;
    mutable bool m_blocksValid = false;
};

// The samples to draw for one pixel-column grid: per column at most the
// smallest and the largest finite value of each run between gaps, in time
// order, so that the drawn line has the same per-column extremes as the line
// through every sample. Indices refer to the ChartSamples; consecutive indices
// of one segment are joined by a line, segments are not joined to each other.
struct ChartDecimation {
    QVector<int> indices;
    QVector<int> starts;   // index into `indices` where each segment begins

    int segmentCount() const { return int(starts.size()); }
    int segmentBegin(int k) const { return starts.at(k); }
    int segmentEnd(int k) const { return k + 1 < starts.size() ? starts.at(k + 1) : int(indices.size()); }
    void clear()
    {
        indices.clear();
        starts.clear();
    }
};

// Column of time t on a grid of `columns` columns over [from, to] (to > from):
// floor((t - from) * columns / (to - from)); the time `to` itself belongs to the
// last column. Times outside [from, to] give columns outside [0, columns).
qint64 chartColumnOf(qint64 t, qint64 from, qint64 to, int columns);

// Decimates the samples of [from, to] onto `columns` pixel columns. The samples
// just before and just after the range are kept as well, so that the line
// enters and leaves the plot as the full line does. With times out of order
// every finite sample is kept, in stored order, split at the gaps.
void decimateSamples(const ChartSamples &samples, qint64 from, qint64 to, int columns, ChartDecimation &out);
