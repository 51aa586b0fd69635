/*
 * Tests the M450 collection driver built by the factory against a simulated M450, once per
 * transport named in the global "transport" column. The anonymous namespace holds a scope that
 * sets the driver edition and restores it, M450Rig, record helpers and the expected configuration
 * transcript. M450Rig lists the scope as a base before Rig, so the edition is set before Rig is
 * built and restored only after Rig is gone. Each test opens the rig, runs driver calls through
 * rig.run and compares rig.requests() with exact command text. It also checks the simulator's
 * stored settings and the gaps between requests.
 */
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "m310textrecords.h"
#include "m310textrig.h"
#include "m450sim.h"
#include "instruments/factory.h"
#include "instruments/m310/m310timing.h"

#include <QElapsedTimer>

using namespace M310TextTest;

namespace {

// The edition the factory builds for while this lives.
struct DriverEditionScope {
    // The previous edition is saved before the new one is set, and the destructor restores it, so
    // nested scopes unwind in order.
    explicit DriverEditionScope(DriverEdition edition)
        : previous(driverEdition())
    {
        setDriverEdition(edition);
    }
    ~DriverEditionScope() { setDriverEdition(previous); }
    DriverEdition previous;
};

// "M450" from the factory, in the program's or the lite program's edition,
// against a simulated M450.
struct M450Rig : DriverEditionScope, Rig {
    // Base classes are constructed in declaration order, so the edition is already in force when
    // Rig is built.
    explicit M450Rig(DriverEdition edition = DriverEdition::Full)
        : DriverEditionScope(edition)
        , Rig(QStringLiteral("M450"), std::make_shared<M310Sim::M450Module>())
    {
    }
};

// Returns the first request that starts with the prefix, or -1 when none does.
// QStringList::indexOf would need the whole text to match.
int indexOf(const QStringList &requests, const QString &prefix)
{
    for (int i = 0; i < requests.size(); ++i)
        if (requests.at(i).startsWith(prefix))
            return i;
    return -1;
}

// The table is taken by value, so the caller's list is untouched. The temperature text is stored
// verbatim, even text that is not a number, which the unsendable-table test relies on.
QList<ChannelRecord> fixedColdJunction(QList<ChannelRecord> table, const QString &temperature)
{
    for (ChannelRecord &r : table) {
        r.compensation = QStringLiteral("固定冷端");
        r.coldJunction = temperature;
    }
    return table;
}

// Rows 101 and 104 use the helper's default type, 102 is type T, and 103 is Au-Pt read in mV. All
// four have a fixed cold junction at 25.
QList<ChannelRecord> fourThermocouples()
{
    return fixedColdJunction({thermocouple("101"), thermocouple("102", "T"), thermocouple("103", "Au-Pt", "mV"),
                              thermocouple("104")},
                             "25");
}

// The order of this transcript fixes the indexes used below: gain at 2 and offset at 3,
// cold-junction kind at 8 and temperature at 9, the four thermocouple types at 10 to 13, and
// channels on at 14. Row 103's mV unit gives it the 1 in TEMP:VOLT. Each channel's thermocouple
// type goes in its own command: 3 for the default type, 7 for T and 8 for Au-Pt.
const QStringList kFourThermocouples{
    "*RST\r\n",
    "RATE FAST\r\n",
    "CALC:SCAL:GAIN 1,1,1,1,(@1,2,3,4)\r\n",
    "CALC:SCAL:OFFS 0,0,0,0,(@1,2,3,4)\r\n",
    "TEMP:VOLT 0,0,1,0,(@1,2,3,4)\r\n",
    "TEMP:TYPE 2,2,2,2,(@1,2,3,4)\r\n",
    "TEMP:RTD:TYPE 0,0,0,0,(@1,2,3,4)\r\n",
    "WIRE 2,2,2,2,(@1,2,3,4)\r\n",
    "TEMP:TC:COLDTYPE 1,1,1,1,(@1,2,3,4)\r\n",
    "TEMP:TC:COLD 25,25,25,25,(@1,2,3,4)\r\n",
    "TEMP:TC:TYPE 3,(@1)\r\n",
    "TEMP:TC:TYPE 7,(@2)\r\n",
    "TEMP:TC:TYPE 8,(@3)\r\n",
    "TEMP:TC:TYPE 3,(@4)\r\n",
    "ROUT:CHAN:STAT 1,1,1,1,(@1,2,3,4)\r\n",
};

// The order A, B, C, D, R0, A4, B4 matches the coefficients column below.
QStringList coefficientTexts(const ChannelRecord &r)
{
    return {r.a_c0, r.b_c1, r.c_c2, r.d_c3, r.r0_c4, r.a4_c5, r.b4_c6};
}

} // namespace

// The M450 through the factory against the simulated instrument, over a pty
// and over loopback TCP; in the lite program's edition each channel gets its
// own sensor type before its coefficients, and gain and offset go out one
// channel at a time.
class TstM450Driver : public TransportTest::TestClass
{
    Q_OBJECT

private slots:
    void openIdentityClockClose()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig;
        QVERIFY(rig.open(transport));
        // Opening alone locks the keys, and close sends SYST:KLOC 0 to unlock them.
        QVERIFY(rig.instrument->keysLocked());
        Collection *d = rig.driver.get();
        QString serial;
        QVERIFY(rig.run([&] { return d->readSerialNumber(serial); }));
        QCOMPARE(serial, QStringLiteral("M450,SN45020240501,V1.3"));
        const QDateTime now(QDate(2024, 3, 5), QTime(8, 9, 10));
        QVERIFY(rig.run([=] { return d->syncTime(now); }));
        QCOMPARE(rig.instrument->clock(), now);
        QVERIFY(rig.run([=] { return d->close(); }));
        QCOMPARE(rig.requests(4), (QStringList{"*IDN?\r\n", "SYST:DATE 2024,03,05,08,09,10\r\n", "SYST:KLOC 0\r\n"}));
        QVERIFY(!rig.instrument->keysLocked());
    }

    // Four thermocouples with a fixed cold junction: the transcript byte for
    // byte, with the pauses between gain and offset, between the cold-junction
    // kind and its temperature, and after switching the channels on.
    void configureTranscript()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        QElapsedTimer t;
        t.start();
        // Timing is measured around the whole call so that the three pauses can be checked as
        // waits that add up.
        QVERIFY(rig.run([=] { return d->configureChannels("快速", fourThermocouples()); }));
        const qint64 took = t.elapsed();
        QCOMPARE(rig.requests(), kFourThermocouples);
        const qint64 gainPause = Timing::ms(Timing::M310TextGainOffsetPause);
        const qint64 coldPause = Timing::ms(Timing::M450ColdJunctionPause);
        // The indexes refer to kFourThermocouples: 2 to 3 is gain to offset, and 8 to 9 is
        // cold-junction kind to temperature. The 1 ms allowance covers timer rounding.
        QVERIFY(rig.instrument->msBetween(2, 3) >= gainPause - 1);
        QVERIFY(rig.instrument->msBetween(8, 9) >= coldPause - 1);
        // took must cover all three pauses, so the pauses are waited one after another and do not
        // overlap.
        QVERIFY(took >= gainPause + coldPause + Timing::ms(Timing::M310TextChannelsOnPause));
        // The instrument holds each channel's thermocouple and cold junction.
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(rig.instrument->setting("TEMP:TYPE", n), QByteArray("2"));
            QCOMPARE(rig.instrument->setting("TEMP:TC:COLDTYPE", n), QByteArray("1"));
            QCOMPARE(rig.instrument->setting("TEMP:TC:COLD", n), QByteArray("25"));
        }
        // Channel 3 holds the Au-Pt code 8 and the volt flag set from its mV unit.
        QCOMPARE(rig.instrument->setting("TEMP:TC:TYPE", 3), QByteArray("8"));
        QCOMPARE(rig.instrument->setting("TEMP:VOLT", 3), QByteArray("1"));
        QCOMPARE(rig.instrument->enabledChannels(), (QList<int>{1, 2, 3, 4}));
    }

    // The first refused or unanswered command ends the configuration; nothing
    // after it goes out, and the table is kept from the reset on.
    void failedStepEndsTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("sent");
        // sent counts every request up to and including the one that failed, by transcript index:
        // kind at 8 gives 9, temperature at 9 gives 10, the first type at 10 gives 11, and
        // channels on at 14 gives 15. "TEMP:TC:COLD " ends with a blank so the override does not
        // also catch COLDTYPE. "SET OK " with a trailing blank counts as a refusal.
        QTest::newRow("cold-junction kind refused") << QByteArray("TEMP:TC:COLDTYPE") << QByteArray("ERR") << 9;
        QTest::newRow("cold-junction temperature silent") << QByteArray("TEMP:TC:COLD ") << QByteArray() << 10;
        QTest::newRow("thermocouple type refused") << QByteArray("TEMP:TC:TYPE") << QByteArray("ERR") << 11;
        QTest::newRow("channels on refused") << QByteArray("ROUT:CHAN:STAT") << QByteArray("SET OK ") << 15;
    }
    void failedStepEndsTheConfiguration()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, reply);
        QFETCH(int, sent);
        M450Rig rig;
        QVERIFY(rig.open(transport));
        rig.instrument->overrideReply(prefix, reply);
        Collection *d = rig.driver.get();
        QVERIFY(!rig.run([=] { return d->configureChannels("快速", fourThermocouples()); }));
        QCOMPARE(rig.requests(), kFourThermocouples.mid(0, sent));
        // Reading four fields still succeeds after the failure, which shows the driver kept the
        // four-row table.
        rig.instrument->setReadingLine("1,2,3,4");
        QStringList values;
        QVERIFY(rig.run([&] { return d->readChannelData(values); }));
        QCOMPARE(values.size(), 4);
    }

    // A table that cannot be sent as it stands goes out not at all; an empty
    // table is still answered with the reset.
    void unsendableAndEmptyTables_data()
    {
        // The edition travels as an int in the data column and is converted back when the rig is
        // built.
        QTest::addColumn<int>("edition");
        QTest::newRow("program") << int(DriverEdition::Full);
        QTest::newRow("lite program") << int(DriverEdition::Lite);
    }
    void unsendableAndEmptyTables()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(int, edition);
        M450Rig rig{DriverEdition(edition)};
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        // A cold-junction temperature holding list punctuation and a line end makes the whole
        // configuration refused before anything goes out.
        const QList<ChannelRecord> coldJunction = fixedColdJunction({thermocouple("101")}, "25,(@1)\r\n*RST");
        QVERIFY(!rig.run([=] { return d->configureChannels("快速", coldJunction); }));
        // A gain of 0 or a channel that is no number (or none): its coefficients neither.
        for (const ChannelRecord &row :
             {withScale(platinum("101"), 0, 0), thermocouple("101),(@2"), thermistor(""), empty("")}) {
            QVERIFY(!rig.run([=] { return d->configureChannels("快速", {row}); }));
            QVERIFY(!rig.run([=] { return d->writeCoefficients(row); }));
        }
        // The wait gives any late request time to reach the simulator before the log is checked as
        // empty.
        QTest::qWait(50);
        QCOMPARE(rig.requests(), QStringList{});
        // An empty table returns false, yet it still sends the reset.
        QVERIFY(!rig.run([=] { return d->configureChannels("快速", {}); }));
        QCOMPARE(rig.requests(1), QStringList{"*RST\r\n"});
    }

    // Readings are handed on without unit scaling; a field that is no number
    // stays text; a reply of the wrong length fails as a whole.
    void readings_data()
    {
        // Unlike convertReadings with scaling on, V and Pa values pass through here unchanged.
        // "1e2" becomes 100.000000. Three fields against four configured rows fail the whole
        // reading.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("V and Pa unscaled") << QByteArray("1.5,2.5,23.456,1e2") << true
                                           << QStringList{"1.500000", "2.500000", "23.456000", "100.000000"};
        QTest::newRow("empty and overrange") << QByteArray("23.5,24.1,,OVER") << true
                                             << QStringList{"23.500000", "24.100000", "", "OVER"};
        QTest::newRow("three fields") << QByteArray("23.5,24.1,25") << false << QStringList{};
    }
    void readings()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QFETCH(QStringList, values);
        M450Rig rig;
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        rig.instrument->setReadingLine(line);
        QStringList got;
        QVERIFY(!rig.run([&] { return d->readChannelData(got); })); // no table yet
        const QList<ChannelRecord> table{thermocouple("101", "K", "V"), thermocouple("102", "K", "Pa"),
                                         platinum("103"), thermistor("104")};
        QVERIFY(rig.run([=] { return d->configureChannels("慢速", table); }));
        // Clearing the log here leaves only the reading queries to check at the end.
        rig.sim.clearRequests();
        QCOMPARE(rig.run([&] { return d->readChannelData(got); }), ok);
        QCOMPARE(got, values);
        // The online run: trigger every device, then fetch.
        QVERIFY(rig.run([=] { return d->triggerRead(); }));
        QCOMPARE(rig.run([&] { return d->fetchChannelData(got); }), ok);
        QCOMPARE(got, values);
        // One query is sent for readChannelData and one for the trigger-and-fetch pair.
        QCOMPARE(rig.requests(2), (QStringList{"DATA:OFFS?\r\n", "DATA:OFFS?\r\n"}));
    }

    // Writing or reading one channel's coefficients first tells the
    // instrument the channel's sensor type; what is written reads back.
    void coefficientsGoWithTheirType_data()
    {
        // "@N" stands for the instrument channel and is replaced in each test run. A write sends
        // the type command, then coefficients, gain and offset. A read sends the same type
        // command, then the queries. Coefficients come back in read-back format. Fields the type
        // has no coefficient for come back as "0", never as the 9s the record held before. The
        // edition changes the thermistor codes: R(T) is 0 and T(R) is 4 in the full program, but 2
        // and 1 in the lite one.
        QTest::addColumn<int>("edition");
        QTest::addColumn<ChannelRecord>("channel");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("read");
        QTest::addColumn<QStringList>("coefficients"); // A B C D R0 A4 B4 as read back
        const QStringList scale{"CALC:SCAL:GAIN 1.00125,(@N)\r\n", "CALC:SCAL:OFFS -0.0125,(@N)\r\n"};
        const QStringList scaleQueries{"CALC:SCAL:GAIN?(@N)\r\n", "CALC:SCAL:OFFS?(@N)\r\n"};
        const QStringList zeros{"0", "0", "0", "0", "0", "0", "0"};
        QTest::newRow("thermistor R(T), A 0")
            << int(DriverEdition::Full)
            << withCoefficients(thermistor("102", "R(T)"), {"0", "0.00023391", "0", "8.7e-8"})
            << QStringList{"TEMP:NTC:TYPE 0,(@N)\r\n", "TEMP:NTC:COEF 0.00000000,0.00023391,0.00000000,8.7e-08,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:NTC:TYPE 0,(@N)\r\n", "TEMP:NTC:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.000000000000", "0.000233910000", "0.000000000000", "0.000000087000", "0", "0", "0"};
        QTest::newRow("thermistor T(R)")
            << int(DriverEdition::Full) << withCoefficients(thermistor("101", "T(R)"), {"0.0011303"})
            << QStringList{"TEMP:NTC:TYPE 4,(@N)\r\n", "TEMP:NTC:COEF 0.00113030,0.00000000,0.00000000,0.00000000,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:NTC:TYPE 4,(@N)\r\n", "TEMP:NTC:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.001130300000", "0.000000000000", "0.000000000000", "0.000000000000", "0", "0", "0"};
        // The RTD command takes R0 first, so 100.0215 leads as 100.02150000. D is not among the
        // six values sent, so it reads back as "0".
        QTest::newRow("platinum CVD")
            << int(DriverEdition::Full)
            << withCoefficients(platinum("104", "CVD"), {"0.0039083", "-5.775e-7", "-4.183e-12", "0", "100.0215"})
            << QStringList{"TEMP:RTD:TYPE 1,(@N)\r\n",
                           "TEMP:RTD:COEF 100.02150000,0.00390830,-5.775e-07,-4.183e-12,0.00000000,0.00000000,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:RTD:TYPE 1,(@N)\r\n", "TEMP:RTD:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "100.021500000000", "0.000000000000",
                           "0.000000000000"};
        QTest::newRow("thermocouple Au-Pt") << int(DriverEdition::Full) << thermocouple("103", "Au-Pt")
                                            << QStringList{"TEMP:TC:TYPE 8,(@N)\r\n"} + scale
                                            << QStringList{"TEMP:TC:TYPE 8,(@N)\r\n"} + scaleQueries << zeros;
        // In the full program an empty row writes nothing and reads only gain and offset, and the
        // gain reads 1 because it was never set.
        QTest::newRow("空") << int(DriverEdition::Full) << empty("103") << QStringList{} << scaleQueries << zeros;
        // The lite program: its thermistor codes, the thermocouple type for "空".
        QTest::newRow("lite, thermistor R(T)")
            << int(DriverEdition::Lite)
            << withCoefficients(thermistor("102", "R(T)"), {"0.0011303", "0.00023391", "0", "8.7e-8"})
            << QStringList{"TEMP:NTC:TYPE 2,(@N)\r\n",
                           "TEMP:NTC:COEF 0.00113030,0.00023391,0.00000000,8.7e-08,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:NTC:TYPE 2,(@N)\r\n", "TEMP:NTC:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.001130300000", "0.000233910000", "0.000000000000", "0.000000087000", "0", "0", "0"};
        QTest::newRow("lite, thermistor T(R)")
            << int(DriverEdition::Lite)
            << withCoefficients(thermistor("101", "T(R)"), {"0.001"})
            << QStringList{"TEMP:NTC:TYPE 1,(@N)\r\n",
                           "TEMP:NTC:COEF 0.00100000,0.00000000,0.00000000,0.00000000,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:NTC:TYPE 1,(@N)\r\n", "TEMP:NTC:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.001000000000", "0.000000000000", "0.000000000000", "0.000000000000", "0", "0", "0"};
        QTest::newRow("lite, thermistor Other")
            << int(DriverEdition::Lite)
            << thermistor("104", "Other")
            << QStringList{"TEMP:NTC:TYPE 0,(@N)\r\n",
                           "TEMP:NTC:COEF 0.00000000,0.00000000,0.00000000,0.00000000,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:NTC:TYPE 0,(@N)\r\n", "TEMP:NTC:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.000000000000", "0.000000000000", "0.000000000000", "0.000000000000", "0", "0", "0"};
        // A4 and B4 are sent in the last two places: 1e-5 as 0.00001000 and 2e-6 as 0.00000200.
        QTest::newRow("lite, platinum ITS90")
            << int(DriverEdition::Lite)
            << withCoefficients(platinum("103", "ITS90"), {"0.0039083", "-5.775e-7", "0", "0", "100.0215", "1e-5", "2e-6"})
            << QStringList{"TEMP:RTD:TYPE 2,(@N)\r\n",
                           "TEMP:RTD:COEF 100.02150000,0.00390830,-5.775e-07,0.00000000,0.00001000,0.00000200,(@N)\r\n"}
                   + scale
            << QStringList{"TEMP:RTD:TYPE 2,(@N)\r\n", "TEMP:RTD:COEF?(@N)\r\n"} + scaleQueries
            << QStringList{"0.003908300000", "-0.000000577500", "0.000000000000", "0", "100.021500000000",
                           "0.000010000000", "0.000002000000"};
        QTest::newRow("lite, thermocouple Au-Pt") << int(DriverEdition::Lite) << thermocouple("103", "Au-Pt")
                                                  << QStringList{"TEMP:TC:TYPE 8,(@N)\r\n"} + scale
                                                  << QStringList{"TEMP:TC:TYPE 8,(@N)\r\n"} + scaleQueries << zeros;
        // In the lite program an empty row gets thermocouple type 0 and no gain or offset.
        QTest::newRow("lite, 空") << int(DriverEdition::Lite) << empty("104")
                                 << QStringList{"TEMP:TC:TYPE 0,(@N)\r\n"}
                                 << QStringList{"TEMP:TC:TYPE 0,(@N)\r\n"} + scaleQueries << zeros;
    }
    void coefficientsGoWithTheirType()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(int, edition);
        QFETCH(ChannelRecord, channel);
        QFETCH(QStringList, written);
        QFETCH(QStringList, read);
        QFETCH(QStringList, coefficients);
        // The channel text less 100 gives the instrument number, so "102" gives 2.
        const QString n = QString::number(channel.channelNo.toInt() - 100);
        written.replaceInStrings("@N", "@" + n);
        M450Rig rig{DriverEdition(edition)};
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        const ChannelRecord record = withScale(channel, 1.00125f, -0.0125f);
        QVERIFY(rig.run([=] { return d->writeCoefficients(record); }));
        // The wait lets every request reach the simulator before the log is compared.
        QTest::qWait(20);
        QCOMPARE(rig.requests(written.size()), written);
        // Gain and offset a pause apart.
        const int gain = indexOf(written, "CALC:SCAL:GAIN");
        // Rows that write no gain skip the pause check.
        if (gain >= 0)
            QVERIFY(rig.instrument->msBetween(gain, gain + 1) >= Timing::ms(Timing::M310TextGainOffsetPause) - 1);
        rig.sim.clearRequests();
        // back is preloaded with 9s, gain 3 and offset 4, so every field the read fills visibly
        // changes.
        ChannelRecord back = withScale(withCoefficients(channel, {"9", "9", "9", "9", "9", "9", "9"}), 3, 4);
        QVERIFY(rig.run([&] { return d->readCoefficients(back); }));
        // replaceInStrings edits read in place and returns it, so the expected list is filled in
        // before the comparison.
        QCOMPARE(rig.requests(read.size()), read.replaceInStrings("@N", "@" + n));
        QCOMPARE(coefficientTexts(back), coefficients);
        QCOMPARE(back.channelNo, channel.channelNo);
        if (channel.type == QStringLiteral("空")) {
            QCOMPARE(back.gain, 1.0f); // what the instrument reports for a gain never set
        } else {
            QCOMPARE(back.gain, 1.00125f);
            QCOMPARE(back.offset, -0.0125f);
        }
    }

    // A refused type command: nothing else is written, the record read stays.
    void refusedTypeCommand()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig;
        QVERIFY(rig.open(transport));
        rig.instrument->overrideReply("TEMP:TC:TYPE", "ERR");
        Collection *d = rig.driver.get();
        const ChannelRecord tc = thermocouple("101");
        // The refused type stops the write after its first request, and the read likewise. The
        // record passed to the read comes back unchanged.
        QVERIFY(!rig.run([=] { return d->writeCoefficients(tc); }));
        ChannelRecord back = tc;
        QVERIFY(!rig.run([&] { return d->readCoefficients(back); }));
        QCOMPARE(back, tc);
        QCOMPARE(rig.requests(2), (QStringList{"TEMP:TC:TYPE 3,(@1)\r\n", "TEMP:TC:TYPE 3,(@1)\r\n"}));
    }

    // The hardware settings with the filter count, the setting of the link in
    // use written last and not awaited.
    void hardwareSettings()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig;
        // The network and filter count are set in the simulator before opening, so the read must
        // report these values and not defaults.
        rig.instrument->setNetwork("10.1.2.3;255.255.0.0;6000");
        rig.instrument->setFilterCount("7");
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        HardwareParams p;
        QVERIFY(rig.run([&] { return d->readHardwareParams(p); }));
        QCOMPARE((QStringList{p.serialNumber, p.address, p.baudRate, p.ip, p.mask, p.port, p.filterCount}),
                 (QStringList{"M450,SN45020240501,V1.3", "01", "9600", "10.1.2.3", "255.255.0.0", "6000", "7"}));
        rig.sim.clearRequests();
        QString message;
        QVERIFY(rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("01", "4800", "10.1.2.9", "255.255.0.0", "6000", "11"), message); }));
        QCOMPARE(message, QStringLiteral("设置成功,请断开连接重连。"));
        const QStringList network{"SYST:NET:IP?\r\n", "SYST:NET:IP 10.1.2.9;255.255.0.0;6000\r\n"};
        QStringList expected{"SYST:FILTERING 11\r\n"};
        // The setting of the link in use goes last: over a pty the baud rate follows the network
        // commands, and over TCP the network follows the baud rate. The filter count always goes
        // first.
        if (transport == QLatin1String("pty"))
            expected << network << "SYST:COMM:BAND 4800\r\n";
        else
            expected << "SYST:COMM:BAND 4800\r\n" << network;
        QCOMPARE(rig.requests(expected.size()), expected);
        // The last write is not awaited by the driver, so the check retries until the simulator
        // has applied the new network.
        QTRY_COMPARE(rig.instrument->network(), QByteArray("10.1.2.9;255.255.0.0;6000"));
        QCOMPARE(rig.instrument->filterCount(), QByteArray("11"));

        // A value outside the lists goes out not at all.
        rig.sim.clearRequests();
        // 4801 is not a listed baud rate, so the whole write is refused before any request is
        // sent.
        QVERIFY(!rig.run([&] { return d->writeHardwareParams(TestParams::toWrite("01", "4801", "10.1.2.9", "255.255.0.0", "6000", "11"), message); }));
        QCOMPARE(message, QStringLiteral("设置失败。"));
        QTest::qWait(50);
        QCOMPARE(rig.requests(), QStringList{});
    }

    // --- the lite program's M450 (the coefficient transcripts are rows above) ---

    // A gain not set: neither gain nor offset goes out, and the type and
    // coefficients decide.
    void liteGainNotSetSkipsBoth()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig(DriverEdition::Lite);
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        const ChannelRecord record = withScale(withCoefficients(thermistor("102", "R(T)"), {"0.001"}),
                                               ChannelRecord::GainNotSet, 5);
        QVERIFY(rig.run([=] { return d->writeCoefficients(record); }));
        QTest::qWait(50);
        QCOMPARE(rig.requests(2), (QStringList{"TEMP:NTC:TYPE 2,(@2)\r\n",
                                              "TEMP:NTC:COEF 0.00100000,0.00000000,0.00000000,0.00000000,(@2)\r\n"}));
    }

    // Any reply other than exactly "SET OK" ends the write there.
    void liteRefusalEndsTheWrite_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("sent");
        // sent is the 1-based position of the overridden step among type, coefficients, gain and
        // offset. A trailing blank, lower case or no reply at all ends the write at that step.
        QTest::newRow("type refused") << QByteArray("TEMP:NTC:TYPE") << QByteArray("ERR") << 1;
        QTest::newRow("coefficients, trailing blank") << QByteArray("TEMP:NTC:COEF") << QByteArray("SET OK ") << 2;
        QTest::newRow("gain, lower case") << QByteArray("CALC:SCAL:GAIN") << QByteArray("set ok") << 3;
        QTest::newRow("offset unanswered") << QByteArray("CALC:SCAL:OFFS") << QByteArray() << 4;
    }
    void liteRefusalEndsTheWrite()
    {
        QFETCH_GLOBAL(QString, transport);
        QFETCH(QByteArray, prefix);
        QFETCH(QByteArray, reply);
        QFETCH(int, sent);
        M450Rig rig(DriverEdition::Lite);
        QVERIFY(rig.open(transport));
        rig.instrument->overrideReply(prefix, reply);
        Collection *d = rig.driver.get();
        const ChannelRecord record = withScale(thermistor("102", "R(T)"), 2, 1);
        QVERIFY(!rig.run([=] { return d->writeCoefficients(record); }));
        QTest::qWait(50);
        // Exactly sent requests must have gone out, none after the refused one.
        QCOMPARE(rig.requests(sent).size(), sent);
    }

    // The configuration through the link: each row's own curve, a platinum
    // resistance with R0 0 without coefficients, and the instrument holds them.
    void liteConfiguration()
    {
        QFETCH_GLOBAL(QString, transport);
        M450Rig rig(DriverEdition::Lite);
        QVERIFY(rig.open(transport));
        Collection *d = rig.driver.get();
        const QList<ChannelRecord> table{platinum("101", "ITS90"), thermistor("102", "T(R)"),
                                         thermocouple("103", "Au-Pt")};
        QVERIFY(rig.run([=] { return d->configureChannels("中速", table); }));
        const QStringList sent = rig.requests();
        // After the wiring command (4 wires for the platinum row, 2 for the others), each row gets
        // its own curve command. The RTD gets ITS90 code 2, the thermistor T(R) code 1 and the
        // thermocouple Au-Pt code 8, followed by channels on.
        QCOMPARE(sent.mid(sent.indexOf("WIRE 4,2,2,(@1,2,3)\r\n") + 1),
                 (QStringList{"TEMP:RTD:TYPE 2,(@1)\r\n", "TEMP:NTC:TYPE 1,(@2)\r\n", "TEMP:TC:TYPE 8,(@3)\r\n",
                              "ROUT:CHAN:STAT 1,1,1,(@1,2,3)\r\n"}));
        // No RTD type list covering the whole table is sent.
        QCOMPARE(indexOf(sent, "TEMP:RTD:TYPE 2,0,"), -1); // no table-wide curve
        QCOMPARE(rig.instrument->setting("TEMP:NTC:TYPE", 2), QByteArray("1"));
        QCOMPARE(rig.instrument->enabledChannels(), (QList<int>{1, 2, 3}));
    }
};

DAQ_TEST_CLASS(TstM450Driver)
#include "tst_m450collection.moc"
