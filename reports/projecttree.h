#pragma once

#include "store/records.h"

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

// The project tree of the report pages: one top-level item per project (text
// Start + two blanks + Name) with one child per channel id, every item
// user-checkable and unchecked at first, its whole text also its tool tip. At
// most one project has checked channels at a time, and a project's box sums up
// its channels' boxes.
namespace ProjectTree {

// Replaces the tree's items by the projects, in list order (one column, header
// "项目列表").
void fill(QTreeWidget *tree, const QList<ProjectRecord> &projects);

// Applies the check rules after a click on `item` (the click has already
// toggled its box when it hit it): checking an item unchecks every other
// project with its channels; a project's box sets all its channels (a partly
// checked one leaves them); a channel's box sets its project to checked,
// partly checked or unchecked.
void applyClick(QTreeWidget *tree, QTreeWidgetItem *item);

// Index of the first project, in tree order, whose box is checked or partly
// checked; -1 when there is none.
int selectedIndex(const QTreeWidget *tree);

// One entry per channel of project `index`: true when its box is not unchecked.
QList<bool> selectionOf(const QTreeWidget *tree, int index);

} // namespace ProjectTree
