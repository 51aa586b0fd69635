#pragma once

#include <QString>

class QCheckBox;
class QObject;
class QValidator;
class QWidget;

// Small pieces shared by the channel-configuration dialogs.
namespace SetupWidgets {

// The validator of every numeric text input: admits only '-', '.' and digits.
// Texts are checked as numbers before they are stored (NumericText::isNumber).
QValidator *numericValidator(QObject *parent);
// Admits any text without the list separator ",".
QValidator *noSeparatorValidator(QObject *parent);

// The dialogs' common style sheet and window icon.
QString styleSheet();
QString windowIconPath();

// A centred, unchecked check box inside a container widget (the cell widget
// of a check-box column), and the check box of such a cell.
QWidget *createCheckBoxCell();
QCheckBox *checkBoxOf(QWidget *cell);

} // namespace SetupWidgets
