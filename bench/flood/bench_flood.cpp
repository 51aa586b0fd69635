// A TCP peer that streams bytes which are no reply (a device sending on that
// port, a wrong port) at a driver reading as an acquisition run does: every
// interval a trigger and a fetch, after a failed sample one more read. For
// the first half of the flood the driver reads on over the open link; for the
// second it also reconnects after a failed sample (close, open, configure),
// as the run's automatic reconnect and every "continue" of the user do. The
// peer answers properly at the start; then it floods at the given rate for
// the given time, and answers properly again.
//
// Figures per model: the flood's rate achieved and the bytes the driver took
// in, the samples and read attempts (a read, or a reconnect's open), the peak
// resident memory of the process (VmHWM; must stay under 200 MB), the log's
// growth per read attempt and its longest line (the production log handler,
// writing into a temporary working directory), and whether the read after the
// flood gives the right values again.
//
//   bench_flood [seconds] [MB/s] [interval ms] [model ...]
//               (default: 60 s, 100 MB/s, 1000 ms; 1586A K60 K90)
//
// Each model runs in a child process of its own, so each peak is its own. The
// 1586A's flood is lines of 1,000 printable characters; the register models'
// is pseudo-random bytes. Production timing throughout. With BENCH_FLOOD_KEEP
// set, the log is kept (its folder is named).
#include "bench/benchsupport.h"
#include "flukesim.h"
#include "instruments/collection.h"
#include "instruments/comm.h"
#include "instruments/factory.h"
#include "k90tcsim.h"
#include "services/logging.h"
#include "tests/support/channelrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

using TestRecords::channel;

struct Setup {
    std::shared_ptr<Sim::Instrument> instrument;
    QList<ChannelRecord> channels;
    QStringList expected; // the values a proper read gives
    QByteArray pattern;   // the flood
};

bool setUp(const QString &model, Collection &driver, Setup &s)
{
    if (model == QLatin1String("1586A")) {
        auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
        QByteArray line;
        for (int i = 0; i < 20; ++i) {
            s.channels << channel(QString::number(101 + i), QStringLiteral("热电偶"), QStringLiteral("K"));
            const QByteArray value = QByteArray::number(20.0 + i, 'f', 4);
            line += (i ? "," : "") + value;
            s.expected << QString::fromLatin1(value);
        }
        scanner->setReadings(line);
        s.instrument = scanner;
        s.pattern = Sim::textLines(1000, 100);
        return true;
    }
    if (model == QLatin1String("K60")) {
        auto module = K60Sim::Module::k60(K60Sim::K60MapOptions{16, true, true}, 1, K60Sim::Module::Framing::Tcp);
        const QString type = driver.channelTypeList(101).value(0);
        const QString function = driver.channelFunctionList(type).value(0);
        for (int i = 0; i < 4; ++i) {
            module->setDouble(quint16(0x0019 + 4 * i), 20.5 + i);
            s.channels << channel(QString::number(101 + i), type, function, QStringLiteral("四线制"));
            s.expected << QString::number(20.5 + i, 'f', 10);
        }
        s.instrument = module;
        s.pattern = Sim::noise(64 * 1024);
        return true;
    }
    if (model == QLatin1String("K90")) {
        auto meter = K90Sim::Module::make(1);
        meter->setDouble(K90Sim::Temperature, 25.125);
        s.channels << channel(QStringLiteral("101"), QStringLiteral("铂电阻"), QStringLiteral("ITS90"),
                              QStringLiteral("四线制"));
        s.expected << QStringLiteral("25.1250000000");
        s.instrument = meter;
        s.pattern = Sim::noise(64 * 1024);
        return true;
    }
    return false;
}

// One half of the flood: what the driver was asked and what the log took.
struct Phase {
    bool reconnects = false;
    int samples = 0;
    int attempts = 0;
    int wrongValues = 0;
    qint64 logBefore = 0;
    qint64 logBytes = 0;
};

qint64 fileSize(const QString &path)
{
    return QFileInfo(path).exists() ? QFileInfo(path).size() : 0;
}

int longestLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int longest = 0;
    while (!f.atEnd())
        longest = qMax(longest, int(f.readLine(1 << 24).size()));
    return longest;
}

int runOne(const QString &model, int seconds, double megabytesPerSecond, int intervalMs)
{
    QTemporaryDir work;
    work.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_FLOOD_KEEP"));
    if (!work.autoRemove())
        std::printf("%s: the log stays in %s\n", qPrintable(model), qPrintable(work.path()));
    QDir::setCurrent(work.path());
    qInstallMessageHandler(messageHandler);
    const QString logFile = QDir(work.path()).filePath(Logging::fileNameFor(QDate::currentDate()));

    std::unique_ptr<Collection> driver(createCollection(model));
    Setup s;
    if (!driver || !setUp(model, *driver, s))
        return std::printf("%s: no such model here\n", qPrintable(model)), 1;
    Sim::Simulator sim(s.instrument);
    const QString port = QString::number(sim.startTcp());
    Collection *d = driver.get();
    const QString rate = QStringLiteral("标准");
    const auto connect = [&] {
        return d->open(QStringLiteral("网络"), QStringLiteral("127.0.0.1"), port) && d->configureChannels(rate, s.channels);
    };
    const auto read = [&](QStringList &values) { return d->triggerRead() && d->fetchChannelData(values); };
    QStringList values;
    QElapsedTimer setupTime;
    setupTime.start();
    const bool setUpDone = Sim::onWorker([&] { return connect(); });
    std::printf("%s: open and configuration took %.2f s\n", qPrintable(model), setupTime.elapsed() / 1000.0);
    if (!setUpDone || !Sim::onWorker([&] { return read(values); }) || values != s.expected)
        return std::printf("%s: the first read failed: %s\n", qPrintable(model), qPrintable(values.join(','))), 1;

    const double rssBefore = Bench::statusMb("VmRSS:");
    sim.setFaults(Sim::Faults::flooding(s.pattern, -1, qint64(megabytesPerSecond * 1e6)));
    QElapsedTimer flood;
    flood.start();
    // Two halves: reading on the open link (every failed sample read once
    // more), then as the run after a failed sample (its reconnect too).
    Phase phases[2];
    phases[0].reconnects = false;
    phases[1].reconnects = true;
    double rssPeakSeen = rssBefore;
    Sim::WorkerCall<void> run([&] {
        for (Phase &phase : phases) {
            phase.logBefore = fileSize(logFile);
            QElapsedTimer grid;
            grid.start();
            const qint64 length = seconds * 1000LL / 2;
            for (qint64 next = 0; grid.elapsed() < length; next += intervalMs) {
                ++phase.samples;
                QStringList v;
                bool ok = false;
                if (d->isOpen()) {
                    ++phase.attempts;
                    ok = read(v);
                    if (!ok) {
                        ++phase.attempts; // one more read as it stands
                        ok = read(v);
                    }
                }
                if (ok && v != s.expected)
                    ++phase.wrongValues;
                if (!ok && phase.reconnects) {
                    ++phase.attempts; // the run's reconnect: close, open and configure again
                    d->close();
                    connect();
                }
                const qint64 wait = next + intervalMs - grid.elapsed();
                if (wait > 0)
                    QThread::msleep(quint64(wait));
            }
            phase.logBytes = fileSize(logFile) - phase.logBefore;
        }
    });
    // This thread runs its event loop meanwhile, as the program's GUI thread
    // does (it hands the received bytes to the driver), and looks at the
    // resident memory every 20 ms.
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { rssPeakSeen = qMax(rssPeakSeen, Bench::statusMb("VmRSS:")); });
    sampler.start(20);
    run.wait();
    sampler.stop();
    const double floodSeconds = flood.elapsed() / 1000.0;
    const qint64 flooded = sim.floodedBytes();
    sim.setFaults(Sim::Faults::none());

    // The peer answers properly again: the bytes still on their way arrive,
    // then the driver reads (reconnecting first if the flood left it closed).
    QElapsedTimer drain;
    drain.start();
    while (d->transportObject()->bytesPassedOn() < quint64(sim.bytesSent()) && drain.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool after = Sim::onWorker([&] {
        if (!d->isOpen() || !read(values)) {
            d->close();
            if (!connect() || !read(values))
                return false;
        }
        return values == s.expected;
    });
    d->closeNow();

    const double peak = Bench::statusMb("VmHWM:");
    const int wrongValues = phases[0].wrongValues + phases[1].wrongValues;
    const bool pass = peak < 200.0 && after && wrongValues == 0;
    std::printf("%-6s flood %.1f MB/s for %.1f s (%.0f MB written, %.0f MB taken in by the driver)\n", qPrintable(model),
                flooded / floodSeconds / 1e6, floodSeconds, flooded / 1e6, d->transportObject()->bytesPassedOn() / 1e6);
    for (const Phase &phase : phases)
        std::printf("       %s: %d samples, %d read attempts (reads and opens), %d samples with wrong values; "
                    "log %lld bytes, %.0f bytes per read attempt\n",
                    phase.reconnects ? "as a run (reconnects)" : "reading on the open link", phase.samples,
                    phase.attempts, phase.wrongValues, static_cast<long long>(phase.logBytes),
                    phase.attempts ? double(phase.logBytes) / phase.attempts : 0.0);
    std::printf("       memory: peak %.1f MB (VmHWM; VmRSS %.1f MB before the flood, %.1f MB at most during it); "
                "longest log line %d bytes; after the flood: %s  %s\n",
                peak, rssBefore, rssPeakSeen, longestLine(logFile), after ? "read right" : "READ FAILED",
                pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    qInstallMessageHandler(nullptr);
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--one"))
        return runOne(args.value(1), args.value(2).toInt(), args.value(3).toDouble(), args.value(4).toInt());

    const int seconds = args.isEmpty() ? 60 : args.takeFirst().toInt();
    const double rate = args.isEmpty() ? 100.0 : args.takeFirst().toDouble();
    const int interval = args.isEmpty() ? 1000 : args.takeFirst().toInt();
    const QStringList models = args.isEmpty() ? QStringList{"1586A", "K60", "K90"} : args;
    int failures = 0;
    for (const QString &model : models) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QStringLiteral("--one"), model, QString::number(seconds),
                                                QString::number(rate), QString::number(interval)});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit) {
            std::printf("%-6s the program did not survive the flood (%s)\n", qPrintable(model),
                        qPrintable(child.errorString()));
            ++failures;
        } else if (child.exitCode() != 0) {
            ++failures;
        }
        std::fflush(stdout);
    }
    return failures;
}
