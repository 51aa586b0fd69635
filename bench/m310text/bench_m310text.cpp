// One configuration and one reading of a full M310 text-family module at the
// lowest baud rate the family offers (1200), over a pty whose both directions
// run at that rate, with the production timing; budget in m310textbench.h.
//
//   bench_m310text [NTC|RTD|VS|HT]...   (default: all four)

#include "tests/support/channelrecords.h"
#include "instruments/factory.h"
#include "instruments/collection.h"
#include "m310textbench.h"

#include <QCoreApplication>
#include <memory>

namespace {

// Passed to M310Sim::runBench as the only rate it gets for this module.
constexpr int kBaud = 1200;

// Numbers channels from 101 up, so channel 1 becomes "101" and channel 69 becomes "169". Every row
// gets a gain and an offset that are not the defaults.
ChannelRecord record(int channel, const QString &type, const QString &function, const QString &wiring,
                     const QString &unit)
{
    ChannelRecord c = TestRecords::channel(QString::number(100 + channel), type, function, wiring, unit);
    c.gain = 1.00125f;
    c.offset = -0.0125f;
    return c;
}

// Holds the model name for the factory, the channel count for the simulated TextModule, the rate
// string for the configuration, and the rows to configure.
struct Module {
    QString model;
    int channels;
    QString rate;
    QList<ChannelRecord> table;
};

// Any name other than NTC, RTD or VS falls through to the last branch, so an unknown argument
// benches M310-HT. In each branch the table has one row per channel: VS has 68 thermocouples plus
// one pressure input, 69 in all, and HT has 15 probes plus 4 humidity inputs, 19 in all.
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
    // Gives each channel a distinct reading. For example, channel 1 gives 20.142857 and channel 7
    // gives exactly 21.0, written as "2.100000E+01".
    for (int i = 1; i <= m.channels; ++i)
        instrument->setReading(i, QByteArray::number(20.0 + i / 7.0, 'E', 6)); // "+2.014286E+01"-like
    Sim::Simulator sim(instrument);
    std::unique_ptr<Collection> driver(createCollection(m.model));
    // Converts runBench's pass or fail into 0 or 1, so that main can add up the failures.
    return M310Sim::runBench({name, m.model, m.rate, m.table, m.channels}, *instrument, sim, *driver, kBaud) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models = app.arguments().mid(1);
    if (models.isEmpty())
        models = QStringList{QStringLiteral("NTC"), QStringLiteral("RTD"), QStringLiteral("VS"), QStringLiteral("HT")};
    // The exit code is the number of modules that failed, and 0 only when every module passed.
    int failures = 0;
    for (const QString &m : models)
        failures += run(m);
    return failures;
}
