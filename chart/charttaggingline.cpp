#include "charttaggingline.h"

#include "chartrandom.h"

#include <QGraphicsLineItem>
#include <QLabel>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
// Above the series, below the legend.
constexpr qreal MarkerZ = 4.5;
} // namespace

ChartTaggingLine::ChartTaggingLine(QChartView *v)
    : palette{QColor(255, 0, 0), QColor(0, 0, 0), QColor(0, 0, 128), QColor(0, 191, 255), QColor(0, 100, 0),
              QColor(0, 255, 0), QColor(255, 255, 0), QColor(148, 0, 211), QColor(255, 130, 71), QColor(46, 139, 87)},
      time(QDateTime::currentDateTime()), view(v)
{
    if (!view)
        return;
    chart = view->chart();
    if (chart) {
        const QList<QAbstractAxis *> vertical = chart->axes(Qt::Vertical);
        const QList<QAbstractAxis *> horizontal = chart->axes(Qt::Horizontal);
        if (!vertical.isEmpty())
            valueAxis = vertical.first();
        if (!horizontal.isEmpty())
            timeAxis = qobject_cast<QDateTimeAxis *>(horizontal.first());
    }

    label = new QLabel(view);
    label->setStyleSheet(QStringLiteral(
        "QLabel{color:#1564FF; font-size:11px;background:transparent;  background-color:rgba(0, 0, 0, 0);}"));
    label->setMargin(0);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->hide();

    if (chart) {
        line = new QGraphicsLineItem(chart);
        line->setPen(QPen(palette[std::size_t(ChartRandom::next() % 10)], 2));
        line->setLine(0, 0, 0, 0);
        line->setZValue(MarkerZ);
        line->hide();
    }
}

ChartTaggingLine::~ChartTaggingLine()
{
    if (chart)
        delete line;
    delete label.data();
}

QColor ChartTaggingLine::lineColor() const
{
    return line ? line->pen().color() : QColor();
}

QGraphicsLineItem *ChartTaggingLine::lineItem() const
{
    return chart ? line : nullptr;
}

bool ChartTaggingLine::isShown() const
{
    return chart && line && line->isVisible() && label && label->isVisible();
}

bool ChartTaggingLine::setTag(QString t, QDateTime when)
{
    if (!view)
        return false;
    text = t;
    time = when;
    if (text.isEmpty())
        return false;

    // One character per line; a character outside the basic plane stays whole.
    QStringList characters;
    for (const uint code : text.toUcs4())
        characters << QString::fromUcs4(&code, 1);
    if (label)
        label->setText(characters.join(QLatin1Char('\n')));

    if (auto *values = qobject_cast<QValueAxis *>(valueAxis.data()))
        connect(values, &QValueAxis::rangeChanged, this, &ChartTaggingLine::RangeChangedY, Qt::UniqueConnection);
    if (chart)
        connect(chart.data(), &QChart::plotAreaChanged, this, &ChartTaggingLine::plotAreaChanged,
                Qt::UniqueConnection);
    // A pan or zoom of the time axis alone moves the marker as well.
    if (timeAxis)
        connect(timeAxis.data(), &QDateTimeAxis::rangeChanged, this, &ChartTaggingLine::updatePosition,
                Qt::UniqueConnection);
    updatePosition();
    return true;
}

bool ChartTaggingLine::inRange(qint64 t, qint64 axisMin, qint64 axisMax)
{
    return axisMin - 1000 < t && t < axisMax + 1000;
}

void ChartTaggingLine::hideMarker()
{
    if (label)
        label->hide();
    if (chart && line)
        line->hide();
}

void ChartTaggingLine::updatePosition()
{
    if (!view || !chart || !line || !label || !timeAxis || text.isEmpty()) {
        hideMarker();
        return;
    }
    const qint64 t = time.toMSecsSinceEpoch();
    const qint64 axisMin = timeAxis->min().toMSecsSinceEpoch();
    const qint64 axisMax = timeAxis->max().toMSecsSinceEpoch();
    if (axisMax <= axisMin || !inRange(t, axisMin, axisMax)) {
        hideMarker();
        return;
    }
    // The line's x follows from the time axis and the plot area alone, its ends
    // are the plot's top and bottom: right whichever axis the series use and
    // whether any series is shown at all.
    const QRectF plot = chart->plotArea();
    const qreal x = plot.left() + double(t - axisMin) * plot.width() / double(axisMax - axisMin);
    const QPointF top(x, plot.top());
    const QPointF bottom(x, plot.bottom());

    // A chart view shows its chart's scene from the viewport's origin (the
    // scene rectangle is the chart's geometry), so scene positions are viewport
    // positions. The view's own transform is not used: while the view is being
    // resized the plot area changes before the view catches up with it.
    const QPointF topInView = chart->mapToScene(top) + QPointF(view->viewport()->pos());
    const int characters = text.toUcs4().size();
    label->setGeometry(int(topInView.x() - 20), int(topInView.y()), 15, 14 * characters);
    label->show();
    label->raise();
    line->setLine(QLineF(bottom, top));
    line->show();
}

void ChartTaggingLine::RangeChangedY(double, double)
{
    updatePosition();
}

void ChartTaggingLine::plotAreaChanged(QRectF)
{
    updatePosition();
}
