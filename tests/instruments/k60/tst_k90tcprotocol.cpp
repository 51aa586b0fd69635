/*
 * Checks the K90 and K60-TC support without a link: the factory's answers for each model, the K90
 * validation, the coefficient writes and value registers, and the K60-TC validation, channel
 * numbers, type codes, read plans, value decoding and settings registers. The tc and tcTable
 * helpers build two-wire thermocouple rows, and hexOf turns bytes into text so expected writes and
 * masks compare as strings, with an empty string meaning nothing to send. Each slot builds its
 * inputs afresh; only the Blocks object in the refusal loop is reused, to show that a failed plan
 * resets it.
 */
#include "k60records.h"
#include "testregistry.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/k60/k60registers.h"
#include "instruments/k60/k60tcprotocol.h"
#include "instruments/k60/k90protocol.h"

#include <QTest>

namespace {

using K60Test::channel;
using K60Test::withCoefficients;

ChannelRecord tc(const QString &no, const QString &letter = QStringLiteral("K"), const QString &unit = QStringLiteral("℃"))
{
    // The letter goes in the function position; a thermocouple row is always two-wire here.
    ChannelRecord c = channel(no, letter, unit, QStringLiteral("热电偶"));
    c.wiring = QStringLiteral("二线制");
    return c;
}

QList<ChannelRecord> tcTable(const QStringList &numbers, const QString &unit = QStringLiteral("℃"))
{
    QList<ChannelRecord> out;
    for (const QString &n : numbers)
        out << tc(n, QStringLiteral("K"), unit);
    // Every row is type K with one shared unit.
    return out;
}

QString hexOf(const QByteArray &bytes)
{
    // Lowercase hex. Empty bytes give an empty string, which the data rows use for "no write".
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Needed for QFETCH of channel tables in this file's data columns.
Q_DECLARE_METATYPE(QList<ChannelRecord>)

// The K90 and K60_TC channel models, registers and configuration plans,
// without a link.
class TstK90TcProtocol : public QObject
{
    Q_OBJECT

private slots:
    // The factory's rows and what each driver offers the editors and the
    // hardware-settings dialog; what neither model has succeeds or fails as
    // the other drivers do, sending nothing.
    void factoryRows_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("commTypes");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("functions"); // of each type, joined
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QStringList>("wirings");
        // Nine flags for the first function of the first type, followed by nine for "K".
        QTest::addColumn<QList<bool>>("masks"); // coefficients of the first function, then "K"
        QTest::addColumn<double>("minScan");
        QTest::addColumn<QList<bool>>("hardware");
        QTest::addColumn<bool>("coefficients"); // read/writeCoefficients of a record: true, nothing changed
        // The K90 has one channel and a serial link only. Its mask opens six ITS90 coefficients,
        // and the last nine flags are all off.
        QTest::newRow("K90") << "K90" << "ProtocolCollection" << QStringList{"101"} << QStringList{"串口"}
                             << QStringList{"铂电阻", "热敏电阻"} << QStringList{"ITS90", "R(T)"}
                             << QStringList{"℃", "Ω", "kΩ", "MΩ"} << QStringList{"四线制"}
                             << QList<bool>{true, true, true, false, true, true, true, false, false,
                                            false, false, false, false, false, false, false, false, false}
                             << 0.01 << QList<bool>{true, true, false, false, false, true} << false;
        // The K60-TC offers twelve channels on both links and one type whose functions are eight
        // letters, with no coefficients at all, a 1 s minimum scan and all six hardware settings.
        QTest::newRow("K60-TC") << "K60-TC" << "CollectionK60_TC" << K60TC::channelNumberList(0)
                                << QStringList{"串口", "网络"} << QStringList{"热电偶"}
                                << QStringList{"T,K,B,E,J,N,R,S"} << QStringList{"℃", "mV"} << QStringList{"二线制"}
                                << QVector<bool>(18, false).toList() << 1.0 << QVector<bool>(6, true).toList() << true;
    }
    void factoryRows()
    {
        QFETCH(QString, model);
        QFETCH(QString, className);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, commTypes);
        QFETCH(QStringList, types);
        QFETCH(QStringList, functions);
        QFETCH(QStringList, units);
        QFETCH(QStringList, wirings);
        QFETCH(QList<bool>, masks);
        QFETCH(double, minScan);
        QFETCH(QList<bool>, hardware);
        QFETCH(bool, coefficients);
        std::unique_ptr<Collection> d(createCollection(model));
        QVERIFY(d);
        // The Qt meta-object names the class the factory made, which tells the drivers apart.
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), className);
        QCOMPARE(d->maxChannelCount(), numbers.size());
        QCOMPARE(d->channelNumberList(0), numbers);
        // For the one-channel K90, mid(0, 5) is still just "101"; a count above the maximum gives
        // the whole list.
        QCOMPARE(d->channelNumberList(5), numbers.mid(0, 5));
        QCOMPARE(d->channelNumberList(13), numbers);
        QCOMPARE(d->commTypeList(), commTypes);
        QCOMPARE(d->rateList(), QStringList{"标准"});
        QCOMPARE(d->compensationList(), QStringList{"内部补偿"});
        QCOMPARE(d->channelTypeList(101), types);
        QStringList offered;
        for (const QString &type : types) {
            offered << d->channelFunctionList(type).join(',');
            QCOMPARE(d->unitList(type), units);
            QCOMPARE(d->wiringList(type), wirings);
        }
        QCOMPARE(offered, functions);
        // The two nine-flag masks are joined into one list of 18.
        QCOMPARE(d->coefficientMask(d->channelFunctionList(types.first()).first()) + d->coefficientMask("K"), masks);
        QCOMPARE(d->minScanInterval("标准", {}), minScan);
        QCOMPARE(d->baudRateList(), (QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600"}));
        QCOMPARE(d->filterCountList().size(), 16);
        QCOMPARE(d->filterCountList().last(), QString("15"));
        QCOMPARE(d->hardwareParamsMask(), hardware);
        // These succeed even though no link was opened.
        QVERIFY(d->syncTime(QDateTime::currentDateTime()) && d->setScanInterval(0.01, 1) && d->triggerRead());
        QVERIFY(!d->openImportFile("x.csv", {}));
        // Not open: nothing can be sent.
        ChannelRecord c = withCoefficients(channel("101", "R(T)"), {"1.5", "2", "3", "4"});
        const ChannelRecord before = c;
        // The collection was never opened. && stops at a failing writeCoefficients, so for the K90
        // readCoefficients is not reached. Either way the record must come out unchanged.
        QCOMPARE(d->writeCoefficients(c) && d->readCoefficients(c), coefficients);
        QCOMPARE(c, before);
    }

    // --- K90 ---------------------------------------------------------------------------------

    // Only the first row is looked at.
    void k90Validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        const ChannelRecord pt = channel("101", "ITS90", "℃", "铂电阻");
        const ChannelRecord ntc = channel("101", "R(T)", "kΩ", "热敏电阻");
        QTest::newRow("platinum") << QList<ChannelRecord>{pt} << QString();
        QTest::newRow("thermistor") << QList<ChannelRecord>{ntc} << QString();
        // Rows after the first are not checked, so a thermocouple second row passes.
        QTest::newRow("unknown second row") << QList<ChannelRecord>{pt, channel("102", "K", "mV", "热电偶")} << QString();
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("thermocouple") << QList<ChannelRecord>{channel("101", "K", "℃", "热电偶")} << "101:类型错误！";
        // R(T) belongs to 热敏电阻, so a platinum row using it fails on the function.
        QTest::newRow("function of the other type") << QList<ChannelRecord>{channel("101", "R(T)", "℃", "铂电阻")}
                                                    << "101:功能错误！";
        QTest::newRow("unit") << QList<ChannelRecord>{channel("101", "ITS90", "mV", "铂电阻")} << "101:单位错误！";
    }
    void k90Validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        // got starts empty and must stay empty when the table passes.
        QString got;
        QCOMPARE(K90::validateChannels(table, got), error.isEmpty());
        QCOMPARE(got, error);
    }

    // The configuration's coefficient write: the set of the row's type when
    // its gate (R0 of a platinum row, A of a thermistor) is not 0, every
    // value kept as the double its text names.
    void k90ConfigurationWrite_data()
    {
        QTest::addColumn<ChannelRecord>("row");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("ok");
        const ChannelRecord pt = channel("101", "ITS90", "℃", "铂电阻");
        const ChannelRecord ntc = channel("101", "R(T)", "℃", "热敏电阻");
        // a4_c5 is sent as the fifth double, and the empty b4_c6 becomes a sixth double of 0.
        ChannelRecord ptSet = withCoefficients(pt, {"3.9083e-3", "-5.775e-7", "-4.183e-12"}, "100.0123");
        ptSet.a4_c5 = "1e-5";
        ptSet.b4_c6 = "";
        QTest::newRow("platinum R0 set")
            << ptSet << hexOf(K60::doubles({100.0123, 3.9083e-3, -5.775e-7, -4.183e-12, 1e-5, 0})) << true;
        // R0 of 0 closes the gate: nothing is written, yet the row still succeeds.
        QTest::newRow("platinum R0 0") << withCoefficients(pt, {"1", "2", "3"}, "0") << QString() << true;
        QTest::newRow("thermistor A set") << withCoefficients(ntc, {"0.1", "2.36e-4", "9.31e-8", "-4.183e-12"})
                                          << hexOf(K60::doubles({0.1, 2.36e-4, 9.31e-8, -4.183e-12})) << true;
        QTest::newRow("thermistor A empty") << withCoefficients(ntc, {"", "1", "1", "1"}) << QString() << true;
        QTest::newRow("empty row") << channel("101", "R(T)", "℃", "空") << QString() << true;
        // "1,5" is not a number, so the row is refused; a bad gate fails instead of counting as 0.
        QTest::newRow("gate no number") << withCoefficients(ntc, {"1,5", "1", "1", "1"}) << QString() << false;
        // "inf" is refused too, even outside the gate.
        QTest::newRow("other value no number") << withCoefficients(ntc, {"1", "1", "inf", "1"}) << QString() << false;
    }
    void k90ConfigurationWrite()
    {
        QFETCH(ChannelRecord, row);
        QFETCH(QString, data);
        QFETCH(bool, ok);
        QByteArray out;
        QString problem;
        // out stays empty when nothing is written, and problem is empty exactly when the row
        // succeeds.
        QCOMPARE(K90::configurationWrite(row, out, problem), ok);
        QCOMPARE(hexOf(out), data);
        QCOMPARE(problem.isEmpty(), ok);
    }

    // writeCoefficients goes by the function, whatever the values.
    void k90CoefficientWrite()
    {
        QByteArray data;
        QString problem;
        ChannelRecord pt = withCoefficients(channel("101", "ITS90", "℃", "铂电阻"), {"0.1", "0", "0"}, "0");
        // Unlike configurationWrite, R0 of 0 is still written, giving 0, 0.1, 0, 0, 0, 0.
        QVERIFY(K90::coefficientWrite(pt, data, problem));
        QCOMPARE(data, K60::doubles({0, 0.1, 0, 0, 0, 0}));
        // ITS90 takes 24 registers (six doubles), R(T) takes 16 (four doubles) and CVD takes none.
        QCOMPARE(K90::coefficientRegisters(M580::coefficientSet("ITS90")), 24);
        QCOMPARE(K90::coefficientRegisters(M580::coefficientSet("R(T)")), 16);
        QCOMPARE(K90::coefficientRegisters(M580::coefficientSet("CVD")), 0);
        // With no coefficient registers there is nothing to send, and the call still succeeds.
        QVERIFY(K90::coefficientWrite(channel("101", "CVD"), data, problem));
        QVERIFY(data.isEmpty());
        QVERIFY(!K90::coefficientWrite(withCoefficients(channel("101"), {"x"}), data, problem));
    }

    void k90ValueRegister()
    {
        // Only ℃ reads from 0x0019; every other unit, empty included, reads from 0x0059.
        QCOMPARE(K90::valueRegister("℃"), quint16(0x0019));
        for (const char *unit : {"Ω", "kΩ", "MΩ", ""})
            QCOMPARE(K90::valueRegister(unit), quint16(0x0059));
    }

    // --- K60_TC ---------------------------------------------------------------------------------

    void tcValidation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        QTest::newRow("all twelve") << tcTable(K60TC::channelNumberList(0)) << QString();
        // Units may differ from row to row.
        QTest::newRow("mixed units") << QList<ChannelRecord>{tc("101"), tc("102", "K", "mV")} << QString();
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("channel outside") << tcTable({"101", "113"}) << "113:通道号错误！";
        QTest::newRow("channel no number") << tcTable({"1o1"}) << "1o1:通道号错误！";
        QTest::newRow("type") << QList<ChannelRecord>{channel("101", "K", "℃", "热敏电阻")} << "101:类型错误！";
        QTest::newRow("function") << QList<ChannelRecord>{tc("101", "X")} << "101:功能错误！";
        ChannelRecord fourWire = tc("102");
        fourWire.wiring = "四线制";
        QTest::newRow("wiring") << QList<ChannelRecord>{tc("101"), fourWire} << "102:接线线制错误！";
        QTest::newRow("unit") << QList<ChannelRecord>{tc("101", "K", "Ω")} << "101:单位错误！";
        // Falling numbers and repeated numbers get the same message.
        QTest::newRow("order") << tcTable({"102", "101"}) << "通道号需要递增！";
        QTest::newRow("repeated") << tcTable({"101", "101"}) << "通道号需要递增！";
        // One thermocouple letter serves the whole table.
        QTest::newRow("two types of thermocouple") << QList<ChannelRecord>{tc("101", "K"), tc("102", "J")}
                                                   << "通道功能不许超过1个！";
    }
    void tcValidation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        QString got;
        QCOMPARE(K60TC::validateChannels(table, got), error.isEmpty());
        QCOMPARE(got, error);
    }

    void tcChannelNumbers()
    {
        const QStringList all = K60TC::channelNumberList(0);
        QCOMPARE(all.size(), 12);
        QCOMPARE(all.first(), QString("101"));
        QCOMPARE(all.last(), QString("112"));
        // A count of 0 or less, or of 12 and above, gives all twelve numbers, 101–112.
        QCOMPARE(K60TC::channelNumberList(13), all);
        QCOMPARE(K60TC::channelNumberList(-1), all);
        QCOMPARE(K60TC::channelNumberList(12), all);
        QCOMPARE(K60TC::channelNumberList(5), (QStringList{"101", "102", "103", "104", "105"}));
    }

    // Every letter has its code; anything else has none (and is never sent as "T").
    void tcTypeCodes_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("code");
        const QStringList letters{"B", "E", "J", "K", "N", "R", "S", "T"};
        // Codes follow the letters in alphabetical order as little-endian words, so K is 0300 and
        // T is 0700.
        const QStringList codes{"0000", "0100", "0200", "0300", "0400", "0500", "0600", "0700"};
        for (int i = 0; i < letters.size(); ++i)
            QTest::newRow(qPrintable(letters.at(i))) << letters.at(i) << codes.at(i);
        // Lowercase, doubled or empty letters, the code text itself and 空 all fail and leave got
        // empty.
        for (const char *other : {"", "k", "X", "KK", "0700", "空"})
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(QString::fromUtf8(other)))) << other << QString();
    }
    void tcTypeCodes()
    {
        QFETCH(QString, letter);
        QFETCH(QString, code);
        QString got;
        QCOMPARE(K60TC::typeCode(letter, got), !code.isEmpty());
        QCOMPARE(got, code);
    }

    // The blocks span channel 101 to the highest configured one; the reply
    // carries four bytes per channel between the header and the CRC.
    void tcPlan_data()
    {
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<int>("registers");
        QTest::addColumn<int>("replyBytes");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("temperatures");
        QTest::addColumn<bool>("millivolts");
        // Twelve ℃ channels need 12·2 = 24 registers and 12·4 + 5 = 53 reply bytes. Mask ff0f sets
        // bits 0–11, and only the temperature block is read.
        QTest::newRow("101-112") << K60TC::channelNumberList(0) << QStringList() << 24 << 53 << "ff0f0000000000000000"
                                 << true << false;
        // The span runs from 101 to 105: five channels, 10 registers and 5·4 + 5 = 25 bytes. Mask
        // 0x13 sets bits 0, 1 and 4. The mV row adds the millivolt block.
        QTest::newRow("101, 102, 105") << QStringList{"101", "102", "105"} << QStringList{"℃", "mV", "℃"} << 10 << 25
                                       << "13000000000000000000" << true << true;
        // Channel 109 alone still spans nine channels: 18 registers and 9·4 + 5 = 41 bytes. Its
        // mask bit 8 is the 01 in the second byte.
        QTest::newRow("109 alone in mV") << QStringList{"109"} << QStringList{"mV"} << 18 << 41
                                         << "00010000000000000000" << false << true;
        // An empty unit is planned as millivolts, not temperatures.
        QTest::newRow("an empty row") << QStringList{"101"} << QStringList{""} << 2 << 9 << "01000000000000000000"
                                      << false << true;
    }
    void tcPlan()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, units);
        QFETCH(int, registers);
        QFETCH(int, replyBytes);
        QFETCH(QString, mask);
        QFETCH(bool, temperatures);
        QFETCH(bool, millivolts);
        QList<ChannelRecord> table;
        for (int i = 0; i < numbers.size(); ++i)
            table << tc(numbers.at(i), "K", units.isEmpty() ? QStringLiteral("℃") : units.at(i));
        K60TC::Blocks blocks;
        QString problem;
        QVERIFY(K60TC::plan(table, blocks, problem));
        QCOMPARE(blocks.registers(), registers);
        QCOMPARE(blocks.replyBytes(), replyBytes);
        QCOMPARE(hexOf(blocks.mask), mask);
        QCOMPARE(blocks.temperatures, temperatures);
        QCOMPARE(blocks.millivolts, millivolts);
        QCOMPARE(blocks.indexes.size(), numbers.size());
        // indexes hold each row's channel number minus 101.
        QCOMPARE(blocks.indexes.last(), numbers.last().toInt() - 101);
    }

    void tcPlanRefusesChannelsOutsideTheModule()
    {
        K60TC::Blocks blocks;
        QString problem;
        // An empty table, numbers beyond 112 or below 101, a non-number and the leading-zero
        // "0101" are all refused.
        for (const QStringList &numbers : {QStringList{}, QStringList{"101", "113"}, QStringList{"100"},
                                           QStringList{"abc"}, QStringList{"0101"}}) {
            QVERIFY2(!K60TC::plan(tcTable(numbers), blocks, problem), qPrintable(numbers.join(',')));
            // A refused plan leaves span at 0 even though blocks is reused across iterations.
            QCOMPARE(blocks.span, 0);
            QVERIFY(!problem.isEmpty());
        }
    }

    void tcBlockValues()
    {
        const QByteArray data = K60::floats({21.5f, -3.25f, 1.0e-3f});
        // The bytes are read as consecutive floats; 1.0e-3 keeps its float rounding.
        QCOMPARE(K60TC::blockValues(data), (QList<double>{21.5, -3.25, double(1.0e-3f)}));
        // Seven bytes hold only one whole float, so the trailing three are dropped.
        QCOMPARE(K60TC::blockValues(data.left(7)).size(), 1);
    }

    void tcSettingsRegisters()
    {
        const DeviceInfo::RegisterTable t = K60TC::settingsRegisters();
        // The register of each hardware setting, in the order listed.
        QCOMPARE((QList<int>{t.moduleAddress, t.baudRate, t.ipAddress, t.subnetMask, t.port, t.filterCount,
                             t.serialNumber, t.version}),
                 (QList<int>{0x01, 0x02, 0x08, 0x0A, 0x0C, 0x0D, 0x14, 0x19}));
    }
};

DAQ_TEST_CLASS(TstK90TcProtocol)
#include "tst_k90tcprotocol.moc"
