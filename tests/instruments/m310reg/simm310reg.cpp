// A simulated M310 register-family module for trying the pages by hand:
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped. Every request is printed as hex.
//
//   simm310reg [address]     address: the module's unit address in hex, default 05
#include "m310regsim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bool ok = false;
    const int address = argc > 1 ? QByteArray(argv[1]).toInt(&ok, 16) : 5;
    auto module = std::make_shared<M310RegSim::Module>(quint8(argc > 1 && ok ? address : 5));
    Sim::Simulator sim(module);
    const QString title = QStringLiteral("M310 register-family module, address %1").arg(module->address(), 2, 16, QLatin1Char('0'));
    return Sim::serveByHand(sim, title, [](const QByteArray &request) { return QString::fromLatin1(request.toHex(' ')); });
}
