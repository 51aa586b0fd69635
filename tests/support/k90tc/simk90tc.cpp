// A simulated K90 meter or K60_TC thermocouple module for trying the pages by
// hand: Modbus RTU on a pseudo-terminal and on 127.0.0.1, prints where, and
// answers until stopped, printing every request as hex. See usage() below.
#include "k90tcsim.h"
#include "simkit.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    return QStringLiteral(
        "Usage: simk90tc [K90|K60-TC]\n"
        "A simulated K90 meter or K60-TC thermocouple module, module address 01, speaking\n"
        "Modbus RTU on a pseudo-terminal and on 127.0.0.1 (a free TCP port); it prints both,\n"
        "and every request it gets as hex, until Ctrl-C.\n"
        "\n"
        "  K90     the meter (the default): 25.0123 degrees, 109.735 ohms\n"
        "  K60-TC  the thermocouple module: channel 101 + i reads 25 + 0.5 i degrees\n"
        "  --help  show this text\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, usage()))
        return 0;
    // At most one argument is taken, and it must be K90 or K60-TC; a second argument of any kind,
    // or an unknown first one, is refused with the usage text.
    for (int i = 0; i < args.size(); ++i)
        if (i > 0 || (args.at(i) != QLatin1String("K90") && args.at(i) != QLatin1String("K60-TC")))
            return Sim::refuse(QStringLiteral("simk90tc: unknown argument ") + args.at(i), usage());
    // With no argument args.value(0) cannot equal "K60-TC", so the K90 is simulated.
    const bool tc = args.value(0) == QLatin1String("K60-TC");
    std::shared_ptr<K60Sim::Module> module;
    if (tc) {
        auto m = K60TcSim::Module::make(0x01);
        // Each float takes two registers, so channel i lives at base + 2i; channel i reads 25 +
        // 0.5i degrees and 1 + 0.04i millivolts, e.g. i = 11 gives 30.5 and 1.44.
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
    // The lambda turns each request into hex text for the printed trace.
    return Sim::serveByHand(sim, QStringLiteral("%1 simulator (module address 01, Modbus RTU)").arg(tc ? "K60-TC" : "K90"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
