/*
 * Checks ChartSamples, the time and value store behind a chart series, and decimateSamples.
 * decimateSamples reduces the samples in a visible time range to a bounded list of indices per
 * pixel column, split into segments at gaps. walkWithGaps builds random walks holed with NaN and
 * infinity. verifyDecimation checks a decimation against a brute-force pass over every sample,
 * using its own column function. Other slots pin exact segments for small hand-made series, the
 * sorting and sharing rules of assign, out-of-order appends, the per-block summary and the
 * repeatability of ChartRandom.
 */
#include "testregistry.h"

#include "chart/chartrandom.h"
#include "chart/chartsamples.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Column of a time, computed here independently of the chart's own function.
qint64 column(qint64 t, qint64 from, qint64 to, int columns)
{
    // t equal to to would map to column `columns`, one past the end, so the closed right edge is
    // folded into the last column. Example: from 0, to 40, 10 columns: t = 15 gives floor(150/40)
    // = 3, and t = 40 gives 9.
    if (t == to)
        return columns - 1;
    // The product is formed in long double so that large offsets times the column count cannot
    // overflow qint64. Callers must keep to above from.
    return qint64(std::floor((long double)(t - from) * columns / (long double)(to - from)));
}

struct Extremes {
    double min = 0, max = 0;
    // Exact equality can hold because both maps take the minimum and maximum of the same stored
    // doubles.
    bool operator==(const Extremes &o) const { return min == o.min && max == o.max; }
};

// Random walk with gaps: single non-numbers, runs of them, whole blocks of them.
ChartSamples walkWithGaps(int n, quint32 seed, qint64 start, qint64 step)
{
    QRandomGenerator rng(seed);
    QVector<qint64> t(n);
    QVector<double> v(n);
    double x = 20;
    for (int i = 0; i < n; ++i) {
        // The jitter stays below step/2, so times rise strictly with i; with step 1 there is no
        // jitter.
        t[i] = start + i * step + (step > 1 ? qint64(rng.bounded(int(step / 2))) : 0);
        x += rng.generateDouble() - 0.5;
        v[i] = x;
    }
    // There are n/500 + 3 gaps, 403 for 200000 samples. Lengths cycle through 1, up to 20 and up
    // to 300. Gaps whose g is a multiple of 7 use infinity, so g = 0 is a single infinite value.
    // Gaps may overlap and are cut at n.
    for (int g = 0; g < n / 500 + 3; ++g) {
        const int at = int(rng.bounded(n));
        const int len = g % 3 == 0 ? 1 : g % 3 == 1 ? int(rng.bounded(20)) + 1 : int(rng.bounded(300)) + 1;
        for (int i = at; i < qMin(n, at + len); ++i)
            v[i] = g % 7 == 0 ? std::numeric_limits<double>::infinity() : NaN;
    }
    ChartSamples s;
    s.assign(t, v);
    return s;
}

} // namespace

class TstChartSamples : public QObject
{
    Q_OBJECT

    // Checks a decimation against every sample: the same smallest and largest
    // value in every pixel column, no line across a gap between columns, and
    // every pair of neighbouring numbers in different columns joined.
    static void verifyDecimation(const ChartSamples &s, qint64 from, qint64 to, int columns)
    {
        ChartDecimation d;
        decimateSamples(s, from, to, columns, d);
        const qint64 *t = s.times().constData();
        const double *v = s.values().constData();
        const int n = s.size();

        QMap<qint64, Extremes> full, drawn;
        auto note = [&](QMap<qint64, Extremes> &m, int i) {
            // Samples outside [from, to] and non-finite ones add nothing, both in the full pass
            // and for the drawn indices.
            if (t[i] < from || t[i] > to || !std::isfinite(v[i]))
                return;
            const qint64 c = column(t[i], from, to, columns);
            auto it = m.find(c);
            if (it == m.end())
                m.insert(c, {v[i], v[i]});
            else
                *it = {qMin(it->min, v[i]), qMax(it->max, v[i])};
        };
        for (int i = 0; i < n; ++i)
            note(full, i);
        for (const int i : d.indices)
            note(drawn, i);
        // Equal sizes plus the per-column check below mean the decimation draws exactly the
        // columns that hold numbers, with their true extremes.
        QCOMPARE(drawn.size(), full.size());
        for (auto it = full.cbegin(); it != full.cend(); ++it) {
            QVERIFY2(drawn.contains(it.key()), qPrintable(QString("column %1 not drawn").arg(it.key())));
            QVERIFY2(drawn.value(it.key()) == it.value(),
                     qPrintable(QString("column %1: drawn %2..%3, samples %4..%5")
                                    .arg(it.key())
                                    .arg(drawn.value(it.key()).min)
                                    .arg(drawn.value(it.key()).max)
                                    .arg(it.value().min)
                                    .arg(it.value().max)));
        }

        // Joined pairs: time order, no gap crossed between columns.
        QVector<int> joinedAcross(n + 1, 0);
        for (int k = 0; k < d.segmentCount(); ++k) {
            QVERIFY(d.segmentEnd(k) > d.segmentBegin(k));
            for (int j = d.segmentBegin(k) + 1; j < d.segmentEnd(k); ++j) {
                const int a = d.indices.at(j - 1), b = d.indices.at(j);
                QVERIFY2(a < b, "points of a segment out of time order");
                // A line inside one column needs no gap check; the extremes test already covers
                // that column.
                if (column(t[a], from, to, columns) == column(t[b], from, to, columns))
                    continue;
                // A line across columns must not pass over any non-finite sample, including those
                // between the two points it joins.
                for (int i = a; i <= b; ++i)
                    QVERIFY2(std::isfinite(v[i]), qPrintable(QString("line from %1 to %2 crosses a gap").arg(a).arg(b)));
                // Each cross-column line adds +1 at its first sample and −1 at its last. The
                // running sum below then counts, for each pair of neighbours, how many drawn lines
                // span it.
                ++joinedAcross[a];
                --joinedAcross[b];
            }
        }
        // Neighbouring numbers in different columns (the samples just outside
        // the range included) must be joined by some drawn line.
        int open = 0;
        const int lo = int(std::lower_bound(t, t + n, from) - t);
        const int hi = int(std::upper_bound(t, t + n, to) - t);
        for (int i = 0; i + 1 < n; ++i) {
            // The sum is updated before the range test so that it stays correct for later pairs.
            open += joinedAcross[i];
            // lo is the first sample at or after from, and hi the first after to. The pairs kept
            // therefore include the one straddling from (i = lo − 1) and the one straddling to (i
            // + 1 = hi).
            if (i < lo - 1 || i + 1 > hi)
                continue;
            const qint64 ca = column(t[i], from, to, columns), cb = column(t[i + 1], from, to, columns);
            if (ca != cb && std::isfinite(v[i]) && std::isfinite(v[i + 1]))
                QVERIFY2(open > 0, qPrintable(QString("samples %1 and %2 not joined").arg(i).arg(i + 1)));
        }
        // At most two points per run and column: the drawing stays small.
        QVERIFY(d.indices.size() <= 6 * columns + 2);
    }

private slots:
    void decimationKeepsEveryColumnsExtremes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("zoom");      // visible share of the whole span
        QTest::addColumn<double>("position");  // where the visible part starts (share of the rest)
        const qint64 second = 1000;
        for (const double zoom : {1.0, 0.02, 0.0004}) {
            // The same zoom is tried on a dense and a sparse series. At zoom 0.0004, about 80 of
            // the 200000 samples are visible across 700 columns, and about one of the 3000.
            QTest::addRow("200000 samples, zoom %g", zoom) << 200000 << second << 700 << zoom << 0.37;
            QTest::addRow("3000 samples, zoom %g", zoom) << 3000 << 7 * second << 911 << zoom << 0.81;
        }
        // More columns than samples, so most columns stay empty.
        QTest::newRow("fewer samples than columns") << 150 << second << 1000 << 1.0 << 0.0;
        QTest::newRow("equal times") << 5000 << qint64(1) << 300 << 0.5 << 0.5;
        // With one column, every visible sample falls in column 0. Only its extremes and the joins
        // to neighbours outside the range are checked.
        QTest::newRow("one column") << 20000 << second << 1 << 0.3 << 0.1;
    }
    void decimationKeepsEveryColumnsExtremes()
    {
        QFETCH(int, count);
        QFETCH(qint64, step);
        QFETCH(int, columns);
        QFETCH(double, zoom);
        QFETCH(double, position);
        for (const quint32 seed : {1u, 2u, 3u}) {
            const qint64 start = 1767225600000;  // 2026-01-01
            const ChartSamples s = walkWithGaps(count, seed, start, step);
            const qint64 span = s.times().constLast() - s.times().constFirst();
            // At least one time unit stays visible, so to is above from and the column function
            // never divides by zero.
            const qint64 visible = qMax<qint64>(1, qint64(span * zoom));
            const qint64 from = s.times().constFirst() + qint64((span - visible) * position);
            verifyDecimation(s, from, from + visible, columns);
            // The seed is printed only on failure, so the failing walk can be rebuilt.
            if (QTest::currentTestFailed())
                qWarning() << "seed" << seed;
        }
    }

    void decimationDrawsTheGapsAndEdges_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QVector<QVector<int>>>("segments");
        // Times are 0, 10, 20, ...; 10 columns over [from, to].
        QTest::newRow("gap splits the line") << QVector<double>{1, 2, NaN, 4, 5} << qint64(0) << qint64(40)
                                             << QVector<QVector<int>>{{0, 1}, {3, 4}};
        QTest::newRow("lone number between gaps is a point")
            << QVector<double>{1, NaN, 3, NaN, 5} << qint64(0) << qint64(40)
            << QVector<QVector<int>>{{0}, {2}, {4}};
        // No sample lies between 12 and 18, yet samples 1 (t = 10) and 2 (t = 20) lie on either
        // side, so their line is drawn across the range.
        QTest::newRow("line crosses a range without samples")
            << QVector<double>{1, 2, 3, 4} << qint64(12) << qint64(18) << QVector<QVector<int>>{{1, 2}};
        // Sample 1 at t = 10 lies before 15 and joins in because sample 2, inside the range, is
        // its finite neighbour.
        QTest::newRow("sample before the range joins in") << QVector<double>{1, 2, 3, 4} << qint64(15) << qint64(40)
                                                          << QVector<QVector<int>>{{1, 2, 3}};
        // The gap at sample 2 leaves nothing inside the range to link to sample 1, so sample 1 is
        // not drawn and sample 3 stands alone as a point.
        QTest::newRow("sample before the range alone draws nothing")
            << QVector<double>{1, 2, NaN, 4} << qint64(15) << qint64(40) << QVector<QVector<int>>{{3}};
        QTest::newRow("gap after the range ends the line")
            << QVector<double>{1, 2, 3, NaN} << qint64(0) << qint64(25) << QVector<QVector<int>>{{0, 1, 2}};
        QTest::newRow("infinity is a gap") << QVector<double>{1, std::numeric_limits<double>::infinity(), 3}
                                           << qint64(0) << qint64(20) << QVector<QVector<int>>{{0}, {2}};
        // A series of nothing but gaps gives no segments at all.
        QTest::newRow("nothing but gaps") << QVector<double>{NaN, NaN} << qint64(0) << qint64(10)
                                          << QVector<QVector<int>>{};
    }
    void decimationDrawsTheGapsAndEdges()
    {
        QFETCH(QVector<double>, values);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QVector<QVector<int>>, segments);
        QVector<qint64> times;
        for (int i = 0; i < values.size(); ++i)
            times << 10 * i;
        ChartSamples s;
        s.assign(times, values);
        ChartDecimation d;
        decimateSamples(s, from, to, 10, d);
        QVector<QVector<int>> got;
        for (int k = 0; k < d.segmentCount(); ++k)
            got << d.indices.mid(d.segmentBegin(k), d.segmentEnd(k) - d.segmentBegin(k));
        QCOMPARE(got, segments);
    }

    void samplesAreSortedAndShared()
    {
        // Times out of order are sorted with their values; lists of different
        // length are cut to the shorter one.
        ChartSamples s;
        // Trace: the fifth value, 99, is dropped to match the four times. Sorting keeps the two
        // samples at t = 10 in their given order, values 1 then 1.5.
        s.assign({30, 10, 20, 10}, {3, 1, 2, 1.5, 99});
        QCOMPARE(s.times(), (QVector<qint64>{10, 10, 20, 30}));
        QCOMPARE(s.values(), (QVector<double>{1, 1.5, 2, 3}));
        QVERIFY(s.isSorted());

        // Ordered arrays are kept without a copy.
        const QVector<qint64> times{1, 2, 3};
        const QVector<double> values{4, 5, 6};
        s.assign(times, values);
        // Equal data pointers show that already-sorted input shares the caller's arrays.
        QCOMPARE(s.times().constData(), times.constData());
        QCOMPARE(s.values().constData(), values.constData());
    }

    void liveSamplesOutOfOrderAreDrawnAsStored()
    {
        // A clock set back during a run: every number is kept, in arrival order.
        ChartSamples s;
        // append keeps arrival order, so 150 and 120 arriving after 200 leave the store unsorted.
        for (const auto &p : QVector<QPair<qint64, double>>{{100, 1}, {200, 2}, {150, NaN}, {120, 4}, {300, 5}})
            s.append(p.first, p.second);
        QVERIFY(!s.isSorted());
        ChartDecimation d;
        decimateSamples(s, 0, 1000, 500, d);
        // The NaN at index 2 is left out and splits the line. starts holds the position in indices
        // where each segment begins, 0 and 2, giving {0, 1} and {3, 4}.
        QCOMPARE(d.indices, (QVector<int>{0, 1, 3, 4}));
        QCOMPARE(d.starts, (QVector<int>{0, 2}));
        s.removeFirst();
        s.removeFirst();
        s.removeFirst();
        // Once the three oldest samples are removed, 120 and 300 remain in order, and the sorted
        // flag follows.
        QVERIFY(s.isSorted());
    }

    void summaryFollowsTheSamples()
    {
        // The block summary is rebuilt after a change and agrees with the values.
        const ChartSamples s = walkWithGaps(10000, 9, 0, 1000);
        const auto &blocks = s.summary();
        // The block count is the ceiling of 10000 / BlockSize.
        QCOMPARE(blocks.size(), (10000 + ChartSamples::BlockSize - 1) / ChartSamples::BlockSize);
        for (int b = 0; b < blocks.size(); ++b) {
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            bool gap = false;
            for (int i = b * ChartSamples::BlockSize; i < qMin(10000, (b + 1) * ChartSamples::BlockSize); ++i) {
                const double x = s.values().at(i);
                if (!std::isfinite(x)) {
                    gap = true;
                    continue;
                }
                lo = qMin(lo, x);
                hi = qMax(hi, x);
            }
            QCOMPARE(blocks.at(b).gap, gap);
            // A negative min index marks a block with no finite value, and for such a block the
            // brute-force minimum stays infinite.
            if (blocks.at(b).min >= 0) {
                QCOMPARE(s.values().at(blocks.at(b).min), lo);
                QCOMPARE(s.values().at(blocks.at(b).max), hi);
                QCOMPARE(blocks.at(b).minValue, lo);
                QCOMPARE(blocks.at(b).maxValue, hi);
            } else {
                QVERIFY(std::isinf(lo));
            }
        }
        ChartSamples small;
        small.assign({1, 2}, {3, 4});
        // Two samples give an empty summary.
        QVERIFY(small.summary().isEmpty());
    }

    void colourSequenceIsTheSameInEveryRun()
    {
        ChartRandom::restart();
        QVector<int> first;
        for (int i = 0; i < 6; ++i)
            first << ChartRandom::next();
        ChartRandom::restart();
        QVector<int> again;
        for (int i = 0; i < 6; ++i)
            again << ChartRandom::next();
        QCOMPARE(again, first);
        // Draws are non-negative, and the first two differ, so the sequence moves between calls.
        QVERIFY(std::all_of(first.cbegin(), first.cend(), [](int x) { return x >= 0; }));
        QVERIFY(first.at(0) != first.at(1));
    }
};

DAQ_TEST_CLASS(TstChartSamples)
#include "tst_chartsamples.moc"
