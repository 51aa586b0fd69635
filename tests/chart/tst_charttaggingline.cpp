/*
 * Tests the time markers a ChartView carries: how many it accepts, when each is shown against the
 * time axis range, where its line and upright label stand, and how both follow range changes,
 * zoom, pan, resizing and a late first show. Most cases build a report chart with reportChart, add
 * markers through addTagLine, then read them back from tagLineList. Each marker's line is compared
 * with expectedLine, which works out the x position again from the time axis, and its label is
 * checked with labelAtLine. Helpers such as shownChart, setUpReport, t0 and settle come from the
 * shared chart test helpers.
 */
#include "charttesthelpers.h"
#include "testregistry.h"

#include "chart/charttaggingline.h"

#include <QGraphicsLineItem>
#include <QLabel>

using namespace ChartTest;

namespace {

// A report chart over [t0, t0 + 1 h] with two series on two axes.
std::unique_ptr<ChartView> reportChart(const QList<bool> &onLeft = {true, false})
{
    auto view = shownChart();
    // A null view is handed back unchanged, and every caller stops at its QVERIFY(view).
    if (!view)
        return view;
    setUpReport(*view, {"1-101", "1-102"}, onLeft);
    view->setTimeRange(t0(), t0().addSecs(3600));
    // Left axis [10, 30] and right axis [40, 60], as the view tests confirm by reading the axes
    // back after a restore.
    view->setYRanges(10, 30, 40, 60);
    settle();
    return view;
}

// Where a marker at `time` must stand: x from the time axis, ends at the plot's top and bottom.
QLineF expectedLine(ChartView &view, const QDateTime &time)
{
    const QRectF plot = view.chart()->plotArea();
    const qint64 from = view.timeAxisItem()->min().toMSecsSinceEpoch();
    const qint64 to = view.timeAxisItem()->max().toMSecsSinceEpoch();
    // Linear map from the axis span onto the plot width. With a one-hour axis and a plot 800
    // pixels wide starting at x = 50, a time 15 minutes in gives 50 + 900000 * 800 / 3600000 =
    // 250.
    const qreal x = plot.left() + double(time.toMSecsSinceEpoch() - from) * plot.width() / double(to - from);
    // p1 is the bottom end and p2 the top, which is why labelAtLine and the tests read p2 as the
    // line's top.
    return QLineF(x, plot.bottom(), x, plot.top());
}

// The label stands 20 pixels left of the line's top, in the view's coordinates.
bool labelAtLine(ChartView &view, ChartTaggingLine *marker)
{
    // The line's top end is taken from chart coordinates to scene coordinates, then through the
    // viewport transform, so it can be compared with the label's geometry.
    const QPointF top = view.viewportTransform().map(view.chart()->mapToScene(marker->lineItem()->line().p2()));
    const QRect g = marker->tagLabel()->geometry();
    // Both coordinates are truncated with int(), so the marker must place its label with the same
    // truncation to match exactly.
    return g.left() == int(top.x() - 20) && g.top() == int(top.y());
}

bool sameLine(const QLineF &a, const QLineF &b)
{
    // Each endpoint coordinate must agree within 0.01 pixel, because exact comparison of computed
    // floating-point positions could fail on rounding.
    return qAbs(a.x1() - b.x1()) < 0.01 && qAbs(a.y1() - b.y1()) < 0.01 && qAbs(a.x2() - b.x2()) < 0.01 &&
           qAbs(a.y2() - b.y2()) < 0.01;
}

} // namespace

// Each private slot is one Qt Test case, and a slot with a _data twin runs once for each row of
// that table.
class TstChartTaggingLine : public QObject
{
    Q_OBJECT

private slots:
    void atMostSixLines()
    {
        auto view = reportChart();
        QVERIFY(view);
        // Six markers at 0, 10, 20, 30, 40 and 50 minutes are all accepted. The seventh is refused
        // through a false return, and the list stays at six.
        for (int i = 0; i < 6; ++i)
            QVERIFY(view->addTagLine(t0().addSecs(600 * i), QString::number(i)));
        QVERIFY(!view->addTagLine(t0().addSecs(100), "x"));
        QCOMPARE(view->tagLineList().size(), 6);
        // A QPointer turns null once its label is deleted, which shows that clearTagLines destroys
        // the labels and does not only drop the markers.
        QPointer<QLabel> label = view->tagLineList().first()->tagLabel();
        view->clearTagLines();
        QVERIFY(view->tagLineList().isEmpty());
        QVERIFY(label.isNull());
        // An empty remark stays hidden but counts towards the six.
        QVERIFY(view->addTagLine(t0().addSecs(100), ""));
        QVERIFY(!view->tagLineList().first()->isShown());
        // Setting the range again makes the view judge visibility anew, and the empty-remark
        // marker must still stay hidden although its time lies inside the range.
        view->setTimeRange(t0(), t0().addSecs(3600));
        QVERIFY(!view->tagLineList().first()->isShown());
        // Five more make six together with the hidden one, so the next marker is refused.
        for (int i = 0; i < 5; ++i)
            QVERIFY(view->addTagLine(t0().addSecs(600 * i), "备注"));
        QVERIFY(!view->addTagLine(t0(), "备注"));
    }

    void shownWithinOneSecondOfTheRange_data()
    {
        QTest::addColumn<int>("offsetMs");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<bool>("shown");
        // The rows probe both edges: 900 ms outside the range is still shown and 1000 ms outside
        // is not, so the tolerance is under one second.
        QTest::newRow("0.9 s before the start") << -900 << true << true;
        QTest::newRow("1.0 s before the start") << -1000 << true << false;
        QTest::newRow("at the start") << 0 << true << true;
        QTest::newRow("0.9 s after the end") << 900 << false << true;
        QTest::newRow("1.0 s after the end") << 1000 << false << false;
    }
    void shownWithinOneSecondOfTheRange()
    {
        QFETCH(int, offsetMs);
        QFETCH(bool, atStart);
        QFETCH(bool, shown);
        auto view = reportChart();
        QVERIFY(view);
        // The offset applies to the start for atStart rows and to the end (t0 + 3600 s) otherwise;
        // for example, -900 with atStart gives t0 - 0.9 s.
        const QDateTime time = (atStart ? t0() : t0().addSecs(3600)).addMSecs(offsetMs);
        QVERIFY(view->addTagLine(time, "升温"));
        ChartTaggingLine *line = view->tagLineList().first();
        QCOMPARE(line->isShown(), shown);
        // The label's visibility must follow the marker's shown state.
        QCOMPARE(line->tagLabel()->isVisible(), shown);
        // Position is checked only for shown markers, because a hidden marker's line has no
        // expected place.
        if (shown)
            QVERIFY(sameLine(line->lineItem()->line(), expectedLine(*view, time)));
    }

    void labelStandsLeftOfTheLineFromThePlotTop()
    {
        auto view = reportChart();
        QVERIFY(view);
        // Half-way through the hour, so the line stands mid-plot.
        const QDateTime time = t0().addSecs(1800);
        QVERIFY(view->addTagLine(time, "六个字的备注"));
        ChartTaggingLine *line = view->tagLineList().first();
        QLabel *label = line->tagLabel();
        // One character per text line, joined by newlines, so the remark reads as an upright
        // column.
        QCOMPARE(label->text(), QString("六\n个\n字\n的\n备\n注"));
        // The label is 15 pixels wide and 84 high for six characters, which is 14 pixels per
        // character row.
        QCOMPARE(label->size(), QSize(15, 84));
        const QLineF l = line->lineItem()->line();
        const QPointF top = view->viewportTransform().map(view->chart()->mapToScene(l.p2()));
        // An identity viewport transform means scene and viewport coordinates coincide here, so
        // top is also the line's scene point.
        QCOMPARE(view->viewportTransform(), QTransform());
        QCOMPARE(label->geometry().left(), int(top.x() - 20));
        // Right edge 5 pixels left of the line (geometry().right() is the last pixel column).
        QCOMPARE(label->geometry().left() + label->width(), int(top.x() - 20) + 15);
        QCOMPARE(label->geometry().top(), int(top.y()));
        // The line runs from the plot's bottom (p1) up to its top (p2).
        QCOMPARE(l.p2().y(), view->chart()->plotArea().top());
        QCOMPARE(l.p1().y(), view->chart()->plotArea().bottom());
        // Label and line colours.
        QVERIFY(label->styleSheet().contains("color:#1564FF"));
        QCOMPARE(line->lineItem()->pen().width(), 2);
    }

    void rightForEveryAxisLayout_data()
    {
        QTest::addColumn<QList<bool>>("onLeft");
        QTest::addColumn<QList<int>>("hidden");
        // The rows cover the first series on either side, and both series hidden. In every case
        // the marker must still span the whole plot.
        QTest::newRow("first series on the left") << QList<bool>{true, false} << QList<int>{};
        QTest::newRow("first series on the right") << QList<bool>{false, true} << QList<int>{};
        QTest::newRow("every series hidden") << QList<bool>{true, false} << QList<int>{0, 1};
    }
    void rightForEveryAxisLayout()
    {
        QFETCH(QList<bool>, onLeft);
        QFETCH(QList<int>, hidden);
        auto view = reportChart(onLeft);
        QVERIFY(view);
        for (int i : hidden)
            view->hideSeries(i);
        settle();
        const QDateTime time = t0().addSecs(900);
        QVERIFY(view->addTagLine(time, "A"));
        ChartTaggingLine *line = view->tagLineList().first();
        QVERIFY(line->isShown());
        QVERIFY(sameLine(line->lineItem()->line(), expectedLine(*view, time)));
        // A length above 100 pixels rules out a line collapsed to almost nothing, which could
        // still match an expectedLine built from a collapsed plot area.
        QVERIFY(line->lineItem()->line().length() > 100);
    }

    void followsTimeRangeZoomAndPan()
    {
        auto view = reportChart();
        QVERIFY(view);
        const QDateTime early = t0().addSecs(600), late = t0().addSecs(3000);
        QVERIFY(view->addTagLine(early, "早"));
        QVERIFY(view->addTagLine(late, "晚"));
        ChartTaggingLine *a = view->tagLineList().at(0);
        ChartTaggingLine *b = view->tagLineList().at(1);

        // setTimeRange away from the first marker hides it; back shows it again.
        view->setTimeRange(t0().addSecs(1200), t0().addSecs(3600));
        QVERIFY(!a->isShown());
        QVERIFY(sameLine(b->lineItem()->line(), expectedLine(*view, late)));
        view->setTimeRange(t0(), t0().addSecs(3600));
        QVERIFY(a->isShown());
        QVERIFY(sameLine(a->lineItem()->line(), expectedLine(*view, early)));

        // Zoom into a rectangle around the second marker: the first leaves.
        const QRectF plot = view->chart()->plotArea();
        // x of the later marker in the full range. The zoom rectangle is 100 pixels wide and
        // centred on it, so the earlier marker at 10 minutes falls outside.
        const qreal x = expectedLine(*view, late).x1();
        view->chart()->zoomIn(QRectF(x - 50, plot.top() + 20, 100, plot.height() / 2));
        QVERIFY(!a->isShown());
        QVERIFY(b->isShown());
        QVERIFY(sameLine(b->lineItem()->line(), expectedLine(*view, late)));

        // A pan of the time axis alone moves the marker too.
        view->timeAxisItem()->setRange(late.addSecs(-10), late.addSecs(30));
        QVERIFY(sameLine(b->lineItem()->line(), expectedLine(*view, late)));
        const QLineF l = b->lineItem()->line();
        // plot was read before the zoom, so this check assumes the plot area keeps its geometry
        // through zoom and pan.
        QVERIFY(qAbs(l.x1() - (plot.left() + plot.width() / 4)) < 1);

        // A new value range or plot size keeps it at the plot's top and bottom.
        view->setYRanges(0, 1000, 0, 1);
        // After a resize the label must follow the moved line as well as the line itself.
        view->resize(600, 400);
        settle();
        QVERIFY(sameLine(b->lineItem()->line(), expectedLine(*view, late)));
        QVERIFY(labelAtLine(*view, b));
    }

    void markersPlacedBeforeTheViewIsShown()
    {
        // The report page adds markers whenever it likes; showing and resizing
        // the chart afterwards moves their labels with their lines.
        ChartView view;
        // One series and an empty right unit. The view is not shown yet, so the markers are added
        // before any layout.
        setUpReport(view, {"1-101"}, {true}, "");
        view.setTimeRange(t0(), t0().addSecs(3600));
        QVERIFY(view.addTagLine(t0().addSecs(900), "前"));
        QVERIFY(view.addTagLine(t0().addSecs(2700), "后"));
        // Resizing and showing happen only after both markers exist.
        view.resize(1000, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle();
        for (ChartTaggingLine *marker : view.tagLineList()) {
            // tagTime supplies each marker's own time to expectedLine.
            QVERIFY(sameLine(marker->lineItem()->line(), expectedLine(view, marker->tagTime())));
            QVERIFY(labelAtLine(view, marker));
        }
        // A second resize must move the labels again.
        view.resize(700, 500);
        settle();
        for (ChartTaggingLine *marker : view.tagLineList())
            QVERIFY(labelAtLine(view, marker));
    }

    void twoMarkersAtOneTime()
    {
        auto view = reportChart();
        QVERIFY(view);
        QVERIFY(view->addTagLine(t0().addSecs(60), "甲"));
        QVERIFY(view->addTagLine(t0().addSecs(60), "乙"));
        const auto lines = view->tagLineList();
        // Two markers at one time get the same line; neither is moved aside.
        QVERIFY(sameLine(lines[0]->lineItem()->line(), lines[1]->lineItem()->line()));
        // Each colour comes from the marker palette.
        const QList<QColor> palette{QColor(255, 0, 0),   QColor(0, 0, 0),       QColor(0, 0, 128), QColor(0, 191, 255),
                                    QColor(0, 100, 0),   QColor(0, 255, 0),     QColor(255, 255, 0),
                                    QColor(148, 0, 211), QColor(255, 130, 71), QColor(46, 139, 87)};
        for (ChartTaggingLine *l : lines)
            QVERIFY(palette.contains(l->lineColor()));
    }

    void markerWithoutViewOrAfterTheChart()
    {
        ChartTaggingLine orphan(nullptr);
        // Without a view, setTag must refuse the marker by returning false.
        QVERIFY(!orphan.setTag("x", t0()));
        // Markers go with their chart.
        auto view = reportChart();
        QVERIFY(view);
        QVERIFY(view->addTagLine(t0().addSecs(5), "x"));
        // Destroying the view with a marker still attached must not crash. There is no check after
        // reset, so reaching the end of the test is the pass.
        view.reset();
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file.
DAQ_TEST_CLASS(TstChartTaggingLine)
#include "tst_charttaggingline.moc"
