/*
 * Checks the M310 text-family drivers at two levels: the factory's answers for each model string,
 * and the driver's exchanges with a simulated instrument. At the factory level, a config.ini
 * mapping decides whether a bare model gets the text driver at all. Every driver test builds a Rig
 * and opens it, which drops the key-lock traffic. It then runs driver calls on the worker thread
 * and compares the request log, line for line, with expected command text. It also checks the
 * simulator's stored state and elapsed times measured against the scaled Timing values. Where a
 * test must show that a call does not wait, it stretches TextReplyWait with Timing::override and
 * then requires the call to return within AtOnceMs.
 */
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/m310/m310textcollection.h"
#include "m310textrecords.h"
#include "margins.h"
#include "m310textrig.h"
#include "instruments/m310/m310timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTextCodec>

using namespace M310TextTest;

namespace {

// Writes the /Name/<bare> key of config.ini in UTF-8 INI form, which createCollection then
// resolves to `version`. init deletes the file before every factory test row, so a mapping never
// leaks into the next row.
void mapModel(const QString &bare, const QString &version)
{
    QSettings config(QStringLiteral("config.ini"), QSettings::IniFormat);
    config.setIniCodec(QTextCodec::codecForName("UTF-8"));
    config.setValue(QStringLiteral("/Name/") + bare, version);
}

// The reference table: two thermistors at "中速", two-wire and four-wire, A of 102 set.
QList<ChannelRecord> referenceTable()
{
    // Table order puts 101 on instrument channel 1 and 102 on channel 2. Only 102 carries
    // coefficient A, which is why the COEF line of the transcript addresses (@2) alone, while WIRE
    // sends 2 and 4.
    return {thermistor("101"), withCoefficients(thermistor("102", "R(T)", "四线制"), {"0.001"})};
}

// Reset, then rate, then one line per setting with a value for each channel and a trailing channel
// list. Later tests compare against prefixes of this list: mid(0,5) ends at WIRE and mid(0,4) ends
// at the offset line.
const QStringList kReferenceTranscript{
    "*RST\r\n",
    "RATE MED\r\n",
    "CALC:SCAL:GAIN 1,1,(@1,2)\r\n",
    "CALC:SCAL:OFFS 0,0,(@1,2)\r\n",
    "WIRE 2,4,(@1,2)\r\n",
    "TEMP:NTC:RES 0,0,(@1,2)\r\n",
    "TEMP:NTC:TYPE 0,0,(@1,2)\r\n",
    "TEMP:NTC:COEF 0.00100000,0.00000000,0.00000000,0.00000000,(@2)\r\n",
    "ROUT:CHAN:STAT 1,1,(@1,2)\r\n",
};

} // namespace

// The factory rows of the family and what the drivers answer without a link.
class TstM310TextFactory : public QObject
{
    Q_OBJECT

private slots:
    // Each factory row starts without config.ini, so a bare model stays unmapped unless the row
    // writes a mapping.
    void init() { QFile::remove(QStringLiteral("config.ini")); }

    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("rates");
        QTest::newRow("NTC") << "M310-NTC-V2" << 8 << QStringList{"快速", "中速", "慢速"};
        QTest::newRow("RTD") << "M310-RTD-V2" << 8 << QStringList{"快速", "中速", "慢速"};
        QTest::newRow("VS") << "M310-VS" << 69 << QStringList{"默认"};
        QTest::newRow("HT") << "M310-HT" << 19 << QStringList{"默认"};
    }
    void models()
    {
        QFETCH(QString, model);
        QFETCH(int, channels);
        QFETCH(QStringList, rates);
        std::unique_ptr<Collection> d(createCollection(model));
        // Both the cast and the exact class name must match, so a subclass of CollectionM310 would
        // fail the second comparison.
        QVERIFY(qobject_cast<CollectionM310 *>(d.get()));
        QCOMPARE(d->metaObject()->className(), "CollectionM310");
        QCOMPARE(d->maxChannelCount(), channels);
        QCOMPARE(d->channelNumberList(0).size(), channels);
        QCOMPARE(d->rateList(), rates);
        QCOMPARE(d->commTypeList(), (QStringList{"串口", "网络"}));
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->baudRateList(), (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        QCOMPARE(d->filterCountList().size(), 16);
        // Entry 5 of the mask is the only entry checked; it is expected off for M310-HT alone.
        QCOMPARE(d->hardwareParamsMask().at(5), model != QLatin1String("M310-HT"));
        QString error;
        // An empty channel list must fail validation with the text 通道未设置！. The next check expects
        // a minimum scan interval of 1.0 for rate 默认 with no channels.
        QVERIFY(!d->validateChannels({}, error));
        QCOMPARE(error, QStringLiteral("通道未设置！"));
        QCOMPARE(d->minScanInterval("默认", {}), 1.0);
    }

    // The bare strings reach the text family only through a "-V2" mapping.
    void bareModels_data()
    {
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("mapped");
        QTest::addColumn<int>("channels");
        QTest::newRow("NTC mapped") << "M310-NTC" << "M310-NTC-V2" << 8;
        QTest::newRow("RTD mapped") << "M310-RTD" << "M310-RTD-V2" << 8;
        QTest::newRow("NTC unmapped") << "M310-NTC" << "" << 0;
        QTest::newRow("RTD unmapped") << "M310-RTD" << "" << 0;
    }
    void bareModels()
    {
        QFETCH(QString, bare);
        QFETCH(QString, mapped);
        QFETCH(int, channels);
        // Only mapped rows write config.ini; unmapped rows rely on init having removed it.
        if (!mapped.isEmpty())
            mapModel(bare, mapped);
        std::unique_ptr<Collection> d(createCollection(bare));
        if (mapped.isEmpty()) {
            // Without a mapping the register family's "-V1" is stored and built.
            QVERIFY(!qobject_cast<CollectionM310 *>(d.get()));
            // resolveModelVersion appends -V1 to an unmapped bare model, and the check above shows
            // that model is not built as CollectionM310.
            QCOMPARE(resolveModelVersion(bare), bare + "-V1");
            return;
        }
        QVERIFY(qobject_cast<CollectionM310 *>(d.get()));
        // The type list of channel 101 follows the bare name: NTC yields only 热敏电阻, RTD only 铂电阻.
        QCOMPARE(d->channelTypeList(101), bare.contains("NTC") ? QStringList{"热敏电阻"} : QStringList{"铂电阻"});
        QCOMPARE(d->maxChannelCount(), channels);
    }
};

// The drivers against the simulated instrument, over a pty and over TCP.
class TstM310TextDriver : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    void openLocksAndCloseUnlocks()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        Collection *d = rig.driver.get();
        QVERIFY(rig.open(transport));
        QVERIFY(rig.instrument->keysLocked());
        // Opening a connected driver locks again at once.
        QVERIFY(rig.reopen());
        QCOMPARE(rig.requests(1), QStringList{"SYST:KLOC 1\r\n"});
        rig.sim.clearRequests();
        // close runs on the worker thread, sends SYST:KLOC 0, and must leave the simulated keys
        // unlocked.
        QVERIFY(rig.run([=] { return d->close(); }));
        QCOMPARE(rig.requests(1), QStringList{"SYST:KLOC 0\r\n"});
        QVERIFY(!rig.instrument->keysLocked());
        QVERIFY(!d->isOpen());
        // Closed: nothing goes out, and closing again succeeds at once.
        QElapsedTimer t;
        t.start();
        // The second close must return within AtOnceMs and add nothing. The log was not cleared
        // after the first close, so it still holds only that first unlock.
        QVERIFY(rig.run([=] { return d->close(); }));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(rig.requests(), QStringList{"SYST:KLOC 0\r\n"});
    }

    void refusedLockClosesTheLink_data()
    {
        QTest::addColumn<QByteArray>("reply");
        // Each of these three lock replies must make open fail: an explicit ERR, an OK text with a
        // trailing blank, and no answer at all.
        QTest::newRow("refused") << QByteArray("ERR");
        QTest::newRow("trailing blank") << QByteArray("SET OK ");
        QTest::newRow("silent") << QByteArray();
    }
    void refusedLockClosesTheLink()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, reply);
        Rig rig;
        rig.instrument->overrideReply("SYST:KLOC", reply);
        QVERIFY(!rig.open(transport));
        // QTRY_VERIFY polls because the link may finish closing after open has returned. Over TCP,
        // the simulator must also see its client go away.
        QTRY_VERIFY(!rig.driver->isOpen());
        if (transport == "tcp")
            QTRY_VERIFY(!rig.sim.clientConnected());
    }

    // The configuration transcript, byte for byte, with its pauses.
    void configureTranscript()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QElapsedTimer t;
        t.start();
        // The call is timed from the caller's side, so every pause inside configureChannels counts
        // toward took.
        QVERIFY(rig.run([=] { return d->configureChannels("中速", referenceTable()); }));
        const qint64 took = t.elapsed();
        QCOMPARE(rig.requests(), kReferenceTranscript);
        QCOMPARE(rig.instrument->logged().size(), kReferenceTranscript.size());
        // 500 ms between gain and offset, 1500 ms after switching on (scaled).
        QVERIFY(rig.instrument->msBetween(2, 3) >= Timing::ms(Timing::M310TextGainOffsetPause) - 1);
        // took must cover both scaled pauses. This shows the pause after switching channels on is
        // waited out before configureChannels returns.
        QVERIFY(took >= Timing::ms(Timing::M310TextGainOffsetPause) + Timing::ms(Timing::M310TextChannelsOnPause));
        // The instrument holds the table as set.
        QCOMPARE(rig.instrument->rate(), QByteArray("MED"));
        // Settings are looked up by instrument channel. WIRE of channel 2 holds the 4 of the
        // four-wire row. The NTC coefficients reached channel 2 only, so channel 1 has no stored
        // COEF value.
        QCOMPARE(rig.instrument->setting("WIRE", 2), QByteArray("4"));
        QCOMPARE(rig.instrument->setting("TEMP:NTC:COEF", 2), QByteArray("0.00100000,0.00000000,0.00000000,0.00000000"));
        QCOMPARE(rig.instrument->setting("TEMP:NTC:COEF", 1), QByteArray());
        QCOMPARE(rig.instrument->enabledChannels(), (QList<int>{1, 2}));
    }

    void configureOtherModels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");
        // The VS is passed 中速 yet sends no RATE line. Its empty row and its thermocouple row
        // produce no scale or type lines either, only the reset and the switch-on.
        QTest::newRow("VS first row 空") << "M310-VS" << QList<ChannelRecord>{empty("101"), thermocouple("102")}
                                         << QStringList{"*RST\r\n", "ROUT:CHAN:STAT 1,1,(@1,2)\r\n"};
        // HT channels 101 and 119 map to instrument channels 1 and 19. Both rows, platinum and
        // humidity with function 自动, get gain and offset lines but no wiring, type or coefficient
        // lines.
        QTest::newRow("HT") << "M310-HT"
                            << QList<ChannelRecord>{channel("101", "铂电阻", "自动", "四线制"),
                                                    channel("119", "湿度", "自动", "四线制", "%RH")}
                            << QStringList{"*RST\r\n", "CALC:SCAL:GAIN 1,1,(@1,19)\r\n", "CALC:SCAL:OFFS 0,0,(@1,19)\r\n",
                                           "ROUT:CHAN:STAT 1,1,(@1,19)\r\n"};
        // Channel 108 maps to (@8), and function CVD sends TYPE 1. Unlike the NTC transcript, RES
        // comes before WIRE here. The COEF line leads with R0 (the fifth given value, 100), then
        // A, B and C, then two zeros. A gets eight decimals, while B and C stay in exponent form.
        QTest::newRow("RTD") << "M310-RTD-V2"
                             << QList<ChannelRecord>{withCoefficients(platinum("108", "CVD"),
                                                                      {"0.0039083", "-5.775e-7", "-4.183e-12", "0", "100"})}
                             << QStringList{"*RST\r\n", "RATE MED\r\n", "CALC:SCAL:GAIN 1,(@8)\r\n",
                                            "CALC:SCAL:OFFS 0,(@8)\r\n", "TEMP:RTD:RES 0,(@8)\r\n", "WIRE 4,(@8)\r\n",
                                            "TEMP:RTD:TYPE 1,(@8)\r\n",
                                            "TEMP:RTD:COEF 100.00000000,0.00390830,-5.775e-07,-4.183e-12,0.00000000,"
                                            "0.00000000,(@8)\r\n",
                                            "ROUT:CHAN:STAT 1,(@8)\r\n"};
    }
    void configureOtherModels()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([=] { return d->configureChannels("中速", table); }));
        QCOMPARE(rig.requests(), expected);
    }

    // The first refused or unanswered setting ends the configuration; the
    // table is kept from the reset on and governs the readings.
    void refusedSettingEndsTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("refused") << QByteArray("ERR");
        QTest::newRow("silent") << QByteArray();
    }
    void refusedSettingEndsTheConfiguration()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, reply);
        Rig rig;
        QVERIFY(rig.open(transport));
        // WIRE is the fifth command, so refusing it ends the log after reset, rate, gain, offset
        // and WIRE.
        rig.instrument->overrideReply("WIRE", reply);
        Collection *d = rig.driver.get();
        QVERIFY(!rig.run([=] { return d->configureChannels("中速", referenceTable()); }));
        QCOMPARE(rig.requests(), kReferenceTranscript.mid(0, 5));
        // Although configureChannels returned false, its two-row table still governs readings. Two
        // values come back, each with six decimals.
        rig.instrument->setReadingLine("1.5,2.5");
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values, (QStringList{"1.500000", "2.500000"}));
    }

    void emptyTableStillResets()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([=] { return d->configureChannels("中速", referenceTable()); }));
        rig.sim.clearRequests();
        // An empty table makes the call fail but still sends the reset. Two values are then
        // accepted, because the table from the first call is still in force.
        QVERIFY(!rig.run([=] { return d->configureChannels("中速", {}); }));
        QCOMPARE(rig.requests(1), QStringList{"*RST\r\n"});
        // The previous table still counts the values.
        rig.instrument->setReadingLine("20,21");
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 2);
    }

    // A table that cannot be sent as it stands is refused before the reset.
    void unsendableTableSendsNothing_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<bool>("coefficientsToo"); // the row's coefficient write is refused as well
        // The rows are: gain 0, a channel number carrying extra channel-list text, and a
        // thermocouple type carrying a line break plus another command. Each must be rejected
        // before a single byte goes out.
        QTest::newRow("gain 0") << "M310-NTC-V2" << QList<ChannelRecord>{withScale(thermistor("101"), 0, 0)} << true;
        QTest::newRow("channel text") << "M310-NTC-V2" << QList<ChannelRecord>{thermistor("101),(@2")} << true;
        QTest::newRow("thermocouple type") << "M310-VS" << QList<ChannelRecord>{thermocouple("101", "K\r\n*RST")} << false;
    }
    void unsendableTableSendsNothing()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(bool, coefficientsToo);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(!rig.run([=] { return d->configureChannels("中速", table); }));
        // Rows flagged coefficientsToo also expect writeCoefficients to refuse the same record
        // without sending anything.
        if (coefficientsToo)
            QVERIFY(!rig.run([=] { return d->writeCoefficients(table.first()); }));
        // The short wait gives any stray request time to reach the simulator before the log is
        // checked for emptiness.
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    void readings_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("values");
        // Units in table order: V, ℃, Pa.
        QTest::newRow("scaled") << QByteArray("1.5,20.25,2.5") << true << QStringList{"0.001500", "20.250000", "2500.000000"};
        // Fields that are not numbers, including an empty one, pass through as text as long as the
        // field count matches the three table rows.
        QTest::newRow("not numbers") << QByteArray("OVER,,2.5") << true << QStringList{"OVER", "", "2500.000000"};
        // Four or two fields against a three-row table fail the read, and the output list comes
        // back empty.
        QTest::newRow("too many") << QByteArray("1,2,3,4") << false << QStringList{};
        QTest::newRow("too few") << QByteArray("1,2") << false << QStringList{};
    }
    void readings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QFETCH(QStringList, values);
        Rig rig("M310-VS");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        rig.instrument->setReadingLine(line);
        // got starts non-empty so that each comparison shows the driver replaced or cleared it.
        QStringList got{"stale"};
        // Before any table every reply is refused.
        QVERIFY(!rig.run([&] { return d->readChannelData(got); }));
        const QList<ChannelRecord> table{thermocouple("101", "K", "V"), thermocouple("102"),
                                         channel("169", "压力", "自动", "二线制", "Pa")};
        // The VS takes rate 默认; its third row, 169, is the pressure channel in Pa.
        QVERIFY(rig.run([=] { return d->configureChannels("默认", table); }));
        rig.sim.clearRequests();
        QCOMPARE(rig.run([&] { return d->readChannelData(got); }), ok);
        QCOMPARE(got, values);
        // A plain reading is the single query DATA:OFFS?.
        QCOMPARE(rig.requests(1), QStringList{"DATA:OFFS?\r\n"});
        // Trigger and fetch: one request, the same conversion.
        rig.sim.clearRequests();
        QVERIFY(rig.run([=] { return d->triggerRead(); }));
        QCOMPARE(rig.run([&] { return d->fetchChannelData(got); }), ok);
        QCOMPARE(got, values);
        QCOMPARE(rig.requests(1), QStringList{"DATA:OFFS?\r\n"});
    }

    // A silent instrument: a reading fails after the reply wait; a fetch without
    // a trigger after three.
    void silentInstrumentFailsInBoundedTime()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QVERIFY(rig.run([=] { return d->configureChannels("中速", referenceTable()); }));
        rig.sim.setFaults(Sim::Faults::silence());
        // Timing::ms gives the scaled reply wait in milliseconds, the unit QElapsedTimer reports.
        // Each bound allows 5 ms below and 2000 ms above.
        const qint64 wait = Timing::ms(Timing::TextReplyWait);
        QStringList values;
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.run([&] { return d->readChannelData(values); }));
        QVERIFY(t.elapsed() >= wait - 5);
        QVERIFY2(t.elapsed() < wait + 2000, qPrintable(QString::number(t.elapsed())));
        t.restart();
        QVERIFY(!rig.run([&] { return d->fetchChannelData(values); }));
        // A fetch without a prior trigger must take at least three reply waits.
        QVERIFY(t.elapsed() >= 3 * wait - 5);
        QVERIFY2(t.elapsed() < 3 * wait + 2000, qPrintable(QString::number(t.elapsed())));
        // Both failures leave values empty.
        QVERIFY(values.isEmpty());
    }

    // A long reading at a low baud rate gets the line time it needs (at
    // 2400 baud about twice the reply wait).
    void longReadingAtLowBaudRate()
    {
        QFETCH_GLOBAL(QString, transport);
        if (transport != "pty")
            QSKIP("line time applies to the serial link");
        Rig rig("M310-VS");
        QVERIFY(rig.open(transport, "2400"));
        Collection *d = rig.driver.get();
        QList<ChannelRecord> table;
        // Channel i reads -20+i, so channel 1, the first value, is -19.000000. The table ends with
        // pressure channel 169 in KPa, for 69 values in all.
        for (int i = 1; i <= 68; ++i) {
            table << thermocouple(QString::number(100 + i));
            rig.instrument->setReading(i, QByteArray::number(-20.0 + i, 'f', 4));
        }
        table << channel("169", "压力", "自动", "二线制", "KPa");
        QVERIFY(rig.run([=] { return d->configureChannels("默认", table); }));
        // The simulator's reply is paced at 2400 baud. The read still has to succeed, so the
        // driver must allow the line time of the 69-field reply on top of the reply wait.
        rig.sim.setFaults(Sim::Faults::paced(2400));
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 69);
        QCOMPARE(values.first(), QStringLiteral("-19.000000"));
        QCOMPARE(values.last(), QStringLiteral("25.000000"));
    }

    void linkDroppedMidConfiguration()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        // The expected log holds the first four transcript lines, through the offset, and nothing
        // more.
        rig.sim.setFaults(Sim::Faults::dropOn(4));
        Timing::override(Timing::TextReplyWait, TestSupport::AvoidedWaitMs); // what a reply that waits would take
        Collection *d = rig.driver.get();
        QElapsedTimer t;
        t.start();
        QVERIFY(!rig.run([=] { return d->configureChannels("中速", referenceTable()); }));
        // Finishing within AtOnceMs, far below the stretched reply wait, shows the driver gives up
        // on the dropped link instead of waiting for a reply.
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QTRY_VERIFY(!d->isOpen());
        QCOMPARE(rig.requests(), kReferenceTranscript.mid(0, 4));
    }

    // Coefficients with CVD-scale values survive the wire and the read-back.
    void coefficientRoundTrip()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-RTD-V2");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        // Gain 1.00125 and offset -0.0125 go out in their shortest digits. R0 and A get eight
        // decimals, while B and C keep exponent form.
        const ChannelRecord written =
            withScale(withCoefficients(platinum("103", "CVD"), {"0.0039083", "-5.775e-7", "-4.183e-12", "0", "100.0215"}),
                      1.00125f, -0.0125f);
        QVERIFY(rig.run([=] { return d->writeCoefficients(written); }));
        QCOMPARE(rig.requests(4), (QStringList{
                                      "TEMP:RTD:TYPE 1,(@3)\r\n",
                                      "TEMP:RTD:COEF 100.02150000,0.00390830,-5.775e-07,-4.183e-12,0.00000000,0.00000000,(@3)\r\n",
                                      "CALC:SCAL:GAIN 1.00125,(@3)\r\n",
                                      "CALC:SCAL:OFFS -0.0125,(@3)\r\n"}));
        rig.sim.clearRequests();
        // GainNotSet marks the gain as unknown, so the queried gain replaces it. readCoefficients
        // still sends TYPE 1 before its three queries.
        ChannelRecord read = platinum("103", "CVD");
        read.gain = ChannelRecord::GainNotSet;
        QVERIFY(rig.run([&] { return d->readCoefficients(read); }));
        QCOMPARE(rig.requests(4), (QStringList{"TEMP:RTD:TYPE 1,(@3)\r\n", "TEMP:RTD:COEF?(@3)\r\n",
                                               "CALC:SCAL:GAIN?(@3)\r\n", "CALC:SCAL:OFFS?(@3)\r\n"}));
        QCOMPARE(read.channelNo, QStringLiteral("103"));
        // Read-back values get twelve decimals: 100.0215 becomes 100.021500000000 and -5.775e-7
        // becomes -0.000000577500. C stays in exponent form, and D reads back as a plain 0.
        QCOMPARE(read.r0_c4, QStringLiteral("100.021500000000"));
        QCOMPARE(read.a_c0, QStringLiteral("0.003908300000"));
        QCOMPARE(read.b_c1, QStringLiteral("-0.000000577500"));
        QCOMPARE(read.c_c2, QStringLiteral("-4.183e-12"));
        QCOMPARE(read.d_c3, QStringLiteral("0"));
        QCOMPARE(read.gain, 1.00125f);
        QCOMPARE(read.offset, -0.0125f);
    }

    void readCoefficientsByType_data()
    {
        QTest::addColumn<ChannelRecord>("channel");
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QStringList>("coefficients"); // A, B, C, D, R0, A4, B4
        // The RTD reply order is R0, A, B, C and two further values. These land in the record's A
        // to B4 order, and D, which is absent from the reply, becomes 0.
        QTest::newRow("platinum") << platinum("101", "PT") << QByteArray("TEMP:RTD:COEF")
                                  << QByteArray("100.0,0.0039,-5.8e-07,0,0,0")
                                  << QStringList{"0.003900000000", "-0.000000580000", "0.000000000000", "0",
                                                 "100.000000000000", "0.000000000000", "0.000000000000"};
        // The NTC reply carries A to D in that order; R0, A4 and B4 become 0.
        QTest::newRow("thermistor") << thermistor("102", "10kΩ") << QByteArray("TEMP:NTC:COEF")
                                    << QByteArray("1.1e-3,2.4e-4,0,8.7e-8")
                                    << QStringList{"0.001100000000", "0.000240000000", "0.000000000000",
                                                   "0.000000087000", "0", "0", "0"};
        // With no coefficient setting stored, the thermocouple row still has every placeholder 9
        // replaced by 0.
        QTest::newRow("thermocouple") << thermocouple("103") << QByteArray() << QByteArray()
                                      << QStringList{"0", "0", "0", "0", "0", "0", "0"};
    }
    void readCoefficientsByType()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(ChannelRecord, channel);
        QFETCH(QByteArray, word);
        QFETCH(QByteArray, stored);
        QFETCH(QStringList, coefficients);
        Rig rig;
        QVERIFY(rig.open(transport));
        // The channel number minus 100 is the instrument channel the settings are stored under,
        // for example 102 gives 2.
        const int n = channel.channelNo.toInt() - 100;
        if (!word.isEmpty())
            rig.instrument->setSetting(word, n, stored);
        // Only the gain is stored; every row expects it back as 2.0 and the offset as 0.0.
        rig.instrument->setSetting("CALC:SCAL:GAIN", n, "2");
        Collection *d = rig.driver.get();
        ChannelRecord read = withCoefficients(channel, {"9", "9", "9", "9", "9", "9", "9"});
        QVERIFY(rig.run([&] { return d->readCoefficients(read); }));
        QCOMPARE((QStringList{read.a_c0, read.b_c1, read.c_c2, read.d_c3, read.r0_c4, read.a4_c5, read.b4_c6}),
                 coefficients);
        QCOMPARE(read.gain, 2.0f);
        QCOMPARE(read.offset, 0.0f);
    }

    // A refused type command or a reply that is not numbers leaves the record
    // as it was; a gain query that fails only keeps the record's gain.
    void failedCoefficientReads()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        // Coefficients of 7 with gain 3 and offset 4 make any partial overwrite of the record
        // visible.
        const ChannelRecord original = withScale(withCoefficients(thermistor("101"), {"7", "7", "7", "7"}), 3, 4);
        ChannelRecord read = original;
        rig.instrument->overrideReply("TEMP:NTC:TYPE", "ERR");
        QVERIFY(!rig.run([&] { return d->readCoefficients(read); }));
        QCOMPARE(read, original);
        rig.instrument->clearOverrides();
        // One non-numeric field among the four fails the whole read, and every coefficient is
        // kept.
        rig.instrument->overrideReply("TEMP:NTC:COEF?", "1,2,OVER,4");
        QVERIFY(!rig.run([&] { return d->readCoefficients(read); }));
        QCOMPARE(read, original);
        rig.instrument->clearOverrides();
        // Refusing every CALC:SCAL query still lets the read succeed. Coefficient A takes the
        // instrument's 0.000000000000, while gain 3 and offset 4 stay.
        rig.instrument->overrideReply("CALC:SCAL", "ERR");
        QVERIFY(rig.run([&] { return d->readCoefficients(read); }));
        QCOMPARE(read.a_c0, QStringLiteral("0.000000000000"));
        QCOMPARE(read.gain, 3.0f);
        QCOMPARE(read.offset, 4.0f);
    }

    void writeCoefficientsWithoutGain()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-VS");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        // A thermocouple with gain not set has nothing to write, so the call succeeds and sends no
        // request.
        QVERIFY(rig.run([=] { return d->writeCoefficients(withScale(thermocouple("101"), ChannelRecord::GainNotSet, 0)); }));
        QTest::qWait(50);
        QVERIFY(rig.requests().isEmpty());
    }

    void clock()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        const QDateTime now(QDate(2024, 3, 5), QTime(8, 9, 10));
        // The date is sent as year, then zero-padded month, day, hour, minute and second, and the
        // simulated clock must then equal `now`.
        QVERIFY(rig.run([=] { return d->syncTime(now); }));
        QCOMPARE(rig.requests(1), QStringList{"SYST:DATE 2024,03,05,08,09,10\r\n"});
        QCOMPARE(rig.instrument->clock(), now);
        rig.instrument->overrideReply("SYST:DATE", "ERR");
        // A refused SYST:DATE makes syncTime fail.
        QVERIFY(!rig.run([=] { return d->syncTime(now); }));
    }

    void readHardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig;
        QVERIFY(rig.open(transport));
        rig.instrument->setBaudRate("38400");
        rig.instrument->setNetwork("10.1.2.3;255.255.0.0;6000");
        rig.instrument->setFilterCount("7");
        Collection *d = rig.driver.get();
        HardwareParams v;
        QVERIFY(rig.run([&] { return d->readHardwareParams(v); }));
        // The fields in TestParams order are: identity, version, address 01 (never queried), baud,
        // then IP, mask and port split from one SYST:NET:IP? reply, then filter count.
        QCOMPARE(TestParams::fields(v),
                 (QStringList{"M310,TEXT,SN20240501,V2.1", "V2.10", "01", "38400", "10.1.2.3", "255.255.0.0", "6000", "7"}));
        QCOMPARE(rig.requests(5), (QStringList{"*IDN?\r\n", "EDITION:SOFT?\r\n", "SYST:COMM:BAND?\r\n",
                                               "SYST:NET:IP?\r\n", "SYST:FILTERING?\r\n"}));

        // The address is "01" even when the first query fails; a network reply
        // of the wrong shape fails the read and keeps what came before.
        HardwareParams w;
        // An empty *IDN? reply fails the read.
        rig.instrument->overrideReply("*IDN?", "");
        QVERIFY(!rig.run([&] { return d->readHardwareParams(w); }));
        QCOMPARE(w.address, QStringLiteral("01"));
        rig.instrument->clearOverrides();
        // A network reply with two fields instead of three fails the read. The baud rate read
        // earlier in the same call stays in w.
        rig.instrument->overrideReply("SYST:NET:IP?", "10.1.2.3;255.255.0.0");
        QVERIFY(!rig.run([&] { return d->readHardwareParams(w); }));
        QCOMPARE(w.baudRate, QStringLiteral("38400"));
        QVERIFY(w.ip.isEmpty());
    }

    void htReadsNoFilterCount()
    {
        QFETCH_GLOBAL(QString, transport);
        Rig rig("M310-HT");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        HardwareParams v;
        v.filterCount = "caller's";
        QVERIFY(rig.run([&] { return d->readHardwareParams(v); }));
        QCOMPARE(v.filterCount, QStringLiteral("caller's"));
        // HT sends four queries. The second requests() call sees the same uncleared log, which
        // lacks SYST:FILTERING?.
        QCOMPARE(rig.requests(4).size(), 4);
        QVERIFY(!rig.requests().contains("SYST:FILTERING?\r\n"));
    }

    // The writes: filter count first, then network and baud rate with the
    // setting of the link in use last and not awaited.
    void writeHardwareSettings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("network"); // ip;mask;port written
        QTest::addColumn<QString>("message");
        // The first row writes the simulator's current network, so only the IP query goes out. The
        // HT row expects its own wording of the success message.
        QTest::newRow("same network") << "M310-NTC-V2" << "192.168.1.150;255.255.255.0;5000" << "设置成功,请断开连接重连。";
        QTest::newRow("new network") << "M310-RTD-V2" << "10.0.0.7;255.0.0.0;502" << "设置成功,请断开连接重连。";
        QTest::newRow("HT") << "M310-HT" << "10.0.0.7;255.0.0.0;502" << "设置成功，请断开从新连接。";
    }
    void writeHardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QString, network);
        QFETCH(QString, message);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        // The write that changes the link in use gets no answer: the driver must not wait for one.
        if (transport == "pty")
            rig.instrument->overrideReply("SYST:COMM:BAND ", "");
        else
            rig.instrument->overrideReply("SYST:NET:IP 1", "");
        // With the reply wait stretched, finishing within AtOnceMs proves the unanswered write was
        // not awaited.
        Timing::override(Timing::TextReplyWait, TestSupport::AvoidedWaitMs);
        const QStringList n = network.split(';');
        const bool filter = model != "M310-HT";
        // The simulator starts at this network (refusedHardwareSettings asserts the same value),
        // so only a different value triggers the SYST:NET:IP write.
        const bool changed = network != "192.168.1.150;255.255.255.0;5000";
        Collection *d = rig.driver.get();
        QString text;
        QElapsedTimer t;
        t.start();
        // No request carries the address 05, since none of the expected lines contains it.
        QVERIFY(rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("05", "19200", n[0], n[1], n[2], "12"), text); }));
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(text, message);
        QStringList expected;
        if (filter)
            expected << "SYST:FILTERING 12\r\n";
        const QStringList net = QStringList{"SYST:NET:IP?\r\n"} + (changed ? QStringList{"SYST:NET:IP " + network + "\r\n"}
                                                                          : QStringList{});
        // Over pty the baud write changes the link in use, so it comes after the network lines.
        // Over TCP the network write does, so baud comes first.
        if (transport == "pty")
            expected << net << "SYST:COMM:BAND 19200\r\n";
        else
            expected << "SYST:COMM:BAND 19200\r\n" << net;
        QCOMPARE(rig.requests(expected.size()), expected);
        // On HT the simulator's filter count stays at its starting 3.
        QCOMPARE(rig.instrument->filterCount(), QByteArray(filter ? "12" : "3"));
    }

    void refusedHardwareSettings_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("values"); // baud, ip, mask, port, filter
        QTest::addColumn<QByteArray>("refuse");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("message");
        const QStringList sound{"9600", "10.0.0.7", "255.0.0.0", "502", "4"};
        // A refused filter write stops the call after exactly that one request.
        QTest::newRow("filter refused") << "M310-NTC-V2" << sound << QByteArray("SYST:FILTERING") << 1 << "设置失败。";
        // An address with three parts or a hex part, port 0, and a baud or filter count outside
        // the factory lists are all refused before any request goes out.
        QTest::newRow("three-part address") << "M310-NTC-V2" << QStringList{"9600", "192.168.1", "255.0.0.0", "502", "4"}
                                            << QByteArray() << 0 << "设置失败。";
        QTest::newRow("hex address") << "M310-VS" << QStringList{"9600", "0x7f.0.0.1", "255.0.0.0", "502", "4"}
                                     << QByteArray() << 0 << "设置失败。";
        QTest::newRow("port 0") << "M310-VS" << QStringList{"9600", "10.0.0.7", "255.0.0.0", "0", "4"}
                                << QByteArray() << 0 << "设置失败。";
        QTest::newRow("baud not listed") << "M310-RTD-V2" << QStringList{"9601", "10.0.0.7", "255.0.0.0", "502", "4"}
                                         << QByteArray() << 0 << "设置失败。";
        QTest::newRow("filter not listed") << "M310-RTD-V2" << QStringList{"9600", "10.0.0.7", "255.0.0.0", "502", "16"}
                                           << QByteArray() << 0 << "设置失败。";
        // HT with an unanswered network query expects a message asking to check the link. A sent
        // value of -1 leaves the request count unchecked.
        QTest::newRow("HT network query unanswered") << "M310-HT" << sound << QByteArray("SYST:NET:IP?") << -1
                                                     << "设置失败，请检查设备连接。";
    }
    void refusedHardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QString, model);
        QFETCH(QStringList, values);
        QFETCH(QByteArray, refuse);
        QFETCH(int, sent);
        QFETCH(QString, message);
        Rig rig(model);
        QVERIFY(rig.open(transport));
        // A query is refused by not answering it, a setting by "ERR".
        if (!refuse.isEmpty())
            rig.instrument->overrideReply(refuse, refuse.endsWith('?') ? QByteArray() : QByteArray("ERR"));
        Collection *d = rig.driver.get();
        QString text;
        QVERIFY(!rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("01", values[0], values[1], values[2], values[3], values[4]), text); }));
        QCOMPARE(text, message);
        QTest::qWait(50);
        if (sent >= 0)
            QCOMPARE(rig.requests(sent).size(), sent);
        // No row may change the simulator's starting network.
        QCOMPARE(rig.instrument->network(), QByteArray("192.168.1.150;255.255.255.0;5000"));
    }
};

// The driver class reads pty or tcp from the global transport column, and the Rig opens that link
// for each of its tests.
DAQ_TEST_CLASS(TstM310TextFactory)
DAQ_TEST_CLASS(TstM310TextDriver)
#include "tst_m310textcollection.moc"
