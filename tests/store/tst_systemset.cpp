/*
 * Tests the SystemSet accessors. Reading a setting or flag inserts a missing key with an empty or
 * false default, writers only update rows that already exist, and loadSettings fills a
 * SettingsRecord key by key, returning 0 or a nonzero code. The stored and put helpers run SQL on
 * the table directly, bypassing the code under test, so checks see the raw rows. init deletes
 * every row, so each test starts from an empty table.
 */
#include "fixtures.h"
#include "testregistry.h"

#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"

#include <QSqlQuery>
#include <QTest>

namespace {
// Gives the raw Data text, or a null string when no row exists; because QCOMPARE treats null and
// empty strings as equal, only found tells an empty stored value apart from a missing row.
QString stored(const QString &key, bool *found = nullptr)
{
    QSqlQuery q;
    q.prepare("select Data from SystemSet where Name = ?");
    q.addBindValue(key);
    q.exec();
    const bool has = q.next();
    if (found)
        *found = has;
    return has ? q.value(0).toString() : QString();
}
// "insert or replace" overwrites any row already holding the key.
void put(const QString &key, const QString &value)
{
    QSqlQuery q;
    q.prepare("insert or replace into SystemSet values (?,?)");
    q.addBindValue(key);
    q.addBindValue(value);
    QVERIFY(q.exec());
}
} // namespace

class TstSystemSet : public QObject
{
    Q_OBJECT

private slots:
    // The table's own mechanics, on an empty table (the delivered database's
    // row is the database test's).
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        QVERIFY(QSqlQuery().exec("delete from SystemSet"));
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void missingKeyIsInsertedOnFirstRead()
    {
        QString value = "untouched";
        QVERIFY(readSystemSetting("BackupPath", value));
        // A missing key reads as an empty string and is stored that way.
        QCOMPARE(value, QString(""));
        bool found = false;
        QCOMPARE(stored("BackupPath", &found), QString(""));
        QVERIFY(found);

        bool flag = true;
        // A missing flag reads as false and is stored as the text "false".
        QVERIFY(readSystemFlag("AutoBackup", flag));
        QVERIFY(!flag);
        QCOMPARE(stored("AutoBackup"), QString("false"));
        QVERIFY(readSystemFlag("AutoBackup", flag)); // second read finds the row
        QVERIFY(!flag);
    }

    void flagConversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        // Case does not matter; true, 1 and yes read as true, and every other text shown, empty
        // included, reads as false.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("FaLsE") << "FaLsE" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
    }
    void flagConversion()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        put("EmailAutoTrigger", text);
        // The flag starts opposite to the expected value, so a read that leaves it unset fails the
        // comparison.
        bool flag = !value;
        QVERIFY(readSystemFlag("EmailAutoTrigger", flag));
        QCOMPARE(flag, value);
    }

    void writersOnlyUpdate()
    {
        QVERIFY(writeSystemSetting("NeverRead", "x")); // matches no row: succeeds, stores nothing
        bool found = true;
        stored("NeverRead", &found);
        QVERIFY(!found);

        QString v;
        QVERIFY(readSystemSetting("BackupPath", v));
        // A value containing a quote shows that the stored text is taken verbatim.
        QVERIFY(writeSystemSetting("BackupPath", "/data/it's here"));
        QVERIFY(readSystemSetting("BackupPath", v));
        QCOMPARE(v, QString("/data/it's here")); // a quote round-trips intact
        QVERIFY(writeSystemFlag("AutoBackup", true));
        QCOMPARE(stored("AutoBackup"), QString()); // never read: no row
        bool flag = false;
        QVERIFY(readSystemFlag("AutoBackup", flag));
        // Now that the read above created the row, the same write updates it.
        QVERIFY(writeSystemFlag("AutoBackup", true));
        QCOMPARE(stored("AutoBackup"), QString("true"));
    }

    void closedDatabaseFailsEverything()
    {
        Database::closeDefault();
        QString v = "keep";
        bool flag = true;
        QVERIFY(!readSystemSetting("A", v));
        QCOMPARE(v, QString("keep"));
        QVERIFY(!readSystemFlag("A", flag));
        QVERIFY(flag);
        QVERIFY(!writeSystemSetting("A", "x"));
        QVERIFY(!writeSystemFlag("A", true));
        SettingsRecord s;
        // With the database closed, every accessor fails without touching its output, and
        // loadSettings returns 1.
        QCOMPARE(loadSettings(s), 1);
    }

    void loadSettingsFromAnEmptyTable()
    {
        SettingsRecord s;
        // On an empty table loadSettings succeeds and creates all 9 keys with defaults; an empty
        // EmailAddress yields a list of one empty string.
        QCOMPARE(loadSettings(s), 0);
        QCOMPARE(s.dataAccuracy, 0);
        QCOMPARE(s.systemLanguage, QString());
        QCOMPARE(s.emailAddresses, QStringList{""});
        QVERIFY(!s.backupTime.isValid());
        QSqlQuery q("select count(*) from SystemSet");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 9);
        QCOMPARE(stored("AutoBackup"), QString("false"));
        QCOMPARE(stored("EmailAutoTrigger"), QString("false"));
        QCOMPARE(stored("EmailAddress"), QString(""));
    }

    // daqstation-lite keeps no e-mail settings: six keys, no e-mail key read or made.
    void loadSettingsWithoutEmail()
    {
        put("EmailInterval", "5");
        SettingsRecord s;
        QCOMPARE(loadSettings(s, SettingsKeys::WithoutEmail), 0);
        // EmailInterval's stored 5 is not loaded, yet its row remains, which is why seven names
        // are listed.
        QCOMPARE(s.emailInterval, 0);
        QVERIFY(s.emailAddresses.isEmpty());
        QCOMPARE(TestSupport::queryColumn("select Name from SystemSet order by Name"),
                 (QStringList{"AutoBackup", "BackupCycle", "BackupPath", "BackupTime", "DataAccuracy", "EmailInterval",
                              "SystemLanguage"}));
    }

    // Looking a key up creates nothing; adding one keeps a row that exists.
    void findAndInsertIfMissing()
    {
        QString v = "keep";
        bool found = true;
        // A failed lookup leaves found false, keeps v as it was, and inserts no row.
        QVERIFY(findSystemSetting("Name", v, found));
        QVERIFY(!found);
        QCOMPARE(v, QString("keep"));
        QVERIFY(TestSupport::queryColumn("select Name from SystemSet").isEmpty());
        QVERIFY(insertSystemSettingIfMissing("Quorvex_Temp", ""));
        put("Name", "Other");
        // An existing row keeps its value "Other" instead of being reset to the empty default.
        QVERIFY(insertSystemSettingIfMissing("Name", ""));
        QVERIFY(findSystemSetting("Name", v, found));
        QVERIFY(found);
        QCOMPARE(v, QString("Other"));
        QCOMPARE(stored("Quorvex_Temp"), QString(""));
    }

    void loadSettingsConversions()
    {
        put("DataAccuracy", "2.5");
        put("SystemLanguage", "中文");
        put("AutoBackup", "yes");
        put("BackupCycle", "7");
        put("BackupTime", "2024-05-06 10:11");
        put("EmailAddress", "a@x.org,,b@x.org");
        SettingsRecord s;
        QCOMPARE(loadSettings(s), 0);
        // "2.5" loads as 0 for dataAccuracy, and a backup time without seconds is invalid;
        // EmailAddress is split on commas, keeping the empty middle entry.
        QCOMPARE(s.dataAccuracy, 0);
        QCOMPARE(s.systemLanguage, QString("中文"));
        QVERIFY(s.autoBackup);
        QCOMPARE(s.backupCycle, 7);
        QVERIFY(!s.backupTime.isValid());
        QCOMPARE(s.emailAddresses, (QStringList{"a@x.org", "", "b@x.org"}));
    }

    // A read failing at one key returns its code and keeps what was loaded before it.
    void loadSettingsStopsAtTheFailingKey()
    {
        put("DataAccuracy", "3");
        put("SystemLanguage", "English");
        put("AutoBackup", "true");
        put("BackupCycle", "5");
        QSqlQuery q;
        // The trigger refuses only the insert of the missing BackupPath key, so loading fails at
        // that key.
        QVERIFY(q.exec("create trigger refuse before insert on SystemSet when new.Name = 'BackupPath' "
                       "begin select raise(abort, 'refused'); end"));
        SettingsRecord s;
        // Returns 7 here; the four keys loaded before BackupPath keep their values, while
        // backupPath and emailAddresses stay empty.
        QCOMPARE(loadSettings(s), 7);
        QCOMPARE(s.dataAccuracy, 3);
        QCOMPARE(s.systemLanguage, QString("English"));
        QVERIFY(s.autoBackup);
        QCOMPARE(s.backupCycle, 5);
        QCOMPARE(s.backupPath, QString());
        QCOMPARE(s.emailAddresses, QStringList());
    }
};

DAQ_TEST_CLASS(TstSystemSet)
#include "tst_systemset.moc"
