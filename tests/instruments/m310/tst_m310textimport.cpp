/*
 * Tests the reading of M310-family text record files, first through the free functions of
 * M310TextImport and then through the drivers that createCollection builds. The File helper
 * follows the link's order: it detects the encoding on an in-memory buffer, decodes the header
 * line and matches it against the wanted channel numbers, then calls readRecord repeatedly on the
 * same buffer, so each read resumes where the last one stopped. Data lines get their XOR check
 * from checked(), and sample times come from at(), which pins every clock time to one fixed day.
 * The driver tests write a real file and run open, read, close and reopen in turn.
 */
#include "testregistry.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "instruments/m310/m310textimport.h"
#include "channelrecords.h"

#include <QBuffer>
#include <QFile>
#include <QTest>
#include <QTextCodec>
#include <memory>

namespace I = M310TextImport;
// QTest data columns and QFETCH need the Reader and Match enums registered as metatypes.
Q_DECLARE_METATYPE(I::Reader)
Q_DECLARE_METATYPE(I::Match)

namespace {

// A data line of an M310-VS file: its check digits and line end appended.
QByteArray checked(const QByteArray &text)
{
    // The check is the XOR of every byte, starting from zero, so a text with no bytes gets the
    // check "00".
    quint8 x = 0;
    for (char c : text)
        x ^= quint8(c);
    // The check is written as two lowercase hex digits with a leading zero kept; for example
    // "\x08\x02" gives 0x0a, written "0a".
    return text + QByteArray::number(x, 16).rightJustified(2, '0') + "\n";
}

// Tests give only the clock part with milliseconds, and the day is always the same one.
QDateTime at(const QString &time)
{
    return QDateTime::fromString(QStringLiteral("2024-05-01 ") + time, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

QList<ChannelRecord> wanted(const QStringList &numbers)
{
    // Each number gives one row, and every row has the same type texts, so the rows differ only in
    // their channel numbers.
    QList<ChannelRecord> rows;
    for (const QString &n : numbers)
        rows << TestRecords::channel(n, QStringLiteral("热电偶"), QStringLiteral("K"));
    return rows;
}

// Columns Ch1 to Ch3 stand for channel numbers "101" to "103", which are the numbers the tests ask
// for.
const QByteArray kHeader = "Record,Time,Ch1(\xE2\x84\x83),Ch2(\xE2\x84\x83),Ch3(\xE2\x84\x83)\n"; // "℃" in UTF-8

// One reader over a file held in memory, as the link runs it.
struct File {
    // The buffer holds the bytes and stays open for the life of File; each read advances its
    // position.
    QBuffer buffer;
    I::Encoding encoding = I::Encoding::Utf8;
    I::Columns columns;
    bool matched = false;

    File(const QByteArray &bytes, const QStringList &channels)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The encoding is found before the header line is read, so the header itself is decoded
        // with it. Afterwards, matched and columns hold the outcome of matchHeader for the given
        // numbers.
        encoding = RecordBytes::detectEncoding(buffer);
        matched = I::matchHeader(RecordBytes::decodeLine(buffer.readLine(), encoding), channels, columns);
    }
    // Each read uses the columns found at construction and asks for the given clock time. On
    // success, values gets one text per wanted channel.
    bool read(I::Reader reader, const QString &time, QStringList &values)
    {
        return I::readRecord(buffer, encoding, reader, columns, at(time), values);
    }
};

} // namespace

// The record files of the text dialect without a driver: header, time windows,
// the line check and damaged lines.
class TstM310TextImport : public QObject
{
    Q_OBJECT

private slots:
    void header_data()
    {
        // In flags, each header field has one entry, which is true where that field feeds a wanted
        // channel.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<bool>>("flags");
        // Each wanted channel gets the index of its field, or -1 when the header has no column for
        // it.
        QTest::addColumn<QList<int>>("fields"); // per wanted channel, in table order
        const QString three = QStringLiteral("Record,Time,Ch1(℃),Ch2(℃),Ch3(℃)");
        // Ch1 is field 2 and Ch3 is field 4, so channels 101 and 103 give the fields {2, 4}, with
        // flags set at 2 and 4.
        QTest::newRow("two of three") << three << QStringList{"101", "103"} << true
                                      << QList<bool>{false, false, true, false, true} << QList<int>{2, 4};
        // Channel 104 has no column, so the match fails, yet the found channel 101 is still
        // flagged and placed at field 2.
        QTest::newRow("missing channel") << three << QStringList{"101", "104"} << false
                                         << QList<bool>{false, false, true, false, false} << QList<int>{2, -1};
        // In these failing rows, the first two titles or the field count do not fit, so the rows
        // expect no flags and no fields at all.
        QTest::newRow("lower-case record") << QStringLiteral("record,Time,Ch1") << QStringList{"101"} << false
                                           << QList<bool>{} << QList<int>{};
        QTest::newRow("no time") << QStringLiteral("Record,Date,Ch1") << QStringList{"101"} << false << QList<bool>{}
                                 << QList<int>{};
        QTest::newRow("two fields") << QStringLiteral("Record,Time") << QStringList{} << false << QList<bool>{}
                                    << QList<int>{};
        QTest::newRow("titles that only begin so") << QStringLiteral("Record No,Time Stamp,Ch12") << QStringList{"112"}
                                                   << true << QList<bool>{false, false, true} << QList<int>{2};
        // Every field has a flag, so a data field k is read with flag k.
        QTest::newRow("other column between") << QStringLiteral("Record,Time,Alarm,Ch2") << QStringList{"102"} << true
                                              << QList<bool>{false, false, false, true} << QList<int>{3};
        QTest::newRow("title without a number") << QStringLiteral("Record,Time,ChX,Ch2") << QStringList{"102"}
                                                << true << QList<bool>{false, false, false, true} << QList<int>{3};
        // Values follow the table, whatever the order of the file's columns.
        QTest::newRow("columns in another order") << QStringLiteral("Record,Time,Ch3,Ch1") << QStringList{"101", "103"}
                                                  << true << QList<bool>{false, false, true, true} << QList<int>{3, 2};
        // Both titles name channel 1 and both are flagged; 101 takes the first of them, field 2,
        // and 102, which has no column, gets -1.
        QTest::newRow("two columns for a channel")
            << QStringLiteral("Record,Time,Ch1,Ch1(℃)") << QStringList{"101", "102"} << false
            << QList<bool>{false, false, true, true} << QList<int>{2, -1};
        // Asking for 101 twice puts both entries at field 2, and the match is still refused.
        QTest::newRow("a channel wanted twice") << three << QStringList{"101", "101"} << false
                                                << QList<bool>{false, false, true, false, false} << QList<int>{2, 2};
        // A channel number is an int with 100 added, so "Ch2147483547" is the
        // highest: beyond, the header is malformed and refused, never
        // overflowing.
        QTest::newRow("highest channel number") << QStringLiteral("Record,Time,Ch2147483547(C),Ch1") << QStringList{"101"}
                                                << true << QList<bool>{false, false, false, true} << QList<int>{3};
        // 2147483547 plus 100 is 2147483647, the largest int, so one more than that is refused.
        QTest::newRow("number beyond an int") << QStringLiteral("Record,Time,Ch2147483548(C),Ch1") << QStringList{"101"}
                                              << false << QList<bool>{} << QList<int>{};
        QTest::newRow("number beyond 64 bits")
            << QStringLiteral("Record,Time,Ch9223372036854775800(C),Ch1") << QStringList{"101"} << false
            << QList<bool>{} << QList<int>{};
        QTest::newRow("number of 30 digits") << QStringLiteral("Record,Time,Ch1,Ch123456789012345678901234567890")
                                             << QStringList{"101"} << false << QList<bool>{} << QList<int>{};
        // A minus sign before the number is refused.
        QTest::newRow("negative number") << QStringLiteral("Record,Time,Ch-5(C),Ch1") << QStringList{"101"} << false
                                         << QList<bool>{} << QList<int>{};
        // Spaces around the number and a plus sign are read as ever.
        QTest::newRow("spaces and a sign") << QStringLiteral("Record,Time,Ch +3 (C)") << QStringList{"103"} << true
                                           << QList<bool>{false, false, true} << QList<int>{2};
    }
    void header()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, channels);
        QFETCH(bool, ok);
        QFETCH(QList<bool>, flags);
        QFETCH(QList<int>, fields);
        I::Columns columns;
        // The rows also define columns for refused headers, so both the result and the filled
        // columns are compared.
        QCOMPARE(I::matchHeader(header, channels, columns), ok);
        QCOMPARE(columns.flags, flags);
        QCOMPARE(columns.forTable, fields);
    }

    void timeWindows_data()
    {
        QTest::addColumn<I::Reader>("reader");
        QTest::addColumn<QString>("line");
        QTest::addColumn<I::Match>("match");
        // Asked for 10:00:05.000.
        const auto S = I::Reader::Shared, V = I::Reader::Vs, H = I::Reader::Ht;
        // All windows are measured from the asked 10:00:05.000. Shared and VS use a line up to 999
        // ms early and skip one that is 1000 ms early. Shared accepts lines up to 1000.999 s late
        // (10:16:45.999) and VS up to 100.999 s late (10:01:45.999); anything later is TooLate. HT
        // uses only a line that is on time or 1 s late.
        QTest::newRow("shared 999 ms early") << S << "10:00:04.001" << I::Match::Use;
        QTest::newRow("shared 1000 ms early") << S << "10:00:04.000" << I::Match::Skip;
        QTest::newRow("shared 1000.999 s late") << S << "10:16:45.999" << I::Match::Use;
        QTest::newRow("shared 1001 s late") << S << "10:16:46.000" << I::Match::TooLate;
        QTest::newRow("VS 999 ms early") << V << "10:00:04.001" << I::Match::Use;
        QTest::newRow("VS 1000 ms early") << V << "10:00:04.000" << I::Match::Skip;
        QTest::newRow("VS 100.999 s late") << V << "10:01:45.999" << I::Match::Use;
        QTest::newRow("VS 101 s late") << V << "10:01:46.000" << I::Match::TooLate;
        QTest::newRow("HT 1 s early") << H << "10:00:04.000" << I::Match::Skip;
        QTest::newRow("HT on time") << H << "10:00:05.000" << I::Match::Use;
        QTest::newRow("HT 1 s late") << H << "10:00:06.000" << I::Match::Use;
        QTest::newRow("HT 2 s late") << H << "10:00:07.000" << I::Match::TooLate;
    }
    void timeWindows()
    {
        QFETCH(I::Reader, reader);
        QFETCH(QString, line);
        QFETCH(I::Match, match);
        // The asked time is compared with the line's time, and the result depends only on the
        // reader and the difference between the two.
        QCOMPARE(I::match(reader, at("10:00:05.000"), at(line)), match);
    }

    void signJudge_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("ok");
        const QByteArray data = "1,2024-05-01 10:00:00.000,20.1,20.2,";
        // Bytes whose exclusive-or is 10: the check is "0a", with its leading zero.
        QTest::newRow("0a") << QByteArray("\x08\x02") + "0a\n" << true;
        QTest::newRow("0A") << QByteArray("\x08\x02") + "0A\n" << false;
        QTest::newRow("data line") << checked(data) << true;
        // The check was computed over the text before the line end, so neither CR LF nor a missing
        // line end is part of the check.
        QTest::newRow("CR LF") << checked(data).replace("\n", "\r\n") << true;
        QTest::newRow("last line without a line end") << checked(data).chopped(1) << true;
        QTest::newRow("damaged value") << checked(data).replace("20.1", "20.7") << false;
        // No data bytes XOR to 0, so "00" alone passes; a single "0" is shorter than the two check
        // digits.
        QTest::newRow("check alone") << QByteArray("00\n") << true;
        QTest::newRow("one byte") << QByteArray("0\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void signJudge()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, ok);
        QCOMPARE(I::SignJudge(line), ok);
    }

    // The shared reader: early lines are passed over, each read goes on from
    // the last, the values are the field texts without the line end.
    void sharedReader()
    {
        // Three data lines one second apart, the last one without a line end; channels 101 and 103
        // take fields 2 and 4.
        File f(kHeader + "1,2024-05-01 10:00:00.000,20.1,20.2,20.3\n"
                         "2,2024-05-01 10:00:01.000,OVER,21.2,\n"
                         "3,2024-05-01 10:00:02.000,22.1,22.2,22.3",
               {"101", "103"});
        QVERIFY(f.matched);
        QStringList values;
        QVERIFY(f.read(I::Reader::Shared, "10:00:00.000", values));
        QCOMPARE(values, (QStringList{"20.1", "20.3"}));
        // A text that is no number and an empty field are handed on as they stand.
        QVERIFY(f.read(I::Reader::Shared, "10:00:01.000", values));
        QCOMPARE(values, (QStringList{"OVER", ""}));
        // The last line of the file has no line end.
        QVERIFY(f.read(I::Reader::Shared, "10:00:02.000", values));
        QCOMPARE(values, (QStringList{"22.1", "22.3"}));
        // After the last line nothing is left for 10:00:03, so the read fails, logs this message
        // and leaves values empty.
        QTest::ignoreMessage(QtDebugMsg, "未查到指定时间！");
        QVERIFY(!f.read(I::Reader::Shared, "10:00:03.000", values));
        QVERIFY(values.isEmpty());
    }

    void damagedLines_data()
    {
        QTest::addColumn<I::Reader>("reader");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("logged");
        const auto S = I::Reader::Shared, V = I::Reader::Vs, H = I::Reader::Ht;
        // Each row puts its damaged line first, meant for 10:00:01, followed by a good line at
        // 10:00:02 in the reader's own format.
        QTest::newRow("shared, too few fields") << S << QByteArray("2,2024-05-01 10:00:01.000,21.1,21.2\n")
                                                << "通道数量失败！";
        QTest::newRow("shared, bad time") << S << QByteArray("2,2024-05-01 10:00:01,21.1,21.2,21.3\n")
                                          << "时间格式错误！";
        // 10:20:00 is 1199 s after the asked 10:00:01, which is beyond the shared window of
        // 1000.999 s.
        QTest::newRow("shared, too late") << S << QByteArray("2,2024-05-01 10:20:00.000,21.1,21.2,21.3\n")
                                          << "未识别到对应的时间：2024-05-01 10:20:00.000";
        QTest::newRow("VS, too few fields") << V << checked("2,2024-05-01 10:00:01.000,21.1,") << "通道数量失败！";
        // The check is computed before "21.2" is changed, so the line fails only on its check
        // digits.
        QTest::newRow("VS, check") << V << checked("2,2024-05-01 10:00:01.000,21.1,21.2,21.3,").replace("21.2", "21.3")
                                   << "SignJudge失败！";
        QTest::newRow("HT, too few fields") << H << QByteArray("2,2024-05-01 10:00:01,21.1\n") << "通道数量异常！";
        // HT times carry seconds and no milliseconds, so a time that stops at minutes is refused.
        QTest::newRow("HT, bad time") << H << QByteArray("2,2024-05-01 10:00,21.1,21.2,21.3\n")
                                      << "时间格式错误：2024-05-01 10:00";
        // A "Max" line in place of a record number ends the HT data.
        QTest::newRow("HT, end of the data") << H << QByteArray("Max,,25.3,25.1,25.2\n") << "数据提前结束：Max";
    }
    // A damaged line ends the read with false and its reason in the log; the
    // line is used up, the next read goes on after it.
    void damagedLines()
    {
        QFETCH(I::Reader, reader);
        QFETCH(QByteArray, line);
        QFETCH(QString, logged);
        // HT lines have times without milliseconds and no trailing comma. VS lines have a trailing
        // comma before their check, and shared lines are like VS lines without the check.
        const bool ht = reader == I::Reader::Ht;
        const bool vs = reader == I::Reader::Vs;
        const QByteArray good = ht ? "3,2024-05-01 10:00:02,22.1,22.2,22.3" : "3,2024-05-01 10:00:02.000,22.1,22.2,22.3,";
        File f(kHeader + line + (vs ? checked(good) : good + "\n"), {"101", "102", "103"});
        QVERIFY(f.matched);
        // The list is filled beforehand so that the test proves a failed read empties it.
        QStringList values{"stale"};
        QTest::ignoreMessage(QtDebugMsg, qPrintable(logged));
        QVERIFY(!f.read(reader, "10:00:01.000", values));
        QVERIFY(values.isEmpty());
        QVERIFY(f.read(reader, "10:00:02.000", values));
        QCOMPARE(values, (QStringList{"22.1", "22.2", "22.3"}));
    }

    // The M310-VS reader checks every data line and takes the check digits off
    // the values; the header carries no check.
    void vsValues()
    {
        // The first line ends with a comma before its check; the second has no comma and no line
        // end. Both must yield only the Ch3 value, so the check digits never leak into the last
        // field.
        File f(kHeader + checked("1,2024-05-01 10:00:00.000,20.1,20.2,20.3,")
                   + checked("2,2024-05-01 10:00:01.000,21.1,21.2,21.3").chopped(1),
               {"103"});
        QStringList values;
        QVERIFY(f.read(I::Reader::Vs, "10:00:00.000", values));
        QCOMPARE(values, QStringList{"20.3"});
        QVERIFY(f.read(I::Reader::Vs, "10:00:01.000", values));
        QCOMPARE(values, QStringList{"21.3"});
    }

    // Files written on Windows: GB18030, or UTF-8 with a byte-order mark.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The same text in three encodings must give an identical non-ASCII value and an identical
        // header match.
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QString text = QStringLiteral("Record,Time,Ch1(℃),Ch2(℃)\n1,2024-05-01 10:00:00.000,断线,20.2\n");
        QTest::newRow("GB18030") << gb->fromUnicode(text);
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("UTF-8") << text.toUtf8();
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        File f(bytes, {"101", "102"});
        QVERIFY(f.matched);
        QStringList values;
        QVERIFY(f.read(I::Reader::Shared, "10:00:00.000", values));
        QCOMPARE(values, (QStringList{QStringLiteral("断线"), "20.2"}));
    }
};

// Record files through the drivers the factory builds, as the import run uses
// them: open with the table, read sample times in rising order, close.
class TstM310TextImportDrivers : public QObject
{
    Q_OBJECT

    static QString write(const QByteArray &bytes)
    {
        // The file name never changes and sits in the working directory, so each call overwrites
        // the file from the last call. An empty string means the file could not be opened or was
        // written short.
        QFile f(QStringLiteral("record.csv"));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

private slots:
    void models_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("times"); // asked for in turn
        QTest::addColumn<QList<QStringList>>("values");
        // The header and every line in these files end with CR LF.
        const QByteArray header = "Record,Time,Ch1(C),Ch2(C)\r\n";
        const QByteArray shared = header + "1,2024-05-01 10:00:00.000,20.1,20.2\r\n"
                                           "2,2024-05-01 10:00:01.000,21.1,21.2\r\n"
                                           "3,2024-05-01 10:00:02.000,22.1,22.2\r\n";
        const QStringList times{"10:00:00.000", "10:00:02.000"};
        const QList<QStringList> values{{"20.1", "20.2"}, {"22.1", "22.2"}};
        for (const char *model : {"M310-NTC-V2", "M310-RTD-V2", "M450"})
            QTest::newRow(model) << model << shared << times << values;
        // The HT file has times without milliseconds and ends with a Max line.
        QTest::newRow("M310-HT") << "M310-HT"
                                 << header + "1,2024-05-01 10:00:00,20.1,20.2\r\n2,2024-05-01 10:00:01,21.1,21.2\r\n"
                                             "3,2024-05-01 10:00:02,22.1,22.2\r\nMax,,22.1,22.2\r\n"
                                 << times << values;
        // The VS lines have a trailing comma before their check.
        QTest::newRow("M310-VS") << "M310-VS"
                                 << header + checked("1,2024-05-01 10:00:00.000,20.1,20.2,")
                                        + checked("2,2024-05-01 10:00:01.000,21.1,21.2,")
                                        + checked("3,2024-05-01 10:00:02.000,22.1,22.2,")
                                 << times << values;
    }
    void models()
    {
        QFETCH(QString, model);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, times);
        QFETCH(QList<QStringList>, values);
        std::unique_ptr<Collection> d(createCollection(model));
        QVERIFY(d);
        const QString path = write(file);
        QVERIFY(!path.isEmpty());
        const QList<ChannelRecord> table = wanted({"101", "102"});
        QVERIFY(d->openImportFile(path, table));
        QStringList got;
        for (int i = 0; i < times.size(); ++i) {
            QVERIFY(d->readImportRecord(at(times.at(i)), got));
            QCOMPARE(got, values.at(i));
        }
        // Once the file is closed, no record can be read from it.
        QVERIFY(d->closeImportFile());
        QVERIFY(!d->readImportRecord(at(times.first()), got));
        // Opening again starts from the top; a table the file lacks is refused.
        QVERIFY(d->openImportFile(path, table));
        QVERIFY(d->readImportRecord(at(times.first()), got));
        QCOMPARE(got, values.first());
        // The file has no column for channel 103, so the open fails, and after that the driver
        // reads nothing.
        QVERIFY(!d->openImportFile(path, wanted({"101", "103"})));
        QVERIFY(!d->readImportRecord(at(times.first()), got));
        QVERIFY(!d->openImportFile(QStringLiteral("no such file.csv"), table));
        // write(QByteArray()) empties record.csv, and an empty file is refused.
        QVERIFY(!d->openImportFile(write(QByteArray()), table));
        // Close still returns true after the failed opens.
        QVERIFY(d->closeImportFile());
    }

    // The "Max" line of an M310-HT file ends its data: a data line behind it
    // is no record, however good, until the file is opened again.
    void nothingAfterTheEndOfTheData()
    {
        std::unique_ptr<Collection> d(createCollection("M310-HT"));
        QVERIFY(d);
        // The Max line comes after the first record, ahead of two good records.
        const QString path = write("Record,Time,Ch1(C)\r\n1,2024-05-01 10:00:00,20.1\r\nMax,,20.1\r\n"
                                   "2,2024-05-01 10:00:01,21.1\r\n3,2024-05-01 10:00:02,22.1\r\n");
        const QList<ChannelRecord> table = wanted({"101"});
        QVERIFY(d->openImportFile(path, table));
        QStringList got;
        QVERIFY(d->readImportRecord(at("10:00:00.000"), got));
        QTest::ignoreMessage(QtDebugMsg, "数据提前结束：Max");
        // The first read after Max fails with the logged message. The later reads fail too, even
        // for times that appear later in the file.
        QVERIFY(!d->readImportRecord(at("10:00:01.000"), got));
        QVERIFY(!d->readImportRecord(at("10:00:01.000"), got));
        QVERIFY(!d->readImportRecord(at("10:00:02.000"), got));
        // The failure is not counted as an over-long line.
        QVERIFY(!d->importLineTooLong());
        // Opening the file again leaves the end of the data behind and reads from the top.
        QVERIFY(d->openImportFile(path, table));
        QVERIFY(d->readImportRecord(at("10:00:00.000"), got));
        QCOMPARE(got, QStringList{"20.1"});
    }
};

// Both Q_OBJECT classes are defined in this source file and handed to DAQ_TEST_CLASS, so the moc
// output has to be included below them.
DAQ_TEST_CLASS(TstM310TextImport)
DAQ_TEST_CLASS(TstM310TextImportDrivers)
#include "tst_m310textimport.moc"
