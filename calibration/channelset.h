#pragma once

#include "instruments/channelrecord.h"
#include "store/records.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// The channel selection before a new calibration: lists every channel of the
// devices taking part, offers the sensor types that can be calibrated and
// occur among them, and lets only channels of the chosen type be ticked
// (thermistors only with the function "R(T)", platinum resistance thermometers
// only with "ITS90").
class ChannelSet : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelSet(QWidget *parent = nullptr);

    // Per device: whether it takes part, its record, and the records of every
    // channel of its configuration. Called once, before the dialog runs.
    void setChannels(QList<bool> takingPart, QList<DeviceRecord> devices, QList<QList<ChannelRecord>> channels);

    // After acceptance: the canonical sensor type and, per device given to
    // setChannels, the ticked channel numbers (empty for a device not taking part).
    QString sensorType() const { return m_sensorType; }
    QList<QStringList> selectedChannels() const { return m_selection; }

public slots:
    void Mode_Changed(QString text);
    void OK_Clicked();
    void pt_All_clicked();
    void pt_Quit_clicked();

private:
    enum Column { Selected, Config, Type, Function, Channel };

    void setupUi();
    void retranslateUi();

    QString m_sensorType;
    QList<int> m_rowCounts;
    QList<bool> m_takingPart;
    QList<QCheckBox *> m_checkBoxes;
    QList<QStringList> m_selection;
    bool m_allTicked = false; // the select-all button reads "取消全选"

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_Mode = nullptr;
    QLabel *label_Mode = nullptr;
    QComboBox *comboBox_Mode = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_All = nullptr;
    QPushButton *pushButton_Quit = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
