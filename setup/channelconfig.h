#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
struct SettingsRecord;

// The channel-configuration page: shows one stored channel configuration
// read-only, opens a stored one, creates a new one (through ChannelConfigNew
// and the channel-table editor), deletes the one shown and exports its
// coefficients to an exchange file.
class ChannelConfig : public QWidget
{
    Q_OBJECT

public:
    explicit ChannelConfig(QWidget *parent = nullptr);

    void setSettings(SettingsRecord *settings);
    // Shows the stored configuration of that name; nothing changes when there is none.
    void showConfiguration(QString name);

public slots:
    void pt_Open_clicked();
    void pt_New_clicked();
    void pt_Export_clicked();
    void pt_Delete_clicked();

private:
    void setupUi();
    void retranslateUi();
    void setupTableHeader();

    QString hintTitle;
    QString warningTitle;
    SettingsRecord *settings = nullptr;

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBox = nullptr;
    QLabel *label_Name = nullptr;
    QLineEdit *lineEdit_Name = nullptr;
    QLabel *label_Number = nullptr;
    QLineEdit *lineEdit_Number = nullptr;
    QLabel *label_Mode = nullptr;
    QLineEdit *lineEdit_Mode = nullptr;
    QPushButton *pushButton_Export = nullptr;
    QTableWidget *tableWidget_List = nullptr;
    QPushButton *pushButton_Open = nullptr;
    QPushButton *pushButton_New = nullptr;
    QPushButton *pushButton_Delete = nullptr;
};
