#pragma once

#include "store/records.h"

#include <QDialog>
#include <QList>
#include <QString>

struct ModelDescription;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

// Asks for the basic data of a new channel configuration (name, model,
// channel count, cold-junction compensation), checks them and hands them to
// the channel-table editor, which builds the rows and stores the
// configuration. Accepted once the editor stored it; its name is then in newName.
class ChannelConfigNew : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigNew(QWidget *parent = nullptr);
    ~ChannelConfigNew() override;

    QString newName;

public slots:
    void pt_Next_clicked();
    void pt_Cancel_clicked();
    // The compensation at `index` of the driver's list was chosen.
    void cb_Way_clicked(int index);
    void cb_Mode_clicked(QString text);

private:
    void setupUi();
    void retranslateUi();
    void fillModelChoices();
    bool checkNewConfiguration(const ChannelConfigRecord &record);

    QString hintTitle;
    QString warningTitle;
    // The description of the chosen model (the factory's). Null when the
    // factory knows no driver for the model.
    const ModelDescription *model = nullptr;

    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *groupBox_Set = nullptr;
    QLabel *label_Name = nullptr;
    QLineEdit *lineEdit_Name = nullptr;
    QLabel *label_Mode = nullptr;
    QComboBox *comboBox_Mode = nullptr;
    QLabel *label_Number = nullptr;
    QLineEdit *lineEdit_Number = nullptr;
    QGroupBox *groupBox_Compensation = nullptr;
    QLabel *label_Way = nullptr;
    QComboBox *comboBox_Way = nullptr;
    QLabel *label_Temp = nullptr;
    QLineEdit *lineEdit_Temp = nullptr;
    QLabel *label_Temp1 = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QPushButton *pushButton_Next = nullptr;
};

// Lists every stored channel configuration; a double-click on a row, or Enter
// on the current row, picks it.
class ChannelConfigOpen : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigOpen(QWidget *parent = nullptr);

    QString selectedName;

public slots:
    void pt_TableWidget_clicked(int row, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupUi();
    void fillConfigurationList();

    QList<ChannelConfigRecord> m_configs; // the listed configurations, in table order
    QVBoxLayout *verticalLayout = nullptr;
    QTableWidget *tableWidget_List = nullptr;
};
