/*
 * Tests the pure helpers of Fluke1586Import: matching a CSV header to the table's channel list,
 * reading a record's time, taking values in table order, and the time tolerance. matchHeader fills
 * Columns with one wanted flag per header column and the column indices in the table's order. The
 * record test splits lines with RecordBytes::Fields and feeds them to those helpers together with
 * the Columns built from a five-column header.
 */
#include "testregistry.h"

#include "instruments/fluke/import1586a.h"
#include "store/timetext.h"

#include <QTest>

class TstImport1586A : public QObject
{
    Q_OBJECT

private slots:
    void header_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<bool>>("wanted");
        QTest::addColumn<QList<int>>("forTable");
        // Five columns: Record and Time, then the three channels at indices 2 to 4.
        const QString three = "Record,Time,Ch 101 (C),Ch 102 (C),Ch 103 (C)\r\n";
        QTest::newRow("three of three") << three << QStringList{"101", "102", "103"} << true
                                        << QList<bool>{false, false, true, true, true} << QList<int>{2, 3, 4};
        // forTable follows the requested order, 103 then 101, giving {4, 2}, while the wanted
        // flags stay in file order.
        QTest::newRow("table order, not file order") << three << QStringList{"103", "101"} << true
                                                     << QList<bool>{false, false, true, false, true} << QList<int>{4, 2};
        // A requested channel with no column fails, and Columns stays empty.
        QTest::newRow("channel without column") << three << QStringList{"101", "102", "103", "104"} << false
                                                << QList<bool>{} << QList<int>{};
        // Refused, though both requested channels have columns.
        QTest::newRow("short header") << "Record,Time,Ch 101 (C),Ch 102 (C)\n" << QStringList{"101", "102"} << false
                                      << QList<bool>{} << QList<int>{};
        // A malformed title fails the header even when its channel is not requested.
        QTest::newRow("short title") << "Record,Time,Ch 101 (C),Ch 102 C,Ch 103 (C)" << QStringList{"101"} << false
                                     << QList<bool>{} << QList<int>{};
        // With the "\n" gone, "Ch 103 C" is rejected like any other title without parentheses.
        QTest::newRow("last title short once its line end is gone")
            << "Record,Time,Ch 101 (C),Ch 102 (C),Ch 103 C\n" << QStringList{"101"} << false << QList<bool>{}
            << QList<int>{};
        // A requested channel in two columns fails; an unrequested one in two columns is accepted,
        // as the next row shows.
        QTest::newRow("wanted channel twice") << "Record,Time,Ch 101 (C),Ch 101 (C),Ch 103 (C)"
                                              << QStringList{"101", "102"} << false << QList<bool>{} << QList<int>{};
        QTest::newRow("unwanted channel twice")
            << "Record,Time,Ch 101 (C),Ch 101 (C),Ch 103 (C)" << QStringList{"103"} << true
            << QList<bool>{false, false, false, false, true} << QList<int>{4};
        // The first two titles must be exactly "Record" and "Time".
        QTest::newRow("no record column") << "Rec,Time,Ch 101 (C),Ch 102 (C),Ch 103 (C)" << QStringList{"101"}
                                          << false << QList<bool>{} << QList<int>{};
        QTest::newRow("no time column") << "Record,Date,Ch 101 (C),Ch 102 (C),Ch 103 (C)" << QStringList{"101"}
                                        << false << QList<bool>{} << QList<int>{};
    }
    void header()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, channels);
        QFETCH(bool, ok);
        QFETCH(QList<bool>, wanted);
        QFETCH(QList<int>, forTable);
        Fluke1586Import::Columns columns;
        QCOMPARE(Fluke1586Import::matchHeader(header, channels, columns), ok);
        QCOMPARE(columns.wanted, wanted);
        QCOMPARE(columns.forTable, forTable);
    }

    void record()
    {
        Fluke1586Import::Columns columns;
        QVERIFY(Fluke1586Import::matchHeader("Record,Time,Ch 101 (C),Ch 102 (C),Ch 103 (C)\n", {"103", "101"},
                                             columns));
        // Splits a line and reads its time against the five-column header.
        const auto timeOf = [](const QByteArray &line, qint64 &msecs) {
            RecordBytes::Fields fields;
            fields.split(line.constData(), line.size());
            return Fluke1586Import::recordTime(fields, 5, msecs);
        };
        const QByteArray line = "7,2024-05-06 12:00:01.250,21.5,,23.5";
        RecordBytes::Fields fields;
        fields.split(line.constData(), line.size());
        qint64 msecs = 0;
        QVERIFY(Fluke1586Import::recordTime(fields, 5, msecs));
        QCOMPARE(msecs, TimeText::clockMs(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1, 250))));
        // Values in table order, appended; an empty field is a value.
        RecordBytes::Values values;
        // valuesFor appends, so this "x" stays first.
        values.append("x", 1);
        Fluke1586Import::valuesFor(fields, columns, values);
        QCOMPARE(values.count(), 3);
        QCOMPARE(values.text(0), QString("x"));
        // Table order 103, 101 takes column 4 (23.5) and then column 2 (21.5); the empty column 3
        // belongs to 102 and is not taken.
        QCOMPARE(values.text(1), QString("23.5"));
        QCOMPARE(values.text(2), QString("21.5"));
        QVERIFY(!timeOf("7,2024-05-06 12:00:01.250,21.5,22.5", msecs));   // fewer fields than the header
        QVERIFY(!timeOf("7,2024-05-06 12:00:01,21.5,22.5,23.5", msecs));  // no milliseconds
        QVERIFY(!timeOf("7,2024-13-06 12:00:01.250,21.5,22.5,23.5", msecs)); // no such month
        QVERIFY(!timeOf("7,2024-05-06 25:00:01.250,21.5,22.5,23.5", msecs)); // no such hour
    }

    void tolerance_data()
    {
        QTest::addColumn<int>("offsetMs");
        QTest::addColumn<bool>("matches");
        // A record matches within 1000 ms on either side, inclusive: 1000 later matches, 1001
        // later does not.
        QTest::newRow("same") << 0 << true;
        QTest::newRow("1000 later") << 1000 << true;
        QTest::newRow("1000 earlier") << -1000 << true;
        QTest::newRow("1001 later") << 1001 << false;
        QTest::newRow("1500 earlier") << -1500 << false;
    }
    void tolerance()
    {
        QFETCH(int, offsetMs);
        QFETCH(bool, matches);
        const qint64 t = TimeText::clockMs(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 1)));
        QCOMPARE(Fluke1586Import::timeMatches(t + offsetMs, t), matches);
    }
};

DAQ_TEST_CLASS(TstImport1586A)
#include "tst_import1586a.moc"
