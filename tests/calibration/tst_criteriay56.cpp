#include "caltest.h"
#include "margins.h"
#include "testregistry.h"
#include "y56sim.h"

#include "calibration/caltiming.h"
#include "calibration/criterianorvaley56.h"
#include "instruments/ble/blelink.h"
#include "simkit.h"

#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

const QString kName = QStringLiteral("Y56A-0001");
const QString kId = QStringLiteral("y56-1");

// A client of the acquisition instruments' shared link.
class AcquisitionClient : public BleLinkClient
{
public:
    void bleReceived(const QByteArray &) override {}
    void bleLinkLost() override { lost = true; }
    std::atomic<bool> lost{false};
};

} // namespace

// The Bluetooth standard thermometer on the fake back-end: scans by name, its
// own link, readings, the open and close state machine and deleting it while
// its link is being set up.
class TstCriteriaY56 : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeBleBackend> fake;
    std::unique_ptr<CalSim::Y56Thermometer> thermometer;

    template <class F>
    static auto onWorker(CriteriaNorvaleY56 &standard, F call)
    {
        return Sim::onWorker([&standard, call] { return call(standard); });
    }
    bool open(CriteriaNorvaleY56 &standard, const QString &name = kName)
    {
        return onWorker(standard, [name](CriteriaNorvaleY56 &s) { return s.open("蓝牙", name, ""); });
    }

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        Timing::override(Timing::Y56OpenPause, 20);
        Timing::override(Timing::Y56Scan, 20);
        Timing::override(Timing::Y56ConnectWait, 2000);
        Timing::override(Timing::Y56Poll, 5);
        Timing::override(Timing::Y56ReadWait, 400);
        Timing::override(Timing::Y56CommandPause, 10);
        Timing::override(Timing::Y56CloseWait, 2000);
        Timing::override(Timing::Y56ClosePoll, 2);
        fake = std::make_shared<FakeBleBackend>();
        CriteriaNorvaleY56::bleLink().setBackend(fake);
        thermometer = std::make_unique<CalSim::Y56Thermometer>(fake, kId);
        fake->setAdverts({{"M420-7", "m-7"}, {kName, kId}});
    }
    void cleanup()
    {
        thermometer.reset();
        CriteriaNorvaleY56::bleLink().setBackend(nullptr);
        fake.reset();
    }

    void opensReadsAndCloses()
    {
        CriteriaNorvaleY56 standard;
        QStringList names{"old"};
        QVERIFY(onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.listPorts(names); }));
        QCOMPARE(names, QStringList{kName}); // only thermometers, the list replaced
        QVERIFY(open(standard));
        QVERIFY(standard.isOpen());
        QCOMPARE(fake->scanCount(), 1); // the name and id of the listing's scan
        QString serial;
        QVERIFY(standard.readSerialNumber(serial));
        QCOMPARE(serial, kName);

        thermometer->setReading(25.0);
        QVERIFY(onWorker(standard, [](CriteriaNorvaleY56 &s) { return s.setupProbe(ChannelRecord()); }));
        QCOMPARE(fake->written(kId), QList<QByteArray>{QByteArray::fromHex("0405020003")});
        double value = 0;
        QVERIFY(onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.readTemperature(value); }));
        QCOMPARE(value, 25.0);
        QVERIFY(thermometer->framesSent() >= 2);

        QVERIFY(onWorker(standard, [](CriteriaNorvaleY56 &s) { return s.close(); }));
        QCOMPARE(fake->written(kId).last(), QByteArray::fromHex("0405010101"));
        QVERIFY(!standard.isOpen());
        QVERIFY(!fake->isConnected(kId));
        QVERIFY(!thermometer->streaming());
        QVERIFY(!onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.readTemperature(value); }));
        // Closed again: nothing to close.
        QVERIFY(onWorker(standard, [](CriteriaNorvaleY56 &s) { return s.close(); }));
    }

    // A reading waiting before the call is passed over: the call returns the
    // one notified after it.
    void readingIsTheNextOne()
    {
        CriteriaNorvaleY56 standard;
        QVERIFY(open(standard));
        fake->notify(kId, CalSim::y56Frame(20.5f));
        fake->waitIdle();
        // The frames below come long before a pass's wait runs out, and each
        // some time after the reading's look at what waits before it.
        Timing::override(Timing::Y56ReadWait, 3000);
        std::atomic<int> started{0};
        Sim::WorkerCall<bool> call([&] {
            ++started;
            double value = 0;
            return standard.readTemperature(value) && value == 21.5;
        });
        QTRY_COMPARE(started.load(), 1);
        QTest::qWait(200);
        fake->notify(kId, CalSim::y56Frame(21.5f).left(10));
        fake->notify(kId, CalSim::y56Frame(21.5f).mid(10));
        QVERIFY(call.result());

        // Nothing waiting: the first frame is passed over, the second returned.
        Sim::WorkerCall<double> second([&] {
            ++started;
            double value = 0;
            return standard.readTemperature(value) ? value : -1.0;
        });
        QTRY_COMPARE(started.load(), 2);
        QTest::qWait(200);
        fake->notify(kId, CalSim::y56Frame(22.0f));
        QTest::qWait(1000);
        fake->notify(kId, CalSim::y56Frame(23.0f));
        QCOMPARE(second.result(), 23.0);

        // No reading for two waits: false.
        Timing::override(Timing::Y56ReadWait, 400);
        QElapsedTimer took;
        took.start();
        double value = 0;
        QVERIFY(!onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.readTemperature(value); }));
        QVERIFY(took.elapsed() >= 750);
    }

    void lostLinkFailsAReadingAtOnce()
    {
        CriteriaNorvaleY56 standard;
        QVERIFY(open(standard));
        fake->dropConnection(kId);
        fake->waitIdle();
        QVERIFY(!standard.isOpen());
        Timing::override(Timing::Y56ReadWait, TestSupport::AvoidedWaitMs); // what a reading that waits would take
        QElapsedTimer took;
        took.start();
        double value = 0;
        QVERIFY(!onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.readTemperature(value); }));
        QVERIFY2(took.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!onWorker(standard, [](CriteriaNorvaleY56 &s) { return s.setupProbe(ChannelRecord()); }));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("scans");
        QTest::addColumn<bool>("explained");
        QTest::newRow("empty name: at once") << "" << 0 << false;
        QTest::newRow("nobody advertises it: three scans") << "Y56A-0002" << 3 << false;
        QTest::newRow("not a thermometer's name") << "M420-7" << 3 << false;
        QTest::newRow("two devices advertise it") << "Y56A-0009" << 1 << true;
    }
    void openFailures()
    {
        QFETCH(QString, name);
        QFETCH(int, scans);
        QFETCH(bool, explained);
        fake->setAdverts({{"M420-7", "m-7"}, {kName, kId}, {"Y56A-0009", "y56-9a"}, {"Y56A-0009", "y56-9b"}});
        fake->addDevice("y56-9a", FakeBleBackend::serialServices());
        fake->addDevice("y56-9b", FakeBleBackend::serialServices());
        CriteriaNorvaleY56 standard;
        QVERIFY(!open(standard, name));
        QVERIFY(!standard.isOpen());
        QCOMPARE(fake->scanCount(), scans);
        QCOMPARE(fake->openCount("y56-9a") + fake->openCount("y56-9b") + fake->openCount("m-7"), 0);
        QCOMPARE(standard.lastError().contains(name) && !name.isEmpty(), explained);

        // The listing names the ambiguous thermometer once.
        QStringList names;
        QVERIFY(onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.listPorts(names); }));
        QCOMPARE(names, (QStringList{kName, "Y56A-0009"}));
    }

    void noUsableAdapter()
    {
        fake->setAdapter({true, true, false});
        CriteriaNorvaleY56 standard;
        QStringList names{"kept"};
        QVERIFY(!onWorker(standard, [&](CriteriaNorvaleY56 &s) { return s.listPorts(names); }));
        QCOMPARE(names, QStringList{"kept"});
        QVERIFY(!open(standard));
        QCOMPARE(fake->scanCount(), 0);
    }

    // The thermometer's link is its own: an acquisition instrument on the
    // shared link stays connected while the thermometer connects and closes.
    void separateFromTheAcquisitionLink()
    {
        BleLink &shared = BleLink::shared();
        shared.setBackend(fake);
        fake->addDevice("m-7", FakeBleBackend::serialServices());
        AcquisitionClient instrument;
        QCOMPARE(shared.connectId("m-7", &instrument), BleLink::ConnectResult::Connected);

        CriteriaNorvaleY56 standard;
        QVERIFY(open(standard));
        QVERIFY(shared.isReady(&instrument));
        QVERIFY(onWorker(standard, [](CriteriaNorvaleY56 &s) { return s.close(); }));
        QVERIFY(shared.isReady(&instrument));
        QVERIFY(!instrument.lost);
        shared.close(&instrument);
        shared.setBackend(nullptr);
    }

    // Opening again replaces the link; a new object finds the thermometer
    // with a scan of its own.
    void openAgainAndNewObject()
    {
        {
            CriteriaNorvaleY56 standard;
            QVERIFY(open(standard));
            QVERIFY(open(standard));
            QVERIFY(standard.isOpen());
            QCOMPARE(fake->openCount(kId), 2);
            QCOMPARE(fake->scanCount(), 1);
        }
        // Deleting it closed the link.
        QVERIFY(CalTest::waitUntil([&] { return !fake->isConnected(kId); }));
        CriteriaNorvaleY56 next;
        QVERIFY(open(next));
        QCOMPARE(fake->scanCount(), 2);
        QVERIFY(onWorker(next, [](CriteriaNorvaleY56 &s) { return s.close(); }));
    }

    // The device takes longer to connect than open waits: open fails in time,
    // the object is deleted while the link is still being set up, and once the
    // set-up ends the link is closed, not left to nobody.
    void deletedWhileTheLinkIsSetUp()
    {
        auto slow = std::make_shared<CalSim::SlowConnectBackend>(fake, 3000);
        CriteriaNorvaleY56::bleLink().setBackend(slow);
        Timing::override(Timing::Y56ConnectWait, 150);
        auto *standard = new CriteriaNorvaleY56;
        QElapsedTimer took;
        took.start();
        QVERIFY(!open(*standard));
        QVERIFY2(took.elapsed() < 1500, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(slow->opensStarted(), 1);
        delete standard;

        QVERIFY(CalTest::waitUntil([&] { return fake->openCount(kId) == 1; }, 10000));
        QTest::qWait(100);
        QVERIFY(CalTest::waitUntil([&] { return !fake->isConnected(kId); }));
        QVERIFY(CalTest::waitUntil([&] { return !CriteriaNorvaleY56::bleLink().owner(); }));

        // The next thermometer object connects normally.
        CriteriaNorvaleY56::bleLink().setBackend(fake);
        Timing::override(Timing::Y56ConnectWait, 2000);
        CriteriaNorvaleY56 next;
        QVERIFY(open(next));
        QVERIFY(onWorker(next, [](CriteriaNorvaleY56 &s) { return s.close(); }));
    }
};

DAQ_TEST_CLASS(TstCriteriaY56)
#include "tst_criteriay56.moc"
