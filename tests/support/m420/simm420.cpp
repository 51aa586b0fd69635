// A simulated M420 for trying the device page by hand over a serial port: module
// address 01, a pseudo-terminal (and 127.0.0.1, which the M420 does not
// offer), prints where, and answers until stopped, printing every request as
// hex. See usage() below.
#include "m420sim.h"
#include "simkit.h"

#include <QCoreApplication>

namespace {

QString usage()
{
    return QStringLiteral(
        "Usage: simm420 [BASE]\n"
        "A simulated M420 two-socket thermometer, module address 01, on a pseudo-terminal (the\n"
        "M420's serial link; it also listens on 127.0.0.1, which the M420 does not offer); it\n"
        "prints both, and every request it gets as hex, until Ctrl-C.\n"
        "\n"
        "  BASE    socket 1 reads BASE, socket 2 BASE + 1, in degrees (default 23.5);\n"
        "          socket 1 holds a PT100 probe, socket 2 no probe data\n"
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
        return Sim::refuse(QStringLiteral("simm420: unknown argument ") + args.at(1), usage());
    bool ok = true;
    const float base = args.isEmpty() ? 23.5f : args.first().toFloat(&ok);
    if (!ok)
        return Sim::refuse(QStringLiteral("simm420: BASE is no number: ") + args.first(), usage());
    auto module = std::make_shared<M420Sim::Module>(0x01);
    module->setValue(1, base);
    module->setValue(2, base + 1.0f);
    module->setImage(1, M420Sim::Module::image(0x01, 0x02, {100.0}));
    Sim::Simulator sim(module);
    return Sim::serveByHand(sim, QStringLiteral("M420 simulator (module address 01)"),
                            [](const QByteArray &request) { return QString::fromLatin1(request.toHex()); });
}
