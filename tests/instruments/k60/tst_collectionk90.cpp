#include "k60records.h"
#include "k60test.h"
#include "pymodbuspeer.h"
#include "k90tcsim.h"
#include "margins.h"
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/factory.h"
#include "instruments/instrumenttiming.h"
#include "instruments/k60/k60registers.h"
#include "instruments/modbushex.h"

#include <QElapsedTimer>
#include <limits>

namespace {

using Rig = K60Test::Rig<Collection>;
using K60Test::channel;
using K60Test::withCoefficients;

std::unique_ptr<Rig> rig(quint8 address = 0x0A)
{
    const K60Test::ModuleMaker make = [](quint8 a, K60Test::Framing) { return K90Sim::Module::make(a); };
    return std::make_unique<Rig>(QStringLiteral("pty"), make, std::unique_ptr<Collection>(createCollection("K90")),
                                 address);
}

K90Sim::Module &meter(Rig &r)
{
    return static_cast<K90Sim::Module &>(*r.module);
}

QString doublesHex(const QList<double> &values)
{
    return QString::fromLatin1(K60::doubles(values).toHex());
}

// The reply text as the meter's reader hands it on: lower case, CRC included.
QString withCrc(const QString &frame)
{
    return (frame + hexCrc16LowFirst(frame)).toLower();
}

ChannelRecord platinum(const QString &unit = QStringLiteral("℃"))
{
    return channel("101", "ITS90", unit, "铂电阻");
}

ChannelRecord thermistor(const QString &unit = QStringLiteral("℃"))
{
    return channel("101", "R(T)", unit, "热敏电阻");
}

QStringList readValues(Rig &r)
{
    return r.call([](Collection &d) {
        QStringList values{"untouched"};
        return d.readChannelData(values) ? values : QStringList{"failed"} + values;
    });
}

} // namespace

// The K90 meter's driver, built by the factory from "K90", against the
// simulated meter over a pty.
class TstCollectionK90 : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        // A reply wait that a busy machine's stall does not reach; the probe at
        // open keeps its production length.
        Timing::override(Timing::RegisterReplyWait, 1000);
        Timing::override(Timing::DeviceInfoWritePause, 60);
    }

    // The probe's reply (two data bytes) gives the address; readReply hands on
    // a reply in lower case with its CRC.
    void openLearnsTheAddress()
    {
        auto r = rig(0xAB);
        QVERIFY(r->open("57600"));
        QCOMPARE(r->requests(), QStringList{"000300010001"});
        QCOMPARE(r->call([](Collection &d) {
            QString reply;
            return d.sendCommand("ab0300160001") && d.readReply(reply) ? reply : QString("-");
        }),
                 withCrc("ab0302010b"));
        // An open on a connected driver fails and sends nothing.
        r->sim.clearRequests();
        QVERIFY(!r->open("57600"));
        QVERIFY(r->driver->isOpen());
        QCOMPARE(r->sim.requestCount(), 0);
    }

    // A probe reply of another length teaches no address: the open fails and
    // closes the link, so nothing can go to a module of unknown address.
    void wrongProbeLengthFailsTheOpen_data()
    {
        QTest::addColumn<int>("dataBytes");
        QTest::newRow("one byte") << 1;
        QTest::newRow("four bytes") << 4;
    }
    void wrongProbeLengthFailsTheOpen()
    {
        QFETCH(int, dataBytes);
        auto r = rig();
        meter(*r).setProbeDataBytes(dataBytes);
        QVERIFY(!r->open());
        QTRY_VERIFY(!r->driver->isOpen());
        r->sim.clearRequests();
        QCOMPARE(readValues(*r), (QStringList{"failed", "untouched"}));
        QVERIFY(!r->call([](Collection &d) { return d.configureChannels("标准", {withCoefficients(thermistor(), {"1"})}); }));
        QCOMPARE(r->sim.requestCount(), 0);
    }

    // The unit chooses the register; resistances are scaled to kΩ or MΩ, and a
    // reading that is no number is handed on as "NaN".
    void reading_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<double>("resistance");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("℃") << "℃" << 25.125 << 1.0 << "0a0300190004" << "25.1250000000";
        QTest::newRow("Ω") << "Ω" << 1.0 << 10000.5 << "0a0300590004" << "10000.5000000000";
        QTest::newRow("kΩ") << "kΩ" << 1.0 << 10000.5 << "0a0300590004" << "10.0005000000";
        QTest::newRow("MΩ") << "MΩ" << 1.0 << 2500000.0 << "0a0300590004" << "2.5000000000";
        QTest::newRow("overrange") << "℃" << nan << 1.0 << "0a0300190004" << "NaN";
    }
    void reading()
    {
        QFETCH(QString, unit);
        QFETCH(double, temperature);
        QFETCH(double, resistance);
        QFETCH(QString, request);
        QFETCH(QString, value);
        auto r = rig();
        r->module->setDouble(K90Sim::Temperature, temperature);
        r->module->setDouble(K90Sim::Resistance, resistance);
        QVERIFY(r->open());
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", {thermistor(unit)}); }));
        r->sim.clearRequests();
        QCOMPARE(readValues(*r), QStringList{value});
        QCOMPARE(r->requests(), QStringList{request});
        QCOMPARE(r->call([](Collection &d) {
            QStringList v;
            return d.fetchChannelData(v) ? v : QStringList{"-"};
        }),
                 QStringList{value});
    }

    // Before any configuration the resistance is read.
    void readingWithoutConfiguration()
    {
        auto r = rig();
        r->module->setDouble(K90Sim::Resistance, 99.5);
        QVERIFY(r->open());
        r->sim.clearRequests();
        QCOMPARE(readValues(*r), QStringList{"99.5000000000"});
        QCOMPARE(r->requests(), QStringList{"0a0300590004"});
    }

    // Up to three tries without a pause; when all go unanswered the list is untouched.
    void readingTries_data()
    {
        QTest::addColumn<Sim::Faults>("faults");
        QTest::addColumn<QStringList>("values");
        Sim::Faults twoLost;
        twoLost.ignoreNext = 2;
        QTest::newRow("two lost") << twoLost << QStringList{"20.0000000000"};
        QTest::newRow("silent") << Sim::Faults::silence() << QStringList{"failed", "untouched"};
        QTest::newRow("bad CRC") << Sim::Faults::badCrc() << QStringList{"failed", "untouched"};
    }
    void readingTries()
    {
        QFETCH(Sim::Faults, faults);
        QFETCH(QStringList, values);
        auto r = rig();
        r->module->setDouble(K90Sim::Temperature, 20.0);
        QVERIFY(r->open());
        QVERIFY(r->call([](Collection &d) { return d.configureChannels("标准", {platinum()}); }));
        r->sim.clearRequests();
        r->sim.setFaults(faults);
        if (faults.silent)
            Timing::override(Timing::RegisterReplyWait, 150); // each try runs out
        K60Test::LogCatcher log;
        QCOMPARE(readValues(*r), values);
        QCOMPARE(r->sim.requestCount(), 3);
        if (faults.badChecksum)
            QVERIFY(log.has(QStringLiteral("Crc失败：")));
    }

    // The configuration writes the coefficient set of the row's type when its
    // R0 (platinum) or A (thermistor) is not 0, as doubles; a write the meter
    // refuses, or a coefficient that is no number, fails the configuration.
    void configuration_data()
    {
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("requests");
        ChannelRecord pt = withCoefficients(platinum(), {"3.9083e-3", "-5.775e-7", "-4.183e-12"}, "100.0123");
        pt.a4_c5 = "1.5e-5";
        pt.b4_c6 = "-2e-6";
        const ChannelRecord ntc = withCoefficients(thermistor(), {"0.1", "2.36e-4", "9.31e-8", "-4.183e-12"});
        QTest::newRow("thermistor, A set")
            << ntc << false << true
            << QStringList{"0a100099001020" + doublesHex({0.1, 2.36e-4, 9.31e-8, -4.183e-12})};
        QTest::newRow("platinum, R0 set")
            << pt << false << true
            << QStringList{"0a100099001830" + doublesHex({100.0123, 3.9083e-3, -5.775e-7, -4.183e-12, 1.5e-5, -2e-6})};
        QTest::newRow("platinum, R0 0") << withCoefficients(platinum(), {"1", "1", "1"}, "0") << false << true
                                        << QStringList{};
        QTest::newRow("thermistor, A 0") << withCoefficients(thermistor(), {"0", "1", "1", "1"}) << false << true
                                         << QStringList{};
        const QString ntcWrite = "0a100099001020" + doublesHex({0.1, 2.36e-4, 9.31e-8, -4.183e-12});
        QTest::newRow("write refused: its three attempts") << ntc << true << false
                                                           << QStringList{ntcWrite, ntcWrite, ntcWrite};
        QTest::newRow("coefficient no number") << withCoefficients(thermistor(), {"0.1", "2,36e-4", "0", "0"}) << false
                                               << false << QStringList{};
    }
    void configuration()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(bool, refuse);
        QFETCH(bool, ok);
        QFETCH(QStringList, requests);
        auto r = rig();
        QVERIFY(r->open());
        r->module->setRefuseWrites(refuse);
        r->sim.clearRequests();
        QCOMPARE(r->call([=](Collection &d) { return d.configureChannels("标准", {row, channel("102", "X", "?", "?")}); }),
                 ok);
        QCOMPARE(r->requests(), requests);
        if (ok && !requests.isEmpty()) {
            const int registers = row.type == "铂电阻" ? 24 : 16;
            QCOMPARE(QString::fromLatin1(r->module->bytes(K90Sim::Coefficients, registers).toHex()),
                     requests.first().mid(14));
        }
    }

    // writeCoefficients keeps every value a double: "0.1" is the double 0.1,
    // not the float it would round to. readCoefficients decodes all six
    // fields with full precision; gain 1, offset 0.
    void coefficientsRoundTrip()
    {
        auto r = rig();
        QVERIFY(r->open());
        ChannelRecord pt = withCoefficients(platinum(), {"0.1", "-5.775e-07", "-4.183e-12"}, "100.0123");
        pt.a4_c5 = "0.000123456789012";
        pt.b4_c6 = "-1e-9";
        r->sim.clearRequests();
        QVERIFY(r->call([=](Collection &d) { return d.writeCoefficients(pt); }));
        QCOMPARE(r->module->bytes(K90Sim::Coefficients, 24),
                 K60::doubles({100.0123, 0.1, -5.775e-07, -4.183e-12, 0.000123456789012, -1e-9}));

        ChannelRecord back = platinum();
        back.gain = 2.5f;
        back.offset = 0.5f;
        QVERIFY(r->call([&](Collection &d) { return d.readCoefficients(back); }));
        QCOMPARE((QStringList{back.r0_c4, back.a_c0, back.b_c1, back.c_c2, back.d_c3, back.a4_c5, back.b4_c6}),
                 (QStringList{"100.012300000000", "0.100000000000", "-0.000000577500", "-4.183e-12", "0",
                              "0.000123456789012", "-0.000000001000"}));
        QCOMPARE(back.gain, 1.0f);
        QCOMPARE(back.offset, 0.0f);

        // The four-double set of a thermistor.
        const ChannelRecord ntc = withCoefficients(thermistor(), {"1.28e-3", "2.36e-4", "9.31e-8", "0"});
        QVERIFY(r->call([=](Collection &d) { return d.writeCoefficients(ntc); }));
        QCOMPARE(r->module->bytes(K90Sim::Coefficients, 16), K60::doubles({1.28e-3, 2.36e-4, 9.31e-8, 0}));
        ChannelRecord ntcBack = thermistor();
        QVERIFY(r->call([&](Collection &d) { return d.readCoefficients(ntcBack); }));
        QCOMPARE((QStringList{ntcBack.a_c0, ntcBack.b_c1, ntcBack.c_c2, ntcBack.d_c3, ntcBack.r0_c4}),
                 (QStringList{"0.001280000000", "0.000236000000", "0.000000093100", "0.000000000000", "0"}));
        QCOMPARE(r->requests(), (QStringList{"0a100099001830" + doublesHex({100.0123, 0.1, -5.775e-07, -4.183e-12,
                                                                              0.000123456789012, -1e-9}),
                                             "0a0300990018",
                                             "0a100099001020" + doublesHex({1.28e-3, 2.36e-4, 9.31e-8, 0}),
                                             "0a0300990010"}));
    }

    // A function without coefficients sends nothing; a failed read leaves the
    // record as it was.
    void coefficientsWithoutASet()
    {
        auto r = rig();
        QVERIFY(r->open());
        r->sim.clearRequests();
        ChannelRecord other = channel("101", "CVD", "℃", "铂电阻");
        other.gain = 3.0f;
        QVERIFY(r->call([=](Collection &d) { return d.writeCoefficients(other); }));
        QVERIFY(r->call([&](Collection &d) { return d.readCoefficients(other); }));
        QCOMPARE(other.gain, 1.0f);
        QCOMPARE(r->sim.requestCount(), 0);

        r->module->setRefuseRegister(K90Sim::Coefficients);
        ChannelRecord kept = withCoefficients(platinum(), {"1", "2", "3"}, "100");
        kept.gain = 3.0f;
        const ChannelRecord before = kept;
        QVERIFY(!r->call([&](Collection &d) { return d.readCoefficients(kept); }));
        QCOMPARE(kept, before);
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs); // what a try that waits would take
        QElapsedTimer t;
        t.start();
        QVERIFY(!r->call([=](Collection &d) { return d.writeCoefficients(kept); }));
        // A refusal ends each try at once: the read's one, the write's three.
        QCOMPARE(r->sim.requestCount(), 4);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // Serial number, version (lower case, as received), baud rate and filter
    // count; IP address, subnet mask and port are neither read nor written.
    void hardwareSettings()
    {
        auto r = rig();
        r->module->setWord(0x0002, 6); // 57600
        r->module->setWord(0x000A, 9);
        QVERIFY(r->open());
        r->sim.clearRequests();
        const QStringList read = r->call([](Collection &d) {
            HardwareParams params;
            params.ip = "ip";
            params.mask = "mask";
            params.port = "port";
            return d.readHardwareParams(params) ? TestParams::fields(params) : QStringList{"-"};
        });
        QCOMPARE(read, (QStringList{"K90A260001", "010b", "0a", "57600", "ip", "mask", "port", "9"}));
        QCOMPARE(r->requests(), (QStringList{"0a0300110005", "0a0300160001", "0a0300020001", "0a03000a0001"}));

        r->sim.clearRequests();
        QElapsedTimer clock;
        clock.start();
        const QString message = r->call([](Collection &d) {
            QString m;
            d.writeHardwareParams(TestParams::toWrite("0b", "9600", "10.0.0.1", "255.0.0.0", "502", "15"), m);
            return m;
        });
        QVERIFY(clock.elapsed() >= 2 * 60);
        QCOMPARE(message, QString("设置成功，重启后生效。"));
        QCOMPARE(r->requests(), (QStringList{"0a1000010001020b00", "0a1000020001020300", "0a10000a0001020f00"}));

        // A baud rate the meter does not have fails before it is sent.
        r->sim.clearRequests();
        QCOMPARE(r->call([](Collection &d) {
            QString m;
            d.writeHardwareParams(TestParams::toWrite("0b", "115200", "", "", "", "1"), m);
            return m;
        }),
                 QString("设置失败，请检查设备连接。"));
        QCOMPARE(r->requests(), QStringList{"0a1000010001020b00"});

        // The new address is taken at the next start, and found by the next open.
        r->module->restart();
        QVERIFY(r->call([](Collection &d) { return d.close(); }));
        QVERIFY(r->open());
        QCOMPARE(r->call([](Collection &d) {
            HardwareParams params;
            d.readHardwareParams(params);
            return params.address;
        }),
                 QString("0b"));
    }

    // python3-pymodbus as the independent peer: its RTU framer builds the
    // requests the driver sent byte for byte, and its client reads the
    // meter's temperature and serial number.
    void pymodbusAgrees()
    {
        auto r = rig(0x05);
        r->module->setDouble(K90Sim::Temperature, -12.5);
        QVERIFY(r->open());
        QVERIFY(r->call([](Collection &d) { return d.configureChannels("标准", {platinum()}); }));
        r->sim.clearRequests();
        QVERIFY(r->call([](Collection &d) {
            QStringList v;
            ChannelRecord c = channel("101", "R(T)");
            return d.readChannelData(v) && d.readCoefficients(c);
        }));
        const QByteArray sent = r->sim.received();
        r->driver->closeNow();
        const QStringList lines = K90TcTest::pymodbusLines(
            QStringLiteral("framer = ModbusRtuFramer(None)\n"
                           "frames = b''\n"
                           "for req in [ReadHoldingRegistersRequest(0x19, 4, unit=5),\n"
                           "            ReadHoldingRegistersRequest(0x99, 16, unit=5)]:\n"
                           "    frames += framer.buildPacket(req)\n"
                           "print(frames.hex())\n"
                           "c = ModbusSerialClient(port='%1', baudrate=9600, timeout=2)\n"
                           "assert c.connect()\n"
                           "v = c.read_holding_registers(0x19, 4, slave=5)\n"
                           "print(struct.unpack('<d', b''.join(struct.pack('>H', x) for x in v.registers))[0])\n"
                           "s = c.read_holding_registers(0x11, 5, slave=5)\n"
                           "print(b''.join(struct.pack('>H', v) for v in s.registers).decode())\n"
                           "c.close()\n")
                .arg(r->sim.ptyPath()));
        QCOMPARE(lines, (QStringList{QString::fromLatin1(sent.toHex()), "-12.5", "K90A260001"}));
    }
};

DAQ_TEST_CLASS(TstCollectionK90)
#include "tst_collectionk90.moc"
