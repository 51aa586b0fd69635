/*
 * Drives the main window, built with all of daqstation's pages, through page switching, busy pages
 * that refuse to go, language switches, the audit-log buttons, screen fitting, the help viewer and
 * the About box's update check. Before each test, init installs a fresh database and the delivered
 * config.ini, and removes the English translation so that texts appear in Chinese unless a test
 * copies it back. A MessageSeam records every box shown and answers it: expect takes the text and
 * the index of the button to press. BusyPage and registerBusyDevicePage put in a page whose idle
 * flag the test sets, so that the window's idle check can be made to fail. The tests observe the
 * window through pageId, currentPage, the title label and the spacer in the page layout.
 */
#include "fixtures.h"
#include "httpsserver.h"
#include "messageseam.h"
#include "screenreach.h"
#include "testregistry.h"

#include "services/helpviewer.h"
#include "shell/aboutus.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "shell/message.h"
#include "shell/pages/pagekinds.h"
#include "shell/pages/systemsetpage.h"
#include "shell/pages/viewlog.h"
#include "setup/acquisitiondevice.h"
#include "setup/channelconfig.h"
#include "setup/pagekinds.h"
#include "store/database.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTabBar>
#include <QScrollArea>
#include <QSpacerItem>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Copies both translation files from the build's translations folder into the working directory.
// QFile::copy does not overwrite an existing file, so a file already present is left alone. Tests
// that want English call this again because init removes the English file.
void copyTranslations()
{
    // Two files make two copies, one per language; each keeps its file name in the working
    // directory.
    for (const char *qm : {"kwd-4100_zh.qm", "kwd-4100_en.qm"})
        QFile::copy(TestSupport::translationsDir() + "/" + qm, qm);
}

// The first item of the page layout is a spacer that the window resizes as pages come and go.
// switchingPages reads its size hint and policy to tell "no page" from "a page shown".
QSpacerItem *pageSpacer(KWD4100 &w)
{
    // Item 0 is the spacer; a page, when one is shown, sits after it in the same layout.
    return w.findChild<QVBoxLayout *>("verticalLayout_Widget")->itemAt(0)->spacerItem();
}

// The title label keeps the last page's title even after the window goes back to NoPage.
QString pageTitle(KWD4100 &w)
{
    return w.findChild<QLabel *>("label_PageTitle")->text();
}

// Counts the rows of AuditLog on the default connection.
int auditRows()
{
    QSqlQuery q("select count(*) from AuditLog");
    // Returns -1 when the query yields no row, which keeps a failed query apart from an empty
    // table (0).
    return q.next() ? q.value(0).toInt() : -1;
}

// The main window with the pages of daqstation.
struct Window : KWD4100 {
    // A bare KWD4100 has no pages at all; this constructor registers every daqstation page.
    // missingPagesAreDisabled builds a bare window to compare against it.
    Window() { registerDaqstationPages(*this); }
};

// A page that can be told to be busy, like a calibration page during a run.
class BusyPage : public QWidget
{
public:
    // The isIdle lambdas below read this flag. When it is false, the window refuses to switch away
    // from the page or to close.
    bool idle = true;
};

// The device page replaced by one that can be told to be busy (a device test runs).
void registerBusyDevicePage(KWD4100 &w)
{
    // Starts from the real device page kind, so its title and the fields not overwritten below
    // stay as they are.
    PageKind device = acquisitionDevicePage();
    // Each visit builds a BusyPage in place of the real device page.
    device.create = [] { return new BusyPage; };
    // setUp is cleared so that nothing meant for the real device page runs on a BusyPage.
    device.setUp = {};
    // The cast holds because create above only ever returns BusyPage objects.
    device.isIdle = [](QWidget *page) { return static_cast<BusyPage *>(page)->idle; };
    // Registering under the same id replaces the kind that Window's constructor put there.
    w.registerPage(KWD4100::AcquisitionDevicePage, device);
}

// Stores the interface language the next window starts with.
void storeLanguage(const QString &language)
{
    // A failed QVERIFY here only returns from this helper; the calling test goes on.
    QVERIFY(TestSupport::openDefaultDatabase());
    QSqlQuery q;
    // "insert or replace" lets repeated calls overwrite the stored SystemLanguage row instead of
    // adding a second one.
    QVERIFY(q.exec(QString("insert or replace into SystemSet values ('SystemLanguage', '%1')").arg(language)));
    // Closes the connection so that the window opens the database itself and reads the stored
    // language when it starts.
    TestSupport::closeAllConnections();
}

} // namespace

class TstWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set once, before any window exists, so that every test runs with Timing's scale at
        // 0.001.
        Timing::setScale(0.001);
        // Both languages are present at the start; init then removes the English file before each
        // test.
        copyTranslations();
    }
    void init()
    {
        // Every test starts from a newly installed database, so rows inserted by one test never
        // reach the next.
        TestSupport::installDatabase();
        QFile::remove("kwd-4100_en.qm"); // Chinese texts unless a test wants English
        QFile::remove("config.ini");
        // The delivered config.ini replaces any copy that an earlier test changed, such as
        // aboutChecksForUpdates writing its Update keys.
        QVERIFY(QFile::copy(TestSupport::sourceDir() + "/resources/config.ini", "config.ini")); // the delivered one
        // Gives the owner read and write rights, so that QSettings can write the copy and the next
        // init can remove it.
        QFile::setPermissions("config.ini", QFile::ReadOwner | QFile::WriteOwner);
    }
    // Closes the database connections after each test, before init installs a fresh database for
    // the next one.
    void cleanup() { TestSupport::closeAllConnections(); }

    void switchingPages()
    {
        Window w;
        QSpacerItem *spacer = pageSpacer(w);
        // Before any page is shown, the spacer is 20 x 40 and grows vertically to fill the page
        // area.
        QCOMPARE(spacer->sizeHint(), QSize(20, 40));
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

        w.findChild<QToolButton *>("toolButton_SystemSet")->click();
        // The settings page has id 0.
        QCOMPARE(w.pageId(), 0);
        // QPointer turns null when the page is deleted, which lets the test check that leaving a
        // page destroys it.
        QPointer<QWidget> settingsPage = w.currentPage();
        QVERIFY(qobject_cast<SystemSet *>(settingsPage));
        QCOMPARE(pageTitle(w), QString("系统设置"));
        // With a page shown, the spacer shrinks to nothing and stops growing in either direction.
        QCOMPARE(spacer->sizeHint(), QSize(0, 0));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

        // The page shown is not rebuilt.
        w.findChild<QToolButton *>("toolButton_SystemSet")->click();
        // Clicking the button of the page already shown keeps the same page object.
        QCOMPARE(w.currentPage(), settingsPage.data());

        w.findChild<QToolButton *>("toolButton_ViewLog")->click();
        // The log page has id 3.
        QCOMPARE(w.pageId(), 3);
        // Switching pages deletes the previous page rather than hiding it.
        QVERIFY(!settingsPage); // deleted
        QVERIFY(qobject_cast<ViewLog *>(w.currentPage()));
        // In the page area, which scrolls rather than grow the window.
        QVERIFY(w.centralWidget()->isAncestorOf(w.currentPage()));
        QCOMPARE(pageTitle(w), QString("查看警告信息"));

        // Back to no page: the area is empty, the spacer fills it, the title stays.
        QPointer<QWidget> logPage = w.currentPage();
        // NoPage reports id 100. The spacer becomes 20 x 20 and grows only horizontally.
        w.showPage(KWD4100::NoPage);
        QCOMPARE(w.pageId(), 100);
        QVERIFY(!logPage);
        QVERIFY(!w.currentPage());
        QCOMPARE(spacer->sizeHint(), QSize(20, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // The title is not cleared when the window goes back to NoPage.
        QCOMPARE(pageTitle(w), QString("查看警告信息"));

        // A new visit builds a new page.
        w.findChild<QToolButton *>("toolButton_SystemSet")->click();
        // The page built on this return visit is a new object, not the deleted one.
        QVERIFY(w.currentPage() && w.currentPage() != settingsPage.data());

        auto *channels = w.findChild<QToolButton *>("toolButton_ChannelConfig");
        // The button text and the page title are the same Chinese string.
        QCOMPARE(channels->text(), QString("通道参数"));
        channels->click();
        QVERIFY(qobject_cast<ChannelConfig *>(w.currentPage()));
        QCOMPARE(pageTitle(w), QString("通道参数"));
        // Checks the Chinese text on the SetLog button.
        QCOMPARE(w.findChild<QToolButton *>("toolButton_SetLog")->text(), QString("高级设置"));
    }

    // The device page is rebuilt on every visit; the tested devices live in the record.
    void devicePageComesBackNew()
    {
        Window w;
        w.findChild<QToolButton *>("toolButton_AcquisitionDevice")->click();
        // The device page has id 2; its title is checked in Chinese.
        QCOMPARE(w.pageId(), 2);
        QCOMPARE(pageTitle(w), QString("采集设备"));
        QPointer<QWidget> first = w.currentPage();
        QVERIFY(qobject_cast<AcquisitionDevice *>(first));
        DeviceRecord tested;
        tested.model = "1586A";
        // Adds a device to the window's own settings record, not to the page, so the device
        // outlives the page.
        w.settings()->connectedDevices << tested;
        w.findChild<QToolButton *>("toolButton_ChannelConfig")->click();
        // Leaving the device page deletes it.
        QVERIFY(!first);
        w.findChild<QToolButton *>("toolButton_AcquisitionDevice")->click();
        QVERIFY(qobject_cast<AcquisitionDevice *>(w.currentPage()));
        // The rebuilt page neither adds to nor clears the record: exactly one device is still
        // there.
        QCOMPARE(w.settings()->connectedDevices.size(), 1);
    }

    void settingsPageDrivesTheWindow()
    {
        // init removed the English file; this copies it back so that the switch to English has a
        // translation to load.
        copyTranslations();
        Window w;
        w.showPage(KWD4100::SystemSetPage);
        auto *page = qobject_cast<SystemSet *>(w.currentPage());
        QVERIFY(page);
        auto *about = w.findChild<QToolButton *>("toolButton_AboutUs");
        // Emitting the page's signals directly, without using its controls, shows the window's
        // reaction alone: the About button's text follows the language.
        emit page->Language_signals("English");
        QCOMPARE(about->text(), QString("About"));
        emit page->Language_signals("中文");
        QCOMPARE(about->text(), QString("关于软件"));

        // The close and open signals close and reopen the window's database, as databaseOpen
        // reports.
        emit page->SQListClose_signals();
        QVERIFY(!w.databaseOpen());
        emit page->SQListOpen_signals();
        QVERIFY(w.databaseOpen());
    }

    // daqstation offers every page; a page a program does not register keeps
    // its button disabled, and its id changes nothing.
    void missingPagesAreDisabled()
    {
        Window w;
        // All 13 ribbon buttons that daqstation registers are enabled.
        for (const char *enabled : {"toolButton_SystemSet", "toolButton_ChannelConfig", "toolButton_AcquisitionDevice",
                                    "toolButton_ViewLog", "toolButton_VerificationReport",
                                    "toolButton_ChannelCalibration", "toolButton_Parameters", "toolButton_DownloadLog",
                                    "toolButton_DeleteLog", "toolButton_SetLog", "toolButton_Help",
                                    "toolButton_Message", "toolButton_AboutUs"})
            QVERIFY2(w.findChild<QToolButton *>(enabled)->isEnabled(), enabled);

        // A window with only the log page registered.
        KWD4100 bare;
        bare.registerPage(KWD4100::ViewLogPage, viewLogPage());
        // A button whose page is not registered stays disabled.
        QVERIFY(!bare.findChild<QToolButton *>("toolButton_ChannelCalibration")->isEnabled());
        bare.showPage(KWD4100::ViewLogPage);
        QWidget *page = bare.currentPage();
        QVERIFY(!bare.hasPage(KWD4100::ChannelCalibrationPage));
        // Asking for an unregistered page is ignored: the id stays 3 and the same page object
        // stays shown.
        bare.showPage(KWD4100::ChannelCalibrationPage);
        QCOMPARE(bare.pageId(), 3);
        QCOMPARE(bare.currentPage(), page);
    }

    void auditButtonsFromAnotherPage_data()
    {
        // Each row names a window slot, called by name, and the warning text it shows when the log
        // page is not the current page.
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("text");
        QTest::newRow("delete") << "pt_DeleteLog_clicked" << "请先选择需要删除的通知!";
        QTest::newRow("download") << "pt_DownloadLog_clicked" << "请先选择需要下载的通知!";
        QTest::newRow("settings") << "pt_SetLog_clicked" << "请先选择需要设置的通知!";
    }
    void auditButtonsFromAnotherPage()
    {
        QFETCH(QString, slot);
        QFETCH(QString, text);
        Window w;
        QSqlQuery q;
        // One audit row, so the delete, export and settings actions would have something to act on
        // if they ran.
        QVERIFY(q.exec("insert into AuditLog values ('2026-01-01 10:00:00', '报警', '通道1超上限')"));
        // Starts away from the log page, which makes each button warn first.
        w.showPage(KWD4100::AcquisitionDevicePage);
        TestSupport::MessageSeam seam;
        seam.expect(text);
        // invokeMethod finds the method by its name, so each slot named in the data must be a slot
        // or invokable method of the window.
        QVERIFY(QMetaObject::invokeMethod(&w, slot.toLatin1().constData()));
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("警告"));
        // After the warning, the window moves to the log page (id 3).
        QCOMPARE(w.pageId(), 3);
        QVERIFY(qobject_cast<ViewLog *>(w.currentPage()));
        QCOMPARE(auditRows(), 1); // the action itself did not run
    }

    // On the log page itself, the audit buttons act; the answer given to the box decides whether
    // the delete happens.
    void auditButtonsActOnTheAuditPage()
    {
        Window w;
        QSqlQuery q;
        QVERIFY(q.exec("insert into AuditLog values ('2026-01-01 10:00:00', '报警', '通道1超上限')"));
        w.showPage(KWD4100::ViewLogPage);
        TestSupport::MessageSeam seam;
        // Button index 1 (No) keeps the row.
        seam.expect("确认删除通知", 1); // No
        w.pt_DeleteLog_clicked();
        QVERIFY(seam.allSeen());
        QCOMPARE(auditRows(), 1);
        // Button index 0 (Yes) deletes the row, so the table ends empty.
        seam.expect("确认删除通知", 0); // Yes
        w.pt_DeleteLog_clicked();
        QVERIFY(seam.allSeen());
        QCOMPARE(auditRows(), 0);
        // An empty file name cancels the export's file question, so no file is written.
        seam.expectFile(""); // the export asks for a file; cancelled
        w.pt_DownloadLog_clicked();
        QVERIFY(seam.allSeen());
    }

    // A page whose idle check fails (a calibration runs) keeps its place: every
    // switch and the window's close are refused; the acquisition button says so
    // too and then runs its chain.
    void busyPageRefusesToGo()
    {
        Window w;
        // The calibration page kind is built here from scratch rather than taken from the
        // registered pages.
        PageKind calibration;
        // QT_TRANSLATE_NOOP marks the title for translation in the KWD4100 context without
        // translating it here.
        calibration.title = QT_TRANSLATE_NOOP("KWD4100", "通道校准");
        calibration.create = [] { return new BusyPage; };
        calibration.isIdle = [](QWidget *page) { return static_cast<BusyPage *>(page)->idle; };
        w.registerPage(KWD4100::ChannelCalibrationPage, calibration);
        int chainRuns = 0;
        SettingsRecord *chainSettings = nullptr;
        // The chain counts its runs and keeps the settings pointer it receives, to compare with
        // the window's own record.
        w.setAcquisitionChain([&](SettingsRecord *settings) {
            ++chainRuns;
            chainSettings = settings;
        });
        QVERIFY(w.findChild<QToolButton *>("toolButton_ChannelCalibration")->isEnabled());
        QVERIFY(w.findChild<QToolButton *>("toolButton_Parameters")->isEnabled());

        // Registering the kind above enabled the calibration button; clicking it shows the
        // BusyPage.
        w.findChild<QToolButton *>("toolButton_ChannelCalibration")->click();
        QCOMPARE(pageTitle(w), QString("通道校准"));
        // Calibration has id 6. The QPointer shows later whether the page was deleted.
        QPointer<BusyPage> page = static_cast<BusyPage *>(w.currentPage());
        page->idle = false;

        TestSupport::MessageSeam seam;
        // Both buttons are refused with the same box; the page and its id stay.
        for (const char *button : {"toolButton_SystemSet", "toolButton_ViewLog"}) {
            seam.expect("正在校准中！");
            w.findChild<QToolButton *>(button)->click();
            QVERIFY(seam.allSeen());
            QCOMPARE(w.pageId(), 6);
            QCOMPARE(w.currentPage(), page.data());
        }
        // From a busy page, the delete button shows its own warning first and then the refusal.
        // Each expect queues one box.
        seam.expect("请先选择需要删除的通知!");
        seam.expect("正在校准中！");
        w.pt_DeleteLog_clicked(); // its warning, then the refusal
        // mid(2) skips the two refusals shown by the loop above, leaving only the two boxes from
        // this click, in order.
        QCOMPARE(seam.shownTexts().mid(2), (QStringList{"请先选择需要删除的通知!", "正在校准中！"}));
        QCOMPARE(w.pageId(), 6);

        seam.expect("正在校准中！");
        // A close event sent while the page is busy is refused, and the exit question never
        // appears.
        QCloseEvent close;
        QApplication::sendEvent(&w, &close);
        QVERIFY(seam.allSeen());
        QVERIFY(!close.isAccepted()); // no exit question

        // The Parameters button warns about the busy page but still runs the chain, passing the
        // window's own settings record; the page stays.
        seam.expect("正在校准中！");
        w.pt_Parameters_clicked();
        QVERIFY(seam.allSeen());
        QCOMPARE(chainRuns, 1);
        QCOMPARE(chainSettings, w.settings());
        QCOMPARE(w.pageId(), 6);

        // Idle again: the page goes, and the chain runs on an empty page area.
        page->idle = true;
        w.pt_Parameters_clicked();
        QCOMPARE(chainRuns, 2);
        QVERIFY(!page);
        QCOMPARE(w.pageId(), 100);
        // The title still shows the calibration page after the page is gone.
        QCOMPARE(pageTitle(w), QString("通道校准"));
    }

    // A device test keeps the device page in place with its own reason.
    void deviceTestKeepsItsPage()
    {
        Window w;
        // Puts the BusyPage in the device slot, so the device page can be made busy.
        registerBusyDevicePage(w);
        w.showPage(KWD4100::AcquisitionDevicePage);
        // The device page's own isIdle now fails, and the window answers with the device-test text
        // instead of the calibration one.
        static_cast<BusyPage *>(w.currentPage())->idle = false;
        TestSupport::MessageSeam seam;
        seam.expect("设备测试中，请稍候！");
        w.showPage(KWD4100::ViewLogPage);
        QVERIFY(seam.allSeen());
        // The refused switch leaves the device page (id 2) in place.
        QCOMPARE(w.pageId(), 2);
        seam.expect("设备测试中，请稍候！");
        QCloseEvent close;
        QApplication::sendEvent(&w, &close);
        QVERIFY(seam.allSeen());
        // Closing is refused as well, with the same text.
        QVERIFY(!close.isAccepted());
    }

    // Every box of the main window carries title and text in the language the
    // interface shows at that moment: after a switch to English and back.
    void boxesSpeakOneLanguage_data()
    {
        // Each row names one box with its Chinese and English title and text. show() below has a
        // branch for each name.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("chinese"); // title, text
        QTest::addColumn<QStringList>("english");
        // Builds a row named after the box, with the title first and the text second in each list.
        auto row = [&](const char *box, const QString &zhTitle, const QString &zh, const QString &enTitle,
                       const QString &en) { QTest::newRow(box) << box << QStringList{zhTitle, zh} << QStringList{enTitle, en}; };
        row("database reopen", "警告", "打开数据库失败！", "Warning", "Failed to open the database!");
        row("page busy", "警告", "设备测试中，请稍候！", "Warning", "The device test is running, please wait!");
        row("close while busy", "警告", "设备测试中，请稍候！", "Warning", "The device test is running, please wait!");
        row("delete without the audit page", "警告", "请先选择需要删除的通知!", "Warning",
            "Please select the notifications to delete first!");
        row("export without the audit page", "警告", "请先选择需要下载的通知!", "Warning",
            "Please select the notifications to download first!");
        row("mail settings without the audit page", "警告", "请先选择需要设置的通知!", "Warning",
            "Please select the notifications to set up first!");
        row("help file missing", "警告", "找不到帮助文档“help.chm”。", "Warning", "The help file \"help.chm\" was not found.");
        row("exit question", "退出程序", "确认退出程序", "Exit Program", "Exit the program?");
        row("settings page switch", "警告", "设置成功！", "Warning", "Settings saved!");
    }
    void boxesSpeakOneLanguage()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, chinese);
        QFETCH(QStringList, english);
        copyTranslations();
        // The window starts in Chinese; the test then goes to English and back again.
        storeLanguage("中文");

        Window w;
        // Puts the BusyPage in the device slot, for the "page busy" and "close while busy" rows.
        registerBusyDevicePage(w);

        // Shows the box in the language of the moment.
        auto show = [&](const QStringList &expected) {
            // A new seam for each call, so that shown().last() belongs to this call only. Button
            // index 1 answers the box.
            TestSupport::MessageSeam seam;
            seam.expect(expected.at(1), 1);
            if (box == "database reopen") {
                // Closes the database, moves its file aside so that reopening fails and shows the
                // box, then moves it back and reopens so that the second call and later steps have
                // a database.
                w.SQListClose_slots();
                QVERIFY(QFile::rename(Database::path(), Database::path() + ".aside"));
                w.SQListOpen_slots();
                QVERIFY(QFile::rename(Database::path() + ".aside", Database::path()));
                w.SQListOpen_slots();
            } else if (box == "page busy" || box == "close while busy") {
                // Makes the device page busy, then tries to switch or close so that the refusal
                // box appears.
                w.showPage(KWD4100::AcquisitionDevicePage);
                static_cast<BusyPage *>(w.currentPage())->idle = false;
                if (box == "page busy") {
                    w.showPage(KWD4100::ViewLogPage);
                } else {
                    QCloseEvent close;
                    QApplication::sendEvent(&w, &close);
                }
                // After a refusal, the busy page is still the current page; making it idle and
                // going back to NoPage leaves the same state for the second call.
                static_cast<BusyPage *>(w.currentPage())->idle = true;
                w.showPage(KWD4100::NoPage);
            } else if (box.endsWith("without the audit page")) {
                // Goes back to NoPage each time, because an earlier click moves the window to the
                // log page and would skip the warning.
                w.showPage(KWD4100::NoPage);
                if (box.startsWith("delete"))
                    w.pt_DeleteLog_clicked();
                else if (box.startsWith("export"))
                    w.pt_DownloadLog_clicked();
                else
                    w.pt_SetLog_clicked();
            } else if (box == "help file missing") {
                // Without help.chm in the working directory, the help button shows the
                // missing-file box.
                QFile::remove("help.chm");
                w.pt_Help_clicked();
            } else if (box == "exit question") {
                QCloseEvent close;
                QApplication::sendEvent(&w, &close);
                // The answer at index 1 leaves the close refused, so the window remains for the
                // second language.
                QVERIFY(!close.isAccepted());
            } else if (box == "settings page switch") {
                // The page asks the window to switch, then reports the saved settings.
                w.showPage(KWD4100::SystemSetPage);
                auto *page = qobject_cast<SystemSet *>(w.currentPage());
                page->comboBox_Language->setCurrentText(expected == english ? "English" : "中文");
                page->pushButton_Set->click();
            }
            // On failure, the message lists every text that was shown.
            QVERIFY2(seam.allSeen(), qPrintable(seam.shownTexts().join(" | ")));
            // Only the last box is compared, for both title and text.
            QCOMPARE(seam.shown().last().title, expected.at(0));
            QCOMPARE(seam.shown().last().text, expected.at(1));
        };

        // Qt's own texts (the boxes' buttons among them) follow the interface too.
        const auto okButton = [] { return QCoreApplication::translate("QPlatformTheme", "OK"); };
        // For the settings row, the language changes through the page inside show(), not through
        // Language_slots.
        if (box != "settings page switch")
            w.Language_slots("English");
        show(english);
        QCOMPARE(w.findChild<QToolButton *>("toolButton_AboutUs")->text(), QString("About"));
        QCOMPARE(okButton(), QString("OK"));
        if (box != "settings page switch")
            w.Language_slots("中文");
        show(chinese);
        QCOMPARE(w.findChild<QToolButton *>("toolButton_AboutUs")->text(), QString("关于软件"));
        QCOMPARE(okButton(), QString("确定"));
    }

    // On a laptop's screen (1366 x 768, with or without a task bar) the window
    // takes the whole available area, in either language, and every button of
    // the ribbon's tabs and of every page can be reached (a page that needs
    // more height scrolls); the device page does not scroll, its form side by
    // side, and its device table shows at least five rows. On a larger screen
    // the window keeps its size.
    void fitsALaptopScreen_data()
    {
        // Four rows: each language on a plain 1366 x 768 screen and on the laptop screen that
        // TestSupport describes.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QRect>("screen");
        for (const char *language : {"中文", "English"}) {
            QTest::addRow("%s, 1366 x 768", language) << language << QRect(0, 0, 1366, 768);
            QTest::addRow("%s, with a task bar", language) << language << TestSupport::laptopScreen();
        }
    }
    void fitsALaptopScreen()
    {
        QFETCH(QString, language);
        QFETCH(QRect, screen);
        copyTranslations();
        storeLanguage(language);
        QVERIFY(TestSupport::openDefaultDatabase());
        // Six devices, one more than the five rows that must be visible, so the device table has
        // more rows than it needs to show.
        for (int i = 1; i <= 6; ++i) {
            DeviceRecord d;
            d.number = i;
            d.model = "1586A";
            // The number i goes into each serial number, which gives six different devices.
            d.serialNumber = QString("FLUKE,1586A,395401%1,1.00/1.10").arg(i);
            QVERIFY(insertAcquisitionDevice(d));
        }
        // Closes the connection so the window opens the database itself.
        TestSupport::closeAllConnections();
        Window w;
        // A 1600 x 960 screen is large enough for the window to keep its 1170 x 777 size.
        ScreenFit::fitInto(&w, QRect(0, 0, 1600, 960));
        QCOMPARE(w.size(), QSize(1170, 777));
        ScreenFit::fitInto(&w, screen);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // On the small screen, the window fills the available area minus ScreenFit's frame
        // allowance.
        QCOMPARE(w.size(), screen.size().shrunkBy(ScreenFit::frameAllowance()));
        // Collects the ribbon and page buttons that cannot be reached, visiting the listed pages
        // in order. The device page is last, so it stays the current page for the checks below.
        const QStringList lost = TestSupport::unreachableOnTabsAndPages(
            &w, screen,
            {KWD4100::SystemSetPage, KWD4100::ChannelConfigPage, KWD4100::ViewLogPage, KWD4100::VerificationReportPage,
             KWD4100::ChannelCalibrationPage, KWD4100::AcquisitionDevicePage},
            [&w](int id) { w.showPage(id); });
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join('\n')));
        auto *table = w.currentPage()->findChild<QTableWidget *>("tableWidget_AcquisitionList");
        QCOMPARE(table->rowCount(), 6);
        // At least five rows of the device table must be in view.
        const int rows = TestSupport::deviceRowsInView(&w, w.currentPage());
        QVERIFY2(rows >= 5, qPrintable(QString::number(rows)));
        // Side by side: the serial number's field is beside the connection's.
        auto *serial = w.currentPage()->findChild<QLineEdit *>("lineEdit_SerialNumber");
        auto *communication = w.currentPage()->findChild<QComboBox *>("comboBox_Communication");
        // The connection combo's top is above the serial field's bottom, so the combo does not sit
        // below the field. The two share a row instead of being stacked.
        QVERIFY(communication->mapTo(&w, QPoint()).y() < serial->mapTo(&w, QPoint()).y() + serial->height());
    }

    // One name per thing in English: each ribbon button opens a page that
    // the status bar names as the button does.
    void pagesAreNamedAsTheirButtons()
    {
        copyTranslations();
        storeLanguage("English");
        Window w;
        // Clicks each listed button and checks that the shown page's title equals the button's
        // text.
        for (const char *name : {"toolButton_SystemSet", "toolButton_ChannelConfig", "toolButton_AcquisitionDevice",
                                 "toolButton_ChannelCalibration", "toolButton_VerificationReport",
                                 "toolButton_ViewLog"}) {
            auto *button = w.findChild<QToolButton *>(name);
            QVERIFY2(button, name);
            button->click();
            QVERIFY2(w.currentPage(), name);
            QCOMPARE(pageTitle(w), button->text());
        }
        // The log page is clicked last, so the final title is its English name.
        QCOMPARE(pageTitle(w), QString("View Notifications"));
    }

    // The window keeps its size whichever page it shows, in either language:
    // the ribbon keeps its height (its labels clear of its frame), every page
    // fits the page area without scrolling, and the device form keeps its width
    // when the indicator changes its text.
    void layoutsKeepTheirSize_data()
    {
        // One row per interface language.
        QTest::addColumn<QString>("language");
        QTest::newRow("中文") << "中文";
        QTest::newRow("English") << "English";
    }
    void layoutsKeepTheirSize()
    {
        QFETCH(QString, language);
        copyTranslations();
        storeLanguage(language);
        Window w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With no page shown, the window opens at 1170 x 777.
        QCOMPARE(w.size(), QSize(1170, 777));
        auto *ribbon = w.findChild<QTabWidget *>("tabWidget");
        auto *area = w.findChild<QScrollArea *>("scrollArea_Page");
        // Runs pending layout events, then checks that the window and the 140-pixel ribbon have
        // kept their size.
        auto check = [&](const QString &where) {
            QApplication::processEvents();
            QVERIFY2(w.size() == QSize(1170, 777), qPrintable(where));
            QVERIFY2(ribbon->height() == 140, qPrintable(where));
            // Each visible ribbon button must end at least 4 pixels above the bottom of its
            // parent, the clearance the labels keep from the frame.
            for (QToolButton *button : ribbon->findChildren<QToolButton *>())
                if (button->isVisible())
                    QVERIFY2(button->geometry().bottom() + 4 <= button->parentWidget()->height(),
                             qPrintable(where + " " + button->objectName()));
            // A shown page's minimum size hint must fit the scroll area's viewport in height and
            // width, so no scrolling is needed.
            if (w.currentPage()) {
                QVERIFY2(w.currentPage()->minimumSizeHint().height() <= area->viewport()->height(), qPrintable(where + QString(" %1 for %2").arg(w.currentPage()->minimumSizeHint().height()).arg(area->viewport()->height())));
                QVERIFY2(w.currentPage()->minimumSizeHint().width() <= area->viewport()->width(),
                         qPrintable(QString("%1: %2 wide for %3").arg(where).arg(w.currentPage()->minimumSizeHint().width())
                                        .arg(area->viewport()->width())));
            }
        };
        check("no page");
        // Every tab's text keeps clear of its edges; the ribbon speaks in the
        // pages' typeface.
        QTabBar *bar = ribbon->tabBar();
        // Each tab must be at least 24 pixels wider than its text's advance.
        for (int tab = 0; tab < ribbon->count(); ++tab)
            QVERIFY2(bar->tabRect(tab).width() >= bar->fontMetrics().horizontalAdvance(bar->tabText(tab)) + 24,
                     qPrintable(bar->tabText(tab)));
        // QFontInfo resolves the family that the system actually uses for the pages' font, so the
        // comparison holds whichever substitute is installed.
        const QString pageFamily = QFontInfo(QFont(QStringLiteral("宋体"))).family();
        QCOMPARE(QFontInfo(bar->font()).family(), pageFamily);
        for (QToolButton *button : ribbon->findChildren<QToolButton *>())
            QVERIFY2(QFontInfo(button->font()).family() == pageFamily, qPrintable(button->objectName()));
        // Every ribbon tab is checked in turn.
        for (int tab = 0; tab < ribbon->count(); ++tab) {
            ribbon->setCurrentIndex(tab);
            check(QString("tab %1").arg(tab));
        }
        // Leaves the ribbon on its second tab while the pages are visited.
        ribbon->setCurrentIndex(1);
        for (int id : {KWD4100::SystemSetPage, KWD4100::ChannelConfigPage, KWD4100::ViewLogPage,
                       KWD4100::VerificationReportPage, KWD4100::ChannelCalibrationPage, KWD4100::AcquisitionDevicePage}) {
            // Pages that are not registered are skipped.
            if (!w.hasPage(id))
                continue;
            w.showPage(id);
            check(QString("page %1").arg(id));
        }
        // The device page was shown last in the loop above, so these lookups find its indicator
        // and its combo.
        auto *indicator = w.currentPage()->findChild<QPushButton *>("pushButton_Connect");
        auto *form = w.currentPage()->findChild<QComboBox *>("comboBox_Communication");
        const int width = form->width();
        // Both states' texts are set through the AcquisitionDevice translation context; the
        // combo's width must not change.
        for (const char *state : {"已连接", "未连接"}) {
            indicator->setText(QCoreApplication::translate("AcquisitionDevice", state));
            QApplication::processEvents();
            QCOMPARE(form->width(), width);
        }
        // After the loop the indicator holds the last state's text, which in English must read
        // "Not connected".
        if (language == "English")
            QCOMPARE(indicator->text(), QString("Not connected"));
    }

    void helpFile_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("viewer");
        // An empty failure means the viewer starts and no box is expected.
        QTest::addColumn<QString>("failure"); // the box's text, naming the file only; none: shown
        // With /bin/sh -c, the argument that follows the script becomes $0, so the viewer writes
        // the path it was given to viewer.txt.
        QTest::newRow("viewer shows it") << true << "/bin/sh" << QString();
        QTest::newRow("no help file") << false << "/bin/sh" << "找不到帮助文档“help.chm”。";
        // /bin/false runs but fails, and a path that does not exist cannot be started; both show
        // the "no program" box.
        QTest::newRow("viewer refuses") << true << "/bin/false" << "没有可以打开帮助文档“help.chm”的程序。";
        QTest::newRow("no viewer") << true << "/nonexistent/viewer" << "没有可以打开帮助文档“help.chm”的程序。";
    }
    void helpFile()
    {
        QFETCH(bool, fileExists);
        QFETCH(QString, viewer);
        QFETCH(QString, failure);
        const bool fails = !failure.isEmpty();
        // Clears the files left by the previous row.
        QFile::remove("help.chm");
        QFile::remove("viewer.txt");
        if (fileExists) {
            // Opening for writing creates an empty help.chm, which is enough for the file to
            // exist.
            QFile f("help.chm");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Keeps the current viewer so that it can be restored at the end.
        const QString before = HelpViewer::viewerProgram();
        HelpViewer::setViewer(viewer, viewer == "/bin/sh" ? QStringList{"-c", "echo \"$0\" > viewer.txt"} : QStringList());
        Window w;
        TestSupport::MessageSeam seam;
        if (fails)
            seam.expect(failure);
        w.findChild<QToolButton *>("toolButton_Help")->click();
        if (fails) {
            // QTRY waits because the viewer runs as a separate process and its result arrives
            // later.
            QTRY_VERIFY(seam.allSeen());
            QCOMPARE(seam.shownTexts().first(), failure);
            QCOMPARE(seam.shown().first().title, QString("警告"));
        } else {
            const auto shown = [] {
                QFile out("viewer.txt");
                return out.open(QIODevice::ReadOnly) ? QString::fromUtf8(out.readAll()).trimmed() : QString();
            };
            // The viewer receives the absolute path of help.chm in the working directory.
            QTRY_COMPARE(shown(), QDir::current().absoluteFilePath("help.chm"));
            // Waits a little longer to check that no late box follows a successful start.
            QTest::qWait(100);
            QVERIFY(seam.shown().isEmpty());
        }
        HelpViewer::setViewer(before);
    }

    void setVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("query");
        // The version's leading "V" appears on the label but not in the update query; an empty
        // version gives an empty value in both.
        QTest::newRow("V1.2.2") << "V1.2.2" << "版本：V1.2.2" << "version=1.2.2";
        QTest::newRow("empty") << "" << "版本：" << "version=";
    }
    void setVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, label);
        QFETCH(QString, query);
        AboutUs about({"Quorvex_Temp", "Quorvex Temp"});
        // Before setVersion is called, the label shows V1.0.
        QCOMPARE(about.findChild<QLabel *>("label_2")->text(), QString("版本：V1.0"));
        about.setVersion(version);
        QCOMPARE(about.findChild<QLabel *>("label_2")->text(), label);
        QCOMPARE(about.updateQuery(), query);
    }

    void windowOpensItsDialogs()
    {
        Window w;
        QString versionText, productId, contactTitle;
        // serveDialog's handler reads the About box once it opens, then rejects it so that the
        // click returns.
        TestSupport::serveDialog<AboutUs>([&](AboutUs *about) {
            versionText = about->findChild<QLabel *>("label_2")->text();
            productId = about->productId();
            about->reject();
        });
        w.findChild<QToolButton *>("toolButton_AboutUs")->click();
        // The window sets the version V1.2.2 on the About box it opens.
        QCOMPARE(versionText, QString("版本：V1.2.2"));
        QCOMPARE(productId, QString("Quorvex"));
        // The contact dialog is served in the same way; its title is checked.
        TestSupport::serveDialog<Message>([&](Message *message) {
            contactTitle = message->windowTitle();
            message->reject();
        });
        w.findChild<QToolButton *>("toolButton_Message")->click();
        QCOMPARE(contactTitle, QString("联系我们"));
    }

    // Enter in the About box closes it, wherever the focus is; it never starts
    // a check for updates.
    void enterClosesTheAboutBox()
    {
        AboutUs about({"Quorvex_Temp", "Quorvex Temp"});
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto *check = about.findChild<QPushButton *>("pushButton_UpData");
        auto *ok = about.findChild<QPushButton *>("pushButton_OK");
        // OK is the default button and the update button is neither default nor auto-default, so
        // Return goes to OK whatever has focus.
        QVERIFY(ok->isDefault());
        QVERIFY(!check->isDefault() && !check->autoDefault());
        about.activateWindow();
        // If no widget has focus, the key goes to the dialog itself.
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &about;
        QTest::keyClick(focus, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        // update() is null after the key press, so no check for updates was started, and the
        // update button stays enabled.
        QVERIFY(!about.update());
        QVERIFY(check->isEnabled());
    }

    // The About box asks the server named in config.ini, trusting its CA file,
    // and shows the answer in its own boxes.
    void aboutChecksForUpdates()
    {
        // An HTTPS server serves from the "server" folder, whose ca.pem the About box is told to
        // trust.
        TestSupport::HttpsServer server;
        QVERIFY(server.start(QDir::current().absoluteFilePath("server")));
        {
            // The inner scope ends the QSettings object, which writes config.ini before the About
            // box reads it.
            QSettings ini("config.ini", QSettings::IniFormat);
            ini.setValue("Update/Host", "127.0.0.1");
            ini.setValue("Update/Port", server.port());
            ini.setValue("Update/CaFile", "server/ca.pem");
        }
        // Sets the update reply wait to 10000 for this test.
        Timing::override(Timing::UpdateReplyWait, 10000);
        QVERIFY(TestSupport::openDefaultDatabase());
        const QString checkPath = "/norvale/index.php/Home/Update/Quorvex_Temp_64";
        // The answer carries no latestVersion, and the About box reports that the installed
        // version is the latest.
        server.setRoutes({{checkPath, TestSupport::HttpsServer::route(R"({"a":1,"b":2})")}});

        TestSupport::MessageSeam seam;
        {
            AboutUs about({"Quorvex_Temp", "Quorvex Temp"});
            about.setVersion("V1.2.2");
            seam.expect("当前已是最新版本！");
            about.findChild<QPushButton *>("pushButton_UpData")->click();
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().last().title, QString("提示"));
            // Exactly one request was made, with the version passed without its "V".
            QCOMPARE(server.requests(), QStringList{checkPath + "?version=1.2.2"});
            // The update object goes away after the reply, and the update button is enabled again.
            QTRY_VERIFY(!about.update());
            QVERIFY(about.findChild<QPushButton *>("pushButton_UpData")->isEnabled());
        }

        // A download in progress ends with the About box: nothing is started, no box follows.
        QJsonObject slow = TestSupport::HttpsServer::route("#!/bin/sh\ntouch started\n");
        slow.insert("delay", 2);
        const QJsonObject offer{{"latestVersion", "1.3.0"},
                                {"updateContent", "修正"},
                                {"updateFileUrl", server.url("/files/setup.sh")}};
        server.setRoutes({{checkPath, TestSupport::HttpsServer::route(QJsonDocument(offer).toJson())},
                          {"/files/setup.sh", slow}});
        {
            AboutUs about({"Quorvex_Temp", "Quorvex Temp"});
            about.show();
            // Button index 0 picks download, the first of the offer's two buttons.
            seam.expect("有新版：1.3.0", 0);
            about.findChild<QPushButton *>("pushButton_UpData")->click();
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().last().kind, Messages::Kind::Warning);
            QCOMPARE(seam.shown().last().buttons, (QStringList{"下载", "取消"}));
            QVERIFY(about.update() && about.update()->isDownloading());
            auto *progress = about.findChild<QProgressDialog *>();
            QVERIFY(progress && progress->isVisible());
            QCOMPARE(progress->windowTitle(), QString("下载"));
            QCOMPARE(progress->labelText(), QString("下载中..."));
            // Rejecting the About box while it downloads ends the download.
            about.reject();
            QVERIFY(!about.update() || !about.update()->isDownloading());
        }
        // Waits past the server's delay, so a download still running would have finished by now.
        QTest::qWait(2500);
        // The installer would leave "started" in its folder, inside "Download".
        QDirIterator started(QCoreApplication::applicationDirPath() + "/Download", {"started"}, QDir::Files,
                             QDirIterator::Subdirectories);
        // No "started" file anywhere under Download, so the installer never ran.
        QVERIFY(!started.hasNext());
        // Only the two boxes are shown, the up-to-date notice and the offer; nothing follows the
        // cancelled download.
        QCOMPARE(seam.shown().size(), 2);
        // Removes the Download folder, so later runs start without it.
        QDir(QCoreApplication::applicationDirPath() + "/Download").removeRecursively();
    }
};

DAQ_TEST_CLASS(TstWindow)
#include "tst_window.moc"
