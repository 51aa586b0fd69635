/*
 * Tests ChartView's live and report charts end to end. The cases cover the rolling live window and
 * the time axis, value ranges that only widen, and restoring by right click or double click. They
 * also cover showing and hiding series, report set-up, time labels that fit whole, and series
 * colours. Further cases check gaps from NaN values, decimation of large series, where lines are
 * drawn, degenerate ranges, and wheel, middle-button and hover handling. Live cases start from
 * liveChart and feed appendPoint and initRanges, while report cases use setUpReport with
 * setSeriesPoints, setTimeRange and setYRanges. Throughout, storedRanges holds the ranges set by
 * data or by the caller, and the axis items hold what the user sees after zooming or panning.
 */
#include "charttesthelpers.h"
#include "testregistry.h"

#include "chart/chartcolours.h"
#include "chart/chartrandom.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtCharts/QLegend>

#include <cmath>
#include <limits>

using namespace ChartTest;
using namespace QtCharts;

namespace {
// A quiet NaN stands for a missing sample value in the cases below.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QPair<double, double> range(QValueAxis *axis)
{
    return {axis->min(), axis->max()};
}

// QTest::mouseMove takes no button state, so a move event is built by hand to carry the held
// buttons for drags.
void sendMove(ChartView &view, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent move(QEvent::MouseMove, pos, view.viewport()->mapToGlobal(pos), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
}

// Three live series: two on the left axis, one on the right.
std::unique_ptr<ChartView> liveChart()
{
    auto view = shownChart();
    if (view)
        view->setupLiveChart({"CH1", "CH2", "CH3"}, "℃", "%RH", {true, true, false}, 2);
    return view;
}
} // namespace

class TstChartView : public QObject
{
    Q_OBJECT

private slots:
    void liveWindowRollsAtThe1201stSample_data()
    {
        QTest::addColumn<bool>("scrollX");
        QTest::newRow("automatic scrolling") << true;
        QTest::newRow("scrolling off") << false;
    }
    void liveWindowRollsAtThe1201stSample()
    {
        QFETCH(bool, scrollX);
        auto view = liveChart();
        QVERIFY(view);
        // A hidden series must still roll with the others.
        view->hideSeries(1);
        // Time scrolling follows the row, and value scaling is on.
        view->setAutoRefresh(scrollX, true);
        // 1200 samples, one per second from t0, fill the window exactly, with values varying
        // through i % 7 and i % 5.
        for (int i = 0; i < 1200; ++i)
            view->appendPoint(t0().addSecs(i), {20.0 + i % 7, 30.0 + i % 5, 50});
        const QDateTime axisMinBefore = view->timeAxisItem()->min();
        QCOMPARE(view->samplesOf(0).size(), 1200);

        // The 1201st sample drops the oldest one, so the first kept time becomes t0 + 1 s and the
        // count stays at 1200.
        view->appendPoint(t0().addSecs(1200), {21, 31, 51});
        QCOMPARE(view->liveTimestamps().size(), 1200);
        QCOMPARE(view->liveTimestamps().constFirst(), t0().addSecs(1).toMSecsSinceEpoch());
        for (int i = 0; i < 3; ++i) {
            // Every series, the hidden one too, keeps the same 1200 times.
            QCOMPARE(view->samplesOf(i).size(), 1200);
            QCOMPARE(view->samplesOf(i).times(), view->liveTimestamps());
        }
        // The newest value of hidden series 1 is the 31 just appended.
        QCOMPARE(view->samplesOf(1).values().constLast(), 31.0);
        QCOMPARE(view->storedRanges().timeMin, t0().addSecs(1));
        // The stored time minimum always follows the window. The axis follows it only with
        // scrolling on, and otherwise keeps its earlier minimum.
        QCOMPARE(view->timeAxisItem()->min(), scrollX ? t0().addSecs(1) : axisMinBefore);
    }

    void timeAxisFollowsWholeSeconds_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<bool>("moves");
        // The axis end at t0 + 10 s moves only when a sample lands a whole second or more past it.
        // At 999 ms it stays, at 1000 ms it moves to the sample's time, and an earlier sample
        // never pulls it back.
        QTest::newRow("0.5 s after the end") << 500 << false;
        QTest::newRow("0.999 s after the end") << 999 << false;
        QTest::newRow("1.0 s after the end") << 1000 << true;
        QTest::newRow("before the end") << -3000 << false;
    }
    void timeAxisFollowsWholeSeconds()
    {
        QFETCH(int, afterMs);
        QFETCH(bool, moves);
        auto view = liveChart();
        QVERIFY(view);
        view->appendPoint(t0(), {20, 21, 40});
        // initRanges after the first sample puts the stored time end 10 s after that sample.
        view->initRanges(t0(), {20, 21, 40});
        QCOMPARE(view->storedRanges().timeMax, t0().addSecs(10));
        const QDateTime when = t0().addSecs(10).addMSecs(afterMs);
        view->appendPoint(when, {20, 21, 40});
        // The expected end is the sample's own time when the end moves, and the unchanged t0 + 10
        // s otherwise.
        const QDateTime expected = moves ? when : t0().addSecs(10);
        QCOMPARE(view->storedRanges().timeMax, expected);
        QCOMPARE(view->timeAxisItem()->max(), expected);
    }

    void valueRangesOnlyWiden_data()
    {
        QTest::addColumn<QList<double>>("sample");
        QTest::addColumn<bool>("scaleY");
        QTest::addColumn<QList<double>>("stored");     // left min, max, right min, max
        QTest::addColumn<bool>("leftReranged");
        // After the first sample {20, 99, 40}: left [19, 100], right [39, 41].
        QTest::newRow("inside") << QList<double>{50, 60, 40.5} << true << QList<double>{19, 100, 39, 41} << false;
        QTest::newRow("101 on the left") << QList<double>{101, 60, 40} << true << QList<double>{19, 102, 39, 41}
                                         << true;
        QTest::newRow("below the left") << QList<double>{10, 60, 40} << true << QList<double>{9, 100, 39, 41}
                                        << true;
        QTest::newRow("both ends") << QList<double>{10, 101, 40} << true << QList<double>{9, 102, 39, 41} << true;
        // Only the right range widens here, so the left axis emits no rangeChanged.
        QTest::newRow("right only") << QList<double>{50, 60, 45} << true << QList<double>{19, 100, 39, 46} << false;
        QTest::newRow("not numbers") << QList<double>{NaN, NaN, NaN} << true << QList<double>{19, 100, 39, 41}
                                     << false;
        QTest::newRow("infinity") << QList<double>{std::numeric_limits<double>::infinity(), 60, 40} << true
                                  << QList<double>{19, 100, 39, 41} << false;
        // With scaling off the stored ranges still widen (30 gives a right minimum of 29), but the
        // axes stay put and the left spy records nothing.
        QTest::newRow("scaling off") << QList<double>{101, 60, 30} << false << QList<double>{19, 102, 29, 41}
                                     << false;
    }
    void valueRangesOnlyWiden()
    {
        QFETCH(QList<double>, sample);
        QFETCH(bool, scaleY);
        QFETCH(QList<double>, stored);
        QFETCH(bool, leftReranged);
        auto view = liveChart();
        QVERIFY(view);
        view->appendPoint(t0(), {20, 99, 40});
        view->initRanges(t0(), {20, 99, 40});
        view->setAutoRefresh(true, scaleY);
        // Only the left axis is watched, so widening on the right does not count towards
        // leftReranged.
        QSignalSpy leftChanges(view->leftAxisItem(), &QValueAxis::rangeChanged);
        view->appendPoint(t0().addSecs(1), sample);

        const auto r = view->storedRanges();
        QCOMPARE((QList<double>{r.leftMin, r.leftMax, r.rightMin, r.rightMax}), stored);
        QCOMPARE(leftChanges.count() > 0, leftReranged);
        if (scaleY) {
            QCOMPARE(range(view->leftAxisItem()), qMakePair(stored[0], stored[1]));
            QCOMPARE(range(view->rightAxisItem()), qMakePair(stored[2], stored[3]));
        } else {
            // The axes stay put; a right click shows the widened ranges.
            QCOMPARE(range(view->leftAxisItem()), qMakePair(19.0, 100.0));
            QCOMPARE(range(view->rightAxisItem()), qMakePair(39.0, 41.0));
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(300, 200));
            QCOMPARE(range(view->leftAxisItem()), qMakePair(stored[0], stored[1]));
            QCOMPARE(range(view->rightAxisItem()), qMakePair(stored[2], stored[3]));
        }
        // The live figures follow the numbers only.
        const double first = std::isfinite(sample[0]) ? qMin(20.0, sample[0]) : 20.0;
        QCOMPARE(view->seriesStats().at(0).min, first);
    }

    void initRangesWithEveryChannelOnTheLeft()
    {
        auto view = shownChart();
        QVERIFY(view);
        // With every series on the left and no right unit, the right axis is never attached to the
        // chart.
        view->setupLiveChart({"CH1", "CH2"}, "℃", "", {true, true}, 1);
        QVERIFY(!view->chart()->axes().contains(view->rightAxisItem()));
        view->appendPoint(t0(), {23.5, NaN});
        view->initRanges(t0(), {23.5, NaN});
        const auto r = view->storedRanges();
        // The single finite value 23.5 gives a left range of [22.5, 24.5], one either side. The
        // right axis, which has no data, gets [-1, 1].
        QCOMPARE((QList<double>{r.leftMin, r.leftMax, r.rightMin, r.rightMax}), (QList<double>{22.5, 24.5, -1, 1}));
        QCOMPARE(range(view->rightAxisItem()), qMakePair(-1.0, 1.0));
        QCOMPARE(r.timeMin, t0());
        // As in the live cases, the time axis ends 10 s after the first sample.
        QCOMPARE(view->timeAxisItem()->max(), t0().addSecs(10));
    }

    void restoreByRightClickOrDoubleClick_data()
    {
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("right click") << false;
        QTest::newRow("double click") << true;
    }
    void restoreByRightClickOrDoubleClick()
    {
        QFETCH(bool, doubleClick);
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"1-101", "1-102"}, {true, false});
        view->setTimeRange(t0(), t0().addSecs(3600));
        view->setYRanges(10, 30, 40, 60);
        settle();
        const QRectF plot = view->chart()->plotArea();
        // Zooming into a 200 by 100 rectangle and then scrolling moves both the time axis and the
        // value axes off their set ranges.
        view->chart()->zoomIn(QRectF(plot.left() + 100, plot.top() + 50, 200, 100));
        view->chart()->scroll(30, 10);
        QVERIFY(view->timeAxisItem()->min() != t0());
        QVERIFY(range(view->leftAxisItem()) != qMakePair(10.0, 30.0));
        // Zooming and panning change only what the axes show.
        QCOMPARE(view->storedRanges().timeMin, t0());
        QCOMPARE(view->storedRanges().leftMin, 10.0);

        const QPoint at = toView(*view, plot.center());
        if (doubleClick)
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
        // Either gesture puts the axes back to the stored ranges, not to any earlier zoom.
        QCOMPARE(view->timeAxisItem()->min(), t0());
        QCOMPARE(view->timeAxisItem()->max(), t0().addSecs(3600));
        QCOMPARE(range(view->leftAxisItem()), qMakePair(10.0, 30.0));
        QCOMPARE(range(view->rightAxisItem()), qMakePair(40.0, 60.0));
    }

    void showAndHideAreIdempotent()
    {
        auto view = liveChart();
        QVERIFY(view);
        QCOMPARE(view->chart()->series().size(), 3);
        // A hidden series is taken out of the chart, so the count drops, and hiding it twice
        // removes it only once.
        view->hideSeries(1);
        view->hideSeries(1);
        QCOMPARE(view->chart()->series().size(), 2);
        QVERIFY(!view->isSeriesShown(1));
        // Showing a series that is already shown adds nothing.
        view->showSeries(0);
        QCOMPARE(view->chart()->series().size(), 2);
        view->showSeries(1);
        view->showSeries(1);
        QCOMPARE(view->chart()->series().size(), 3);
        // Indices outside the series are ignored.
        view->showSeries(3);
        view->hideSeries(-1);
        view->hideSeries(300);
        QCOMPARE(view->chart()->series().size(), 3);
        // A shown series is attached to its own value axis again.
        QVERIFY(view->seriesAt(1)->attachedAxes().contains(view->leftAxisItem()));
        view->hideSeries(2);
        view->showSeries(2);
        QVERIFY(view->seriesAt(2)->attachedAxes().contains(view->rightAxisItem()));
        QColor c(Qt::white);
        // seriesColor leaves its out-parameter untouched for index 5, which is past the three
        // series.
        view->seriesColor(5, c);
        QCOMPARE(c, QColor(Qt::white));
        view->seriesColor(2, c);
        // For a valid index it yields the same colour as seriesColors.
        QCOMPARE(c, view->seriesColors().at(2));
    }

    void clearSeriesFreesHiddenSeries()
    {
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"1-101", "1-102", "1-103"}, {true, true, false});
        // A QPointer on each series shows its deletion, including the hidden series that are no
        // longer in the chart.
        QList<QPointer<nLineSeries>> created;
        for (int i = 0; i < 3; ++i) {
            created << view->seriesAt(i);
            view->setSeriesPoints(i, QVector<qint64>{1, 2}, QVector<double>{3, 4});
        }
        view->hideSeries(0);
        view->hideSeries(2);
        // clearSeries must delete shown and hidden series alike, and empty their stored samples.
        view->clearSeries();
        for (const auto &s : created)
            QVERIFY(s.isNull());
        QVERIFY(view->chart()->series().isEmpty());
        QVERIFY(view->samplesOf(0).isEmpty());
        // Showing a cleared series does nothing.
        view->showSeries(1);
        QVERIFY(view->chart()->series().isEmpty());

        // The next project's set-up frees the previous series even without clearSeries.
        setUpReport(*view, {"a", "b"}, {true, true}, "");
        QPointer<nLineSeries> hidden = view->seriesAt(1);
        view->hideSeries(1);
        // A new report set-up deletes the earlier series, the hidden one included, and leaves
        // exactly one.
        view->setupReportSeries("next", {"c"}, "℃", "", {true});
        QVERIFY(hidden.isNull());
        QCOMPARE(view->numberOfSeries(), 1);
    }

    void reportSetUp_data()
    {
        QTest::addColumn<QString>("rightUnit");
        QTest::addColumn<int>("timeTicks");
        // The rows cover two units, a single unit and a smaller time tick count, which
        // initReportChart must hand on to the time axis.
        QTest::newRow("two units") << "%RH" << 24;
        QTest::newRow("one unit") << "" << 24;
        QTest::newRow("lite edition") << "" << 15;
    }
    void reportSetUp()
    {
        QFETCH(QString, rightUnit);
        QFETCH(int, timeTicks);
        auto view = shownChart();
        QVERIFY(view);
        view->initReportChart(3, timeTicks);
        // No project yet: both value axes, neither with a unit.
        QCOMPARE(view->chart()->axes(Qt::Vertical).size(), 2);
        QCOMPARE(view->leftAxisItem()->titleText(), QString());
        QCOMPARE(view->rightAxisItem()->titleText(), QString());
        // The second series goes on the left only when there is no right unit.
        view->setupReportSeries("项目B", {"1-101", "1-102"}, "℃", rightUnit, {true, rightUnit.isEmpty()});
        QCOMPARE(view->chart()->title(), QString("项目B"));
        QVERIFY(view->chart()->legend()->isVisible());
        QCOMPARE(view->chart()->legend()->alignment(), Qt::AlignRight);
        QCOMPARE(view->timeAxisItem()->tickCount(), timeTicks);
        QCOMPARE(view->timeAxisItem()->labelsAngle(), 90);
        QCOMPARE(view->timeAxisItem()->titleText(), QString("采集时间"));
        QCOMPARE(view->leftAxisItem()->tickCount(), 10);
        QCOMPARE(view->leftAxisItem()->labelFormat(), QString("%.3f"));
        QCOMPARE(view->leftAxisItem()->titleText(), QString("单位 (℃)"));
        // The right axis is attached only when a right unit is given.
        QCOMPARE(view->chart()->axes().contains(view->rightAxisItem()), !rightUnit.isEmpty());
        if (!rightUnit.isEmpty())
            QCOMPARE(view->rightAxisItem()->titleText(), QString("单位 (%1)").arg(rightUnit));
        QVERIFY(view->renderHints().testFlag(QPainter::Antialiasing));
        // leftAxisFlags reports the placement list handed to setupReportSeries.
        QCOMPARE(view->leftAxisFlags(), (QList<bool>{true, rightUnit.isEmpty()}));
        QCOMPARE(view->seriesAt(0)->name(), QString("1-101"));
        QCOMPARE(view->seriesAt(0)->pen().color(), view->seriesColors().at(0));
    }

    // The report chart's upright time labels are never cut short: a chart
    // lower than they need draws them smaller, down to a size still read
    // easily; a tall one keeps their own size.
    void reportTimeLabelsShowWhole_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("smaller");
        QTest::newRow("tall") << 600 << false;
        QTest::newRow("a laptop's report page") << 380 << true;
    }
    void reportTimeLabelsShowWhole()
    {
        QFETCH(int, height);
        QFETCH(bool, smaller);
        // Built without shownChart, so its size is set here before it is first shown.
        auto view = std::make_unique<ChartView>();
        view->initReportChart(2);
        view->setupReportSeries("炉温均匀性验证 第一批", {"1-101", "1-102"}, "℃", QString(), {true, true});
        const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
        QList<QPointF> points;
        // k runs from 0 to 720 in steps of 10, giving 73 points 100 s apart that span the two-hour
        // range, with values from 120 to 127.2.
        for (int k = 0; k <= 720; k += 10)
            points << QPointF(start.addSecs(10 * k).toMSecsSinceEpoch(), 120.0 + k / 100.0);
        view->setSeriesPoints(0, points);
        view->setSeriesPoints(1, points);
        view->setTimeRange(start, start.addSecs(7200));
        view->setYRanges(119, 128, 119, 128);
        // The font size before the first layout is the reference for whether the labels were made
        // smaller.
        const qreal ownSize = view->timeAxisItem()->labelsFont().pointSizeF();
        // 1000 pixels of width leave room for the labels side by side, so only the height can
        // force smaller labels.
        view->resize(1000, height); // wide enough for the labels side by side
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        settle();
        QStringList cut;
        int timeLabels = 0;
        // Axis text may be either kind of text item, so both are read. Each visible text is
        // counted if it is a time label and collected if it shows an ellipsis.
        for (QGraphicsItem *item : view->scene()->items()) {
            QString text;
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
                text = t->toPlainText();
            else if (auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(item))
                text = t->text();
            if (!item->isVisible() || text.isEmpty())
                continue;
            // Time labels are recognised by the prefix the start time gives them.
            if (text.startsWith("03-02"))
                ++timeLabels;
            // Either the three-dot form or the single ellipsis character marks a cut label.
            if (text.contains("...") || text.contains(QChar(0x2026)))
                cut << text;
        }
        QVERIFY(timeLabels >= 10);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(" | ")));
        const qreal shown = view->timeAxisItem()->labelsFont().pointSizeF();
        // Labels shrink only for the short chart, and never below 7 points.
        QCOMPARE(shown < ownSize, smaller);
        QVERIFY(shown >= 7);
    }

    void coloursAreTheSameInEveryRun()
    {
        ChartRandom::restart();
        auto a = liveChart();
        QVERIFY(a);
        // Restarting ChartRandom before each chart must give both charts equal colours.
        ChartRandom::restart();
        auto b = liveChart();
        QVERIFY(b);
        QCOMPARE(b->seriesColors(), a->seriesColors());
        for (const QColor &c : a->seriesColors())
            QCOMPARE(c.alpha(), 255);
    }

    // Live and report charts of 10 to 12 series made one after another, each
    // with its own colours: any two series of a chart at least 20 apart
    // (CIEDE2000), every series of lightness 30 to 65 and with at least 3:1
    // contrast against the chart's white background; each series' pen in its
    // colour. Beyond 12 series (40) the bounds hold and no colour repeats.
    void seriesColoursAreDistinctAndReadable_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<double>("closest");
        // Six charts are made in a row for the 10 to 12 rows, so charts made later are checked
        // too. With 40 series the distance floor drops to 10.
        QTest::newRow("live, 10 to 12") << true << QList<int>{10, 11, 12, 12, 12, 12} << 20.0;
        QTest::newRow("report, 10 to 12") << false << QList<int>{10, 11, 12, 12, 12, 12} << 20.0;
        QTest::newRow("report, 40") << false << QList<int>{40, 40} << 10.0;
    }
    void seriesColoursAreDistinctAndReadable()
    {
        QFETCH(bool, live);
        QFETCH(QList<int>, counts);
        QFETCH(double, closest);
        using namespace ChartColours;
        for (int count : counts) {
            auto view = shownChart();
            QVERIFY(view);
            QStringList names;
            for (int i = 0; i < count; ++i)
                names << QString("1-%1").arg(101 + i);
            if (live)
                view->setupLiveChart(names, "℃", QString(), QList<bool>(), 2);
            else
                setUpReport(*view, names, QList<bool>(), QString());
            // The background the lines are drawn on: the plot's, inside its
            // top left corner (the light theme's white).
            settle();
            // The background is sampled from a grab of the widget rather than assumed, and
            // contrast is measured against that sampled pixel.
            const QImage picture = view->grab().toImage();
            const QPoint corner = toView(*view, view->chart()->plotArea().topLeft() + QPointF(3, 3));
            const QRgb background = picture.pixel(corner);
            QCOMPARE(QColor(background), QColor(Qt::white));
            const QList<QColor> colours = view->seriesColors();
            QCOMPARE(colours.size(), count);
            QSet<QRgb> seen;
            // The start values lie beyond any possible result, so the first colour replaces them:
            // 1000 for distance, 100 and 0 for lightness, and 21 as the highest contrast ratio.
            double nearest = 1000, darkest = 100, lightest = 0, contrast = 21;
            for (int i = 0; i < count; ++i) {
                const QColor c = colours.at(i);
                QCOMPARE(view->seriesAt(i)->pen().color(), c);
                QCOMPARE(c.alpha(), 255);
                QVERIFY2(!seen.contains(c.rgb()), qPrintable(c.name() + " repeats"));
                seen.insert(c.rgb());
                const Lab lab = toLab(c.rgb());
                darkest = qMin(darkest, lab.l);
                lightest = qMax(lightest, lab.l);
                contrast = qMin(contrast, contrastRatio(c.rgb(), background));
                // Each colour is compared with all earlier ones, so every pair is covered; for 12
                // series that is 66 comparisons.
                for (int k = 0; k < i; ++k)
                    nearest = qMin(nearest, ciede2000(lab, toLab(colours.at(k).rgb())));
            }
            const QString figures = QString("%1 series: closest %2, lightness %3 to %4, contrast %5")
                                        .arg(count)
                                        .arg(nearest, 0, 'f', 2)
                                        .arg(darkest, 0, 'f', 1)
                                        .arg(lightest, 0, 'f', 1)
                                        .arg(contrast, 0, 'f', 2);
            // The figures are logged for every chart, whether it passes or not.
            qInfo("%s", qPrintable(figures));
            QVERIFY2(nearest >= closest, qPrintable(figures));
            QVERIFY2(darkest >= 30 && lightest <= 65, qPrintable(figures));
            QVERIFY2(contrast >= 3, qPrintable(figures));
        }
    }

    void gapsInTheLiveLine()
    {
        auto view = liveChart();
        QVERIFY(view);
        // Series 1 misses its second value and series 0 its third. The fourth sample carries only
        // two values, so series 2 lacks that one.
        const QList<QList<double>> samples{{20, 21, 40}, {22, NaN, 41}, {NaN, 23, 42}, {24, 25}, {26, 27, 43}};
        for (int i = 0; i < samples.size(); ++i)
            view->appendPoint(t0().addSecs(i), samples[i]);
        view->initRanges(t0(), samples[0]);
        view->setTimeRange(t0(), t0().addSecs(4));
        // Series 0: 20 22 | 24 26; series 2 misses its fourth value.
        QCOMPARE(view->drawnSamples(0).segmentCount(), 2);
        QCOMPARE(view->drawnSamples(1).segmentCount(), 2);
        QCOMPARE(view->drawnSamples(2).segmentCount(), 2);
        // The statistics skip the NaN values, giving a minimum of 20 and a maximum of 26.
        QCOMPARE(view->seriesStats().at(0).min, 20.0);
        QCOMPARE(view->seriesStats().at(0).max, 26.0);
        // The short fourth sample is stored as NaN for series 2, so its times stay aligned with
        // the other series.
        QVERIFY(std::isnan(view->samplesOf(2).values().at(3)));
    }

    void numericAndPointFormsAgree()
    {
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"a", "b"}, {true, true});
        QVector<qint64> times;
        QVector<double> values;
        QList<QPointF> points;
        for (int i = 0; i < 1000; ++i) {
            const qint64 t = t0().addSecs(i).toMSecsSinceEpoch();
            // Every 97th value is NaN, and the rest follow a sine between 15 and 35.
            const double v = i % 97 == 0 ? NaN : std::sin(i / 30.0) * 10 + 25;
            times << t;
            values << v;
            points << QPointF(double(t), v);
        }
        view->setSeriesPoints(0, points);
        view->setSeriesPoints(1, times, values);
        QCOMPARE(view->samplesOf(0).times(), view->samplesOf(1).times());
        QCOMPARE(view->samplesOf(0).values().size(), 1000);
        for (int i = 0; i < 1000; ++i)
            QVERIFY(view->samplesOf(0).values().at(i) == values.at(i) || std::isnan(values.at(i)));
        // The numeric form keeps the caller's arrays without copying them.
        QCOMPARE(view->samplesOf(1).times().constData(), times.constData());
        QCOMPARE(view->samplesOf(1).values().constData(), values.constData());
        view->setTimeRange(t0(), t0().addSecs(999));
        // Both forms must decimate to the same indices.
        QCOMPARE(view->drawnSamples(0).indices, view->drawnSamples(1).indices);
        // Indices outside the series are ignored.
        view->setSeriesPoints(2, times, values);
        view->setSeriesPoints(-1, points);
        QVERIFY(view->samplesOf(2).isEmpty());
    }

    void decimatedAgainOnZoomPanAndResize()
    {
        auto view = shownChart(900, 500);
        QVERIFY(view);
        setUpReport(*view, {"a"}, {true}, "");
        // 100000 samples one second apart, with values scattered between 20 and 29.99 by the
        // product with 7919 modulo 1000.
        const int n = 100000;
        QVector<qint64> times(n);
        QVector<double> values(n);
        for (int i = 0; i < n; ++i) {
            times[i] = t0().toMSecsSinceEpoch() + qint64(i) * 1000;
            values[i] = 20 + (i * 7919 % 1000) / 100.0;
        }
        view->setSeriesPoints(0, times, values);
        view->setTimeRange(t0(), t0().addSecs(n - 1));
        view->setYRanges(0, 40, -1, 1);
        settle();
        const int columns = view->plotColumns();
        QVERIFY(columns > 100);
        ChartDecimation whole = view->drawnSamples(0);
        // Decimation keeps between one and two samples for each plot column.
        QVERIFY(whole.indices.size() <= 2 * columns);
        QVERIFY(whole.indices.size() >= columns);

        // Zoom: the drawn samples come from the new range only.
        view->timeAxisItem()->setRange(t0().addSecs(5000), t0().addSecs(5100));
        const ChartDecimation &zoomed = view->drawnSamples(0);
        QCOMPARE(zoomed.indices.constFirst(), 4999);   // the sample before the range
        QCOMPARE(zoomed.indices.constLast(), 5101);    // and the one after it
        QCOMPARE(zoomed.indices.size(), 103);          // fewer samples than columns: every one

        // Pan.
        view->chart()->scroll(columns / 2.0, 0);
        QVERIFY(view->drawnSamples(0).indices.constFirst() > 5000);

        // Resize: a narrower plot has fewer columns.
        view->setTimeRange(t0(), t0().addSecs(n - 1));
        view->resize(500, 500);
        settle();
        QVERIFY(view->plotColumns() < columns);
        QVERIFY(view->drawnSamples(0).indices.size() <= 2 * view->plotColumns());
    }

    void seriesDrawnWhereTheAxesSay_data()
    {
        QTest::addColumn<int>("seriesCount");
        QTest::addColumn<int>("samples");
        QTest::newRow("few samples, drawn at once") << 3 << 100;
        QTest::newRow("many samples, drawn in layers") << 12 << 5000;
    }
    void seriesDrawnWhereTheAxesSay()
    {
        QFETCH(int, seriesCount);
        QFETCH(int, samples);
        auto view = shownChart(900, 600);
        QVERIFY(view);
        QStringList names;
        QList<bool> onLeft;
        for (int i = 0; i < seriesCount; ++i) {
            names << QString::number(i);
            // Even-numbered series go on the left and odd-numbered ones on the right.
            onLeft << (i % 2 == 0);
        }
        setUpReport(*view, names, onLeft);
        QVector<qint64> times(samples);
        for (int k = 0; k < samples; ++k)
            times[k] = t0().toMSecsSinceEpoch() + qint64(k) * 1000;
        // Series i is a flat line at value 10 * (i + 1); the right axis spans three times the left.
        for (int i = 0; i < seriesCount; ++i)
            view->setSeriesPoints(i, times, QVector<double>(samples, 10.0 * (i + 1)));
        view->setTimeRange(t0(), t0().addSecs(samples - 1));
        // The left axis spans 0 to 10(n + 1) and the right three times that, so every flat line
        // lies inside its axis; for 3 series that is 40 on the left and 120 on the right.
        view->setYRanges(0, 10.0 * (seriesCount + 1), 0, 30.0 * (seriesCount + 1));
        settle();
        const QImage shot = view->grab().toImage();
        const QRectF plot = view->chart()->plotArea();
        for (int i = 0; i < seriesCount; ++i) {
            const double span = onLeft[i] ? 10.0 * (seriesCount + 1) : 30.0 * (seriesCount + 1);
            // The expected pixel row comes from the value's share of its axis. For example, series
            // 1 on the right at 20 of 120 stands a sixth of the plot height above the bottom.
            const double y = plot.bottom() - 10.0 * (i + 1) / span * plot.height();
            const QColor want = view->seriesColors().at(i);
            for (const double share : {0.1, 0.5, 0.9}) {
                const QPoint at = toView(*view, QPointF(plot.left() + share * plot.width(), y));
                int best = 1000;
                // The rows just above and below are tried too, allowing for rounding of the line's
                // position.
                for (int dy = -1; dy <= 1; ++dy) {
                    const QColor got = shot.pixelColor(at + QPoint(0, dy));
                    // The colour distance is the sum of the channel differences, and anything
                    // under 30 counts as the series' colour.
                    best = qMin(best, qAbs(got.red() - want.red()) + qAbs(got.green() - want.green()) +
                                          qAbs(got.blue() - want.blue()));
                }
                QVERIFY2(best < 30, qPrintable(QString("series %1 not at %2,%3").arg(i).arg(at.x()).arg(at.y())));
            }
        }
    }

    void projectWithOneSample()
    {
        // Start and end are the same time; the value ranges may be empty too.
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"a"}, {true}, "");
        view->setSeriesPoints(0, QVector<qint64>{t0().toMSecsSinceEpoch()}, QVector<double>{21.5});
        // Zero-length time range and an empty left range at 21.5. The case passes as long as
        // drawing a grab still works.
        view->setTimeRange(t0(), t0());
        view->setYRanges(21.5, 21.5, 0, 0);
        QVERIFY(view->addTagLine(t0(), "起"));
        settle();
        QVERIFY(!view->grab().isNull());
        // End before start.
        view->setTimeRange(t0().addSecs(10), t0());
        settle();
        QVERIFY(!view->grab().isNull());
        // A double click restores the stored degenerate ranges, and the grab must still work
        // afterwards.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(!view->grab().isNull());
    }

    void wheelZoomsAndMiddleButtonPans()
    {
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"a"}, {true}, "");
        view->setTimeRange(t0(), t0().addSecs(1000));
        view->setYRanges(0, 100, -1, 1);
        settle();
        const QRectF plot = view->chart()->plotArea();
        const QPoint centre = toView(*view, plot.center());

        // One notch away from the user zooms in by 0.887 around the plot.
        QWheelEvent wheel(QPointF(centre), QPointF(view->viewport()->mapToGlobal(centre)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        const qint64 span = view->timeAxisItem()->min().msecsTo(view->timeAxisItem()->max());
        QVERIFY2(qAbs(span - 887000) < 2000, qPrintable(QString::number(span)));
        QVERIFY(qAbs(view->leftAxisItem()->max() - view->leftAxisItem()->min() - 88.7) < 0.2);

        // Middle button: drag left by 100 pixels shows later times.
        view->setTimeRange(t0(), t0().addSecs(1000));
        settle();
        const qreal width = view->chart()->plotArea().width();
        const QDateTime before = view->timeAxisItem()->min();
        // The cursor shows an open hand while the middle button is held and an arrow again after
        // release.
        QTest::mousePress(view->viewport(), Qt::MiddleButton, {}, centre);
        QCOMPARE(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
        sendMove(*view, centre - QPoint(100, 0), Qt::MiddleButton);
        QTest::mouseRelease(view->viewport(), Qt::MiddleButton, {}, centre - QPoint(100, 0));
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
        // 100 pixels out of a plot width spanning 1000000 ms; on an 800-pixel plot, for example,
        // that is 125000 ms later.
        const double expected = 100.0 / width * 1000000;
        const qint64 moved = before.msecsTo(view->timeAxisItem()->min());
        QVERIFY2(qAbs(moved - expected) < 2000, qPrintable(QString("%1 %2").arg(moved).arg(expected)));
        // Panning changes only the axis, so the stored start stays at t0.
        QCOMPARE(view->storedRanges().timeMin, t0());
    }

    void reportHoverShowsLeftSeriesOnly()
    {
        auto view = shownChart();
        QVERIFY(view);
        setUpReport(*view, {"left", "right"}, {true, false});
        const QVector<qint64> times{t0().toMSecsSinceEpoch(), t0().addSecs(100).toMSecsSinceEpoch()};
        view->setSeriesPoints(0, times, QVector<double>{50, 50});
        view->setSeriesPoints(1, times, QVector<double>{25, 25});
        view->setTimeRange(t0(), t0().addSecs(100));
        view->setYRanges(0, 100, 0, 100);
        // Two sets of figures, one for each series. The report label shows the first three of
        // series 0 with two decimals and not the fourth.
        view->setSeriesStats({{1, 2, 1.5, 3}, {4, 5, 4.5, 9}});
        settle();
        const QRectF plot = view->chart()->plotArea();
        // A quarter of the way across the 100 s range, about 25 s in, which is what the label's
        // time line reflects.
        const qreal x = plot.left() + plot.width() / 4;
        QLabel *label = view->hoverLabel();
        QVERIFY(label);

        // On the left-axis series (half height).
        sendMove(*view, toView(*view, QPointF(x, plot.top() + plot.height() / 2)));
        QVERIFY(label->isVisible());
        const QStringList lines = label->text().split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QString("Min：1.00"));
        QCOMPARE(lines[1], QString("Max：2.00"));
        QCOMPARE(lines[2], QString("Avg：1.50"));
        QVERIFY(lines[3].startsWith("Time：03-02 08:00:2"));

        // Away from every line.
        sendMove(*view, toView(*view, QPointF(x, plot.top() + 10)));
        QVERIFY(!label->isVisible());
        // On the right-axis series: no label in the report chart.
        sendMove(*view, toView(*view, QPointF(x, plot.top() + plot.height() * 3 / 4)));
        QVERIFY(!label->isVisible());
        // A hidden series has no hover.
        view->hideSeries(0);
        sendMove(*view, toView(*view, QPointF(x, plot.top() + plot.height() / 2)));
        QVERIFY(!label->isVisible());
    }

    void liveHoverShowsValueAndFigures()
    {
        auto view = liveChart();
        QVERIFY(view);
        view->appendPoint(t0(), {30, 10, 40});
        view->appendPoint(t0().addSecs(10), {30, 12, 40});
        view->initRanges(t0(), {30, 10, 40});
        // Left [0, 40] and right [0, 80].
        view->setYRanges(0, 40, 0, 80);
        view->setTimeRange(t0(), t0().addSecs(10));
        settle();
        const QRectF plot = view->chart()->plotArea();
        // Series 2 (40 on the right axis [0, 80]) runs at half height.
        sendMove(*view, toView(*view, QPointF(plot.center().x(), plot.top() + plot.height() / 2)));
        QLabel *label = view->hoverLabel();
        QVERIFY(label->isVisible());
        const QStringList lines = label->text().split('\n');
        QCOMPARE(lines.size(), 4);
        // The live label puts the value under the cursor first and shows min and max, with no
        // average line.
        QVERIFY(lines[0].startsWith("Data：40."));
        QCOMPARE(lines[1], QString("Min：40.00"));
        QCOMPARE(lines[2], QString("Max：40.00"));
        QVERIFY(lines[3].startsWith("Time：03-02 08:00:0"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file.
DAQ_TEST_CLASS(TstChartView)
#include "tst_chartview.moc"
