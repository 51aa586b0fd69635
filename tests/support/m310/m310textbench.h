#pragma once

#include "bench/benchsupport.h"
#include "instruments/collection.h"
#include "m310textsim.h"
#include "simkit.h"
#include "instruments/m310/m310timing.h"

#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

// The benchmark of the text dialect's drivers (the M310 text family and the
// M450): one configuration and one reading of a full module at a baud rate,
// over a pty whose both directions run at that rate, with the production
// timing. The budget is
//   1.2 x the line time of every byte sent and received
//   + the pauses the configuration prescribes (500 ms gain to offset when a
//     correction is sent, 500 ms cold-junction kind to temperature when a cold
//     junction is sent, 1500 ms after switching the channels on)
//   + one reply poll period (10 ms) per exchange,
// and the worker that waits for the instrument uses under 1 % of a core.
namespace M310Sim {

struct BenchRun {
    QString name;                // as printed
    QString model;               // the factory's model string
    QString rate;
    QList<ChannelRecord> table;
    int values = 0;              // the reading's expected number of values
};

// Runs and prints one benchmark; true when it stays within its budget.
inline bool runBench(const BenchRun &run, TextModule &instrument, Sim::Simulator &sim, Collection &driver, int baud)
{
    const QString port = sim.startPty();
    if (!Sim::onWorker([&] { return driver.open(QStringLiteral("串口"), port, QString::number(baud)); })) {
        std::fprintf(stderr, "%s: open failed\n", qPrintable(run.name));
        return false;
    }
    // Both directions at the line's speed from here on.
    instrument.setRequestBaud(baud);
    sim.setFaults(Sim::Faults::paced(baud));
    sim.clearRequests();
    const qint64 bytesBefore = instrument.requestBytes() + instrument.replyBytes();

    QStringList values;
    qint64 cpuNs = 0;
    QElapsedTimer wall;
    wall.start();
    const bool ok = Sim::onWorker([&] {
        const qint64 cpu0 = Bench::threadCpuNs();
        const bool done = driver.configureChannels(run.rate, run.table) && driver.readChannelData(values);
        cpuNs = Bench::threadCpuNs() - cpu0;
        return done;
    });
    const qint64 elapsedMs = wall.elapsed();

    const int exchanges = sim.requestCount();
    const qint64 bytes = instrument.requestBytes() + instrument.replyBytes() - bytesBefore;
    const double lineMs = double(bytes) * 10.0 * 1000.0 / baud;
    bool gains = false, coldJunction = false;
    for (const QByteArray &r : sim.requests()) {
        gains = gains || r.startsWith("CALC:SCAL:GAIN");
        coldJunction = coldJunction || r.startsWith("TEMP:TC:COLDTYPE");
    }
    const double pausesMs = (gains ? double(Timing::ms(Timing::M310TextGainOffsetPause)) : 0.0)
                            + (coldJunction ? double(Timing::ms(Timing::M450ColdJunctionPause)) : 0.0)
                            + double(Timing::ms(Timing::M310TextChannelsOnPause));
    const double pollMs = double(exchanges) * double(Timing::ms(Timing::ReplyPoll));
    const double budgetMs = 1.2 * lineMs + pausesMs + pollMs;
    const double cpuShare = double(cpuNs) / 1e6 / double(elapsedMs) * 100.0;
    const bool pass = ok && values.size() == run.values && elapsedMs <= budgetMs && cpuShare < 1.0;

    sim.setFaults(Sim::Faults::none());
    instrument.setRequestBaud(0);
    Sim::onWorker([&] { return driver.close(); });

    std::printf("%-4s %-12s %2d channels, %3d exchanges, %6lld bytes: %6lld ms (line %.0f ms, pauses %.0f ms, "
                "polls %.0f ms; budget %.0f ms, ratio %.3f); worker CPU %.1f ms = %.2f %% of a core  %s\n",
                qPrintable(run.name), qPrintable(run.model), run.values, exchanges, static_cast<long long>(bytes),
                static_cast<long long>(elapsedMs), lineMs, pausesMs, pollMs, budgetMs, elapsedMs / budgetMs,
                double(cpuNs) / 1e6, cpuShare, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace M310Sim
