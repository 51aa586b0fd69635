// A tour of daqstation-lite as a user sees it, saved as pictures named
// "lite-...": its window on each ribbon tab and with each page, its About box,
// the hardware-settings dialog at its size and an online run on a simulated
// M450 (its project and statistics tabs), in Chinese and in English; and, on a
// laptop's screen (1366 x 768), the window and the run ("lite-laptop-...").
// Windows fit the screen as in the program. Not a test: ctest does not run it.
//
//   scripts/screenshots [DIR]      (under Xvfb, QT_QPA_PLATFORM=xcb)

#include "fixtures.h"
#include "liteacquisitionfixtures.h"
#include "m450sim.h"
#include "screenshot.h"
#include "simkit.h"
#include "testregistry.h"

#include "acquisition/parametersonline.h"
#include "instruments/instrumenttiming.h"
#include "lite/litewindow.h"
#include "setup/acquisitionset.h"
#include "shell/aboutus.h"
#include "shell/kwd4100.h"
#include "store/timing.h"
#include "widgets/screenfit.h"

#include <QFile>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

namespace {

// Some rows, so that the pages show what they look like in use.
void fillDatabase(const QString &language)
{
    QVERIFY(TestSupport::openDefaultDatabase());
    QSqlQuery q;
    QVERIFY(q.exec("insert into AuditLog values ('2026-03-02 10:20:00', '通讯异常', '数据获取失败。')"));
    QVERIFY(q.exec("insert into AuditLog values ('2026-03-02 10:20:25', '通讯异常', '设备重新连接。')"));
    QVERIFY(q.exec("insert into AcquisitionDevice values ('1', '1586A', 'FLUKE,1586A,3954012,1.00/1.10', '10', "
                   "'快速', 'FLUKE,1586A,3954012,1.00/1.10', '网络', '127.0.0.1', '5025')"));
    QVERIFY(q.prepare("insert or replace into SystemSet values ('SystemLanguage', ?)"));
    q.addBindValue(language);
    QVERIFY(q.exec());
    TestSupport::closeAllConnections();
}

// Three seconds on an M450 whose channels read apart; the upper alarm of the
// first channel, switched on, is not raised. The run window when it is over,
// on its project tab and on its statistics tab.
void saveRunWindow(const QString &prefix)
{
    // The waits that end on an answer at their own length.
    for (Timing::Key key : {Timing::CommTcpConnect, Timing::CommOpenLimit, Timing::CommOpenStateWait,
                            Timing::CommCloseWait, Timing::TextReplyWait, Timing::DatabaseBusyTimeout})
        Timing::override(key, Timing::defaultMs(key));
    auto instrument = std::make_shared<M310Sim::M450Module>();
    instrument->setReading(1, "25.125");
    instrument->setReading(2, "24.875");
    instrument->setReading(3, "26.500");
    Sim::Simulator sim(instrument);
    const DeviceRecord device = LiteAcquisitionFixtures::liteDevice(sim.startTcp());
    const QDateTime start = QDateTime::currentDateTime();
    SettingsRecord s = LiteAcquisitionFixtures::runSettings(device, start, start.addSecs(3));
    ParametersOnLine run(nullptr, Acquisition::Edition::Lite);
    run.startAcquisition(&s);
    run.show();
    QTRY_VERIFY_WITH_TIMEOUT(run.state() == Online::RunState::Over, 20000);
    QTest::qWait(200);
    TestSupport::saveScreenshot(&run, prefix + "-run");
    run.tabs()->setCurrentIndex(1);
    TestSupport::saveScreenshot(&run, prefix + "-run-statistics");
    Timing::resetOverrides();
}

} // namespace

class LiteScreenshotTour : public QObject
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

    void tour_data() { TestSupport::addLanguageRows(); }
    void tour()
    {
        QFETCH(QString, language);
        QFETCH(QString, tag);
        TestSupport::installDatabase();
        fillDatabase(language);
        KWD4100 w(Lite::windowEdition());
        const QString prefix = "lite-" + tag;
        TestSupport::saveScreenshot(&w, prefix + "-window-start");
        auto *tabs = w.findChild<QTabWidget *>("tabWidget");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            TestSupport::saveScreenshot(&w, QStringLiteral("%1-window-tab%2").arg(prefix).arg(i));
        }
        tabs->setCurrentIndex(1);
        const QList<QPair<int, QString>> pages{{Lite::SystemSetPage, "systemset"},
                                               {Lite::ViewLogPage, "viewlog"},
                                               {Lite::VerificationReportPage, "report"}};
        for (const auto &page : pages) {
            w.showPage(page.first);
            TestSupport::saveScreenshot(&w, QStringLiteral("%1-page-%2").arg(prefix, page.second));
        }
        {
            AcquisitionSet dialog(nullptr, Lite::HardwareDialogSize);
            TestSupport::saveScreenshot(&dialog, prefix + "-hardwaresettings");
        }
        {
            AboutUs about(w.edition().product);
            about.setVersion(w.settings()->version);
            TestSupport::saveScreenshot(&about, prefix + "-about");
        }
        saveRunWindow(prefix);
    }

    // On a laptop's screen: the window on its device page and the run window.
    void laptop_data() { TestSupport::addLanguageRows(); }
    void laptop()
    {
        QFETCH(QString, language);
        QFETCH(QString, tag);
        TestSupport::installDatabase();
        fillDatabase(language);
        KWD4100 w(Lite::windowEdition());
        const QString prefix = "lite-laptop-" + tag;
        TestSupport::saveScreenshot(&w, prefix + "-window-start");
        w.showPage(Lite::VerificationReportPage);
        TestSupport::saveScreenshot(&w, prefix + "-page-report");
        saveRunWindow(prefix);
    }
};

DAQ_TEST_CLASS(LiteScreenshotTour)
#include "screenshots.moc"
