// A simulated M320 for trying the device page by hand: module address 01,
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped. Channel 101 + i reads `base` + i (in the module's units:
// volts, ohms, amperes or degrees).
//
//   simm320 [base]     default 23.5
#include "m320sim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto module = std::make_shared<M320Sim::Module>(0x01);
    const float base = argc > 1 ? QString::fromLocal8Bit(argv[1]).toFloat() : 23.5f;
    for (int i = 0; i < 26; ++i)
        module->setValue(i, base + float(i));
    Sim::Simulator sim(module);
    const quint16 port = sim.startTcp();
    const QString pty = sim.startPty();
    QTextStream out(stdout);
    out << "M320 simulator, address 01\n  TCP: 127.0.0.1 port " << port << "\n  serial: " << pty << "\n"
        << "Ctrl-C ends it; every request is printed in hex.\n";
    out.flush();

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    int shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QByteArray> requests = sim.requests();
        for (; shown < requests.size(); ++shown)
            out << "  <- " << QString::fromLatin1(requests.at(shown).toHex()) << "\n";
        out.flush();
    });
    poll.start(100);
    return app.exec();
}
