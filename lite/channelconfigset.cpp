/*
 * Reads a device's coefficients into a table and writes the edited table back, one row per channel
 * given by setChannelRows. setChannelRows must run first: it builds ChannelRecord rows with gain 1
 * and offset 0. It also takes the driver's mask for each function, which makes the applicable
 * value cells editable and the rest inert. Get and Set run CoefficientExchange read or write
 * through startWorker, with a busy box shown and both buttons disabled until Get_slots or
 * Set_slots ends it. Set first parses every cell into channelRows through takeTable.
 */
#include "channelconfigset.h"

#include "instruments/collection.h"
#include "setup/channelcelleditor.h"
#include "setup/setupwidgets.h"
#include "store/decimaltext.h"
#include "store/utilities.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Lite {

namespace E = CoefficientExchange;

ChannelConfigSet::ChannelConfigSet(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    hintTitle = tr("提示");
    warningTitle = tr("警告");
}

ChannelConfigSet::~ChannelConfigSet() = default;

void ChannelConfigSet::setupUi()
{
    SetupWidgets::prepareDialog(this, "ChannelConfigSetClass", 724, 524);

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    groupBox = Form::make<QGroupBox>(this, "groupBox");
    verticalLayout_2 = Form::make<QVBoxLayout>(groupBox, "verticalLayout_2");
    tableWidget_List = Form::make<QTableWidget>(groupBox, "tableWidget_List");
    verticalLayout_2->addWidget(tableWidget_List);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(5, 5, 5, 5);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Get = Form::make<QPushButton>(groupBox, "pushButton_Get");
    pushButton_Set = Form::make<QPushButton>(groupBox, "pushButton_Set");
    horizontalLayout->addWidget(pushButton_Get);
    horizontalLayout->addWidget(pushButton_Set);
    // Enter writes what the table holds (after its checks); it never reads over it.
    pushButton_Set->setDefault(true);
    verticalLayout_2->addLayout(horizontalLayout);
    verticalLayout->addWidget(groupBox);

    const QStringList headers = {tr("通道编号"), tr("通道类型"), tr("通道功能"),
                                 QStringLiteral("B0/A"), QStringLiteral("B1/B"), QStringLiteral("B2/C"),
                                 QStringLiteral("B3"), QStringLiteral("R0"), QStringLiteral("A4"),
                                 QStringLiteral("B4"), QStringLiteral("Mx+B(M)"), QStringLiteral("Mx+B(B)")};
    SetupWidgets::prepareTable(tableWidget_List, headers);
    // Only line edits: no column has a role of the channel editors.
    cellEditor = std::make_unique<ChannelCellEditor>(tableWidget_List, ChannelCellEditor::Columns{});

    retranslateUi();

    connect(tableWidget_List, &QTableWidget::cellClicked, this, &ChannelConfigSet::tw_cellClicked);
    connect(pushButton_Get, &QPushButton::clicked, this, &ChannelConfigSet::pt_Get_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &ChannelConfigSet::pt_Set_clicked);
}

void ChannelConfigSet::retranslateUi()
{
    setWindowTitle(tr("参数设置"));
    groupBox->setTitle(tr("通道参数设置"));
    pushButton_Get->setText(tr("获取参数"));
    pushButton_Set->setText(tr("设置参数"));
}

void ChannelConfigSet::setChannelRows(Collection *collection, const QList<Row> &rows)
{
    driver = collection;
    channelRows.clear();
    masks.clear();
    tableWidget_List->setRowCount(0);
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        ChannelRecord c;
        c.channelNo = r.number;
        c.type = r.type;
        c.function = r.function;
        c.wiring = r.wiring;
        // These are only the record's start values: the table cells start at "0", and takeTable
        // overwrites gain and offset from them before any write.
        c.gain = 1.0f;
        c.offset = 0.0f;
        channelRows << c;

        tableWidget_List->insertRow(i);
        SetupWidgets::setInertCell(tableWidget_List, i, ColNumber, r.number);
        SetupWidgets::setInertCell(tableWidget_List, i, ColType, toDisplay(r.type));
        SetupWidgets::setInertCell(tableWidget_List, i, ColFunction, toDisplay(r.function));
        // A missing mask, or a mask shorter than E::ValueCount, counts as not applying, so without
        // a driver every value cell is inert.
        const QList<bool> mask = driver ? driver->coefficientMask(r.function) : QList<bool>();
        masks << mask;
        for (int j = 0; j < E::ValueCount; ++j) {
            if (mask.value(j, false))
                SetupWidgets::setCellText(tableWidget_List, i, ColFirstValue + j, QStringLiteral("0"));
            else
                SetupWidgets::setInertCell(tableWidget_List, i, ColFirstValue + j, QStringLiteral("0"));
        }
    }
    tableWidget_List->resizeColumnsToContents();
}

void ChannelConfigSet::setCommParams(const QString &commType, const QString &address, const QString &portOrBaud)
{
    link = {commType, address, portOrBaud};
}

bool ChannelConfigSet::applies(int row, int valueIndex) const
{
    // The defaulted value() calls give false for any row or index outside the masks, so callers
    // need no bounds check.
    return masks.value(row).value(valueIndex, false);
}

void ChannelConfigSet::tw_cellClicked(int row, int column)
{
    // Stores the text of an editor left open on another cell before anything else happens.
    cellEditor->commit(row, column);
    const QTableWidgetItem *item = tableWidget_List->item(row, column);
    // Only value columns from ColFirstValue open an editor, one at a time; a cell without an item
    // opens nothing.
    if (!item || item->flags() == Qt::ItemIsEditable || cellEditor->isOpen() || column < ColFirstValue)
        return;
    cellEditor->openText(row, column, SetupWidgets::numericValidator);
}

// --- Workers ----------------------------------------------------------------------

void ChannelConfigSet::showBusy(const QString &text)
{
    // Replaces any earlier busy box. An empty text leaves the box's own text as it is.
    busyBox = std::make_unique<QWaiting>(this);
    if (!text.isEmpty())
        busyBox->setText(text);
    busyBox->show();
    pushButton_Get->setEnabled(false);
    pushButton_Set->setEnabled(false);
}

void ChannelConfigSet::startWorker(const QString &busyText, Exchange exchange,
                                   void (ChannelConfigSet::*done)(const E::Result &))
{
    showBusy(busyText);
    // The worker gets copies of the link and rows taken now, so later table edits cannot reach it.
    // Only the driver is shared, by pointer, which is why closing and reject wait for the worker.
    Collection *d = driver;
    const E::Link l = link;
    const QList<ChannelRecord> channels = channelRows;
    // The first lambda runs the exchange; the second passes its result to the chosen member,
    // Get_slots or Set_slots.
    m_work.start([d, l, channels, exchange] { return exchange(*d, l, channels); },
                 [this, done](const E::Result &result) { (this->*done)(result); });
}

void ChannelConfigSet::endBusy()
{
    // The box is closed before it is reset, so it does not stay on screen; this also covers the
    // case where none is shown.
    if (busyBox)
        busyBox->close();
    busyBox.reset();
    pushButton_Get->setEnabled(true);
    pushButton_Set->setEnabled(true);
}

void ChannelConfigSet::pt_Get_clicked()
{
    cellEditor->commit(-1, -1);
    // A second exchange is refused while one is running, and nothing happens without a driver.
    if (!driver || workerRunning())
        return;
    startWorker(tr("获取参数中..."), E::read, &ChannelConfigSet::Get_slots);
}

void ChannelConfigSet::Get_slots(const E::Result &result)
{
    endBusy();
    // Both failure outcomes leave the table as it was; only other outcomes fill it.
    if (result.outcome == E::Outcome::OpenFailed) {
        Messages::inform(this, hintTitle, tr("设备连接失败！"));
        return;
    }
    if (result.outcome == E::Outcome::ChannelFailed) {
        // failedChannel indexes channelRows. value() gives an empty channel number for an index
        // outside it.
        Messages::inform(this, hintTitle,
                         tr("获取参数失败！") + tr("（通道%1）").arg(channelRows.value(result.failedChannel).channelNo));
        return;
    }
    readResults = result.records;
    // Only rows present both in the result and in the table are filled.
    for (int i = 0; i < readResults.size() && i < tableWidget_List->rowCount(); ++i) {
        for (int j = 0; j < E::ValueCount; ++j) {
            double v = 0;
            if (E::value(readResults.at(i), j, &v))
                SetupWidgets::setCellText(tableWidget_List, i, ColFirstValue + j,
                                          E::displayText(v, j == E::GainIndex || j == E::OffsetIndex));
            else if (applies(i, j))
                SetupWidgets::setCellText(tableWidget_List, i, ColFirstValue + j, QString()); // unknown
            // A value that does not apply to the function and was not read keeps its cell.
        }
    }
    // From now on pt_Set_clicked no longer asks before writing; the flag stays set for the rest of
    // the dialog.
    haveRead = true;
    tableWidget_List->resizeColumnsToContents();
    Messages::inform(this, hintTitle, tr("获取参数成功！"));
}

bool ChannelConfigSet::takeTable()
{
    // Works on a copy, so a bad cell leaves channelRows as it was; the rows are stored only once
    // the whole table has parsed.
    QList<ChannelRecord> rows = channelRows;
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < E::ValueCount; ++j) {
            const int column = ColFirstValue + j;
            const QString text = SetupWidgets::cellText(tableWidget_List, i, column);
            double v = 0;
            // Every value cell is parsed, inert ones too. An empty cell, which Get_slots leaves
            // where an applicable value was not read, gets its own message.
            if (!DecimalText::parse(text, &v)) {
                const QString header = tableWidget_List->horizontalHeaderItem(column)->text();
                if (text.trimmed().isEmpty())
                    Messages::inform(this, warningTitle,
                                     tr("第%1行“%2”没有数值（未能从仪器读取），请填写后再设置！").arg(i + 1).arg(header));
                else
                    Messages::inform(this, warningTitle,
                                     tr("第%1行“%2”的值“%3”不是有效的数字！").arg(i + 1).arg(header, text));
                return false;
            }
            // Every later reading of the channel would be its offset.
            if (j == E::GainIndex && v == 0 && applies(i, j)) {
                Messages::inform(this, warningTitle, zeroGainMessage(rows[i].channelNo));
                return false;
            }
            // Gain and offset are stored as floats. Other coefficients keep the trimmed cell text
            // rather than the parsed number; "-4.183e-12", for example, goes on exactly as
            // written.
            if (j == E::GainIndex)
                rows[i].gain = float(v);
            else if (j == E::OffsetIndex)
                rows[i].offset = float(v);
            else
                E::setCoefficient(rows[i], j, text.trimmed());
        }
    }
    channelRows = rows;
    return true;
}

void ChannelConfigSet::pt_Set_clicked()
{
    cellEditor->commit(-1, -1);
    if (!driver || workerRunning())
        return;
    if (!takeTable())
        return;
    // Before any read, the table holds the zeros written by setChannelRows, so the user must
    // confirm before they overwrite the instrument's coefficients.
    if (!haveRead && !Messages::askYesNo(this, hintTitle,
                                         tr("尚未从仪器获取参数，表中是打开时的默认值（0）。\n"
                                            "设置将用这些值覆盖仪器中的系数，确定要设置吗？")))
        return;
    // The empty text leaves the busy box's own text in place (see showBusy).
    startWorker(QString(), E::write, &ChannelConfigSet::Set_slots);
}

void ChannelConfigSet::Set_slots(const E::Result &result)
{
    // Every outcome ends the busy state and only informs the user. The table and channelRows stay
    // as takeTable left them.
    endBusy();
    switch (result.outcome) {
    case E::Outcome::OpenFailed:
        Messages::inform(this, hintTitle, tr("设备连接失败！"));
        break;
    case E::Outcome::ChannelFailed:
        Messages::inform(this, hintTitle,
                         tr("设置参数失败！") + tr("（通道%1）").arg(channelRows.value(result.failedChannel).channelNo));
        break;
    case E::Outcome::Done:
        Messages::inform(this, hintTitle, tr("设置成功！"));
        break;
    }
}

// --- Closing ------------------------------------------------------------------------

void ChannelConfigSet::closeEvent(QCloseEvent *event)
{
    // Ignoring the close keeps the dialog, and with it the callback's target, in place until the
    // worker has finished.
    if (workerRunning())
        event->ignore();
    else
        event->accept();
}

void ChannelConfigSet::reject()
{
    // The driver is the editor's: the dialog does not go while a worker uses it.
    if (!workerRunning())
        QDialog::reject();
}

} // namespace Lite
