/*
 * Checks the register family's model tables and request planning without a link. It covers the
 * option lists of each model, the shared lists, and which coefficients each model and function
 * uses. It also covers channel-table validation, the minimum scan interval, and the request
 * strings that configurationPlan and coefficientWritePlan build. Requests are compared as hex text
 * in plan order. configurationPlan also fills a TableState with the unit, the active channel count
 * and the channel mask, and the refused rows show that this state is filled even when the plan is
 * refused.
 */
#include "testregistry.h"

#include "instruments/m310/m310regmodels.h"
#include "m310regrecords.h"

#include <QTest>

using namespace M310Reg;
using namespace M310RegTest;

// Needed so that Model can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(M310Reg::Model)

namespace {

// Passed as the address to both planners; every expected request in this file begins with it.
const QString kAddr = QStringLiteral("05");

// '1' gives true and any other character false, one entry per character, so a pattern's length is
// the length of the list it is compared with.
QList<bool> mask(const char *flags)
{
    QList<bool> out;
    for (const char *c = flags; *c; ++c)
        out << (*c == '1');
    return out;
}

// Keeps only each exchange's request text in plan order, so rows check the order of the sends as
// well as their content.
QStringList requests(const QList<Exchange> &plan)
{
    QStringList out;
    for (const Exchange &e : plan)
        out << e.request;
    return out;
}

} // namespace

// The five models as tables, the table check and what a channel table or a
// coefficient write sends, without a link.
class TstM310RegModels : public QObject
{
    Q_OBJECT

private slots:
    void optionLists_data()
    {
        QTest::addColumn<Model>("model");
        QTest::addColumn<QString>("modelString");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("wirings");
        QTest::addColumn<QStringList>("functions");
        QTest::newRow("TC") << Model::Tc << "M310-TC" << QStringList{"℃", "mV"} << QStringList{"热电偶"}
                            << QStringList{"二线制"}
                            << QStringList{"A", "B", "C", "D", "E", "G", "J", "K", "L", "M",
                                           "N", "P", "R", "S", "T", "U", "BP", "XK", "Au_Pt", "Pt_Pd"};
        QTest::newRow("RTD") << Model::Rtd << "M310-RTD-V1" << QStringList{"℃", "Ω"} << QStringList{"铂电阻"}
                             << QStringList{"二线制", "三线制", "四线制"} << QStringList{"PT385", "ITS90"};
        QTest::newRow("NTC") << Model::Ntc << "M310-NTC-V1" << QStringList{"℃", "Ω"} << QStringList{"热敏电阻"}
                             << QStringList{"二线制", "四线制"} << QStringList{"R(T)"};
        QTest::newRow("PCR") << Model::Pcr << "M310-PCR" << QStringList{"℃", "Ω"} << QStringList{"热敏电阻"}
                             << QStringList{"二线制"} << QStringList{"R(T)"};
        // NTC 1.1 adds three fixed-resistance functions to NTC's R(T); its units, types and
        // wirings equal NTC's.
        QTest::newRow("NTC 1.1") << Model::Ntc1_1 << "M310-NTC-V1.1" << QStringList{"℃", "Ω"}
                                 << QStringList{"热敏电阻"} << QStringList{"二线制", "四线制"}
                                 << QStringList{"R(T)", "2.252kΩ", "5kΩ", "10kΩ"};
    }
    void optionLists()
    {
        QFETCH(Model, model);
        QFETCH(QString, modelString);
        QFETCH(QStringList, units);
        QFETCH(QStringList, types);
        QFETCH(QStringList, wirings);
        QFETCH(QStringList, functions);
        const ModelRow &row = modelRow(model);
        QCOMPARE(QString::fromUtf8(row.modelString), modelString);
        QCOMPARE(row.units, units);
        QCOMPARE(row.types, types);
        QCOMPARE(row.wirings, wirings);
        QCOMPARE(row.functions, functions);
    }

    void sharedLists()
    {
        QCOMPARE(models().size(), 5);
        QCOMPARE(rates(), (QStringList{"快速", "中速", "慢速"}));
        QCOMPARE(commTypes(), (QStringList{"串口", "网络"}));
        QCOMPARE(compensations(), QStringList{"内部补偿"});
        QCOMPARE(baudRates(), (QStringList{"2400", "4800", "9600", "19200", "38400", "57600"}));
        QCOMPARE(hardwareParamsMask(), (QList<bool>{true, true, true, true, true, false}));
        QCOMPARE(channelNumberList(0).size(), 16);
        // The counts 0, 17 and -1 each give the full 16-entry list ending at 116, while 5 gives
        // the first five.
        QCOMPARE(channelNumberList(17), channelNumberList(0));
        QCOMPARE(channelNumberList(-1).last(), QStringLiteral("116"));
        QCOMPARE(channelNumberList(5), (QStringList{"101", "102", "103", "104", "105"}));
    }

    void coefficientMasks_data()
    {
        QTest::addColumn<Model>("model");
        QTest::addColumn<QString>("function");
        // One flag per coefficient, in the order named. TC uses M and B for both K and R(T).
        QTest::addColumn<QString>("flags"); // A B C D R0 A4 B4 M B
        QTest::newRow("TC K") << Model::Tc << "K" << "000000011";
        QTest::newRow("TC anything") << Model::Tc << "R(T)" << "000000011";
        QTest::newRow("RTD PT385") << Model::Rtd << "PT385" << "000010000";
        QTest::newRow("RTD ITS90") << Model::Rtd << "ITS90" << "111011100";
        // A function the model does not offer uses no coefficients, such as R(T) on RTD, 10kΩ on
        // plain NTC or PT385 on NTC 1.1.
        QTest::newRow("RTD R(T)") << Model::Rtd << "R(T)" << "000000000";
        QTest::newRow("NTC R(T)") << Model::Ntc << "R(T)" << "111100000";
        QTest::newRow("NTC 10k") << Model::Ntc << "10kΩ" << "000000000";
        QTest::newRow("PCR R(T)") << Model::Pcr << "R(T)" << "111100000";
        QTest::newRow("NTC 1.1 R(T)") << Model::Ntc1_1 << "R(T)" << "111100000";
        // NTC 1.1's fixed-resistance functions use A alone.
        QTest::newRow("NTC 1.1 2.252k") << Model::Ntc1_1 << "2.252kΩ" << "100000000";
        QTest::newRow("NTC 1.1 5k") << Model::Ntc1_1 << "5kΩ" << "100000000";
        QTest::newRow("NTC 1.1 10k") << Model::Ntc1_1 << "10kΩ" << "100000000";
        QTest::newRow("NTC 1.1 other") << Model::Ntc1_1 << "PT385" << "000000000";
    }
    void coefficientMasks()
    {
        QFETCH(Model, model);
        QFETCH(QString, function);
        QFETCH(QString, flags);
        QCOMPARE(coefficientMask(model, function), mask(flags.toLatin1().constData()));
    }

    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        const ChannelRecord ntc = channel("101", "热敏电阻", "R(T)");
        auto with = [&](const char *no, auto change) {
            ChannelRecord c = ntc;
            c.channelNo = no;
            change(c);
            return c;
        };
        auto same = [](ChannelRecord &) {};
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("two-wire 101-116") << channels(101, 116, "热敏电阻", "R(T)") << "";
        // Channel numbers have to rise strictly: a repeat and a fall both get the same message.
        QTest::newRow("repeated number") << QList<ChannelRecord>{ntc, ntc} << "通道号需要递增！";
        QTest::newRow("falling number") << QList<ChannelRecord>{with("103", same), with("102", same)}
                                        << "通道号需要递增！";
        QTest::newRow("four-wire 101-108") << channels(101, 108, "热敏电阻", "R(T)", "四线制") << "";
        // Four-wire tables stop at 108: 101..108 pass and adding 109 fails.
        QTest::newRow("four-wire with 109") << channels(101, 109, "热敏电阻", "R(T)", "四线制")
                                            << "四线制下通道编号超限！";
        QTest::newRow("two types") << QList<ChannelRecord>{ntc, with("102", [](ChannelRecord &c) { c.type = "空"; })}
                                   << "通道类型不许超过1个！";
        QTest::newRow("two functions")
            << QList<ChannelRecord>{ntc, with("102", [](ChannelRecord &c) { c.function = "5kΩ"; })}
            << "通道功能不许超过1个！";
        QTest::newRow("two wirings")
            << QList<ChannelRecord>{ntc, with("102", [](ChannelRecord &c) { c.wiring = "四线制"; })}
            << "接线方式不许超过1个！";
        QTest::newRow("two units") << QList<ChannelRecord>{ntc, with("102", [](ChannelRecord &c) { c.unit = "Ω"; })}
                                   << "通道单位不许超过1个！";
        // Changing both type and unit in one row yields the type message, so types are checked
        // before units.
        QTest::newRow("type before unit")
            << QList<ChannelRecord>{ntc, with("102", [](ChannelRecord &c) { c.unit = "Ω"; c.type = "铂电阻"; })}
            << "通道类型不许超过1个！";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        QString message;
        QCOMPARE(validateChannels(table, message), error.isEmpty());
        QCOMPARE(message, error);
    }

    void scanInterval_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("wiring"); // empty: an empty table
        QTest::addColumn<double>("seconds");
        // Four-wire rows halve the two-wire figure, 0.16 to 0.08 and 1.2 to 0.6. An unknown rate
        // with four-wire gives 1.2, and an empty table gives the two-wire value.
        QTest::newRow("fast two-wire") << "快速" << "二线制" << 0.16;
        QTest::newRow("middle two-wire") << "中速" << "二线制" << 1.2;
        QTest::newRow("slow two-wire") << "慢速" << "二线制" << 2.4;
        QTest::newRow("fast four-wire") << "快速" << "四线制" << 0.08;
        QTest::newRow("middle four-wire") << "中速" << "四线制" << 0.6;
        QTest::newRow("unknown rate four-wire") << "x" << "四线制" << 1.2;
        QTest::newRow("middle, empty table") << "中速" << "" << 1.2;
    }
    void scanInterval()
    {
        QFETCH(QString, rate);
        QFETCH(QString, wiring);
        QFETCH(double, seconds);
        const QList<ChannelRecord> table =
            wiring.isEmpty() ? QList<ChannelRecord>{} : channels(101, 102, "热敏电阻", "R(T)", wiring);
        QCOMPARE(minScanInterval(rate, table), seconds);
    }

    // What each model's channel table sends, in order, and the state it leaves.
    void configuration_data()
    {
        QTest::addColumn<Model>("model");
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("expected"); // empty: refused
        QTest::addColumn<bool>("celsius");
        QTest::addColumn<QString>("channelMask");

        // configuration() always passes the rate 中速, and this is the request it produces. It comes
        // first in every plan except TC's, whose gain writes go before it.
        const QString speed = "0506000e0002"; // "中速"
        // Channel 101's coefficient write for 1, 0.5, empty and -1. Its third group equals the one
        // written for the explicit 0 in the first-row-empty case, so an empty coefficient goes out
        // as zero.
        const QString rt101 = "05100010000810" "0000803f" "0000003f" "00000000" "000080bf";
        QList<ChannelRecord> ntc = channels(101, 103, "热敏电阻", "R(T)");
        ntc[0] = withCoefficients(ntc[0], {"1", "0.5", "", "-1"});
        ntc[1] = withCoefficients(ntc[1], {"0", "9", "9", "9"}); // A = 0: skipped
        ntc[2].type = "空";
        ntc[2].a_c0 = "2";                                       // an empty row: skipped
        // Only channel 101 gets a write; the skipped rows 102 and 103 still set their mask flags,
        // and the two-wire mask covers 16 channels.
        QTest::newRow("NTC two-wire") << Model::Ntc << ntc << QStringList{speed, "0506000c0000", rt101} << true
                                      << "1110000000000000";

        QList<ChannelRecord> ntc4 = channels(101, 108, "热敏电阻", "R(T)", "四线制", "Ω");
        // The second request differs from the two-wire case only in its last digits. A raw Ω unit
        // leaves unitIsCelsius false, and the mask holds 8 channels instead of 16.
        QTest::newRow("NTC four-wire raw") << Model::Ntc << ntc4 << QStringList{speed, "0506000c0002"} << false
                                           << "11111111";
        ntc4 << channel("109", "热敏电阻", "R(T)", "四线制", "Ω");
        // Channel 109 refuses the plan, yet the state still carries the 8-channel mask and the raw
        // unit.
        QTest::newRow("NTC four-wire with 109") << Model::Ntc << ntc4 << QStringList{} << false << "11111111";

        QList<ChannelRecord> emptyFirst = channels(101, 102, "热敏电阻", "R(T)");
        emptyFirst[0].type = "空";
        emptyFirst[1] = withCoefficients(emptyFirst[1], {"1", "0.5", "0", "-1"});
        // With 101 empty, the coefficients go to 102's block at 0012, two registers above 101's
        // 0010.
        QTest::newRow("NTC first row empty")
            << Model::Ntc << emptyFirst
            << QStringList{speed, "05100012000810" "0000803f" "0000003f" "00000000" "000080bf"} << true
            << "1100000000000000";

        QList<ChannelRecord> badA = channels(101, 101, "热敏电阻", "R(T)");
        badA[0].a_c0 = "1;2";
        // A coefficient that is not a number refuses the whole plan, with 101 still flagged in the
        // state.
        QTest::newRow("NTC A no number") << Model::Ntc << badA << QStringList{} << true << "1000000000000000";

        QList<ChannelRecord> ntc11 = channels(102, 102, "热敏电阻", "5kΩ", "四线制");
        // No coefficient write follows for this 5kΩ row, and only 102 is flagged in an 8-channel
        // mask.
        QTest::newRow("NTC 1.1 five k four-wire")
            << Model::Ntc1_1 << ntc11 << QStringList{speed, "0506000d0002", "0506000c0002"} << true << "01000000";
        // PCR sends the speed request alone.
        QTest::newRow("PCR") << Model::Pcr << channels(101, 101, "热敏电阻", "R(T)")
                             << QStringList{speed} << true << "1000000000000000";

        QList<ChannelRecord> rtd = channels(101, 103, "铂电阻", "PT385", "三线制");
        rtd[0].r0_c4 = "100";
        rtd[1].r0_c4 = "0";
        rtd[2].r0_c4 = "1000";
        // Row 102, with R0 = 0, gets no write. 101 and 103 are written at 0010 and 0014, so each
        // channel's block sits two registers above the one before. Three-wire gives an 8-channel
        // mask.
        QTest::newRow("RTD PT385 three-wire")
            << Model::Rtd << rtd
            << QStringList{speed, "0506000c0001",
                           "05100010000c18" "0000c842" "00000000" "00000000" "00000000" "00000000" "00000000",
                           "05100014000c18" "00007a44" "00000000" "00000000" "00000000" "00000000" "00000000"}
            << true << "11100000";
        QList<ChannelRecord> its = channels(116, 116, "铂电阻", "ITS90");
        its[0] = withCoefficients(its[0], {"1", "-1", "0.5", "7", "100", "25", "0"});
        // Channel 116 sits at 002e, which is 0x10 + 2 × 15, by the same step of two.
        QTest::newRow("RTD ITS90 channel 116")
            << Model::Rtd << its
            << QStringList{speed, "0506000c0000",
                           "0510002e000c18" "0000c842" "0000803f" "000080bf" "0000003f" "0000c841" "00000000"}
            << true << "0000000000000001";

        QList<ChannelRecord> tc = channels(101, 104, "热电偶", "K", "二线制", "mV");
        tc[0] = withGain(tc[0], 1.0f, -1.0f);
        tc[2] = withGain(tc[2], 0.5f, 0.0f);
        tc[3].type = "空";
        tc[3] = withGain(tc[3], 2.0f, 0.0f); // an empty row: no gain written
        // Row 102, which has no gain set, and row 104, an empty row, get no gain write. The gain
        // writes come before the speed request, and the mV unit leaves unitIsCelsius false.
        QTest::newRow("TC gains first")
            << Model::Tc << tc
            << QStringList{"05100010000408" "0000803f" "000080bf", "05100014000408" "0000003f" "00000000", speed,
                           "0506000d0008"}
            << false << "1111000000000000";
        QList<ChannelRecord> tcZero = tc;
        tcZero[1] = withGain(tcZero[1], 0.0f, 0.0f);
        // The zero gain on 102 refuses the plan with 101 and 102 flagged and 103 and 104 not, so
        // the state stops at the failing row.
        QTest::newRow("TC gain 0 refused") << Model::Tc << tcZero << QStringList{} << false << "1100000000000000";
        QList<ChannelRecord> tcEmptyWiring = channels(101, 108, "热电偶", "J", "空");
        // Wiring 空 gives an 8-channel mask, while four-wire on TC in the next row gives 16.
        QTest::newRow("TC wiring 空: 8 channels")
            << Model::Tc << tcEmptyWiring << QStringList{speed, "0506000d0007"} << true << "11111111";
        QTest::newRow("TC four-wire: 16 channels")
            << Model::Tc << channels(116, 116, "热电偶", "T", "四线制") << QStringList{speed, "0506000d000f"} << true
            << "0000000000000001";
        // Channel 117 is out of range: the plan is refused and nothing is flagged in the
        // 16-channel mask.
        QTest::newRow("channel 117") << Model::Tc << channels(117, 117, "热电偶", "T") << QStringList{} << true
                                     << "0000000000000000";
    }
    void configuration()
    {
        QFETCH(Model, model);
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, expected);
        QFETCH(bool, celsius);
        QFETCH(QString, channelMask);
        TableState state;
        QList<Exchange> plan;
        QString problem;
        // The planner's result has to match whether any requests are expected, and problem is
        // filled exactly when the planner refuses.
        QCOMPARE(configurationPlan(model, kAddr, "中速", table, state, plan, problem), !expected.isEmpty());
        QCOMPARE(requests(plan), expected);
        QCOMPARE(problem.isEmpty(), !expected.isEmpty());
        QCOMPARE(state.unitIsCelsius, celsius);
        // The active count is compared with the mask string's length, so a row with 8 flags
        // expects 8 channels.
        QCOMPARE(state.activeChannelCount, channelMask.size());
        QCOMPARE(state.channelMask, mask(channelMask.toLatin1().constData()));
    }

    void emptyTableLeavesTheState()
    {
        TableState state;
        state.activeChannelCount = 8;
        QList<Exchange> plan;
        QString problem;
        // An empty table refuses the plan and leaves both the preset count of 8 and the plan
        // untouched.
        QVERIFY(!configurationPlan(Model::Ntc, kAddr, "快速", {}, state, plan, problem));
        QCOMPARE(state.activeChannelCount, 8);
        QVERIFY(plan.isEmpty());
    }

    void coefficientWrites_data()
    {
        QTest::addColumn<Model>("model");
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("ok");
        const ChannelRecord tc = channel("102", "热电偶", "K");
        // TC writes its two values as one block at 102's start, 0012.
        QTest::newRow("TC gain and offset") << Model::Tc << withGain(tc, 2.0f, 1.0f)
                                            << QStringList{"05100012000408" "00000040" "0000803f"} << true;
        // An unset gain writes nothing and still succeeds, while a zero gain fails.
        QTest::newRow("TC gain not set") << Model::Tc << tc << QStringList{} << true;
        QTest::newRow("TC gain 0") << Model::Tc << withGain(tc, 0.0f, 1.0f) << QStringList{} << false;
        // A thermocouple record given to the NTC model is ignored: the plan stays empty and the
        // call succeeds.
        QTest::newRow("thermocouple on another module") << Model::Ntc << withGain(tc, 2.0f, 1.0f) << QStringList{}
                                                        << true;
        QTest::newRow("R(T)") << Model::Ntc << withCoefficients(channel("103", "热敏电阻", "R(T)"), {"1", "0.5", "0", "-1"})
                              << QStringList{"05100014000810" "0000803f" "0000003f" "00000000" "000080bf"} << true;
        // Given only A, the 10kΩ write still sends a full four-value block, with the others as
        // zeros.
        QTest::newRow("10k: A-D set") << Model::Ntc1_1 << withCoefficients(channel("101", "热敏电阻", "10kΩ"), {"1"})
                                      << QStringList{"05100010000810" "0000803f" "00000000" "00000000" "00000000"}
                                      << true;
        // PT385 writes R0 alone at 116's block, 002e, and ignores the four values of 9.
        QTest::newRow("PT385") << Model::Rtd
                               << withCoefficients(channel("116", "铂电阻", "PT385"), {"9", "9", "9", "9", "100"})
                               << QStringList{"0510002e000204" "0000c842"} << true;
        QTest::newRow("ITS90") << Model::Rtd
                               << withCoefficients(channel("101", "铂电阻", "ITS90"), {"1", "-1", "0.5", "9", "100", "25"})
                               << QStringList{"05100010000c18" "0000c842" "0000803f" "000080bf" "0000003f" "0000c841"
                                              "00000000"}
                               << true;
        // Channel numbers outside 101..116, such as 117 and 001, fail with no request.
        QTest::newRow("channel 117") << Model::Pcr << channel("117", "热敏电阻", "R(T)") << QStringList{} << false;
        QTest::newRow("channel 001") << Model::Rtd << channel("001", "铂电阻", "PT385") << QStringList{} << false;
        QTest::newRow("coefficient no number")
            << Model::Ntc << withCoefficients(channel("101", "热敏电阻", "R(T)"), {"1", "x"}) << QStringList{} << false;
    }
    void coefficientWrites()
    {
        QFETCH(Model, model);
        QFETCH(ChannelRecord, record);
        QFETCH(QStringList, expected);
        QFETCH(bool, ok);
        QList<Exchange> plan;
        QString problem;
        QCOMPARE(coefficientWritePlan(model, kAddr, record, plan, problem), ok);
        QCOMPARE(requests(plan), expected);
    }

    void coefficientReads()
    {
        ChannelRecord r = withGain(withCoefficients(channel("101", "热敏电阻", "R(T)"), {"1", "2"}), 3.0f, 4.0f);
        // For NTC the read reset zeroes the coefficients and sets the gain to 1 while keeping the
        // offset; for TC it leaves the gain alone.
        resetForRead(Model::Ntc, r);
        QCOMPARE(r.a_c0, QStringLiteral("0"));
        QCOMPARE(r.b_c1, QStringLiteral("0"));
        QCOMPARE(r.gain, 1.0f);
        QCOMPARE(r.offset, 4.0f); // unchanged
        r.gain = 3.0f;
        resetForRead(Model::Tc, r);
        QCOMPARE(r.gain, 3.0f);

        CoefficientSet set;
        // TC reads gain and offset for K and for ITS90 alike, while PCR has no read set for K.
        QVERIFY(coefficientReadSet(Model::Tc, "K", &set));
        QCOMPARE(int(set), int(CoefficientSet::GainOffset));
        QVERIFY(coefficientReadSet(Model::Tc, "ITS90", &set));
        QCOMPARE(int(set), int(CoefficientSet::GainOffset));
        QVERIFY(coefficientReadSet(Model::Rtd, "ITS90", &set));
        QCOMPARE(int(set), int(CoefficientSet::Its90));
        // NTC 1.1's fixed-resistance functions read the R(T) set.
        QVERIFY(coefficientReadSet(Model::Ntc1_1, "2.252kΩ", &set));
        QCOMPARE(int(set), int(CoefficientSet::Rt));
        QVERIFY(!coefficientReadSet(Model::Pcr, "K", &set));
    }
};

DAQ_TEST_CLASS(TstM310RegModels)
#include "tst_m310regmodels.moc"
