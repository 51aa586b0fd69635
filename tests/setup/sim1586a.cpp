// A simulated 1586A scanner for trying the device page by hand: listens on
// 127.0.0.1 and on a pseudo-terminal, prints where, and answers until stopped.
//
//   sim1586a [readings]     readings: the reply to "READ?", default "23.1,24.2"
#include "flukesim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    scanner->setReadings(argc > 1 ? QByteArray(argv[1]) : QByteArray("23.1,24.2"));
    Sim::Simulator sim(scanner);
    const quint16 port = sim.startTcp();
    const QString pty = sim.startPty();
    QTextStream out(stdout);
    out << "1586A simulator\n  TCP: 127.0.0.1 port " << port << "\n  serial: " << pty << "\n"
        << "Ctrl-C ends it; every request is printed.\n";
    out.flush();

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    int shown = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QByteArray> requests = sim.requests();
        for (; shown < requests.size(); ++shown)
            out << "  <- " << QString::fromUtf8(requests.at(shown)).trimmed() << "\n";
        out.flush();
    });
    poll.start(100);
    return app.exec();
}
