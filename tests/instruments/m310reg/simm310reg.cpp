// A simulated M310 register-family module for trying the pages by hand:
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped. Every request is printed as hex.
//
//   simm310reg [address]     address: the module's unit address in hex, default 05
#include "m310regsim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bool ok = false;
    const int address = argc > 1 ? QByteArray(argv[1]).toInt(&ok, 16) : 5;
    auto module = std::make_shared<M310RegSim::Module>(quint8(argc > 1 && ok ? address : 5));
    Sim::Simulator sim(module);
    const quint16 port = sim.startTcp();
    const QString pty = sim.startPty();
    QTextStream out(stdout);
    out << "M310 register-family module, address " << QStringLiteral("%1").arg(module->address(), 2, 16, QLatin1Char('0'))
        << "\n  TCP: 127.0.0.1 port "
        << port << "\n  serial: " << pty << "\nCtrl-C ends it; every request is printed.\n";
    out.flush();

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    int shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QByteArray> requests = sim.requests();
        for (; shown < requests.size(); ++shown)
            out << "  <- " << requests.at(shown).toHex(' ') << "\n";
        out.flush();
    });
    poll.start(100);
    return app.exec();
}
