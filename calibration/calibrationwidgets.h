#pragma once

#include <QString>

class QTableWidget;

// Small pieces shared by the calibration page's dialogs.
namespace CalibrationWidgets {

// The style sheet of the channel selection and batch plan dialogs.
QString dialogStyleSheet();

// A read-only list: no vertical header, no editing, whole rows selected, the
// last column stretched.
void setUpListTable(QTableWidget *table);

} // namespace CalibrationWidgets
