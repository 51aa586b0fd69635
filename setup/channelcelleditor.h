#pragma once

#include <QString>
#include <QStringList>

class Collection;
struct ModelDescription;
class QComboBox;
class QLineEdit;
class QTableWidget;
class QValidator;
class QObject;

// The in-cell editor of a channel table: at most one combo box or line edit
// sits in a cell at a time; its value goes back into the cell when another
// cell is chosen or a button acts.
//
// The editor knows the table's channel columns by their role. A choice column
// (number, type, function, wiring, unit) is edited with a combo box of what the
// driver offers for the row; any other column with a line edit. Writing back
// a new channel number relabels the row "CH" + number, and a new type sets the
// function to the first one of that type (wiring and unit stay).
//
// The editors are named "comboBox_CellEditor" and "lineEdit_CellEditor".
class ChannelCellEditor
{
public:
    // Table columns by role; -1 for a role the table does not have.
    struct Columns {
        int number = -1;
        int label = -1;
        int type = -1;
        int function = -1;
        int wiring = -1;
        int unit = -1;
    };

    ChannelCellEditor(QTableWidget *table, Columns columns);

    // The model whose lists fill the combo boxes (borrowed; may be null), or
    // the driver's.
    void setModel(const ModelDescription *model) { m_model = model; }
    void setDriver(Collection *driver);

    bool isOpen() const { return m_open; }
    // True while the editor sits in that cell.
    bool isEditing(int row, int column) const { return m_open && row == m_row && column == m_column; }

    bool isChoiceColumn(int column) const;
    // What the driver offers for a choice cell of `row` (display words; units as
    // they are): every number of the model, the types of the row's number, and
    // the functions, wirings and units of the row's type.
    QStringList choices(int row, int column) const;

    // Puts a combo box with `choices` into the cell, showing the cell's text
    // when it is among them. Nothing while an editor is open.
    void openChoice(int row, int column, const QStringList &choices);
    // Puts a line edit with the cell's text into the cell; `validator` is made
    // for the line edit (its parent). Nothing while an editor is open.
    void openText(int row, int column, QValidator *(*validator)(QObject *parent));

    // Writes the open editor's value back and removes the editor, unless
    // (row, column) is the edited cell (-1, -1 always writes back). False when
    // nothing was written back.
    bool commit(int row, int column);

private:
    void begin(int row, int column);

    QTableWidget *m_table = nullptr;
    Columns m_columns;
    const ModelDescription *m_model = nullptr;
    bool m_open = false;
    int m_row = 0;
    int m_column = 0;
    QString m_oldText;
    QComboBox *m_combo = nullptr;
    QLineEdit *m_line = nullptr;
};
