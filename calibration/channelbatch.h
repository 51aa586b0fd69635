#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The batch plan: shows the operator which chosen channel falls into which
// batch before a calibration starts, and counts the batches. Channels are
// numbered across the devices, so one batch may hold channels of several
// devices. It only shows and counts; the run forms its batches itself.
class ChannelBatch : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelBatch(QWidget *parent = nullptr);

    // size: channels per batch (at least 1); names: the channel-configuration
    // name of each device; selection: the chosen channel numbers per device.
    void setBatches(int size, QStringList names, QList<QStringList> selection);
    int batchCount() const { return m_batchCount; }

public slots:
    void OK_Clicked();
    void pt_Quit_clicked();

private:
    void setupUi();
    void retranslateUi();

    int m_batchCount = 0;

    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_Quit = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
