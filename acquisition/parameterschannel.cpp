/*
 * Lists every channel of the run's selected devices as table rows, each with a project combo box,
 * and turns the choices into the record's project channels. setSettings copies the devices and
 * channel configurations from the record and fills the table and m_rows in the same order, so a
 * table row and an m_rows entry share one index. pt_OK_clicked reads each row's combo box through
 * projectBox and looks the channel up through m_rows. It writes the record's projectChannels
 * before checking the projects, so the record keeps the rebuilt list even when a check fails.
 */
#include "parameterschannel.h"

#include "acquisitionrecords.h"

#include "widgets/messages.h"
#include "store/settingsrecord.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Projects whose channels carry more units than this cannot be drawn on two value axes.
constexpr int MaxUnitsPerProject = 2;
} // namespace

ParametersChannel::ParametersChannel(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    // The title of every warning shown by pt_OK_clicked.
    m_title = tr("警告");
}

void ParametersChannel::setupUi()
{
    setObjectName(QStringLiteral("ParametersChannel"));
    resize(493, 496);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Parameters.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    tableWidget_List = new QTableWidget(this);
    tableWidget_List->setObjectName(QStringLiteral("tableWidget_List"));
    tableWidget_List->setColumnCount(3);
    tableWidget_List->verticalHeader()->setVisible(false);
    tableWidget_List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_List->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidget_List->horizontalHeader()->setStretchLastSection(true);
    verticalLayout->addWidget(tableWidget_List);

    horizontalLayout_OK = new QHBoxLayout();
    horizontalLayout_OK->setObjectName(QStringLiteral("horizontalLayout_OK"));
    horizontalLayout_OK->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_OK = new QPushButton(this);
    pushButton_OK->setObjectName(QStringLiteral("pushButton_OK"));
    pushButton_OK->setMinimumWidth(120);
    horizontalLayout_OK->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    verticalLayout->addLayout(horizontalLayout_OK);

    retranslateUi();
    connect(pushButton_OK, &QPushButton::clicked, this, &ParametersChannel::pt_OK_clicked);
}

void ParametersChannel::retranslateUi()
{
    setWindowTitle(tr("通道配置"));
    tableWidget_List->setHorizontalHeaderLabels({tr("设备"), tr("通道"), tr("项目")});
    pushButton_OK->setText(tr("下一步"));
}

void ParametersChannel::setSettings(SettingsRecord *settings)
{
    m_settings = settings;
    m_devices = settings->selectedDevices;
    m_configs = settings->selectedConfigs;
    m_rows.clear();
    tableWidget_List->setRowCount(0);

    // Devices and configurations are paired by position, and only as far as the shorter list goes:
    // with three devices and two configurations, the third device gets no rows.
    const int devices = qMin(m_devices.size(), m_configs.size());
    for (int d = 0; d < devices; ++d) {
        const ChannelConfigRecord &config = m_configs.at(d);
        for (int k = 0; k < Acquisition::listedChannels(config); ++k) {
            const int row = tableWidget_List->rowCount();
            tableWidget_List->insertRow(row);
            // pt_OK_clicked finds a row's device and channel only through this entry, so it must
            // be appended in step with insertRow.
            m_rows.append(Row{d, k});
            tableWidget_List->setItem(row, 0, new QTableWidgetItem(Acquisition::deviceEntry(m_devices.at(d))));
            tableWidget_List->setItem(row, 1, new QTableWidgetItem(config.channelNo.value(k)));
            auto *cell = new QWidget(tableWidget_List);
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *box = new QComboBox(cell);
            // Every box lists all project names in the record's order, so a box's current index is
            // the project number j that pt_OK_clicked checks; index 0 puts every channel in the
            // first project until changed.
            box->addItems(settings->projectNames);
            box->setCurrentIndex(0);
            layout->addWidget(box);
            tableWidget_List->setCellWidget(row, 2, cell);
        }
    }
    tableWidget_List->resizeColumnsToContents();
    tableWidget_List->resizeRowsToContents(); // room for the project boxes
}

QComboBox *ParametersChannel::projectBox(int row) const
{
    // The box sits inside a container widget that holds its layout, so it is found as a child of
    // the cell, not as the cell widget itself.
    QWidget *cell = tableWidget_List->cellWidget(row, 2);
    return cell ? cell->findChild<QComboBox *>() : nullptr;
}

void ParametersChannel::pt_OK_clicked()
{
    if (!m_settings)
        return;
    QList<ProjectChannel> &channels = m_settings->projectChannels;
    // Rebuilt from scratch on each press, so channels from an earlier press never pile up.
    channels.clear();
    for (int r = 0; r < m_rows.size(); ++r) {
        const QComboBox *box = projectBox(r);
        // A row without a box counts as choosing the first project.
        const int project = box ? box->currentIndex() : 0;
        channels.append(Acquisition::projectChannel(m_configs.at(m_rows.at(r).device), m_rows.at(r).channel,
                                                    m_rows.at(r).device, project));
    }

    // Example: a project with channels in V, V and mA has two units and passes; adding a channel
    // in °C makes three units and the press stops at that project's message, numbered from 1.
    for (int j = 0; j < m_settings->projectNames.size(); ++j) {
        const QList<ProjectChannel> own = Acquisition::channelsOfProject(channels, j);
        if (own.isEmpty()) {
            Messages::inform(this, m_title, tr("项目%1:未选择通道！").arg(j + 1));
            return;
        }
        QStringList units;
        for (const ProjectChannel &c : own)
            if (!units.contains(c.unit))
                units << c.unit;
        if (units.size() > MaxUnitsPerProject) {
            Messages::inform(this, m_title, tr("项目%1:通道单位最多为两类！").arg(j + 1));
            return;
        }
    }
    // With no projects the loop checks nothing, and with no rows nothing is accepted, so the
    // dialog stays open without a message.
    if (!channels.isEmpty())
        accept();
}
