#include "englishtext.h"
#include "fixtures.h"
#include "httpsserver.h"
#include "messageseam.h"
#include "screenreach.h"
#include "testregistry.h"
#include "tests/setup/setuptesthelpers.h"

#include "chart/chartview.h"
#include "acquisition/parametersmode.h"
#include "lite/litedevicepage.h"
#include "lite/litereportpage.h"
#include "lite/litewindow.h"
#include "reports/verificationreport.h"
#include "setup/acquisitiondevice.h"
#include "setup/acquisitionset.h"
#include "setup/pagekinds.h"
#include "shell/aboutus.h"
#include "shell/kwd4100.h"
#include "shell/pages/systemsetpage.h"
#include "shell/pages/viewlog.h"
#include "store/database.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QtCharts/QDateTimeAxis>

namespace {

// The window of daqstation-lite, as its main makes it.
struct LiteWindow : KWD4100 {
    LiteWindow()
        : KWD4100(Lite::windowEdition())
    {
    }
};

void copyTranslation(const char *qm)
{
    QFile::remove(qm);
    QVERIFY(QFile::copy(TestSupport::translationsDir() + "/" + qm, qm));
}

QString pageTitle(KWD4100 &w)
{
    auto *label = w.findChild<QLabel *>("label_PageTitle");
    return label ? label->text() : QString();
}

QToolButton *button(KWD4100 &w, const char *name)
{
    return w.findChild<QToolButton *>(name);
}

// SystemSet as a map, key to value.
QMap<QString, QString> systemSet()
{
    QMap<QString, QString> rows;
    QSqlQuery q("select Name, Data from SystemSet");
    while (q.next())
        rows.insert(q.value(0).toString(), q.value(1).toString());
    return rows;
}

int auditRows()
{
    QSqlQuery q("select count(*) from AuditLog");
    return q.next() ? q.value(0).toInt() : -1;
}

// Sets the models offered as a user does, in an editor: the Mode= line of
// config.ini rewritten, the rest of the file as it was.
void editModeLine(const QString &models)
{
    QFile file("config.ini");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    text.replace(QRegularExpression("^Mode=.*$", QRegularExpression::MultilineOption), "Mode=" + models);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(text.toUtf8()) > 0);
}

QStringList comboItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class TstLiteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Timing::setScale(0.001); }
    void init()
    {
        TestSupport::installDatabase();
        // Chinese source texts unless a test installs a translation.
        QFile::remove("kwd-4100_en.qm");
        QFile::remove("kwd-4100_zh.qm");
        QFile::remove("config.ini");
        QVERIFY(QFile::copy(TestSupport::sourceDir() + "/resources/config.ini", "config.ini"));
        QFile::setPermissions("config.ini", QFile::ReadOwner | QFile::WriteOwner);
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // A database without settings: the six keys are created (no e-mail key),
    // the record keeps its creation values, the English translation is
    // installed, and the window opens on the device page.
    void startsOnTheDevicePage()
    {
        copyTranslation("kwd-4100_en.qm");
        LiteWindow w;
        QVERIFY(w.databaseOpen());
        QCOMPARE(w.pageId(), int(Lite::AcquisitionDevicePage));
        QVERIFY(qobject_cast<Lite::AcquisitionDevice *>(w.currentPage()));
        QCOMPARE(w.findChild<QTabWidget *>("tabWidget")->currentIndex(), 1);
        QCOMPARE(w.windowTitle(), QString("Quorvex Temp"));
        QCOMPARE(button(w, "toolButton_AboutUs")->text(), QString("About"));
        QCOMPARE(pageTitle(w), QString("Acquisition Devices"));

        // The delivered database holds a data accuracy of 2 decimals; the other keys are added as read.
        const QMap<QString, QString> expected{{"DataAccuracy", "2"}, {"SystemLanguage", ""}, {"AutoBackup", "false"},
                                              {"BackupCycle", ""},  {"BackupPath", ""},     {"BackupTime", ""}};
        QCOMPARE(systemSet(), expected);
        const SettingsRecord &s = *w.settings();
        QCOMPARE(s.version, QString("V1.2.2"));
        QCOMPARE(s.dataAccuracy, 2);
        QCOMPARE(s.systemLanguage, QString());
        QCOMPARE(s.autoBackup, false);
        QCOMPARE(s.backupCycle, 0);
        QCOMPARE(s.backupPath, QString());
        QVERIFY(!s.backupTime.isValid());
        QVERIFY(s.emailAddresses.isEmpty());

        // The clock: the date, a hyphen, a blank and the time.
        auto *clock = w.findChild<QLabel *>("label_Clock");
        QVERIFY(clock);
        QTRY_VERIFY(!clock->text().isEmpty());
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d- \\d\\d:\\d\\d:\\d\\d$").match(clock->text()).hasMatch());
        QVERIFY(qAbs(QDateTime::fromString(clock->text(), "yyyy-MM-dd- hh:mm:ss")
                         .secsTo(QDateTime::currentDateTime())) < 5);
        QVERIFY(w.findChild<QLabel *>("label_Version")->text().endsWith("V1.2.2"));
    }

    // On a laptop's screen the window takes the available area, in either
    // language, and every button of its ribbon and pages can be reached; the
    // device page does not scroll and its device table shows five rows.
    void fitsALaptopScreen_data()
    {
        QTest::addColumn<QString>("qm");
        QTest::newRow("中文") << "kwd-4100_zh.qm";
        QTest::newRow("English") << "kwd-4100_en.qm";
    }
    void fitsALaptopScreen()
    {
        QFETCH(QString, qm);
        copyTranslation(qPrintable(qm));
        if (qm.contains("zh")) {
            QVERIFY(TestSupport::openDefaultDatabase());
            QVERIFY(QSqlQuery().exec("insert or replace into SystemSet values ('SystemLanguage', '中文')"));
            TestSupport::closeAllConnections();
        }
        QVERIFY(TestSupport::openDefaultDatabase());
        for (int i = 1; i <= 6; ++i) {
            DeviceRecord d;
            d.number = i;
            d.model = "1586A";
            d.serialNumber = QString("FLUKE,1586A,395401%1,1.00/1.10").arg(i);
            QVERIFY(insertAcquisitionDevice(d));
        }
        TestSupport::closeAllConnections();
        LiteWindow w;
        const QRect screen = TestSupport::laptopScreen();
        ScreenFit::fitInto(&w, screen);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), screen.size().shrunkBy(ScreenFit::frameAllowance()));
        const QStringList lost = TestSupport::unreachableOnTabsAndPages(
            &w, screen,
            {int(Lite::SystemSetPage), int(Lite::ViewLogPage), int(Lite::VerificationReportPage),
             int(Lite::AcquisitionDevicePage)},
            [&w](int id) { w.showPage(id); });
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join('\n')));
        auto *table = w.currentPage()->findChild<QTableWidget *>("tableWidget_AcquisitionList");
        QCOMPARE(table->rowCount(), 6);
        const int rows = TestSupport::deviceRowsInView(&w, w.currentPage());
        QVERIFY2(rows >= 5, qPrintable(QString::number(rows)));
    }

    // Stored settings are read; e-mail keys in the table are left alone.
    void startsWithStoredSettings()
    {
        copyTranslation("kwd-4100_zh.qm");
        QVERIFY(TestSupport::openDefaultDatabase());
        {
            QSqlQuery q;
            for (const char *row : {"('DataAccuracy','3')", "('SystemLanguage','中文')", "('AutoBackup','true')",
                                    "('BackupCycle','7')", "('BackupPath','/tmp/backups')",
                                    "('BackupTime','2025-03-02 09:05:03')", "('EmailInterval','5')"})
                QVERIFY(q.exec(QString("insert or replace into SystemSet values %1").arg(row)));
        }
        TestSupport::closeAllConnections();
        LiteWindow w;
        const SettingsRecord &s = *w.settings();
        QCOMPARE(s.dataAccuracy, 3);
        QCOMPARE(s.systemLanguage, QString("中文"));
        QCOMPARE(s.autoBackup, true);
        QCOMPARE(s.backupCycle, 7);
        QCOMPARE(s.backupPath, QString("/tmp/backups"));
        QCOMPARE(s.backupTime, QDateTime(QDate(2025, 3, 2), QTime(9, 5, 3)));
        QCOMPARE(s.emailInterval, 0);
        QCOMPARE(systemSet().size(), 7); // nothing added
        QCOMPARE(button(w, "toolButton_AboutUs")->text(), QString("关于软件"));
        QCOMPARE(pageTitle(w), QString("采集设备"));
    }

    // Without a database the window still opens: a warning, the record at its
    // creation values, no status bar, no timers, no page; page buttons still work.
    void startsWithoutADatabase_data()
    {
        QTest::addColumn<bool>("garbage");
        QTest::newRow("missing file") << false;
        QTest::newRow("not a database") << true;
    }
    void startsWithoutADatabase()
    {
        QFETCH(bool, garbage);
        const QString db = QDir::current().absoluteFilePath(Database::FileName);
        QFile::remove(db);
        if (garbage) {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("garbage");
        }
        TestSupport::MessageSeam seam;
        seam.expect("打开数据库失败！");
        LiteWindow w;
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("警告"));
        QVERIFY(!w.databaseOpen());
        QCOMPARE(w.pageId(), int(KWD4100::NoPage));
        QVERIFY(!w.currentPage());
        QVERIFY(w.settings());
        QCOMPARE(w.settings()->version, QString("V1.2.2"));
        QVERIFY(!w.findChild<QLabel *>("label_Clock"));
        QVERIFY(w.findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
        QCOMPARE(w.windowTitle(), QString("Quorvex Temp")); // source text: no translation installed

        button(w, "toolButton_ViewLog")->click();
        QCOMPARE(w.pageId(), int(Lite::ViewLogPage));
        QVERIFY(qobject_cast<ViewLog *>(w.currentPage()));
        if (!garbage)
            QVERIFY(!QFile::exists(db)); // never created empty
    }

    // The ribbon has no channel-configuration, calibration or alarm e-mail
    // button; each page button shows its lite page id, and choosing the page
    // shown does not rebuild it.
    void pageButtons()
    {
        LiteWindow w;
        for (const char *absent : {"toolButton_ChannelConfig", "toolButton_ChannelCalibration", "toolButton_SetLog"})
            QVERIFY2(!button(w, absent), absent);
        for (const char *present :
             {"toolButton_SystemSet", "toolButton_AcquisitionDevice", "toolButton_Parameters",
              "toolButton_VerificationReport", "toolButton_ViewLog", "toolButton_DownloadLog", "toolButton_DeleteLog",
              "toolButton_Help", "toolButton_Message", "toolButton_AboutUs"})
            QVERIFY2(button(w, present) && button(w, present)->isEnabled(), present);

        QPointer<QWidget> devicePage = w.currentPage();
        button(w, "toolButton_AcquisitionDevice")->click();
        QCOMPARE(w.currentPage(), devicePage.data());

        const struct {
            const char *button;
            int id;
            const char *title;
        } pages[] = {{"toolButton_ViewLog", Lite::ViewLogPage, "查看警告信息"},
                     {"toolButton_VerificationReport", Lite::VerificationReportPage, "验证报告"},
                     {"toolButton_SystemSet", Lite::SystemSetPage, "系统设置"},
                     {"toolButton_AcquisitionDevice", Lite::AcquisitionDevicePage, "采集设备"}};
        for (const auto &page : pages) {
            QPointer<QWidget> before = w.currentPage();
            button(w, page.button)->click();
            QCOMPARE(w.pageId(), page.id);
            QCOMPARE(pageTitle(w), QString(page.title));
            QVERIFY(!before); // the page shown before is gone
        }

        // The wizard runs with no page shown, as the lite edition's wizard.
        QPointer<QWidget> lastPage = w.currentPage();
        bool modeShown = false;
        TestSupport::serveDialog<ParametersMode>([&](ParametersMode *mode) {
            modeShown = true;
            mode->reject();
        });
        button(w, "toolButton_Parameters")->click();
        QVERIFY(modeShown);
        QCOMPARE(w.pageId(), int(KWD4100::NoPage));
        QVERIFY(!lastPage);
        QCOMPARE(pageTitle(w), QString("采集设备")); // unchanged
    }

    // An older config.ini offers the 1586A and the 159XA only, and a device was
    // saved as an M320: loaded, it is refused with the advice to add its model
    // to Mode= and open the page again. The user does so with the page's own
    // button while the page is shown: the page, not built again, offers the new
    // list, keeps the device in its form and lets it be tested and saved. Both
    // programs: daqstation's window with the device page it registers.
    void devicePageTakesTheModelsAddedToConfig_data()
    {
        QTest::addColumn<bool>("lite");
        QTest::newRow("daqstation") << false;
        QTest::newRow("daqstation-lite") << true;
    }
    void devicePageTakesTheModelsAddedToConfig()
    {
        QFETCH(bool, lite);
        editModeLine("1586A,159XA");
        QVERIFY(TestSupport::openDefaultDatabase());
        DeviceRecord m320;
        m320.number = 1;
        m320.model = "M320";
        m320.serialNumber = "M320A00001";
        m320.scanInterval = 2;
        m320.scanRate = "中速";
        m320.signalMode = "网络";
        m320.ipCom = "127.0.0.1";
        m320.portBaudRate = "502";
        m320.channelConfig = lite ? m320.serialNumber : "cfg";
        QVERIFY(insertAcquisitionDevice(m320));
        TestSupport::closeAllConnections();

        std::unique_ptr<KWD4100> w(lite ? new KWD4100(Lite::windowEdition()) : new KWD4100);
        if (!lite)
            w->registerPage(KWD4100::AcquisitionDevicePage, acquisitionDevicePage());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QToolButton *pageButton = button(*w, "toolButton_AcquisitionDevice");
        pageButton->click(); // the lite program starts on the page: nothing new to read
        QPointer<QWidget> page = w->currentPage();
        QVERIFY(qobject_cast<AcquisitionDevice *>(page));
        auto *devices = page->findChild<QTableWidget *>("tableWidget_AcquisitionList");
        auto *models = page->findChild<QComboBox *>("comboBox_Mode");
        auto *test = page->findChild<QPushButton *>("pushButton_Test");
        auto *save = page->findChild<QPushButton *>("pushButton_Save");
        {
            TestSupport::MessageSeam seam;
            seam.expect("设备型号 M320 不在可选的型号中");
            SetupTest::doubleClickCell(devices, 0, 3);
            QVERIFY(seam.allSeen());
        }
        QCOMPARE(comboItems(models), QStringList({"1586A", "159XA", "M320"}));
        QVERIFY(!test->isEnabled());
        QVERIFY(!save->isEnabled());

        // Listed first: the box then shows it in the file's order, not as the extra entry last.
        editModeLine("M320,1586A,159XA");
        pageButton->click();
        QCOMPARE(w->currentPage(), page.data());
        QCOMPARE(comboItems(models), QStringList({"M320", "1586A", "159XA"}));
        QCOMPARE(models->currentText(), QString("M320"));
        QVERIFY(test->isEnabled());
        QVERIFY(save->isEnabled());
        // The device stays in the form as it was loaded.
        QCOMPARE(page->findChild<QLineEdit *>("lineEdit_SerialNumber")->text(), QString("M320A00001"));
        QCOMPARE(page->findChild<QComboBox *>("comboBox_Rate")->currentText(), QString("中速"));
        QCOMPARE(page->findChild<QComboBox *>("comboBox_Communication")->currentText(), QString("网络"));
        QCOMPARE(page->findChild<QLineEdit *>("lineEdit_Com")->text(), QString("127.0.0.1"));

        // Loaded again: no word against its model (the strict seam fails on any box).
        SetupTest::doubleClickCell(devices, 0, 3);
        QCOMPARE(comboItems(models), QStringList({"M320", "1586A", "159XA"}));
        QCOMPARE(models->currentText(), QString("M320"));
        QVERIFY(test->isEnabled());
        QVERIFY(save->isEnabled());
    }

    // "下载通知" and "删除通知" on another page give the hint and show the audit
    // log; pressed again they act on its listed entries.
    void auditButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("download") << "toolButton_DownloadLog" << "请先选择需要下载的通知!";
        QTest::newRow("delete") << "toolButton_DeleteLog" << "请先选择需要删除的通知!";
    }
    void auditButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, hint);
        LiteWindow w;
        QSqlQuery q;
        QVERIFY(q.exec("insert into AuditLog values ('2026-01-01 10:00:00', '通讯异常', '数据获取失败。')"));
        TestSupport::MessageSeam seam;
        seam.expect(hint);
        button(w, name.toLatin1().constData())->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("提示"));
        QCOMPARE(w.pageId(), int(Lite::ViewLogPage));
        QCOMPARE(auditRows(), 1);

        if (name == "toolButton_DeleteLog") {
            seam.expect("确认删除通知", 0); // Yes
        } else {
            const QString pdf = QDir::current().absoluteFilePath("log.pdf");
            seam.expectFile(pdf);
            seam.expect("保存成功！");
        }
        button(w, name.toLatin1().constData())->click();
        QVERIFY(seam.allSeen());
        if (name == "toolButton_DeleteLog")
            QCOMPARE(auditRows(), 0);
        else
            QVERIFY(QFileInfo("log.pdf").size() > 0);
    }

    // Closing asks; No keeps the program running.
    void closing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no") << 1 << false;
        QTest::newRow("yes") << 0 << true;
    }
    void closing()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        LiteWindow w;
        TestSupport::MessageSeam seam;
        seam.expect("确认退出程序", answer);
        QCloseEvent event;
        QCoreApplication::sendEvent(&w, &event);
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("退出程序"));
        QCOMPARE(event.isAccepted(), accepted);
    }

    // The About box names the lite product and asks the update server for it,
    // unless an outside "Name" row names another product; the program's own
    // row is left only while no "Name" row exists.
    void aboutChecksForUpdates_data()
    {
        QTest::addColumn<QVariant>("nameRow"); // invalid: no row
        QTest::addColumn<QString>("productPath");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("box");
        QTest::newRow("own id") << QVariant() << "Quorvex_Temp" << QByteArray(R"({"a":1,"b":2})")
                                << "当前已是最新版本！";
        QTest::newRow("override") << QVariant("Quorvex") << "Quorvex" << QByteArray(R"({"a":1,"b":2})")
                                  << "当前已是最新版本！";
        QTest::newRow("empty override") << QVariant("") << "Quorvex_Temp" << QByteArray(R"({"a":1,"b":2})")
                                        << "当前已是最新版本！";
        QTest::newRow("new version")
            << QVariant() << "Quorvex_Temp"
            << QByteArray(R"({"latestVersion":"1.3.0","updateContent":"修正","updateFileUrl":"x"})")
            << "有新版：1.3.0，是否更新？\n更新内容：\n修正";
    }
    void aboutChecksForUpdates()
    {
        QFETCH(QVariant, nameRow);
        QFETCH(QString, productPath);
        QFETCH(QByteArray, reply);
        QFETCH(QString, box);
        TestSupport::HttpsServer server;
        QVERIFY(server.start(QDir::current().absoluteFilePath("server")));
        server.clearRequests();
        {
            QSettings ini("config.ini", QSettings::IniFormat);
            ini.setValue("Update/Host", "127.0.0.1");
            ini.setValue("Update/Port", server.port());
            ini.setValue("Update/CaFile", "server/ca.pem");
        }
        Timing::override(Timing::UpdateReplyWait, 10000);
        const QString checkPath = "/norvale/index.php/Home/Update/" + productPath + "_64";
        server.setRoutes({{checkPath, TestSupport::HttpsServer::route(reply)}});

        LiteWindow w;
        if (nameRow.isValid()) {
            QSqlQuery q;
            q.prepare("insert into SystemSet values ('Name', ?)");
            q.addBindValue(nameRow.toString());
            QVERIFY(q.exec());
        }
        const QMap<QString, QString> before = systemSet();

        TestSupport::MessageSeam seam;
        QString nameLabel, versionLabel;
        TestSupport::serveDialog<AboutUs>([&](AboutUs *about) {
            nameLabel = about->findChild<QLabel *>("label_NameEnglish")->text();
            versionLabel = about->findChild<QLabel *>("label_2")->text();
            seam.expect(box, 1); // "取消" when a download is offered
            about->findChild<QPushButton *>("pushButton_UpData")->click();
            about->reject();
        });
        button(w, "toolButton_AboutUs")->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        QCOMPARE(seam.shown().first().title, QString("提示"));
        QCOMPARE(nameLabel, QString("Quorvex Temp"));
        QCOMPARE(versionLabel, QString("版本：V1.2.2"));
        QCOMPARE(server.requests(), QStringList{checkPath + "?version=1.2.2"});

        QMap<QString, QString> after = systemSet();
        if (!nameRow.isValid()) {
            QCOMPARE(after.take("Quorvex_Temp"), QString(""));
            QVERIFY(!after.contains("Name"));
        }
        QCOMPARE(after, before);
    }

    // The shared dialogs in their lite form: the hardware-settings dialog opens
    // at 731 x 425 and the report chart's time axis has 15 ticks.
    void smallFormVariants()
    {
        LiteWindow w;
        // The size holds as far as the fonts of this system let the form fit into it.
        QSize formSize, hardwareSize, hardwareMinimum;
        TestSupport::serveDialog<AcquisitionSet>([&](AcquisitionSet *dialog) {
            formSize = dialog->formSize();
            hardwareSize = dialog->size();
            hardwareMinimum = dialog->minimumSizeHint();
            dialog->reject();
        });
        w.currentPage()->findChild<QPushButton *>("pushButton_Set")->click();
        QCOMPARE(formSize, QSize(731, 425));
        QCOMPARE(hardwareSize, QSize(731, 425).expandedTo(hardwareMinimum));

        w.showPage(Lite::VerificationReportPage);
        QVERIFY(dynamic_cast<LiteReportPage *>(w.currentPage()));
        auto *chart = w.currentPage()->findChild<ChartView *>("chartView_Report");
        QVERIFY(chart && chart->timeAxisItem());
        QCOMPARE(chart->timeAxisItem()->tickCount(), 15);
        QCOMPARE(chart->timeAxisItem()->labelsAngle(), 90);
    }

    // The backup directory chooser in the English interface: daqstation
    // shows its caption "选择目录" as it stands, the lite program translates it.
    void directoryCaption_data()
    {
        QTest::addColumn<bool>("lite");
        QTest::addColumn<QString>("caption");
        QTest::newRow("daqstation") << false << "选择目录";
        QTest::newRow("daqstation-lite") << true << "Choose the Backup Folder";
    }
    void directoryCaption()
    {
        QFETCH(bool, lite);
        QFETCH(QString, caption);
        copyTranslation("kwd-4100_en.qm");
        std::unique_ptr<KWD4100> w(lite ? new KWD4100(Lite::windowEdition()) : new KWD4100);
        if (!lite)
            w->registerPage(KWD4100::SystemSetPage, w->systemSetPage());
        w->showPage(0);
        QString asked;
        Messages::setFileHandler([&](const Messages::FileRequest &request) {
            asked = request.caption;
            return QString();
        });
        w->currentPage()->findChild<QPushButton *>("pushButton_Select1")->click();
        TestSupport::MessageSeam::installStrict();
        QCOMPARE(asked, caption);
        // No Chinese in English, but for the one caption that stays as it is.
        if (asked != QStringLiteral("选择目录"))
            QCOMPARE(TestSupport::foreignCharacters(asked), QString());
    }
};

DAQ_TEST_CLASS(TstLiteWindow)
#include "tst_litewindow.moc"
