// A simulated M320 for trying the device page by hand: module address 01,
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped, printing every request as hex. Channel 101 + i reads
// `base` + i (in the module's units: volts, ohms, amperes or degrees).
//
//   simm320 [base]     default 23.5
#include "m320sim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto module = std::make_shared<M320Sim::Module>(0x01);
    const float base = argc > 1 ? QString::fromLocal8Bit(argv[1]).toFloat() : 23.5f;
    for (int i = 0; i < 26; ++i)
        module->setValue(i, base + float(i));
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M320 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
