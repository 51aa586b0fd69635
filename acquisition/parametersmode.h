#pragma once

#include "acquisitionplan.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
struct SettingsRecord;

// First step of the acquisition wizard: online run or import of record files,
// one to three projects with their names, one to three devices and the
// planned start and end. OK checks the input and, once every check has passed,
// writes the acquisition fields of the settings record and accepts.
class ParametersMode : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersMode(QWidget *parent = nullptr, Acquisition::Edition edition = Acquisition::Edition::Full);

    // Keeps the record (not owned), offers the devices tested since start-up and
    // selects the online mode.
    void setSettings(SettingsRecord *settings);

public slots:
    void cb_Mode_clicked(int index);
    void cb_Device_clicked(int index);
    void cb_Project_clicked(int index);
    void pt_OK_clicked();

private:
    void setupUi();
    void retranslateUi();
    Acquisition::ModeChoice currentChoice() const;

    SettingsRecord *m_settings = nullptr;
    Acquisition::Edition m_edition;
    QString m_title;
    QStringList m_modes; // canonical words, in box order
    QList<DeviceRecord> m_offered;

    QVBoxLayout *verticalLayout = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *label_Mode = nullptr;
    QComboBox *comboBox_Mode = nullptr;
    QLabel *label_Project = nullptr;
    QComboBox *comboBox_Project = nullptr;
    QLabel *label_Device = nullptr;
    QComboBox *comboBox_Device = nullptr;
    QLabel *label_Project1 = nullptr;
    QLabel *label_Name1 = nullptr;
    QLineEdit *lineEdit_Name1 = nullptr;
    QLabel *label_Device1 = nullptr;
    QComboBox *comboBox_Device1 = nullptr;
    QLabel *label_Project2 = nullptr;
    QLabel *label_Name2 = nullptr;
    QLineEdit *lineEdit_Name2 = nullptr;
    QLabel *label_Device2 = nullptr;
    QComboBox *comboBox_Device2 = nullptr;
    QLabel *label_Project3 = nullptr;
    QLabel *label_Name3 = nullptr;
    QLineEdit *lineEdit_Name3 = nullptr;
    QLabel *label_Device3 = nullptr;
    QComboBox *comboBox_Device3 = nullptr;
    QLabel *label_Start = nullptr;
    QDateTimeEdit *dateTimeEdit_Start = nullptr;
    QLabel *label_End = nullptr;
    QDateTimeEdit *dateTimeEdit_End = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
