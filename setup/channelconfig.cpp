/*
 * A page that shows one stored channel configuration read-only. showConfiguration clears the
 * table, queries the configuration by name and fills one row per channel from the record's
 * per-channel lists. The open and new buttons run their dialogs and, on acceptance, show the
 * chosen or created name. Delete is refused while any acquisition device names the configuration
 * and asks before deleting; export reads the record from the store again and writes it to a chosen
 * .ini file.
 */
#include "channelconfig.h"

#include "channelconfignew.h"
#include "exchangefile.h"

#include "widgets/messages.h"
#include "store/devicestore.h"
#include "store/utilities.h"
#include "widgets/form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Entry i of a per-channel list; a list shorter than the channel count (an
// outside edit of the database) shows an empty cell.
template <typename List>
QString entry(const List &list, int i)
{
    // An index past the list's end gives an empty cell rather than an out-of-range access.
    if (i >= list.size())
        return QString();
    // A bool list shows the words true or false; any other list's entry is returned as its
    // QString.
    if constexpr (std::is_same_v<List, QList<bool>>)
        return list.at(i) ? QStringLiteral("true") : QStringLiteral("false");
    else
        return list.at(i);
}
} // namespace

ChannelConfig::ChannelConfig(QWidget *parent)
    : QWidget(parent)
{
    // setupUi must run first, because setupTableHeader uses the table it creates.
    setupUi();
    hintTitle = tr("提示");
    warningTitle = tr("警告");
    setupTableHeader();
}

void ChannelConfig::setupUi()
{
    setObjectName(QStringLiteral("ChannelConfig"));
    // The style sheet's font is inherited by every child widget of the page.
    resize(968, 624);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    groupBox = Form::make<QGroupBox>(this, "groupBox");
    auto *groupLayout = Form::make<QVBoxLayout>(groupBox, "verticalLayout_2");

    // These layouts have no parent yet; adding them to groupLayout gives it ownership.
    auto *top = new QHBoxLayout();
    top->setObjectName(QStringLiteral("horizontalLayout"));
    label_Name = Form::make<QLabel>(groupBox, "label_Name");
    lineEdit_Name = Form::make<QLineEdit>(groupBox, "lineEdit_Name");
    // The name, count and model fields only display the shown configuration and cannot be edited.
    lineEdit_Name->setEnabled(false);
    lineEdit_Name->setMinimumWidth(90);
    label_Number = Form::make<QLabel>(groupBox, "label_Number");
    lineEdit_Number = Form::make<QLineEdit>(groupBox, "lineEdit_Number");
    lineEdit_Number->setEnabled(false);
    lineEdit_Number->setMinimumWidth(40);
    lineEdit_Number->setMaximumWidth(60);
    label_Mode = Form::make<QLabel>(groupBox, "label_Mode");
    lineEdit_Mode = Form::make<QLineEdit>(groupBox, "lineEdit_Mode");
    lineEdit_Mode->setEnabled(false);
    pushButton_Export = Form::make<QPushButton>(groupBox, "pushButton_Export");
    top->addWidget(label_Name);
    top->addWidget(lineEdit_Name);
    top->addWidget(label_Number);
    top->addWidget(lineEdit_Number);
    top->addWidget(label_Mode);
    top->addWidget(lineEdit_Mode);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    top->addWidget(pushButton_Export);
    groupLayout->addLayout(top);

    tableWidget_List = Form::make<QTableWidget>(groupBox, "tableWidget_List");
    groupLayout->addWidget(tableWidget_List);

    auto *bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Open = Form::make<QPushButton>(groupBox, "pushButton_Open");
    pushButton_New = Form::make<QPushButton>(groupBox, "pushButton_New");
    pushButton_Delete = Form::make<QPushButton>(groupBox, "pushButton_Delete");
    bottom->addWidget(pushButton_Open);
    bottom->addWidget(pushButton_New);
    bottom->addWidget(pushButton_Delete);
    groupLayout->addLayout(bottom);
    verticalLayout->addWidget(groupBox);

    // retranslateUi needs every label and button created above.
    retranslateUi();

    connect(pushButton_Open, &QPushButton::clicked, this, &ChannelConfig::pt_Open_clicked);
    connect(pushButton_New, &QPushButton::clicked, this, &ChannelConfig::pt_New_clicked);
    connect(pushButton_Export, &QPushButton::clicked, this, &ChannelConfig::pt_Export_clicked);
    connect(pushButton_Delete, &QPushButton::clicked, this, &ChannelConfig::pt_Delete_clicked);
}

void ChannelConfig::retranslateUi()
{
    setWindowTitle(QStringLiteral("ChannelConfig"));
    groupBox->setTitle(tr("通道配置"));
    label_Name->setText(tr("名称："));
    label_Number->setText(tr("通道个数："));
    label_Mode->setText(tr("采集设备型号："));
    pushButton_Export->setText(tr("导出"));
    pushButton_Open->setText(tr("打开文件"));
    pushButton_New->setText(tr("新建文件"));
    pushButton_Delete->setText(tr("删除文件"));
}

void ChannelConfig::setupTableHeader()
{
    // There are 19 headers, in the same order as the cells list in showConfiguration; column 6
    // holds gain and offset joined. Changing one list without the other shifts every later column.
    const QStringList headers = {
        tr("序号"), tr("通道编号"), tr("通道标签"), tr("通道类型"), tr("通道功能"), tr("接线线制"),
        QStringLiteral("Mx+B"), tr("单位"), QStringLiteral("A/B0"), QStringLiteral("B/B1"), QStringLiteral("C/B2"),
        QStringLiteral("D/B3"), QStringLiteral("R0/C4"), QStringLiteral("A4/C5"), QStringLiteral("B4/C6"),
        tr("下限警告启用"), tr("下限警告"), tr("上限警告启用"), tr("上限警告")};
    tableWidget_List->setColumnCount(headers.size());
    tableWidget_List->setHorizontalHeaderLabels(headers);
    tableWidget_List->verticalHeader()->setHidden(true);
    // The table is read-only here, and a click selects a whole channel row.
    tableWidget_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_List->resizeColumnsToContents();
}

void ChannelConfig::setSettings(SettingsRecord *settingsRecord) { settings = settingsRecord; }

void ChannelConfig::showConfiguration(QString name)
{
    // The table is emptied first, so an unknown name leaves an empty table while the name, count
    // and model fields keep their earlier text.
    tableWidget_List->setRowCount(0);
    QList<ChannelConfigRecord> configs;
    selectChannelConfigs(configs, name); // a failed query counts as no row
    if (configs.isEmpty())
        return;
    // When several records share the name, the last one is shown.
    const ChannelConfigRecord &c = configs.last();
    lineEdit_Name->setText(c.name);
    lineEdit_Number->setText(QString::number(c.channelCount));
    lineEdit_Mode->setText(c.mode);
    // The row count comes from channelCount, not from the list sizes. For example, with a count of
    // 4 and a label list of 2, rows 3 and 4 show empty labels.
    for (int i = 0; i < c.channelCount; ++i) {
        const QStringList cells = {
            QString::number(i + 1),
            entry(c.channelNo, i),
            entry(c.label, i),
            toDisplay(entry(c.type, i)),
            toDisplay(entry(c.function, i)),
            toDisplay(entry(c.wiring, i)),
            entry(c.gainM, i) + QLatin1Char('_') + entry(c.offsetB, i),
            entry(c.unit, i),
            entry(c.a_c0, i),
            entry(c.b_c1, i),
            entry(c.c_c2, i),
            entry(c.d_c3, i),
            entry(c.r0_c4, i),
            entry(c.a4_c5, i),
            entry(c.b4_c6, i),
            entry(c.lowerAlarmOn, i),
            entry(c.lowerAlarm, i),
            entry(c.upperAlarmOn, i),
            entry(c.upperAlarm, i),
        };
        // The table was emptied above, so inserting at i appends the row.
        tableWidget_List->insertRow(i);
        for (int column = 0; column < cells.size(); ++column)
            tableWidget_List->setItem(i, column, new QTableWidgetItem(cells.at(column)));
        // The cell joins gain and offset of y = M·x + B; its tool tip names them.
        tableWidget_List->item(i, 6)->setToolTip(
            QStringLiteral("M=%1, B=%2").arg(entry(c.gainM, i), entry(c.offsetB, i)));
    }
    tableWidget_List->resizeColumnsToContents();
}

void ChannelConfig::pt_Open_clicked()
{
    ChannelConfigOpen dialog;
    if (dialog.exec() == QDialog::Accepted)
        showConfiguration(dialog.selectedName);
}

void ChannelConfig::pt_New_clicked()
{
    ChannelConfigNew dialog;
    if (dialog.exec() == QDialog::Accepted)
        showConfiguration(dialog.newName);
}

void ChannelConfig::pt_Delete_clicked()
{
    // The name is taken from the name field, which shows the configuration last displayed.
    const QString name = lineEdit_Name->text();
    if (name.isEmpty()) {
        Messages::inform(this, warningTitle, tr("请先选择需要删除的文件!"));
        return;
    }
    // A device that names the configuration would be left pointing at nothing.
    QList<DeviceRecord> devices;
    // A failed device query stops the delete rather than risk removing a configuration that is
    // still in use.
    if (!selectAcquisitionDevices(devices, QString())) {
        Messages::inform(this, warningTitle, tr("数据库连接失败!"));
        return;
    }
    QStringList users;
    // Each device naming this configuration is listed by number, model and serial number.
    for (const DeviceRecord &d : qAsConst(devices))
        if (d.channelConfig == name)
            users << tr("编号%1：%2 %3").arg(d.number).arg(d.model, d.serialNumber);
    if (!users.isEmpty()) {
        Messages::inform(this, warningTitle,
                         tr("以下采集设备正在使用该配置文件，不能删除：") + QLatin1Char('\n') + users.join(QLatin1Char('\n')));
        return;
    }
    if (!Messages::askYesNo(this, hintTitle, tr("是否删除") + name + QStringLiteral("?")))
        return;
    // The table is cleared only when the delete succeeded.
    if (deleteChannelConfig(name))
        tableWidget_List->setRowCount(0);
    else
        Messages::inform(this, warningTitle, tr("删除文件失败!"));
}

void ChannelConfig::pt_Export_clicked()
{
    const QString name = lineEdit_Name->text();
    // A shown configuration is required; an empty table also blocks the export.
    if (name.isEmpty() || tableWidget_List->rowCount() == 0) {
        Messages::inform(this, warningTitle, tr("请先选择需要导出的文件!"));
        return;
    }
    QList<ChannelConfigRecord> configs;
    // The record is read from the store again rather than from the table cells.
    if (!selectChannelConfigs(configs, name) || configs.isEmpty()) {
        Messages::inform(this, warningTitle, tr("导出文件失败：读取配置文件%1失败!").arg(name));
        return;
    }
    Messages::FileRequest request;
    request.kind = Messages::FileKind::Save;
    request.caption = tr("保存文件");
    request.filter = QStringLiteral("Config Files (*.ini)");
    const QString path = Messages::chooseFile(this, request);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The last record of the name is written, the same one showConfiguration displays.
    if (!ExchangeFile::write(path, configs.last()))
        Messages::inform(this, warningTitle, tr("导出文件失败：无法写入文件 %1").arg(path));
}
