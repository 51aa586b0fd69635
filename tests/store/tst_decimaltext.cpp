/*
 * Checks DecimalText::writeFixed, which writes a double with a given number of decimals into a
 * caller's buffer and returns the length, or a negative number when it declines. Each text must
 * equal QString::number(value, 'f', decimals) byte for byte. A refusal is accepted only for
 * magnitudes of 2^40 and above at 0 to 6 decimals, and 7 decimals must be refused for every listed
 * value.
 */
#include "testregistry.h"

#include "store/decimaltext.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

// Numbers written for millions of cells without a QString: every text must be
// the one QString::number(value, 'f', decimals) gives.
class TstDecimalText : public QObject
{
    Q_OBJECT

    static QByteArray written(double value, int decimals)
    {
        char out[DecimalText::FixedCapacity];
        const int n = DecimalText::writeFixed(value, decimals, out);
        // A refusal becomes the marker "(none)", which no number text equals, so comparisons and
        // failure output stay readable.
        return n < 0 ? QByteArray("(none)") : QByteArray(out, n);
    }

private slots:
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative zero") << -0.0;
        QTest::newRow("1e-7") << 1e-7;
        QTest::newRow("-1e-7 (rounds to a signed zero)") << -1e-7;
        QTest::newRow("123456789.5") << 123456789.5;
        QTest::newRow("NaN") << nan;
        QTest::newRow("negative NaN") << -nan;
        QTest::newRow("infinity") << inf;
        QTest::newRow("minus infinity") << -inf;
        QTest::newRow("tie 0.125") << 0.125;
        QTest::newRow("tie -0.125") << -0.125;
        QTest::newRow("tie 2.5") << 2.5;
        QTest::newRow("tie 0.0625") << 0.0625;
        QTest::newRow("tie 0.5") << 0.5;
        // 1.005 and 2.675 are stored slightly below their decimal texts, so they must round as the
        // stored double does, not as the written decimal suggests.
        QTest::newRow("1.005 (below the tie)") << 1.005;
        QTest::newRow("2.675 (below the tie)") << 2.675;
        QTest::newRow("9.9995 (carries)") << 9.9995;
        QTest::newRow("999999.5") << 999999.5;
        QTest::newRow("a reading") << 21.5375;
        QTest::newRow("below 2^40") << 1099511627775.75;
        QTest::newRow("2^40") << 1099511627776.0;
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("smallest subnormal") << 4.9406564584124654e-324;
    }
    void fixed()
    {
        QFETCH(double, value);
        for (int decimals = 0; decimals <= 6; ++decimals) {
            const QByteArray expected = QString::number(value, 'f', decimals).toUtf8();
            const QByteArray got = written(value, decimals);
            if (got != "(none)")
                QCOMPARE(got, expected);
            else
                QVERIFY2(std::fabs(value) >= 1099511627776.0, qPrintable(QString::number(decimals)));
        }
        QCOMPARE(written(value, 7), QByteArray("(none)"));
    }

    // Many values of every size, many of them ties (few binary digits after the point).
    void fixedAgreesWithQt()
    {
        // The fixed seed makes the 300000 cases the same on each run, so a failure can be
        // repeated.
        QRandomGenerator random(4711);
        for (int i = 0; i < 300000; ++i) {
            double value;
            switch (i % 3) {
            case 0: // a reading of a few decimals
                // bounded(4000000.0) minus 2000000, rounded and divided by 1000, gives three
                // decimals in [-2000, 2000): 3234567.4 becomes 1234567 and then 1234.567.
                value = std::round(random.bounded(4000000.0) - 2000000.0) / 1000.0;
                break;
            case 1: // a tie at some number of decimals
                // An integer from -1000000 to 999999 times 2^-k, with k from 1 to 7, is exact in
                // binary; 3 * 2^-3 = 0.375 is a tie at 2 decimals.
                value = std::ldexp(double(qint64(random.generate64() % 2000000) - 1000000), -int(random.bounded(1, 8)));
                break;
            default: // anything below 2^40
                // A value in [-1, 1) scaled by 2^-30 up to 2^39 stays below 2^40, so no case here
                // may be refused.
                value = std::ldexp(random.bounded(2.0) - 1.0, int(random.bounded(-30, 40)));
                break;
            }
            const int decimals = int(random.bounded(0, 7));
            const QByteArray expected = QString::number(value, 'f', decimals).toUtf8();
            const QByteArray got = written(value, decimals);
            // The value is printed with 17 significant digits, enough to recover the exact double.
            if (got != expected)
                QFAIL(qPrintable(QString("%1 with %2 decimals: %3, Qt %4")
                                     .arg(value, 0, 'g', 17).arg(decimals).arg(QString::fromUtf8(got), QString::fromUtf8(expected))));
        }
    }
};

DAQ_TEST_CLASS(TstDecimalText)
#include "tst_decimaltext.moc"
