/*
 * Tests the register family's record-file import with no driver. matchHeader maps a header line to
 * the wanted table channels. readRecord then takes the record for each requested time from a
 * buffer, and valueText formats single fields. Files are built in memory from a CH01(℃)… header
 * and data lines whose channel k holds base + k, so every expected value follows from a line's
 * time. matchHeader has to read the header line first, because readRecord picks values through the
 * Columns it fills.
 */
#include "testregistry.h"

#include "instruments/m310/m310regimport.h"

#include <QBuffer>
#include <QTest>

using namespace M310RegImport;

namespace {

// "Time,CH01(℃),...,CH16(℃)"
QString header(int channels = 16, const QString &first = QStringLiteral("Time"))
{
    // The first field defaults to Time, and channel numbers are zero-padded to two digits, so 9
    // gives CH09(℃).
    QStringList fields{first};
    for (int i = 1; i <= channels; ++i)
        fields << QStringLiteral("CH%1(℃)").arg(i, 2, 10, QLatin1Char('0'));
    return fields.join(QLatin1Char(','));
}

const QDateTime kT0(QDate(2024, 5, 6), QTime(12, 0, 0));

// A data line at t0 + seconds whose channel k holds base + k.
QByteArray record(int seconds, double base = 20.0, int channels = 16)
{
    // Fields carry six decimals, so base 20 puts 21.000000 in CH01, which readRecord hands back as
    // 21.
    QStringList fields{kT0.addSecs(seconds).toString("yyyy-MM-dd hh:mm:ss")};
    for (int k = 1; k <= channels; ++k)
        fields << QString::number(base + k, 'f', 6);
    return fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

QList<bool> flags(const char *pattern)
{
    // '1' becomes true and every other character false; an empty pattern gives the empty list that
    // a header refused before any flagging compares against.
    QList<bool> out;
    for (const char *c = pattern; *c; ++c)
        out << (*c == '1');
    return out;
}

} // namespace

// The record files of the register family without a driver: header mapping,
// the time windows and the values.
class TstM310RegImport : public QObject
{
    Q_OBJECT

private slots:
    void headers_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expectedFlags");
        QTest::addColumn<QList<int>>("forTable");
        // flags has one entry per header field with Time at index 0, so CH01 is index 1 and table
        // channel 101 maps to column 1. forTable keeps the table's order, as the next row shows
        // with 116 before 102.
        QTest::newRow("101 and 103 of 16") << header() << QStringList{"101", "103"} << true << "01010000000000000"
                                            << QList<int>{1, 3};
        QTest::newRow("table order") << header() << QStringList{"116", "102"} << true << "00100000000000001"
                                     << QList<int>{16, 2};
        // header(7) has 8 fields and is refused, while header(8) with 9 fields is taken.
        QTest::newRow("8 fields") << header(7) << QStringList{"101"} << false << "" << QList<int>{};
        QTest::newRow("9 fields") << header(8) << QStringList{"108"} << true << "000000001" << QList<int>{8};
        QTest::newRow("time in lower case") << header(16, "time") << QStringList{"101"} << false << ""
                                            << QList<int>{};
        // A wanted channel with no column gets -1 in forTable and fails the match, yet the columns
        // that were found stay flagged.
        QTest::newRow("channel without column") << header(8) << QStringList{"101", "109"} << false << "010000000"
                                                << QList<int>{1, -1};
        // CH01 appears at fields 1 and 9: both get flagged, forTable holds the later column, 9,
        // and the match fails.
        QTest::newRow("channel in two columns") << header(8) + ",CH01(℃)" << QStringList{"101"} << false
                                                << "0100000001" << QList<int>{9};
        // Naming 101 twice in the table fails with no column flagged at all.
        QTest::newRow("channel twice in the table") << header(8) << QStringList{"101", "101"} << false << ""
                                                    << QList<int>{};
        // The bare CH title stops the header: flags end at field 8, CH09 behind it is never seen,
        // and 108 still matches.
        QTest::newRow("short title ends the titles") << header(8) + ",CH,CH09(℃)" << QStringList{"108"} << true
                                                     << "000000001" << QList<int>{8};
        // An empty title stops the header in the same way, so CH09 is hidden and 109 gets -1.
        QTest::newRow("short title hides a channel") << header(8) + ",,CH09(℃)" << QStringList{"109"} << false
                                                     << "000000000" << QList<int>{-1};
    }
    void headers()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, wanted);
        QFETCH(bool, ok);
        QFETCH(QString, expectedFlags);
        QFETCH(QList<int>, forTable);
        Columns columns;
        QCOMPARE(matchHeader(line, wanted, columns), ok);
        QCOMPARE(columns.flags, flags(expectedFlags.toLatin1().constData()));
        if (!forTable.isEmpty())
            QCOMPARE(columns.forTable, forTable);
    }

    // The lines offered to successive requests: d = line time - requested
    // time in whole seconds; -1..1 is used, up to 10 s later or any earlier is
    // passed over (and gone), more than 10 s later ends the call.
    void windows_data()
    {
        QTest::addColumn<QList<int>>("lineSeconds");  // the file's records, seconds after t0
        QTest::addColumn<QList<int>>("requests");     // requested times, seconds after t0
        QTest::addColumn<QList<int>>("answers");      // per request: the record used, -100 for false
        QTest::newRow("on time") << QList<int>{0, 10, 20} << QList<int>{0, 10, 20} << QList<int>{0, 10, 20};
        QTest::newRow("1 s late and early") << QList<int>{1, 9} << QList<int>{0, 10} << QList<int>{1, 9};
        // Request 0 reads the line at 2 s (d = 2), passes over it and consumes it, then uses the
        // line at 0. Request 2 finds no lines left.
        QTest::newRow("2 s late passed over and gone") << QList<int>{2, 0} << QList<int>{0, 2}
                                                       << QList<int>{0, -100};
        QTest::newRow("earlier lines passed over") << QList<int>{-30, -5, -2, 0} << QList<int>{0}
                                                   << QList<int>{0};
        QTest::newRow("10 s late passed over") << QList<int>{10, 0} << QList<int>{0, 10} << QList<int>{0, -100};
        // Request 0 reads the first 11 s line; d = 11 ends the call with false and consumes that
        // line. Request 11 then gets the second line with d = 0.
        QTest::newRow("11 s late ends the call, line gone") << QList<int>{11, 11} << QList<int>{0, 11}
                                                            << QList<int>{-100, 11};
        QTest::newRow("end of file") << QList<int>{0} << QList<int>{0, 10} << QList<int>{0, -100};
    }
    void windows()
    {
        QFETCH(QList<int>, lineSeconds);
        QFETCH(QList<int>, requests);
        QFETCH(QList<int>, answers);
        QByteArray file = header(8).toUtf8() + "\r\n";
        // With base = s, channel 1 holds s + 1, so the value read tells which record was used.
        for (int s : lineSeconds)
            file += record(s, s, 8);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Columns columns;
        QVERIFY(matchHeader(RecordBytes::decodeLine(buffer.readLine(), Encoding::Utf8), {"101"}, columns));
        for (int i = 0; i < requests.size(); ++i) {
            QStringList values;
            const bool ok = readRecord(buffer, Encoding::Utf8, columns, kT0.addSecs(requests[i]), values);
            QCOMPARE(ok, answers[i] != -100);
            if (ok)
                QCOMPARE(values, QStringList{QString::number(answers[i] + 1)}); // channel 1 holds its second + 1
            else
                QVERIFY(values.isEmpty());
        }
    }

    void brokenLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("fewer fields than the header") << QByteArray("2024-05-06 12:00:00,1,2,3,4,5,6,7\r\n");
        QTest::newRow("time without seconds") << record(0).replace("12:00:00", "12:00");
        QTest::newRow("no time") << QByteArray(",1,2,3,4,5,6,7,8\r\n");
        QTest::newRow("empty line") << QByteArray("\r\n");
    }
    void brokenLines()
    {
        QFETCH(QByteArray, line);
        // The header ends in a bare LF while the records end in CRLF.
        QByteArray file = header(8).toUtf8() + "\n" + line + record(0, 20, 8);
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        Columns columns;
        QVERIFY(matchHeader(RecordBytes::decodeLine(buffer.readLine(), Encoding::Utf8), {"101"}, columns));
        QStringList values;
        // Each kind of broken line makes this call return false, even though a usable record
        // follows it.
        QVERIFY(!readRecord(buffer, Encoding::Utf8, columns, kT0, values));
        QVERIFY(readRecord(buffer, Encoding::Utf8, columns, kT0, values)); // the broken line is used up
        QCOMPARE(values, QStringList{"21"});
    }

    void values_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("25.000000") << "25.000000" << "25";
        // Values keep at most six significant digits and drop trailing zeros: 25.000000 becomes 25
        // and 1234567.0 becomes 1.23457e+06.
        QTest::newRow("6 significant digits") << "0.0001234567" << "0.000123457";
        QTest::newRow("negative") << "-12.3456789" << "-12.3457";
        QTest::newRow("large") << "1234567.0" << "1.23457e+06";
        QTest::newRow("blanks") << " 23.5 " << "23.5";
        QTest::newRow("empty field") << "" << "";
        // Fields that are not numbers, such as OVER, nan or an empty field, come back unchanged.
        QTest::newRow("overrange text") << "OVER" << "OVER";
        QTest::newRow("nan") << "nan" << "nan";
    }
    void values()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QCOMPARE(valueText(field), value);
    }
};

DAQ_TEST_CLASS(TstM310RegImport)
#include "tst_m310regimport.moc"
