// One configuration and one reading of a full M420 (both sockets written with
// the largest probe memory, ITS90) at the lowest baud rate the model offers,
// 115200, against the simulated module over a pty, with the production timing.
// The module takes each request's line time before it answers and sends its
// reply paced at that rate, so both directions cost what they cost on the line.
//
// Budget: 1.2 x the line time of every byte (requests and replies, 10 bits
// each) + the pauses the operations prescribe (none) + one poll period per
// exchange (1 ms for a probe-memory answer, the register reply poll for a
// register reply). The worker waiting for the replies must use under 1 % of a
// core. At this rate an operation lasts a few milliseconds, in which the
// handful of thread switches of each exchange (the request to the transport
// thread, the answer back to the waiting worker) are all the worker's CPU; the
// summary adds up every round, and a last figure shows what waiting itself
// costs: the worker's CPU while a socket's memory stays silent until the
// answer's time limit.
//
//   bench_m420 [rounds [baud]]   (default 20 rounds at the model's lowest rate)

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "m420sim.h"
#include "simkit.h"
#include "instruments/instrumenttiming.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <ctime>

namespace {

using Bench::threadCpuNs;

constexpr double kMemoryPollMs = 1.0;

int baud = 115200;

double lineMs(qint64 bytes)
{
    return double(bytes) * 10.0 * 1000.0 / baud;
}

// The module, taking the request's own line time before it answers; counts
// the bytes both ways.
class SlowLineModule : public M420Sim::Module
{
public:
    using M420Sim::Module::Module;
    QByteArray reply(const QByteArray &request) override
    {
        QThread::usleep(static_cast<unsigned long>(lineMs(request.size()) * 1000.0));
        const QByteArray out = M420Sim::Module::reply(request);
        bytes += request.size() + out.size();
        (request.size() >= 2 && (quint8(request.at(1)) == 0x0b || quint8(request.at(1)) == 0x09) ? memoryExchanges
                                                                                                : registerExchanges)++;
        return out;
    }
    std::atomic<qint64> bytes{0};
    std::atomic<int> memoryExchanges{0};
    std::atomic<int> registerExchanges{0};
    void reset()
    {
        bytes = 0;
        memoryExchanges = 0;
        registerExchanges = 0;
    }
};

ChannelRecord its90(const QString &no)
{
    ChannelRecord c;
    c.channelNo = no;
    c.type = QStringLiteral("铂电阻");
    c.function = QStringLiteral("ITS90");
    c.wiring = QStringLiteral("自动");
    c.unit = QStringLiteral("℃");
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.a_c0 = QStringLiteral("3.9083e-3");
    c.b_c1 = QStringLiteral("-5.775e-7");
    c.c_c2 = QStringLiteral("-4.183e-12");
    c.d_c3 = QStringLiteral("0");
    c.r0_c4 = QStringLiteral("25.4987");
    c.a4_c5 = QStringLiteral("-1e-4");
    c.b4_c6 = QStringLiteral("2e-5");
    return c;
}

struct Figures {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    double budgetMs = 0;
    double lineMs = 0;
    int exchanges = 0;
};

template <class F>
Figures measure(SlowLineModule &module, F &&operation)
{
    module.reset();
    Figures f;
    qint64 cpu = 0, wallNs = 0;
    f.ok = Sim::onWorker([&] {
        QElapsedTimer wall;
        wall.start();
        const qint64 start = threadCpuNs();
        const bool ok = operation();
        cpu = threadCpuNs() - start;
        wallNs = wall.nsecsElapsed();
        return ok;
    });
    f.wallMs = wallNs / 1e6;
    f.cpuMs = cpu / 1e6;
    f.lineMs = lineMs(module.bytes);
    f.exchanges = module.memoryExchanges + module.registerExchanges;
    f.budgetMs = 1.2 * f.lineMs + module.memoryExchanges * kMemoryPollMs
                 + module.registerExchanges * double(Timing::ms(Timing::ReplyPoll));
    return f;
}

bool report(const char *what, const Figures &f)
{
    const double cpuShare = 100.0 * f.cpuMs / qMax(1e-9, f.wallMs);
    const bool pass = f.ok && f.wallMs <= f.budgetMs && cpuShare < 1.0;
    std::printf("%-10s %s: %d exchanges, line %.1f ms -> budget %.1f ms; wall %.1f ms (%.2f of budget); "
                "worker CPU %.3f ms (%.2f %% of a core) %s\n",
                what, f.ok ? "ok" : "FAILED", f.exchanges, f.lineMs, f.budgetMs, f.wallMs, f.wallMs / f.budgetMs,
                f.cpuMs, cpuShare, pass ? "PASS" : "FAIL");
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The driver's diagnostics (the give-up of the waiting figure) stay out of the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    const int rounds = argc > 1 ? qMax(1, QString::fromLatin1(argv[1]).toInt()) : 20;
    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("M420")));
    baud = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : driver->baudRateList().first().toInt();
    auto module = std::make_shared<SlowLineModule>(0x01);
    module->setValue(1, 21.5f);
    module->setValue(2, 22.5f);
    Sim::Simulator sim(module);
    sim.setFaults(Sim::Faults::paced(baud));
    const QString port = sim.startPty();
    Collection *d = driver.get();
    if (!Sim::onWorker([&] { return d->open(QStringLiteral("串口"), port, QString::number(baud)); })) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    std::printf("M420 over a pty paced at %d baud\n", baud);
    const QList<ChannelRecord> table{its90(QStringLiteral("101")), its90(QStringLiteral("102"))};
    Figures configures, readings;
    const auto add = [](Figures &sum, const Figures &f) {
        sum.ok = (sum.exchanges == 0 || sum.ok) && f.ok;
        sum.wallMs += f.wallMs;
        sum.cpuMs += f.cpuMs;
        sum.budgetMs += f.budgetMs;
        sum.lineMs += f.lineMs;
        sum.exchanges += f.exchanges;
    };
    for (int round = 0; round < rounds; ++round) {
        // A new probe each round, so every configuration writes both sockets.
        for (int socket = 1; socket <= 2; ++socket)
            module->setImage(socket, M420Sim::Module::image(0x01, 0x02, {100.0}));
        const Figures c = measure(*module, [&] { return d->configureChannels(QStringLiteral("标准"), table); });
        report("configure", c);
        add(configures, c);
        QStringList values;
        const Figures r = measure(*module, [&] { return d->readChannelData(values) && values.size() == 2; });
        report("reading", r);
        add(readings, r);
    }
    std::printf("--- %d rounds together\n", rounds);
    bool pass = report("configure", configures);
    pass = report("reading", readings) && pass;

    // Waiting: socket 1 answers with a frame that never completes, so the
    // worker waits out the answer's whole time limit.
    module->answerMemoryRequests({QByteArray::fromHex("ff")});
    ChannelRecord probe = its90(QStringLiteral("101"));
    Figures wait = measure(*module, [&] { return !d->readCoefficients(probe); });
    const double share = 100.0 * wait.cpuMs / wait.wallMs;
    std::printf("waiting    %s: %.0f ms for an answer that never completes; worker CPU %.3f ms (%.3f %% of a core) %s\n",
                wait.ok ? "ok" : "FAILED", wait.wallMs, wait.cpuMs, share, wait.ok && share < 1.0 ? "PASS" : "FAIL");
    pass = pass && wait.ok && share < 1.0;
    driver->closeNow();
    return pass ? 0 : 1;
}
