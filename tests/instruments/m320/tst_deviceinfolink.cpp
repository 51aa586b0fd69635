/*
 * Runs DeviceInfoCollection, the shared device-information part, against a simulated module over a
 * real link in five variants. The variants differ in framing (RTU with CRC or Modbus TCP), in the
 * hex case of the version text, and in the standard or K60_TC register numbers. InfoDriver gives
 * the shared part a model description and opens its single-setting writes to the test. InfoRig
 * pairs it with a DeviceInfoSim module at address 0x0a that uses the same framing and registers.
 * Each test opens the rig so the driver learns 0a, then compares outputs, the module's write log
 * and request frames. Timing is scaled down for the class and restored after it.
 */
#include "deviceinfosim.h"
#include "m580rig.h"
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/instrumenttiming.h"
#include "instruments/registers/deviceinfocollection.h"

#include <QElapsedTimer>
#include <QTest>

using M580Test::Rig;

namespace {

// The variants the device-information registers serve.
struct Variant {
    // Chooses the framing for the driver and the simulator alike.
    bool tcpFraming = false;  // Modbus TCP (K60 family over a network); else RTU with CRC
    DeviceInfo::HexCase hexCase = DeviceInfo::HexCase::Lower; // of the version shown
    bool k60Registers = false; // the K60_TC's register numbers
    // Handed to rig.open to pick the pty or the TCP link.
    QString transport = QStringLiteral("pty");
};

// The K60_TC keeps the same settings at registers of its own.
DeviceInfo::RegisterTable k60tcTable()
{
    // Fields not set here keep the table's defaults, which the address and baud-rate writes below
    // use in every variant.
    DeviceInfo::RegisterTable t;
    t.ipAddress = 0x0008;
    t.subnetMask = 0x000A;
    t.port = 0x000C;
    t.filterCount = 0x000D;
    t.serialNumber = 0x0014;
    t.version = 0x0019;
    return t;
}

// Must agree field by field with k60tcTable so the simulator answers where the driver asks.
DeviceInfoSim::Registers k60tcSimRegisters()
{
    DeviceInfoSim::Registers r;
    r.ip = 0x0008;
    r.mask = 0x000A;
    r.port = 0x000C;
    r.filterCount = 0x000D;
    r.serialNumber = 0x0014;
    r.version = 0x0019;
    return r;
}

// A driver made of the shared piece alone, with the single register
// operations open to the test.
class InfoDriver : public DeviceInfoCollection
{
public:
    InfoDriver(const Variant &v, const QList<bool> &mask)
        : DeviceInfoCollection(describe(mask),
                               RegisterLink{RegisterFrame::Crc::LowFirst, 2, Timing::RegisterReplyWait,
                                            Timing::CommOpenStateWait},
                               v.k60Registers ? k60tcTable() : DeviceInfo::RegisterTable{}, v.hexCase)
        , m_tcp(v.tcpFraming)
    {
    }
    // Seven baud rates (indices 0 to 6) and filter counts "0" to "15"; the mask selects which of
    // the six hardware settings the model has.
    static ModelDescription describe(const QList<bool> &mask)
    {
        ModelDescription d;
        d.baudRates = QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600"};
        d.filterCounts.clear();
        for (int i = 0; i < 16; ++i)
            d.filterCounts << QString::number(i);
        d.hardwareMask = mask;
        d.scanInterval = 1.0;
        return d;
    }

    using DeviceInfoCollection::readBaudRate;
    using DeviceInfoCollection::writeBaudRate;
    using DeviceInfoCollection::writeIpAddress;
    using DeviceInfoCollection::writeModuleAddress;
    using DeviceInfoCollection::writePort;

protected:
    bool learnAddress() override
    {
        // Set before the base learns the address, so the probe itself goes out in the variant's
        // framing.
        framing.tcp = m_tcp;
        return DeviceInfoCollection::learnAddress();
    }

private:
    bool m_tcp;
};

struct InfoRig : Rig<DeviceInfoSim::Module> {
    InfoRig(const Variant &v, const QList<bool> &mask = QList<bool>{true, true, true, true, true, true})
        : Rig(std::make_shared<DeviceInfoSim::Module>(
                  0x0a, v.tcpFraming ? Sim::ModbusInstrument::Framing::Tcp : Sim::ModbusInstrument::Framing::Rtu,
                  v.k60Registers ? k60tcSimRegisters() : DeviceInfoSim::Registers{}),
              new InfoDriver(v, mask))
    {
        // Tells the rig which framing the module uses.
        tcpFraming = v.tcpFraming;
    }
    InfoDriver *info() { return static_cast<InfoDriver *>(driver.get()); }
};

// The driver's exact messages for a finished and for a failed write sequence.
const QString kDone = QStringLiteral("设置成功，重启后生效。");
const QString kFailed = QStringLiteral("设置失败，请检查设备连接。");

// The eight outputs of readHardwareParams, joined; "-" for one left untouched.
QString readAll(InfoRig &rig, bool *ok)
{
    // Prefilled with "-" so each field the driver never sets shows as "-"; the eight fields are
    // joined with "|".
    HardwareParams out = TestParams::filledWith(QStringLiteral("-"));
    InfoDriver *d = rig.info();
    *ok = rig.call([&] { return d->readHardwareParams(out); });
    return TestParams::fields(out).join(QLatin1Char('|'));
}

} // namespace

Q_DECLARE_METATYPE(Variant)

// The device-information registers in every variant they serve: the M580's
// RTU frames with CRC over a pty and over TCP, the K60 family's Modbus TCP and
// RTU frames, and the K60_TC's own register numbers.
class TstDeviceInfoRegisters : public QObject
{
    Q_OBJECT

    void addVariants()
    {
        QTest::addColumn<Variant>("variant");
        const auto lower = DeviceInfo::HexCase::Lower, upper = DeviceInfo::HexCase::Upper;
        QTest::newRow("M580, pty") << Variant{false, lower, false, "pty"};
        QTest::newRow("M580, TCP") << Variant{false, lower, false, "tcp"};
        QTest::newRow("K60, Modbus TCP") << Variant{true, upper, false, "tcp"};
        QTest::newRow("K60, RTU") << Variant{false, upper, false, "pty"};
        QTest::newRow("K60_TC registers") << Variant{false, upper, true, "pty"};
    }

private slots:
    // Scales each timing value to 2% so reply waits and pauses stay short; cleanupTestCase
    // restores it.
    void initTestCase() { Timing::setScale(0.02); }
    void cleanupTestCase() { TransportTest::restoreTiming(); }

    void readsEverySetting_data() { addVariants(); }
    void readsEverySetting()
    {
        QFETCH(Variant, variant);
        InfoRig rig(variant);
        QVERIFY(rig.open(variant.transport));
        rig.module->setVersion(0x1a, 0x02);
        rig.sim.clearRequests();
        bool ok = false;
        const QString got = readAll(rig, &ok);
        QVERIFY(ok);
        const bool upper = variant.hexCase == DeviceInfo::HexCase::Upper;
        // The address "0a" comes from the open, not from a read; version bytes 1a 02 show in the
        // variant's hex case.
        QCOMPARE(got, QString("DI00000001|%1|%2|9600|192.0.2.10|255.255.255.0|502|4")
                          .arg(upper ? "1A02" : "1a02", "0a"));
        const QString ip = variant.k60Registers ? "0a0300080002" : "0a0300050002";
        const QString serial = variant.k60Registers ? "0a0300140005" : "0a0300110005";
        // Seven reads for eight fields, since the address needs none: the serial number first and
        // the two-register IP fourth, both moved to 0x0014 and 0x0008 for K60_TC.
        QCOMPARE(rig.requests().size(), 7);
        QCOMPARE(rig.requests().value(0), serial);
        QCOMPARE(rig.requests().value(3), ip);
    }

    void writesEverySetting_data() { addVariants(); }
    void writesEverySetting()
    {
        QFETCH(Variant, variant);
        InfoRig rig(variant);
        QVERIFY(rig.open(variant.transport));
        rig.sim.clearRequests();
        InfoDriver *d = rig.info();
        QString message;
        QElapsedTimer t;
        t.start();
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0B", "19200", "10.1.2.3", "255.255.0.0", "8000", "7"), message); }));
        QCOMPARE(message, kDone);
        // Six writes with a pause between each pair need at least five pauses.
        QVERIFY(t.elapsed() >= 5 * Timing::ms(Timing::DeviceInfoWritePause));
        const DeviceInfoSim::Registers &r = rig.module->settingsRegisters();
        QCOMPARE(rig.module->writeLog(),
                 (QList<DeviceInfoSim::Set>{{r.address, 1}, {r.baudRate, 1}, {r.ip, 2}, {r.mask, 2}, {r.port, 1},
                                            {r.filterCount, 1}}));
        QCOMPARE(rig.module->written(r.address, 1).toHex(), QByteArray("0b00"));
        // 19200 is entry 4 of the list, hence "0400"; port 8000 is 0x1F40, sent low byte first as
        // "401f".
        QCOMPARE(rig.module->written(r.baudRate, 1).toHex(), QByteArray("0400"));
        QCOMPARE(rig.module->written(r.ip, 2).toHex(), QByteArray("0a010203"));
        QCOMPARE(rig.module->written(r.mask, 2).toHex(), QByteArray("ffff0000"));
        QCOMPARE(rig.module->written(r.port, 1).toHex(), QByteArray("401f"));
        QCOMPARE(rig.module->written(r.filterCount, 1).toHex(), QByteArray("0700"));
        // In every variant the sequence begins by writing the new address 0b to register 0x0001.
        QCOMPARE(rig.requests().value(0), QString("0a100001000102") + "0b00");
        // The module takes its new address when it restarts; the driver finds it at the next open.
        rig.module->restart();
        QVERIFY(rig.driver->closeNow());
        QVERIFY(rig.reopen());
        bool ok = false;
        QVERIFY(readAll(rig, &ok).contains("|0b|"));
        QVERIFY(ok);
    }

    // The sequences stop at the first failure: what was read stays in its
    // output, what was written stays in the module, the message says so.
    void stopsAtTheFirstFailure_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("refused"); // register the module refuses; -1: none
        QTest::addColumn<int>("writes");  // settings written before the sequence stopped
        QTest::addColumn<int>("requests");
        // Address and baud are written, then the refused IP takes three attempts: 2 + 3 requests.
        QTest::newRow("IP refused by the module") << "10.1.2.3" << "502" << 0x0005 << 2 << 2 + 3;
        // An IP text with no form on the wire stops the sequence before it is sent, so only the
        // two earlier requests go out.
        QTest::newRow("IP part above 255") << "192.168.1.300" << "502" << -1 << 2 << 2;
        QTest::newRow("IP part not a number") << "a.1.2.3" << "502" << -1 << 2 << 2;
        // Address, baud, IP and mask are written, and port 65536 is refused unsent.
        QTest::newRow("port 65536") << "10.1.2.3" << "65536" << -1 << 4 << 4;
    }
    void stopsAtTheFirstFailure()
    {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(int, refused);
        QFETCH(int, writes);
        QFETCH(int, requests);
        InfoRig rig(Variant{});
        QVERIFY(rig.open("pty"));
        if (refused >= 0)
            rig.module->setRefuseRegister(quint16(refused));
        rig.sim.clearRequests();
        InfoDriver *d = rig.info();
        QString message;
        QVERIFY(!rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0b", "19200", ip, "255.255.0.0", port, "7"), message); }));
        QCOMPARE(message, kFailed);
        QCOMPARE(rig.module->writeLog().size(), writes);
        QCOMPARE(rig.requests().size(), requests); // a refused write has its three attempts
        // In every row the baud index 4 (19200), written before the stop, stays in the module.
        QCOMPARE(rig.module->written(0x0002, 1).toHex(), QByteArray("0400"));
    }

    void readStopsAtTheFirstFailure_data()
    {
        QTest::addColumn<int>("refused");
        QTest::addColumn<QString>("outputs");
        QTest::newRow("IP address") << 0x0005 << "DI00000001|0102|0a|9600|-|-|-|-";
        // A refused serial read stops everything at the start, leaving only the learnt address.
        QTest::newRow("serial number") << 0x0011 << "-|-|0a|-|-|-|-|-";
        QTest::newRow("filter count") << 0x000A << "DI00000001|0102|0a|9600|192.0.2.10|255.255.255.0|502|-";
    }
    void readStopsAtTheFirstFailure()
    {
        QFETCH(int, refused);
        QFETCH(QString, outputs);
        InfoRig rig(Variant{});
        QVERIFY(rig.open("pty"));
        rig.module->setRefuseRegister(quint16(refused));
        bool ok = true;
        QCOMPARE(readAll(rig, &ok), outputs);
        QVERIFY(!ok);
    }

    // A model without IP address, mask and port (the QV27R) reads and writes
    // only the settings it has.
    void onlyTheSettingsOfTheModel()
    {
        // No IP address, mask or port: the mask's third to fifth entries are false.
        InfoRig rig(Variant{false, DeviceInfo::HexCase::Upper, false, "pty"},
                    QList<bool>{true, true, false, false, false, true});
        QVERIFY(rig.open("pty"));
        rig.sim.clearRequests();
        bool ok = false;
        QCOMPARE(readAll(rig, &ok), QString("DI00000001|0102|0a|9600|-|-|-|4"));
        QVERIFY(ok);
        InfoDriver *d = rig.info();
        QString message;
        // The "bad" texts are never parsed, since their settings are skipped.
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0b", "2400", "bad", "bad", "bad", "15"), message); }));
        QCOMPARE(message, kDone);
        QCOMPARE(rig.module->writeLog(), (QList<DeviceInfoSim::Set>{{0x0001, 1}, {0x0002, 1}, {0x000A, 1}}));
        // Four reads (serial number, version, baud rate, filter count) and three writes.
        QCOMPARE(rig.requests().size(), 4 + 3);
    }

    // Before an address was learnt nothing is sent and nothing reported.
    void nothingWithoutAnAddress()
    {
        InfoRig rig(Variant{});
        // The link exists but nothing is opened, so no address is learnt.
        rig.sim.startPty();
        InfoDriver *d = rig.info();
        QString serial = "-";
        QVERIFY(!rig.call([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QString("-"));
        bool ok = true;
        // The address field comes back empty, not "-", though nothing was sent.
        QCOMPARE(readAll(rig, &ok), QString("-|-||-|-|-|-|-"));
        QVERIFY(!ok);
        QString message;
        QVERIFY(!rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0b", "9600", "10.0.0.1", "255.0.0.0", "502", "1"), message); }));
        QCOMPARE(message, kFailed);
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    // A write counts only on a confirmation whose CRC closes and whose layout
    // and length are right; a refusal ends its attempt at once, and the next
    // attempt follows.
    void writeNeedsAValidConfirmation_data()
    {
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("sends");
        Sim::Faults twoIgnored;
        // The simulator ignores two requests, so only the third attempt is answered.
        twoIgnored.ignoreNext = 2;
        QTest::newRow("confirmed") << Sim::Faults() << false << true << 1;
        QTest::newRow("third attempt confirmed") << twoIgnored << false << true << 3;
        QTest::newRow("right length, wrong CRC") << Sim::Faults::badCrc() << false << false << 3;
        QTest::newRow("refused") << Sim::Faults() << true << false << 3;
    }
    void writeNeedsAValidConfirmation()
    {
        QFETCH(Sim::Faults, faults);
        QFETCH(bool, refuse);
        QFETCH(bool, written);
        QFETCH(int, sends);
        // Bounds each unanswered attempt's wait; resetOverrides at the end undoes it.
        Timing::override(Timing::RegisterReplyWait, 150);
        InfoRig rig(Variant{});
        QVERIFY(rig.open("pty"));
        rig.module->setRefuseWrites(refuse);
        rig.sim.clearRequests();
        rig.sim.setFaults(faults);
        InfoDriver *d = rig.info();
        QCOMPARE(rig.call([&] { return d->writePort("502"); }), written);
        // Every attempt repeats the same frame: port 502 written at 0x0009.
        QCOMPARE(rig.requests(), QVector<QString>(sends, "0a100009000102f601").toList());
        Timing::resetOverrides();
    }

    // Texts with no form on the wire are refused before anything is sent.
    void refusedInputsSendNothing()
    {
        InfoRig rig(Variant{});
        QVERIFY(rig.open("pty"));
        rig.sim.clearRequests();
        InfoDriver *d = rig.info();
        // One-digit address, baud rate not in the list, three-part IP, port over 65535.
        QVERIFY(!rig.call([&] { return d->writeModuleAddress("5"); }));
        QVERIFY(!rig.call([&] { return d->writeBaudRate("115200"); }));
        QVERIFY(!rig.call([&] { return d->writeIpAddress("10.0.0"); }));
        QVERIFY(!rig.call([&] { return d->writePort("70000"); }));
        // Gives any stray frame time to reach the simulator before the count.
        QTest::qWait(20);
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    // An index register beyond the model's list is no setting.
    void indexBeyondTheList()
    {
        InfoRig rig(Variant{});
        QVERIFY(rig.open("pty"));
        // Index 7 lies beyond the seven entries 0 to 6; index 6 then reads as 57600.
        rig.module->preset(0x0002, 1, QByteArray::fromHex("0700"));
        InfoDriver *d = rig.info();
        QString baud = "-";
        QVERIFY(!rig.call([&] { return d->readBaudRate(baud); }));
        QCOMPARE(baud, QString("-"));
        rig.module->preset(0x0002, 1, QByteArray::fromHex("0600"));
        QVERIFY(rig.call([&] { return d->readBaudRate(baud); }));
        QCOMPARE(baud, QString("57600"));
    }
};

DAQ_TEST_CLASS(TstDeviceInfoRegisters)
#include "tst_deviceinfolink.moc"
