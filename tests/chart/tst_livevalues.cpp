// Readings as numbers, unit groups and the figures of one group.

#include "testregistry.h"

#include "chart/livevalues.h"

#include <QTest>

#include <cmath>

using namespace LiveView;

class TstLiveValues : public QObject
{
    Q_OBJECT

private slots:
    void readingValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected"); // NaN: not a number
        const double nan = std::nan("");
        QTest::newRow("plain") << "21.5" << 21.5;
        QTest::newRow("blanks and exponent") << " +2.345E+01\r\n" << 23.45;
        QTest::newRow("negative") << "-0.125" << -0.125;
        QTest::newRow("open sensor") << "OPEN" << nan;
        QTest::newRow("error text") << "Err 3" << nan;
        QTest::newRow("empty") << "" << nan;
        QTest::newRow("decimal comma") << "21,5" << nan;
        QTest::newRow("nan text") << "nan" << nan;
        QTest::newRow("infinity") << "inf" << nan;
        QTest::newRow("overflow") << "1e999" << nan;
    }
    void readingValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        const double v = LiveView::readingValue(text);
        if (std::isnan(expected))
            QVERIFY2(std::isnan(v), qPrintable(QString::number(v)));
        else
            QCOMPARE(v, expected);
    }

    void unitGrouping_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QList<bool>>("inFirst");
        QTest::newRow("one unit") << QStringList{"℃", "℃"} << QStringList{"℃"} << QList<bool>{true, true};
        QTest::newRow("temperature second") << QStringList{"%RH", "℃", "%RH"} << QStringList{"℃", "%RH"}
                                            << QList<bool>{false, true, false};
        QTest::newRow("temperature first") << QStringList{"℉", "mV"} << QStringList{"℉", "mV"}
                                           << QList<bool>{true, false};
        // Neither or both temperature: the order in which the channels show them.
        QTest::newRow("both temperature") << QStringList{"℉", "℃"} << QStringList{"℉", "℃"}
                                          << QList<bool>{true, false};
        QTest::newRow("neither temperature") << QStringList{"mV", "%RH", "mV"} << QStringList{"mV", "%RH"}
                                             << QList<bool>{true, false, true};
        QTest::newRow("empty unit beside a temperature") << QStringList{"", "℃"} << QStringList{"℃", ""}
                                                         << QList<bool>{false, true};
        QTest::newRow("no channels") << QStringList{} << QStringList{} << QList<bool>{};
    }
    void unitGrouping()
    {
        QFETCH(QStringList, units);
        QFETCH(QStringList, groups);
        QFETCH(QList<bool>, inFirst);
        // Every call gives the same answer (both tabs of a project build it).
        for (int pass = 0; pass < 3; ++pass) {
            const UnitGrouping g = UnitGrouping::of(units);
            QCOMPARE(g.groups, groups);
            QCOMPARE(g.inFirstGroup, inFirst);
        }
    }

    void groupFigures()
    {
        // 20, 22, 21 °C with a humidity channel between them and an open sensor.
        const UnitGrouping g = UnitGrouping::of({"℃", "%RH", "℃", "℃", "℃"});
        const auto f = LiveView::groupFigures({20, 55, 22, std::nan(""), 21}, g);
        QCOMPARE(f[0].count, 3);
        QCOMPARE(f[0].max, 22.0);
        QCOMPARE(f[0].maxChannel, 2);
        QCOMPARE(f[0].min, 20.0);
        QCOMPARE(f[0].minChannel, 0);
        QCOMPARE(f[0].mean, 21.0);
        QVERIFY(qAbs(f[0].deviation - 0.816497) < 1e-6);
        // A single channel: extremes and mean alike, deviation 0.
        QCOMPARE(f[1].count, 1);
        QCOMPARE(f[1].maxChannel, 1);
        QCOMPARE(f[1].minChannel, 1);
        QCOMPARE(f[1].deviation, 0.0);
    }

    void groupFiguresTiesAndGaps()
    {
        const UnitGrouping g = UnitGrouping::of({"℃", "℃", "℃", "mV"});
        // Ties: the first channel in order holds the maximum and the minimum.
        auto f = LiveView::groupFigures({5, 5, 1, 3}, g);
        QCOMPARE(f[0].maxChannel, 0);
        QCOMPARE(f[0].minChannel, 2);
        f = LiveView::groupFigures({7, 7, 7, 3}, g);
        QCOMPARE(f[0].maxChannel, 0);
        QCOMPARE(f[0].minChannel, 0);
        // A group without a number has no figures; a short sample counts as gaps.
        f = LiveView::groupFigures({std::nan(""), 1, 2}, g);
        QCOMPARE(f[0].count, 2);
        QCOMPARE(f[0].minChannel, 1);
        QCOMPARE(f[1].count, 0);
        QCOMPARE(f[1].maxChannel, -1);
        QVERIFY(std::isnan(f[1].mean));
        QVERIFY(std::isnan(f[1].deviation));
    }
};

DAQ_TEST_CLASS(TstLiveValues)
#include "tst_livevalues.moc"
