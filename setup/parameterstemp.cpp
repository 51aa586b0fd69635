/*
 * Builds a fixed-size dialog with a two-column, read-only table of channel labels and values above
 * a right-aligned button, and fills it from a configuration and the texts a device test returned.
 * setupUi creates the widgets and only then calls retranslateUi, which needs the table and the
 * button to exist. setChannelData then adds the rows.
 */
#include "parameterstemp.h"
#include "store/decimaltext.h"
#include "widgets/form.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

ParametersTemp::ParametersTemp(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
}

void ParametersTemp::setupUi()
{
    setObjectName(QStringLiteral("ParametersTemp"));
    setFixedSize(320, 400);
    setStyleSheet(QStringLiteral("font: 16pt '宋体';"));

    m_layout = Form::make<QVBoxLayout>(this, "verticalLayout");

    m_table = Form::make<QTableWidget>(this, "tableWidget");
    m_table->setColumnCount(2);
    m_table->verticalHeader()->setVisible(false);
    // Cells are only shown and never edited, and a click picks the whole row.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_layout->addWidget(m_table);

    m_buttonLayout = new QHBoxLayout();
    m_buttonLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_buttonLayout->setSpacing(5);
    m_buttonLayout->setContentsMargins(4, 4, 4, 4);
    // The expanding spacer pushes the button to the right edge.
    m_buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_okButton = Form::make<QPushButton>(this, "pushButton_OK");
    m_buttonLayout->addWidget(m_okButton);
    m_layout->addLayout(m_buttonLayout);

    connect(m_okButton, &QPushButton::clicked, this, &ParametersTemp::pt_Cancel_clicked);
    retranslateUi();
}

void ParametersTemp::retranslateUi()
{
    setWindowTitle(tr("通道确认"));
    m_table->setHorizontalHeaderLabels({tr("名称"), tr("数据")});
    m_okButton->setText(tr("确定"));
}

void ParametersTemp::pt_OK_clicked()
{
    accept();
}

void ParametersTemp::pt_Cancel_clicked()
{
    close();
}

void ParametersTemp::setChannelData(int decimals, const ChannelConfigRecord &config, const QStringList &values)
{
    // Only channels that have both a configuration entry and a value get a row: 8 channels with 6
    // texts give 6 rows.
    const int rows = qMin(config.channelCount, values.size());
    for (int i = 0; i < rows; ++i) {
        m_table->insertRow(i);
        auto *label = new QTableWidgetItem(config.label.value(i));
        auto *data = new QTableWidgetItem;
        double value = 0;
        if (DecimalText::parse(values.at(i), &value)) {
            // Example: "12.3456" with 2 decimals and the unit "V" shows as "12.35V".
            data->setText(QString::number(value, 'f', decimals) + config.unit.value(i));
            if (config.lowerAlarmOn.value(i) && value < config.lowerAlarm.value(i).toDouble())
                data->setForeground(QColor(0, 0, 255));
            // The upper check runs second, so where the limits overlap, a value that is both below
            // the lower and above the upper limit shows red.
            if (config.upperAlarmOn.value(i) && value > config.upperAlarm.value(i).toDouble())
                data->setForeground(QColor(255, 0, 0));
        } else {
            // Not a measurement: the instrument's own text, marked like a value out of limits.
            data->setText(values.at(i).trimmed());
            data->setForeground(QColor(255, 0, 0));
        }
        data->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(i, 0, label);
        m_table->setItem(i, 1, data);
    }
    // Widens the label column to the longest label, while the data column stretches as the last
    // section.
    m_table->resizeColumnsToContents();
}
