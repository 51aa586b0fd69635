/*
 * Tests the M320 record-file import: RecordFile opens and decodes the CSV, M320Import matches its
 * header to a channel table, and readAlignedRow with a RecordAlignment picks one row per planned
 * time. The Import helper chains these as the driver does. open reads one header line, matches it
 * into Columns and then starts the alignment. Each read passes a planned time and a completeness
 * check built from those columns, then turns the row's fields into values. The cases cover header
 * matching, value scaling, alignment, bad times, empty or missing files and encodings.
 */
#include "testregistry.h"

#include "instruments/m320/m320import.h"
#include "instruments/m320/recordfile.h"
#include "m320records.h"

#include <QFile>
#include <QTest>
#include <QTextCodec>

using namespace M320Test;

namespace {

// Every channel gets the same type, range and wiring strings. units.value(i, "V") falls back to
// "V" past the end of units, so table({"101"}) alone gives a volt channel.
QList<ChannelRecord> table(const QStringList &numbers, const QStringList &units = {})
{
    QList<ChannelRecord> out;
    for (int i = 0; i < numbers.size(); ++i)
        out << channel(numbers.at(i), "直流电压", "自动", "二线制", units.value(i, QStringLiteral("V")));
    return out;
}

// A failing QVERIFY here returns only from this helper. Truncate matters because several tests
// rewrite "rec.csv". The file is flushed and closed when f leaves scope, before the test opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Requests carry only a time on a fixed day, e.g. at("10:00:00") gives 2024-05-06 10:00:00,
// matching the rows' date. A string that does not parse gives an invalid QDateTime.
QDateTime at(const QString &time)
{
    return QDateTime::fromString("2024-05-06 " + time, "yyyy-MM-dd hh:mm:ss");
}

// An M320 import as the driver runs it: header, then one aligned row per request.
struct Import {
    RecordFile file;
    RecordAlignment alignment;
    M320Import::Columns columns;

    bool open(const QString &path, const QList<ChannelRecord> &channels)
    {
        QString header;
        // The header line must be read before it can be matched. Short-circuiting leaves the
        // alignment unstarted when the file, the line or the match fails.
        if (!file.open(path) || !file.readLine(header) || !M320Import::matchHeader(header, channels, columns))
            return false;
        alignment.start();
        return true;
    }
    bool read(const QString &time, QStringList &values)
    {
        QStringList fields;
        // The columns are copied into the lambda so the predicate does not reach back into this
        // struct while readAlignedRow runs.
        const M320Import::Columns c = columns;
        if (!readAlignedRow(file, alignment, at(time),
                            [c](const QStringList &f) { return M320Import::rowComplete(f, c); }, fields))
            return false;
        // Values are converted only from a row that was accepted; on failure the caller's list
        // keeps its old contents.
        values = M320Import::rowValues(fields, columns);
        return true;
    }
};

} // namespace

class TstRecordFile : public QObject
{
    Q_OBJECT

private slots:
    void header_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("channels");
        // For each table channel, in table order, the index of its field in the header.
        QTest::addColumn<QList<int>>("fields"); // empty: no match

        QTest::newRow("both named") << "Time,CH01(V),CH02(V)" << QStringList{"101", "102"} << QList<int>{1, 2};
        QTest::newRow("one missing") << "Time,CH01(V),CH02(V)" << QStringList{"101", "103"} << QList<int>{};
        // Channel 101 is CH01 at field 3, 103 is CH03 at field 2, and 105 is CH05 at field 1,
        // giving {3, 2, 1}.
        QTest::newRow("table order, not file order")
            << "Time,CH05(V),CH03(V),CH01(V)" << QStringList{"101", "103", "105"} << QList<int>{3, 2, 1};
        QTest::newRow("other channels in between")
            << "Time,CH01,CH07,CH26" << QStringList{"101", "126"} << QList<int>{1, 3};
        QTest::newRow("short field ends the header")
            << "Time,CH01,CH,CH02" << QStringList{"101", "102"} << QList<int>{};
        QTest::newRow("a channel named twice")
            << "Time,CH01,CH01" << QStringList{"101", "102"} << QList<int>{};
        QTest::newRow("a taken channel named twice")
            << "Time,CH01,CH02,CH01" << QStringList{"101", "102"} << QList<int>{};
        QTest::newRow("fewer fields than channels")
            << "Time,CH01" << QStringList{"101", "102"} << QList<int>{};
        QTest::newRow("not Time") << "time,CH01" << QStringList{"101"} << QList<int>{};
        QTest::newRow("Time with more") << "Time(s),CH01" << QStringList{"101"} << QList<int>{1};
    }
    void header()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, channels);
        QFETCH(QList<int>, fields);
        M320Import::Columns columns;
        // forTable is compared even when the match fails, so a failed match must leave it empty.
        QCOMPARE(M320Import::matchHeader(header, table(channels), columns), !fields.isEmpty());
        QCOMPARE(columns.forTable, fields);
    }

    // Values are scaled by the channel's unit and written with six significant
    // digits; what is no number is handed on as it stands.
    void values()
    {
        M320Import::Columns columns;
        QVERIFY(M320Import::matchHeader("Time,CH01,CH02,CH03,CH04,CH05",
                                        table({"101", "102", "103", "104", "105"}, {"mV", "MΩ", "℃", "℃", "kΩ"}),
                                        columns));
        // The trailing comma gives six fields, the last empty. 0.0125 in mV becomes 12.5, 2.5e6 in
        // MΩ becomes 2.5, and 21.456789 is cut to six digits as 21.4568.
        const QStringList fields = QString("2024-05-06 10:00:00,0.0125,2.5e6,21.456789,OVER,").split(',');
        QVERIFY(M320Import::rowComplete(fields, columns));
        QCOMPARE(M320Import::rowValues(fields, columns), (QStringList{"12.5", "2.5", "21.4568", "OVER", ""}));
        // mid(0, 5) drops the CH05 field, so the row is no longer complete.
        QVERIFY(!M320Import::rowComplete(fields.mid(0, 5), columns));
    }

    // The first request takes the first row within a second of it; every later
    // request takes the next row, whatever its time.
    void alignment()
    {
        // For 10:00:00, the 09:59:57 row is three seconds early and skipped, and 09:59:59 lies
        // within a second, so it is taken. The 10:00:01 request then takes 10:00:05 regardless of
        // its time. The 10:00:06 line lacks CH02, and after 10:00:07 the file ends.
        writeFile("rec.csv", "Time,CH01(V),CH02(V)\r\n"
                             "2024-05-06 09:59:57,1,2\r\n"
                             "2024-05-06 09:59:59,3,4\r\n"
                             "2024-05-06 10:00:05,5,6\r\n"
                             "2024-05-06 10:00:06,7\r\n"
                             "2024-05-06 10:00:07,9,10\r\n");
        Import im;
        QVERIFY(im.open("rec.csv", table({"101", "102"})));
        QStringList values;
        QVERIFY(im.read("10:00:00", values));
        QCOMPARE(values, (QStringList{"3", "4"}));
        QVERIFY(im.read("10:00:01", values));
        QCOMPARE(values, (QStringList{"5", "6"}));
        // A line with too few fields fails its request; the next one goes on after it.
        QVERIFY(!im.read("10:00:02", values));
        QVERIFY(im.read("10:00:03", values));
        QCOMPARE(values, (QStringList{"9", "10"}));
        QVERIFY(!im.read("10:00:04", values));
    }

    // While no row matched yet, a failed request leaves the next one looking
    // for its own planned time.
    void searchFollowsThePlannedTimes()
    {
        // Two lines before the data rows hold a time but no channel field. The 10:00:19 row is
        // within a second of the third request, 10:00:20.
        writeFile("rec.csv", "Time,CH01\n"
                             "2024-05-06 09:59:00\n"
                             "2024-05-06 09:59:30\n"
                             "2024-05-06 10:00:19,1\n"
                             "2024-05-06 10:00:30,2\n");
        Import im;
        QVERIFY(im.open("rec.csv", table({"101"})));
        QStringList values;
        QVERIFY(!im.read("10:00:00", values)); // a short line
        QVERIFY(!im.read("10:00:10", values)); // another
        QVERIFY(im.read("10:00:20", values));
        QCOMPARE(values, QStringList{"1"});
        // Once a row has matched, the alignment stops searching, and later requests take rows in
        // turn.
        QCOMPARE(im.alignment.searching(), false);
    }

    void badTimeFailsTheRequest()
    {
        // Hour 25 does not parse, so the first request fails. A second request for the same time
        // then takes the next row.
        writeFile("rec.csv", "Time,CH01\n2024-05-06 25:00:00,1\n2024-05-06 10:00:00,2\n");
        Import im;
        QVERIFY(im.open("rec.csv", table({"101"})));
        QStringList values;
        QVERIFY(!im.read("10:00:00", values));
        QVERIFY(im.read("10:00:00", values));
        QCOMPARE(values, QStringList{"2"});
    }

    void emptyOrMissingFile()
    {
        writeFile("empty.csv", "");
        RecordFile file;
        // An empty file fails to open just like a missing one. Afterwards the file reports atEnd
        // and gives no line.
        QVERIFY(!file.open("empty.csv"));
        QVERIFY(!file.open("missing.csv"));
        QVERIFY(file.atEnd());
        QString line;
        QVERIFY(!file.readLine(line));
    }

    // Files from Chinese Windows come in GB18030; UTF-8 is recognised with or
    // without its byte-order mark.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoding");
        // The header's non-ASCII channel names must decode correctly for the header match and the
        // values to come through.
        const QString text = QStringLiteral("Time,通道01(℃),通道02(℃)\n2024-05-06 10:00:00,1.5,2.5\n");
        QTest::newRow("GB18030") << QTextCodec::codecForName("GB18030")->fromUnicode(text) << QByteArray("GB18030");
        QTest::newRow("UTF-8") << text.toUtf8() << QByteArray("UTF-8");
        // The three bytes are the UTF-8 byte-order mark. The file must still report UTF-8, and the
        // header must still match.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << QByteArray("UTF-8");
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoding);
        writeFile("rec.csv", bytes);
        Import im;
        QVERIFY(im.open("rec.csv", table({"101", "102"}, {"℃", "℃"})));
        QCOMPARE(im.file.encoding(), encoding);
        QStringList values;
        QVERIFY(im.read("10:00:00", values));
        QCOMPARE(values, (QStringList{"1.5", "2.5"}));
    }
};

DAQ_TEST_CLASS(TstRecordFile)
#include "tst_recordfile.moc"
