/*
 * Checks the ITS-90 code against the scale's published numbers. The low-range and high-range
 * reference functions are checked at the defining fixed points, along with the choice between them
 * at the water triple point. Resistances are generated from known deviation coefficients, and the
 * two-point fits are checked to return those coefficients.
 */
#include "calfitdata.h"
#include "testregistry.h"

#include "calibration/its90.h"

#include <QTest>

#include <cmath>

class TstIts90 : public QObject
{
    Q_OBJECT

private slots:
    // The reference functions against the values of Wr at the defining fixed
    // points published with the scale (Metrologia 27 (1990), Table 1), which
    // are themselves rounded to 1e-8.
    void referenceAtFixedPoints_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<double>("wr");
        QTest::addColumn<bool>("low");
        QTest::newRow("e-H2 triple point") << -259.3467 << 0.00119007 << true;
        QTest::newRow("Ne triple point") << -248.5939 << 0.00844974 << true;
        QTest::newRow("O2 triple point") << -218.7916 << 0.09171804 << true;
        QTest::newRow("Ar triple point") << -189.3442 << 0.21585975 << true;
        QTest::newRow("Hg triple point") << -38.8344 << 0.84414211 << true;
        QTest::newRow("H2O triple point, low") << 0.01 << 1.0 << true;
        QTest::newRow("H2O triple point, high") << 0.01 << 1.0 << false;
        QTest::newRow("Ga melting point") << 29.7646 << 1.11813889 << false;
        QTest::newRow("In freezing point") << 156.5985 << 1.60980185 << false;
        QTest::newRow("Sn freezing point") << 231.928 << 1.89279768 << false;
        QTest::newRow("Zn freezing point") << 419.527 << 2.56891730 << false;
        QTest::newRow("Al freezing point") << 660.323 << 3.37600860 << false;
        QTest::newRow("Ag freezing point") << 961.78 << 4.28642053 << false;
    }
    void referenceAtFixedPoints()
    {
        QFETCH(double, celsius);
        QFETCH(double, wr);
        QFETCH(bool, low);
        const double value = low ? Its90::referenceLow(celsius) : Its90::referenceHigh(celsius);
        // The table values are rounded to 1e-8, so a difference under 2e-8 allows for that
        // rounding plus the function's own error.
        QVERIFY2(std::fabs(value - wr) < 2e-8, qPrintable(QString::number(value, 'f', 10)));
        // reference switches at 0.01 °C: below that it is the low-range function, and from 0.01 up
        // it is the high-range one.
        QCOMPARE(Its90::reference(celsius), celsius < 0.01 ? Its90::referenceLow(celsius) : Its90::referenceHigh(celsius));
    }

    // Each deviation function passes exactly through its two points, for a
    // standard-grade and an industrial-grade thermometer.
    void deviationThroughTwoPoints_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("a4");
        QTest::addColumn<double>("b4");
        QTest::newRow("standard") << -1.2e-4 << 2.3e-5 << -9.0e-5 << 1.5e-5;
        QTest::newRow("industrial") << -1.9e-2 << 3.1e-3 << -2.1e-2 << -4.0e-3;
    }
    void deviationThroughTwoPoints()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, a4);
        QFETCH(double, b4);
        // The resistance is 25.5 at the water triple point. The known a, b, a4 and b4 generate the
        // resistances that the fits must recover.
        const CalFitData::Prt prt{25.5, a, b, a4, b4};
        double fa4 = 0, fb4 = 0, fa = 0, fb = 0;
        // The low-range fit takes the triple point plus the Hg and Ar points, and it yields a4 and
        // b4.
        Its90::its90LowRange({0.01, -38.8344, -189.3442},
                             {prt.r0, CalFitData::resistance(prt, -38.8344), CalFitData::resistance(prt, -189.3442)},
                             fa4, fb4);
        Its90::its90HighRange({0.01, 231.928, 419.527},
                              {prt.r0, CalFitData::resistance(prt, 231.928), CalFitData::resistance(prt, 419.527)}, fa,
                              fb);
        // The fitted and known arrays are in the same order, low-range then high-range, so they
        // are compared element by element to 1e-10.
        const double fitted[4] = {fa4, fb4, fa, fb}, known[4] = {a4, b4, a, b};
        for (int i = 0; i < 4; ++i)
            QVERIFY2(std::fabs(fitted[i] - known[i]) < 1e-10, qPrintable(QString::number(fitted[i] - known[i])));
    }
};

DAQ_TEST_CLASS(TstIts90)
#include "tst_its90.moc"
