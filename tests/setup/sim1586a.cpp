// A simulated 1586A scanner for trying the programs without an instrument:
// listens on 127.0.0.1 and on a pseudo-terminal, prints where, and answers
// until stopped. See usage() below.
#include "flukesim.h"
#include "simkit.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cmath>

namespace {

const char *usage()
{
    return "Usage: sim1586a [--readings LIST]\n"
           "A simulated 1586A scanner on 127.0.0.1 (a free TCP port) and on a pseudo-terminal;\n"
           "it prints both, and every request it gets, until Ctrl-C.\n"
           "\n"
           "READ? and FETCH? answer one reading per channel the program switched on, in channel\n"
           "order: about 23 degrees, a tenth more per channel number, drifting slowly.\n"
           "\n"
           "  --readings LIST  answer READ? and FETCH? with LIST as it stands instead\n"
           "                   (comma-separated values, e.g. 23.1,24.2)\n"
           "  --help           show this text\n";
}

// What a channel reads at a moment: distinct per channel, changing over minutes.
double reading(int channel)
{
    const double minutes = QDateTime::currentMSecsSinceEpoch() / 60000.0;
    return 23.0 + 0.1 * (channel % 100) + 0.2 * std::sin(minutes + channel);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (Sim::helpAsked(args, QString::fromLatin1(usage())))
        return 0;
    QByteArray fixed;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--readings") && i + 1 < args.size()) {
            fixed = args.at(++i).toUtf8();
            continue;
        }
        return Sim::refuse(QStringLiteral("sim1586a: unknown argument ") + args.at(i), QString::fromLatin1(usage()));
    }
    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    if (fixed.isEmpty())
        scanner->setMeasure(reading);
    else
        scanner->setReadings(fixed);
    Sim::Simulator sim(scanner);
    return Sim::serveByHand(sim, QStringLiteral("1586A simulator"),
                            [](const QByteArray &request) { return QString::fromUtf8(request).trimmed(); });
}
