/*
 * Checks the M310 text-family model tables and the functions built on them, with no instrument
 * attached. Each data-driven slot pairs a _data table with a slot that fetches one row, calls one
 * model function and compares the result. Option lists, channel numbers and coefficient masks come
 * straight from T::model. validateChannels checks an editor table as the user left it.
 * configurationSettings takes a table already passed through toInstrumentRows and returns the
 * ordered commands the instrument would receive. The helpers in the anonymous namespace flatten
 * masks and settings into strings, so a failed QCOMPARE prints a readable difference.
 */
#include "testregistry.h"

#include "instruments/m310/m310textmodels.h"
#include "instruments/m310/m310textprotocol.h"
#include "m310textrecords.h"

#include <QTest>

using namespace M310TextTest;
namespace T = M310Text;
using M = T::Model;

// Registers the model enum with the meta-type system so it can be a QTest::addColumn type and be
// read back with QFETCH.
Q_DECLARE_METATYPE(M310Text::Model)

namespace {

// Writes one character per entry in mask order, so {true, false, true} becomes "101"; the mask
// rows compare against strings of this form.
QString maskText(const QList<bool> &mask)
{
    QString s;
    for (bool b : mask)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Keeps only the command text of each setting, in order, and drops its pause; configuration()
// checks the pauses on their own.
QStringList commands(const QList<T::Setting> &settings)
{
    QStringList out;
    for (const T::Setting &s : settings)
        out << s.command;
    return out;
}

// A table that cannot be converted stops the whole run through qFatal rather than failing one row,
// so every table passed here must be convertible.
QList<ChannelRecord> instrumentRows(const QList<ChannelRecord> &table)
{
    QList<ChannelRecord> rows;
    QString problem;
    if (!T::toInstrumentRows(table, rows, problem))
        qFatal("bad table");
    return rows;
}

} // namespace

// The four models as the channel editor sees them, their table check and the
// commands of their configuration, without a link.
class TstM310TextModels : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a model, which list to ask for, the argument that list takes, and the exact
    // list expected. For types the argument is a channel number; for functions, units and wirings
    // it is a channel type. Rows using "x" pin what a type the model does not list gets: NTC
    // returns its full function list, VS the thermocouple units and HT only the degree unit. For
    // HT, channel 115 maps to platinum while 116 and 200 both map to humidity.
    void optionLists_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("answer");
        const QStringList speeds{"快速", "中速", "慢速"};
        const QStringList ntcFunctions{"R(T)", "T(R)", "2.252kΩ", "5kΩ", "10kΩ", "其他"};
        const QStringList tc{"B", "E", "J", "K", "N", "R", "S", "T"};
        QTest::newRow("NTC rates") << M::Ntc << "rates" << "" << speeds;
        QTest::newRow("NTC types") << M::Ntc << "types" << "105" << QStringList{"热敏电阻"};
        QTest::newRow("NTC functions") << M::Ntc << "functions" << "热敏电阻" << ntcFunctions;
        QTest::newRow("NTC functions, any type") << M::Ntc << "functions" << "x" << ntcFunctions;
        QTest::newRow("NTC units") << M::Ntc << "units" << "x" << QStringList{"℃", "Ω"};
        QTest::newRow("NTC wirings") << M::Ntc << "wirings" << "热敏电阻" << QStringList{"二线制", "四线制"};
        QTest::newRow("RTD types") << M::Rtd << "types" << "101" << QStringList{"铂电阻"};
        QTest::newRow("RTD functions") << M::Rtd << "functions" << "铂电阻"
                                       << QStringList{"ITS90", "CVD", "PT392", "PT385", "PT"};
        QTest::newRow("RTD compensation") << M::Rtd << "compensations" << "" << QStringList{"内部补偿"};
        QTest::newRow("VS rates") << M::Vs << "rates" << "" << QStringList{"默认"};
        QTest::newRow("VS 168") << M::Vs << "types" << "168" << QStringList{"热电偶"};
        QTest::newRow("VS 169") << M::Vs << "types" << "169" << QStringList{"压力"};
        QTest::newRow("VS thermocouple functions") << M::Vs << "functions" << "热电偶" << tc;
        QTest::newRow("VS pressure functions") << M::Vs << "functions" << "压力" << QStringList{"自动"};
        QTest::newRow("VS thermocouple units") << M::Vs << "units" << "热电偶" << QStringList{"℃", "mV", "V"};
        QTest::newRow("VS pressure units") << M::Vs << "units" << "压力" << QStringList{"Pa", "KPa"};
        QTest::newRow("VS other units") << M::Vs << "units" << "x" << QStringList{"℃", "mV", "V"};
        QTest::newRow("VS wirings") << M::Vs << "wirings" << "压力" << QStringList{"二线制"};
        QTest::newRow("HT 115") << M::Ht << "types" << "115" << QStringList{"铂电阻"};
        QTest::newRow("HT 116") << M::Ht << "types" << "116" << QStringList{"湿度"};
        QTest::newRow("HT 200") << M::Ht << "types" << "200" << QStringList{"湿度"};
        QTest::newRow("HT functions") << M::Ht << "functions" << "铂电阻" << QStringList{"自动"};
        QTest::newRow("HT humidity units") << M::Ht << "units" << "湿度" << QStringList{"%RH"};
        QTest::newRow("HT platinum units") << M::Ht << "units" << "铂电阻" << QStringList{"℃"};
        QTest::newRow("HT other units") << M::Ht << "units" << "x" << QStringList{"℃"};
        QTest::newRow("HT wirings") << M::Ht << "wirings" << "" << QStringList{"四线制"};
    }
    // The question column selects the call. Any question not matched falls through to the
    // compensation list, and the "compensations" row relies on that.
    void optionLists()
    {
        QFETCH(M, model);
        QFETCH(QString, question);
        QFETCH(QString, argument);
        QFETCH(QStringList, answer);
        const T::TextModel &m = T::model(model);
        QStringList got;
        if (question == "rates")
            got = m.rates;
        else if (question == "types")
            got = T::channelTypeList(m, argument.toInt());
        else if (question == "functions")
            got = T::channelFunctionList(m, argument);
        else if (question == "units")
            got = T::unitList(m, argument);
        else if (question == "wirings")
            got = T::wiringList(m, argument);
        else
            got = m.compensations;
        QCOMPARE(got, answer);
    }

    // count is the number of channels asked for and listed is the expected length. Zero or a
    // negative count gives the model's full list, and a count above the model's size is clamped to
    // it. For example, NTC with 9 gives 8, VS with 0 gives 69, and HT with 20 gives 19.
    void channelNumbers_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("listed");
        QTest::newRow("NTC 0") << M::Ntc << 0 << 8;
        QTest::newRow("NTC -5") << M::Ntc << -5 << 8;
        QTest::newRow("NTC 3") << M::Ntc << 3 << 3;
        QTest::newRow("NTC 9") << M::Ntc << 9 << 8;
        QTest::newRow("RTD 8") << M::Rtd << 8 << 8;
        QTest::newRow("VS 68") << M::Vs << 68 << 68;
        QTest::newRow("VS 69") << M::Vs << 69 << 69;
        QTest::newRow("VS 0") << M::Vs << 0 << 69;
        QTest::newRow("HT 19") << M::Ht << 19 << 19;
        QTest::newRow("HT 20") << M::Ht << 20 << 19;
    }
    void channelNumbers()
    {
        QFETCH(M, model);
        QFETCH(int, count);
        QFETCH(int, listed);
        const QStringList numbers = T::channelNumberList(T::model(model), count);
        QCOMPARE(numbers.size(), listed);
        // Numbers run consecutively from 101, so the last one is 100 + listed: 108 for eight NTC
        // channels and 169 for the full VS list.
        QCOMPARE(numbers.first(), QStringLiteral("101"));
        QCOMPARE(numbers.last(), QString::number(100 + listed));
        // Also guards the data table itself: no expected length may exceed the model's
        // channelCount.
        QVERIFY(listed <= T::model(model).channelCount);
    }

    // Each mask has nine digits, one per coefficient slot, and every row ends in "11". The leading
    // seven digits depend on the function. The NTC 5kΩ preset keeps only the second of them, and
    // VS and HT leave all seven clear. RTD ITS90 clears the fourth slot, which matches the COEF
    // command never sending a fourth value.
    void masks_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("mask");
        QTest::newRow("NTC R(T)") << M::Ntc << "R(T)" << "111100011";
        QTest::newRow("NTC T(R)") << M::Ntc << "T(R)" << "111100011";
        QTest::newRow("NTC 5kΩ") << M::Ntc << "5kΩ" << "010000011";
        QTest::newRow("NTC 其他") << M::Ntc << "其他" << "110000011";
        QTest::newRow("RTD ITS90") << M::Rtd << "ITS90" << "111011111";
        QTest::newRow("RTD CVD") << M::Rtd << "CVD" << "111010011";
        QTest::newRow("VS K") << M::Vs << "K" << "000000011";
        QTest::newRow("HT auto") << M::Ht << "自动" << "000000011";
    }
    void masks()
    {
        QFETCH(M, model);
        QFETCH(QString, function);
        QFETCH(QString, mask);
        QCOMPARE(maskText(T::coefficientMask(T::model(model), function)), mask);
    }

    // fast is the minimum scan interval for the fast rate, 0.1 s for RTD and 0.35 s for the
    // others. The medium and slow rates are asserted the same for every model. hardwareMask has
    // six digits, and only HT clears the last one.
    void timingAndSettings_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<double>("fast");
        QTest::addColumn<QString>("hardwareMask");
        QTest::newRow("NTC") << M::Ntc << 0.35 << "011111";
        QTest::newRow("RTD") << M::Rtd << 0.1 << "011111";
        QTest::newRow("VS") << M::Vs << 0.35 << "011111";
        QTest::newRow("HT") << M::Ht << 0.35 << "011110";
    }
    void timingAndSettings()
    {
        QFETCH(M, model);
        QFETCH(double, fast);
        QFETCH(QString, hardwareMask);
        const T::TextModel &m = T::model(model);
        QCOMPARE(T::minScanInterval(m, "快速"), fast);
        QCOMPARE(T::minScanInterval(m, "中速"), 0.5);
        QCOMPARE(T::minScanInterval(m, "慢速"), 1.0);
        // The default rate that VS offers gets the same 1 s interval as the slow rate.
        QCOMPARE(T::minScanInterval(m, "默认"), 1.0);
        QCOMPARE(maskText(T::hardwareParamsMask(m)), hardwareMask);
        // Baud rates and filter counts take no model argument: eight rates starting at 1200 and
        // sixteen counts ending at "15".
        QCOMPARE(T::baudRates().first(), QStringLiteral("1200"));
        QCOMPARE(T::baudRates().size(), 8);
        QCOMPARE(T::filterCounts().size(), 16);
        QCOMPARE(T::filterCounts().last(), QStringLiteral("15"));
    }

    // An empty error means the table must pass. Otherwise error is the exact message, prefixed
    // with the channel number when a single row is at fault. The lambdas build complete HT
    // humidity, HT platinum and VS pressure rows, so each row changes only the field under test.
    void validation_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        auto rh = [](const QString &no) { return channel(no, "湿度", "自动", "四线制", "%RH"); };
        auto ht = [](const QString &no) { return channel(no, "铂电阻", "自动", "四线制", "℃"); };
        auto pressure = [](const QString &unit) { return channel("169", "压力", "自动", "二线制", unit); };
        QTest::newRow("empty") << M::Ntc << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("NTC sound") << M::Ntc << QList<ChannelRecord>{thermistor("101"), thermistor("102", "T(R)", "四线制")} << "";
        // A row left empty is reported as a type error at its channel number rather than skipped.
        QTest::newRow("空 row") << M::Ntc << QList<ChannelRecord>{thermistor("101"), empty("105")} << "105:类型错误！";
        QTest::newRow("NTC three-wire") << M::Ntc << QList<ChannelRecord>{thermistor("101", "R(T)", "三线制")}
                                        << "101:接线线制错误！";
        QTest::newRow("NTC function") << M::Ntc << QList<ChannelRecord>{thermistor("101", "ITS90")} << "101:功能错误！";
        QTest::newRow("RTD unit") << M::Rtd << QList<ChannelRecord>{channel("101", "铂电阻", "PT", "四线制", "V")} << "101:单位错误！";
        // Channel numbers must strictly increase. A fall and a repeat both give the same
        // table-wide message, with no channel number.
        QTest::newRow("falling") << M::Ntc << QList<ChannelRecord>{thermistor("101"), thermistor("103"), thermistor("102")}
                                 << "通道号需要递增！";
        QTest::newRow("repeated") << M::Ntc << QList<ChannelRecord>{thermistor("101"), thermistor("101")} << "通道号需要递增！";
        QTest::newRow("HT humidity") << M::Ht << QList<ChannelRecord>{ht("115"), rh("116")} << "";
        QTest::newRow("HT humidity on 115") << M::Ht << QList<ChannelRecord>{rh("115")} << "115:类型错误！";
        QTest::newRow("HT platinum on 116") << M::Ht << QList<ChannelRecord>{ht("116")} << "116:类型错误！";
        QTest::newRow("HT two-wire humidity") << M::Ht << QList<ChannelRecord>{channel("117", "湿度", "自动", "二线制", "%RH")}
                                              << "117:接线线制错误！";
        QTest::newRow("VS pressure Pa") << M::Vs << QList<ChannelRecord>{thermocouple("101"), pressure("Pa")} << "";
        QTest::newRow("VS pressure KPa") << M::Vs << QList<ChannelRecord>{pressure("KPa")} << "";
        QTest::newRow("VS pressure elsewhere") << M::Vs << QList<ChannelRecord>{channel("168", "压力", "自动", "二线制", "Pa")}
                                               << "168:类型错误！";
        QTest::newRow("VS pressure in ℃") << M::Vs << QList<ChannelRecord>{pressure("℃")} << "169:单位错误！";
        // The VS unit count is checked across the whole table, and its message carries no channel
        // number.
        QTest::newRow("VS three units") << M::Vs << QList<ChannelRecord>{thermocouple("101"), thermocouple("102", "K", "mV"),
                                                                        thermocouple("103", "K", "V")}
                                        << "单位不许超过2个！";
        QTest::newRow("VS two units") << M::Vs << QList<ChannelRecord>{thermocouple("101"), thermocouple("102", "K", "V")} << "";
        // One thermocouple type for the whole instrument.
        QTest::newRow("VS mixed types") << M::Vs << QList<ChannelRecord>{thermocouple("101", "K"), thermocouple("102", "K"),
                                                                        thermocouple("103", "J")}
                                        << "103:热电偶类型须与其他通道相同！";
        // Thermocouple letters are case sensitive, so a lowercase k is a function error.
        QTest::newRow("VS lower case type") << M::Vs << QList<ChannelRecord>{thermocouple("101", "k")} << "101:功能错误！";
    }
    void validation()
    {
        QFETCH(M, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        // got starts at a sentinel. A passing table must leave it untouched, and a failing one
        // must overwrite it with exactly the expected message.
        QString got = QStringLiteral("unchanged");
        QCOMPARE(T::validateChannels(T::model(model), table, got), error.isEmpty());
        QCOMPARE(got, error.isEmpty() ? QStringLiteral("unchanged") : error);
    }

    // expected is the full ordered command list, each command ending in CR LF. Channel lists use
    // the channel number minus 100, so 102 is sent as @2 and 169 as @69. Per-channel values follow
    // table order; for example, WIRE 2,4 belongs to 101 on two wires and 102 on four.
    void configuration_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");

        // The reference table: two thermistors, A of channel 102 set.
        QTest::newRow("NTC reference")
            << M::Ntc << "中速"
            << QList<ChannelRecord>{thermistor("101"),
                                    withCoefficients(thermistor("102", "R(T)", "四线制"), {"0.001", "0", "0", "0"})}
            << QStringList{"RATE MED\r\n", "CALC:SCAL:GAIN 1,1,(@1,2)\r\n", "CALC:SCAL:OFFS 0,0,(@1,2)\r\n",
                           "WIRE 2,4,(@1,2)\r\n", "TEMP:NTC:RES 0,0,(@1,2)\r\n", "TEMP:NTC:TYPE 0,0,(@1,2)\r\n",
                           "TEMP:NTC:COEF 0.00100000,0.00000000,0.00000000,0.00000000,(@2)\r\n",
                           "ROUT:CHAN:STAT 1,1,(@1,2)\r\n"};
        // Only the CVD row gets a COEF command, and its entries are reordered. The fifth (100)
        // goes first, then entries one to three, then six and seven, with the absent ones sent as
        // zero. The empty fourth is not sent. Most values are printed with eight decimals, but
        // -5.775e-7 and -4.183e-12 are kept in exponent form.
        QTest::newRow("RTD order and CVD coefficients")
            << M::Rtd << "快速"
            << QList<ChannelRecord>{withCoefficients(platinum("101", "CVD"), {"0.0039083", "-5.775e-7", "-4.183e-12", "", "100"}),
                                    channel("103", "铂电阻", "PT385", "二线制", "Ω")}
            << QStringList{"RATE FAST\r\n", "CALC:SCAL:GAIN 1,1,(@1,3)\r\n", "CALC:SCAL:OFFS 0,0,(@1,3)\r\n",
                           "TEMP:RTD:RES 0,1,(@1,3)\r\n", "WIRE 4,2,(@1,3)\r\n", "TEMP:RTD:TYPE 1,3,(@1,3)\r\n",
                           "TEMP:RTD:COEF 100.00000000,0.00390830,-5.775e-07,-4.183e-12,0.00000000,0.00000000,(@1)\r\n",
                           "ROUT:CHAN:STAT 1,1,(@1,3)\r\n"};
        // An empty first row suppresses the table-wide rate-specific channel commands (gain,
        // offset, wiring, type), but a later row's coefficients are still sent. The unparseable
        // "x" becomes zero, and the channel-on list still includes the empty channel 1.
        QTest::newRow("NTC first row 空: coefficients still go")
            << M::Ntc << "慢速"
            << QList<ChannelRecord>{empty("101"), withCoefficients(thermistor("102"), {"1.2e-3", "2.4e-4", "x", "8.7e-8"})}
            << QStringList{"RATE SLOW\r\n",
                           "TEMP:NTC:COEF 0.00120000,0.00024000,0.00000000,8.7e-08,(@2)\r\n",
                           "ROUT:CHAN:STAT 1,1,(@1,2)\r\n"};
        // The VS default rate sends no RATE command, and an empty first row leaves only the
        // channel-on command.
        QTest::newRow("VS first row 空") << M::Vs << "默认"
                                         << QList<ChannelRecord>{empty("101"), thermocouple("102"), thermocouple("103")}
                                         << QStringList{"ROUT:CHAN:STAT 1,1,1,(@1,2,3)\r\n"};
        // Channel 102 has its gain marked not set, so it drops out of the gain and offset lists
        // while staying in the voltage and channel-on lists. The thermocouple type is sent once,
        // ahead of everything else.
        QTest::newRow("VS thermocouples and pressure")
            << M::Vs << "默认"
            << QList<ChannelRecord>{thermocouple("101", "T", "mV"), withScale(thermocouple("102", "T"), ChannelRecord::GainNotSet, 0),
                                    channel("169", "压力", "自动", "二线制", "Pa")}
            << QStringList{"TEMP:TC:TYPE T\r\n", "CALC:SCAL:GAIN 1,1,(@1,69)\r\n", "CALC:SCAL:OFFS 0,0,(@1,69)\r\n",
                           "TEMP:TC:VOLT 1,0,0,(@1,2,69)\r\n", "ROUT:CHAN:STAT 1,1,1,(@1,2,69)\r\n"};
        // The pressure input alone sets no thermocouple type.
        QTest::newRow("VS pressure alone") << M::Vs << "默认" << QList<ChannelRecord>{channel("169", "压力", "自动", "二线制", "KPa")}
                                           << QStringList{"CALC:SCAL:GAIN 1,(@69)\r\n", "CALC:SCAL:OFFS 0,(@69)\r\n",
                                                          "TEMP:TC:VOLT 0,(@69)\r\n", "ROUT:CHAN:STAT 1,(@69)\r\n"};
        // HT sends no RATE command even for the fast rate. Unlike the NTC case, gain and offset
        // still go out after an empty first row, printed as short decimals (1.02, -0.5).
        QTest::newRow("HT ignores the rate, gains even after 空")
            << M::Ht << "快速"
            << QList<ChannelRecord>{empty("101"), withScale(channel("116", "湿度", "自动", "四线制", "%RH"), 1.02f, -0.5f)}
            << QStringList{"CALC:SCAL:GAIN 1.02,(@16)\r\n", "CALC:SCAL:OFFS -0.5,(@16)\r\n", "ROUT:CHAN:STAT 1,1,(@1,16)\r\n"};
    }
    void configuration()
    {
        QFETCH(M, model);
        QFETCH(QString, rate);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QList<T::Setting> settings;
        QString problem;
        // QVERIFY2 prints the returned problem if the model refuses a table that should pass.
        QVERIFY2(T::configurationSettings(T::model(model), rate, instrumentRows(table), settings, problem),
                 qPrintable(problem));
        QCOMPARE(commands(settings), expected);
        // The pauses: after the gain command, and after switching the channels on.
        for (const T::Setting &s : qAsConst(settings)) {
            // The expected pause is derived from the command prefix alone, so every setting of
            // every row is checked, not only the commands listed above.
            const T::Setting::Pause pause = s.command.startsWith("CALC:SCAL:GAIN") ? T::Setting::GainToOffset
                                            : s.command.startsWith("ROUT:CHAN:STAT") ? T::Setting::ChannelsOn
                                                                                     : T::Setting::None;
            QCOMPARE(s.pause, pause);
        }
    }

    // Each table must be refused: a zero gain, a thermocouple letter the model does not accept, or
    // no rows at all.
    void refusedConfiguration_data()
    {
        QTest::addColumn<M>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::newRow("gain 0") << M::Ntc << QList<ChannelRecord>{thermistor("101"), withScale(thermistor("102"), 0, 0)};
        QTest::newRow("unknown thermocouple") << M::Vs << QList<ChannelRecord>{thermocouple("101", "Au-Pt")};
        QTest::newRow("no rows") << M::Ht << QList<ChannelRecord>{};
    }
    void refusedConfiguration()
    {
        QFETCH(M, model);
        QFETCH(QList<ChannelRecord>, table);
        // settings starts with a sentinel entry. The final compare then proves that a refusal
        // leaves the output list exactly as it was, neither cleared nor partly filled.
        QList<T::Setting> settings{T::Setting{"kept"}};
        QString problem;
        QVERIFY(!T::configurationSettings(T::model(model), "中速", instrumentRows(table), settings, problem));
        QVERIFY(!problem.isEmpty());
        QCOMPARE(commands(settings), QStringList{"kept"});
    }

    // Tests one record on its own. Its short channel number is used directly in the @ list. Type
    // and coefficients come before gain and offset, and a thermistor sends its coefficients even
    // when all are zero. Platinum ITS90 uses the same reorder as CVD: 25.5 first, then 1e-4, 2e-5
    // and 0, then -2e-4 and 1e-5, with the second 0 dropped. A gain marked not set sends no gain
    // or offset at all.
    void coefficients_data()
    {
        QTest::addColumn<ChannelRecord>("channel");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("thermistor, zero coefficients too")
            << withScale(thermistor("3", "T(R)"), 1.5f, 0.25f)
            << QStringList{"TEMP:NTC:TYPE 5,(@3)\r\n", "TEMP:NTC:COEF 0.00000000,0.00000000,0.00000000,0.00000000,(@3)\r\n",
                           "CALC:SCAL:GAIN 1.5,(@3)\r\n", "CALC:SCAL:OFFS 0.25,(@3)\r\n"};
        QTest::newRow("platinum")
            << withScale(withCoefficients(platinum("1", "ITS90"), {"1e-4", "2e-5", "0", "0", "25.5", "-2e-4", "1e-5"}),
                         ChannelRecord::GainNotSet, 0)
            << QStringList{"TEMP:RTD:TYPE 2,(@1)\r\n",
                           "TEMP:RTD:COEF 25.50000000,0.00010000,0.00002000,0.00000000,-0.00020000,0.00001000,(@1)\r\n"};
        QTest::newRow("thermocouple without gain") << withScale(thermocouple("2"), ChannelRecord::GainNotSet, 0) << QStringList{};
        QTest::newRow("空") << empty("2") << QStringList{};
    }
    void coefficients()
    {
        QFETCH(ChannelRecord, channel);
        QFETCH(QStringList, expected);
        QList<T::Setting> settings;
        QString problem;
        QVERIFY(T::coefficientSettings(channel, settings, problem));
        QCOMPARE(commands(settings), expected);
        // The same record, retyped as a thermistor with gain 0, must then be refused whatever its
        // row was. settings is reused without being reset between the two calls.
        channel.gain = 0;
        channel.type = QStringLiteral("热敏电阻");
        QVERIFY(!T::coefficientSettings(channel, settings, problem));
    }
};

DAQ_TEST_CLASS(TstM310TextModels)
#include "tst_m310textmodels.moc"
