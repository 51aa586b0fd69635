// A simulated K90 meter or K60_TC thermocouple module for trying the pages by
// hand: Modbus RTU on a pseudo-terminal and on 127.0.0.1, prints where, and
// answers until stopped, printing every request as hex.
//
//   simk90tc [K90|K60-TC]   default K90 (module address 01)
#include "k90tcsim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool tc = argc > 1 && QByteArray(argv[1]) == "K60-TC";
    std::shared_ptr<K60Sim::Module> module;
    if (tc) {
        auto m = K60TcSim::Module::make(0x01);
        for (int i = 0; i < K60TcSim::Channels; ++i) {
            m->setFloat(quint16(K60TcSim::Temperatures + 2 * i), 25.0f + 0.5f * i);
            m->setFloat(quint16(K60TcSim::Millivolts + 2 * i), 1.0f + 0.04f * i);
        }
        module = m;
    } else {
        auto m = K90Sim::Module::make(0x01);
        m->setDouble(K90Sim::Temperature, 25.0123);
        m->setDouble(K90Sim::Resistance, 109.7350);
        module = m;
    }
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("%1 simulator (module address 01, Modbus RTU)").arg(tc ? "K60-TC" : "K90"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
