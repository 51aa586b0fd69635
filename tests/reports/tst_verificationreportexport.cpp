/*
 * Drives the verification report export dialog as a user would and checks what it shows and what
 * its OK button stores in the ReportOptions it was given. Each test opens a fresh dialog through
 * open(), which copies the options into a member so the dialog writes into that copy; cleanup()
 * destroys the dialog after every test function. MessageSeam records the message boxes and file
 * requests the dialog raises: a test queues what it expects, clicks a button, then checks that
 * every expectation was met. fillRows picks the segment count first, so the right rows are enabled
 * before their times are set.
 */
#include "messageseam.h"
#include "testregistry.h"

#include "reports/reportoptions.h"
#include "reports/verificationreportexport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using TestSupport::MessageSeam;

namespace {

// Fixed reference instant; every time in these tests is an offset in seconds from it, so the
// viewed span runs from Nine to Nine plus 3600.
const QDateTime Nine(QDate(2024, 5, 1), QTime(9, 0, 0));

// The options a view of a project from 09:00:00 to 10:00:00, scanned every
// second, with two temperature channels and one voltage channel leaves.
ReportOptions viewed()
{
    ReportOptions o;
    // Intervals and the segment count are held as text, which lets checks() feed an empty scan
    // interval through the same field.
    o.scanInterval = "1";
    o.unitGroup1 = "℃";
    o.unitGroup1Count = 2;
    o.unitGroup2 = "mV";
    o.unitGroup2Count = 1;
    o.segmentCount = "1";
    o.acquisitionStart = Nine;
    // One hour after the start; rows whose times leave this span are rejected, as the before the
    // start and after the end rows of checks_data show.
    o.acquisitionEnd = Nine.addSecs(3600);
    return o;
}

// Chooses `rows` segments as the user does and fills them: "start,end,remark"
// with the times in seconds after 09:00:00.
void fillRows(VerificationReportExport &d, const QStringList &rows)
{
    // The combo index is the row count minus one, so two rows pick index 1; the handler is then
    // called with that index so the first two rows are enabled before they are filled.
    d.comboBox_Segment->setCurrentIndex(rows.size() - 1);
    d.pt_Segment_clicked(rows.size() - 1);
    for (int r = 0; r < rows.size(); ++r) {
        // f.value(2) yields an empty remark both for "0,3600," and for a row with no third field;
        // the two times must be present, since at() does not check bounds.
        const QStringList f = rows.at(r).split(',');
        // Offsets may be negative: "-1" puts the start one second before Nine.
        d.startEdits.at(r)->setDateTime(Nine.addSecs(f.at(0).toInt()));
        d.endEdits.at(r)->setDateTime(Nine.addSecs(f.at(1).toInt()));
        d.remarkEdits.at(r)->setText(f.value(2));
    }
}

// A row counts as enabled only when its start, end and remark editors are all enabled; assumes the
// dialog holds at least six editors of each kind.
QList<bool> enabledRows(const VerificationReportExport &d)
{
    QList<bool> out;
    for (int r = 0; r < 6; ++r)
        out << (d.startEdits.at(r)->isEnabled() && d.endEdits.at(r)->isEnabled() && d.remarkEdits.at(r)->isEnabled());
    return out;
}

} // namespace

// The options member outlives each dialog, so a test can read what OK stored after clicking.
class TstVerificationReportExport : public QObject
{
    Q_OBJECT

    ReportOptions options;
    // Each open() replaces it, destroying the previous dialog.
    std::unique_ptr<VerificationReportExport> dialog;

    // Copies the options first and hands the dialog a pointer to this member, which lets a test
    // inspect the stored values after OK; the default argument is the one-hour view.
    VerificationReportExport &open(const ReportOptions &o = viewed())
    {
        options = o;
        dialog = std::make_unique<VerificationReportExport>();
        dialog->setOptions(&options);
        return *dialog;
    }

private slots:
    // Runs after each test function and each data row, so no dialog survives into the next one.
    void cleanup() { dialog.reset(); }

    // A first dialog: one segment over the span, the other rows disabled over
    // the same span, the scan interval proposed, PDF, no file.
    void firstDialog()
    {
        ReportOptions o = viewed();
        // A print interval of 5 shows that the dialog proposes the scan interval, 1, instead of a
        // stored print interval.
        o.printInterval = "5";
        VerificationReportExport &d = open(o);
        QCOMPARE(d.windowTitle(), QString("报表生成"));
        QVERIFY(d.isModal());
        QCOMPARE(d.comboBox_Segment->currentText(), QString("1"));
        QCOMPARE(d.lineEdit_Interval->text(), QString("1"));
        QCOMPARE(d.comboBox_Format->currentText(), QString("PDF"));
        QVERIFY(d.lineEdit_Route->text().isEmpty());
        QVERIFY(!d.lineEdit_Route->isEnabled());
        QVERIFY(d.checkBox_Data->isChecked());
        QVERIFY(!d.checkBox_Data->isEnabled());
        // Only the first row is editable because segmentCount is "1"; the other five still hold
        // the acquisition span, as the loop below checks.
        QCOMPARE(enabledRows(d), (QList<bool>{true, false, false, false, false, false}));
        for (int r = 0; r < 6; ++r) {
            QCOMPARE(d.startEdits.at(r)->dateTime(), Nine);
            QCOMPARE(d.endEdits.at(r)->dateTime(), Nine.addSecs(3600));
            // Row editors carry object names numbered from 1, so row index r is named with r + 1.
            QCOMPARE(d.startEdits.at(r)->objectName(), QString("dateTimeEdit_StartTime%1").arg(r + 1));
        }
        MessageSeam seam;
        // With the remark filled, the empty path is the only problem left.
        d.remarkEdits.at(0)->setText("全程");
        seam.expect("路径设置错误!");
        d.pushButton_OK->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("提示"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(options.path, QString()); // nothing stored
    }

    // The checks in their order; the first failure is shown and nothing is stored.
    void checks_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QString>("print");
        QTest::addColumn<QString>("message"); // empty: accepted
        // One row over the whole hour with a remark; rows testing other checks use it so only the
        // column under test can fail.
        const QStringList whole{"0,3600,全程"};
        const QString pathError = "路径设置错误!", intervalError = "采集间隔设置错误!";
        // The format must agree with the path's suffix, compared without case: .pdf for PDF, .xlsx
        // for Excel, and .xls is not accepted for Excel.
        QTest::newRow("pdf") << "PDF" << "/tmp/r.pdf" << whole << "1" << "1" << "";
        QTest::newRow("workbook") << "Excel" << "/tmp/r.xlsx" << whole << "1" << "2" << "";
        QTest::newRow("upper-case suffix") << "PDF" << "/tmp/R.PDF" << whole << "1" << "1" << "";
        QTest::newRow("pdf name for a workbook") << "Excel" << "/tmp/r.pdf" << whole << "1" << "1" << pathError;
        QTest::newRow("old workbook suffix") << "Excel" << "/tmp/r.xls" << whole << "1" << "1" << pathError;
        QTest::newRow("workbook name for a pdf") << "PDF" << "/tmp/r.xlsx" << whole << "1" << "1" << pathError;
        // Both the path and the remark are wrong here; the path message is expected, which fixes
        // the order of those two checks.
        QTest::newRow("no path before no remark") << "PDF" << "" << QStringList{"0,3600,"} << "1" << "1"
                                                  << pathError;
        QTest::newRow("empty remark in row 2") << "PDF" << "/tmp/r.pdf" << QStringList{"0,1800,a", "1800,3600,"}
                                               << "1" << "1" << "备注信息不能为空!";
        QTest::newRow("before the start") << "PDF" << "/tmp/r.pdf" << QStringList{"-1,3600,a"} << "1" << "1"
                                          << "开始时间小于开始采集时间!";
        QTest::newRow("after the end") << "PDF" << "/tmp/r.pdf" << QStringList{"0,1800,a", "1800,3601,b"} << "1"
                                       << "1" << "结束时间大于结束采集时间!";
        // One row may end exactly where the next begins; only a start earlier than the previous
        // end, as in rows overlap, is a segment error.
        QTest::newRow("shared boundary") << "PDF" << "/tmp/r.pdf" << QStringList{"0,1800,a", "1800,3600,b"} << "1"
                                         << "1" << "";
        // Row 3 starts at row 2's end, so the only fault is row 2 ending before it starts.
        QTest::newRow("row ends before it starts") << "PDF" << "/tmp/r.pdf"
                                                   << QStringList{"0,1800,a", "1800,1700,b", "1700,3600,c"} << "1"
                                                   << "1" << "分段时间错误!";
        QTest::newRow("rows overlap") << "PDF" << "/tmp/r.pdf" << QStringList{"0,1800,a", "1799,3600,b"} << "1"
                                      << "1" << "分段时间错误!";
        // The print interval must be a whole multiple of the scan interval and not smaller: 0.5
        // and 1.5 over 1 fail, 1.5 over 0.5 (three times) passes, and 4.02 over 2.01 checks that a
        // decimal ratio is still taken as exactly 2.
        QTest::newRow("0.5 over 1") << "PDF" << "/tmp/r.pdf" << whole << "1" << "0.5" << intervalError;
        QTest::newRow("1.5 over 1") << "PDF" << "/tmp/r.pdf" << whole << "1" << "1.5" << intervalError;
        QTest::newRow("1.5 over 0.5") << "PDF" << "/tmp/r.pdf" << whole << "0.5" << "1.5" << "";
        QTest::newRow("4.02 over 2.01") << "PDF" << "/tmp/r.pdf" << whole << "2.01" << "4.02" << "";
        // An empty scan or print interval gives the same interval error.
        QTest::newRow("no scan interval") << "PDF" << "/tmp/r.pdf" << whole << "" << "1" << intervalError;
        QTest::newRow("no print interval") << "PDF" << "/tmp/r.pdf" << whole << "1" << "" << intervalError;
    }
    void checks()
    {
        QFETCH(QString, format);
        QFETCH(QString, path);
        QFETCH(QStringList, rows);
        QFETCH(QString, scan);
        QFETCH(QString, print);
        QFETCH(QString, message);
        ReportOptions o = viewed();
        // Only the scan interval comes from the options; format, path, rows and print interval are
        // entered through the widgets below.
        o.scanInterval = scan;
        VerificationReportExport &d = open(o);
        d.comboBox_Format->setCurrentText(format);
        d.lineEdit_Route->setText(path);
        fillRows(d, rows);
        // Typed after the dialog opened, so it overwrites the scan interval the dialog proposed.
        d.lineEdit_Interval->setText(print);
        MessageSeam seam;
        // An empty message means the dialog must accept without showing anything.
        if (!message.isEmpty())
            seam.expect(message);
        d.pushButton_OK->click();
        QVERIFY(seam.allSeen());
        // Exactly one message on failure, so no later check is reported once one has failed.
        QCOMPARE(seam.shown().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(d.result(), int(message.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
        // Rejection leaves the options untouched: the path stays empty and no segment starts are
        // stored, while acceptance stores one start per row.
        QCOMPARE(options.path, message.isEmpty() ? path : QString());
        QCOMPARE(options.segmentStarts.size(), message.isEmpty() ? rows.size() : 0);
    }

    // What OK stores.
    void okStoresTheOptions()
    {
        VerificationReportExport &d = open();
        d.comboBox_Format->setCurrentText("Excel");
        d.lineEdit_Route->setText("/tmp/r.xlsx");
        d.checkBox_Vertically1->setChecked(true);
        d.checkBox_Horizontally2->setChecked(true);
        fillRows(d, {"0,600,升温", "600,3600,保温"});
        d.lineEdit_Interval->setText("10");
        d.pushButton_OK->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The three true flags come from the two checked boxes and the boxes as they opened; this
        // list fixes the position each box is stored in.
        QCOMPARE(options.sections, (QList<bool>{true, true, false, false, true}));
        QCOMPARE(options.format, QString("Excel"));
        QCOMPARE(options.path, QString("/tmp/r.xlsx"));
        // The count is stored as text, and the next dialog reads it back into the segment combo.
        QCOMPARE(options.segmentCount, QString("2"));
        QCOMPARE(options.printInterval, QString("10"));
        QCOMPARE(options.segmentStarts, (QList<QDateTime>{Nine, Nine.addSecs(600)}));
        QCOMPARE(options.segmentEnds, (QList<QDateTime>{Nine.addSecs(600), Nine.addSecs(3600)}));
        QCOMPARE(options.segmentRemarks, (QList<QString>{"升温", "保温"}));

        // The next dialog shows those segments; the print interval is the scan
        // interval again and the sections start unchecked.
        const ReportOptions stored = options;
        // stored is a copy because open() overwrites options before the new dialog reads them.
        VerificationReportExport &next = open(stored);
        QCOMPARE(next.comboBox_Segment->currentText(), QString("2"));
        // The stored print interval 10 is not shown again; the field is reset to the scan
        // interval, 1.
        QCOMPARE(next.lineEdit_Interval->text(), QString("1"));
        QCOMPARE(next.endEdits.at(0)->dateTime(), Nine.addSecs(600));
        QCOMPARE(next.remarkEdits.at(1)->text(), QString("保温"));
        // Row 3 was never filled, so it still holds the acquisition start.
        QCOMPARE(next.startEdits.at(2)->dateTime(), Nine);
        QCOMPARE(enabledRows(next), (QList<bool>{true, true, false, false, false, false}));
        QVERIFY(!next.checkBox_Vertically1->isChecked());
        QCOMPARE(next.comboBox_Format->currentText(), QString("PDF"));
    }

    // Moving a row's end moves the next row's start; the last row's end moves
    // nothing. Choosing fewer rows keeps the contents.
    void chainedSegmentStarts()
    {
        VerificationReportExport &d = open();
        d.comboBox_Segment->setCurrentIndex(2);
        d.pt_Segment_clicked(2);
        QCOMPARE(enabledRows(d), (QList<bool>{true, true, true, false, false, false}));
        // Setting row 1's end to 09:30 copies it into row 2's start only; row 3's start keeps
        // 09:00.
        d.endEdits.at(0)->setDateTime(Nine.addSecs(1800));
        QCOMPARE(d.startEdits.at(1)->dateTime(), Nine.addSecs(1800));
        QCOMPARE(d.startEdits.at(2)->dateTime(), Nine);
        // Chaining also runs between disabled rows, here row 5 into row 6.
        d.endEdits.at(4)->setDateTime(Nine.addSecs(60));
        QCOMPARE(d.startEdits.at(5)->dateTime(), Nine.addSecs(60));
        QList<QDateTime> starts;
        for (QDateTimeEdit *e : d.startEdits)
            starts << e->dateTime();
        // Row 6 has no successor, so changing its end must leave every start as recorded above.
        d.endEdits.at(5)->setDateTime(Nine.addSecs(120));
        for (int r = 0; r < 6; ++r)
            QCOMPARE(d.startEdits.at(r)->dateTime(), starts.at(r));
        d.pt_Segment_clicked(0);
        QCOMPARE(enabledRows(d), (QList<bool>{true, false, false, false, false, false}));
        // Reducing to one row disables rows 2 to 6 but leaves row 2's chained start at 09:30.
        QCOMPARE(d.startEdits.at(1)->dateTime(), Nine.addSecs(1800));
    }

    // Analysis boxes per unit group: hidden for a group without channels, the
    // horizontal one disabled for a group of one channel.
    void unitBoxes_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("texts");  // horizontal 1, vertical 1, horizontal 2, vertical 2
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<QList<bool>>("enabled");
        // A group of one channel disables its horizontal box; two channels leave both enabled, and
        // each text carries the group's unit name.
        QTest::newRow("two groups") << QStringList{"℃", "mV"} << QList<int>{2, 1}
                                    << QStringList{"温度横向分析表", "温度竖向分析表", "电压横向分析表", "电压竖向分析表"}
                                    << QList<bool>{true, true, true, true} << QList<bool>{true, true, false, true};
        // An empty unit with no channels hides and disables both of that group's boxes, and its
        // texts lose the unit prefix.
        QTest::newRow("one unit") << QStringList{"KPa", ""} << QList<int>{3, 0}
                                  << QStringList{"压力横向分析表", "压力竖向分析表", "横向分析表", "竖向分析表"}
                                  << QList<bool>{true, true, false, false} << QList<bool>{true, true, false, false};
        // With one channel the horizontal box is disabled yet still shown.
        QTest::newRow("one channel") << QStringList{"mV", ""} << QList<int>{1, 0}
                                     << QStringList{"电压横向分析表", "电压竖向分析表", "横向分析表", "竖向分析表"}
                                     << QList<bool>{true, true, false, false} << QList<bool>{false, true, false, false};
        QTest::newRow("no channel") << QStringList{"", ""} << QList<int>{0, 0}
                                    << QStringList{"横向分析表", "竖向分析表", "横向分析表", "竖向分析表"}
                                    << QList<bool>{false, false, false, false} << QList<bool>{false, false, false, false};
    }
    void unitBoxes()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, shown);
        QFETCH(QList<bool>, enabled);
        ReportOptions o = viewed();
        o.unitGroup1 = units.at(0);
        o.unitGroup2 = units.at(1);
        o.unitGroup1Count = counts.at(0);
        o.unitGroup2Count = counts.at(1);
        VerificationReportExport &d = open(o);
        const QList<QCheckBox *> boxes{d.checkBox_Vertically1, d.checkBox_Horizontally1, d.checkBox_Vertically2,
                                       d.checkBox_Horizontally2};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(boxes[i]->text(), texts[i]);
            // isHidden is used because the dialog is never shown, so isVisible would be false for
            // every box.
            QCOMPARE(!boxes[i]->isHidden(), shown[i]);
            QCOMPARE(boxes[i]->isEnabled(), enabled[i]);
            // Every box opens unchecked whatever the groups.
            QVERIFY(!boxes[i]->isChecked());
        }
    }

    // The file comes from the save dialog, with the format's suffix appended
    // when the name lacks it; a cancelled dialog changes nothing.
    void chosenFile()
    {
        VerificationReportExport &d = open();
        MessageSeam seam;
        // The queued name answers the next file request; a name without a suffix gets the format's
        // suffix appended.
        seam.expectFile("/tmp/report");
        d.pushButton_Route->click();
        QCOMPARE(d.lineEdit_Route->text(), QString("/tmp/report.pdf"));
        // An empty name is what a cancelled dialog returns, and it keeps the previous path.
        seam.expectFile("");
        d.pushButton_Route->click();
        QCOMPARE(d.lineEdit_Route->text(), QString("/tmp/report.pdf"));
        d.comboBox_Format->setCurrentText("Excel");
        // Only the current format's suffix counts: .xls is not .xlsx, so .xlsx is appended after
        // it.
        seam.expectFile("/tmp/book.xls");
        d.pushButton_Route->click();
        QCOMPARE(d.lineEdit_Route->text(), QString("/tmp/book.xls.xlsx"));
        // The suffix is compared without case, so .XLSX is kept as typed.
        seam.expectFile("/tmp/Book.XLSX");
        d.pushButton_Route->click();
        QCOMPARE(d.lineEdit_Route->text(), QString("/tmp/Book.XLSX"));
        QVERIFY(seam.allSeen());
        // Titled as what the dialog does, each format with its own filter.
        QStringList asked;
        // describe() turns each recorded request into one line holding its mode, title and filter.
        for (const Messages::FileRequest &r : seam.fileRequests())
            asked << TestSupport::describe(r);
        QCOMPARE(asked, (QStringList{"Save: 保存报表 / PDF 文档 (*.pdf)", "Save: 保存报表 / PDF 文档 (*.pdf)",
                                     "Save: 保存报表 / Excel 工作簿 (*.xlsx)", "Save: 保存报表 / Excel 工作簿 (*.xlsx)"}));
    }
};

DAQ_TEST_CLASS(TstVerificationReportExport)
#include "tst_verificationreportexport.moc"
