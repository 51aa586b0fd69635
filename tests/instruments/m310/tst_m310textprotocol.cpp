/*
 * Checks the pure text functions of the M310 text dialect in namespace T, with no link or
 * instrument involved. It covers reply acknowledgement, number parsing, the three number formats
 * and the command strings that carry them. It also covers channel-number mapping, per-channel
 * setting commands, network and list-bound settings, scale commands and reading conversion. Most
 * slots are Qt data-driven pairs: each X_data slot declares columns and rows, and QTest runs X
 * once per row, with QFETCH pulling that row's values. Several rows pass text that holds a line
 * end followed by a further command, and each of these expects a refusal with nothing built.
 */
#include "testregistry.h"

#include "instruments/m310/m310textprotocol.h"
#include "m310textrecords.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace M310TextTest;
namespace T = M310Text;

// The text dialect without a link: number formats, command texts and replies.
class TstM310TextProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Only the exact text counts as an acknowledgement, so the check neither trims blanks nor
    // folds case: "SET OK " and "set ok" are both refused, as is an empty reply.
    void acknowledgement_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exact") << "SET OK" << true;
        QTest::newRow("trailing blank") << "SET OK " << false;
        QTest::newRow("lower case") << "set ok" << false;
        QTest::newRow("other") << "ERR" << false;
        QTest::newRow("empty") << "" << false;
    }
    void acknowledgement()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QCOMPARE(T::isAcknowledgement(reply), accepted);
    }

    // parseNumber accepts surrounding blanks, a leading plus and a leading dot. It refuses NaN,
    // infinity, a value too large for a double (1e999), hex, a comma decimal and anything after
    // the number. The value column of a refused row is 0 because numberOrZero is checked against
    // it too.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "23.5" << true << 23.5;
        QTest::newRow("signed exponent") << "-5.8e-07" << true << -5.8e-07;
        QTest::newRow("plus and blanks") << " +2.3456E+01 " << true << 23.456;
        QTest::newRow("leading dot") << ".5" << true << 0.5;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("overrange text") << "OVER" << false << 0.0;
        QTest::newRow("nan") << "NaN" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("too large") << "1e999" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        QTest::newRow("with line end") << "1.5\r\n*RST" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        // v starts at -1 so that an accepted parse which wrote nothing would show. It is only
        // compared for accepted rows, since what a refused parse leaves in it is not pinned.
        double v = -1.0;
        QCOMPARE(T::parseNumber(text, &v), isNumber);
        if (isNumber)
            QCOMPARE(v, value);
        // numberOrZero folds every refusal into 0.0, so "OVER" gives the same 0 as a real zero.
        // Code that must tell the two apart has to use parseNumber.
        QCOMPARE(T::numberOrZero(text), isNumber ? value : 0.0);
    }

    // Coefficients use fixed notation with 8 decimals when that keeps the value's first 6
    // significant digits, and otherwise general notation with 6 digits. 3.9083e-3 fits as
    // 0.00390830. 1.23456789e-4 would lose its sixth digit at 8 decimals, so it is written
    // 0.000123457. -5.775e-7 would keep only two digits, so it gets an exponent. Read-backs follow
    // the same rule with 12 decimals, so -5.8e-07 stays fixed there but -4.183e-12 does not.
    void formats_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Probe coefficients: 8 decimals where they hold 6 significant digits.
        QTest::newRow("coef 0.001") << "coefficient" << 0.001 << "0.00100000";
        QTest::newRow("coef zero") << "coefficient" << 0.0 << "0.00000000";
        QTest::newRow("coef R0") << "coefficient" << 100.0 << "100.00000000";
        QTest::newRow("coef CVD A") << "coefficient" << 3.9083e-3 << "0.00390830";
        QTest::newRow("coef CVD B") << "coefficient" << -5.775e-7 << "-5.775e-07";
        QTest::newRow("coef CVD C") << "coefficient" << -4.183e-12 << "-4.183e-12";
        QTest::newRow("coef SH C") << "coefficient" << 8.7e-8 << "8.7e-08";
        QTest::newRow("coef below 1e-3") << "coefficient" << 1.23456789e-4 << "0.000123457";
        QTest::newRow("coef short") << "coefficient" << 2e-5 << "0.00002000";
        QTest::newRow("coef long") << "coefficient" << 1.23456789 << "1.23456789";
        // Gain and offset: general notation, 6 significant digits.
        QTest::newRow("gain one") << "scale" << 1.0 << "1";
        QTest::newRow("offset zero") << "scale" << 0.0 << "0";
        QTest::newRow("gain long") << "scale" << 1.23456789 << "1.23457";
        QTest::newRow("offset small") << "scale" << -2.5e-5 << "-2.5e-05";
        // Read-backs: 12 decimals where they hold 6 significant digits.
        QTest::newRow("back R0") << "readBack" << 100.0 << "100.000000000000";
        QTest::newRow("back A") << "readBack" << 0.0039 << "0.003900000000";
        QTest::newRow("back instrument B") << "readBack" << -5.8e-07 << "-0.000000580000";
        QTest::newRow("back CVD C") << "readBack" << -4.183e-12 << "-4.183e-12";
        QTest::newRow("back zero") << "readBack" << 0.0 << "0.000000000000";
    }
    void formats()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, text);
        // Any kind other than the two named here falls through to formatReadBack.
        if (kind == "coefficient")
            QCOMPARE(T::formatCoefficient(value), text);
        else if (kind == "scale")
            QCOMPARE(T::formatScale(value), text);
        else
            QCOMPARE(T::formatReadBack(value), text);
    }

    // Any coefficient survives the wire and the read-back with 6 significant digits.
    void coefficientRoundTrip_data()
    {
        QTest::addColumn<double>("value");
        // The values straddle both branches of formatCoefficient. 9.99999e-4 sits just under 1e-3
        // with six significant digits, 1.1e-10 and -4.183e-12 need an exponent, and -123456.789
        // and 2.5e5 have six digits before the point.
        for (double v : {100.0, 3.9083e-3, -5.775e-7, -4.183e-12, 1.0e-3, 9.99999e-4, 1.1e-10, -123456.789, 2.5e5})
            QTest::newRow(qPrintable(QString::number(v, 'g', 10))) << v;
    }
    void coefficientRoundTrip()
    {
        QFETCH(double, value);
        double sent = 0.0, back = 0.0;
        QVERIFY(T::parseNumber(T::formatCoefficient(value), &sent));
        QVERIFY(T::parseNumber(T::formatReadBack(sent), &back));
        // The tolerance is relative: 5e-6 of the value is about half a unit in the sixth
        // significant digit. The sent text may round, but it must not lose more than that. The
        // coefficient text is printed as the failure message.
        QVERIFY2(std::fabs(sent - value) <= std::fabs(value) * 5e-6, qPrintable(T::formatCoefficient(value)));
        // The read-back format must reproduce the parsed sent value, so reading a coefficient back
        // never drifts from what was written.
        QCOMPARE(back, sent);
    }

    // Accepted texts map to the number less 100, so "101" gives 1 and "169" gives 69. A reference
    // "001", "100", a leading blank, a sign, an empty text and a text with anything after the
    // number are all refused. -1 marks a refused row.
    void channels_data()
    {
        QTest::addColumn<QString>("channelNo");
        QTest::addColumn<int>("instrument");
        QTest::newRow("101") << "101" << 1;
        QTest::newRow("169") << "169" << 69;
        QTest::newRow("reference") << "001" << -1;
        QTest::newRow("100") << "100" << -1;
        QTest::newRow("blank") << " 101" << -1;
        QTest::newRow("injected") << "101)\r\n*RST" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("sign") << "+101" << -1;
    }
    void channels()
    {
        QFETCH(QString, channelNo);
        QFETCH(int, instrument);
        int n = 0;
        QCOMPARE(T::instrumentChannel(channelNo, &n), instrument > 0);
        if (instrument > 0)
            QCOMPARE(n, instrument);
        QList<ChannelRecord> rows;
        QString problem;
        // toInstrumentRows fails as a whole. Even though the first row "102" is valid, a bad
        // second row makes it return false and leave rows empty, so no partial table exists. On
        // success each channel number is rewritten in instrument numbering.
        QCOMPARE(T::toInstrumentRows({channel("102", "热敏电阻", "R(T)"), channel(channelNo, "热敏电阻", "R(T)")}, rows, problem),
                 instrument > 0);
        if (instrument > 0)
            QCOMPARE(rows.last().channelNo, QString::number(instrument));
        else
            QVERIFY(rows.isEmpty());
    }

    // rateCommand maps only the three listed words (fast, medium, slow) to FAST, MED and SLOW; any
    // other word yields "RATE " with no argument. clockCommand pads every field to two digits, so
    // 8:09:10 on 5 March gives 2024,03,05,08,09,10.
    void commands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        const QDateTime clock(QDate(2024, 3, 5), QTime(8, 9, 10));
        QTest::newRow("lock") << T::keyLockCommand(true) << "SYST:KLOC 1\r\n";
        QTest::newRow("unlock") << T::keyLockCommand(false) << "SYST:KLOC 0\r\n";
        QTest::newRow("fast") << T::rateCommand("快速") << "RATE FAST\r\n";
        QTest::newRow("medium") << T::rateCommand("中速") << "RATE MED\r\n";
        QTest::newRow("slow") << T::rateCommand("慢速") << "RATE SLOW\r\n";
        QTest::newRow("other rate") << T::rateCommand("默认") << "RATE \r\n";
        QTest::newRow("clock") << T::clockCommand(clock) << "SYST:DATE 2024,03,05,08,09,10\r\n";
        QTest::newRow("afternoon") << T::clockCommand(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)))
                                   << "SYST:DATE 2024,12,31,23,59,58\r\n";
        QTest::newRow("gain query") << T::gainQuery(3) << "CALC:SCAL:GAIN?(@3)\r\n";
        QTest::newRow("offset query") << T::offsetQuery(3) << "CALC:SCAL:OFFS?(@3)\r\n";
        // Each coefficient goes through formatCoefficient, so 0 becomes 0.00000000 and 8.7e-8
        // keeps its exponent. Every value, the last one too, is followed by a comma before the
        // channel list.
        QTest::newRow("ntc coefficients") << T::ntcCoefficientCommand(2, 0.001, 2.4e-4, 8.7e-8, 0)
                                          << "TEMP:NTC:COEF 0.00100000,0.00024000,8.7e-08,0.00000000,(@2)\r\n";
        // The RTD command takes R0 first (100 here), then five further values, six in all against
        // the NTC command's four.
        QTest::newRow("rtd coefficients") << T::rtdCoefficientCommand(1, 100, 3.9083e-3, -5.775e-7, -4.183e-12, 0, 0)
                                          << "TEMP:RTD:COEF 100.00000000,0.00390830,-5.775e-07,-4.183e-12,"
                                             "0.00000000,0.00000000,(@1)\r\n";
        QTest::newRow("ntc query") << T::ntcCoefficientQuery(2) << "TEMP:NTC:COEF?(@2)\r\n";
        QTest::newRow("rtd query") << T::rtdCoefficientQuery(7) << "TEMP:RTD:COEF?(@7)\r\n";
        QTest::newRow("reading") << T::readingQuery() << "DATA:OFFS?\r\n";
        // The network setting text is passed through unchanged; it is checked beforehand by
        // networkSetting.
        QTest::newRow("network") << T::networkCommand("10.0.0.5;255.255.0.0;502") << "SYST:NET:IP 10.0.0.5;255.255.0.0;502\r\n";
    }
    void commands()
    {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(command, expected);
    }

    // The per-channel settings of a row list, with every code of their tables.
    void channelSettings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("words"); // wiring, function or unit per row
        QTest::addColumn<QString>("expected");
        // Wiring words map to 2, 3 and 4 wires, and an empty word falls back to 4. Channels are
        // listed in row order, one value per channel.
        QTest::newRow("wiring") << "wire" << QStringList{"二线制", "三线制", "四线制", ""}
                                << "WIRE 2,3,4,4,(@1,2,3,4)\r\n";
        // The NTC codes do not follow the order of the list: "T(R)" gives 5 and "其他" gives 4. In
        // the RTD table an unknown word such as "X" gives 0.
        QTest::newRow("ntc types") << "ntc" << QStringList{"R(T)", "2.252kΩ", "5kΩ", "10kΩ", "T(R)", "其他"}
                                   << "TEMP:NTC:TYPE 0,1,2,3,5,4,(@1,2,3,4,5,6)\r\n";
        QTest::newRow("rtd types") << "rtd" << QStringList{"PT", "CVD", "ITS90", "PT385", "PT392", "X"}
                                   << "TEMP:RTD:TYPE 0,1,2,3,4,0,(@1,2,3,4,5,6)\r\n";
        // rawOutputCommand marks Ω, mV and V rows with 1 and the other units with 0, under
        // whatever command head it is given.
        QTest::newRow("raw output") << "raw" << QStringList{"℃", "Pa", "KPa", "%RH", "Ω", "mV", "V"}
                                    << "TEMP:TC:VOLT 0,0,0,0,1,1,1,(@1,2,3,4,5,6,7)\r\n";
        QTest::newRow("enable") << "enable" << QStringList{"", ""} << "ROUT:CHAN:STAT 1,1,(@1,2)\r\n";
    }
    void channelSettings()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, words);
        QFETCH(QString, expected);
        QList<ChannelRecord> rows;
        for (int i = 0; i < words.size(); ++i) {
            // The row's word is passed for each of the helper's last three arguments, so whichever
            // field a builder reads carries it.
            ChannelRecord r = channel(QString::number(i + 1), "热电偶", words.at(i), words.at(i), words.at(i));
            rows << r;
        }
        // Every builder returns whether there is a command to send and fills command only in that
        // case.
        auto build = [&](const QList<ChannelRecord> &list, QString &command) {
            if (kind == "wire")
                return T::wiringCommand(list, command);
            if (kind == "ntc")
                return T::ntcTypesCommand(list, T::ntcTypeCodes(), command);
            if (kind == "rtd")
                return T::rtdTypesCommand(list, T::rtdTypeCodes(), command);
            if (kind == "raw")
                return T::rawOutputCommand("TEMP:TC:VOLT", list, command);
            return T::enableCommand(list, command);
        };
        QString command;
        QVERIFY(build(rows, command));
        QCOMPARE(command, expected);
        // No rows, or a channel that is not an instrument number: nothing to send.
        QString none;
        // Unlike scaleCommands, these builders return false for an empty list.
        QVERIFY(!build({}, none));
        // One channel text that is not a bare number fails the whole list, not just its own row,
        // and leaves the output empty.
        rows[0].channelNo = "1,(@2";
        QVERIFY(!build(rows, none));
        QVERIFY(none.isEmpty());
    }

    void thermocoupleType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("K") << "K" << "TEMP:TC:TYPE K\r\n";
        QTest::newRow("T") << "T" << "TEMP:TC:TYPE T\r\n";
        // Only listed upper-case letters produce a command. The auto word, lower case and trailing
        // text return false and leave command empty.
        QTest::newRow("auto") << "自动" << "";
        QTest::newRow("lower case") << "k" << "";
        QTest::newRow("injected") << "K\r\n*RST" << "";
    }
    void thermocoupleType()
    {
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QString command;
        QCOMPARE(T::thermocoupleTypeCommand(type, command), !expected.isEmpty());
        QCOMPARE(command, expected);
    }

    void hardwareSettings_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("setting");
        QTest::newRow("sound") << "192.168.1.150" << "255.255.255.0" << "5000" << "192.168.1.150;255.255.255.0;5000";
        QTest::newRow("three parts") << "192.168.1" << "255.255.255.0" << "5000" << "";
        QTest::newRow("hex part") << "0x7f.0.0.1" << "255.255.255.0" << "5000" << "";
        QTest::newRow("part over 255") << "192.168.1.256" << "255.255.255.0" << "5000" << "";
        QTest::newRow("line end") << "192.168.1.150\n" << "255.255.255.0" << "5000" << "";
        QTest::newRow("bad mask") << "10.0.0.1" << "255.255.255" << "5000" << "";
        QTest::newRow("mask with a gap") << "10.0.0.1" << "255.0.255.0" << "5000" << "";
        QTest::newRow("port 0") << "10.0.0.1" << "255.0.0.0" << "0" << "";
        QTest::newRow("port too large") << "10.0.0.1" << "255.0.0.0" << "65536" << "";
        QTest::newRow("port with separator") << "10.0.0.1" << "255.0.0.0" << "50;1" << "";
    }
    void hardwareSettings()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, port);
        QFETCH(QString, setting);
        QString out;
        QCOMPARE(T::networkSetting(ip, mask, port, out), !setting.isEmpty());
        QCOMPARE(out, setting);
    }

    // Baud rate and filter count are accepted only as exact entries of the list the caller passes.
    // "9601" and a listed value followed by a line end are refused alike.
    void listedSettingsOnly()
    {
        const QStringList bauds{"1200", "9600", "115200"};
        QString command;
        QVERIFY(T::baudRateCommand("9600", bauds, command));
        QCOMPARE(command, QStringLiteral("SYST:COMM:BAND 9600\r\n"));
        QVERIFY(!T::baudRateCommand("9601", bauds, command));
        QVERIFY(!T::baudRateCommand("9600\r\n*RST", bauds, command));
        QVERIFY(T::filterCountCommand("15", {"0", "15"}, command));
        QCOMPARE(command, QStringLiteral("SYST:FILTERING 15\r\n"));
        QVERIFY(!T::filterCountCommand("16", {"0", "15"}, command));
    }

    // Rows whose gain is GainNotSet, and empty rows, are left out of both commands, which list
    // gain and offset in the same channel order. A gain of 0, a NaN gain or an infinite offset
    // fails the whole set with a problem text and no commands. An unset gain with a NaN offset
    // passes, because that row is skipped before its offset is looked at.
    void scales_data()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::addColumn<QList<ChannelRecord>>("rows");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("gains");
        QTest::addColumn<QString>("offsets");
        QTest::newRow("set gains") << QList<ChannelRecord>{withScale(thermistor("1"), 1, 0), withScale(thermistor("3"), 2.5f, -0.125f)}
                                   << true << "CALC:SCAL:GAIN 1,2.5,(@1,3)\r\n" << "CALC:SCAL:OFFS 0,-0.125,(@1,3)\r\n";
        QTest::newRow("unset and empty rows left out")
            << QList<ChannelRecord>{withScale(thermistor("1"), ChannelRecord::GainNotSet, 3), empty("2"),
                                    withScale(thermistor("3"), 1.5f, 0)}
            << true << "CALC:SCAL:GAIN 1.5,(@3)\r\n" << "CALC:SCAL:OFFS 0,(@3)\r\n";
        // With nothing to send, scaleCommands still returns true, with both commands empty.
        QTest::newRow("nothing to send") << QList<ChannelRecord>{empty("1"), withScale(thermistor("2"), ChannelRecord::GainNotSet, 0)}
                                         << true << "" << "";
        QTest::newRow("gain 0") << QList<ChannelRecord>{withScale(thermistor("1"), 0, 0)} << false << "" << "";
        QTest::newRow("gain NaN") << QList<ChannelRecord>{withScale(thermistor("1"), nan, 0)} << false << "" << "";
        QTest::newRow("offset infinite") << QList<ChannelRecord>{withScale(thermistor("1"), 1, inf)} << false << "" << "";
        QTest::newRow("unset gain with a bad offset") << QList<ChannelRecord>{withScale(thermistor("1"), ChannelRecord::GainNotSet, nan)}
                                                       << true << "" << "";
    }
    void scales()
    {
        QFETCH(QList<ChannelRecord>, rows);
        QFETCH(bool, ok);
        QFETCH(QString, gains);
        QFETCH(QString, offsets);
        QString g, o, problem;
        QCOMPARE(T::scaleCommands(rows, g, o, problem), ok);
        QCOMPARE(g, gains);
        QCOMPARE(o, offsets);
        // The problem text is filled exactly when the call fails.
        QCOMPARE(problem.isEmpty(), ok);
    }

    void replies()
    {
        QString ip = "a", mask = "b", port = "c";
        // parseNetwork requires exactly three ';' fields. On failure it leaves all three outputs
        // as they were, which the "abc" check shows.
        QVERIFY(!T::parseNetwork("10.0.0.1;255.0.0.0", ip, mask, port));
        QVERIFY(!T::parseNetwork("10.0.0.1;255.0.0.0;5000;1", ip, mask, port));
        QCOMPARE(ip + mask + port, QStringLiteral("abc"));
        QVERIFY(T::parseNetwork("10.0.0.1;255.0.0.0;5000", ip, mask, port));
        QCOMPARE(QStringList({ip, mask, port}), QStringList({"10.0.0.1", "255.0.0.0", "5000"}));

        // Brace initialisation makes this a one-element vector holding 7, not seven zeros. It
        // stays unchanged after each refused parse.
        QVector<double> values{7};
        // parseNumbers needs exactly the given count of fields, each a number; an empty field or
        // "ERR" fails the whole reply.
        QVERIFY(!T::parseNumbers("1,2,3", 4, values));
        QVERIFY(!T::parseNumbers("1,2,,4", 4, values));
        QVERIFY(!T::parseNumbers("1,2,ERR,4", 4, values));
        QCOMPARE(values, QVector<double>{7});
        QVERIFY(T::parseNumbers("100.0,0.0039,-5.8e-07,0,0,0", 6, values));
        QCOMPARE(values, (QVector<double>{100.0, 0.0039, -5.8e-07, 0, 0, 0}));
    }

    // With scaling on, a V reading is divided by 1000 (1.5 gives 0.001500) and a Pa reading is
    // multiplied by 1000 (2.5 gives 2500). Other units pass unchanged. Numbers are written with
    // six decimals. A field that is not a number is kept as trimmed text, so " NaN " gives "NaN".
    // The field count must equal the unit count, and an empty unit list always fails.
    void readings_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<bool>("scale");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("volt and pascal") << "1.5,2.5" << QStringList{"V", "Pa"} << true << true
                                         << QStringList{"0.001500", "2500.000000"};
        QTest::newRow("unscaled units") << "1.5,2.5,3,4,5" << QStringList{"mV", "KPa", "℃", "Ω", "%RH"} << true << true
                                        << QStringList{"1.500000", "2.500000", "3.000000", "4.000000", "5.000000"};
        QTest::newRow("without scaling") << "1.5,2.5" << QStringList{"V", "Pa"} << false << true
                                         << QStringList{"1.500000", "2.500000"};
        // A field that is not a number stays what it is: never a reading of 0.
        QTest::newRow("empty field") << "1.5,,2.5" << QStringList{"℃", "℃", "℃"} << true << true
                                     << QStringList{"1.500000", "", "2.500000"};
        QTest::newRow("instrument text") << "OVER, NaN ,+2.3456E+01" << QStringList{"V", "℃", "℃"} << true << true
                                         << QStringList{"OVER", "NaN", "23.456000"};
        QTest::newRow("too many") << "1,2,3" << QStringList{"℃", "℃"} << true << false << QStringList{};
        QTest::newRow("too few") << "1" << QStringList{"℃", "℃"} << true << false << QStringList{};
        QTest::newRow("no table") << "1" << QStringList{} << true << false << QStringList{};
    }
    void readings()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, units);
        QFETCH(bool, scale);
        QFETCH(bool, ok);
        QFETCH(QStringList, values);
        // out starts non-empty to prove that convertReadings replaces it, and that it empties it
        // on failure.
        QStringList out{"stale"};
        QCOMPARE(T::convertReadings(reply, units, scale, out), ok);
        QCOMPARE(out, values);
    }
};

DAQ_TEST_CLASS(TstM310TextProtocol)
#include "tst_m310textprotocol.moc"
