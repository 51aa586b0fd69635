#include "fixtures.h"
#include "m320sim.h"
#include "margins.h"
#include "onlinefixtures.h"
#include "passedon.h"
#include "testregistry.h"

#include "acquisition/onlinerun.h"
#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/instrumenttiming.h"
#include "instruments/fluke/fluketiming.h"
#include "instruments/m320/m320timing.h"
#include "store/database.h"
#include "store/timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <limits>
#include <memory>
#include <vector>

using namespace OnlineFixtures;
using Online::OnlineRun;
using Online::RunState;

namespace {

// A run on fake drivers of two channels each; channel k goes to project k % 2
// when there are two projects.
struct FakeRun {
    std::vector<std::shared_ptr<FakeScript>> scripts;
    std::vector<std::unique_ptr<FakeDriver>> drivers;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::unique_ptr<OnlineRun> run;

    FakeRun(int devices, int projects, double interval, const QDateTime &start, const QDateTime &end,
            Online::ReconnectClose close = Online::ReconnectClose::OpenDevices)
    {
        QList<DeviceRecord> records;
        QList<ChannelConfigRecord> configs;
        QList<int> projectOf;
        QList<Collection *> list;
        for (int d = 0; d < devices; ++d) {
            records << device(d + 1, "fake", "网络", "127.0.0.1", "1", interval);
            configs << config(QString("cfg%1").arg(d + 1), "fake", {"101", "102"}, "热电偶", "K");
            projectOf << 0 << (projects - 1);
            scripts.push_back(std::make_shared<FakeScript>());
            drivers.push_back(std::make_unique<FakeDriver>(scripts.back()));
            list << drivers.back().get();
        }
        QStringList names;
        for (int p = 0; p < projects; ++p)
            names << QString("P%1").arg(p + 1);
        Online::RunPlan plan;
        Online::makeRunPlan(settings(records, configs, names, projectOf, start, end), plan);
        run = std::make_unique<OnlineRun>(plan, list, recorder, close);
    }
    // An unlimited run starting now.
    static std::unique_ptr<FakeRun> unlimited(int devices, int projects, double interval,
                                              Online::ReconnectClose close = Online::ReconnectClose::OpenDevices)
    {
        const QDateTime now = QDateTime::currentDateTime();
        return std::make_unique<FakeRun>(devices, projects, interval, now, now, close);
    }
};

// A recorder that also acts when the run reports a communication fault, on
// the run's worker, before the run goes on.
class FaultHook : public Recorder
{
public:
    void onFault(const QString &text, std::function<void()> act)
    {
        m_text = text;
        m_act = std::move(act);
    }
    void communicationFault(const QString &text) override
    {
        Recorder::communicationFault(text);
        if (m_act && text == m_text)
            m_act();
    }

private:
    QString m_text;
    std::function<void()> m_act;
};

// A recorder that notes, for every stored sample, its time, when the
// instrument's last reply (the one that delivered its values) went out, and
// when the run last said that its devices were set up again after a fault
// (the automatic reconnection's success, or the state back to acquiring once
// the user continued), all as milliseconds of the wall clock. The simulator
// notes a reply before it goes out and the run reports before it reads
// again, so the order of these times is exact.
class ReplyClock : public Recorder
{
public:
    struct Sample {
        qint64 time;       // the sample's
        qint64 reply;      // the last reply went out
        qint64 readyAgain; // the devices were last reported set up again; 0: never
    };

    explicit ReplyClock(const Sim::Simulator &sim)
        : m_sim(sim)
    {
    }
    void communicationFault(const QString &text) override
    {
        if (text == QStringLiteral("设备连接成功。"))
            noteReadyAgain();
        Recorder::communicationFault(text);
    }
    void runState(RunState state) override
    {
        if (state == RunState::Acquiring)
            noteReadyAgain();
        Recorder::runState(state);
    }
    void sampleStored(const QDateTime &time) override
    {
        const qint64 reply = m_sim.lastReplyEndWallMs();
        {
            QMutexLocker lock(&m_mutex);
            m_samples << Sample{time.toMSecsSinceEpoch(), reply, m_readyAgain};
        }
        Recorder::sampleStored(time);
    }
    QList<Sample> samples() const
    {
        QMutexLocker lock(&m_mutex);
        return m_samples;
    }

private:
    void noteReadyAgain()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QMutexLocker lock(&m_mutex);
        m_readyAgain = now;
    }

    const Sim::Simulator &m_sim;
    mutable QMutex m_mutex;
    qint64 m_readyAgain = 0;
    QList<Sample> m_samples;
};

// One instrument of a run on the simulator kit, to be switched off and on: a
// 1586A over loopback TCP or an M320 on a pty, both reading two channels.
struct SwitchedInstrument {
    std::unique_ptr<Sim::Simulator> sim;
    DeviceRecord device;
    ChannelConfigRecord config;

    explicit SwitchedInstrument(const QString &model)
    {
        if (model == "1586A") {
            auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
            scanner->setReadings("20.1,20.2");
            sim = std::make_unique<Sim::Simulator>(scanner);
            device = OnlineFixtures::device(3, model, "网络", "127.0.0.1", QString::number(sim->startTcp()), 0.1);
            // Stored as the device test read it: the instrument's identity line.
            device.serialNumber = "FLUKE,1586A,3954012,1.00/1.10";
            shortName = "1586A 3954012";
            config = FlukePair::scannerConfig();
        } else {
            auto module = std::make_shared<M320Sim::Module>(0x01);
            module->setValue(0, 21.5f);
            module->setValue(1, 22.25f);
            sim = std::make_unique<Sim::Simulator>(module);
            device = OnlineFixtures::device(7, model, "串口", sim->startPty(), "9600", 0.1);
            config = OnlineFixtures::config("cfg7", model, {"101", "102"}, "热电偶", "K");
            shortName = model + " SN7";
        }
    }
    // The device as the run's message line names it.
    QString name() const { return shortName; }
    QString shortName;
};

// Stops a run when a test ends early, before its worker call is waited for.
struct StopOnExit {
    OnlineRun &run;
    ~StopOnExit() { run.control().requestStop(); }
};

bool allClosed(const QList<Collection *> &drivers)
{
    for (Collection *d : drivers)
        if (d->isOpen())
            return false;
    return true;
}

} // namespace

// The online run without widgets: set-up, sampling and storing against the
// simulated Fluke instruments and against scripted drivers, the reconnection
// with the simulator kit's faults, and what is stored when a sample is wrong
// or the database refuses it.
class TstOnlineRun : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fastTiming();
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup()
    {
        Timing::resetOverrides();
        Timing::setScale(1.0);
        TestSupport::closeAllConnections();
    }

    // Two devices (1586A over TCP, 159x over a pty), two projects taking one
    // channel of each: every planned sample is split by project and stored,
    // then the devices are closed and the run says it is over.
    void twoDevicesTwoProjects()
    {
        FlukePair pair;
        const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
        const SettingsRecord s = pair.twoProjects(start);
        Online::RunPlan plan;
        QCOMPARE(Online::makeRunPlan(s, plan), Online::PlanProblem::None);
        QCOMPARE(plan.plannedSamples, qint64(5));
        std::unique_ptr<Collection> scanner(createCollection("1586A"));
        std::unique_ptr<Collection> readout(createCollection("159XA"));
        const QList<Collection *> drivers{scanner.get(), readout.get()};
        auto recorder = std::make_shared<Recorder>();
        OnlineRun run(plan, drivers, recorder);

        QCOMPARE(Sim::onWorker([&] { return run.setUp(); }), OnlineRun::SetupResult::Ready);
        QVERIFY(recorder->ready());
        QVERIFY(scanner->isOpen() && readout->isOpen());
        QCOMPARE(Sim::onWorker([&] { return run.acquire(); }), OnlineRun::End::Completed);

        const QStringList values = FlukePair::scannerValues();
        const QStringList readings = FlukePair::readoutValues();
        const QStringList p1 = storedRows("P1");
        const QStringList p2 = storedRows("P2");
        QCOMPARE(p1.size(), 5);
        QCOMPARE(p2.size(), 5);
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(p1.at(k).section('|', 1), values.at(0) + "," + readings.at(0));
            QCOMPARE(p2.at(k).section('|', 1), values.at(1) + "," + readings.at(1));
        }
        QCOMPARE(storedTimes("P1"), storedTimes("P2"));
        QCOMPARE(storedTimes("P1"), recorder->stored());
        QCOMPARE(run.counts().stored, qint64(5));
        QCOMPARE(run.lastSampleTime().toString(SampleTimeFormat), storedTimes("P1").last());
        QVERIFY(run.startTime() > start);
        QVERIFY(allClosed(drivers));
        const QStringList info = recorder->information();
        QCOMPARE(info.mid(0, 2), QStringList({"采集设备信息设置中...", "开始等待中..."}));
        QCOMPARE(info.at(2), run.startTime().toString(TimeFormat) + " 采集中...");
        QCOMPARE(info.last(), QString("采集结束。"));
        QVERIFY(recorder->faults().isEmpty());

        // The newest sample waits for the display, once.
        Online::SampleQueueItem item;
        QVERIFY(run.takeNewest(item));
        QCOMPARE(item.time.toString(SampleTimeFormat), storedTimes("P1").last());
        QCOMPARE(item.projectValues, (QList<QStringList>{{values.at(0), readings.at(0)}, {values.at(1), readings.at(1)}}));
        QVERIFY(!run.takeNewest(item));
    }

    // A stop while the start is awaited ends the set-up within a wait's stop
    // check, and the set-up closes what it opened.
    void stopWhileWaitingForTheStart()
    {
        const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
        FakeRun f(2, 1, 1.0, later, later.addSecs(60));
        Sim::WorkerCall<OnlineRun::SetupResult> setup([&] { return f.run->setUp(); });
        StopOnExit guard{*f.run};
        QTRY_VERIFY(f.recorder->ready());
        QTest::qWait(50);
        QVERIFY(!setup.done());
        const qint64 asked = RunControl::steadyMs();
        f.run->control().requestStop();
        QCOMPARE(setup.result(), OnlineRun::SetupResult::Stopped);
        QVERIFY2(RunControl::steadyMs() - asked < TestSupport::AtOnceMs, qPrintable(QString::number(RunControl::steadyMs() - asked)));
        for (const auto &s : f.scripts)
            QCOMPARE(s->closes.load(), 1);
        QCOMPARE(f.recorder->information().last(), QString("开始等待中..."));
    }

    // A stop asked while the devices are set up for a start already passed:
    // the set-up succeeds (the projects' rows are written), and the run ends
    // at its first read without storing it; that read's time is the end.
    void stopDuringSetUpAfterTheStart()
    {
        const QDateTime past = QDateTime::currentDateTime().addSecs(-5);
        FakeRun f(2, 1, 1.0, past, past.addSecs(60));
        f.run->control().requestStop();
        QCOMPARE(Sim::onWorker([&] { return f.run->setUp(); }), OnlineRun::SetupResult::Ready);
        const QDateTime before = QDateTime::currentDateTime();
        QCOMPARE(Sim::onWorker([&] { return f.run->acquire(); }), OnlineRun::End::Stopped);
        QCOMPARE(f.run->counts().stored, qint64(0));
        QCOMPARE(f.run->counts().dropped, qint64(1));
        QVERIFY(storedRows("P1").isEmpty());
        QVERIFY(f.run->lastSampleTime() >= before);
        QVERIFY(f.run->lastSampleTime() >= f.run->startTime());
        QVERIFY(!f.recorder->information().contains("采集结束。"));
        for (const auto &d : f.drivers)
            QVERIFY(!d->isOpen());
    }

    // A device that does not open ends the set-up; the devices opened before it are closed.
    void failedSetUpClosesWhatItOpened()
    {
        const QDateTime now = QDateTime::currentDateTime();
        FakeRun f(3, 1, 1.0, now, now);
        f.scripts[1]->openOk = false;
        QCOMPARE(Sim::onWorker([&] { return f.run->setUp(); }), OnlineRun::SetupResult::OpenFailed);
        QCOMPARE(f.run->failedDevice(), 1);
        QVERIFY(!f.drivers[0]->isOpen());
        QCOMPARE(f.scripts[0]->closes.load(), 1);
        QCOMPARE(f.scripts[2]->opens.load(), 0); // later devices untouched
        QVERIFY(!f.recorder->ready());
    }

    // A stop during the sampling ends it: what was stored stays, nothing is
    // stored after, the devices are closed, and the run does not say it ended
    // by plan.
    void stopDuringSampling()
    {
        auto f = FakeRun::unlimited(2, 2, 0.05);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 3);
        f->run->control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);
        const QStringList stored = f->recorder->stored();
        QCOMPARE(storedTimes("P1"), stored);
        QCOMPARE(storedTimes("P2"), stored);
        QVERIFY(f->run->lastSampleTime().toString(SampleTimeFormat) >= stored.last());
        QVERIFY(!f->recorder->information().contains("采集结束。"));
        for (const auto &d : f->drivers)
            QVERIFY(!d->isOpen());
    }

    // A sample without exactly one value per channel is dropped; the run goes
    // on. (The stop comes while the sixth sample is read, which is dropped too.)
    void wrongValueCountIsDropped()
    {
        auto f = FakeRun::unlimited(1, 1, 0.03);
        f->scripts[0]->valuesOf = [&f](int read) {
            if (read == 6)
                f->run->control().requestStop();
            return read == 3 ? QStringList{"1.5"} : QStringList{"1.5", "2.5"};
        };
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);
        QCOMPARE(f->recorder->stored().size(), 4);
        QCOMPARE(f->run->counts().dropped, qint64(2));
        QCOMPARE(storedTimes("P1"), f->recorder->stored());
        for (const QString &row : storedRows("P1"))
            QCOMPARE(row.section('|', 1), QString("1.5,2.5"));
        QVERIFY(f->recorder->failed().isEmpty());
    }

    // One transaction per sample: a project row that is refused takes the
    // other projects' rows of the sample with it.
    void sampleRowsAllOrNone()
    {
        const QDateTime t = QDateTime::fromString("2026-03-01 08:00:00.250", SampleTimeFormat);
        QVERIFY(!Online::storeSampleRows(QString(), {"P1", "P2"}, t, {{"1", "2"}, {"3,4"}}));
        QVERIFY(storedRows("P1").isEmpty());
        QVERIFY(!Online::storeSampleRows(QString(), {"P1", "P2"}, t, {{"1", "2"}}));
        QVERIFY(storedRows("P1").isEmpty());
        QVERIFY(Online::storeSampleRows(QString(), {"P1", "P2"}, t, {{"1", "2"}, {"3"}}));
        QCOMPARE(storedRows("P1"), QStringList{"2026-03-01 08:00:00.250|1,2"});
        QCOMPARE(storedRows("P2"), QStringList{"2026-03-01 08:00:00.250|3"});
    }

    // The database refusing samples for a while (another writer holds it):
    // each refused sample is reported, no project keeps a part of it, and the
    // run stores again once the database is free.
    void refusedSamplesAreReported()
    {
        Timing::override(Timing::DatabaseBusyTimeout, 100); // the run's connection gives up soon
        auto f = FakeRun::unlimited(1, 2, 0.05);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 2);
        {
            // The other writer waits its turn while the run writes (a busy
            // disk makes that last), the run's own connection gives up soon.
            Timing::override(Timing::DatabaseBusyTimeout, Timing::defaultMs(Timing::DatabaseBusyTimeout));
            QVERIFY(Database::openNamed("locker"));
            Timing::override(Timing::DatabaseBusyTimeout, 100);
            QSqlQuery lock(QSqlDatabase::database("locker"));
            QVERIFY(lock.exec("BEGIN IMMEDIATE"));
            QTRY_VERIFY(f->recorder->failed().size() >= 2);
            QVERIFY(lock.exec("ROLLBACK"));
        }
        Database::removeNamed("locker");
        const int before = f->recorder->stored().size();
        QTRY_VERIFY(f->recorder->stored().size() >= before + 2);
        f->run->control().requestStop();
        acquire.wait();

        const QStringList failed = f->recorder->failed();
        QCOMPARE(f->run->counts().failed, qint64(failed.size()));
        QCOMPARE(storedTimes("P1"), f->recorder->stored());
        QCOMPARE(storedTimes("P2"), f->recorder->stored());
        for (const QString &t : failed)
            QVERIFY(!storedTimes("P1").contains(t) && !storedTimes("P2").contains(t));
    }

    // The run's connection does not open (the database file is gone): no
    // sample is taken, the user is told, the devices are closed.
    void databaseGone()
    {
        auto f = FakeRun::unlimited(1, 1, 0.05);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Database::resolvePath(QDir::currentPath() + "/gone");
        const OnlineRun::End end = Sim::onWorker([&] { return f->run->acquire(); });
        Database::resolvePath(QDir::currentPath());
        QCOMPARE(end, OnlineRun::End::DatabaseFailed);
        QCOMPARE(f->recorder->information().last(), QString("打开数据库失败！"));
        QCOMPARE(f->scripts[0]->reads.load(), 0);
        QVERIFY(!f->drivers[0]->isOpen());
        QVERIFY(!QFile::exists(QDir::currentPath() + "/gone/DAQ-M3X0.db3"));
    }

    // Reconnection with the simulator kit's faults on a 1586A over TCP: a
    // dropped link is cured by the automatic reconnection, also when the
    // instrument says something that is no reply as the link comes back; a
    // silent instrument goes on to the manual mode, which the user ends by
    // continuing once the instrument answers again.
    void reconnect_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QByteArray>("noise"); // stray bytes right after the reopen
        QTest::addColumn<bool>("stopped");     // and the link quiet before the next request
        QTest::addColumn<QStringList>("faults");
        const QStringList automatic{"数据获取失败。", "设备重新连接。", "设备连接成功。"};
        QTest::newRow("dropped link") << false << QByteArray() << false << automatic;
        QTest::newRow("dropped link, noise after the reopen") << false << QByteArray("\x7f~") << false << automatic;
        // Longer than the reply line of two channels: it costs nothing once
        // it has stopped.
        QTest::newRow("dropped link, 200 bytes of noise that stopped after the reopen")
            << false << Sim::noise(200, "\n") << true << automatic;
        // The 1586A's link opens without a word from the instrument: the
        // automatic reconnection "succeeds" and its read fails.
        QTest::newRow("silence") << true << QByteArray() << false
                                 << QStringList{"数据获取失败。", "设备重新连接。", "设备连接成功。",
                                                "进入手动重连模式！", "手动重连成功！"};
    }
    void reconnect()
    {
        QFETCH(bool, silent);
        QFETCH(QByteArray, noise);
        QFETCH(bool, stopped);
        QFETCH(QStringList, faults);
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        Timing::override(Timing::CommLineQuiet, 20);
        FlukePair pair;
        const QDateTime now = QDateTime::currentDateTime();
        const SettingsRecord s = settings({pair.scannerDevice(0.1)}, {FlukePair::scannerConfig()}, {"P1"}, {0, 0},
                                          now, now);
        Online::RunPlan plan;
        Online::makeRunPlan(s, plan);
        std::unique_ptr<Collection> scanner(createCollection("1586A"));
        auto recorder = std::make_shared<FaultHook>();
        if (!noise.isEmpty()) // in before the run's next request, as from an instrument powering up
            recorder->onFault("设备连接成功。", [&] {
                pair.scannerSim.inject(noise);
                TestSupport::waitPassedOn(scanner->transportObject(), quint64(pair.scannerSim.bytesSent()));
                if (stopped) // ten times the link's quiet time
                    QThread::msleep(200);
            });
        OnlineRun run(plan, {scanner.get()}, recorder);
        QCOMPARE(Sim::onWorker([&] { return run.setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return run.acquire(); });
        StopOnExit guard{run};
        QTRY_VERIFY(recorder->stored().size() >= 2);

        const int connections = pair.scannerSim.connectionCount();
        if (silent) {
            pair.scannerSim.setFaults(Sim::Faults::silence());
            QTRY_VERIFY_WITH_TIMEOUT(run.control().manualWaiting(), 10000);
            QCOMPARE(recorder->boxes(), QStringList{"提示|通讯异常，请设备关机重试！"});
            QCOMPARE(recorder->states(), QList<RunState>{RunState::AwaitingContinue});
            QVERIFY(!scanner->isOpen());
            pair.scannerSim.setFaults(Sim::Faults::none());
            run.control().continueManual();
        } else {
            pair.scannerSim.dropLink();
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder->faults(), faults, 10000);
        QTRY_VERIFY(pair.scannerSim.connectionCount() > connections);
        const int before = recorder->stored().size();
        QTRY_VERIFY(recorder->stored().size() >= before + 2);
        if (silent)
            QCOMPARE(recorder->states(), (QList<RunState>{RunState::AwaitingContinue, RunState::Acquiring}));
        else
            QVERIFY(recorder->boxes().isEmpty());
        run.control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);
        QCOMPARE(storedTimes("P1"), recorder->stored());
    }

    // A reconnection sends every device the set-up of the run's start (its
    // channel table with the run's rate) before it reads; a device that
    // refuses it counts as one that did not open, and the run waits for the
    // user.
    void reconnectionSetsUpAgain_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("set-up accepted") << true;
        QTest::newRow("set-up refused") << false;
    }
    void reconnectionSetsUpAgain()
    {
        QFETCH(bool, accepted);
        auto f = FakeRun::unlimited(2, 1, 0.05);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 1);
        f->scripts[1]->configureOk = accepted;
        f->drivers[0]->dropLink();
        if (accepted) {
            QTRY_COMPARE(f->recorder->faults(), QStringList({"数据获取失败。", "设备重新连接。", "设备连接成功。"}));
        } else {
            QTRY_VERIFY(f->run->control().manualWaiting());
            QCOMPARE(f->recorder->faults(), QStringList({"数据获取失败。", "设备重新连接。", "进入手动重连模式！"}));
            QCOMPARE(f->recorder->information().last(), QString("等待手动重连...（fake SN2）"));
            f->scripts[1]->configureOk = true;
            f->run->control().continueManual();
            QTRY_VERIFY(f->recorder->faults().contains("手动重连成功！"));
        }
        const int stored = f->recorder->stored().size();
        QTRY_VERIFY(f->recorder->stored().size() > stored);
        for (const auto &script : f->scripts) {
            QCOMPARE(script->configures.load(), accepted ? 2 : 3);
            QCOMPARE(script->configures.load(), script->opens.load());
            QCOMPARE(script->rate, QString("快速"));
            QCOMPARE(script->channels, QStringList({"101", "102"}));
        }
        f->run->control().requestStop();
        acquire.wait();
    }

    // An instrument switched off and on during the reconnection comes back
    // with fresh state (no channel table): the run sets it up again, stores
    // values again, and its message line tells what it does until then.
    void restartedInstrument_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QStringList>("faults");
        const QStringList automatic{"数据获取失败。", "设备重新连接。", "设备连接成功。"};
        const QStringList manual{"数据获取失败。", "设备重新连接。", "进入手动重连模式！", "手动重连成功！"};
        QTest::newRow("1586A over TCP, during the wait") << "1586A" << false << automatic;
        QTest::newRow("1586A over TCP, by hand") << "1586A" << true << manual;
        QTest::newRow("M320 on a pty, during the wait") << "M320" << false << automatic;
        QTest::newRow("M320 on a pty, by hand") << "M320" << true << manual;
    }
    void restartedInstrument()
    {
        QFETCH(QString, model);
        QFETCH(bool, manual);
        QFETCH(QStringList, faults);
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        Timing::override(Timing::M320ScanWait, 1000);
        Timing::override(Timing::RegisterReplyWait, 1000);
        SwitchedInstrument instrument(model);
        const QDateTime now = QDateTime::currentDateTime();
        Online::RunPlan plan;
        Online::makeRunPlan(settings({instrument.device}, {instrument.config}, {"P1"}, {0, 0}, now, now), plan);
        std::unique_ptr<Collection> driver(createCollection(model));
        auto recorder = std::make_shared<FaultHook>();
        if (!manual) // back, with fresh state, before the run opens it again
            recorder->onFault("设备重新连接。", [&] { instrument.sim->switchOn(); });
        OnlineRun run(plan, {driver.get()}, recorder);
        QCOMPARE(Sim::onWorker([&] { return run.setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return run.acquire(); });
        StopOnExit guard{run};
        QTRY_VERIFY_WITH_TIMEOUT(recorder->stored().size() >= 2, 10000);
        const QString values = storedRows("P1").first().section('|', 1);

        instrument.sim->switchOff();
        if (manual) {
            QTRY_VERIFY_WITH_TIMEOUT(run.control().manualWaiting(), 20000);
            QCOMPARE(recorder->boxes(), QStringList{"提示|通讯异常，请设备关机重试！"});
            instrument.sim->switchOn();
            run.control().continueManual();
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder->faults(), faults, 20000);
        const int stored = recorder->stored().size();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->stored().size() >= stored + 2, 10000);
        run.control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);

        for (const QString &row : storedRows("P1"))
            QCOMPARE(row.section('|', 1), values);
        const QString acquiring = run.startTime().toString(TimeFormat) + " 采集中...";
        const QString reconnecting = "设备重新连接中...（" + instrument.name() + "）";
        QStringList line{acquiring, "数据获取失败，重试中...（" + instrument.name() + "）", reconnecting};
        if (manual)
            line << "等待手动重连...（" + instrument.name() + "）" << reconnecting;
        QCOMPARE(recorder->information().mid(2), line << acquiring);
    }

    // An M320 on a line that echoes every request (an RS-485 adapter that
    // hears itself, the module answering 20 ms later): the run sets it up
    // and stores every sample with the module's values, one trigger each,
    // nothing failed and no reconnection.
    void echoingLine()
    {
        Timing::override(Timing::M320ScanWait, 1000);
        Timing::override(Timing::RegisterReplyWait, 1000);
        SwitchedInstrument instrument("M320");
        instrument.sim->setFaults(Sim::Faults::echoing(1, 20));
        const QDateTime now = QDateTime::currentDateTime();
        Online::RunPlan plan;
        Online::makeRunPlan(settings({instrument.device}, {instrument.config}, {"P1"}, {0, 0}, now, now), plan);
        std::unique_ptr<Collection> driver(createCollection("M320"));
        auto recorder = std::make_shared<Recorder>();
        OnlineRun run(plan, {driver.get()}, recorder);
        QCOMPARE(Sim::onWorker([&] { return run.setUp(); }), OnlineRun::SetupResult::Ready);
        instrument.sim->clearRequests();
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return run.acquire(); });
        StopOnExit guard{run};
        QTRY_VERIFY_WITH_TIMEOUT(recorder->stored().size() >= 10, 20000);
        run.control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);

        QCOMPARE(recorder->faults(), QStringList());
        const QStringList rows = storedRows("P1");
        QCOMPARE(rows.size(), recorder->stored().size());
        for (const QString &row : rows)
            QCOMPARE(row.section('|', 1), QString("21.500000,22.250000"));
        // A sample under way when the run stopped may have sent its trigger.
        const int triggers = instrument.sim->requests().count(QByteArray::fromHex("0106101a0001") + "\x6d\x0d");
        QVERIFY2(triggers == rows.size() || triggers == rows.size() + 1,
                 qPrintable(QString("%1 triggers, %2 samples").arg(triggers).arg(rows.size())));
    }

    // A sample carries the time taken just before the read that delivered its
    // values, also when they came only after a silence or a dropped link: every
    // stored time lies after the reply of the sample before it and after the
    // run reported its devices set up again, and not after the reply that
    // delivered its values. The readings change before the fault: a sample
    // read after that carries the new ones, none stores older values under
    // its time.
    void sampleTimeIsTheDeliveringRead_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("silent instrument") << true;
        QTest::newRow("dropped link") << false;
    }
    void sampleTimeIsTheDeliveringRead()
    {
        QFETCH(bool, silent);
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        Timing::override(Timing::OnlineReconnectWait, 1000);
        const qint64 interval = 500;
        FlukePair pair;
        const QDateTime now = QDateTime::currentDateTime();
        Online::RunPlan plan;
        Online::makeRunPlan(settings({pair.scannerDevice(interval / 1000.0)}, {FlukePair::scannerConfig()}, {"P1"},
                                     {0, 0}, now, now),
                            plan);
        std::unique_ptr<Collection> scanner(createCollection("1586A"));
        auto recorder = std::make_shared<ReplyClock>(pair.scannerSim);
        OnlineRun run(plan, {scanner.get()}, recorder);
        QCOMPARE(Sim::onWorker([&] { return run.setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return run.acquire(); });
        StopOnExit guard{run};
        QTRY_VERIFY_WITH_TIMEOUT(recorder->stored().size() >= 2, 10000);
        pair.scanner->setReadings("30.1,30.2"); // what every read from now on gets
        const qint64 changed = QDateTime::currentMSecsSinceEpoch();
        if (silent) {
            pair.scannerSim.setFaults(Sim::Faults::silence());
            QTRY_VERIFY_WITH_TIMEOUT(run.control().manualWaiting(), 20000);
            pair.scannerSim.setFaults(Sim::Faults::none());
            run.control().continueManual();
        } else {
            pair.scannerSim.dropLink();
        }
        QTRY_VERIFY_WITH_TIMEOUT(recorder->faults().contains(silent ? "手动重连成功！" : "设备连接成功。"), 20000);
        const int stored = recorder->stored().size();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->stored().size() >= stored + 2, 10000);
        run.control().requestStop();
        acquire.wait();

        const auto samples = recorder->samples();
        QCOMPARE(samples.size(), storedTimes("P1").size());
        QVERIFY(samples.last().readyAgain > 0);
        qint64 previousReply = 0;
        for (const auto &sample : samples) {
            const QString at = QDateTime::fromMSecsSinceEpoch(sample.time).toString(SampleTimeFormat) + ": ";
            QVERIFY2(sample.time >= previousReply,
                     qPrintable(at + QString::number(previousReply - sample.time) + " ms before the reply before"));
            QVERIFY2(sample.time >= sample.readyAgain,
                     qPrintable(at + QString::number(sample.readyAgain - sample.time) + " ms before the set-up again"));
            QVERIFY2(sample.time <= sample.reply,
                     qPrintable(at + QString::number(sample.time - sample.reply) + " ms after its reply"));
            previousReply = sample.reply;
        }
        for (const QString &row : storedRows("P1")) {
            const QDateTime time = QDateTime::fromString(row.section('|', 0, 0), SampleTimeFormat);
            if (time.toMSecsSinceEpoch() > changed)
                QCOMPARE(row, time.toString(SampleTimeFormat) + "|30.1,30.2");
        }
    }

    // A stop while the manual reconnection waits ends the run.
    void stopInManualMode()
    {
        auto f = FakeRun::unlimited(1, 1, 0.05);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 1);
        f->scripts[0]->openOk = false;
        f->drivers[0]->dropLink();
        QTRY_VERIFY(f->run->control().manualWaiting());
        f->run->control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);
        QCOMPARE(f->recorder->faults(), QStringList({"数据获取失败。", "设备重新连接。", "进入手动重连模式！"}));
    }

    // Which devices a reconnection closes: the full program those that report
    // an open link, the lite program every device of the run.
    void reconnectCloses_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<int>("droppedCloses");
        QTest::newRow("open devices") << int(Online::ReconnectClose::OpenDevices) << 0;
        QTest::newRow("every device") << int(Online::ReconnectClose::EveryDevice) << 1;
    }
    void reconnectCloses()
    {
        QFETCH(int, policy);
        QFETCH(int, droppedCloses);
        auto f = FakeRun::unlimited(3, 1, 0.05, Online::ReconnectClose(policy));
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 1);
        f->drivers[1]->dropLink();
        f->drivers[2]->dropLink();
        QTRY_COMPARE(f->recorder->faults().size(), 3);
        QCOMPARE(f->recorder->faults().last(), QString("设备连接成功。"));
        QCOMPARE(f->scripts[0]->closes.load(), 1);
        QCOMPARE(f->scripts[1]->closes.load(), droppedCloses);
        QCOMPARE(f->scripts[2]->closes.load(), droppedCloses);
        for (const auto &s : f->scripts)
            QCOMPARE(s->opens.load(), 2);
        f->run->control().requestStop();
        acquire.wait();
    }

    // A stop while the reconnection waits before opening the devices again
    // ends the run at once, though the wait is longer than production's.
    void stopDuringTheReconnectWait()
    {
        Timing::override(Timing::OnlineReconnectWait, TestSupport::AvoidedWaitMs);
        auto f = FakeRun::unlimited(2, 1, 0.05, Online::ReconnectClose::EveryDevice);
        QCOMPARE(Sim::onWorker([&] { return f->run->setUp(); }), OnlineRun::SetupResult::Ready);
        Sim::WorkerCall<OnlineRun::End> acquire([&] { return f->run->acquire(); });
        StopOnExit guard{*f->run};
        QTRY_VERIFY(f->recorder->stored().size() >= 1);
        f->drivers[0]->dropLink();
        QTRY_VERIFY(f->scripts[0]->closes.load() == 1 && f->scripts[1]->closes.load() == 1);
        QTest::qWait(50);
        QElapsedTimer t;
        t.start();
        f->run->control().requestStop();
        QCOMPARE(acquire.result(), OnlineRun::End::Stopped);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(f->recorder->faults(), QStringList({"数据获取失败。", "设备重新连接。"}));
        for (const auto &script : f->scripts)
            QCOMPARE(script->opens.load(), 1);
    }
};

DAQ_TEST_CLASS(TstOnlineRun)
#include "tst_onlinerun.moc"
