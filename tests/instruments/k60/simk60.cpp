// A simulated K60-family module for trying the pages by hand: Modbus RTU on a
// pseudo-terminal and Modbus TCP on 127.0.0.1, prints where, and answers until
// stopped. Every request is printed as hex. See usage() below.
#include "k60sim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

namespace {

// This text is printed for --help and appended after each refusal in main.
QString usage()
{
    return QStringLiteral(
        "Usage: simk60 [CHANNELS [ADDRESS]]\n"
        "A simulated K60-family module speaking Modbus RTU on a pseudo-terminal and Modbus TCP\n"
        "on 127.0.0.1 (a free TCP port); it prints both, and every request it gets as hex,\n"
        "until Ctrl-C. Serial number K60SIM0001; channel 101 + i reads 20 + 0.5 i degrees and\n"
        "10000 - 100 i ohms.\n"
        "\n"
        "  CHANNELS  16 (the default) or 4\n"
        "  ADDRESS   the module's unit address, two hex digits from 01 to f7 (default 01)\n"
        "  --help    show this text\n");
}

// The third option flag is true only for the 16-channel module, as in K60Test::moduleOf. Each
// double takes four registers. Temperatures start at 0x0019 and resistances at 0x0059, so channel
// i = 2 puts 21.0 at 0x0021 and 9800.0 at 0x0061.
std::shared_ptr<K60Sim::Module> makeModule(int channels, quint8 address, K60Sim::Module::Framing framing)
{
    auto module = K60Sim::Module::k60(K60Sim::K60MapOptions{channels, true, channels > 4}, address, framing);
    module->setSerialNumber("K60SIM0001");
    for (int i = 0; i < channels; ++i) {
        module->setDouble(quint16(0x0019 + 4 * i), 20.0 + 0.5 * i);
        module->setDouble(quint16(0x0059 + 4 * i), 10000.0 - 100.0 * i);
    }
    return module;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, usage()))
        return 0;
    if (args.size() > 2)
        return Sim::refuse(QStringLiteral("simk60: unknown argument ") + args.at(2), usage());
    const QString channelText = args.value(0, QStringLiteral("16"));
    if (channelText != QLatin1String("16") && channelText != QLatin1String("4"))
        return Sim::refuse(QStringLiteral("simk60: CHANNELS is neither 16 nor 4: ") + channelText, usage());
    const int channels = channelText.toInt();
    bool ok = true;
    // The address is parsed as hex: "0a" gives 10 and "f7" gives 247. Without a second argument,
    // ok stays true and parsed is 1, so args.at(1) in the refusal is only reached when that
    // argument exists.
    const int parsed = args.size() > 1 ? args.at(1).toInt(&ok, 16) : 1;
    if (!ok || parsed < 1 || parsed > 247)
        return Sim::refuse(QStringLiteral("simk60: ADDRESS is no unit address: ") + args.at(1), usage());
    const quint8 address = quint8(parsed);
    // There are two modules with the same contents, one per framing, and each simulator keeps its
    // own request log.
    auto rtu = makeModule(channels, address, K60Sim::Module::Framing::Rtu);
    auto tcp = makeModule(channels, address, K60Sim::Module::Framing::Tcp);
    Sim::Simulator serial(rtu);
    Sim::Simulator network(tcp);
    const QString pty = serial.startPty();
    const quint16 port = network.startTcp();
    QTextStream out(stdout);
    // The address is printed as two zero-padded hex digits, the same form ADDRESS takes.
    out << channels << "-channel K60-family module, address " << QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0'))
        << "\n  serial (Modbus RTU): " << pty << "\n  TCP (Modbus TCP): 127.0.0.1 port " << port
        << "\nCtrl-C ends it; every request is printed.\n";
    out.flush();

    // The lambdas capture nothing, so they convert to the plain function pointers std::signal
    // takes. quit() makes app.exec() return.
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    // These count the requests already printed. The logs are never cleared here, so each tick
    // prints only the entries past these indices.
    int shownSerial = 0, shownNetwork = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QByteArray> a = serial.requests();
        for (; shownSerial < a.size(); ++shownSerial)
            out << "  serial <- " << a.at(shownSerial).toHex(' ') << "\n";
        const QList<QByteArray> b = network.requests();
        for (; shownNetwork < b.size(); ++shownNetwork)
            out << "  tcp    <- " << b.at(shownNetwork).toHex(' ') << "\n";
        out.flush();
    });
    // The logs are polled every 100 ms, so a request appears within about a tenth of a second.
    poll.start(100);
    return app.exec();
}
