#include "k60records.h"
#include "k60test.h"
#include "pymodbuspeer.h"
#include "k90tcsim.h"
#include "margins.h"
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/factory.h"
#include "instruments/k60/collectionk60tc.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"
#include "instruments/modbushex.h"

#include <QElapsedTimer>
#include <limits>

namespace {

using Rig = K60Test::Rig<CollectionK60_TC>;

// The module over a pty ("pty") or a serial server on loopback TCP ("tcp-rtu"):
// Modbus RTU on both.
std::unique_ptr<Rig> rig(const QString &link = QStringLiteral("pty"), quint8 address = 0x0C)
{
    const K60Test::ModuleMaker make = [](quint8 a, K60Test::Framing) { return K60TcSim::Module::make(a); };
    std::unique_ptr<CollectionK60_TC> driver(qobject_cast<CollectionK60_TC *>(createCollection("K60-TC")));
    return std::make_unique<Rig>(link, make, std::move(driver), address);
}

K60TcSim::Module &module(Rig &r)
{
    return static_cast<K60TcSim::Module &>(*r.module);
}

void addLinks()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("pty") << QStringLiteral("pty");
    QTest::newRow("tcp") << QStringLiteral("tcp-rtu");
}

ChannelRecord tc(const QString &no, const QString &unit = QStringLiteral("℃"), const QString &letter = QStringLiteral("K"))
{
    ChannelRecord c = K60Test::channel(no, letter, unit, QStringLiteral("热电偶"));
    c.wiring = QStringLiteral("二线制");
    return c;
}

QList<ChannelRecord> table(const QStringList &numbers, const QStringList &units = {})
{
    QList<ChannelRecord> out;
    for (int i = 0; i < numbers.size(); ++i)
        out << tc(numbers.at(i), units.value(i, QStringLiteral("℃")));
    return out;
}

QStringList readValues(Rig &r)
{
    return r.call([](CollectionK60_TC &d) {
        QStringList values{"untouched"};
        return d.readChannelData(values) ? values : QStringList{"failed"} + values;
    });
}

// Channel 101 + i reads 20 + i ℃ and i / 10 mV.
void fillValues(K60TcSim::Module &m)
{
    for (int i = 0; i < K60TcSim::Channels; ++i) {
        m.setFloat(quint16(K60TcSim::Temperatures + 2 * i), 20.0f + i);
        m.setFloat(quint16(K60TcSim::Millivolts + 2 * i), 0.5f * i);
    }
}

} // namespace

// The K60_TC driver, built by the factory from "K60-TC", against the simulated
// module over a pty and over loopback TCP (Modbus RTU on both).
class TstCollectionK60Tc : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides(); // the reply wait and the probe keep their production lengths (1 s)
        Timing::override(Timing::K60TcConfigureSettle, 40);
        Timing::override(Timing::DeviceInfoWritePause, 20);
    }

    // RTU framing on both links: the probe goes out with its CRC, the address
    // comes from its reply, and readReply hands on a reply in upper case
    // without the CRC.
    void openAndReadReply_data() { addLinks(); }
    void openAndReadReply()
    {
        QFETCH(QString, link);
        auto r = rig(link, 0xAB);
        QVERIFY(r->open());
        QCOMPARE(QString::fromLatin1(r->sim.received().toHex()), QString("000300010001d41b"));
        QCOMPARE(r->call([](CollectionK60_TC &d) {
            QString reply;
            return d.sendCommand("ab0300190001") && d.readReply(reply) ? reply : QString("-");
        }),
                 QString("AB0302021C"));
    }

    // A full configuration and reading: the type of the first row, the mask of
    // the configured channels, the settling pause, then both blocks from 101
    // up to the highest channel, and the values in table order.
    void configureAndRead_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QStringList>("blocks");
        QTest::addColumn<QStringList>("values");
        for (const char *link : {"pty", "tcp-rtu"}) {
            QTest::newRow(qPrintable(QStringLiteral("all twelve, %1").arg(link)))
                << link << K60TC::channelNumberList(0) << QStringList() << "ff0f0000000000000000"
                << QStringList{"0c0300b30018"}
                << QStringList{"20.0000000000", "21.0000000000", "22.0000000000", "23.0000000000", "24.0000000000",
                               "25.0000000000", "26.0000000000", "27.0000000000", "28.0000000000", "29.0000000000",
                               "30.0000000000", "31.0000000000"};
            QTest::newRow(qPrintable(QStringLiteral("101, 102, 105 mixed, %1").arg(link)))
                << link << QStringList{"101", "102", "105"} << QStringList{"℃", "mV", "mV"} << "13000000000000000000"
                << QStringList{"0c0300b3000a", "0c03002b000a"}
                << QStringList{"20.0000000000", "0.5000000000", "2.0000000000"};
        }
        QTest::newRow("millivolts only") << "pty" << QStringList{"103"} << QStringList{"mV"} << "04000000000000000000"
                                         << QStringList{"0c03002b0006"} << QStringList{"1.0000000000"};
    }
    void configureAndRead()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, units);
        QFETCH(QString, mask);
        QFETCH(QStringList, blocks);
        QFETCH(QStringList, values);
        auto r = rig(link);
        fillValues(module(*r));
        QVERIFY(r->open());
        const QList<ChannelRecord> channels = table(numbers, units);
        QString error;
        QVERIFY2(r->driver->validateChannels(channels, error), qPrintable(error));
        r->sim.clearRequests();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(r->call([=](CollectionK60_TC &d) { return d.configureChannels("标准", channels); }));
        QVERIFY(clock.elapsed() >= 40); // the settling pause ends it (3000 ms in production)
        QCOMPARE(Timing::defaultMs(Timing::K60TcConfigureSettle), 3000);
        QCOMPARE(r->requests(), (QStringList{"0c06000e0300", "0c10000300050a" + mask}));
        QCOMPARE(module(*r).typeWrites(), QList<QByteArray>{QByteArray::fromHex("0300")});
        QCOMPARE(QString::fromLatin1(r->module->bytes(K60TcSim::ChannelMask, 5).toHex()), mask);

        r->sim.clearRequests();
        QCOMPARE(readValues(*r), values);
        QCOMPARE(r->requests(), blocks);
        QCOMPARE(r->call([](CollectionK60_TC &d) {
            QStringList v;
            return d.fetchChannelData(v) ? v : QStringList{"-"};
        }),
                 values);
    }

    // A first row without a sensor sets no type; a type letter without a code
    // is refused before anything is sent (never written as "T").
    void thermocoupleType()
    {
        auto r = rig();
        QVERIFY(r->open());
        r->sim.clearRequests();
        QList<ChannelRecord> channels = table({"101", "102"});
        channels[0].type = QStringLiteral("空");
        QVERIFY(r->call([=](CollectionK60_TC &d) { return d.configureChannels("标准", channels); }));
        QCOMPARE(r->requests(), QStringList{"0c10000300050a03000000000000000000"});

        for (const QString &letter : {QStringLiteral("X"), QStringLiteral("k"), QString()}) {
            r->sim.clearRequests();
            QVERIFY(!r->call([=](CollectionK60_TC &d) { return d.writeTcType(letter); }));
            QList<ChannelRecord> bad = table({"101"});
            bad[0].function = letter;
            QVERIFY(!r->call([=](CollectionK60_TC &d) { return d.configureChannels("标准", bad); }));
            QCOMPARE(r->sim.requestCount(), 0);
        }
        for (const QString &letter : K60TC::thermocouples()) {
            r->sim.clearRequests();
            QVERIFY(r->call([=](CollectionK60_TC &d) { return d.writeTcType(letter); }));
            QString code;
            K60TC::typeCode(letter, code);
            QCOMPARE(r->requests(), QStringList{"0c06000e" + code});
        }
        QCOMPARE(module(*r).typeWrites().size(), 8);
        QCOMPARE(module(*r).typeWrites().last(), QByteArray::fromHex("0600")); // "S", the last letter of the list
    }

    // The first failure ends the configuration: a type write refused at each
    // of its four attempts leaves the mask unwritten, a refused mask write
    // uses its three; a table with a channel outside the module sends nothing.
    void configurationFailures()
    {
        auto r = rig();
        QVERIFY(r->open());
        module(*r).setRefuseType(true);
        r->sim.clearRequests();
        QVERIFY(!r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101"})); }));
        QCOMPARE(r->requests(), (QStringList{"0c06000e0300", "0c06000e0300", "0c06000e0300", "0c06000e0300"}));
        module(*r).setRefuseType(false);

        r->module->setRefuseWrites(true);
        r->sim.clearRequests();
        QVERIFY(!r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101"})); }));
        const QString mask = QStringLiteral("0c10000300050a01000000000000000000");
        QCOMPARE(r->requests(), (QStringList{"0c06000e0300", mask, mask, mask}));

        r->sim.clearRequests();
        QVERIFY(!r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101", "113"})); }));
        QVERIFY(!r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", {}); }));
        QCOMPARE(r->sim.requestCount(), 0);
    }

    // A value block is accepted only from the module's address, with function
    // 03, the configured length and a CRC that closes it: a bad CRC, a refusal
    // or a foreign unit fail the read, a silent module after the block wait.
    void blockReplies_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("log");
        QTest::newRow("bad CRC") << "crc" << "Crc失败：";
        QTest::newRow("refused") << "exception" << "读取失败：";
        QTest::newRow("foreign unit") << "unit" << "读取失败：";
        QTest::newRow("silent") << "silent" << "读取失败：";
    }
    void blockReplies()
    {
        QFETCH(QString, fault);
        QFETCH(QString, log);
        auto r = rig();
        fillValues(module(*r));
        QVERIFY(r->open());
        QVERIFY(r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101", "112"})); }));
        QCOMPARE(readValues(*r), (QStringList{"20.0000000000", "31.0000000000"}));
        if (fault == "crc")
            r->sim.setFaults(Sim::Faults::badCrc());
        else if (fault == "exception")
            r->module->setException(4);
        else if (fault == "unit")
            r->module->setReplyUnit(0x0D);
        else
            r->sim.setFaults(Sim::Faults::silence());
        r->sim.clearRequests();
        if (fault != "silent")
            Timing::override(Timing::K60TcReplyWait, TestSupport::AvoidedWaitMs); // what a read that waits would take
        else
            Timing::override(Timing::K60TcReplyWait, 150); // the read runs out
        K60Test::LogCatcher catcher;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(readValues(*r), (QStringList{"failed"}));
        QCOMPARE(r->sim.requestCount(), 1);
        if (fault == "silent")
            QVERIFY(clock.elapsed() >= 150);
        else
            QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(catcher.has(log), qPrintable(catcher.all().join('\n')));
    }

    // A value the module marks as no number stays no number.
    void valueThatIsNoNumber()
    {
        auto r = rig();
        fillValues(module(*r));
        module(*r).setFloat(K60TcSim::Temperatures + 2, std::numeric_limits<float>::infinity());
        QVERIFY(r->open());
        QVERIFY(r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101", "102"})); }));
        QCOMPARE(readValues(*r), (QStringList{"20.0000000000", "NaN"}));
        // Without a configuration: nothing to read, nothing sent.
        auto fresh = rig();
        QVERIFY(fresh->open());
        fresh->sim.clearRequests();
        QCOMPARE(readValues(*fresh), QStringList{});
        QCOMPARE(fresh->sim.requestCount(), 0);
    }

    // At the lowest baud rate a full block takes longer than the block wait
    // of the faster lines: the wait grows with the line.
    void slowLine()
    {
        auto r = rig();
        fillValues(module(*r));
        QVERIFY(r->open("1200"));
        QVERIFY(r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table(K60TC::channelNumberList(0))); }));
        r->sim.setFaults(Sim::Faults::paced(1200)); // 53 bytes: 442 ms, the block wait 150 ms
        QCOMPARE(readValues(*r).size(), 12);
    }

    // Settings at the module's own registers: serial number, version (upper
    // case), baud rate, IP address, subnet mask, port and filter count; all six
    // written, with a pause between two writes. The block requests follow an
    // address the module took at its restart once the driver has opened again.
    void hardwareSettings_data() { addLinks(); }
    void hardwareSettings()
    {
        QFETCH(QString, link);
        auto r = rig(link);
        fillValues(module(*r));
        QVERIFY(r->open());
        r->sim.clearRequests();
        const QStringList read = r->call([](CollectionK60_TC &d) {
            HardwareParams params;
            return d.readHardwareParams(params) ? TestParams::fields(params) : QStringList{"-"};
        });
        QCOMPARE(read, (QStringList{"K60TC26001", "021C", "0c", "9600", "192.0.2.10", "255.255.255.0", "502", "4"}));
        QCOMPARE(r->requests(), (QStringList{"0c0300140005", "0c0300190001", "0c0300020001", "0c0300080002",
                                             "0c03000a0002", "0c03000c0001", "0c03000d0001"}));

        QVERIFY(r->call([](CollectionK60_TC &d) { return d.configureChannels("标准", table({"101", "102"})); }));
        r->sim.clearRequests();
        QCOMPARE(r->call([](CollectionK60_TC &d) {
            QString m;
            d.writeHardwareParams(TestParams::toWrite("0d", "57600", "10.1.2.3", "255.255.0.0", "5020", "2"), m);
            return m;
        }),
                 QString("设置成功，重启后生效。"));
        QCOMPARE(r->requests(), (QStringList{"0c1000010001020d00", "0c1000020001020600", "0c1000080002040a010203",
                                             "0c10000a000204ffff0000", "0c10000c0001029c13", "0c10000d0001020200"}));

        r->module->restart();
        QVERIFY(r->call([](CollectionK60_TC &d) { return d.close(); }));
        QVERIFY(r->open());
        r->sim.clearRequests();
        QCOMPARE(readValues(*r), (QStringList{"20.0000000000", "21.0000000000"}));
        QCOMPARE(r->requests(), QStringList{"0d0300b30004"});
    }

    // python3-pymodbus as the independent peer: its RTU framer builds the type
    // write and the block read byte for byte, and its client writes the type
    // and reads a temperature from the simulated module.
    void pymodbusAgrees()
    {
        auto r = rig(QStringLiteral("pty"), 0x05);
        fillValues(module(*r));
        QVERIFY(r->open());
        r->sim.clearRequests();
        QVERIFY(r->call([](CollectionK60_TC &d) {
            QStringList v;
            return d.writeTcType("J") && d.configureChannels("标准", table({"101", "103"})) && d.readChannelData(v);
        }));
        const QByteArray sent = r->sim.received();
        r->driver->closeNow();
        const QStringList lines = K90TcTest::pymodbusLines(
            QStringLiteral("framer = ModbusRtuFramer(None)\n"
                           "frames = b''\n"
                           "for req in [WriteSingleRegisterRequest(0x0E, 0x0200, unit=5),\n"
                           "            WriteSingleRegisterRequest(0x0E, 0x0300, unit=5),\n"
                           "            WriteMultipleRegistersRequest(0x03, [0x0500, 0, 0, 0, 0], unit=5),\n"
                           "            ReadHoldingRegistersRequest(0xB3, 6, unit=5)]:\n"
                           "    frames += framer.buildPacket(req)\n"
                           "print(frames.hex())\n"
                           "c = ModbusSerialClient(port='%1', baudrate=9600, timeout=2)\n"
                           "assert c.connect()\n"
                           "w = c.write_register(0x0E, 0x0600, slave=5)\n"
                           "assert not w.isError()\n"
                           "v = c.read_holding_registers(0xB5, 2, slave=5)\n"
                           "print(struct.unpack('<f', b''.join(struct.pack('>H', x) for x in v.registers))[0])\n"
                           "c.close()\n")
                .arg(r->sim.ptyPath()));
        QCOMPARE(lines, (QStringList{QString::fromLatin1(sent.toHex()), "21.0"}));
        QCOMPARE(module(*r).typeWrites().last(), QByteArray::fromHex("0600"));
    }
};

DAQ_TEST_CLASS(TstCollectionK60Tc)
#include "tst_collectionk60tc.moc"
