// A simulated M320 for trying the device page by hand: module address 01,
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped, printing every request as hex. See usage() below.
#include "m320sim.h"
#include "simkit.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    return QStringLiteral(
        "Usage: simm320 [BASE]\n"
        "A simulated M320 scanner, module address 01, on 127.0.0.1 (a free TCP port) and on a\n"
        "pseudo-terminal; it prints both, and every request it gets as hex, until Ctrl-C.\n"
        "\n"
        "  BASE    what channel 101 reads, in the channel's unit (volts, ohms, amperes or\n"
        "          degrees); channel 101 + i reads BASE + i (default 23.5)\n"
        "  --help  show this text\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, usage()))
        return 0;
    if (args.size() > 1)
        return Sim::refuse(QStringLiteral("simm320: unknown argument ") + args.at(1), usage());
    bool ok = true;
    const float base = args.isEmpty() ? 23.5f : args.first().toFloat(&ok);
    if (!ok)
        return Sim::refuse(QStringLiteral("simm320: BASE is no number: ") + args.first(), usage());
    auto module = std::make_shared<M320Sim::Module>(0x01);
    for (int i = 0; i < 26; ++i)
        module->setValue(i, base + float(i));
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M320 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
