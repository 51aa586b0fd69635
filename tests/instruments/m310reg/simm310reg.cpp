// A simulated M310 register-family module for trying the pages by hand:
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped. Every request is printed as hex. See usage() below.
#include "m310regsim.h"
#include "simkit.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    return QStringLiteral(
        "Usage: simm310reg [ADDRESS]\n"
        "A simulated module of the M310 register family on 127.0.0.1 (a free TCP port) and on\n"
        "a pseudo-terminal; it prints both, and every request it gets as hex, until Ctrl-C.\n"
        "\n"
        "  ADDRESS  the module's unit address, two hex digits from 01 to f7 (default 05)\n"
        "  --help   show this text\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, usage()))
        return 0;
    if (args.size() > 1)
        return Sim::refuse(QStringLiteral("simm310reg: unknown argument ") + args.at(1), usage());
    bool ok = true;
    const int address = args.isEmpty() ? 5 : args.first().toInt(&ok, 16);
    if (!ok || address < 1 || address > 247)
        return Sim::refuse(QStringLiteral("simm310reg: ADDRESS is no unit address: ") + args.first(), usage());
    auto module = std::make_shared<M310RegSim::Module>(quint8(address));
    Sim::Simulator sim(module);
    const QString title = QStringLiteral("M310 register-family module, address %1").arg(module->address(), 2, 16, QLatin1Char('0'));
    return Sim::serveByHand(sim, title, [](const QByteArray &request) { return QString::fromLatin1(request.toHex(' ')); });
}
