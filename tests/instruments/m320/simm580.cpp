// A simulated M580 for trying the device page and the hardware-settings dialog
// by hand: listens on 127.0.0.1 and on a pseudo-terminal, prints where, and
// answers until stopped, printing every request as hex. See usage() below.
#include "m580sim.h"
#include "simkit.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    return QStringLiteral(
        "Usage: simm580 [TEMPERATURE]\n"
        "A simulated M580, module address 01, on 127.0.0.1 (a free TCP port) and on a\n"
        "pseudo-terminal; it prints both, and every request it gets as hex, until Ctrl-C.\n"
        "\n"
        "  TEMPERATURE  what every channel reads in degrees, a hundredth more per channel\n"
        "               (default 23.5); resistances are 10000 ohms plus the channel index\n"
        "  --help       show this text\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, usage()))
        return 0;
    if (args.size() > 1)
        return Sim::refuse(QStringLiteral("simm580: unknown argument ") + args.at(1), usage());
    bool ok = true;
    const double temperature = args.isEmpty() ? 23.5 : args.first().toDouble(&ok);
    if (!ok)
        return Sim::refuse(QStringLiteral("simm580: TEMPERATURE is no number: ") + args.first(), usage());
    auto module = std::make_shared<M580Sim::Module>(0x01);
    for (int i = 0; i < 21; ++i) {
        module->setTemperature(i, temperature + i / 100.0);
        module->setResistance(i, 10000.0 + i);
    }
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M580 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
