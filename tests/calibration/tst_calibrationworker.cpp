#include "calpagetest.h"
#include "calrunbench.h"
#include "margins.h"
#include "caltest.h"
#include "fixtures.h"
#include "testregistry.h"

#include "calibration/caldevices.h"
#include "calibration/calibrationworker.h"
#include "calibration/caltiming.h"
#include "calibration/criteria.h"
#include "calibration/field.h"
#include "instruments/collection.h"
#include "instruments/factory.h"

#include <QElapsedTimer>
#include <QTest>

#include <optional>

using namespace CalibrationWorker;
using namespace CalRunTest;
using CalTest::waitUntil;

namespace {

// A platinum resistance thermometer of 100 Ω at 0 °C.
Curve platinum()
{
    return [](double t) { return 100.0 * (1.0 + 3.9083e-3 * t - 5.775e-7 * t * t); };
}

// The run's steps on the bench's dry well (with its reference as the
// standard) and the 1586A on slot 1, channels 101.. of one sensor type.
struct Rig {
    Bench bench;
    QObject owner;
    DeviceWork work{&owner};
    Job job;
    QStringList log;

    Rig(const ThermalModel::Settings &well, const QString &type, const QString &function, int count, int batchSize)
        : bench(well)
    {
        job.shared = Shared::create();
        job.shared->running.store(true);
        QObject::connect(job.shared.get(), &Shared::logLine, &owner, [this](const QString &line) { log << line; });
        job.instruments.source = work.adopt(createField(QStringLiteral("干式炉-R")));
        job.instruments.standard = work.adopt(createCriteria(QStringLiteral("干式炉-R"), job.instruments.source));
        job.instruments.devices[0] = work.adopt(createCollection(QStringLiteral("1586A")));

        QList<ChannelRecord> records;
        buildChannelRecords(CalPageTest::config(QStringLiteral("cfg"), channels(type, function, count)), records);
        Plan &plan = job.plan;
        plan.channelMode = type;
        plan.channelRecords = {records, {}, {}};
        plan.calibrationDevices = {bench.device(1, QStringLiteral("cfg")), DeviceRecord(), DeviceRecord()};
        for (const ChannelRecord &r : records)
            plan.channelLabels << QStringLiteral("1_") + r.channelNo;
        plan.channelsPerBatch = batchSize;
        plan.batchCount = (count + batchSize - 1) / batchSize;
        plan.fieldSettings = bench.fieldLink();
        plan.criteriaSettings = QStringList{QStringLiteral("干式炉-R"), QString(), QString(), QString()};
    }

    // Starts `body(job, token)` on a worker of the rig; `result` receives its result.
    template <class R, class F>
    void start(std::optional<R> &result, F body)
    {
        work.start([job = job, body](const DeviceWork::Token &token) mutable { return body(job, token); },
                   [&result](const R &r) { result = r; });
    }

    // Runs `body(steps)` with the steps of the job and waits for its result.
    template <class R, class F>
    R run(F body)
    {
        std::optional<R> result;
        start(result, [body](const Job &job, const DeviceWork::Token &token) mutable {
            Steps steps(job, token);
            return body(steps);
        });
        if (!waitUntil([&] { return result.has_value(); }, 15000))
            return R();
        return *result;
    }

    // Connects and programs the instruments (a worker of its own).
    bool connect()
    {
        return run<bool>([](Steps &steps) { return steps.connectDevices() && steps.configureRawChannels(); });
    }
};

} // namespace

// The steps of the calibration run on their worker: the zero point of
// platinum resistance thermometers, the waits that must see a stop, and the
// batch confirmation that waits for its own box.
class TstCalibrationWorker : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(TestSupport::openDefaultDatabase());
        fastTiming();
    }
    void cleanup() { QVERIFY(finishRunTest()); }

    // Every batch of the 0 °C point drives the source from 0 °C by the
    // standard's readings until the standard reads within 0.015 of 0, at
    // most three stabilisations per batch.
    void platinumZeroPoint_data()
    {
        QTest::addColumn<double>("referenceOffset");
        QTest::addColumn<bool>("stuck"); // the reference reads 0.3 whatever the set point
        QTest::addColumn<QStringList>("setPoints");
        QTest::addColumn<QString>("standard");
        QTest::addColumn<QStringList>("tries");
        QTest::newRow("reads 0.012: one stabilisation") << 0.012 << false << QStringList{"0.00", "0.00"} << "0.0120"
                                                        << QStringList{"标准:0.012", "标准:0.012"};
        QTest::newRow("reads 0.3: driven to -0.3") << 0.3 << false << QStringList{"0.00", "-0.30", "0.00", "-0.30"}
                                                   << "0.0000"
                                                   << QStringList{"标准:0.3", "标准:0", "标准:0.3", "标准:0"};
        QTest::newRow("stays at 0.3: three tries")
            << 0.0 << true << QStringList{"0.00", "-0.30", "-0.60", "0.00", "-0.30", "-0.60"} << "0.3000"
            << QStringList{"标准:0.3", "标准:0.3", "标准:0.3", "标准:0.3", "标准:0.3", "标准:0.3"};
    }
    void platinumZeroPoint()
    {
        QFETCH(double, referenceOffset);
        QFETCH(bool, stuck);
        QFETCH(QStringList, setPoints);
        QFETCH(QString, standard);
        QFETCH(QStringList, tries);
        Rig rig(quickWell(0.0), QStringLiteral("铂电阻"), QStringLiteral("ITS90"), 2, 1);
        rig.bench.setSensors({{101, platinum()}, {102, platinum()}});
        rig.bench.well->setReferenceOffset(referenceOffset);
        if (stuck)
            rig.bench.well->answer("READ?\r\n", "0.3000\r\n");
        rig.job.plan.setPoints = {0.0};
        int confirmations = 0;
        QObject::connect(rig.job.shared.get(), &Shared::confirmationAsked, &rig.owner, [&](quint64 ticket) {
            ++confirmations;
            rig.job.shared->confirmationClosed(ticket);
        });
        QVERIFY(rig.connect());
        rig.bench.wellSim.clearRequests();
        struct Result {
            bool ok = false;
            Point point;
        };
        const Result r = rig.run<Result>([](Steps &steps) {
            Result out;
            QString message;
            out.ok = steps.runZeroPoint(0, message, out.point);
            return out;
        });
        QVERIFY(r.ok);
        QCOMPARE(rig.bench.setpointsWritten(), setPoints);
        QCOMPARE(rig.log.filter(QRegExp("^标准:")), tries);
        QCOMPARE(r.point.standards, (QStringList{standard, standard}));
        QCOMPARE(r.point.batches.size(), 2);
        // One reading per batch, taken where the last stabilisation left the source.
        const double expected = platinum()(setPoints.last().toDouble());
        for (const QString &reading : r.point.batches)
            QVERIFY2(std::fabs(reading.toDouble() - expected) < 1e-4, qPrintable(reading));
        QCOMPARE(confirmations, 2);
        QCOMPARE(rig.log.filter("温度点1").size(), 1);
    }

    // The stability wait, the delay and the manual point's wait for its next
    // batch see a stop within a step (here 5 ms; the waits themselves last a
    // minute).
    void waitsSeeAStopWithinAStep_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("stability") << "stability";
        QTest::newRow("delay") << "delay";
        QTest::newRow("next batch") << "next batch";
    }
    void waitsSeeAStopWithinAStep()
    {
        QFETCH(QString, wait);
        Timing::override(Timing::CalStablePeriod, 60000);
        Timing::override(Timing::CalDelayMinute, 60000);
        Rig rig(quickWell(), QStringLiteral("热电偶"), QStringLiteral("K"), 1, 1);
        rig.bench.setSensors({{101, thermocouple(1.0, 0.0)}});
        rig.job.plan.delayMinutes = 1;
        QVERIFY(rig.connect());
        std::atomic<bool> waiting{false};
        std::optional<bool> result;
        rig.start(result, [wait, &waiting](const Job &job, const DeviceWork::Token &token) {
            Steps steps(job, token);
            waiting = true;
            if (wait == "stability")
                return steps.waitStable(50.0);
            if (wait == "delay")
                return steps.waitDelay();
            job.shared->awaitingNextBatch.store(true);
            return !runManualPoint(job, token, 0).stopped;
        });
        QVERIFY(waitUntil([&] { return waiting.load(); }));
        QTest::qWait(50);
        QElapsedTimer stopping;
        stopping.start();
        rig.job.shared->running.store(false);
        QVERIFY(waitUntil([&] { return result.has_value(); }));
        QVERIFY2(stopping.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(*result, false);
    }

    // A batch confirmation is not given up when the operator stops: the
    // point goes on once its box is closed, and is complete when that was
    // its last batch. Only the page's going (the worker's token) ends the wait.
    void confirmationOutlastsAStop()
    {
        Rig rig(quickWell(), QStringLiteral("热电偶"), QStringLiteral("K"), 2, 1);
        rig.bench.setSensors({{101, thermocouple(1.0, 0.1)}, {102, thermocouple(1.0, 0.2)}});
        rig.job.plan.setPoints = {50.0};
        QVERIFY(rig.connect());
        QList<quint64> asked;
        QObject::connect(rig.job.shared.get(), &Shared::confirmationAsked, &rig.owner,
                         [&](quint64 ticket) { asked << ticket; });
        struct Result {
            bool ok = false;
            int batches = 0;
        };
        const auto point = [](const Job &job, const DeviceWork::Token &token) {
            Steps steps(job, token);
            QString message;
            Point p;
            Result r;
            r.ok = steps.runPoint(0, message, p);
            r.batches = p.batches.size();
            return r;
        };

        // Stopped at the last batch's box: the point is complete after it.
        std::optional<Result> result;
        rig.start(result, point);
        QVERIFY(waitUntil([&] { return asked.size() == 1; }));
        rig.job.shared->confirmationClosed(asked.last());
        QVERIFY(waitUntil([&] { return asked.size() == 2; }));
        rig.job.shared->running.store(false);
        QTest::qWait(100);
        QVERIFY(!result.has_value());
        rig.job.shared->confirmationClosed(asked.last() - 1); // an older box: no effect
        QTest::qWait(50);
        QVERIFY(!result.has_value());
        rig.job.shared->confirmationClosed(asked.last());
        QVERIFY(waitUntil([&] { return result.has_value(); }));
        QVERIFY(result->ok);
        QCOMPARE(result->batches, 2);

        // The page goes while a box is open: the wait ends.
        rig.job.shared->running.store(true);
        result.reset();
        rig.start(result, point);
        QVERIFY(waitUntil([&] { return asked.size() == 3; }));
        QTest::qWait(50);
        QVERIFY(!result.has_value());
        rig.work.requestStop();
        QVERIFY(waitUntil([&] { return result.has_value(); }));
        QVERIFY(!result->ok);
    }
};

DAQ_TEST_CLASS(TstCalibrationWorker)

#include "tst_calibrationworker.moc"
