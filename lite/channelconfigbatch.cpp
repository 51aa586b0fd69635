/*
 * Collects one type, one function, one wiring and one unit to apply to the rows checked in the
 * channel editor. setDriver fills the type and unit boxes. Each change of the type box refills the
 * function and wiring boxes for that type. OK copies the four current texts into `values` in that
 * order and accepts; Cancel closes without setting them.
 */
#include "channelconfigbatch.h"

#include "instruments/collection.h"
#include "setup/setupwidgets.h"
#include "store/utilities.h"
#include "widgets/form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace Lite {

ChannelConfigBatch::ChannelConfigBatch(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
}

void ChannelConfigBatch::setupUi()
{
    SetupWidgets::prepareDialog(this, "ChannelConfigBatch", 309, 263);

    gridLayout = Form::make<QGridLayout>(this, "gridLayout");
    gridLayout->setHorizontalSpacing(10);
    gridLayout->setVerticalSpacing(20);
    gridLayout->setContentsMargins(20, 20, 20, 20);
    label_Type = Form::make<QLabel>(this, "label_Type");
    comboBox_Type = Form::make<QComboBox>(this, "comboBox_Type");
    label_Range = Form::make<QLabel>(this, "label_Range");
    comboBox_Range = Form::make<QComboBox>(this, "comboBox_Range");
    label_Wire = Form::make<QLabel>(this, "label_Wire");
    comboBox_Wire = Form::make<QComboBox>(this, "comboBox_Wire");
    label_Unit = Form::make<QLabel>(this, "label_Unit");
    comboBox_Unit = Form::make<QComboBox>(this, "comboBox_Unit");
    const QList<QPair<QLabel *, QComboBox *>> rows = {
        {label_Type, comboBox_Type}, {label_Range, comboBox_Range}, {label_Wire, comboBox_Wire}, {label_Unit, comboBox_Unit}};
    for (int row = 0; row < rows.size(); ++row) {
        gridLayout->addWidget(rows.at(row).first, row, 0);
        gridLayout->addWidget(rows.at(row).second, row, 1);
    }

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Cancel = Form::make<QPushButton>(this, "pushButton_Cancel");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    horizontalLayout->addWidget(pushButton_Cancel);
    horizontalLayout->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    // The button row spans both columns below the four label/box rows, which occupy rows 0 to 3.
    // Column 1 stretches, so the boxes take the spare width.
    gridLayout->addLayout(horizontalLayout, 4, 0, 1, 2);
    gridLayout->setColumnStretch(1, 1);

    retranslateUi();

    connect(pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigBatch::pt_Cancel_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ChannelConfigBatch::pt_OK_clicked);
    // The signal passes an index and the lambda turns it into the item's text. Adding the first
    // type in setDriver moves the index from -1 to 0, which already fills the function and wiring
    // boxes.
    connect(comboBox_Type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Type_clicked(comboBox_Type->itemText(index)); });
}

void ChannelConfigBatch::retranslateUi()
{
    setWindowTitle(tr("批量设置"));
    label_Type->setText(tr("通道类型："));
    label_Range->setText(tr("通道功能："));
    label_Wire->setText(tr("接线线制："));
    label_Unit->setText(tr("单位："));
    pushButton_Cancel->setText(tr("取消"));
    pushButton_OK->setText(tr("确定"));
}

void ChannelConfigBatch::setDriver(Collection *collection)
{
    driver = collection;
    // Without a driver every box stays empty, and OK hands on four empty texts. The driver is
    // assigned before addItems so that the refill triggered by the type box can use it.
    if (!driver)
        return;
    // The types come from channel 101 and are shown as display words, matching the editor's cells.
    comboBox_Type->addItems(toDisplayList(driver->channelTypeList(101)));
    comboBox_Unit->addItems(driver->unitList(QStringLiteral("All")));
}

void ChannelConfigBatch::cb_Type_clicked(QString text)
{
    // The model pointer is null when there is no driver. The type text is the display word as
    // shown.
    SetupWidgets::fillFunctionsAndWirings(driver ? &driver->model() : nullptr, text, comboBox_Range, comboBox_Wire);
}

void ChannelConfigBatch::pt_OK_clicked()
{
    values = QStringList{comboBox_Type->currentText(), comboBox_Range->currentText(), comboBox_Wire->currentText(),
                         comboBox_Unit->currentText()};
    // `values` is set before accept() so that the caller can read it once exec() returns.
    accept();
}

// Closing leaves `values` empty, and exec() does not return Accepted.
void ChannelConfigBatch::pt_Cancel_clicked() { close(); }

} // namespace Lite
