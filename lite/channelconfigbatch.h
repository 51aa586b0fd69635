#pragma once

#include <QDialog>
#include <QStringList>

class Collection;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Lite {

// The lite edition's batch dialog: one type, function, wiring and unit for
// every row checked in the lite channel editor. When accepted, `values` holds
// the four texts as shown (type, function, wiring as display words; the unit).
class ChannelConfigBatch : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigBatch(QWidget *parent = nullptr);

    // Fills the boxes from the driver (borrowed): the types of channel 101,
    // the functions and wirings of the type shown, every unit.
    void setDriver(Collection *driver);

    QStringList values; // empty unless accepted

public slots:
    void pt_OK_clicked();
    void pt_Cancel_clicked();
    void cb_Type_clicked(QString text);

private:
    void setupUi();
    void retranslateUi();

    Collection *driver = nullptr;

    QGridLayout *gridLayout = nullptr;
    QLabel *label_Type = nullptr;
    QComboBox *comboBox_Type = nullptr;
    QLabel *label_Range = nullptr;
    QComboBox *comboBox_Range = nullptr;
    QLabel *label_Wire = nullptr;
    QComboBox *comboBox_Wire = nullptr;
    QLabel *label_Unit = nullptr;
    QComboBox *comboBox_Unit = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_Cancel = nullptr;
    QPushButton *pushButton_OK = nullptr;
};

} // namespace Lite
