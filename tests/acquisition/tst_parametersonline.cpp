#include "fixtures.h"
#include "messageseam.h"
#include "onlinefixtures.h"
#include "screenreach.h"
#include "testregistry.h"

#include "acquisition/acquisitionchain.h"
#include "acquisition/parameterschart.h"
#include "acquisition/parametersonline.h"
#include "acquisition/parametersstatistics.h"
#include "instruments/fluke/fluketiming.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

using namespace OnlineFixtures;
using Online::RunState;

namespace {

QStringList auditRows()
{
    QStringList out;
    QSqlQuery q;
    if (q.exec("select Type, Content from AuditLog order by rowid"))
        while (q.next())
            out << q.value(0).toString() + '|' + q.value(1).toString();
    return out;
}

// The project row's Start and End.
QStringList projectTimes(const QString &name)
{
    QList<ProjectRecord> rows;
    selectProjects(rows, name);
    return rows.isEmpty() ? QStringList() : QStringList{rows.first().start, rows.first().end};
}

bool waitBoxShown(QWidget *dialog)
{
    for (QWaiting *w : dialog->findChildren<QWaiting *>())
        if (w->isVisible())
            return true;
    return false;
}

// A run of one 1586A over TCP: both channels to project "P1" (or 101 to "P1"
// and 102 to "P2"), from `start` to `end` (the same time: until stopped).
struct ScannerRun {
    FlukePair pair;
    SettingsRecord settings;
    ParametersOnLine dialog;

    ScannerRun(double interval, const QDateTime &start, const QDateTime &end, bool twoProjects = false,
               const QString &secondUnit = "℃")
    {
        ChannelConfigRecord c = FlukePair::scannerConfig();
        c.unit[1] = secondUnit;
        settings = OnlineFixtures::settings({pair.scannerDevice(interval)}, {c},
                                            twoProjects ? QStringList{"P1", "P2"} : QStringList{"P1"},
                                            {0, twoProjects ? 1 : 0}, start, end);
    }
    // Starts the run in the shown dialog.
    void start()
    {
        dialog.startAcquisition(&settings);
        dialog.show();
    }
    // Starts the run and waits for its first two stored samples.
    bool startStoring()
    {
        start();
        return QTest::qWaitFor([] { return storedTimes("P1").size() >= 2; }, 10000);
    }
};

} // namespace

// The online run's dialog: its tabs, the button's states and questions,
// close and Escape, what the display shows, and the projects' rows.
class TstParametersOnLine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fastTiming();
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup()
    {
        Timing::resetOverrides();
        Timing::setScale(1.0);
        TestSupport::closeAllConnections();
    }

    // Two devices, two projects, five planned samples: one result and one
    // statistics tab per project, every sample stored, "采集结束。", the
    // button "结束"; the project rows get the actual start and the last
    // sample's time, which they keep when the dialog goes.
    void runToItsEnd()
    {
        FlukePair pair;
        const QDateTime planned = QDateTime::currentDateTime().addSecs(-1);
        SettingsRecord s = pair.twoProjects(planned);
        auto *d = new ParametersOnLine;
        d->startAcquisition(&s);
        QVERIFY(waitBoxShown(d));
        d->show();
        QCOMPARE(d->stateButton()->text(), QString("停止"));
        QCOMPARE(d->tabs()->count(), 4);
        QCOMPARE(d->tabs()->tabText(0), QString("项目1结果"));
        QCOMPARE(d->tabs()->tabText(1), QString("项目1统计"));
        QCOMPARE(d->tabs()->tabText(2), QString("项目2结果"));
        QCOMPARE(d->tabs()->tabText(3), QString("项目2统计"));
        QCOMPARE(d->tabs()->widget(2), d->resultTab(1));
        QCOMPARE(d->tabs()->widget(3), d->statisticsTab(1));
        QCOMPARE(d->resultTab(1)->dataModel()->columnCount(), 3); // time, 1-102, 2-3

        QTRY_COMPARE_WITH_TIMEOUT(d->state(), RunState::Over, 20000);
        QVERIFY(!waitBoxShown(d));
        QCOMPARE(d->stateButton()->text(), QString("结束"));
        QCOMPARE(d->information(), QString("采集结束。"));
        const QStringList times = storedTimes("P1");
        QCOMPARE(times.size(), 5);
        QCOMPARE(storedTimes("P2"), times);
        // The last stored sample is on screen.
        const LiveTableModel *shown = d->resultTab(0)->dataModel();
        QVERIFY(shown->rowCount() >= 1);
        QCOMPARE(shown->cellText(shown->rowCount() - 1, 0), times.last());
        QCOMPARE(d->statisticsTab(0)->model()->rowCount(), shown->rowCount());

        const QString start = d->run()->startTime().toString(TimeFormat);
        const QString end = times.last().left(19);
        QVERIFY(start > planned.toString(TimeFormat));
        QCOMPARE(projectTimes("P1"), QStringList({start, end}));
        QTest::mouseClick(d->stateButton(), Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
        delete d;
        QCOMPARE(projectTimes("P1"), QStringList({start, end}));
        QCOMPARE(projectTimes("P2"), QStringList({start, end}));
    }

    // The run window (1235 x 891) keeps its size on a screen it fits; on a
    // laptop's screen it opens within the available area, and its buttons
    // (the state button, the legend's) can be reached on every tab.
    void fitsALaptopScreen()
    {
        FlukePair pair;
        SettingsRecord s = pair.twoProjects(QDateTime::currentDateTime().addSecs(-1));
        ParametersOnLine d;
        d.startAcquisition(&s);
        ScreenFit::fitInto(&d, QRect(0, 0, 1600, 960));
        QCOMPARE(d.size(), QSize(1235, 891));
        const QRect screen = TestSupport::laptopScreen();
        ScreenFit::fitInto(&d, screen);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 20000);
        QVERIFY(d.height() < 891);
        for (int tab = 0; tab < d.tabs()->count(); ++tab) {
            d.tabs()->setCurrentIndex(tab);
            QApplication::processEvents();
            const QStringList lost = TestSupport::unreachableButtons(&d, screen);
            QVERIFY2(lost.isEmpty(), qPrintable(QString("tab %1: %2").arg(tab).arg(lost.join(", "))));
        }
        QVERIFY(d.stateButton()->isVisible());
    }

    // A message longer than the message line shows its start, where it says
    // what happens; the whole text is in the tool tip.
    void longMessageShowsItsStart()
    {
        ParametersOnLine d;
        d.resize(1235, 891);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *line = d.findChild<QLineEdit *>("lineEdit_Information");
        QVERIFY(line);
        const QString text = "等待手动重连...（1586A 3954012）" + QString(200, QChar('x'));
        d.Information_slots(text);
        QCOMPARE(d.information(), text);
        QVERIFY(line->fontMetrics().horizontalAdvance(text) > line->width());
        // The text scrolls with the cursor as it is painted: at the start, the
        // first character shows.
        line->repaint();
        const int cursorX = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        QVERIFY2(cursorX < line->fontMetrics().averageCharWidth() * 2, qPrintable(QString::number(cursorX)));
        QCOMPARE(line->toolTip(), text);
    }

    // While the run goes on neither Escape nor the window's close ends the
    // dialog; "停止" asks first, then the run ends at its next sample; the
    // project's end is the last read.
    void closeRefusedThenStopped()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        ParametersOnLine &d = run.dialog;
        FlukePair &pair = run.pair;
        QVERIFY(run.startStoring());
        QCOMPARE(d.state(), RunState::Acquiring);

        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(d.isVisible());
        seam.expect("正在采集中，请先结束！");
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());

        seam.expect("是否停止数据采集？", 1); // 取消
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTest::qWait(300);
        QCOMPARE(d.state(), RunState::Acquiring);
        seam.expect("是否停止数据采集？", 0); // 确定
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QCOMPARE(d.information(), QString("提前终止采集。"));
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 10000);
        QVERIFY(seam.allSeen());
        QCOMPARE(d.information(), QString("提前终止采集。"));
        QCOMPARE(d.stateButton()->text(), QString("结束"));
        QTRY_VERIFY(!pair.scannerSim.clientConnected());
        QCOMPARE(projectTimes("P1"), QStringList({d.run()->startTime().toString(TimeFormat),
                                                  d.run()->lastSampleTime().toString(TimeFormat)}));
        QVERIFY(d.run()->lastSampleTime().toString(SampleTimeFormat) >= storedTimes("P1").last());
        QVERIFY(d.close());
    }

    // The busy box goes once the devices are set up, so a run waiting for a
    // start an hour away can be stopped: no project row is written and the
    // device is closed.
    void stopWhileWaitingForTheStart()
    {
        TestSupport::MessageSeam seam;
        const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
        ScannerRun run(1.0, later, later.addSecs(60));
        ParametersOnLine &d = run.dialog;
        FlukePair &pair = run.pair;
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(d.information(), QString("开始等待中..."), 10000);
        QTRY_VERIFY(!waitBoxShown(&d));
        QVERIFY(pair.scannerSim.clientConnected());
        seam.expect("是否停止数据采集？", 0);
        seam.expect("手动停止采集！");
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE(d.state(), RunState::Over);
        QVERIFY(seam.allSeen());
        QVERIFY(projectTimes("P1").isEmpty());
        QTRY_VERIFY(!pair.scannerSim.clientConnected());
        QVERIFY(!d.isWorking());
    }

    // At 0.5 s with a display period of 1 s every sample is stored and the
    // screen shows only the newest of each period.
    void displayShowsTheNewest()
    {
        Timing::override(Timing::OnlineDisplayMinPeriod, 1000);
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.5, now, now.addSecs(3));
        ParametersOnLine &d = run.dialog;
        run.start();
        QCOMPARE(d.displayPeriodMs(), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 15000);
        const QStringList stored = storedTimes("P1");
        QCOMPARE(stored.size(), 7);
        const LiveTableModel *shown = d.resultTab(0)->dataModel();
        QVERIFY(shown->rowCount() >= 2);
        QVERIFY(shown->rowCount() <= 5);
        for (int r = 0; r < shown->rowCount(); ++r)
            QVERIFY(stored.contains(shown->cellText(r, 0)));
        QCOMPARE(d.statisticsTab(0)->model()->rowCount(), shown->rowCount());
    }

    // A silent instrument: after the automatic reconnection the run waits with
    // "继续"; continuing once it answers again goes on sampling, "终止" ends the
    // run. Every step is in the audit log as a communication fault.
    void manualReconnection()
    {
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        ParametersOnLine &d = run.dialog;
        FlukePair &pair = run.pair;
        QVERIFY(run.startStoring());

        seam.expect("通讯异常，请设备关机重试！");
        pair.scannerSim.setFaults(Sim::Faults::silence());
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::AwaitingContinue, 10000);
        QCOMPARE(d.stateButton()->text(), QString("继续"));
        seam.expect("正在采集中，请先结束！");
        QVERIFY(!d.close());
        pair.scannerSim.setFaults(Sim::Faults::none());
        seam.expect("是否终止项目？", 2); // 取消: nothing
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTest::qWait(200);
        QCOMPARE(d.state(), RunState::AwaitingContinue);
        seam.expect("是否终止项目？", 1); // 继续
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Acquiring, 10000);
        const int before = storedTimes("P1").size();
        QTRY_VERIFY_WITH_TIMEOUT(storedTimes("P1").size() >= before + 2, 10000);

        seam.expect("通讯异常，请设备关机重试！");
        pair.scannerSim.setFaults(Sim::Faults::silence());
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::AwaitingContinue, 10000);
        seam.expect("是否终止项目？", 0); // 终止
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 10000);
        QCOMPARE(d.information(), QString("提前终止采集。"));
        QVERIFY(seam.allSeen());
        const QString fault = "通讯异常|";
        // The 1586A's link opens without a word from the instrument, so the
        // automatic reconnection opens it and its read fails.
        QCOMPARE(auditRows(), QStringList({fault + "数据获取失败。", fault + "设备重新连接。",
                                           fault + "设备连接成功。", fault + "进入手动重连模式！",
                                           fault + "手动重连成功！", fault + "数据获取失败。",
                                           fault + "设备重新连接。", fault + "设备连接成功。",
                                           fault + "进入手动重连模式！"}));
    }

    // While a read fails and the run reconnects, its message line says so and
    // names the device, in either language; once it stores again the line
    // reads "采集中..." again.
    void messageLineDuringReconnection_data()
    {
        QTest::addColumn<QString>("translation");
        // reconnecting, waiting, acquiring, the box, the two questions
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("中文") << QString()
                            << QStringList{"设备重新连接中...（1586A SN3）", "等待手动重连...（1586A SN3）", " 采集中...",
                                           "通讯异常，请设备关机重试！", "是否终止项目？", "是否停止数据采集？"};
        QTest::newRow("English") << "kwd-4100_en.qm"
                                 << QStringList{"Reconnecting the device... (1586A SN3)",
                                                "Waiting for a manual reconnection... (1586A SN3)", " acquiring...",
                                                "Communication fault: please switch the devices off and on",
                                                "End the project?", "Stop the data acquisition?"};
    }
    void messageLineDuringReconnection()
    {
        QFETCH(QString, translation);
        QFETCH(QStringList, texts);
        QTranslator translator;
        if (!translation.isEmpty()) {
            QVERIFY(translator.load(TestSupport::translationsDir() + "/" + translation));
            QApplication::installTranslator(&translator);
        }
        struct Uninstall {
            QTranslator &t;
            ~Uninstall() { QApplication::removeTranslator(&t); }
        } uninstall{translator};
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        Timing::override(Timing::OnlineReconnectWait, 1500);
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        ParametersOnLine &d = run.dialog;
        QVERIFY(run.startStoring());
        const QString acquiring = d.run()->startTime().toString(TimeFormat) + texts.at(2);
        QCOMPARE(d.information(), acquiring);

        seam.expect(texts.at(3));
        run.pair.scannerSim.setFaults(Sim::Faults::silence());
        QTRY_COMPARE_WITH_TIMEOUT(d.information(), texts.at(0), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::AwaitingContinue, 10000);
        QCOMPARE(d.information(), texts.at(1));
        run.pair.scannerSim.setFaults(Sim::Faults::none());
        seam.expect(texts.at(4), 1); // continue
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Acquiring, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(d.information(), acquiring, 10000);
        QVERIFY(seam.allSeen());

        seam.expect(texts.at(5), 0);
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 10000);
    }

    // Enter and Escape in every question the run asks keep the run and its
    // data: the stop question, the question after a failed reconnection and
    // the box of a refused close. Real message boxes, answered by key.
    void questionsKeepTheRun_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("after"); // the run's state once the box is answered
        for (const auto &key : {qMakePair(QString("Enter"), int(Qt::Key_Return)),
                                qMakePair(QString("Escape"), int(Qt::Key_Escape))}) {
            QTest::newRow(qPrintable("stop, " + key.first)) << "是否停止数据采集？" << key.second
                                                            << int(RunState::Acquiring);
            // Enter continues: the run opens the device again; Escape leaves it waiting.
            QTest::newRow(qPrintable("after a failed reconnection, " + key.first))
                << "是否终止项目？" << key.second
                << int(key.second == Qt::Key_Return ? RunState::Acquiring : RunState::AwaitingContinue);
            QTest::newRow(qPrintable("close, " + key.first)) << "正在采集中，请先结束！" << key.second
                                                             << int(RunState::Acquiring);
        }
    }
    void questionsKeepTheRun()
    {
        QFETCH(QString, question);
        QFETCH(int, key);
        QFETCH(int, after);
        Timing::override(Timing::Fluke1586FetchWait, 1000); // a read that is answered ends long before
        Timing::override(Timing::Fluke1586FetchMargin, 100);
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        ParametersOnLine &d = run.dialog;
        QVERIFY(run.startStoring());
        if (question == "是否终止项目？") {
            TestSupport::MessageSeam seam;
            seam.expect("通讯异常，请设备关机重试！");
            run.pair.scannerSim.setFaults(Sim::Faults::silence());
            QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::AwaitingContinue, 10000);
            QTRY_VERIFY(seam.allSeen());
            run.pair.scannerSim.setFaults(Sim::Faults::none());
        }

        QString asked;
        Messages::setHandler({}); // real boxes
        TestSupport::serveDialog<QMessageBox>([&](QMessageBox *box) {
            asked = box->text();
            // The key goes where the user's would: to the box's focus.
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(key));
        });
        if (question == "正在采集中，请先结束！")
            QVERIFY(!d.close());
        else
            QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        TestSupport::MessageSeam::installStrict();
        QCOMPARE(asked, question);
        QVERIFY(d.isVisible());
        QVERIFY(!d.run()->control().stopRequested());
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState(after), 10000);
        if (RunState(after) == RunState::Acquiring) {
            const int stored = storedTimes("P1").size();
            QTRY_VERIFY_WITH_TIMEOUT(storedTimes("P1").size() > stored, 10000);
        } else {
            QTest::qWait(200);
            QVERIFY(d.run()->control().manualWaiting());
        }

        TestSupport::MessageSeam seam;
        seam.expect(RunState(after) == RunState::Acquiring ? "是否停止数据采集？" : "是否终止项目？", 0);
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 10000);
    }

    // A sample the database refuses is shown and written to the audit log
    // (here the database is held by another writer for a moment).
    void refusedSampleIsShown()
    {
        Timing::override(Timing::DatabaseBusyTimeout, 3000); // the window's own connection waits
        TestSupport::closeAllConnections();
        QVERIFY(Database::openDefault());
        Timing::override(Timing::DatabaseBusyTimeout, 100); // the run's gives up soon
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        ParametersOnLine &d = run.dialog;
        QVERIFY(run.startStoring());
        // Another writer holds the database until the run has lost a sample;
        // the window's audit entry waits for it.
        std::atomic<bool> locked{false};
        const Online::OnlineRun *acquisition = d.run();
        QScopedPointer<QThread> writer(QThread::create([&] {
            {
                // The other writer waits its turn while the run writes (a
                // busy disk makes that last), the run's connection gives up soon.
                Timing::override(Timing::DatabaseBusyTimeout, Timing::defaultMs(Timing::DatabaseBusyTimeout));
                Database::openNamed("locker");
                Timing::override(Timing::DatabaseBusyTimeout, 100);
                QSqlQuery lock(QSqlDatabase::database("locker"));
                locked = lock.exec("BEGIN IMMEDIATE");
                for (int i = 0; i < 500 && acquisition->counts().failed < 1; ++i)
                    QThread::msleep(10);
                lock.exec("ROLLBACK");
            }
            Database::removeNamed("locker");
        }));
        writer->start();
        QTRY_VERIFY_WITH_TIMEOUT(writer->isFinished(), 10000);
        writer->wait();
        QVERIFY(locked);
        QVERIFY(d.run()->counts().failed >= 1);
        QTRY_VERIFY(auditRows().filter("存储异常|样本未能保存：").size() >= 1);
        QVERIFY(d.information().startsWith("样本未能保存：") || d.run()->counts().stored > 2);
        TestSupport::MessageSeam seam;
        seam.expect("是否停止数据采集？", 0);
        QTest::mouseClick(d.stateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.state(), RunState::Over, 10000);
        QCOMPARE(auditRows().filter("存储异常|").size(), int(d.run()->counts().failed));
    }

    // The project rows are written all or none: a row the database refuses
    // ends the run before it samples, with a message, and closes the device.
    void projectRowsAllOrNone()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        // A unit with the list separator: the second project's row is refused.
        ScannerRun run(0.1, now, now, true, "℃,x");
        seam.expect("项目保存失败,请退出重试！");
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.dialog.state(), RunState::Over, 10000);
        QVERIFY(seam.allSeen());
        QVERIFY(projectTimes("P1").isEmpty());
        QVERIFY(projectTimes("P2").isEmpty());
        QTRY_VERIFY(!run.pair.scannerSim.clientConnected());
        QVERIFY(storedTimes("P1").isEmpty());
    }

    // The database file went away after the program started: the run stores
    // nothing, says so in a box and its message line, and closes the device.
    void databaseGoneIsShown()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        // The project rows go through the window's open connection; the run's
        // own connection finds no file.
        Database::resolvePath(QDir::currentPath() + "/gone");
        seam.expect("打开数据库失败！");
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.dialog.state(), RunState::Over, 10000);
        Database::resolvePath(QDir::currentPath());
        QVERIFY(seam.allSeen());
        QCOMPARE(run.dialog.information(), QString("打开数据库失败！"));
        QTRY_VERIFY(!run.pair.scannerSim.clientConnected());
        QVERIFY(storedTimes("P1").isEmpty());
        // No sample read: the project's end is an empty text, not NULL.
        QCOMPARE(projectTimes("P1").value(1), QString(""));
        QCOMPARE(TestSupport::nonTextCells("Parameters"), QStringList());
        QVERIFY(!QFile::exists(QDir::currentPath() + "/gone/DAQ-M3X0.db3"));
    }

    // A device whose model has no driver is refused before anything is
    // opened or written; the button closes the dialog.
    void modelWithoutDriverIsRefused()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(1.0, now, now);
        run.settings.selectedDevices[0].model = "X9";
        seam.expect("设备型号没有可用的驱动：X9");
        run.start();
        QCOMPARE(run.dialog.state(), RunState::Over);
        QCOMPARE(run.dialog.stateButton()->text(), QString("结束"));
        QTRY_VERIFY(seam.allSeen());
        QVERIFY(!run.dialog.isWorking());
        QCOMPARE(run.pair.scannerSim.connectionCount(), 0);
        QTest::mouseClick(run.dialog.stateButton(), Qt::LeftButton);
        QVERIFY(!run.dialog.isVisible());
        QVERIFY(projectTimes("P1").isEmpty());
    }

    // A channel table with a gain of 0 is refused before the device opens;
    // the box names the device and the channel, no project row is written.
    void zeroGainIsRefusedBeforeTheDeviceOpens()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.1, now, now);
        run.settings.selectedConfigs[0].gainM = QStringList{"1", "0"};
        seam.expect("设备1586A SN3的通道配置有误，未发送：\n通道102：增益不能为0！");
        run.start();
        QTRY_COMPARE_WITH_TIMEOUT(run.dialog.state(), RunState::Over, 10000);
        QVERIFY(seam.allSeen());
        QCOMPARE(run.pair.scannerSim.connectionCount(), 0);
        QVERIFY(projectTimes("P1").isEmpty());
        QVERIFY(storedTimes("P1").isEmpty());
    }

    // The wizard's chain runs the dialog; a run whose first device has no
    // usable scan interval is refused before any device is opened.
    void chainRefusesAZeroInterval()
    {
        TestSupport::MessageSeam seam;
        const QDateTime now = QDateTime::currentDateTime();
        ScannerRun run(0.0, now, now); // its dialog is not used: the chain makes its own
        const AcquisitionChain::Steps steps = AcquisitionChain::standardSteps(Acquisition::Edition::Full);
        QVERIFY(steps.online);
        seam.expect("扫描间隔无效");
        bool over = false;
        TestSupport::serveDialogKeptOpen<ParametersOnLine>([&over](ParametersOnLine *d) {
            QTimer::singleShot(300, d, [d, &over] {
                over = d->state() == RunState::Over && d->information().contains("扫描间隔无效");
                d->stateButton()->click();
            });
        });
        steps.online(&run.settings);
        QVERIFY(over);
        QVERIFY(seam.allSeen());
        QCOMPARE(run.pair.scannerSim.connectionCount(), 0);
    }
};

DAQ_TEST_CLASS(TstParametersOnLine)
#include "tst_parametersonline.moc"
