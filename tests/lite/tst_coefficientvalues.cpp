#include "testregistry.h"

#include "lite/coefficientexchange.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace E = CoefficientExchange;

// How the coefficient dialog tells read values from unknown ones and shows them.
class TstCoefficientValues : public QObject
{
    Q_OBJECT

private slots:
    // Twelve decimals, or as many more as keep the value: what is shown and
    // written again is what was read.
    void displayText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << false << "0.000000000000";
        QTest::newRow("gain one") << 1.0 << true << "1.000000000000";
        QTest::newRow("float 0.1") << double(0.1f) << true << "0.100000001490";
        QTest::newRow("R0") << 100.02 << false << "100.020000000000";
        QTest::newRow("CVD C") << -4.183e-12 << false << "-0.000000000004183";
        QTest::newRow("float CVD C") << double(-4.183e-12f) << true << "-0.000000000004183";
        QTest::newRow("many digits") << 9.3123456789e-8 << false << "0.000000093123456789";
        QTest::newRow("tiny") << 1e-45 << false << "1e-45";
        QTest::newRow("large") << -123456789.5 << false << "-123456789.500000000000";
    }
    void displayText()
    {
        QFETCH(double, value);
        QFETCH(bool, isFloat);
        QFETCH(QString, text);
        QCOMPARE(E::displayText(value, isFloat), text);
    }

    // A read starts from unknown values; only what the driver puts in is known.
    void unknownUntilRead()
    {
        ChannelRecord c;
        c.channelNo = "102";
        c.type = "热敏电阻";
        c.a_c0 = "1";
        c.gain = 2;
        c.offset = 3;
        ChannelRecord u = E::withUnknownValues(c);
        QCOMPARE(u.channelNo, QString("102"));
        QCOMPARE(u.type, QString("热敏电阻"));
        for (int i = 0; i < E::ValueCount; ++i)
            QVERIFY(!E::value(u, i, nullptr));
        QVERIFY(std::isnan(u.gain) && std::isnan(u.offset));

        u.b_c1 = " -2.5e-3 ";
        u.c_c2 = "NaN";
        u.d_c3 = "1.2.3";
        u.offset = 0.5f;
        double v = 0;
        QVERIFY(E::value(u, 1, &v));
        QCOMPARE(v, -2.5e-3);
        QVERIFY(!E::value(u, 2, &v));
        QVERIFY(!E::value(u, 3, &v));
        QVERIFY(E::value(u, E::OffsetIndex, &v));
        QCOMPARE(v, 0.5);
        u.gain = std::numeric_limits<float>::infinity();
        QVERIFY(!E::value(u, E::GainIndex, &v));
    }
};

DAQ_TEST_CLASS(TstCoefficientValues)
#include "tst_coefficientvalues.moc"
