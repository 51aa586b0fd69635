/*
 * Checks the register maps of the K60-family models (option lists, limits, coefficient masks,
 * channel-table validation and the register writes planned for a configuration) without touching a
 * device. Each data-driven slot pairs a `_data` table with a body that fetches one row. Collection
 * objects come from `createCollection` by model name. The free `K60::` functions get the matching
 * `MappedModel` constant through `modelOf`. `row` and `coefficients` build `ChannelRecord` inputs
 * on top of the `K60Test` helpers. The last two slots trace the two-bit table packer and block
 * sizes with worked bytes.
 */
#include "k60records.h"
#include "testregistry.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/k60/k60mapmodels.h"
#include "instruments/k60/k60registers.h"

#include <QTest>

namespace {

using K60Test::channel;
using K60Test::withCoefficients;

using Masks = QList<QPair<QString, QList<bool>>>;
using Intervals = QList<QPair<QString, double>>;

// Expected `coefficientMask` results, nine flags each. The names list the set flags; for example
// `kABCR0` sets positions 0, 1, 2 and 4 and clears 3, while `kNone` is the answer for a function
// the model does not offer.
const QList<bool> kAB{true, true, false, false, false, false, false, false, false};
const QList<bool> kABCD{true, true, true, true, false, false, false, false, false};
const QList<bool> kABCR0{true, true, true, false, true, false, false, false, false};
const QList<bool> kABCR0A4B4{true, true, true, false, true, true, true, false, false};
const QList<bool> kNone{false, false, false, false, false, false, false, false, false};

// Maps a model name to its `MappedModel` constant. Any name not matched above, including
// "K70-RTD-32CH" and misspellings, falls through to `K70RtdModel`, so a typo in a data row
// silently tests that model.
const K60::MappedModel &modelOf(const QString &model)
{
    if (model == QLatin1String("K60-32CH"))
        return K60::K60Ch32Model;
    if (model == QLatin1String("K60-RTD"))
        return K60::K60RtdModel;
    if (model == QLatin1String("K60-NTC-36CH"))
        return K60::K60Ch36NtcModel;
    if (model == QLatin1String("K60-RTD-36CH"))
        return K60::K60Ch36RtdModel;
    if (model == QLatin1String("K70-NTC-32CH"))
        return K60::K70NtcModel;
    return K60::K70RtdModel;
}

// Builds a validation row. `channel` takes (number, function, unit, type), so the type and
// function arguments are swapped here, and the wiring is set afterwards because `channel` has no
// wiring parameter.
ChannelRecord row(const QString &no, const QString &type, const QString &function, const QString &wiring,
                  const QString &unit = QStringLiteral("℃"))
{
    ChannelRecord c = channel(no, function, unit, type);
    c.wiring = wiring;
    return c;
}

// A record with all seven coefficients: A, B, C, D, R0, A4, B4.
ChannelRecord coefficients(ChannelRecord c, const QStringList &all)
{
    // `QStringList::value` yields an empty string past the end, so a two-entry list leaves C, D,
    // R0, A4 and B4 empty rather than failing.
    c = withCoefficients(c, all.mid(0, 4), all.value(4));
    c.a4_c5 = all.value(5);
    c.b4_c6 = all.value(6);
    return c;
}

} // namespace

// The register maps of the 32-channel, K60_RTD, 36-channel and K70 models
// without a link: option lists, validation, and the coefficient writes a
// configuration plans.
class TstK60MapModels : public QObject
{
    Q_OBJECT

private slots:
    // Intervals include the unknown rate "x" to pin the fallback of 1.0 s. Masks include functions
    // a model does not list (e.g. "T(R)" on the 36-channel NTC, "PT" on the K70 NTC), which must
    // give `kNone`.
    void factoryRows_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<QStringList>("wirings");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("rates");
        QTest::addColumn<Intervals>("intervals");
        QTest::addColumn<Masks>("masks");
        const QStringList ntc{"热敏电阻"}, rtd{"铂电阻"}, platinum{"ITS90", "PT", "CVD"}, standard{"标准"};
        const QStringList twoUnits{"℃", "Ω"};
        const Intervals oneSecond{{"标准", 1.0}, {"快速", 1.0}, {"x", 1.0}};
        const Masks platinumMasks{{"PT", kABCR0}, {"CVD", kABCR0}, {"ITS90", kABCR0A4B4}, {"R(T)", kNone}};
        // The 32-channel model is the only one with a 0.1 s minimum and four units, and its "5kΩ"
        // function takes only A and B.
        QTest::newRow("K60-32CH") << "K60-32CH" << "CollectionK60" << 32 << ntc << QStringList{"R(T)"}
                                  << QStringList{"二线制", "四线制"} << QStringList{"℃", "Ω", "kΩ", "MΩ"} << standard
                                  << Intervals{{"标准", 0.1}, {"快速", 0.1}}
                                  << Masks{{"R(T)", kABCD}, {"T(R)", kABCD}, {"5kΩ", kAB}};
        QTest::newRow("K60-RTD") << "K60-RTD" << "CollectionK60" << 16 << rtd << platinum << QStringList{"四线制"}
                                 << twoUnits << standard << oneSecond << platinumMasks;
        // The 36-channel models have three rates with different minimum intervals; text that is
        // not one of them, such as "标准", gets 1.0.
        QTest::newRow("K60-NTC-36CH") << "K60-NTC-36CH" << "CollectionK60" << 36 << ntc
                                      << QStringList{"R(T)", "Other"} << QStringList{"四线制", "三线制", "二线制"}
                                      << twoUnits << QStringList{"慢速", "中速", "快速"}
                                      << Intervals{{"快速", 0.34}, {"中速", 0.5}, {"慢速", 1.0}, {"标准", 1.0}}
                                      << Masks{{"R(T)", kABCD}, {"Other", kAB}, {"T(R)", kNone}};
        QTest::newRow("K60-RTD-36CH") << "K60-RTD-36CH" << "CollectionK60" << 36 << rtd << platinum
                                      << QStringList{"四线制", "三线制", "二线制"} << twoUnits
                                      << QStringList{"慢速", "中速", "快速"} << Intervals{{"快速", 0.34}, {"x", 1.0}}
                                      << platinumMasks;
        QTest::newRow("K70-NTC-32CH") << "K70-NTC-32CH" << "CollectionK60" << 32 << ntc
                                      << QStringList{"R(T)", "T(R)", "Other"} << QStringList{"四线制"} << twoUnits
                                      << standard << oneSecond
                                      << Masks{{"R(T)", kABCD}, {"T(R)", kABCD}, {"Other", kAB}, {"PT", kNone}};
        QTest::newRow("K70-RTD-32CH") << "K70-RTD-32CH" << "CollectionK60" << 32 << rtd << platinum
                                      << QStringList{"四线制"} << twoUnits << standard << oneSecond << platinumMasks;
    }
    void factoryRows()
    {
        QFETCH(QString, model);
        QFETCH(QString, className);
        QFETCH(int, channels);
        QFETCH(QStringList, types);
        QFETCH(QStringList, functions);
        QFETCH(QStringList, wirings);
        QFETCH(QStringList, units);
        QFETCH(QStringList, rates);
        QFETCH(Intervals, intervals);
        QFETCH(Masks, masks);
        // `createCollection` hands back an owning raw pointer; the `unique_ptr` deletes it when
        // the row ends, and a null result stops the row at `QVERIFY`.
        std::unique_ptr<Collection> d(createCollection(model));
        QVERIFY(d);
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), className);
        QCOMPARE(d->maxChannelCount(), channels);
        // A count of 0 asks for every channel, so the list length equals the model's channel
        // count.
        QCOMPARE(d->channelNumberList(0).size(), channels);
        // Asking for one more than the maximum is capped: channels number from 101, so the last
        // entry is 100 + channels, e.g. "132" for 32 channels.
        QCOMPARE(d->channelNumberList(channels + 1).last(), QString::number(100 + channels));
        QCOMPARE(d->channelNumberList(5), (QStringList{"101", "102", "103", "104", "105"}));
        // The type list is queried at the highest valid channel number, e.g. 101 + 36 − 1 = 136.
        QCOMPARE(d->channelTypeList(101 + channels - 1), types);
        QCOMPARE(d->channelFunctionList(types.first()), functions);
        QCOMPARE(d->wiringList(types.first()), wirings);
        QCOMPARE(d->unitList(types.first()), units);
        QCOMPARE(d->rateList(), rates);
        QCOMPARE(d->commTypeList(), (QStringList{"串口", "网络"}));
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->baudRateList(),
                 (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400"}));
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->hardwareParamsMask(), (QList<bool>{true, true, true, true, true, true}));
        for (const auto &interval : intervals)
            QCOMPARE(d->minScanInterval(interval.first, {}), interval.second);
        for (const auto &mask : masks)
            QCOMPARE(d->coefficientMask(mask.first), mask.second);
        // With no link these three calls still report success, while importing a file reports
        // failure.
        QVERIFY(d->syncTime(QDateTime::currentDateTime()) && d->setScanInterval(5, 1) && d->triggerRead());
        QVERIFY(!d->openImportFile("x.csv", {}));
    }

    // The first failing rule, per model; "" for a table that passes.
    void validation_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        const QString ntc = "热敏电阻", rtd = "铂电阻", four = "四线制", two = "二线制", three = "三线制";
        // An empty table fails before any per-row rule.
        QTest::newRow("36 NTC: empty") << "K60-NTC-36CH" << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("36 NTC: platinum row")
            << "K60-NTC-36CH" << QList<ChannelRecord>{row("101", ntc, "R(T)", four), row("105", rtd, "R(T)", four)}
            << "105:类型错误！";
        // Each row is valid on its own; only the order 103 then 102 breaks the increasing-number
        // rule.
        QTest::newRow("36 NTC: 101, 103, 102")
            << "K60-NTC-36CH"
            << QList<ChannelRecord>{row("101", ntc, "R(T)", four), row("103", ntc, "R(T)", four), row("102", ntc, "R(T)", four)}
            << "通道号需要递增！";
        // 136 is the last valid number on a 36-channel model, so the error names 137 and not the
        // earlier row.
        QTest::newRow("36 NTC: channel 137")
            << "K60-NTC-36CH" << QList<ChannelRecord>{row("136", ntc, "R(T)", four), row("137", ntc, "R(T)", four)}
            << "137:通道号错误！";
        // On the 36-channel NTC model, functions, wirings and units may differ row by row without
        // failing.
        QTest::newRow("36 NTC: functions and wirings differ")
            << "K60-NTC-36CH"
            << QList<ChannelRecord>{row("101", ntc, "R(T)", four), row("102", ntc, "Other", three), row("136", ntc, "R(T)", two, "Ω")}
            << "";
        QTest::newRow("36 RTD: a third unit")
            << "K60-RTD-36CH"
            << QList<ChannelRecord>{row("101", rtd, "PT", four), row("102", rtd, "PT", four, "Ω"), row("103", rtd, "PT", four, "kΩ")}
            << "103:单位错误！";
        QTest::newRow("36 RTD: thermistor function")
            << "K60-RTD-36CH" << QList<ChannelRecord>{row("101", rtd, "R(T)", four)} << "101:功能错误！";
        // The K70 NTC model lists only four-wire, so a two-wire row fails even with a valid
        // function.
        QTest::newRow("K70 NTC: two-wire") << "K70-NTC-32CH" << QList<ChannelRecord>{row("104", ntc, "T(R)", two)}
                                           << "104:接线线制错误！";
        QTest::newRow("K70 NTC: three functions")
            << "K70-NTC-32CH"
            << QList<ChannelRecord>{row("101", ntc, "R(T)", four), row("102", ntc, "T(R)", four), row("132", ntc, "Other", four)}
            << "";
        QTest::newRow("K70 RTD: channel 133") << "K70-RTD-32CH" << QList<ChannelRecord>{row("133", rtd, "PT", four)}
                                              << "133:通道号错误！";
        QTest::newRow("K60-RTD: curves differ")
            << "K60-RTD"
            << QList<ChannelRecord>{row("101", rtd, "ITS90", four), row("102", rtd, "CVD", four), row("116", rtd, "PT", four)}
            << "";
        // A row whose type is "空" is rejected as a type error in validation, whereas
        // `coefficientWrites` merely skips such a row.
        QTest::newRow("K60-RTD: empty row")
            << "K60-RTD" << QList<ChannelRecord>{row("101", rtd, "PT", four), row("102", "空", "PT", four)}
            << "102:类型错误！";
        // The 32-channel model allows one wiring per table but up to two units, as the passing
        // 101–132 row below shows.
        QTest::newRow("32CH: two wirings")
            << "K60-32CH" << QList<ChannelRecord>{row("101", ntc, "R(T)", four), row("103", ntc, "R(T)", two)}
            << "接线方式不许超过1个！";
        QTest::newRow("32CH: a fixed curve") << "K60-32CH" << QList<ChannelRecord>{row("101", ntc, "5kΩ", four)}
                                             << "101:功能错误！";
        QTest::newRow("32CH: three units")
            << "K60-32CH"
            << QList<ChannelRecord>{row("101", ntc, "R(T)", two), row("102", ntc, "R(T)", two, "kΩ"),
                                    row("132", ntc, "R(T)", two, "MΩ")}
            << "通道单位不许超过2个！";
        QTest::newRow("32CH: 101-132 two-wire")
            << "K60-32CH" << QList<ChannelRecord>{row("101", ntc, "R(T)", two), row("132", ntc, "R(T)", two, "kΩ")}
            << "";
    }
    // `message` starts as "untouched" so the row also proves `validateChannels` leaves the message
    // alone when the table passes.
    void validation()
    {
        QFETCH(QString, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        std::unique_ptr<Collection> d(createCollection(model));
        QString message = QStringLiteral("untouched");
        QCOMPARE(d->validateChannels(table, message), error.isEmpty());
        QCOMPARE(message, error.isEmpty() ? QStringLiteral("untouched") : error);
    }

    // Which rows a configuration writes coefficients for, where, and in which
    // layout; "refused": the whole table is refused before anything is sent.
    void coefficientWrites_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QString>("write"); // register:data, "" for none
        const QString ntc = "热敏电阻", rtd = "铂电阻";
        const QStringList abcd{"0.00112", "0.000234", "8.5e-08", "-4.183e-12"};
        // Expected payloads are built with `K60::doubles` and `K60::floats` themselves, so these
        // rows check register placement and order rather than the byte encoding.
        const QString four = QString::fromLatin1(K60::doubles({0.00112, 0.000234, 8.5e-08, -4.183e-12}).toHex());
        // The six-double layout puts R0 first: from `platinum` (A, B, C, D=0, R0=100, A4, B4) it
        // sends R0, A, B, C, A4, B4 and drops D.
        const QString six = QString::fromLatin1(K60::doubles({100, 0.0039083, -5.775e-07, -4.183e-12, 1e-05, -2e-09}).toHex());
        const QStringList platinum{"0.0039083", "-5.775e-07", "-4.183e-12", "0", "100", "1e-05", "-2e-09"};
        // Thermistor blocks step 16 registers (four doubles) per channel: 101 starts at 0x0119, so
        // 132 is 0x0119 + 31 × 16 = 0x0309.
        QTest::newRow("32CH R(T)") << "K60-32CH" << coefficients(channel("132", "R(T)"), abcd) << "0309:" + four;
        QTest::newRow("32CH T(R)") << "K60-32CH" << coefficients(channel("101", "T(R)"), abcd) << "0119:" + four;
        // The two floats would land on the next channel's doubles.
        QTest::newRow("32CH 5kΩ") << "K60-32CH" << coefficients(channel("101", "5kΩ"), {"1.5", "2"}) << "refused";
        // A = 0 means "no coefficients", so the row is skipped without refusing the table, and a
        // non-numeric A does the same. A non-numeric D, below, refuses everything instead.
        QTest::newRow("32CH A 0") << "K60-32CH" << coefficients(channel("101", "5kΩ"), {"0", "2"}) << "";
        QTest::newRow("32CH A no number") << "K60-32CH" << coefficients(channel("101"), {"-", "2", "3", "4"}) << "";
        // Only the resistance type "电阻" differs from the A-zero row; a row of that type plans no
        // coefficient write.
        QTest::newRow("32CH resistance row") << "K60-32CH" << coefficients(channel("101", "R(T)", "Ω", "电阻"), abcd) << "";
        QTest::newRow("32CH D no number") << "K60-32CH" << coefficients(channel("101"), {"1", "2", "3", "x"}) << "refused";
        QTest::newRow("RTD R0 0") << "K60-RTD" << coefficients(channel("101", "PT", "℃", rtd), {"1", "2", "3", "0", "0"})
                                  << "";
        // For platinum rows only R0 decides skipping: A, B and C all 0 with R0 = 100 is still
        // written at 0x00B1, while R0 = 0 above writes nothing.
        QTest::newRow("RTD R0 only") << "K60-RTD"
                                     << coefficients(channel("102", "PT", "℃", rtd), {"0", "0", "0", "0", "100", "0", "0"})
                                     << "00b1:" + QString::fromLatin1(K60::doubles({100, 0, 0, 0, 0, 0}).toHex());
        // The "空" type plans no coefficient write even with a full coefficient set.
        QTest::newRow("RTD empty row") << "K60-RTD" << coefficients(channel("101", "PT", "℃", "空"), platinum) << "";
        QTest::newRow("36 NTC R(T)") << "K60-NTC-36CH" << coefficients(channel("136", "R(T)"), abcd) << "0391:" + four;
        // On the 36-channel NTC model "Other" sends two floats instead of four doubles, at 0x0171
        // for channel 102.
        QTest::newRow("36 NTC Other") << "K60-NTC-36CH" << coefficients(channel("102", "Other"), {"1.5", "-0.25"})
                                      << "0171:" + QString::fromLatin1(K60::floats({1.5f, -0.25f}).toHex());
        QTest::newRow("36 NTC A 0") << "K60-NTC-36CH" << coefficients(channel("102", "R(T)"), {"0", "1", "2", "3"}) << "";
        // Platinum blocks on this model step 24 registers: channel 102 is 0x0179, so 105 is 0x0179
        // + 3 × 24 = 0x01C1.
        QTest::newRow("36 RTD ITS90") << "K60-RTD-36CH" << coefficients(channel("105", "ITS90", "℃", rtd), platinum)
                                      << "01c1:" + six;
        QTest::newRow("36 RTD A 0") << "K60-RTD-36CH"
                                    << coefficients(channel("101", "PT", "℃", rtd), {"0", "1", "1", "0", "100"}) << "";
        QTest::newRow("36 RTD R0 0") << "K60-RTD-36CH"
                                     << coefficients(channel("101", "PT", "℃", rtd), {"1", "1", "1", "0", "0"}) << "";
        QTest::newRow("K70 NTC T(R)") << "K70-NTC-32CH" << coefficients(channel("104", "T(R)"), abcd) << "0149:" + four;
        QTest::newRow("K70 NTC Other") << "K70-NTC-32CH" << coefficients(channel("105", "Other", "Ω", ntc), {"1.5", "-0.25"})
                                       << "0159:" + QString::fromLatin1(K60::floats({1.5f, -0.25f}).toHex());
        // Channel 101 starts at 0x0119 on the K70 RTD model, so 132 is 0x0119 + 31 × 24 = 0x0401.
        QTest::newRow("K70 RTD CVD") << "K70-RTD-32CH" << coefficients(channel("132", "CVD", "Ω", rtd), platinum)
                                     << "0401:" + six;
        QTest::newRow("K70 RTD channel 133") << "K70-RTD-32CH" << coefficients(channel("133", "CVD", "℃", rtd), platinum)
                                             << "refused";
    }
    void coefficientWrites()
    {
        QFETCH(QString, model);
        QFETCH(ChannelRecord, record);
        QFETCH(QString, write);
        QList<K60::ConfigStep> steps;
        QString problem;
        // Every row plans for a one-record table at rate "标准", so the speed step is the same in
        // all rows and only coefficient steps differ.
        const bool planned = K60::configurationSteps(modelOf(model), "标准", {record}, steps, problem);
        QCOMPARE(planned, write != "refused");
        if (!planned) {
            // A refusal must leave no partial plan and must explain itself in `problem`.
            QVERIFY(steps.isEmpty());
            QVERIFY(!problem.isEmpty());
            return;
        }
        QStringList written;
        // Only steps flagged `pauseAfter` are taken as coefficient writes; the other configuration
        // steps are ignored here. The register is printed as four hex digits.
        for (const K60::ConfigStep &step : steps)
            if (step.pauseAfter)
                written << QStringLiteral("%1:%2").arg(step.first, 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(step.data.toHex()));
        QCOMPARE(written.join(' '), write);
    }

    // The speed register comes first where the model has one; the rate gives
    // its code. The others send no speed, whatever the rate.
    void speedCodes_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("first"); // the first step: register:data, or register+table
        QTest::newRow("36 NTC 快速") << "K60-NTC-36CH" << "快速" << "000c:0300";
        QTest::newRow("36 NTC 中速") << "K60-NTC-36CH" << "中速" << "000c:0200";
        QTest::newRow("36 RTD 慢速") << "K60-RTD-36CH" << "慢速" << "000c:0100";
        // Rate text that is none of the three speeds falls back to the slow code 0x0100.
        QTest::newRow("36 RTD other text") << "K60-RTD-36CH" << "标准" << "000c:0100";
        // These models start with a table step at 0x000B of 8 bytes, shown as register+size,
        // instead of a single speed write.
        QTest::newRow("K70 快速") << "K70-NTC-32CH" << "快速" << "000b+8";
        QTest::newRow("RTD 快速") << "K60-RTD" << "快速" << "000b+8";
        QTest::newRow("32CH 快速") << "K60-32CH" << "快速" << "000b:01000000"; // the four-wire mask
    }
    void speedCodes()
    {
        QFETCH(QString, model);
        QFETCH(QString, rate);
        QFETCH(QString, first);
        const K60::MappedModel &m = modelOf(model);
        QList<K60::ConfigStep> steps;
        QString problem;
        // Uses the model's first function and its own channel type so the one-row table is valid
        // and planning cannot fail for an unrelated reason.
        QVERIFY(K60::configurationSteps(m, rate, {channel("101", m.functions.first(), "℃", m.channelType)}, steps,
                                        problem));
        const K60::ConfigStep &step = steps.first();
        const QString reg = QStringLiteral("%1").arg(step.first, 4, 16, QLatin1Char('0'));
        // A step with `tableBytes` set is compared by register and size only, and any other step
        // by its data.
        QCOMPARE(step.tableBytes > 0 ? reg + "+" + QString::number(step.tableBytes)
                                     : reg + ":" + QString::fromLatin1(step.data.toHex()),
                 first);
    }

    // writeCoefficients and readCoefficients: the block by the model's rule
    // (the 36-channel and K70 models by the record's type, the K60_RTD always
    // six doubles, the 32-channel model by the function).
    void coefficientBlocks_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count"); // 0: refused
        // The 36-channel models choose the block from the record's type, so a platinum record on
        // the NTC model still gets 24 registers (six doubles).
        QTest::newRow("36 NTC, platinum record") << "K60-NTC-36CH" << channel("102", "PT", "℃", "铂电阻") << 0x0179 << 24;
        QTest::newRow("36 RTD, thermistor record") << "K60-RTD-36CH" << channel("102", "Other") << 0x0171 << 4;
        // The K60-RTD model always uses six doubles (24 registers), whatever the function.
        QTest::newRow("K60-RTD, any record") << "K60-RTD" << channel("102", "Other") << 0x00B1 << 24;
        QTest::newRow("K70 RTD, T(R) record") << "K70-RTD-32CH" << channel("101", "T(R)") << 0x0119 << 16;
        QTest::newRow("32CH, platinum record") << "K60-32CH" << channel("102", "R(T)", "℃", "铂电阻") << 0x0129 << 16;
        // On the 32-channel model "Other" has no block and is refused, and so is channel 133, past
        // the 32 channels.
        QTest::newRow("32CH, Other") << "K60-32CH" << channel("102", "Other") << 0 << 0;
        QTest::newRow("32CH, channel 133") << "K60-32CH" << channel("133") << 0 << 0;
    }
    void coefficientBlocks()
    {
        QFETCH(QString, model);
        QFETCH(ChannelRecord, record);
        QFETCH(int, first);
        QFETCH(int, count);
        K60::MappedCoefficients block;
        QString problem;
        // `first` and `count` are only checked when a block was produced, since a refused record
        // leaves `block` unspecified for the test.
        QCOMPARE(K60::coefficientBlock(modelOf(model), record, block, problem), count > 0);
        if (count > 0) {
            QCOMPARE(block.first, first);
            QCOMPARE(block.count, count);
        }
    }

    // Two-bit tables: only the pairs named change.
    void twoBitTables()
    {
        // Each byte holds four two-bit pairs, low bits first: pairs 0–3 set to 10, 01, 00, 10 make
        // byte 0 equal to 0b10000110 = 0x86, and the other bytes stay as they were.
        QByteArray table = QByteArray::fromHex("00abcdef12345678");
        K60::setPairs(table, {{0, 0b10}, {1, 0b01}, {2, 0b00}, {3, 0b10}});
        QCOMPARE(table.toHex(), QByteArray("86abcdef12345678"));
        table = QByteArray(16, char(0xFF));
        // Pair 35 is byte 8, bits 6–7, giving 0xFF → 0x7F, and pair 4 is byte 1, bits 0–1, giving
        // 0xFC. Pair 64 would be byte 16, past the table, and the unchanged length shows it is
        // ignored.
        K60::setPairs(table, {{35, 0b01}, {4, 0b00}, {64, 0b00}});
        QCOMPARE(table.toHex(), QByteArray("fffcffffffffffff7fffffffffffffff"));
    }

    // Block geometry: the 32-channel temperature table runs into the
    // resistance floats; the others read one double per channel.
    void valueBlocks()
    {
        // On the 32-channel model four channels already need 200 registers and each further
        // channel adds 2, reaching 256 at 32.
        QCOMPARE(K60::blockRegisters(K60::K60Ch32Model.temperatures, 32), 256);
        QCOMPARE(K60::blockRegisters(K60::K60Ch32Model.temperatures, 4), 200);
        QCOMPARE(K60::blockRegisters(K60::K60Ch32Model.resistances, 4), 8);
        // 36 channels × one double (4 registers) = 144.
        QCOMPARE(K60::blockRegisters(K60::K60Ch36NtcModel.temperatures, 36), 144);
        // Filling with 0xEE makes sure channel 32's value is read from byte 8 + 12 × 31 = 380,
        // where the float is placed, and not from neighbouring bytes.
        QByteArray data(512, char(0xEE));
        data.replace(8 + 12 * 31, 4, K60::floats({-12.5f}));
        QCOMPARE(K60::blockValues(K60::K60Ch32Model.temperatures, data, 32).last(), -12.5);
    }
};

DAQ_TEST_CLASS(TstK60MapModels)
#include "tst_k60mapmodels.moc"
