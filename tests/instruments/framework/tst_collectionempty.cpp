/*
 * Checks CollectionEmpty, a Collection with no instrument behind it. Its option lists offer only
 * "空" and "℃", plus fixed baud rate, filter count and channel number lists. Its validation accepts
 * only rows made of those values and reports the first bad row as "<channel>:<field>错误！". The talk
 * and file calls made here fail without emitting Open_signals or Close_signals, and they leave the
 * caller's out-arguments as they were. The exceptions are syncTime and triggerRead, which return
 * true.
 */
#include "testregistry.h"
#include "hardwareparamtexts.h"

#include "instruments/collectionempty.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The defaults make a row that passes validation; a test overrides one field to make exactly that
// check fail.
ChannelRecord row(const QString &no, const QString &type = "空", const QString &function = "空",
                  const QString &wiring = "空", const QString &unit = "℃")
{
    ChannelRecord r;
    r.channelNo = no;
    r.type = type;
    r.function = function;
    r.wiring = wiring;
    r.unit = unit;
    return r;
}
} // namespace

// Registering the type lets a QTest data column hold a whole table of rows.
Q_DECLARE_METATYPE(QList<ChannelRecord>)

class TstCollectionEmpty : public QObject
{
    Q_OBJECT

private slots:
    // Only "空" rows with "℃", whatever the editor passes; the base's lists of
    // a model without hardware settings.
    void lists()
    {
        CollectionEmpty d;
        for (const QString &type : {QStringLiteral("空"), QStringLiteral("热电偶")}) {
            QCOMPARE(d.unitList(type), QStringList{"℃"});
            QCOMPARE(d.wiringList(type), QStringList{"空"});
            QCOMPARE(d.channelFunctionList(type), QStringList{"空"});
            QCOMPARE(d.coefficientMask(type).size(), 9);
            QCOMPARE(d.coefficientMask(type).count(true), 0);
        }
        // The channel type list ignores its argument: 0, a real channel number and an arbitrary
        // value all give the same list.
        for (int n : {0, 101, 7})
            QCOMPARE(d.channelTypeList(n), QStringList{"空"});
        QCOMPARE(d.baudRateList(), QStringList{"9600"});
        QCOMPARE(d.filterCountList(), QStringList{"0"});
        QCOMPARE(d.hardwareParamsMask(), QList<bool>() << false << false << false << false << false << false);
        // 65 numbers for any count, one more than the channel count.
        for (int count : {0, 3, 64, 200}) {
            const QStringList numbers = d.channelNumberList(count);
            QCOMPARE(numbers.size(), 65);
            QCOMPARE(numbers.first(), QStringLiteral("101"));
            QCOMPARE(numbers.at(63), QStringLiteral("164"));
            QCOMPARE(numbers.last(), QStringLiteral("001"));
        }
        QCOMPARE(d.maxChannelCount(), 64);
        // The list starts non-empty; the test checks only that the call succeeds and that the list
        // it leaves is sorted.
        QStringList ports{"zzz"};
        QVERIFY(d.listPorts(ports));
        QVERIFY(std::is_sorted(ports.begin(), ports.end()));
    }

    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::newRow("three empty rows") << QList<ChannelRecord>{row("101"), row("102"), row("103")} << true << "";
        // Row order has no bearing on the outcome.
        QTest::newRow("any order") << QList<ChannelRecord>{row("103"), row("101"), row("102")} << true << "";
        QTest::newRow("no rows") << QList<ChannelRecord>{} << false << "通道未设置！";
        QTest::newRow("a sensor type") << QList<ChannelRecord>{row("101"), row("102", "热电偶")} << false
                                       << "102:类型错误！";
        QTest::newRow("a function") << QList<ChannelRecord>{row("105", "空", "K")} << false << "105:功能错误！";
        QTest::newRow("a wiring") << QList<ChannelRecord>{row("106", "空", "空", "二线制")} << false
                                  << "106:接线线制错误！";
        QTest::newRow("another unit") << QList<ChannelRecord>{row("101"), row("102", "空", "空", "空", "℉")} << false
                                      << "102:单位错误！";
        // Row 101 fails on its function before row 102's type is looked at, so the report follows
        // list order, row by row.
        QTest::newRow("first failure counts") << QList<ChannelRecord>{row("101", "空", "K"), row("102", "热电偶")}
                                              << false << "101:功能错误！";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        CollectionEmpty d;
        // A preset message shows that validation writes the message only on failure.
        QString message = "unchanged";
        QCOMPARE(d.validateChannels(table, message), ok);
        QCOMPARE(message, ok ? QStringLiteral("unchanged") : error);
    }

    void talksToNoInstrument()
    {
        CollectionEmpty d;
        QSignalSpy opens(&d, &Collection::Open_signals);
        QSignalSpy closes(&d, &Collection::Close_signals);
        QVERIFY(!d.open("串口", "/dev/ttyS0", "9600"));
        QVERIFY(!d.close());
        QVERIFY(opens.isEmpty());
        QVERIFY(closes.isEmpty());
        QVERIFY(!d.isOpen());
        QString text = "kept";
        QStringList values{"kept"};
        QVERIFY(!d.readReply(text));
        QVERIFY(!d.sendCommand("X\r\n"));
        QVERIFY(!d.readSerialNumber(text));
        // Unlike the other calls, syncTime and triggerRead return true with nothing open.
        QVERIFY(d.syncTime(QDateTime::currentDateTime()));
        QVERIFY(d.triggerRead());
        QVERIFY(!d.setScanInterval(1.0, 10));
        QVERIFY(!d.readChannelData(values));
        QVERIFY(!d.fetchChannelData(values));
        QVERIFY(!d.configureChannels("快速", {row("101")}));
        ChannelRecord r = row("101");
        r.a_c0 = "1.5";
        // The copy lets the test show that the failed writeCoefficients and readCoefficients calls
        // leave the record exactly as it was.
        const ChannelRecord before = r;
        QVERIFY(!d.writeCoefficients(r));
        QVERIFY(!d.readCoefficients(r));
        QCOMPARE(r, before);
        QVERIFY(!d.openImportFile("x.csv", {row("101")}));
        QVERIFY(!d.readImportRecord(QDateTime::currentDateTime(), values));
        QVERIFY(!d.closeImportFile());
        // Every field gets a distinct value, so a failed read that overwrote any one of them would
        // show.
        HardwareParams params{"a", "b", "c", "e", "f", "g", "h", "i"};
        QVERIFY(!d.readHardwareParams(params));
        QCOMPARE(TestParams::fields(params), QStringList() << "a" << "b" << "c" << "e" << "f" << "g" << "h" << "i");
        // The failed write leaves its message text "kept", just as the failed reads above left
        // values alone.
        QVERIFY(!d.writeHardwareParams(TestParams::toWrite("1", "9600", "127.0.0.1", "255.0.0.0", "1", "0"), text));
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(values, QStringList{"kept"});
    }
};

DAQ_TEST_CLASS(TstCollectionEmpty)
#include "tst_collectionempty.moc"
