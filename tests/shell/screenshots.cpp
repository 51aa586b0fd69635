// A tour of what a user sees, saved as pictures: the splash, the main window on
// each ribbon tab and with each page, the hardware-settings dialog and the small
// dialogs, in Chinese and in English. Not a test: ctest does not run it.
//
//   scripts/screenshots [DIR]      (under Xvfb, QT_QPA_PLATFORM=xcb)
//
// The pictures go to TestSupport::screenshotDir().

#include "fixtures.h"
#include "screenshot.h"
#include "testregistry.h"

#include "setup/acquisitionset.h"
#include "shell/aboutus.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "shell/message.h"
#include "shell/pages/viewlogset.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSplashScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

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

} // namespace

class ScreenshotTour : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Timing::setScale(0.001);
        TestSupport::prepareProgramFiles();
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
        if (language == "中文") {
            QVERIFY(TestSupport::openDefaultDatabase());
            QSqlQuery q;
            QVERIFY(q.exec("insert or replace into SystemSet values ('SystemLanguage', '中文')"));
            TestSupport::closeAllConnections();
        }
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
        w.showPage(KWD4100::NoPage);

        {
            AcquisitionSet dialog;
            save(&dialog, tag + "-hardwaresettings");
            HardwareSettings::Values values{"FLUKE,1586A,3954012,1.00/1.10", "1.10", "01", "9600",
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
    }
};

DAQ_TEST_CLASS(ScreenshotTour)
#include "screenshots.moc"
