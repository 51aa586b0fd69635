#pragma once

#include "channeltabledialog.h"

#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

class Collection;
struct ModelDescription;
class QLabel;
class QLineEdit;
class QPushButton;

// Channel-table editor of a new channel configuration. It proposes one row per
// channel from the model's option lists, lets the user change cells with
// in-cell editors, set checked rows together (batch), import coefficients
// from an exchange file, and on saving checks the table, has the model
// validate it and stores the configuration as a new row.
//
// Cells show display words; the configuration stores canonical words.
class ChannelConfigAdd : public ChannelTableDialog
{
    Q_OBJECT

public:
    // Columns of the channel table.
    enum Column {
        ColSelect = SelectColumn, ColIndex, ColNumber, ColLabel, ColType, ColFunction, ColWiring, ColGainM, ColOffsetB,
        ColUnit, ColA_C0, ColB_C1, ColC_C2, ColD_C3, ColR0_C4, ColA4_C5, ColB4_C6, ColLowerOn, ColLower,
        ColUpperOn, ColUpper, ColumnCount
    };

    explicit ChannelConfigAdd(QWidget *parent = nullptr);
    ~ChannelConfigAdd() override;

    // Stores the configuration (name, model, count, compensation; no channels)
    // and the description of its model (borrowed; must outlive the dialog),
    // then builds the default rows. A driver stands for its model.
    void setChannelConfig(const ModelDescription *model, ChannelConfigRecord config);
    void setChannelConfig(Collection *collection, ChannelConfigRecord config);

public slots:
    void pt_Save_clicked();
    void pt_Batch_clicked();
    void pt_Import_clicked();
    void tw_cellClicked(int row, int column);
    void tw_cellDoubleClicked(int row, int column);

private:
    void setupUi();
    void retranslateUi();
    void setupTableHeader();
    void fitColumns();
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    bool isChecked(int row, int column) const;
    void closeCellEditor(int row, int column);
    void applyBatchValues(const QStringList &values);
    // Strict checks of the cells before anything is stored; the message names the row and column.
    bool checkCells();
    static bool isNumericColumn(int column);
    static QString firstOf(const QStringList &list);

    QString hintTitle;
    QString warningTitle;
    QList<int> selectedRows;
    ChannelConfigRecord config;
    const ModelDescription *model = nullptr;

    QLabel *label_Name = nullptr;
    QLineEdit *lineEdit_Name = nullptr;
    QLabel *label_Mode = nullptr;
    QLineEdit *lineEdit_Mode = nullptr;
    QLabel *label_Number = nullptr;
    QLineEdit *lineEdit_Number = nullptr;
    QPushButton *pushButton_Import = nullptr;
};
