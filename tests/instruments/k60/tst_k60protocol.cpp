/*
 * Checks the K60 register helpers and model table with no link open. It covers the byte encodings
 * of words, channel masks, floats and doubles, reply lengths, channel number lists and coefficient
 * and hardware masks. It also covers channel validation, the ordered writes a configuration
 * produces and how coefficients read back are applied. Each data-driven slot builds channel tables
 * with the K60Test helpers and compares the library's result with literal hex or message text.
 * describe flattens a whole write plan into one string so one comparison covers every write's
 * register, data and pause.
 */
#include "k60records.h"
#include "testregistry.h"

#include "instruments/k60/k60models.h"
#include "instruments/k60/k60registers.h"

#include <QTest>
#include <cmath>
#include <limits>

// QFETCH of a K60::ModuleModel column needs the type known to the meta-type system, which this
// declaration provides.
Q_DECLARE_METATYPE(K60::ModuleModel)

namespace {

using K60Test::channel;
using K60Test::withCoefficients;

QByteArray hex(const char *text)
{
    // Lets expected bytes be written as hex text; the helpers below are checked against these
    // literals.
    return QByteArray::fromHex(text);
}

QString describe(const QList<K60::Write> &writes)
{
    // Each write becomes its first register as four lowercase hex digits, a colon, its data in hex
    // and a "+" when pauseAfter is set, joined by spaces. For example, bytes 02 00 at 0x000b with
    // no pause give "000b:0200". An empty list gives an empty string.
    QStringList out;
    for (const K60::Write &w : writes)
        out << QStringLiteral("%1:%2%3").arg(w.first, 4, 16, QLatin1Char('0')).arg(QString::fromLatin1(w.data.toHex()),
                                                                                   w.pauseAfter ? QStringLiteral("+") : QString());
    return out.join(QLatin1Char(' '));
}

} // namespace

// Register data, request texts and the texts handed on, without a link.
class TstK60Registers : public QObject
{
    Q_OBJECT

private slots:
    void lengths()
    {
        // All three counts agree with 2·n + 3 bytes for n registers: 2·1+3 = 5, 2·16+3 = 35,
        // 2·24+3 = 51.
        QCOMPARE(K60::replyBytes(1), 5);   // 10 characters
        QCOMPARE(K60::replyBytes(16), 35); // 70 characters
        QCOMPARE(K60::replyBytes(24), 51); // 102 characters
    }

    void registerData()
    {
        // Words are little-endian: 502 is 0x01F6, sent as f6 01.
        QCOMPARE(K60::word(1), hex("0100"));
        QCOMPARE(K60::word(502), hex("f601"));
        QList<int> all;
        for (int i = 0; i < 16; ++i)
            all << i;
        // mask sets bit i of byte i/8 for each index i, low byte first, over the given byte count.
        // Indexes 0–15 fill the first two bytes with ff.
        QCOMPARE(K60::mask(all, 4), hex("ffff0000"));
        // Index 35 lands in byte 35/8 = 4 as bit 35%8 = 3, which is the 08 in the fifth byte.
        QCOMPARE(K60::mask({0, 35}, 8), hex("0100000008000000"));
        QCOMPARE(K60::mask({-1, 32}, 4), hex("00000000")); // no place in the mask
        // floats and doubles are IEEE values, low byte first: 1.0f is 0x3f800000, so its bytes are
        // 00 00 80 3f.
        QCOMPARE(K60::floats({1.0f, -2.5f}), hex("0000803f000020c0"));
        QCOMPARE(K60::doubles({1.0}), hex("000000000000f03f"));
        // The second argument is a byte offset, so the leading aa is skipped.
        QCOMPARE(K60::doubleAt(hex("aa000000000000f03f"), 1), 1.0);
        QCOMPARE(K60::floatAt(hex("0000803f"), 0), 1.0f);
        QCOMPARE(K60::doubleAt(hex("0000"), 0), 0.0); // not there
    }
};

// The model table of the 16- and 4-channel modules: lists, validation and the
// writes of a configuration.
class TstK60Models : public QObject
{
    Q_OBJECT

private slots:
    void lists()
    {
        // Numbers start at 101. A count above the module's 16 channels is capped, and 0 gives the
        // full list. A QV27N module stops at four channels.
        QCOMPARE(K60::channelNumberList(K60::K60Module, 3), (QStringList{"101", "102", "103"}));
        QCOMPARE(K60::channelNumberList(K60::K60Module, 17).size(), 16);
        QCOMPARE(K60::channelNumberList(K60::K60Module, 0).last(), QString("116"));
        QCOMPARE(K60::channelNumberList(K60::QV27NModule, 5), (QStringList{"101", "102", "103", "104"}));
        // Each mask has nine flags. T(R) opens the first four, and 5kΩ opens only two. For QV27R
        // the function text does not matter.
        QCOMPARE(K60::coefficientMask(K60::K60Module, "T(R)"),
                 (QList<bool>{true, true, true, true, false, false, false, false, false}));
        QCOMPARE(K60::coefficientMask(K60::K60Module, "5kΩ"),
                 (QList<bool>{true, true, false, false, false, false, false, false, false}));
        QCOMPARE(K60::coefficientMask(K60::QV27RModule, "anything"),
                 (QList<bool>{true, true, true, false, true, false, false, false, false}));
        QCOMPARE(K60::commTypes(K60::QV27RModule), QStringList{"串口"});
        // Hardware masks have six flags; QV27R leaves the middle three off.
        QCOMPARE(K60::hardwareMask(K60::QV27RModule), (QList<bool>{true, true, false, false, false, true}));
        QCOMPARE(K60::hardwareMask(K60::QV27NModule), (QList<bool>{true, true, true, true, true, true}));
    }

    void validation_data()
    {
        QTest::addColumn<K60::ModuleModel>("model");
        QTest::addColumn<QList<ChannelRecord>>("channels");
        QTest::addColumn<QString>("error"); // empty: valid
        const K60::ModuleModel k60 = K60::K60Module;
        // Each row gives a model, a table and the exact message expected; an empty message means
        // the table passes.
        QTest::newRow("empty") << k60 << QList<ChannelRecord>{} << "通道未设置！";
        // Gaps in the numbering are allowed as long as the numbers rise.
        QTest::newRow("three channels") << k60 << QList<ChannelRecord>{channel("101"), channel("102"), channel("105")}
                                        << "";
        QTest::newRow("two units") << k60
                                   << QList<ChannelRecord>{channel("101"), channel("102", "R(T)", "kΩ")} << "";
        // Two distinct units pass, but a third is refused.
        QTest::newRow("third unit") << k60
                                    << QList<ChannelRecord>{channel("101"), channel("102", "R(T)", "Ω"),
                                                            channel("103", "R(T)", "kΩ")}
                                    << "通道单位不许超过2个！";
        QTest::newRow("unit of another model")
            << k60 << QList<ChannelRecord>{channel("101"), channel("103", "R(T)", "mV")} << "103:单位错误！";
        QTest::newRow("an empty row") << k60 << QList<ChannelRecord>{channel("101", "空", "℃", "空")}
                                      << "101:类型错误！";
        QTest::newRow("function") << k60 << QList<ChannelRecord>{channel("101", "CVD")} << "101:功能错误！";
        // A K60 module refuses a two-wire row.
        ChannelRecord twoWire = channel("102");
        twoWire.wiring = QStringLiteral("二线制");
        QTest::newRow("wiring") << k60 << QList<ChannelRecord>{channel("101"), twoWire} << "102:接线线制错误！";
        QTest::newRow("same number twice") << k60 << QList<ChannelRecord>{channel("101"), channel("101")}
                                           << "通道号需要递增！";
        QTest::newRow("two functions") << k60 << QList<ChannelRecord>{channel("101"), channel("102", "T(R)")}
                                       << "通道功能不许超过1个！";
        QTest::newRow("beyond the module") << k60 << QList<ChannelRecord>{channel("101"), channel("117")}
                                           << "117:通道号错误！";
        QTest::newRow("not a number") << k60 << QList<ChannelRecord>{channel("1O1")} << "1O1:通道号错误！";
        QTest::newRow("QV27N: channel 105") << K60::QV27NModule << QList<ChannelRecord>{channel("105")}
                                            << "105:通道号错误！";
        QTest::newRow("QV27R: platinum") << K60::QV27RModule
                                         << QList<ChannelRecord>{channel("104", "CVD", "Ω", "铂电阻")} << "";
        QTest::newRow("QV27R: thermistor") << K60::QV27RModule << QList<ChannelRecord>{channel("101", "CVD")}
                                           << "101:类型错误！";
    }
    void validation()
    {
        QFETCH(K60::ModuleModel, model);
        QFETCH(QList<ChannelRecord>, channels);
        QFETCH(QString, error);
        // The preset text proves that validateChannels leaves the message untouched when it
        // succeeds.
        QString got = QStringLiteral("untouched");
        QCOMPARE(K60::validateChannels(model, channels, got), error.isEmpty());
        QCOMPARE(got, error.isEmpty() ? QStringLiteral("untouched") : error);
    }

    // What a configuration writes, in order ("+": followed by the coefficient pause).
    void configurationWrites_data()
    {
        QTest::addColumn<K60::ModuleModel>("model");
        QTest::addColumn<QList<ChannelRecord>>("channels");
        QTest::addColumn<QString>("writes"); // "-": refused, nothing to send
        const QStringList abcd{"0.001", "0.0002", "3e-07", "-4.183e-12"};
        // The same four values as abcd, as the doubles a T(R) coefficient write is expected to
        // carry.
        const QString doubles = QString::fromLatin1(K60::doubles({0.001, 0.0002, 3e-07, -4.183e-12}).toHex());
        // Characteristic 2 goes to 0x000b, then the four doubles go to 0x0099 with a pause after,
        // then mask 05 selects channels 101 and 103 (bits 0 and 2).
        QTest::newRow("T(R): characteristic 2, four doubles, mask")
            << K60::K60Module
            << QList<ChannelRecord>{withCoefficients(channel("101", "T(R)"), abcd), channel("103", "T(R)")}
            << "000b:0200 0099:" + doubles + "+ 0003:05000000";
        const QString twoFloats = QString::fromLatin1(K60::floats({1.5f, -2.0f}).toHex());
        // Only the first two texts are used, as floats. Channel 102 (index 1) writes at 0x00a9,
        // which is 0x0099 + 16, and its mask is 02.
        QTest::newRow("5kΩ: characteristic 1, two floats")
            << K60::K60Module << QList<ChannelRecord>{withCoefficients(channel("102", "5kΩ"), {"1.5", "-2", "x", "y"})}
            << "000b:0100 00a9:" + twoFloats + "+ 0003:02000000";
        QList<ChannelRecord> full;
        for (int i = 1; i <= 16; ++i)
            full << channel(QString::number(100 + i), "10kΩ");
        // With no coefficients, only the characteristic and the mask are written; ffff covers all
        // sixteen channels.
        QTest::newRow("16 channels without coefficients") << K60::K60Module << full << "000b:0100 0003:ffff0000";
        QTest::newRow("R(T): characteristic 3")
            << K60::K60Module << QList<ChannelRecord>{channel("101", "R(T)")} << "000b:0300 0003:01000000";
        // An A that is not a number only skips the coefficient write, while a bad B (next row)
        // refuses the whole configuration.
        QTest::newRow("A is not a number: no coefficients")
            << K60::K60Module << QList<ChannelRecord>{withCoefficients(channel("101"), {"n/a", "1", "2", "3"})}
            << "000b:0300 0003:01000000";
        QTest::newRow("B is not a number: refused")
            << K60::K60Module << QList<ChannelRecord>{withCoefficients(channel("101"), {"1", "", "2", "3"})} << "-";
        // 1e39 is beyond float range, so a two-float function refuses it.
        QTest::newRow("A beyond a float: refused")
            << K60::K60Module << QList<ChannelRecord>{withCoefficients(channel("101", "5kΩ"), {"1e39", "1"})} << "-";
        QTest::newRow("channel beyond the module: refused")
            << K60::K60Module << QList<ChannelRecord>{channel("101"), channel("117")} << "-";
        QTest::newRow("empty table") << K60::K60Module << QList<ChannelRecord>{} << "-";
        // A row of type 电阻 sends no coefficients even when it has values.
        QTest::newRow("resistance row: no coefficients")
            << K60::K60Module << QList<ChannelRecord>{withCoefficients(channel("101", "R(T)", "Ω", "电阻"), abcd)}
            << "000b:0300 0003:01000000";
        // QV27N writes its coefficients but neither a characteristic nor a mask; channel 104
        // (index 3) is at 0x0099 + 3·16 = 0x00c9.
        QTest::newRow("QV27N: no mask")
            << K60::QV27NModule << QList<ChannelRecord>{withCoefficients(channel("104", "T(R)"), abcd)}
            << "000b:0200 00c9:" + doubles + "+";
        const QString r0abc = QString::fromLatin1(K60::doubles({100.0, 0.0039083, -5.775e-07, -4.183e-12}).toHex());
        // QV27R writes R0 first, then A, B and C, and the fourth text "9" is not sent. The second
        // row, given no R0, adds no write.
        QTest::newRow("QV27R: R0, A, B, C where R0 is not 0")
            << K60::QV27RModule
            << QList<ChannelRecord>{withCoefficients(channel("101", "CVD", "℃", "铂电阻"),
                                                     {"0.0039083", "-5.775e-07", "-4.183e-12", "9"}, "100"),
                                    withCoefficients(channel("103", "CVD", "℃", "铂电阻"), {"0.0039083", "1", "1"})}
            << "0099:" + r0abc + "+";
    }
    void configurationWrites()
    {
        QFETCH(K60::ModuleModel, model);
        QFETCH(QList<ChannelRecord>, channels);
        QFETCH(QString, writes);
        QList<K60::Write> got;
        QString problem;
        // ok must match the "-" marker, and problem must be empty exactly when ok is true.
        const bool ok = K60::configurationWrites(model, channels, got, problem);
        QCOMPARE(ok, writes != "-");
        QCOMPARE(ok ? describe(got) : QStringLiteral("-"), writes);
        QCOMPARE(problem.isEmpty(), ok);
    }

    // Coefficients read back go into the record in the model's layout.
    void coefficientsBack()
    {
        ChannelRecord c = channel("103", "5kΩ");
        c.gain = -1000.0f;
        // A K60 5kΩ record takes its two floats as A and B, written with twelve decimals. Every
        // other coefficient becomes "0", gain goes from -1000 back to 1, and offset goes to 0.
        K60::applyCoefficients(K60::K60Module, K60::floats({0.5f, 2.0f}), c);
        QCOMPARE((QStringList{c.a_c0, c.b_c1, c.c_c2, c.d_c3, c.r0_c4, c.a4_c5, c.b4_c6}),
                 (QStringList{"0.500000000000", "2.000000000000", "0", "0", "0", "0", "0"}));
        QCOMPARE(c.gain, 1.0f);
        QCOMPARE(c.offset, 0.0f);
        // QV27R doubles are read in the order R0, A, B, C. -4.183e-12 comes back in exponent form
        // while the others use twelve fixed decimals.
        K60::applyCoefficients(K60::QV27RModule, K60::doubles({100.0, 0.0039083, -5.775e-07, -4.183e-12}), c);
        QCOMPARE((QStringList{c.a_c0, c.b_c1, c.c_c2, c.d_c3, c.r0_c4}),
                 (QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "100.000000000000"}));
        // Index 2 starts at 0x0099 + 2·16 = 0x00B9 and spans 16 registers, which is four doubles.
        const K60::CoefficientBlock qv27r = K60::coefficientBlock(K60::QV27RModule, 2, "CVD");
        QCOMPARE(qv27r.first, 0x00B9);
        QCOMPARE(qv27r.first + qv27r.count - 1, 0x00C8);
        // A kΩ function takes four registers, which is two floats.
        QCOMPARE(K60::coefficientBlock(K60::K60Module, 15, "2.252kΩ").count, 4);
    }
};

DAQ_TEST_CLASS(TstK60Registers)
DAQ_TEST_CLASS(TstK60Models)
#include "tst_k60protocol.moc"
