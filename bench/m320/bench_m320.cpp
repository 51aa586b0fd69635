// One configuration and one reading of a full M320 (26 channels) at its
// slowest baud rate, 1200, against the simulated module over a pty, with the
// production timing. The module takes each request's line time before it
// answers and sends its reply paced at 1200 baud, so both directions cost what
// they cost on the line.
//
// Budget: 1.2 x the line time of every byte (requests and replies, 10 bits
// each) + the pauses the operations prescribe (none) + one poll period per
// exchange. The worker waiting for the replies must use under 1 % of a core.
//
//   bench_m320 [rounds]   (default 1)

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/instrumenttiming.h"
#include "instruments/m320/m320plans.h"
#include "instruments/m320/m320registers.h"
#include "m320sim.h"
#include "simkit.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>
#include <ctime>

namespace {

using Bench::threadCpuNs;

constexpr int kBaud = 1200;

double lineMs(int bytes)
{
    return bytes * 10.0 * 1000.0 / kBaud;
}

// The module, taking the request's own line time before it answers.
class SlowLineModule : public M320Sim::Module
{
public:
    using M320Sim::Module::Module;
    QByteArray reply(const QByteArray &request) override
    {
        QThread::usleep(static_cast<unsigned long>(lineMs(request.size()) * 1000.0));
        return M320Sim::Module::reply(request);
    }
};

ChannelRecord row(const QString &no, const QString &type, const QString &function, const QString &unit)
{
    ChannelRecord c;
    c.channelNo = no;
    c.type = type;
    c.function = function;
    c.wiring = QStringLiteral("二线制");
    c.unit = unit;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.a_c0 = QStringLiteral("3.9083e-3");
    c.b_c1 = QStringLiteral("-5.775e-7");
    c.c_c2 = QStringLiteral("-4.183e-12");
    c.d_c3 = QStringLiteral("0");
    c.r0_c4 = QStringLiteral("100.02");
    c.a4_c5 = QStringLiteral("-1e-4");
    c.b4_c6 = QStringLiteral("2e-5");
    c.gain = 1.001f;
    c.offset = -0.02f;
    return c;
}

// The heaviest full table: ITS90 probes with all their coefficients on
// 101-112, thermocouples on 113-124, current inputs on 125-126; every row with
// its gain and offset.
QList<ChannelRecord> fullModule()
{
    QList<ChannelRecord> t;
    for (int n = 101; n <= 126; ++n) {
        const QString no = QString::number(n);
        if (n <= 112)
            t << row(no, QStringLiteral("铂电阻"), QStringLiteral("ITS90"), QStringLiteral("℃"));
        else if (n <= 124)
            t << row(no, QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("℃"));
        else
            t << row(no, QStringLiteral("直流电流"), QStringLiteral("100mA"), QStringLiteral("mA"));
    }
    return t;
}

// Request bytes (address, CRC) and reply bytes (with CRC) of one exchange.
int exchangeBytes(const M320::Exchange &e)
{
    return (1 + e.request.size() / 2 + 2) + e.replyDigits / 2;
}

struct Figures {
    qint64 wallMs = 0;
    double cpuMs = 0;
    bool ok = false;
};

Figures timed(const std::function<bool()> &call)
{
    Figures f;
    QElapsedTimer t;
    qint64 cpu = 0;
    t.start();
    f.ok = Sim::onWorker([&] {
        const qint64 c0 = threadCpuNs();
        const bool ok = call();
        cpu = threadCpuNs() - c0;
        return ok;
    });
    f.wallMs = t.elapsed();
    f.cpuMs = cpu / 1e6;
    return f;
}

int round(int number)
{
    auto module = std::make_shared<SlowLineModule>(0x01);
    Sim::Simulator sim(module);
    const QString port = sim.startPty();
    sim.setFaults(Sim::Faults::paced(kBaud));
    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("M320")));
    Collection *d = driver.get();
    if (!Sim::onWorker([&] { return d->open(QStringLiteral("串口"), port, QString::number(kBaud)); })) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }

    const QList<ChannelRecord> table = fullModule();
    QList<M320::Exchange> plan;
    QString problem;
    M320::configurationPlan(QStringLiteral("快速"), table, plan, problem);
    int configureBytes = 0;
    for (const M320::Exchange &e : plan)
        configureBytes += exchangeBytes(e);
    const int readBytes = exchangeBytes(M320::trigger(table.size()));
    const int exchanges = plan.size() + 1;

    const Figures configure = timed([&] { return d->configureChannels(QStringLiteral("快速"), table); });
    QStringList values;
    const Figures read = timed([&] { return d->readChannelData(values); });
    driver->closeNow();

    const double line = lineMs(configureBytes + readBytes);
    const double poll = double(Timing::defaultMs(Timing::ReplyPoll)) * exchanges;
    const double budget = 1.2 * line + poll;
    const qint64 wall = configure.wallMs + read.wallMs;
    const double cpuPercent = 100.0 * (configure.cpuMs + read.cpuMs) / double(qMax<qint64>(1, wall));
    const bool ok = configure.ok && read.ok && values.size() == table.size();
    const bool pass = ok && wall <= budget && cpuPercent < 1.0;
    std::printf("round %d: %d exchanges, %d bytes, line time %.0f ms; configure %lld ms, read %lld ms, "
                "total %lld ms, budget %.0f ms (ratio to line time %.3f); worker CPU %.1f ms = %.2f %% %s\n",
                number, exchanges, configureBytes + readBytes, line, static_cast<long long>(configure.wallMs),
                static_cast<long long>(read.wallMs), static_cast<long long>(wall), budget, wall / line,
                configure.cpuMs + read.cpuMs, cpuPercent, pass ? "PASS" : (ok ? "FAIL" : "FAIL (operation failed)"));
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 1;
    int failures = 0;
    for (int i = 1; i <= rounds; ++i)
        failures += round(i);
    return failures;
}
