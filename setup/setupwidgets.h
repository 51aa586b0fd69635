#pragma once

#include "store/records.h"

#include <QString>
#include <QStringList>

struct ModelDescription;
class QCheckBox;
class QComboBox;
class QDialog;
class QObject;
class QTableWidget;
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
// Names a dialog of the channel set-up, gives it its initial size, the
// window icon and the style sheet.
void prepareDialog(QDialog *dialog, const char *objectName, int width, int height);
// A channel table: these column headers, no row header, one cell selected at
// a time, columns sized to their contents.
void prepareTable(QTableWidget *table, const QStringList &headers);

// Cells of the channel tables, which are never edited in place (the in-cell
// editors do that): the text of a cell (empty without an item); setCellText
// gives a cell without an item one that is not editable in place; an inert
// cell carries only the editable flag, so it shows disabled and cannot be
// selected or edited.
QString cellText(const QTableWidget *table, int row, int column);
void setCellText(QTableWidget *table, int row, int column, const QString &text);
void setInertCell(QTableWidget *table, int row, int column, const QString &text);

// The checks of a channel table before it is stored, in order: each channel
// number once, numbers rising from row to row, then the model's own
// validation. The first that fails is told to the user in a box titled
// `title`; true when every check passed.
bool checkChannelTable(QWidget *parent, const QString &title, const ModelDescription &model,
                       const ChannelConfigRecord &row);

// Refills the function and wiring boxes with what the model offers for the
// type shown as `typeText` (display words); empty boxes without a model.
void fillFunctionsAndWirings(const ModelDescription *model, const QString &typeText, QComboBox *functions,
                             QComboBox *wirings);

} // namespace SetupWidgets
