#pragma once

#include <QLatin1String>
#include <QWidget>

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

} // namespace Form
