/*
 * Implements the single in-cell editor of a channel table. openChoice or openText records the cell
 * and its old text through begin, then places a combo box or line edit in that cell; commit later
 * reads the editor's value, removes the widget and writes the text back into the cell. The combo
 * lists come from the model given to setModel or setDriver and depend on the row: the type list
 * follows the row's number cell, and the function, wiring and unit lists follow its type cell.
 * While one editor is open, further open calls are ignored until commit succeeds.
 */
#include "channelcelleditor.h"

#include "setupwidgets.h"

#include "instruments/collection.h"
#include "store/utilities.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

ChannelCellEditor::ChannelCellEditor(QTableWidget *table, Columns columns)
    : m_table(table)
    , m_columns(columns)
{
}

void ChannelCellEditor::setDriver(Collection *driver)
{
    setModel(driver ? &driver->model() : nullptr);
}

bool ChannelCellEditor::isChoiceColumn(int column) const
{
    // An absent role is stored as -1, so a negative column must be rejected before it could match
    // one.
    if (column < 0)
        return false;
    return column == m_columns.number || column == m_columns.type || column == m_columns.function
        || column == m_columns.wiring || column == m_columns.unit;
}

QStringList ChannelCellEditor::choices(int row, int column) const
{
    if (!m_model || !isChoiceColumn(column))
        return {};
    if (column == m_columns.number)
        return m_model->channelNumberList(0);
    // The number cell is parsed with toInt, so a non-numeric cell asks for the types of number 0.
    if (column == m_columns.type)
        return toDisplayList(m_model->channelTypeList(SetupWidgets::cellText(m_table, row, m_columns.number).toInt()));
    // The function, wiring and unit lists are keyed by the canonical type, so the displayed type
    // text is converted back first.
    const QString type = toCanonical(SetupWidgets::cellText(m_table, row, m_columns.type));
    if (column == m_columns.function)
        return toDisplayList(m_model->channelFunctionList(type));
    if (column == m_columns.wiring)
        return toDisplayList(m_model->wiringList(type));
    return m_model->unitList(type); // units are not translated
}

void ChannelCellEditor::begin(int row, int column)
{
    m_oldText = SetupWidgets::cellText(m_table, row, column);
    m_open = true;
    m_row = row;
    m_column = column;
}

void ChannelCellEditor::openChoice(int row, int column, const QStringList &choices)
{
    // Only one editor may be open at a time; commit must close the current one first.
    if (m_open)
        return;
    begin(row, column);
    m_combo = new QComboBox(m_table);
    m_combo->setObjectName(QStringLiteral("comboBox_CellEditor"));
    m_combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_combo->addItems(choices);
    // When the old text is not among the choices, the combo stays on its first item, and commit
    // writes that item back.
    const int current = m_combo->findText(m_oldText);
    if (current >= 0)
        m_combo->setCurrentIndex(current);
    m_table->setCellWidget(row, column, m_combo);
    // The combo box usually needs more width than the cell's text, so the columns are refitted.
    m_table->resizeColumnsToContents();
}

void ChannelCellEditor::openText(int row, int column, QValidator *(*validator)(QObject *parent))
{
    if (m_open)
        return;
    begin(row, column);
    m_line = new QLineEdit(m_table);
    m_line->setObjectName(QStringLiteral("lineEdit_CellEditor"));
    // The validator is parented to the line edit, so it lives and dies with that editor.
    if (validator)
        m_line->setValidator(validator(m_line));
    m_line->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_line->setText(m_oldText);
    m_table->setCellWidget(row, column, m_line);
    m_line->setFocus();
}

bool ChannelCellEditor::commit(int row, int column)
{
    // Choosing the edited cell again keeps the editor open and reports that nothing was written.
    if (!m_open || (row == m_row && column == m_column))
        return false;
    m_open = false;
    QString text;
    if (m_combo)
        text = m_combo->currentText();
    else if (m_line)
        text = m_line->text();
    // The table deletes the editor once it is no longer the cell's widget.
    m_table->removeCellWidget(m_row, m_column);
    // Clearing both pointers lets the next open start fresh; the widgets themselves are left to
    // the table.
    m_combo = nullptr;
    m_line = nullptr;
    SetupWidgets::setCellText(m_table, m_row, m_column, text);

    if (text != m_oldText) {
        // Side effects run only when the value changed. A new number relabels the row, for example
        // 3 gives CH3. A new type resets the function cell to the first function of that type, or
        // to empty when the type has none.
        if (m_column == m_columns.number && m_columns.label >= 0) {
            SetupWidgets::setCellText(m_table, m_row, m_columns.label, QStringLiteral("CH") + text);
        } else if (m_column == m_columns.type && m_columns.function >= 0 && m_model) {
            const QStringList functions = toDisplayList(m_model->channelFunctionList(toCanonical(text)));
            SetupWidgets::setCellText(m_table, m_row, m_columns.function,
                                      functions.isEmpty() ? QString() : functions.first());
        }
    }
    m_table->resizeColumnsToContents();
    return true;
}
