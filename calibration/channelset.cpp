/*
 * Lets the operator pick which channels to calibrate for one sensor type. setChannels builds one
 * table row per channel of each device marked as taking part, records each device's row count
 * (zero for the others), and offers only the calibratable types found among the rows. Choosing a
 * type unticks every row and enables only the matching ones. OK walks the rows device by device
 * using those counts and stores one channel list per device before accepting.
 */
#include "channelset.h"

#include "calibrationwidgets.h"

#include "store/utilities.h"
#include "store/vocabulary.h"
#include "widgets/checkboxcells.h"
#include "widgets/form.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The sensor types a calibration has a fit for, in the order they are offered.
QStringList calibratableTypes()
{
    // This order decides which type is listed first, and so which type Mode_Changed applies first.
    return {Word::platinum(), Word::thermistor(), Word::thermocouple()};
}

} // namespace

ChannelSet::ChannelSet(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    // The column constants Selected, Config, Type, Function and Channel index these headers in
    // this order.
    tableWidget_List->setColumnCount(5);
    tableWidget_List->setHorizontalHeaderLabels({tr("选中"), tr("配置文件"), tr("类型"), tr("功能"), tr("通道")});
    CalibrationWidgets::setUpListTable(tableWidget_List);
}

void ChannelSet::setupUi()
{
    setObjectName(QStringLiteral("ChannelSetClass"));
    resize(513, 540);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/DataValidation.png")));
    setStyleSheet(CalibrationWidgets::dialogStyleSheet());

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    horizontalLayout_Mode = new QHBoxLayout();
    horizontalLayout_Mode->setObjectName(QStringLiteral("horizontalLayout_Mode"));
    horizontalLayout_Mode->setSpacing(15);
    label_Mode = Form::make<QLabel>(this, "label_Mode");
    comboBox_Mode = Form::make<QComboBox>(this, "comboBox_Mode");
    horizontalLayout_Mode->addWidget(label_Mode);
    horizontalLayout_Mode->addWidget(comboBox_Mode);
    horizontalLayout_Mode->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout_Mode);

    tableWidget_List = Form::make<QTableWidget>(this, "tableWidget_List");
    verticalLayout->addWidget(tableWidget_List);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(15);
    pushButton_All = Form::make<QPushButton>(this, "pushButton_All");
    pushButton_Quit = Form::make<QPushButton>(this, "pushButton_Quit");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    horizontalLayout->addWidget(pushButton_All);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(pushButton_Quit);
    horizontalLayout->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    verticalLayout->addLayout(horizontalLayout);

    retranslateUi();
    connect(comboBox_Mode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { Mode_Changed(comboBox_Mode->itemText(index)); });
    connect(pushButton_OK, &QPushButton::clicked, this, &ChannelSet::OK_Clicked);
    connect(pushButton_Quit, &QPushButton::clicked, this, &ChannelSet::pt_Quit_clicked);
    connect(pushButton_All, &QPushButton::clicked, this, &ChannelSet::pt_All_clicked);
}

void ChannelSet::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("ChannelSetClass", "通道设置"));
    label_Mode->setText(QCoreApplication::translate("ChannelSetClass", "通道类型："));
    pushButton_All->setText(QCoreApplication::translate("ChannelSetClass", "全选"));
    pushButton_Quit->setText(QCoreApplication::translate("ChannelSetClass", "取消"));
    pushButton_OK->setText(QCoreApplication::translate("ChannelSetClass", "下一步"));
}

void ChannelSet::setChannels(QList<bool> takingPart, QList<DeviceRecord> devices, QList<QList<ChannelRecord>> channels)
{
    m_takingPart = takingPart;
    QStringList types;
    for (int i = 0; i < takingPart.size(); ++i) {
        // A zero count keeps m_rowCounts aligned with takingPart, so OK_Clicked yields one list
        // per device.
        if (!takingPart.at(i)) {
            m_rowCounts << 0;
            continue;
        }
        // value() gives an empty list when channels is shorter, so such a device gets a count of
        // zero even though it is taking part.
        const QList<ChannelRecord> records = channels.value(i);
        m_rowCounts << records.size();
        for (const ChannelRecord &record : records) {
            const int row = tableWidget_List->rowCount();
            tableWidget_List->insertRow(row);
            // Check boxes are appended in row order, so index n of m_checkBoxes belongs to table
            // row n.
            QWidget *cell = CheckBoxCells::createCheckBoxCell();
            tableWidget_List->setCellWidget(row, Selected, cell);
            m_checkBoxes << CheckBoxCells::checkBoxOf(cell);
            tableWidget_List->setItem(row, Config, new QTableWidgetItem(devices.value(i).channelConfig));
            tableWidget_List->setItem(row, Type, new QTableWidgetItem(toDisplay(record.type)));
            tableWidget_List->setItem(row, Function, new QTableWidgetItem(toDisplay(record.function)));
            tableWidget_List->setItem(row, Channel, new QTableWidgetItem(record.channelNo));
            types << record.type;
        }
    }
    tableWidget_List->resizeColumnsToContents();

    QStringList offered;
    for (const QString &type : calibratableTypes())
        if (types.contains(type))
            offered << type;
    // The empty word matches no row's type, so Mode_Changed then disables every check box.
    if (offered.isEmpty())
        offered << Word::empty();
    // Adding the first item selects it, which runs Mode_Changed at once to enable only the
    // matching rows.
    comboBox_Mode->addItems(toDisplayList(offered));
}

void ChannelSet::Mode_Changed(QString text)
{
    const QString type = toCanonical(text);
    for (int row = 0; row < m_checkBoxes.size(); ++row) {
        QCheckBox *box = m_checkBoxes.at(row);
        // Every type change clears all ticks, including those on rows that stay selectable.
        box->setChecked(false);
        const QString rowType = toCanonical(tableWidget_List->item(row, Type)->text());
        const QString function = tableWidget_List->item(row, Function)->text();
        bool selectable = rowType == type;
        // A thermistor row is selectable only with function "R(T)" and a platinum row only with
        // "ITS90"; thermocouple rows match on type alone.
        if (selectable && type == Word::thermistor())
            selectable = function == QLatin1String("R(T)");
        else if (selectable && type == Word::platinum())
            selectable = function == QLatin1String("ITS90");
        box->setEnabled(selectable);
    }
}

void ChannelSet::pt_All_clicked()
{
    // The button reads "全选" or "取消全选"; a type change leaves it as it is.
    m_allTicked = !m_allTicked;
    pushButton_All->setText(m_allTicked ? tr("取消全选") : tr("全选"));
    for (QCheckBox *box : qAsConst(m_checkBoxes))
        box->setChecked(m_allTicked && box->isEnabled());
}

void ChannelSet::OK_Clicked()
{
    // The type is taken even when it is the empty word; with nothing ticked, the check below stops
    // the dialog anyway.
    m_sensorType = toCanonical(comboBox_Mode->currentText());
    QList<QStringList> selection;
    int row = 0;
    bool anyTicked = false;
    // row runs on across devices. With counts [2, 0, 3], rows 0–1 belong to device 0, device 1
    // gets an empty list, and rows 2–4 belong to device 2.
    for (const int count : qAsConst(m_rowCounts)) {
        QStringList chosen;
        for (int r = 0; r < count; ++r, ++row) {
            if (m_checkBoxes.at(row)->isChecked()) {
                chosen << toCanonical(tableWidget_List->item(row, Channel)->text());
                anyTicked = true;
            }
        }
        selection << chosen;
    }
    // With nothing ticked, m_selection is left unchanged and the dialog stays open.
    if (!anyTicked) {
        Messages::inform(this, tr("提示"), tr("请先选择需要校准的通道！"));
        return;
    }
    m_selection = selection;
    accept();
}

void ChannelSet::pt_Quit_clicked()
{
    reject();
}
