/*
 * Checks the request sequences that the M320 plan builders make. They cover the full configuration
 * plan for a channel table, one channel's coefficient writes, the coefficient reads with how their
 * replies fill a record, and the hardware settings plan. Requests are compared as hex text after
 * the module address. Expected frames are assembled from kClear, kFast, the gain helper and the
 * little-endian float hex that f returns. Every builder shown here returns false on input it
 * cannot frame, sets the problem text and leaves its output plan empty, even when the plan held
 * entries before the call.
 */
#include "testregistry.h"

#include "instruments/m320/m320plans.h"
#include "instruments/modbushex.h"
#include "m320records.h"

#include <QTest>
#include <cmath>

using namespace M320Test;

namespace {

// Keeps only the request text of each exchange, so comparisons ignore reply lengths and tries.
QStringList requests(const QList<M320::Exchange> &plan)
{
    QStringList out;
    for (const M320::Exchange &e : plan)
        out << e.request;
    return out;
}

ChannelRecord thermocouple(const QString &no)
{
    return channel(no, "热电偶", "K");
}

// Builds an ITS90 row on four-wire wiring whose seven coefficient texts are 1, 2, 3, 9, the given
// R0, 4 and 5.
ChannelRecord its90(const QString &no, const QString &r0 = QStringLiteral("100"))
{
    return withCoefficients(channel(no, "铂电阻", "ITS90", "四线制"), {"1", "2", "3", "9", r0, "4", "5"});
}

// Every configuration plan here opens with this scan-control clear and then kFast, the speed write
// for "快速".
const QString kClear = QStringLiteral("0610180000");
const QString kFast = QStringLiteral("06000e0003");

QString f(float v)
{
    return floatToHexLE(v);
}

// Builds a write-multiple request of four registers and eight bytes, the gain then the offset, at
// register 0x10 plus two per channel index. Index 25 gives 0x10 + 50 = 0x42, the register used by
// the pt100 row below.
QString gain(int index, float g, float o)
{
    return "10" + QStringLiteral("%1").arg(0x10 + 2 * index, 4, 16, QLatin1Char('0')) + "000408" + f(g) + f(o);
}

} // namespace

class TstM320Plans : public QObject
{
    Q_OBJECT

private slots:
    void configuration_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QStringList>("plan");

        // The plan is clear, speed, the configuration word at 0x1020 for channel index 0, gain 1
        // and offset 0, then the enable mask with bit 0.
        QTest::newRow("one thermocouple")
            << QList<ChannelRecord>{thermocouple("101")}
            << QStringList{kClear, kFast, "061020a700", gain(0, 1, 0), "1010170004080000000000000001"};

        ChannelRecord unset = thermocouple("103");
        unset.gain = ChannelRecord::GainNotSet;
        ChannelRecord empty = channel("101", "空", "");
        // The empty row on 101 gets no word but still sets bit 0, so together with 103 the mask is
        // 5. The row on 103 gets its word at 0x1022 and, because its gain is unset, no gain write.
        QTest::newRow("empty row enables only; unset gain not written")
            << QList<ChannelRecord>{empty, unset}
            << QStringList{kClear, kFast, "061022a700", "1010170004080000000000000005"};

        ChannelRecord prt = its90("102");
        prt.gain = ChannelRecord::GainNotSet;
        // One write of six floats, in twelve registers and 24 bytes, goes to 0x12 for index 1: R0
        // (100) first, then 1, 2, 3, 4 and 5, leaving out the fourth text 9.
        QTest::newRow("ITS90 row: all six coefficients")
            << QList<ChannelRecord>{prt}
            << QStringList{kClear, kFast, "0610218b20",
                           "100012000c18" + f(100) + f(1) + f(2) + f(3) + f(4) + f(5),
                           "1010170004080000000000000002"};

        ChannelRecord zeroR0 = its90("102", "0");
        zeroR0.gain = ChannelRecord::GainNotSet;
        // With R0 at 0 the configuration plan writes no coefficients for the row, though
        // coefficientWritePlan below still writes them.
        QTest::newRow("platinum with R0 0: no coefficients")
            << QList<ChannelRecord>{zeroR0}
            << QStringList{kClear, kFast, "0610218b20", "1010170004080000000000000002"};

        ChannelRecord pt100 = withCoefficients(channel("126", "铂电阻", "PT100-385", "二线制"), {"0", "0", "0", "0", "100.5"});
        pt100.gain = 1.001f;
        pt100.offset = -0.25f;
        // For 126, index 25, the R0 and the gain pair both start at register 0x42, with R0 first.
        // The word goes to 0x1020 + 25 = 0x1039 and the mask sets bit 25.
        QTest::newRow("platinum: R0 then gain at one start register")
            << QList<ChannelRecord>{pt100}
            << QStringList{kClear, kFast, "0610398200", "100042000204" + f(100.5f), gain(25, 1.001f, -0.25f),
                           "1010170004080000000002000000"};

        ChannelRecord rt = withCoefficients(channel("104", "热敏电阻", "R(T)", "二线制"), {"1e-3", "2e-4", "0", "-5.775e-07"});
        // Four floats go to 0x16 for index 3, written as given including the zero, then the gain
        // pair at the same register and mask bit 3, that is 8.
        QTest::newRow("thermistor R(T)")
            << QList<ChannelRecord>{rt}
            << QStringList{kClear, kFast, "061023930f",
                           "100016000810" + f(1e-3f) + f(2e-4f) + f(0) + f(-5.775e-07f), gain(3, 1, 0),
                           "1010170004080000000000000008"};

        ChannelRecord fixed = thermocouple("101");
        fixed.compensation = "固定冷端";
        fixed.coldJunction = "25.5";
        // A fixed cold junction on the first row changes its word to a740 and adds a write of 25.5
        // after the row's gain.
        QTest::newRow("fixed cold junction of the first row")
            << QList<ChannelRecord>{fixed}
            << QStringList{kClear, kFast, "061020a740", gain(0, 1, 0), "1001f0000204" + f(25.5f),
                           "1010170004080000000000000001"};

        ChannelRecord emptyFixed = channel("101", "空", "");
        emptyFixed.compensation = "固定冷端";
        emptyFixed.coldJunction = "25.5";
        // An empty first row sends no cold junction, word or gain, leaving only clear, speed and
        // the mask.
        QTest::newRow("first row empty: no cold junction")
            << QList<ChannelRecord>{emptyFixed} << QStringList{kClear, kFast, "1010170004080000000000000001"};
    }
    void configuration()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QStringList, plan);
        QList<M320::Exchange> got;
        QString problem;
        QVERIFY2(M320::configurationPlan("快速", table, got, problem), qPrintable(problem));
        QCOMPARE(requests(got), plan);
    }

    // A table with anything that cannot go on the wire is refused as a whole.
    void refusedTables_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty table") << QList<ChannelRecord>{} << "通道表为空";
        QTest::newRow("channel 127") << QList<ChannelRecord>{thermocouple("101"), thermocouple("127")}
                                     << "通道号无效：“127”";
        QTest::newRow("empty row on no channel") << QList<ChannelRecord>{channel("1x1", "空", "")}
                                                 << "通道号无效：“1x1”";
        // The message spells out the row's type, function, wiring and compensation, including the
        // two that the helper call left out.
        QTest::newRow("no configuration word") << QList<ChannelRecord>{channel("101", "热电偶", "L")}
                                               << "通道101：没有对应的配置字：热电偶，L，二线制，内部补偿";
        // "1O0" contains the letter O and is not read as a number.
        QTest::newRow("R0 not a number") << QList<ChannelRecord>{its90("101", "1O0")}
                                         << "通道101：系数R0/C4不是数字：“1O0”";
        ChannelRecord rt = withCoefficients(channel("101", "热敏电阻", "R(T)"), {"1", "", "0", "0"});
        QTest::newRow("R(T) coefficient empty") << QList<ChannelRecord>{rt} << "通道101：系数B/B1不是数字：“”";
        ChannelRecord zeroGain = thermocouple("101");
        zeroGain.gain = 0;
        // Gain and offset appear in the message as numbers: 0 and 0 here, 1 and nan for the next
        // row.
        QTest::newRow("gain 0") << QList<ChannelRecord>{zeroGain} << "通道101：增益或偏移无效：0，0";
        ChannelRecord nanOffset = thermocouple("102");
        nanOffset.offset = std::nanf("");
        QTest::newRow("offset NaN") << QList<ChannelRecord>{thermocouple("101"), nanOffset}
                                    << "通道102：增益或偏移无效：1，nan";
        ChannelRecord cold = thermocouple("101");
        cold.compensation = "固定冷端";
        cold.coldJunction = "25,5";
        QTest::newRow("cold junction not a number") << QList<ChannelRecord>{cold} << "冷端温度不是数字：“25,5”";
    }
    void refusedTables()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, problem);
        // The plan is filled before the call so the test proves that a refusal clears it.
        QList<M320::Exchange> plan{M320::probe()};
        QString got;
        QVERIFY(!M320::configurationPlan("快速", table, plan, got));
        QCOMPARE(got, problem);
        QVERIFY(plan.isEmpty());
    }

    // Writing one channel's coefficients skips nothing for being 0, but never
    // writes a gain that is not set.
    void coefficientWrites_data()
    {
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<QStringList>("plan");
        // Unlike the configuration plan, a single-channel write keeps the R0 of 0 and writes all
        // six floats.
        QTest::newRow("ITS90 with R0 0")
            << its90("101", "0")
            << QStringList{"100010000c18" + f(0) + f(1) + f(2) + f(3) + f(4) + f(5), gain(0, 1, 0)};
        ChannelRecord cu = withCoefficients(channel("102", "铂电阻", "Cu50-428"), {"0", "0", "0", "0", "50"});
        cu.gain = ChannelRecord::GainNotSet;
        // Copper with its gain unset gets only its R0, 50, as one float at 0x12.
        QTest::newRow("copper, gain not set") << cu << QStringList{"100012000204" + f(50)};
        ChannelRecord rt = withCoefficients(channel("103", "热敏电阻", "R(T)"), {"0", "0", "0", "0"});
        QTest::newRow("R(T) zeros") << rt << QStringList{"100014000810" + f(0) + f(0) + f(0) + f(0), gain(2, 1, 0)};
        QTest::newRow("thermocouple: gain only") << thermocouple("104") << QStringList{gain(3, 1, 0)};
    }
    void coefficientWrites()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(QStringList, plan);
        QList<M320::Exchange> got;
        QString problem;
        QVERIFY2(M320::coefficientWritePlan(row, got, problem), qPrintable(problem));
        QCOMPARE(requests(got), plan);

        // The same row with gain 0 must be refused and must empty the plan that the first call
        // filled.
        ChannelRecord zeroGain = row;
        zeroGain.gain = 0;
        QVERIFY(!M320::coefficientWritePlan(zeroGain, got, problem));
        QVERIFY(got.isEmpty());
    }

    void coefficientReads()
    {
        QList<M320::CoefficientRead> plan;
        QString problem;
        ChannelRecord rec = withCoefficients(its90("126"), {"7", "7", "7", "7", "7", "7", "7"});
        QVERIFY(M320::coefficientReadPlan(rec, plan, problem));
        // An ITS90 row reads twelve registers of coefficients at 0x42, then four registers of gain
        // and offset at the same start.
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan.at(0).exchange.request, QStringLiteral("030042000c"));
        QCOMPARE(plan.at(1).exchange.request, QStringLiteral("0300420004"));
        // Six floats follow byte count 0x18. The first goes to r0_c4, the next three to a_c0, b_c1
        // and c_c2, and the last two to a4_c5 and b4_c6, while d_c3 becomes "0".
        M320::applyCoefficientRead("010318" + f(100.02f) + f(3.9083e-3f) + f(-5.775e-7f) + f(-4.183e-12f) + f(0) + f(1)
                                       + "0000",
                                   plan.at(0), rec);
        M320::applyCoefficientRead("010308" + f(1.5f) + f(-0.125f) + "0000", plan.at(1), rec);
        // Floats come back as short decimal text: 3.9083e-3 reads as "0.0039083" and 1 as "1".
        QCOMPARE((QStringList{rec.a_c0, rec.b_c1, rec.c_c2, rec.d_c3, rec.r0_c4, rec.a4_c5, rec.b4_c6}),
                 (QStringList{"0.0039083", "-5.775e-07", "-4.183e-12", "0", "100.02", "0", "1"}));
        QCOMPARE(rec.gain, 1.5f);
        QCOMPARE(rec.offset, -0.125f);

        // A thermocouple reads only its gain and offset; its texts stay.
        ChannelRecord tc = withCoefficients(thermocouple("101"), {"7", "7", "7", "7", "7", "7", "7"});
        // plan now holds one entry instead of two, so coefficientReadPlan replaces what the plan
        // held.
        QVERIFY(M320::coefficientReadPlan(tc, plan, problem));
        QCOMPARE(plan.size(), 1);
        M320::applyCoefficientRead("010308" + f(2) + f(3) + "0000", plan.at(0), tc);
        QCOMPARE(tc.a_c0, QStringLiteral("7"));
        QCOMPARE(tc.b4_c6, QStringLiteral("7"));
        QCOMPARE(tc.gain, 2.0f);

        // A platinum curve: R0 only, the six others "0".
        ChannelRecord pt = withCoefficients(channel("101", "铂电阻", "Pt1000-385"), {"7", "7", "7", "7", "7", "7", "7"});
        QVERIFY(M320::coefficientReadPlan(pt, plan, problem));
        // A Pt1000-385 row on 101 reads its R0 as two registers at 0x10.
        QCOMPARE(plan.at(0).exchange.request, QStringLiteral("0300100002"));
        M320::applyCoefficientRead("010304" + f(1000) + "0000", plan.at(0), pt);
        QCOMPARE((QStringList{pt.a_c0, pt.d_c3, pt.r0_c4, pt.b4_c6}), (QStringList{"0", "0", "1000", "0"}));

        // Channel 100 lies below 101, so no read plan is made.
        QVERIFY(!M320::coefficientReadPlan(thermocouple("100"), plan, problem));
    }

    void hardwareSettings()
    {
        QList<M320::Exchange> plan;
        QString problem;
        // The five writes go out as address, baud, IP, mask and port, so the port at register 3
        // comes last.
        QVERIFY(M320::hardwareSettingsPlan("05", "9600", "127.0.0.5", "255.0.0.0", "502", plan, problem));
        QCOMPARE(requests(plan), (QStringList{"1000010001020500", "1000020001020300", "1000040002047f000005",
                                              "100006000204ff000000", "100003000102f601"}));
        // Nothing of the form is written when one value has no form on the wire.
        QVERIFY(!M320::hardwareSettingsPlan("05", "9600", "127.0.0.5", "255.0.0.0", "70000", plan, problem));
        QVERIFY(plan.isEmpty());
        QCOMPARE(problem, QStringLiteral("端口无效：“70000”"));
        QVERIFY(!M320::hardwareSettingsPlan("05", "9600", "192.168.1", "255.0.0.0", "502", plan, problem));
        QCOMPARE(problem, QStringLiteral("IP地址无效：“192.168.1”"));
        // A one-digit address, a baud rate that is not offered and a mask ending in a line end are
        // refused as well.
        QVERIFY(!M320::hardwareSettingsPlan("5", "9600", "127.0.0.5", "255.0.0.0", "502", plan, problem));
        QVERIFY(!M320::hardwareSettingsPlan("05", "115200", "127.0.0.5", "255.0.0.0", "502", plan, problem));
        QVERIFY(!M320::hardwareSettingsPlan("05", "9600", "127.0.0.5", "255.0.0.0\n", "502", plan, problem));
    }
};

DAQ_TEST_CLASS(TstM320Plans)
#include "tst_m320plans.moc"
