// Two figures for the K90 meter and the K60_TC thermocouple module against
// their simulators over a pty whose replies are paced at the baud rate, with
// the production timing.
//
// "scan": the K90 read at its shortest scan interval (0.01 s) at its fastest
// baud rate (57600), one reading started every interval for a few seconds as
// the acquisition run does. Figures: readings per second achieved against the
// 100 per second asked for and against the line's limit (every byte of request
// and reply, 10 bits each, back to back), the readings that ended after their
// next slot had begun, the time one reading takes (median and 99th
// percentile), and the same loop without waiting for the interval (the reading
// path's own ceiling; the pty paces only the replies, so that one is also set
// against the replies' line limit). It passes when every reading succeeded and
// the loop kept at least 98 % of the asked rate.
//
// "full": one channel configuration and one reading of a full module at the
// lowest baud rate the model offers (1200). Budget: 1.2 x the line time of
// every byte both ways plus the pauses the driver must make (the K60_TC's
// settling pause after its configuration) plus one reply poll period (10 ms)
// per exchange. The waiting worker's processor time must stay under 1 % of the
// wall time.
//
//   bench_k90tc [scan|full] [seconds]   (default: both, 5 s of scanning)

#include "bench/benchsupport.h"
#include "k90tcsim.h"
#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/k60/k60timing.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

using Bench::threadCpuNs;

ChannelRecord row(const QString &no, const QString &type, const QString &function, const QString &unit)
{
    ChannelRecord c;
    c.channelNo = no;
    c.type = type;
    c.function = function;
    c.wiring = type == QLatin1String("热电偶") ? QStringLiteral("二线制") : QStringLiteral("四线制");
    c.unit = unit;
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.r0_c4 = QStringLiteral("100.0123");
    c.a_c0 = QStringLiteral("0.0039083");
    c.b_c1 = QStringLiteral("-5.775e-07");
    c.c_c2 = QStringLiteral("-4.183e-12");
    c.d_c3 = QStringLiteral("0");
    c.a4_c5 = QStringLiteral("1.5e-05");
    c.b4_c6 = QStringLiteral("-2e-06");
    return c;
}

// --- K90 at 0.01 s ----------------------------------------------------------------------------

int scan(double seconds)
{
    const QString baud = QStringLiteral("57600");
    auto meter = K90Sim::Module::make(0x01);
    meter->setDouble(K90Sim::Temperature, 25.125);
    Sim::Simulator sim(meter);
    const QString pty = sim.startPty();
    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("K90")));
    Collection *d = driver.get();
    if (!Sim::onWorker([&] { return d->open(QStringLiteral("串口"), pty, baud); }))
        return std::printf("K90: open failed\n"), 1;
    const QList<ChannelRecord> table{row("101", QStringLiteral("铂电阻"), QStringLiteral("ITS90"), QStringLiteral("℃"))};
    if (!Sim::onWorker([&] { return d->configureChannels(QStringLiteral("标准"), table); }))
        return std::printf("K90: configuration failed\n"), 1;
    sim.setFaults(Sim::Faults::paced(baud.toInt()));
    const double interval = d->minScanInterval(QStringLiteral("标准"), table);
    const qint64 intervalNs = qint64(interval * 1e9);

    struct Run {
        int readings = 0, failures = 0, late = 0;
        double wallS = 0, cpuS = 0;
        QVector<qint64> durations;
    };
    const auto loop = [&](bool paced) {
        Run run;
        const qint64 start = Sim::monotonicNs(), c0 = threadCpuNs();
        const qint64 end = start + qint64(seconds * 1e9);
        for (qint64 slot = start; slot < end; slot += intervalNs) {
            if (paced) {
                const qint64 now = Sim::monotonicNs();
                if (now < slot)
                    QThread::usleep(quint64((slot - now) / 1000));
            }
            const qint64 t0 = Sim::monotonicNs();
            QStringList values;
            if (!d->readChannelData(values) || values.size() != 1)
                ++run.failures;
            const qint64 t1 = Sim::monotonicNs();
            ++run.readings;
            run.durations << t1 - t0;
            if (paced && t1 > slot + intervalNs)
                ++run.late;
            if (!paced)
                slot = t1 - intervalNs; // back to back: the next reading starts at once
        }
        run.wallS = (Sim::monotonicNs() - start) / 1e9;
        run.cpuS = (threadCpuNs() - c0) / 1e9;
        return run;
    };
    sim.clearRequests();
    const qint64 repliedBefore = meter->repliedBytes();
    const Run paced = Sim::onWorker([&] { return loop(true); });
    // Bytes of one exchange, as they went both ways.
    const int requestBytes = sim.received().size() / qMax(1, sim.requestCount());
    const int replyBytes = int((meter->repliedBytes() - repliedBefore) / qMax(1, sim.requestCount()));
    const int exchangeBytes = requestBytes + replyBytes;
    const Run flat = Sim::onWorker([&] { return loop(false); });
    d->closeNow();

    // A serial line carries the request and the reply one after the other; the
    // pty paces only the replies, so the loop without interval is also set
    // against the replies' own limit.
    const double lineLimit = baud.toDouble() / 10.0 / exchangeBytes;
    const double replyLimit = baud.toDouble() / 10.0 / replyBytes;
    auto percentile = [](QVector<qint64> v, double p) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.at(qMin(v.size() - 1, int(p * v.size()))) / 1e6;
    };
    const double asked = 1.0 / interval;
    const double achieved = paced.readings / paced.wallS;
    const double ceiling = flat.readings / flat.wallS;
    const bool pass = paced.failures == 0 && flat.failures == 0 && achieved >= 0.98 * asked;
    std::printf("K90 %s baud, interval %.2f s: %d readings in %.2f s = %.1f/s (asked %.0f/s, line limit %.1f/s for %d "
                "bytes an exchange), %d late, %d failed; one reading median %.2f ms, p99 %.2f ms (line time %.2f ms); "
                "worker CPU %.1f %% of a core\n",
                qPrintable(baud), interval, paced.readings, paced.wallS, achieved, asked, lineLimit, exchangeBytes,
                paced.late, paced.failures, percentile(paced.durations, 0.5), percentile(paced.durations, 0.99),
                exchangeBytes * 10.0 * 1000.0 / baud.toDouble(), 100.0 * paced.cpuS / paced.wallS);
    std::printf("K90 %s baud, back to back: %d readings in %.2f s = %.1f/s (the pty paces only the replies: %.0f %% of "
                "their limit of %.1f/s), %d failed; median %.2f ms, p99 %.2f ms %s\n",
                qPrintable(baud), flat.readings, flat.wallS, ceiling, 100.0 * ceiling / replyLimit, replyLimit, flat.failures,
                percentile(flat.durations, 0.5), percentile(flat.durations, 0.99), pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

// --- one configuration and one reading at 1200 baud -------------------------------------------

int full(const QString &model)
{
    std::unique_ptr<Collection> driver(createCollection(model));
    if (!driver)
        return std::printf("%s: no driver\n", qPrintable(model)), 1;
    const bool k90 = model == QLatin1String("K90");
    std::shared_ptr<K60Sim::Module> module;
    QList<ChannelRecord> table;
    if (k90) {
        auto meter = K90Sim::Module::make(0x01);
        meter->setDouble(K90Sim::Resistance, 109.5);
        module = meter;
        table << row("101", QStringLiteral("铂电阻"), QStringLiteral("ITS90"), QStringLiteral("Ω"));
    } else {
        auto tc = K60TcSim::Module::make(0x01);
        for (int i = 0; i < K60TcSim::Channels; ++i) {
            tc->setFloat(quint16(K60TcSim::Temperatures + 2 * i), 20.0f + i);
            tc->setFloat(quint16(K60TcSim::Millivolts + 2 * i), 0.1f * i);
        }
        module = tc;
        const QStringList numbers = driver->channelNumberList(0);
        for (int i = 0; i < numbers.size(); ++i)
            table << row(numbers.at(i), QStringLiteral("热电偶"), QStringLiteral("K"),
                         i % 2 ? QStringLiteral("mV") : QStringLiteral("℃"));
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

    qint64 wallNs = 0, cpuNs = 0;
    QStringList values;
    const bool ok = Sim::onWorker([&] {
        return Bench::timed([&] { return d->configureChannels(QStringLiteral("标准"), table) && d->readChannelData(values); }, wallNs, cpuNs);
    });
    const int exchanges = sim.requestCount();
    const qint64 bytes = sim.received().size() + module->repliedBytes() - repliedBefore;
    d->closeNow();

    const double lineMs = bytes * 10.0 * 1000.0 / baud.toInt();
    const double pausesMs = k90 ? 0.0 : double(Timing::ms(Timing::K60TcConfigureSettle));
    const double budgetMs = 1.2 * lineMs + pausesMs + exchanges * double(Timing::ms(Timing::ReplyPoll));
    const double wallMs = wallNs / 1e6;
    const double cpuShare = 100.0 * cpuNs / wallNs;
    const bool pass = ok && values.size() == table.size() && wallMs <= budgetMs && cpuShare < 1.0;
    std::printf("%-6s %s baud, %d channels: %s, %d exchanges, %lld bytes, line %.0f ms, pauses %.0f ms, budget %.0f ms, "
                "wall %.0f ms (%.3f of budget), worker CPU %.2f ms (%.3f %% of a core) %s\n",
                qPrintable(model), qPrintable(baud), int(table.size()), ok ? "done" : "FAILED", exchanges,
                static_cast<long long>(bytes), lineMs, pausesMs, budgetMs, wallMs, wallMs / budgetMs, cpuNs / 1e6,
                cpuShare, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString what = app.arguments().value(1);
    const double seconds = app.arguments().value(2, QStringLiteral("5")).toDouble();
    int failures = 0;
    if (what.isEmpty() || what == QLatin1String("scan"))
        failures += scan(seconds > 0 ? seconds : 5);
    if (what.isEmpty() || what == QLatin1String("full"))
        for (const char *model : {"K90", "K60-TC"})
            failures += full(QString::fromLatin1(model));
    return failures;
}
