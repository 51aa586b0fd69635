/*
 * Checks, without any link to an instrument, what the M450 collection offers in its option lists,
 * how it validates channel tables, and which command plans the M450 models build. Tables are made
 * of ChannelRecord rows from the record helpers. toInstrumentRows turns them into instrument rows,
 * and configurationSettings or probeTypeSettings turns those into Setting lists for the Full or
 * Lite edition. commands() then flattens each list into strings with pause tags, so one QCOMPARE
 * checks both order and pauses. Each data-driven slot pairs a _data function that fills QTest rows
 * with a body that fetches them by column name.
 */
#include "testregistry.h"

#include "instruments/factory.h"
#include "instruments/m310/m450collection.h"
#include "instruments/m310/m450models.h"
#include "m310textrecords.h"

#include <QTest>
#include <memory>

using namespace M310TextTest;
namespace T = M310Text;

namespace {

// The record is taken by value, so the caller's record stays as it was and a changed copy comes
// back. This lets one row carry a unit its helper did not give it, as in the "three units" and
// "mixed sensors" rows.
ChannelRecord withUnit(ChannelRecord c, const QString &unit)
{
    c.unit = unit;
    return c;
}

// The commands of a plan, each with its pause: "|gain", "|cold" or "|on".
QStringList commands(const QList<T::Setting> &settings)
{
    // Any pause value other than the three named ones adds no suffix, so a plain command compares
    // as its bare text.
    QStringList out;
    for (const T::Setting &s : settings) {
        QString text = s.command;
        if (s.pause == T::Setting::GainToOffset)
            text += "|gain";
        else if (s.pause == T::Setting::ColdJunction)
            text += "|cold";
        else if (s.pause == T::Setting::ChannelsOn)
            text += "|on";
        out << text;
    }
    return out;
}

// Rows as configureChannels hands them on: instrument channel numbers.
QList<ChannelRecord> instrumentRows(const QList<ChannelRecord> &table)
{
    QList<ChannelRecord> rows;
    // The problem text is dropped here. Refusals are checked through configurationSettings, which
    // reports its own problem.
    QString problem;
    // This turns table numbers into instrument channels: rows 101 to 104 become the 1 to 4 seen in
    // every "(@…)" list below.
    T::toInstrumentRows(table, rows, problem);
    return rows;
}

// Every row gets the same compensation and cold-junction text. The cold junction defaults to "25",
// which the first configuration row expects back as "TEMP:TC:COLD 25,…".
QList<ChannelRecord> compensated(QList<ChannelRecord> table, const QString &compensation,
                                 const QString &coldJunction = QStringLiteral("25"))
{
    for (ChannelRecord &r : table) {
        r.compensation = compensation;
        r.coldJunction = coldJunction;
    }
    return table;
}

// Four rows from the thermocouple helper's defaults, the table that kBefore and kAfter are written
// for.
QList<ChannelRecord> fourThermocouples()
{
    return {thermocouple("101"), thermocouple("102"), thermocouple("103"), thermocouple("104")};
}

// What every table of thermocouples on 1 to 4 sends around its cold junctions.
const QStringList kBefore{"RATE MED\r\n",
                          "CALC:SCAL:GAIN 1,1,1,1,(@1,2,3,4)\r\n|gain",
                          "CALC:SCAL:OFFS 0,0,0,0,(@1,2,3,4)\r\n",
                          "TEMP:VOLT 0,0,0,0,(@1,2,3,4)\r\n",
                          "TEMP:TYPE 2,2,2,2,(@1,2,3,4)\r\n",
                          "TEMP:RTD:TYPE 0,0,0,0,(@1,2,3,4)\r\n",
                          "WIRE 2,2,2,2,(@1,2,3,4)\r\n"};
// Type commands go out one channel at a time, each with value 3 for the default thermocouple. The
// channel-on command closes the plan and carries the ChannelsOn pause.
const QStringList kAfter{"TEMP:TC:TYPE 3,(@1)\r\n", "TEMP:TC:TYPE 3,(@2)\r\n", "TEMP:TC:TYPE 3,(@3)\r\n",
                         "TEMP:TC:TYPE 3,(@4)\r\n", "ROUT:CHAN:STAT 1,1,1,1,(@1,2,3,4)\r\n|on"};

// The two editions give different probe-type codes and put curve types in different places, as
// probeTypes and liteEditionConfiguration show.
const M450::Edition &kFull = M450::edition(DriverEdition::Full);
const M450::Edition &kLite = M450::edition(DriverEdition::Lite);

} // namespace

// The M450's option lists, codes and configuration commands, without a link.
class TstM450Models : public QObject
{
    Q_OBJECT

private slots:
    void factoryRow()
    {
        // The factory is asked by name. The unique_ptr deletes the collection when the slot
        // returns, even after a failed check.
        std::unique_ptr<Collection> d(createCollection("M450"));
        QVERIFY(qobject_cast<CollectionM450 *>(d.get()));
        QCOMPARE(d->metaObject()->className(), "CollectionM450");
        QCOMPARE(d->maxChannelCount(), 4);
        QCOMPARE(d->rateList(), (QStringList{"快速", "中速", "慢速"}));
        QCOMPARE(d->commTypeList(), (QStringList{"串口", "网络"}));
        // The fixed cold junction under the program's word: the editor asks for its temperature.
        QCOMPARE(d->compensationList(), (QStringList{"外部补偿", "固定冷端"}));
        QCOMPARE(d->channelTypeList(101), (QStringList{"铂电阻", "热敏电阻", "热电偶"}));
        QCOMPARE(d->wiringList("热电偶"), (QStringList{"二线制", "三线制", "四线制"}));
        QCOMPARE(d->baudRateList(), (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
        // Only the count of filter choices is pinned here, not their text.
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->hardwareParamsMask(), (QList<bool>{false, true, true, true, true, true}));
        // The second argument is empty here. A rate name outside the rate list, such as "默认", gets
        // 1.0 seconds.
        QCOMPARE(d->minScanInterval("快速", {}), 0.35);
        QCOMPARE(d->minScanInterval("中速", {}), 0.5);
        QCOMPARE(d->minScanInterval("默认", {}), 1.0);
    }

    // The "list" column picks the method under test, "argument" is its input as text, and
    // "expected" is the list it must return.
    void perArgumentLists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("numbers 2") << "numbers" << "2" << QStringList{"101", "102"};
        QTest::newRow("numbers 3") << "numbers" << "3" << QStringList{"101", "102", "103"};
        // Counts of 0, 7 or -1 all give every channel up to maxChannelCount, which is 4. Only
        // counts from 1 to 4 shorten the list.
        QTest::newRow("numbers 0") << "numbers" << "0" << QStringList{"101", "102", "103", "104"};
        QTest::newRow("numbers 7") << "numbers" << "7" << QStringList{"101", "102", "103", "104"};
        QTest::newRow("numbers -1") << "numbers" << "-1" << QStringList{"101", "102", "103", "104"};
        QTest::newRow("functions thermocouple") << "functions" << "热电偶"
                                                << QStringList{"B", "E", "J", "K", "N", "R", "S", "T", "Au-Pt"};
        QTest::newRow("functions thermistor") << "functions" << "热敏电阻" << QStringList{"R(T)", "T(R)", "Other"};
        QTest::newRow("functions platinum") << "functions" << "铂电阻" << QStringList{"ITS90", "PT", "CVD"};
        // A kind outside the three channel types gets the single function "自动".
        QTest::newRow("functions other") << "functions" << "湿度" << QStringList{"自动"};
        QTest::newRow("units all") << "units" << "All" << QStringList{"℃", "Ω", "mV"};
        // An empty kind gives the same units as "All".
        QTest::newRow("units none") << "units" << "" << QStringList{"℃", "Ω", "mV"};
        QTest::newRow("units thermocouple") << "units" << "热电偶" << QStringList{"℃", "mV"};
        QTest::newRow("units thermistor") << "units" << "热敏电阻" << QStringList{"℃", "Ω"};
        QTest::newRow("units platinum") << "units" << "铂电阻" << QStringList{"℃", "Ω"};
    }
    void perArgumentLists()
    {
        QFETCH(QString, list);
        QFETCH(QString, argument);
        QFETCH(QStringList, expected);
        CollectionM450 d;
        // Any list name other than "numbers" or "functions" falls through to unitList.
        if (list == "numbers")
            QCOMPARE(d.channelNumberList(argument.toInt()), expected);
        else if (list == "functions")
            QCOMPARE(d.channelFunctionList(argument), expected);
        else
            QCOMPARE(d.unitList(argument), expected);
    }

    void coefficientMask_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("mask"); // A B C D R0 A4 B4 M B
        QTest::newRow("ITS90") << "ITS90" << "111011111";
        QTest::newRow("PT") << "PT" << "111010011";
        QTest::newRow("CVD") << "CVD" << "111010011";
        QTest::newRow("R(T)") << "R(T)" << "111100011";
        QTest::newRow("T(R)") << "T(R)" << "111100011";
        // "Other" keeps only A among the curve coefficients, while the last two flags stay set for
        // every function listed.
        QTest::newRow("Other") << "Other" << "100000011";
        // Any thermocouple letter stands for the whole thermocouple group here. It shares its mask
        // with "自动".
        QTest::newRow("thermocouple") << "K" << "000000011";
        QTest::newRow("自动") << "自动" << "000000011";
    }
    void coefficientMask()
    {
        QFETCH(QString, function);
        QFETCH(QString, mask);
        QString got;
        // Each flag becomes one character, so the mask string must have exactly as many digits as
        // coefficientMask has entries.
        for (bool f : CollectionM450().coefficientMask(function))
            got += f ? '1' : '0';
        QCOMPARE(got, mask);
    }

    void validateChannels_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        // Channel 103 is missing, yet the table passes: numbers only have to rise, not be
        // contiguous.
        QTest::newRow("sound") << QList<ChannelRecord>{platinum("101"), thermistor("102", "T(R)"),
                                                       thermocouple("104", "Au-Pt", "mV")}
                               << "";
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("空 row") << QList<ChannelRecord>{platinum("101"), empty("102")} << "102:类型错误！";
        QTest::newRow("function") << QList<ChannelRecord>{thermistor("101", "10kΩ")} << "101:功能错误！";
        QTest::newRow("wiring") << QList<ChannelRecord>{platinum("101", "PT", "五线制")} << "101:接线线制错误！";
        QTest::newRow("unit") << QList<ChannelRecord>{thermocouple("101", "K", "Ω")} << "101:单位错误！";
        QTest::newRow("not rising") << QList<ChannelRecord>{platinum("102"), platinum("101")} << "通道号需要递增！";
        // The three distinct units are Ω, platinum 102's own unit and mV, one more than the limit.
        QTest::newRow("three units") << QList<ChannelRecord>{withUnit(platinum("101"), "Ω"), platinum("102"),
                                                            thermocouple("103", "K", "mV")}
                                     << "单位不许超过2个！";
    }
    void validateChannels()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        QString got = QStringLiteral("unchanged");
        // The return value must be true exactly when no error is expected.
        QCOMPARE(CollectionM450().validateChannels(table, got), error.isEmpty());
        // The seeded text shows that a passing table leaves the message untouched, while a failing
        // one overwrites it with the reason.
        QCOMPARE(got, error.isEmpty() ? QStringLiteral("unchanged") : error);
    }

    // Every row runs through instrumentRows and then the Full edition at "中速", which is why each
    // plan opens with "RATE MED". In "mixed sensors", only row 102 lacks withScale(…, GainNotSet,
    // 0), so only channel 2 appears in the GAIN and OFFS lines.
    void configuration_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("fixed cold junction 25")
            << compensated(fourThermocouples(), "固定冷端")
            << kBefore + QStringList{"TEMP:TC:COLDTYPE 1,1,1,1,(@1,2,3,4)\r\n|cold", "TEMP:TC:COLD 25,25,25,25,(@1,2,3,4)\r\n"}
                   + kAfter;
        // "固定补偿" builds the same commands as "固定冷端". The text "-5.50" is sent as -5.5, so the
        // value is reformatted as a number rather than copied.
        QTest::newRow("the instrument's word for it")
            << compensated(fourThermocouples(), "固定补偿", "-5.50")
            << kBefore + QStringList{"TEMP:TC:COLDTYPE 1,1,1,1,(@1,2,3,4)\r\n|cold", "TEMP:TC:COLD -5.5,-5.5,-5.5,-5.5,(@1,2,3,4)\r\n"}
                   + kAfter;
        // External compensation sends COLDTYPE 0 with the cold pause and no COLD values.
        QTest::newRow("external") << compensated(fourThermocouples(), "外部补偿")
                                  << kBefore + QStringList{"TEMP:TC:COLDTYPE 0,0,0,0,(@1,2,3,4)\r\n|cold"} + kAfter;
        // Internal compensation sends no cold-junction commands at all, only the shared prefix and
        // suffix.
        QTest::newRow("internal") << compensated(fourThermocouples(), "内部补偿") << kBefore + kAfter;
        // A compensation the M450 does not know gets no code, and no channel either.
        QTest::newRow("unknown compensation") << compensated(fourThermocouples(), "") << kBefore + kAfter;
        // The empty row 102 drops out of gain, offset, cold junction and thermocouple type. It
        // still appears with its own values (VOLT 1, TYPE 0, WIRE 4) in the table-wide lines and
        // in ROUT:CHAN:STAT, which lists 1, 2 and 4.
        QTest::newRow("empty rows left out")
            << compensated({thermocouple("101"), empty("102"), thermocouple("104")}, "固定冷端", "0")
            << QStringList{"RATE MED\r\n",
                           "CALC:SCAL:GAIN 1,1,(@1,4)\r\n|gain",
                           "CALC:SCAL:OFFS 0,0,(@1,4)\r\n",
                           "TEMP:VOLT 0,1,0,(@1,2,4)\r\n",
                           "TEMP:TYPE 2,0,2,(@1,2,4)\r\n",
                           "TEMP:RTD:TYPE 0,0,0,(@1,2,4)\r\n",
                           "WIRE 2,4,2,(@1,2,4)\r\n",
                           "TEMP:TC:COLDTYPE 1,1,(@1,4)\r\n|cold",
                           "TEMP:TC:COLD 0,0,(@1,4)\r\n",
                           "TEMP:TC:TYPE 3,(@1)\r\n",
                           "TEMP:TC:TYPE 3,(@4)\r\n",
                           "ROUT:CHAN:STAT 1,1,1,(@1,2,4)\r\n|on"};
        // Kinds, curves and raw outputs of mixed sensors; a thermistor's curve is
        // not part of the configuration, its coefficients are when A is set.
        QTest::newRow("mixed sensors")
            << QList<ChannelRecord>{withScale(platinum("101", "ITS90"), ChannelRecord::GainNotSet, 0),
                                    withUnit(withCoefficients(thermistor("102", "R(T)"), {"0.001", "0.0002", "0", "8.7e-8"}),
                                             "Ω"),
                                    withScale(thermistor("103", "T(R)"), ChannelRecord::GainNotSet, 0),
                                    withScale(thermocouple("104", "Au-Pt", "mV"), ChannelRecord::GainNotSet, 0)}
            << QStringList{"RATE MED\r\n",
                           "CALC:SCAL:GAIN 1,(@2)\r\n|gain",
                           "CALC:SCAL:OFFS 0,(@2)\r\n",
                           "TEMP:VOLT 0,1,0,1,(@1,2,3,4)\r\n",
                           "TEMP:TYPE 0,1,1,2,(@1,2,3,4)\r\n",
                           "TEMP:RTD:TYPE 2,0,0,0,(@1,2,3,4)\r\n",
                           "WIRE 4,2,2,2,(@1,2,3,4)\r\n",
                           "TEMP:NTC:COEF 0.00100000,0.00020000,0.00000000,8.7e-08,(@2)\r\n",
                           "TEMP:TC:TYPE 8,(@4)\r\n",
                           "ROUT:CHAN:STAT 1,1,1,1,(@1,2,3,4)\r\n|on"};
        // A first row "空" leaves out the whole table's settings, not the rows' own.
        QTest::newRow("first row 空")
            << QList<ChannelRecord>{empty("101"), withCoefficients(platinum("102", "PT"), {"0.0039", "0", "0", "0", "100"}),
                                    thermocouple("103", "J")}
            << QStringList{"RATE MED\r\n",
                           "TEMP:RTD:COEF 100.00000000,0.00390000,0.00000000,0.00000000,0.00000000,0.00000000,(@2)\r\n",
                           "TEMP:TC:TYPE 2,(@3)\r\n", "ROUT:CHAN:STAT 1,1,1,(@1,2,3)\r\n|on"};
    }
    // The rate "中速" is what makes "RATE MED" the first command.
    void configuration()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QList<T::Setting> settings;
        QString problem;
        // QVERIFY2 prints the model's problem text if the plan is refused.
        QVERIFY2(M450::configurationSettings(kFull, "中速", instrumentRows(table), settings, problem),
                 qPrintable(problem));
        QCOMPARE(commands(settings), expected);
    }

    // What cannot be sent as it stands is refused with its reason, nothing built.
    void unsendable_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        // A gain of 0 is refused even though the offset is 0.
        QTest::newRow("gain 0") << QList<ChannelRecord>{withScale(thermocouple("101"), 0, 0)};
        QTest::newRow("offset not finite") << QList<ChannelRecord>{withScale(thermocouple("101"), 1, qInf())};
        // The cold-junction text must be a number alone. Text that carries extra command
        // characters is refused rather than placed into a command.
        QTest::newRow("cold junction no number") << compensated({thermocouple("101")}, "固定冷端", "25,(@1)\r\n*RST");
        QTest::newRow("cold junction empty") << compensated({thermocouple("101")}, "固定冷端", "");
    }
    void unsendable()
    {
        QFETCH(QList<ChannelRecord>, table);
        // The plan starts with one entry. If it still holds exactly one entry after a refusal, the
        // call neither cleared the list nor appended to it.
        QList<T::Setting> settings{T::Setting{"kept"}};
        QString problem;
        QVERIFY(!M450::configurationSettings(kFull, "中速", instrumentRows(table), settings, problem));
        QVERIFY(!problem.isEmpty());
        QCOMPARE(settings.size(), 1);
    }

    // The type commands before one channel's coefficients are written or read.
    void probeTypes_data()
    {
        // The rows already use instrument channel numbers ("2", "1", "3", "4"), because
        // probeTypeSettings takes a single instrument row without toInstrumentRows.
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("lite");
        // The two editions code thermistor curves differently: R(T) is 0 in Full and 2 in Lite,
        // T(R) is 4 and 1, Other is 4 and 0. CVD and Au-Pt get the same code in both.
        QTest::newRow("R(T)") << thermistor("2", "R(T)") << QStringList{"TEMP:NTC:TYPE 0,(@2)\r\n"}
                              << QStringList{"TEMP:NTC:TYPE 2,(@2)\r\n"};
        QTest::newRow("T(R)") << thermistor("2", "T(R)") << QStringList{"TEMP:NTC:TYPE 4,(@2)\r\n"}
                              << QStringList{"TEMP:NTC:TYPE 1,(@2)\r\n"};
        QTest::newRow("Other") << thermistor("2", "Other") << QStringList{"TEMP:NTC:TYPE 4,(@2)\r\n"}
                               << QStringList{"TEMP:NTC:TYPE 0,(@2)\r\n"};
        QTest::newRow("CVD") << platinum("1", "CVD") << QStringList{"TEMP:RTD:TYPE 1,(@1)\r\n"}
                             << QStringList{"TEMP:RTD:TYPE 1,(@1)\r\n"};
        QTest::newRow("Au-Pt") << thermocouple("3", "Au-Pt") << QStringList{"TEMP:TC:TYPE 8,(@3)\r\n"}
                               << QStringList{"TEMP:TC:TYPE 8,(@3)\r\n"};
        // An empty row gets no type command in Full, but the Lite edition sends TEMP:TC:TYPE 0 for
        // it.
        QTest::newRow("空") << empty("4") << QStringList{} << QStringList{"TEMP:TC:TYPE 0,(@4)\r\n"};
    }
    void probeTypes()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(QStringList, full);
        QFETCH(QStringList, lite);
        QList<T::Setting> settings;
        QString problem;
        // Both editions must accept every row here, including the empty one.
        QVERIFY(M450::probeTypeSettings(kFull, row, settings, problem));
        QCOMPARE(commands(settings), full);
        // Clearing makes the Lite check independent of whether probeTypeSettings appends to the
        // list or replaces it.
        settings.clear();
        QVERIFY(M450::probeTypeSettings(kLite, row, settings, problem));
        QCOMPARE(commands(settings), lite);
    }

    // The lite program's configuration: no table-wide curve; each row's own
    // curve or thermocouple type before its coefficients (a platinum
    // resistance with R0 0 gets none); a first row "空" leaves out the
    // table-wide settings, and "空" rows get nothing of their own.
    void liteEditionConfiguration_data()
    {
        // The rate "慢速" gives "RATE SLOW". The RTD type moves from the table-wide lines to the row
        // itself: ITS90 row 1 sends "TEMP:RTD:TYPE 2,(@1)" after WIRE.
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected");
        // Row 102 sends its NTC type 2 immediately before its coefficients. "0.001" and "0.0002"
        // are written with eight decimals, as 0.00100000 and 0.00020000.
        QTest::newRow("ITS90 and R(T)")
            << QList<ChannelRecord>{platinum("101", "ITS90"),
                                    withCoefficients(thermistor("102", "R(T)"), {"0.001", "0.0002", "0", "0"})}
            << QStringList{"RATE SLOW\r\n",
                           "CALC:SCAL:GAIN 1,1,(@1,2)\r\n|gain",
                           "CALC:SCAL:OFFS 0,0,(@1,2)\r\n",
                           "TEMP:VOLT 0,0,(@1,2)\r\n",
                           "TEMP:TYPE 0,1,(@1,2)\r\n",
                           "WIRE 4,2,(@1,2)\r\n",
                           "TEMP:RTD:TYPE 2,(@1)\r\n",
                           "TEMP:NTC:TYPE 2,(@2)\r\n",
                           "TEMP:NTC:COEF 0.00100000,0.00020000,0.00000000,0.00000000,(@2)\r\n",
                           "ROUT:CHAN:STAT 1,1,(@1,2)\r\n|on"};
        // Without table-wide lines, row 103's PT type 0 comes right before its RTD coefficients,
        // and R0 (100) comes first in that list. "-5.775e-7" keeps exponent form as -5.775e-07,
        // while "0.0039083" becomes 0.00390830. The empty row 101 still appears in ROUT:CHAN:STAT.
        QTest::newRow("first row 空")
            << QList<ChannelRecord>{empty("101"), thermocouple("102", "Au-Pt"),
                                    withCoefficients(platinum("103", "PT"), {"0.0039083", "-5.775e-7", "0", "0", "100"})}
            << QStringList{"RATE SLOW\r\n",
                           "TEMP:TC:TYPE 8,(@2)\r\n",
                           "TEMP:RTD:TYPE 0,(@3)\r\n",
                           "TEMP:RTD:COEF 100.00000000,0.00390830,-5.775e-07,0.00000000,0.00000000,0.00000000,(@3)\r\n",
                           "ROUT:CHAN:STAT 1,1,1,(@1,2,3)\r\n|on"};
    }
    void liteEditionConfiguration()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QList<T::Setting> settings;
        QString problem;
        // This is the same call as configuration(), but with the Lite edition and the slow rate.
        QVERIFY2(M450::configurationSettings(kLite, "慢速", instrumentRows(table), settings, problem), qPrintable(problem));
        QCOMPARE(commands(settings), expected);
    }
};

DAQ_TEST_CLASS(TstM450Models)
#include "tst_m450models.moc"
