/*
 * Checks the M320 model functions that work on channel records without any device. They cover the
 * 16-bit configuration word a row maps to, validation of a whole channel table with its exact
 * error text, and the option lists for channel numbers, types, units, functions and wiring. They
 * also cover the coefficient mask of a curve and the shortest scan interval for a speed. The
 * data-driven tests build rows with the prt and thermocouple helpers here or with channel
 * directly. The boolean each function returns tells a refused row or table apart from an accepted
 * one.
 */
#include "testregistry.h"

#include "instruments/m320/m320model.h"
#include "m320records.h"

#include <QTest>

using namespace M320Test;

namespace {

// Builds a platinum-resistance row on the given wiring, with PT100-385 unless another function is
// given.
ChannelRecord prt(const QString &no, const QString &wiring, const QString &function = QStringLiteral("PT100-385"))
{
    return channel(no, QStringLiteral("铂电阻"), function, wiring);
}

// Builds a K thermocouple row on two-wire wiring, in ℃ unless another unit is given.
ChannelRecord thermocouple(const QString &no, const QString &unit = QStringLiteral("℃"))
{
    return channel(no, QStringLiteral("热电偶"), QStringLiteral("K"), QStringLiteral("二线制"), unit);
}

} // namespace

class TstM320Model : public QObject
{
    Q_OBJECT

private slots:
    void configWord_data()
    {
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<int>("word"); // -1: the module has no word for it

        QTest::newRow("thermocouple K, internal") << thermocouple("101") << 0xA700;
        QTest::newRow("PT100-385 four-wire") << prt("101", "四线制") << 0x8220;
        QTest::newRow("thermistor 10k in ohms")
            << channel("101", "热敏电阻", "10kΩ", "二线制", "Ω") << 0x928F;
        QTest::newRow("current 100mA-24V") << channel("125", "直流电流", "100mA-24V", "二线制", "mA") << 0x1041;
        QTest::newRow("current 100mA") << channel("125", "直流电流", "100mA", "二线制", "mA") << 0x1001;
        // Changing a K thermocouple to mV and to a fixed junction moves its word from 0xA700 to
        // 0xA7C0.
        ChannelRecord fixed = thermocouple("101", "mV");
        fixed.compensation = "固定冷端";
        QTest::newRow("thermocouple in mV, fixed junction") << fixed << 0xA7C0;
        QTest::newRow("ITS90 three-wire") << prt("101", "三线制", "ITS90") << 0x8B10;
        QTest::newRow("voltage auto") << channel("101", "直流电压", "自动", "二线制", "V") << 0x000F;
        QTest::newRow("voltage 100mV") << channel("101", "直流电压", "100mV", "二线制", "mV") << 0x0003;
        QTest::newRow("resistance 1MΩ four-wire") << channel("101", "电阻", "1MΩ", "四线制", "MΩ") << 0x2020;
        QTest::newRow("frequency") << channel("101", "频率", "自动", "二线制", "V") << 0x300F;
        QTest::newRow("thermistor R(T) four-wire") << channel("101", "热敏电阻", "R(T)", "四线制") << 0x932F;

        // The rows below have no word: an unsupported wiring, function or compensation, a range of
        // another kind, an empty row or an unknown type.
        QTest::newRow("thermistor three-wire") << channel("101", "热敏电阻", "10kΩ", "三线制") << -1;
        QTest::newRow("platinum unknown wiring") << prt("101", "五线制") << -1;
        QTest::newRow("thermocouple L") << channel("101", "热电偶", "L") << -1;
        ChannelRecord strange = thermocouple("101");
        strange.compensation = "外部补偿";
        QTest::newRow("thermocouple unknown compensation") << strange << -1;
        QTest::newRow("voltage range of another kind") << channel("101", "直流电压", "1mA", "二线制", "V") << -1;
        QTest::newRow("empty row") << channel("101", "空", "") << -1;
        QTest::newRow("unknown type") << channel("101", "湿度", "自动") << -1;
    }
    void configWord()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(int, word);
        quint16 got = 0;
        // The return value must be true exactly when a word is expected, and got is compared only
        // in that case.
        QCOMPARE(M320::configWord(row, got), word >= 0);
        if (word >= 0)
            QCOMPARE(int(got), word);
    }

    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error"); // empty: valid

        QTest::newRow("empty table") << QList<ChannelRecord>{} << "通道未设置！";
        // A three-wire row on 101 claims 113, so a second row on 113 is refused. A two-wire 101
        // leaves 113 free, and a four-wire 112 on its own passes.
        QTest::newRow("three-wire 101 with 113") << QList<ChannelRecord>{prt("101", "三线制"), thermocouple("113")}
                                                 << "113已被占用！";
        QTest::newRow("two-wire 101 with 113") << QList<ChannelRecord>{prt("101", "二线制"), thermocouple("113")} << "";
        QTest::newRow("four-wire 112 alone") << QList<ChannelRecord>{prt("112", "四线制")} << "";
        // Channel 115 refuses four-wire resistance with its own message and four-wire
        // thermocouples with a wiring error.
        QTest::newRow("resistance four-wire on 115")
            << QList<ChannelRecord>{channel("115", "电阻", "自动", "四线制", "Ω")} << "115不能被设置为:四线制";
        QTest::newRow("thermocouple four-wire on 115")
            << QList<ChannelRecord>{channel("115", "热电偶", "K", "四线制")} << "115:接线线制错误！";
        // Channel 125 takes no thermocouple; an empty row, a channel beyond 126 and a number that
        // is not three digits all get the same type error.
        QTest::newRow("thermocouple on 125") << QList<ChannelRecord>{thermocouple("125")} << "125:类型错误！";
        QTest::newRow("empty row") << QList<ChannelRecord>{channel("103", "空", "")} << "103:类型错误！";
        QTest::newRow("no such channel") << QList<ChannelRecord>{thermocouple("127")} << "127:类型错误！";
        QTest::newRow("channel not three digits") << QList<ChannelRecord>{thermocouple("0101")} << "0101:类型错误！";
        QTest::newRow("unknown function") << QList<ChannelRecord>{channel("101", "热电偶", "L")} << "101:功能错误！";
        QTest::newRow("unit of another type") << QList<ChannelRecord>{thermocouple("101", "Ω")} << "101:单位错误！";
        // Channel numbers must rise down the table.
        QTest::newRow("descending") << QList<ChannelRecord>{thermocouple("102"), thermocouple("101")}
                                    << "通道号需要递增！";
        // Units are counted as distinct values: ℃, mV and V make three and are refused, while ℃
        // twice and mV make two and pass.
        QTest::newRow("three units") << QList<ChannelRecord>{thermocouple("101"), thermocouple("102", "mV"),
                                                             thermocouple("103", "V")}
                                     << "通道单位不许超过2个！";
        QTest::newRow("two units") << QList<ChannelRecord>{thermocouple("101"), thermocouple("102"),
                                                           thermocouple("103", "mV")}
                                   << "";
        QTest::newRow("current on 126")
            << QList<ChannelRecord>{channel("126", "直流电流", "1A", "二线制", "A")} << "";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        // got starts as a marker, so the test also checks that a valid table leaves the error text
        // unwritten.
        QString got = QStringLiteral("untouched");
        QCOMPARE(M320::validateChannels(table, got), error.isEmpty());
        QCOMPARE(got, error.isEmpty() ? QStringLiteral("untouched") : error);
    }

    void lists()
    {
        QCOMPARE(M320::channelNumberList(3), (QStringList{"101", "102", "103"}));
        // A count of 0 and a count above 26 both give the full list of 26 numbers, 101 to 126.
        QCOMPARE(M320::channelNumberList(0).size(), 26);
        QCOMPARE(M320::channelNumberList(30), M320::channelNumberList(26));
        QCOMPARE(M320::channelNumberList(26).last(), QStringLiteral("126"));
        // Channel 125 offers only direct current, while channel 124 offers six types.
        QCOMPARE(M320::channelTypeList(125), QStringList{"直流电流"});
        QCOMPARE(M320::channelTypeList(124).size(), 6);
        // "All", an empty type and frequency all fall back to the full unit list.
        QCOMPARE(M320::unitList("All"), M320::allUnits());
        QCOMPARE(M320::unitList(""), M320::allUnits());
        QCOMPARE(M320::unitList("频率"), M320::allUnits());
        QCOMPARE(M320::unitList("电阻"), (QStringList{"Ω", "kΩ", "MΩ"}));
        QCOMPARE(M320::channelFunctionList("铂电阻").size(), 12);
        QCOMPARE(M320::channelFunctionList("热电偶").size(), 16);
        // An unknown type still offers the single function "自动".
        QCOMPARE(M320::channelFunctionList("什么"), QStringList{"自动"});
        QCOMPARE(M320::wiringList("热敏电阻"), (QStringList{"二线制", "四线制"}));
    }

    void coefficientMask_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QList<bool>>("mask");
        QTest::newRow("ITS90") << "ITS90" << QList<bool>{true, true, true, false, true, true, true, true, true};
        QTest::newRow("R(T)") << "R(T)" << QList<bool>{true, true, true, true, false, false, false, true, true};
        QTest::newRow("Cu50-428") << "Cu50-428" << QList<bool>{false, false, false, false, true, false, false, true, true};
        // Each mask has nine flags, and the last two are set for every curve here, even for K,
        // which has no other flag set.
        QTest::newRow("K") << "K" << QList<bool>{false, false, false, false, false, false, false, true, true};
    }
    void coefficientMask()
    {
        QFETCH(QString, function);
        QFETCH(QList<bool>, mask);
        QCOMPARE(M320::coefficientMask(function), mask);
    }

    void minScanInterval()
    {
        QList<ChannelRecord> rows;
        for (const QString &n : M320::channelNumberList(26))
            rows << thermocouple(n);
        // 26 rows at medium speed need 2.6 s, three rows at slow speed need 3.0 s, and ten rows at
        // an unknown speed need 0.1 s.
        QCOMPARE(M320::minScanInterval("中速", rows), 2.6);
        QCOMPARE(M320::minScanInterval("慢速", rows.mid(0, 3)), 3.0);
        QCOMPARE(M320::minScanInterval("未知", rows.mid(0, 10)), 0.1);
    }
};

DAQ_TEST_CLASS(TstM320Model)
#include "tst_m320model.moc"
