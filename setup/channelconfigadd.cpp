/*
 * Builds the channel table of a new configuration, lets the user edit it and stores it.
 * setChannelConfig creates one row per channel: the first type, function and wiring the model
 * offers, plus fixed default numbers. After that, three paths write into the same cells.
 * Double-clicks open the shared cellEditor and single clicks commit it. Batch copies the
 * ChannelConfigBatch values into checked rows by column offset from ColType. Import copies the
 * numeric entries of an exchange file by row position. Saving commits the editor and checks the
 * cells, then collects every column into the record's lists, lets the model validate them, and
 * inserts the record.
 */
#include "channelconfigadd.h"

#include "channelconfigbatch.h"
#include "exchangefile.h"
#include "numerictext.h"
#include "setupwidgets.h"

#include "instruments/channelrecord.h"
#include "instruments/collection.h"
#include "widgets/messages.h"
#include "store/devicestore.h"
#include "store/utilities.h"
#include "widgets/checkboxcells.h"
#include "widgets/form.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

namespace {
// Table column of each exchange-file quantity.
const int importColumns[ExchangeFile::QuantityCount] = {
    ChannelConfigAdd::ColA_C0,  ChannelConfigAdd::ColB_C1,  ChannelConfigAdd::ColC_C2,
    ChannelConfigAdd::ColD_C3,  ChannelConfigAdd::ColR0_C4, ChannelConfigAdd::ColA4_C5,
    ChannelConfigAdd::ColB4_C6, ChannelConfigAdd::ColGainM, ChannelConfigAdd::ColOffsetB};

// At most this many rejected entries are listed in the import report.
constexpr int ReportedEntries = 20;
} // namespace

ChannelConfigAdd::ChannelConfigAdd(QWidget *parent)
    : ChannelTableDialog(parent)
{
    // setupTableHeader runs after setupUi, which already wires tableWidget_List, so the table
    // exists when its headers are set.
    setupUi();
    hintTitle = tr("提示");
    warningTitle = tr("警告");
    setupTableHeader();
}

ChannelConfigAdd::~ChannelConfigAdd() = default;

void ChannelConfigAdd::setupUi()
{
    beginFrame("ChannelConfigAdd", 880, 527);
    label_Name = Form::make<QLabel>(groupBox, "label_Name");
    lineEdit_Name = Form::make<QLineEdit>(groupBox, "lineEdit_Name");
    // The three fields only show what setChannelConfig copies from the record, so they are
    // disabled; name, model and count come from the previous step.
    lineEdit_Name->setEnabled(false);
    lineEdit_Name->setMinimumWidth(160);
    label_Mode = Form::make<QLabel>(groupBox, "label_Mode");
    lineEdit_Mode = Form::make<QLineEdit>(groupBox, "lineEdit_Mode");
    lineEdit_Mode->setEnabled(false);
    label_Number = Form::make<QLabel>(groupBox, "label_Number");
    lineEdit_Number = Form::make<QLineEdit>(groupBox, "lineEdit_Number");
    lineEdit_Number->setEnabled(false);
    lineEdit_Number->setMinimumWidth(40);
    lineEdit_Number->setMaximumWidth(80);
    horizontalLayout_Name->addWidget(label_Name);
    horizontalLayout_Name->addWidget(lineEdit_Name, 3);
    horizontalLayout_Name->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_Name->addWidget(label_Mode);
    horizontalLayout_Name->addWidget(lineEdit_Mode, 2);
    horizontalLayout_Name->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_Name->addWidget(label_Number);
    horizontalLayout_Name->addWidget(lineEdit_Number);
    // finishFrame takes a list of columns and the name of an extra button, and returns that
    // button; it must be assigned before retranslateUi, which sets its text.
    pushButton_Import =
        finishFrame({ColNumber, ColLabel, ColType, ColFunction, ColWiring, ColUnit}, "pushButton_Import");

    retranslateUi();

    // pushButton_Save, pushButton_Batch and tableWidget_List are not declared in this class; they
    // come from ChannelTableDialog.
    connect(pushButton_Save, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Save_clicked);
    connect(tableWidget_List, &QTableWidget::cellClicked, this, &ChannelConfigAdd::tw_cellClicked);
    connect(tableWidget_List, &QTableWidget::cellDoubleClicked, this, &ChannelConfigAdd::tw_cellDoubleClicked);
    connect(pushButton_Batch, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Batch_clicked);
    connect(pushButton_Import, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Import_clicked);
}

void ChannelConfigAdd::retranslateUi()
{
    // The second step of a new configuration, after its name and model.
    setWindowTitle(tr("添加配置文件"));
    label_Name->setText(tr("名称："));
    label_Mode->setText(tr("采集设备型号："));
    label_Number->setText(tr("通道个数："));
    pushButton_Import->setText(tr("参数导入"));
    pushButton_Save->setText(tr("新建文件"));
}

void ChannelConfigAdd::setupTableHeader()
{
    // One header per Column value from ColSelect to ColUpper, in enum order, so header i labels
    // column i; the reports of checkCells and import name columns through headerText.
    const QStringList headers = {
        tr("选中"), tr("序号"), tr("通道编号"), tr("通道标签"), tr("通道类型"), tr("通道功能"), tr("接线线制"),
        QStringLiteral("Mx+B(M)"), QStringLiteral("Mx+B(B)"), tr("单位"), QStringLiteral("A/B0"),
        QStringLiteral("B/B1"), QStringLiteral("C/B2"), QStringLiteral("D/B3"), QStringLiteral("R0/C4"),
        QStringLiteral("A4/C5"), QStringLiteral("B4/C6"), tr("下限警告启用"), tr("下限警告"), tr("上限警告启用"),
        tr("上限警告")};
    SetupWidgets::prepareTable(tableWidget_List, headers);
}

// Called after every bulk change (rows built, batch applied, file imported), so columns fit the
// widest new text.
void ChannelConfigAdd::fitColumns() { tableWidget_List->resizeColumnsToContents(); }

// An empty list gives an empty string instead of failing on first(), so a model offering no choice
// leaves the cell blank.
QString ChannelConfigAdd::firstOf(const QStringList &list) { return list.isEmpty() ? QString() : list.first(); }

QString ChannelConfigAdd::cellText(int row, int column) const
{
    return SetupWidgets::cellText(tableWidget_List, row, column);
}

void ChannelConfigAdd::setCellText(int row, int column, const QString &text)
{
    SetupWidgets::setCellText(tableWidget_List, row, column, text);
}

bool ChannelConfigAdd::isChecked(int row, int column) const
{
    return CheckBoxCells::isChecked(tableWidget_List, row, column);
}

void ChannelConfigAdd::setChannelConfig(Collection *driver, ChannelConfigRecord record)
{
    // A null driver passes a null description; the record is still shown but no rows are built.
    setChannelConfig(driver ? &driver->model() : nullptr, record);
}

void ChannelConfigAdd::setChannelConfig(const ModelDescription *description, ChannelConfigRecord record)
{
    config = record;
    model = description;
    cellEditor->setModel(description);
    lineEdit_Name->setText(config.name);
    lineEdit_Mode->setText(config.mode);
    lineEdit_Number->setText(QString::number(config.channelCount));
    // Without a model the header fields are filled but the table stays empty; double-click and
    // Save then return early on the same null check.
    if (!model)
        return;

    // A driver may list fewer numbers than channels (a table one row longer
    // than the instrument's inputs): such a row starts without a number.
    const QStringList numbers = model->channelNumberList(config.channelCount);
    for (int i = 0; i < config.channelCount; ++i) {
        const QString number = i < numbers.size() ? numbers.at(i) : QString();
        // The type list is looked up by the number's integer value. With numbers {"101","102"} and
        // channelCount 3, row 2 gets number "", label "CH" and the types for toInt() of "", which
        // is 0.
        const QString type = firstOf(model->channelTypeList(number.toInt()));
        // Function and wiring depend on the canonical type chosen just above, so they are looked
        // up in that order.
        const QString function = firstOf(model->channelFunctionList(type));
        const QString wiring = firstOf(model->wiringList(type));

        tableWidget_List->insertRow(i);
        // Select, LowerOn and UpperOn hold check-box widgets rather than text; they are read
        // through CheckBoxCells, not cellText.
        tableWidget_List->setCellWidget(i, ColSelect, CheckBoxCells::createCheckBoxCell());
        tableWidget_List->setCellWidget(i, ColLowerOn, CheckBoxCells::createCheckBoxCell());
        tableWidget_List->setCellWidget(i, ColUpperOn, CheckBoxCells::createCheckBoxCell());
        // Choice columns pass through toDisplay because cells show display words; pt_Save_clicked
        // turns them back with toCanonical. M=1 and B=0 leave Mx+B scaling as identity, and
        // coefficients start at 0.
        const QList<QPair<int, QString>> cells = {
            {ColNumber, number},
            {ColLabel, QStringLiteral("CH") + number},
            {ColType, toDisplay(type)},
            {ColFunction, toDisplay(function)},
            {ColWiring, toDisplay(wiring)},
            {ColGainM, QStringLiteral("1")},
            {ColOffsetB, QStringLiteral("0")},
            {ColUnit, QStringLiteral("℃")},
            {ColA_C0, QStringLiteral("0")},
            {ColB_C1, QStringLiteral("0")},
            {ColC_C2, QStringLiteral("0")},
            {ColD_C3, QStringLiteral("0")},
            {ColR0_C4, QStringLiteral("0")},
            {ColA4_C5, QStringLiteral("0")},
            {ColB4_C6, QStringLiteral("0")},
            {ColLower, QStringLiteral("0")},
            {ColUpper, QStringLiteral("100")},
        };
        for (const auto &cell : cells)
            setCellText(i, cell.first, cell.second);
        auto *index = new QTableWidgetItem(QString::number(i + 1));
        // setFlags replaces all default flags with ItemIsEditable alone, so the position item is
        // neither enabled nor selectable. The 1-based position it shows is what checkedPositions
        // reports and applyBatchValues turns back into a row.
        index->setFlags(Qt::ItemIsEditable);
        tableWidget_List->setItem(i, ColIndex, index);
    }
    fitColumns();
}

void ChannelConfigAdd::tw_cellDoubleClicked(int row, int column)
{
    // Only one in-cell editor may be open; double-clicks outside the rows or without a model do
    // nothing.
    if (cellEditor->isOpen() || !model || row < 0 || row >= tableWidget_List->rowCount())
        return;
    if (cellEditor->isChoiceColumn(column))
        cellEditor->openChoice(row, column, cellEditor->choices(row, column));
    else if (column == ColLabel)
        cellEditor->openText(row, column, SetupWidgets::noSeparatorValidator);
    else if (isNumericColumn(column))
        cellEditor->openText(row, column, SetupWidgets::numericValidator);
    // check boxes, position, outside the table: nothing
}

// Any single click commits the open editor with the clicked cell; pt_Save_clicked passes -1, -1
// for the same commit with no cell.
void ChannelConfigAdd::tw_cellClicked(int row, int column) { closeCellEditor(row, column); }

void ChannelConfigAdd::closeCellEditor(int row, int column) { cellEditor->commit(row, column); }

void ChannelConfigAdd::pt_Batch_clicked()
{
    // Kept in a member so applyBatchValues can still use the positions after the modal batch
    // dialog returns.
    selectedRows = checkedPositions(warningTitle);
    if (selectedRows.isEmpty())
        return;
    ChannelConfigBatch batch;
    batch.setModel(model);
    // values are used only on Accepted; a cancelled batch changes no cell.
    if (batch.exec() == QDialog::Accepted)
        applyBatchValues(batch.values);
}

void ChannelConfigAdd::applyBatchValues(const QStringList &values)
{
    // Value k goes to column ColType + k. The batch order (type, function, wiring, M, B, unit,
    // seven coefficients, lower on, lower, upper on, upper) matches the enum from ColType to
    // ColUpper. For example, k=3 lands in ColGainM and k=13 in ColLowerOn.
    for (int n : qAsConst(selectedRows)) {
        // Positions are 1-based, so position 1 is row 0; positions outside the current rows are
        // skipped.
        const int row = n - 1;
        if (row < 0 || row >= tableWidget_List->rowCount())
            continue;
        // The ColumnCount bound drops any values beyond ColUpper.
        for (int k = 0; k < values.size() && ColType + k < ColumnCount; ++k) {
            const int column = ColType + k;
            const QString &v = values.at(k);
            if (column >= ColA_C0 && column <= ColB4_C6) {
                if (v != QLatin1String("0"))
                    setCellText(row, column, v); // "0" keeps the row's coefficient
            } else if (column == ColLowerOn || column == ColUpperOn) {
                // "true" is the text ChannelConfigBatch writes for a checked box; any other text
                // unchecks.
                CheckBoxCells::setChecked(tableWidget_List, row, column, v == QLatin1String("true"));
            } else {
                setCellText(row, column, v);
            }
        }
    }
    fitColumns();
}

void ChannelConfigAdd::pt_Import_clicked()
{
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Open;
    request.caption = tr("打开文件");
    request.filter = QStringLiteral("Config Files (*.ini)");
    const QString path = Messages::chooseFile(this, request);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;

    ExchangeFile::Lists lists;
    // Unreadable or key-less files stop with a message before any cell changes.
    switch (ExchangeFile::read(path, lists)) {
    case ExchangeFile::ReadResult::Unreadable:
        Messages::inform(this, warningTitle, tr("导入文件失败：无法读取文件 %1").arg(path));
        return;
    case ExchangeFile::ReadResult::NoKeys:
        Messages::inform(this, warningTitle, tr("导入文件失败：文件中没有通道参数。"));
        return;
    case ExchangeFile::ReadResult::Ok:
        break;
    }

    // Rows are matched by position; an entry that is no number is left out and reported.
    QStringList rejected;
    int rejectedCount = 0;
    // Entry row of quantity list q goes to row row, column importColumns[q]. A list shorter than
    // the table leaves the later rows' cells as they were.
    for (int row = 0; row < tableWidget_List->rowCount(); ++row) {
        for (int q = 0; q < ExchangeFile::QuantityCount; ++q) {
            if (lists.at(q).size() <= row)
                continue;
            const QString &entry = lists.at(q).at(row);
            // The increment sits in the else-if condition, so every rejected entry is counted,
            // while only the first ReportedEntries are listed. With 25 bad entries, 20 lines are
            // listed plus one line giving the total 25.
            if (NumericText::isNumber(entry)) {
                setCellText(row, importColumns[q], entry);
            } else if (++rejectedCount <= ReportedEntries) {
                rejected << tr("第%1行 %2：“%3”").arg(row + 1).arg(headerText(importColumns[q]), entry);
            }
        }
    }
    fitColumns();
    // Cells that hold valid numbers are already written; the single report only lists what was
    // left out.
    if (rejectedCount > 0) {
        if (rejectedCount > ReportedEntries)
            rejected << tr("……共%1项").arg(rejectedCount);
        Messages::inform(this, warningTitle,
                         tr("以下参数不是有效的数字，未导入：") + QLatin1Char('\n') + rejected.join(QLatin1Char('\n')));
    }
}

bool ChannelConfigAdd::isNumericColumn(int column)
{
    // Eleven columns hold numbers: M, B, the seven coefficients and the two alarm limits.
    // Double-click picks the numeric validator for them, and checkCells checks them.
    return column == ColGainM || column == ColOffsetB || (column >= ColA_C0 && column <= ColB4_C6) ||
           column == ColLower || column == ColUpper;
}

bool ChannelConfigAdd::checkCells()
{
    for (int row = 0; row < tableWidget_List->rowCount(); ++row) {
        // Scanning starts at ColLabel, so Select, Index and Number are never checked. The first
        // failing cell shows its message and ends the scan with false.
        for (int column = ColLabel; column < ColumnCount; ++column) {
            const QString text = cellText(row, column);
            if (isNumericColumn(column) && !NumericText::isNumber(text)) {
                Messages::inform(this, warningTitle,
                                 tr("第%1行“%2”的值“%3”不是有效的数字！").arg(row + 1).arg(headerText(column), text));
                return false;
            }
            if ((column == ColLabel || column == ColUnit) && !checkNoSeparator(row, column, warningTitle))
                return false;
        }
    }
    return true;
}

void ChannelConfigAdd::pt_Save_clicked()
{
    // Commits any open editor first, so text typed but not yet committed reaches the cells read
    // below.
    closeCellEditor(-1, -1);
    if (!model)
        return;
    if (!checkCells())
        return;

    // A copy, so a failed save leaves config untouched and a retry rebuilds the lists from scratch
    // instead of appending a second set.
    ChannelConfigRecord work = config;
    // createTime is local time in the pattern "yyyy-MM-dd hh:mm:ss"; ChannelConfigOpen lists this
    // text as it is stored.
    work.createTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int row = 0; row < tableWidget_List->rowCount(); ++row) {
        work.channelNo << cellText(row, ColNumber);
        work.label << cellText(row, ColLabel);
        // Type, function and wiring are stored canonical, the reverse of the toDisplay calls in
        // setChannelConfig.
        work.type << toCanonical(cellText(row, ColType));
        work.function << toCanonical(cellText(row, ColFunction));
        work.wiring << toCanonical(cellText(row, ColWiring));
        work.gainM << cellText(row, ColGainM);
        work.offsetB << cellText(row, ColOffsetB);
        work.unit << cellText(row, ColUnit);
        work.a_c0 << cellText(row, ColA_C0);
        work.b_c1 << cellText(row, ColB_C1);
        work.c_c2 << cellText(row, ColC_C2);
        work.d_c3 << cellText(row, ColD_C3);
        work.r0_c4 << cellText(row, ColR0_C4);
        work.a4_c5 << cellText(row, ColA4_C5);
        work.b4_c6 << cellText(row, ColB4_C6);
        work.lowerAlarmOn << isChecked(row, ColLowerOn);
        work.lowerAlarm << cellText(row, ColLower);
        work.upperAlarmOn << isChecked(row, ColUpperOn);
        work.upperAlarm << cellText(row, ColUpper);
    }

    // The model's own check runs only after the per-cell checks have passed, on the fully built
    // record.
    if (!SetupWidgets::checkChannelTable(this, warningTitle, *model, work))
        return;
    // On a failed insert the dialog stays open with the table intact, so the user can save again.
    if (!insertChannelConfig(work)) {
        Messages::inform(this, warningTitle, tr("添加数据失败！"));
        return;
    }
    Messages::inform(this, hintTitle, tr("添加成功！"));
    // accept() is what lets ChannelConfigNew keep the name and close in turn.
    accept();
}
