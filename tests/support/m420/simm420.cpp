// A simulated M420 for trying the device page by hand over a serial port: module
// address 01, a pseudo-terminal (and 127.0.0.1, which the M420 does not
// offer), prints where, and answers until stopped, printing every request as
// hex. Socket 1 reads `base`, socket 2 `base` + 1; socket 1 holds a PT100
// probe, socket 2 no probe data.
//
//   simm420 [base]     default 23.5
#include "m420sim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto module = std::make_shared<M420Sim::Module>(0x01);
    const float base = argc > 1 ? QString::fromLocal8Bit(argv[1]).toFloat() : 23.5f;
    module->setValue(1, base);
    module->setValue(2, base + 1.0f);
    module->setImage(1, M420Sim::Module::image(0x01, 0x02, {100.0}));
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M420 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
