/*
 * Checks the calibration fits on channel records: gain and offset from two points for
 * thermocouples, the five-coefficient deviation fit for platinum thermometers, and a cubic in 1/T
 * for thermistors, plus the least-squares helper on its own. A point is a list of
 * standard-and-reading pairs, one pair per channel counted across the slots, so threeSlots and
 * channel() map pair k to the record it must change. Expected values come from simulated
 * thermometers with known coefficients or from an independent solver written here. Every refusal
 * case checks that the records come back exactly as they were given.
 */
#include "calfitdata.h"
#include "testregistry.h"

#include "calibration/coefficientfit.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace CalibrationFit;

// Lets QList<PointPairs> be used as a QTest data column.
Q_DECLARE_METATYPE(QList<PointPairs>)

namespace {

// Every field gets a distinct value that is not a default, so a test can see which fields a fit
// replaces and which it keeps.
ChannelRecord record(const QString &channel)
{
    ChannelRecord r;
    r.channelNo = channel;
    r.gain = 1.5f;
    r.offset = 0.25f;
    r.a_c0 = "1";
    r.b_c1 = "2";
    r.c_c2 = "3";
    r.d_c3 = "4";
    r.r0_c4 = "5";
    r.a4_c5 = "6";
    r.b4_c6 = "7";
    return r;
}

// Slot 1 with one channel, slot 2 with none, slot 3 with two: channel k of a
// point is record k counted across the slots.
SlotRecords threeSlots()
{
    return {{record("101")}, {}, {record("201"), record("202")}};
}

// A (slot, index) table for the three channels of threeSlots; k must be 0, 1 or 2.
ChannelRecord &channel(SlotRecords &records, int k)
{
    static const QPair<int, int> where[] = {{0, 0}, {2, 0}, {2, 1}};
    return records[where[k].first][where[k].second];
}

// The four cubic coefficients that a thermistor fit stores as text, read back as numbers.
QVector<double> coefficients(const ChannelRecord &r)
{
    return {r.a_c0.toDouble(), r.b_c1.toDouble(), r.c_c2.toDouble(), r.d_c3.toDouble()};
}

// Temperature at which ln R(x) = value, x = 1 / (t + 273.15), by bisection
// between -60 and 160 °C (the models are monotonic there).
double solveTemperature(const std::function<double(double)> &lnRAtX, double value)
{
    // In x the bounds swap: 160 °C gives the smaller x. Each step keeps the half that brackets
    // value, which assumes ln R rises with x. Two hundred halvings shrink the interval far below
    // double precision.
    double lo = 1.0 / (160 + 273.15), hi = 1.0 / (-60 + 273.15);
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (lnRAtX(mid) < value ? lo : hi) = mid;
    }
    return 1.0 / (0.5 * (lo + hi)) - 273.15;
}

// Evaluates c0 + c1 x + c2 x² + c3 x³ by Horner's rule.
std::function<double(double)> cubic(const QVector<double> &c)
{
    return [c](double x) { return c[0] + x * (c[1] + x * (c[2] + x * c[3])); };
}

// Independent least-squares cubic, solved in a centred and scaled variable
// where the normal equations are well conditioned (Cholesky).
std::function<double(double)> referenceLeastSquares(const QVector<double> &x, const QVector<double> &y)
{
    // u maps the data range onto -1 to 1, so its powers stay near 1, whereas x = 1/T near 0.0034
    // has x³ near 4e-8. All x equal would make half zero.
    const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
    const double mid = (*minX + *maxX) / 2, half = (*maxX - *minX) / 2;
    // Normal equations: n sums u^(i+j) and rhs sums u^i·y over the points.
    double n[4][4] = {}, rhs[4] = {};
    for (int p = 0; p < x.size(); ++p) {
        const double u = (x[p] - mid) / half;
        const double pw[4] = {1, u, u * u, u * u * u};
        for (int i = 0; i < 4; ++i) {
            rhs[i] += pw[i] * y[p];
            for (int j = 0; j < 4; ++j)
                n[i][j] += pw[i] * pw[j];
        }
    }
    // Cholesky factor with n = L·Lᵀ; the square roots are real only when n is positive definite,
    // which needs at least four distinct x.
    double l[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = n[i][j];
            for (int k = 0; k < j; ++k)
                s -= l[i][k] * l[j][k];
            l[i][j] = i == j ? std::sqrt(s) : s / l[j][j];
        }
    // Forward substitution solves L z = rhs; back substitution then solves Lᵀ c = z, reading
    // column i of L as row i of Lᵀ.
    double z[4], c[4];
    for (int i = 0; i < 4; ++i) {
        z[i] = rhs[i];
        for (int k = 0; k < i; ++k)
            z[i] -= l[i][k] * z[k];
        z[i] /= l[i][i];
    }
    for (int i = 3; i >= 0; --i) {
        c[i] = z[i];
        for (int k = i + 1; k < 4; ++k)
            c[i] -= l[k][i] * c[k];
        c[i] /= l[i][i];
    }
    // Captures mid and half, so the cubic is evaluated in the same scaled variable it was solved
    // in.
    return [=](double xv) {
        const double u = (xv - mid) / half;
        return c[0] + u * (c[1] + u * (c[2] + u * c[3]));
    };
}

} // namespace

class TstCoefficientFit : public QObject
{
    Q_OBJECT

private slots:
    void thermocouple()
    {
        // Channel 1 reads 0.5 at 0.0 and 100.2 at 100.0; the others are
        // measured in a second batch with standards of their own.
        const QList<PointPairs> points{{{0.0, 0.5}, {0.1, 0.0}, {0.1, 0.3}}, {{100.0, 100.2}, {99.9, 100.4}, {99.9, 99.6}}};
        SlotRecords records = threeSlots();
        // Channel 1: gain = (100.0 - 0.0) / (100.2 - 0.5) = 100/99.7 and offset = 0.0 - gain·0.5,
        // printed as 1.00301 and -0.501505. Channel 2 pairs standards 0.1 and 99.9 with readings
        // 0.0 and 100.4, so its gain is 99.8/100.4.
        QVERIFY(fitThermocouple(points, records));
        QCOMPARE(channel(records, 0).gain, float(100.0 / 99.7));
        QCOMPARE(channel(records, 0).offset, float(0.0 - 100.0 / 99.7 * 0.5));
        QCOMPARE(QString::asprintf("%.6g", double(channel(records, 0).gain)), QString("1.00301"));
        QCOMPARE(QString::asprintf("%.6g", double(channel(records, 0).offset)), QString("-0.501505"));
        QCOMPARE(channel(records, 1).gain, float(99.8 / 100.4));
        QCOMPARE(channel(records, 2).offset, float(0.1 - 99.8 / 99.3 * 0.3));
        // a_c0 "1" and b4_c6 "7" still join to "17", so the thermocouple fit changes only gain and
        // offset.
        for (int k = 0; k < 3; ++k)
            QCOMPARE(channel(records, k).a_c0 + channel(records, k).b4_c6, QString("17")); // coefficients kept
    }

    void thermocoupleRefused_data()
    {
        QTest::addColumn<QList<PointPairs>>("points");
        // Refused: any count of points other than two, fewer pairs than the three channels,
        // channel 2 reading 0.4 at both points, or channel 2's standard 0.0 at both points, which
        // gives a gain of 0.
        const PointPairs low{{0.0, 0.5}, {0.0, 0.4}, {0.0, 0.3}};
        const PointPairs high{{100.0, 100.2}, {100.0, 100.1}, {100.0, 100.0}};
        QTest::newRow("one point") << QList<PointPairs>{low};
        QTest::newRow("three points") << QList<PointPairs>{low, high, high};
        QTest::newRow("fewer pairs than channels") << QList<PointPairs>{low, high.mid(0, 2)};
        QTest::newRow("equal readings") << QList<PointPairs>{low, {{100.0, 100.2}, {100.0, 0.4}, {100.0, 100.0}}};
        QTest::newRow("equal standards: gain 0") << QList<PointPairs>{low, {{100.0, 100.2}, {0.0, 100.1}, {100.0, 100.0}}};
    }
    void thermocoupleRefused()
    {
        QFETCH(QList<PointPairs>, points);
        SlotRecords records = threeSlots();
        QVERIFY(!fitThermocouple(points, records));
        // A refused fit writes nothing, not even to channels that could have been fitted.
        QCOMPARE(records, threeSlots());
    }

    // Readings of thermometers with known coefficients, solved from the
    // implicit deviation equation, come back as those coefficients. Channel 1
    // is measured in the first batch, channels 2 and 3 in a second batch whose
    // standards differ a little; the points arrive in a shuffled order.
    void platinumRecovers_data()
    {
        QTest::addColumn<double>("middle");
        QTest::addColumn<double>("scale"); // of the deviation coefficients
        QTest::newRow("standard grade, triple point") << 0.01 << 1.0;
        QTest::newRow("industrial grade, triple point") << 0.01 << 150.0;
        QTest::newRow("industrial grade, middle at 0 °C") << 0.0 << 150.0;
        QTest::newRow("industrial grade, middle at -0.012 °C") << -0.012 << 150.0;
    }
    void platinumRecovers()
    {
        QFETCH(double, middle);
        QFETCH(double, scale);
        const CalFitData::Prt prts[3] = {{100.0, -1.2e-4 * scale, 2.3e-5 * scale, -9.0e-5 * scale, 1.5e-5 * scale},
                                         {25.5, 1.1e-4 * scale, -2.0e-5 * scale, 8.0e-5 * scale, -1.1e-5 * scale},
                                         {1000.0, -0.7e-4 * scale, 0.0, 0.5e-4 * scale, 0.0}};
        const double nominal[5] = {200.0, -40.0, middle, -80.0, 100.0};
        QList<PointPairs> points;
        for (const double t : nominal) {
            // The second batch's standards lie 0.3 °C above the first's, but only 0.004 °C above
            // at the middle point, which must stay near the triple point (±0.02 °C is refused
            // below).
            const double second = t == middle ? middle + 0.004 : t + 0.3;
            points.append({{t, CalFitData::resistance(prts[0], t)},
                           {second, CalFitData::resistance(prts[1], second)},
                           {second, CalFitData::resistance(prts[2], second)}});
        }
        SlotRecords records = threeSlots();
        QVERIFY(fitPlatinumResistance(points, records));
        for (int k = 0; k < 3; ++k) {
            const ChannelRecord &r = channel(records, k);
            const CalFitData::Prt &p = prts[k];
            const double fitted[5] = {r.a_c0.toDouble(), r.b_c1.toDouble(), r.r0_c4.toDouble(), r.a4_c5.toDouble(),
                                      r.b4_c6.toDouble()};
            const double known[5] = {p.a, p.b, p.r0, p.a4, p.b4};
            // The coefficients come back as text with eight decimals, so they are compared with an
            // absolute tolerance of 1.5e-8.
            for (int i = 0; i < 5; ++i)
                QVERIFY2(std::fabs(fitted[i] - known[i]) < 1.5e-8,
                         qPrintable(QString("channel %1 coefficient %2: %3 instead of %4")
                                        .arg(k + 1)
                                        .arg(i)
                                        .arg(fitted[i], 0, 'g', 12)
                                        .arg(known[i], 0, 'g', 12)));
            // The platinum fit stores c and d as "0", writes eight decimals and leaves gain and
            // offset as they were.
            QCOMPARE(r.c_c2 + r.d_c3, QString("00"));
            QCOMPARE(r.a_c0.section('.', 1).size(), 8);
            QCOMPARE(r.gain, 1.5f);
            QCOMPARE(r.offset, 0.25f);
        }
    }

    // A thermometer that follows the reference functions with R0 = 100.
    void platinumOnTheReferenceFunctions()
    {
        QList<PointPairs> points;
        for (const double t : {-40.0, 100.0, 0.01, 200.0, -80.0})
            points.append({{t, 100.0 * Its90::reference(t)}});
        SlotRecords records{{record("1")}};
        QVERIFY(fitPlatinumResistance(points, records));
        const ChannelRecord &r = records[0][0];
        QCOMPARE(QStringList({r.a_c0, r.b_c1, r.c_c2, r.d_c3, r.r0_c4, r.a4_c5, r.b4_c6}),
                 QStringList({"0.00000000", "0.00000000", "0", "0", "100.00000000", "0.00000000", "0.00000000"}));
    }

    void platinumRefused_data()
    {
        QTest::addColumn<QList<double>>("standards");
        QTest::addColumn<QList<double>>("readings");
        const QList<double> t{-80, -40, 0.01, 100, 200};
        QList<double> r;
        for (const double v : t)
            r << 100.0 * Its90::reference(v);
        // Refused: a middle standard of ±0.02 °C, where 0.0 and -0.012 pass above; four or six
        // points; repeated readings at the low or high end; a zero reading.
        QTest::newRow("middle at 0.02 °C") << QList<double>{-80, -40, 0.02, 100, 200} << r;
        QTest::newRow("middle at -0.02 °C") << QList<double>{-80, -40, -0.02, 100, 200} << r;
        QTest::newRow("four points") << t.mid(0, 4) << r.mid(0, 4);
        QTest::newRow("six points") << (t + QList<double>{300}) << (r + QList<double>{212.0});
        QTest::newRow("equal low readings") << t << QList<double>{r[1], r[1], r[2], r[3], r[4]};
        QTest::newRow("equal high readings") << t << QList<double>{r[0], r[1], r[2], r[4], r[4]};
        QTest::newRow("zero reading") << t << QList<double>{0.0, r[1], r[2], r[3], r[4]};
        QTest::newRow("zero middle reading") << t << QList<double>{r[0], r[1], 0.0, r[3], r[4]};
    }
    void platinumRefused()
    {
        QFETCH(QList<double>, standards);
        QFETCH(QList<double>, readings);
        QList<PointPairs> points;
        for (int i = 0; i < standards.size(); ++i)
            points.append({{standards[i], readings[i]}});
        SlotRecords records{{record("1")}};
        QVERIFY(!fitPlatinumResistance(points, records));
        QCOMPARE(records, SlotRecords{{record("1")}});
    }

    // Four points: the cubic through them; checked by the temperature the
    // stored coefficients give back at and between the points.
    void thermistorExactAtFourPoints()
    {
        // A cubic in x is fixed by four points; the shuffled temperatures show that order does not
        // matter, and 10 and 37.5 °C check between the points.
        const CalFitData::Ntc ntc = CalFitData::typicalNtc();
        QList<PointPairs> points;
        for (const double t : {50.0, 0.0, 75.0, 25.0})
            points.append({{t, std::exp(CalFitData::lnR(ntc, t))}});
        SlotRecords records{{record("1")}};
        QVERIFY(fitThermistor(points, records));
        const ChannelRecord &r = records[0][0];
        // The thermistor fit zeroes r0, a4 and b4 and writes the cubic's coefficients with eight
        // decimals.
        QCOMPARE(r.r0_c4 + r.a4_c5 + r.b4_c6, QString("000"));
        QCOMPARE(r.a_c0.section('.', 1).size(), 8);
        const auto fitted = cubic(coefficients(r));
        for (const double t : {0.0, 10.0, 25.0, 37.5, 50.0, 75.0})
            QVERIFY2(std::fabs(solveTemperature(fitted, CalFitData::lnR(ntc, t)) - t) < 1e-6, qPrintable(QString::number(t)));
    }

    // Nine points with scatter: the least-squares cubic, the same as an
    // independent well-conditioned solution to within 1 µK, and not through
    // every point.
    void thermistorLeastSquaresAtNinePoints_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("0 to 75 °C") << 0.0 << 75.0;
        QTest::newRow("-40 to 120 °C") << -40.0 << 120.0;
        QTest::newRow("20 to 26 °C") << 20.0 << 26.0;
        QTest::newRow("24 to 26 °C") << 24.0 << 26.0;
    }
    void thermistorLeastSquaresAtNinePoints()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        const CalFitData::Ntc ntc = CalFitData::typicalNtc();
        // A shuffled order of nine equally spaced indices: point i is at from + (to - from)·i/8,
        // so 0 to 75 °C steps by 9.375 K.
        const int order[9] = {4, 0, 8, 2, 6, 1, 7, 3, 5};
        QList<PointPairs> points;
        QVector<double> x, y;
        for (const int i : order) {
            const double t = from + (to - from) * i / 8;
            const double lnR = CalFitData::lnR(ntc, t) + 2e-4 * std::sin(3.0 * i + 1); // about ±5 mK
            points.append({{t, std::exp(lnR)}});
            x << 1.0 / (t + 273.15);
            y << lnR;
        }
        SlotRecords records{{record("1")}};
        QVERIFY(fitThermistor(points, records));
        const auto fitted = cubic(coefficients(records[0][0]));
        // The results are compared as temperatures, not as coefficients, because the two solutions
        // use different variables (x and the scaled u).
        const auto reference = referenceLeastSquares(x, y);
        double largestResidual = 0;
        for (const PointPairs &p : points) {
            const double lnR = std::log(p[0].reading);
            const double t = solveTemperature(fitted, lnR);
            const double difference = t - solveTemperature(reference, lnR);
            QVERIFY2(std::fabs(difference) < 1e-6, qPrintable(QString("%1 °C: %2 K").arg(p[0].standard).arg(difference)));
            largestResidual = std::max(largestResidual, std::fabs(t - p[0].standard));
        }
        // A largest residual above 1 mK shows that the cubic does not pass through every point, so
        // it is a real least-squares fit.
        QVERIFY(largestResidual > 1e-3);
    }

    void thermistorRefused_data()
    {
        QTest::addColumn<QList<double>>("standards");
        QTest::addColumn<QList<double>>("readings");
        // Refused: fewer than four points or fewer than four different standards, which cannot fix
        // a cubic, and zero or negative resistance, whose logarithm is undefined.
        QTest::newRow("three points") << QList<double>{0, 25, 50} << QList<double>{30000, 10000, 3600};
        QTest::newRow("three different standards") << QList<double>{0, 0, 50, 100} << QList<double>{30000, 30010, 3600, 680};
        QTest::newRow("one standard nine times") << QVector<double>(9, 25.0).toList() << QVector<double>(9, 10000.0).toList();
        QTest::newRow("zero resistance") << QList<double>{0, 25, 50, 75} << QList<double>{30000, 0, 3600, 1500};
        QTest::newRow("negative resistance") << QList<double>{0, 25, 50, 75} << QList<double>{30000, 10000, -3600, 1500};
    }
    void thermistorRefused()
    {
        QFETCH(QList<double>, standards);
        QFETCH(QList<double>, readings);
        QList<PointPairs> points;
        for (int i = 0; i < standards.size(); ++i)
            points.append({{standards[i], readings[i]}, {standards[i], readings[i] * 1.01}});
        SlotRecords records{{record("1"), record("2")}};
        QVERIFY(!fitThermistor(points, records));
        QCOMPARE(records, (SlotRecords{{record("1"), record("2")}}));
    }

    // The elimination leaves a zero pivot standing and the result non-finite.
    void zeroPivotIsNotFinite()
    {
        QVector<double> c;
        // Four equal x make every row of the system the same, so elimination meets a zero pivot;
        // the call returns false and leaves c empty.
        QVERIFY(!polynomialLeastSquares({2, 2, 2, 2}, {1, 1, 1, 1}, 4, 4, c));
        QVERIFY(c.isEmpty());
        // The values of 1 + x + x³ at x = 0, 1, 2, 3 are 1, 3, 11 and 31; the call returns that
        // cubic's coefficients 1, 1, 0, 1.
        QVERIFY(polynomialLeastSquares({0, 1, 2, 3}, {1, 3, 11, 31}, 4, 4, c)); // 1 + x + x^3
        for (int i = 0; i < 4; ++i)
            QVERIFY(std::fabs(c[i] - QVector<double>{1, 1, 0, 1}[i]) < 1e-9);
    }
};

DAQ_TEST_CLASS(TstCoefficientFit)
#include "tst_coefficientfit.moc"
