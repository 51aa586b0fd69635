#include "messageseam.h"
#include "testregistry.h"
#include "tests/reports/reportpagetesthelpers.h"
#include "tests/reports/reporttesthelpers.h"

#include "chart/chartview.h"
#include "lite/litereportpage.h"
#include "lite/liteworkbook.h"
#include "services/devicework.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "widgets/qwaiting.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QtCharts/QDateTimeAxis>

#include <memory>

using namespace ReportTest;
using TestSupport::MessageSeam;

namespace {

// The rows of the samples in the first sheet of a lite workbook.
QList<QVariantList> dataRows(const QString &path)
{
    QList<QVariantList> out;
    const QJsonObject sheet = sheets(readWorkbook(path, false, 30)).at(0).toObject();
    const int rows = sheet.value("first").toArray().size();
    for (int r = LiteWorkbook::HeadingRows; r < rows; ++r)
        out << rowCells(sheet, r);
    return out;
}

QStringList leftovers() { return QDir().entryList({"*.part"}, QDir::Files | QDir::Hidden); }

} // namespace

class TstLiteReportPage : public QObject
{
    Q_OBJECT

    SettingsRecord settings;
    std::unique_ptr<LiteReportPage> page;

    void openPage()
    {
        page = std::make_unique<LiteReportPage>();
        page->setSettings(&settings);
        page->resize(1300, 800);
        page->show();
    }

    // Project "P": channels 1-101 and 1-102 in ℃, 2-1 in mV; samples half a
    // second into the seconds 09:00:00 to 09:00:03; its stored End an hour
    // after the last one.
    void storeP()
    {
        QVERIFY(store(project("P", {"1-101", "1-102", "2-1"}, {"℃", "℃", "mV"}, "2024-05-01 08:00:00",
                              "2024-05-01 10:00:00")));
        QVERIFY(storeRows("P", {{"2024-05-01 09:00:00.500", "21.5,30,1.5"},
                                {"2024-05-01 09:00:01.500", "OL,31,-2"},
                                {"2024-05-01 09:00:02.500", "23.0,29,0.5"},
                                {"2024-05-01 09:00:03.500", "24.0,28,0.25"}}));
    }

    // Views P with channels 1-101 and 2-1 checked.
    void viewP()
    {
        checkChannels(*page, "P", {0, 2});
        emit page->treeWidget_Device->itemDoubleClicked(item(*page, "P"), 0);
        QVERIFY(viewDone(*page));
        QCOMPARE(page->viewedProject().samples.size(), 4);
    }

    // Presses the report button, saves to `name` and waits for `message`.
    void report(const QString &name, const QString &message)
    {
        MessageSeam seam;
        seam.expectFile(QDir().absoluteFilePath(name));
        seam.expect(message);
        page->toolButton_CalibrationReport->click();
        QVERIFY(page->exportRunning() || seam.allSeen());
        QTRY_VERIFY(seam.allSeen());
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QString("Save: 保存报表 / Excel 工作簿 (*.xlsx)"));
        QTRY_VERIFY(!page->exportRunning());
        QVERIFY(!page->busyBox()->isVisible());
    }

private slots:
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        settings = SettingsRecord();
        settings.dataAccuracy = 2;
    }
    void cleanup()
    {
        page.reset();
        QVERIFY(DeviceWork::joinAll(10000));
        TestSupport::closeAllConnections();
    }

    // The shared page without the axis-range and marker rows, with 15 time
    // ticks and without the channel-configuration line; the report button
    // comes on with the first view that finds samples.
    void pageAndView()
    {
        storeP();
        openPage();
        QVERIFY(!page->lineEdit_LeftRange1 && !page->pushButton_Range && !page->label_RightRange);
        QVERIFY(!page->dateTimeEdit_TimeTagging && !page->pushButton_TimeAdd && !page->lineEdit_TimeRemarks);
        QVERIFY(!page->findChild<QLineEdit *>("lineEdit_TimeRemarks"));
        QCOMPARE(page->chart()->timeAxisItem()->tickCount(), 15);
        QVERIFY(!page->toolButton_CalibrationReport->isEnabled());
        QCOMPARE(page->toolButton_CalibrationReport->text(), QString("报表生成"));

        viewP();
        const QStringList info = page->plainTextEdit_Data->toPlainText().split('\n');
        QCOMPARE(info.size(), 18);
        QVERIFY(!page->plainTextEdit_Data->toPlainText().contains("通道文件名："));
        QCOMPARE(info.at(10), QString("扫描速率：快速"));
        QCOMPARE(info.at(11), QString("通道数量：3"));
        QCOMPARE(page->dateTimeEdit_DisplayRange1->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
        QCOMPARE(page->dateTimeEdit_DisplayRange2->dateTime(), QDateTime(QDate(2024, 5, 1), QTime(9, 0, 3)));
        QVERIFY(!page->chart()->isSeriesShown(1));
        QVERIFY(page->toolButton_CalibrationReport->isEnabled());

        // The time-range button sets the chart's time axis only.
        page->dateTimeEdit_DisplayRange1->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 1)));
        page->pushButton_DisplayRange->click();
        QCOMPARE(page->chart()->timeAxisItem()->min(), QDateTime(QDate(2024, 5, 1), QTime(9, 0, 1)));
    }

    // The report button writes the viewed project's checked channels within
    // the page's time range, the last second's samples included, behind the
    // busy box.
    void reportButtonExportsTheRange()
    {
        storeP();
        openPage();
        viewP();
        report("all", "报表生成成功!");
        QCOMPARE(dataRows("all.xlsx"), (QList<QVariantList>{{"2024-05-01 09:00:00.500", 21.5, 1.5},
                                                           {"2024-05-01 09:00:01.500", "OL", -2},
                                                           {"2024-05-01 09:00:02.500", 23, 0.5},
                                                           {"2024-05-01 09:00:03.500", 24, 0.25}}));

        page->dateTimeEdit_DisplayRange1->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 1)));
        page->dateTimeEdit_DisplayRange2->setDateTime(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 2)));
        report("part.xlsx", "报表生成成功!");
        QCOMPARE(dataRows("part.xlsx"), (QList<QVariantList>{{"2024-05-01 09:00:01.500", "OL", -2},
                                                            {"2024-05-01 09:00:02.500", 23, 0.5}}));

        // Cancelled: nothing happens.
        MessageSeam seam;
        seam.expectFile(QString());
        page->pt_CalibrationReport_clicked();
        QVERIFY(seam.allSeen());
        QVERIFY(!page->exportRunning());
    }

    // The context menu's export writes every sample of the checked project's
    // checked channels in the lite layout; the report button still reports the
    // viewed project.
    void simpleExportKeepsTheViewedProject()
    {
        storeP();
        QVERIFY(store(project("T", {"1-101", "1-102"}, {"℃", "℃"})));
        QVERIFY(storeRows("T", {{"2024-05-01 11:00:00.000", "5,6"}, {"2024-05-01 11:00:01.000", "7,8"}}));
        openPage();
        viewP();
        checkChannels(*page, "T", {1});

        MessageSeam seam;
        seam.expectFile(QDir().absoluteFilePath("t"));
        seam.expect("报表生成成功!");
        page->onGrpMenuTriggered(page->exportAction());
        QVERIFY(page->busyBox()->isVisible());
        QCOMPARE(page->busyBox()->text(), QString("数据导出中，请稍等..."));
        QTRY_VERIFY(seam.allSeen());
        QTRY_VERIFY(!page->exportRunning());
        QVERIFY(page->plainTextEdit_Data->toPlainText().startsWith("项目名称:T\n"));
        const QJsonObject sheet = sheets(readWorkbook("t.xlsx", false, 12)).at(0).toObject();
        QCOMPARE(rowCells(sheet, 0), (QVariantList{"项目名称:", "T"}));
        QCOMPARE(rowCells(sheet, 8), (QVariantList{"时间", "1-102(℃)"}));
        QCOMPARE(dataRows("t.xlsx"), (QList<QVariantList>{{"2024-05-01 11:00:00.000", 6}, {"2024-05-01 11:00:01.000", 8}}));

        QCOMPARE(page->viewedProject().project.name, QString("P"));
        report("viewed", "报表生成成功!");
        QCOMPARE(dataRows("viewed.xlsx").size(), 4);
    }

    // A failed export is reported and leaves no file: a directory that does
    // not exist, a file that cannot be replaced, a failing query.
    void failuresAreReported()
    {
        storeP();
        openPage();
        viewP();
        report("missing/r", "数据异常，生成报表失败!");
        QVERIFY(!QDir("missing").exists());

        QVERIFY(QDir().mkdir("taken.xlsx"));
        report("taken", "数据异常，生成报表失败!");
        QVERIFY(QFileInfo("taken.xlsx").isDir());

        QSqlQuery q;
        QVERIFY(q.exec("drop table ParametersData"));
        report("gone", "数据异常，生成报表失败!");
        QVERIFY(!QFile::exists("gone.xlsx"));
        QVERIFY(leftovers().isEmpty());
    }

    // The page refuses to go while its export writes; closed anyway, it
    // stops the export, which leaves no file and reports nothing.
    void pageStaysWhileExporting()
    {
        QVERIFY(store(project("Long", {"1-101", "1-102"}, {"℃", "℃"})));
        QVERIFY(storeCountingRows("Long", 400000));
        openPage();
        checkChannels(*page, "Long", {0, 1});
        const PageKind kind = liteReportPage();
        QVERIFY(kind.isIdle(page.get()));
        MessageSeam seam;
        seam.expectFile(QDir().absoluteFilePath("long.xlsx"));
        page->exportSimpleWorkbook();
        QVERIFY(page->exportRunning());
        QVERIFY(!kind.isIdle(page.get()));
        page->busyBox()->close(); // the user closes the busy box: the export goes on
        QVERIFY(page->exportRunning());
        page.reset();
        QTRY_COMPARE(DeviceWork::runningWorkers(), 0);
        QTest::qWait(50);
        QVERIFY(seam.shown().isEmpty());
        QVERIFY(!QFile::exists("long.xlsx"));
        QVERIFY(leftovers().isEmpty());

        std::unique_ptr<QWidget> made(kind.create());
        QVERIFY(dynamic_cast<LiteReportPage *>(made.get()));
    }
};

DAQ_TEST_CLASS(TstLiteReportPage)
#include "tst_litereportpage.moc"
