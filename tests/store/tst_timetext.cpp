#include "fixtures.h"
#include "testregistry.h"

#include "store/timetext.h"
#include "zonescope.h"

#include <QTest>

// Sample times are read and written directly for speed; whatever the text,
// the result must be what Qt's general conversion with the same format gives.
class TstTimeText : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime t(QDate(2024, 5, 6), QTime(12, 0, 1, 250));
        QTest::newRow("usual") << "2024-05-06 12:00:01.250" << t;
        QTest::newRow("midnight") << "2024-12-31 00:00:00.000" << QDateTime(QDate(2024, 12, 31), QTime(0, 0));
        QTest::newRow("last ms of a day") << "2024-02-29 23:59:59.999"
                                          << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
        QTest::newRow("no such day") << "2023-02-29 10:00:00.000" << QDateTime();
        QTest::newRow("no such month") << "2024-13-06 12:00:01.250" << QDateTime();
        QTest::newRow("no such hour") << "2024-05-06 24:00:01.250" << QDateTime();
        QTest::newRow("no milliseconds") << "2024-05-06 12:00:01" << QDateTime();
        QTest::newRow("letters") << "2024-05-06 12:0a:01.250" << QDateTime();
        QTest::newRow("other separators") << "2024/05/06 12:00:01.250" << QDateTime();
        QTest::newRow("blank around") << " 2024-05-06 12:00:01.250" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime general = QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss.zzz");
        QCOMPARE(TimeText::parseMs(text), general);
        QCOMPARE(TimeText::parseMs(text).isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(TimeText::parseMs(text), expected);
    }

    // The hour the clocks show twice when summer time ends is read as its
    // first pass, in summer time, as Qt's general conversion reads it, and
    // whatever the process converted before; the hour they skip is no time.
    void summerTimeChanges_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("utc"); // invalid: no such local time
        const QByteArray berlin = "Europe/Berlin", lordHowe = "Australia/Lord_Howe";
        const auto utc = [](int month, int day, int h, int m, int ms = 0) {
            return QDateTime(QDate(2024, month, day), QTime(h, m).addMSecs(ms), Qt::UTC);
        };
        QTest::newRow("before the repeated hour") << berlin << "2024-10-27 01:59:59.999" << utc(10, 26, 23, 59, 59999);
        QTest::newRow("repeated hour, its start") << berlin << "2024-10-27 02:00:00.000" << utc(10, 27, 0, 0);
        QTest::newRow("repeated hour") << berlin << "2024-10-27 02:30:00.000" << utc(10, 27, 0, 30);
        QTest::newRow("repeated hour, its end") << berlin << "2024-10-27 02:59:59.999" << utc(10, 27, 0, 59, 59999);
        QTest::newRow("after the repeated hour") << berlin << "2024-10-27 03:00:00.000" << utc(10, 27, 2, 0);
        QTest::newRow("skipped hour") << berlin << "2024-03-31 02:30:00.000" << QDateTime();
        QTest::newRow("after the skipped hour") << berlin << "2024-03-31 03:00:00.000" << utc(3, 31, 1, 0);
        // Clocks that go back half an hour, from 02:00 to 01:30.
        QTest::newRow("repeated half hour") << lordHowe << "2024-04-07 01:45:00.000" << utc(4, 6, 14, 45);
        QTest::newRow("after the repeated half hour") << lordHowe << "2024-04-07 02:00:00.000" << utc(4, 6, 15, 30);
    }
    void summerTimeChanges()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QDateTime, utc);
        ZoneScope scope(zone);
        const QDate date = QDate::fromString(text.left(10), "yyyy-MM-dd");
        const QTime time = QTime::fromString(text.mid(11), "hh:mm:ss.zzz");
        // The C library remembers the offset it converted last: a winter and a
        // summer time first must not make a difference.
        for (const QDateTime &before : {QDateTime(QDate(2024, 12, 27), QTime(1, 30)), QDateTime(QDate(2024, 7, 1), QTime(1, 30))}) {
            QVERIFY(before.offsetFromUtc() != 0);
            const QDateTime read = TimeText::parseMs(text);
            QCOMPARE(read.isValid(), utc.isValid());
            qint64 ms = 0;
            QCOMPARE(TimeText::localMs(date, time, ms), utc.isValid());
            if (!utc.isValid())
                continue;
            QCOMPARE(read.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
            QCOMPARE(ms, utc.toMSecsSinceEpoch());
            QCOMPARE(TimeText::formatMs(read), text);
            QVERIFY(before.offsetFromUtc() != 0);
            QCOMPARE(QDateTime::fromString(text, "yyyy-MM-dd hh:mm:ss.zzz").toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
        }
    }

    // Clock readings: the local date and time as a count of milliseconds,
    // read directly from a text or taken from a date-time, the same either way.
    void clockReadings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "2024-05-06 12:00:01.250" << true;
        QTest::newRow("epoch") << "1970-01-01 00:00:00.000" << true;
        QTest::newRow("before the epoch") << "1969-12-31 23:59:59.999" << true;
        QTest::newRow("leap day") << "2024-02-29 23:59:59.999" << true;
        QTest::newRow("no such day") << "2023-02-29 10:00:00.000" << false;
        QTest::newRow("no such minute") << "2024-05-06 12:60:01.250" << false;
        QTest::newRow("no milliseconds") << "2024-05-06 12:00:01" << false;
        QTest::newRow("letters") << "2024-05-06 1a:00:01.250" << false;
    }
    void clockReadings()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QByteArray bytes = text.toUtf8();
        qint64 clock = -1;
        QCOMPARE(TimeText::readClockMs(bytes.constData(), bytes.size(), clock), valid);
        if (!valid)
            return;
        const QDateTime t = TimeText::parseMs(text);
        QCOMPARE(clock, TimeText::clockMs(t));
        const QDateTime asUtc(t.date(), t.time(), Qt::UTC); // the same count, read without a zone
        QCOMPARE(clock, asUtc.toMSecsSinceEpoch());
        QCOMPARE(TimeText::clockMs(t.toUTC()), clock); // a time that is not local is converted first
    }

    // Over a year in uneven steps (the summer-time changes of the zone the
    // tests run in included), both ways agree with Qt's conversion.
    void agreesWithTheGeneralConversion()
    {
        const QString format = "yyyy-MM-dd hh:mm:ss.zzz";
        QDateTime t(QDate(2023, 12, 31), QTime(23, 0, 0, 1));
        for (int i = 0; i < 20000; ++i, t = t.addMSecs(1577 * 1000 + 7)) {
            const QString text = t.toString(format);
            QCOMPARE(TimeText::formatMs(t), text);
            QCOMPARE(TimeText::parseMs(text), QDateTime::fromString(text, format));
        }
        const QDateTime utc = t.toUTC();
        QCOMPARE(TimeText::formatMs(utc), t.toString(format)); // written as local time
        QCOMPARE(TimeText::formatMs(QDateTime()), QString());
        char out[TimeText::MsLength];
        QVERIFY(!TimeText::writeMs(QDateTime(), out));
        QVERIFY(!TimeText::writeMs(QDateTime(QDate(-5, 1, 1), QTime(0, 0)), out));
        QCOMPARE(TimeText::formatMs(QDateTime(QDate(-5, 1, 1), QTime(0, 0))),
                 QDateTime(QDate(-5, 1, 1), QTime(0, 0)).toString(format));
    }

    // Instants turned into local clock readings with the offset looked up once
    // an hour give what Qt's conversion gives, also around summer-time changes
    // (whole hours, half an hour in Lord Howe, a zone 3:30 off UTC), to the
    // millisecond on both sides of each change; UTC date-times are written as
    // their local time.
    void localClockAcrossSummerTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("from"); // UTC, a day before a change
        QTest::newRow("Berlin, spring") << QByteArray("Europe/Berlin") << QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::UTC);
        QTest::newRow("Berlin, autumn") << QByteArray("Europe/Berlin") << QDateTime(QDate(2024, 10, 26), QTime(0, 0), Qt::UTC);
        QTest::newRow("Lord Howe, autumn") << QByteArray("Australia/Lord_Howe") << QDateTime(QDate(2024, 4, 6), QTime(0, 0), Qt::UTC);
        QTest::newRow("St John's, spring") << QByteArray("America/St_Johns") << QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC);
        QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::UTC);
    }
    void localClockAcrossSummerTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, from);
        const TestSupport::LocalZone inZone(zone.constData());
        const QString format = "yyyy-MM-dd hh:mm:ss.zzz";
        // Every instant where the offset changes, and its neighbours.
        QList<qint64> instants;
        const qint64 first = from.toMSecsSinceEpoch();
        qint64 previous = TimeText::clockMs(QDateTime::fromMSecsSinceEpoch(first)) - first;
        int changes = 0;
        for (qint64 t = first; t < first + 3 * 86400000LL; t += 60000) {
            const qint64 offset = TimeText::clockMs(QDateTime::fromMSecsSinceEpoch(t)) - t;
            if (offset != previous) {
                ++changes;
                for (qint64 d = -60001; d <= 1; ++d)
                    instants << t + d;
            }
            previous = offset;
        }
        for (qint64 t = first; t < first + 3 * 86400000LL; t += 433007)
            instants << t;
        QCOMPARE(changes, zone == "UTC" ? 0 : 1);
        for (const qint64 t : qAsConst(instants)) {
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(t);
            const qint64 expected = TimeText::clockMs(local);
            QCOMPARE(TimeText::localClockMs(t), expected);
            char out[TimeText::MsLength];
            QVERIFY(TimeText::writeMs(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC), out));
            QCOMPARE(QString::fromLatin1(out, TimeText::MsLength), local.toString(format));
            QCOMPARE(TimeText::clockMs(QDateTime::fromMSecsSinceEpoch(t, Qt::UTC)), expected);
        }
    }

    // Clock readings written directly: the calendar's whole range, nothing beyond.
    void clockReadingsWritten()
    {
        const QString format = "yyyy-MM-dd hh:mm:ss.zzz";
        char out[TimeText::MsLength];
        for (const QDateTime &t : {QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 999)),
                                   QDateTime(QDate(1970, 1, 1), QTime(0, 0)), QDateTime(QDate(2000, 2, 29), QTime(12, 34, 56, 789)),
                                   QDateTime(QDate(2100, 3, 1), QTime(1, 2, 3, 4)), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))}) {
            QVERIFY(TimeText::writeClockMs(TimeText::clockMs(t), out));
            QCOMPARE(QString::fromLatin1(out, TimeText::MsLength), t.toString(format));
        }
        QVERIFY(!TimeText::writeClockMs(TimeText::clockMs(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))) + 1, out));
        QVERIFY(!TimeText::writeClockMs(TimeText::clockMs(QDateTime(QDate(1, 1, 1), QTime(0, 0))) - 1, out));
    }
};

DAQ_TEST_CLASS(TstTimeText)
#include "tst_timetext.moc"
