#pragma once

#include <QGraphicsObject>
#include <QVector>

class ChartView;

// Draws the series of a ChartView inside the plot area: per series the
// decimated samples of the visible time range as polylines, broken at gaps.
// It also tells a series when the pointer enters or leaves its line.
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
    struct Polyline {
        QVector<QPointF> points;
        QVector<int> starts;
    };
    bool mapSeries(int index, Polyline &out) const;
    QPointF valueAt(int index, const QPointF &chartPos) const;
    void setHovered(int index, const QPointF &chartPos);

    ChartView *m_view;
    QRectF m_plot;
    int m_hovered = -1;
};
