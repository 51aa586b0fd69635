/*
 * Draws every shown chart series as one graphics item above the chart's own items, and finds the
 * series under the pointer for hover. mapSeries turns a series' decimated sample indices into plot
 * coordinates, using the time axis and that series' value axis. paint draws each run of points as
 * a polyline or a single point, and seriesAt walks the same mapping to measure the pointer's
 * distance to the lines. The plot rectangle comes from plotAreaChanged and serves as both the
 * bounding box and the clip. setHovered tells a series when the pointer enters or leaves its line.
 */
#include "charttraces.h"

#include "chartview.h"
#include "nlineseries.h"

#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
// The series' own items stack at 4, the legend at 5.
constexpr qreal TracesZ = 4;
// Distance in pixels within which the pointer counts as on a line.
constexpr qreal HoverReach = 3;
constexpr int PenWidth = 2;

qreal squaredDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    // Projects p onto ab and clamps the parameter to 0..1, so the distance is to the segment, not
    // the infinite line; for example, p (1,1), a (0,0) and b (2,0) give t 0.5 and a result of 1,
    // and a zero-length segment measures to a.
    const QPointF ab = b - a;
    const qreal len = QPointF::dotProduct(ab, ab);
    qreal t = len > 0 ? QPointF::dotProduct(p - a, ab) / len : 0;
    t = qBound<qreal>(0, t, 1);
    const QPointF d = p - (a + t * ab);
    return QPointF::dotProduct(d, d);
}
} // namespace

ChartTraces::ChartTraces(ChartView *view, QGraphicsItem *parent) : QGraphicsObject(parent), m_view(view)
{
    setZValue(TracesZ);
    // Hover events are accepted but no mouse buttons, so clicks pass through to the items below.
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::NoButton);
    // Repainted from a cached picture until the series, ranges or plot change.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

QRectF ChartTraces::boundingRect() const
{
    return m_plot;
}

void ChartTraces::plotAreaChanged(const QRectF &plotArea)
{
    // Must come before m_plot changes, because boundingRect returns it and the scene still indexes
    // the old rectangle.
    prepareGeometryChange();
    m_plot = plotArea;
    update();
}

bool ChartTraces::mapSeries(int index, Polyline &out) const
{
    out.points.clear();
    out.starts.clear();
    QValueAxis *axis = m_view->axisOf(index);
    // Without a value axis, a time axis or a plot of positive size, no point can be placed.
    if (!axis || !m_view->timeAxis || m_plot.width() <= 0 || m_plot.height() <= 0)
        return false;
    const qint64 from = m_view->timeAxis->min().toMSecsSinceEpoch();
    const qint64 to = m_view->timeAxis->max().toMSecsSinceEpoch();
    const double yMin = axis->min();
    const double yMax = axis->max();
    // A zero or reversed span would divide by zero or flip the trace; writing !(yMax > yMin) also
    // rejects NaN limits.
    if (to <= from || !(yMax > yMin))
        return false;
    const ChartDecimation &d = m_view->drawnSamples(index);
    const ChartSamples &s = m_view->series[std::size_t(index)].samples;
    const qint64 *t = s.times().constData();
    const double *v = s.values().constData();
    // Pixels per millisecond and per value unit: a 60000 ms span over a 600-pixel plot gives sx
    // 0.01, so a sample 30 s after `from` lands 300 pixels right of the left edge.
    const double sx = m_plot.width() / double(to - from);
    const double sy = m_plot.height() / (yMax - yMin);
    const double left = m_plot.left();
    const double bottom = m_plot.bottom();
    out.points.resize(d.indices.size());
    QPointF *p = out.points.data();
    for (const int i : d.indices)
        *p++ = QPointF(left + double(t[i] - from) * sx, bottom - (v[i] - yMin) * sy);
    // starts holds the first point of each connected run, so no segment joins the end of one run
    // to the start of the next.
    out.starts = d.starts;
    return true;
}

void ChartTraces::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_plot.isEmpty())
        return;
    painter->save();
    painter->setClipRect(m_plot);
    Polyline line;
    for (int i = 0; i < m_view->seriesCount; ++i) {
        if (!m_view->isSeriesShown(i) || !mapSeries(i, line))
            continue;
        // A series without its own colour is drawn in black.
        const QColor color = i < m_view->colors.size() ? m_view->colors.at(i) : QColor(Qt::black);
        painter->setPen(QPen(color, PenWidth, Qt::SolidLine));
        for (int k = 0; k < line.starts.size(); ++k) {
            const int begin = line.starts.at(k);
            const int end = k + 1 < line.starts.size() ? line.starts.at(k + 1) : line.points.size();
            // A run of one point has no segment, so it is drawn as a point.
            if (end - begin == 1)
                painter->drawPoint(line.points.at(begin));
            else
                painter->drawPolyline(line.points.constData() + begin, end - begin);
        }
    }
    painter->restore();
}

int ChartTraces::seriesAt(const QPointF &pos) const
{
    if (!m_plot.contains(pos))
        return -1;
    const qreal reach = HoverReach * HoverReach;
    Polyline line;
    // Walked from the last series down, so where lines overlap the one painted on top wins.
    for (int i = m_view->seriesCount - 1; i >= 0; --i) {
        if (!m_view->isSeriesShown(i) || !mapSeries(i, line))
            continue;
        for (int k = 0; k < line.starts.size(); ++k) {
            const int begin = line.starts.at(k);
            const int end = k + 1 < line.starts.size() ? line.starts.at(k + 1) : line.points.size();
            // A lone point is tested as a zero-length segment.
            if (end - begin == 1 && squaredDistance(pos, line.points.at(begin), line.points.at(begin)) <= reach)
                return i;
            for (int j = begin + 1; j < end; ++j) {
                const QPointF &a = line.points.at(j - 1);
                const QPointF &b = line.points.at(j);
                // Cheap rejection before the exact distance.
                if ((a.x() < pos.x() - HoverReach && b.x() < pos.x() - HoverReach) ||
                    (a.x() > pos.x() + HoverReach && b.x() > pos.x() + HoverReach))
                    continue;
                if (squaredDistance(pos, a, b) <= reach)
                    return i;
            }
        }
    }
    return -1;
}

QPointF ChartTraces::valueAt(int index, const QPointF &pos) const
{
    QValueAxis *axis = m_view->axisOf(index);
    if (!axis || !m_view->timeAxis || m_plot.width() <= 0 || m_plot.height() <= 0)
        return QPointF();
    const double from = double(m_view->timeAxis->min().toMSecsSinceEpoch());
    const double to = double(m_view->timeAxis->max().toMSecsSinceEpoch());
    // The inverse of mapSeries: x goes back to milliseconds since the epoch and y back to axis
    // units.
    const double x = from + (pos.x() - m_plot.left()) * (to - from) / m_plot.width();
    const double y = axis->min() + (m_plot.bottom() - pos.y()) * (axis->max() - axis->min()) / m_plot.height();
    return QPointF(x, y);
}

void ChartTraces::setHovered(int index, const QPointF &pos)
{
    // Moving along the same line sends no notification.
    if (index == m_hovered)
        return;
    const int previous = m_hovered;
    m_hovered = index;
    // The previous index is checked against the current series count and the series' existence
    // before it is notified.
    if (previous >= 0 && previous < m_view->seriesCount && m_view->seriesAt(previous))
        m_view->seriesAt(previous)->notifyHovered(valueAt(previous, pos), false);
    if (index >= 0)
        m_view->seriesAt(index)->notifyHovered(valueAt(index, pos), true);
}

void ChartTraces::forgetHover()
{
    // Clears the index without notifying any series, so the next hover counts as a change.
    m_hovered = -1;
}

void ChartTraces::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(seriesAt(event->pos()), event->pos());
}

void ChartTraces::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(-1, event->pos());
}
