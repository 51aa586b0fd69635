/*
 * Checks ValueText's text forms through table-driven Qt tests: readings with a given number of
 * decimals, readings in a channel unit, coefficient texts for doubles and floats, and the shortest
 * float text. Each _data slot fills the columns that the slot of the same name fetches row by row.
 * Every non-finite row expects "NaN". The coefficient tests and both float read-back tests also
 * parse the text again and require the same value. A 12-decimal form is therefore accepted only
 * where it still gives the value back.
 */
#include "testregistry.h"

#include "instruments/valuetext.h"

#include <QLocale>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

// The value and coefficient texts every driver family hands on.
class TstValueText : public QObject
{
    Q_OBJECT

private slots:
    // 21.5f widens to exactly 21.5, so the float row expects the same text as the double row. Both
    // infinities are expected as "NaN", like a quiet NaN.
    void readings_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("temperature") << 21.5 << 10 << "21.5000000000";
        QTest::newRow("negative") << -0.125 << 10 << "-0.1250000000";
        QTest::newRow("from a float") << double(21.5f) << 10 << "21.5000000000";
        QTest::newRow("six decimals") << 23.456 << 6 << "23.456000";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 10 << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 10 << "NaN";
        QTest::newRow("float infinity, six decimals") << double(std::numeric_limits<float>::infinity()) << 6 << "NaN";
    }
    void readings()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        // The decimals argument sets the digits after the point: 23.456 with 6 gives "23.456000",
        // and with 10 it would give four more zeros.
        QCOMPARE(ValueText::reading(value, decimals), text);
    }

    // A resistance read in ohms, in the channel's unit.
    void readingsInUnit_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        // The ℃ row shows rounding to ten decimals: 25.123456789012 becomes 25.1234567890. The kΩ
        // row shows the unit scaling: 10000.123 Ω divided by 1000 is 10.000123, printed as
        // "10.0001230000".
        QTest::newRow("℃") << 25.123456789012 << "℃" << "25.1234567890";
        QTest::newRow("Ω") << 100.5 << "Ω" << "100.5000000000";
        QTest::newRow("kΩ") << 10000.123 << "kΩ" << "10.0001230000";
        QTest::newRow("MΩ") << 2500000.0 << "MΩ" << "2.5000000000";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "℃" << "NaN";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "kΩ" << "NaN";
    }
    void readingsInUnit()
    {
        QFETCH(double, value);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        // The unit overload takes no decimals argument, and every finite row expects ten decimals.
        QCOMPARE(ValueText::reading(value, unit), text);
    }

    // The 12-decimal form where it gives the value back; the shortest exact
    // text where it would not. `single`: read from a float register.
    void coefficients_data()
    {
        // Some rows fall back to the shortest text. For "CVD C", twelve decimals would keep only
        // zeros and a 4, so the expected text is "-4.183e-12". For "full double", 1/3 needs
        // sixteen digits. For "float", 0.0012f widened is 0.001200000057…, and its 12-decimal text
        // still reads back to the same float.
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << false << "0.000000000000";
        QTest::newRow("A") << 0.0039083 << false << "0.003908300000";
        QTest::newRow("one") << 1.0 << false << "1.000000000000";
        QTest::newRow("R0") << 25.5 << false << "25.500000000000";
        QTest::newRow("CVD B") << -5.775e-07 << false << "-0.000000577500";
        QTest::newRow("CVD C") << -4.183e-12 << false << "-4.183e-12";
        QTest::newRow("Steinhart-Hart") << 1.4051e-3 << false << "0.001405100000";
        QTest::newRow("full double") << 1.0 / 3.0 << false << "0.3333333333333333";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false << "NaN";
        QTest::newRow("float") << double(0.0012f) << true << "0.001200000057";
        QTest::newRow("small float") << double(2.5e-13f) << true << "2.5e-13";
        QTest::newRow("float R0") << double(100.0f) << true << "100.000000000000";
        QTest::newRow("float zero") << double(0.0f) << true << "0.000000000000";
        QTest::newRow("float A") << double(3.9083e-3f) << true << "0.003908299841";
        QTest::newRow("float B") << double(-5.775e-7f) << true << "-0.000000577500";
        QTest::newRow("float B, more digits") << double(-5.7751234e-7f) << true << "-5.7751237e-07";
        QTest::newRow("float C") << double(-4.183e-12f) << true << "-4.183e-12";
        QTest::newRow("float NaN") << double(std::numeric_limits<float>::quiet_NaN()) << true << "NaN";
    }
    void coefficients()
    {
        QFETCH(double, value);
        QFETCH(bool, single);
        QFETCH(QString, text);
        // The float overload gets float(value). This narrowing is exact, because every single
        // row's value was widened from a float.
        const QString got = single ? ValueText::coefficient(float(value)) : ValueText::coefficient(value);
        QCOMPARE(got, text);
        // NaN and infinity are skipped, since "NaN" cannot compare equal to them. For float rows
        // the parsed double is narrowed before comparing, because the text only has to identify
        // the 32-bit value.
        if (std::isfinite(value)) {
            if (single)
                QCOMPARE(float(got.toDouble()), float(value));
            else
                QCOMPARE(got.toDouble(), value);
        }
    }

    // Any finite float comes back from its coefficient text and from its
    // shortest text.
    void floatTextsGiveTheFloatBack()
    {
        // A fixed seed and a linear congruential step, wrapping modulo 2^32 in quint32, give the
        // same 20000 bit patterns on every run. A failing value therefore recurs.
        quint32 seed = 4100;
        for (int i = 0; i < 20000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            float v;
            // The 32 bits are taken as a float bit pattern, so subnormals, huge exponents, NaNs
            // and infinities all occur. The non-finite ones are skipped next.
            std::memcpy(&v, &seed, sizeof v);
            if (!std::isfinite(v))
                continue;
            // QLocale::c() parses with '.' whatever the system locale is. The coefficient text and
            // the shortest text must both give back v exactly.
            for (const QString &text : {ValueText::coefficient(v), ValueText::shortest(v)})
                QVERIFY2(float(QLocale::c().toDouble(text)) == v, qPrintable(text));
        }
    }

    // Shortest texts drop trailing zeros and the point: 100.0f gives "100". 0.0039083f gives
    // "0.0039083", although the widened double has more digits.
    void shortestFloats_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny") << -4.183e-12f << "-4.183e-12";
        QTest::newRow("A") << 0.0039083f << "0.0039083";
        QTest::newRow("whole") << 100.0f << "100";
        QTest::newRow("NaN") << std::nanf("") << "NaN";
    }
    void shortestFloats()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(ValueText::shortest(value), text);
    }
    // Every text reads back as the same 32-bit value.
    void shortestFloatsReadBack()
    {
        // 1e-38f is below the smallest normal float, so this also covers a subnormal read back
        // through QString::toFloat.
        for (float v : {-5.775e-07f, 3.9083e-3f, 1.0f / 3.0f, 1e-38f})
            QCOMPARE(ValueText::shortest(v).toFloat(), v);
    }
};

DAQ_TEST_CLASS(TstValueText)
#include "tst_valuetext.moc"
