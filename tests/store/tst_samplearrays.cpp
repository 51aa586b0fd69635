/*
 * Checks the numeric sample readers against the text reader. Rows are stored in ParametersData
 * through the test fixtures, read back as SampleArrays (epoch-millisecond times plus one value
 * vector per channel), and compared value by value with the SampleRecord list that selectSamples
 * returns. Every test installs a fresh database, opens it as the default connection and closes all
 * connections afterwards, so rows never carry over from one test to the next. The same stored rows
 * also drive readSampleBlocks with a sink that can stop the read. They also drive readSampleArrays
 * with progress counting and a stop callback, plus failing reads and reads on a named connection.
 */
#include "fixtures.h"
#include "zonescope.h"
#include "testregistry.h"

#include "store/database.h"
#include "store/decimaltext.h"
#include "store/projectstore.h"
#include "store/samplearrays.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <cmath>

namespace {

// Every stored time carries milliseconds, so the instants in the arrays can be rebuilt exactly
// from QDateTime.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// QVERIFY only returns from this helper, so a failed store is recorded as a test failure while the
// calling test carries on.
void storeRows(const QString &name, const QList<QPair<QString, QString>> &rows)
{
    QVERIFY(TestSupport::storeSampleRows(name, rows));
}

// NaN never equals itself, so two NaNs count as a match here and anything else needs exact
// equality: same(nan, nan) is true, same(0.1 + 0.2, 0.3) is false.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

} // namespace

class TstSampleArrays : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void valueTexts_data()
    {
        // NaN in the value column means the text must not read as a number: outer blanks and a
        // trailing line end are accepted, while inner blanks, commas, hex, inf or nan words and
        // out-of-range values such as 1e999 are refused.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        const double nan = std::nan("");
        QTest::newRow("decimal") << QByteArray("21.5") << 21.5;
        QTest::newRow("negative exponent") << QByteArray("-3e2") << -300.0;
        QTest::newRow("blanks around") << QByteArray(" \t22.25 ") << 22.25;
        QTest::newRow("plus sign") << QByteArray("+3") << 3.0;
        QTest::newRow("point first") << QByteArray(".5") << 0.5;
        QTest::newRow("point last") << QByteArray("5.") << 5.0;
        QTest::newRow("empty") << QByteArray("") << nan;
        QTest::newRow("word") << QByteArray("OL") << nan;
        QTest::newRow("trailing text") << QByteArray("1.5x") << nan;
        QTest::newRow("two signs") << QByteArray("+-1") << nan;
        QTest::newRow("sign alone") << QByteArray("+") << nan;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << nan;
        QTest::newRow("decimal comma") << QByteArray("21,5") << nan;
        QTest::newRow("infinity") << QByteArray("inf") << nan;
        QTest::newRow("nan text") << QByteArray("nan") << nan;
        QTest::newRow("too large") << QByteArray("1e999") << nan;
        QTest::newRow("signed point first") << QByteArray("-.5") << -0.5;
        QTest::newRow("exponent without digits") << QByteArray("1e") << nan;
        QTest::newRow("point alone") << QByteArray(".") << nan;
        QTest::newRow("blank inside") << QByteArray("1 2") << nan;
        QTest::newRow("line end after") << QByteArray("1.5\r\n") << 1.5;
        QTest::newRow("line end inside") << QByteArray("1\n2") << nan;
    }
    void valueTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        // The reader takes a begin/end byte range rather than a terminated string, so the full
        // QByteArray size is passed.
        const double got = sampleValueOf(text.constData(), text.constData() + text.size());
        QVERIFY2(same(got, value), qPrintable(QString::number(got)));
        // The one notion of a number in a text.
        double decimal = 0;
        // DecimalText::parse must succeed on exactly the texts where a number is expected, and
        // then give the same double.
        QCOMPARE(DecimalText::parse(QString::fromUtf8(text), &decimal), !std::isnan(value));
        if (!std::isnan(value))
            QCOMPARE(decimal, got);
    }

    // The arrays hold what the text reader gives, as numbers: the same times,
    // stored order, NaN for a text that is no number or a missing value, extra
    // values ignored, only the named project's rows.
    void arraysMatchTheTextReader()
    {
        // The 250 ms part makes millisecond precision part of the comparison.
        const QDateTime t0(QDate(2024, 5, 1), QTime(9, 0, 0, 250));
        // With three channels, "OL" reads as NaN, the fourth value of the second row is dropped,
        // and the last row's missing second and third values become NaN.
        storeRows("P", {{t0.toString(TimeFormat), "20.5,OL,-1"},
                        {t0.addSecs(-3600).toString(TimeFormat), "21,22.125,3,99"}, // earlier, stored later
                        {"x", "1,2,3"},                                               // time unreadable
                        {t0.addDays(40).addMSecs(999).toString(TimeFormat), "23"}});
        // Rows of another project at the same time, which must not show up in P's arrays.
        storeRows("P2", {{t0.toString(TimeFormat), "7,7,7"}});

        SampleArrays arrays;
        QVERIFY(selectSampleArrays(arrays, "P", 3));
        QCOMPARE(arrays.size(), 3);
        QCOMPARE(arrays.channelCount(), 3);
        QList<SampleRecord> texts;
        QVERIFY(selectSamples(texts, "P"));
        texts.removeAt(2); // the row whose time is unreadable is left out of the arrays
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(arrays.times.at(i), texts.at(i).time.toMSecsSinceEpoch());
        const double nan = std::nan("");
        // Indexed as [channel][row]; for example channel 1 row 0 is NaN from "OL", and channel 2
        // row 2 is NaN because "23" supplies only channel 0.
        const QVector<QVector<double>> expected{{20.5, 21, 23}, {nan, 22.125, nan}, {-1, 3, nan}};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                QVERIFY2(same(arrays.values.at(j).at(i), expected.at(j).at(i)), qPrintable(QString("%1/%2").arg(j).arg(i)));

        // An unknown project is a successful read that gives empty arrays yet keeps the requested
        // channel count of 3.
        QVERIFY(selectSampleArrays(arrays, "nobody", 3));
        QVERIFY(arrays.isEmpty());
        QCOMPARE(arrays.channelCount(), 3);
    }

    // Local times across both summer-time changes of zones that have them (one
    // whose clocks move by half an hour, in the middle of an hour), a sample
    // every 7 minutes 13 seconds: the same instants as the text reader.
    void summerTimeChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("spring");
        QTest::addColumn<QDate>("autumn");
        QTest::newRow("whole hour") << QByteArray("Europe/Berlin") << QDate(2024, 3, 30) << QDate(2024, 10, 26);
        QTest::newRow("half hour") << QByteArray("Australia/Lord_Howe") << QDate(2024, 10, 5) << QDate(2024, 4, 6);
    }
    void summerTimeChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, spring);
        QFETCH(QDate, autumn);
        const TestSupport::LocalZone scope(zone.constData());
        // Guards the test itself: noon offsets two days apart must differ, otherwise the samples
        // would never cross a change.
        QVERIFY(QDateTime(spring, QTime(12, 0)).offsetFromUtc() != QDateTime(spring.addDays(2), QTime(12, 0)).offsetFromUtc());
        QList<QPair<QString, QString>> rows;
        for (const QDate day : {spring, autumn}) {
            // Starts at 22:00:00.017 and steps 433000 ms (7 min 13 s) for 8 hours, 67 samples per
            // night, so the overnight change is crossed and in autumn some local times occur
            // twice.
            const QDateTime from(day, QTime(22, 0, 0, 17));
            for (qint64 ms = 0; ms < 8 * 3600 * 1000; ms += 433000)
                rows.append({from.addMSecs(ms).toString(TimeFormat), "1"});
        }
        storeRows("Z", rows);
        SampleArrays arrays;
        QVERIFY(selectSampleArrays(arrays, "Z", 1));
        QList<SampleRecord> texts;
        QVERIFY(selectSamples(texts, "Z"));
        // The arrays must resolve every local text, including the repeated autumn ones, to the
        // same instant as the text reader.
        QCOMPARE(arrays.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(arrays.times.at(i), texts.at(i).time.toMSecsSinceEpoch());
    }

    // Many blocks: every row in its place, in the arrays and block by block;
    // a value that is no number keeps its text; the sink can stop the read.
    void manyBlocks()
    {
        const int n = 50000;
        const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
        QList<QPair<QString, QString>> rows;
        for (int i = 0; i < n; ++i)
            rows.append({t0.addMSecs(qint64(i) * 1500).toString(TimeFormat),
                         QString("%1,%2,%3").arg(i).arg(i % 7 == 0 ? QString("E%1").arg(i) : QString::number(-i)).arg(0.5)});
        // Row 3 gets an unreadable time, so the arrays hold n - 1 = 49999 rows.
        rows[3].first = "unreadable";
        storeRows("M", rows);

        SampleArrays arrays;
        QVERIFY(selectSampleArrays(arrays, "M", 3));
        QCOMPARE(arrays.size(), n - 1);
        for (int i = 0; i < arrays.size(); ++i) {
            // Array index i maps to stored row i below 3 and to i + 1 from then on, so index 3 is
            // row 4.
            const int row = i < 3 ? i : i + 1;
            QCOMPARE(arrays.values.at(0).at(i), double(row));
            QCOMPARE(arrays.times.at(i), t0.addMSecs(qint64(row) * 1500).toMSecsSinceEpoch());
        }

        int next = 0;
        int blocks = 0;
        // Blocks are 4096 rows; the sink returns false on any mismatch, which stops the read and
        // makes the call return false.
        QVERIFY(readSampleBlocks("M", 3, [&](const SampleBlock &block) {
            ++blocks;
            if (block.firstRow() != next)
                return false;
            for (int r = 0; r < block.size(); ++r) {
                const int row = next + r;
                if (block.values(0).at(r) != row || block.values(2).at(r) != 0.5)
                    return false;
                QByteArray text;
                if (row % 7 == 0) {
                    // A non-number value reads as NaN in the block, yet its original text is still
                    // available through valueText.
                    if (!std::isnan(block.values(1).at(r)) || !block.valueText(r, 1, text) || text != "E" + QByteArray::number(row))
                        return false;
                }
                // Channel 3 lies past the three requested channels, so no text may be found there.
                if (block.valueText(r, 3, text))
                    return false;
                // Unlike the arrays, blocks keep the row whose time is unreadable, mark it NoTime
                // and keep its raw text.
                if (row == 3 ? block.times().at(r) != SampleBlock::NoTime || block.timeText(r) != "unreadable"
                             : block.timeText(r) != rows.at(row).first.toUtf8())
                    return false;
            }
            next += block.size();
            return true;
        }, QString(), 4096));
        QCOMPARE(next, n);
        // Ceiling of 50000 / 4096: (50000 + 4095) / 4096 = 13 blocks.
        QCOMPARE(blocks, (n + 4095) / 4096);

        int seen = 0;
        // The sink returns true on its first call and false on its second, so the read stops after
        // exactly two blocks and reports failure.
        QVERIFY(!readSampleBlocks("M", 3, [&](const SampleBlock &) { return ++seen < 2; }, QString(), 4096));
        QCOMPARE(seen, 2);
    }

    // A long project is read by several readers over ranges of rowids, its
    // rows interleaved with another project's: every row in its place, the
    // progress counts them all; a stop ends the read and leaves the arrays as
    // they were. Inside a transaction of its own the caller reads alone and
    // sees its rows not yet committed.
    void longProjectReadInRanges()
    {
        const int n = 60000;
        const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
        // P and Q are stored in alternating 1000-row chunks, so P's rowids are not contiguous.
        for (int chunk = 0; chunk < n; chunk += 1000) {
            QList<QPair<QString, QString>> p, q;
            for (int i = chunk; i < chunk + 1000; ++i) {
                // Every fifth row stores " OL " on channel 1, which must read as NaN even with its
                // blanks trimmed.
                p.append({t0.addSecs(i).toString(TimeFormat), QString("%1,%2").arg(i).arg(i % 5 ? QString::number(-i) : " OL ")});
                q.append({t0.addSecs(i).toString(TimeFormat), "7,7"});
            }
            storeRows("P", p);
            storeRows("Q", q);
        }
        SampleArrays arrays;
        SampleReadProgress progress;
        QCOMPARE(readSampleArrays(arrays, "P", 2, QString(), 4, &progress), SampleRead::Read);
        QCOMPARE(arrays.size(), n);
        // Both the announced total and the counted rows must reach all 60000 of P's rows.
        QCOMPARE(progress.total.load(), qint64(n));
        QCOMPARE(progress.rows.load(), qint64(n));
        for (int i = 0; i < n; ++i) {
            QCOMPARE(arrays.times.at(i), t0.addSecs(i).toMSecsSinceEpoch());
            QCOMPARE(arrays.values.at(0).at(i), double(i));
            QVERIFY(i % 5 ? arrays.values.at(1).at(i) == -i : std::isnan(arrays.values.at(1).at(i)));
        }
        bool any = false;
        QVERIFY(projectHasSamples("Q", any));
        QVERIFY(any);
        QVERIFY(projectHasSamples("nobody", any));
        QVERIFY(!any);

        std::atomic<int> looks{0};
        // The stop callback answers true from its fourth call; the read reports Stopped.
        QCOMPARE(readSampleArrays(arrays, "Q", 2, QString(), 4, nullptr, [&] { return ++looks > 3; }), SampleRead::Stopped);
        QCOMPARE(arrays.size(), n);
        // The arrays still hold P's values (5.0, not Q's 7), so a stopped read left them
        // untouched.
        QCOMPARE(arrays.values.at(0).at(5), 5.0);

        QSqlDatabase db = QSqlDatabase::database();
        // The insert below stays uncommitted; a read through the same connection must already
        // count it, giving n + 1 rows, and the rollback then discards it.
        QVERIFY(db.transaction());
        QSqlQuery insert;
        QVERIFY(insert.exec("insert into ParametersData values ('P', '2025-01-01 00:00:00.000', '1,2')"));
        QCOMPARE(readSampleArrays(arrays, "P", 2, QString(), 4), SampleRead::Read);
        QCOMPARE(arrays.size(), n + 1);
        QVERIFY(db.rollback());
    }

    // A read that fails leaves the caller's arrays as they were.
    void failedReadChangesNothing()
    {
        storeRows("F", {{"2024-05-01 09:00:00.000", "1"}});
        SampleArrays arrays;
        QVERIFY(selectSampleArrays(arrays, "F", 1));
        QSqlQuery q;
        QVERIFY(q.exec("drop table ParametersData"));
        // With the table dropped the read fails, and the arrays keep the single row from the
        // earlier successful read.
        QVERIFY(!selectSampleArrays(arrays, "F", 1));
        QCOMPARE(arrays.size(), 1);
        QVERIFY(!readSampleBlocks("F", 1, [](const SampleBlock &) { return true; }));
    }

    // A worker's named connection.
    void namedConnection()
    {
        storeRows("N", {{"2024-05-01 09:00:00.000", "4.5"}});
        // Reads that name this open connection work, while a name that was never opened makes the
        // read fail.
        Database::ScopedConnection connection("reader");
        QVERIFY(connection.isOpen());
        SampleArrays arrays;
        QVERIFY(selectSampleArrays(arrays, "N", 1, "reader"));
        QCOMPARE(arrays.values.at(0).at(0), 4.5);
        QVERIFY(!selectSampleArrays(arrays, "N", 1, "never-opened"));
    }
};

// A Q_OBJECT class defined in a .cpp file needs its generated moc file included after it, as on
// the next line.
DAQ_TEST_CLASS(TstSampleArrays)
#include "tst_samplearrays.moc"
