#pragma once

#include "widgets/screenfit.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QStringList>
#include <QWidget>

// Whether a window's buttons can be reached on a screen: the window with its
// frame lies inside the screen's available area (and would with a window
// manager's frame), and every visible button lies inside it too, once the
// scroll areas it sits in are scrolled to it.
namespace TestSupport {

// A laptop's screen: 1366 x 768 less a task bar of 40 pixels.
inline QRect laptopScreen() { return QRect(0, 0, 1366, 728); }

// The buttons of `window` (shown) that cannot be brought inside `available`,
// by object name (or class); "window" when the window itself sticks out.
// Buttons inside item views (check boxes of table rows) scroll with their
// rows and are left out.
inline QStringList unreachableButtons(QWidget *window, const QRect &available)
{
    QStringList out;
    // Where it is with the frame it has, and a size that leaves room for a
    // window manager's frame as well.
    const QRect outer = window->frameGeometry();
    const QSize framed = window->size().grownBy(ScreenFit::frameAllowance());
    if (!available.contains(outer) || framed.width() > available.width() || framed.height() > available.height())
        out << QStringLiteral("window %1,%2 %3x%4").arg(outer.x()).arg(outer.y()).arg(framed.width()).arg(framed.height());
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window))
            continue;
        bool inView = false;
        for (QWidget *p = button->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<QAbstractItemView *>(p);
        if (inView)
            continue;
        for (QWidget *p = button->parentWidget(); p && p != window; p = p->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(p))
                area->ensureWidgetVisible(button, 0, 0);
        QApplication::processEvents();
        // The button, clipped by every widget it sits in, must be whole.
        QRect r(button->mapTo(window, QPoint(0, 0)), button->size());
        bool whole = true;
        for (QWidget *p = button->parentWidget(); p && whole; p = p->parentWidget()) {
            const QRect shown(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
            whole = shown.contains(r);
            if (p == window)
                break;
        }
        r.translate(window->geometry().topLeft());
        if (!whole || !available.contains(r))
            out << (button->objectName().isEmpty() ? QString::fromLatin1(button->metaObject()->className())
                                                   : button->objectName());
    }
    return out;
}

// How many rows of `table`, from its first, show whole in its viewport.
inline int wholeRowsInView(const QAbstractItemView *table)
{
    const QAbstractItemModel *model = table->model();
    int rows = 0;
    while (model && rows < model->rowCount()) {
        const QRect r = table->visualRect(model->index(rows, 0));
        if (r.isEmpty() || r.bottom() >= table->viewport()->height())
            break;
        ++rows;
    }
    return rows;
}

// The buttons of `window` (shown) that cannot be reached on any tab of its
// ribbon ("tabWidget"), then on any of `pages` as `showPage` shows them with
// the device-management tab current: "tab N: ..." or "page N: ..." for each
// place where some cannot.
template <typename ShowPage>
QStringList unreachableOnTabsAndPages(QWidget *window, const QRect &available, const QList<int> &pages,
                                      ShowPage showPage)
{
    QStringList out;
    auto *ribbon = window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    for (int tab = 0; ribbon && tab < ribbon->count(); ++tab) {
        ribbon->setCurrentIndex(tab);
        QApplication::processEvents();
        const QStringList lost = unreachableButtons(window, available);
        if (!lost.isEmpty())
            out << QStringLiteral("tab %1: %2").arg(tab).arg(lost.join(QStringLiteral(", ")));
    }
    if (ribbon)
        ribbon->setCurrentIndex(1);
    for (int id : pages) {
        showPage(id);
        QApplication::processEvents();
        const QStringList lost = unreachableButtons(window, available);
        if (!lost.isEmpty())
            out << QStringLiteral("page %1: %2").arg(id).arg(lost.join(QStringLiteral(", ")));
    }
    return out;
}

// How many whole rows the device table of the acquisition-device page shown
// in `window` has in view, with the page area scrolled to its top; -1 when
// the page area can scroll at all (the page does not fit).
inline int deviceRowsInView(QWidget *window, QWidget *page)
{
    auto *area = window->findChild<QScrollArea *>(QStringLiteral("scrollArea_Page"));
    if (!area || !page)
        return -1;
    area->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    if (area->verticalScrollBar()->maximum() != 0)
        return -1;
    auto *table = page->findChild<QAbstractItemView *>(QStringLiteral("tableWidget_AcquisitionList"));
    return table ? wholeRowsInView(table) : -1;
}

} // namespace TestSupport
