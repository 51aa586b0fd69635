/*
 * Builds and keeps the check rules of the report pages' project tree. fill makes one top-level
 * item per project with its channels as children; applyClick, run after each click, unchecks the
 * other projects and keeps a project's box in step with its channels; selectedIndex and
 * selectionOf read the boxes back. All state lives in the tree's check boxes, which every function
 * reads directly.
 */
#include "projecttree.h"

#include <QCoreApplication>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace ProjectTree {

namespace {

constexpr Qt::ItemFlags ItemFlags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

QTreeWidgetItem *newItem(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    item->setToolTip(0, text); // the whole text, where the column cuts it
    item->setFlags(ItemFlags);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Only direct children are touched; project items have one level of channels.
void setWithChildren(QTreeWidgetItem *item, Qt::CheckState state)
{
    item->setCheckState(0, state);
    for (int c = 0; c < item->childCount(); ++c)
        item->child(c)->setCheckState(0, state);
}

} // namespace

void fill(QTreeWidget *tree, const QList<ProjectRecord> &projects)
{
    // clear also deletes the old items, so pointers to them must not be kept across fill.
    tree->clear();
    tree->setColumnCount(1);
    tree->setHeaderLabels({QCoreApplication::translate("VerificationReport", "项目列表")});
    QList<QTreeWidgetItem *> items;
    items.reserve(projects.size());
    for (const ProjectRecord &p : projects) {
        QTreeWidgetItem *project = newItem(p.start + QStringLiteral("  ") + p.name);
        for (const QString &id : p.channelIds)
            project->addChild(newItem(id));
        items << project;
    }
    // The items are collected first and added in one call rather than one by one.
    tree->addTopLevelItems(items);
}

void applyClick(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!item)
        return;
    // A project without channel ids has no children and takes the channel path; having no parent,
    // it only unchecks the other projects and returns.
    const bool isProject = item->childCount() > 0;
    const Qt::CheckState state = item->checkState(0);
    if (state == Qt::Checked) {
        // The item to keep is the clicked project, or the clicked channel's project.
        QTreeWidgetItem *keep = isProject || !item->parent() ? item : item->parent();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *other = tree->topLevelItem(i);
            if (other != keep && other->checkState(0) != Qt::Unchecked)
                setWithChildren(other, Qt::Unchecked);
        }
    }
    if (isProject) {
        // A partly checked box leaves its channels as they are.
        if (state != Qt::PartiallyChecked)
            setWithChildren(item, state);
        return;
    }
    QTreeWidgetItem *parent = item->parent();
    if (!parent)
        return;
    int checked = 0;
    for (int c = 0; c < parent->childCount(); ++c)
        checked += parent->child(c)->checkState(0) == Qt::Checked ? 1 : 0;
    // With 2 of 3 channels checked, the project becomes partly checked; with 0 of 3, unchecked.
    parent->setCheckState(0, checked == 0                        ? Qt::Unchecked
                             : checked == parent->childCount() ? Qt::Checked
                                                               : Qt::PartiallyChecked);
}

int selectedIndex(const QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->checkState(0) != Qt::Unchecked)
            return i;
    return -1;
}

QList<bool> selectionOf(const QTreeWidget *tree, int index)
{
    QList<bool> selection;
    const QTreeWidgetItem *project = tree->topLevelItem(index);
    // An index out of range has no item and gives an empty list.
    if (!project)
        return selection;
    for (int c = 0; c < project->childCount(); ++c)
        selection << (project->child(c)->checkState(0) != Qt::Unchecked);
    return selection;
}

} // namespace ProjectTree
