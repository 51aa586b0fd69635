/*
 * Draws every shown series of a ChartTraceSource inside the chart's plot area as one graphics
 * item, and finds the series under the pointer. The plot rectangle arrives through
 * plotAreaChanged; until then the bounding rectangle is empty and nothing is painted or hit. paint
 * takes the time range and column count from the source, keeps the series that are shown and have
 * a usable value range, maps each series' decimated samples to pixels and strokes them. With many
 * samples it splits the series into layers drawn on worker threads into reused images, which are
 * then composited in order. Hover moves run the same mapping to pick the topmost line near the
 * pointer and report leaving and entering series back to the source.
 */
#include "charttraces.h"

#include "chartsamples.h"

#include <QGraphicsSceneHoverEvent>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <future>
#include <vector>

namespace {
// The series' own items stack at 4, the legend at 5.
constexpr qreal TracesZ = 4;
// Distance in pixels within which the pointer counts as on a line.
constexpr qreal HoverReach = 3;
constexpr int PenWidth = 2;
// Below this many samples in view the series are drawn on the GUI thread alone.
constexpr qint64 ParallelSamples = 20000;
// Upper bound on parallel layers; paint uses the smallest of this, the ideal thread count and the
// number of drawn series.
constexpr int MaxLayers = 8;

// Squared distance from p to segment ab: p is projected onto the line, and t is clamped to [0, 1]
// so the nearest point stays on the segment. When a equals b, t is 0 and the result is the
// distance to a. Example: p (1,1), a (0,0), b (2,0) gives t 0.5, nearest point (1,0), result 1.
qreal squaredDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const qreal len = QPointF::dotProduct(ab, ab);
    qreal t = len > 0 ? QPointF::dotProduct(p - a, ab) / len : 0;
    t = qBound<qreal>(0, t, 1);
    const QPointF d = p - (a + t * ab);
    return QPointF::dotProduct(d, d);
}
} // namespace

// m_source is dereferenced without a check everywhere, so it must be non-null and outlive the
// item.
ChartTraces::ChartTraces(ChartTraceSource *source, QGraphicsItem *parent) : QGraphicsObject(parent), m_source(source)
{
    setZValue(TracesZ);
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
    // Must come before m_plot changes, because boundingRect returns m_plot and the scene must
    // learn the old bounds first.
    prepareGeometryChange();
    m_plot = plotArea;
    update();
}

bool ChartTraces::frame(Frame &f) const
{
    // f.from and f.to may already be written when this returns false.
    if (!m_source->visibleTimeRange(f.from, f.to) || m_plot.width() <= 0 || m_plot.height() <= 0)
        return false;
    f.plot = m_plot;
    f.columns = m_source->traceColumns();
    return f.to > f.from;
}

bool ChartTraces::traceOf(int index, Trace &t) const
{
    // The negated comparison also rejects a NaN range. An equal yMin and yMax would make mapTrace
    // divide by zero.
    if (!m_source->isTraceShown(index) || !m_source->traceAxisRange(index, t.yMin, t.yMax) || !(t.yMax > t.yMin))
        return false;
    t.index = index;
    t.color = m_source->traceColor(index);
    return true;
}

// x grows linearly with time from the plot's left edge, and y is measured up from the bottom.
// Example: left 10, width 100, range 0..1000 ms, a sample at 500 lands at x 60. Points are
// index-aligned with d.indices, so the segment starts are copied unchanged.
void ChartTraces::mapTrace(const Frame &f, const Trace &tr, Polyline &out) const
{
    const ChartDecimation &d = m_source->traceDecimation(tr.index, f.from, f.to, f.columns);
    const ChartSamples &s = m_source->traceSamples(tr.index);
    const qint64 *t = s.times().constData();
    const double *v = s.values().constData();
    const double sx = f.plot.width() / double(f.to - f.from);
    const double sy = f.plot.height() / (tr.yMax - tr.yMin);
    const double left = f.plot.left();
    const double bottom = f.plot.bottom();
    out.points.resize(d.indices.size());
    QPointF *p = out.points.data();
    for (const int i : d.indices)
        *p++ = QPointF(left + double(t[i] - f.from) * sx, bottom - (v[i] - tr.yMin) * sy);
    out.starts = d.starts;
}

void ChartTraces::drawTrace(QPainter *painter, const Frame &f, const Trace &tr) const
{
    Polyline line;
    mapTrace(f, tr, line);
    // Separate lines with square caps instead of polylines: the caps close the
    // joints, and the raster engine draws such lines without building a stroke
    // outline (several times faster for thousands of segments).
    QVector<QLineF> lines;
    QVector<QPointF> dots;
    lines.reserve(line.points.size());
    for (int k = 0; k < line.starts.size(); ++k) {
        const int begin = line.starts.at(k);
        const int end = k + 1 < line.starts.size() ? line.starts.at(k + 1) : line.points.size();
        // A segment with one sample has no line, so it is drawn as a point.
        if (end - begin == 1)
            dots.append(line.points.at(begin));
        for (int j = begin + 1; j < end; ++j)
            lines.append(QLineF(line.points.at(j - 1), line.points.at(j)));
    }
    painter->setPen(QPen(tr.color, PenWidth, Qt::SolidLine, Qt::SquareCap));
    painter->drawLines(lines);
    if (!dots.isEmpty())
        painter->drawPoints(dots.constData(), dots.size());
}

void ChartTraces::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    Frame f;
    if (!frame(f))
        return;
    std::vector<Trace> traces;
    // Sums the full size of each drawn series, which is then compared with ParallelSamples.
    qint64 samples = 0;
    for (int i = 0; i < m_source->traceCount(); ++i) {
        Trace t;
        if (traceOf(i, t)) {
            traces.push_back(t);
            samples += m_source->traceSamples(i).size();
        }
    }
    if (traces.empty())
        return;
    painter->save();
    // The clip keeps the kept samples just before and after the range from drawing outside the
    // plot.
    painter->setClipRect(f.plot);

    const int layers = std::min({QThread::idealThreadCount(), int(traces.size()), MaxLayers});
    if (samples < ParallelSamples || layers < 2) {
        for (const Trace &t : traces)
            drawTrace(painter, f, t);
        painter->restore();
        return;
    }

    // Runs of consecutive series, one layer each, drawn at once; each thread
    // touches only its own series' slots and its own image.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Size in device pixels, at least 1×1 so the image is valid.
    const QSize pixels = (f.plot.size() * ratio).toSize().expandedTo(QSize(1, 1));
    const QPainter::RenderHints hints = painter->renderHints();
    // The vector only grows, and it does so before any thread starts, so no reallocation happens
    // while workers hold references to its elements.
    if (m_layers.size() < std::size_t(layers))
        m_layers.resize(std::size_t(layers));
    const auto drawLayer = [&](int l) {
        // Consecutive runs keep the stacking order. Example: 10 series on 3 layers give 0–3, 3–6
        // and 6–10.
        const std::size_t first = traces.size() * std::size_t(l) / std::size_t(layers);
        const std::size_t last = traces.size() * std::size_t(l + 1) / std::size_t(layers);
        QImage &image = m_layers[std::size_t(l)];
        // An image is allocated again only when the size or pixel ratio changes; otherwise it is
        // cleared and reused.
        if (image.size() != pixels || image.devicePixelRatio() != ratio) {
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
        }
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHints(hints);
        // Maps the plot's top-left to the image origin, matching drawImage at f.plot.topLeft
        // below.
        p.translate(-f.plot.topLeft());
        for (std::size_t i = first; i < last; ++i)
            drawTrace(&p, f, traces[i]);
    };
    // The painting thread draws the first layer itself instead of waiting idle.
    std::vector<std::future<void>> work;
    for (int l = 1; l < layers; ++l)
        work.push_back(std::async(std::launch::async, drawLayer, l));
    drawLayer(0);
    // get blocks until each worker is done and rethrows any exception from it.
    for (auto &w : work)
        w.get();
    // Layers are composited first to last, so later series cover earlier ones as in the
    // single-thread path.
    for (int l = 0; l < layers; ++l)
        painter->drawImage(f.plot.topLeft(), m_layers[std::size_t(l)]);
    painter->restore();
}

// Searches from the last series, which is painted on top, and returns the first one within
// HoverReach pixels. Returns -1 outside the plot or when no line is near.
int ChartTraces::seriesAt(const QPointF &pos) const
{
    Frame f;
    if (!m_plot.contains(pos) || !frame(f))
        return -1;
    const qreal reach = HoverReach * HoverReach;
    Polyline line;
    for (int i = m_source->traceCount() - 1; i >= 0; --i) {
        Trace t;
        if (!traceOf(i, t))
            continue;
        mapTrace(f, t, line);
        for (int k = 0; k < line.starts.size(); ++k) {
            const int begin = line.starts.at(k);
            const int end = k + 1 < line.starts.size() ? line.starts.at(k + 1) : line.points.size();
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

// Inverse of mapTrace's mapping: the time in ms as a double and the series' value at pos. Returns
// a null point when a range is missing or the plot is empty.
QPointF ChartTraces::valueAt(int index, const QPointF &pos) const
{
    double yMin = 0, yMax = 0;
    qint64 from = 0, to = 0;
    if (!m_source->traceAxisRange(index, yMin, yMax) || !m_source->visibleTimeRange(from, to) || m_plot.width() <= 0 ||
        m_plot.height() <= 0)
        return QPointF();
    const double x = double(from) + (pos.x() - m_plot.left()) * double(to - from) / m_plot.width();
    const double y = yMin + (m_plot.bottom() - pos.y()) * (yMax - yMin) / m_plot.height();
    return QPointF(x, y);
}

void ChartTraces::setHovered(int index, const QPointF &pos)
{
    if (index == m_hovered)
        return;
    const int previous = m_hovered;
    m_hovered = index;
    // The bound check skips notifying a previous index that the source no longer has.
    if (previous >= 0 && previous < m_source->traceCount())
        m_source->traceHovered(previous, valueAt(previous, pos), false);
    if (index >= 0)
        m_source->traceHovered(index, valueAt(index, pos), true);
}

// Clears the hover without notifying the source, so the next move reports entering even the same
// series.
void ChartTraces::forgetHover()
{
    m_hovered = -1;
}

void ChartTraces::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setHovered(seriesAt(event->pos()), event->pos());
}

void ChartTraces::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    // -1 makes setHovered send the leave notice for the hovered series.
    setHovered(-1, event->pos());
}
