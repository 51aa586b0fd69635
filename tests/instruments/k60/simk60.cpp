// A simulated K60-family module for trying the pages by hand: Modbus RTU on a
// pseudo-terminal and Modbus TCP on 127.0.0.1, prints where, and answers until
// stopped. Every request is printed as hex.
//
//   simk60 [channels [address]]   channels: 16 (K60, K70) or 4 (QV27N); address in hex, default 01
#include "k60sim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

namespace {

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
    const int channels = argc > 1 ? QByteArray(argv[1]).toInt() == 4 ? 4 : 16 : 16;
    bool ok = false;
    const int parsed = argc > 2 ? QByteArray(argv[2]).toInt(&ok, 16) : 1;
    const quint8 address = quint8(ok && parsed >= 1 && parsed <= 247 ? parsed : 1);
    auto rtu = makeModule(channels, address, K60Sim::Module::Framing::Rtu);
    auto tcp = makeModule(channels, address, K60Sim::Module::Framing::Tcp);
    Sim::Simulator serial(rtu);
    Sim::Simulator network(tcp);
    const QString pty = serial.startPty();
    const quint16 port = network.startTcp();
    QTextStream out(stdout);
    out << channels << "-channel K60-family module, address " << QStringLiteral("%1").arg(address, 2, 16, QLatin1Char('0'))
        << "\n  serial (Modbus RTU): " << pty << "\n  TCP (Modbus TCP): 127.0.0.1 port " << port
        << "\nCtrl-C ends it; every request is printed.\n";
    out.flush();

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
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
    poll.start(100);
    return app.exec();
}
