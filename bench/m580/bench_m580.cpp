// One configuration (every channel with coefficients) and one reading (both
// value blocks of all 21 channels) of a full M580 against the simulated module
// at the lowest baud rate it offers, over a pty whose replies are paced at that
// rate, with the production timing.
//
// Budget per operation: 1.2 x the line time of the paced reply bytes, plus
// the pauses the driver must make, plus one reply poll period per exchange.
// The worker's CPU time while it waits must stay under 1 % of a core.
//
//   bench_m580 [baud]   (default: the lowest of the model's list)

#include "m580records.h"
#include "m580sim.h"
#include "simkit.h"

#include "instruments/factory.h"
#include "instruments/collection.h"
#include "instruments/m320/m320timing.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double threadCpuMs()
{
    return Bench::threadCpuNs() / 1e6;
}

const QStringList kPlatinum{"3.9083e-3", "-5.775e-7", "9.31e-8", "0", "25.5", "0", "0"};
const QStringList kThermistor{"1.28e-3", "2.36e-4", "9.31e-8", "0"};

struct Measured {
    bool ok = false;
    qint64 wallMs = 0;
    double cpuMs = 0;
    int exchanges = 0;
    qint64 replyBytes = 0;
};

template <class F>
Measured measure(Sim::Simulator &sim, F &&operation)
{
    sim.clearRequests();
    Measured m;
    QElapsedTimer timer;
    timer.start();
    Sim::onWorker([&] {
        const double cpu = threadCpuMs();
        m.ok = operation();
        m.cpuMs = threadCpuMs() - cpu;
    });
    m.wallMs = timer.elapsed();
    m.exchanges = sim.requestCount();
    return m;
}

int report(const char *what, const Measured &m, int baud, double pausesMs)
{
    const double lineMs = m.replyBytes * 10.0 * 1000.0 / baud;
    const double budget = 1.2 * lineMs + pausesMs + m.exchanges * double(Timing::ms(Timing::ReplyPoll));
    const double cpuShare = 100.0 * m.cpuMs / double(qMax<qint64>(1, m.wallMs));
    const bool pass = m.ok && m.wallMs <= budget && cpuShare < 1.0;
    std::printf("%s: %s, %d exchanges, %lld reply bytes, line %.0f ms + pauses %.0f ms -> budget %.0f ms; "
                "wall %lld ms (%.3f of budget); worker CPU %.1f ms (%.2f %% of a core) %s\n",
                what, m.ok ? "ok" : "FAILED", m.exchanges, static_cast<long long>(m.replyBytes), lineMs, pausesMs,
                budget, static_cast<long long>(m.wallMs), m.wallMs / budget, m.cpuMs, cpuShare,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("M580")));
    const int baud = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : driver->baudRateList().first().toInt();
    auto module = std::make_shared<M580Sim::Module>(0x01);
    for (int i = 0; i < 21; ++i) {
        module->setTemperature(i, 20.0 + i / 8.0);
        module->setResistance(i, 10000.0 + i);
    }
    Sim::Simulator sim(module);
    sim.setFaults(Sim::Faults::paced(baud));
    const QString port = sim.startPty();
    if (!Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), port, QString::number(baud)); })) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }

    // Reply sizes in bytes (address to CRC): the read layout of the data.
    const auto replyBytes = [](int dataBytes) { return 3 + dataBytes + 2; };
    QList<ChannelRecord> table{M580Test::channel(QStringLiteral("001"), QStringLiteral("℃"), kPlatinum)};
    for (int k = 1; k <= 20; ++k)
        table << M580Test::channel(QString::number(100 + k), k % 2 ? QStringLiteral("Ω") : QStringLiteral("℃"),
                                   kThermistor);

    Collection *d = driver.get();
    Measured configure = measure(sim, [&] { return d->configureChannels(QStringLiteral("标准"), table); });
    configure.replyBytes = replyBytes(48) + 20 * replyBytes(32) + replyBytes(4);
    const double coefficientPauses = 21.0 * double(Timing::ms(Timing::M580CoefficientPause));

    QStringList values;
    Measured reading = measure(sim, [&] { return d->readChannelData(values) && values.size() == 21; });
    reading.replyBytes = 2 * replyBytes(21 * 8);
    const double blockPause = double(Timing::ms(Timing::M580BlockPause));

    std::printf("M580 over a pty paced at %d baud\n", baud);
    int failures = report("configure", configure, baud, coefficientPauses);
    failures += report("reading", reading, baud, blockPause);
    driver->closeNow();
    return failures;
}
