/*
 * Checks the colour picker for chart series: the CIELAB conversion, the contrast ratio and the
 * CIEDE2000 difference it rests on, and then the palettes that seriesColours returns. measure
 * folds a palette into worst-case Figures (closest pair, lightness range, lowest contrast,
 * repeats), and describe turns them into a failure message. ChartRandom::restart resets the shared
 * random sequence that palettes draw from. Tests that call it get the same palettes in every run;
 * the others see whatever state earlier calls left.
 */
#include "testregistry.h"

#include "chart/chartcolours.h"
#include "chart/chartrandom.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace ChartColours;

namespace {

// The figures a chart's colours are judged by.
struct Figures {
    // Each figure starts at the neutral end of its range, so the first colour sets darkest,
    // lightest and contrast. A single colour leaves closest infinite.
    double closest = std::numeric_limits<double>::infinity(); // smallest CIEDE2000 of two colours
    double darkest = 100, lightest = 0;                        // CIELAB lightness
    double contrast = 21;                                      // smallest against the background
    // Set once two colours share the same RGB, whatever their alpha.
    bool repeats = false;
};

// Compares each colour with every earlier one, which takes n(n−1)/2 CIEDE2000 evaluations: 66 for
// 12 colours, 44850 for 300.
Figures measure(const QVector<quint32> &colours, quint32 background)
{
    Figures f;
    QSet<quint32> seen;
    for (int i = 0; i < colours.size(); ++i) {
        const Lab lab = toLab(colours.at(i));
        f.darkest = std::min(f.darkest, lab.l);
        f.lightest = std::max(f.lightest, lab.l);
        f.contrast = std::min(f.contrast, contrastRatio(colours.at(i), background));
        // Masking with 0xffffff drops the alpha byte, so colours that differ only in alpha still
        // count as a repeat.
        f.repeats = f.repeats || seen.contains(colours.at(i) & 0xffffffu);
        seen.insert(colours.at(i) & 0xffffffu);
        for (int k = 0; k < i; ++k)
            f.closest = std::min(f.closest, ciede2000(lab, toLab(colours.at(k))));
    }
    return f;
}

QString describe(const Figures &f)
{
    return QString("closest %1, lightness %2 to %3, contrast %4")
        .arg(f.closest, 0, 'f', 2)
        .arg(f.darkest, 0, 'f', 1)
        .arg(f.lightest, 0, 'f', 1)
        .arg(f.contrast, 0, 'f', 2);
}

} // namespace

Q_DECLARE_METATYPE(ChartColours::Lab)

class TstChartColours : public QObject
{
    Q_OBJECT

private slots:
    // Pairs of the published CIEDE2000 test data (Sharma, Wu and Dalal), among
    // them those whose mean hue wraps around 0/360 degrees.
    void ciede2000OfPublishedPairs_data()
    {
        QTest::addColumn<Lab>("first");
        QTest::addColumn<Lab>("second");
        QTest::addColumn<double>("expected");
        // Each row holds two Lab triples (L, a, b) and the reference difference, given to four
        // decimals.
        const auto row = [](const char *name, Lab p, Lab q, double e) { QTest::newRow(name) << p << q << e; };
        row("1 blue", {50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425);
        row("3 blue", {50, 2.8361, -74.0200}, {50, 0, -82.7485}, 3.4412);
        row("7 grey", {50, 0, 0}, {50, -1, 2}, 2.3669);
        row("13 hue wraps", {50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792);
        row("15 hue wraps", {50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195);
        row("17 hue halves", {50, -0.001, 2.49}, {50, 0.0009, -2.49}, 4.8045);
        row("19 hue halves", {50, -0.001, 2.49}, {50, 0.0011, -2.49}, 4.7461);
        row("21 large", {50, 2.5, 0}, {73, 25, -18}, 27.1492);
        row("22 large", {50, 2.5, 0}, {61, -5, 29}, 22.8977);
        row("23 large", {50, 2.5, 0}, {56, -27, -3}, 31.9030);
        row("24 large", {50, 2.5, 0}, {58, 24, 15}, 19.4535);
        row("25 one", {50, 2.5, 0}, {50, 3.1736, 0.5854}, 1.0000);
        row("29 green", {60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644);
        row("32 dark green", {35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645);
        row("33 dark blue", {22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373);
        row("35 light", {90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441);
        row("37 near black", {6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377);
    }
    void ciede2000OfPublishedPairs()
    {
        QFETCH(Lab, first);
        QFETCH(Lab, second);
        QFETCH(double, expected);
        const double measured = ciede2000(first, second);
        // The tolerance 5e-5 fits the four-decimal reference values, and swapping the two colours
        // must give the same figure.
        QVERIFY2(std::abs(measured - expected) < 5e-5, qPrintable(QString::number(measured)));
        QVERIFY(std::abs(ciede2000(second, first) - expected) < 5e-5);
    }

    // sRGB to CIELAB and the contrast ratio against known values.
    void labAndContrastOfKnownColours_data()
    {
        QTest::addColumn<quint32>("rgb");
        QTest::addColumn<double>("l");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("onWhite");
        // Colours are 0xAARRGGBB. White on white gives the lowest ratio, 1, and black on white the
        // highest, 21.
        QTest::newRow("white") << 0xffffffffu << 100.0 << 0.0 << 0.0 << 1.0;
        QTest::newRow("black") << 0xff000000u << 0.0 << 0.0 << 0.0 << 21.0;
        QTest::newRow("red") << 0xffff0000u << 53.24 << 80.09 << 67.20 << 4.00;
        QTest::newRow("blue") << 0xff0000ffu << 32.30 << 79.19 << -107.86 << 8.59;
        QTest::newRow("grey 767676") << 0xff767676u << 49.64 << 0.0 << 0.0 << 4.54;
    }
    void labAndContrastOfKnownColours()
    {
        QFETCH(quint32, rgb);
        QFETCH(double, l);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(double, onWhite);
        const Lab lab = toLab(rgb);
        // Lightness is held to 0.01 and a, b to 0.02, the reference values being rounded to two
        // decimals.
        QVERIFY2(std::abs(lab.l - l) < 0.01 && std::abs(lab.a - a) < 0.02 && std::abs(lab.b - b) < 0.02,
                 qPrintable(QString("%1 %2 %3").arg(lab.l).arg(lab.a).arg(lab.b)));
        QVERIFY2(std::abs(contrastRatio(rgb, 0xffffffffu) - onWhite) < 0.005,
                 qPrintable(QString::number(contrastRatio(rgb, 0xffffffffu))));
    }

    // Charts made one after another, each with its own draw of the random
    // sequence: for up to 12 series every chart's colours lie at least 20
    // apart, each of lightness 30 to 65 and with at least 3:1 contrast against
    // the background. `charts` charts of each count from 1 to 12.
    void upToTwelveSeriesLieApart_data()
    {
        QTest::addColumn<quint32>("background");
        QTest::addColumn<int>("charts");
        QTest::newRow("white") << 0xffffffffu << 8;
        // Each chart runs every count from 1 to 12, so 3 charts mean 36 palettes on pale grey
        // against 96 on white.
        QTest::newRow("pale grey") << 0xfff0f0f0u << 3;
    }
    void upToTwelveSeriesLieApart()
    {
        QFETCH(quint32, background);
        QFETCH(int, charts);
        // Restarting makes the palettes the same in every run, so the chart and count named in a
        // failure can be reproduced.
        ChartRandom::restart();
        Figures all;
        for (int chart = 0; chart < charts; ++chart)
            for (int count = 1; count <= 12; ++count) {
                const QVector<quint32> colours = seriesColours(count, background);
                QCOMPARE(colours.size(), count);
                const Figures f = measure(colours, background);
                const QString where = QString("chart %1 of %2 series: ").arg(chart).arg(count) + describe(f);
                // A single colour has no pair and its closest stays infinite, so the distance
                // floor applies only from two series on.
                QVERIFY2(count == 1 || f.closest >= 20, qPrintable(where));
                QVERIFY2(f.darkest >= 30 && f.lightest <= 65, qPrintable(where));
                QVERIFY2(f.contrast >= 3, qPrintable(where));
                QVERIFY2(!f.repeats, qPrintable(where));
                for (quint32 c : colours)
                    QCOMPARE(c >> 24, 0xffu);
                // Only the 12-series palettes feed the summary printed below, which keeps the
                // worst of each figure across the charts.
                if (count == 12) {
                    all.closest = std::min(all.closest, f.closest);
                    all.darkest = std::min(all.darkest, f.darkest);
                    all.lightest = std::max(all.lightest, f.lightest);
                    all.contrast = std::min(all.contrast, f.contrast);
                }
            }
        qInfo("12 series, worst of %d charts: %s", charts, qPrintable(describe(all)));
    }

    // Beyond 12 series the colours keep their bounds, never repeat, and lie
    // as far apart as the greedy choice gets them (the floors below are a
    // little under the closest pair found over every start of the sequence).
    void manySeriesKeepTheirBounds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("floor");
        QTest::newRow("16") << 16 << 18.0;
        QTest::newRow("20") << 20 << 14.5;
        QTest::newRow("40") << 40 << 10.5;
        QTest::newRow("300") << 300 << 4.5;
    }
    void manySeriesKeepTheirBounds()
    {
        QFETCH(int, count);
        QFETCH(double, floor);
        // There is no restart here, so the three palettes continue from wherever earlier calls
        // left the sequence.
        for (int chart = 0; chart < 3; ++chart) {
            const QVector<quint32> colours = seriesColours(count, 0xffffffffu);
            QCOMPARE(colours.size(), count);
            const Figures f = measure(colours, 0xffffffffu);
            QVERIFY2(f.closest >= floor && f.darkest >= 30 && f.lightest <= 65 && f.contrast >= 3 && !f.repeats,
                     qPrintable(describe(f)));
        }
    }

    void sameColoursInEveryRun()
    {
        ChartRandom::restart();
        const QVector<quint32> first = seriesColours(12, 0xffffffffu);
        const QVector<quint32> second = seriesColours(12, 0xffffffffu);
        ChartRandom::restart();
        // The same start gives the same first palette. The second call draws afresh from the
        // sequence, so it must differ from the first.
        QCOMPARE(seriesColours(12, 0xffffffffu), first);
        QVERIFY(second != first);
    }
};

DAQ_TEST_CLASS(TstChartColours)
#include "tst_chartcolours.moc"
