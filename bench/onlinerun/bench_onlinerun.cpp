// The online acquisition run end to end: the run's dialog (offscreen) against
// simulated 1586A scanners served by a child process, so the figures are the
// program's own.
//
//   bench_onlinerun run DIR MINUTES INTERVAL [SCALE]
//       3 scanners x 40 thermocouple channels, one project per scanner, a
//       planned span of MINUTES at the scan interval INTERVAL (seconds). The
//       timing policy runs at SCALE (default 1: production waits; the display
//       keeps its production period). Reports the
//       planned and stored samples, how far sample k lies from
//       first + k x interval (largest and at the end), and the processor time
//       of the process while it acquires.
//   bench_onlinerun wait DIR SECONDS [SCALE]
//       the same run planned to start in one hour: the processor time of the
//       process over SECONDS of waiting once the devices are set up.
//   bench_onlinerun shot DIR
//       screenshots of the dialog: DIR/onlinerun-running.png while it
//       acquires (scaled timing, 0.5 s interval, 8 channels per scanner) and
//       DIR/onlinerun-over.png once it is over (run it under xvfb-run with
//       QT_QPA_PLATFORM=xcb to see the X11 rendering)
//   bench_onlinerun sims COUNT CHANNELS
//       (the child) serves COUNT simulated scanners of CHANNELS readings on
//       loopback TCP, prints "ports P1 P2 ...", and ends with its input.
//
// The database copy goes into a new directory below DIR.
#include "benchsupport.h"
#include "onlinefixtures.h"

#include "acquisition/parametersonline.h"
#include "fixtures.h"
#include "resources.h"
#include "services/devicework.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/timing.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QMap>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace OnlineFixtures;

namespace {

QTextStream out(stdout);

const int Scanners = 3;
int Channels = 40;

int serveSimulators(int count, int channels)
{
    std::vector<std::unique_ptr<Sim::Simulator>> sims;
    QStringList ports;
    for (int i = 0; i < count; ++i) {
        auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
        QStringList readings;
        for (int c = 0; c < channels; ++c)
            readings << QString::number(20.0 + i + c * 0.01, 'f', 3);
        scanner->setReadings(readings.join(',').toLatin1());
        sims.push_back(std::make_unique<Sim::Simulator>(scanner));
        ports << QString::number(sims.back()->startTcp());
    }
    out << "ports " << ports.join(' ') << "\n";
    out.flush();
    return Bench::serveUntilInputCloses();
}

// Runs the event loop until `done` or `limitMs`, looking every `stepMs` (the
// bench's own wake-ups: long steps while the processor time is measured).
bool runUntil(const std::function<bool()> &done, qint64 limitMs, int stepMs = 200)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

SettingsRecord runSettings(const QStringList &ports, double interval, const QDateTime &start, const QDateTime &end)
{
    const QStringList numbers = QStringList{"101", "102", "103", "104", "105", "106", "107", "108", "109", "110",
                                            "111", "112", "113", "114", "115", "116", "117", "118", "119", "120",
                                            "201", "202", "203", "204", "205", "206", "207", "208", "209", "210",
                                            "211", "212", "213", "214", "215", "216", "217", "218", "219", "220"}
                                    .mid(0, Channels);
    QList<DeviceRecord> devices;
    QList<ChannelConfigRecord> configs;
    QStringList projects;
    QList<int> projectOf;
    for (int i = 0; i < ports.size(); ++i) {
        devices << device(i + 1, "1586A", "网络", "127.0.0.1", ports.at(i), interval);
        configs << config(QString("cfg%1").arg(i + 1), "1586A", numbers, "热电偶", "K");
        projects << QString("B%1").arg(i + 1);
        for (int c = 0; c < Channels; ++c)
            projectOf << i;
    }
    return settings(devices, configs, projects, projectOf, start, end);
}

double cpuNow() { return Bench::cpuSeconds(RUSAGE_SELF); }

// Processor time of every thread of the process so far, in clock ticks, by
// thread id (/proc/self/task/ID/stat: user and system time).
QMap<QString, qint64> threadTicks()
{
    QMap<QString, qint64> ticks;
    for (const QString &id : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(id));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = f.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        ticks[id] = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    return ticks;
}

// The threads' share of `seconds`: the main (GUI) thread first, then the
// others that used any, largest first.
QString threadShares(const QMap<QString, qint64> &before, const QMap<QString, qint64> &after, double seconds)
{
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    const QString main = QString::number(getpid());
    QList<QPair<double, QString>> others;
    double gui = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const double used = double(it.value() - before.value(it.key())) * tick;
        if (it.key() == main)
            gui = used;
        else if (used > 0)
            others.append({used, it.key()});
    }
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QString text = QString::asprintf("GUI thread %.3f %%", 100.0 * gui / seconds);
    for (const auto &o : others)
        text += QString::asprintf(", %.3f %%", 100.0 * o.first / seconds);
    return text;
}

int bench(const QStringList &args)
{
    const QString mode = args.value(0);
    QDir().mkpath(args.value(1, QDir::tempPath()));
    QTemporaryDir work(QDir(args.value(1, QDir::tempPath())).absoluteFilePath("onlinerun-XXXXXX"));
    if (!qEnvironmentVariableIsSet("DAQ_TEST_DB"))
        qputenv("DAQ_TEST_DB", DAQ_DELIVERED_DB);
    QDir::setCurrent(work.path());
    TestSupport::installDatabase(work.path());
    if (!Database::openDefault()) {
        out << "cannot open the database copy in " << work.path() << "\n";
        return 1;
    }
    const double minutes = mode == "run" ? args.value(2).toDouble() : 0;
    const double interval = mode == "run" ? args.value(3).toDouble() : 4.0;
    const double scale = mode == "run" ? args.value(4, "1").toDouble() : mode == "wait" ? args.value(3, "1").toDouble() : 1.0;
    const double waitSeconds = mode == "wait" ? args.value(2).toDouble() : 0;
    Timing::setScale(scale);
    // Scaling shortens the instruments' waits; the screen keeps its period.
    Timing::override(Timing::OnlineDisplayMinPeriod, Timing::defaultMs(Timing::OnlineDisplayMinPeriod));
    if (mode == "shot") {
        Timing::setScale(0.02);
        Channels = 8;
    }

    QProcess sims;
    sims.start(QCoreApplication::applicationFilePath(),
               {"sims", QString::number(Scanners), QString::number(Channels)});
    if (!sims.waitForReadyRead(10000)) {
        out << "no simulators\n";
        return 1;
    }
    const QStringList ports = QString::fromLatin1(sims.readLine()).trimmed().split(' ').mid(1);

    // Every question of the run is answered "确定": the bench stops the waiting run with it.
    static QString lastBox;
    Messages::setHandler([](const Messages::Request &r) {
        lastBox = r.text;
        return 0;
    });
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime start = mode == "wait" ? now.addSecs(3600) : now;
    const QDateTime end = mode == "shot" ? start.addSecs(20) : start.addMSecs(qint64(minutes * 60000));
    SettingsRecord s = runSettings(ports, mode == "shot" ? 0.5 : interval, start, end);

    auto dialog = std::make_unique<ParametersOnLine>();
    dialog->startAcquisition(&s);
    dialog->show();
    QElapsedTimer clock;
    clock.start();

    if (mode == "shot") {
        const QString dir = args.value(1, QDir::tempPath());
        runUntil([] { return false; }, 12000);
        dialog->grab().save(QDir(dir).absoluteFilePath("onlinerun-running.png"));
        runUntil([&] { return dialog->state() == Online::RunState::Over; }, 60000);
        runUntil([] { return false; }, 1500);
        dialog->tabs()->setCurrentIndex(1);
        runUntil([] { return false; }, 300);
        dialog->grab().save(QDir(dir).absoluteFilePath("onlinerun-over.png"));
        out << "saved " << QDir(dir).absoluteFilePath("onlinerun-running.png") << " and onlinerun-over.png\n";
    } else if (mode == "wait") {
        if (!runUntil([&] { return dialog->information() == QString("开始等待中..."); }, 600000)) {
            out << "set-up did not finish: " << dialog->information() << "\n";
            return 1;
        }
        out << QString::asprintf("set-up of %d x %d channels: %.1f s\n", Scanners, Channels, clock.elapsed() / 1000.0);
        const double cpu0 = cpuNow();
        QElapsedTimer waited;
        waited.start();
        {
            // One timer for the whole wait: the bench itself wakes nobody meanwhile.
            QEventLoop loop;
            QTimer::singleShot(int(waitSeconds * 1000), &loop, &QEventLoop::quit);
            loop.exec();
        }
        const double cpu = cpuNow() - cpu0;
        out << QString::asprintf("waiting for a start one hour away: %.3f s of processor time in %.1f s: %.4f %% of one core\n",
                                 cpu, waited.elapsed() / 1000.0, 100.0 * cpu / (waited.elapsed() / 1000.0));
        dialog->stateButton()->click();
        runUntil([&] { return dialog->state() == Online::RunState::Over; }, 30000);
    } else {
        if (!runUntil([&] { return dialog->state() == Online::RunState::Acquiring
                                   || dialog->state() == Online::RunState::Over; },
                      600000)
            || dialog->state() == Online::RunState::Over) {
            out << "set-up did not finish: " << dialog->information() << " / " << lastBox << "\n";
            return 1;
        }
        out << QString::asprintf("set-up of %d x %d channels: %.1f s\n", Scanners, Channels, clock.elapsed() / 1000.0);
        const double cpu0 = cpuNow();
        const QMap<QString, qint64> ticks0 = threadTicks();
        // The threads' times as last seen: a thread that ends (the run's
        // worker, at the end) keeps its last figure.
        QMap<QString, qint64> ticks1 = ticks0;
        const auto look = [&] {
            const QMap<QString, qint64> now = threadTicks();
            for (auto it = now.cbegin(); it != now.cend(); ++it)
                ticks1[it.key()] = it.value();
        };
        QElapsedTimer acquiring;
        acquiring.start();
        runUntil([&] {
            look();
            return dialog->state() == Online::RunState::Over;
        }, qint64(minutes * 60000 * 2 + 600000), 5000);
        const double seconds = acquiring.elapsed() / 1000.0;
        const double cpu = cpuNow() - cpu0;
        look();

        const Online::RunPlan &plan = dialog->run()->plan();
        const QStringList times = storedTimes("B1");
        double worst = 0;
        double last = 0;
        qint64 first = 0;
        qint64 previous = 0;
        int late = 0; // samples that started more than 5 ms after their grid point
        for (int k = 0; k < times.size(); ++k) {
            const qint64 t = QDateTime::fromString(times.at(k), SampleTimeFormat).toMSecsSinceEpoch();
            if (k == 0)
                first = t;
            else if (t - previous > plan.intervalMs + 5)
                ++late;
            previous = t;
            const double offset = double(t - first - k * plan.intervalMs);
            worst = std::max(worst, std::fabs(offset));
            last = offset;
        }
        bool sameInEveryProject = true;
        for (int p = 2; p <= Scanners; ++p)
            sameInEveryProject = sameInEveryProject && storedTimes(QString("B%1").arg(p)) == times;
        out << QString::asprintf("planned %lld samples at %lld ms, stored %lld per project (%s in every project), "
                                 "dropped %lld, refused %lld\n",
                                 plan.plannedSamples, plan.intervalMs, qint64(times.size()),
                                 sameInEveryProject ? "the same" : "NOT the same", dialog->run()->counts().dropped,
                                 dialog->run()->counts().failed);
        out << QString::asprintf("sample k against first + k x interval: largest offset %.0f ms, at the end %.0f ms; "
                                 "%d samples began more than 5 ms after the one before plus the interval\n",
                                 worst, last, late);
        out << QString::asprintf("acquiring: %.2f s of processor time in %.1f s: %.3f %% of one core (goal <= 0.3 %%)\n",
                                 cpu, seconds, 100.0 * cpu / seconds);
        out << "  by thread: " << threadShares(ticks0, ticks1, seconds) << "\n";
        out << "last message: " << dialog->information() << "\n";
    }
    out.flush();
    dialog.reset();
    DeviceWork::joinAll(10000);
    sims.closeWriteChannel();
    sims.waitForFinished(5000);
    Database::closeDefault();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.value(0) == "sims")
        return serveSimulators(args.value(1).toInt(), args.value(2).toInt());
    if (args.value(0) != "run" && args.value(0) != "wait" && args.value(0) != "shot") {
        out << "bench_onlinerun run DIR MINUTES INTERVAL [SCALE] | wait DIR SECONDS [SCALE] | shot DIR\n";
        return 2;
    }
    daq::initResources();
    installFontSubstitutions();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return bench(args);
}
