/*
 * Exercises the M580 protocol functions directly, with no device link. It covers channel
 * numbering, the type and function model and per-function coefficient masks, and table validation.
 * It also covers the configuration plan (span, unit flags, coefficient writes, enable mask),
 * single coefficient writes, and coefficients read back into a record. Rows state each expected
 * write as "register:hex" so both the address and the bytes are checked. Doubles in those rows are
 * encoded through the protocol's own doublesData, so expectations need no hand-written byte order.
 */
#include "m580records.h"
#include "testregistry.h"

#include "instruments/registers/m580protocol.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace M580;
using M580Test::channel;

namespace {

QString hex(const QByteArray &b)
{
    // toHex gives lowercase digits, matching the literal masks in the rows.
    return QString::fromLatin1(b.toHex());
}

QString doubleHex(std::initializer_list<double> values)
{
    return hex(doublesData(QVector<double>(values)));
}

} // namespace

// The M580's channel model, validation, values and coefficients without a link.
class TstM580Protocol : public QObject
{
    Q_OBJECT

private slots:
    void channelNumbers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("numbers");
        // Counts outside 1 to 21 fall back to the full list: 001 followed by 101 to 120.
        QStringList all{"001"};
        for (int n = 101; n <= 120; ++n)
            all << QString::number(n);
        QTest::newRow("1: the reference channel only") << 1 << QStringList{"001"};
        // Five channels means the reference plus the first four measuring channels, 101 to 104.
        QTest::newRow("5") << 5 << QStringList{"001", "101", "102", "103", "104"};
        QTest::newRow("21") << 21 << all;
        QTest::newRow("0") << 0 << all;
        QTest::newRow("-3") << -3 << all;
        QTest::newRow("22") << 22 << all;
    }
    void channelNumbers()
    {
        QFETCH(int, count);
        QFETCH(QStringList, numbers);
        QCOMPARE(channelNumberList(count), numbers);
    }

    void model()
    {
        QCOMPARE(channelTypeList(1), QStringList{"铂电阻"});
        QCOMPARE(channelTypeList(101), QStringList{"热敏电阻"});
        QCOMPARE(channelFunctionList("热敏电阻"), QStringList{"R(T)"});
        QCOMPARE(channelFunctionList("铂电阻"), QStringList{"ITS90"});
        // R(T) enables the first four of nine slots. ITS90 enables slots 0 to 2 and 4 to 6,
        // skipping slot 3. An unknown function enables none.
        QCOMPARE(coefficientMask("R(T)"), (QList<bool>{true, true, true, true, false, false, false, false, false}));
        QCOMPARE(coefficientMask("ITS90"), (QList<bool>{true, true, true, false, true, true, true, false, false}));
        QCOMPARE(coefficientMask("other"), QVector<bool>(9, false).toList());
        // Only exact three-digit texts map: 001 is 0, 101 is 1 and 120 is 20. Signs, letters,
        // extra digits, 000, 002, 100 and 121 all give -1.
        QCOMPARE(channelIndex("001"), 0);
        QCOMPARE(channelIndex("101"), 1);
        QCOMPARE(channelIndex("120"), 20);
        for (const char *bad : {"121", "100", "000", "002", "", "1O1", "+101", "0101"})
            QCOMPARE(channelIndex(bad), -1);
    }

    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error"); // empty: valid
        QTest::newRow("reference and measuring channels")
            << QList<ChannelRecord>{channel("001"), channel("101", "Ω"), channel("120", "Ω")} << "";
        QTest::newRow("empty table") << QList<ChannelRecord>{} << "通道未设置！";
        ChannelRecord thermistorReference = channel("001");
        thermistorReference.type = "热敏电阻";
        thermistorReference.function = "R(T)";
        QTest::newRow("reference channel as a thermistor") << QList<ChannelRecord>{thermistorReference}
                                                           << "001:类型错误！";
        ChannelRecord its90 = channel("102");
        its90.function = "ITS90";
        QTest::newRow("thermistor with ITS90") << QList<ChannelRecord>{channel("101"), its90} << "102:功能错误！";
        ChannelRecord twoWire = channel("103");
        twoWire.wiring = "二线制";
        QTest::newRow("two wires") << QList<ChannelRecord>{twoWire} << "103:接线线制错误！";
        QTest::newRow("unit mV") << QList<ChannelRecord>{channel("104", "mV")} << "104:单位错误！";
        QTest::newRow("channel beyond the module") << QList<ChannelRecord>{channel("101"), channel("121")}
                                                   << "121:通道号错误！";
        QTest::newRow("channel number not a number") << QList<ChannelRecord>{channel("1a1")} << "1a1:通道号错误！";
        // Numbers must strictly increase down the table, so both a reversed pair and a repeated
        // 105 fail.
        QTest::newRow("101 before 001") << QList<ChannelRecord>{channel("101"), channel("001")} << "通道号需要递增！";
        QTest::newRow("same channel twice") << QList<ChannelRecord>{channel("105"), channel("105")}
                                            << "通道号需要递增！";
        // The default unit of channel(), Ω and kΩ make three distinct units, one more than
        // allowed.
        QTest::newRow("three units")
            << QList<ChannelRecord>{channel("101"), channel("102", "Ω"), channel("103", "kΩ")} << "通道单位不许超过2个！";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        // Seeded so that a valid table proves validateChannels leaves the error text untouched.
        QString got = "untouched";
        QCOMPARE(validateChannels(table, got), error.isEmpty());
        QCOMPARE(got, error.isEmpty() ? QString("untouched") : error);
    }

    // What a configuration writes: span, unit flags, coefficients behind their
    // gate (a thermistor's A, the reference channel's R0), the mask.
    void configurations_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<int>("span");
        QTest::addColumn<bool>("celsius");
        QTest::addColumn<bool>("ohms");
        QTest::addColumn<QStringList>("writes"); // first register: data
        QTest::addColumn<QString>("mask");

        const QStringList rt{"1.28e-3", "2.36e-4", "9.31e-8", "-4.183e-12"};
        const QStringList pt{"3.9083e-3", "-5.775e-7", "0", "0", "25.5", "1e-5", "-2e-7"};
        // The span is the last channel's index plus one: 120 gives 21, 105 gives 6 and 103 gives
        // 4. The mask is a 32-bit value stored low byte first, one bit per channel index; 01001000
        // sets bits 0 and 20.
        QTest::newRow("001 and 120") << QList<ChannelRecord>{channel("001"), channel("120")} << 21 << true << false
                                     << QStringList{} << "01001000";
        QTest::newRow("last channel 105, no reference")
            << QList<ChannelRecord>{channel("101", "Ω"), channel("105", "kΩ")} << 6 << false << true << QStringList{}
            << "22000000";
        QTest::newRow("the reference channel alone") << QList<ChannelRecord>{channel("001", "Ω")} << 1 << false << true
                                                     << QStringList{} << "01000000";
        // Only 001 and 101 pass their gates. 102 has an A of 0 and 103 an empty A, so neither is
        // written, yet all four set mask bits, giving 0x0F. Reference data goes out as R0, A, B,
        // C, A4, B4, dropping D.
        QTest::newRow("coefficients behind their gate")
            << QList<ChannelRecord>{channel("001", "℃", pt), channel("101", "℃", rt), channel("102", "Ω", {"0", "7"}),
                                    channel("103", "Ω", {"", "7"})}
            << 4 << true << true
            << QStringList{"00c1:" + doubleHex({25.5, 3.9083e-3, -5.775e-7, 0, 1e-5, -2e-7}),
                           "00d9:" + doubleHex({1.28e-3, 2.36e-4, 9.31e-8, -4.183e-12})}
            << "0f000000";
        // With R0 at 0 the reference block is not written. The 空 row writes no coefficients, but
        // channel 110 still sets bit 10, giving mask 0x0401.
        QStringList noR0 = pt;
        noR0[4] = "0";
        ChannelRecord empty = channel("110", "℃", rt);
        empty.type = "空";
        QTest::newRow("reference without R0, an empty row")
            << QList<ChannelRecord>{channel("001", "℃", noR0), empty} << 11 << true << false << QStringList{}
            << "01040000";
        // Channel blocks start at 0x00D9 and take 16 registers each. Channel 120 (index 20) starts
        // at 0x00D9 + 19 × 16 = 0x0209. MΩ counts as a unit other than Celsius.
        QTest::newRow("last channel 120") << QList<ChannelRecord>{channel("120", "MΩ", rt)} << 21 << false << true
                                          << QStringList{"0209:" + doubleHex({1.28e-3, 2.36e-4, 9.31e-8, -4.183e-12})}
                                          << "00001000";
    }
    void configurations()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(int, span);
        QFETCH(bool, celsius);
        QFETCH(bool, ohms);
        QFETCH(QStringList, writes);
        QFETCH(QString, mask);
        Configuration plan;
        QString problem;
        QVERIFY2(configuration(table, plan, problem), qPrintable(problem));
        QCOMPARE(plan.spanCount, span);
        QCOMPARE(plan.celsius, celsius);
        QCOMPARE(plan.otherUnits, ohms);
        QStringList got;
        for (const Write &w : plan.coefficients)
            got << QStringLiteral("%1:").arg(w.firstRegister, 4, 16, QLatin1Char('0')) + hex(w.data);
        QCOMPARE(got, writes);
        // The enable mask always goes to register 0x0003, whatever the table.
        QCOMPARE(plan.mask.firstRegister, quint16(0x0003));
        QCOMPARE(hex(plan.mask.data), mask);
    }

    void refusedConfigurations_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::newRow("empty") << QList<ChannelRecord>{};
        QTest::newRow("channel beyond the module") << QList<ChannelRecord>{channel("101"), channel("125")};
        // A decimal comma, trailing characters, infinity or text in any used coefficient refuses
        // the whole configuration with a non-empty problem.
        QTest::newRow("gate not a number") << QList<ChannelRecord>{channel("101", "℃", {"1,5e-3"})};
        QTest::newRow("coefficient not a number") << QList<ChannelRecord>{channel("101", "℃", {"1e-3", "2e-4;"})};
        QTest::newRow("R0 not finite") << QList<ChannelRecord>{channel("001", "℃", {"0", "0", "0", "0", "inf"})};
        QTest::newRow("B4 not a number") << QList<ChannelRecord>{channel("001", "℃", {"0", "0", "0", "0", "25", "0", "x"})};
    }
    void refusedConfigurations()
    {
        QFETCH(QList<ChannelRecord>, table);
        Configuration plan;
        QString problem;
        QVERIFY(!configuration(table, plan, problem));
        QVERIFY(!problem.isEmpty());
    }

    void coefficientWrites_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<QString>("write"); // register:data; "" nothing; "-" refused
        const QStringList rt{"1e-3", "2e-4", "3e-8", "0"};
        // Channel 105 is index 5, so 0x00D9 + 4 × 16 = 0x0119.
        QTest::newRow("R(T) of 105") << channel("105", "℃", rt) << "0119:" + doubleHex({1e-3, 2e-4, 3e-8, 0});
        // Unlike a configuration, a single write ignores the gate: all-zero R(T) coefficients are
        // still written.
        QTest::newRow("R(T) of 101, zeros written too") << channel("101") << "00d9:" + doubleHex({0, 0, 0, 0});
        QTest::newRow("ITS90") << channel("001", "℃", {"1", "2", "3", "4", "5", "6", "7"})
                               << "00c1:" + doubleHex({5, 1, 2, 3, 6, 7});
        ChannelRecord other = channel("101");
        other.function = "NTC";
        QTest::newRow("a function without coefficients") << other << "";
        ChannelRecord rtReference = channel("001");
        rtReference.function = "R(T)";
        // R(T) is refused on the reference channel and beyond channel 120, while an unknown
        // function succeeds with no data.
        QTest::newRow("R(T) on the reference channel") << rtReference << "-";
        QTest::newRow("R(T) beyond the module") << channel("121") << "-";
        QTest::newRow("a text that is no number") << channel("101", "℃", {"1e-3", "abc"}) << "-";
    }
    void coefficientWrites()
    {
        QFETCH(ChannelRecord, record);
        QFETCH(QString, write);
        Write w;
        QString problem;
        const bool ok = coefficientWrite(record, w, problem);
        QCOMPARE(ok, write != "-");
        if (ok)
            QCOMPARE(w.data.isEmpty() ? QString() : QStringLiteral("%1:").arg(w.firstRegister, 4, 16, QLatin1Char('0')) + hex(w.data),
                     write);
    }

    void appliedCoefficients()
    {
        ChannelRecord r = channel("101", "℃", {"9", "9", "9", "9", "9", "9", "9"});
        // A Channel set fills A to D with twelve decimals, keeping tiny values like -4.183e-12 in
        // exponent form, and resets R0, A4 and B4 to "0".
        QVERIFY(applyCoefficients(r, CoefficientSet::Channel, {1e-3, 2.5e-4, -4.183e-12, 0}));
        QCOMPARE((QStringList{r.a_c0, r.b_c1, r.c_c2, r.d_c3, r.r0_c4, r.a4_c5, r.b4_c6}),
                 (QStringList{"0.001000000000", "0.000250000000", "-4.183e-12", "0.000000000000", "0", "0", "0"}));
        ChannelRecord p = channel("001", "℃", {"9", "9", "9", "9", "9", "9", "9"});
        // A Reference set reads R0, A, B, C, A4, B4, the order it is written in, and sets D to
        // "0".
        QVERIFY(applyCoefficients(p, CoefficientSet::Reference, {25.5, 1, 2, 3, 4, 5}));
        QCOMPARE((QStringList{p.a_c0, p.b_c1, p.c_c2, p.d_c3, p.r0_c4, p.a4_c5, p.b4_c6}),
                 (QStringList{"1.000000000000", "2.000000000000", "3.000000000000", "0", "25.500000000000",
                              "4.000000000000", "5.000000000000"}));
        const ChannelRecord before = r;
        // A NaN refuses the whole set and leaves every field of the record as it was.
        QVERIFY(!applyCoefficients(r, CoefficientSet::Channel, {1, std::nan(""), 0, 0}));
        QCOMPARE(r, before);
    }
};

DAQ_TEST_CLASS(TstM580Protocol)
#include "tst_m580protocol.moc"
