// One configuration and one reading of a full M310 text-family module at the
// lowest baud rate the family offers (1200), over a pty whose both directions
// run at that rate, with the production timing. The budget of each model is
//   1.2 x the line time of every byte sent and received
//   + the pauses of the configuration (500 ms gain to offset, 1500 ms after
//     switching the channels on)
//   + one reply poll period (10 ms) per exchange,
// and the worker that waits for the instrument uses under 1 % of a core.
//
//   bench_m310text [NTC|RTD|VS|HT]...   (default: all four)

#include "tests/support/channelrecords.h"
#include "instruments/factory.h"
#include "instruments/collection.h"
#include "m310textsim.h"
#include "simkit.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr int kBaud = 1200;

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

ChannelRecord record(int channel, const QString &type, const QString &function, const QString &wiring,
                     const QString &unit)
{
    ChannelRecord c = TestRecords::channel(QString::number(100 + channel), type, function, wiring, unit);
    c.gain = 1.00125f;
    c.offset = -0.0125f;
    return c;
}

struct Module {
    QString model;
    int channels;
    QString rate;
    QList<ChannelRecord> table;
};

Module module(const QString &name)
{
    Module m;
    if (name == QLatin1String("NTC")) {
        m = {QStringLiteral("M310-NTC-V2"), 8, QStringLiteral("慢速"), {}};
        for (int i = 1; i <= 8; ++i) {
            ChannelRecord c = record(i, QStringLiteral("热敏电阻"), QStringLiteral("R(T)"), QStringLiteral("四线制"),
                                     QStringLiteral("℃"));
            c.a_c0 = QStringLiteral("0.0011303");
            c.b_c1 = QStringLiteral("0.00023391");
            c.c_c2 = QStringLiteral("8.8e-8");
            m.table << c;
        }
    } else if (name == QLatin1String("RTD")) {
        m = {QStringLiteral("M310-RTD-V2"), 8, QStringLiteral("慢速"), {}};
        for (int i = 1; i <= 8; ++i) {
            ChannelRecord c = record(i, QStringLiteral("铂电阻"), QStringLiteral("CVD"), QStringLiteral("四线制"),
                                     QStringLiteral("℃"));
            c.r0_c4 = QStringLiteral("100.0215");
            c.a_c0 = QStringLiteral("0.0039083");
            c.b_c1 = QStringLiteral("-5.775e-7");
            c.c_c2 = QStringLiteral("-4.183e-12");
            m.table << c;
        }
    } else if (name == QLatin1String("VS")) {
        m = {QStringLiteral("M310-VS"), 69, QStringLiteral("默认"), {}};
        for (int i = 1; i <= 68; ++i)
            m.table << record(i, QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("二线制"),
                              QStringLiteral("℃"));
        m.table << record(69, QStringLiteral("压力"), QStringLiteral("自动"), QStringLiteral("二线制"),
                          QStringLiteral("KPa"));
    } else {
        m = {QStringLiteral("M310-HT"), 19, QStringLiteral("默认"), {}};
        for (int i = 1; i <= 15; ++i)
            m.table << record(i, QStringLiteral("铂电阻"), QStringLiteral("自动"), QStringLiteral("四线制"),
                              QStringLiteral("℃"));
        for (int i = 16; i <= 19; ++i)
            m.table << record(i, QStringLiteral("湿度"), QStringLiteral("自动"), QStringLiteral("四线制"),
                              QStringLiteral("%RH"));
    }
    return m;
}

int run(const QString &name)
{
    const Module m = module(name);
    auto instrument = std::make_shared<M310Sim::TextModule>(m.channels);
    for (int i = 1; i <= m.channels; ++i)
        instrument->setReading(i, QByteArray::number(20.0 + i / 7.0, 'E', 6)); // "+2.014286E+01"-like
    Sim::Simulator sim(instrument);
    std::unique_ptr<Collection> driver(createCollection(m.model));
    const QString port = sim.startPty();
    if (!Sim::onWorker([&] { return driver->open(QStringLiteral("串口"), port, QString::number(kBaud)); })) {
        std::fprintf(stderr, "%s: open failed\n", qPrintable(name));
        return 1;
    }
    // Both directions at the line's speed from here on.
    instrument->setRequestBaud(kBaud);
    sim.setFaults(Sim::Faults::paced(kBaud));
    sim.clearRequests();
    const qint64 bytesBefore = instrument->requestBytes() + instrument->replyBytes();

    QStringList values;
    qint64 cpuNs = 0;
    QElapsedTimer wall;
    wall.start();
    const bool ok = Sim::onWorker([&] {
        const qint64 cpu0 = threadCpuNs();
        const bool done = driver->configureChannels(m.rate, m.table) && driver->readChannelData(values);
        cpuNs = threadCpuNs() - cpu0;
        return done;
    });
    const qint64 elapsedMs = wall.elapsed();

    const int exchanges = sim.requestCount();
    const qint64 bytes = instrument->requestBytes() + instrument->replyBytes() - bytesBefore;
    const double lineMs = double(bytes) * 10.0 * 1000.0 / kBaud;
    bool gains = false;
    for (const QByteArray &r : sim.requests())
        gains = gains || r.startsWith("CALC:SCAL:GAIN");
    const double pausesMs = (gains ? double(Timing::ms(Timing::M310TextGainOffsetPause)) : 0.0)
                            + double(Timing::ms(Timing::M310TextChannelsOnPause));
    const double pollMs = double(exchanges) * double(Timing::ms(Timing::ReplyPoll));
    const double budgetMs = 1.2 * lineMs + pausesMs + pollMs;
    const double cpuShare = double(cpuNs) / 1e6 / double(elapsedMs) * 100.0;
    const bool pass = ok && values.size() == m.channels && elapsedMs <= budgetMs && cpuShare < 1.0;

    sim.setFaults(Sim::Faults::none());
    instrument->setRequestBaud(0);
    Sim::onWorker([&] { return driver->close(); });

    std::printf("%-3s %-12s %2d channels, %3d exchanges, %6lld bytes: %6lld ms (line %.0f ms, pauses %.0f ms, "
                "polls %.0f ms; budget %.0f ms, ratio %.3f); worker CPU %.1f ms = %.2f %% of a core  %s\n",
                qPrintable(name), qPrintable(m.model), m.channels, exchanges, static_cast<long long>(bytes),
                static_cast<long long>(elapsedMs), lineMs, pausesMs, pollMs, budgetMs, elapsedMs / budgetMs,
                double(cpuNs) / 1e6, cpuShare, pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models = app.arguments().mid(1);
    if (models.isEmpty())
        models = QStringList{QStringLiteral("NTC"), QStringLiteral("RTD"), QStringLiteral("VS"), QStringLiteral("HT")};
    int failures = 0;
    for (const QString &m : models)
        failures += run(m);
    return failures;
}
