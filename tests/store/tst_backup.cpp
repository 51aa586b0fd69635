// Restore sources and backups that are not what they claim to be.

#include "fixtures.h"
#include "testregistry.h"

#include "store/auditlog.h"
#include "store/backup.h"
#include "store/calibrationstore.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/sql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <unistd.h>

namespace {

// SHA-256 of the whole file; an empty array when the file cannot be opened.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A copy of the delivered database with `statements` applied, as `name` in the current directory.
QString candidate(const QString &name, const QStringList &statements)
{
    const QString path = QDir::current().absoluteFilePath(name);
    QFile::remove(path);
    // The delivered database is named by the DAQ_TEST_DB environment variable; without a copy
    // there is nothing to change, so the result is empty.
    if (!QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), path))
        return {};
    // Owner read and write, so the statements below can change the copy whatever permissions it
    // arrived with.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    bool ok = true;
    {
        // A connection of its own name, inside a block, so that db and q are gone before
        // removeDatabase runs and the default connection is never touched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("candidate"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        // Every statement is tried even after one fails; each failure is logged and makes the
        // whole result empty.
        for (const QString &s : statements) {
            if (!q.exec(s)) {
                qWarning("%s", qPrintable(s));
                ok = false;
            }
        }
        // A file that stands alone: no write-ahead log beside it.
        q.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        q.finish();
        db.close();
    }
    // Only after the block, when nothing uses the connection any more.
    QSqlDatabase::removeDatabase(QStringLiteral("candidate"));
    return ok ? path : QString();
}

QStringList leftovers()
{
    // Files in the current directory whose name is the live database's name plus at least one more
    // character, such as restore and kept-aside files; the database itself does not match, since
    // "?" needs a character.
    return QDir::current().entryList({QStringLiteral("DAQ-M3X0.db3?*")}, QDir::Files);
}

// Rows of `table` in a database file when the file is complete (SQLite's own
// check passes), else -1.
int completeRows(const QString &file, const QString &table)
{
    // Stays -1 when the file does not open, the check reports anything but "ok", or the table
    // cannot be counted.
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(file);
        // Read-only, so looking at a half-written file neither creates nor changes it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() && q.value(0).toString() == QLatin1String("ok")
                && q.exec(QStringLiteral("select count(*) from ") + table) && q.next())
                rows = q.value(0).toInt();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return rows;
}

// A database file of some megabytes, so that copying it takes a while.
QString largeDatabase(const QString &name, const QString &marker, int rows)
{
    // A plain copy of the delivered database, filled below.
    const QString path = candidate(name, {});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // One transaction, so the thousands of inserts commit together rather than one by one.
        db.transaction();
        q.prepare(QStringLiteral("insert into ParametersData values (?,?,?)"));
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(marker);
            q.addBindValue(QString::number(i));
            // Each value is 4000 copies of one digit, cycling '0' to '9' with i; 4000 rows
            // therefore carry about 16 MB of values.
            q.addBindValue(QString(4000, QLatin1Char('0' + i % 10)));
            q.exec();
        }
        // The one AuditLog row that marker() reads back to tell which file ended up in place.
        q.exec(QStringLiteral("insert into AuditLog values ('t','x','") + marker + QStringLiteral("')"));
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return path;
}

// Content of the first AuditLog row; empty when the file does not open or the table has no rows.
QString marker(const QString &file)
{
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("marker"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select Content from AuditLog")) && q.next())
                text = q.value(0).toString();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("marker"));
    return text;
}

// Runs backup_child with `args`, killed after `killAfterMs` (never, when negative).
// Returns how long it ran.
qint64 runChild(const QStringList &args, int killAfterMs)
{
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    // backup_child is expected next to the test executable.
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/backup_child"), args);
    // -1 when the child never starts.
    if (!child.waitForStarted(10000))
        return -1;
    // With a time to kill, the child is killed only when it is still running once that time has
    // passed.
    if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs))
        child.kill(); // SIGKILL: nothing of the child's runs any more
    // Reaps the child, killed or not, waiting at most 30 s.
    child.waitForFinished(30000);
    // Measured from before the start, so the time includes the process start-up.
    return clock.elapsed();
}

// 4000 rows of 4000 characters each.
const int LargeRows = 4000; // about 16 MB
const int Kills = 12;

// When to kill the k-th of Kills runs: spread over the work itself (after the
// process has started) and a little past its end.
int killTime(qint64 startUp, qint64 full, int k)
{
    // With startUp 50 ms, full 550 ms and Kills 12: k = 0 kills at 50 ms, k = 6 at 50 + 500 × 1.2
    // × 6 / 12 = 350 ms, and k = 11 at 600 ms, after a whole run, so the last kills may find the
    // work done.
    return int(startUp + (full - startUp) * 1.2 * k / Kills);
}

} // namespace

class TstBackup : public QObject
{
    Q_OBJECT

private slots:
    // Each test begins with a freshly installed database holding one audit row and with no
    // connection open, so the children and the file operations of the test see a closed file.
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        insertAuditLog(QStringLiteral("t"), QStringLiteral("live database"));
        TestSupport::closeAllConnections();
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // A candidate restores only when its schema is the delivered one: a file
    // that would make every write fail or vanish is refused with the reason,
    // by the restore and by the check every connection makes when it opens.
    void candidateSchemas_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason"); // empty: accepted
        // An empty reason means the file must be accepted; any other reason is text the refusal
        // must contain, here the name of the offending object.
        QTest::newRow("delivered") << QStringList{} << QString();
        QTest::newRow("with the calibration tables")
            << QStringList{"CREATE TABLE ChannelCalibration(Name TEXT PRIMARY KEY UNIQUE NOT NULL, Data TEXT)",
                           "CREATE TABLE ChannelCalibrationData(StartTime TEXT PRIMARY KEY UNIQUE NOT NULL, "
                           "ChannelName TEXT,ChannelMode TEXT,CollectionName TEXT,ChannelNumber TEXT, "
                           "CalibrationCriteria TEXT,CalibrationData1 TEXT,CalibrationData2 TEXT, "
                           "CalibrationData3 TEXT,CalibrationData4 TEXT,CalibrationData5 TEXT, "
                           "CalibrationData6 TEXT,CalibrationData7 TEXT,CalibrationData8 TEXT,CalibrationData9 TEXT)"}
            << QString();
        QTest::newRow("written differently") // case, quotes and blanks do not matter
            << QStringList{"drop table AuditLog", "create table \"AUDITLOG\"([Time] text,\n\tType TEXT , `Content` TEXT)",
                           "create index AuditLog_Time on AuditLog(Time)"}
            << QString();
        // Missing indexes of ours and extra tables or indexes of its own do not stop a file from
        // being restored.
        QTest::newRow("an index of ours missing") << QStringList{"drop index ParametersData_Name"} << QString();
        QTest::newRow("a table of its own") << QStringList{"create table Notes (a text)", "create index Notes_a on Notes(a)"}
                                            << QString();
        QTest::newRow("trigger emptying the samples")
            << QStringList{"create trigger wipe after insert on ParametersData begin delete from ParametersData; end"}
            << "wipe";
        QTest::newRow("trigger on a table of its own")
            << QStringList{"create table Notes (a text)",
                           "create trigger spy after insert on Notes begin delete from AuditLog; end"}
            << "spy";
        QTest::newRow("one column of samples")
            << QStringList{"drop table ParametersData", "create table ParametersData (Name TEXT)"} << "ParametersData";
        QTest::newRow("numbers instead of texts")
            << QStringList{"drop table ParametersData",
                           "create table ParametersData (Name TEXT, SampleTime TEXT, SampleValues REAL)"}
            << "ParametersData";
        QTest::newRow("a check that refuses")
            << QStringList{"drop table AuditLog", "create table AuditLog (Time TEXT, Type TEXT, Content TEXT, check (0))"}
            << "AuditLog";
        // Objects that would change what a write does, such as triggers, views, checks and unique
        // indexes, are refused by name, as are changed or missing tables.
        QTest::newRow("unique names") << QStringList{"create unique index OneSample on ParametersData (Name)"}
                                      << "OneSample";
        QTest::newRow("view") << QStringList{"create view Everything as select * from AuditLog"} << "Everything";
        QTest::newRow("a table missing") << QStringList{"drop table SystemSet"} << "SystemSet";
    }
    void candidateSchemas()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        const QString source = candidate(QStringLiteral("candidate.db3"), statements);
        QVERIFY(!source.isEmpty());

        QString why;
        // The open-time check and the restore below must give the same verdict for the same file.
        QCOMPARE(Database::isUsableFile(source, &why), reason.isEmpty());
        if (!reason.isEmpty())
            QVERIFY2(why.contains(reason), qPrintable(why));

        // Hashed before the restore, so a refusal can be shown to leave the live file byte for
        // byte as it was.
        const QByteArray before = fileHash(Database::path());
        why.clear();
        QCOMPARE(Backup::restoreDatabase(source, &why), reason.isEmpty());
        // Accepted or refused, the restore leaves no file beside the live database.
        QVERIFY(leftovers().isEmpty());
        if (reason.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
            // The restored file has to take a write: one sample stored under "P" must read back as
            // exactly one.
            QVERIFY(Database::openDefault());
            QVERIFY(insertSample({QStringLiteral("P"), QDateTime::currentDateTime(), {QStringLiteral("1")}}, QString()));
            QList<SampleRecord> samples;
            QVERIFY(selectSamples(samples, QStringLiteral("P")));
            QCOMPARE(samples.size(), 1);
        } else {
            QVERIFY2(why.contains(reason), qPrintable(why));
            QCOMPARE(fileHash(Database::path()), before); // the live database untouched
        }
    }

    // Killed at any moment, a backup leaves either a complete backup under the
    // backup's name or nothing there; what it left under its temporary name goes
    // at the next start.
    void killedBackupsLeaveNoPartialBackup()
    {
        // The live database is replaced by a large one, so that each copy lasts long enough to be
        // killed part-way.
        largeDatabase(QStringLiteral("DAQ-M3X0.db3"), QStringLiteral("live"), LargeRows);
        QDir().mkdir(QStringLiteral("backups"));
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("backups"));
        // Each run writes to its own name, k in two digits; target(99) is the run that is never
        // killed.
        auto target = [&](int k) { return dir + QStringLiteral("/2025_01_01_00_%1_DAQ-M3X0.db3").arg(k, 2, 10, QLatin1Char('0')); };

        // Without arguments the child exits at once on the argument check, so this run times only
        // the process start-up.
        const qint64 startUp = runChild({}, -1);
        const qint64 full = runChild({QStringLiteral("backup"), QDir::currentPath(), target(99)}, -1);
        QCOMPARE(completeRows(target(99), QStringLiteral("ParametersData")), LargeRows);
        // A set, because a partial file left by one kill is found again after every later one.
        QSet<QString> partial; // what kills during the copy left
        for (int k = 0; k < Kills; ++k) {
            runChild({QStringLiteral("backup"), QDir::currentPath(), target(k)}, killTime(startUp, full, k));
            for (const QString &name : QDir(dir).entryList({QStringLiteral("*.partial-*[0-9a-f]")}, QDir::Files))
                partial.insert(name);
        }

        // Every file under a backup name, including target(99), must be complete; hence the count
        // of finished killed runs is one less than the list.
        const QStringList backups = QDir(dir).entryList({QStringLiteral("*_DAQ-M3X0.db3")}, QDir::Files);
        for (const QString &name : backups)
            QVERIFY2(completeRows(dir + QLatin1Char('/') + name, QStringLiteral("ParametersData")) == LargeRows,
                     qPrintable(name + QStringLiteral(" is not a complete backup")));
        qInfo("a backup takes %d ms; of %d killed backups %d finished, %d left a partial file", int(full), Kills,
              int(backups.size()) - 1, int(partial.size()));

        // The start-up clean-up: partial files go, so only the complete backups remain in the
        // directory.
        Backup::removePartialBackups(dir);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot), backups);
    }

    // Killed at any moment, a restore leaves the previous or the restored
    // database in place, complete, and nothing beside it after the next start.
    void killedRestoresLeaveOneCompleteDatabase()
    {
        // A small "old" database, copied over the live file before every run.
        const QString fresh = largeDatabase(QStringLiteral("old.db3"), QStringLiteral("old"), 10);
        QDir().mkdir(QStringLiteral("elsewhere"));
        const QString source =
            largeDatabase(QStringLiteral("elsewhere/new.db3"), QStringLiteral("new"), LargeRows);
        // Each run begins from the same old database, whatever the previous kill left.
        auto reset = [&] {
            QFile::remove(Database::path());
            QVERIFY(QFile::copy(fresh, Database::path()));
        };
        reset();
        const qint64 startUp = runChild({}, -1);
        const qint64 full = runChild({QStringLiteral("restore"), QDir::currentPath(), source}, -1);
        // An uninterrupted restore must bring the "new" marker into place.
        QCOMPARE(marker(Database::path()), QStringLiteral("new"));

        QStringList seen;
        for (int k = 0; k < Kills; ++k) {
            reset();
            runChild({QStringLiteral("restore"), QDir::currentPath(), source}, killTime(startUp, full, k));
            // How many files the kill left beside the database, noted before the recovery removes
            // them.
            seen << QString::number(leftovers().size());
            // What the next start runs: it finishes or undoes the restore, leaving one file.
            Backup::recoverInterruptedRestore(); // the next start
            QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
            QString why;
            QVERIFY2(Database::checkFile(Database::path(), Database::Check::SchemaAndIntegrity, &why), qPrintable(why));
            const QString found = marker(Database::path());
            QVERIFY2(found == QLatin1String("old") || found == QLatin1String("new"), qPrintable(found));
            // Each entry reads like "1:old": files left by the kill, then the marker found after
            // recovery.
            seen.last() += QLatin1Char(':') + found;
        }
        qInfo("a restore takes %d ms; files beside the database after each kill, and the database in place: %s",
              int(full), qPrintable(seen.join(' ')));
    }

    // What the start-up makes of the file a restore kept aside, by where the restore stopped.
    void interruptedRestoreIsFinishedOrUndone_data()
    {
        // stoppedAt is how far the simulated restore got; inPlace is the marker expected in the
        // live file after recovery.
        QTest::addColumn<QString>("stoppedAt");
        QTest::addColumn<QString>("inPlace");
        QTest::newRow("old file just kept aside") << "kept" << "old";
        QTest::newRow("new file in place") << "renamed" << "new";
        QTest::newRow("file in place unusable") << "broken" << "old";
        QTest::newRow("no file in place") << "missing" << "old";
    }
    void interruptedRestoreIsFinishedOrUndone()
    {
        QFETCH(QString, stoppedAt);
        QFETCH(QString, inPlace);
        const QString old = largeDatabase(QStringLiteral("old.db3"), QStringLiteral("old"), 1);
        const QString fresh = largeDatabase(QStringLiteral("new.db3"), QStringLiteral("new"), 1);
        // A process that has ended left the file kept aside.
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList());
        QVERIFY(ended.waitForStarted(5000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(5000));
        // The name a restore gives the previous database it keeps aside: live path, ".previous-",
        // process id, identifier.
        const QString kept =
            Database::path() + QStringLiteral(".previous-%1-1b4e28ba-2fa1-11d2-883f-0016d3cca427").arg(pid);
        QFile::remove(Database::path());
        // The old database is kept aside and the live name is left empty; the cases below fill it.
        QVERIFY(QFile::copy(old, kept));
        if (stoppedAt == QLatin1String("kept")) {
            // A hard link gives the live name and the kept name one and the same old file, as when
            // the restore stopped just after keeping it aside.
            QCOMPARE(::link(QFile::encodeName(kept).constData(), QFile::encodeName(Database::path()).constData()), 0);
        } else if (stoppedAt == QLatin1String("renamed")) {
            QVERIFY(QFile::copy(fresh, Database::path()));
        } else if (stoppedAt == QLatin1String("broken")) {
            QFile f(Database::path());
            // Text where a database should be, which the recovery must not keep.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a database") > 0);
        }
        // The new file stays only when a usable database is in place; otherwise, and when nothing
        // is in place, the kept old file comes back.
        Backup::recoverInterruptedRestore();
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(' ')));
        QCOMPARE(marker(Database::path()), inPlace);
    }

    // Temporary files of a process that still runs are its work: left alone.
    void workOfARunningProcessStays()
    {
        // This test process is running, so files carrying its id count as work under way.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString uuid = QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427");
        QDir().mkdir(QStringLiteral("backups"));
        // A partial backup and a restore file of this process, and a file whose name has the
        // partial pattern but not the database's name, with process id 1.
        const QStringList files{QStringLiteral("backups/2025_01_01_00_00_DAQ-M3X0.db3.partial-") + pid + '-' + uuid,
                                QStringLiteral("DAQ-M3X0.db3.restore-") + pid + '-' + uuid,
                                QStringLiteral("backups/notes.partial-1-") + uuid};
        for (const QString &f : files) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // With false, files of running processes are spared, as while the program runs.
        Backup::removePartialBackups(QStringLiteral("backups"), false);
        for (const QString &f : files)
            QVERIFY2(QFile::exists(f), qPrintable(f));
        // At start-up no work of this process can be under way: its id is a
        // reused one. A file not named like ours stays in any case.
        Backup::removePartialBackups(QStringLiteral("backups"));
        Backup::recoverInterruptedRestore();
        // Run at start-up, both files of this process go.
        QVERIFY(!QFile::exists(files.at(0)));
        QVERIFY(!QFile::exists(files.at(1)));
        QVERIFY(QFile::exists(files.at(2)));
    }
};

DAQ_TEST_CLASS(TstBackup)
#include "tst_backup.moc"
