// A simulated M580 for trying the device page and the hardware-settings dialog
// by hand: listens on 127.0.0.1 and on a pseudo-terminal, prints where, and
// answers until stopped, printing every request as hex.
//
//   simm580 [temperature]   every channel's temperature in ℃ (default 23.5);
//                           resistances are 10000 Ω plus the channel index
#include "m580sim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto module = std::make_shared<M580Sim::Module>(0x01);
    const double temperature = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 23.5;
    for (int i = 0; i < 21; ++i) {
        module->setTemperature(i, temperature + i / 100.0);
        module->setResistance(i, 10000.0 + i);
    }
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M580 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
