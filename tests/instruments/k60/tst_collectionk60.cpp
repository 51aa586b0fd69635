/*
 * Tests the K60-family Collection drivers that createCollection builds from model strings, against
 * the simulated module. Each test makes a Rig with rig(), opens it and runs driver calls on a
 * worker through Rig::call. It then compares the driver's results with what the module recorded:
 * register writes, request hex and request counts. init resets the timing before every test
 * function and shortens reply waits and pauses, so retries and failures end quickly. Data slots
 * choose model and link, and the QV27R runs over the pty only.
 */
#include "k60records.h"
#include "hardwareparamtexts.h"
#include "k60test.h"
#include "testregistry.h"

#include "instruments/comm.h"
#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60timing.h"

#include <QElapsedTimer>
#include <limits>

namespace {

using Rig = K60Test::Rig<Collection>;

using K60Test::channel;
using K60Test::withCoefficients;

// The serial number set here is the one configureAndRead and hardwareSettings expect back. The
// address becomes the first byte of every request hex, e.g. "0a" for 0x0A.
std::unique_ptr<Rig> rig(const QString &model, const QString &link = QStringLiteral("pty"), quint8 address = 1)
{
    auto r = std::make_unique<Rig>(link, K60Test::moduleOf(model), std::unique_ptr<Collection>(createCollection(model)),
                                   address);
    r->module->setSerialNumber("SN20260001");
    return r;
}

// Each write becomes its register as four hex digits, a colon, then the payload as hex, e.g.
// "000b:0200".
QStringList writeList(const K60Sim::Module &module)
{
    QStringList out;
    for (const K60Sim::Module::Write &w : module.writes())
        out << QStringLiteral("%1:%2").arg(w.first, 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(w.data.toHex()));
    return out;
}

// Expected coefficient payloads are built with K60::doubles rather than spelled out byte by byte.
QString doublesHex(const QList<double> &values)
{
    return QString::fromLatin1(K60::doubles(values).toHex());
}

} // namespace

// The drivers of the 16- and 4-channel modules, built by the factory from
// their model strings, against the simulated module over a pty and TCP.
class TstCollectionK60 : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs init before each test function. Resetting the scale and overrides first undoes the
    // overrides that hardwareSettings and coefficientRoundTrip set inside their bodies.
    void init()
    {
        Timing::setScale(1.0);
        Timing::resetOverrides();
        // A reply wait that a busy machine's stall does not reach; the probe at
        // open keeps its production length.
        Timing::override(Timing::RegisterReplyWait, 1000);
        Timing::override(Timing::K60ReadRetryPause, 20);
        Timing::override(Timing::K60CoefficientPause, 5);
    }

    // The four 16-channel models share one row. The QV27R differs in comm types, channel type and
    // function count, and its hardware mask is false at entries 3 to 5.
    void factoryRows_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("commTypes");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QList<bool>>("hardware");
        const QStringList both{"串口", "网络"};
        const QList<bool> all{true, true, true, true, true, true};
        for (const char *model : {"K60", "K60-NTC", "K60-Plus", "K70"})
            QTest::newRow(model) << model << "CollectionK60" << 16 << both << QStringList{"热敏电阻"} << all;
        QTest::newRow("QV27N") << "QV27N" << "CollectionK60" << 4 << both << QStringList{"热敏电阻"} << all;
        QTest::newRow("QV27R") << "QV27R" << "CollectionK60" << 4 << QStringList{"串口"} << QStringList{"铂电阻"}
                               << QList<bool>{true, true, false, false, false, true};
    }
    void factoryRows()
    {
        QFETCH(QString, model);
        QFETCH(QString, className);
        QFETCH(int, channels);
        QFETCH(QStringList, commTypes);
        QFETCH(QStringList, types);
        QFETCH(QList<bool>, hardware);
        std::unique_ptr<Collection> d(createCollection(model));
        QVERIFY(d);
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), className);
        QCOMPARE(d->maxChannelCount(), channels);
        QCOMPARE(d->channelNumberList(0).size(), channels);
        // A count of 0 gives every channel number. A count of 2 gives the first two, starting at
        // 101.
        QCOMPARE(d->channelNumberList(2), (QStringList{"101", "102"}));
        QCOMPARE(d->commTypeList(), commTypes);
        QCOMPARE(d->channelTypeList(101), types);
        QCOMPARE(d->hardwareParamsMask(), hardware);
        QCOMPARE(d->rateList(), QStringList{"标准"});
        QCOMPARE(d->unitList("热敏电阻"), (QStringList{"℃", "Ω", "kΩ", "MΩ"}));
        QCOMPARE(d->wiringList(QString()), QStringList{"四线制"});
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->baudRateList(), (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->filterCountList().last(), QString("15"));
        QCOMPARE(d->minScanInterval("标准", {}), 0.1);
        QCOMPARE(d->channelFunctionList("热敏电阻").size(), model == "QV27R" ? 1 : 5);
        // The driver is never opened here, so these calls must succeed and the import must fail
        // without any link.
        QVERIFY(d->syncTime(QDateTime::currentDateTime()) && d->setScanInterval(5, 1) && d->triggerRead());
        QVERIFY(!d->openImportFile("x.csv", {}));
    }

    // Configuration and value read of each model on each link: the registers
    // written as the module keeps them, the value blocks asked for and the
    // values in table order (kΩ and MΩ scaled, a module's no-number as "NaN").
    void configureAndRead_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("link");
        // The QV27R gets only a pty row, since its single comm type is the one used for the pty.
        for (const char *model : {"K60", "QV27N", "QV27R"})
            for (const char *link : {"pty", "tcp-rtu", "tcp"})
                if (QByteArray(model) != "QV27R" || QByteArray(link) == "pty")
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(model), QLatin1String(link))))
                        << model << link;
    }
    void configureAndRead()
    {
        QFETCH(QString, model);
        QFETCH(QString, link);
        const bool rtd = model == "QV27R";
        auto r = rig(model, link, 0x0A);
        QVERIFY(r->open());
        QCOMPARE(r->call([](Collection &d) {
            QString serial;
            return d.readSerialNumber(serial) ? serial : QString("-");
        }),
                 QString("SN20260001"));

        // Channels 101, 102 and 104: a Celsius channel with coefficients and
        // two MΩ channels without.
        const QString function = rtd ? QStringLiteral("CVD") : QStringLiteral("T(R)");
        const QString type = rtd ? QStringLiteral("铂电阻") : QStringLiteral("热敏电阻");
        // Channel 101 carries coefficients, while 102 and 104 keep channel()'s all-zero ones and
        // get no coefficient write. For the QV27R, R0 goes first and D is left out of the write.
        QList<ChannelRecord> table{
            rtd ? withCoefficients(channel("101", function, "℃", type), {"0.0039083", "-5.775e-07", "-4.183e-12", "0"}, "100")
                : withCoefficients(channel("101", function, "℃", type), {"0.001", "0.0002", "3e-07", "-4.183e-12"}),
            channel("102", function, "MΩ", type), channel("104", function, "MΩ", type)};
        QString error;
        QVERIFY2(r->driver->validateChannels(table, error), qPrintable(error));
        r->sim.clearRequests();
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", table); }));

        QStringList expected;
        if (!rtd)
            expected << "000b:0200"; // T(R)
        expected << (rtd ? "0099:" + doublesHex({100, 0.0039083, -5.775e-07, -4.183e-12})
                         : "0099:" + doublesHex({0.001, 0.0002, 3e-07, -4.183e-12}));
        // 0x0b is binary 1011, with bits 0, 1 and 3 set for channels 101, 102 and 104. Only the
        // K60 row expects this write.
        if (model == "K60")
            expected << "0003:0b000000"; // channels 101, 102, 104
        QCOMPARE(writeList(*r->module), expected);

        // 0x0019 + 4k is channel 101 + k's temperature and 0x0059 + 4k its resistance. 10000 Ω at
        // 102 is 0.01 MΩ. 102's temperature is set to show it is not used, and 104's NaN must come
        // out as "NaN".
        r->module->setDouble(0x0019, 36.6);
        r->module->setDouble(0x0019 + 4, -1.0);                                      // not shown: 102 is in MΩ
        r->module->setDouble(0x0059 + 4, 10000.0);                                   // 102: 0.01 MΩ
        r->module->setDouble(0x0059 + 12, std::numeric_limits<double>::quiet_NaN()); // 104: overrange
        r->sim.clearRequests();
        QCOMPARE(r->call([](Collection &d) {
            QStringList values;
            return d.fetchChannelData(values) ? values : QStringList{"-"};
        }),
                 (QStringList{"36.6000000000", "0.0100000000", "NaN"}));
        // Both blocks for channels 101-104, temperatures first.
        QCOMPARE(r->requests(), (QStringList{"0a0300190010", "0a0300590010"}));
    }

    // Only the blocks the units need are read; a table of channels 101, 102
    // and 105 takes block entries 0, 1 and 4.
    void blocksByUnit_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("values");
        // Channel 105 is the highest, so each block is five doubles, 0x14 = 20 registers. A block
        // is read only when some channel's unit needs it. The mixed row reads both blocks,
        // temperatures first, and scales 1004 Ω to 1.004 kΩ.
        QTest::newRow("all Celsius") << QStringList{"℃", "℃", "℃"} << QStringList{"010300190014"}
                                     << QStringList{"20.0000000000", "21.0000000000", "24.0000000000"};
        QTest::newRow("all ohms") << QStringList{"Ω", "Ω", "Ω"} << QStringList{"010300590014"}
                                  << QStringList{"1000.0000000000", "1001.0000000000", "1004.0000000000"};
        QTest::newRow("mixed") << QStringList{"Ω", "℃", "kΩ"} << QStringList{"010300190014", "010300590014"}
                               << QStringList{"1000.0000000000", "21.0000000000", "1.0040000000"};
    }
    void blocksByUnit()
    {
        QFETCH(QStringList, units);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, values);
        auto r = rig("K60-NTC");
        // Channel 101 + i reads 20 + i degrees and 1000 + i ohms, so 105 (i = 4) gives 24 and
        // 1004.
        for (int i = 0; i < 16; ++i) {
            r->module->setDouble(quint16(0x0019 + 4 * i), 20.0 + i);
            r->module->setDouble(quint16(0x0059 + 4 * i), 1000.0 + i);
        }
        QVERIFY(r->open());
        const QList<ChannelRecord> table{channel("101", "10kΩ", units.at(0)), channel("102", "10kΩ", units.at(1)),
                                         channel("105", "10kΩ", units.at(2))};
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        r->sim.clearRequests();
        QCOMPARE(r->call([](Collection &d) {
            QStringList v;
            return d.readChannelData(v) ? v : QStringList{"-"};
        }),
                 values);
        QCOMPARE(r->requests(), requests);
    }

    // A peer that floods the link (a device streaming on the port, a wrong
    // port) fails the readings while it lasts, with the receive buffer within
    // its bound and every log line short; once it answers properly again, the
    // reading is right.
    void floodThenProperReplies_data()
    {
        QTest::addColumn<QString>("link");
        for (const char *link : {"pty", "tcp-rtu", "tcp"})
            QTest::newRow(link) << link;
    }
    void floodThenProperReplies()
    {
        QFETCH(QString, link);
        auto r = rig("K60-NTC", link);
        for (int i = 0; i < 3; ++i)
            r->module->setDouble(quint16(0x0019 + 4 * i), 20.0 + i);
        QVERIFY(r->open());
        const QList<ChannelRecord> table{channel("101", "10kΩ"), channel("102", "10kΩ"), channel("103", "10kΩ")};
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        const QStringList right{"20.0000000000", "21.0000000000", "22.0000000000"};
        const auto read = [](Collection &d) {
            QStringList values;
            return d.readChannelData(values) ? values : QStringList{"-"};
        };
        QCOMPARE(r->call(read), right);

        Collection *d = r->driver.get();
        K60Test::LogCatcher log;
        int largest = 0; // the receive buffer, looked at every millisecond
        // The simulator floods with noise. The loop waits until sixteen receive bounds' worth has
        // gone out, or 10 s have passed, sampling the driver's buffer each millisecond to catch
        // its peak.
        r->sim.setFaults(Sim::Faults::flooding(Sim::noise(64 * 1024)));
        QElapsedTimer waited;
        waited.start();
        while (r->sim.floodedBytes() < 16 * d->receiveBound() && waited.elapsed() < 10000) {
            largest = qMax(largest, d->receiveBuffer().size());
            QTest::qWait(1);
        }
        // WorkerCall runs both reads on a worker while this thread keeps sampling the buffer. Both
        // reads must fail under the flood.
        Sim::WorkerCall<QStringList> reads([&] { return read(*d) + read(*d); });
        while (!reads.done()) {
            largest = qMax(largest, d->receiveBuffer().size());
            QTest::qWait(1);
        }
        QCOMPARE(reads.result(), (QStringList{"-", "-"}));
        QVERIFY2(r->sim.floodedBytes() >= 16 * d->receiveBound(), qPrintable(QString::number(r->sim.floodedBytes())));
        QVERIFY(largest <= d->receiveBound());
        // Dropped bytes show the bound was held by discarding input, not by the buffer happening
        // to stay small.
        QVERIFY(d->bytesDropped() > 0);
        // No log line may exceed 320 characters, so flooded bytes must never be logged whole.
        for (const QString &line : log.all())
            QVERIFY2(line.size() <= 320, qPrintable(line.left(400)));

        // This waits until flooding has stopped and the transport has passed on every byte sent,
        // so leftover noise cannot spoil the next reading.
        r->sim.setFaults(Sim::Faults::none());
        QTRY_VERIFY(!r->sim.flooding());
        QTRY_COMPARE(d->transportObject()->bytesPassedOn(), quint64(r->sim.bytesSent()));
        QCOMPARE(r->call(read), right);
    }

    // Before a configuration a read gives no values; before an open it fails.
    void readWithoutConfiguration()
    {
        auto r = rig("K60");
        // Before open the read must return false. After open it returns true with an empty list,
        // which also clears the prefilled "old".
        QVERIFY(!r->call([](Collection &d) {
            QStringList v;
            return d.readChannelData(v);
        }));
        QVERIFY(r->open());
        QCOMPARE(r->call([](Collection &d) {
            QStringList v{"old"};
            return d.readChannelData(v) ? v : QStringList{"-"};
        }),
                 QStringList{});
        QCOMPARE(r->sim.requestCount(), 2); // the two probes only
    }

    // A failed step ends the configuration at once; what was written stays.
    void configurationFailures()
    {
        auto r = rig("K60");
        QVERIFY(r->open());
        const QList<ChannelRecord> table{withCoefficients(channel("101", "5kΩ", "℃"), {"1", "2"}),
                                         withCoefficients(channel("102", "5kΩ", "℃"), {"3", "4"}),
                                         withCoefficients(channel("103", "5kΩ", "℃"), {"5", "6"})};
        r->sim.clearRequests();
        QVERIFY(r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        // The five requests are one characteristic write, three coefficient writes and the K60's
        // channel-mask write.
        QCOMPARE(r->sim.requestCount(), 5);
        // The link drops at the second coefficient write.
        r->module->clearWrites();
        r->sim.clearRequests();
        // The third request is the second coefficient write. It is counted by the simulator but
        // never reaches the module, so two writes remain.
        r->sim.setFaults(Sim::Faults::dropOn(3));
        QVERIFY(!r->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QCOMPARE(writeList(*r->module).size(), 2); // characteristic and channel 101
        QCOMPARE(r->sim.requestCount(), 3);

        // A characteristic refused at each of its three tries: nothing after it.
        auto q = rig("K60");
        QVERIFY(q->open());
        // The module answers every request with exception code 4.
        q->module->setException(4);
        q->sim.clearRequests();
        QVERIFY(!q->call([=](Collection &d) { return d.configureChannels("标准", table); }));
        QCOMPARE(q->sim.requestCount(), 3);

        // A coefficient that is not a number: nothing sent at all.
        q->module->setException(0);
        q->sim.clearRequests();
        QList<ChannelRecord> bad = table;
        // A comma decimal is not taken as a number. The whole table is checked before any request,
        // so nothing is sent although 101 and 102 are valid.
        bad[2].b_c1 = QStringLiteral("1,5");
        QVERIFY(!q->call([=](Collection &d) { return d.configureChannels("标准", bad); }));
        QCOMPARE(q->sim.requestCount(), 0);
    }

    // The settings through the device-information registers: read in order,
    // written in order with the pause between two writes, only those the
    // model has (the QV27R: address, baud rate, filter count).
    void hardwareSettings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("read");    // serial, version, address, baud, ip, mask, port, filter
        QTest::addColumn<QStringList>("written"); // registers in order
        const QStringList network{"SN20260001", "0102", "0a", "9600", "192.0.2.10", "255.255.255.0", "502", "4"};
        const QStringList all{"0001", "0002", "0005", "0007", "0009", "000a"};
        QTest::newRow("K60, pty") << "K60" << "pty" << network << all;
        QTest::newRow("K70, tcp") << "K70" << "tcp" << network << all;
        QTest::newRow("QV27N, tcp-rtu") << "QV27N" << "tcp-rtu" << network << all;
        QTest::newRow("QV27R, pty") << "QV27R" << "pty"
                                    << QStringList{"SN20260001", "0102", "0a", "9600", "-", "-", "-", "4"}
                                    << QStringList{"0001", "0002", "000a"};
    }
    void hardwareSettings()
    {
        QFETCH(QString, model);
        QFETCH(QString, link);
        QFETCH(QStringList, read);
        QFETCH(QStringList, written);
        // With a 100 ms pause between two writes, six writes take at least 500 ms and the QV27R's
        // three take at least 200 ms, as checked below.
        Timing::override(Timing::DeviceInfoWritePause, 100);
        auto r = rig(model, link, 0x0A);
        QVERIFY(r->open());
        QCOMPARE(r->call([](Collection &d) {
            HardwareParams out = TestParams::filledWith("-");
            return d.readHardwareParams(out) ? TestParams::fields(out) : QStringList{"failed"};
        }),
                 read);

        r->module->clearWrites();
        QElapsedTimer t;
        t.start();
        QCOMPARE(r->call([](Collection &d) {
            QString message;
            d.writeHardwareParams(TestParams::toWrite("0b", "19200", "10.0.0.5", "255.255.0.0", "503", "7"), message);
            return message;
        }),
                 QStringLiteral("设置成功，重启后生效。"));
        QVERIFY2(t.elapsed() >= 100 * (written.size() - 1), qPrintable(QString::number(t.elapsed())));
        QStringList registers;
        for (const K60Sim::Module::Write &w : r->module->writes())
            registers << QStringLiteral("%1").arg(w.first, 4, 16, QLatin1Char('0'));
        QCOMPARE(registers, written);
        // A one-register value goes low byte first: address "0b" is written as 0b 00 and filter
        // count "7" as 07 00.
        QCOMPARE(r->module->written(0x0001, 1), QByteArray::fromHex("0b00"));
        QCOMPARE(r->module->written(0x0002, 1), QByteArray::fromHex("0400"));
        QCOMPARE(r->module->written(0x000A, 1), QByteArray::fromHex("0700"));

        // A refused write stops the sequence: what went before stays written.
        r->module->clearWrites();
        // Register 0x0002 comes right after the address, so only the address write stays.
        r->module->setRefuseRegister(0x0002);
        QCOMPARE(r->call([](Collection &d) {
            QString message;
            d.writeHardwareParams(TestParams::toWrite("0c", "9600", "10.0.0.6", "255.255.0.0", "503", "7"), message);
            return message;
        }),
                 QStringLiteral("设置失败，请检查设备连接。"));
        QCOMPARE(r->module->writes().size(), 1);
        // A baud rate the model does not offer is not sent.
        r->module->setRefuseRegister(0xFFFF);
        r->module->clearWrites();
        QVERIFY(!r->call([](Collection &d) {
            QString message;
            return d.writeHardwareParams(TestParams::toWrite("0c", "230400", "10.0.0.6", "255.255.0.0", "503", "7"), message);
        }));
        QCOMPARE(r->module->writes().size(), 1); // the address only
    }

    // Coefficients written and read back keep their values: four doubles,
    // two floats, and the QV27R's R0, A, B, C.
    void coefficientRoundTrip_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("written");
        QTest::addColumn<QStringList>("back"); // A, B, C, D, R0, A4, B4
        QTest::newRow("K60 R(T)") << "K60"
                                  << withCoefficients(channel("116", "R(T)", "℃"), {"0.001125", "0.000234", "8.5e-08", "-4.183e-12"})
                                  << QStringList{"0.001125000000", "0.000234000000", "0.000000085000", "-4.183e-12",
                                                 "0", "0", "0"};
        // The 10kΩ function reads coefficients back as floats: -0.0012 returns as the widened
        // float's 12-decimal text "-0.001200000057".
        QTest::newRow("K60 10kΩ") << "K60-Plus" << withCoefficients(channel("103", "10kΩ", "℃"), {"0.5", "-0.0012"})
                                  << QStringList{"0.500000000000", "-0.001200000057", "0", "0", "0", "0", "0"};
        QTest::newRow("QV27N T(R)") << "QV27N"
                                    << withCoefficients(channel("104", "T(R)", "℃"), {"1", "2", "3", "0.1"})
                                    << QStringList{"1.000000000000", "2.000000000000", "3.000000000000",
                                                   "0.100000000000", "0", "0", "0"};
        QTest::newRow("QV27R") << "QV27R"
                               << withCoefficients(channel("103", "CVD", "℃", "铂电阻"), {"0.0039083", "-5.775e-07", "-4.183e-12", "0"}, "100")
                               << QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0",
                                              "100.000000000000", "0", "0"};
    }
    void coefficientRoundTrip()
    {
        QFETCH(QString, model);
        QFETCH(ChannelRecord, written);
        QFETCH(QStringList, back);
        auto r = rig(model);
        QVERIFY(r->open());
        QVERIFY(r->call([=](Collection &d) { return d.writeCoefficients(written); }));
        // Each record's coefficients go out in a single write.
        QCOMPARE(r->module->writes().size(), 1);
        ChannelRecord read = written;
        // Presetting "?" and a gain of -1000 shows which fields readCoefficients fills. Gain must
        // come back as 1 and offset as 0. A4 and B4 start at "0" from channel().
        read.a_c0 = read.b_c1 = read.c_c2 = read.d_c3 = read.r0_c4 = QStringLiteral("?");
        read.gain = -1000.0f;
        read = r->call([=](Collection &d) {
            ChannelRecord c = read;
            return d.readCoefficients(c) ? c : ChannelRecord();
        });
        QCOMPARE((QStringList{read.a_c0, read.b_c1, read.c_c2, read.d_c3, read.r0_c4, read.a4_c5, read.b4_c6}), back);
        QCOMPARE(read.gain, 1.0f);
        QCOMPARE(read.offset, 0.0f);

        // Unanswered: the record stays as it was, gain included.
        r->sim.setFaults(Sim::Faults::silence());
        // The 150 ms wait makes every try run out. The record must then equal untouched field for
        // field, gain included.
        Timing::override(Timing::RegisterReplyWait, 150); // each try runs out
        ChannelRecord untouched = written;
        untouched.gain = -1000.0f;
        QVERIFY(r->call([=](Collection &d) {
            ChannelRecord c = untouched;
            return !d.readCoefficients(c) && c == untouched;
        }));
        // A coefficient that is not a number is not written as 0.
        r->sim.setFaults(Sim::Faults());
        r->sim.clearRequests();
        ChannelRecord bad = written;
        bad.b_c1 = QStringLiteral("abc");
        QVERIFY(!r->call([=](Collection &d) { return d.writeCoefficients(bad); }));
        QCOMPARE(r->sim.requestCount(), 0);
    }
};

DAQ_TEST_CLASS(TstCollectionK60)
#include "tst_collectionk60.moc"
