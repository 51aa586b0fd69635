// The report chart with long recordings.
//
//   bench_chart                  the standard set: 1,000,000 x 40, 10,000,000 x 4,
//                                and the growth with the sample count (each in
//                                its own process)
//   bench_chart N C [W H]        one run: N samples x C channels, chart W x H
//                                (default 1600 x 900)
//   bench_chart --live C         the live set-up with C series and a full window:
//                                one appended sample and its repaint
//   bench_chart --screenshot DIR the report set-up of a three-day project with
//                                two axes, three marker lines and a gap, saved as
//                                DIR/chart-report.png, DIR/chart-zoomed.png and
//                                DIR/chart-hover.png (run it under xvfb-run with
//                                QT_QPA_PLATFORM=xcb to see the X11 rendering)
//
// One run: the samples' arrays are built first (1 s apart, random walks with a
// few non-numbers); then, timed, the report set-up as the report page makes it
// (set-up, one setSeriesPoints per channel from the numeric arrays, time range,
// value ranges, figures) and the first paint of the whole chart; then ten wheel
// steps zooming in at the plot's centre and ten pan steps, each with its
// repaint. Memory: resident set size after the arrays, and what the chart adds
// to it (at the end and at the peak). Runs offscreen unless QT_QPA_PLATFORM
// says otherwise.
#include "chart/charttaggingline.h"
#include "chart/chartview.h"
#include "bench/benchsupport.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QWheelEvent>
#include <QtCharts/QChart>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Bench::statusMb; // resident and peak resident set size in MB

QTextStream out(stdout);
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

QPoint plotPoint(ChartView &view, qreal fx, qreal fy)
{
    const QRectF plot = view.chart()->plotArea();
    return view.mapFromScene(
        view.chart()->mapToScene(QPointF(plot.left() + fx * plot.width(), plot.top() + fy * plot.height())));
}

void wheelStep(ChartView &view, const QPoint &at, int delta)
{
    QWheelEvent wheel(QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
}

struct Project {
    QVector<qint64> times;
    QVector<QVector<double>> values;
    QList<ChartStats> stats;
};

// Figures and ranges over the numbers only, as the report page computes them.
void addStats(Project &p)
{
    for (const QVector<double> &v : qAsConst(p.values)) {
        ChartStats s{std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0, 0};
        int numbers = 0;
        for (const double x : v) {
            if (!std::isfinite(x))
                continue;
            s.min = std::min(s.min, x);
            s.max = std::max(s.max, x);
            s.sum += x;
            ++numbers;
        }
        s.average = numbers ? s.sum / numbers : 0;
        p.stats.append(s);
    }
}

int runOne(int n, int channels, int width, int height)
{
    // The samples' own arrays, as the report page's reader hands them over.
    Project project;
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    project.times.resize(n);
    for (int i = 0; i < n; ++i)
        project.times[i] = start + qint64(i) * 1000;
    project.values.resize(channels);
    QRandomGenerator rng(42);
    for (int c = 0; c < channels; ++c) {
        QVector<double> &v = project.values[c];
        v.resize(n);
        double x = 20 + c;
        for (int i = 0; i < n; ++i) {
            x += rng.generateDouble() - 0.5;
            v[i] = x;
        }
        for (int g = 0; g < 20; ++g)  // a few readings that are no number
            v[int(rng.bounded(n))] = NaN;
    }
    addStats(project);
    const double arraysRss = statusMb("VmRSS:");
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const ChartStats &s : qAsConst(project.stats)) {
        lo = std::min(lo, s.min);
        hi = std::max(hi, s.max);
    }

    ChartView view;
    view.resize(width, height);
    view.show();
    QApplication::processEvents();

    QStringList names;
    QList<bool> onLeft;
    for (int c = 0; c < channels; ++c) {
        names << QStringLiteral("1-%1").arg(101 + c);
        onLeft << true;
    }

    QElapsedTimer timer;
    timer.start();
    view.initReportChart(2);
    view.clearSeries();
    view.setupReportSeries(QStringLiteral("bench"), names, QStringLiteral("℃"), QString(), onLeft);
    for (int c = 0; c < channels; ++c)
        view.setSeriesPoints(c, project.times, project.values.at(c));
    view.setTimeRange(QDateTime::fromMSecsSinceEpoch(project.times.constFirst()),
                      QDateTime::fromMSecsSinceEpoch(project.times.constLast()));
    view.setYRanges(lo - 1, hi + 1, -1, 1);
    view.setSeriesStats(project.stats);
    const double setupMs = ms(timer);
    QApplication::processEvents();
    QPixmap first = view.grab();
    const double firstPaintMs = ms(timer);
    const double afterRss = statusMb("VmRSS:");

    const QPoint centre = plotPoint(view, 0.5, 0.5);
    QVector<double> zoomSteps, panSteps;
    for (int step = 0; step < 10; ++step) {
        timer.restart();
        wheelStep(view, centre, 120);
        QApplication::processEvents();
        QPixmap p = view.grab();
        zoomSteps << ms(timer);
    }
    for (int step = 0; step < 10; ++step) {
        timer.restart();
        view.chart()->scroll(-40, 0);
        QApplication::processEvents();
        QPixmap p = view.grab();
        panSteps << ms(timer);
    }
    // The decimation's share of a step: every series over the whole range on
    // this thread alone (the repaint spreads it over the cores).
    view.setTimeRange(QDateTime::fromMSecsSinceEpoch(project.times.constFirst()),
                      QDateTime::fromMSecsSinceEpoch(project.times.constLast() - 1000));
    timer.restart();
    for (int c = 0; c < channels; ++c)
        view.drawnSamples(c);
    const double decimateMs = ms(timer);
    const double peakRss = statusMb("VmHWM:");

    out << QString::asprintf("%9d x %2d  plot %4.0f px | set-up %6.1f ms, with first paint %6.1f ms | "
                             "zoom step median %5.1f max %5.1f ms | pan step median %5.1f ms | "
                             "decimation of all, one thread %6.1f ms | arrays %6.1f MB, chart +%5.1f MB "
                             "(peak +%5.1f MB)\n",
                             n, channels, view.chart()->plotArea().width(), setupMs, firstPaintMs, median(zoomSteps),
                             *std::max_element(zoomSteps.cbegin(), zoomSteps.cend()), median(panSteps), decimateMs,
                             arraysRss, afterRss - arraysRss, peakRss - arraysRss);
    out.flush();
    return 0;
}

// A three-day project at 1 s: two temperatures on the left axis, two humidities
// on the right; one temperature probe gives no number for 40 minutes.
int screenshots(const QString &dir)
{
    QDir().mkpath(dir);
    const int n = 3 * 24 * 3600;
    Project p;
    const QDateTime start(QDate(2026, 3, 2), QTime(8, 0));
    p.times.resize(n);
    for (int i = 0; i < n; ++i)
        p.times[i] = start.toMSecsSinceEpoch() + qint64(i) * 1000;
    p.values.resize(4);
    QRandomGenerator rng(7);
    for (int i = 0; i < n; ++i) {
        const double hours = i / 3600.0;
        const double ramp = hours < 6 ? 25 + hours * 10 : hours < 50 ? 85 : 85 - (hours - 50) * 2.5;
        p.values[0] << ramp + std::sin(hours * 2) * 0.8 + (rng.generateDouble() - 0.5) * 0.6;
        p.values[1] << ramp - 3 + std::cos(hours * 1.3) * 1.2 + (rng.generateDouble() - 0.5) * 0.6;
        p.values[2] << 45 - (ramp - 25) * 0.25 + (rng.generateDouble() - 0.5) * 2;
        p.values[3] << 50 - (ramp - 25) * 0.2 + std::sin(hours) * 3 + (rng.generateDouble() - 0.5) * 2;
    }
    for (int i = 30 * 3600; i < 30 * 3600 + 2400; ++i)
        p.values[1][i] = NaN;
    addStats(p);

    ChartView view;
    view.resize(1400, 800);
    view.initReportChart(2);
    view.clearSeries();
    const QList<bool> onLeft{true, true, false, false};
    view.setupReportSeries(QStringLiteral("升温试验-03"), {"1-101", "1-102", "1-103", "1-104"}, QStringLiteral("℃"),
                           QStringLiteral("%RH"), onLeft);
    for (int c = 0; c < 4; ++c)
        view.setSeriesPoints(c, p.times, p.values.at(c));
    view.setTimeRange(start, QDateTime::fromMSecsSinceEpoch(p.times.constLast()));
    double lMin = 1e300, lMax = -1e300, rMin = 1e300, rMax = -1e300;
    for (int c = 0; c < 4; ++c) {
        if (onLeft[c]) {
            lMin = std::min(lMin, p.stats[c].min);
            lMax = std::max(lMax, p.stats[c].max);
        } else {
            rMin = std::min(rMin, p.stats[c].min);
            rMax = std::max(rMax, p.stats[c].max);
        }
    }
    view.setYRanges(lMin - 1, lMax + 1, rMin - 1, rMax + 1);
    view.setSeriesStats(p.stats);
    view.addTagLine(start.addSecs(6 * 3600), QStringLiteral("升温结束"));
    view.addTagLine(start.addSecs(30 * 3600), QStringLiteral("探头脱落"));
    view.addTagLine(start.addSecs(50 * 3600), QStringLiteral("降温"));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QTest::qWait(300);

    auto save = [&](const QString &name) {
        QTest::qWait(200);
        QPixmap shot = view.screen() && QGuiApplication::platformName() == QLatin1String("xcb")
                           ? view.screen()->grabWindow(view.winId())
                           : view.grab();
        const QString path = QDir(dir).filePath(name);
        out << (shot.save(path) ? "saved " : "could not save ") << path << "\n";
    };
    save(QStringLiteral("chart-report.png"));

    // Zoomed into four hours around the gap, as a rubber band over the plot's
    // whole height does it.
    const QRectF plot = view.chart()->plotArea();
    const double from = (28.5 / 72.0) * plot.width(), width = (4.0 / 72.0) * plot.width();
    view.chart()->zoomIn(QRectF(plot.left() + from, plot.top(), width, plot.height()));
    save(QStringLiteral("chart-zoomed.png"));

    // Back to the stored ranges, pointer on the first temperature line.
    view.setTimeRange(start, QDateTime::fromMSecsSinceEpoch(p.times.constLast()));
    QTest::qWait(200);
    const double yShare = (lMax + 1 - p.values[0][20 * 3600]) / (lMax - lMin + 2);
    const QPoint on = plotPoint(view, 20.0 / 72.0, yShare);
    QCursor::setPos(view.viewport()->mapToGlobal(on));
    QTest::mouseMove(view.viewport(), on);
    QMouseEvent move(QEvent::MouseMove, on, view.viewport()->mapToGlobal(on), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &move);
    save(QStringLiteral("chart-hover.png"));
    return 0;
}

// The live set-up: `channels` series with a full window of 1200 samples, then
// one appended sample with its repaint, as the live view does every second.
int runLive(int channels)
{
    ChartView view;
    view.resize(1000, 500);
    view.show();
    QStringList names;
    QList<bool> onLeft;
    for (int c = 0; c < channels; ++c) {
        names << QStringLiteral("CH%1").arg(c + 1);
        onLeft << (c % 2 == 0);
    }
    view.setupLiveChart(names, QStringLiteral("℃"), QStringLiteral("%RH"), onLeft, 2);
    QRandomGenerator rng(5);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    auto sample = [&] {
        QList<double> v;
        for (int c = 0; c < channels; ++c)
            v << 20 + c % 10 + rng.generateDouble();
        return v;
    };
    for (int i = 0; i < ChartView::LiveWindow; ++i) {
        view.appendPoint(start.addSecs(i), sample());
        if (i == 0)
            view.initRanges(start, sample());
    }
    QApplication::processEvents();
    QPixmap warm = view.grab();
    QVector<double> steps, appends;
    QElapsedTimer timer;
    for (int i = 0; i < 20; ++i) {
        const QList<double> v = sample();
        timer.start();
        view.appendPoint(start.addSecs(ChartView::LiveWindow + i), v);
        appends << ms(timer);
        QApplication::processEvents();
        QPixmap p = view.grab();
        steps << ms(timer);
    }
    out << QString::asprintf("live, %3d series x %d samples: appendPoint median %5.1f ms; with the repaint median %5.1f "
                             "ms max %5.1f ms\n",
                             channels, ChartView::LiveWindow, median(appends), median(steps),
                             *std::max_element(steps.cbegin(), steps.cend()));
    out.flush();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args.at(0) == QLatin1String("--screenshot")) {
        installFontSubstitutions();
        return screenshots(args.at(1));
    }
    if (args.size() == 2 && args.at(0) == QLatin1String("--live"))
        return runLive(args.at(1).toInt());
    if (args.size() >= 2) {
        const int width = args.size() >= 4 ? args.at(2).toInt() : 1600;
        const int height = args.size() >= 4 ? args.at(3).toInt() : 900;
        return runOne(args.at(0).toInt(), args.at(1).toInt(), width, height);
    }
    const QList<QPair<int, int>> runs{{1000000, 40}, {10000000, 4}, {100000, 4},  {300000, 4},   {1000000, 4},
                                      {3000000, 4},  {100000, 40},  {300000, 40}, {2600000, 40}};
    for (const auto &r : runs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QString::number(r.first), QString::number(r.second)});
        p.waitForFinished(-1);
    }
    return 0;
}
