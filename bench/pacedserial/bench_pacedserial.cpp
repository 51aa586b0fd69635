// A paced serial line: a K60 module of 16 channels, every channel in ℃, read
// every 0.5 s (trigger and fetch, as the online run reads it) over a pty
// whose replies the simulated module paces at 9600 baud, 10 bits a byte. The
// module runs in a child process, so the figures are the program's alone: the
// driver on the main thread's event loop (where received bytes are handed
// over), its transport thread and the reading worker.
//
//   bench_pacedserial [SAMPLES] [INTERVAL_MS] [BAUD]   (default 120 0.5 s samples at 9600)
//
// Reported: processor time per sample (user + system of the whole process, and
// each of the three threads), as a share of one core, and the bytes on the
// line per sample. Goal: at most 2 ms per sample, at most 1 % of a core.
#include "benchsupport.h"
#include "k60sim.h"

#include "instruments/collection.h"
#include "instruments/comm.h"
#include "instruments/factory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int Channels = 16;

// The child: the module on a pty, paced; prints "pty PATH" and ends with its input.
int serveModule(int baud)
{
    auto module = K60Sim::Module::k60(K60Sim::K60MapOptions{Channels, true, true});
    for (int i = 0; i < Channels; ++i) {
        module->setDouble(quint16(0x0019 + 4 * i), 20.0 + i * 0.125);
        module->setDouble(quint16(0x0059 + 4 * i), 10000.0 + i);
    }
    Sim::Simulator sim(module);
    const QString pty = sim.startPty();
    sim.setFaults(Sim::Faults::paced(baud));
    std::printf("pty %s\n", qPrintable(pty));
    std::fflush(stdout);
    return Bench::serveUntilInputCloses();
}

QList<ChannelRecord> celsiusTable(Collection &driver)
{
    QList<ChannelRecord> channels;
    const QStringList numbers = driver.channelNumberList(0);
    const QString type = driver.channelTypeList(101).value(0);
    for (int i = 0; i < Channels; ++i) {
        ChannelRecord c;
        c.channelNo = numbers.at(i);
        c.type = type;
        c.function = driver.channelFunctionList(type).value(0);
        c.wiring = QStringLiteral("四线制");
        c.unit = QStringLiteral("℃");
        c.compensation = QStringLiteral("内部补偿");
        c.coldJunction = QStringLiteral("0");
        c.a_c0 = QStringLiteral("0.0011252");
        c.b_c1 = QStringLiteral("0.00023469");
        c.c_c2 = QStringLiteral("8.5e-08");
        c.d_c3 = QStringLiteral("-4.183e-12");
        c.r0_c4 = QStringLiteral("100");
        c.a4_c5 = c.b4_c6 = QStringLiteral("0");
        c.gain = ChannelRecord::GainNotSet;
        channels << c;
    }
    return channels;
}

qint64 clockNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Runs `work` on a thread of its own while this thread runs its event loop
// (which hands the received bytes over), waking for nothing else.
void runOnWorker(const std::function<void()> &work)
{
    QEventLoop loop;
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("module"))
        return serveModule(args.value(1, QStringLiteral("9600")).toInt());
    const int samples = args.value(0, QStringLiteral("120")).toInt();
    const int intervalMs = args.value(1, QStringLiteral("500")).toInt();
    const QString baud = args.value(2, QStringLiteral("9600"));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("module"), baud});
    if (!child.waitForReadyRead(10000))
        return std::printf("no module\n"), 1;
    const QString pty = QString::fromLatin1(child.readLine()).trimmed().mid(4);

    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("K60")));
    Collection *d = driver.get();
    bool ready = false;
    runOnWorker([&] {
        ready = d->open(QStringLiteral("串口"), pty, baud) && d->configureChannels(QStringLiteral("标准"), celsiusTable(*d));
    });
    if (!ready)
        return std::printf("open or configuration failed on %s\n", qPrintable(pty)), 1;

    // The transport thread's processor clock.
    clockid_t transportClock{};
    QMetaObject::invokeMethod(
        d->transportObject(), [&] { pthread_getcpuclockid(pthread_self(), &transportClock); },
        Qt::BlockingQueuedConnection);
    const clockid_t mainClock = CLOCK_THREAD_CPUTIME_ID;

    std::atomic<int> read{0};
    qint64 workerNs = 0;
    const double process0 = Bench::cpuSeconds(RUSAGE_SELF);
    const qint64 main0 = clockNs(mainClock);
    const qint64 transport0 = clockNs(transportClock);
    const auto wall0 = std::chrono::steady_clock::now();
    runOnWorker([&] {
        const qint64 cpu0 = Bench::threadCpuNs();
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; ++i) {
            QStringList values;
            if (d->triggerRead() && d->fetchChannelData(values) && values.size() == Channels)
                ++read;
            next += std::chrono::milliseconds(intervalMs);
            std::this_thread::sleep_until(next);
        }
        workerNs = Bench::threadCpuNs() - cpu0;
    });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double processMs = (Bench::cpuSeconds(RUSAGE_SELF) - process0) * 1000.0;
    const double mainMs = (clockNs(mainClock) - main0) / 1e6;
    const double transportMs = (clockNs(transportClock) - transport0) / 1e6;
    const double workerMs = workerNs / 1e6;

    d->closeNow();
    driver.reset();
    child.closeWriteChannel();
    child.waitForFinished(5000);

    const int bytes = 8 + 3 + 8 * Channels + 2; // request and the temperature block's reply
    std::printf("K60, %d channels in ℃ over a %s-baud pty, %d samples at %d ms (%d read, %d bytes on the line each)\n",
                Channels, qPrintable(baud), samples, intervalMs, read.load(), bytes);
    std::printf("  processor time per sample: %.3f ms (%.3f %% of a core over %.1f s)\n", processMs / samples,
                100.0 * processMs / 1000.0 / wall, wall);
    std::printf("    main thread (hand-over) %.3f ms, transport %.3f ms, worker %.3f ms; goal <= 2 ms, <= 1 %%\n",
                mainMs / samples, transportMs / samples, workerMs / samples);
    return read.load() == samples ? 0 : 1;
}
