/*
 * Tests the drivers of the M310 register family. TstM310RegDrivers works without a link: the
 * factory's driver class for each model string, including a mapping read from config.ini, the
 * option lists, and CSV record import. TstM310RegCollection runs the drivers against
 * M310RegSim::Module through Rig, over a pty and over TCP. Each driver call runs on a worker via
 * rig.call while the test thread serves the event loop. Then the test compares the simulator's
 * requests, shown as hex with the CRC cut off, and the registers the module holds.
 * Timing::override and Sim::Faults or Module setters bring in long or short waits, silence, broken
 * CRCs, wrong addresses, and split, late, dropped or paced replies.
 */
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "m310regrecords.h"
#include "margins.h"
#include "m310regrig.h"
#include "instruments/instrumenttiming.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <limits>

using namespace M310RegTest;
using M310RegSim::Module;

namespace {

using Floats = QVector<float>;

// A register set the module should hold after a test: start, count and its floats.
struct ExpectedSet {
    quint16 start;
    // Counted in registers, two per float: 8 for four NTC coefficients, 12 for six RTD values, 4
    // for a gain and an offset.
    quint16 count;
    Floats values;
};

} // namespace

// Needed so that QTest::addColumn and QFETCH can carry ExpectedSet and lists of it in
// configuration_data.
Q_DECLARE_METATYPE(ExpectedSet)
Q_DECLARE_METATYPE(QList<ExpectedSet>)

// The five drivers as the factory makes them, without a link: model strings,
// option lists and record files.
class TstM310RegDrivers : public QObject
{
    Q_OBJECT

private slots:
    // An empty className means that createCollection gives no CollectionM310_1 driver. This holds
    // for a lower-case name and for M310-RTD mapped to V2 in config.ini. Bare NTC and RTD names
    // fall back to V1.
    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("stored"); // "/Name/<model>" in config.ini; empty: none
        QTest::addColumn<QString>("className");
        QTest::newRow("M310-TC") << "M310-TC" << "" << "CollectionM310_TC_1";
        QTest::newRow("M310-PCR") << "M310-PCR" << "" << "CollectionM310_PCR_1";
        QTest::newRow("M310-NTC-V1") << "M310-NTC-V1" << "" << "CollectionM310_NTC_1";
        QTest::newRow("M310-NTC-V1.1") << "M310-NTC-V1.1" << "" << "CollectionM310_NTC_1_1";
        QTest::newRow("M310-RTD-V1") << "M310-RTD-V1" << "" << "CollectionM310_RTD_1";
        QTest::newRow("bare M310-NTC") << "M310-NTC" << "" << "CollectionM310_NTC_1";
        QTest::newRow("bare M310-RTD") << "M310-RTD" << "" << "CollectionM310_RTD_1";
        QTest::newRow("M310-NTC stored as V1") << "M310-NTC" << "M310-NTC-V1" << "CollectionM310_NTC_1";
        QTest::newRow("M310-RTD stored as V2") << "M310-RTD" << "M310-RTD-V2" << "";
        QTest::newRow("lower case") << "m310-tc" << "" << "";
    }
    void models()
    {
        QFETCH(QString, model);
        QFETCH(QString, stored);
        QFETCH(QString, className);
        // The ini file is removed first so that a mapping written for an earlier row cannot reach
        // this one.
        QFile::remove(QStringLiteral("config.ini"));
        if (!stored.isEmpty()) {
            QSettings ini(QStringLiteral("config.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("/Name/") + model, stored);
        }
        std::unique_ptr<Collection> driver(createCollection(model));
        // qobject_cast gives null for any other driver class, so ours is false both for no driver
        // and for a foreign one.
        const bool ours = driver && qobject_cast<CollectionM310_1 *>(driver.get());
        QCOMPARE(ours, !className.isEmpty());
        if (ours)
            QCOMPARE(QString::fromLatin1(driver->metaObject()->className()), className);
    }

    // The option lists as the pages ask for them.
    void optionLists()
    {
        std::unique_ptr<Collection> rtd(createCollection("M310-RTD-V1"));
        QCOMPARE(rtd->rateList(), (QStringList{"快速", "中速", "慢速"}));
        QCOMPARE(rtd->commTypeList(), (QStringList{"串口", "网络"}));
        QCOMPARE(rtd->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(rtd->unitList("铂电阻"), (QStringList{"℃", "Ω"}));
        QCOMPARE(rtd->wiringList("x"), (QStringList{"二线制", "三线制", "四线制"}));
        QCOMPARE(rtd->channelTypeList(116), QStringList{"铂电阻"});
        QCOMPARE(rtd->channelFunctionList("铂电阻"), (QStringList{"PT385", "ITS90"}));
        // Zero asks for all 16 numbers; a count of 3 gives the first three, starting at 101.
        QCOMPARE(rtd->channelNumberList(0).size(), 16);
        QCOMPARE(rtd->channelNumberList(3), (QStringList{"101", "102", "103"}));
        QCOMPARE(rtd->maxChannelCount(), 16);
        QCOMPARE(rtd->baudRateList(), (QStringList{"2400", "4800", "9600", "19200", "38400", "57600"}));
        QCOMPARE(rtd->filterCountList(), QStringList{"0"});
        QCOMPARE(rtd->hardwareParamsMask(), (QList<bool>{true, true, true, true, true, false}));
        QCOMPARE(rtd->coefficientMask("PT385"), (QList<bool>{false, false, false, false, true, false, false, false, false}));
        QString error;
        // Nine four-wire channels up to 109 are refused with the message that the channel number
        // is over the limit in four-wire mode.
        QVERIFY(!rtd->validateChannels(channels(101, 109, "铂电阻", "PT385", "四线制"), error));
        QCOMPARE(error, QStringLiteral("四线制下通道编号超限！"));
        QCOMPARE(rtd->minScanInterval("中速", channels(101, 102, "铂电阻", "PT385")), 1.2);
        std::unique_ptr<Collection> tc(createCollection("M310-TC"));
        QCOMPARE(tc->unitList("热电偶"), (QStringList{"℃", "mV"}));
        QCOMPARE(tc->coefficientMask("K").mid(7), (QList<bool>{true, true}));
        QCOMPARE(tc->channelFunctionList("热电偶").size(), 20);
        // No timed scan and no trigger: nothing to send, nothing to wait for.
        QVERIFY(tc->setScanInterval(10, 1));
        QVERIFY(tc->triggerRead());
    }

    // The record file through the driver: a GB18030 header, two channels.
    void recordFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("record.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Header columns run CH01 to CH08; the file is written in GB18030 with CRLF line ends.
        file.write(QTextCodec::codecForName("GB18030")->fromUnicode(
            QStringLiteral("Time,CH01(温度),CH02(温度),CH03,CH04,CH05,CH06,CH07,CH08\r\n")));
        file.write("2024-05-06 12:00:00,21.000000,22.500000,3,4,5,6,7,8\r\n");
        file.write("2024-05-06 12:00:10,OVER,22.250000,3,4,5,6,7,8\r\n");
        file.close();
        std::unique_ptr<Collection> d(createCollection("M310-PCR"));
        // The table lists 102 before 101, and the values come back in table order: CH02's 22.5
        // first, then CH01's 21, with trailing zeros gone.
        const QList<ChannelRecord> table{channel("102", "热敏电阻", "R(T)"), channel("101", "热敏电阻", "R(T)")};
        QVERIFY(d->openImportFile(path, table));
        QStringList values;
        // A time one second after the first row still yields that row; 12:00:10 gives the second
        // row, whose OVER text passes through unchanged, and 12:00:20 finds nothing more.
        QVERIFY(d->readImportRecord(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1)), values));
        QCOMPARE(values, (QStringList{"22.5", "21"}));
        QVERIFY(d->readImportRecord(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 10)), values));
        QCOMPARE(values, (QStringList{"22.25", "OVER"}));
        QVERIFY(!d->readImportRecord(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 20)), values));
        QVERIFY(d->closeImportFile());
        // The file has no column for channel 109, so opening fails, a read then fails too, and
        // close still succeeds.
        QVERIFY(!d->openImportFile(path, {channel("109", "热敏电阻", "R(T)")}));
        QVERIFY(!d->readImportRecord(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0)), values));
        QVERIFY(d->closeImportFile());
        QVERIFY(!d->openImportFile(dir.filePath("missing.csv"), table));
    }
};

// The drivers against the simulated module, over a pty and over TCP.
class TstM310RegCollection : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    // The probe is checked as a raw frame with its CRC; every later request starts with 05, the
    // module's address, which the driver learned from the probe's reply.
    void openLearnsTheAddress()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        QCOMPARE(rig.sim.requests(), QList<QByteArray>{QByteArray::fromHex("0003000100011bd4")});
        rig.sim.clearRequests();
        QString serial;
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QStringLiteral("M310260001"));
        QCOMPARE(rig.requests(), QStringList{"050310000005"});
        // A second open of a connected driver sends nothing.
        QVERIFY(!rig.open(transport));
        QCOMPARE(rig.requests().size(), 1);
    }

    // The module answers the probe from 00: a driver that kept its first
    // address still opens again, also after the module's address changed.
    void reopenLearnsTheNewAddress()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QString message;
        // Address 0A only takes effect after restart(), as the returned message says; the driver
        // still holds 05 when it reopens.
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("0A", "9600", "127.0.0.1", "255.0.0.0", "502", "0"), message); }));
        QCOMPARE(message, QStringLiteral("设置成功，重启后生效。"));
        QVERIFY(rig.close());
        rig.module->restart();
        rig.sim.clearRequests();
        QVERIFY(rig.open(transport));
        QString serial;
        QVERIFY(rig.call([&] { return d->readSerialNumber(serial); }));
        // The probe is again addressed from 00, so the driver finds the new address and uses 0a
        // for the serial-number read.
        QCOMPARE(rig.requests(), (QStringList{"000300010001", "0a0310000005"}));
        HardwareParams params;
        params.filterCount = "7";
        QVERIFY(rig.call([&] { return d->readHardwareParams(params); }));
        // The preset filterCount does not matter here; the address read back is lower-case hex.
        QCOMPARE(params.address, QStringLiteral("0a"));
    }

    void openFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("silent module") << "silent";
        QTest::newRow("probe reply with the CRC low byte first") << "crc";
        QTest::newRow("probe reply with a broken CRC") << "badcrc";
    }
    // Each fault row expects exactly one probe and no retry, and the driver must end up closed;
    // QTRY_VERIFY polls because the close may come after open returns.
    void openFails()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        Rig rig;
        if (fault == "silent") {
            rig.sim.setFaults(Sim::Faults::silence());
            // The probe wait is shortened so that the silent case fails in 150 ms rather than the
            // full wait.
            Timing::override(Timing::RegisterProbeWait, 150); // the probe runs out
        }
        else if (fault == "crc")
            rig.module->setCrcLowFirst(true);
        else
            rig.sim.setFaults(Sim::Faults::badCrc());
        QVERIFY(!rig.open(transport));
        QTRY_VERIFY(!rig.driver->isOpen());
        QCOMPARE(rig.requests(), QStringList{"000300010001"});
    }

    // A reply counts only with the CRC high byte first and from the module's
    // address; another address ends the wait at once; a reply in pieces is
    // put together.
    void replies_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ok");
        QTest::newRow("CRC low byte first") << "crc" << false;
        QTest::newRow("broken CRC") << "badcrc" << false;
        QTest::newRow("another address") << "address" << false;
        QTest::newRow("in 3-byte pieces") << "chunks" << true;
        QTest::newRow("split across most of the wait") << "split" << true;
    }
    void replies()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, fault);
        QFETCH(bool, ok);
        Rig rig;
        QVERIFY(rig.open(transport));
        // All rows start from a 3000 ms reply wait. The address row then changes it to
        // AvoidedWaitMs and requires the call to end within AtOnceMs. So a reply from address 06
        // must end the wait, not let it run out.
        Timing::override(Timing::RegisterReplyWait, 3000); // the production wait
        if (fault == "crc")
            rig.module->setCrcLowFirst(true);
        else if (fault == "badcrc")
            rig.sim.setFaults(Sim::Faults::badCrc());
        else if (fault == "address") {
            rig.module->setReplyAddress(0x06);
            Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs); // what a read that waits would take
        }
        else if (fault == "chunks") {
            // Three-byte pieces 30 ms apart must still be put together into one reply.
            rig.sim.setFaults(Sim::Faults::chunked({3}, 30));
            // Gaps far shorter than the settle time, a loaded machine's stall too.
            Timing::override(Timing::RegisterSettle, 5000);
        }
        else
            rig.sim.setFaults(Sim::Faults::splitAt(4, 1500));
        Collection *d = rig.driver.get();
        QString serial;
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.call([&] { return d->readSerialNumber(serial); }), ok);
        if (ok)
            QCOMPARE(serial, QStringLiteral("M310260001"));
        if (fault == "address")
            QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // An answer that comes after its request gave up is never taken as the
    // reply of the next request.
    void lateAnswerIsNotTheNextReply()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        // The answer comes four times the wait after its request, about a
        // second after the next request and a second before that one's own
        // reply, which comes within a quarter of its wait.
        Timing::override(Timing::RegisterReplyWait, 300);
        // With a 300 ms wait and a reply 1200 ms late, the serial-number read gives up first.
        rig.sim.setFaults(Sim::Faults::late(1200));
        Collection *d = rig.driver.get();
        QString serial;
        QVERIFY(!rig.call([&] { return d->readSerialNumber(serial); }));
        // The syncTime reply comes 2000 ms late inside an 8000 ms wait. The serial answer from
        // before arrives in between, and it must not be taken for the write's confirmation.
        Timing::override(Timing::RegisterReplyWait, 8000);
        rig.sim.setFaults(Sim::Faults::late(2000));
        QVERIFY(rig.call([&] { return d->syncTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))); }));
        QCOMPARE(rig.module->registerSet(0x1010, 3), QByteArray::fromHex("1803050e0709"));
    }

    // What each model writes for a channel table, against the module's sets.
    void configuration_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<int>("speed");
        // A value of -1 means this setting register must keep its unwritten state.
        QTest::addColumn<int>("wiring");  // -1: not written
        QTest::addColumn<int>("sensor");  // -1: not written
        QTest::addColumn<QList<ExpectedSet>>("sets");

        // Only 101 and 116 get nonzero coefficients, and two coefficient writes are expected. The
        // other fourteen, left at "0", must get no write. The start is 0x0010 + 2 × (channel −
        // 101): for 116 that is 0x0010 + 30 = 0x002E.
        QList<ChannelRecord> ntc = channels(101, 116, "热敏电阻", "R(T)");
        ntc[0] = withCoefficients(ntc[0], {"1.1", "2.2", "3.3", "4.4"});
        ntc[15] = withCoefficients(ntc[15], {"-1", "0", "0", "1e-7"});
        QTest::newRow("NTC, 16 two-wire") << "M310-NTC-V1" << ntc << 3 << 0 << -1
                                          << QList<ExpectedSet>{{0x0010, 8, {1.1f, 2.2f, 3.3f, 4.4f}},
                                                                {0x002E, 8, {-1.0f, 0, 0, 1e-7f}}};
        QTest::newRow("NTC 1.1, 5k four-wire") << "M310-NTC-V1.1" << channels(101, 108, "热敏电阻", "5kΩ", "四线制")
                                               << 3 << 2 << 2 << QList<ExpectedSet>{};
        QTest::newRow("PCR") << "M310-PCR" << channels(101, 116, "热敏电阻", "R(T)") << 3 << -1 << -1
                             << QList<ExpectedSet>{};
        QList<ChannelRecord> pt = channels(101, 104, "铂电阻", "PT385", "三线制");
        // Channels 102 and 104 have an R0 and land at 0x0012 and 0x0016; 101 and 103 keep "0" and
        // are not written.
        pt[1].r0_c4 = "100";
        pt[3].r0_c4 = "1000";
        QTest::newRow("RTD PT385") << "M310-RTD-V1" << pt << 3 << 1 << -1
                                   << QList<ExpectedSet>{{0x0012, 12, {100.0f, 0, 0, 0, 0, 0}},
                                                         {0x0016, 12, {1000.0f, 0, 0, 0, 0, 0}}};
        QList<ChannelRecord> its = channels(108, 108, "铂电阻", "ITS90", "四线制");
        // The set starts with R0, then A, B and C, then A4 and B4; D is left out. So the inputs {A
        // −1.5e-4, B −2e-5, C 3e-6, D 0, R0 25.5, A4 1e-4, B4 −1e-5} become {25.5, −1.5e-4, −2e-5,
        // 3e-6, 1e-4, −1e-5} at 0x001E, for channel 108.
        its[0] = withCoefficients(its[0], {"-1.5e-4", "-2e-5", "3e-6", "0", "25.5", "1e-4", "-1e-5"});
        QTest::newRow("RTD ITS90") << "M310-RTD-V1" << its << 3 << 2 << -1
                                   << QList<ExpectedSet>{{0x001E, 12, {25.5f, -1.5e-4f, -2e-5f, 3e-6f, 1e-4f, -1e-5f}}};
        QList<ChannelRecord> tc = channels(101, 103, "热电偶", "K");
        // Channel 102 keeps GainNotSet and gets no write; 101 and 103 get {gain, offset} at 0x0010
        // and 0x0014.
        tc[0] = withGain(tc[0], 1.01f, -0.2f);
        tc[2] = withGain(tc[2], 0.99f, 0.3f);
        QTest::newRow("TC gains") << "M310-TC" << tc << 3 << -1 << 8
                                  << QList<ExpectedSet>{{0x0010, 4, {1.01f, -0.2f}}, {0x0014, 4, {0.99f, 0.3f}}};
    }
    void configuration()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(int, speed);
        QFETCH(int, wiring);
        QFETCH(int, sensor);
        QFETCH(QList<ExpectedSet>, sets);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->configureChannels("快速", table); }));
        // The "快速" rate gives speed 3 in every row.
        QCOMPARE(rig.module->setting(0x000E), speed);
        QCOMPARE(rig.module->setting(0x000C), wiring);
        QCOMPARE(rig.module->setting(0x000D), sensor);
        int coefficientWrites = 0;
        for (const Module::Write &w : rig.module->writes())
            coefficientWrites += w.start >= 0x0010 && w.start < 0x0040;
        QCOMPARE(coefficientWrites, sets.size());
        for (const ExpectedSet &s : sets)
            QCOMPARE(rig.module->floats(s.start, s.count), s.values);
    }

    // Tables the driver refuses go nowhere: a four-wire channel 109, a gain of 0.
    void refusedTablesSendNothing_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        // The cases are: nine four-wire channels, a thermocouple gain of 0 next to a valid one, an
        // R0 that is no number, and an empty table.
        QTest::newRow("four-wire 109") << "M310-NTC-V1" << channels(101, 109, "热敏电阻", "R(T)", "四线制");
        QList<ChannelRecord> tc = channels(101, 102, "热电偶", "K");
        tc[0] = withGain(tc[0], 1.0f, 0.0f);
        tc[1] = withGain(tc[1], 0.0f, 0.0f);
        QTest::newRow("TC gain 0") << "M310-TC" << tc;
        QList<ChannelRecord> rtd = channels(101, 101, "铂电阻", "PT385");
        rtd[0].r0_c4 = "100;";
        QTest::newRow("R0 no number") << "M310-RTD-V1" << rtd;
        QTest::newRow("empty table") << "M310-PCR" << QList<ChannelRecord>{};
    }
    void refusedTablesSendNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QList<ChannelRecord>, table);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        // Clearing after open keeps the probe out of the list; the qWait below gives a stray frame
        // time to arrive before the list is checked as empty.
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        QVERIFY(!rig.call([&] { return d->configureChannels("快速", table); }));
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    // One register read of the served block: temperatures for "℃", raw values
    // otherwise; the table's channels in channel order.
    void measurement_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("four-wire ℃ 101-108")
            << channels(101, 108, "热敏电阻", "R(T)", "四线制") << "050301000010"
            << QStringList{"20.000000", "20.250000", "20.500000", "20.750000", "21.000000", "21.250000",
                           "21.500000", "21.750000"};
        QTest::newRow("four-wire Ω 103-104") << channels(103, 104, "热敏电阻", "R(T)", "四线制", "Ω")
                                             << "050302000010" << QStringList{"102.000000", "103.000000"};
        QList<ChannelRecord> sparse = channels(101, 101, "热敏电阻", "R(T)");
        sparse << channel("116", "热敏电阻", "R(T)");
        QTest::newRow("two-wire 101 and 116") << sparse << "050301000020" << QStringList{"20.000000", "NaN"};
    }
    void measurement()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, request);
        QFETCH(QStringList, values);
        Rig rig;
        // Index 15 is channel 116, so only the two-wire row that includes 116 sees the NaN.
        rig.module->setTemperature(15, std::numeric_limits<float>::quiet_NaN()); // an open input
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->configureChannels("中速", table); }));
        rig.sim.clearRequests();
        // "stale" must be replaced, not added to.
        QStringList got{"stale"};
        QVERIFY(rig.call([&] { return d->readChannelData(got); }));
        QCOMPARE(got, values);
        // Triggering and then fetching gives the same values as one readChannelData, with one
        // request each: the two requests listed below.
        QVERIFY(rig.call([&] { return d->triggerRead() && d->fetchChannelData(got); }));
        QCOMPARE(got, values);
        QCOMPARE(rig.requests(), (QStringList{request, request}));
    }

    void measurementNeedsATable()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        QStringList values{"stale"};
        // With no table configured, the read fails, empties the list and sends nothing.
        QVERIFY(!rig.call([&] { return d->readChannelData(values); }));
        QVERIFY(values.isEmpty());
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    // A measurement that gets no reply is asked for four times.
    void measurementTries()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->configureChannels("快速", channels(101, 102, "热敏电阻", "R(T)")); }));
        rig.sim.clearRequests();
        rig.sim.setFaults(Sim::Faults::silence());
        // With each try limited to 150 ms, the four identical requests are the whole retry count.
        Timing::override(Timing::RegisterReplyWait, 150); // every try runs out
        QStringList values;
        QVERIFY(!rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(rig.requests(), QVector<QString>(4, "050301000020").toList());
        Timing::override(Timing::RegisterReplyWait, -1);
        rig.sim.clearRequests();
        // The module leaves three requests unanswered, so the fourth try succeeds and exactly four
        // requests are sent.
        rig.sim.setFaults([] { Sim::Faults f; f.ignoreNext = 3; return f; }());
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(rig.requests().size(), 4);
    }

    // The coefficient dialog writes and reads right after open, without a
    // channel table. Each channel's set is kept apart: writing channel 101
    // leaves what channel 102 reads back.
    void coefficientsWithoutATable()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-NTC-V1.1");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        const ChannelRecord c102 = withCoefficients(channel("102", "热敏电阻", "R(T)"),
                                                    {"1.28e-3", "2.36e-4", "9.31e-8", "-4.183e-12"});
        const ChannelRecord c101 = withCoefficients(channel("101", "热敏电阻", "10kΩ"), {"1.5", "2.5", "3.5", "4.5"});
        // Channel 102 is written first; writing 101 afterwards must leave 102's values in place.
        QVERIFY(rig.call([&] { return d->writeCoefficients(c102) && d->writeCoefficients(c101); }));
        ChannelRecord back = channel("102", "热敏电阻", "R(T)");
        back.gain = 7.0f;
        QVERIFY(rig.call([&] { return d->readCoefficients(back); }));
        // Values come back as float text with 12 decimals, so 1.28e-3 reads back as
        // 0.001279999968. D comes back in exponent form, R0 as "0", and the preset gain of 7 is
        // reset to 1.0.
        QCOMPARE(back.a_c0, QStringLiteral("0.001279999968"));
        QCOMPARE(back.b_c1, QStringLiteral("0.000236000007"));
        QCOMPARE(back.c_c2, QStringLiteral("0.000000093100"));
        QCOMPARE(back.d_c3, QStringLiteral("-4.183e-12"));
        QCOMPARE(back.r0_c4, QStringLiteral("0"));
        QCOMPARE(back.gain, 1.0f);
        ChannelRecord back101 = channel("101", "热敏电阻", "10kΩ");
        QVERIFY(rig.call([&] { return d->readCoefficients(back101); }));
        QCOMPARE(back101.d_c3, QStringLiteral("4.500000000000"));
    }

    // The coefficient dialog offers a thermocouple's gain and offset: what it
    // writes is what it reads back.
    void thermocoupleGainRoundTrip()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-TC");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->writeCoefficients(withGain(channel("104", "热电偶", "S"), 1.25f, -0.5f)); }));
        ChannelRecord back = channel("104", "热电偶", "S");
        QVERIFY(rig.call([&] { return d->readCoefficients(back); }));
        QCOMPARE(back.gain, 1.25f);
        QCOMPARE(back.offset, -0.5f);
        // Channel 104's gain and offset sit at 0x0010 + 2 × 3 = 0x0016.
        QCOMPARE(rig.module->floats(0x0016, 4), (Floats{1.25f, -0.5f}));
    }

    void coefficientReadsPerModel_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QStringList>("texts"); // A B C D R0 A4 B4
        QTest::addColumn<float>("gain");
        QTest::addColumn<float>("offset");
        QTest::newRow("RTD ITS90") << "M310-RTD-V1" << channel("103", "铂电阻", "ITS90") << "05030014000c"
                                   << QStringList{"1.000000000000", "-1.000000000000", "0.500000000000", "0",
                                                  "100.000000000000", "25.000000000000", "0.000000000000"}
                                   << 1.0f << 0.0f;
        QTest::newRow("RTD PT385") << "M310-RTD-V1" << channel("103", "铂电阻", "PT385") << "050300140002"
                                   << QStringList{"0", "0", "0", "0", "100.000000000000", "0", "0"} << 1.0f << 0.0f;
        QTest::newRow("TC gain and offset") << "M310-TC" << channel("103", "热电偶", "K") << "050300140004"
                                            << QStringList{"0", "0", "0", "0", "0", "0", "0"} << 100.0f << 1.0f;
    }
    void coefficientReadsPerModel()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(ChannelRecord, record);
        QFETCH(QString, request);
        QFETCH(QStringList, texts);
        QFETCH(float, gain);
        QFETCH(float, offset);
        Rig rig(model);
        // Three sets share start 0x0014, channel 103, with 12, 2 and 4 registers. The module keeps
        // each by start and count, and each model's read picks its own set.
        rig.module->putSet(0x0014, 12, QByteArray::fromHex("0000c842" "0000803f" "000080bf" "0000003f" "0000c841"
                                                          "00000000"));
        rig.module->putSet(0x0014, 2, QByteArray::fromHex("0000c842"));
        rig.module->putSet(0x0014, 4, QByteArray::fromHex("0000c842" "0000803f"));
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->readCoefficients(record); }));
        QCOMPARE(rig.requests(), QStringList{request});
        // For ITS90, D stays "0" while the other six come from the 12-register set. PT385 fills
        // only R0. The thermocouple read takes its gain and offset from the 4-register set and
        // leaves every text at "0".
        QCOMPARE((QStringList{record.a_c0, record.b_c1, record.c_c2, record.d_c3, record.r0_c4, record.a4_c5,
                              record.b4_c6}),
                 texts);
        QCOMPARE(record.gain, gain);
        QCOMPARE(record.offset, offset);
    }

    // Writes that go nowhere or do not count.
    void coefficientWriteFailures_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QString>("module");  // how the module answers
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requests");
        // The other rows write onto this ITS90 record; a refused write or a wrong confirmation is
        // tried three times, while a confirmed write takes one request.
        const ChannelRecord its = withCoefficients(channel("101", "铂电阻", "ITS90"), {"1", "2", "3", "0", "100", "0", "0"});
        // A thermocouple record on an RTD module succeeds without sending anything; channel 117
        // and a coefficient that is no number fail before any request.
        QTest::newRow("thermocouple on an RTD module: nothing to write")
            << withGain(channel("101", "热电偶", "K"), 2.0f, 1.0f) << "" << true << 0;
        QTest::newRow("channel 117") << withCoefficients(channel("117", "铂电阻", "PT385"), {"0", "0", "0", "0", "100"})
                                     << "" << false << 0;
        QTest::newRow("coefficient no number") << withCoefficients(its, {"1", "2", "three"}) << "" << false << 0;
        QTest::newRow("refused by the module: every try") << its << "refuse" << false << 3;
        QTest::newRow("standard confirmation only") << its << "standard" << false << 3;
        QTest::newRow("confirmation for another register") << its << "wrong" << false << 3;
        QTest::newRow("confirmed") << its << "" << true << 1;
    }
    void coefficientWriteFailures()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(ChannelRecord, record);
        QFETCH(QString, module);
        QFETCH(bool, ok);
        QFETCH(int, requests);
        Rig rig("M310-RTD-V1");
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        if (!module.isEmpty())
            Timing::override(Timing::RegisterReplyWait, 150); // every try runs out
        if (module == "refuse")
            rig.module->setRefuseWrites(true);
        else if (module == "standard")
            rig.module->setConfirmation(Module::Confirmation::Standard);
        else if (module == "wrong")
            rig.module->setConfirmation(Module::Confirmation::WrongRegister);
        Collection *d = rig.driver.get();
        QCOMPARE(rig.call([&] { return d->writeCoefficients(record); }), ok);
        QTest::qWait(50);
        QCOMPARE(rig.requests(requests).size(), requests);
    }

    void hardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-TC");
        rig.module->setSerial("TC2601");
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        HardwareParams params;
        // The preset filter count comes back unchanged in the fields.
        params.filterCount = "3";
        QVERIFY(rig.call([&] { return d->readHardwareParams(params); }));
        QCOMPARE(TestParams::fields(params),
                 (QStringList{"TC2601", "1", "05", "9600", "127.0.0.1", "255.0.0.0", "502", "3"}));
        // Five reads: the serial number first, then the module's settings one register set at a
        // time.
        QCOMPARE(rig.requests(),
                 (QStringList{"050310000005", "050300020001", "050300040002", "050300060002", "050300030001"}));

        rig.sim.clearRequests();
        QString message;
        QVERIFY(rig.call([&] { return d->writeHardwareParams(TestParams::toWrite("f7", "57600", "10.0.0.9", "255.255.0.0", "8080", "9"), message); }));
        QCOMPARE(message, QStringLiteral("设置成功，重启后生效。"));
        // The writes go in this order: address, baud, IP, mask, then port, as separate requests.
        QCOMPARE(rig.requests(), (QStringList{"05060001" "00f7", "05060002" "0005", "05100004000204" "0a000009",
                                              "05100006000204" "ffff0000", "05060003" "1f90"}));
    }

    // A value the module cannot take is refused before the first write.
    void hardwareSettingsRefused_data()
    {
        QTest::addColumn<QStringList>("values"); // address, baud, IP, mask, port
        QTest::newRow("address 00") << QStringList{"00", "9600", "1.2.3.4", "255.0.0.0", "502"};
        QTest::newRow("baud not offered") << QStringList{"05", "115200", "1.2.3.4", "255.0.0.0", "502"};
        QTest::newRow("IP of three parts") << QStringList{"05", "9600", "192.168.1", "255.0.0.0", "502"};
        QTest::newRow("mask with line end") << QStringList{"05", "9600", "1.2.3.4", "255.0.0.0\n", "502"};
        QTest::newRow("port 0") << QStringList{"05", "9600", "1.2.3.4", "255.0.0.0", "0"};
    }
    // Each row has one bad value; it must be refused before the first write, with the failure
    // message and no request.
    void hardwareSettingsRefused()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QStringList, values);
        Rig rig;
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        QString message;
        QVERIFY(!rig.call([&] {
            return d->writeHardwareParams(TestParams::toWrite(values[0], values[1], values[2], values[3], values[4], "0"), message);
        }));
        QCOMPARE(message, QStringLiteral("设置失败，请检查设备连接。"));
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    void clock()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        rig.sim.clearRequests();
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->syncTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))); }));
        // One write carries the whole date and time in a single register set.
        QCOMPARE(rig.requests(), QStringList{"05101010000306" "1803050e0709"});
    }

    // A link that drops in the middle of a table ends the call without
    // waiting out every try.
    void linkDroppedMidTable()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs);
        // The link drops at the third request; the call must return within AtOnceMs instead of
        // running every try out against AvoidedWaitMs.
        rig.sim.setFaults(Sim::Faults::dropOn(3));
        QList<ChannelRecord> table = channels(101, 116, "热敏电阻", "R(T)");
        for (ChannelRecord &c : table)
            c = withCoefficients(c, {"1", "2", "3", "4"});
        Collection *d = rig.driver.get();
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.call([&] { return d->configureChannels("快速", table); }));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
    }

    // The lowest baud rate the modules offer: a full block at 2400 baud takes
    // longer than the scaled-down reply wait, which stretches to the line time.
    void lowestBaudRate()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("pty"))
            QSKIP("a baud rate belongs to the serial link");
        Rig rig;
        QVERIFY(rig.open(transport, "2400"));
        // The simulator sends its reply at 2400 baud line speed, so a 16-channel block takes
        // longer than the scaled reply wait.
        rig.sim.setFaults(Sim::Faults::paced(2400));
        Collection *d = rig.driver.get();
        QVERIFY(rig.call([&] { return d->configureChannels("慢速", channels(101, 116, "热敏电阻", "R(T)", "二线制", "Ω")); }));
        QStringList values;
        QVERIFY(rig.call([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 16);
        // Sixteen two-wire Ω readings arrive whole; the last one is channel 116's.
        QCOMPARE(values.last(), QStringLiteral("115.000000"));
    }

};

// The drivers class runs once without transport data; the collection class runs once per transport
// from TransportTest::TestClass.
DAQ_TEST_CLASS(TstM310RegDrivers)
DAQ_TEST_CLASS(TstM310RegCollection)
#include "tst_m310regcollection.moc"
