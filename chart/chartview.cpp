/*
 * Holds up to MaxSeries slots, each with the chart's series object, its samples and a cached
 * decimation of them; live data arrives through appendPoint and report data through
 * setSeriesPoints or setSeriesSamples. Every change to samples, ranges or visibility calls redraw,
 * which only asks the ChartTraces item to repaint; that item then reads ranges, colours and
 * decimations back through the ChartTraceSource overrides. decimationOf recomputes a slot's
 * decimation only when its samples' version, time range or column count differ from the cached
 * ones. Set-up runs in a fixed order: initAxes before createSeries, so attachToAxes finds the
 * axes, and clearSeries before a new set of series. The mouse handlers add panning, wheel zoom and
 * the restore of the stored ranges.
 */
#include "chartview.h"

#include "chartcolours.h"
#include "charttaggingline.h"
#include "nlineseries.h"

#include <QCursor>
#include <QGraphicsLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QValueAxis>
#include <QtDebug>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {

// Min starts at DBL_MAX and max at -DBL_MAX, so the first finite value appended replaces both; a
// series without any finite value keeps these extremes.
ChartStats freshLiveStats()
{
    ChartStats s;
    s.min = DBL_MAX;
    s.max = -DBL_MAX;
    return s;
}

// Function-local static, built on first use, so samplesOf can return a reference for any index
// outside the slot array.
const ChartSamples &noSamples()
{
    static const ChartSamples empty;
    return empty;
}

// A value axis without a unit (the report chart before a project is viewed)
// has no title.
QString axisTitle(const QString &unit)
{
    // A non-empty unit is wrapped as the translated prefix, the unit and a closing parenthesis.
    return unit.isEmpty() ? QString() : ChartView::tr("单位 (") + unit + QLatin1Char(')');
}

} // namespace

// All MaxSeries slots exist from the start, so slot references never move and indices below
// MaxSeries are valid whatever seriesCount is; the time range is now to now + 20 s until data sets
// it.
ChartView::ChartView(QWidget *parent)
    : QChartView(parent), series(MaxSeries), timeMin(QDateTime::currentDateTime()), timeMax(timeMin.addSecs(20))
{
    chart()->setTitle(tr("数据采集"));
    setRubberBand(QChartView::RectangleRubberBand);
    // The traces item is a child of the chart and reads everything it draws through this view's
    // ChartTraceSource side.
    traces = new ChartTraces(this, chart());
    connect(chart(), &QChart::plotAreaChanged, this, [this](const QRectF &area) { traces->plotAreaChanged(area); });
    // The signal fires only on a change, so the traces get the current plot area once here.
    traces->plotAreaChanged(chart()->plotArea());
}

ChartView::~ChartView()
{
    // Tag lines and series objects are freed first, while the chart and the traces that
    // clearSeries calls still exist.
    clearTagLines();
    clearSeries();
    // An axis taken off the chart belongs to no one else.
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(leftAxis.data()),
                                static_cast<QAbstractAxis *>(rightAxis.data()),
                                static_cast<QAbstractAxis *>(timeAxis.data())})
        if (axis && !chart()->axes().contains(axis))
            delete axis;
}

// ---------------------------------------------------------------------------
// Set-up

void ChartView::createTooltipLabel()
{
    // One hover label serves every set-up of this chart.
    if (!tooltipLabel) {
        // As a child widget the label is deleted with the view; its fixed 165 x 75 size is what
        // placeTooltip centres over the pointer.
        tooltipLabel = new QLabel(this);
        tooltipLabel->setStyleSheet(QStringLiteral(
            "QLabel{color:#1564FF; font-family:\"Microsoft Yahei\"; font-size:12px; font-weight:bold; "
            "background-color:rgba(21, 100, 255, 51); border-radius:4px; text-align:center;}"));
        tooltipLabel->setMargin(5);
        tooltipLabel->setFixedSize(165, 75);
        tooltipLabel->setAlignment(Qt::AlignVCenter);
    }
    tooltipLabel->hide();
}

// Needs decimals set beforehand, since the label format is built from it; the right axis is always
// created, so axisOf has one for every series, but it goes on the chart only for a non-empty right
// unit.
void ChartView::initAxes(QString leftUnit, QString rightUnit)
{
    // A second set-up replaces the axes of the first.
    for (QAbstractAxis *axis : {static_cast<QAbstractAxis *>(timeAxis.data()),
                                static_cast<QAbstractAxis *>(leftAxis.data()),
                                static_cast<QAbstractAxis *>(rightAxis.data())}) {
        if (!axis)
            continue;
        // The chart releases an axis it holds before it is deleted.
        if (chart()->axes().contains(axis))
            chart()->removeAxis(axis);
        delete axis;
    }

    // The QPointer fields turn null if an axis is deleted elsewhere, which the null checks
    // throughout rely on.
    timeAxis = new QDateTimeAxis;
    timeAxis->setFormat(QStringLiteral("MM-dd HH:mm:ss"));
    timeAxis->setRange(timeMin, timeMax);
    timeAxis->setTickCount(5);
    timeAxis->setTitleText(tr("采集时间"));
    chart()->addAxis(timeAxis, Qt::AlignBottom);

    // For example decimals 3 gives the format "%.3f".
    const QString format = QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f');
    leftAxis = new QValueAxis;
    leftAxis->setRange(20, 100);
    leftAxis->setTitleText(axisTitle(leftUnit));
    leftAxis->setLabelFormat(format);
    leftAxis->setTickCount(5);
    chart()->addAxis(leftAxis, Qt::AlignLeft);

    rightAxis = new QValueAxis;
    rightAxis->setRange(20, 100);
    rightAxis->setTitleText(axisTitle(rightUnit));
    rightAxis->setLabelFormat(format);
    rightAxis->setTickCount(5);
    // Without a right unit, right-axis series are attached only to the time axis, and
    // traceAxisRange still reads this off-chart axis' range.
    if (!rightUnit.isEmpty())
        chart()->addAxis(rightAxis, Qt::AlignRight);

    // Any range change, from zoom, scroll, restore or auto-scaling, repaints the traces, which
    // read the ranges afresh.
    connect(timeAxis.data(), &QDateTimeAxis::rangeChanged, this, &ChartView::redraw);
    connect(leftAxis.data(), &QValueAxis::rangeChanged, this, &ChartView::redraw);
    connect(rightAxis.data(), &QValueAxis::rangeChanged, this, &ChartView::redraw);
}

// Colours from the charts' random sequence, as far apart as their number
// allows, each with a lightness that shows its hue on a thin line and with
// contrast against the chart's background.
void ChartView::makeRandomColors(int count)
{
    colors.clear();
    // The chart's own background where it is one plain colour; the light
    // theme's near-white otherwise.
    const QBrush brush = chart()->backgroundBrush();
    const QColor background =
        brush.style() == Qt::SolidPattern && brush.color().alpha() == 255 ? brush.color() : QColor(Qt::white);
    // createSeries reads colors.at(i) for every series, so this runs with the series count before
    // it.
    for (const quint32 rgb : ChartColours::seriesColours(count, background.rgb()))
        colors.append(QColor::fromRgb(rgb));
}

void ChartView::attachToAxes(int index)
{
    // The index must name a slot that already holds a series object.
    nLineSeries *s = series[std::size_t(index)].series;
    if (timeAxis)
        s->attachAxis(timeAxis);
    QValueAxis *axis = axisOf(index);
    // A value axis that is not on the chart is skipped.
    if (axis && chart()->axes().contains(axis))
        s->attachAxis(axis);
}

void ChartView::createSeries(const QStringList &names, bool live)
{
    // Relies on seriesCount, colors and onLeftAxis being set for every index below seriesCount.
    for (int i = 0; i < seriesCount; ++i) {
        auto *s = new nLineSeries;
        s->setIndex(i);
        s->setPen(QPen(colors.at(i), 2, Qt::SolidLine));
        s->setName(names.at(i));
        chart()->addSeries(s);
        series[std::size_t(i)].series = s;
        // Live charts label every series with its value, min and max; report charts label only
        // left-axis series, with their stats, and right-axis ones get no label.
        if (live)
            connect(s, &nLineSeries::hovered, this, &ChartView::tooltip1);
        else if (onLeftAxis.at(i))
            connect(s, &nLineSeries::hovered, this, &ChartView::tooltip);
        attachToAxes(i);
    }
}

static int usableCount(const QStringList &names)
{
    // For example 350 names give a warning and 300 series.
    if (names.size() > ChartView::MaxSeries)
        qWarning() << "Chart set up with" << names.size() << "series; the first" << ChartView::MaxSeries
                   << "are shown";
    return qMin(int(names.size()), int(ChartView::MaxSeries));
}

static QList<bool> paddedFlags(QList<bool> flags, int count)
{
    // Missing flags put a series on the left axis: two flags for four series give the two flags,
    // then true, true; extra flags are kept, so readers bound by the list's own size.
    while (flags.size() < count)
        flags.append(true);
    return flags;
}

void ChartView::setupLiveChart(QStringList names, QString leftUnit, QString rightUnit, QList<bool> leftFlags,
                               int decimalCount)
{
    // clearSeries runs first, while visible still describes the old set; decimals is set before
    // initAxes reads it.
    clearSeries();
    createTooltipLabel();
    timestamps.clear();
    visible.clear();
    seriesCount = usableCount(names);
    decimals = decimalCount;
    onLeftAxis = paddedFlags(leftFlags, seriesCount);
    chart()->setMargins(QMargins(2, 2, 2, 2));
    chart()->legend()->hide();
    stats.clear();
    for (int i = 0; i < seriesCount; ++i) {
        visible.append(true);
        // One stats entry per series, so appendPoint can index stats by series.
        stats.append(freshLiveStats());
    }
    initAxes(leftUnit, rightUnit);
    makeRandomColors(seriesCount);
    createSeries(names, true);
    redraw();
}

void ChartView::initReportChart(int decimalCount, int timeTicks)
{
    // The report chart keeps one set of axes for every project viewed; setupReportSeries only
    // retitles them.
    decimals = decimalCount;
    timestamps.clear();
    visible.clear();
    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignRight);
    // Before a project is viewed the value axes show no unit; both are there,
    // as for a project of two units.
    initAxes(QString(), QString());
    // initAxes left the right axis off for an empty unit; the report chart starts with it on.
    chart()->addAxis(rightAxis, Qt::AlignRight);
    timeAxis->setLabelsAngle(90);
    leftAxis->setTickCount(10);
    rightAxis->setTickCount(10);
    timeAxis->setTickCount(timeTicks);
    reportChart = true;
    // The axis' starting label font is the largest size fitTimeLabels will use.
    reportLabelsFont = timeAxis->labelsFont();
    fitTimeLabels();
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    // The base class runs first, so height() below is the new one.
    QChartView::resizeEvent(event);
    fitTimeLabels();
}

// A chart gives its bottom axis at most 40 % of the height of its plot and
// axes, and cuts the upright time labels short ("...", which upright reads
// "⋮") where that is too little. A report chart shorter than its labels
// need draws them a little smaller instead, down to a size still read easily.
void ChartView::fitTimeLabels()
{
    // pointSizeF is not positive for a font sized in pixels, which the point-size loop cannot
    // handle.
    if (!reportChart || !timeAxis || reportLabelsFont.pointSizeF() <= 0)
        return;
    constexpr double AxisShare = 0.4;
    // Each text item keeps a margin of 4 around its text; the axis pads its
    // labels and its title, the chart its title and its plot.
    constexpr int TextMargins = 8;
    constexpr int Padding = 12;
    constexpr qreal SmallestPointSize = 7;
    const QMargins margins = chart()->margins();
    // For example a height of 600, a title font 20 high and chart margins of 10 and 10 give 600 -
    // 20 - 8 - 10 - 10 - 12 = 540; with an axis title 16 high the room is int(216) - 16 - 8 - 12 =
    // 180, compared against the label's width because the labels stand upright.
    const int axesHeight = height() - QFontMetrics(chart()->titleFont()).height() - TextMargins - margins.top()
                           - margins.bottom() - Padding;
    const int room = int(AxisShare * axesHeight) - QFontMetrics(timeAxis->titleFont()).height() - TextMargins - Padding;
    // A fixed date-time in the axis' format stands for the widest label.
    const QString widest = QDateTime(QDate(2000, 12, 28), QTime(20, 58, 58)).toString(timeAxis->format());
    QFont font = reportLabelsFont;
    // Steps down by 0.5 pt and stops at the first size that fits; from 9 pt it tries 9, 8.5, 8,
    // 7.5 and 7 and keeps 7 if nothing fits, and a font already below 7 pt stays unchanged.
    for (qreal size = font.pointSizeF(); size >= SmallestPointSize; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(widest) + TextMargins <= room)
            break;
    }
    // Set only on a change, so a resize that keeps the size causes no relayout.
    if (font != timeAxis->labelsFont())
        timeAxis->setLabelsFont(font);
}

void ChartView::setupReportSeries(QString title, QStringList names, QString leftUnit, QString rightUnit,
                                  QList<bool> leftFlags)
{
    // Frees the previous project's series and reuses the report axes; stats are not reset here and
    // come from setSeriesStats.
    clearSeries();
    chart()->setTitle(title);
    chart()->setAcceptHoverEvents(true);
    setRenderHint(QPainter::Antialiasing);
    timestamps.clear();
    visible.clear();
    createTooltipLabel();
    seriesCount = usableCount(names);
    onLeftAxis = paddedFlags(leftFlags, seriesCount);
    for (int i = 0; i < seriesCount; ++i)
        visible.append(true);
    if (leftAxis)
        leftAxis->setTitleText(axisTitle(leftUnit));
    if (rightAxis) {
        rightAxis->setTitleText(axisTitle(rightUnit));
        if (chart()->axes().contains(rightAxis))
            chart()->removeAxis(rightAxis);
        // The right axis is re-added only for a non-empty unit, so a single-unit project has none
        // on the chart.
        if (!rightUnit.isEmpty())
            chart()->addAxis(rightAxis, Qt::AlignRight);
    }
    makeRandomColors(seriesCount);
    createSeries(names, false);
    redraw();
}

// ---------------------------------------------------------------------------
// Live feeding

void ChartView::appendPoint(QDateTime time, QList<double> values)
{
    // Extra values are only warned about and skipped by the loop below; missing ones become NaN.
    if (values.size() > seriesCount)
        qWarning() << "Chart sample with" << values.size() << "values for" << seriesCount << "series";
    // Rolling window: every series drops the sample of the oldest time, hidden
    // ones included, so that all series keep the same times.
    if (timestamps.size() >= LiveWindow) {
        timestamps.removeFirst();
        for (int i = 0; i < seriesCount; ++i)
            series[std::size_t(i)].samples.removeFirst();
        // timeMin follows the oldest remaining timestamp; with LiveWindow 1200, the 1201st sample
        // drops the first.
        timeMin = QDateTime::fromMSecsSinceEpoch(timestamps.constFirst());
        if (autoScrollX && timeAxis)
            timeAxis->setMin(timeMin);
    }

    // The local bounds start at the stored ranges, so only values outside them move a bound.
    double eL = leftMin, fL = leftMax, eR = rightMin, fR = rightMax;
    const qint64 x = time.toMSecsSinceEpoch();
    timestamps.append(x);
    for (int i = 0; i < seriesCount; ++i) {
        // A missing value is stored as NaN, leaving a gap and changing no stats or ranges.
        const double v = i < values.size() ? values.at(i) : std::numeric_limits<double>::quiet_NaN();
        series[std::size_t(i)].samples.append(x, v);
        if (!std::isfinite(v))
            continue;
        ChartStats &st = stats[i];
        if (v > st.max)
            st.max = v;
        if (v < st.min)
            st.min = v;
        if (onLeftAxis.at(i)) {
            if (v < eL)
                eL = v;
            if (v > fL)
                fL = v;
        } else {
            if (v < eR)
                eR = v;
            if (v > fR)
                fR = v;
        }
    }

    // timeMax only moves forward; an earlier time leaves it as it is.
    if (time.secsTo(timeMax) < 0) {
        timeMax = time;
        if (autoScrollX && timeAxis)
            timeAxis->setMax(timeMax);
    }

    // A stored range widens to one unit beyond a new extreme; the axis is set
    // only when its stored range changed.
    const auto widen = [this](double low, double high, double &storedMin, double &storedMax, QValueAxis *axis) {
        // For example, with the stored left range 20..100, a value of 105 gives leftMax 106 and
        // the axis 20..106; a later 105.5 lies inside and changes nothing.
        if (low == storedMin && high == storedMax)
            return;
        if (low != storedMin)
            storedMin = low - 1;
        if (high != storedMax)
            storedMax = high + 1;
        // With autoScaleY off the stored range still widens, so restoreRanges later shows every
        // value.
        if (autoScaleY && axis)
            axis->setRange(storedMin, storedMax);
    };
    widen(eL, fL, leftMin, leftMax, leftAxis);
    widen(eR, fR, rightMin, rightMax, rightAxis);
    redraw();
}

void ChartView::initRanges(QDateTime time, QList<double> values)
{
    // For example left values 5 and 8 give the left range 4..9; a side with no finite value gets
    // -1..1, and the time window is ten seconds from the first sample.
    timeMin = time;
    timeMax = time.addSecs(10);
    if (timeAxis)
        timeAxis->setRange(timeMin, timeMax);
    double a = DBL_MAX, b = -DBL_MAX, c = DBL_MAX, d = -DBL_MAX;
    for (int i = 0; i < values.size() && i < seriesCount; ++i) {
        const double v = values.at(i);
        if (!std::isfinite(v))
            continue;
        if (onLeftAxis.at(i)) {
            a = qMin(a, v);
            b = qMax(b, v);
        } else {
            c = qMin(c, v);
            d = qMax(d, v);
        }
    }
    if (a > b)
        a = b = 0;
    if (c > d)
        c = d = 0;
    setYRanges(a - 1, b + 1, c - 1, d + 1);
}

void ChartView::setAutoRefresh(bool scrollX, bool scaleY)
{
    autoScrollX = scrollX;
    autoScaleY = scaleY;
}

// ---------------------------------------------------------------------------
// Report feeding

void ChartView::setSeriesPoints(int index, QList<QPointF> points)
{
    QVector<qint64> times;
    QVector<double> values;
    times.reserve(points.size());
    values.reserve(points.size());
    for (const QPointF &p : points) {
        // x is rounded to whole milliseconds: 1.6 becomes 2.
        times.append(qint64(std::llround(p.x())));
        values.append(p.y());
    }
    setSeriesPoints(index, std::move(times), std::move(values));
}

void ChartView::setSeriesPoints(int index, QVector<qint64> times, QVector<double> values)
{
    // Bounded by the current series count, not by MaxSeries.
    if (index < 0 || index >= seriesCount) {
        qWarning() << "Chart points for series" << index << "of" << seriesCount << "ignored";
        return;
    }
    series[std::size_t(index)].samples.assign(std::move(times), std::move(values));
    redraw();
}

void ChartView::setSeriesSamples(int index, ChartSamples samples)
{
    if (index < 0 || index >= seriesCount) {
        qWarning() << "Chart samples for series" << index << "of" << seriesCount << "ignored";
        return;
    }
    Slot &slot = series[std::size_t(index)];
    slot.samples = std::move(samples);
    // The cached decimation is dropped along with the old samples.
    slot.drawn.clear();
    slot.drawnVersion = ~quint64(0); // the new samples' version may equal the old one's
    redraw();
}

void ChartView::settleLayout()
{
    // A chart without a layout has nothing to settle.
    if (QGraphicsLayout *layout = chart()->layout())
        layout->activate();
}

void ChartView::setSeriesStats(QList<ChartStats> list)
{
    // Replaced as a whole; the tooltips bound Number against this list's size.
    stats = list;
}

// The stored ranges are what restoreRanges returns to and what appendPoint widens.
void ChartView::setYRanges(double lMin, double lMax, double rMin, double rMax)
{
    leftMin = lMin;
    leftMax = lMax;
    rightMin = rMin;
    rightMax = rMax;
    if (leftAxis)
        leftAxis->setRange(leftMin, leftMax);
    if (rightAxis)
        rightAxis->setRange(rightMin, rightMax);
}

void ChartView::setTimeRange(QDateTime from, QDateTime to)
{
    timeMin = from;
    timeMax = to;
    if (timeAxis)
        timeAxis->setRange(from, to);
    // Tag lines reposition for the new time range.
    for (ChartTaggingLine *line : qAsConst(tagLines))
        line->updatePosition();
}

QList<bool> ChartView::leftAxisFlags() const
{
    return onLeftAxis;
}

// ---------------------------------------------------------------------------
// Visibility

void ChartView::showSeries(int index)
{
    // Out of range, already shown or without a series object: nothing happens.
    if (index < 0 || index >= visible.size() || visible.at(index) || !series[std::size_t(index)].series)
        return;
    visible[index] = true;
    // A series put back on the chart is attached to its axes again before the repaint.
    chart()->addSeries(series[std::size_t(index)].series);
    attachToAxes(index);
    redraw();
}

void ChartView::hideSeries(int index)
{
    if (index < 0 || index >= visible.size() || !visible.at(index) || !series[std::size_t(index)].series)
        return;
    visible[index] = false;
    // The hover is forgotten first, so the label does not stay up for a line that is no longer
    // drawn.
    if (traces->hoveredSeries() == index) {
        traces->forgetHover();
        if (tooltipLabel)
            tooltipLabel->hide();
    }
    // removeSeries leaves the object in its slot; clearSeries deletes it later.
    chart()->removeSeries(series[std::size_t(index)].series);
    redraw();
}

void ChartView::clearSeries()
{
    // Every slot is freed, the hidden series (not on the chart) as well.
    traces->forgetHover();
    if (tooltipLabel)
        tooltipLabel->hide();
    // Walks every slot up to MaxSeries, not only the current count.
    for (int i = 0; i < int(series.size()); ++i) {
        Slot &slot = series[std::size_t(i)];
        if (slot.series) {
            if (chart()->series().contains(slot.series))
                chart()->removeSeries(slot.series);
            delete slot.series;
            slot.series = nullptr;
        }
        if (!slot.samples.isEmpty())
            slot.samples.clear();
        slot.drawn.clear();
        // The sentinel version makes the next decimationOf recompute.
        slot.drawnVersion = ~quint64(0);
        // visible can be shorter than the slot array.
        if (i < visible.size())
            visible[i] = false;
    }
    // With a count of 0, traceCount reports no traces until the next set-up.
    seriesCount = 0;
    redraw();
}

void ChartView::seriesColor(int index, QColor &color)
{
    // An out-of-range index leaves color untouched.
    if (index >= 0 && index < colors.size())
        color = colors.at(index);
}

// ---------------------------------------------------------------------------
// Marker lines

bool ChartView::addTagLine(QDateTime time, QString text)
{
    // The seventh line is refused and nothing is created.
    if (tagLines.size() >= MaxTagLines)
        return false;
    auto *line = new ChartTaggingLine(this);
    line->setTag(text, time);
    tagLines.append(line);
    return true;
}

void ChartView::clearTagLines()
{
    qDeleteAll(tagLines);
    tagLines.clear();
}

// ---------------------------------------------------------------------------
// Read access

ChartView::StoredRanges ChartView::storedRanges() const
{
    return {timeMin, timeMax, leftMin, leftMax, rightMin, rightMax};
}

nLineSeries *ChartView::seriesAt(int index) const
{
    // Slots past the current count may hold null.
    return index >= 0 && index < MaxSeries ? series[std::size_t(index)].series : nullptr;
}

bool ChartView::isSeriesShown(int index) const
{
    // Shown means within the count, marked visible and backed by a series object.
    return index >= 0 && index < seriesCount && index < visible.size() && visible.at(index) &&
           series[std::size_t(index)].series;
}

bool ChartView::isOnLeftAxis(int index) const
{
    // An index beyond the flags counts as a right-axis series.
    return index >= 0 && index < onLeftAxis.size() && onLeftAxis.at(index);
}

QValueAxis *ChartView::axisOf(int index) const
{
    return isOnLeftAxis(index) ? leftAxis.data() : rightAxis.data();
}

const ChartSamples &ChartView::samplesOf(int index) const
{
    return index >= 0 && index < MaxSeries ? series[std::size_t(index)].samples : noSamples();
}

bool ChartView::visibleTimeRange(qint64 &from, qint64 &to) const
{
    if (!timeAxis)
        return false;
    // Read from the axis rather than the stored range, so zoom and pan are reflected.
    from = timeAxis->min().toMSecsSinceEpoch();
    to = timeAxis->max().toMSecsSinceEpoch();
    return true;
}

bool ChartView::traceAxisRange(int index, double &min, double &max) const
{
    const QValueAxis *axis = axisOf(index);
    if (!axis)
        return false;
    min = axis->min();
    max = axis->max();
    return true;
}

QColor ChartView::traceColor(int index) const
{
    // An index beyond the colour list draws in black.
    return index < colors.size() ? colors.at(index) : QColor(Qt::black);
}

void ChartView::traceHovered(int index, const QPointF &value, bool entered)
{
    if (nLineSeries *line = seriesAt(index))
        line->notifyHovered(value, entered);
}

int ChartView::plotColumns() const
{
    // For example an 800-px-wide plot at a device pixel ratio of 1.5 gives 1200 columns; at least
    // 1.
    return qMax(1, int(std::lround(chart()->plotArea().width() * devicePixelRatioF())));
}

const ChartDecimation &ChartView::drawnSamples(int index)
{
    static const ChartDecimation none;
    // Invalid indices and a chart without a time axis get an empty decimation.
    if (index < 0 || index >= seriesCount || !timeAxis)
        return none;
    return decimationOf(index, timeAxis->min().toMSecsSinceEpoch(), timeAxis->max().toMSecsSinceEpoch(),
                        plotColumns());
}

const ChartDecimation &ChartView::decimationOf(int index, qint64 from, qint64 to, int columns)
{
    Slot &slot = series[std::size_t(index)];
    // A repaint at the same range, width and samples reuses the cache; scrolling changes from and
    // to and recomputes. Only this slot is touched, which lets distinct series run on separate
    // threads.
    if (slot.drawnVersion != slot.samples.version() || slot.drawnFrom != from || slot.drawnTo != to ||
        slot.drawnColumns != columns) {
        decimateSamples(slot.samples, from, to, columns, slot.drawn);
        slot.drawnVersion = slot.samples.version();
        slot.drawnFrom = from;
        slot.drawnTo = to;
        slot.drawnColumns = columns;
    }
    return slot.drawn;
}

void ChartView::redraw()
{
    // A repaint is only scheduled, so several changes in one event-loop turn paint once.
    if (traces)
        traces->update();
}

// ---------------------------------------------------------------------------
// Hover label

void ChartView::placeTooltip(bool state, const QString &text)
{
    if (!tooltipLabel)
        return;
    if (!state) {
        tooltipLabel->hide();
        return;
    }
    tooltipLabel->setText(text);
    // Centred above the pointer: with the pointer at (400, 300) the label goes to (318, 218),
    // since 165 / 2 = 82 and int(75 * 1.1) = 82.
    const QPoint p = mapFromGlobal(QCursor::pos());
    tooltipLabel->move(p.x() - tooltipLabel->width() / 2, p.y() - int(tooltipLabel->height() * 1.1));
    tooltipLabel->show();
    tooltipLabel->raise();
}

static QString hoverTime(const QPointF &point)
{
    // x is taken as milliseconds since the epoch, truncated.
    return QDateTime::fromMSecsSinceEpoch(qint64(point.x())).toString(QStringLiteral("MM-dd hh:mm:ss.zzz"));
}

void ChartView::tooltip(int Number, QPointF point, bool state)
{
    // Report stats come from setSeriesStats; an unknown index shows a default ChartStats.
    const ChartStats s = Number >= 0 && Number < stats.size() ? stats.at(Number) : ChartStats();
    const auto fixed = [this](double v) { return QString::number(v, 'f', decimals); };
    placeTooltip(state, tr("Min：") + fixed(s.min) + QLatin1Char('\n') + tr("Max：") + fixed(s.max) + QLatin1Char('\n')
                            + tr("Avg：") + fixed(s.average) + QLatin1Char('\n') + tr("Time：") + hoverTime(point));
}

void ChartView::tooltip1(int Number, QPointF point, bool state)
{
    // The live fallback shows the sentinel extremes.
    const ChartStats s = Number >= 0 && Number < stats.size() ? stats.at(Number) : freshLiveStats();
    const auto fixed = [this](double v) { return QString::number(v, 'f', decimals); };
    placeTooltip(state, tr("Data：") + fixed(point.y()) + QLatin1Char('\n') + tr("Min：") + fixed(s.min) + QLatin1Char('\n')
                            + tr("Max：") + fixed(s.max) + QLatin1Char('\n') + tr("Time：") + hoverTime(point));
}

// ---------------------------------------------------------------------------
// Mouse

void ChartView::restoreRanges()
{
    // Returns to the stored ranges, not to whatever the axes show after zoom or pan.
    if (timeAxis)
        timeAxis->setRange(timeMin, timeMax);
    if (leftAxis)
        leftAxis->setRange(leftMin, leftMax);
    if (rightAxis)
        rightAxis->setRange(rightMin, rightMax);
}

void ChartView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        panning = true;
        lastMousePos = event->pos();
        viewport()->setCursor(Qt::OpenHandCursor);
    }
    QChartView::mousePressEvent(event);
    // Panning and the range restore are this view's own.
    if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton)
        event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent *event)
{
    if (panning) {
        const QPoint p = event->pos();
        // The signs make the content follow the pointer: a drag 10 px to the right scrolls by -10
        // horizontally.
        chart()->scroll(lastMousePos.x() - p.x(), p.y() - lastMousePos.y());
        lastMousePos = p;
    }
    QChartView::mouseMoveEvent(event);
}

void ChartView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The chart view's own right click would zoom out instead.
        restoreRanges();
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        panning = false;
        viewport()->setCursor(Qt::ArrowCursor);
    }
    QChartView::mouseReleaseEvent(event);
}

void ChartView::mouseDoubleClickEvent(QMouseEvent *event)
{
    restoreRanges();
    event->accept();
}

void ChartView::wheelEvent(QWheelEvent *event)
{
    // One wheel notch of 120 gives 0.999^120 ≈ 0.887, a smaller rectangle and so a zoom in; -120
    // gives ≈ 1.127 and a zoom out.
    const qreal f = std::pow(0.999, event->angleDelta().y());
    QRectF r = chart()->plotArea();
    const QPointF c = r.center();
    r.setWidth(r.width() * f);
    r.setHeight(r.height() * f);
    const QPointF p = event->position();
    // With f = 1 the centre stays put; with the pointer 100 px right of a centre at x 400 and f ≈
    // 0.887, x becomes 800 - 500 + 112.7 ≈ 412.7, shifting the zoom towards the pointer.
    r.moveCenter(QPointF(2 * c.x() - p.x() - (c.x() - p.x()) / f, 2 * c.y() - p.y() - (c.y() - p.y()) / f));
    chart()->zoomIn(r);
    QGraphicsView::wheelEvent(event);
}
