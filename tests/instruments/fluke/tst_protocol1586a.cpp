/*
 * Drives the Fluke1586 protocol functions through Qt data-driven tests. Each `_data` slot builds
 * rows of ChannelRecord tables, made by the FlukeTest helpers, together with the expected outcome.
 * The matching slot fetches the row, calls one protocol function and compares the result. Channel
 * numbers are module*100+input, so 101 is input 1 of module 1, and each per-channel configuration
 * command ends with the address "(@nnn)\r\n". Tests that expect refusal prefill their output lists
 * so they can prove a failure leaves them empty.
 */
#include "testregistry.h"

#include "flukerecords.h"
#include "instruments/fluke/protocol1586a.h"

#include <QTest>
#include <cmath>

using namespace FlukeTest;

namespace {

// Builds channel numbers as text, from module*100+from to module*100+to. For example, numbers(2,
// 1, 3) gives "201", "202", "203". If from is greater than to, the list is empty.
QStringList numbers(int module, int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(module * 100 + i);
    return out;
}

// Builds a two-wire K thermocouple row. The unit defaults to the Celsius sign and is passed
// through, so rows can try other units, as the unknown-unit row does with "K".
ChannelRecord thermocouple(const QString &no, const QString &unit = QStringLiteral("℃"))
{
    return channel(no, QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("二线制"), unit);
}

// Builds a four-wire ITS90 row in Fahrenheit with seven coefficient texts in field order 0..6. In
// the expected commands, fields 0–3 form the HIGH set, field 4 (25.5) is RTPW and fields 5–6 form
// the LOW set.
ChannelRecord its90(const QString &no)
{
    return withCoefficients(channel(no, QStringLiteral("铂电阻"), QStringLiteral("ITS90"), QStringLiteral("四线制"),
                                    QStringLiteral("℉")),
                            {"-1.2e-4", "3.5e-5", "0", "0", "25.5", "-2e-4", "1e-5"});
}

// Builds a DC-voltage row whose range text is kept as given, so the "10V" and "100mV" rows can
// check the numeric range that ends up in the command.
ChannelRecord voltage(const QString &no, const QString &range = QStringLiteral("自动"))
{
    return channel(no, QStringLiteral("直流电压"), range, QStringLiteral("二线制"), QStringLiteral("V"));
}

// Builds an autoranging two-wire resistance row in ohms, used as the third distinct unit in the
// three-units row.
ChannelRecord resistance(const QString &no)
{
    return channel(no, QStringLiteral("电阻"), QStringLiteral("自动"), QStringLiteral("二线制"), QStringLiteral("Ω"));
}

// Appends the same address tail to every command text. Each text already ends with a comma, so
// each result reads "…,(@nnn)\r\n".
QStringList suffixed(const QString &suffix, const QStringList &commands)
{
    QStringList out;
    for (const QString &c : commands)
        out << c + suffix;
    return out;
}

} // namespace

class TstProtocol1586A : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a table with whether validateChannels accepts it and the exact message it
    // must write. Input 121 accepts only voltage types, and input 111 is the partner that a
    // four-wire platinum thermometer on 101 takes.
    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("error");

        // These are the same probe twice, differing only in wiring. The four-wire version makes
        // 111 unavailable, while the two-wire version leaves it free for a second two-wire probe.
        const ChannelRecord prt4 = channel("101", "铂电阻", "PT385", "四线制");
        const ChannelRecord prt2 = channel("101", "铂电阻", "PT385", "二线制");
        QTest::newRow("empty table") << QList<ChannelRecord>{} << false << "通道未设置！";
        QTest::newRow("empty row") << QList<ChannelRecord>{channel("101", "空", "")} << false << "101:类型错误！";
        QTest::newRow("thermocouple on voltage input")
            << QList<ChannelRecord>{thermocouple("121")} << false << "121:类型错误！";
        QTest::newRow("voltage on voltage input") << QList<ChannelRecord>{voltage("121")} << true << "";
        QTest::newRow("frequency has no function")
            << QList<ChannelRecord>{channel("101", "频率", "", "二线制", "V")} << false << "101:量程错误！";
        QTest::newRow("current has no wiring")
            << QList<ChannelRecord>{channel("101", "直流电流", "1mA", "二线制", "V")} << false << "101:接线线制错误！";
        QTest::newRow("unknown unit") << QList<ChannelRecord>{thermocouple("101", "K")} << false << "101:单位错误！";
        // The message names the occupied input (111) rather than using the row-number prefix that
        // field errors carry.
        QTest::newRow("partner taken") << QList<ChannelRecord>{prt4, thermocouple("111")} << false << "111被占用！";
        QTest::newRow("two-wire pair")
            << QList<ChannelRecord>{prt2, channel("111", "铂电阻", "PT385", "二线制")} << true << "";
        // Input 111 refuses three-wire wiring, and the message names the wiring it refused.
        QTest::newRow("upper input three-wire")
            << QList<ChannelRecord>{channel("111", "铂电阻", "PT385", "三线制")} << false << "111不能被设置为:三线制";
        // Channel numbers must strictly increase, so a falling pair and a repeated number give the
        // same message.
        QTest::newRow("falling numbers") << QList<ChannelRecord>{thermocouple("102"), thermocouple("101")} << false
                                         << "通道号需要递增！";
        QTest::newRow("repeated number") << QList<ChannelRecord>{thermocouple("101"), thermocouple("101")} << false
                                         << "通道号需要递增！";
        // A table may use at most two distinct units. ℃, V and Ω together fail, while ℃ with V
        // passes in the last row. Two different temperature units fail with their own message even
        // though that is only two units.
        QTest::newRow("three units")
            << QList<ChannelRecord>{thermocouple("101"), voltage("102"), resistance("103")} << false
            << "通道单位不许超过2个！";
        QTest::newRow("two temperature units")
            << QList<ChannelRecord>{thermocouple("101"), thermocouple("102", "℉")} << false << "不能同时设置两个温度单位！";
        QTest::newRow("temperature and volts") << QList<ChannelRecord>{thermocouple("101"), voltage("102")} << true << "";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(bool, valid);
        QFETCH(QString, error);
        // Seeding the message lets the slot prove that an accepted table leaves it untouched,
        // while a refused table overwrites it with the expected text.
        QString message = "untouched";
        QCOMPARE(Fluke1586::validateChannels(table, message), valid);
        QCOMPARE(message, valid ? QString("untouched") : error);
    }

    // Counts of 0, below 0 or above 44 fall back to the full list. Otherwise the expected list
    // fills module 1 first up to 10 numbers. For example, 11 gives 101–110 plus 201, 30 gives
    // 101–120 plus 201–210, and 42 gives 101–122 plus 201–220.
    void channelNumbers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("expected");
        // The full list holds 44 numbers: inputs 1–22 on module 1, then inputs 1–22 on module 2.
        const QStringList all = numbers(1, 1, 22) + numbers(2, 1, 22);
        QTest::newRow("0") << 0 << all;
        QTest::newRow("45") << 45 << all;
        QTest::newRow("-3") << -3 << all;
        QTest::newRow("5") << 5 << numbers(1, 1, 5);
        QTest::newRow("10") << 10 << numbers(1, 1, 10);
        QTest::newRow("11") << 11 << numbers(1, 1, 10) + numbers(2, 1, 1);
        QTest::newRow("15") << 15 << numbers(1, 1, 10) + numbers(2, 1, 5);
        QTest::newRow("30") << 30 << numbers(1, 1, 20) + numbers(2, 1, 10);
        QTest::newRow("42") << 42 << numbers(1, 1, 22) + numbers(2, 1, 20);
        QTest::newRow("44") << 44 << all;
    }
    void channelNumbers()
    {
        QFETCH(int, count);
        QFETCH(QStringList, expected);
        QCOMPARE(Fluke1586::channelNumberList(count), expected);
    }

    void channelCountMatchesNumberList()
    {
        // A table of the largest size gets a number for every row.
        const int max = Fluke1586::maxChannelCount();
        QCOMPARE(Fluke1586::channelNumberList(max).size(), max);
    }

    // Input 121 offers only the two voltage types, while input 1 offers the full type list.
    // Frequency has no function choices and AC current has no wiring choices. The coefficient
    // masks have nine entries: K enables only entries 7 and 8, CVD enables 0–2, 4, 7 and 8, and
    // POLY enables all nine.
    void optionLists()
    {
        QCOMPARE(Fluke1586::channelTypeList(121), QStringList({"直流电压", "交流电压"}));
        QCOMPARE(Fluke1586::channelTypeList(1), Fluke1586::channelTypes());
        QVERIFY(Fluke1586::channelFunctionList("频率").isEmpty());
        QVERIFY(Fluke1586::wiringList("交流电流").isEmpty());
        QCOMPARE(Fluke1586::coefficientMask("CVD"),
                 QList<bool>({true, true, true, false, true, false, false, true, true}));
        QCOMPARE(Fluke1586::coefficientMask("K"),
                 QList<bool>({false, false, false, false, false, false, false, true, true}));
        QCOMPARE(Fluke1586::coefficientMask("POLY").count(true), 9);
    }

    // The expected minimum interval grows with the row count, empty rows included. Three rows at
    // medium rate give 3.0 s, three rows at an unrecognised rate word give 0.3 s, and 44 rows at
    // slow give 176.0 s. An empty table at slow still gives 2.0 s.
    void minScanInterval_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("records");
        QTest::addColumn<double>("seconds");
        QTest::newRow("medium, three") << "中速" << 3 << 3.0;
        QTest::newRow("unknown word, three") << "标准" << 3 << 0.3;
        QTest::newRow("slow, 44") << "慢速" << 44 << 176.0;
        QTest::newRow("no records") << "慢速" << 0 << 2.0;
    }
    void minScanInterval()
    {
        QFETCH(QString, rate);
        QFETCH(int, records);
        QFETCH(double, seconds);
        QList<ChannelRecord> table;
        // The first row is an unused ("空") channel and the rest are thermocouples from 102 on, so
        // the count mixes rows in use and unused.
        for (int i = 0; i < records; ++i)
            table << (i == 0 ? channel("101", "空", "") : thermocouple(QString::number(101 + i)));
        // The result is compared within 1e-9 rather than exactly because it is a double derived
        // from the rate and the row count.
        QVERIFY(qAbs(Fluke1586::minScanInterval(rate, table) - seconds) < 1e-9);
    }

    // Each row gives a rate word, a table and the full command list configurationCommands must
    // produce. The list opens with "*RST" and a RATE line, where "快速" maps to FAST, "中速" to MED,
    // and an unrecognised word leaves the argument empty. A UNIT:TEMP line comes before each
    // channel whose unit is a temperature unit. Each channel block then starts with ROUT:CHAN:STAT
    // ON.
    void configuration_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");
        const QStringList head{"*RST\r\n", "RATE FAST\r\n"};
        const QString at101 = "(@101)\r\n";

        // This is the basic K thermocouple with an internal reference junction. Its untouched gain
        // of 1 and offset of 0 still produce a full scaling block.
        QTest::newRow("thermocouple example")
            << "快速" << QList<ChannelRecord>{thermocouple("101")}
            << head + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed(at101, {"ROUT:CHAN:STAT ON,", "TEMP:TC:TYPE K,", "TEMP:TC:RJUN:TYPE INT,",
                                      "CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"});

        // Gain 1.5 and offset -0.25 are written with only the digits they need. Coefficient texts
        // are reformatted as numbers, so "-1.2e-4" is sent as -0.00012 and "3.5e-5" as 3.5e-05.
        ChannelRecord prt = its90("102");
        prt.gain = 1.5f;
        prt.offset = -0.25f;
        QTest::newRow("four-wire ITS90")
            << "中速" << QList<ChannelRecord>{prt}
            << QStringList{"*RST\r\n", "RATE MED\r\n", "UNIT:TEMP F\r\n"}
                   + suffixed("(@102)\r\n", {"ROUT:CHAN:STAT ON,", "TEMP:FRTD:TYPE SPRT,", "TEMP:FRTD:SPRT:RTPW 25.5,",
                                             "TEMP:FRTD:SPRT:COEF:HIGH -0.00012,3.5e-05,0,0,",
                                             "TEMP:FRTD:SPRT:COEF:LOW -0.0002,1e-05,", "CALC:SCAL:STAT ON,",
                                             "CALC:SCAL:GAIN 1.5,", "CALC:SCAL:OFFS -0.25,"});

        // A fixed cold junction switches RJUN:TYPE from INT to FIX and adds the junction
        // temperature as a separate command right after it.
        ChannelRecord fixed = thermocouple("101");
        fixed.compensation = "固定冷端";
        fixed.coldJunction = "25";
        QTest::newRow("fixed cold junction")
            << "快速" << QList<ChannelRecord>{fixed}
            << head + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed(at101, {"ROUT:CHAN:STAT ON,", "TEMP:TC:TYPE K,", "TEMP:TC:RJUN:TYPE FIX,",
                                      "TEMP:TC:RJUN 25,", "CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 1,",
                                      "CALC:SCAL:OFFS 0,"});

        // Channel 001 keeps the thermocouple type but gets no RJUN lines at all.
        QTest::newRow("front input has no reference junction")
            << "快速" << QList<ChannelRecord>{thermocouple("001")}
            << head + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@001)\r\n", {"ROUT:CHAN:STAT ON,", "TEMP:TC:TYPE K,", "CALC:SCAL:STAT ON,",
                                             "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"});

        // With the gain not set, no CALC:SCAL lines follow. The "10V" range text is sent as the
        // number 10.
        ChannelRecord plain = voltage("103", "10V");
        plain.gain = ChannelRecord::GainNotSet;
        QTest::newRow("unknown rate")
            << "标准" << QList<ChannelRecord>{plain}
            << QStringList{"*RST\r\n", "RATE \r\n"} + suffixed("(@103)\r\n", {"ROUT:CHAN:STAT ON,", "VOLT:RANG 10,"});

        // The offset of 5 is dropped as well, because an unset gain removes the whole scaling
        // block, offset included.
        ChannelRecord unset = voltage("103", "10V");
        unset.gain = ChannelRecord::GainNotSet;
        unset.offset = 5;
        QTest::newRow("gain not set")
            << "快速" << QList<ChannelRecord>{unset}
            << head + suffixed("(@103)\r\n", {"ROUT:CHAN:STAT ON,", "VOLT:RANG 10,"});

        // The gain is printed to six significant digits, so 0.000123456789 becomes 0.000123457.
        // The "100mV" range becomes 0.1.
        ChannelRecord small = voltage("103", "100mV");
        small.gain = 0.000123456789f;
        small.offset = 1e-07f;
        QTest::newRow("gain with six digits")
            << "快速" << QList<ChannelRecord>{small}
            << head + suffixed("(@103)\r\n", {"ROUT:CHAN:STAT ON,", "VOLT:RANG 0.1,", "CALC:SCAL:STAT ON,",
                                              "CALC:SCAL:GAIN 0.000123457,", "CALC:SCAL:OFFS 1e-07,"});

        // Raw resistance of resistance thermometers (the calibration run's
        // unit "Ohm"): measured as a resistance, autoranging, with the scaling
        // the run sets, never with the sensor's curve or coefficients.
        ChannelRecord rawPrt = its90("102");
        // The four-wire ITS90 row in ohms expects FRES autoranging. The two-wire thermistor and
        // PT385 rows below get RES instead.
        rawPrt.unit = "Ohm";
        ChannelRecord rawThermistor = withCoefficients(channel("103", "热敏电阻", "R(T)", "二线制", "Ohm"),
                                                       {"1.1", "2.2", "3.3", "4.4"});
        // This row sets r0_c4 to 100 with an explicit gain of 1 and offset of 0. Its output still
        // matches the other ohm rows and carries no R0 command.
        ChannelRecord rawPt100 = channel("104", "铂电阻", "PT385", "二线制", "Ohm");
        rawPt100.r0_c4 = "100";
        rawPt100.gain = 1.0f;
        rawPt100.offset = 0.0f;
        // Only the thermocouple gets a UNIT:TEMP line. The three ohm rows carry scaling but no
        // sensor type or coefficient commands.
        QTest::newRow("resistance thermometers in ohms")
            << "快速" << QList<ChannelRecord>{thermocouple("101"), rawPrt, rawThermistor, rawPt100}
            << head + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed(at101, {"ROUT:CHAN:STAT ON,", "TEMP:TC:TYPE K,", "TEMP:TC:RJUN:TYPE INT,",
                                      "CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"})
                   + suffixed("(@102)\r\n", {"ROUT:CHAN:STAT ON,", "FRES:RANG:AUTO ON,", "CALC:SCAL:STAT ON,",
                                             "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"})
                   + suffixed("(@103)\r\n", {"ROUT:CHAN:STAT ON,", "RES:RANG:AUTO ON,", "CALC:SCAL:STAT ON,",
                                             "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"})
                   + suffixed("(@104)\r\n", {"ROUT:CHAN:STAT ON,", "RES:RANG:AUTO ON,", "CALC:SCAL:STAT ON,",
                                             "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"});

        // There is one row per type, all with the gain unset, so only type-specific commands
        // appear. "1kΩ" on a four-wire resistance row is sent as FRES 1e+03, and "自动" on current
        // gives CURR:RANG:AUTO ON. The "1mA" text on a voltage row yields no range line. CVD sends
        // R0 and only the first three coefficients, and the S thermocouple sends its four
        // coefficients after its type.
        QList<ChannelRecord> mixed{
            withCoefficients(channel("101", "热电偶", "S"), {"1", "2.5", "-3", "4e-9"}),
            withCoefficients(channel("102", "热敏电阻", "R(T)", "四线制"), {"1.1", "2.2", "3.3", "4.4"}),
            withCoefficients(channel("103", "铂电阻", "CVD", "三线制"), {"0.0039083", "-5.775e-07", "0", "0", "100"}),
            channel("104", "铂电阻", "PT100", "二线制"),
            channel("105", "电阻", "1kΩ", "四线制", "℃"),
            channel("106", "直流电流", "自动", "", "℃"),
            channel("107", "直流电压", "1mA", "二线制", "℃"),
            channel("108", "频率", "", "", "℃"),
        };
        // Setting GainNotSet on every row keeps the CALC:SCAL block out of each expected channel
        // block.
        for (ChannelRecord &c : mixed)
            c.gain = ChannelRecord::GainNotSet;
        QTest::newRow("every type")
            << "快速" << mixed
            << head + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed(at101, {"ROUT:CHAN:STAT ON,", "TEMP:TC:TYPE S,", "TEMP:TC:S:COEF 1,2.5,-3,4e-09,",
                                      "TEMP:TC:RJUN:TYPE INT,"})
                   + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@102)\r\n", {"ROUT:CHAN:STAT ON,", "TEMP:FTH:TYPE RPOL,",
                                             "TEMP:FTH:RPOL:COEF 1.1,2.2,3.3,4.4,"})
                   + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@103)\r\n", {"ROUT:CHAN:STAT ON,", "TEMP:TRTD:TYPE ABC,", "TEMP:TRTD:ABC:RZER 100,",
                                             "TEMP:TRTD:ABC:COEF 0.0039083,-5.775e-07,0,"})
                   + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@104)\r\n", {"ROUT:CHAN:STAT ON,", "TEMP:RTD:TYPE ,"})
                   + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@105)\r\n", {"ROUT:CHAN:STAT ON,", "FRES:RANG 1e+03,"})
                   + QStringList{"UNIT:TEMP C\r\n"}
                   + suffixed("(@106)\r\n", {"ROUT:CHAN:STAT ON,", "CURR:RANG:AUTO ON,"})
                   + QStringList{"UNIT:TEMP C\r\n"} + suffixed("(@107)\r\n", {"ROUT:CHAN:STAT ON,"})
                   + QStringList{"UNIT:TEMP C\r\n"} + suffixed("(@108)\r\n", {"ROUT:CHAN:STAT ON,", "CONF:FREQ "});
    }
    void configuration()
    {
        QFETCH(QString, rate);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QStringList commands;
        QString problem;
        // The problem text goes into the failure output, so a refused row shows why it was
        // refused.
        QVERIFY2(Fluke1586::configurationCommands(rate, table, commands, problem), qPrintable(problem));
        QCOMPARE(commands, expected);
    }

    // A table that switches on no channel would leave the scanner measuring
    // nothing (it then never answers "READ?"): refused before "*RST".
    void tableWithoutChannelInUse_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::newRow("no rows") << QList<ChannelRecord>{};
        QTest::newRow("only empty rows") << QList<ChannelRecord>{channel("101", "空", ""), channel("102", "空", "")};
    }
    void tableWithoutChannelInUse()
    {
        QFETCH(QList<ChannelRecord>, table);
        // The list is prefilled to show that a refusal clears the output rather than leaving old
        // commands in place.
        QStringList commands{"left over"};
        QString problem;
        QVERIFY(!Fluke1586::configurationCommands("慢速", table, commands, problem));
        QVERIFY(commands.isEmpty());
        QVERIFY(!problem.isEmpty());
    }

    // A stored text never becomes part of a command: what does not parse as a
    // number refuses the whole table before anything is sent.
    void refusedTexts_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        // Each case starts from a fresh record and breaks one field. The cases cover command
        // separators, line ends, empty or malformed numbers, an infinity, a channel number with
        // extra characters or a fourth digit, a non-numeric gain and a three-wire resistance
        // thermometer in ohms.
        ChannelRecord c = its90("102");
        c.r0_c4 = "25.5;*RST";
        QTest::newRow("command after coefficient") << c;
        c = its90("102");
        c.a4_c5 = "1\r\nRATE FAST";
        QTest::newRow("line end in coefficient") << c;
        c = its90("102");
        c.b_c1 = "";
        QTest::newRow("empty coefficient") << c;
        c = its90("102");
        c.d_c3 = "1.2.3";
        QTest::newRow("two points") << c;
        c = its90("102");
        c.b4_c6 = "inf";
        QTest::newRow("infinite") << c;
        c = thermocouple("101");
        c.compensation = "固定冷端";
        c.coldJunction = "25,(@102);*RST";
        QTest::newRow("cold junction") << c;
        c = thermocouple("101;*RST");
        QTest::newRow("channel number") << c;
        c = thermocouple("1011");
        QTest::newRow("four-digit channel") << c;
        c = channel("101", "热电偶", "K,(@102);*RST");
        QTest::newRow("thermocouple letter") << c;
        c = thermocouple("101");
        c.gain = std::nanf("");
        QTest::newRow("gain not a number") << c;
        c = channel("103", "铂电阻", "PT385", "三线制", "Ohm");
        QTest::newRow("three-wire resistance in ohms") << c;
    }
    void refusedTexts()
    {
        QFETCH(ChannelRecord, record);
        QStringList commands{"stale"};
        QString problem;
        // A valid front-input thermocouple comes first, so the refusal must come from the record
        // under test and not from an empty table.
        QVERIFY(!Fluke1586::configurationCommands("快速", {thermocouple("001"), record}, commands, problem));
        QVERIFY(commands.isEmpty());
        QVERIFY(!problem.isEmpty());
    }

    // A K thermocouple's mask enables only entries 7 and 8, so junk text in the leading
    // coefficient fields does not stop configuration.
    void unusedCoefficientsAreNotChecked()
    {
        ChannelRecord k = withCoefficients(thermocouple("101"), {"garbage", "", ";"});
        QStringList commands;
        QString problem;
        QVERIFY(Fluke1586::configurationCommands("快速", {k}, commands, problem));
    }

    // The interval is reduced to whole seconds by rounding down, so 2.9 gives 2 and 0.5 gives 0. A
    // value a hair below the next whole second counts as that second (3.0 − 1e-12 gives 3), and a
    // tiny excess over a whole number stays put (2.0f + 1e-12 gives 2). Negative input, NaN and
    // 1e12 give -1.
    void scanInterval_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("whole");
        QTest::newRow("half second") << 0.5 << 0;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("2.9") << 2.9 << 2;
        QTest::newRow("exact") << 2.0 << 2;
        QTest::newRow("float round trip") << double(2.0f) + 1e-12 << 2;
        QTest::newRow("a hair below a whole second") << 3.0 - 1e-12 << 3;
        QTest::newRow("hour") << 3600.0 << 3600;
        QTest::newRow("negative") << -1.0 << -1;
        QTest::newRow("not a number") << double(std::nan("")) << -1;
        QTest::newRow("too large") << 1e12 << -1;
    }
    void scanInterval()
    {
        QFETCH(double, seconds);
        QFETCH(int, whole);
        QCOMPARE(Fluke1586::scanIntervalSeconds(seconds), whole);
        QStringList commands;
        // scanIntervalCommands succeeds exactly when the whole-second value is not -1. It then
        // emits the timer source, the interval, a trigger count of 0 and a data clear, in that
        // order.
        QCOMPARE(Fluke1586::scanIntervalCommands(seconds, 0, commands), whole >= 0);
        if (whole >= 0)
            QCOMPARE(commands, QStringList({"TRIG:SOUR TIM\r\n", QString("TRIG:TIM %1\r\n").arg(whole),
                                            "TRIG:COUN 0\r\n", "DATA:CLE\r\n"}));
    }

    // Each expected query carries its command and the coefficient fields its reply fills, in reply
    // order. A fixed thermistor curve has nothing to query and is refused, while a thermocouple
    // succeeds with no queries.
    void coefficientQueries_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<QVector<int>>>("fields");
        QTest::newRow("thermistor R(T)") << channel("105", "热敏电阻", "R(T)", "四线制") << true
                                         << QStringList{"TEMP:FTH:RPOL:COEF?(@105)\r\n"}
                                         << QList<QVector<int>>{{0, 1, 2, 3}};
        QTest::newRow("thermistor fixed curve") << channel("105", "热敏电阻", "10kΩ") << false << QStringList{}
                                                << QList<QVector<int>>{};
        QTest::newRow("PT385") << channel("106", "铂电阻", "PT385", "三线制") << true
                               << QStringList{"TEMP:TRTD:A385:RZER?(@106)\r\n"} << QList<QVector<int>>{{4}};
        // CVD needs two queries: R0 fills field 4, then the coefficient reply fills fields 0–2.
        QTest::newRow("CVD") << channel("106", "铂电阻", "CVD") << true
                             << QStringList{"TEMP:RTD:ABC:RZER?(@106)\r\n", "TEMP:RTD:ABC:COEF?(@106)\r\n"}
                             << QList<QVector<int>>{{4}, {0, 1, 2}};
        QTest::newRow("ITS90") << its90("107") << true
                               << QStringList{"TEMP:FRTD:SPRT:RTPW?(@107)\r\n", "TEMP:FRTD:SPRT:COEF:HIGH?(@107)\r\n",
                                              "TEMP:FRTD:SPRT:COEF:LOW?(@107)\r\n"}
                               << QList<QVector<int>>{{4}, {0, 1, 2, 3}, {5, 6}};
        QTest::newRow("thermocouple") << thermocouple("101") << true << QStringList{} << QList<QVector<int>>{};
    }
    void coefficientQueries()
    {
        QFETCH(ChannelRecord, record);
        QFETCH(bool, ok);
        QFETCH(QStringList, commands);
        QFETCH(QList<QVector<int>>, fields);
        QList<Fluke1586::CoefficientQuery> queries;
        QString problem;
        QCOMPARE(Fluke1586::coefficientQueries(record, queries, problem), ok);
        QStringList gotCommands;
        QList<QVector<int>> gotFields;
        for (const auto &q : queries)
            gotCommands << q.command, gotFields << q.fields;
        QCOMPARE(gotCommands, commands);
        QCOMPARE(gotFields, fields);
    }

    // resetCoefficients sets a_c0 to "0" and the gain to 1 before any reply is applied. A reply is
    // split on commas, and each part is trimmed and must parse as a number. The part count must
    // match the field list. Parts are stored as text, so "+4.0E+00" keeps its form.
    void coefficientReplies()
    {
        ChannelRecord c = its90("107");
        Fluke1586::resetCoefficients(c);
        QCOMPARE(c.a_c0, QString("0"));
        QCOMPARE(c.gain, 1.0f);
        QVERIFY(Fluke1586::applyCoefficientReply(" -1.5E-04,2,3,+4.0E+00", {0, 1, 2, 3}, c));
        QCOMPARE(c.a_c0, QString("-1.5E-04"));
        QCOMPARE(c.d_c3, QString("+4.0E+00"));
        // Wrong part count or a part that is no number: the record stays as it was.
        QVERIFY(!Fluke1586::applyCoefficientReply("9,9,9", {0, 1, 2, 3}, c));
        // Two parts for a single field fail on the count alone.
        QVERIFY(!Fluke1586::applyCoefficientReply("9,9", {5}, c));
        QVERIFY(!Fluke1586::applyCoefficientReply("9,x,9,9", {0, 1, 2, 3}, c));
        QCOMPARE(c.a_c0, QString("-1.5E-04"));
        QCOMPARE(c.a4_c5, QString("0"));
    }

    // Every value the coefficient dialog offers for a function is sent: the
    // probe coefficients, a thermocouple's polynomial after its type, then the
    // scaling unless the gain is not set.
    void coefficientWrites_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("ok");
        // This is the scaling block for gain 1 and offset 0, which a record from channel() gets
        // unchanged, as the first row shows.
        const QStringList scaling{"CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 1,", "CALC:SCAL:OFFS 0,"};
        // Both lambdas take the record by value and return the altered copy, so row expressions
        // can wrap the other builders.
        auto notSet = [](ChannelRecord c) {
            c.gain = ChannelRecord::GainNotSet;
            return c;
        };
        auto scaled = [](ChannelRecord c, float gain, float offset) {
            c.gain = gain;
            c.offset = offset;
            return c;
        };
        QTest::newRow("fixed thermistor curve: scaling only")
            << channel("105", "热敏电阻", "5kΩ") << suffixed("(@105)\r\n", scaling) << true;
        QTest::newRow("gain not set: nothing") << notSet(channel("105", "热敏电阻", "5kΩ")) << QStringList() << true;
        QTest::newRow("thermocouple K: scaling")
            << scaled(thermocouple("101"), 2.5f, -0.125f)
            << suffixed("(@101)\r\n", {"CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 2.5,", "CALC:SCAL:OFFS -0.125,"}) << true;
        QTest::newRow("gain with more digits than sent")
            << scaled(thermocouple("101"), 0.000123456789f, 1e-7f)
            << suffixed("(@101)\r\n", {"CALC:SCAL:STAT ON,", "CALC:SCAL:GAIN 0.000123457,", "CALC:SCAL:OFFS 1e-07,"})
            << true;
        QTest::newRow("thermocouple S: type, polynomial, scaling")
            << withCoefficients(channel("103", "热电偶", "S"), {"1", "2.5", "-3", "4e-9"})
            << suffixed("(@103)\r\n", QStringList{"TEMP:TC:TYPE S,", "TEMP:TC:S:COEF 1,2.5,-3,4e-09,"} + scaling)
            << true;
        QTest::newRow("thermocouple POLY, gain not set")
            << notSet(withCoefficients(channel("104", "热电偶", "POLY"), {"1", "2", "3", "4", "5", "6", "7"}))
            << suffixed("(@104)\r\n", {"TEMP:TC:TYPE POLY,", "TEMP:TC:POLY:COEF 1,2,3,4,5,6,7,"}) << true;
        QTest::newRow("ITS-90") << notSet(its90("102"))
                                << suffixed("(@102)\r\n", {"TEMP:FRTD:TYPE SPRT,", "TEMP:FRTD:SPRT:RTPW 25.5,",
                                                            "TEMP:FRTD:SPRT:COEF:HIGH -0.00012,3.5e-05,0,0,",
                                                            "TEMP:FRTD:SPRT:COEF:LOW -0.0002,1e-05,"})
                                << true;
        QTest::newRow("R(T) with scaling")
            << withCoefficients(channel("105", "热敏电阻", "R(T)", "四线制"), {"1.1", "2.2", "3.3", "4.4"})
            << suffixed("(@105)\r\n", QStringList{"TEMP:FTH:RPOL:COEF 1.1,2.2,3.3,4.4,"} + scaling) << true;
        // Every failing row expects an empty list, so a bad coefficient or scaling value leaves no
        // partial commands behind.
        QTest::newRow("coefficient no number")
            << withCoefficients(channel("105", "热敏电阻", "R(T)"), {"1", "2", "3", "4;*RST"}) << QStringList() << false;
        QTest::newRow("thermocouple polynomial no number")
            << withCoefficients(channel("103", "热电偶", "R"), {"1", "x"}) << QStringList() << false;
        QTest::newRow("gain not a number") << scaled(thermocouple("101"), qQNaN(), 0) << QStringList() << false;
        // A gain of 0 would zero every reading of the channel.
        QTest::newRow("gain 0") << scaled(thermocouple("101"), 0, 0) << QStringList() << false;
        // Gain 0 is refused even when valid coefficients come first, and those coefficient lines
        // are not kept either.
        QTest::newRow("gain 0 after coefficients")
            << scaled(withCoefficients(channel("105", "热敏电阻", "R(T)"), {"1", "2", "3", "4"}), 0, 1) << QStringList()
            << false;
        QTest::newRow("offset infinite") << scaled(thermocouple("101"), 1, qInf()) << QStringList() << false;
    }
    void coefficientWrites()
    {
        QFETCH(ChannelRecord, record);
        QFETCH(QStringList, expected);
        QFETCH(bool, ok);
        // The list is prefilled to show that it is reset on both paths. The problem text must be
        // empty exactly when the call succeeds.
        QStringList commands{"stale"};
        QString problem;
        QCOMPARE(Fluke1586::coefficientWriteCommands(record, commands, problem), ok);
        QCOMPARE(commands, expected);
        QCOMPARE(problem.isEmpty(), ok);
    }

    void readings()
    {
        // Readings are split on commas with empty fields kept, so a missing value keeps its
        // position in the list.
        QCOMPARE(Fluke1586::splitReadings("23.1,,24.5"), QStringList({"23.1", "", "24.5"}));
        QCOMPARE(Fluke1586::splitReadings("+2.31E+01"), QStringList({"+2.31E+01"}));
    }
};

DAQ_TEST_CLASS(TstProtocol1586A)
#include "tst_protocol1586a.moc"
