/*
 * Tests the database layer: the delivered file's tables and column order, its one seeded setting,
 * refusal of files that lack the tables, named connections on worker threads, the text a statement
 * logs, a backup taken while another connection writes, when a backup is due, a delay that does
 * not spin, and how timing values scale. Timing values are set through static calls that later
 * tests also see, so the timing tests put scale and overrides back before they end.
 */
#include "fixtures.h"
#include "margins.h"
#include "testregistry.h"

#include "store/backup.h"
#include "store/database.h"
#include "store/delay.h"
#include "store/settingsrecord.h"
#include "store/sql.h"
#include "store/timing.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>

class TstDatabase : public QObject
{
    Q_OBJECT

private slots:
    // There is no init, so each test installs the file itself when it needs one; cleanup makes the
    // next test start with no connection open.
    void cleanup() { TestSupport::closeAllConnections(); }

    void deliveredFileHasTheTablesInColumnOrder()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::isUsableFile(Database::path()));
        QVERIFY(Database::openDefault());
        const QList<QPair<QString, QStringList>> expected = {
            {"AcquisitionDevice", {"Number", "Model", "SerialNumber", "ScanInterval", "ScanRate", "ChannelConfig",
                                   "SignalMode", "IP_COM", "Port_BaudRate"}},
            {"ParametersData", {"Name", "SampleTime", "SampleValues"}},
            {"AuditLog", {"Time", "Type", "Content"}},
            {"SystemSet", {"Name", "Data"}},
        };
        for (const auto &table : expected) {
            QSqlQuery q;
            QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.first)));
            QStringList columns;
            while (q.next())
                columns << q.value(1).toString();
            QCOMPARE(columns, table.second);
        }
        QSqlQuery q;
        // The table-valued form lets count(*) give just the number of columns, 26 for
        // ChannelConfig and 15 for Parameters, without naming them.
        QVERIFY(q.exec("select count(*) from pragma_table_info('ChannelConfig')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 26);
        QVERIFY(q.exec("select count(*) from pragma_table_info('Parameters')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 15);
    }

    // The delivered database shows values with two decimals: its one settings
    // row is DataAccuracy "2", which the settings record reads; the other keys
    // are added when first read, as for any database.
    void deliveredFileShowsTwoDecimals()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        // Name || '=' || Data turns each row into one text, so the single entry shows DataAccuracy
        // is the only row the file brings.
        QCOMPARE(TestSupport::queryColumn("select Name || '=' || Data from SystemSet"), QStringList{"DataAccuracy=2"});
        SettingsRecord s;
        QCOMPARE(loadSettings(s), 0);
        QCOMPARE(s.dataAccuracy, 2);
        QCOMPARE(s.systemLanguage, QString());
        QVERIFY(!s.autoBackup);
        // Loading leaves the stored "2" as it was.
        QCOMPARE(TestSupport::queryColumn("select Data from SystemSet where Name = 'DataAccuracy'"), QStringList{"2"});
    }

    // A missing, foreign or unreadable file is refused and never created empty.
    void refusesFilesWithoutTheTables_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("not sqlite") << "text";
        QTest::newRow("foreign sqlite") << "foreign";
        QTest::newRow("unreadable") << "unreadable";
        QTest::newRow("a directory") << "directory";
    }
    void refusesFilesWithoutTheTables()
    {
        QFETCH(QString, kind);
        const QString path = Database::path();
        QFile::remove(path);
        if (kind == "text") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("hello, not a database\n");
        } else if (kind == "foreign") {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery(db).exec("create table Other (a text)");
                db.close();
            }
            QSqlDatabase::removeDatabase("foreign");
        } else if (kind == "directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "unreadable") {
            TestSupport::installDatabase();
            // With every permission cleared, an ordinary user cannot read the file; a process that
            // can still open it cannot produce this case, so the row is skipped.
            QFile(path).setPermissions(QFileDevice::Permissions());
            if (QFile(path).open(QIODevice::ReadOnly))
                QSKIP("running with rights that read any file");
        }
        QVERIFY(!Database::openDefault());
        if (kind == "missing")
            QVERIFY(!QFile::exists(path));
        // Owner rights come back and a directory is removed so the next row and later tests can
        // replace the path; rmdir removes only an empty directory, so for the other kinds it does
        // nothing.
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QDir().rmdir(path);
    }

    void workerConnectionIsRemovedWhenItEnds()
    {
        TestSupport::installDatabase();
        // The flag is atomic because the worker writes it and the test thread reads it after the
        // join.
        std::atomic<bool> opened{false};
        QThread *worker = QThread::create([&] {
            Database::ScopedConnection daq(QStringLiteral("DAQ"));
            opened = daq.isOpen();
        });
        worker->start();
        // The join is bounded at 10 s; once the thread's lambda has returned, the scoped
        // connection must have taken "DAQ" out of Qt's connection list.
        QVERIFY(worker->wait(10000));
        delete worker;
        QVERIFY(opened);
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("DAQ")));
    }

    // A worker's connection that was closed reopens only onto the real file.
    void closedNamedConnectionNeverCreatesAFile()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openNamed(QStringLiteral("DAQ")));
        // The named connection is closed directly, not through Database; the insert below
        // succeeds, which shows that Sql::query reopens it.
        QSqlDatabase::database(QStringLiteral("DAQ"), false).close();
        {
            QSqlQuery q = Sql::query(QStringLiteral("DAQ"));
            QVERIFY(Sql::execOnce(q, {"insert into AuditLog values (?,?,?)", {"t", "x", "reopened"}}));
        }
        QSqlDatabase::database(QStringLiteral("DAQ"), false).close();
        // The database file goes, along with its WAL and shared-memory companions, so reopening
        // could only create a new file; the failed insert and the absent path show that it does
        // not.
        QVERIFY(QFile::remove(Database::path()));
        QFile::remove(Database::path() + "-wal");
        QFile::remove(Database::path() + "-shm");
        {
            QSqlQuery q = Sql::query(QStringLiteral("DAQ"));
            QVERIFY(!Sql::execOnce(q, {"insert into AuditLog values (?,?,?)", {"t", "x", "lost"}}));
        }
        QVERIFY(!QFile::exists(Database::path()));
        Database::removeNamed(QStringLiteral("DAQ"));
    }

    void statementLogShowsValuesInPlace_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("logged");
        // Each ? outside a quoted literal is replaced in order by its value: texts in single
        // quotes, integers bare, as 7 in the delete row.
        QTest::newRow("select") << "select *from SystemSet where Name = ?" << QVariantList{"Key"}
                                << "select *from SystemSet where Name = 'Key'";
        QTest::newRow("insert") << "insert into SystemSet values (?,'')" << QVariantList{"K"}
                                << "insert into SystemSet values ('K','')";
        QTest::newRow("int unquoted") << "delete from AcquisitionDevice where Number = ?" << QVariantList{7}
                                      << "delete from AcquisitionDevice where Number = 7";
        QTest::newRow("question mark in literal") << "select '?' , ?" << QVariantList{"a"} << "select '?' , 'a'";
        // Long values are cut so that one large value cannot flood the log.
        QTest::newRow("200 characters stay") << "insert into AuditLog values (?,?,?)"
                                             << QVariantList{"t", "x", QString(200, 'v')}
                                             << "insert into AuditLog values ('t','x','" + QString(200, 'v') + "')";
        // 1 << 20 is 1048576 characters; the log keeps the first 200 and appends the full length
        // in brackets, while a value of exactly 200 is kept whole.
        QTest::newRow("longer value is cut") << "insert into AuditLog values (?,?,?)"
                                             << QVariantList{"t", QString(1 << 20, 'v'), "c"}
                                             << "insert into AuditLog values ('t','" + QString(200, 'v')
                                                    + QStringLiteral("…(1048576 characters)','c')");
        // A character outside the BMP is never split at the cut.
        QTest::newRow("no half character") << "select ?"
                                           << QVariantList{QString(199, 'v') + QStringLiteral("\U0001F600tail")}
                                           << "select '" + QString(199, 'v') + QStringLiteral("…(205 characters)'");
    }
    void statementLogShowsValuesInPlace()
    {
        QFETCH(QString, text);
        QFETCH(QVariantList, values);
        QFETCH(QString, logged);
        // The extra parentheses stop the comma inside the braces from splitting QCOMPARE's macro
        // arguments.
        QCOMPARE((Sql::Statement{text, values}.logText()), logged);
    }

    void backupIsConsistentWhileAnotherConnectionWrites()
    {
        TestSupport::installDatabase();
        std::atomic<bool> stop{false};
        std::atomic<int> written{0};
        // The writer keeps inserting 2000-character rows on its own connection until stop is set,
        // so the copy below is taken while writes are going on.
        QThread *writer = QThread::create([&] {
            Database::ScopedConnection daq(QStringLiteral("DAQ"));
            while (!stop) {
                QSqlQuery q = Sql::query(QStringLiteral("DAQ"));
                if (Sql::execOnce(q, {"insert into ParametersData values (?,?,?)", {"P", "t", QString(2000, 'x')}}))
                    ++written;
            }
        });
        writer->start();
        // The destructor stops and joins the writer on every way out of the function, including
        // the early return of a failing QVERIFY, so the thread never outlives the variables it
        // captures.
        struct StopWriter {
            std::atomic<bool> &stop;
            QThread *thread;
            ~StopWriter()
            {
                stop = true;
                thread->wait();
                delete thread;
            }
        } stopWriter{stop, writer};
        // This polls, processing events, for up to 10 s until 20 inserts have gone through, so the
        // writer is active when the copy starts.
        QTRY_VERIFY_WITH_TIMEOUT(written >= 20, 10000);
        const QString target = QDir::current().absoluteFilePath("copy.db3");
        QString why;
        QVERIFY2(Backup::copyDatabase(target, &why), qPrintable(why));
        QVERIFY(!Backup::copyDatabase(target)); // never overwrites
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy");
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QSqlQuery q(db);
            // integrity_check answers a single row "ok" only when it finds no damage in the copy.
            QVERIFY(q.exec("PRAGMA integrity_check"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
            db.close();
        }
        QSqlDatabase::removeDatabase("copy");
        QVERIFY(Database::isUsableFile(target));
    }

    void backupDueRule_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<bool>("due");
        const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
        // Off wins over any date; an invalid QDateTime counts as never backed up and is due; cycle
        // 0 is due one second later; the century row checks that a span far beyond the cycle is
        // still due.
        QTest::newRow("off") << false << QDateTime() << 0 << false;
        QTest::newRow("never backed up") << true << QDateTime() << 7 << true;
        QTest::newRow("eight days, cycle 7") << true << now.addDays(-8) << 7 << true;
        QTest::newRow("six days, cycle 7") << true << now.addDays(-6) << 7 << false;
        QTest::newRow("cycle 0") << true << now.addSecs(-1) << 0 << true;
        QTest::newRow("100 years ago") << true << now.addYears(-100) << 1 << true;
    }
    void backupDueRule()
    {
        QFETCH(bool, on);
        QFETCH(QDateTime, last);
        QFETCH(int, cycle);
        QFETCH(bool, due);
        QCOMPARE(Backup::isDue(on, last, cycle, QDateTime(QDate(2024, 5, 10), QTime(12, 0))), due);
    }

    void delayWaitsWithoutSpinning()
    {
        // Ten thousand of them, so that a sleep of even a millisecond each
        // (10 s) shows far past what a busy machine's preemption adds.
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 10000; ++i)
            delayMs(0);
        // The message prints the elapsed milliseconds when the bound is passed.
        QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        t.restart();
        delayMs(120);
        QVERIFY(t.elapsed() >= 120);
    }

    void timingScalesDefaults()
    {
        const qint64 base = Timing::defaultMs(Timing::SplashWait);
        QCOMPARE(Timing::ms(Timing::SplashWait), base);
        // The scale multiplies the default, so 0.01 gives the default divided by 100; an override
        // then pins the value to 3 whatever the scale.
        Timing::setScale(0.01);
        QCOMPARE(Timing::ms(Timing::SplashWait), base / 100);
        Timing::override(Timing::SplashWait, 3);
        QCOMPARE(Timing::ms(Timing::SplashWait), 3);
        Timing::resetOverrides();
        Timing::setScale(1.0);
    }

    // An answer wait keeps the floor of its kind under a scale, never more
    // than its default; other keys ignore the floor, and an override pins
    // past it.
    void answerWaitsKeepTheirFloor()
    {
        const qint64 busy = Timing::defaultMs(Timing::DatabaseBusyTimeout);
        const qint64 splash = Timing::defaultMs(Timing::SplashWait);
        Timing::setScale(0.01);
        // A floor of -1 leaves the scaled value alone, so the busy timeout is its default divided
        // by 100.
        Timing::setFloor(Timing::Kind::Answer, -1);
        QCOMPARE(Timing::ms(Timing::DatabaseBusyTimeout), busy / 100);
        // A floor of 500 raises the answer wait to 500, while SplashWait, which is not of that
        // kind, stays scaled.
        Timing::setFloor(Timing::Kind::Answer, 500);
        QCOMPARE(Timing::ms(Timing::DatabaseBusyTimeout), 500);
        QCOMPARE(Timing::ms(Timing::SplashWait), splash / 100);
        // A floor of four times the default is capped at the default itself.
        Timing::setFloor(Timing::Kind::Answer, 4 * busy);
        QCOMPARE(Timing::ms(Timing::DatabaseBusyTimeout), busy);
        Timing::override(Timing::DatabaseBusyTimeout, 3);
        QCOMPARE(Timing::ms(Timing::DatabaseBusyTimeout), 3);
        Timing::resetOverrides();
        Timing::setScale(1.0);
    }
};

DAQ_TEST_CLASS(TstDatabase)
#include "tst_database.moc"
