// Runs an online acquisition on a simulated 1586A until it is killed, for the
// test that kills it part-way:
//   onlinerun_child <database directory> <project prefix> <interval ms>
// Stores two projects, <prefix>a and <prefix>b, and prints "stored <sample
// time>" once the commit of each sample has returned.

#include "margins.h"
#include "onlinefixtures.h"

#include "acquisition/onlinerun.h"
#include "instruments/factory.h"
#include "store/database.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

class Printer : public OnlineFixtures::Recorder
{
public:
    void sampleStored(const QDateTime &time) override
    {
        std::printf("stored %s\n", qPrintable(time.toString(OnlineFixtures::SampleTimeFormat)));
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Timing::setScale(0.02);
    TestSupport::keepAnswerWaits();
    Database::resolvePath(args.at(1));

    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    scanner->setReadings("20.1,20.2");
    Sim::Simulator sim(scanner);
    const quint16 port = sim.startTcp();
    const QDateTime now = QDateTime::currentDateTime();
    const DeviceRecord device = OnlineFixtures::device(1, "1586A", "网络", "127.0.0.1", QString::number(port),
                                                       args.at(3).toDouble() / 1000.0);
    const QString prefix = args.at(2);
    Online::RunPlan plan;
    Online::makeRunPlan(OnlineFixtures::settings({device}, {OnlineFixtures::FlukePair::scannerConfig()},
                                                 {prefix + "a", prefix + "b"}, {0, 1}, now, now),
                        plan);
    Collection *driver = createCollection("1586A");
    Online::OnlineRun run(plan, {driver}, std::make_shared<Printer>());

    QThread *worker = QThread::create([&] {
        if (run.setUp() == Online::OnlineRun::SetupResult::Ready)
            run.acquire();
    });
    QObject::connect(worker, &QThread::finished, &app, &QCoreApplication::quit);
    worker->start();
    QTimer::singleShot(60000, [&] { run.control().requestStop(); }); // never left running
    const int code = app.exec();
    worker->wait();
    delete worker;
    driver->closeNow();
    delete driver;
    return code;
}
