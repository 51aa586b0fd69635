#pragma once

#include <QDialog>
#include <QStringList>

class Collection;
struct ModelDescription;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// Batch channel editor: one set of channel settings for every row checked in
// the channel-table editor. It offers the driver's lists, enables the
// coefficient inputs that apply to the chosen function and, when accepted,
// returns 17 values in a fixed order (type, function, wiring as display
// texts, M, B, unit, the seven coefficients, lower alarm on, lower limit,
// upper alarm on, upper limit). It reads and writes no table itself.
class ChannelConfigBatch : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigBatch(QWidget *parent = nullptr);

    // Fills the boxes from the model (borrowed; must outlive the dialog) and
    // sets the validators and default texts; the driver's model for a driver.
    void setModel(const ModelDescription *model);
    void setCollection(Collection *collection);

    // The 17 values; empty unless the dialog was accepted.
    QStringList values;

public slots:
    void pt_OK_clicked();
    void pt_Cancel_clicked();
    void cb_Type_clicked(QString text);
    void cb_Range_clicked(QString text);

private:
    void setupUi();
    void retranslateUi();
    QHBoxLayout *pair(QLabel *label, QWidget *input, const char *layoutName);

    const ModelDescription *model = nullptr;

    QGridLayout *gridLayout = nullptr;
    QLabel *label_Type = nullptr;
    QComboBox *comboBox_Type = nullptr;
    QLabel *label_Range = nullptr;
    QComboBox *comboBox_Range = nullptr;
    QLabel *label_Wire = nullptr;
    QComboBox *comboBox_Wire = nullptr;
    QLabel *label_MX_B_M = nullptr;
    QLineEdit *lineEdit_MX_B_M = nullptr;
    QLabel *label_MX_B_B = nullptr;
    QLineEdit *lineEdit_MX_B_B = nullptr;
    QLabel *label_Unit = nullptr;
    QComboBox *comboBox_Unit = nullptr;
    QCheckBox *checkBox_LowState = nullptr;
    QCheckBox *checkBox_HightState = nullptr;
    QLabel *label_R0_C0 = nullptr;
    QLineEdit *lineEdit_A_C0 = nullptr;
    QLabel *label_A_C1 = nullptr;
    QLineEdit *lineEdit_B_C1 = nullptr;
    QLabel *label_B_C2 = nullptr;
    QLineEdit *lineEdit_C_C2 = nullptr;
    QLabel *label_C_C3 = nullptr;
    QLineEdit *lineEdit_D_C3 = nullptr;
    QLabel *label_D_C4 = nullptr;
    QLineEdit *lineEdit_R0_C4 = nullptr;
    QLabel *label_A4_C5 = nullptr;
    QLineEdit *lineEdit_A4_C5 = nullptr;
    QLabel *label_B4_C6 = nullptr;
    QLineEdit *lineEdit_B4_C6 = nullptr;
    QLabel *label_Low = nullptr;
    QLineEdit *lineEdit_Low = nullptr;
    QLabel *label_Hight = nullptr;
    QLineEdit *lineEdit_Hight = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QPushButton *pushButton_OK = nullptr;
};
