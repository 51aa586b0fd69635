/*
 * Drives the verification report page end to end against a fresh database for each test: listing
 * and checking projects in the tree, viewing a project into the chart and information text, adding
 * marker lines, typing ranges, deleting projects, and the export and report runs on worker
 * threads. Each test stores projects and samples with the shared helpers, opens the page with
 * openPage, and acts through its widgets or public slots. Messages and file dialogs go through
 * MessageSeam, which holds the expected texts and answers. cleanup destroys the page before it
 * joins the workers and closes the connections, so no test leaves a worker or a connection behind.
 */
#include "../store/logcapture.h"
#include "englishtext.h"
#include "messageseam.h"
#include "reportpagetesthelpers.h"
#include "reporttesthelpers.h"
#include "standinwriter.h"
#include "testregistry.h"

#include "chart/charttaggingline.h"
#include "chart/chartview.h"
#include "reports/verificationreport.h"
#include "reports/verificationreportexport.h"
#include "shell/app/daqstationpages.h"
#include "shell/kwd4100.h"
#include "store/database.h"
#include "services/devicework.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "widgets/qwaiting.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace ReportTest;
using TestSupport::MessageSeam;

namespace {

// Reads the first column of every row the query returns, as text, from the default connection.
QStringList column(const QString &sql) { return TestSupport::queryColumn(sql); }

// Returns the project's own check state followed by each channel's state in tree order, so one
// comparison covers the project box and all its children.
QList<Qt::CheckState> states(QTreeWidgetItem *project)
{
    QList<Qt::CheckState> out{project->checkState(0)};
    for (int c = 0; c < project->childCount(); ++c)
        out << project->child(c)->checkState(0);
    return out;
}

} // namespace

class TstVerificationReport : public QObject
{
    Q_OBJECT

    SettingsRecord settings;
    // Owned here so that each test builds a new page, and so that cleanup or a test can destroy it
    // on purpose (closingThePageStopsTheExport does this while an export runs).
    std::unique_ptr<VerificationReport> page;

    // Builds the page after the data is stored, so its tree lists what the test put in the
    // database.
    void openPage()
    {
        // Any earlier page is destroyed here, before the new one takes the field.
        page = std::make_unique<VerificationReport>();
        page->setSettings(&settings);
        // The page must be shown, because several checks rely on isVisible of its fields and boxes
        // and on geometry for the context menu.
        page->resize(1300, 800);
        page->show();
    }

    // Project "P": channels 1-101 and 1-102 in ℃, 2-1 in mV; three samples,
    // its stored End an hour after the last one.
    void storeP()
    {
        QVERIFY(store(project("P", {"1-101", "1-102", "2-1"}, {"℃", "℃", "mV"}, "2024-05-01 08:00:00",
                              "2024-05-01 10:00:00")));
        // The second row's OL is a reading that is no number for 1-101. The views skip it in their
        // figures, yet exports and reports keep it as text. The half seconds show how Start and
        // End are cut to whole seconds.
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.500", "21.5,30,1.5"},
                                {"2024-05-01 09:00:01.500", "OL,31,-2"},
                                {"2024-05-01 09:00:02.500", "23.0,29,0.5"}}));
    }

private slots:
    // Every test starts on a newly installed default database and default settings.
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        settings = SettingsRecord();
        // Two decimals, which matches the range texts such as 20.50 and report cells such as -2.00
        // further down.
        settings.dataAccuracy = 2;
    }
    // The page goes first so it can stop its work. Then every DeviceWork worker must finish within
    // 10 s before the connections close under them.
    void cleanup()
    {
        Timing::resetOverrides();
        page.reset();
        QVERIFY(DeviceWork::joinAll(10000));
        TestSupport::closeAllConnections();
    }

    // Newest project first; at most one project has checked channels, and a
    // project's box sums up its channels.
    void treeAndCheckRules()
    {
        // A and C take the project helper's default times. B gets a later one, yet the list shows
        // C before B and A last: the reverse of storing, not of the shown times.
        QVERIFY(store(project("A", {"1-101", "1-102"}, {"℃", "℃"})));
        QVERIFY(store(project("B", {"1-101", "1-102", "1-103"}, {"℃", "℃", "℃"}, "2024-05-02 09:00:00")));
        QVERIFY(store(project("C", {"2-1"}, {"mV"})));
        openPage();
        QTreeWidget *tree = page->treeWidget_Device;
        QCOMPARE(tree->headerItem()->text(0), QString("项目列表"));
        QCOMPARE(tree->topLevelItemCount(), 3);
        // Item text is the start time, two spaces, then the name.
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("2024-05-01 09:00:00  C"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString("2024-05-02 09:00:00  B"));
        // A name the column cuts shows whole as the item's tool tip.
        QCOMPARE(tree->topLevelItem(1)->toolTip(0), QString("2024-05-02 09:00:00  B"));
        QCOMPARE(tree->topLevelItem(2)->child(1)->text(0), QString("1-102"));
        // -1 while no channel of any project is checked.
        QCOMPARE(page->selectedProjectIndex(), -1);
        QTreeWidgetItem *a = item(*page, "A"), *b = item(*page, "B"), *c = item(*page, "C");
        QVERIFY(a->flags() & Qt::ItemIsUserCheckable);
        // The page sums up the channel states itself, because Qt's auto-tristate is off.
        QVERIFY(!(a->flags() & Qt::ItemIsAutoTristate));

        toggle(tree, a->child(0));
        // One of A's two channels checked makes A partial.
        QCOMPARE(states(a), (QList<Qt::CheckState>{Qt::PartiallyChecked, Qt::Checked, Qt::Unchecked}));
        toggle(tree, b->child(1));
        // Checking a channel of B clears every check in A, so only one project holds checks at a
        // time.
        QCOMPARE(states(a), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
        QCOMPARE(states(b), (QList<Qt::CheckState>{Qt::PartiallyChecked, Qt::Unchecked, Qt::Checked, Qt::Unchecked}));
        // B is top-level index 1, so the selected index follows the checked project.
        QCOMPARE(page->selectedProjectIndex(), 1);
        toggle(tree, c->child(0));
        // C has one channel, so checking it makes C fully checked, not partial.
        QCOMPARE(states(c), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked}));
        QCOMPARE(b->checkState(0), Qt::Unchecked);
        // Toggling the project box checks all its channels and clears the other project, here C.
        toggle(tree, b);
        QCOMPARE(states(b), (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Checked, Qt::Checked}));
        QCOMPARE(c->checkState(0), Qt::Unchecked);
        toggle(tree, b);
        QCOMPARE(states(b), (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked, Qt::Unchecked, Qt::Unchecked}));
        // Checking and unchecking the same channel returns the project box to Unchecked, not
        // partial.
        toggle(tree, b->child(2));
        toggle(tree, b->child(2));
        QCOMPARE(b->checkState(0), Qt::Unchecked);

        // Only the query button applies the filter. The name B matches one project.
        page->lineEdit_Query->setText("B");
        page->pushButton_Query->click();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(page->projects().constFirst().name, QString("B"));
    }

    void viewingAProject()
    {
        storeP();
        openPage();
        // Channels 0 and 2 are 1-101 and 2-1, and 1-102 stays unchecked.
        checkChannels(*page, "P", {0, 2});
        // A double click anywhere views the checked project.
        emit page->treeWidget_Device->itemDoubleClicked(item(*page, "P")->child(1), 0);
        // viewDone waits until the view finishes; the view reads the samples off the GUI thread.
        QVERIFY(viewDone(*page));

        // Start and End rewritten from the samples; the tree keeps the old text.
        QCOMPARE(column("select Start from Parameters"), QStringList{"2024-05-01 09:00:00"});
        // The last sample at 09:00:02.500 gives End 09:00:02: the stored times drop the
        // milliseconds.
        QCOMPARE(column("select End from Parameters"), QStringList{"2024-05-01 09:00:02"});
        // The tree item still shows the 08:00:00 listed before the view.
        QCOMPARE(item(*page, "P")->text(0), QString("2024-05-01 08:00:00  P"));
        const ViewedProject &viewed = page->viewedProject();
        QCOMPARE(viewed.project.start, QString("2024-05-01 09:00:00"));
        // The selection follows the checks, one flag per channel in channel order.
        QCOMPARE(viewed.selection, (QList<bool>{true, false, true}));
        QCOMPARE(viewed.samples.size(), 3);

        const QStringList info = page->plainTextEdit_Data->toPlainText().split('\n');
        // The information text is 19 lines; the checks below pick fixed lines by their index.
        QCOMPARE(info.size(), 19);
        QCOMPARE(info.at(0), QString("项目名称:P"));
        QCOMPARE(info.at(5), QString("序列号：SN-1;SN-2"));
        QCOMPARE(info.at(10), QString("扫描速率：快速"));
        QCOMPARE(info.at(11), QString("通道文件名：cfgA,cfgB"));
        QCOMPARE(info.at(12), QString("通道数量：3"));
        QCOMPARE(info.at(15), QString("数据采集开始时间：2024-05-01 09:00:00"));
        QCOMPARE(info.at(18), QString("通道单位：℃,℃,mV"));

        // The unchecked channel is hidden, yet its values widen the left axis.
        ChartView *chart = page->chart();
        // Every channel gets a series, checked or not; only the checks decide which are shown.
        QCOMPARE(chart->numberOfSeries(), 3);
        QVERIFY(chart->isSeriesShown(0));
        QVERIFY(!chart->isSeriesShown(1));
        // Channel 2 is the mV one, so it sits on the right axis and the two ℃ channels on the
        // left.
        QVERIFY(!chart->isOnLeftAxis(2));
        // Left values 21.5 and 23.0 from 1-101 and 29 to 31 from 1-102 give min 21.5 and max 31,
        // and one unit of margin gives 20.50 to 32.00.
        QCOMPARE(page->lineEdit_LeftRange1->text(), QString("20.50"));
        QCOMPARE(page->lineEdit_LeftRange2->text(), QString("32.00"));
        // Right values 1.5, -2 and 0.5 give -2 to 1.5, and with the same margin -3.00 to 2.50.
        QCOMPARE(page->lineEdit_RightRange1->text(), QString("-3.00"));
        QCOMPARE(page->lineEdit_RightRange2->text(), QString("2.50"));
        QVERIFY(page->lineEdit_RightRange1->isVisible());
        const ChartView::StoredRanges r = chart->storedRanges();
        QCOMPARE(r.leftMin, 20.5);
        QCOMPARE(r.rightMax, 2.5);
        // The time range runs from the first to the last sample, cut to whole seconds.
        QCOMPARE(r.timeMin, QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
        QCOMPARE(r.timeMax, QDateTime(QDate(2024, 5, 1), QTime(9, 0, 2)));
        // The figures skip the reading that is no number.
        QCOMPARE(chart->seriesStats().at(0).average, 22.25);
        // The series still holds three samples, the one with no number included.
        QCOMPARE(chart->samplesOf(0).size(), 3);
        // The marker time starts at the first second of the project.
        QCOMPARE(page->dateTimeEdit_TimeTagging->dateTime(), r.timeMin);
        QVERIFY(page->pushButton_TimeAdd->isEnabled());
        QVERIFY(page->toolButton_CalibrationReport->isEnabled());
        QCOMPARE(page->reportOptions().acquisitionEnd, r.timeMax);
        // The second unit group is the right axis unit, mV.
        QCOMPARE(page->reportOptions().unitGroup2, QString("mV"));

        // End now matches the last sample: a later view rewrites nothing.
        QSqlQuery q;
        // Only Start now differs from the samples. The view below leaves it at 07:00:00, so a
        // differing Start alone writes nothing.
        QVERIFY(q.exec("update Parameters set Start = '2024-05-01 07:00:00'"));
        // Reloads the tree so the page's copy of the record carries the changed Start.
        page->loadProjectTree(QString());
        checkChannels(*page, "P", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        QCOMPARE(column("select Start from Parameters"), QStringList{"2024-05-01 07:00:00"});
        // The viewed project takes the stored Start as it is, not the first sample's time.
        QCOMPARE(page->viewedProject().project.start, QString("2024-05-01 07:00:00"));
    }

    // In English the information text names what the device page and the
    // report name (its labels followed by a blank), the stored words as the
    // device page shows them.
    void informationInEnglish()
    {
        // Loads the English translation for this test's scope; loaded() fails the test if it is
        // missing.
        TestSupport::English english;
        QVERIFY(english.loaded());
        storeP();
        openPage();
        checkChannels(*page, "P", {0, 2});
        // The double click lands on the project item itself this time, not on a channel.
        emit page->treeWidget_Device->itemDoubleClicked(item(*page, "P"), 0);
        QVERIFY(viewDone(*page));
        const QStringList info = page->plainTextEdit_Data->toPlainText().split('\n');
        QCOMPARE(info.size(), 19);
        // The lines are searched anywhere in the text rather than at fixed indexes. QVERIFY2 names
        // any missing line.
        for (const char *line : {"Project name: P", "Model: 1586A,M450", "Connection: Network,Serial port",
                                 "IP/COM: 127.0.0.1,/dev/ttyUSB0", "Port/Baud rate: 3490,9600", "Scan interval: 1s",
                                 "Scan rate: Fast", "Configuration: cfgA,cfgB", "Channels: 3"})
            QVERIFY2(info.contains(line), line);
        // foreignTexts must find nothing in the lines.
        QCOMPARE(TestSupport::foreignTexts(info), QStringList());
    }

    // A view writes Start and End only when the stored record differs from
    // its samples, once; the page's copy of the record follows, so repeat
    // views write nothing, nor does a view after the store was mended
    // elsewhere while the page listed the old times. A write that fails
    // leaves the copy as it was, and the next view writes.
    void viewWritesTimesOnlyWhenTheStoreDiffers_data()
    {
        QTest::addColumn<QString>("storedEnd");
        QTest::addColumn<bool>("mendedAfterListing");
        QTest::addColumn<bool>("lockedAtFirstView"); // another connection holds the write lock
        QTest::addColumn<QList<int>>("updates");     // per view
        // The samples run from 09:00:00.500 to 09:00:02.500, so the right End is 09:00:02 and
        // 10:00:00 is wrong.
        const QString wrong = "2024-05-01 10:00:00", right = "2024-05-01 09:00:02";
        // updates holds one entry per view in the loop: how many UPDATE statements the store
        // logged during that view.
        QTest::newRow("times to correct") << wrong << false << false << QList<int>{1, 0, 0};
        QTest::newRow("times right") << right << false << false << QList<int>{0, 0, 0};
        // The database is right but the page listed the wrong End. The view must compare with the
        // store, not with its own copy, and write nothing.
        QTest::newRow("mended after listing") << wrong << true << false << QList<int>{0, 0, 0};
        // The first view's write fails under the lock, so the second view writes instead.
        QTest::newRow("locked at the first view") << wrong << false << true << QList<int>{0, 1, 0};
    }
    void viewWritesTimesOnlyWhenTheStoreDiffers()
    {
        QFETCH(QString, storedEnd);
        QFETCH(bool, mendedAfterListing);
        QFETCH(bool, lockedAtFirstView);
        QFETCH(QList<int>, updates);
        // With a 100 ms busy timeout, the write under the lock fails fast instead of stalling the
        // test.
        Timing::override(Timing::DatabaseBusyTimeout, 100); // a locked write gives up soon
        QVERIFY(store(project("P", {"1-101"}, {"℃"}, "2024-05-01 08:00:00", storedEnd)));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.500", "21.5"}, {"2024-05-01 09:00:02.500", "23.0"}}));
        openPage();
        if (mendedAfterListing)
            QVERIFY(QSqlQuery().exec("update Parameters set Start = '2024-05-01 09:00:00', End = '2024-05-01 09:00:02'"));
        checkChannels(*page, "P", {0});
        QList<int> ran;
        for (int i = 0; i < updates.size(); ++i) {
            // Only the first view runs under the lock.
            const bool locked = lockedAtFirstView && i == 0;
            if (locked) {
                QVERIFY(Database::openNamed("locker"));
                // BEGIN IMMEDIATE takes SQLite's write lock on the second connection, so the
                // page's write meets a busy database.
                QVERIFY(QSqlQuery(QSqlDatabase::database("locker")).exec("BEGIN IMMEDIATE"));
            }
            // The store logs every statement that changes the times it runs.
            LogCapture log;
            QVERIFY(view(*page));
            // Counts the logged UPDATE Parameters lines that this view's LogCapture caught.
            ran << log.lines().filter("UPDATE Parameters").size();
            if (locked) {
                QVERIFY(QSqlQuery(QSqlDatabase::database("locker")).exec("ROLLBACK"));
                Database::removeNamed("locker");
                // After the failed write, the page's copy still holds the stored End as it was
                // listed.
                QCOMPARE(page->projects().constFirst().end, storedEnd);
            }
        }
        QCOMPARE(ran, updates);
        const QString end = "2024-05-01 09:00:02";
        // Whatever the row, the store and both copies end up holding the right End.
        QCOMPARE(column("select End from Parameters"), QStringList{end});
        QCOMPARE(page->projects().constFirst().end, end);
        QCOMPARE(page->viewedProject().project.end, end);
    }

    void oneUnitHidesTheRightAxis()
    {
        // Both channels are ℃, so one unit group fills the left axis and none is left for the
        // right.
        QVERIFY(store(project("T", {"1-101", "1-102"}, {"℃", "℃"})));
        QVERIFY(storeRows("T", {{"2024-05-01 09:00:00.000", "21.5,22"}, {"2024-05-01 09:00:10.000", "23.0,22"}}));
        openPage();
        checkChannels(*page, "T", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        QVERIFY(!page->label_RightRange->isVisible());
        QVERIFY(!page->lineEdit_RightRange2->isVisible());
        QCOMPARE(page->lineEdit_LeftRange1->text(), QString("20.50"));
        // 21.5 to 23.0 across both channels with one unit of margin gives 20.50 to 24.00.
        QCOMPARE(page->lineEdit_LeftRange2->text(), QString("24.00"));
        // The hidden right axis still gets a range, -1.00 to 1.00, taken from no values.
        QCOMPARE(page->lineEdit_RightRange1->text(), QString("-1.00"));
        QCOMPARE(page->chart()->storedRanges().rightMax, 1.0);
    }

    // A view that finds no samples changes nothing.
    void viewWithoutSamplesKeepsThePreviousView()
    {
        storeP();
        // E has a record but no samples.
        QVERIFY(store(project("E", {"1-101"}, {"℃"})));
        openPage();
        {
            MessageSeam seam;
            checkChannels(*page, "E", {0});
            // The expected text is queued before the call, and allSeen checks that every queued
            // message was shown.
            seam.expect("当前项目没有采集的数据!");
            page->viewProject();
            QVERIFY(viewDone(*page));
            QVERIFY(seam.allSeen());
            QCOMPARE(seam.shown().constFirst().title, QString("提示"));
        }
        QVERIFY(!page->toolButton_CalibrationReport->isEnabled());
        // No view has succeeded yet, so the viewed project stays empty and the report button stays
        // disabled.
        QVERIFY(page->viewedProject().project.name.isEmpty());

        // Channel 1 only, so the selection below reads false, true, false.
        checkChannels(*page, "P", {1});
        page->viewProject();
        QVERIFY(viewDone(*page));
        const QString info = page->plainTextEdit_Data->toPlainText();
        // E again, this time after a successful view of P.
        checkChannels(*page, "E", {0});
        {
            MessageSeam seam;
            seam.expect("当前项目没有采集的数据!");
            page->viewProject();
            QVERIFY(viewDone(*page));
            QVERIFY(seam.allSeen());
        }
        // The failed view kept P's project, selection, samples, text, chart and report button.
        QCOMPARE(page->viewedProject().project.name, QString("P"));
        QCOMPARE(page->viewedProject().selection, (QList<bool>{false, true, false}));
        QCOMPARE(page->viewedProject().samples.size(), 3);
        QCOMPARE(page->plainTextEdit_Data->toPlainText(), info);
        QVERIFY(page->toolButton_CalibrationReport->isEnabled());
        QCOMPARE(page->chart()->numberOfSeries(), 3);
    }

    // Remarks of 1 to 6 characters, at times within the project, at most six
    // lines; each refusal says why. The lines stay when another project is
    // viewed and all go with the delete button.
    void markerLines()
    {
        storeP();
        QVERIFY(store(project("T", {"1-101"}, {"℃"})));
        QVERIFY(storeRows("T", {{"2024-05-01 09:00:00.000", "21"}}));
        openPage();
        checkChannels(*page, "P", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        ChartView *chart = page->chart();
        // The project's span in seconds, as the view stored it.
        const QDateTime first(QDate(2024, 5, 1), QTime(9, 0, 0));
        const QDateTime last(QDate(2024, 5, 1), QTime(9, 0, 2));
        QCOMPARE(chart->storedRanges().timeMin, first);
        QCOMPARE(chart->storedRanges().timeMax, last);
        {
            MessageSeam seam;
            // An empty remark is refused.
            page->lineEdit_TimeRemarks->setText("");
            seam.expect("备注信息不能为空!");
            page->pushButton_TimeAdd->click();
            // Seven characters, one more than allowed.
            page->lineEdit_TimeRemarks->setText("七个字的备注呀");
            seam.expect("备注信息数超限!");
            page->pushButton_TimeAdd->click();
            // Six characters, which is accepted; the rest of the test adds lines with it.
            page->lineEdit_TimeRemarks->setText("六个字的备注");
            // Just before and just after the project: no line, and the span said.
            for (const QDateTime &outside : {first.addSecs(-1), last.addSecs(1)}) {
                page->dateTimeEdit_TimeTagging->setDateTime(outside);
                seam.expect(QString("未添加标注线：时间 %1 不在项目的时间范围 2024-05-01 09:00:00 至 "
                                    "2024-05-01 09:00:02 内!")
                                .arg(outside.toString("yyyy-MM-dd HH:mm:ss")));
                page->pushButton_TimeAdd->click();
                QVERIFY(chart->tagLineList().isEmpty());
            }
            // The project's first and last second are in it.
            for (const QDateTime &edge : {first, last}) {
                page->dateTimeEdit_TimeTagging->setDateTime(edge);
                page->pushButton_TimeAdd->click();
                // The newest line is last in the list and is shown.
                QVERIFY(chart->tagLineList().constLast()->isShown());
            }
            // Two lines exist, so four more make six, the limit.
            for (int i = 0; i < 4; ++i)
                page->pushButton_TimeAdd->click();
            // The seventh line is refused.
            seam.expect("添加标注线超量!");
            page->pushButton_TimeAdd->click();
            QVERIFY(seam.allSeen());
            // Every refusal in this block carries the same title.
            for (const Messages::Request &r : seam.shown())
                QCOMPARE(r.title, QString("警告"));
        }
        QCOMPARE(chart->tagLineList().size(), 6);
        // T's single sample is at 09:00:00, within P's span, but the test shows only that the
        // lines stay across the new view.
        checkChannels(*page, "T", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        QCOMPARE(page->viewedProject().project.name, QString("T"));
        QCOMPARE(chart->tagLineList().size(), 6);
        // The delete button removes every line at once.
        page->pushButton_TimeDelete->click();
        QVERIFY(chart->tagLineList().isEmpty());
    }

    // The ranges as typed (a non-number reads 0); the time range also sets the
    // report's acquisition span.
    void rangesAsTyped()
    {
        storeP();
        openPage();
        checkChannels(*page, "P", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        page->lineEdit_LeftRange1->setText("1");
        page->lineEdit_LeftRange2->setText("2");
        // A non-number reads as 0, so rightMin becomes 0.
        page->lineEdit_RightRange1->setText("x");
        page->lineEdit_RightRange2->setText("4");
        page->pushButton_Range->click();
        const ChartView::StoredRanges r = page->chart()->storedRanges();
        // The range button applies all four fields together.
        QCOMPARE((QList<double>{r.leftMin, r.leftMax, r.rightMin, r.rightMax}), (QList<double>{1, 2, 0, 4}));

        const QDateTime from(QDate(2024, 5, 1), QTime(9, 0, 1)), to(QDate(2024, 5, 1), QTime(9, 0, 2));
        page->dateTimeEdit_DisplayRange1->setDateTime(from);
        page->dateTimeEdit_DisplayRange2->setDateTime(to);
        // The display range button sets both the chart's time axis and the report's acquisition
        // span.
        page->pushButton_DisplayRange->click();
        QCOMPARE(page->reportOptions().acquisitionStart, from);
        QCOMPARE(page->reportOptions().acquisitionEnd, to);
        QCOMPARE(page->chart()->storedRanges().timeMin, from);
    }

    void contextMenu()
    {
        openPage();
        QTreeWidget *tree = page->treeWidget_Device;
        // Sends a mouse context menu event to the page at a point in page coordinates and reports
        // whether the menu opened. It then hides the menu so the next call starts closed.
        auto openMenuAt = [this](const QPoint &pos) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, pos, page->mapToGlobal(pos));
            QApplication::sendEvent(page.get(), &event);
            const bool shown = page->menu()->isVisible();
            page->menu()->hide();
            return shown;
        };
        // The centre of the tree's geometry, in page coordinates.
        const QPoint overTree = tree->geometry().center();
        QVERIFY(!openMenuAt(overTree)); // no project
        storeP();
        page->loadProjectTree(QString());
        // With projects listed but no current item, the menu still stays closed.
        QVERIFY(!openMenuAt(overTree)); // no current item
        tree->setCurrentItem(tree->topLevelItem(0));
        // With a current item, the menu still opens only over the tree, not over the text field.
        QVERIFY(!openMenuAt(page->plainTextEdit_Data->geometry().center()));
        QVERIFY(openMenuAt(overTree));
        QStringList texts;
        for (QAction *a : page->menu()->actions())
            texts << a->text();
        // The actions in order: view, simple export, delete.
        QCOMPARE(texts, (QStringList{"查看项目", "简单导出", "删除项目"}));
        checkChannels(*page, "P", {0});
        // Calls the slot with the view action directly instead of clicking the menu entry.
        page->onGrpMenuTriggered(page->viewAction());
        QVERIFY(viewDone(*page));
        QCOMPARE(page->viewedProject().project.name, QString("P"));
    }

    // Deleting asks first, naming the project; it removes that project's row
    // and samples and nothing else.
    void deleteAsksFirst()
    {
        storeP();
        QVERIFY(store(project("Q", {"1-101"}, {"℃"})));
        QVERIFY(storeRows("Q", {{"2024-05-01 09:00:00.000", "1"}}));
        openPage();
        MessageSeam seam;
        seam.expect("请先选择需要删除的项目!");
        // Nothing is checked, so the delete is refused before any question.
        page->deleteSelectedProject();

        checkChannels(*page, "P", {0});
        // Expects a question containing the quoted name and answers with button 1.
        seam.expect("“P”", 1); // No
        page->onGrpMenuTriggered(page->deleteAction());
        // The No answer keeps both rows, in their stored order.
        QCOMPARE(column("select Name from Parameters order by rowid"), (QStringList{"P", "Q"}));

        // The query text is typed but not applied, so P stays the checked project.
        page->lineEdit_Query->setText("Q");
        seam.expect("“P”", 0); // Yes
        // Button 0 confirms, and the delete removes P's row and its samples.
        page->deleteSelectedProject();
        QVERIFY(seam.allSeen());
        QCOMPARE(column("select Name from Parameters"), QStringList{"Q"});
        QCOMPARE(column("select distinct Name from ParametersData"), QStringList{"Q"});
        // The tree reloads after the delete.
        QCOMPARE(page->treeWidget_Device->topLevelItemCount(), 1); // the whole list, not the filter
    }

    // A project whose stored name is not UTF-8 (a restored or foreign
    // database) is deleted with its samples: the row is taken by its identity,
    // not by the name as it reads. A delete that finds its row gone says so.
    void deleteByTheRowItself()
    {
        QVERIFY(store(project("Q", {"1-101"}, {"℃"})));
        QVERIFY(storeRows("Q", {{"2024-05-01 09:00:00.000", "1"}}));
        QSqlQuery q;
        // Copies Q's row under a name made from raw bytes cast to text. Its samples below use the
        // same name.
        QVERIFY(q.exec("insert into Parameters select CAST(x'42fffe' AS TEXT), CreateTime, Start, End, DeviceNumbers,"
                       " DeviceModels, SerialNumbers, Interval, Rate, SignalModes, IP_COMs, Port_BaudRates,"
                       " ChannelConfigs, ChannelIds, ChannelUnits from Parameters where Name = 'Q'"));
        QVERIFY(q.exec("insert into ParametersData values (CAST(x'42fffe' AS TEXT), '2024-05-01 09:00:00.000', '2')"));
        openPage();
        // The name as the page reads and shows it.
        const QString shown = QStringLiteral("B\uFFFD\uFFFD");
        QVERIFY(item(*page, shown));
        checkChannels(*page, shown, {0});
        MessageSeam seam;
        seam.expect("“" + shown + "”", 0); // Yes
        page->deleteSelectedProject();
        QVERIFY(seam.allSeen());
        // Only the copied row went; Q's row stays.
        QCOMPARE(column("select Name from Parameters"), QStringList{"Q"});
        // The copy's one sample is gone, and Q's one sample stays.
        QCOMPARE(column("select count(*) from ParametersData"), QStringList{"1"});

        // Gone meanwhile (another program deleted it): nothing deleted is no success.
        checkChannels(*page, "Q", {0});
        // Deletes the row behind the page's back after Q is checked.
        QVERIFY(q.exec("delete from Parameters"));
        seam.expect("“Q”", 0);
        // The confirmed delete finds no row and reports a failure instead of success.
        seam.expect("删除数据失败!");
        page->deleteSelectedProject();
        QVERIFY(seam.allSeen());
        // Q's sample stays, so the failed delete removed no samples either.
        QCOMPARE(column("select count(*) from ParametersData"), QStringList{"1"});
    }

    // The export writes the checked channels of the checked project behind the
    // busy box and leaves the viewed project as it was.
    void simpleExportFromThePage()
    {
        storeP();
        QVERIFY(store(project("T", {"1-101"}, {"℃"})));
        QVERIFY(storeRows("T", {{"2024-05-01 09:00:00.000", "21"}}));
        openPage();
        // T is viewed first, so the test can check that the export does not replace the viewed
        // project.
        checkChannels(*page, "T", {0});
        page->viewProject();
        QVERIFY(viewDone(*page));
        checkChannels(*page, "P", {0, 2});

        MessageSeam seam;
        // An empty path answers the save dialog as cancelled: no busy box, no work started.
        seam.expectFile(QString()); // cancelled: nothing happens
        page->exportSimpleWorkbook();
        QVERIFY(!page->busyBox());
        // describe renders the file request as its kind, title and filter.
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QString("Save: 简单导出 / Excel 工作簿 (*.xlsx)"));

        // The dialog answers without the extension, and the workbook is written as p.xlsx.
        const QString path = QDir().absoluteFilePath("p");
        seam.expectFile(path);
        seam.expect("报表生成成功!");
        page->onGrpMenuTriggered(page->exportAction());
        // The busy box is up as soon as the call returns, while the export runs on a worker.
        QVERIFY(page->busyBox() && page->busyBox()->isVisible());
        QCOMPARE(page->busyBox()->text(), QString("数据导出中，请稍等..."));
        QTRY_VERIFY(seam.allSeen());
        // The box is hidden by the time the success message has been seen.
        QVERIFY(!page->busyBox()->isVisible());
        QTRY_VERIFY(!page->exportRunning());
        QCOMPARE(page->viewedProject().project.name, QString("T"));
        // The information text shows P, the checked project, while the viewed project stays T.
        QVERIFY(page->plainTextEdit_Data->toPlainText().startsWith("项目名称:P\n"));

        const QJsonArray book = sheets(readWorkbook(path + ".xlsx"));
        QCOMPARE(book.size(), 1);
        // Row 0 is the header: time, then each checked channel as id and unit.
        QCOMPARE(values(book.at(0).toObject(), 0), (QVariantList{"时间", "1-101(℃)", "2-1(mV)"}));
        // Row 2 is the second sample: OL stays text and -2 is written as a number.
        QCOMPARE(values(book.at(0).toObject(), 2), (QVariantList{"2024-05-01 09:00:01.500", "OL", -2}));

        QSqlQuery q;
        // Without the samples table the export fails and reports it.
        QVERIFY(q.exec("drop table ParametersData"));
        seam.expectFile(path);
        seam.expect("数据异常，生成报表失败!");
        page->exportSimpleWorkbook();
        QTRY_VERIFY(seam.allSeen());
    }

    // A view reads behind a busy box that shows how far it came and can
    // cancel it. The samples shown before are let go as it starts; a cancelled
    // view leaves the project viewed without samples and the chart empty, and
    // tells nothing; a view let run shows every sample.
    void viewReadsBehindTheBusyBox()
    {
        storeP();
        QVERIFY(store(project("Long", {"1-101", "1-102"}, {"℃", "℃"})));
        // storeCountingRows stores samples whose values count up from 0, one second apart, as the
        // checks at the end show.
        QVERIFY(storeCountingRows("Long", 400000));
        openPage();
        // P is viewed first, so the test can see its samples let go when the long view starts.
        checkChannels(*page, "P", {0, 1, 2});
        QVERIFY(view(*page));
        QCOMPARE(page->viewedProject().samples.size(), 3);
        const QString info = page->plainTextEdit_Data->toPlainText();

        checkChannels(*page, "Long", {0, 1});
        QSignalSpy finished(page.get(), &VerificationReport::viewFinished);
        MessageSeam seam;
        page->viewProject();
        QVERIFY(page->viewRunning());
        // Starting the view empties the viewed samples at once.
        QVERIFY(page->viewedProject().samples.isEmpty());
        // The chart let go of the samples shown; the new channels wait for theirs.
        QCOMPARE(page->chart()->numberOfSeries(), 2);
        QCOMPARE(page->chart()->samplesOf(0).size(), 0);
        QWaiting *box = page->viewBusyBox();
        // The box is modal and starts at 0%.
        QVERIFY(box && box->isVisible() && box->isModal());
        QCOMPARE(box->text(), QString("数据加载中...0%"));
        QCOMPARE(box->cancelButton()->text(), QString("取消"));
        box->cancelButton()->click();
        QVERIFY(viewDone(*page));
        // viewFinished is emitted once for the cancelled view too.
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(!page->viewBusyBox());
        QCOMPARE(page->viewedProject().project.name, QString("Long"));
        QVERIFY(page->viewedProject().samples.isEmpty());
        // The cancelled view leaves the chart without series and keeps P's information text.
        QCOMPARE(page->chart()->numberOfSeries(), 0);
        QCOMPARE(page->plainTextEdit_Data->toPlainText(), info);
        QVERIFY(seam.shown().isEmpty());

        // The second view runs to the end.
        QVERIFY(view(*page));
        QCOMPARE(finished.count(), 2);
        const SampleArrays &samples = page->viewedProject().samples;
        QCOMPARE(samples.size(), 400000);
        // Channel 0's value at index 123456 is 123456, so no sample was lost or reordered.
        QCOMPARE(samples.values.at(0).at(123456), 123456.0);
        // 399999 steps of one second, in milliseconds.
        QCOMPARE(samples.times.at(399999) - samples.times.at(0), qint64(399999) * 1000);
        QCOMPARE(page->chart()->numberOfSeries(), 2);
        QCOMPARE(page->chart()->samplesOf(0).size(), 400000);
        // The largest value, 399999, confirms that the chart's figures cover every sample.
        QCOMPARE(page->chart()->seriesStats().at(0).max, 399999.0);
        QVERIFY(page->plainTextEdit_Data->toPlainText().startsWith("项目名称:Long\n"));
        QVERIFY(seam.shown().isEmpty());
    }

    // A page closed while its export writes stops the export, which leaves no
    // file and reports nothing.
    void closingThePageStopsTheExport()
    {
        const ProjectRecord p = project("Long", {"1-101", "1-102"}, {"℃", "℃"});
        QVERIFY(store(p));
        QVERIFY(storeCountingRows("Long", 400000));
        openPage();
        checkChannels(*page, "Long", {0, 1});
        MessageSeam seam;
        // The answered path already carries .xlsx.
        seam.expectFile(QDir().absoluteFilePath("long.xlsx"));
        page->exportSimpleWorkbook();
        // Large enough that the export is still running when the page is destroyed on the next
        // line.
        QVERIFY(page->exportRunning());
        page.reset();
        // QTRY_COMPARE polls until every DeviceWork worker has stopped.
        QTRY_COMPARE(DeviceWork::runningWorkers(), 0);
        QTest::qWait(50); // a result would arrive now
        QVERIFY(seam.shown().isEmpty());
        // Neither the workbook nor any hidden part file is left in the working directory.
        QVERIFY(!QFile::exists("long.xlsx"));
        QVERIFY(QDir().entryList({"*.part"}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // The report run: the options dialog as the view left them, then the
    // writer on a worker behind the busy box with the channels chosen at the
    // view, and the result once the busy box has gone.
    void reportRun()
    {
        storeP();
        openPage();
        checkChannels(*page, "P", {0, 2});
        page->viewProject();
        QVERIFY(viewDone(*page));
        // StandInWriters replaces the report writer for this scope and logs its model, thread and
        // steps to writers.log.
        StandInWriters writers;
        MessageSeam seam;
        const QString path = QDir().absoluteFilePath("report");
        // Answers the next VerificationReportExport dialog with this function, which runs while
        // the dialog is open.
        TestSupport::serveDialog<VerificationReportExport>([&](VerificationReportExport *d) {
            // The dialog opens without a parent widget.
            QVERIFY(!d->parentWidget());
            // The first start edit and the sixth end edit carry the viewed span, 09:00:00 to
            // 09:00:02.
            QCOMPARE(d->startEdits.at(0)->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
            QCOMPARE(d->endEdits.at(5)->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0, 2)));
            QCOMPARE(d->lineEdit_Interval->text(), QString("1"));
            QVERIFY(d->checkBox_Vertically1->isHidden() == false && !d->checkBox_Vertically1->isEnabled());
            // OK before any path is set is refused with a message, and the dialog stays open.
            seam.expect("路径设置错误!");
            d->pushButton_OK->click();
            // The route button asks for a file, and the answered path fills the route.
            seam.expectFile(path);
            d->pushButton_Route->click();
            d->remarkEdits.at(0)->setText("全程");
            d->checkBox_Horizontally2->setChecked(true);
            d->pushButton_OK->click();
        });
        // Checks after the view do not change the report's channels.
        checkChannels(*page, "P", {1});
        page->toolButton_CalibrationReport->click();
        QVERIFY(seam.allSeen());
        QVERIFY(page->busyBox() && page->busyBox()->isVisible());
        QCOMPARE(page->busyBox()->text(), QString("数据导出中，请稍等..."));
        QVERIFY(page->exportRunning());

        QStringList results;
        bool busyShown = true;
        // Records every result message as title/text and whether the busy box was still visible
        // when it came. It answers button 0.
        Messages::setHandler([&](const Messages::Request &r) {
            results << r.title + "/" + r.text;
            busyShown = page->busyBox()->isVisible();
            return 0;
        });
        QTRY_COMPARE(results, QStringList{"提示/报表生成成功!"});
        // The result came after the busy box had gone.
        QVERIFY(!busyShown);
        QVERIFY(!page->exportRunning());
        // The answered path has .pdf added.
        QVERIFY(QFile::exists(path + ".pdf"));
        const ReportModel &m = writers.log->model;
        // The writer ran off the GUI thread.
        QVERIFY(!writers.log->onGuiThread);
        QCOMPARE(m.project().channelIds, (QStringList{"1-101", "2-1"}));
        QCOMPARE(m.rowCount(), 3);
        // Row 1 is the second sample: OL as text and -2 with two decimals.
        QCOMPARE(m.cellTexts(1), (QStringList{"OL", "-2.00"}));
        QCOMPARE(m.data().sections, (QList<bool>{true, false, false, false, true}));
        QCOMPARE(m.data().segmentRemarks, QStringList{"全程"});
        // The report's chart is the page's chart size.
        QCOMPARE(m.chart().size(), page->chart()->size());
        QCOMPARE(writers.log->steps.last(), QString("finish(true)"));

        // A failing writer: the failure after the busy box; a cancelled dialog: nothing.
        writers.log->failAt = "cover";
        results.clear();
        TestSupport::serveDialog<VerificationReportExport>([&](VerificationReportExport *d) {
            // The route typed straight into the field, this time with .pdf already on it.
            d->lineEdit_Route->setText(path + ".pdf");
            d->remarkEdits.at(0)->setText("全程");
            d->pushButton_OK->click();
        });
        page->toolButton_CalibrationReport->click();
        QTRY_COMPARE(results, QStringList{"提示/数据异常，生成报表失败!"});
        QVERIFY(!busyShown);
        writers.log->steps.clear();
        // A rejected dialog starts no writer, shows no busy box and reports nothing; results keeps
        // its one earlier entry.
        TestSupport::serveDialog<VerificationReportExport>([](VerificationReportExport *d) { d->reject(); });
        page->toolButton_CalibrationReport->click();
        QVERIFY(!page->busyBox()->isVisible());
        QTest::qWait(50);
        QVERIFY(writers.log->steps.isEmpty());
        QCOMPARE(results.size(), 1);
    }

    // Without samples no dialog opens.
    void reportWithoutSamplesIsRefused()
    {
        openPage();
        MessageSeam seam;
        seam.expect("当前项目没有采集的数据!");
        // No project was viewed, so the refusal comes before any dialog or busy box.
        page->pt_CalibrationReport_clicked();
        QVERIFY(seam.allSeen());
        QVERIFY(!page->busyBox());
    }

    // The main window's report button shows this page; the page stays while
    // its export runs.
    void mainWindowShowsThePage()
    {
        KWD4100 w;
        // Registers the pages with the window before its button is used.
        registerDaqstationPages(w);
        QToolButton *button = w.findChild<QToolButton *>("toolButton_VerificationReport");
        QVERIFY(button->isEnabled());
        button->click();
        // The page the window shows must be a VerificationReport with its chart built.
        auto *shown = qobject_cast<VerificationReport *>(w.currentPage());
        QVERIFY(shown);
        QVERIFY(shown->chart());
        QCOMPARE(w.pageId(), int(KWD4100::VerificationReportPage));
    }
};

// Registers the class with the test runner.
DAQ_TEST_CLASS(TstVerificationReport)
#include "tst_verificationreport.moc"
