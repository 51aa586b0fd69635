#pragma once

#include "reports/verificationreport.h"

#include <QList>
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

} // namespace ReportTest
