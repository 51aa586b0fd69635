/*
 * Builds the batch confirmation dialog in code and fills its three-column table (configuration
 * name, batch number, channel) from the chosen channels. setBatches numbers the rows across all
 * devices in order, so a row's batch is its running index divided by the batch size, and the
 * highest batch index plus one becomes the count. OK accepts and cancel rejects, and that is the
 * result the caller's exec sees.
 */
#include "channelbatch.h"

#include "calibrationwidgets.h"

#include "widgets/form.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

ChannelBatch::ChannelBatch(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    // The three headers must match the three columns that setBatches fills for every row.
    tableWidget_List->setColumnCount(3);
    tableWidget_List->setHorizontalHeaderLabels({tr("配置文件"), tr("批次"), tr("通道")});
    CalibrationWidgets::setUpListTable(tableWidget_List);
}

void ChannelBatch::setupUi()
{
    setObjectName(QStringLiteral("ChannelBatchClass"));
    resize(316, 408);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/DataValidation.png")));
    setStyleSheet(CalibrationWidgets::dialogStyleSheet());

    verticalLayout = Form::make<QVBoxLayout>(this, "verticalLayout");
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    tableWidget_List = Form::make<QTableWidget>(this, "tableWidget_List");
    verticalLayout->addWidget(tableWidget_List);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(15);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Quit = Form::make<QPushButton>(this, "pushButton_Quit");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    horizontalLayout->addWidget(pushButton_Quit);
    horizontalLayout->addWidget(pushButton_OK);
    pushButton_OK->setDefault(true); // Enter accepts the form, after its checks
    verticalLayout->addLayout(horizontalLayout);

    retranslateUi();
    connect(pushButton_Quit, &QPushButton::clicked, this, &ChannelBatch::pt_Quit_clicked);
    connect(pushButton_OK, &QPushButton::clicked, this, &ChannelBatch::OK_Clicked);
}

void ChannelBatch::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("ChannelBatchClass", "批次确认"));
    pushButton_Quit->setText(QCoreApplication::translate("ChannelBatchClass", "取消"));
    pushButton_OK->setText(QCoreApplication::translate("ChannelBatchClass", "下一步"));
}

void ChannelBatch::setBatches(int size, QStringList names, QList<QStringList> selection)
{
    // A size below 1 is raised to 1, so the division below never divides by zero.
    size = std::max(size, 1);
    m_batchCount = 0;
    int row = 0;
    for (int i = 0; i < selection.size(); ++i) {
        for (const QString &channel : selection.at(i)) {
            // Rows run on across devices: with size 3 and two devices of 2 and 5 chosen channels,
            // rows 0 to 6 fall into batches 0, 0, 0, 1, 1, 1, 2.
            const int batch = row / size;
            m_batchCount = batch;
            tableWidget_List->insertRow(row);
            // names.value(i) gives an empty name when fewer names than devices are passed.
            tableWidget_List->setItem(row, 0, new QTableWidgetItem(names.value(i)));
            tableWidget_List->setItem(row, 1, new QTableWidgetItem(QString::number(batch + 1)));
            tableWidget_List->setItem(row, 2, new QTableWidgetItem(channel));
            ++row;
        }
    }
    // The last batch index seen plus one: 2 becomes 3 in the example above; with no channels at
    // all the count is still 1.
    m_batchCount += 1;
    tableWidget_List->resizeColumnsToContents();
}

void ChannelBatch::OK_Clicked()
{
    accept();
}

void ChannelBatch::pt_Quit_clicked()
{
    reject();
}
