#pragma once

#include <QColor>
#include <QDateTime>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <array>

class QGraphicsLineItem;
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>

// One marker on a trend chart: a vertical line at a date-time across the plot
// with a short remark written vertically, one character under the other, just
// left of the line. Works on any chart view whose chart has a date-time axis as
// its first horizontal axis; the owner (ChartView) deletes it.
class ChartTaggingLine : public QObject
{
    Q_OBJECT

public:
    // The chart must have its axes already. The marker starts hidden.
    explicit ChartTaggingLine(QtCharts::QChartView *view);
    ~ChartTaggingLine() override;

    // Sets remark and time and shows the marker when its time is in range.
    // False without a view or with an empty remark (the marker stays hidden).
    bool setTag(QString text, QDateTime time);
    // Places the marker for the current time range and plot area, or hides it
    // when its time is out of range.
    void updatePosition();

    QString tagText() const { return text; }
    QDateTime tagTime() const { return time; }
    QColor lineColor() const;
    QLabel *tagLabel() const { return label; }
    QGraphicsLineItem *lineItem() const;
    bool isShown() const;

    // In range: less than one second before the time axis' minimum up to less
    // than one second after its maximum.
    static bool inRange(qint64 time, qint64 axisMin, qint64 axisMax);

public slots:
    void RangeChangedY(double, double);
    void plotAreaChanged(QRectF plotArea);

private:
    void hideMarker();

    std::array<QColor, 10> palette;
    QString text;
    QDateTime time;
    QPointer<QLabel> label;
    QGraphicsLineItem *line = nullptr;
    QPointer<QtCharts::QAbstractAxis> valueAxis;
    QPointer<QtCharts::QChartView> view;
    QPointer<QtCharts::QDateTimeAxis> timeAxis;
    QPointer<QtCharts::QChart> chart;
};
