/*
 * Runs the M580 collection driver from the factory against a simulated Modbus module, on the
 * transport named by the global "transport" data column. Each test builds an M580Rig and opens it.
 * It drives the driver's calls through rig.call, then checks what came back and what the simulated
 * module saw: hex request frames, the register write log and the decoded registers. A request
 * frame reads as address, function, register and count in hex, so "050300110005" is a read (03) of
 * 5 registers from 0x0011 at address 05. Tests clear the request list after opening so that the
 * address probe sent at open does not show up in later comparisons.
 */
#include "fixtures.h"
#include "m580records.h"
#include "m580rig.h"
#include "margins.h"
#include "m580sim.h"
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/factory.h"
#include "instruments/instrumenttiming.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <cmath>
#include <limits>

using M580Test::channel;

namespace {

// Pairs a simulated module answering at address 0x05 with the "M580" driver, so the address learnt
// at open is 05 unless a test changes the module's address.
struct M580Rig : M580Test::Rig<M580Sim::Module> {
    M580Rig()
        : Rig(std::make_shared<M580Sim::Module>(0x05), createCollection(QStringLiteral("M580")))
    {
    }
    // The rig's driver as a Collection pointer, so tests call the driver's own API on it.
    Collection *d() { return driver.get(); }
};

// Performs one readChannelData through the rig and returns whatever the driver left in the list;
// ok receives the call's result.
QStringList reading(M580Rig &rig, bool *ok)
{
    // Seeded with a sentinel so a test can tell a driver that rewrites the list from one that
    // leaves it untouched; readingWithoutConfiguration relies on the empty result replacing it.
    QStringList values{"stale"};
    Collection *d = rig.d();
    *ok = rig.call([&] { return d->readChannelData(values); });
    return values;
}

// Four coefficient texts for a 10x channel; each is stored as a double in the channel's
// 16-register slot, four registers per value.
const QStringList kRt{"1.28e-3", "2.36e-4", "9.31e-8", "-4.183e-12"};
// Seven coefficient texts for channel 001 in record order a, b, c, d, r0, a4, b4; the module
// stores six of them, r0 first and d left out, as configuration checks.
const QStringList kPt{"3.9083e-3", "-5.775e-7", "-4.183e-12", "0", "25.5", "1.5e-5", "-2e-7"};

} // namespace

// The M580 driver as the factory builds it ("M580"), against the simulated
// module over a pty and over loopback TCP.
class TstCollectionM580 : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    // What the model offers, and the operations it does not have.
    void model()
    {
        std::unique_ptr<Collection> d(createCollection("M580"));
        QVERIFY(d);
        // The model has one rate, and with one channel that rate allows a scan interval down to
        // 0.1 s.
        QCOMPARE(d->rateList(), QStringList{"标准"});
        QCOMPARE(d->commTypeList(), (QStringList{"串口", "网络"}));
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->unitList("热敏电阻"), (QStringList{"℃", "Ω", "kΩ", "MΩ"}));
        QCOMPARE(d->wiringList("铂电阻"), QStringList{"四线制"});
        QCOMPARE(d->channelTypeList(1), QStringList{"铂电阻"});
        QCOMPARE(d->channelNumberList(3), (QStringList{"001", "101", "102"}));
        // 21 channels, the same count as the doubles in each 84-register reading block (21 × 4).
        QCOMPARE(d->maxChannelCount(), 21);
        QCOMPARE(d->minScanInterval("标准", {channel("101")}), 0.1);
        QCOMPARE(d->baudRateList().size(), 7);
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->filterCountList().last(), QString("15"));
        QCOMPARE(d->hardwareParamsMask(), QList<bool>({true, true, true, true, true, true}));
        // The model has no import: opening an import file fails, and reading a record fails
        // without touching the output list.
        QVERIFY(!d->openImportFile("record.csv", {channel("101")}));
        QDateTime when;
        QStringList values{"kept"};
        QVERIFY(!d->readImportRecord(when, values));
        QCOMPARE(values, QStringList{"kept"});
        QString error;
        // A channel 001 and a 10x channel pass validation together in one table.
        QVERIFY(d->validateChannels({channel("001"), channel("101")}, error));
    }

    // Every open learns the address from the probe's reply; a module given
    // another address is found under it.
    void openLearnsTheAddress()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        // The probe goes to address 00 and reads one register at 0x0001; the module's reply
        // carries its address, which the driver uses from then on.
        QCOMPARE(rig.requests(), QStringList{"000300010001"});
        Collection *d = rig.d();
        QString serial;
        QVERIFY(rig.call([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QString("M580A00001"));
        // syncTime, setScanInterval and triggerRead report success yet send nothing: afterwards
        // the list holds only the probe and the serial-number read at 05.
        QVERIFY(rig.call([&] { return d->syncTime(QDateTime::currentDateTime()) && d->setScanInterval(1, 1)
                                      && d->triggerRead(); }));
        QCOMPARE(rig.requests(), (QStringList{"000300010001", "050300110005"}));

        QVERIFY(d->closeNow());
        // Changed while closed, so the reopen must probe again instead of keeping 05; the
        // following serial read goes to 0x21.
        rig.module->setAddress(0x21);
        QVERIFY(rig.reopen());
        rig.sim.clearRequests();
        QVERIFY(rig.call([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(rig.requests(), QStringList{"210300110005"});

        QVERIFY(d->closeNow());
        // A silent module leaves the probe unanswered, so the reopen fails; QTRY_VERIFY allows the
        // closed state to settle after reopen returns.
        rig.sim.setFaults(Sim::Faults::silence());
        QVERIFY(!rig.reopen());
        QTRY_VERIFY(!d->isOpen());
    }

    // The hardware settings through the shared registers, lengths with CRC.
    void hardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.d();
        HardwareParams out;
        QVERIFY(rig.call([&] { return d->readHardwareParams(out); }));
        // Field order: serial number, version, address, baud rate, IP, mask, port, filter count.
        QCOMPARE(TestParams::fields(out), (QStringList{"M580A00001", "0102", "05", "9600", "192.0.2.10", "255.255.255.0", "502", "4"}));
        QString message;
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("06", "57600", "10.0.0.2", "255.0.0.0", "4196", "15"), message); }));
        QCOMPARE(message, QString("设置成功，重启后生效。"));
        // Register 0x0002 holds the baud rate as its index in the seven-entry list, low byte
        // first: 57600 is entry 6, hence "0600".
        QCOMPARE(rig.module->written(0x0002, 1).toHex(), QByteArray("0600"));
        // Register 0x000A holds the filter count, 15 giving "0f00".
        QCOMPARE(rig.module->written(0x000A, 1).toHex(), QByteArray("0f00"));
    }

    // A configuration writes the coefficients of the rows behind their gate,
    // kept in double precision, then the mask.
    void configuration()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.d();
        const QList<ChannelRecord> table{channel("001", "℃", kPt), channel("101", "℃", kRt),
                                         channel("102", "℃", {"0", "1"}), channel("120", "℃")};
        QVERIFY(rig.call([&] { return d->configureChannels("标准", table); }));
        // Each double takes four registers: channel 001 writes six doubles (24 registers) at
        // 0x00C1, and channel 101 writes four (16) at 0x00D9, 0x18 registers further on. Channels
        // 102 and 120 produce no coefficient write here. The two-register mask write at 0x0003
        // comes last.
        QCOMPARE(rig.module->writeLog(), (QList<DeviceInfoSim::Set>{{0x00C1, 24}, {0x00D9, 16}, {0x0003, 2}}));
        QCOMPARE(rig.module->coefficients(0x00C1, 24), (QVector<double>{25.5, 3.9083e-3, -5.775e-7, -4.183e-12, 1.5e-5, -2e-7}));
        QCOMPARE(rig.module->coefficients(0x00D9, 16), (QVector<double>{1.28e-3, 2.36e-4, 9.31e-8, -4.183e-12}));
        // One bit per configured channel, bit n for channel 1n and bit 0 for 001: 001, 101, 102
        // and 120 set bits 0, 1, 2 and 20, giving 0x00100007.
        QCOMPARE(rig.module->enableMask(), quint32(0x00100007));
        // The mask goes out as four data bytes, low byte first: 07 00 10 00.
        QCOMPARE(rig.requests().last(), QString("05100003000204") + "07001000");

        // A table that cannot go on the wire is refused whole; the last one stays.
        rig.sim.clearRequests();
        // A coefficient text that is not a number, a channel beyond 120 and an empty table each
        // fail before any request; the qWait below gives a stray frame time to reach the simulator
        // before the count.
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", {channel("101", "℃", {"1e-3", "2e-4 x"})}); }));
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", {channel("130")}); }));
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", {}); }));
        QTest::qWait(20);
        QCOMPARE(rig.sim.requestCount(), 0);
        bool ok = false;
        // The earlier four-channel table stays in force after the refused ones, so a reading still
        // yields four values.
        QCOMPARE(reading(rig, &ok).size(), 4);
        QVERIFY(ok);

        // A refused coefficient write ends the configuration before the mask.
        rig.module->setRefuseRegister(0x00D9);
        rig.module->clearWriteLog();
        QVERIFY(!rig.call([&] { return d->configureChannels("标准", table); }));
        QCOMPARE(rig.module->writeLog(), (QList<DeviceInfoSim::Set>{{0x00C1, 24}}));
    }

    void readings_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("values");
        // Temperature block at 0x0019 and resistance block at 0x006D, 0x54 = 84 registers (21
        // doubles) each; 0x19 + 0x54 = 0x6D, so the two blocks sit back to back.
        const QString temperatures = "050300190054", resistances = "0503006d0054";
        // ℃ rows come from the temperature block and Ω rows from the resistance block: 101 holds
        // 12345.6789 Ω and shows 12.3456789 in kΩ, while 120's infinite resistance shows "NaN".
        QTest::newRow("℃ and kΩ") << QList<ChannelRecord>{channel("001"), channel("101", "kΩ"), channel("102"),
                                                           channel("120", "kΩ")}
                                   << QStringList{temperatures, resistances}
                                   << QStringList{"0.0100000000", "12.3456789000", "22.1234567891", "NaN"};
        QTest::newRow("℃ only: no resistance block") << QList<ChannelRecord>{channel("102"), channel("120")}
                                                      << QStringList{temperatures}
                                                      << QStringList{"22.1234567891", "-5.2500000000"};
        QTest::newRow("Ω and MΩ: no temperature block")
            << QList<ChannelRecord>{channel("101", "Ω"), channel("120", "MΩ")} << QStringList{resistances}
            << QStringList{"12345.6789000000", "NaN"};
        // The read length follows the last configured channel: 105 is index 5 from the reference
        // 001, so six doubles, 0x18 = 24 registers.
        QTest::newRow("last channel 105: six channels from the reference")
            << QList<ChannelRecord>{channel("101", "Ω"), channel("105", "Ω")} << QStringList{"0503006d0018"}
            << QStringList{"12345.6789000000", "100.0000000000"};
    }
    // One reading: at most two block reads from the reference channel to the
    // last configured one; a value per row with 10 decimals, "NaN" for one
    // that is not finite.
    void readings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, values);
        M580Rig rig;
        // Indices count from the reference channel: 0 is 001, 1 is 101, 2 is 102, 5 is 105, 20 is
        // 120.
        rig.module->setTemperature(0, 0.01);
        rig.module->setTemperature(2, 22.12345678912);
        rig.module->setTemperature(20, -5.25);
        rig.module->setResistance(1, 12345.6789);
        rig.module->setResistance(5, 100.0);
        rig.module->setResistance(20, std::numeric_limits<double>::infinity());
        QVERIFY(rig.open(transport));
        Collection *d = rig.d();
        QVERIFY(rig.call([&] { return d->configureChannels("标准", table); }));
        rig.sim.clearRequests();
        bool ok = false;
        // Ten decimals round 22.12345678912 to 22.1234567891.
        QCOMPARE(reading(rig, &ok), values);
        QVERIFY(ok);
        QCOMPARE(rig.requests(), requests);
        // fetchChannelData succeeds as well once a reading has been taken.
        QVERIFY(rig.call([&] { return d->fetchChannelData(values); }));
    }

    // Without a configuration a reading has no values.
    void readingWithoutConfiguration()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        bool ok = false;
        // The "stale" seed is replaced by an empty list, the call still reports success, and no
        // block read goes out.
        QCOMPARE(reading(rig, &ok), QStringList());
        QVERIFY(ok);
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    // A block reply of the wrong length is tried three times in all.
    void blockRetries_data()
    {
        QTest::addColumn<int>("shortReplies");
        QTest::addColumn<bool>("ok");
        QTest::newRow("two short, the third right") << 2 << true;
        QTest::newRow("three short") << 3 << false;
    }
    void blockRetries()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(int, shortReplies);
        QFETCH(bool, ok);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.d();
        // 101 and 103 in ℃ need only the temperature block, so each attempt is one block read.
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101"), channel("103")}); }));
        rig.module->shortenBlocks(shortReplies);
        const int before = rig.module->blockReads();
        bool got = !ok;
        const QStringList values = reading(rig, &got);
        QCOMPARE(got, ok);
        // Both rows make three block reads: two short replies then a good one succeed with two
        // values, while three short replies use up every attempt.
        QCOMPARE(rig.module->blockReads() - before, 3);
        if (ok)
            QCOMPARE(values.size(), 2);
    }

    // A link that drops ends a reading at once, without further attempts.
    void droppedLinkEndsTheReading()
    {
        QFETCH_GLOBAL(QString, transport);
        // A reply wait this long would push a reading that waited past AtOnceMs, so the
        // elapsed-time check separates an immediate end from a timed-out retry.
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs); // what a reading that waits would take
        M580Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.d();
        QVERIFY(rig.call([&] { return d->configureChannels("标准", {channel("101")}); }));
        // Drops the link on the next request, which is the reading's first block read.
        rig.sim.setFaults(Sim::Faults::dropOn(rig.sim.requestCount() + 1));
        QElapsedTimer t;
        t.start();
        bool ok = true;
        reading(rig, &ok);
        QVERIFY(!ok);
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // Coefficients written and read back keep their value.
    void coefficientRoundTrip()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.d();
        // Channel 10n lies at 0x00D9 + (n − 1) × 16, so 107 is at 0x00D9 + 96 = 0x0139.
        QVERIFY(rig.call([&] { return d->writeCoefficients(channel("107", "℃", kRt)); }));
        QVERIFY(rig.call([&] { return d->writeCoefficients(channel("001", "℃", kPt)); }));
        QCOMPARE(rig.module->coefficients(0x0139, 16), (QVector<double>{1.28e-3, 2.36e-4, 9.31e-8, -4.183e-12}));

        // Filled with "9" and GainNotSet so each field the read sets shows in the comparison.
        ChannelRecord rt = channel("107", "℃", {"9", "9", "9", "9", "9", "9", "9"});
        rt.gain = ChannelRecord::GainNotSet;
        QVERIFY(rig.call([&] { return d->readCoefficients(rt); }));
        // Read-back values show twelve decimals, except -4.183e-12, which twelve decimals would
        // lose and so stays in exponent form; zeros show as "0", and r0, a4 and b4, which a 10x
        // channel lacks, come back "0".
        QCOMPARE((QStringList{rt.a_c0, rt.b_c1, rt.c_c2, rt.d_c3, rt.r0_c4, rt.a4_c5, rt.b4_c6}),
                 (QStringList{"0.001280000000", "0.000236000000", "0.000000093100", "-4.183e-12", "0", "0", "0"}));
        // A read sets gain to 1 and offset to 0.
        QCOMPARE(rt.gain, 1.0f);
        QCOMPARE(rt.offset, 0.0f);
        ChannelRecord pt = channel("001");
        QVERIFY(rig.call([&] { return d->readCoefficients(pt); }));
        // d, which is not stored, reads as "0"; r0 comes from the first of the six stored doubles.
        QCOMPARE((QStringList{pt.a_c0, pt.b_c1, pt.c_c2, pt.d_c3, pt.r0_c4, pt.a4_c5, pt.b4_c6}),
                 (QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "25.500000000000",
                              "0.000015000000", "-0.000000200000"}));

        // A function without coefficients: gain and offset only, nothing sent.
        rig.sim.clearRequests();
        // For the "NTC" function the read leaves the coefficient texts alone and resets gain and
        // offset, and the write sends nothing.
        ChannelRecord other = channel("103", "℃", {"9"});
        other.function = "NTC";
        other.gain = 2.0f;
        other.offset = 3.0f;
        QVERIFY(rig.call([&] { return d->readCoefficients(other) && d->writeCoefficients(other); }));
        QCOMPARE(other.a_c0, QString("9"));
        QCOMPARE(other.gain, 1.0f);
        QCOMPARE(other.offset, 0.0f);

        // A coefficient that is not a finite number is no value: the record stays.
        rig.module->presetCoefficients(0x00D9, {1.0, std::nan(""), 0, 0});
        ChannelRecord first = channel("101", "℃", {"9"});
        const ChannelRecord before = first;
        QVERIFY(!rig.call([&] { return d->readCoefficients(first); }));
        QCOMPARE(first, before);
        QVERIFY(!rig.call([&] { return d->writeCoefficients(channel("101", "℃", {"0.001", "nan"})); }));
        // Only the failed read's 16-register request at 0x00D9 appears, so the NTC read and write
        // and the refused write sent nothing.
        QCOMPARE(rig.requests(), QStringList{"050300d90010"});
    }

    // The simulated module's standard reads agree with an independent Modbus
    // client.
    void pymodbusAgrees()
    {
        QFETCH_GLOBAL(QString, transport);
        M580Rig rig;
        rig.module->setTemperature(0, 21.5);
        rig.module->setTemperature(1, -3.25e-3);
        // The TCP client is given RTU framing, so both transports carry the same CRC-checked
        // frames.
        const QString client =
            transport == "tcp"
                ? QStringLiteral("ModbusTcpClient('127.0.0.1', port=%1, framer=ModbusRtuFramer)").arg(rig.sim.startTcp())
                : QStringLiteral("ModbusSerialClient(port='%1', baudrate=9600, timeout=2)").arg(rig.sim.startPty());
        // The script reads the serial number's five registers as text, two doubles from 0x0019
        // unpacked little-endian, and the register at 0x0001 as four hex digits.
        const QString script = QStringLiteral(
                                   "from pymodbus.client import ModbusTcpClient, ModbusSerialClient\n"
                                   "from pymodbus.transaction import ModbusRtuFramer\n"
                                   "import struct\n"
                                   "c = %1\n"
                                   "assert c.connect()\n"
                                   "r = c.read_holding_registers(0x11, 5, slave=5)\n"
                                   "print(b''.join(struct.pack('>H', v) for v in r.registers).decode())\n"
                                   "r = c.read_holding_registers(0x19, 8, slave=5)\n"
                                   "raw = b''.join(struct.pack('>H', v) for v in r.registers)\n"
                                   "print(' '.join(repr(v) for v in struct.unpack('<2d', raw)))\n"
                                   "r = c.read_holding_registers(0x01, 1, slave=5)\n"
                                   "print('%04x' % r.registers[0])\n"
                                   "c.close()\n")
                                   .arg(client);
        QProcess py;
        py.start(TestSupport::systemPython(), {"-c", script});
        QVERIFY(py.waitForFinished(30000));
        // Any text on stderr, such as a failed import or assertion, fails the test here.
        QCOMPARE(QString::fromLatin1(py.readAllStandardError()), QString());
        const QStringList lines = QString::fromLatin1(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // "0500": register 0x0001 carries the address 05 in its first byte, followed by 00.
        QCOMPARE(lines, (QStringList{"M580A00001", "21.5 -0.00325", "0500"}));
    }
};

DAQ_TEST_CLASS(TstCollectionM580)
#include "tst_collectionm580.moc"
