/*
 * Checks the pure helpers that turn a run's settings into its plan, and the waits of RunControl.
 * The helpers are interval conversion, planned sample count, display period, short device name,
 * the sample grid and makeRunPlan, each fed table rows through QtTest's _data functions. The wait
 * tests run RunControl on a QThread or a DeviceWork worker and end the wait by a stop, an external
 * predicate, the owner going or a manual continue. They stamp the end with RunControl::steadyMs on
 * the waiting thread and compare it with TestSupport::AtOnceMs.
 */
#include "margins.h"
#include "onlinefixtures.h"
#include "testregistry.h"

#include "acquisition/onlineplan.h"
#include "acquisition/runcontrol.h"
#include "services/devicework.h"
#include "store/timing.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>

using namespace OnlineFixtures;

// The run's plan and timing: interval, planned count, display period, the
// sample grid and the waits.
class TstOnlinePlan : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Reset after every test so that an override or scale set in one test never reaches the
        // next.
        Timing::resetOverrides();
        Timing::setScale(1.0);
    }

    void interval_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("1 s") << 1.0 << qint64(1000);
        // 2.01 * 1000 in binary floating point lands just under 2010, so truncating would give
        // 2009.
        QTest::newRow("2.01 s is rounded, not truncated") << 2.01 << qint64(2010);
        QTest::newRow("0.1 s") << 0.1 << qint64(100);
        QTest::newRow("1 ms") << 0.001 << qint64(1);
        // Any result under one millisecond, and any negative, NaN or infinite input, maps to 0;
        // makeRunPlan refuses that as BadInterval.
        QTest::newRow("under 1 ms") << 0.0009 << qint64(0);
        QTest::newRow("zero (the empty driver's minimum)") << 0.0 << qint64(0);
        QTest::newRow("negative") << -1.0 << qint64(0);
        QTest::newRow("not a number") << std::nan("") << qint64(0);
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(0);
    }
    void interval()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, ms);
        QCOMPARE(Acquisition::intervalMs(seconds), ms);
    }

    void plannedCount_data()
    {
        QTest::addColumn<qint64>("spanSeconds");
        QTest::addColumn<qint64>("intervalMs");
        QTest::addColumn<qint64>("samples");
        const qint64 day = 24 * 3600;
        // The rows fit ceil(span / interval) + 1, both ends counted: 60000 / 1000 = 60, giving 61.
        QTest::newRow("60 s at 1 s") << qint64(60) << qint64(1000) << qint64(61);
        // 60000 / 7000 is about 8.57, which rounds up to 9, giving 10 samples; 60000 / 2010 is
        // about 29.85, giving 30 + 1 = 31.
        QTest::newRow("60 s at 7 s") << qint64(60) << qint64(7000) << qint64(10);
        QTest::newRow("60 s at 2.01 s") << qint64(60) << qint64(2010) << qint64(31);
        QTest::newRow("no span: until stopped") << qint64(0) << qint64(1000) << Online::Unlimited;
        QTest::newRow("negative span: until stopped") << qint64(-60) << qint64(1000) << Online::Unlimited;
        // 32-bit milliseconds end at about 24.8 days.
        QTest::newRow("30 days at 1 s") << 30 * day << qint64(1000) << 30 * day + 1;
        // 400 days * 86400 s * 1000 is about 3.5e10 samples, so the count needs 64-bit arithmetic
        // throughout.
        QTest::newRow("400 days at 1 ms") << 400 * day << qint64(1) << 400 * day * 1000 + 1;
        // A zero interval yields Unlimited instead of dividing by zero.
        QTest::newRow("interval 0 is never divided by") << qint64(60) << qint64(0) << Online::Unlimited;
    }
    void plannedCount()
    {
        QFETCH(qint64, spanSeconds);
        QFETCH(qint64, intervalMs);
        QFETCH(qint64, samples);
        // A fixed start makes the count depend only on the span, and a non-positive span means
        // Unlimited.
        const QDateTime start = QDateTime::fromString("2026-03-01 08:00:00", TimeFormat);
        QCOMPARE(Online::plannedSamples(start, start.addSecs(spanSeconds), intervalMs), samples);
    }

    void displayPeriod()
    {
        // A 500 ms interval is shown every 1000 ms, while a 4000 ms interval keeps its own period.
        QCOMPARE(Online::displayPeriodMs(500), qint64(1000));
        QCOMPARE(Online::displayPeriodMs(4000), qint64(4000));
    }

    // The message line names a device short: an identity line by its serial
    // field, a long serial number cut.
    void shortDeviceName_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        // A comma-separated identity line gives its third field, trimmed of blanks, as the serial.
        QTest::newRow("identity line") << "1586A" << "FLUKE,1586A,3954012,1.00/1.10" << "1586A 3954012";
        QTest::newRow("identity line with blanks") << "M310" << "M310, TEXT, SN20240501 ,V2.1" << "M310 SN20240501";
        QTest::newRow("plain serial number") << "M320" << "A1234" << "M320 A1234";
        // With fewer than three fields, or an empty third field, the serial field is kept whole.
        QTest::newRow("two fields: kept") << "K60" << "K60,77" << "K60 K60,77";
        QTest::newRow("empty serial field: kept") << "X" << "A,B,,D" << "X A,B,,D";
        // Forty nines become 23 nines plus the ellipsis U+2026.
        QTest::newRow("long serial number cut") << "M450" << QString(40, QChar('9'))
                                                << "M450 " + QString(23, QChar('9')) + QChar(0x2026);
        QTest::newRow("no serial number") << "1586A" << "" << "1586A";
    }
    void shortDeviceName()
    {
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(QString, name);
        DeviceRecord d;
        d.model = model;
        d.serialNumber = serial;
        QCOMPARE(Online::shortDeviceName(d), name);
    }

    // Sample k starts at k intervals after the first whatever the wake-up
    // latency; an overrun starts the next sample at once and the grid anew.
    void grid_data()
    {
        QTest::addColumn<QList<qint64>>("ends");   // when each sample ended
        QTest::addColumn<QList<qint64>>("starts"); // when the next one starts
        QTest::newRow("on time") << QList<qint64>{30, 101, 250, 399} << QList<qint64>{100, 200, 300, 400};
        // Trace at interval 100: ending at 30 gives 100. Ending at 450 passes the next point 200,
        // so the next sample starts at 450 and the grid re-anchors there. After that, 460 gives
        // 550, 549 gives 650 and 700 gives 750.
        QTest::newRow("an overrun re-anchors without catching up")
            << QList<qint64>{30, 450, 460, 549, 700} << QList<qint64>{100, 450, 550, 650, 750};
        // An end exactly on the next point is no overrun: that point itself is returned.
        QTest::newRow("ending exactly on the next point") << QList<qint64>{100, 200} << QList<qint64>{100, 200};
    }
    void grid()
    {
        QFETCH(QList<qint64>, ends);
        QFETCH(QList<qint64>, starts);
        // A 100 ms grid anchored at time 0, fed each row's end times in order.
        Online::SampleGrid grid(100);
        grid.start(0);
        QList<qint64> got;
        for (qint64 end : ends)
            got << grid.next(end);
        QCOMPARE(got, starts);
    }

    void planFromTheSettings()
    {
        const QDateTime start = QDateTime::fromString("2026-03-01 08:00:00", TimeFormat);
        const DeviceRecord a = device(3, "1586A", "网络", "127.0.0.1", "3490", 2.01);
        DeviceRecord b = device(5, "159XA", "串口", "/dev/null", "9600", 0.5);
        b.scanRate = "慢速";
        // projectOf assigns the four channels in order (a's two, then b's two), so P2 gets a's
        // second channel and b's first.
        const SettingsRecord s = settings({a, b}, {FlukePair::scannerConfig(), FlukePair::readoutConfig()},
                                          {"P1", "P2"}, {0, 1, 1, 0}, start, start.addSecs(60));
        Online::RunPlan plan;
        QCOMPARE(Online::makeRunPlan(s, plan), Online::PlanProblem::None);
        // Device b asks for 0.5 s and a slow scan rate, yet the plan keeps the first device's
        // interval and not b's rate.
        QCOMPARE(plan.intervalMs, qint64(2010)); // the first device's
        QCOMPARE(plan.rate, QString("快速"));
        // 60 s at 2010 ms gives 31 samples, the same as the plannedCount row.
        QCOMPARE(plan.plannedSamples, qint64(31));
        QCOMPARE(plan.deviceChannels.size(), 2);
        QCOMPARE(plan.deviceChannels.at(1).first().channelNo, QString("2"));
        QCOMPARE(plan.projects.size(), 2);
        QCOMPARE(plan.projects.at(1).channelIds, QStringList({"1-102", "2-2"}));
        QCOMPARE(plan.plannedStart, start);
    }

    void planRefusals_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<bool>("withDevice");
        QTest::addColumn<int>("problem");
        // 0.0004 s converts to 0 ms, so it is refused like an explicit zero.
        QTest::newRow("interval 0") << 0.0 << true << int(Online::PlanProblem::BadInterval);
        QTest::newRow("interval under 1 ms") << 0.0004 << true << int(Online::PlanProblem::BadInterval);
        QTest::newRow("no device") << 1.0 << false << int(Online::PlanProblem::NoDevice);
    }
    void planRefusals()
    {
        QFETCH(double, interval);
        QFETCH(bool, withDevice);
        QFETCH(int, problem);
        const QDateTime start = QDateTime::currentDateTime();
        QList<DeviceRecord> devices;
        QList<ChannelConfigRecord> configs;
        if (withDevice) {
            devices << device(1, "1586A", "网络", "127.0.0.1", "3490", interval);
            configs << FlukePair::scannerConfig();
        }
        Online::RunPlan plan;
        // Start equals end, so the span is empty; only the interval or the missing device can
        // cause the refusal.
        QCOMPARE(int(Online::makeRunPlan(settings(devices, configs, {"P"}, {0, 0}, start, start), plan)), problem);
    }

    // Waits sleep in one piece until their time or a stop, which ends them at
    // once; so does the external stop (the program's end), whose setter
    // notifies the waits that watch it.
    void waitsEndOnStop_data()
    {
        QTest::addColumn<int>("wait"); // 0 steady, 1 wall clock, 2 manual continue
        QTest::addColumn<bool>("external");
        for (int w = 0; w < 3; ++w) {
            const char *names[] = {"sleepUntil", "sleepUntilLater", "waitForContinue"};
            QTest::newRow(QByteArray(names[w]).append(" / stop").constData()) << w << false;
            QTest::newRow(QByteArray(names[w]).append(" / program end").constData()) << w << true;
        }
    }
    void waitsEndOnStop()
    {
        QFETCH(int, wait);
        QFETCH(bool, external);
        RunControl control;
        // These atomics are shared between the test thread and the worker, which writes the result
        // and its end time.
        std::atomic<bool> programEnds{false};
        std::atomic<bool> result{true};
        std::atomic<qint64> endedAt{0};
        QScopedPointer<QThread> worker(QThread::create([&] {
            // For this scope, the wait also ends as soon as programEnds reads true.
            RunControl::External attach(control, [&] { return programEnds.load(); });
            if (wait == 0)
                result = control.sleepFor(3600 * 1000);
            else if (wait == 1)
                result = control.sleepUntilLater(QDateTime::currentDateTime().addSecs(3600));
            else {
                control.beginManualWait();
                result = control.waitForContinue();
            }
            endedAt = RunControl::steadyMs();
        }));
        worker->start();
        // Gives the worker time to enter its hour-long wait before the stop is sent, and isRunning
        // confirms it has not returned yet.
        QTest::qWait(100);
        QVERIFY(worker->isRunning());
        const qint64 asked = RunControl::steadyMs();
        if (external) {
            programEnds = true;
            // Setting the flag wakes nothing by itself; notify makes the waits that watch an
            // external predicate check it.
            StopWake::notify();
        } else
            control.requestStop();
        QVERIFY(worker->wait(TestSupport::AtOnceMs));
        // False means the wait ended by a stop, not by reaching its time or by a continue.
        QVERIFY(!result);
        QVERIFY2(endedAt - asked < TestSupport::AtOnceMs, qPrintable(QString::number(endedAt - asked)));
    }

    // A start an hour away is one wait on a worker of the hand-off: its
    // owner's stop, or the owner going, ends it at once.
    void handOffStopEndsTheWait_data()
    {
        QTest::addColumn<bool>("ownerGoes");
        QTest::newRow("owner asks to stop") << false;
        QTest::newRow("owner goes") << true;
    }
    void handOffStopEndsTheWait()
    {
        QFETCH(bool, ownerGoes);
        QObject owner;
        // Held in a unique_ptr so that reset destroys the DeviceWork, the "owner goes" case, while
        // its worker still waits.
        auto work = std::make_unique<DeviceWork>(&owner);
        RunControl control;
        std::atomic<qint64> endedAt{0};
        std::atomic<int> result{-1};
        work->start(
            [&](const DeviceWork::Token &token) {
                // The worker's stop token becomes the external predicate, so both requestStop and
                // the destruction of the DeviceWork end the wait.
                RunControl::External attach(control, [&token] { return token.stopRequested(); });
                const bool waited = control.sleepUntilLater(QDateTime::currentDateTime().addSecs(3600));
                endedAt = RunControl::steadyMs();
                result = waited ? 1 : 0;
                return waited;
            },
            [](bool) {});
        QTest::qWait(100);
        // Still -1 after 100 ms proves the worker is inside the wait.
        QCOMPARE(result.load(), -1);
        const qint64 asked = RunControl::steadyMs();
        if (ownerGoes)
            work.reset();
        else
            work->requestStop();
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, TestSupport::AtOnceMs);
        QCOMPARE(result.load(), 0);
        QVERIFY2(endedAt - asked < TestSupport::AtOnceMs, qPrintable(QString::number(endedAt - asked)));
        // Confirms the worker thread itself finishes, not only that the wait returned.
        QVERIFY(DeviceWork::joinAll(5000));
    }

    void continueEndsTheManualWait()
    {
        RunControl control;
        // The manual wait is begun on the test thread before the worker is started, so
        // manualWaiting is already set when it is checked.
        control.beginManualWait();
        std::atomic<bool> result{false};
        QScopedPointer<QThread> worker(QThread::create([&] { result = control.waitForContinue(); }));
        worker->start();
        QTest::qWait(50);
        QVERIFY(control.manualWaiting());
        control.continueManual();
        QVERIFY(worker->wait(3000));
        // True means the wait ended by continueManual.
        QVERIFY(result);
    }

    // A wait for a start already passed, or for no start, ends at once, also
    // after a stop (the run then ends at its first sample). Ten such waits in
    // a row take less than one "at once" together, where a passed start that
    // still waited even a second would take ten seconds.
    void startWait_data()
    {
        QTest::addColumn<qint64>("offsetMs"); // the start from now; none: no start
        QTest::addColumn<bool>("stopped");
        // The smallest qint64 marks the "no start" rows, which then pass an invalid QDateTime.
        const qint64 none = std::numeric_limits<qint64>::min();
        for (const bool stopped : {false, true}) {
            const char *stop = stopped ? ", after a stop" : "";
            QTest::newRow(qPrintable(QString("ten seconds ago%1").arg(stop))) << qint64(-10000) << stopped;
            QTest::newRow(qPrintable(QString("a millisecond ago%1").arg(stop))) << qint64(-1) << stopped;
            QTest::newRow(qPrintable(QString("no start%1").arg(stop))) << none << stopped;
        }
    }
    void startWait()
    {
        QFETCH(qint64, offsetMs);
        QFETCH(bool, stopped);
        RunControl control;
        // The stop is requested before any wait, yet every wait below must still return true.
        if (stopped)
            control.requestStop();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 10; ++i) {
            const QDateTime start = offsetMs == std::numeric_limits<qint64>::min()
                                        ? QDateTime()
                                        : QDateTime::currentDateTime().addMSecs(offsetMs);
            // A passed or missing start returns true at once, even after a stop; ten such waits
            // must fit in one AtOnceMs together.
            QVERIFY(control.sleepUntilLater(start));
        }
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
    }
    // A wait for a near start ends on it.
    void nearStartWait()
    {
        RunControl control;
        QElapsedTimer clock;
        // The wait must end after the 300 ms start, but within 300 ms plus one AtOnceMs.
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(300);
        clock.start();
        QVERIFY(control.sleepUntilLater(soon));
        QVERIFY(QDateTime::currentDateTime() > soon);
        QVERIFY2(clock.elapsed() < 300 + TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
    }
};

DAQ_TEST_CLASS(TstOnlinePlan)
#include "tst_onlineplan.moc"
