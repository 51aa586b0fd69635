/*
 * Tests the Fluke159x protocol functions with Qt data-driven slots. Channels here are plain input
 * numbers from 1 to 14. The helpers build ITS90 and R(T) thermistor rows and the INP:PROB:PAR
 * lines that define the probe named "CH<n>". A configuration comes back in a
 * Fluke159x::Configuration holding the commands and the scan channel list, and a refused table
 * must leave both empty. Further slots cover probe naming and assignment, coefficient queries,
 * writes and replies, and reading parsing.
 */
#include "testregistry.h"

#include "flukerecords.h"
#include "instruments/fluke/protocol159x.h"

#include <QTest>

using namespace FlukeTest;

namespace {

// Returns the numbers from..to as text; for example, range(2, 4) gives "2", "3", "4".
QStringList range(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

ChannelRecord its90(const QString &no)
{
    return withCoefficients(channel(no, "铂电阻", "ITS90", "四线制"),
                            {"-1.2e-4", "3.5e-5", "0", "0", "25.5", "-2e-4", "1e-5"});
}

// The first coefficient can be overridden, either to inject bad text or to use "0" as the
// configuration rows do.
ChannelRecord thermistor(const QString &no, const QString &b0 = "1.5e-3")
{
    return withCoefficients(channel(no, "热敏电阻", "R(T)"), {b0, "2.5e-4", "0", "1e-7"});
}

// Emits one INP:PROB:PAR line per parameter text for probe "CH<n>". For example, probe(3, {"A8?"})
// gives INP:PROB:PAR "CH3",A8?\r\n.
QStringList probe(int n, const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts)
        out << QString("INP:PROB:PAR \"CH%1\",%2\r\n").arg(n).arg(t);
    return out;
}

} // namespace

class TstProtocol159X : public QObject
{
    Q_OBJECT

private slots:
    // A count of 1–4 gives inputs 1–4, and any other count gives inputs 2–14. The second check
    // ties the length of the largest list to maxChannelCount.
    void channelNumbers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0") << 0 << range(2, 14);
        QTest::newRow("-1") << -1 << range(2, 14);
        QTest::newRow("1") << 1 << range(1, 4);
        QTest::newRow("4") << 4 << range(1, 4);
        QTest::newRow("5") << 5 << range(2, 14);
        QTest::newRow("20") << 20 << range(2, 14);
    }
    void channelNumbers()
    {
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        QCOMPARE(Fluke159x::channelNumberList(count), expected);
        QCOMPARE(Fluke159x::channelNumberList(Fluke159x::maxChannelCount()).size(), Fluke159x::maxChannelCount());
    }

    // On success the message must be empty, unlike the 1586 test, which expects it to stay
    // untouched.
    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("empty row") << QList<ChannelRecord>{channel("2", "空", "")} << "2:类型错误！";
        QTest::newRow("function") << QList<ChannelRecord>{channel("2", "铂电阻", "R(T)")} << "2:功能错误！";
        QTest::newRow("wiring") << QList<ChannelRecord>{channel("2", "热敏电阻", "R(T)", "三线制")} << "2:接线线制错误！";
        QTest::newRow("unit") << QList<ChannelRecord>{channel("2", "电阻", "自动", "二线制", "V")} << "2:单位错误！";
        QTest::newRow("order") << QList<ChannelRecord>{its90("3"), its90("2")} << "通道号需要递增！";
        // Two different units are accepted here, and adding a third (K) is refused.
        ChannelRecord f = its90("3"), k = its90("4");
        f.unit = "℉";
        k.unit = "K";
        QTest::newRow("two units") << QList<ChannelRecord>{its90("2"), f} << "";
        QTest::newRow("three units") << QList<ChannelRecord>{its90("2"), f, k} << "单位不许超过2个！";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        QString message;
        QCOMPARE(Fluke159x::validateChannels(table, message), error.isEmpty());
        QCOMPARE(message, error);
    }

    // The CVD mask has nine entries with only 0–2 and 4 enabled, POLY enables seven, and "自动"
    // enables none. Two rows at slow give a 10 s minimum interval and at an unrecognised rate 4 s.
    // An empty table at fast gives 2 s.
    void listsAndTiming()
    {
        QCOMPARE(Fluke159x::channelFunctionList("电阻"), QStringList{"自动"});
        QCOMPARE(Fluke159x::wiringList("热敏电阻"), QStringList({"二线制", "四线制"}));
        QCOMPARE(Fluke159x::coefficientMask("CVD"), QList<bool>({true, true, true, false, true, false, false, false, false}));
        QCOMPARE(Fluke159x::coefficientMask("POLY").count(true), 7);
        QCOMPARE(Fluke159x::coefficientMask("自动").count(true), 0);
        QCOMPARE(Fluke159x::minScanInterval("慢速", {its90("2"), its90("3")}), 10.0);
        QCOMPARE(Fluke159x::minScanInterval("标准", {its90("2"), its90("3")}), 4.0);
        QCOMPARE(Fluke159x::minScanInterval("快速", {}), 2.0);
    }

    // Commands open with the sample aperture (1 for "快速", 5 for "慢速", 10 for an unrecognised
    // word), a display aperture of 2 and a ROUTE:SCAN over every row, including the empty one.
    // Numbers carry ten digits after the point: fixed notation for RTPW and R0, scientific
    // otherwise. A CALC<n>:TYPE TEMP line follows each temperature channel's probe lines, while
    // the "Ohm" thermistor is defined as TYPE,RES with no CALC line. Thermistors with "0" as the
    // first coefficient get no probe lines here.
    void configuration_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QList<int>>("scan");

        ChannelRecord ohm = thermistor("4");
        ohm.unit = "Ohm";
        ChannelRecord cvd = withCoefficients(channel("5", "铂电阻", "CVD"), {"3.9083e-3", "-5.775e-7", "0", "0", "100"});
        QTest::newRow("mixed table")
            << "快速" << QList<ChannelRecord>{thermistor("2", "0"), its90("3"), ohm, cvd, channel("6", "空", "")}
            << QStringList{"SENS:APER:SAMP 1\r\n", "SENS:APER[:DISP] 2\r\n", "ROUTE:SCAN (@2,3,4,5,6)\r\n"}
                   + probe(3, {"TYPE,PRT", "CONV,ITS_90", "NOM_CURR,1", "RTPW,25.5000000000", "A8,-1.2000000000e-04",
                               "B8,3.5000000000e-05", "C8,0.0000000000e+00", "D8,0.0000000000e+00",
                               "A4,-2.0000000000e-04", "B4,1.0000000000e-05"})
                   + QStringList{"CALC3:TYPE TEMP\r\n"} + probe(4, {"TYPE,RES", "NOM_CURR,0.01"})
                   + probe(5, {"TYPE,PRT", "CONV,CVD_ABC", "R0,100.0000000000", "A,3.9083000000e-03",
                               "B,-5.7750000000e-07", "C,0.0000000000e+00"})
                   + QStringList{"CALC5:TYPE TEMP\r\n"}
            << QList<int>{2, 3, 4, 5, 6};
        QTest::newRow("thermistor, unknown rate")
            << "标准" << QList<ChannelRecord>{thermistor("1")}
            << QStringList{"SENS:APER:SAMP 10\r\n", "SENS:APER[:DISP] 2\r\n", "ROUTE:SCAN (@1)\r\n"}
                   + probe(1, {"TYPE,THER", "CONV,R_POLY", "NOM_CURR,0.01", "B0,1.5000000000e-03",
                               "B1,2.5000000000e-04", "B2,0.0000000000e+00", "B3,1.0000000000e-07"})
                   + QStringList{"CALC1:TYPE TEMP\r\n"}
            << QList<int>{1};
        QList<ChannelRecord> five;
        for (int i = 2; i <= 6; ++i)
            five << thermistor(QString::number(i), "0");
        QTest::newRow("five channels from input 2")
            << "慢速" << five
            << QStringList{"SENS:APER:SAMP 5\r\n", "SENS:APER[:DISP] 2\r\n", "ROUTE:SCAN (@2,3,4,5,6)\r\n"}
            << QList<int>{2, 3, 4, 5, 6};
    }
    void configuration()
    {
        QFETCH(QString, rate);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QFETCH(QList<int>, scan);
        Fluke159x::Configuration c;
        QString problem;
        QVERIFY2(Fluke159x::configurationCommands(rate, table, c, problem), qPrintable(problem));
        QCOMPARE(c.commands, expected);
        QCOMPARE(c.scanChannels, scan);
    }

    // The refused tables are: an empty table, fourteen rows, five rows starting at input 1,
    // coefficient texts that are not numbers, a quote in the channel number and a PT385 row.
    void refusedConfigurations_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QList<ChannelRecord> five;
        for (int i = 1; i <= 5; ++i)
            five << thermistor(QString::number(i));
        QList<ChannelRecord> fourteen;
        for (int i = 1; i <= 14; ++i)
            fourteen << thermistor(QString::number(i));
        QTest::newRow("no channels") << QList<ChannelRecord>{};
        QTest::newRow("fourteen channels") << fourteen;
        QTest::newRow("input 1 with five channels") << five;
        QTest::newRow("command in coefficient") << QList<ChannelRecord>{thermistor("2", "1e-3\r\nINIT:CONT 1")};
        QTest::newRow("coefficient not a number") << QList<ChannelRecord>{thermistor("2", "abc")};
        ChannelRecord badB4 = its90("2");
        badB4.b4_c6 = "1;*RST";
        QTest::newRow("last ITS90 coefficient") << QList<ChannelRecord>{badB4};
        QTest::newRow("channel number") << QList<ChannelRecord>{thermistor("2\"")};
        QTest::newRow("PRT function") << QList<ChannelRecord>{withCoefficients(channel("2", "铂电阻", "PT385"), {"0", "0", "0", "0", "100"})};
    }
    void refusedConfigurations()
    {
        QFETCH(QList<ChannelRecord>, table);
        Fluke159x::Configuration c;
        QString problem;
        QVERIFY(!Fluke159x::configurationCommands("快速", table, c, problem));
        QVERIFY(c.commands.isEmpty());
        QVERIFY(c.scanChannels.isEmpty());
    }

    // A negative first argument leaves only the listed channels, while 1 is placed before them.
    void routeScan()
    {
        QCOMPARE(Fluke159x::routeScanCommand(-1, {2, 3}), QString("ROUTE:SCAN (@2,3)\r\n"));
        QCOMPARE(Fluke159x::routeScanCommand(1, {2, 3}), QString("ROUTE:SCAN (@1,2,3)\r\n"));
    }

    // Probe names come from quoted replies, and an empty name is refused. addProbeCommands emits
    // an ADD for each of CH1–CH14 not already present and ignores other names. assignProbeCommands
    // binds input n to CHn for all 14 inputs.
    void probeDefinitions()
    {
        QString name;
        QVERIFY(!Fluke159x::probeNameFromReply("\"\"", name));
        QVERIFY(Fluke159x::probeNameFromReply("\"CH3\"", name));
        QCOMPARE(name, QString("CH3"));

        QStringList all;
        for (int i = 1; i <= 14; ++i)
            all << QString("CH%1").arg(i);
        QVERIFY(Fluke159x::addProbeCommands(all + QStringList{"PT25"}).isEmpty());
        QCOMPARE(Fluke159x::addProbeCommands(all.mid(0, 13)), QStringList{"INP:PROB:ADD \"CH14\"\r\n"});
        QCOMPARE(Fluke159x::addProbeCommands({}).size(), 14);
        const QStringList assign = Fluke159x::assignProbeCommands();
        QCOMPARE(assign.size(), 14);
        QCOMPARE(assign.first(), QString("INP1:PROB:IDEN \"CH1\"\r\n"));
        QCOMPARE(assign.last(), QString("INP14:PROB:IDEN \"CH14\"\r\n"));
    }

    // ITS90 needs one query per coefficient, each filling a single field, with RTPW first.
    // Resistance succeeds with no queries or writes. A fixed thermistor curve cannot be queried,
    // and PT385 cannot be written.
    void coefficients()
    {
        QList<Fluke159x::CoefficientQuery> queries;
        QString problem;
        QVERIFY(Fluke159x::coefficientQueries(its90("3"), queries, problem));
        QStringList commands;
        QList<int> fields;
        for (const auto &q : queries)
            commands << q.command, fields << q.field;
        QCOMPARE(commands, probe(3, {"RTPW?", "A8?", "B8?", "C8?", "D8?", "A4?", "B4?"}));
        QCOMPARE(fields, QList<int>({4, 0, 1, 2, 3, 5, 6}));

        QVERIFY(!Fluke159x::coefficientQueries(channel("3", "热敏电阻", "10kΩ"), queries, problem));
        QVERIFY(Fluke159x::coefficientQueries(channel("3", "电阻", "自动"), queries, problem));
        QVERIFY(queries.isEmpty());

        QStringList writes;
        QVERIFY(Fluke159x::coefficientWriteCommands(thermistor("2"), writes, problem));
        QCOMPARE(writes, probe(2, {"B0,1.5000000000e-03", "B1,2.5000000000e-04", "B2,0.0000000000e+00",
                                   "B3,1.0000000000e-07"}));
        QVERIFY(!Fluke159x::coefficientWriteCommands(channel("2", "铂电阻", "PT385"), writes, problem));
        QVERIFY(Fluke159x::coefficientWriteCommands(channel("2", "电阻", "自动"), writes, problem));
        QVERIFY(writes.isEmpty());

        QString text;
        // The reply is trimmed and kept as text when it parses as a number; "ERR" is refused.
        QVERIFY(Fluke159x::coefficientFromReply(" 1.00000E+02", text));
        QCOMPARE(text, QString("1.00000E+02"));
        QVERIFY(!Fluke159x::coefficientFromReply("ERR", text));
    }

    void readings()
    {
        QString value;
        // The first comma field is the value, shortened here to 23.45678901. Empty and dashed
        // replies fail.
        QVERIFY(Fluke159x::readingFromReply("23.456789012,C,1", value));
        QCOMPARE(value, QString("23.45678901"));
        QVERIFY(!Fluke159x::readingFromReply("", value));
        QVERIFY(!Fluke159x::readingFromReply("-----,C", value));
        QCOMPARE(Fluke159x::fetchCommand(3), QString("FETCH? 3\r\n"));
    }
};

DAQ_TEST_CLASS(TstProtocol159X)
#include "tst_protocol159x.moc"
