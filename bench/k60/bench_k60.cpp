// One channel configuration and one value read of a full module (every
// channel with coefficients, temperature and resistance channels mixed) at
// the lowest baud rate the model offers, over a pty whose replies are paced at
// that rate, with the production timing.
//
// Budget: 1.2 x the line time of every byte both ways (10 bits per byte) plus
// the pauses the driver must make (100 ms after each coefficient write, 30 ms
// between the two value blocks) plus one reply poll period (10 ms) per
// exchange. The waiting worker's processor time must stay under 1 % of the
// wall time. A pty carries the driver's requests at once, so the figure also
// shows the wall time against the replies' line time alone ("replies").
//
//   bench_k60 [model ...]   (default: K60 QV27N QV27R)

#include "k60sim.h"
#include "instruments/factory.h"
#include "instruments/collection.h"
#include "instruments/k60/k60timing.h"
#include "bench/benchsupport.h"

#include <QCoreApplication>
#include <cstdio>
#include <ctime>

namespace {

using Bench::threadCpuNs;

QList<ChannelRecord> fullTable(Collection &driver)
{
    const QString type = driver.channelTypeList(101).value(0);
    const QString function = driver.channelFunctionList(type).value(0); // R(T): four doubles; CVD: R0, A, B, C
    QList<ChannelRecord> channels;
    const QStringList numbers = driver.channelNumberList(0);
    for (int i = 0; i < numbers.size(); ++i) {
        ChannelRecord c;
        c.channelNo = numbers.at(i);
        c.type = type;
        c.function = function;
        c.wiring = QStringLiteral("四线制");
        c.unit = i % 2 ? QStringLiteral("Ω") : QStringLiteral("℃");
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

int run(const QString &model)
{
    std::unique_ptr<Collection> driver(createCollection(model));
    if (!driver)
        return std::printf("%s: no driver\n", qPrintable(model)), 1;
    const int channels = driver->maxChannelCount();
    const bool rtd = driver->channelTypeList(101).value(0) == QStringLiteral("铂电阻");
    auto module = K60Sim::Module::k60(K60Sim::K60MapOptions{channels, !rtd, model.startsWith(QLatin1String("K"))});
    for (int i = 0; i < channels; ++i) {
        module->setDouble(quint16(0x0019 + 4 * i), 20.0 + i);
        module->setDouble(quint16(0x0059 + 4 * i), 10000.0 + i);
    }
    Sim::Simulator sim(module);
    const QString baud = driver->baudRateList().first();
    const QString pty = sim.startPty();
    Collection *d = driver.get();
    if (!Sim::onWorker([&] { return d->open(QStringLiteral("串口"), pty, baud); }))
        return std::printf("%s: open failed\n", qPrintable(model)), 1;
    sim.setFaults(Sim::Faults::paced(baud.toInt()));
    sim.clearRequests();
    const qint64 repliedBefore = module->repliedBytes();
    const QList<ChannelRecord> table = fullTable(*d);

    qint64 wallNs = 0, cpuNs = 0;
    QStringList values;
    const bool ok = Sim::onWorker([&] {
        return Bench::timed([&] { return d->configureChannels(QStringLiteral("标准"), table) && d->readChannelData(values); }, wallNs, cpuNs);
    });
    const int exchanges = sim.requestCount();
    const qint64 replyBytes = module->repliedBytes() - repliedBefore;
    const qint64 bytes = sim.received().size() + replyBytes;
    d->closeNow();

    const double lineMs = bytes * 10.0 * 1000.0 / baud.toInt();
    int coefficientWrites = 0;
    for (const K60Sim::Module::Write &w : module->writes())
        coefficientWrites += w.first >= 0x0099 ? 1 : 0;
    const double pausesMs = coefficientWrites * double(Timing::ms(Timing::K60CoefficientPause))
                            + double(Timing::ms(Timing::K60BlockGap));
    const double budgetMs = 1.2 * lineMs + pausesMs + exchanges * double(Timing::ms(Timing::ReplyPoll));
    const double wallMs = wallNs / 1e6;
    const double replyBudgetMs = 1.2 * replyBytes * 10.0 * 1000.0 / baud.toInt() + pausesMs
                                 + exchanges * double(Timing::ms(Timing::ReplyPoll));
    const double cpuShare = 100.0 * cpuNs / wallNs;
    const bool pass = ok && values.size() == channels && wallMs <= budgetMs && cpuShare < 1.0;
    std::printf("%-6s %s baud, %d channels: %s, %d exchanges, %lld bytes, line %.0f ms, pauses %.0f ms, "
                "budget %.0f ms, wall %.0f ms (%.3f of budget; %.3f of the replies' budget), worker CPU %.2f ms "
                "(%.3f %% of a core) %s\n",
                qPrintable(model), qPrintable(baud), channels, ok ? "done" : "FAILED", exchanges,
                static_cast<long long>(bytes), lineMs, pausesMs, budgetMs, wallMs, wallMs / budgetMs, wallMs / replyBudgetMs,
                cpuNs / 1e6,
                cpuShare, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models = app.arguments().mid(1);
    if (models.isEmpty())
        models = QStringList{QStringLiteral("K60"), QStringLiteral("QV27N"), QStringLiteral("QV27R")};
    int failures = 0;
    for (const QString &m : models)
        failures += run(m);
    return failures;
}
