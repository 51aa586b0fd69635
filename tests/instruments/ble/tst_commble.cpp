#include "margins.h"
#include "testregistry.h"

#include "instruments/ble/blelink.h"
#include "instruments/ble/fakeblebackend.h"
#include "../framework/linedriver.h"
#include "instruments/comm.h"
#include "instruments/instrumenttiming.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace {

const QString Bluetooth = QStringLiteral("蓝牙");

// Runs a driver call on a worker thread while this (the GUI) thread keeps its event loop running.
template <typename T> T onWorker(std::function<T()> call)
{
    T result{};
    QThread *worker = QThread::create([&] { result = call(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    return result;
}

// An instrument that answers "*IDN?" with its identity, in two notifications.
FakeBleBackend::Responder identity(const QByteArray &who)
{
    return [who](const QByteArray &written) -> QList<QByteArray> {
        if (written != "*IDN?\r\n")
            return {};
        const QByteArray reply = "FLUKE," + who + ",0\r\n";
        return {reply.left(5), reply.mid(5)};
    };
}

} // namespace

// Drivers over Bluetooth LE through the transport, with the shared link on the fake back-end.
class TstCommBle : public QObject {
    Q_OBJECT

    std::shared_ptr<BleBackend> platform;
    std::shared_ptr<FakeBleBackend> fake;

    void heard(const QList<QPair<QString, QString>> &adverts)
    {
        fake->setAdverts(adverts);
        QVERIFY(BleLink::shared().scan(0));
    }

private slots:
    void initTestCase()
    {
        Timing::setScale(0.05);
        platform = BleLink::shared().backend();
    }
    void cleanupTestCase()
    {
        BleLink::shared().setBackend(platform);
        Timing::setScale(1.0);
    }
    void init()
    {
        QFile::remove("BLE.ini");
        fake = std::make_shared<FakeBleBackend>();
        BleLink::shared().setBackend(fake);
    }
    void cleanup() { BleLink::shared().setBackend(platform); }

    void driverExchangesBytes()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        fake->setResponder("id-1", identity("DEV1"));
        heard({{"BT-1", "id-1"}});

        LineDriver driver;
        QVERIFY(onWorker<bool>([&] { return driver.open(Bluetooth, "BT-1", "0"); }));
        QCOMPARE(driver.transportObject()->transport.load(), int(Comm::Ble));
        QString reply;
        QVERIFY(onWorker<bool>([&] { return driver.sendCommand("*IDN?\r\n") && driver.readReply(reply); }));
        QCOMPARE(reply, QString("FLUKE,DEV1,0"));
        QCOMPARE(fake->written("id-1"), QList<QByteArray>({"*IDN?\r\n"}));
        QVERIFY(onWorker<bool>([&] { return driver.close(); }));
        QVERIFY(!fake->isConnected("id-1"));
    }

    // A device notifying bytes that are no reply faster than the driver takes
    // them: what waits stays within the bound, the oldest bytes dropped and
    // counted, and the reply to a request afterwards is read.
    void floodIsBounded()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        fake->setResponder("id-1", identity("DEV1"));
        heard({{"BT-1", "id-1"}});
        LineDriver driver;
        QVERIFY(onWorker<bool>([&] { return driver.open(Bluetooth, "BT-1", "0"); }));
        const QByteArray line = QByteArray(199, 'x') + '\n';
        const int count = 20 * driver.receiveBound() / line.size();
        for (int i = 0; i < count; ++i) // this thread takes no events meanwhile
            fake->notify("id-1", line);
        fake->waitIdle();
        const quint64 total = quint64(count) * quint64(line.size());
        QTRY_COMPARE(driver.transportObject()->bytesPassedOn(), total);
        QTRY_COMPARE(driver.bytesDropped() + quint64(driver.buffer().size()), total);
        QVERIFY(driver.bytesDropped() > 0);
        QVERIFY(driver.buffer().size() <= driver.receiveBound());
        QString reply;
        QVERIFY(onWorker<bool>([&] { return driver.sendCommand("*IDN?\r\n") && driver.readReply(reply); }));
        QCOMPARE(reply, QString("FLUKE,DEV1,0"));
        driver.closeNow();
    }

    void unknownNameFailsAtOnce()
    {
        LineDriver driver;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!onWorker<bool>([&] { return driver.open(Bluetooth, "Nobody", "0"); }));
        QVERIFY(clock.elapsed() < Timing::ms(Timing::CommOpenLimit) / 2);
        QVERIFY(!driver.isOpen());

        // The transport reports the failure rather than staying silent.
        Comm comm;
        QSignalSpy state(&comm, &Comm::State_signals);
        comm.Open_slots(Bluetooth, "Nobody", 0);
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
    }

    void lostDeviceDropsTheDriver()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        heard({{"BT-1", "id-1"}});
        LineDriver driver;
        QVERIFY(onWorker<bool>([&] { return driver.open(Bluetooth, "BT-1", "0"); }));
        fake->dropConnection("id-1");
        QTRY_VERIFY(!driver.isOpen());
        QVERIFY(!onWorker<bool>([&] { return driver.sendCommand("*IDN?\r\n"); }));
        driver.closeNow();
    }

    void secondDriverDoesNotTakeOverTheFirst()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        fake->addDevice("id-2", FakeBleBackend::serialServices());
        fake->setResponder("id-2", identity("DEV2"));
        heard({{"BT-1", "id-1"}, {"BT-2", "id-2"}});

        LineDriver first;
        QVERIFY(onWorker<bool>([&] { return first.open(Bluetooth, "BT-1", "0"); }));
        // Creating another driver and scanning for names (the device page) leave the first link working.
        LineDriver second;
        Comm page;
        QStringList names;
        QVERIFY(page.bleDeviceNames(names));
        QCOMPARE(names, QStringList({"BT-1", "BT-2"}));
        QVERIFY(first.isOpen());
        QVERIFY(onWorker<bool>([&] { return first.sendCommand("ping\r\n"); }));
        QTRY_COMPARE(fake->written("id-1"), QList<QByteArray>({"ping\r\n"})); // written on the transport's thread

        QVERIFY(onWorker<bool>([&] { return second.open(Bluetooth, "BT-2", "0"); }));
        QTRY_VERIFY(!first.isOpen());

        // The first driver's command reaches no instrument; the second one's link works.
        QVERIFY(!onWorker<bool>([&] { return first.sendCommand("*IDN?\r\n"); }));
        QString reply;
        QVERIFY(onWorker<bool>([&] { return second.sendCommand("*IDN?\r\n") && second.readReply(reply); }));
        QCOMPARE(reply, QString("FLUKE,DEV2,0"));
        QCOMPARE(fake->written("id-2"), QList<QByteArray>({"*IDN?\r\n"}));
        QCOMPARE(fake->written("id-1"), QList<QByteArray>({"ping\r\n"}));

        first.closeNow();
        QVERIFY(second.isOpen());
        QVERIFY(fake->isConnected("id-2"));
        QVERIFY(onWorker<bool>([&] { return second.close(); }));
    }

    // Closing while the device is slow to connect ends the connect at once:
    // the owner's close does not wait for it, the open fails, nothing stays connected.
    void closeAbortsPendingConnect()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        fake->setConnectDelay("id-1", int(TestSupport::AvoidedWaitMs));
        heard({{"BT-1", "id-1"}});
        LineDriver driver;
        std::atomic<bool> opened{true};
        std::unique_ptr<QThread> worker(QThread::create([&] { opened = driver.open(Bluetooth, "BT-1", "0"); }));
        worker->start();
        QTest::qWait(200);
        QVERIFY(worker->isRunning());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(driver.closeNow());
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, int(TestSupport::AtOnceMs)));
        QVERIFY(!opened);
        QVERIFY(!driver.isOpen());
        QVERIFY(!fake->isConnected("id-1"));
        QCOMPARE(BleLink::shared().owner(), nullptr);
    }

    void driverDeletedWhileOpenFreesTheLink()
    {
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        heard({{"BT-1", "id-1"}});
        {
            LineDriver driver;
            QVERIFY(onWorker<bool>([&] { return driver.open(Bluetooth, "BT-1", "0"); }));
            fake->notify("id-1", "late bytes");
        }
        fake->waitIdle();
        QVERIFY(!fake->isConnected("id-1"));
        QCOMPARE(BleLink::shared().owner(), nullptr);
    }
};

DAQ_TEST_CLASS(TstCommBle)
#include "tst_commble.moc"
