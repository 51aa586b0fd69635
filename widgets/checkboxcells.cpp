/*
 * Builds cell widgets that hold one centred check box, and reads or sets that box through the
 * table's cell widget, silently skipping cells without one.
 */
#include "checkboxcells.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTableWidget>

namespace CheckBoxCells {

QWidget *createCheckBoxCell()
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    // Zero margins let the box centre in the whole cell rather than in a padded area.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignCenter);
    auto *box = new QCheckBox(cell);
    box->setChecked(false);
    layout->addWidget(box);
    return cell;
}

QCheckBox *checkBoxOf(QWidget *cell) { return cell ? cell->findChild<QCheckBox *>() : nullptr; }

bool isChecked(const QTableWidget *table, int row, int column)
{
    const QCheckBox *box = checkBoxOf(table->cellWidget(row, column));
    // A missing cell widget or box reads as unchecked, and so does a partially checked box.
    return box && box->checkState() == Qt::Checked;
}

void setChecked(QTableWidget *table, int row, int column, bool checked)
{
    if (QCheckBox *box = checkBoxOf(table->cellWidget(row, column)))
        box->setChecked(checked);
}

void setAllChecked(QTableWidget *table, int column, bool checked)
{
    for (int row = 0; row < table->rowCount(); ++row)
        setChecked(table, row, column, checked);
}

} // namespace CheckBoxCells
