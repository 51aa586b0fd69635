#pragma once

#include <QtCharts/QLineSeries>

// One series of a ChartView. It carries the series' name, pen and axes for the
// chart and its legend; the chart draws the line itself from the series'
// samples (ChartView), so the series holds no points of its own.
class nLineSeries : public QtCharts::QLineSeries
{
    Q_OBJECT

public:
    explicit nLineSeries(QObject *parent = nullptr);

    // Stores the series number and forwards the series' hover signal as
    // hovered(index, point, state).
    void setIndex(int index);
    int seriesIndex() const { return index; }

    // The pointer entered (state true) or left (false) the drawn line; point is
    // the pointer's position in the series' axis values.
    void notifyHovered(QPointF point, bool state);

signals:
    void hovered(int Number, QPointF point, bool state);

public slots:
    void tooltip(QPointF point, bool state);

private:
    int index = 0;
};
