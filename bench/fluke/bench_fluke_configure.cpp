// Time to configure a 44-channel 1586A table against the simulated scanner,
// with the production timing, over a pty and over loopback TCP. The budget is
// 1.1 x (commands sent x the 200 ms pause after each command).
//
//   bench_fluke_configure [pty|tcp]...   (default: both)

#include "flukesim.h"
#include "instruments/fluke/collection1586a.h"
#include "instruments/fluke/protocol1586a.h"
#include "simkit.h"
#include "instruments/instrumenttiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

QList<ChannelRecord> table()
{
    QList<ChannelRecord> channels;
    for (const QString &no : Fluke1586::channelNumberList(44)) {
        ChannelRecord c;
        c.channelNo = no;
        c.type = QStringLiteral("热电偶");
        c.function = QStringLiteral("K");
        c.wiring = QStringLiteral("二线制");
        c.unit = QStringLiteral("℃");
        c.compensation = QStringLiteral("内部补偿");
        c.coldJunction = QStringLiteral("0");
        c.a_c0 = c.b_c1 = c.c_c2 = c.d_c3 = c.r0_c4 = c.a4_c5 = c.b4_c6 = QStringLiteral("0");
        c.gain = 1.0f;
        c.offset = 0.0f;
        channels << c;
    }
    return channels;
}

// Opens the driver on a fresh simulated scanner, times one configureChannels call on the worker,
// and passes only if the call succeeds and the elapsed time is within 1.1 times the summed command
// pauses; returns 0 on pass, 1 otherwise.
int run(const QString &transport)
{
    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    Sim::Simulator sim(scanner);
    Collection1586A driver;
    // Any transport other than "pty" takes the TCP branch; the third open argument is the baud
    // rate for a pty and the simulator's listening port for TCP.
    QString type = QStringLiteral("网络"), address = QStringLiteral("127.0.0.1"), third;
    if (transport == QLatin1String("pty")) {
        type = QStringLiteral("串口");
        address = sim.startPty();
        third = QStringLiteral("9600");
    } else {
        third = QString::number(sim.startTcp());
    }
    // Both open and configuration go through Sim::onWorker; an open failure returns 1 before any
    // timing.
    if (!Sim::onWorker([&] { return driver.open(type, address, third); })) {
        std::fprintf(stderr, "%s: open failed\n", qPrintable(transport));
        return 1;
    }
    const QList<ChannelRecord> channels = table();
    QElapsedTimer timer;
    timer.start();
    const bool ok = Sim::onWorker([&] { return driver.configureChannels(QStringLiteral("快速"), channels); });
    const qint64 elapsed = timer.elapsed();
    sim.waitForRequests(1, 1000);
    const int commands = sim.requestCount();
    driver.closeNow();
    // The budget counts the requests the simulator received, not a fixed number; for example, 100
    // commands at 200 ms give 20000 ms of pauses, so 21000 ms elapsed gives a ratio of 1.05, which
    // passes.
    const double pauses = commands * double(Timing::ms(Timing::TextCommandPause));
    const double ratio = elapsed / pauses;
    std::printf("%s: configured %s, %d commands, %lld ms, pauses %.0f ms, ratio %.4f (limit 1.1) %s\n",
                qPrintable(transport), ok ? "yes" : "NO", commands, static_cast<long long>(elapsed), pauses, ratio,
                ok && ratio <= 1.1 ? "PASS" : "FAIL");
    return ok && ratio <= 1.1 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Arguments after the program name select the transports in order; a name can repeat and then
    // runs again.
    QStringList transports = app.arguments().mid(1);
    if (transports.isEmpty())
        transports = QStringList{QStringLiteral("pty"), QStringLiteral("tcp")};
    int failures = 0;
    // Each run adds 0 or 1, so the exit status is the number of failed runs.
    for (const QString &t : transports)
        failures += run(t);
    return failures;
}
