// The live project views of an online run.
//
//   bench_liveview [DIR]             GUI-thread work per displayed sample for
//                                    3 projects x 100 channels, without alarms
//                                    and with 100 or 300 simultaneous alarms
//   bench_liveview --screenshot DIR  a result tab and a statistics tab with
//                                    data, saved as DIR/liveview-chart.png and
//                                    DIR/liveview-statistics.png (run it under
//                                    xvfb-run with QT_QPA_PLATFORM=xcb to see
//                                    the X11 rendering)
//
// The views sit in a tab widget of the run dialog's size, the first result tab
// shown, as in a run. Each mode first feeds 1200 samples, so that every table
// and chart window is full and each new sample also removes the oldest; then
// it times 200 displayed samples: what the run's display slot does for one
// sample (for each project the readings as numbers, the result tab's
// addSample, the statistics tab's addSample), followed by the repaint of the
// window. Alarm e-mail is on (interval 60 s) with a mail sender that takes
// 200 ms per mail on the mail worker; the audit entries go to a fresh copy of
// the delivered database below DIR (default: the temporary directory).
#include "acquisition/alarmmailqueue.h"
#include "chart/chartview.h"
#include "chart/livevalues.h"
#include "acquisition/parameterschart.h"
#include "acquisition/parametersstatistics.h"
#include "fixtures.h"
#include "resources.h"
#include "widgets/fonts.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/projectstore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);

int auditRows()
{
    QSqlQuery q;
    return q.exec(QStringLiteral("select count(*) from AuditLog")) && q.next() ? q.value(0).toInt() : -1;
}

// Channel c of project p: "℃" with limits 0 .. 50, every fifth "%RH" with 0 .. 90.
ProjectChannel channelOf(int p, int c)
{
    ProjectChannel ch;
    ch.deviceIndex = p;
    ch.projectIndex = p;
    ch.id = QStringLiteral("%1-%2").arg(p + 1).arg(101 + c);
    ch.name = QStringLiteral("%1-CH%2").arg(p + 1).arg(101 + c);
    const bool humidity = c % 5 == 4;
    ch.unit = humidity ? QStringLiteral("%RH") : QStringLiteral("\u2103");
    ch.lowerAlarmOn = ch.upperAlarmOn = true;
    ch.lowerLimit = QStringLiteral("0");
    ch.upperLimit = humidity ? QStringLiteral("90") : QStringLiteral("50");
    return ch;
}

SettingsRecord runSettings(int projects)
{
    SettingsRecord s;
    s.dataAccuracy = 2;
    s.emailAutoTrigger = true;
    s.emailInterval = 60;
    s.emailAddresses = QStringList{QStringLiteral("ops@plant.test")};
    for (int p = 0; p < projects; ++p) {
        DeviceRecord d;
        d.number = p + 1;
        d.model = QStringLiteral("1586A");
        d.serialNumber = QStringLiteral("SN%1").arg(3954010 + p);
        s.selectedDevices << d;
    }
    return s;
}

// One run dialog's tabs: a result and a statistics tab per project.
struct Run {
    QTabWidget tabs;
    std::vector<ParametersChart *> charts;
    std::vector<ParametersStatistics *> statistics;
    std::vector<QList<ProjectChannel>> channels;

    Run(SettingsRecord &settings, int projects, int channelCount, AlarmMailQueue *queue)
    {
        tabs.resize(1235, 840);
        tabs.setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
        for (int p = 0; p < projects; ++p) {
            QList<ProjectChannel> list;
            QStringList names, units;
            for (int c = 0; c < channelCount; ++c) {
                list << channelOf(p, c);
                names << list.last().name;
                units << list.last().unit;
            }
            channels.push_back(list);
            auto *chart = new ParametersChart();
            chart->setMailQueue(queue);
            chart->setSettings(&settings, list);
            auto *stats = new ParametersStatistics();
            stats->setChannels(settings.dataAccuracy, names, units);
            tabs.addTab(chart, QStringLiteral("项目%1结果").arg(p + 1));
            tabs.addTab(stats, QStringLiteral("项目%1统计").arg(p + 1));
            charts.push_back(chart);
            statistics.push_back(stats);
        }
        tabs.show();
        if (!QTest::qWaitForWindowExposed(&tabs))
            out << "window not exposed\n";
        QApplication::processEvents();
    }

    // What the display slot does for one sample: `texts` per project.
    void display(const QDateTime &time, const std::vector<QStringList> &texts)
    {
        for (std::size_t p = 0; p < charts.size(); ++p) {
            const QList<double> values = LiveView::readingValues(texts[p]);
            charts[p]->addSample(time, values, texts[p]);
            statistics[p]->addSample(time, values);
        }
    }

    void paint()
    {
        QApplication::sendPostedEvents();
        tabs.repaint();
        QApplication::processEvents();
    }
};

// Readings of one project: random walks inside the limits, or `alarms` channels
// (the first ones) above their upper limit.
struct Readings {
    std::vector<double> level;
    QRandomGenerator random{20261214};

    QStringList next(int channels, int alarms)
    {
        level.resize(std::size_t(channels), 25.0);
        QStringList texts;
        for (int c = 0; c < channels; ++c) {
            double &v = level[std::size_t(c)];
            v = qBound(5.0, v + (random.generateDouble() - 0.5) * 0.4, 45.0);
            texts << QString::number(c < alarms ? v + 100.0 : v, 'f', 3);
        }
        return texts;
    }
};

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::size_t(double(ms.size()) * 0.95)], ms.back()};
}

void benchmark(int projects, int channelCount)
{
    struct Mode {
        const char *name;
        int alarmsPerProject[3];
    };
    const Mode modes[] = {
        {"no alarms", {0, 0, 0}},
        {"100 alarms (project 1)", {100, 0, 0}},
        {"300 alarms (all channels)", {100, 100, 100}},
        {"no alarms (again)", {0, 0, 0}},
    };
    const int warmUp = LiveView::MaxRows;
    const int timed = 200;
    out << "3 projects x " << channelCount << " channels, tables and charts full (" << warmUp
        << " samples), then " << timed << " displayed samples timed\n";
    out << "display: the display slot's calls for one sample (3 x result tab addSample + statistics addSample)\n"
           "repaint: the window (the first result tab: table, chart, legend) painted afterwards\n";
    out << "mode                        | display ms: median   p95    max | repaint ms: median   p95 | total median | audit rows\n";
    out.flush();
    for (const Mode &mode : modes) {
        AlarmMailQueue queue([](const AlarmMail &) {
            QThread::msleep(200);
            return AlarmMailQueue::Attempt{};
        });
        SettingsRecord settings = runSettings(projects);
        Run run(settings, projects, channelCount, &queue);
        std::vector<Readings> readings{std::size_t(projects)};
        QDateTime t = QDateTime::currentDateTime();
        const int rowsBefore = auditRows();
        std::vector<double> displayMs, paintMs, totalMs;
        for (int i = 0; i < warmUp + timed; ++i) {
            std::vector<QStringList> texts;
            for (int p = 0; p < projects; ++p)
                texts.push_back(readings[std::size_t(p)].next(channelCount, mode.alarmsPerProject[p]));
            t = t.addSecs(1);
            QElapsedTimer clock;
            clock.start();
            run.display(t, texts);
            const qint64 displayed = clock.nsecsElapsed();
            if (i >= warmUp || i % 50 == 0)
                run.paint();
            const qint64 total = clock.nsecsElapsed();
            if (i >= warmUp) {
                displayMs.push_back(double(displayed) / 1e6);
                paintMs.push_back(double(total - displayed) / 1e6);
                totalMs.push_back(double(total) / 1e6);
            }
        }
        const Figures d = figures(displayMs), p = figures(paintMs), all = figures(totalMs);
        out << QString::asprintf("%-27s | %17.2f %6.2f %6.2f | %17.2f %5.2f | %12.2f | %d\n", mode.name, d.median, d.p95,
                                 d.max, p.median, p.p95, all.median, auditRows() - rowsBefore);
        out.flush();
    }
}

void screenshots(const QString &dir)
{
    SettingsRecord settings = runSettings(1);
    AlarmMailQueue queue([](const AlarmMail &) { return AlarmMailQueue::Attempt{}; });
    QList<ProjectChannel> channels;
    QStringList names, units;
    for (int c = 0; c < 8; ++c) {
        channels << channelOf(0, c);
        names << channels.last().name;
        units << channels.last().unit;
    }
    QTabWidget tabs;
    tabs.resize(1235, 840);
    tabs.setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
    auto *chart = new ParametersChart();
    chart->setMailQueue(&queue);
    chart->setSettings(&settings, channels);
    auto *stats = new ParametersStatistics();
    stats->setChannels(settings.dataAccuracy, names, units);
    tabs.addTab(chart, QStringLiteral("项目1结果"));
    tabs.addTab(stats, QStringLiteral("项目1统计"));
    tabs.show();
    if (!QTest::qWaitForWindowExposed(&tabs))
        out << "window not exposed\n";

    Readings readings;
    QDateTime t = QDateTime::currentDateTime().addSecs(-300);
    for (int i = 0; i < 300; ++i) {
        QStringList texts = readings.next(8, 0);
        if (i >= 120 && i < 150)
            texts[2] = QStringLiteral("OPEN"); // an open sensor for half a minute
        if (i >= 250)
            texts[0] = QString::number(52.0 + (i - 250) * 0.05, 'f', 3); // above its upper limit
        t = t.addSecs(1);
        const QList<double> values = LiveView::readingValues(texts);
        chart->addSample(t, values, texts);
        stats->addSample(t, values);
        if (i % 20 == 0)
            QApplication::processEvents();
    }
    chart->legendTable()->cellClicked(5, 0); // one channel hidden
    QApplication::processEvents();
    QTest::qWait(200);
    tabs.grab().save(QDir(dir).absoluteFilePath(QStringLiteral("liveview-chart.png")));
    tabs.setCurrentIndex(1);
    QApplication::processEvents();
    QTest::qWait(200);
    tabs.grab().save(QDir(dir).absoluteFilePath(QStringLiteral("liveview-statistics.png")));
    out << "saved " << QDir(dir).absoluteFilePath(QStringLiteral("liveview-chart.png")) << " and liveview-statistics.png; "
        << auditRows() << " audit rows\n";
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pinLocalTimeZone();
    QApplication app(argc, argv);
    daq::initResources();
    installFontSubstitutions();
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
        Q_UNUSED(type) // the benchmark's own output only
    });

    QStringList args = app.arguments();
    args.removeFirst();
    const bool shots = args.value(0) == QLatin1String("--screenshot");
    if (shots)
        args.removeFirst();
    // The database copy goes into a directory of its own, so that no log
    // file of an earlier run meets it.
    const QString dir = args.value(0, QDir::tempPath());
    QDir().mkpath(dir);
    QTemporaryDir work(QDir(dir).absoluteFilePath(QStringLiteral("liveview-XXXXXX")));
    if (!qEnvironmentVariableIsSet("DAQ_TEST_DB"))
        qputenv("DAQ_TEST_DB", DAQ_DELIVERED_DB);
    TestSupport::installDatabase(work.path());
    if (!Database::openDefault()) {
        out << "cannot open the database copy in " << work.path() << "\n";
        return 1;
    }
    if (shots)
        screenshots(dir);
    else
        benchmark(3, 100);
    DeviceWork::joinAll(5000);
    Database::closeDefault();
    return 0;
}
