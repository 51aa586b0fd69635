/*
 * Tests for BleLink run against FakeBleBackend: advertisement scans and the names they offer, the
 * ids stored in "BLE.ini", which service layouts a connection accepts, and bytes and link state
 * once connected. Most tests follow one sequence. They set adverts and devices on the fake, call
 * scan so the link learns an id for each name, and connect a client under a name. They then check
 * the result through the fake's counters, the client's records and the ini file read back with
 * iniValue. A connect needs a scan first, because the link opens the id it stored for the name.
 * Each init slot deletes "BLE.ini" so stored ids and the last name never leak between tests.
 */
#include "testregistry.h"

#include "instruments/ble/blelink.h"
#include "instruments/ble/blenamescan.h"
#include "instruments/ble/fakeblebackend.h"

#include <QFile>
#include <QMutex>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Adverts = QList<QPair<QString, QString>>;

// Keeps every received byte and counts reported losses. The mutex lets the test thread read these
// while callbacks arrive on the back-end's thread.
class RecordingClient : public BleLinkClient {
public:
    void bleReceived(const QByteArray &bytes) override
    {
        QMutexLocker locker(&m_lock);
        m_received.append(bytes);
    }
    void bleLinkLost() override
    {
        QMutexLocker locker(&m_lock);
        ++m_lost;
    }
    QByteArray received() const
    {
        QMutexLocker locker(&m_lock);
        return m_received;
    }
    int lost() const
    {
        QMutexLocker locker(&m_lock);
        return m_lost;
    }

private:
    // Mutable so the const getters can lock it.
    mutable QMutex m_lock;
    QByteArray m_received;
    int m_lost = 0;
};

// Opens the file anew on every call, so it sees what the link has already written to disk. A key
// never written reads back as an empty string.
QString iniValue(const QString &key)
{
    QSettings ini("BLE.ini", QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(key).toString();
}

// "FFE0:16,12;FFE5:12": services with their characteristics' properties. A
// service is a 16-bit id or a full UUID; "16!" marks a refused subscription.
QList<FakeBleBackend::Service> parseServices(const QString &layout)
{
    QList<FakeBleBackend::Service> services;
    // Characteristic ids are numbered across all services, so each one differs. For
    // "FFE0:16,12;FFE5:12" they are FF01, FF02 and FF03. Only the properties matter to the connect
    // rules.
    quint16 next = 0xFF01;
    for (const QString &entry : layout.split(';', Qt::SkipEmptyParts)) {
        const int colon = entry.lastIndexOf(':');
        const QString id = entry.left(colon);
        FakeBleBackend::Service service;
        // An id of exactly four characters is read as hexadecimal, so "FFE0" becomes the 16-bit id
        // 0xFFE0. Any other id is parsed as a full UUID string.
        service.uuid = id.size() == 4 ? QBluetoothUuid(quint16(id.toUShort(nullptr, 16))) : QBluetoothUuid(id);
        for (QString props : entry.mid(colon + 1).split(',', Qt::SkipEmptyParts)) {
            FakeBleBackend::Characteristic ch;
            // "16!" gives a characteristic with properties 16 whose subscription the fake refuses.
            ch.subscribeFails = props.endsWith('!');
            props.remove('!');
            ch.properties = props.toInt();
            ch.uuid = QBluetoothUuid(next++);
            service.characteristics.append(ch);
        }
        services.append(service);
    }
    return services;
}

// Scan time in milliseconds. The fake answers with the adverts set beforehand, so a short scan is
// enough.
constexpr int ScanMs = 20;

} // namespace

// Advertisement scans, the names offered to the user and "BLE.ini".
class TstBleScan : public QObject {
    Q_OBJECT

private slots:
    void init() { QFile::remove("BLE.ini"); }

    void scanListsEachNameOnceWithItsFirstId()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        // "M420-A" is heard twice, and only its first id, id-1, is kept. The advert with an empty
        // name is left out.
        fake->setAdverts({{"M420-A", "id-1"}, {"M420-B", "id-2"}, {"M420-A", "id-3"}, {"", "id-4"}});
        QVERIFY(link.scan(ScanMs));
        QCOMPARE(link.scannedNames(), QStringList({"M420-A", "M420-B"}));
        QCOMPARE(link.scannedIds(), QStringList({"id-1", "id-2"}));
        QCOMPARE(iniValue("/M420-A/ID"), QString("id-1"));
        QCOMPARE(iniValue("/M420-B/ID"), QString("id-2"));

        // A later scan starts afresh and stores the id heard first then.
        fake->setAdverts({{"M420-A", "id-3"}});
        // The list is replaced by this scan alone, but the ini keeps M420-B's id from the earlier
        // one.
        QVERIFY(link.scan(ScanMs));
        QCOMPARE(link.scannedNames(), QStringList({"M420-A"}));
        QCOMPARE(iniValue("/M420-A/ID"), QString("id-3"));
        QCOMPARE(iniValue("/M420-B/ID"), QString("id-2"));
    }

    void lastUsedNameIsOfferedWhenSilent()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        RecordingClient client;
        // The name is unknown because nothing was scanned, yet it is still remembered as the last
        // name used.
        QCOMPARE(link.connect(QString::fromUtf8("测温仪-7"), &client), BleLink::ConnectResult::UnknownName);

        QStringList names{"kept"};
        // With no adverts, the remembered name is appended after the entries the caller already
        // had.
        QVERIFY(link.deviceNames(names, ScanMs));
        QCOMPARE(names, QStringList({"kept", QString::fromUtf8("测温仪-7")}));

        fake->setAdverts({{"Other", "id-9"}, {QString::fromUtf8("测温仪-7"), "id-7"}});
        names.clear();
        // The last used name was heard this time, and it appears only once.
        QVERIFY(link.deviceNames(names, ScanMs));
        QCOMPARE(names, QStringList({"Other", QString::fromUtf8("测温仪-7")}));
        QCOMPARE(iniValue(QString::fromUtf8("/测温仪-7/ID")), QString("id-7"));
    }

    // Every row makes at least one of the three adapter conditions false.
    void scanNeedsUsableAdapter_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("lowEnergy");
        QTest::addColumn<bool>("radioOn");
        QTest::newRow("no adapter") << false << false << false;
        QTest::newRow("no Low Energy") << true << false << true;
        QTest::newRow("radio off") << true << true << false;
    }
    void scanNeedsUsableAdapter()
    {
        QFETCH(bool, present);
        QFETCH(bool, lowEnergy);
        QFETCH(bool, radioOn);
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->setAdverts({{"A", "id-a"}});
        // This first scan runs on the fake's default adapter and leaves "A" as the last scan.
        QVERIFY(link.scan(ScanMs));

        fake->setAdapter({present, lowEnergy, radioOn});
        fake->setAdverts({{"B", "id-b"}});
        QStringList names{"kept"};
        QVERIFY(!link.deviceNames(names, ScanMs));
        QCOMPARE(names, QStringList({"kept"}));
        QCOMPARE(link.scannedNames(), QStringList({"A"})); // the last scan is kept
        // A scan count of 1 shows that deviceNames failed before scanning at all.
        QCOMPARE(fake->scanCount(), 1);
    }

    void nameScanRunsBesideTheCaller()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->setAdverts({{"A", "id-a"}});
        BleNameScan scan;
        QSignalSpy done(&scan, &BleNameScan::finished);
        // start comes back while the scan is still running. A second start during the scan is
        // refused. finished carries success and the names heard.
        QVERIFY(scan.start(link, 300));
        QVERIFY(scan.isRunning());
        QVERIFY(!scan.start(link, 300));
        QVERIFY(done.isEmpty()); // start() came back before the scan ended
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(done.at(0).at(1).toStringList(), QStringList({"A"}));
    }

    void iniWritesFromManyThreadsAllLand()
    {
        // Six threads each build their own link and fake but share one "BLE.ini". All 48 ids must
        // be found afterwards, so no write may lose another's keys.
        constexpr int threads = 6;
        constexpr int namesPerThread = 8;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                auto fake = std::make_shared<FakeBleBackend>();
                BleLink link(fake, "BLE.ini");
                RecordingClient client;
                for (int n = 0; n < namesPerThread; ++n) {
                    fake->setAdverts({{QString("T%1-N%2").arg(t).arg(n), QString("id-%1-%2").arg(t).arg(n)}});
                    link.scan(0);
                    // This name is never advertised, so the connect fails, but it still writes
                    // /Config/Name. The thread that wrote last decides the value, which is why the
                    // check only looks at the prefix.
                    link.connect(QString("last-%1").arg(t), &client);
                }
            });
        }
        for (auto &worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t)
            for (int n = 0; n < namesPerThread; ++n)
                QCOMPARE(iniValue(QString("/T%1-N%2/ID").arg(t).arg(n)), QString("id-%1-%2").arg(t).arg(n));
        QVERIFY(iniValue("/Config/Name").startsWith("last-"));
    }
};

// Connecting: the services and characteristics a device must offer, and which device is used.
class TstBleConnect : public QObject {
    Q_OBJECT

private slots:
    void init() { QFile::remove("BLE.ini"); }

    // A usable device has one characteristic with properties exactly 16 and one with exactly 12.
    // They must be found in services whose UUIDs begin with 0000ffe0 or 0000ffe5. Trace
    // "FFE0:16!,16;FFE5:12": the refused subscription ends the search of FFE0, so its second 16 is
    // never seen, and FFE5 has no notify. In "FFE0:16!;FFE5:12,16" FFE5 holds both, so the device
    // is usable.
    void connectNeedsOneNotifyAndOneWrite_data()
    {
        QTest::addColumn<QString>("services");
        QTest::addColumn<bool>("usable");
        QTest::newRow("16-bit FFE0 notify, FFE5 write") << "FFE0:16;FFE5:12" << true;
        QTest::newRow("128-bit ids") << "{0000ffe0-1234-5678-9abc-def012345678}:16;"
                                        "{0000ffe5-1234-5678-9abc-def012345678}:12"
                                     << true;
        QTest::newRow("both in FFE0, other services around") << "1800:2;FFE0:2,16,12;180A:2" << true;
        QTest::newRow("notify with read (18)") << "FFE0:18;FFE5:12" << false;
        QTest::newRow("write without response only (4)") << "FFE0:16;FFE5:4" << false;
        QTest::newRow("two notify") << "FFE0:16;FFE5:12,16" << false;
        QTest::newRow("two write") << "FFE0:16,12;FFE5:12" << false;
        QTest::newRow("pair in another service") << "FFF0:16,12" << false;
        QTest::newRow("first 32 bits differ") << "{0001ffe0-0000-1000-8000-00805f9b34fb}:16,12" << false;
        QTest::newRow("subscription refused") << "FFE0:16!;FFE5:12" << false;
        QTest::newRow("refused subscription skips its service") << "FFE0:16!,16;FFE5:12" << false;
        QTest::newRow("refused subscription, notify elsewhere") << "FFE0:16!;FFE5:12,16" << true;
    }
    void connectNeedsOneNotifyAndOneWrite()
    {
        QFETCH(QString, services);
        QFETCH(bool, usable);
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->setAdverts({{"Dev", "id-1"}});
        fake->addDevice("id-1", parseServices(services));
        QVERIFY(link.scan(ScanMs));

        RecordingClient client;
        const auto result = link.connect("Dev", &client);
        // Either way, the name is stored as the last name. A refused device leaves no owner and no
        // writable link.
        QCOMPARE(result, usable ? BleLink::ConnectResult::Connected : BleLink::ConnectResult::Unusable);
        QCOMPARE(link.isReady(&client), usable);
        QCOMPARE(fake->isConnected("id-1"), usable); // a refused device is closed again
        QCOMPARE(link.owner(), usable ? &client : nullptr);
        QCOMPARE(link.write(&client, "x"), usable);
        QCOMPARE(iniValue("/Config/Name"), QString("Dev"));
    }

    void unknownNameFailsAtOnce()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        RecordingClient client;
        // Unknown and empty names fail before any device is opened, which the open count of 0
        // confirms.
        QCOMPARE(link.connect("Nobody", &client), BleLink::ConnectResult::UnknownName);
        QCOMPARE(link.connect("", &client), BleLink::ConnectResult::UnknownName);
        QCOMPARE(fake->openCount("id-1"), 0);
        QVERIFY(!link.isReady(&client));
    }

    void deviceGoneFails()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->setAdverts({{"Dev", "id-1"}});
        QVERIFY(link.scan(ScanMs)); // heard, but nothing to connect to behind the id
        RecordingClient client;
        // The name is known from the scan, but the fake has no device behind id-1. The name is
        // still stored.
        QCOMPARE(link.connect("Dev", &client), BleLink::ConnectResult::DeviceNotFound);
        QCOMPARE(iniValue("/Config/Name"), QString("Dev"));
    }

    void connectsTheDeviceStoredForTheName()
    {
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink link(fake, "BLE.ini");
        fake->addDevice("id-picked", FakeBleBackend::serialServices());
        fake->addDevice("id-later", FakeBleBackend::serialServices());
        fake->setAdverts({{"Dev", "id-picked"}});
        QVERIFY(link.scan(ScanMs));
        // Another device takes the name afterwards; without a new scan the picked one is used.
        fake->setAdverts({{"Dev", "id-later"}});
        RecordingClient client;
        // The link opens the id stored at the last scan, not the one being advertised now.
        QCOMPARE(link.connect("Dev", &client), BleLink::ConnectResult::Connected);
        QCOMPARE(fake->openCount("id-picked"), 1);
        QCOMPARE(fake->openCount("id-later"), 0);
    }
};

// Bytes and link state while connected; several links side by side.
class TstBleTraffic : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeBleBackend> fake;
    // Rebuilt in init for every test and dropped in cleanup, so each test gets a fresh link and
    // back-end.
    std::unique_ptr<BleLink> link;

    // QVERIFY and QCOMPARE here only return from this helper, so a caller keeps running after a
    // failed connect.
    void connectDevice(const QString &name, const QString &id, BleLinkClient *client)
    {
        fake->addDevice(id, FakeBleBackend::serialServices());
        fake->setAdverts({{name, id}});
        QVERIFY(link->scan(0));
        QCOMPARE(link->connect(name, client), BleLink::ConnectResult::Connected);
    }

private slots:
    void init()
    {
        QFile::remove("BLE.ini");
        fake = std::make_shared<FakeBleBackend>();
        link = std::make_unique<BleLink>(fake, "BLE.ini");
    }
    void cleanup()
    {
        link.reset();
        fake.reset();
    }

    void bytesFlowBothWays()
    {
        RecordingClient client;
        connectDevice("Dev", "id-1", &client);
        fake->notify("id-1", "12");
        fake->notify("id-1", "34");
        // Notifications are delivered on the back-end's thread. waitIdle lets them land before the
        // check, and they arrive joined in order.
        fake->waitIdle();
        QCOMPARE(client.received(), QByteArray("1234"));
        QVERIFY(link->write(&client, "ab"));
        QVERIFY(link->write(&client, "cd"));
        QCOMPARE(fake->written("id-1"), QList<QByteArray>({"ab", "cd"}));
        QCOMPARE(client.lost(), 0);
    }

    void writeOnLinkNotReadyFails()
    {
        RecordingClient client;
        QVERIFY(!link->write(&client, "ab")); // never connected
        connectDevice("Dev", "id-1", &client);
        fake->setWriteFails("id-1", true);
        // The fake refuses the write, and the link reports the failure straight away.
        QVERIFY(!link->write(&client, "ab")); // fails at once
        fake->setWriteFails("id-1", false);
        link->close(&client);
        // After close, writes fail and nothing reaches the device, so the written list stays
        // empty.
        QVERIFY(!link->write(&client, "ab"));
        QVERIFY(fake->written("id-1").isEmpty());
    }

    void lostDeviceDropsTheLink()
    {
        RecordingClient client;
        connectDevice("Dev", "id-1", &client);
        fake->dropConnection("id-1");
        fake->waitIdle();
        // The drop is reported exactly once, and the link is no longer ready.
        QCOMPARE(client.lost(), 1);
        QVERIFY(!link->isReady(&client));
        QVERIFY(!link->write(&client, "ab"));
        link->close(&client);
        QCOMPARE(client.lost(), 1); // a close is not reported as a loss
        // It can be connected again.
        fake->addDevice("id-1", FakeBleBackend::serialServices());
        // Reconnects with the id stored from the earlier scan, without a new scan.
        QCOMPARE(link->connect("Dev", &client), BleLink::ConnectResult::Connected);
    }

    void secondLinkDoesNotTakeOverTheFirst()
    {
        RecordingClient first;
        RecordingClient second;
        connectDevice("A", "id-a", &first);
        connectDevice("B", "id-b", &second);
        // A link serves one client at a time. Connecting B reports a loss to the first client and
        // closes id-a.
        QCOMPARE(first.lost(), 1);
        QVERIFY(!fake->isConnected("id-a"));
        QVERIFY(!link->write(&first, "for A"));
        QVERIFY(fake->written("id-b").isEmpty());
        QVERIFY(link->write(&second, "for B"));
        QCOMPARE(fake->written("id-b"), QList<QByteArray>({"for B"}));

        fake->notify("id-b", "from B");
        fake->waitIdle();
        QCOMPARE(second.received(), QByteArray("from B"));
        QVERIFY(first.received().isEmpty());

        // The first one's close leaves the second's link alone.
        link->close(&first);
        // close only acts for the client passed in, so the second client's link stays ready.
        QVERIFY(link->isReady(&second));
        QCOMPARE(second.lost(), 0);
    }

    // After close() returns the link makes no call to the client, while
    // notifications keep arriving from the back-end's thread.
    void noCallsAfterClose()
    {
        // Counts every callback, and separately those that come after closed was set.
        struct ClosingClient : BleLinkClient {
            std::atomic<bool> closed{false};
            std::atomic<int> calls{0};
            std::atomic<int> late{0};
            void bleReceived(const QByteArray &) override { count(); }
            void bleLinkLost() override { count(); }
            void count()
            {
                ++calls;
                if (closed)
                    ++late;
            }
        };
        // Clients are kept alive to the end, so any late callback reaches a live object.
        std::vector<std::unique_ptr<ClosingClient>> clients;
        for (int round = 0; round < 30; ++round) {
            clients.push_back(std::make_unique<ClosingClient>());
            ClosingClient *client = clients.back().get();
            connectDevice("Dev", "id-1", client);
            for (int i = 0; i < 20; ++i)
                fake->notify("id-1", QByteArray(64, 'x'));
            if (round == 0)
                fake->waitIdle(); // one client gets everything before its close
            link->close(client);
            // Set only after close returns. Any call counted as late therefore came after close
            // had finished.
            client->closed = true;
        }
        fake->waitIdle();
        QCOMPARE(clients.front()->calls.load(), 20);
        for (const auto &client : clients)
            QCOMPARE(client->late.load(), 0);
    }

    void independentLinksSideBySide()
    {
        // The acquisition link and a link of its own (remembering names in memory).
        auto fake2 = std::make_shared<FakeBleBackend>();
        // Without a file path, this link keeps scanned names in memory; the ini check below
        // confirms nothing is written.
        BleLink own(fake2);
        fake2->addDevice("t-1", FakeBleBackend::serialServices());
        fake2->setAdverts({{"Y56A-1", "t-1"}});
        QVERIFY(own.scan(0));
        QCOMPARE(own.knownId("Y56A-1"), QString("t-1"));
        QVERIFY(iniValue("/Y56A-1/ID").isEmpty()); // not written to "BLE.ini"

        RecordingClient instrument;
        RecordingClient thermometer;
        connectDevice("M420", "id-1", &instrument);
        // Two links with separate back-ends hold connections at the same time, and each keeps its
        // own last name.
        QCOMPARE(own.connect("Y56A-1", &thermometer), BleLink::ConnectResult::Connected);
        QVERIFY(link->isReady(&instrument));
        QVERIFY(own.isReady(&thermometer));
        QCOMPARE(own.lastName(), QString("Y56A-1"));
        QCOMPARE(link->lastName(), QString("M420"));

        fake->notify("id-1", "i");
        fake2->notify("t-1", "t");
        fake->waitIdle();
        fake2->waitIdle();
        QCOMPARE(instrument.received(), QByteArray("i"));
        QCOMPARE(thermometer.received(), QByteArray("t"));

        // Closing one link leaves the other one ready.
        link->close(&instrument);
        QVERIFY(own.isReady(&thermometer));
        own.close(&thermometer);
    }
};

DAQ_TEST_CLASS(TstBleScan)
DAQ_TEST_CLASS(TstBleConnect)
DAQ_TEST_CLASS(TstBleTraffic)
#include "tst_blelink.moc"
