// A simulated 1586A scanner for trying the device page by hand: listens on
// 127.0.0.1 and on a pseudo-terminal, prints where, and answers until stopped.
//
//   sim1586a [readings]     readings: the reply to "READ?", default "23.1,24.2"
#include "flukesim.h"
#include "simkit.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    scanner->setReadings(argc > 1 ? QByteArray(argv[1]) : QByteArray("23.1,24.2"));
    Sim::Simulator sim(scanner);
    return Sim::serveByHand(sim, QStringLiteral("1586A simulator"),
                            [](const QByteArray &request) { return QString::fromUtf8(request).trimmed(); });
}
