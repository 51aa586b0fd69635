// One configuration and one reading of a full M450 (four channels: a
// platinum resistance thermometer and a thermistor with their coefficients,
// two thermocouples, a fixed cold junction, gain and offset on every channel)
// at the lowest baud rate it offers (1200), over a pty whose both directions
// run at that rate, with the production timing; budget in m310textbench.h.
//
//   bench_m450

#include "tests/support/channelrecords.h"
#include "instruments/factory.h"
#include "m310textbench.h"
#include "m450sim.h"

#include <QCoreApplication>
#include <memory>

namespace {

constexpr int kBaud = 1200;

ChannelRecord record(int channel, const QString &type, const QString &function, const QString &wiring,
                     const QStringList &coefficients = {})
{
    ChannelRecord c = TestRecords::withCoefficients(
        TestRecords::channel(QString::number(100 + channel), type, function, wiring, QStringLiteral("℃")), coefficients);
    c.compensation = QStringLiteral("固定冷端");
    c.coldJunction = QStringLiteral("23.5");
    c.gain = 1.00125f;
    c.offset = -0.0125f;
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<ChannelRecord> table{
        record(1, QStringLiteral("铂电阻"), QStringLiteral("CVD"), QStringLiteral("四线制"),
               {"0.0039083", "-5.775e-7", "-4.183e-12", "0", "100.0215"}),
        record(2, QStringLiteral("热敏电阻"), QStringLiteral("R(T)"), QStringLiteral("二线制"),
               {"0.0011303", "0.00023391", "0", "8.8e-8"}),
        record(3, QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("二线制")),
        record(4, QStringLiteral("热电偶"), QStringLiteral("Au-Pt"), QStringLiteral("二线制")),
    };
    auto instrument = std::make_shared<M310Sim::M450Module>();
    for (int i = 1; i <= 4; ++i)
        instrument->setReading(i, QByteArray::number(20.0 + i / 7.0, 'E', 6));
    Sim::Simulator sim(instrument);
    std::unique_ptr<Collection> driver(createCollection(QStringLiteral("M450")));
    return M310Sim::runBench({QStringLiteral("M450"), QStringLiteral("M450"), QStringLiteral("慢速"), table, 4},
                             *instrument, sim, *driver, kBaud)
               ? 0
               : 1;
}
