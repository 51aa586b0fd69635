#include "testregistry.h"
#include "hardwareparamtexts.h"
#include "margins.h"
#include "transporttest.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/m320/m320timing.h"
#include "instruments/modbushex.h"
#include "m320records.h"
#include "m320sim.h"
#include "simkit.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <cstring>
#include <memory>

using namespace M320Test;

namespace {

// The driver from the factory, connected to a simulated module at address 01
// over the transport named in the test's global data.
struct Rig {
    std::shared_ptr<M320Sim::Module> module = std::make_shared<M320Sim::Module>(0x01);
    Sim::Simulator sim{module};
    std::unique_ptr<Collection> driver{createCollection(QStringLiteral("M320"))};
    QString type, address, third;

    Rig(const QString &transport, const QString &baud = QStringLiteral("9600"))
    {
        if (transport == QLatin1String("pty")) {
            type = QStringLiteral("串口");
            address = sim.startPty();
            third = baud;
        } else {
            type = QStringLiteral("网络");
            address = QStringLiteral("127.0.0.1");
            third = QString::number(sim.startTcp());
        }
    }
    ~Rig()
    {
        if (driver && driver->isOpen())
            driver->closeNow();
    }

    template <class F>
    auto run(F &&call)
    {
        return Sim::onWorker(std::forward<F>(call));
    }
    bool open()
    {
        Collection *d = driver.get();
        return run([=] { return d->open(type, address, third); });
    }
    // Requests since the last clear, as hex without their CRC.
    QStringList requests()
    {
        QStringList out;
        for (const QByteArray &r : sim.requests())
            out << QString::fromLatin1(r.left(r.size() - 2).toHex());
        return out;
    }
};

QByteArray bytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A table touching every kind of write: a thermocouple in mV with a fixed cold
// junction, an empty row, an ITS90 probe, a copper probe with its R0 and gain,
// a thermistor R(T) and a current input standing for a temperature.
QList<ChannelRecord> mixedTable()
{
    ChannelRecord tc = channel("101", "热电偶", "K", "二线制", "mV");
    tc.compensation = "固定冷端";
    tc.coldJunction = "23.5";
    ChannelRecord empty = channel("102", "空", "");
    ChannelRecord its90 = withCoefficients(channel("103", "铂电阻", "ITS90", "四线制"),
                                           {"-2.5e-4", "1.25e-5", "-4.183e-12", "0", "100.02", "-1e-4", "2e-5"});
    its90.gain = ChannelRecord::GainNotSet;
    ChannelRecord copper = withCoefficients(channel("104", "铂电阻", "Cu50-428", "三线制"), {"0", "0", "0", "0", "50.5"});
    copper.gain = 1.002f;
    copper.offset = -0.05f;
    ChannelRecord thermistor = withCoefficients(channel("105", "热敏电阻", "R(T)", "二线制"),
                                                {"1.1e-3", "2.4e-4", "0", "9.8e-8"});
    ChannelRecord current = channel("125", "直流电流", "100mA-24V", "二线制", "℃");
    for (ChannelRecord *c : {&empty, &its90, &copper, &thermistor, &current}) {
        c->compensation = tc.compensation;
        c->coldJunction = tc.coldJunction;
    }
    return {tc, empty, its90, copper, thermistor, current};
}

} // namespace

// The M320 driver, built by the factory, against the simulated module over a
// pty and loopback TCP.
class TstCollectionM320 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { TransportTest::addRows(); }
    void initTestCase() { Timing::setScale(0.05); }
    void cleanupTestCase() { TransportTest::restoreTiming(); }
    void cleanup() { Timing::resetOverrides(); }

    // Every open learns the address from the probe, so a module whose address
    // changed is found again at the next open.
    void openLearnsTheAddress()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.driver);
        QVERIFY(rig.open());
        QCOMPARE(rig.requests(), QStringList{"000300010001"});
        QVERIFY(!rig.open()); // already open: nothing sent
        QCOMPARE(rig.sim.requestCount(), 1);

        Collection *d = rig.driver.get();
        QString message;
        QVERIFY(rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("0a", "9600", "127.0.0.1", "255.255.255.0", "502", "0"), message); }));
        rig.module->restart();
        QVERIFY(rig.run([&] { return d->close(); }));
        if (transport == QLatin1String("pty"))
            rig.address = rig.sim.startPty();
        QVERIFY(rig.open());
        HardwareParams p;
        p.filterCount = "kept";
        QVERIFY(rig.run([&] { return d->readHardwareParams(p); }));
        QCOMPARE(p.address, QStringLiteral("0a"));
        QCOMPARE(p.serialNumber, QStringLiteral("M320A00001"));
        QCOMPARE(p.filterCount, QStringLiteral("kept"));
    }

    // A probe answered with a standard one-register reply teaches no address:
    // the open fails and the link is closed again.
    void probeOfAnotherLengthFailsTheOpen()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        rig.module->setStandardProbe(true);
        QVERIFY(!rig.open());
        QTRY_VERIFY(!rig.driver->isOpen());
        Collection *d = rig.driver.get();
        QStringList values;
        QVERIFY(!rig.run([&] { return d->readChannelData(values); }));
        QVERIFY(!rig.run([&] { return d->triggerRead(); }));
        QCOMPARE(rig.sim.requestCount(), 1);
    }

    // Each setting reads back as it was written; the module keeps the writes
    // as sets keyed by start register and count.
    void hardwareSettingsReadBack()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QString message;
        QVERIFY(rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("05", "1200", "127.0.0.9", "255.255.0.0", "4001", "3"), message); }));
        QCOMPARE(message, QStringLiteral("设置成功，重启后生效。"));
        QCOMPARE(rig.module->written(0x0001, 1), bytes("0500"));
        QCOMPARE(rig.module->written(0x0002, 1), bytes("0000"));
        QCOMPARE(rig.module->written(0x0003, 1), bytes("a10f")); // 4001, low byte first
        HardwareParams p;
        QVERIFY(rig.run([&] { return d->readHardwareParams(p); }));
        QCOMPARE((QStringList{p.version, p.address, p.baudRate, p.ip, p.mask, p.port}),
                 (QStringList{"1", "01", "1200", "127.0.0.9", "255.255.0.0", "4001"}));

        // A form with one value that has no form on the wire writes nothing.
        rig.sim.clearRequests();
        QVERIFY(!rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("05", "9600", "192.168.1", "255.255.0.0", "502", "0"), message); }));
        QCOMPARE(message, QStringLiteral("设置失败，请检查设备连接。"));
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    void clockAndScanInterval()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->syncTime(QDateTime({2031, 12, 31}, {23, 59, 59})); }));
        QCOMPARE(rig.module->written(0x1010, 3), bytes("1f0c1f173b3b"));
        QVERIFY(rig.run([&] { return d->setScanInterval(0.29, 7); }));
        QCOMPARE(rig.module->written(0x1019, 2), bytes("0000001d"));
        QVERIFY(rig.run([&] { return d->setScanInterval(3723.5, 1); }));
        QCOMPARE(rig.module->written(0x1019, 2), bytes("01020332"));
        rig.sim.clearRequests();
        QVERIFY(!rig.run([&] { return d->setScanInterval(256 * 3600.0, 1); }));
        QCOMPARE(rig.sim.requestCount(), 0);
    }

    // A whole table goes to the module and every coefficient reads back as
    // written; a measurement carries one scaled value per row.
    void configureReadBackAndMeasure()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        const QList<ChannelRecord> table = mixedTable();
        QVERIFY(rig.run([&] { return d->configureChannels("中速", table); }));

        M320Sim::Module &m = *rig.module;
        QCOMPARE(m.written(0x000e, 1), bytes("0002"));
        QCOMPARE(m.written(0x1018, 1), bytes("0000"));
        QCOMPARE(m.enableMask(), quint64(1) << 24 | 0x1f);
        QCOMPARE(m.configWord(0), 0xa7c0);
        QCOMPARE(m.configWord(1), -1); // the empty row is only enabled
        QCOMPARE(m.configWord(2), 0x8b20);
        QCOMPARE(m.configWord(3), 0x8910);
        QCOMPARE(m.configWord(4), 0x930f);
        QCOMPARE(m.configWord(24), 0x1041);
        QCOMPARE(m.floats(0x01f0, 2), QVector<float>{23.5f});
        QCOMPARE(m.floats(0x0014, 12), (QVector<float>{100.02f, -2.5e-4f, 1.25e-5f, -4.183e-12f, -1e-4f, 2e-5f}));
        QVERIFY(!m.hasWrite(0x0014, 4)); // gain not set
        QCOMPARE(m.floats(0x0016, 2), QVector<float>{50.5f});
        QCOMPARE(m.floats(0x0016, 4), (QVector<float>{1.002f, -0.05f}));
        QCOMPARE(m.floats(0x0018, 8), (QVector<float>{1.1e-3f, 2.4e-4f, 0.0f, 9.8e-8f}));
        QCOMPARE(m.writeLog().last(), (QPair<quint16, int>(0x1017, 4)));

        // Read back through the driver: every coefficient comes back as the
        // value written; those the function does not use come back as "0".
        const QList<QList<float>> expected{
            {-2.5e-4f, 1.25e-5f, -4.183e-12f, 0, 100.02f, -1e-4f, 2e-5f}, // ITS90
            {0, 0, 0, 0, 50.5f, 0, 0},                                    // copper: R0
            {1.1e-3f, 2.4e-4f, 0, 9.8e-8f, 0, 0, 0},                      // R(T)
        };
        for (int k = 0; k < 3; ++k) {
            ChannelRecord back = table.at(2 + k);
            back.a_c0 = back.b_c1 = back.c_c2 = back.d_c3 = back.r0_c4 = back.a4_c5 = back.b4_c6 = "x";
            QVERIFY(rig.run([&] { return d->readCoefficients(back); }));
            QList<float> got;
            for (const QString &text : {back.a_c0, back.b_c1, back.c_c2, back.d_c3, back.r0_c4, back.a4_c5, back.b4_c6})
                got << text.toFloat();
            QCOMPARE(got, expected.at(k));
        }
        ChannelRecord copper = table.at(3);
        copper.gain = 0;
        QVERIFY(rig.run([&] { return d->readCoefficients(copper); }));
        QCOMPARE(copper.gain, 1.002f);
        QCOMPARE(copper.offset, -0.05f);

        m.setValue(0, 0.0125f);   // mV
        m.setValue(2, 21.25f);
        m.setValue(24, 0.0215f);  // current standing for ℃
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values, (QStringList{"12.500000", "0.000000", "21.250000", "0.000000", "0.000000", "21.500000"}));
        QCOMPARE(m.scans(), 1);

        QVERIFY(rig.run([&] { return d->triggerRead(); }));
        QVERIFY(rig.run([&] { return d->fetchChannelData(values); }));
        QCOMPARE(values.size(), 6);
        QCOMPARE(m.scans(), 2);
    }

    // A table that cannot go on the wire sends nothing; a write that fails
    // stops the configuration before the enable mask.
    void configurationFailures()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        rig.sim.clearRequests();
        QList<ChannelRecord> bad = mixedTable();
        bad[3].r0_c4 = "50,5";
        QVERIFY(!rig.run([&] { return d->configureChannels("快速", bad); }));
        QCOMPARE(rig.sim.requestCount(), 0);

        // The module refuses multi-register writes: the configuration stops at
        // the first (the gain of 101), sent its three times, each refusal
        // known at once, and the mask is not written.
        rig.module->refuseFunction(0x10);
        Timing::override(Timing::RegisterReplyWait, TestSupport::AvoidedWaitMs); // what a try that waits would take
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.run([&] { return d->configureChannels("快速", mixedTable()); }));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        const QStringList sent = rig.requests();
        QCOMPARE(sent.last().left(10), QStringLiteral("0110001000"));
        QCOMPARE(sent.filter(QRegularExpression("^0110")), (QStringList{sent.last(), sent.last(), sent.last()}));
        QVERIFY(!rig.module->hasWrite(0x1017, 4));
        // The table was taken once the speed was set: a scan expects six values.
        rig.module->refuseFunction(0);
        QStringList values;
        rig.module->answerScansWithCount(6);
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 6);
    }

    // A scan reply with the wrong number of values triggers once more; the
    // fetch after a trigger gives up at once instead.
    void wrongValueCount()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->configureChannels("快速", {channel("101", "热电偶", "K"), channel("102", "热电偶", "K")}); }));
        rig.module->setValue(1, 5.0f);
        rig.module->answerScansWithCount(1);
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values, (QStringList{"0.000000", "5.000000"}));
        QCOMPARE(rig.module->scans(), 2);

        rig.module->answerScansWithCount(3, 3);
        QElapsedTimer t;
        t.start();
        QVERIFY(rig.run([&] { return d->triggerRead(); }));
        QVERIFY(!rig.run([&] { return d->fetchChannelData(values); }));
        QVERIFY(t.elapsed() < Timing::ms(Timing::M320ScanWait) / 2);
        QVERIFY(values.isEmpty());
        QVERIFY(!rig.run([&] { return d->readChannelData(values); })); // both passes wrong
        QCOMPARE(rig.module->scans(), 5);
    }

    // The reply to the trigger as modules give it: behind the trigger's own
    // function 06 or in the layout of a read reply (function 03) are both
    // the scan; a refusal, a reply with the wrong number of values or one of
    // the table's length whose CRC fails (spoiled on the way) is known as
    // soon as it is complete, never only when the scan's wait runs out. A
    // single read triggers twice before it gives up (its second scan right
    // after a spoiled one); a fetch gives up at once.
    void scanReplyVariants_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("fetch"); // triggerRead + fetchChannelData instead of readChannelData
        QTest::addColumn<bool>("measured");
        QTest::addColumn<int>("triggers");
        for (const bool fetch : {false, true}) {
            const QByteArray call = fetch ? "fetch: " : "read: ";
            QTest::newRow((call + "function 06 as requested").constData()) << "06" << fetch << true << 1;
            QTest::newRow((call + "read layout, function 03").constData()) << "03" << fetch << true << 1;
            QTest::newRow((call + "exception").constData()) << "exception" << fetch << false << (fetch ? 1 : 2);
            QTest::newRow((call + "wrong length").constData()) << "length" << fetch << false << (fetch ? 1 : 2);
            QTest::newRow((call + "spoiled once").constData()) << "spoiled" << fetch << !fetch << (fetch ? 1 : 2);
            // Spoiled where its first bytes do not tell: known by how much
            // came, once the line is quiet.
            QTest::newRow((call + "a bit flipped in the address").constData())
                << "address" << fetch << !fetch << (fetch ? 1 : 2);
            QTest::newRow((call + "a bit flipped in the function").constData())
                << "function" << fetch << !fetch << (fetch ? 1 : 2);
            QTest::newRow((call + "a byte lost").constData()) << "lost" << fetch << !fetch << (fetch ? 1 : 2);
            // A frame of the table's length whose CRC fails right after the
            // trigger, the module's own reply 20 ms behind it: taken.
            QTest::newRow((call + "its own reply behind a spoiled frame").constData())
                << "spoiled ahead" << fetch << true << 1;
        }
    }
    void scanReplyVariants()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, variant);
        QFETCH(bool, fetch);
        QFETCH(bool, measured);
        QFETCH(int, triggers);
        Timing::override(Timing::M320ScanWait, TestSupport::AvoidedWaitMs); // what a scan that waits would take
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->configureChannels("快速", {channel("101", "热电偶", "K"), channel("102", "直流电压", "自动", "二线制", "mV")}); }));
        rig.module->setValue(0, 21.5f);
        rig.module->setValue(1, 0.0125f);
        if (variant == "03")
            rig.module->answerScansAsRead(true);
        else if (variant == "exception")
            rig.module->refuseFunction(0x06);
        else if (variant == "length")
            rig.module->answerScansWithCount(3, 2);
        else if (variant == "spoiled") {
            Sim::Faults once;
            once.spoilNext = 1;
            rig.sim.setFaults(once);
        } else if (variant == "address" || variant == "function") {
            rig.sim.setFaults(Sim::Faults::garbled(variant == "address" ? 0 : 1));
        } else if (variant == "lost") {
            rig.sim.setFaults(Sim::Faults::garbled(5, Sim::Faults::Garble::Lose));
        } else if (variant == "spoiled ahead") {
            QByteArray spoiled = rig.module->wire(bytes("060800000000000000ff"));
            spoiled[spoiled.size() - 1] = char(~quint8(spoiled.at(spoiled.size() - 1)));
            Sim::Faults faults = Sim::Faults::led(spoiled);
            faults.replyDelayMs = 20;
            rig.sim.setFaults(faults);
            // Far beyond the 20 ms and a loaded machine's stall.
            Timing::override(Timing::RegisterSettle, 5000);
        }
        rig.sim.clearRequests();
        QStringList values;
        QElapsedTimer t;
        t.start();
        const bool ok = fetch ? rig.run([&] { return d->triggerRead(); }) && rig.run([&] { return d->fetchChannelData(values); })
                              : rig.run([&] { return d->readChannelData(values); });
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(ok, measured);
        const QStringList expected = measured ? QStringList{"21.500000", "12.500000"} : QStringList();
        QCOMPARE(values, expected);
        QStringList sent;
        for (int i = 0; i < triggers; ++i)
            sent << QStringLiteral("0106101a0001");
        QCOMPARE(rig.requests(), sent);
    }

    // A line that echoes what is sent (an RS-485 adapter, a serial device
    // server in two-wire mode) hands each request back ahead of its reply:
    // the trigger given back closes with its CRC, and is still no scan. The
    // module opens, takes its table and is read over such a line, each
    // request or every fourth echoed; every reading sends one trigger and
    // gives the module's values.
    void anEchoingLine_data()
    {
        QTest::addColumn<int>("every");
        QTest::addColumn<bool>("fetch"); // triggerRead + fetchChannelData instead of readChannelData
        for (const int every : {1, 4})
            for (const bool fetch : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("every %1. request echoed, %2")
                                             .arg(every)
                                             .arg(fetch ? "fetch" : "read")))
                    << every << fetch;
    }
    void anEchoingLine()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(int, every);
        QFETCH(bool, fetch);
        Timing::override(Timing::M320ScanWait, TestSupport::AvoidedWaitMs);
        Rig rig(transport);
        rig.sim.setFaults(Sim::Faults::echoing(every, 100)); // the echo at once, the reply 100 ms later
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->configureChannels("快速", {channel("101", "热电偶", "K"), channel("102", "直流电压", "自动", "二线制", "mV")}); }));
        rig.module->setValue(1, 0.0125f);
        for (int i = 0; i < 2 * every; ++i) {
            rig.module->setValue(0, 20.0f + i);
            rig.sim.clearRequests();
            QStringList values;
            const bool ok = fetch ? rig.run([&] { return d->triggerRead(); }) && rig.run([&] { return d->fetchChannelData(values); })
                                  : rig.run([&] { return d->readChannelData(values); });
            QVERIFY(ok);
            QCOMPARE(values, (QStringList{QString::number(20.0 + i, 'f', 6), "12.500000"}));
            QCOMPARE(rig.requests(), QStringList{"0106101a0001"});
        }
    }

    // The scan's reply is awaited for the whole scan time: a reply pausing
    // longer than a register reply's wait keeps its head.
    void slowScanReplyKeepsItsHead()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->configureChannels("快速", {channel("101", "热电偶", "K")}); }));
        rig.module->setValue(0, 3.5f);
        rig.sim.setFaults(Sim::Faults::splitAt(4, int(3 * Timing::ms(Timing::RegisterReplyWait))));
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values, QStringList{"3.500000"});
        QCOMPARE(rig.module->scans(), 1);
    }

    // A late answer to an earlier request ahead of the reply is dropped, and
    // the reply itself is taken.
    void lateFrameAheadOfTheReply()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        // A confirmation of a mask write, then the reply to the clock write.
        rig.module->prefixNextReply(rig.module->wire(bytes("10080000000000000005")));
        QVERIFY(rig.run([&] { return d->syncTime(QDateTime({2024, 3, 5}, {7, 8, 9})); }));
        QCOMPARE(rig.sim.requestCount(), 2); // probe and one clock write: no second try
        // A late frame of the right length but with a broken CRC is no confirmation.
        rig.sim.setFaults(Sim::Faults::badCrc());
        QVERIFY(!rig.run([&] { return d->syncTime(QDateTime({2024, 3, 5}, {7, 8, 9})); }));
        QCOMPARE(rig.sim.requestCount(), 5); // three tries
    }

    void linkDropEndsTheScanWait()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([&] { return d->configureChannels("快速", {channel("101", "热电偶", "K")}); }));
        rig.sim.setFaults(Sim::Faults::dropOn(rig.sim.requestCount() + 1));
        QElapsedTimer t;
        t.start();
        QStringList values;
        QVERIFY(!rig.run([&] { return d->readChannelData(values); }));
        QVERIFY(t.elapsed() < Timing::ms(Timing::M320ScanWait) / 2);
    }

    // At the slowest baud rate the waits grow with the bytes on the line.
    void slowestLine()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != QLatin1String("pty"))
            QSKIP("baud rates belong to the serial link");
        Rig rig(transport, QStringLiteral("1200"));
        rig.sim.setFaults(Sim::Faults::paced(1200));
        QVERIFY(rig.open());
        Collection *d = rig.driver.get();
        QList<ChannelRecord> table;
        for (const QString &n : d->channelNumberList(26)) {
            table << channel(n, "直流电压", "自动", "二线制", "V");
            table.last().gain = ChannelRecord::GainNotSet;
        }
        // The reply to the trigger: 109 bytes, about 0.9 s at 1200 baud, longer
        // than the scaled scan wait.
        Timing::override(Timing::M320ScanWait, 300);
        QVERIFY(rig.run([&] { return d->configureChannels("快速", table); }));
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 26);
    }

    void recordFile()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig(transport);
        {
            QFile f("m320.csv");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QTextCodec::codecForName("GB18030")->fromUnicode(
                QStringLiteral("Time,通道02(mV),通道01(℃)\r\n"
                               "2024-05-06 10:00:00,0.0125,21.5\r\n"
                               "2024-05-06 10:00:10,--,22\r\n")));
        }
        Collection *d = rig.driver.get();
        const QList<ChannelRecord> table{channel("101", "热电偶", "K"), channel("102", "热电偶", "K", "二线制", "mV")};
        QVERIFY(d->openImportFile("m320.csv", table));
        QStringList values;
        QVERIFY(d->readImportRecord(QDateTime::fromString("2024-05-06 10:00:01", "yyyy-MM-dd hh:mm:ss"), values));
        QCOMPARE(values, (QStringList{"21.5", "12.5"}));
        QVERIFY(d->readImportRecord(QDateTime::fromString("2024-05-06 10:00:11", "yyyy-MM-dd hh:mm:ss"), values));
        QCOMPARE(values, (QStringList{"22", "--"}));
        QVERIFY(!d->readImportRecord(QDateTime::fromString("2024-05-06 10:00:21", "yyyy-MM-dd hh:mm:ss"), values));
        QVERIFY(d->closeImportFile());
        QVERIFY(!d->readImportRecord(QDateTime::fromString("2024-05-06 10:00:31", "yyyy-MM-dd hh:mm:ss"), values));
        QVERIFY(!d->openImportFile("m320.csv", {channel("103", "热电偶", "K")}));
    }
};

DAQ_TEST_CLASS(TstCollectionM320)
#include "tst_collectionm320.moc"
