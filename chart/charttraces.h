#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QVector>

class ChartView;
class QPainter;

// Draws the series of a ChartView inside the plot area: per series the
// decimated samples of the visible time range as lines, broken at gaps. Many
// long series are decimated and drawn on several threads, each drawing a run of
// consecutive series into its own layer; the layers are laid over each other
// in series order. It also tells a series when the pointer enters or leaves
// its line.
class ChartTraces : public QGraphicsObject
{
    Q_OBJECT

public:
    ChartTraces(ChartView *view, QGraphicsItem *parent);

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

    ChartView *m_view;
    QRectF m_plot;
    int m_hovered = -1;
};
