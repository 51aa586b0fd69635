#pragma once

#include <QLatin1String>
#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QLineEdit;

// Forms built in code. Every widget of a form carries the object name of its
// place in the form: tests, style sheets and translations find it by that name.
namespace Form {

// A widget of type W, a child of `parent` (or a layout W set on `parent`),
// named `objectName`.
template <class W>
W *make(QWidget *parent, const char *objectName)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(objectName));
    return w;
}

// Sizes that follow the content in the font the widget really uses (its form's
// style sheet applied), so that a field shows its longest content whole in
// either language. Call them once the widget sits in its form.

// The width `edit` needs to show `longest` whole.
int widthFor(QLineEdit *edit, const QString &longest);
// Makes `edit` at least that wide.
void fitToText(QLineEdit *edit, const QString &longest);
// The same for a form that takes its font from the window it is placed in
// later: `edit` is fitted again whenever its font or style changes.
void keepFitToText(QLineEdit *edit, const QString &longest);
// Makes `button` wide enough for the widest of `texts`, so that it keeps its
// width (and its layout its shape) when it changes between them.
void reserveWidth(QAbstractButton *button, const QStringList &texts);

} // namespace Form
