/*
 * Starts the main window and checks what start-up does. With the delivered database it opens it,
 * shows page 100 on the second ribbon tab, runs the clock, loads the settings and clears files
 * left by an interrupted backup or restore. When the database cannot be opened, start-up shows one
 * warning and skips the clock, the timers and the log clean-up, and each later statement logs a
 * single line. The tests also cover which translation file a language picks, switching the
 * language while running, and the question asked before the window closes. Cleanup removes any
 * installed message handler and closes every database connection, so each test starts from its own
 * files.
 */
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"

#include "services/logging.h"
#include "shell/kwd4100.h"
#include "store/auditlog.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/systemset.h"
#include "store/timing.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Copies both translation files into the working directory. The results are not checked, so a copy
// that fails because the file is already there goes unnoticed.
void copyTranslations()
{
    for (const char *qm : {"kwd-4100_zh.qm", "kwd-4100_en.qm"})
        QFile::copy(TestSupport::translationsDir() + "/" + qm, qm);
}
// Checks that the setting can be read before overwriting it, then closes every connection so the
// window opens the database afresh.
void storeLanguage(const QString &language)
{
    QVERIFY(Database::openDefault());
    QString v;
    QVERIFY(readSystemSetting("SystemLanguage", v));
    QVERIFY(writeSystemSetting("SystemLanguage", language));
    TestSupport::closeAllConnections();
}
} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // A thousandth of the normal durations, so the window's waits end at once.
    void initTestCase() { Timing::setScale(0.001); }
    void cleanup()
    {
        // Undoes the handler that databaseFailureIsLoggedOnce installs, even when that test fails
        // partway.
        qInstallMessageHandler(nullptr);
        TestSupport::closeAllConnections();
    }

    void startsAgainstTheDeliveredDatabase()
    {
        TestSupport::installDatabase();
        copyTranslations();
        KWD4100 w;
        QVERIFY(w.databaseOpen());
        QCOMPARE(w.pageId(), 100);
        QCOMPARE(w.findChild<QTabWidget *>("tabWidget")->currentIndex(), 1);
        QVERIFY(w.findChild<QToolButton *>("toolButton_AboutUs"));
        auto *clock = w.findChild<QLabel *>("label_Clock");
        QVERIFY(clock);
        // The clock is filled in after construction, so the check polls until it has text; the
        // text must then parse as a full date and time.
        QTRY_VERIFY(!clock->text().isEmpty());
        QVERIFY(QDateTime::fromString(clock->text(), "yyyy-MM-dd hh:mm:ss").isValid());
        QVERIFY(w.findChild<QLabel *>("label_Version")->text().endsWith("V1.2.2"));
        // One empty address.
        QCOMPARE(w.settings()->emailAddresses, QStringList{""}); // loaded from SystemSet
        QSqlQuery q("select count(*) from SystemSet");
        QVERIFY(q.next());
        // SystemSet holds nine rows once start-up is done.
        QCOMPARE(q.value(0).toInt(), 9);
    }

    // What a killed backup or restore left is cleared when the program starts.
    void startUpClearsWhatInterruptedWorkLeft()
    {
        TestSupport::installDatabase();
        copyTranslations();
        QVERIFY(QDir().mkdir("backups"));
        QVERIFY(Database::openDefault());
        QString v;
        QVERIFY(readSystemSetting("BackupPath", v));
        // Points BackupPath at a local directory, so the partial backup placed there lies where
        // start-up looks for leftovers.
        QVERIFY(writeSystemSetting("BackupPath", QDir::current().absoluteFilePath("backups")));
        TestSupport::closeAllConnections();
        // 2147483647: a process id that no process has.
        const QString tag = "-2147483647-1b4e28ba-2fa1-11d2-883f-0016d3cca427";
        // A restore file, its journal and a partial backup, each tagged with the dead process id;
        // together with the previous copy below, all must be gone once the window has started.
        const QStringList stale{"DAQ-M3X0.db3.restore" + tag, "DAQ-M3X0.db3.restore" + tag + "-journal",
                                "backups/2025_03_05_14_05_DAQ-M3X0.db3.partial" + tag};
        for (const QString &name : stale) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("partial");
        }
        QVERIFY(QFile::copy(Database::path(), "DAQ-M3X0.db3.previous" + tag));
        KWD4100 w;
        QVERIFY(w.databaseOpen());
        QCOMPARE(QDir().entryList({"DAQ-M3X0.db3.*"}, QDir::Files), QStringList());
        QCOMPARE(QDir("backups").entryList(QDir::Files), QStringList());
    }

    void databaseFailureSkipsTheRestOfStartUp_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("a directory") << "directory";
    }
    void databaseFailureSkipsTheRestOfStartUp()
    {
        QFETCH(QString, kind);
        // The database file is absent, a non-database file, or a directory; all three make the
        // open fail.
        const QString db = QDir::current().absoluteFilePath(Database::FileName);
        QFile::remove(db);
        if (kind == "garbage") {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("garbage");
        } else if (kind == "directory") {
            QVERIFY(QDir().mkdir(db));
        }
        // An empty log with an old date; it must survive, because log clean-up is among the
        // skipped steps.
        QFile old("log_2000-01-01.log");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        TestSupport::MessageSeam seam;
        seam.expect("打开数据库失败！");
        {
            KWD4100 w;
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().first().title, QString("警告"));
            QVERIFY(!w.databaseOpen());
            QVERIFY(w.settings()); // exists with its creation values
            QCOMPARE(w.settings()->version, QString("V1.2.2"));
            QVERIFY(!w.findChild<QLabel *>("label_Clock"));
            // Either the window has no timer, or the first one found is not running.
            QVERIFY(w.findChildren<QTimer *>().isEmpty() || !w.findChild<QTimer *>()->isActive());
            QVERIFY(QFile::exists("log_2000-01-01.log")); // no log clean-up
        }
        // In the missing case, the failed open must not leave an empty database file behind.
        if (kind == "missing")
            QVERIFY(!QFile::exists(db)); // never created empty
        // Removes the directory from the directory case; for the other kinds rmdir has nothing to
        // remove.
        QDir().rmdir(db);
    }

    // The failed open is logged once with the file and the reason; after it
    // every statement that cannot run leaves one line, not one per attempt.
    void databaseFailureIsLoggedOnce()
    {
        const QString db = QDir::current().absoluteFilePath(Database::FileName);
        QFile::remove(db);
        // Removes today's log so that the lines counted below come only from this test.
        QFile::remove(Logging::fileNameFor(QDate::currentDate()));
        qInstallMessageHandler(messageHandler);
        TestSupport::MessageSeam seam;
        seam.expect("打开数据库失败！");
        KWD4100 w;
        QVERIFY(seam.allSeen());
        QStringList lines = TestSupport::logLines();
        const QStringList opened = lines.filter(db);
        QCOMPARE(opened.size(), 1);
        // The single line naming the path is a warning and gives the reason the file does not
        // exist.
        QVERIFY2(opened.first().startsWith("Warning:") && opened.first().contains("不存在"), qPrintable(opened.first()));
        const int before = lines.size();

        QString value;
        QVERIFY(!readSystemSetting("SystemLanguage", value));
        QVERIFY(!writeSystemSetting("SystemLanguage", "English"));
        QList<AuditLogRecord> entries;
        QVERIFY(!selectAuditLog(entries, "", "", ""));
        qInstallMessageHandler(nullptr);
        lines = TestSupport::logLines().mid(before);
        // One line per statement, naming it; no retry, nothing from Qt. (A failed
        // select also leaves its own line, "查询AuditLog失败！".)
        const QStringList notOpen = lines.filter("数据库未打开，语句未执行：");
        // One read, one update and one select make three lines; the select's own failure line
        // brings the total to four.
        QCOMPARE(notOpen.size(), 3);
        QVERIFY(notOpen.at(0).contains("SystemSet") && notOpen.at(1).contains("UPDATE SystemSet"));
        QVERIFY(notOpen.at(2).contains("AuditLog"));
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.last().endsWith("查询AuditLog失败！"));
    }

    void translationChoice_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tabText");
        QTest::newRow("中文") << "中文" << "kwd-4100_zh.qm" << "帮助";
        QTest::newRow("English") << "English" << "kwd-4100_en.qm" << "Help";
        // An empty or unknown language falls back to the English file.
        QTest::newRow("empty") << "" << "kwd-4100_en.qm" << "Help";
        QTest::newRow("other") << "Deutsch" << "kwd-4100_en.qm" << "Help";
    }
    void translationChoice()
    {
        QFETCH(QString, language);
        QFETCH(QString, file);
        QFETCH(QString, tabText);
        QCOMPARE(KWD4100::translationFileFor(language), file);
        TestSupport::installDatabase();
        copyTranslations();
        storeLanguage(language);
        KWD4100 w;
        auto *tabs = w.findChild<QTabWidget *>("tabWidget");
        // Tab 5 is the help tab; its text shows which translation was loaded.
        QCOMPARE(tabs->tabText(5), tabText);
    }

    void languageSwitchRetranslates()
    {
        TestSupport::installDatabase();
        copyTranslations();
        storeLanguage("中文");
        KWD4100 w;
        auto *about = w.findChild<QToolButton *>("toolButton_AboutUs");
        QCOMPARE(about->text(), QString("关于软件"));
        // Switches the language while the window is running; the same button must change its text
        // both ways.
        w.Language_slots("English");
        QCOMPARE(about->text(), QString("About"));
        w.Language_slots("中文");
        QCOMPARE(about->text(), QString("关于软件"));
    }

    void closeAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        // The answer is the index of the button pressed in the box, and -1 means the box was
        // closed without a choice. Only 0 lets the close event through.
        QTest::newRow("yes") << 0 << true;
        QTest::newRow("no") << 1 << false;
        QTest::newRow("box closed") << -1 << false;
    }
    void closeAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        TestSupport::installDatabase();
        // Without the English file the window keeps its Chinese texts, so the question and title
        // below match.
        QFile::remove("kwd-4100_en.qm"); // Chinese texts
        KWD4100 w;
        TestSupport::MessageSeam seam;
        seam.expect("确认退出程序", answer);
        QCloseEvent event;
        QApplication::sendEvent(&w, &event);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("退出程序"));
        QCOMPARE(event.isAccepted(), accepted);
    }
};

DAQ_TEST_CLASS(TstMainWindow)
#include "tst_mainwindow.moc"
