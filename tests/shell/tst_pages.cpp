// The system-settings page, the audit-log page with its PDF export and the
// alarm e-mail settings dialog, each on a real database file.

#include "englishtext.h"
#include "fixtures.h"
#include "margins.h"
#include "messageseam.h"
#include "smtppeer.h"
#include "testregistry.h"

#include "services/mailaccount.h"
#include "shell/pages/systemsetpage.h"
#include "shell/pages/viewlog.h"
#include "shell/pages/viewlogset.h"
#include "store/auditlog.h"
#include "store/backup.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/sql.h"
#include "store/systemset.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QApplication>
#include <QAtomicInt>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

using TestSupport::MessageSeam;

namespace {

// Reads one stored system setting by key. The value starts empty and the result of
// readSystemSetting is not checked, so a key that cannot be read compares as whatever the call
// left in the string.
QString stored(const QString &key)
{
    QString value;
    readSystemSetting(key, value);
    return value;
}

// Runs `sql` on a private connection to `file`; returns the first column of the first row.
QVariant scalar(const QString &file, const QString &sql)
{
    QVariant out;
    // The connection name is fixed, so only one probe can exist at a time; it is removed again
    // before the function returns, which lets calls run one after another.
    const QString name = QStringLiteral("probe");
    {
        // The database handle and the query live in this inner block so both are destroyed before
        // removeDatabase runs; otherwise Qt would warn that the connection is still in use.
        // QSQLITE creates a missing file on open, and the restore test relies on this to build a
        // fresh file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            // When the open, the statement or the first row fails, `out` stays an invalid
            // QVariant. Callers read it with toString or toInt, so a failure shows up as an empty
            // string or 0 rather than an error.
            if (q.exec(sql) && q.next())
                out = q.value(0);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// Adds one AuditLog row on the default connection, with the values in column order: time, type,
// content. A QVERIFY failure here only returns from this helper; the failure is still recorded
// against the running test.
void insertEntry(const QString &time, const QString &type, const QString &content)
{
    QSqlQuery q = Sql::query();
    QVERIFY(Sql::execOnce(q, {QStringLiteral("insert into AuditLog values (?,?,?)"), {time, type, content}}));
}

// Empties AuditLog on the default connection, so each test starts from rows it inserted itself.
void clearAuditLog()
{
    QSqlQuery q = Sql::query();
    QVERIFY(q.exec(QStringLiteral("delete from AuditLog")));
}

// Collects the text of column `col` from every row, top to bottom, so results can be compared as
// ordered lists. It relies on every row having an item in that column.
QStringList column(QTableWidget *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, col)->text();
    return out;
}

// Runs an external tool and returns its standard output decoded as UTF-8, waiting at most 60
// seconds. The exit code and standard error are not looked at, so a missing tool gives an empty
// string, and the content checks that follow then fail.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// ---------------------------------------------------------------------------

class SystemSetPageTest : public QObject
{
    Q_OBJECT

    SettingsRecord m_settings;

    // Builds a settings page bound to the shared m_settings record. Because the record outlives
    // each page, every test sees the values earlier tests left in it.
    std::unique_ptr<SystemSet> makePage()
    {
        auto page = std::make_unique<SystemSet>();
        page->setSettings(&m_settings);
        // What the main window does around a restore.
        connect(page.get(), &SystemSet::SQListClose_signals, [] { Database::closeDefault(); });
        // A QVERIFY inside the lambda returns only from the lambda. A failed reopen is recorded,
        // but the test goes on.
        connect(page.get(), &SystemSet::SQListOpen_signals, [] { QVERIFY(Database::openDefault()); });
        return page;
    }

private slots:
    // Installs a test database, opens the default connection and loads the settings record. The
    // tests expect loadSettings to return 0 on success.
    void initTestCase()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QCOMPARE(loadSettings(m_settings), 0);
    }
    void cleanupTestCase() { TestSupport::closeAllConnections(); }

    void autoBackupSwitch_data()
    {
        QTest::addColumn<QString>("cycle");
        // An empty `message` means no message box is expected and the change must be stored; a
        // non-empty one means the click is refused.
        QTest::addColumn<QString>("directory"); // "ok" = an existing one
        QTest::addColumn<bool>("wasChecked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("checkedAfter");

        // Refusal rows: a cycle of "0" or an empty cycle gives the cycle message, and a missing or
        // vanished directory gives the path message. In each case the box ends in its starting
        // state.
        QTest::newRow("cycle 0 blocks checking") << "0" << "ok" << false << "备份周期不能为0！" << false;
        QTest::newRow("empty cycle blocks unchecking") << "" << "ok" << true << "备份周期不能为0！" << true;
        QTest::newRow("no directory chosen") << "3" << "" << false << "备份路径不存在！" << false;
        QTest::newRow("directory gone") << "3" << "/nonexistent/backups" << false << "备份路径不存在！" << false;
        QTest::newRow("checking stores") << "7" << "ok" << false << "" << true;
        QTest::newRow("unchecking stores") << "5" << "ok" << true << "" << false;
    }

    void autoBackupSwitch()
    {
        QFETCH(QString, cycle);
        QFETCH(QString, directory);
        QFETCH(bool, wasChecked);
        QFETCH(QString, message);
        QFETCH(bool, checkedAfter);

        // The "ok" directory is created relative to the working directory, so it exists for every
        // row that names it.
        QDir().mkpath(QStringLiteral("backups"));
        m_settings.backupPath = directory == QLatin1String("ok") ? QDir::current().absoluteFilePath("backups") : directory;
        m_settings.autoBackup = wasChecked;
        // Cycle 1 is a marker that no data row uses. After a refused click, the record and the
        // stored row must still read 1.
        m_settings.backupCycle = 1;
        QVERIFY(writeSystemFlag(QStringLiteral("AutoBackup"), wasChecked));
        QVERIFY(writeSystemSetting(QStringLiteral("BackupCycle"), QStringLiteral("1")));

        auto page = makePage();
        page->lineEdit_BackupsCycle->setText(cycle);
        MessageSeam seam;
        if (!message.isEmpty())
            seam.expect(message);
        // The click toggles the box. On refusal the page must set it back, which checkedAfter ==
        // wasChecked expresses.
        page->checkBox_AutoBackup->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(page->checkBox_AutoBackup->isChecked(), checkedAfter);

        // On success the flag is stored as the text "true" or "false", the cycle as typed, and the
        // path field is enabled exactly when automatic backup is on.
        if (message.isEmpty()) {
            QCOMPARE(m_settings.autoBackup, checkedAfter);
            QCOMPARE(m_settings.backupCycle, cycle.toInt());
            QCOMPARE(stored("AutoBackup"), checkedAfter ? QStringLiteral("true") : QStringLiteral("false"));
            QCOMPARE(stored("BackupCycle"), cycle);
            QCOMPARE(page->lineEdit_BackupPath->isEnabled(), checkedAfter);
        } else {
            // On refusal neither the record nor the stored cycle changes.
            QCOMPARE(m_settings.autoBackup, wasChecked);
            QCOMPARE(m_settings.backupCycle, 1);
            QCOMPARE(stored("BackupCycle"), QStringLiteral("1"));
        }
    }

    void languageSwitchKeepsTheCycle()
    {
        // The cycle comes from the record. Retranslating must refill the field with it, here 4,
        // rather than clear it.
        m_settings.backupCycle = 4;
        auto page = makePage();
        page->retranslate();
        QCOMPARE(page->lineEdit_BackupsCycle->text(), QStringLiteral("4"));
    }

    void chooseDirectory()
    {
        auto page = makePage();
        // Cancelling the directory dialog returns an empty path, which must leave the stored
        // BackupPath untouched.
        const QString before = stored("BackupPath");
        {
            MessageSeam seam;
            seam.expectFile(QString());
            page->pushButton_Select1->click();
        }
        QCOMPARE(stored("BackupPath"), before);
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("chosen"));
        QDir().mkpath(dir);
        {
            MessageSeam seam;
            seam.expectFile(dir);
            page->pushButton_Select1->click();
            // describe() renders a file request as "kind: title / filter". A directory request has
            // no filter, hence the empty text after the slash.
            QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QStringLiteral("Directory: 选择目录 / "));
        }
        // A chosen directory is written in three places: the database row, the record and the path
        // field.
        QCOMPARE(stored("BackupPath"), dir);
        QCOMPARE(m_settings.backupPath, dir);
        QCOMPARE(page->lineEdit_BackupPath->text(), dir);
    }

    void manualBackup()
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("typed"));
        QDir().mkpath(dir);
        const QString storedPath = stored("BackupPath");
        auto page = makePage();
        {
            // Two refusals in a row: an empty path, then a directory that does not exist. Both are
            // checked on one seam, in that order.
            MessageSeam seam;
            page->lineEdit_BackupPath->setText(QString());
            seam.expect(QStringLiteral("请选择备份路径！"));
            page->pushButton_Backups->click();
            page->lineEdit_BackupPath->setText(dir + QStringLiteral("/missing"));
            seam.expect(QStringLiteral("备份失败：路径不存在！"));
            page->pushButton_Backups->click();
            QVERIFY(seam.allSeen());
        }

        // Two backups in one minute: the second finds its target taken.
        while (QTime::currentTime().second() >= 55)
            QTest::qWait(500);
        // The loop above waits out the last seconds of a minute. Backup names carry year, month,
        // day, hour and minute but no seconds, so both clicks fall in the same minute and the
        // second one meets an existing name.
        page->lineEdit_BackupPath->setText(dir);
        // One second of slack, so a backup time kept at whole seconds still compares as not
        // earlier than this.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("备份成功！"));
            seam.expect(QStringLiteral("备份失败！"));
            page->pushButton_Backups->click();
            page->pushButton_Backups->click();
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shownTexts(), (QStringList{QStringLiteral("备份成功！"), QStringLiteral("备份失败！")}));
        }
        // Only one backup file matches, and its name fits the pattern of four-digit year, then
        // month, day, hour and minute, each two digits and joined by underscores, followed by the
        // fixed suffix.
        const QStringList files = QDir(dir).entryList({QStringLiteral("*_DAQ-M3X0.db3")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_DAQ-M3X0\\.db3$")).match(files.first()).hasMatch());
        // The copy must be a complete SQLite file: integrity_check reads back the single row "ok".
        QCOMPARE(scalar(QDir(dir).absoluteFilePath(files.first()), QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QVERIFY(m_settings.backupTime >= before);
        QCOMPARE(stored("BackupTime"), m_settings.backupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        QCOMPARE(stored("BackupPath"), storedPath); // a typed directory is used, not stored
    }

    // A second thread writes to the same database on its own connection while the page backs it
    // up. The copy must be consistent and must hold whole transactions only.
    void backupWhileAnotherConnectionWrites()
    {
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("live"));
        QDir().mkpath(dir);
        // Both counters are captured by reference, so the thread must be waited for before this
        // function returns.
        QAtomicInt stop(0);
        QAtomicInt written(0);
        QThread *writer = QThread::create([&] {
            Database::ScopedConnection conn(QStringLiteral("writer"));
            QSqlQuery q(QSqlDatabase::database(conn.name()));
            // Each pass writes 20 rows of 200 characters in one transaction. `written` grows only
            // after a successful commit, so it always counts whole transactions.
            while (!stop.loadAcquire()) {
                QSqlDatabase::database(conn.name()).transaction();
                for (int i = 0; i < 20; ++i) {
                    q.prepare(QStringLiteral("insert into AuditLog values (?,?,?)"));
                    q.addBindValue(QStringLiteral("2030-01-01 00:00:00"));
                    q.addBindValue(QStringLiteral("写入"));
                    q.addBindValue(QString(200, QLatin1Char('x')));
                    q.exec();
                }
                if (QSqlDatabase::database(conn.name()).commit())
                    written.fetchAndAddOrdered(20);
            }
        });
        writer->start();
        // Ten committed transactions, 200 rows, come before the backup. The copy therefore has a
        // known lower bound, and the writer is still busy while the copy is made.
        while (written.loadAcquire() < 200)
            QThread::msleep(5);
        auto page = makePage();
        page->lineEdit_BackupPath->setText(dir);
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("备份成功！"));
            page->pushButton_Backups->click();
            QVERIFY(seam.allSeen());
        }
        // The release store pairs with the writer's acquire load, so the thread sees the stop and
        // leaves its loop after its current transaction.
        stop.storeRelease(1);
        writer->wait();
        // A thread from QThread::create is not deleted by itself; it is deleted here after wait()
        // has returned.
        delete writer;
        const QString copy = QDir(dir).absoluteFilePath(QDir(dir).entryList(QDir::Files).value(0));
        QCOMPARE(scalar(copy, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        // Whole transactions only: the copy holds a multiple of 20 written rows.
        const int rows = scalar(copy, QStringLiteral("select count(*) from AuditLog where Type = '写入'")).toInt();
        // At least the 200 rows committed before the click are present, and the count is a
        // multiple of 20, for example 240 but never 230.
        QVERIFY(rows >= 200);
        QCOMPARE(rows % 20, 0);
    }

    // Five candidate files. Only the good copy and the open database's own file count as a
    // successful restore.
    void restore_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("good copy") << "good" << true;
        QTest::newRow("not a database") << "text" << false;
        QTest::newRow("foreign database") << "foreign" << false;
        QTest::newRow("damaged database") << "damaged" << false;
        QTest::newRow("the database itself") << "self" << true;
    }

    void restore()
    {
        QFETCH(QString, kind);
        QFETCH(bool, ok);

        // The current database holds one marker row, "old database", so the rows afterwards show
        // which file is in use.
        clearAuditLog();
        insertEntry(QStringLiteral("2025-01-01 00:00:00"), QStringLiteral("旧"), QStringLiteral("old database"));

        QTemporaryDir elsewhere;
        QString source = elsewhere.filePath(QStringLiteral("candidate.db3"));
        if (kind == QLatin1String("good")) {
            // The good candidate is a copy of the file named by DAQ_TEST_DB, made owner-writable,
            // with one extra "restored" row so it can be told apart.
            QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), source));
            QFile(source).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            scalar(source, QStringLiteral("insert into AuditLog values ('2025-02-02 00:00:00','新','restored')"));
        } else if (kind == QLatin1String("text")) {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 8192 bytes of 'x': a file that is not an SQLite database at all.
            f.write(QByteArray(8192, 'x'));
        } else if (kind == QLatin1String("foreign")) {
            // scalar() on a missing path creates a new SQLite file whose only table is Other, so
            // the schema the page expects is absent.
            scalar(source, QStringLiteral("create table Other (a text)"));
        } else if (kind == QLatin1String("damaged")) {
            QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), source));
            QFile f(source);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            // Every byte from the middle of the file onward is overwritten with 0x5a. For a 64 KiB
            // copy, the last 32 KiB change, while the header at the start stays intact.
            f.write(QByteArray(int(f.size() / 2), char(0x5a)));
        } else {
            // Restoring from the open database's own path must succeed and leave its content as it
            // was.
            source = Database::path();
        }

        auto page = makePage();
        QSignalSpy closed(page.get(), &SystemSet::SQListClose_signals);
        QSignalSpy opened(page.get(), &SystemSet::SQListOpen_signals);
        {
            MessageSeam seam;
            seam.expectFile(source);
            seam.expect(ok ? QStringLiteral("恢复成功！") : QStringLiteral("恢复失败！"));
            page->pushButton_Recovery->click();
            QVERIFY(seam.allSeen());
        }
        // Whatever the outcome, the page closes and reopens the database exactly once, and the
        // default connection is open afterwards.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(opened.count(), 1);
        QVERIFY(QSqlDatabase::database().isOpen());

        QSqlQuery q = Sql::query();
        QVERIFY(q.exec(QStringLiteral("select Content from AuditLog")));
        QStringList contents;
        while (q.next())
            contents << q.value(0).toString();
        // Only the good copy replaces the content. Every refused candidate and the self-restore
        // leave the marker row alone.
        if (kind == QLatin1String("good"))
            QCOMPARE(contents, QStringList{QStringLiteral("restored")});
        else
            QCOMPARE(contents, QStringList{QStringLiteral("old database")});
        // Nothing left behind beside the database.
        const QStringList leftovers = QDir::current().entryList({QStringLiteral("DAQ-M3X0.db3.*")}, QDir::Files);
        // Any file named after the database with an extra suffix left in the working directory
        // fails the test, and the names are printed.
        QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(' ')));
    }

    void restoreCancelled()
    {
        // A cancelled file dialog must emit neither signal, so the database is never closed.
        auto page = makePage();
        QSignalSpy closed(page.get(), &SystemSet::SQListClose_signals);
        QSignalSpy opened(page.get(), &SystemSet::SQListOpen_signals);
        MessageSeam seam;
        seam.expectFile(QString());
        page->pushButton_Recovery->click();
        // The restore dialog is an open-file request limited to .db3 files.
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)),
                 QStringLiteral("Open: 选择文件 / Config Files (*.db3)"));
        QCOMPARE(closed.count() + opened.count(), 0);
    }

    void restoreRefusedWhileAnotherConnectionIsOpen()
    {
        // This row must survive the refused restore.
        insertEntry(QStringLiteral("2025-01-01 00:00:00"), QStringLiteral("旧"), QStringLiteral("still here"));
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(QStringLiteral("candidate.db3"));
        QVERIFY(QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), source));
        // A second named connection stays open while the default one is closed.
        // Backup::restoreDatabase must refuse in this state and fill in a reason.
        QVERIFY(Database::openNamed(QStringLiteral("DAQ")));
        Database::closeDefault();
        QString why;
        QVERIFY(!Backup::restoreDatabase(source, &why));
        QVERIFY(!why.isEmpty());
        Database::removeNamed(QStringLiteral("DAQ"));
        // After the extra connection is removed, the default one reopens and the marker row is
        // still there exactly once.
        QVERIFY(Database::openDefault());
        QSqlQuery q = Sql::query();
        QVERIFY(q.exec(QStringLiteral("select count(*) from AuditLog where Content = 'still here'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void setLanguageAndAccuracy()
    {
        SettingsRecord rows; // the restored file may lack keys: reading adds them
        QCOMPARE(loadSettings(rows), 0);
        m_settings.systemLanguage = QStringLiteral("中文");
        m_settings.dataAccuracy = 9; // outside 0..6: the box shows the nearest entry
        auto page = makePage();
        // The record's Chinese language selects the matching entry in the box.
        QCOMPARE(page->comboBox_Language->currentText(), QStringLiteral("中文"));
        // The out-of-range accuracy 9 is shown as 6, the highest entry.
        QCOMPARE(page->comboBox_DataNumber->currentText(), QStringLiteral("6"));
        page->comboBox_DataNumber->setCurrentText(QStringLiteral("3"));
        QSignalSpy language(page.get(), &SystemSet::Language_signals);
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("设置成功！"));
            page->pushButton_Set->click();
            // Only the title and kind of the first message shown are checked here: its title and
            // the Information kind.
            QCOMPARE(seam.shown().value(0).title, QStringLiteral("警告"));
            QCOMPARE(int(seam.shown().value(0).kind), int(Messages::Kind::Information));
        }
        // The language did not change, so no Language_signals is emitted, though the language and
        // accuracy rows are still written.
        QCOMPARE(language.count(), 0);
        QCOMPARE(stored("SystemLanguage"), QStringLiteral("中文"));
        QCOMPARE(stored("DataAccuracy"), QStringLiteral("3"));
        QCOMPARE(m_settings.dataAccuracy, 3);

        // The same language again: no signal, both keys still written.
        page->comboBox_DataNumber->setCurrentText(QStringLiteral("2"));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("设置成功！"));
            page->pushButton_Set->click();
        }
        QCOMPARE(language.count(), 0);
        QCOMPARE(stored("DataAccuracy"), QStringLiteral("2"));

        // A different language emits one signal carrying the new word and updates the record.
        page->comboBox_Language->setCurrentText(QStringLiteral("English"));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("设置成功！"));
            page->pushButton_Set->click();
        }
        QCOMPARE(language.count(), 1);
        QCOMPARE(language.last().first().toString(), QStringLiteral("English"));
        QCOMPARE(m_settings.systemLanguage, QStringLiteral("English"));
    }

    // The language box shows the language the interface runs in: on a fresh
    // database (no stored language) that is English, so changing only the
    // accuracy switches no language.
    void languageBoxShowsTheLanguageInUse_data()
    {
        // `word` is what the record holds; `shown` is the box entry expected and also the language
        // that must end up stored.
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("shown");
        // An empty word and an unknown word such as "Deutsch" both show English.
        QTest::newRow("fresh database") << QString() << QStringLiteral("English");
        QTest::newRow("中文") << QStringLiteral("中文") << QStringLiteral("中文");
        QTest::newRow("English") << QStringLiteral("English") << QStringLiteral("English");
        QTest::newRow("other word") << QStringLiteral("Deutsch") << QStringLiteral("English");
    }
    void languageBoxShowsTheLanguageInUse()
    {
        QFETCH(QString, word);
        QFETCH(QString, shown);
        SettingsRecord rows;
        // Reloading the settings adds keys the restored file may lack before the page reads them.
        QCOMPARE(loadSettings(rows), 0);
        m_settings.systemLanguage = word;
        auto page = makePage();
        QCOMPARE(page->comboBox_Language->currentText(), shown);
        page->comboBox_DataNumber->setCurrentText(QStringLiteral("4"));
        QSignalSpy language(page.get(), &SystemSet::Language_signals);
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("设置成功！"));
            page->pushButton_Set->click();
            QVERIFY(seam.allSeen());
        }
        // Only a word other than the one in use is a change of language.
        QCOMPARE(language.count(), word == shown ? 0 : 1);
        // The signal carries the shown entry, not the stored word. For "Deutsch" it carries
        // "English".
        if (language.count())
            QCOMPARE(language.first().first().toString(), shown);
        // Saving writes the entry the box shows, so an unknown word is replaced by "English" in
        // the database.
        QCOMPARE(stored(QStringLiteral("SystemLanguage")), shown);
        QCOMPARE(stored(QStringLiteral("DataAccuracy")), QStringLiteral("4"));
    }
};

// ---------------------------------------------------------------------------

class ViewLogSetTest : public QObject
{
    Q_OBJECT

    // The alarm mails go to `peer`, logging in with its account.
    static void useMailServer(const TestSupport::SmtpPeer &peer)
    {
        {
            // QSettings writes its values when it is destroyed. The inner scope ends it here, so
            // the file is complete before anything reads it.
            QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Mail/Server"), QStringLiteral("127.0.0.1"));
            ini.setValue(QStringLiteral("Mail/Port"), peer.port());
            ini.setValue(QStringLiteral("Mail/Account"), TestSupport::SmtpPeer::user());
            ini.setValue(QStringLiteral("Mail/AllowPlainLogin"), true); // the peer offers no TLS
        }
        // The password is stored through MailAccount rather than in the ini file, and the test
        // requires storeAuthorizationCode to succeed.
        QVERIFY(MailAccount::storeAuthorizationCode(TestSupport::SmtpPeer::password()));
    }

    SettingsRecord m_settings;
    // Two alarm rows, newest first, each with time, type, content and a number. They are the rows
    // the dialog is given to mail.
    QList<AuditLogRecord> m_entries{{QStringLiteral("2025-03-05 14:05:00"), QStringLiteral("上限报警"),
                                     QStringLiteral("通道1-1 超上限"), 1},
                                    {QStringLiteral("2025-03-05 14:04:00"), QStringLiteral("通讯异常"),
                                     QStringLiteral("设备1无应答"), 2}};

private slots:
    void initTestCase()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QCOMPARE(loadSettings(m_settings), 0);
    }
    void cleanupTestCase() { TestSupport::closeAllConnections(); }

    void closeCheck()
    {
        // The closing check: valid addresses in fields 1 and 3 with an empty field 2 allow
        // closing. An invalid field 2 refuses the close with a message and keeps the dialog open.
        ViewLogSet dialog;
        dialog.setSettings(&m_settings, {});
        dialog.show();
        dialog.lineEdit_Email1->setText(QStringLiteral("a@plant.cn"));
        dialog.lineEdit_Email3->setText(QStringLiteral("c@plant.cn"));
        QVERIFY(dialog.close());
        dialog.show();
        dialog.lineEdit_Email2->setText(QStringLiteral("not an address"));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("输入的邮件地址不合法！"));
            QVERIFY(!dialog.close());
            QVERIFY(seam.allSeen());
        }
        QVERIFY(dialog.isVisible());
        // The invalid text is cleared before the dialog goes out of scope.
        dialog.lineEdit_Email2->clear();
    }

    void savedOnDestruction_data()
    {
        // Each row gives three address fields, the interval text and the checkbox, then the
        // expected stored address list and the interval as a number.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<int>("recordInterval");

        QTest::newRow("gap in the middle") << QStringList{"a@plant.cn", "", "c@plant.cn"} << "5" << true
                                           << "a@plant.cn" << 5;
        QTest::newRow("invalid second") << QStringList{"a@plant.cn", "bad@", "c@plant.cn"} << "60" << false
                                        << "a@plant.cn" << 60;
        QTest::newRow("all three") << QStringList{"a@plant.cn", "b.x_y@mail.plant.cn", "c@plant.cn"} << "120" << true
                                   << "a@plant.cn,b.x_y@mail.plant.cn,c@plant.cn" << 120;
        // With everything empty, the stored address list and interval text are empty, and the
        // record's interval reads 0.
        QTest::newRow("nothing") << QStringList{"", "", ""} << "" << false << "" << 0;
    }

    void savedOnDestruction()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, interval);
        QFETCH(bool, automatic);
        QFETCH(QString, addresses);
        QFETCH(int, recordInterval);

        auto *dialog = new ViewLogSet;
        dialog->setSettings(&m_settings, m_entries);
        dialog->lineEdit_Email1->setText(fields.at(0));
        dialog->lineEdit_Email2->setText(fields.at(1));
        dialog->lineEdit_Email3->setText(fields.at(2));
        dialog->lineEdit_Trigger->setText(interval);
        dialog->checkBox_Trigger->setChecked(automatic);
        delete dialog; // however the dialog ended: Escape skips the close check

        // The database rows hold text: the joined addresses, the interval as typed and the flag as
        // "true" or "false". The record holds the parsed values.
        QCOMPARE(stored("EmailAddress"), addresses);
        QCOMPARE(stored("EmailInterval"), interval);
        QCOMPARE(stored("EmailAutoTrigger"), automatic ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(m_settings.emailInterval, recordInterval);
        QCOMPARE(m_settings.emailAutoTrigger, automatic);
        QCOMPARE(m_settings.emailAddresses.join(','), addresses);
    }

    void showsAtMostThreeAddresses()
    {
        // The record has four addresses; the dialog shows the first three.
        m_settings.emailAddresses = QStringList{"a@plant.cn", "b@plant.cn", "c@plant.cn", "d@plant.cn"};
        m_settings.emailInterval = 30;
        {
            ViewLogSet dialog;
            dialog.setSettings(&m_settings, {});
            QCOMPARE(dialog.lineEdit_Email3->text(), QStringLiteral("c@plant.cn"));
            QCOMPARE(dialog.lineEdit_Trigger->text(), QStringLiteral("30"));
        }
        // On destruction only the three shown addresses are stored back; the fourth is dropped.
        QCOMPARE(stored("EmailAddress"), QStringLiteral("a@plant.cn,b@plant.cn,c@plant.cn"));
    }

    void alarmText()
    {
        ViewLogSet dialog;
        dialog.setSettings(&m_settings, m_entries);
        QString text;
        // One line per row, "time;type;content" followed by a newline, in the order given. The
        // number field does not appear.
        QVERIFY(dialog.buildAlarmText(text));
        QCOMPARE(text, QStringLiteral("2025-03-05 14:05:00;上限报警;通道1-1 超上限\n2025-03-05 14:04:00;通讯异常;设备1无应答\n"));
        ViewLogSet empty;
        empty.setSettings(&m_settings, {});
        // With no rows there is no text, and buildAlarmText returns false.
        QVERIFY(!empty.buildAlarmText(text));
    }

    void send()
    {
        TestSupport::SmtpPeer peer;
        QVERIFY(peer.start({QStringLiteral("--reject"), QStringLiteral("gone@plant.cn")}));
        useMailServer(peer);

        ViewLogSet dialog;
        dialog.setSettings(&m_settings, m_entries);
        // All three fields are cleared, so the first click has no recipient.
        dialog.lineEdit_Email1->clear();
        dialog.lineEdit_Email2->clear();
        dialog.lineEdit_Email3->clear();

        // Nothing to send to, or nothing to send: no connection is made.
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("请先填写收件人邮箱！"));
            dialog.pushButton_Send->click();
            QVERIFY(seam.allSeen());
        }
        {
            ViewLogSet noEntries;
            noEntries.setSettings(&m_settings, {});
            noEntries.lineEdit_Email1->setText(QStringLiteral("ops@plant.cn"));
            MessageSeam seam;
            seam.expect(QStringLiteral("当前无报警信息！"));
            noEntries.pushButton_Send->click();
            QVERIFY(seam.allSeen());
        }
        // Neither refusal reached the peer: both are checked before any connection is made.
        QVERIFY(peer.clientConnections().isEmpty());

        // Field 3 after an empty field 2 is not used.
        dialog.lineEdit_Email1->setText(QStringLiteral("ops@plant.cn"));
        dialog.lineEdit_Email3->setText(QStringLiteral("late@plant.cn"));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("邮件发送成功！"));
            dialog.pushButton_Send->click();
            // Sending finishes after the click returns, so the message is awaited with
            // QTRY_VERIFY.
            QTRY_VERIFY(seam.allSeen());
        }
        // One mail arrives, with the alarm subject, the first alarm line in its body and a single
        // recipient, because field 3 was skipped.
        QCOMPARE(peer.mails().size(), 1);
        const QJsonObject mail = peer.mails().first();
        QCOMPARE(mail.value("subject").toString(), QStringLiteral("采集器报警"));
        QVERIFY(mail.value("body").toString().contains(QStringLiteral("2025-03-05 14:05:00;上限报警;通道1-1 超上限")));
        QCOMPARE(mail.value("to").toArray().size(), 1);

        // A refused recipient is a failure with its reason, never a success.
        dialog.lineEdit_Email1->setText(QStringLiteral("gone@plant.cn"));
        dialog.lineEdit_Email3->clear();
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("邮件发送失败："));
            dialog.pushButton_Send->click();
            QTRY_VERIFY(seam.allSeen());
            // The failure message names the refused address.
            QVERIFY(seam.shownTexts().first().contains(QStringLiteral("gone@plant.cn")));
        }

        // A server that cannot be reached.
        {
            QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
            // Port 1 on the local host, where the peer does not listen, so no connection can be
            // made.
            ini.setValue(QStringLiteral("Mail/Port"), 1);
        }
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("当前无网络，邮件发送失败！"));
            dialog.pushButton_Send->click();
            QTRY_VERIFY(seam.allSeen());
        }
        // The field is cleared so the dialog leaves no address behind when it is destroyed.
        dialog.lineEdit_Email1->clear();
    }

    // The dialogue with a slow server runs on a worker: the click returns at
    // once, a busy box holds the user off, and the result comes afterwards.
    void sendLeavesTheEventLoopRunning()
    {
        // The greeting comes twice the time "at once" allows after the connection.
        TestSupport::SmtpPeer peer;
        // With AtOnceMs as the unit, the greeting comes after 2 units.
        QVERIFY(peer.start({QStringLiteral("--slow-greeting-ms"), QString::number(2 * TestSupport::AtOnceMs)}));
        useMailServer(peer);
        // The reply wait is raised to 4 units, so the 2-unit greeting falls inside it, and the
        // final wait allows 6 units in all.
        Timing::override(Timing::SmtpReplyWait, 4 * TestSupport::AtOnceMs);
        ViewLogSet dialog;
        dialog.setSettings(&m_settings, m_entries);
        dialog.lineEdit_Email1->setText(QStringLiteral("ops@plant.cn"));
        dialog.lineEdit_Email2->clear();
        MessageSeam seam;
        seam.expect(QStringLiteral("邮件发送成功！"));
        QElapsedTimer clock;
        clock.start();
        dialog.pushButton_Send->click();
        QVERIFY2(clock.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(clock.elapsed()))); // not one server reply was waited for
        // While the mail is in flight, the dialog reports sending, holds a QWaiting child and
        // disables the send button.
        QVERIFY(dialog.sending());
        QVERIFY(dialog.findChild<QWaiting *>());
        QVERIFY(!dialog.pushButton_Send->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), 6 * TestSupport::AtOnceMs);
        // Once the result is shown, all three are undone.
        QVERIFY(!dialog.sending());
        QVERIFY(!dialog.findChild<QWaiting *>());
        QVERIFY(dialog.pushButton_Send->isEnabled());
        QCOMPARE(peer.mails().size(), 1);
        // Later tests get the normal reply wait again; this line runs only if every check above
        // passed.
        Timing::resetOverrides();
        dialog.lineEdit_Email1->clear();
    }
};

// ---------------------------------------------------------------------------

class ViewLogTest : public QObject
{
    Q_OBJECT

    SettingsRecord m_settings;

    // Six rows over two days. c and c2 share one second, a and c and d are limit alarms, and e's
    // type contains both '_' and '%'.
    void fill()
    {
        clearAuditLog();
        insertEntry("2025-03-01 08:00:00", "下限报警", "a");
        insertEntry("2025-03-01 09:00:00", "通讯异常", "b");
        insertEntry("2025-03-01 10:00:00", "上限报警", "c");
        insertEntry("2025-03-01 10:00:00", "通讯异常", "c2 same second");
        insertEntry("2025-03-02 08:00:00", "上限报警", "d");
        insertEntry("2025-03-02 09:00:00", "报警_100%", "e");
    }

private slots:
    void initTestCase()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QCOMPARE(loadSettings(m_settings), 0);
    }
    void cleanupTestCase() { TestSupport::closeAllConnections(); }

    void filters_data()
    {
        // An empty `start` means the list is checked as built, without a search.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("construction lists all, newest first")
            << "" << "" << "" << QStringList{"e", "d", "c2 same second", "c", "b", "a"};
        // Both ends of the range are included: b at the start and d at the end are listed.
        QTest::newRow("empty type: every type in range")
            << "2025-03-01 09:00:00" << "2025-03-02 08:00:00" << "" << QStringList{"d", "c2 same second", "c", "b"};
        // The type matches as a substring. a, c and d are listed; e's type also contains the word,
        // but its time lies after 08:59:59.
        QTest::newRow("报警 lists both limit alarms")
            << "2025-03-01 00:00:00" << "2025-03-02 08:59:59" << "报警" << QStringList{"d", "c", "a"};
        // '%' and '_' are taken as plain characters, so only e matches, not every row.
        QTest::newRow("% matches literally") << "2025-01-01 00:00:00" << "2026-01-01 00:00:00" << "%" << QStringList{"e"};
        QTest::newRow("_ matches literally") << "2025-01-01 00:00:00" << "2026-01-01 00:00:00" << "_" << QStringList{"e"};
        // A type containing quotes is searched as text and matches no row.
        QTest::newRow("quote in type") << "2025-01-01 00:00:00" << "2026-01-01 00:00:00" << "' or '1'='1"
                                       << QStringList{};
    }

    void filters()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, type);
        QFETCH(QStringList, listed);
        fill();
        ViewLog page;
        page.setSettings(&m_settings);
        if (!start.isEmpty()) {
            page.dateTimeEdit_Start->setDateTime(QDateTime::fromString(start, "yyyy-MM-dd hh:mm:ss"));
            page.dateTimeEdit_End->setDateTime(QDateTime::fromString(end, "yyyy-MM-dd hh:mm:ss"));
            page.lineEdit_Type->setText(type);
            page.pushButton_Search->click();
        }
        // Column 2 holds the content, so the list shows which rows are displayed and in what
        // order.
        QCOMPARE(column(page.tableWidget_List, 2), listed);
    }

    // A type longer than the type column (an entry written in English) widens
    // the column, so the type is never cut; short types keep its width.
    void typeColumnShowsTheWholeType()
    {
        clearAuditLog();
        insertEntry("2025-03-01 08:00:00", "报警", "short");
        ViewLog page;
        page.resize(1015, 637);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // With only a short type, the type column keeps its width of 150.
        QCOMPARE(page.tableWidget_List->columnWidth(1), 150);
        insertEntry("2025-03-01 09:00:00", "Communication fault (storage)", "long");
        page.pushButton_Search->click();
        // The column must be wider than the text's advance in the table's font, so the whole type
        // fits.
        const int needed = page.tableWidget_List->fontMetrics().horizontalAdvance("Communication fault (storage)");
        QVERIFY2(page.tableWidget_List->columnWidth(1) > needed,
                 qPrintable(QString("%1 <= %2").arg(page.tableWidget_List->columnWidth(1)).arg(needed)));
    }

    void deleteListedUnderFilter()
    {
        fill();
        ViewLog page;
        page.setSettings(&m_settings);
        page.dateTimeEdit_Start->setDateTime(QDateTime::fromString("2025-03-01 00:00:00", "yyyy-MM-dd hh:mm:ss"));
        page.dateTimeEdit_End->setDateTime(QDateTime::fromString("2025-03-01 23:59:59", "yyyy-MM-dd hh:mm:ss"));
        page.lineEdit_Type->setText(QStringLiteral("报警"));
        page.pushButton_Search->click();
        // Only the limit alarms of the first day are listed: c and a.
        QCOMPARE(column(page.tableWidget_List, 2), (QStringList{"c", "a"}));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("确认删除通知？"), 1); // No
            // The answer is given by button index: 1 keeps the rows, as the unchanged list below
            // shows.
            page.deleteShownEntries();
        }
        QCOMPARE(column(page.tableWidget_List, 2), (QStringList{"c", "a"}));
        {
            MessageSeam seam;
            seam.expect(QStringLiteral("确认删除通知？"), 0); // Yes
            page.deleteShownEntries();
        }
        // Exactly the listed entries went; the unlisted one of the same second stays,
        // and the table lists everything that is left.
        QCOMPARE(column(page.tableWidget_List, 2), (QStringList{"e", "d", "c2 same second", "b"}));
    }

    // Every page repeats the title and the headings, which are those of the
    // page's table; in English the document holds no Chinese character and
    // no punctuation outside ASCII (the entries, written in English, neither).
    void pdfExport_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("english");
        // An empty log still gives one page; 24 rows fill one page and a 25th opens a second.
        QTest::newRow("empty") << 0 << 1 << false;
        QTest::newRow("one full page") << 24 << 1 << false;
        QTest::newRow("one row more") << 25 << 2 << false;
        QTest::newRow("one row more, English") << 25 << 2 << true;
    }

    void pdfExport()
    {
        QFETCH(int, rows);
        QFETCH(int, pages);
        QFETCH(bool, english);
        // The translation is loaded only for the English row and lives until the export is done.
        std::unique_ptr<TestSupport::English> translation;
        if (english) {
            translation = std::make_unique<TestSupport::English>();
            QVERIFY(translation->loaded());
        }
        const QString type = english ? QStringLiteral("Upper limit alarm") : QStringLiteral("上限报警");
        const QString content = english ? QStringLiteral("Channel %1 above the upper limit") : QStringLiteral("通道%1 温度超上限");
        clearAuditLog();
        for (int i = 0; i < rows; ++i)
            insertEntry(QStringLiteral("2025-03-01 08:%1:00").arg(i, 2, 10, QLatin1Char('0')), type, content.arg(i + 1));
        ViewLog page;
        page.setSettings(&m_settings);
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("audit_%1.pdf").arg(rows));
        {
            MessageSeam seam;
            seam.expectFile(file);
            seam.expect(english ? QStringLiteral("Saved successfully!") : QStringLiteral("保存成功！"));
            page.exportShownEntriesToPdf();
            QVERIFY(seam.allSeen());
            // The save request has a translated title and a PDF filter in both languages.
            QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)),
                     english ? QStringLiteral("Save: Download Notifications / PDF Document (*.pdf)")
                             : QStringLiteral("Save: 下载通知 / PDF 文档 (*.pdf)"));
        }
        const QString info = run(QStringLiteral("pdfinfo"), {file});
        // pdfinfo reports the expected page count and an A4 size of 595 by 842 points.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info));
        QVERIFY(info.contains(QStringLiteral("595.2")) || info.contains(QStringLiteral("595 x 842")));
        const QStringList headings = english ? QStringList{"Notifications", "Time", "Type", "Details"}
                                             : QStringList{"警告信息", "操作时间", "操作类型", "操作说明"};
        // The title and the three headings are checked on each page separately.
        for (int p = 1; p <= pages; ++p) {
            const QString text = run(QStringLiteral("pdftotext"),
                                     {"-f", QString::number(p), "-l", QString::number(p), "-layout", file, "-"});
            for (const QString &heading : headings)
                QVERIFY2(text.contains(heading), qPrintable(heading + "\n" + text));
        }
        const QString all = run(QStringLiteral("pdftotext"), {"-layout", file, "-"});
        // The type text appears once per row in the whole document.
        QCOMPARE(all.count(type), rows);
        if (english)
            QCOMPARE(TestSupport::foreignCharacters(all), QString());
        if (rows > 0) {
            // Newest first: the last written entry opens the first page.
            const QString first = run(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", "-layout", file, "-"});
            QVERIFY(first.contains(content.arg(rows)));
            // With 25 rows, the first page holds the content numbered 25 and the time 08:24:00.
            QVERIFY(first.contains(QStringLiteral("2025-03-01 08:%1:00").arg(rows - 1, 2, 10, QLatin1Char('0'))));
        }
    }

    // The document's text reads back as written: ideographs the typeface draws
    // with the glyph of a lower radical (页, 大, 入, 长, 高), and digits and
    // letters after Latin text.
    void pdfExportReadsChineseBack()
    {
        clearAuditLog();
        const QString type = QStringLiteral("长时间高温");
        const QString content = QStringLiteral("通道102 M450 大于上限，入口页面已关闭");
        insertEntry(QStringLiteral("2025-03-01 08:00:00"), type, content);
        ViewLog page;
        page.setSettings(&m_settings);
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("audit_chinese.pdf"));
        {
            MessageSeam seam;
            seam.expectFile(file);
            seam.expect(QStringLiteral("保存成功！"));
            page.exportShownEntriesToPdf();
            QVERIFY(seam.allSeen());
        }
        // Without -layout, the text comes back as plain reading order for the substring checks.
        const QString text = run(QStringLiteral("pdftotext"), {file, "-"});
        QVERIFY2(text.contains(type), qPrintable(text));
        QVERIFY2(text.contains(content), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("警告信息")), qPrintable(text));
        // The typeface is embedded, so the document reads the same elsewhere.
        const QString fonts = run(QStringLiteral("pdffonts"), {file});
        QVERIFY2(fonts.contains(QStringLiteral("NotoSansCJK")), qPrintable(fonts));
        // The first two lines of pdffonts output are its header. Every remaining non-empty font
        // line must contain " yes ".
        for (const QString &line : fonts.split('\n').mid(2, -1))
            if (!line.trimmed().isEmpty())
                QVERIFY2(line.contains(QStringLiteral(" yes ")), qPrintable(fonts));
    }

    void pdfExportToUnwritableTarget()
    {
        clearAuditLog();
        insertEntry("2025-03-01 08:00:00", "上限报警", "x");
        ViewLog page;
        // The target lies in directories that do not exist, so saving fails with a message and
        // leaves no file.
        const QString file = QDir::current().absoluteFilePath(QStringLiteral("no/such/dir/audit.pdf"));
        MessageSeam seam;
        seam.expectFile(file);
        seam.expect(QStringLiteral("保存失败"));
        page.exportShownEntriesToPdf();
        QVERIFY(seam.allSeen());
        QVERIFY(!QFile::exists(file));

        // Cancelled: nothing at all.
        seam.expectFile(QString());
        // With an empty path from the file dialog, no message is expected.
        page.exportShownEntriesToPdf();
    }

    void emailSettingsGetTheListedRows()
    {
        fill();
        ViewLog page;
        page.setSettings(&m_settings);
        QStringList seen;
        // serveDialog runs this handler on the ViewLogSet the page opens. It reads the rows passed
        // in, changes the interval and rejects the dialog.
        TestSupport::serveDialog<ViewLogSet>([&](ViewLogSet *dialog) {
            QString text;
            dialog->buildAlarmText(text);
            seen = text.split('\n', Qt::SkipEmptyParts);
            dialog->lineEdit_Trigger->setText(QStringLiteral("45"));
            dialog->reject();
        });
        page.openEmailSettings();
        // With no filter, all six rows reach the dialog, newest first.
        QCOMPARE(seen.size(), 6);
        QCOMPARE(seen.first(), QStringLiteral("2025-03-02 09:00:00;报警_100%;e"));
        QCOMPARE(stored("EmailInterval"), QStringLiteral("45")); // stored when the dialog went
    }
};

// The moc include after the registrations supplies the meta-object code for the three Q_OBJECT
// classes defined in this .cpp file.
DAQ_TEST_CLASS(SystemSetPageTest)
DAQ_TEST_CLASS(ViewLogSetTest)
DAQ_TEST_CLASS(ViewLogTest)
#include "tst_pages.moc"
