/*
 * Sets up the report export form, fills it from a ReportOptions record, validates it and writes it
 * back. setupUi builds and connects the widgets in code. setOptions then fills them from the
 * record and configures the two unit groups' section boxes. pt_OK_clicked runs checkForm and, only
 * when every check passes, copies the form into the record and accepts. The six segment rows are
 * chained: a row's new end becomes the next row's start. The segment count enables only the first
 * rows, and only those rows are checked and stored.
 */
#include "verificationreportexport.h"

#include "reportoptions.h"
#include "reportrun.h"

#include "store/utilities.h"
#include "widgets/form.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The number of segment rows the form always builds; the segment count chooses how many of them
// are used.
constexpr int Rows = 6;
const QString EditTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString PdfFormat = QStringLiteral("PDF");
const QString WorkbookFormat = QStringLiteral("Excel");

// Object names count rows from 1, so row 0 gives "label_Time1".
QByteArray numbered(const char *name, int row) { return QByteArray(name) + QByteArray::number(row + 1); }

// Checks compare whole seconds, so milliseconds never make one time earlier than another.
qint64 seconds(const QDateTime &t) { return t.toSecsSinceEpoch(); }

} // namespace

VerificationReportExport::VerificationReportExport(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    // The data sheet is always part of the report, so its box stays checked and cannot be cleared.
    checkBox_Data->setChecked(true);
    checkBox_Data->setEnabled(false);
}

VerificationReportExport::~VerificationReportExport() = default;

void VerificationReportExport::setupUi()
{
    setObjectName(QStringLiteral("VerificationReportExport"));
    resize(826, 451);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/KWD4100.ico")));
    setStyleSheet(QStringLiteral("font: 12pt \"宋体\";"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(12);

    // Sections and format.
    groupBox_Export = Form::make<QGroupBox>(this, "groupBox_Export");
    auto *exportGrid = new QGridLayout(groupBox_Export);
    exportGrid->setObjectName(QStringLiteral("gridLayout_Export"));
    label_Function = Form::make<QLabel>(groupBox_Export, "label_Function");
    checkBox_Data = Form::make<QCheckBox>(groupBox_Export, "checkBox_Data");
    checkBox_Vertically1 = Form::make<QCheckBox>(groupBox_Export, "checkBox_Vertically1");
    checkBox_Horizontally1 = Form::make<QCheckBox>(groupBox_Export, "checkBox_Horizontally1");
    checkBox_Vertically2 = Form::make<QCheckBox>(groupBox_Export, "checkBox_Vertically2");
    checkBox_Horizontally2 = Form::make<QCheckBox>(groupBox_Export, "checkBox_Horizontally2");
    label_Format = Form::make<QLabel>(groupBox_Export, "label_Format");
    comboBox_Format = Form::make<QComboBox>(groupBox_Export, "comboBox_Format");
    comboBox_Format->addItems({PdfFormat, WorkbookFormat});
    // One line per unit group: its horizontal, then its vertical analysis.
    exportGrid->addWidget(label_Function, 0, 0);
    exportGrid->addWidget(checkBox_Data, 0, 1);
    exportGrid->addWidget(checkBox_Vertically1, 0, 2);
    exportGrid->addWidget(checkBox_Horizontally1, 0, 3);
    exportGrid->addWidget(checkBox_Vertically2, 1, 2);
    exportGrid->addWidget(checkBox_Horizontally2, 1, 3);
    // Stretching the empty column 4 pushes the format label and combo box to the right edge.
    exportGrid->setColumnStretch(4, 1);
    exportGrid->addWidget(label_Format, 0, 5);
    exportGrid->addWidget(comboBox_Format, 0, 6);
    layout->addWidget(groupBox_Export);

    // Segments and print interval.
    groupBox_Time = Form::make<QGroupBox>(this, "groupBox_Time");
    auto *grid = new QGridLayout(groupBox_Time);
    grid->setObjectName(QStringLiteral("gridLayout_Time"));
    label_Segment = Form::make<QLabel>(groupBox_Time, "label_Segment");
    comboBox_Segment = Form::make<QComboBox>(groupBox_Time, "comboBox_Segment");
    for (int n = 1; n <= Rows; ++n)
        comboBox_Segment->addItem(QString::number(n));
    comboBox_Segment->setMinimumWidth(50);
    label_Interval = Form::make<QLabel>(groupBox_Time, "label_Interval");
    lineEdit_Interval = Form::make<QLineEdit>(groupBox_Time, "lineEdit_Interval");
    // Only digits and dots can be typed; whether the value makes sense is left to the
    // thinning-step check in checkForm.
    lineEdit_Interval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]+$")), lineEdit_Interval));
    lineEdit_Interval->setMaximumWidth(100);
    auto *head = new QHBoxLayout();
    head->setObjectName(QStringLiteral("horizontalLayout_Segment"));
    head->addWidget(label_Segment);
    head->addWidget(comboBox_Segment);
    head->addSpacing(40);
    head->addWidget(label_Interval);
    head->addWidget(lineEdit_Interval);
    head->addStretch(1);
    // Grid row 0 holds the count and interval line, so segment row r goes in grid row r + 1.
    grid->addLayout(head, 0, 0, 1, 6);
    for (int r = 0; r < Rows; ++r) {
        timeLabels << Form::make<QLabel>(groupBox_Time, numbered("label_Time", r).constData());
        auto *start = Form::make<QDateTimeEdit>(groupBox_Time, numbered("dateTimeEdit_StartTime", r).constData());
        auto *end = Form::make<QDateTimeEdit>(groupBox_Time, numbered("dateTimeEdit_EndTime", r).constData());
        for (QDateTimeEdit *e : {start, end})
            e->setDisplayFormat(EditTimeFormat);
        startEdits << start;
        endEdits << end;
        dashLabels << Form::make<QLabel>(groupBox_Time, numbered("label_TimeL", r).constData());
        remarkLabels << Form::make<QLabel>(groupBox_Time, numbered("label_TimeRemarks", r).constData());
        remarkEdits << Form::make<QLineEdit>(groupBox_Time, numbered("lineEdit_TimeRemarks", r).constData());
        const QList<QWidget *> row{timeLabels.at(r), start, dashLabels.at(r), end, remarkLabels.at(r),
                                   remarkEdits.at(r)};
        for (int c = 0; c < row.size(); ++c)
            grid->addWidget(row.at(c), r + 1, c);
    }
    grid->setColumnStretch(5, 1);
    layout->addWidget(groupBox_Time, 1);

    // File and OK.
    auto *route = new QHBoxLayout();
    route->setObjectName(QStringLiteral("horizontalLayout_Route"));
    label_Route = Form::make<QLabel>(this, "label_Route");
    lineEdit_Route = Form::make<QLineEdit>(this, "lineEdit_Route");
    lineEdit_Route->setEnabled(false); // set only through the file dialog
    pushButton_Route = Form::make<QPushButton>(this, "pushButton_Route");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    route->addWidget(label_Route);
    route->addWidget(lineEdit_Route, 1);
    route->addWidget(pushButton_Route);
    route->addSpacing(20);
    route->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    layout->addLayout(route);

    connect(pushButton_OK, &QPushButton::clicked, this, &VerificationReportExport::pt_OK_clicked);
    // activated fires only on a user's choice, not on setCurrentIndex, so loadOptions calls
    // enableRows itself.
    connect(comboBox_Segment, QOverload<int>::of(&QComboBox::activated), this,
            &VerificationReportExport::pt_Segment_clicked);
    connect(pushButton_Route, &QPushButton::clicked, this, &VerificationReportExport::pt_Route_clicked);
    using Slot = void (VerificationReportExport::*)(const QDateTime &);
    const Slot chained[Rows] = {
        &VerificationReportExport::dateTimeChanged1_clicked, &VerificationReportExport::dateTimeChanged2_clicked,
        &VerificationReportExport::dateTimeChanged3_clicked, &VerificationReportExport::dateTimeChanged4_clicked,
        &VerificationReportExport::dateTimeChanged5_clicked, &VerificationReportExport::dateTimeChanged6_clicked};
    // Only end edits are connected: moving a row's end moves the next row's start, never the other
    // way.
    for (int r = 0; r < Rows; ++r)
        connect(endEdits.at(r), &QDateTimeEdit::dateTimeChanged, this, chained[r]);
    retranslateUi();
}

void VerificationReportExport::retranslateUi()
{
    setWindowTitle(tr("报表生成"));
    groupBox_Export->setTitle(tr("导出数据"));
    label_Function->setText(tr("功能表页："));
    checkBox_Data->setText(tr("数据表"));
    checkBox_Vertically1->setText(tr("横向分析表"));
    checkBox_Horizontally1->setText(tr("竖向分析表"));
    checkBox_Vertically2->setText(tr("横向分析表"));
    checkBox_Horizontally2->setText(tr("竖向分析表"));
    label_Format->setText(tr("导出格式:"));
    groupBox_Time->setTitle(tr("多段统计"));
    label_Segment->setText(tr("统计段数："));
    label_Interval->setText(tr("打印间隔："));
    for (int r = 0; r < Rows; ++r) {
        timeLabels.at(r)->setText(tr("时间段："));
        dashLabels.at(r)->setText(QStringLiteral("-"));
        remarkLabels.at(r)->setText(tr("备注："));
    }
    label_Route->setText(tr("保存路径："));
    pushButton_Route->setText(tr("选择"));
    pushButton_OK->setText(tr("确定"));
}

void VerificationReportExport::setOptions(ReportOptions *options)
{
    m_options = options;
    loadOptions();
    setupUnitBoxes();
}

void VerificationReportExport::loadOptions()
{
    // Dereferences m_options, so setOptions must be given a record.
    const ReportOptions &o = *m_options;
    // Every dialog proposes the scan interval as the print interval.
    lineEdit_Interval->setText(o.scanInterval);
    // Clamps the stored count to 1..6; text that is not a number gives 0, which becomes 1.
    const int k = qBound(1, o.segmentCount.toInt(), Rows);
    comboBox_Segment->setCurrentIndex(k - 1);
    for (int r = 0; r < Rows; ++r) {
        // Stored segments are used only when there are several and both lists reach row r.
        // Otherwise the row shows the acquisition span. For example, a stored count of 1 shows the
        // acquisition span even if segments were saved.
        const bool stored = k > 1 && r < k && r < o.segmentStarts.size() && r < o.segmentEnds.size();
        startEdits.at(r)->setDateTime(stored ? o.segmentStarts.at(r) : o.acquisitionStart);
        endEdits.at(r)->setDateTime(stored ? o.segmentEnds.at(r) : o.acquisitionEnd);
        // value() gives an empty remark when the stored list is shorter.
        remarkEdits.at(r)->setText(stored ? o.segmentRemarks.value(r) : QString());
    }
    enableRows(k);
    // Set after the rows are filled, so chaining stays off during the first load.
    m_loaded = true;
}

void VerificationReportExport::setupUnitBoxes()
{
    const ReportOptions &o = *m_options;
    const struct {
        QCheckBox *horizontal;
        QCheckBox *vertical;
        const QString &unit;
        int count;
    } groups[] = {{checkBox_Vertically1, checkBox_Horizontally1, o.unitGroup1, o.unitGroup1Count},
                  {checkBox_Vertically2, checkBox_Horizontally2, o.unitGroup2, o.unitGroup2Count}};
    for (const auto &g : groups) {
        // A group without channels among those chosen offers no analysis.
        const bool present = g.count > 0;
        g.horizontal->setVisible(present);
        g.vertical->setVisible(present);
        // quantityKind is asked only for a group that has channels; a hidden group gets no prefix.
        const QString quantity = present ? quantityKind(g.unit) : QString();
        // Comparing the channels of one row takes two of them.
        g.horizontal->setEnabled(g.count > 1);
        g.vertical->setEnabled(present);
        g.horizontal->setText(quantity + tr("横向分析表"));
        g.vertical->setText(quantity + tr("竖向分析表"));
        // Every call clears both boxes, so sections are never carried over from an earlier run.
        g.horizontal->setChecked(false);
        g.vertical->setChecked(false);
    }
}

// Enables the edits of the first `rows` rows and disables the rest; the labels stay enabled. Row
// count 3 enables rows 0..2.
void VerificationReportExport::enableRows(int rows)
{
    for (int r = 0; r < Rows; ++r)
        for (QWidget *w : std::initializer_list<QWidget *>{startEdits.at(r), endEdits.at(r), remarkEdits.at(r)})
            w->setEnabled(r < rows);
}

void VerificationReportExport::pt_Segment_clicked(int index) { enableRows(index + 1); }

void VerificationReportExport::chainSegment(int row, const QDateTime &t)
{
    // The last row has no next row, which is also why the sixth slot does nothing.
    if (m_loaded && row + 1 < Rows)
        startEdits.at(row + 1)->setDateTime(t);
}

void VerificationReportExport::dateTimeChanged1_clicked(const QDateTime &t) { chainSegment(0, t); }
void VerificationReportExport::dateTimeChanged2_clicked(const QDateTime &t) { chainSegment(1, t); }
void VerificationReportExport::dateTimeChanged3_clicked(const QDateTime &t) { chainSegment(2, t); }
void VerificationReportExport::dateTimeChanged4_clicked(const QDateTime &t) { chainSegment(3, t); }
void VerificationReportExport::dateTimeChanged5_clicked(const QDateTime &t) { chainSegment(4, t); }
void VerificationReportExport::dateTimeChanged6_clicked(const QDateTime &) {}

void VerificationReportExport::pt_Route_clicked()
{
    const bool pdf = comboBox_Format->currentText() == PdfFormat;
    const QString chosen = Messages::chooseFile(
        this, {Messages::FileKind::Save, tr("保存报表"), QString(),
               pdf ? tr("PDF 文档 (*.pdf)") : tr("Excel 工作簿 (*.xlsx)")});
    if (chosen.isEmpty())
        return;
    // The file filter follows the format chosen when the button is clicked. If the format changes
    // afterwards, checkForm rejects the path because its suffix no longer matches.
    lineEdit_Route->setText(ReportRun::reportPath(chosen, ReportRun::formatOf(comboBox_Format->currentText())));
}

QString VerificationReportExport::checkForm() const
{
    const ReportOptions &o = *m_options;
    const QString path = lineEdit_Route->text();
    const QString suffix = ReportRun::suffixOf(ReportRun::formatOf(comboBox_Format->currentText()));
    // The path must be longer than the suffix and end with it, ignoring case, so a bare ".pdf"
    // fails.
    if (path.size() <= suffix.size() || !path.endsWith(suffix, Qt::CaseInsensitive))
        return tr("路径设置错误!");
    const int n = comboBox_Segment->currentIndex() + 1;
    QList<QDateTime> times;
    // Builds the list start1, end1, start2, end2 … over the used rows only; an empty remark in any
    // of them stops the check there.
    for (int r = 0; r < n; ++r) {
        times << startEdits.at(r)->dateTime() << endEdits.at(r)->dateTime();
        if (remarkEdits.at(r)->text().isEmpty())
            return tr("备注信息不能为空!");
    }
    // Whole seconds; a span that is no time bounds nothing.
    if (o.acquisitionStart.isValid() && seconds(times.first()) < seconds(o.acquisitionStart))
        return tr("开始时间小于开始采集时间!");
    if (o.acquisitionEnd.isValid() && seconds(times.last()) > seconds(o.acquisitionEnd))
        return tr("结束时间大于结束采集时间!");
    // All times must be non-decreasing in order. For example, 10:00–11:00 followed by 10:59–12:00
    // fails, because 10:59 comes before 11:00. Equal neighbours pass, so segments may touch.
    for (int i = 1; i < times.size(); ++i)
        if (seconds(times.at(i)) < seconds(times.at(i - 1)))
            return tr("分段时间错误!");
    // A step of 0 from the scan and print intervals rejects the form.
    if (ReportRun::thinningStep(o.scanInterval, lineEdit_Interval->text()) == 0)
        return tr("采集间隔设置错误!");
    return QString();
}

void VerificationReportExport::pt_OK_clicked()
{
    // Without a record there is nothing to check or fill, so OK does nothing.
    if (!m_options)
        return;
    const QString failure = checkForm();
    if (!failure.isEmpty()) {
        Messages::inform(this, tr("提示"), failure);
        return;
    }
    ReportOptions &o = *m_options;
    const int n = comboBox_Segment->currentIndex() + 1;
    o.segmentCount = comboBox_Segment->currentText();
    o.printInterval = lineEdit_Interval->text();
    // The lists are rebuilt to hold just the n used rows, dropping segments stored by an earlier
    // run.
    o.segmentStarts.clear();
    o.segmentEnds.clear();
    o.segmentRemarks.clear();
    for (int r = 0; r < n; ++r) {
        o.segmentStarts << startEdits.at(r)->dateTime();
        o.segmentEnds << endEdits.at(r)->dateTime();
        o.segmentRemarks << remarkEdits.at(r)->text();
    }
    // The order is data, then horizontal and vertical analysis of group 1, then the same for group
    // 2. Each box sits under its swapped name.
    o.sections = {checkBox_Data->isChecked(), checkBox_Vertically1->isChecked(), checkBox_Horizontally1->isChecked(),
                  checkBox_Vertically2->isChecked(), checkBox_Horizontally2->isChecked()};
    // The format is stored as the combo box's text, the same text pt_Route_clicked and checkForm
    // pass to ReportRun::formatOf.
    o.format = comboBox_Format->currentText();
    o.path = lineEdit_Route->text();
    accept();
}
