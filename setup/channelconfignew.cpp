/*
 * Holds the first step of a new configuration (ChannelConfigNew) and a picker of stored
 * configurations (ChannelConfigOpen). ChannelConfigNew lists the enabled models after an extra
 * first entry and reloads the compensation choices whenever the model text changes. On Next it
 * checks name, count, model and cold-junction text, then opens ChannelConfigAdd modally with the
 * record. Only when that editor is accepted does it keep newName and accept. ChannelConfigOpen
 * lists the name and creation time of the stored configurations and accepts with selectedName on
 * double-click or Enter.
 */
#include "channelconfignew.h"

#include "channelconfigadd.h"
#include "numerictext.h"
#include "setupwidgets.h"

#include "instruments/factory.h"
#include "widgets/messages.h"
#include "store/devicestore.h"
#include "store/utilities.h"
#include "store/vocabulary.h"
#include "widgets/form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

ChannelConfigNew::ChannelConfigNew(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    hintTitle = tr("提示");
    warningTitle = tr("警告");
    // Runs after setupUi has connected comboBox_Mode, so adding the models sets model and the
    // compensation list at once.
    fillModelChoices();
}

ChannelConfigNew::~ChannelConfigNew() = default;

void ChannelConfigNew::setupUi()
{
    setObjectName(QStringLiteral("ChannelConfigNew"));
    resize(749, 350);
    setMinimumSize(660, 350);
    setWindowIcon(QIcon(SetupWidgets::windowIconPath()));
    setStyleSheet(SetupWidgets::styleSheet());

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");

    groupBox_Set = Form::make<QGroupBox>(this, "groupBox_Set");
    auto *setLayout = Form::make<QHBoxLayout>(groupBox_Set, "horizontalLayout_Set");
    label_Name = Form::make<QLabel>(groupBox_Set, "label_Name");
    lineEdit_Name = Form::make<QLineEdit>(groupBox_Set, "lineEdit_Name");
    lineEdit_Name->setMinimumWidth(90);
    lineEdit_Name->setMaximumWidth(180);
    label_Mode = Form::make<QLabel>(groupBox_Set, "label_Mode");
    comboBox_Mode = Form::make<QComboBox>(groupBox_Set, "comboBox_Mode");
    comboBox_Mode->setMinimumWidth(160);
    label_Number = Form::make<QLabel>(groupBox_Set, "label_Number");
    lineEdit_Number = Form::make<QLineEdit>(groupBox_Set, "lineEdit_Number");
    lineEdit_Number->setMinimumWidth(50);
    lineEdit_Number->setMaximumWidth(80);
    // Two characters plus the digit validator keep the count within 0–99; checkNewConfiguration
    // still compares it with maxChannels.
    lineEdit_Number->setMaxLength(2);
    lineEdit_Number->setText(QStringLiteral("0"));
    setLayout->addWidget(label_Name);
    setLayout->addWidget(lineEdit_Name);
    setLayout->addWidget(label_Mode);
    setLayout->addWidget(comboBox_Mode);
    setLayout->addWidget(label_Number);
    setLayout->addWidget(lineEdit_Number);
    verticalLayout->addWidget(groupBox_Set);

    groupBox_Compensation = Form::make<QGroupBox>(this, "groupBox_Compensation");
    auto *compLayout = Form::make<QHBoxLayout>(groupBox_Compensation, "horizontalLayout_Compensation");
    label_Way = Form::make<QLabel>(groupBox_Compensation, "label_Way");
    comboBox_Way = Form::make<QComboBox>(groupBox_Compensation, "comboBox_Way");
    label_Temp = Form::make<QLabel>(groupBox_Compensation, "label_Temp");
    lineEdit_Temp = Form::make<QLineEdit>(groupBox_Compensation, "lineEdit_Temp");
    // Disabled until a fixed cold junction is chosen in cb_Way_clicked.
    lineEdit_Temp->setEnabled(false);
    lineEdit_Temp->setMinimumWidth(90);
    lineEdit_Temp->setMaxLength(6);
    lineEdit_Temp->setText(QStringLiteral("0"));
    label_Temp1 = Form::make<QLabel>(groupBox_Compensation, "label_Temp1");
    compLayout->addWidget(label_Way);
    compLayout->addWidget(comboBox_Way);
    compLayout->addWidget(label_Temp);
    compLayout->addWidget(lineEdit_Temp);
    compLayout->addWidget(label_Temp1);
    compLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addWidget(groupBox_Compensation);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout_Button"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Cancel = Form::make<QPushButton>(this, "pushButton_Cancel");
    pushButton_Cancel->setMinimumWidth(80);
    pushButton_Next = Form::make<QPushButton>(this, "pushButton_Next");
    pushButton_Next->setMinimumWidth(80);
    buttons->addWidget(pushButton_Cancel);
    buttons->addWidget(pushButton_Next);
    // Enter goes on with what was typed (after its checks), never to Cancel.
    pushButton_Next->setDefault(true);
    verticalLayout->addLayout(buttons);

    retranslateUi();

    connect(comboBox_Mode, &QComboBox::currentTextChanged, this, &ChannelConfigNew::cb_Mode_clicked);
    // activated fires only on a user choice, not when cb_Mode_clicked refills the box.
    // lineEdit_Temp therefore keeps its enabled state across a model change.
    connect(comboBox_Way, QOverload<int>::of(&QComboBox::activated), this, &ChannelConfigNew::cb_Way_clicked);
    connect(pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigNew::pt_Cancel_clicked);
    connect(pushButton_Next, &QPushButton::clicked, this, &ChannelConfigNew::pt_Next_clicked);
}

void ChannelConfigNew::retranslateUi()
{
    setWindowTitle(tr("新建配置文件"));
    groupBox_Set->setTitle(tr("基础信息"));
    label_Name->setText(tr("文件名称："));
    label_Mode->setText(tr("采集设备型号："));
    label_Number->setText(tr("通道个数："));
    groupBox_Compensation->setTitle(tr("补偿设置"));
    label_Way->setText(tr("补偿方式："));
    label_Temp->setText(tr("冷端温度："));
    label_Temp1->setText(QStringLiteral("℃"));
    pushButton_Cancel->setText(tr("取消"));
    pushButton_Next->setText(tr("下一步"));
}

void ChannelConfigNew::fillModelChoices()
{
    QStringList models = enabledModels();
    models.prepend(tr("空"));
    comboBox_Mode->addItems(models); // makes the first entry current: cb_Mode_clicked runs
    // Digits only; an empty field reads as 0 through toInt and is refused as a zero count.
    lineEdit_Number->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$"), Qt::CaseSensitive), lineEdit_Number));
    lineEdit_Temp->setValidator(SetupWidgets::numericValidator(lineEdit_Temp));
}

void ChannelConfigNew::cb_Mode_clicked(QString text)
{
    // An unknown model text gives a null model and an empty compensation box.
    model = modelDescription(toCanonical(text));
    comboBox_Way->clear();
    if (model)
        comboBox_Way->addItems(toDisplayList(model->compensations));
}

void ChannelConfigNew::cb_Way_clicked(int index)
{
    // The box lists the model's compensation words in their order.
    const QString word = model ? model->compensations.value(index) : QString();
    if (word == Word::internalCompensation())
        lineEdit_Temp->setEnabled(false);
    else if (word == Word::fixedColdJunction())
        lineEdit_Temp->setEnabled(true);
}

bool ChannelConfigNew::checkNewConfiguration(const ChannelConfigRecord &record)
{
    auto refuse = [this](const QString &text) {
        Messages::inform(this, warningTitle, text);
        return false;
    };
    // Checks run in order and stop at the first failure, which is shown in a warning box.
    if (record.name.isEmpty())
        return refuse(tr("请先输入文件名称!"));
    if (NumericText::hasListSeparator(record.name))
        return refuse(tr("文件名称不许使用逗号!"));
    QList<ChannelConfigRecord> existing;
    // The name is used as the query filter; a failed query is told apart from an existing
    // configuration of that name.
    if (!selectChannelConfigs(existing, record.name))
        return refuse(tr("数据库连接失败!"));
    if (!existing.isEmpty())
        return refuse(tr("通道名称已存在!"));
    // Runs before the model check, so a zero count is reported even without a model.
    if (record.channelCount <= 0)
        return refuse(tr("通道数不能为0!"));
    if (!model)
        return refuse(tr("该采集设备型号暂不支持!"));
    if (record.channelCount > model->maxChannels)
        return refuse(tr("超过最大通道数!"));
    // The temperature is only typed while the field is enabled (fixed cold junction).
    if (lineEdit_Temp->isEnabled() && !NumericText::isNumber(record.coldJunction))
        return refuse(tr("冷端温度不是有效的数字!"));
    return true;
}

void ChannelConfigNew::pt_Next_clicked()
{
    ChannelConfigRecord record;
    record.name = lineEdit_Name->text();
    // Text the validator let through; empty text becomes 0.
    record.channelCount = lineEdit_Number->text().toInt();
    record.mode = toCanonical(comboBox_Mode->currentText());
    record.reserved = QString();
    record.compensation = toCanonical(comboBox_Way->currentText());
    // Taken even when the field is disabled; checkNewConfiguration checks it only while it is
    // enabled.
    record.coldJunction = lineEdit_Temp->text();
    if (!checkNewConfiguration(record))
        return;

    // Modal; if the editor is cancelled, this dialog stays open for another try.
    ChannelConfigAdd editor;
    editor.setChannelConfig(model, record);
    if (editor.exec() == QDialog::Accepted) {
        // newName is set only after the table was saved.
        newName = record.name;
        accept();
    }
}

void ChannelConfigNew::pt_Cancel_clicked() { close(); }

// ---------------------------------------------------------------------------

ChannelConfigOpen::ChannelConfigOpen(QWidget *parent)
    : QDialog(parent)
{
    // The list is read once; configurations added while the dialog is open do not appear.
    setupUi();
    fillConfigurationList();
}

void ChannelConfigOpen::setupUi()
{
    setObjectName(QStringLiteral("ChannelConfigOpen"));
    resize(401, 460);
    setWindowIcon(QIcon(SetupWidgets::windowIconPath()));
    setStyleSheet(SetupWidgets::styleSheet());
    setWindowTitle(tr("打开配置文件"));
    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    tableWidget_List = Form::make<QTableWidget>(this, "tableWidget_List");
    verticalLayout->addWidget(tableWidget_List);

    tableWidget_List->setColumnCount(2);
    tableWidget_List->setHorizontalHeaderLabels({tr("名称"), tr("时间")});
    tableWidget_List->verticalHeader()->setHidden(true);
    // Read-only rows selected as a whole; a double-click picks a row.
    tableWidget_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(tableWidget_List, &QTableWidget::cellDoubleClicked, this, &ChannelConfigOpen::pt_TableWidget_clicked);
}

void ChannelConfigOpen::fillConfigurationList()
{
    tableWidget_List->setRowCount(0);
    // m_configs keeps the same order as the rows, so a row index is also an index into m_configs.
    m_configs.clear();
    selectChannelConfigs(m_configs, QString()); // a failed query lists nothing
    for (const ChannelConfigRecord &c : qAsConst(m_configs)) {
        const int row = tableWidget_List->rowCount();
        tableWidget_List->insertRow(row);
        tableWidget_List->setItem(row, 0, new QTableWidgetItem(c.name));
        tableWidget_List->setItem(row, 1, new QTableWidgetItem(c.createTime));
    }
    tableWidget_List->resizeColumnsToContents();
    tableWidget_List->horizontalHeader()->setStretchLastSection(true);
}

void ChannelConfigOpen::keyPressEvent(QKeyEvent *event)
{
    // Enter with a current row picks it like a double-click; other keys, and Enter with no row,
    // get QDialog's handling.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && tableWidget_List->currentRow() >= 0) {
        pt_TableWidget_clicked(tableWidget_List->currentRow(), 0);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ChannelConfigOpen::pt_TableWidget_clicked(int row, int column)
{
    Q_UNUSED(column)
    if (row < 0 || row >= m_configs.size())
        return;
    selectedName = m_configs.at(row).name;
    accept();
}
