/*
 * A line series that adds its own number to every hover it reports.
 */
#include "nlineseries.h"

nLineSeries::nLineSeries(QObject *parent) : QtCharts::QLineSeries(parent) {}

void nLineSeries::setIndex(int i)
{
    index = i;
    // UniqueConnection keeps repeated setIndex calls from forwarding one hover several times.
    connect(this, &QtCharts::QXYSeries::hovered, this, &nLineSeries::tooltip, Qt::UniqueConnection);
}

void nLineSeries::notifyHovered(QPointF point, bool state)
{
    emit QtCharts::QXYSeries::hovered(point, state);
}

void nLineSeries::tooltip(QPointF point, bool state)
{
    emit hovered(index, point, state);
}
