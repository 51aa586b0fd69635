// A tour of what a user sees, saved as pictures: the splash, the main window on
// each ribbon tab and with each page, an online run on a simulated 1586A, the
// hardware-settings dialog and the small dialogs, in Chinese and in English;
// and, on a laptop's screen (1366 x 768), the main window with the calibration
// and report pages and the run window ("laptop-..."). Windows fit the screen
// as in the program. Not a test: ctest does not run it.
//
//   scripts/screenshots [DIR]      (under Xvfb, QT_QPA_PLATFORM=xcb)
//
// The pictures go to TestSupport::screenshotDir().

#include "fixtures.h"
#include "screenshot.h"
#include "testregistry.h"

#include "flukesim.h"
#include "simkit.h"

#include "acquisition/acquisitionrecords.h"
#include "acquisition/parametersonline.h"
#include "instruments/fluke/fluketiming.h"
#include "reports/verificationreport.h"
#include "setup/acquisitionset.h"
#include "shell/aboutus.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "shell/message.h"
#include "setup/channelconfignew.h"
#include "shell/pages/viewlogset.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"
#include "widgets/screenfit.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSplashScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

namespace {

void save(QWidget *widget, const QString &name)
{
    TestSupport::saveScreenshot(widget, name);
}

struct Window : KWD4100 {
    Window() { registerDaqstationPages(*this); }
};

// Some rows, so that the pages show what they look like in use.
void fillDatabase()
{
    QVERIFY(TestSupport::openDefaultDatabase());
    QSqlQuery q;
    QVERIFY(q.exec("insert into AuditLog values ('2026-03-02 10:15:00', '报警', '项目1 CH101 超上限：125.40')"));
    QVERIFY(q.exec("insert into AuditLog values ('2026-03-02 10:20:00', '通讯异常', '设备 1586A 3954012 读取失败')"));
    QVERIFY(q.exec("insert into AcquisitionDevice values ('1', '1586A', 'FLUKE,1586A,3954012,1.00/1.10', '10', "
                   "'快速', 'cfg1', '网络', '127.0.0.1', '5025')"));
    QVERIFY(q.exec("insert into ChannelConfig values ('cfg1','2026-03-01 09:00:00','1586A','','2','101,102',"
                   "'CH101,CH102','热电偶,热电偶','K,K','二线制,二线制','1,1','0,0','0,0','0,0','0,0','0,0','0,0',"
                   "'0,0','0,0','℃,℃','内部补偿','0','true,true','0,0','true,true','30,30')"));
    TestSupport::closeAllConnections();
}

// Channels of the report page's project and of the online run: as many as a
// chart needs to show its series apart.
constexpr int TourChannels = 12;

// A project of twelve channels over two hours, a sample every ten seconds, for
// the report page; its long name shows how the project list cuts names.
const char *const ReportProject = "炉温均匀性验证 2026-03-02 第一批";

void storeReportProject()
{
    QVERIFY(TestSupport::openDefaultDatabase());
    ProjectRecord p;
    p.name = QString::fromUtf8(ReportProject);
    p.createTime = "2026-03-02 08:00:00";
    p.start = "2026-03-02 08:00:00";
    p.end = "2026-03-02 10:00:00";
    p.deviceNumbers = QStringList{"1"};
    p.deviceModels = QStringList{"1586A"};
    p.serialNumbers = QStringList{"FLUKE,1586A,3954012,1.00/1.10"};
    p.interval = "10";
    p.rate = "快速";
    p.signalModes = QStringList{"网络"};
    p.ipComs = QStringList{"127.0.0.1"};
    p.portBaudRates = QStringList{"5025"};
    p.channelConfigs = QStringList{"cfg1"};
    for (int c = 0; c < TourChannels; ++c) {
        p.channelIds << QString("1-%1").arg(101 + c);
        p.channelUnits << "℃";
    }
    QVERIFY(insertProject(p));
    const QDateTime start = QDateTime::fromString(p.start, "yyyy-MM-dd hh:mm:ss");
    for (int k = 0; k <= 720; ++k) {
        SampleRecord r;
        r.name = p.name;
        r.time = start.addSecs(10 * k);
        for (int c = 0; c < TourChannels; ++c)
            r.values << QString::number(120.0 + 2 * c + 1.5 * std::sin(k / 40.0 + c), 'f', 3);
        QVERIFY(insertSample(r, QString()));
    }
    TestSupport::closeAllConnections();
}

// Views the stored project on the report page shown in `w`.
void viewReportProject(KWD4100 &w)
{
    auto *page = qobject_cast<VerificationReport *>(w.currentPage());
    QVERIFY(page);
    QTreeWidgetItem *project = nullptr;
    for (int i = 0; i < page->treeWidget_Device->topLevelItemCount(); ++i)
        if (page->treeWidget_Device->topLevelItem(i)->text(0).endsWith(QString::fromUtf8(ReportProject)))
            project = page->treeWidget_Device->topLevelItem(i);
    QVERIFY(project);
    project->setCheckState(0, Qt::Checked);
    page->treeItemChanged(project, 0);
    emit page->treeWidget_Device->itemDoubleClicked(project, 0);
    QTest::qWait(500);
}

// An online run of three seconds on a simulated 1586A with twelve channels
// that read apart, one project of all of them; the run window when it is over,
// on its project tab and on its statistics tab.
void saveRunWindow(const QString &prefix)
{
    for (Timing::Key key : {Timing::CommTcpConnect, Timing::CommOpenLimit, Timing::CommOpenStateWait,
                            Timing::CommCloseWait, Timing::FlukeOpenStateWait, Timing::TextReplyWait,
                            Timing::DatabaseBusyTimeout})
        Timing::override(key, Timing::defaultMs(key));
    auto scanner = std::make_shared<FlukeSim::Scanner1586A>();
    QStringList readings;
    for (int c = 0; c < TourChannels; ++c)
        readings << QString::number(24.0 + 0.75 * c + 0.125 * (c % 3), 'f', 3);
    scanner->setReadings(readings.join(',').toLatin1());
    Sim::Simulator sim(scanner);
    const quint16 port = sim.startTcp();

    ChannelConfigRecord c;
    c.name = "cfg1";
    c.createTime = "2026-03-01 09:00:00";
    c.mode = "1586A";
    c.channelCount = TourChannels;
    c.compensation = "内部补偿";
    c.coldJunction = "0";
    for (int k = 0; k < TourChannels; ++k) {
        const QString n = QString::number(101 + k);
        c.channelNo << n;
        c.label << QStringLiteral("CH") + n;
        c.type << "热电偶";
        c.function << "K";
        c.wiring << "二线制";
        c.gainM << "1";
        c.offsetB << "0";
        for (QStringList *coefficient : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *coefficient << "0";
        c.unit << "℃";
        c.lowerAlarmOn << false;
        c.lowerAlarm << "0";
        c.upperAlarmOn << false;
        c.upperAlarm << "0";
    }
    DeviceRecord d;
    d.number = 1;
    d.model = "1586A";
    d.serialNumber = "FLUKE,1586A,3954012,1.00/1.10";
    d.scanInterval = 0.5;
    d.scanRate = "快速";
    d.channelConfig = c.name;
    d.signalMode = "网络";
    d.ipCom = "127.0.0.1";
    d.portBaudRate = QString::number(port);

    SettingsRecord s;
    s.dataAccuracy = 2;
    s.acquisitionMode = Acquisition::onlineMode();
    const QDateTime start = QDateTime::currentDateTime();
    s.startTime = start.toString("yyyy-MM-dd hh:mm:ss");
    s.endTime = start.addSecs(3).toString("yyyy-MM-dd hh:mm:ss");
    s.projectNames = QStringList{"P1"};
    s.selectedDevices = {d};
    s.selectedConfigs = {c};
    for (int k = 0; k < c.channelCount; ++k)
        s.projectChannels << Acquisition::projectChannel(c, k, 0, 0);

    ParametersOnLine run(nullptr, Acquisition::Edition::Full);
    run.startAcquisition(&s);
    run.show();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == Online::RunState::Over, 20000);
    QTest::qWait(200);
    TestSupport::saveScreenshot(&run, prefix + "-run");
    run.tabs()->setCurrentIndex(1);
    TestSupport::saveScreenshot(&run, prefix + "-run-statistics");
    Timing::resetOverrides();
}

void storeLanguage(const QString &language)
{
    QVERIFY(TestSupport::openDefaultDatabase());
    QSqlQuery q;
    QVERIFY(q.prepare("insert or replace into SystemSet values ('SystemLanguage', ?)"));
    q.addBindValue(language);
    QVERIFY(q.exec());
    TestSupport::closeAllConnections();
}

} // namespace

class ScreenshotTour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Timing::setScale(0.001);
        TestSupport::prepareProgramFiles();
        ScreenFit::install();
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void splash()
    {
        QSplashScreen splash(QPixmap(QStringLiteral(":/KWD4100/Image/Open.png")));
        save(&splash, "splash");
    }

    void tour_data() { TestSupport::addLanguageRows(); }
    void tour()
    {
        QFETCH(QString, language);
        QFETCH(QString, tag);
        TestSupport::installDatabase();
        fillDatabase();
        storeReportProject();
        storeLanguage(language);
        Window w;
        auto *tabs = w.findChild<QTabWidget *>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            save(&w, QStringLiteral("%1-window-tab%2").arg(tag).arg(i));
        }
        tabs->setCurrentIndex(1);
        const QList<QPair<int, QString>> pages{{KWD4100::SystemSetPage, "systemset"},
                                               {KWD4100::ChannelConfigPage, "channelconfig"},
                                               {KWD4100::AcquisitionDevicePage, "acquisitiondevice"},
                                               {KWD4100::ViewLogPage, "viewlog"},
                                               {KWD4100::VerificationReportPage, "report"},
                                               {KWD4100::ChannelCalibrationPage, "calibration"}};
        for (const auto &page : pages) {
            if (!w.hasPage(page.first))
                continue;
            w.showPage(page.first);
            save(&w, QStringLiteral("%1-page-%2").arg(tag, page.second));
        }
        w.showPage(KWD4100::VerificationReportPage);
        viewReportProject(w);
        save(&w, tag + "-page-report-project");
        w.showPage(KWD4100::NoPage);
        saveRunWindow(tag);

        {
            AcquisitionSet dialog;
            // The 1586A whose settings are read in below.
            dialog.findChild<QComboBox *>("comboBox_Mode")->setCurrentText("1586A");
            save(&dialog, tag + "-hardwaresettings");
            HardwareParams values{"FLUKE,1586A,3954012,1.00/1.10", "1.10", "01", "9600",
                                            "192.168.100.150", "255.255.255.0", "5025", "4"};
            dialog.theradGet_slots(values);
            save(&dialog, tag + "-hardwaresettings-read");
        }
        {
            AboutUs about(w.edition().product);
            about.setVersion(w.settings()->version);
            save(&about, tag + "-about");
        }
        {
            Message message;
            save(&message, tag + "-contact");
        }
        {
            ViewLogSet mail;
            save(&mail, tag + "-alarmmail");
        }
        {
            ChannelConfigNew create;
            save(&create, tag + "-newconfiguration");
        }
        {
            // The busy box over a page, in the page's font.
            QWidget page;
            page.setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
            page.resize(600, 300);
            page.show();
            QWaiting busy(&page);
            busy.setText(QCoreApplication::translate("AcquisitionDevice", "参数设置中，请稍等..."));
            save(&busy, tag + "-busy");
        }
    }

    // On a laptop's screen: the main window with the pages that need the most
    // room and the run window, each fitted to the screen as in the program.
    void laptop_data() { TestSupport::addLanguageRows(); }
    void laptop()
    {
        QFETCH(QString, language);
        QFETCH(QString, tag);
        TestSupport::installDatabase();
        fillDatabase();
        storeReportProject();
        storeLanguage(language);
        const QString prefix = "laptop-" + tag;
        Window w;
        w.show();
        save(&w, prefix + "-window");
        const QList<QPair<int, QString>> pages{{KWD4100::ChannelCalibrationPage, "calibration"},
                                               {KWD4100::AcquisitionDevicePage, "acquisitiondevice"},
                                               {KWD4100::ChannelConfigPage, "channelconfig"}};
        for (const auto &page : pages) {
            w.showPage(page.first);
            save(&w, QStringLiteral("%1-page-%2").arg(prefix, page.second));
        }
        w.showPage(KWD4100::VerificationReportPage);
        viewReportProject(w);
        save(&w, prefix + "-page-report-project");
        w.showPage(KWD4100::NoPage);
        saveRunWindow(prefix);
    }
};

DAQ_TEST_CLASS(ScreenshotTour)
#include "screenshots.moc"
