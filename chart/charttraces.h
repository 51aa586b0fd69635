#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QVector>

#include <vector>

class ChartSamples;
struct ChartDecimation;
class QPainter;

// What the traces read of the chart they draw in (the chart view implements
// it): the visible time range and the pixel columns it is decimated onto, and
// per series whether it is shown, its value axis' range, colour, samples and
// their decimation. Decimations of distinct series may be asked for on
// several threads at once.
class ChartTraceSource
{
public:
    virtual int traceCount() const = 0;
    // The visible time range in milliseconds since the epoch; false without a time axis.
    virtual bool visibleTimeRange(qint64 &from, qint64 &to) const = 0;
    virtual int traceColumns() const = 0;
    virtual bool isTraceShown(int index) const = 0;
    // The range of the value axis series `index` is drawn against; false without one.
    virtual bool traceAxisRange(int index, double &min, double &max) const = 0;
    virtual QColor traceColor(int index) const = 0;
    virtual const ChartSamples &traceSamples(int index) const = 0;
    virtual const ChartDecimation &traceDecimation(int index, qint64 from, qint64 to, int columns) = 0;
    // The pointer entered (or left) the line of series `index` at this value.
    virtual void traceHovered(int index, const QPointF &value, bool entered) = 0;

protected:
    ~ChartTraceSource() = default;
};

// Draws the series of a chart inside the plot area: per series the
// decimated samples of the visible time range as lines, broken at gaps. Many
// long series are decimated and drawn on several threads, each drawing a run of
// consecutive series into its own layer; the layers are laid over each other
// in series order. It also tells a series when the pointer enters or leaves
// its line.
class ChartTraces : public QGraphicsObject
{
    Q_OBJECT

public:
    ChartTraces(ChartTraceSource *source, QGraphicsItem *parent);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The plot area moved or changed its size.
    void plotAreaChanged(const QRectF &plotArea);
    // Series under a point of the chart (the last drawn wins), or -1.
    int seriesAt(const QPointF &chartPos) const;
    int hoveredSeries() const { return m_hovered; }
    // The series whose line the pointer is on was removed or replaced.
    void forgetHover();

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    // What drawing one series needs, taken on the GUI thread.
    struct Trace {
        int index = -1;
        QColor color;
        double yMin = 0, yMax = 0;
    };
    struct Frame {
        QRectF plot;
        qint64 from = 0, to = 0;
        int columns = 0;
    };
    struct Polyline {
        QVector<QPointF> points;
        QVector<int> starts;
    };
    bool frame(Frame &f) const;
    bool traceOf(int index, Trace &t) const;
    void mapTrace(const Frame &f, const Trace &t, Polyline &out) const;
    void drawTrace(QPainter *painter, const Frame &f, const Trace &t) const;
    QPointF valueAt(int index, const QPointF &chartPos) const;
    void setHovered(int index, const QPointF &chartPos);

    ChartTraceSource *m_source;
    QRectF m_plot;
    int m_hovered = -1;
    // The layers of a parallel paint, kept from one paint to the next: a
    // fresh image of the plot's size per layer and paint costs more in new
    // pages than drawing into it.
    std::vector<QImage> m_layers;
};
