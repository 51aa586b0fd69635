/*
 * Edits the channel settings of one device as table rows and stores them. setChannelSettings must
 * come first: it sets the driver, fills the count box up to the driver's maximum, and builds the
 * rows from the given record. Every button and the count box first commit the open in-cell editor
 * with (-1, -1), so the table holds the edited text before any rows are read. Type, function and
 * wiring cells show display words, and tableChannels turns them back with toCanonical before
 * saving or before handing them to the coefficient dialog.
 */
#include "channelconfigadd.h"

#include "channelconfigbatch.h"
#include "channelconfigset.h"

#include "instruments/collection.h"
#include "setup/setupwidgets.h"
#include "store/devicestore.h"
#include "store/utilities.h"
#include "widgets/checkboxcells.h"
#include "widgets/form.h"
#include "widgets/messages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>

namespace Lite {

using SetupWidgets::cellText;

ChannelConfigAdd::ChannelConfigAdd(QWidget *parent)
    : ChannelTableDialog(parent)
{
    setupUi();
    hintTitle = tr("提示");
}

ChannelConfigAdd::~ChannelConfigAdd() = default;

void ChannelConfigAdd::setupUi()
{
    beginFrame("ChannelConfigAdd", 751, 527);
    label_Number = Form::make<QLabel>(groupBox, "label_Number");
    comboBox_Number = Form::make<QComboBox>(groupBox, "comboBox_Number");
    horizontalLayout_Name->addWidget(label_Number);
    horizontalLayout_Name->addWidget(comboBox_Number);
    horizontalLayout_Name->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Set = finishFrame({ColNumber, ColLabel, ColType, ColFunction, ColWiring, ColUnit}, "pushButton_Set");

    const QStringList headers = {tr("选中"),     tr("序号"),     tr("通道编号"), tr("通道标签"),
                                 tr("通道类型"), tr("通道功能"), tr("接线线制"), tr("单位")};
    SetupWidgets::prepareTable(tableWidget_List, headers);

    retranslateUi();
    reserveSelectAllWidth();

    connect(pushButton_Save, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Save_clicked);
    connect(tableWidget_List, &QTableWidget::cellClicked, this, &ChannelConfigAdd::tw_cellClicked);
    connect(pushButton_Batch, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Batch_clicked);
    // currentTextChanged also fires while setChannelSettings refills the box; the loading flag
    // stops those signals from rebuilding the rows.
    connect(comboBox_Number, &QComboBox::currentTextChanged, this, &ChannelConfigAdd::cb_ChannelNum_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Set_clicked);
}

void ChannelConfigAdd::retranslateUi()
{
    // The channels of one device, set where the device is tested.
    setWindowTitle(tr("添加配置文件"));
    groupBox->setTitle(tr("通道设置"));
    label_Number->setText(tr("通道个数："));
    pushButton_Set->setText(tr("参数设置"));
    pushButton_Save->setText(tr("确定"));
}

void ChannelConfigAdd::setChannelSettings(Collection *collection, const ChannelConfigRecord &settings)
{
    // While this is true, cb_ChannelNum_clicked ignores the signals raised by clear(), addItem and
    // setCurrentText below.
    loading = true;
    channelSettings = settings;
    driver = collection;
    cellEditor->setDriver(driver);
    comboBox_Number->clear();
    // Without a driver the box gets no counts. With a maximum of 4, for example, it holds the
    // items "1" to "4".
    const int most = driver ? driver->maxChannelCount() : 0;
    for (int n = 1; n <= most; ++n)
        comboBox_Number->addItem(QString::number(n));
    comboBox_Number->setCurrentText(QString::number(settings.channelCount));

    QList<LiteChannels::Channel> channels;
    // QList::value gives an empty string for an index past a list's end, so a record with shorter
    // lists still yields channelCount rows, some with blank cells.
    for (int i = 0; i < settings.channelCount; ++i) {
        LiteChannels::Channel c;
        c.number = settings.channelNo.value(i);
        c.label = settings.label.value(i);
        c.type = settings.type.value(i);
        c.function = settings.function.value(i);
        c.wiring = settings.wiring.value(i);
        c.unit = settings.unit.value(i);
        channels << c;
    }
    fillRows(channels);
    loading = false;
}

void ChannelConfigAdd::setCommParams(const QString &type, const QString &addressText, const QString &portOrBaudText)
{
    commType = type;
    address = addressText;
    portOrBaud = portOrBaudText;
}

void ChannelConfigAdd::fillRows(const QList<LiteChannels::Channel> &channels)
{
    // Clearing first makes the table match `channels` exactly. The index column is inert and
    // counts from 1.
    tableWidget_List->setRowCount(0);
    for (int i = 0; i < channels.size(); ++i) {
        const LiteChannels::Channel &c = channels.at(i);
        tableWidget_List->insertRow(i);
        tableWidget_List->setCellWidget(i, ColSelect, CheckBoxCells::createCheckBoxCell());
        SetupWidgets::setInertCell(tableWidget_List, i, ColIndex, QString::number(i + 1));
        SetupWidgets::setCellText(tableWidget_List, i, ColNumber, c.number);
        SetupWidgets::setCellText(tableWidget_List, i, ColLabel, c.label);
        SetupWidgets::setCellText(tableWidget_List, i, ColType, toDisplay(c.type));
        SetupWidgets::setCellText(tableWidget_List, i, ColFunction, toDisplay(c.function));
        SetupWidgets::setCellText(tableWidget_List, i, ColWiring, toDisplay(c.wiring));
        SetupWidgets::setCellText(tableWidget_List, i, ColUnit, c.unit);
    }
    tableWidget_List->resizeColumnsToContents();
}

QList<LiteChannels::Channel> ChannelConfigAdd::tableChannels() const
{
    QList<LiteChannels::Channel> channels;
    for (int row = 0; row < tableWidget_List->rowCount(); ++row) {
        LiteChannels::Channel c;
        c.number = cellText(tableWidget_List, row, ColNumber);
        c.label = cellText(tableWidget_List, row, ColLabel);
        // This undoes the toDisplay that fillRows applied, so the stored words come back rather
        // than the shown ones.
        c.type = toCanonical(cellText(tableWidget_List, row, ColType));
        c.function = toCanonical(cellText(tableWidget_List, row, ColFunction));
        c.wiring = toCanonical(cellText(tableWidget_List, row, ColWiring));
        c.unit = cellText(tableWidget_List, row, ColUnit);
        channels << c;
    }
    return channels;
}

void ChannelConfigAdd::cb_ChannelNum_clicked(QString count)
{
    if (loading)
        return;
    commitCellEditor(-1, -1);
    // A new count throws away the current rows and any edits in them, and puts the driver's first
    // choices for that many channels in their place. Without a driver the table is emptied.
    fillRows(driver ? LiteChannels::firstChoices(driver->model(), count.toInt()) : QList<LiteChannels::Channel>());
}

void ChannelConfigAdd::commitCellEditor(int row, int column) { cellEditor->commit(row, column); }

void ChannelConfigAdd::tw_cellClicked(int row, int column)
{
    // Committing first stores the text of an editor opened on another cell. Clicking the edited
    // cell itself leaves that editor open.
    commitCellEditor(row, column);
    // The select and index columns are never edited, and no second editor opens while one is still
    // open.
    if (column == ColSelect || column == ColIndex || cellEditor->isOpen() || row < 0
        || row >= tableWidget_List->rowCount())
        return;
    // Labels get a validator that keeps the list separator out. Choice columns list what the cell
    // editor offers for that row. Any other column opens nothing.
    if (column == ColLabel)
        cellEditor->openText(row, column, SetupWidgets::noSeparatorValidator);
    else if (cellEditor->isChoiceColumn(column))
        cellEditor->openChoice(row, column, cellEditor->choices(row, column));
}

void ChannelConfigAdd::pt_Batch_clicked()
{
    commitCellEditor(-1, -1);
    // The positions count from 1, hence index - 1 below. With no row checked, the batch dialog
    // does not open.
    checkedRows = checkedPositions(hintTitle);
    if (checkedRows.isEmpty())
        return;
    ChannelConfigBatch batch;
    batch.setDriver(driver);
    if (batch.exec() != QDialog::Accepted)
        return;
    for (int index : qAsConst(checkedRows)) {
        const int row = index - 1;
        if (row < 0 || row >= tableWidget_List->rowCount())
            continue;
        // The batch values fill consecutive columns from ColType: type, function, wiring, unit.
        // The ColumnCount bound stops a longer list before it passes the last column. The texts
        // are display words, as fillRows writes them.
        for (int j = 0; j < batch.values.size() && ColType + j < ColumnCount; ++j)
            SetupWidgets::setCellText(tableWidget_List, row, ColType + j, batch.values.at(j));
    }
    tableWidget_List->resizeColumnsToContents();
}

void ChannelConfigAdd::pt_Set_clicked()
{
    commitCellEditor(-1, -1);
    QList<ChannelConfigSet::Row> rows;
    for (const LiteChannels::Channel &c : tableChannels())
        rows << ChannelConfigSet::Row{c.number, c.type, c.function, c.wiring};
    ChannelConfigSet dialog;
    dialog.setChannelRows(driver, rows);
    dialog.setCommParams(commType, address, portOrBaud);
    // The dialog's result is not used here: coefficients go to the instrument, not into this table
    // or the stored record.
    dialog.exec();
}

bool ChannelConfigAdd::checkTexts()
{
    for (int row = 0; row < tableWidget_List->rowCount(); ++row) {
        // Checks row by row, label before unit, and stops at the first bad cell; checkNoSeparator
        // shows the message.
        for (int column : {int(ColLabel), int(ColUnit)})
            if (!checkNoSeparator(row, column, hintTitle))
                return false;
    }
    return true;
}

void ChannelConfigAdd::pt_Save_clicked()
{
    commitCellEditor(-1, -1);
    // Without a driver, Save does nothing and the dialog stays open.
    if (!driver || !checkTexts())
        return;
    // The stored row is built from the record given to setChannelSettings together with the
    // table's current rows.
    const ChannelConfigRecord row = LiteChannels::storedRow(channelSettings, tableChannels());
    if (!SetupWidgets::checkChannelTable(this, hintTitle, driver->model(), row))
        return;
    // If the store fails, the dialog stays open with the table unchanged, so Save can be tried
    // again.
    if (!replaceChannelConfig(row)) {
        Messages::inform(this, hintTitle, tr("添加数据失败！"));
        return;
    }
    // Accepting only after a successful store means exec returns Accepted only when the settings
    // were written.
    accept();
}

} // namespace Lite
