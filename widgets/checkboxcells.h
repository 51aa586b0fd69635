#pragma once

class QCheckBox;
class QTableWidget;
class QWidget;

// Check-box columns of the channel tables.
namespace CheckBoxCells {

// A centred, unchecked check box inside a container widget (the cell widget
// of a check-box column), and the check box of such a cell.
QWidget *createCheckBoxCell();
QCheckBox *checkBoxOf(QWidget *cell);
// The check box of a table cell: its state, and setting it (nothing for a cell
// without one); setAllChecked sets every row's box of `column`.
bool isChecked(const QTableWidget *table, int row, int column);
void setChecked(QTableWidget *table, int row, int column, bool checked);
void setAllChecked(QTableWidget *table, int column, bool checked);

} // namespace CheckBoxCells
