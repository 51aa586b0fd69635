/*
 * Builds a two-column form of combo boxes, line edits and two check boxes, fills it from a model
 * description, and on OK packs the inputs into values. Choosing a type refills the function and
 * wiring boxes through SetupWidgets::fillFunctionsAndWirings. Choosing a function enables only the
 * coefficient inputs the model's mask allows. setModel must run before exec: without it the boxes
 * stay empty and the inputs have no validators or defaults.
 */
#include "channelconfigbatch.h"

#include "setupwidgets.h"

#include "instruments/collection.h"
#include "store/utilities.h"
#include "widgets/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

ChannelConfigBatch::ChannelConfigBatch(QWidget *parent)
    : QDialog(parent)
{
    // No model yet; every list stays empty until setModel or setCollection.
    setupUi();
}

QHBoxLayout *ChannelConfigBatch::pair(QLabel *label, QWidget *input, const char *layoutName)
{
    // The layout is created without a parent; gridLayout->addLayout takes it over. A null label
    // leaves only the input, as for the check boxes, which carry their own text.
    auto *layout = new QHBoxLayout();
    layout->setObjectName(QLatin1String(layoutName));
    if (label)
        layout->addWidget(label);
    layout->addWidget(input);
    return layout;
}

void ChannelConfigBatch::setupUi()
{
    SetupWidgets::prepareDialog(this, "ChannelConfigBatch", 542, 512);

    gridLayout = Form::make<QGridLayout>(this, "gridLayout");
    gridLayout->setSpacing(15);
    gridLayout->setContentsMargins(20, 20, 20, 20);

    // Returns the same typed pointer, so creation and minimum width fit in one expression; 0 sets
    // no minimum.
    const auto withWidth = [](auto *w, int minWidth) {
        w->setMinimumWidth(minWidth);
        return w;
    };

    label_Type = Form::make<QLabel>(this, "label_Type");
    comboBox_Type = withWidth(Form::make<QComboBox>(this, "comboBox_Type"), 0);
    label_Range = Form::make<QLabel>(this, "label_Range");
    comboBox_Range = withWidth(Form::make<QComboBox>(this, "comboBox_Range"), 111);
    label_Wire = Form::make<QLabel>(this, "label_Wire");
    comboBox_Wire = withWidth(Form::make<QComboBox>(this, "comboBox_Wire"), 111);
    label_MX_B_M = Form::make<QLabel>(this, "label_MX_B_M");
    lineEdit_MX_B_M = withWidth(Form::make<QLineEdit>(this, "lineEdit_MX_B_M"), 111);
    // Only M and B are limited to six typed characters; the coefficient and limit inputs have no
    // length limit.
    lineEdit_MX_B_M->setMaxLength(6);
    label_MX_B_B = Form::make<QLabel>(this, "label_MX_B_B");
    lineEdit_MX_B_B = withWidth(Form::make<QLineEdit>(this, "lineEdit_MX_B_B"), 111);
    lineEdit_MX_B_B->setMaxLength(6);
    label_Unit = Form::make<QLabel>(this, "label_Unit");
    comboBox_Unit = withWidth(Form::make<QComboBox>(this, "comboBox_Unit"), 111);
    checkBox_LowState = Form::make<QCheckBox>(this, "checkBox_LowState");
    checkBox_HightState = Form::make<QCheckBox>(this, "checkBox_HightState");

    label_R0_C0 = Form::make<QLabel>(this, "label_R0_C0");
    lineEdit_A_C0 = withWidth(Form::make<QLineEdit>(this, "lineEdit_A_C0"), 95);
    label_A_C1 = Form::make<QLabel>(this, "label_A_C1");
    lineEdit_B_C1 = withWidth(Form::make<QLineEdit>(this, "lineEdit_B_C1"), 95);
    label_B_C2 = Form::make<QLabel>(this, "label_B_C2");
    lineEdit_C_C2 = withWidth(Form::make<QLineEdit>(this, "lineEdit_C_C2"), 95);
    label_C_C3 = Form::make<QLabel>(this, "label_C_C3");
    lineEdit_D_C3 = withWidth(Form::make<QLineEdit>(this, "lineEdit_D_C3"), 95);
    label_D_C4 = Form::make<QLabel>(this, "label_D_C4");
    lineEdit_R0_C4 = withWidth(Form::make<QLineEdit>(this, "lineEdit_R0_C4"), 95);
    label_A4_C5 = Form::make<QLabel>(this, "label_A4_C5");
    lineEdit_A4_C5 = withWidth(Form::make<QLineEdit>(this, "lineEdit_A4_C5"), 95);
    label_B4_C6 = Form::make<QLabel>(this, "label_B4_C6");
    lineEdit_B4_C6 = withWidth(Form::make<QLineEdit>(this, "lineEdit_B4_C6"), 95);
    label_Low = Form::make<QLabel>(this, "label_Low");
    lineEdit_Low = withWidth(Form::make<QLineEdit>(this, "lineEdit_Low"), 0);
    label_Hight = Form::make<QLabel>(this, "label_Hight");
    lineEdit_Hight = withWidth(Form::make<QLineEdit>(this, "lineEdit_Hight"), 0);

    // Left column rows 0–5 hold type to unit; row 6 is left empty, and rows 7–8 hold the alarm
    // check boxes level with their limits in the right column.
    gridLayout->addLayout(pair(label_Type, comboBox_Type, "horizontalLayout_Type"), 0, 0);
    gridLayout->addLayout(pair(label_Range, comboBox_Range, "horizontalLayout_Range"), 1, 0);
    gridLayout->addLayout(pair(label_Wire, comboBox_Wire, "horizontalLayout_Wire"), 2, 0);
    gridLayout->addLayout(pair(label_MX_B_M, lineEdit_MX_B_M, "horizontalLayout_MX_B_M"), 3, 0);
    gridLayout->addLayout(pair(label_MX_B_B, lineEdit_MX_B_B, "horizontalLayout_MX_B_B"), 4, 0);
    gridLayout->addLayout(pair(label_Unit, comboBox_Unit, "horizontalLayout_Unit"), 5, 0);
    gridLayout->addLayout(pair(nullptr, checkBox_LowState, "horizontalLayout_LowState"), 7, 0);
    gridLayout->addLayout(pair(nullptr, checkBox_HightState, "horizontalLayout_HightState"), 8, 0);

    // Labels pair with inputs by position: label_R0_C0 sits beside lineEdit_A_C0, label_D_C4
    // beside lineEdit_R0_C4, and so on. Their texts come from retranslateUi.
    gridLayout->addLayout(pair(label_R0_C0, lineEdit_A_C0, "horizontalLayout_A_C0"), 0, 1);
    gridLayout->addLayout(pair(label_A_C1, lineEdit_B_C1, "horizontalLayout_B_C1"), 1, 1);
    gridLayout->addLayout(pair(label_B_C2, lineEdit_C_C2, "horizontalLayout_C_C2"), 2, 1);
    gridLayout->addLayout(pair(label_C_C3, lineEdit_D_C3, "horizontalLayout_D_C3"), 3, 1);
    gridLayout->addLayout(pair(label_D_C4, lineEdit_R0_C4, "horizontalLayout_R0_C4"), 4, 1);
    gridLayout->addLayout(pair(label_A4_C5, lineEdit_A4_C5, "horizontalLayout_A4_C5"), 5, 1);
    gridLayout->addLayout(pair(label_B4_C6, lineEdit_B4_C6, "horizontalLayout_B4_C6"), 6, 1);
    gridLayout->addLayout(pair(label_Low, lineEdit_Low, "horizontalLayout_Low"), 7, 1);
    gridLayout->addLayout(pair(label_Hight, lineEdit_Hight, "horizontalLayout_Hight"), 8, 1);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_Button"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Cancel = Form::make<QPushButton>(this, "pushButton_Cancel");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    buttons->addWidget(pushButton_Cancel);
    buttons->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    gridLayout->addLayout(buttons, 9, 0, 1, 2);
    gridLayout->setColumnStretch(0, 3);
    gridLayout->setColumnStretch(1, 2);

    retranslateUi();

    connect(pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigBatch::pt_Cancel_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ChannelConfigBatch::pt_OK_clicked);
    // Filling an empty box makes index 0 current and emits currentIndexChanged, so adding types in
    // setModel runs cb_Type_clicked, whose refill of comboBox_Range runs cb_Range_clicked. After a
    // clear the index is -1, and itemText(-1) gives an empty string.
    connect(comboBox_Type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Type_clicked(comboBox_Type->itemText(index)); });
    connect(comboBox_Range, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Range_clicked(comboBox_Range->itemText(index)); });
}

void ChannelConfigBatch::retranslateUi()
{
    setWindowTitle(tr("批量设置"));
    label_Type->setText(tr("通道类型："));
    label_Range->setText(tr("通道功能："));
    label_Wire->setText(tr("接线线制："));
    label_MX_B_M->setText(tr("Mx+B(M)："));
    label_MX_B_B->setText(tr("Mx+B(B)："));
    label_Unit->setText(tr("单位："));
    checkBox_LowState->setText(tr("下限警告启用"));
    checkBox_HightState->setText(tr("上限警告启用"));
    label_R0_C0->setText(tr("A/B0："));
    label_A_C1->setText(tr("B/B1："));
    label_B_C2->setText(tr("C/B2："));
    label_C_C3->setText(tr("D/B3："));
    label_D_C4->setText(tr("R0/C4："));
    label_A4_C5->setText(tr("A4/C5："));
    label_B4_C6->setText(tr("B4/C6："));
    label_Low->setText(tr("下限警告："));
    label_Hight->setText(tr("上限警告："));
    pushButton_Cancel->setText(tr("取消"));
    pushButton_OK->setText(tr("确定"));
}

void ChannelConfigBatch::setCollection(Collection *driver)
{
    // A null driver gives a null model, which leaves the form empty.
    setModel(driver ? &driver->model() : nullptr);
}

void ChannelConfigBatch::setModel(const ModelDescription *description)
{
    model = description;
    if (!model)
        return;
    // This addItems already runs the type → function → mask chain, before the validators and
    // default texts below are set.
    comboBox_Type->addItems(toDisplayList(model->channelTypeList(101)));
    comboBox_Unit->addItems(model->unitList(QStringLiteral("All")));

    // The same defaults as a new table row: M 1, B 0, coefficients 0, limits 0 and 100.
    const QList<QPair<QLineEdit *, const char *>> texts = {
        {lineEdit_A_C0, "0"},  {lineEdit_B_C1, "0"},   {lineEdit_C_C2, "0"},  {lineEdit_D_C3, "0"},
        {lineEdit_R0_C4, "0"}, {lineEdit_A4_C5, "0"},  {lineEdit_B4_C6, "0"}, {lineEdit_MX_B_M, "1"},
        {lineEdit_MX_B_B, "0"}, {lineEdit_Low, "0"},   {lineEdit_Hight, "100"},
    };
    for (const auto &t : texts) {
        t.first->setValidator(SetupWidgets::numericValidator(t.first));
        t.first->setText(QLatin1String(t.second));
    }
}

void ChannelConfigBatch::cb_Type_clicked(QString text)
{
    // text is the display text of the chosen type; the model may be null here.
    SetupWidgets::fillFunctionsAndWirings(model, text, comboBox_Range, comboBox_Wire);
}

void ChannelConfigBatch::cb_Range_clicked(QString text)
{
    if (!model)
        return;
    // The mask needs at least nine entries; a shorter one leaves every input as it was.
    const QList<bool> mask = model->coefficientMask(toCanonical(text));
    if (mask.size() <= 8)
        return;
    // Mask order differs from the values order: entries 0–6 are the seven coefficients, entry 7 is
    // M and entry 8 is B.
    QLineEdit *const inputs[9] = {lineEdit_A_C0,  lineEdit_B_C1,  lineEdit_C_C2,   lineEdit_D_C3,  lineEdit_R0_C4,
                                  lineEdit_A4_C5, lineEdit_B4_C6, lineEdit_MX_B_M, lineEdit_MX_B_B};
    for (int i = 0; i < 9; ++i)
        inputs[i]->setEnabled(mask.at(i));
}

void ChannelConfigBatch::pt_OK_clicked()
{
    auto flag = [](QCheckBox *box) {
        // Any state but Unchecked, including partially checked, gives "true".
        return box->checkState() != Qt::Unchecked ? QStringLiteral("true") : QStringLiteral("false");
    };
    // Disabled inputs still contribute their text. Coefficients left at "0" do not overwrite a
    // row's coefficient in applyBatchValues.
    values << comboBox_Type->currentText() << comboBox_Range->currentText() << comboBox_Wire->currentText()
           << lineEdit_MX_B_M->text() << lineEdit_MX_B_B->text() << comboBox_Unit->currentText()
           << lineEdit_A_C0->text() << lineEdit_B_C1->text() << lineEdit_C_C2->text() << lineEdit_D_C3->text()
           << lineEdit_R0_C4->text() << lineEdit_A4_C5->text() << lineEdit_B4_C6->text()
           << flag(checkBox_LowState) << lineEdit_Low->text() << flag(checkBox_HightState)
           << lineEdit_Hight->text();
    accept();
}

// Closing a dialog rejects it, so exec returns Rejected and values stays empty.
void ChannelConfigBatch::pt_Cancel_clicked() { close(); }
