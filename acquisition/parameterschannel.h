#pragma once

#include "store/records.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
struct SettingsRecord;

// Second step of the acquisition wizard: one row per channel of every device
// chosen in the first step, in device order and within a device in the
// configuration's channel order, each put into one of the run's projects. OK
// rebuilds the record's projectChannels from the rows and accepts when every
// project has a channel and at most two units.
class ParametersChannel : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersChannel(QWidget *parent = nullptr);

    // Keeps the record (not owned) and lists the channels of its selected devices.
    void setSettings(SettingsRecord *settings);

public slots:
    void pt_OK_clicked();

private:
    void setupUi();
    void retranslateUi();
    QComboBox *projectBox(int row) const;

    // One table row: the device's position in the run and the channel's position
    // in that device's configuration.
    struct Row {
        int device = 0;
        int channel = 0;
    };

    SettingsRecord *m_settings = nullptr;
    QString m_title;
    QList<DeviceRecord> m_devices;
    QList<ChannelConfigRecord> m_configs;
    QList<Row> m_rows;

    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QHBoxLayout *horizontalLayout_OK = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
