// One channel configuration and one reading of a full module (16 channels,
// coefficients on every channel) per model of the M310 register family, at the
// lowest baud rate the modules offer (2400), over a pty whose replies the
// simulated module paces at that rate, with the production timing.
//
// Budget: 1.2 x the line time of every byte sent and received (10 bits per
// byte) + the pauses the driver must make (the settling pause after a
// configuration) + one reply poll period (ReplyPoll) per exchange. The waiting
// worker's processor time must stay under 1 % of its wall time.
//
//   bench_m310reg [model]...   (default: all five)

#include "instruments/factory.h"
#include "instruments/m310/m310regcollection.h"
#include "m310regsim.h"
#include "simkit.h"
#include "instruments/m310/m310timing.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

namespace {

using Bench::threadCpuNs;

constexpr int kBaud = 2400;

ChannelRecord row(int number, const QString &model)
{
    ChannelRecord c;
    c.channelNo = QString::number(number);
    c.wiring = QStringLiteral("二线制");
    c.unit = QStringLiteral("℃");
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.a_c0 = QStringLiteral("1.28e-3");
    c.b_c1 = QStringLiteral("2.36e-4");
    c.c_c2 = QStringLiteral("9.31e-8");
    c.d_c3 = QStringLiteral("-4.183e-12");
    c.r0_c4 = QStringLiteral("100.012");
    c.a4_c5 = QStringLiteral("-1.2e-5");
    c.b4_c6 = QStringLiteral("3.4e-6");
    c.gain = 1.0012f;
    c.offset = -0.03f;
    if (model == QLatin1String("M310-TC")) {
        c.type = QStringLiteral("热电偶");
        c.function = QStringLiteral("K");
    } else if (model == QLatin1String("M310-RTD-V1")) {
        c.type = QStringLiteral("铂电阻");
        c.function = QStringLiteral("ITS90");
    } else {
        c.type = QStringLiteral("热敏电阻");
        c.function = QStringLiteral("R(T)");
    }
    return c;
}

// Bytes of the module's reply to a request as it went on the wire.
int replyBytes(const QByteArray &request)
{
    if (request.size() >= 6 && quint8(request.at(1)) == 0x03) {
        const int count = (quint8(request.at(4)) << 8) | quint8(request.at(5));
        return 5 + 2 * count;
    }
    return request.size(); // writes are confirmed by repeating the request
}

int run(const QString &model)
{
    auto module = std::make_shared<M310RegSim::Module>(0x05);
    Sim::Simulator sim(module);
    const QString pty = sim.startPty();
    sim.setFaults(Sim::Faults::paced(kBaud));
    std::unique_ptr<Collection> driver(createCollection(model));
    if (!driver || !Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), pty, QString::number(kBaud)); })) {
        std::fprintf(stderr, "%s: open failed\n", qPrintable(model));
        return 1;
    }
    QList<ChannelRecord> table;
    for (int n = 101; n <= 116; ++n)
        table << row(n, model);
    sim.clearRequests();

    qint64 cpuNs = 0;
    QStringList values;
    QElapsedTimer wall;
    wall.start();
    const bool ok = Sim::onWorker([&] {
        const qint64 cpu0 = threadCpuNs();
        const bool done = driver->configureChannels(QStringLiteral("快速"), table) && driver->readChannelData(values);
        cpuNs = threadCpuNs() - cpu0;
        return done;
    });
    const qint64 elapsedMs = wall.elapsed();
    driver->closeNow();

    const QList<QByteArray> requests = sim.requests();
    qint64 bytes = 0, replied = 0;
    for (const QByteArray &r : requests) {
        bytes += r.size() + replyBytes(r);
        replied += replyBytes(r);
    }
    const double lineMs = double(bytes) * 10.0 * 1000.0 / kBaud;
    // The pty carries the requests at once; only the replies are paced.
    const double replyLineMs = double(replied) * 10.0 * 1000.0 / kBaud;
    const double overheadMs = (elapsedMs - replyLineMs - double(Timing::ms(Timing::M310RegConfigureSettle))) / requests.size();
    const double pausesMs = double(Timing::ms(Timing::M310RegConfigureSettle));
    const double pollMs = double(requests.size() * Timing::ms(Timing::ReplyPoll));
    const double budgetMs = 1.2 * lineMs + pausesMs + pollMs;
    const double cpuShare = 100.0 * double(cpuNs) / 1e6 / double(elapsedMs);
    const bool pass = ok && values.size() == 16 && elapsedMs <= budgetMs && cpuShare < 1.0;
    std::printf("%-14s %s: %d exchanges, %lld bytes, line %.0f ms + pauses %.0f ms + polls %.0f ms; "
                "wall %lld ms of budget %.0f ms; paced replies %.0f ms, so %.1f ms per exchange beyond the line; "
                "worker CPU %.1f ms = %.3f %% %s\n",
                qPrintable(model), ok ? "ok" : "FAILED", int(requests.size()), static_cast<long long>(bytes), lineMs,
                pausesMs, pollMs, static_cast<long long>(elapsedMs), budgetMs, replyLineMs, overheadMs,
                double(cpuNs) / 1e6, cpuShare, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models = app.arguments().mid(1);
    if (models.isEmpty())
        models = QStringList{"M310-TC", "M310-RTD-V1", "M310-NTC-V1", "M310-PCR", "M310-NTC-V1.1"};
    int failures = 0;
    for (const QString &m : models)
        failures += run(m);
    return failures;
}
