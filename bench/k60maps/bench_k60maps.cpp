// One channel configuration and one value read of a full module of each model
// with a register map of its own, at the lowest baud rate the model offers,
// over a pty whose replies are paced at that rate, with the production timing.
// Every channel has coefficients; temperature and resistance channels
// alternate, so both value blocks are read.
//
// Budget: 1.2 x the line time of every byte both ways (10 bits per byte) plus
// the pauses the driver must make (K60CoefficientPause after each coefficient
// write, K60BlockGap between the blocks where the model has it) plus one reply
// poll period per exchange. The waiting worker's processor time must stay
// under 1 % of the wall time. The pty carries the driver's requests at once,
// so the figure is also given against the replies' line time alone.
//
//   bench_k60maps [model ...]   (default: all six)

#include "bench/benchsupport.h"
#include "k60mapsim.h"
#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/k60/k60timing.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

QList<ChannelRecord> fullTable(Collection &driver)
{
    const QString type = driver.channelTypeList(101).value(0);
    const QString function = driver.channelFunctionList(type).value(0); // "R(T)": four doubles; "ITS90": six
    QList<ChannelRecord> channels;
    for (const QString &number : driver.channelNumberList(0)) {
        ChannelRecord c;
        c.channelNo = number;
        c.type = type;
        c.function = function;
        c.wiring = QStringLiteral("四线制");
        c.unit = channels.size() % 2 ? QStringLiteral("Ω") : QStringLiteral("℃");
        c.compensation = QStringLiteral("内部补偿");
        c.coldJunction = QStringLiteral("0");
        c.a_c0 = QStringLiteral("0.0039083");
        c.b_c1 = QStringLiteral("-5.775e-07");
        c.c_c2 = QStringLiteral("-4.183e-12");
        c.d_c3 = QStringLiteral("1.2e-09");
        c.r0_c4 = QStringLiteral("100");
        c.a4_c5 = QStringLiteral("1e-05");
        c.b4_c6 = QStringLiteral("-2e-09");
        channels << c;
    }
    return channels;
}

int run(const QString &model)
{
    std::unique_ptr<Collection> driver(createCollection(model));
    auto module = K60Sim::MappedModule::of(model);
    if (!driver || !module)
        return std::printf("%s: no driver or module\n", qPrintable(model)), 1;
    const int channels = driver->maxChannelCount();
    for (int i = 0; i < channels; ++i) {
        module->setTemperature(i, 20.0 + i);
        module->setResistance(i, 100.0 + i);
    }
    Sim::Simulator sim(module);
    const QString baud = driver->baudRateList().first();
    const QString pty = sim.startPty();
    Collection *d = driver.get();
    if (!Sim::onWorker([&] { return d->open(QStringLiteral("串口"), pty, baud); }))
        return std::printf("%s: open failed\n", qPrintable(model)), 1;
    sim.setFaults(Sim::Faults::paced(baud.toInt()));
    sim.clearRequests();
    module->clearWrites();
    const qint64 repliedBefore = module->repliedBytes();
    const QList<ChannelRecord> table = fullTable(*d);
    const QString rate = d->rateList().first();

    qint64 wallNs = 0, cpuNs = 0;
    QStringList values;
    const bool ok = Sim::onWorker([&] {
        return Bench::timed([&] { return d->configureChannels(rate, table) && d->readChannelData(values); }, wallNs, cpuNs);
    });
    const int exchanges = sim.requestCount();
    const qint64 replyBytes = module->repliedBytes() - repliedBefore;
    const qint64 bytes = sim.received().size() + replyBytes;
    d->closeNow();

    // Coefficient writes are those of 16 or 24 registers.
    int coefficientWrites = 0;
    for (const K60Sim::Module::Write &w : module->writes())
        coefficientWrites += w.count >= 16 ? 1 : 0;
    const double pausesMs = coefficientWrites * double(Timing::ms(Timing::K60CoefficientPause))
                            + (model == QLatin1String("K60-32CH") ? double(Timing::ms(Timing::K60BlockGap)) : 0.0);
    const double pollsMs = exchanges * double(Timing::ms(Timing::ReplyPoll));
    const double msPerByte = 10.0 * 1000.0 / baud.toInt();
    const double lineMs = bytes * msPerByte;
    const double budgetMs = 1.2 * lineMs + pausesMs + pollsMs;
    const double replyBudgetMs = 1.2 * replyBytes * msPerByte + pausesMs + pollsMs;
    const double wallMs = wallNs / 1e6;
    const double cpuShare = 100.0 * cpuNs / wallNs;
    const bool pass = ok && values.size() == channels && wallMs <= budgetMs && cpuShare < 1.0;
    std::printf("%-13s %s baud, %d channels: %s, %d exchanges (%d coefficient writes), %lld bytes, line %.0f ms, "
                "pauses %.0f ms, budget %.0f ms, wall %.0f ms (%.3f of budget; %.3f of the replies' budget), "
                "worker CPU %.1f ms (%.3f %% of a core) %s\n",
                qPrintable(model), qPrintable(baud), channels, ok ? "done" : "FAILED", exchanges, coefficientWrites,
                static_cast<long long>(bytes), lineMs, pausesMs, budgetMs, wallMs, wallMs / budgetMs,
                wallMs / replyBudgetMs, cpuNs / 1e6, cpuShare, pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models = app.arguments().mid(1);
    if (models.isEmpty())
        models = QStringList{"K60-32CH", "K60-RTD", "K60-NTC-36CH", "K60-RTD-36CH", "K70-NTC-32CH", "K70-RTD-32CH"};
    int failures = 0;
    for (const QString &m : models)
        failures += run(m);
    return failures;
}
