/*
 * Gives the calibration dialogs their shared look: one fixed style sheet text, and a setup that
 * turns a table into a read-only list with whole-row selection.
 */
#include "calibrationwidgets.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableWidget>

namespace CalibrationWidgets {

QString dialogStyleSheet()
{
    return QStringLiteral("font: 16pt \"宋体\";");
}

void setUpListTable(QTableWidget *table)
{
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    table->resizeColumnsToContents();
}

} // namespace CalibrationWidgets
