/*
 * Checks the M420 pieces that work without a link. These are the channel model's lists and table
 * validation, clock and value conversion for registers, and the completeness check for register
 * replies. They also include the probe-memory frames that read and write a socket's stored probe,
 * and the header and column mapping for imported record files. SocketMemory::frame builds
 * probe-memory frames with a length byte first and a closing check byte that makes the XOR of the
 * whole frame zero. The answer helper fills in a fixed text field, date and eight kept bytes, so
 * that the write tests can check those bytes are carried over.
 */
#include "testregistry.h"

#include "instruments/m320/m420import.h"
#include "instruments/m320/m420model.h"
#include "instruments/m320/m420registers.h"
#include "instruments/m320/socketmemory.h"
#include "m420records.h"

#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

using M420Test::channel;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Packs each double as its 8 IEEE bytes, little-endian, which matches the coefficient bytes the
// write frames carry; memcpy takes the bits without breaking aliasing rules.
QByteArray doubles(const QVector<double> &values)
{
    QByteArray out;
    for (const double v : values) {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char le[8];
        qToLittleEndian(bits, le);
        out.append(le, 8);
    }
    return out;
}

// Eight bytes of text field and three of date: together these are the 11 bytes that writeFrames()
// finds at offset 5 of a write frame.
const QByteArray kText = "PRB-0001";
const QByteArray kDate = hex("180506");
// Eight bytes after the coefficients that a write copies unchanged from the socket's current
// image.
const QByteArray kKept = hex("a1a2a3a4a5a6a7a8");

// A query's answer for a socket: kind, sub-kind, text field, date, then `data`.
QByteArray answer(int socket, quint8 kind, quint8 sub, const QByteArray &data)
{
    QByteArray body;
    body.append(char(SocketMemory::ReadCommand));
    body.append(char(socket));
    body.append(char(kind));
    body.append(char(sub));
    body.append(kText + kDate + data);
    // frame() adds the leading length byte and the closing check byte.
    return SocketMemory::frame(body);
}

// Coefficients that a 6-decimal text would lose.
const QVector<double> kIts90{25.4987, 3.9083e-3, -5.775e-7, -4.183e-12, 1.5e-5, -2e-7};

} // namespace

// The M420 without a link: channel model, registers, the probe-memory frames
// and the record-file header.
class TstM420Protocol : public QObject
{
    Q_OBJECT

private slots:
    void channelModel()
    {
        // The thermocouple list has twelve functions, and S sits at index 8.
        QCOMPARE(M420::channelFunctionList("热电偶").size(), 12);
        QCOMPARE(M420::channelFunctionList("热电偶").at(8), QString("S"));
        QCOMPARE(M420::channelFunctionList("铂电阻"), (QStringList{"ITS90", "PT100", "CVD"}));
        QCOMPARE(M420::channelFunctionList("热敏电阻"), QStringList{"R(T)"});
        QCOMPARE(M420::channelFunctionList("自动"), QStringList{"自动"});
        QCOMPARE(M420::channelNumberList(1), QStringList{"101"});
        // channelNumberList(5) gives both channel numbers, while channelNumberList(1) gives only
        // 101.
        QCOMPARE(M420::channelNumberList(5), (QStringList{"101", "102"}));
        // Each mask has nine flags. S and R(T) share the mask with the first four flags set, and K
        // sets none.
        QCOMPARE(M420::coefficientMask("PT100"), QList<bool>({false, false, false, false, true, false, false, false, false}));
        QCOMPARE(M420::coefficientMask("ITS90"), QList<bool>({true, true, true, false, true, true, true, false, false}));
        QCOMPARE(M420::coefficientMask("CVD"), QList<bool>({true, true, true, false, true, false, false, false, false}));
        QCOMPARE(M420::coefficientMask("S"), M420::coefficientMask("R(T)"));
        QCOMPARE(M420::coefficientMask("S"), QList<bool>({true, true, true, true, false, false, false, false, false}));
        QCOMPARE(M420::coefficientMask("K"), QList<bool>({false, false, false, false, false, false, false, false, false}));
        QCOMPARE(M420::filterCounts().size(), 16);
    }

    void validation_data()
    {
        QTest::addColumn<QList<ChannelRecord>>("table");
        QTest::addColumn<QString>("error");
        ChannelRecord badWiring = channel("101");
        badWiring.wiring = "四线制";
        ChannelRecord badUnit = channel("102");
        badUnit.unit = "Ω";
        // An empty table is an error of its own. Channel numbers must strictly increase, so a
        // repeated 101 fails with the same message as 102 placed before 101.
        QTest::newRow("empty") << QList<ChannelRecord>{} << "通道未设置！";
        QTest::newRow("automatic") << QList<ChannelRecord>{channel("101"), channel("102")} << "";
        QTest::newRow("probes") << QList<ChannelRecord>{channel("101", "铂电阻", "CVD"), channel("102", "热电偶", "S")}
                                << "";
        // 102 alone passes, because no socket has to come first.
        QTest::newRow("102 alone") << QList<ChannelRecord>{channel("102")} << "";
        QTest::newRow("type") << QList<ChannelRecord>{channel("101", "直流电压", "自动")} << "101:类型错误！";
        // A platinum type with function 自动 is refused with a function error for that channel.
        QTest::newRow("function") << QList<ChannelRecord>{channel("101"), channel("102", "铂电阻", "自动")}
                                  << "102:功能错误！";
        QTest::newRow("wiring") << QList<ChannelRecord>{badWiring} << "101:接线线制错误！";
        QTest::newRow("unit") << QList<ChannelRecord>{channel("101"), badUnit} << "102:单位错误！";
        QTest::newRow("decreasing") << QList<ChannelRecord>{channel("102"), channel("101")} << "通道号需要递增！";
        QTest::newRow("twice") << QList<ChannelRecord>{channel("101"), channel("101")} << "通道号需要递增！";
    }
    void validation()
    {
        QFETCH(QList<ChannelRecord>, table);
        QFETCH(QString, error);
        QString message;
        // validateChannels returns true exactly when no message is expected, and the message must
        // match word for word, including being empty on success.
        QCOMPARE(M420::validateChannels(table, message), error.isEmpty());
        QCOMPARE(message, error);
    }

    // measurableTable follows the same ordering rules without a message: one or both of 101 and
    // 102, strictly increasing, and nothing else.
    void measurableTables()
    {
        QVERIFY(M420::measurableTable({channel("101")}));
        QVERIFY(M420::measurableTable({channel("102")}));
        QVERIFY(M420::measurableTable({channel("101"), channel("102")}));
        QVERIFY(!M420::measurableTable({}));
        QVERIFY(!M420::measurableTable({channel("102"), channel("101")}));
        QVERIFY(!M420::measurableTable({channel("101"), channel("101")}));
        QVERIFY(!M420::measurableTable({channel("103")}));
        QVERIFY(!M420::measurableTable({channel("101"), channel("102"), channel("102")}));
    }

    // --- registers -------------------------------------------------------------------------

    void clockAndValues()
    {
        QByteArray data;
        // 2024-05-06 13:07:09 becomes 18 05 06 0d 07 09, with the year as 24 and every field in
        // one byte. A 1999 date and an invalid date-time are refused.
        QVERIFY(M420::clockData(QDateTime(QDate(2024, 5, 6), QTime(13, 7, 9)), data));
        QCOMPARE(data, hex("1805060d0709"));
        QVERIFY(!M420::clockData(QDateTime(QDate(1999, 12, 31), QTime(23, 0)), data));
        QVERIFY(!M420::clockData(QDateTime(), data));

        // Socket 1 at bytes 0-3, socket 2 at bytes 20-23 of the twelve registers.
        QByteArray values(24, '\0');
        const float one = 21.5f, two = -3.25f, other = 99.0f;
        const auto put = [&values](int at, float v) {
            quint32 bits;
            std::memcpy(&bits, &v, sizeof bits);
            qToLittleEndian(bits, values.data() + at);
        };
        put(0, one);
        put(4, other);
        put(20, two);
        float a = 0, b = 0;
        // Bytes 4 to 7 hold 99.0, which must not be taken up as either socket's value.
        QVERIFY(M420::socketValues(values, a, b));
        QCOMPARE(a, one);
        QCOMPARE(b, two);
        // Twenty bytes stop short of socket 2's value at bytes 20 to 23, so the call fails.
        QVERIFY(!M420::socketValues(values.left(20), a, b));
    }

    // A register reply is complete by its function's layout, whatever the chunks.
    void registerReplyCompleteness_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        using R = M420::ReplyCheck;
        // A read reply is address, function, byte count, that many data bytes, then two trailing
        // bytes: 3 + 2 + 2 = 7 here. The trailing bytes are arbitrary in these rows, so only
        // length and layout decide the result.
        QTest::newRow("read, 2 data bytes") << hex("050302010a1122") << 5 << int(R::Complete) << 7;
        QTest::newRow("read, one byte short") << hex("050302010a11") << 5 << int(R::NeedMore) << 0;
        QTest::newRow("read, more behind") << hex("050302010a1122ffff") << 5 << int(R::Complete) << 7;
        // A 10 reply is measured with the read layout: count 02 gives 7 bytes again, and count 00
        // gives 5.
        QTest::newRow("write confirmation") << hex("0510020300aabb") << 5 << int(R::Complete) << 7;
        QTest::newRow("10 with count 00") << hex("0510001234") << 5 << int(R::Complete) << 5;
        // An 06 reply has a fixed length of 8 bytes, whatever its content.
        QTest::newRow("06, 7 bytes") << hex("05060015000311") << 5 << int(R::NeedMore) << 0;
        QTest::newRow("06, 8 bytes") << hex("0506001500031122") << 5 << int(R::Complete) << 8;
        QTest::newRow("two bytes") << hex("0503") << 5 << int(R::NeedMore) << 0;
        QTest::newRow("foreign address") << hex("0603020000") << 5 << int(R::Rejected) << 0;
        // A unit of -1 accepts any address.
        QTest::newRow("any address while unknown") << hex("0603020000aabb") << -1 << int(R::Complete) << 7;
        // A function byte with its top bit set is rejected as a refusal, even when it is complete.
        QTest::newRow("refusal") << hex("05830211c1") << 5 << int(R::Rejected) << 0;
        QTest::newRow("unknown function") << hex("050400") << 5 << int(R::Rejected) << 0;
    }
    void registerReplyCompleteness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, unit);
        QFETCH(int, status);
        QFETCH(int, length);
        const M420::ReplyCheck check = M420::checkRegisterReply(bytes, unit);
        QCOMPARE(int(check.status), status);
        QCOMPARE(check.length, length);
    }

    // --- probe-memory frames ----------------------------------------------------------------

    void queries()
    {
        // The query for socket 1 is 03 0b 01 followed by the check byte 03 ^ 0b ^ 01 = 09.
        QCOMPARE(SocketMemory::query(1), hex("030b0109"));
        QCOMPARE(SocketMemory::query(2), hex("030b020a"));
        QCOMPARE(quint8(SocketMemory::query(2).at(3)), quint8(0x03 ^ 0x0b ^ 0x02));
    }

    void frameScan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        using F = SocketMemory::Found;
        // A five-byte frame: the length byte, body 09 01 00, and the check byte.
        const QByteArray confirmation = SocketMemory::frame(hex("090100"));
        QTest::newRow("nothing") << QByteArray() << int(F::NeedMore) << 0;
        QTest::newRow("length byte only") << confirmation.left(1) << int(F::NeedMore) << 0;
        QTest::newRow("one short") << confirmation.left(4) << int(F::NeedMore) << 0;
        QTest::newRow("whole") << confirmation << int(F::Frame) << 5;
        QTest::newRow("whole and more") << confirmation + hex("0300") << int(F::Frame) << 5;
        QByteArray damaged = confirmation;
        // Changing one body byte breaks the XOR check, but the frame is still reported with its
        // full length of 5.
        damaged[3] = char(0x01);
        QTest::newRow("damaged") << damaged << int(F::Damaged) << 5;
        // A length byte too small for any frame is judged damaged at once, with length 0.
        QTest::newRow("length too small") << hex("02090b") << int(F::Damaged) << 0;
        // The request given back by a line that echoes is no answer; a frame
        // of its length that differs is judged as any other.
        const QByteArray query = SocketMemory::query(1);
        // The echo is recognised by comparison with the request passed to scan, and it is consumed
        // as its own 4 bytes, which leaves the confirmation behind it.
        QTest::newRow("the query's echo") << query + confirmation << int(F::Echo) << 4;
        QTest::newRow("the query's echo, not all of it") << query.left(3) << int(F::NeedMore) << 0;
        // Socket 2's query is a well-formed frame of the same length that differs from the
        // request, so it counts as a Frame.
        QTest::newRow("another socket's query") << SocketMemory::query(2) << int(F::Frame) << 4;
    }
    void frameScan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(int, length);
        const SocketMemory::Found found = SocketMemory::scan(bytes, SocketMemory::query(1));
        QCOMPARE(int(found.status), status);
        // Length is compared only once the scan has decided something.
        if (status != int(SocketMemory::Found::NeedMore))
            QCOMPARE(found.length, length);
    }

    // Each kind's answer into a record, coefficients with their full precision.
    void readAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QStringList>("coefficients"); // A, B, C, D, R0, A4, B4
        using O = SocketMemory::ReadOutcome;
        // The coefficient texts of the record before the read. Rows that expect these texts show
        // that the read left the coefficients alone.
        const QStringList kept{"a", "b", "c", "d", "r0", "a4", "b4"};
        const QVector<double> cvd{100.0137, 3.9083e-3, -5.775e-7, -4.183e-12};
        // The six stored doubles come in the order R0, A, B, C, A4, B4, so 25.4987 lands in R0 and
        // D is set to 0. The texts have twelve decimals, but C is written as -4.183e-12 because
        // twelve decimals would lose it.
        QTest::newRow("ITS90") << answer(1, 1, 1, doubles(kIts90) + kKept) << int(O::Read) << "铂电阻" << "ITS90"
                               << QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "25.498700000000",
                                              "0.000015000000", "-0.000000200000"};
        // A data block is accepted with or without the eight kept bytes after it: 32 hex digits
        // are one double plus the kept bytes, and 16 digits are the double alone.
        QTest::newRow("PT100, 32 data digits") << answer(1, 1, 2, doubles({100.0041}) + kKept) << int(O::Read)
                                               << "铂电阻" << "PT100"
                                               << QStringList{"0", "0", "0", "0", "100.004100000000", "0", "0"};
        QTest::newRow("PT100, 16 data digits") << answer(1, 1, 2, doubles({99.5})) << int(O::Read) << "铂电阻" << "PT100"
                                               << QStringList{"0", "0", "0", "0", "99.500000000000", "0", "0"};
        // CVD stores R0 and then A, B, C. 64 digits are four doubles and 80 add the kept bytes,
        // while 48 digits hold only three doubles and fail.
        QTest::newRow("CVD, exactly 64 data digits")
            << answer(1, 1, 3, doubles(cvd)) << int(O::Read) << "铂电阻" << "CVD"
            << QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "100.013700000000", "0", "0"};
        QTest::newRow("CVD as written, 80 data digits")
            << answer(1, 1, 3, doubles(cvd) + kKept) << int(O::Read) << "铂电阻" << "CVD"
            << QStringList{"0.003908300000", "-0.000000577500", "-4.183e-12", "0", "100.013700000000", "0", "0"};
        QTest::newRow("CVD, 48 data digits") << answer(1, 1, 3, doubles(cvd.mid(0, 3))) << int(O::Failed) << "" << ""
                                             << kept;
        // The thermistor's and S's four doubles map straight onto A to D.
        QTest::newRow("R(T)") << answer(1, 2, 1, doubles({1.28e-3, 2.36e-4, 9.31e-8, 0.5}) + kKept) << int(O::Read)
                              << "热敏电阻" << "R(T)"
                              << QStringList{"0.001280000000", "0.000236000000", "0.000000093100", "0.500000000000", "0",
                                             "0", "0"};
        QTest::newRow("R(T), too short") << answer(1, 2, 1, doubles({1.28e-3, 2.36e-4})) << int(O::Failed) << ""
                                         << "" << kept;
        // Kinds without coefficients leave the coefficient texts as they were.
        QTest::newRow("thermistor automatic") << answer(1, 2, 2, kKept) << int(O::Read) << "热敏电阻" << "自动"
                                              << kept;
        QTest::newRow("thermocouple K") << answer(1, 3, 5, kKept) << int(O::Read) << "热电偶" << "K" << kept;
        QTest::newRow("thermocouple U") << answer(1, 3, 0x0c, kKept) << int(O::Read) << "热电偶" << "U" << kept;
        QTest::newRow("thermocouple S") << answer(1, 3, 9, doubles({1, 2, 3, 4}) + kKept) << int(O::Read) << "热电偶"
                                        << "S"
                                        << QStringList{"1.000000000000", "2.000000000000", "3.000000000000",
                                                       "4.000000000000", "0", "0", "0"};
        // A frame with only command, socket and 00 is Unchanged and reports no problem.
        QTest::newRow("no probe data") << SocketMemory::frame(hex("0b0100")) << int(O::Unchanged) << "" << "" << kept;
        // These fail: an answer for socket 2 read as socket 1, a write command, an unknown
        // sub-kind or kind, thermocouple sub-kind 0d past U's 0c, a header cut inside the text
        // field, and an infinite coefficient.
        QTest::newRow("foreign socket") << answer(2, 1, 2, doubles({100}) + kKept) << int(O::Failed) << "" << ""
                                        << kept;
        QTest::newRow("write command") << SocketMemory::frame(hex("09010102") + kText + kDate + doubles({100}) + kKept)
                                       << int(O::Failed) << "" << "" << kept;
        QTest::newRow("unknown sub-kind") << answer(1, 1, 4, doubles({100}) + kKept) << int(O::Failed) << "" << ""
                                          << kept;
        QTest::newRow("thermocouple 0D") << answer(1, 3, 0x0d, kKept) << int(O::Failed) << "" << "" << kept;
        QTest::newRow("unknown kind") << answer(1, 4, 1, kKept) << int(O::Failed) << "" << "" << kept;
        QTest::newRow("header cut") << SocketMemory::frame(hex("0b010102") + kText) << int(O::Failed) << "" << ""
                                    << kept;
        QTest::newRow("not finite") << answer(1, 1, 2, doubles({std::numeric_limits<double>::infinity()}) + kKept)
                                    << int(O::Failed) << "" << "" << kept;
    }
    void readAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, outcome);
        QFETCH(QString, type);
        QFETCH(QString, function);
        QFETCH(QStringList, coefficients);
        // The starting record differs from every read result in type, wiring, gain and
        // coefficients, so each field a read sets or keeps shows in the checks.
        ChannelRecord before = TestRecords::withCoefficients(channel("101", "热电偶", "T"), {"a", "b", "c", "d", "r0", "a4", "b4"});
        before.wiring = "二线制";
        before.gain = 1.5f;
        before.offset = -0.25f;
        ChannelRecord record = before;
        QString problem;
        QCOMPARE(int(SocketMemory::readAnswer(answer, 1, record, problem)), outcome);
        if (outcome != int(SocketMemory::ReadOutcome::Read)) {
            QCOMPARE(record, before); // a failed or empty read changes nothing
            // Only Unchanged leaves the problem text empty; a Failed read must explain itself.
            QCOMPARE(problem.isEmpty(), outcome == int(SocketMemory::ReadOutcome::Unchanged));
            return;
        }
        QCOMPARE(record.channelNo, QString("101"));
        QCOMPARE(record.type, type);
        QCOMPARE(record.function, function);
        QCOMPARE(record.wiring, QString("自动"));
        QCOMPARE(record.unit, QString("℃"));
        QCOMPARE(record.compensation, QString("内部补偿"));
        QCOMPARE(record.coldJunction, QString("0"));
        // A successful read resets gain to 1.0 but keeps the offset.
        QCOMPARE(record.gain, 1.0f);
        QCOMPARE(record.offset, -0.25f);
        QCOMPARE((QStringList{record.a_c0, record.b_c1, record.c_c2, record.d_c3, record.r0_c4, record.a4_c5,
                              record.b4_c6}),
                 coefficients);
    }

    // Every coefficient read back gives the very double that was stored.
    void readBackKeepsFullPrecision()
    {
        ChannelRecord record = channel("102");
        QString problem;
        QCOMPARE(SocketMemory::readAnswer(answer(2, 1, 1, doubles(kIts90) + kKept), 2, record, problem),
                 SocketMemory::ReadOutcome::Read);
        const QStringList texts{record.r0_c4, record.a_c0, record.b_c1, record.c_c2, record.a4_c5, record.b4_c6};
        // Each text, parsed back, must equal the exact stored double; the list starts with R0 to
        // match the stored order.
        for (int i = 0; i < kIts90.size(); ++i)
            QCOMPARE(texts.at(i).toDouble(), kIts90.at(i));
    }

    // The write frame of each kind: its length byte, the copied fields, the
    // doubles, a check byte that closes it.
    void writeFrames_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("head"); // 09, socket, kind, sub-kind
        QTest::addColumn<QVector<double>>("values");
        // The texts are in A, B, C, D, R0, A4, B4 order. They are written in the stored order R0,
        // A, B, C, A4, B4, which is kIts90.
        const QStringList its90{"3.9083e-3", "-5.775e-7", "-4.183e-12", "0", "25.4987", "1.5e-5", "-2e-7"};
        // 4 head bytes, 11 bytes of text and date, 8 kept bytes and the check byte make 24 for
        // kinds without doubles. Each double adds 8, so PT100 is 32, four doubles give 56, and
        // ITS90's six give 72.
        QTest::newRow("thermocouple U") << channel("101", "热电偶", "U") << 24 << hex("0901030c") << QVector<double>{};
        QTest::newRow("thermocouple T") << channel("102", "热电偶", "T") << 24 << hex("0902030a") << QVector<double>{};
        QTest::newRow("PT100") << channel("101", "铂电阻", "PT100", {"0", "0", "0", "0", "100.0041"}) << 32
                               << hex("09010102") << QVector<double>{100.0041};
        QTest::newRow("CVD") << channel("101", "铂电阻", "CVD", {"3.9083e-3", "-5.775e-7", "-4.183e-12", "0", "100"})
                             << 56 << hex("09010103") << QVector<double>{100, 3.9083e-3, -5.775e-7, -4.183e-12};
        // The padded ' 0.5 ' is accepted; the comparison below trims the texts the same way.
        QTest::newRow("R(T)") << channel("102", "热敏电阻", "R(T)", {"1.28e-3", "2.36e-4", "9.31e-8", " 0.5 "}) << 56
                              << hex("09020201") << QVector<double>{1.28e-3, 2.36e-4, 9.31e-8, 0.5};
        QTest::newRow("S") << channel("101", "热电偶", "S", {"1", "2", "3", "4"}) << 56 << hex("09010309")
                           << QVector<double>{1, 2, 3, 4};
        QTest::newRow("ITS90") << channel("101", "铂电阻", "ITS90", its90) << 72 << hex("09010101") << kIts90;
    }
    void writeFrames()
    {
        QFETCH(ChannelRecord, record);
        QFETCH(int, length);
        QFETCH(QByteArray, head);
        QFETCH(QVector<double>, values);
        SocketMemory::WritePlan plan;
        QString problem;
        QVERIFY2(SocketMemory::planWrite(record, plan, problem), qPrintable(problem));
        QVERIFY(!plan.nothingToWrite);
        const int socket = quint8(head.at(1));
        // The socket held another probe; its text field, date and kept bytes stay.
        const QByteArray current = answer(socket, 2, 1, doubles({1, 2, 3, 4}) + kKept);
        QByteArray frame;
        QVERIFY(SocketMemory::writeFrame(plan, current, frame, problem));
        // The length byte counts every byte after itself, so the frame is one byte longer than its
        // value.
        QCOMPARE(int(quint8(frame.at(0))), length);
        QCOMPARE(frame.size(), length + 1);
        // The check byte makes the XOR over the whole frame zero.
        QCOMPARE(SocketMemory::xorOf(frame), quint8(0));
        QCOMPARE(frame.mid(1, 4), head);
        // Text and date come from the socket's current image, not from the record.
        QCOMPARE(frame.mid(5, 11), kText + kDate);
        // Doubles start at offset 16: 1 length byte, 4 head bytes and 11 copied bytes.
        QCOMPARE(frame.mid(16, 8 * values.size()), doubles(values));
        // The kept bytes sit just before the check byte.
        QCOMPARE(frame.mid(frame.size() - 9, 8), kKept);

        // Read back as the instrument then answers, the record comes back.
        QByteArray stored = frame;
        // Turning the write into a read answer changes one byte, so the check byte is recomputed
        // over everything before it.
        stored[1] = char(SocketMemory::ReadCommand);
        stored[frame.size() - 1] = char(SocketMemory::xorOf(stored.left(frame.size() - 1)));
        ChannelRecord read = channel(record.channelNo);
        QCOMPARE(SocketMemory::readAnswer(stored, socket, read, problem), SocketMemory::ReadOutcome::Read);
        QCOMPARE(read.type, record.type);
        QCOMPARE(read.function, record.function);
        // Only the coefficients that this kind writes are compared, each one as a double.
        for (const SocketMemory::Coefficient c : plan.kind->doubles)
            QCOMPARE((read.*SocketMemory::field(c)).toDouble(), (record.*SocketMemory::field(c)).trimmed().toDouble());
    }

    // Records that need no write, and records refused before anything is sent.
    void writePlans_data()
    {
        QTest::addColumn<ChannelRecord>("record");
        QTest::addColumn<bool>("planned");
        QTest::addColumn<bool>("nothingToWrite");
        // A zero or empty R0 for platinum, or a zero A for a thermistor or S, is planned as
        // nothing to write rather than refused.
        QTest::newRow("PT100 with R0 0") << channel("101", "铂电阻", "PT100", {"1", "1", "1", "1", "0"}) << true << true;
        QTest::newRow("platinum, R0 empty") << channel("101", "铂电阻", "ITS90", {"1", "1", "1", "1", ""}) << true << true;
        QTest::newRow("thermistor with A 0") << channel("102", "热敏电阻", "R(T)", {"0", "1", "1", "1"}) << true << true;
        QTest::newRow("S with A 0") << channel("101", "热电偶", "S", {"0", "1", "1", "1"}) << true << true;
        // These are refused before anything is sent: an automatic type or function, unknown
        // functions, types without a probe kind, channel 103, and coefficients that do not parse
        // as finite numbers.
        QTest::newRow("thermistor automatic") << channel("101", "热敏电阻", "自动", {"1"}) << false << false;
        QTest::newRow("platinum, unknown function") << channel("101", "铂电阻", "PT1000", {"0", "0", "0", "0", "100"})
                                                    << false << false;
        QTest::newRow("thermocouple X") << channel("101", "热电偶", "X") << false << false;
        QTest::newRow("type automatic") << channel("101") << false << false;
        QTest::newRow("voltage") << channel("101", "直流电压", "自动") << false << false;
        QTest::newRow("channel 103") << channel("103", "热电偶", "K") << false << false;
        QTest::newRow("R0 not a number") << channel("101", "铂电阻", "PT100", {"0", "0", "0", "0", "1OO"}) << false << false;
        QTest::newRow("C not a number") << channel("101", "铂电阻", "CVD", {"1", "1", "abc", "0", "100"}) << false << false;
        QTest::newRow("A infinite") << channel("101", "热敏电阻", "R(T)", {"inf", "1", "1", "1"}) << false << false;
    }
    void writePlans()
    {
        QFETCH(ChannelRecord, record);
        QFETCH(bool, planned);
        QFETCH(bool, nothingToWrite);
        SocketMemory::WritePlan plan;
        QString problem;
        QCOMPARE(SocketMemory::planWrite(record, plan, problem), planned);
        // problem is filled exactly when planning fails.
        QCOMPARE(problem.isEmpty(), planned);
        if (planned)
            QCOMPARE(plan.nothingToWrite, nothingToWrite);
    }

    // The answer is copied only when it is a whole memory image of the socket.
    void writeNeedsTheSocketsImage()
    {
        SocketMemory::WritePlan plan;
        QString problem;
        QVERIFY(SocketMemory::planWrite(channel("101", "热电偶", "K"), plan, problem));
        QByteArray frame;
        // The current image must be a whole read answer for the planned socket. Kept bytes one
        // short, socket 2's answer, or a write confirmation are each refused.
        QVERIFY(SocketMemory::writeFrame(plan, answer(1, 3, 1, kKept), frame, problem));
        QVERIFY(!SocketMemory::writeFrame(plan, answer(1, 3, 1, kKept.left(7)), frame, problem));
        QVERIFY(!SocketMemory::writeFrame(plan, answer(2, 3, 1, kKept), frame, problem));
        QVERIFY(!SocketMemory::writeFrame(plan, SocketMemory::frame(hex("090100")), frame, problem));

        // A write is confirmed only by the body 09, the planned socket, and 00, with nothing after
        // it.
        QVERIFY(SocketMemory::writeConfirmed(SocketMemory::frame(hex("090100")), 1));
        QVERIFY(!SocketMemory::writeConfirmed(SocketMemory::frame(hex("090200")), 1));
        QVERIFY(!SocketMemory::writeConfirmed(SocketMemory::frame(hex("0b0100")), 1));
        QVERIFY(!SocketMemory::writeConfirmed(SocketMemory::frame(hex("09010000")), 1)); // 12 hex digits
    }

    // --- record files ----------------------------------------------------------------------

    void recordHeader_data()
    {
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line3");
        QTest::addColumn<bool>("matches");
        // The first line must carry M420 in capitals. The third line must have exactly three comma
        // fields, with 时间 first.
        QTest::newRow("M420") << "M420 记录" << "时间,通道1,通道2" << true;
        QTest::newRow("first line") << "m420" << "时间,通道1,通道2" << false;
        QTest::newRow("four fields") << "M420" << "时间,通道1,通道2,通道3" << false;
        QTest::newRow("two fields") << "M420" << "时间,通道1" << false;
        QTest::newRow("not 时间") << "M420" << "Time,CH1,CH2" << false;
    }
    void recordHeader()
    {
        QFETCH(QString, line1);
        QFETCH(QString, line3);
        QFETCH(bool, matches);
        QCOMPARE(M420Import::headerMatches(line1, line3), matches);
    }

    void recordColumns()
    {
        QList<int> columns;
        // 101 maps to column 1 and 102 to column 2, in the order they appear in the table.
        QVERIFY(M420Import::columnsFor({channel("101"), channel("102")}, columns));
        QCOMPARE(columns, (QList<int>{1, 2}));
        QVERIFY(M420Import::columnsFor({channel("102")}, columns));
        QCOMPARE(M420Import::rowValues({"2024-05-06 10:00:00", "20.5", "30.5"}, columns), QStringList{"30.5"});
        // Unlike measurableTable, columnsFor accepts 102 before 101 and returns the values in
        // table order.
        QVERIFY(M420Import::columnsFor({channel("102"), channel("101")}, columns));
        QCOMPARE(M420Import::rowValues({"2024-05-06 10:00:00", "20.5", "30.5"}, columns), (QStringList{"30.5", "20.5"}));
        // Repeats, channel 103, an empty table, or more than two channels fail.
        QVERIFY(!M420Import::columnsFor({channel("101"), channel("101")}, columns));
        QVERIFY(!M420Import::columnsFor({channel("101"), channel("103")}, columns));
        QVERIFY(!M420Import::columnsFor({}, columns));
        QVERIFY(!M420Import::columnsFor({channel("101"), channel("102"), channel("101")}, columns));
    }
};

DAQ_TEST_CLASS(TstM420Protocol)
#include "tst_m420protocol.moc"
