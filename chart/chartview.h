#pragma once

#include "chartsamples.h"
#include "chartstats.h"
#include "charttraces.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QValueAxis>

#include <vector>

class QLabel;
class ChartTaggingLine;
class nLineSeries;

// The trend chart of the live project view and of the report page: a date-time
// axis, a left and a right value axis, up to MaxSeries series, a hover label,
// middle-button panning, wheel zoom, rubber-band zoom, range restore by right
// click or double click, and up to MaxTagLines marker lines.
//
// Every sample stays in numeric arrays (ChartSamples); the chart draws, per
// pixel column of the visible time range, the smallest and largest value of
// each series, so that the picture equals the line through every sample at any
// zoom. The drawing is redone when the time range or the plot's width changes.
class ChartView : public QtCharts::QChartView, private ChartTraceSource
{
    Q_OBJECT

public:
    static constexpr int MaxSeries = 300;
    static constexpr int LiveWindow = 1200;
    static constexpr int MaxTagLines = 6;
    static constexpr int ReportTimeTicks = 24;

    explicit ChartView(QWidget *parent = nullptr);
    ~ChartView() override;

    // Live set-up, once: one series per name, fed by appendPoint.
    void setupLiveChart(QStringList names, QString leftUnit, QString rightUnit, QList<bool> onLeftAxis, int decimals);
    // Report set-up, once right after construction; timeTicks is the number of
    // ticks of the time axis (the lite edition's report chart uses 15).
    void initReportChart(int decimals, int timeTicks = ReportTimeTicks);
    // The series of one viewed project (frees the previous project's series).
    void setupReportSeries(QString title, QStringList names, QString leftUnit, QString rightUnit,
                           QList<bool> onLeftAxis);
    void initAxes(QString leftUnit, QString rightUnit);
    void makeRandomColors(int count);
    void createTooltipLabel();

    // Live feeding. One value per series in series order; a value that is not
    // a finite number leaves a gap and changes no figure or range. Missing
    // values count as gaps, extra ones are ignored.
    void appendPoint(QDateTime time, QList<double> values);
    void initRanges(QDateTime time, QList<double> values);
    void setAutoRefresh(bool scrollX, bool scaleY);

    // Report feeding. All samples of series `index` (0 to the series count - 1;
    // other indices are ignored): x is the time in milliseconds since the epoch,
    // y the value.
    void setSeriesPoints(int index, QList<QPointF> points);
    // The same from numeric arrays, without copying them: the chart keeps
    // implicitly shared references, so one time array can serve every series of
    // a project. NaN marks a value that is not a number.
    void setSeriesPoints(int index, QVector<qint64> times, QVector<double> values);
    // The same with the samples already made up (on a worker, their block
    // summary built there): handing them over costs nothing here.
    void setSeriesSamples(int index, ChartSamples samples);
    void setSeriesStats(QList<ChartStats> stats);
    // Lays the chart out now (axes, legend, plot area) rather than at the
    // next turn of the event loop, so that the first paint after new series
    // and ranges already has its final plot width: a long series is then
    // decimated once, not for a passing width and again.
    void settleLayout();
    void setYRanges(double leftMin, double leftMax, double rightMin, double rightMax);
    void setTimeRange(QDateTime from, QDateTime to);
    QList<bool> leftAxisFlags() const;

    void showSeries(int index);
    void hideSeries(int index);
    void clearSeries();
    void seriesColor(int index, QColor &color);

    bool addTagLine(QDateTime time, QString text);
    void clearTagLines();

    // Read access.
    struct StoredRanges {
        QDateTime timeMin, timeMax;
        double leftMin, leftMax, rightMin, rightMax;
    };
    StoredRanges storedRanges() const;
    int numberOfSeries() const { return seriesCount; }
    nLineSeries *seriesAt(int index) const;
    bool isSeriesShown(int index) const;
    bool isOnLeftAxis(int index) const;
    const ChartSamples &samplesOf(int index) const;
    QList<ChartStats> seriesStats() const { return stats; }
    QList<QColor> seriesColors() const { return colors; }
    QVector<qint64> liveTimestamps() const { return timestamps; }
    QList<ChartTaggingLine *> tagLineList() const { return tagLines; }
    QtCharts::QDateTimeAxis *timeAxisItem() const { return timeAxis; }
    QtCharts::QValueAxis *leftAxisItem() const { return leftAxis; }
    QtCharts::QValueAxis *rightAxisItem() const { return rightAxis; }
    QLabel *hoverLabel() const { return tooltipLabel; }
    // Pixel columns the visible time range is decimated onto.
    int plotColumns() const;
    // The samples drawn for series `index` in the visible range (decimated).
    const ChartDecimation &drawnSamples(int index);

public slots:
    void tooltip(int Number, QPointF point, bool state);
    void tooltip1(int Number, QPointF point, bool state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The report chart's upright time labels in a size that fits the room
    // the chart gives its time axis at the view's height.
    void fitTimeLabels();

    // What the traces draw (ChartTraceSource).
    int traceCount() const override { return seriesCount; }
    bool visibleTimeRange(qint64 &from, qint64 &to) const override;
    int traceColumns() const override { return plotColumns(); }
    bool isTraceShown(int index) const override { return isSeriesShown(index); }
    bool traceAxisRange(int index, double &min, double &max) const override;
    QColor traceColor(int index) const override;
    const ChartSamples &traceSamples(int index) const override { return series[std::size_t(index)].samples; }
    const ChartDecimation &traceDecimation(int index, qint64 from, qint64 to, int columns) override
    {
        return decimationOf(index, from, to, columns);
    }
    void traceHovered(int index, const QPointF &value, bool entered) override;

    // One series slot: the chart's series object, its samples and the
    // decimation last computed for drawing.
    struct Slot {
        nLineSeries *series = nullptr;
        ChartSamples samples;
        ChartDecimation drawn;
        quint64 drawnVersion = ~quint64(0);
        qint64 drawnFrom = 0, drawnTo = 0;
        int drawnColumns = 0;
    };

    // The decimation of series `index` for a time range and column count
    // (cached per slot; distinct slots may be brought up to date on
    // different threads at once).
    const ChartDecimation &decimationOf(int index, qint64 from, qint64 to, int columns);
    void createSeries(const QStringList &names, bool live);
    void attachToAxes(int index);
    void restoreRanges();
    void placeTooltip(bool state, const QString &text);
    void redraw();
    QtCharts::QValueAxis *axisOf(int index) const;

    QList<ChartTaggingLine *> tagLines;
    bool autoScrollX = true;
    bool autoScaleY = true;
    int decimals = 2;
    bool panning = false;
    QPoint lastMousePos;
    QPointer<QtCharts::QValueAxis> leftAxis;
    QPointer<QtCharts::QValueAxis> rightAxis;
    QPointer<QtCharts::QDateTimeAxis> timeAxis;
    bool reportChart = false;  // set up by initReportChart: the time labels fit its height
    QFont reportLabelsFont;    // the time labels' own font, the largest they are drawn in
    std::vector<Slot> series;
    int seriesCount = 0;
    double leftMin = 20, leftMax = 100;
    double rightMin = 20, rightMax = 100;
    QDateTime timeMin;
    QDateTime timeMax;
    QVector<qint64> timestamps;
    QList<QColor> colors;
    QList<bool> visible;
    QList<bool> onLeftAxis;
    QList<ChartStats> stats;
    QLabel *tooltipLabel = nullptr;
    ChartTraces *traces = nullptr;
};
