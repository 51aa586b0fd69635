/*
 * Builds the frame the channel-table editors share and the behaviour common to them. A subclass
 * calls beginFrame, fills horizontalLayout_Name, then calls finishFrame; the second call relies on
 * the group box and its layout made by the first. finishFrame places the table, gives it a
 * ChannelCellEditor and lays out the buttons, connecting only select all and cancel. The remaining
 * helpers read the table's first two columns and report problems through message boxes.
 */
#include "channeltabledialog.h"

#include "numerictext.h"
#include "setupwidgets.h"

#include "widgets/checkboxcells.h"
#include "widgets/form.h"
#include "widgets/messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

ChannelTableDialog::ChannelTableDialog(QWidget *parent)
    : QDialog(parent)
{
}

ChannelTableDialog::~ChannelTableDialog() = default;

void ChannelTableDialog::beginFrame(const char *objectName, int width, int height)
{
    SetupWidgets::prepareDialog(this, objectName, width, height);

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    groupBox = Form::make<QGroupBox>(this, "groupBox");
    verticalLayout_Group = Form::make<QVBoxLayout>(groupBox, "verticalLayout_2");

    // It has no parent yet; finishFrame adds it to the group's layout, ahead of the table.
    horizontalLayout_Name = new QHBoxLayout();
    horizontalLayout_Name->setObjectName(QStringLiteral("horizontalLayout_Name"));
    horizontalLayout_Name->setSpacing(0);
    horizontalLayout_Name->setContentsMargins(4, 4, 4, 4);
}

QPushButton *ChannelTableDialog::finishFrame(ChannelCellEditor::Columns roles, const char *ownButtonName)
{
    verticalLayout_Group->addLayout(horizontalLayout_Name);
    tableWidget_List = Form::make<QTableWidget>(groupBox, "tableWidget_List");
    verticalLayout_Group->addWidget(tableWidget_List);
    // Made only now, since it needs the table's pointer.
    cellEditor = std::make_unique<ChannelCellEditor>(tableWidget_List, roles);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(5, 5, 5, 5);
    pushButton_All = Form::make<QPushButton>(groupBox, "pushButton_All");
    pushButton_Batch = Form::make<QPushButton>(groupBox, "pushButton_Batch");
    // This button gets no text or connection here, and neither do batch and save.
    auto *ownButton = Form::make<QPushButton>(groupBox, ownButtonName);
    pushButton_Cancel = Form::make<QPushButton>(groupBox, "pushButton_Cancel");
    pushButton_Save = Form::make<QPushButton>(groupBox, "pushButton_Save");
    horizontalLayout->addWidget(pushButton_All);
    horizontalLayout->addWidget(pushButton_Batch);
    horizontalLayout->addWidget(ownButton);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(pushButton_Cancel);
    horizontalLayout->addWidget(pushButton_Save);
    pushButton_Save->setDefault(true); // Enter accepts the table, after its checks
    verticalLayout_Group->addLayout(horizontalLayout);
    verticalLayout->addWidget(groupBox);

    groupBox->setTitle(tr("通道配置"));
    pushButton_All->setText(tr("全选"));
    pushButton_Batch->setText(tr("批量设置"));
    pushButton_Cancel->setText(tr("取消"));

    connect(pushButton_All, &QPushButton::clicked, this, &ChannelTableDialog::pt_All_clicked);
    connect(pushButton_Cancel, &QPushButton::clicked, this, &ChannelTableDialog::pt_Cancel_clicked);
    return ownButton;
}

void ChannelTableDialog::pt_All_clicked()
{
    // Toggles from the state this button last set, not from the boxes themselves: if the user then
    // unchecks one row, the next click still unchecks every row.
    allChecked = !allChecked;
    pushButton_All->setText(allChecked ? tr("取消全选") : tr("全选"));
    CheckBoxCells::setAllChecked(tableWidget_List, SelectColumn, allChecked);
}

void ChannelTableDialog::pt_Cancel_clicked() { close(); }

QList<int> ChannelTableDialog::checkedPositions(const QString &title)
{
    QList<int> rows;
    // Reads the position text, not the row index: checked rows 0 and 2 holding 1 and 3 give {1,
    // 3}.
    for (int row = 0; row < tableWidget_List->rowCount(); ++row)
        if (CheckBoxCells::isChecked(tableWidget_List, row, SelectColumn))
            rows << SetupWidgets::cellText(tableWidget_List, row, IndexColumn).toInt();
    if (rows.isEmpty())
        Messages::inform(this, title, tr("请先选择通道！"));
    return rows;
}

bool ChannelTableDialog::checkNoSeparator(int row, int column, const QString &title)
{
    // Only the text is tested; the message counts rows from 1 and takes the column's name from its
    // header, empty when it has none.
    if (!NumericText::hasListSeparator(SetupWidgets::cellText(tableWidget_List, row, column)))
        return true;
    Messages::inform(this, title, tr("第%1行“%2”不能包含逗号！").arg(row + 1).arg(headerText(column)));
    return false;
}

QString ChannelTableDialog::headerText(int column) const
{
    const QTableWidgetItem *h = tableWidget_List->horizontalHeaderItem(column);
    return h ? h->text() : QString();
}

// Reserves room for both texts so the row does not shift when pt_All_clicked swaps them.
void ChannelTableDialog::reserveSelectAllWidth() { Form::reserveWidth(pushButton_All, {tr("全选"), tr("取消全选")}); }
