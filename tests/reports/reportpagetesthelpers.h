#pragma once

#include "reports/verificationreport.h"

#include <QElapsedTimer>
#include <QList>
#include <QTest>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

// The project tree of a report page as the tests click it.
namespace ReportTest {

// A click that toggled an item's box.
inline void toggle(QTreeWidget *tree, QTreeWidgetItem *item)
{
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    emit tree->itemClicked(item, 0);
}

// The top-level item of a project.
inline QTreeWidgetItem *item(VerificationReport &page, const QString &name)
{
    for (int i = 0; i < page.treeWidget_Device->topLevelItemCount(); ++i)
        if (page.treeWidget_Device->topLevelItem(i)->text(0).endsWith("  " + name))
            return page.treeWidget_Device->topLevelItem(i);
    return nullptr;
}

// Checks exactly the given channels of a project (a click on each).
inline void checkChannels(VerificationReport &page, const QString &name, const QList<int> &channels)
{
    QTreeWidgetItem *p = item(page, name);
    for (const int c : channels)
        toggle(page.treeWidget_Device, p->child(c));
}

// Waits until the page's view has read its samples and shown them (or ended
// otherwise); false when it is still reading after `timeoutMs`.
inline bool viewDone(VerificationReport &page, int timeoutMs = 20000)
{
    QElapsedTimer waited;
    waited.start();
    while (page.viewRunning() && waited.elapsed() < timeoutMs)
        QTest::qWait(5);
    return !page.viewRunning();
}

// Views the checked project and waits for the view.
inline bool view(VerificationReport &page)
{
    page.viewProject();
    return viewDone(page);
}

} // namespace ReportTest
