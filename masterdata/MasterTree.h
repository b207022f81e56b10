#pragma once

// The category tree beside a master-data list or picker: the rows of one
// family of Z_Sort under a root "00", each node carrying its Sortnum and
// Fnum.

#include <QString>

class DbGrid;
class QTreeWidget;
class QTreeWidgetItem;

// Roles of a node's data.
enum CategoryRole { SortnumRole = 0x0100 + 1, FnumRole };

// Fills the tree; the root is the family's "00" row or, when the account
// set has none, a node named `rootName`. Returns the root.
QTreeWidgetItem* FillCategoryTree(QTreeWidget* tree, const QString& modname,
                                  const QString& rootName);
QString NodeSortnum(const QTreeWidgetItem* node);

// Whether the category of the family still exists.
bool CategoryExists(const QString& modname, const QString& sortnum);

// The departments as a tree under a root "所有部门" whose group is empty;
// each node carries its bmnum. Returns the root, selected.
QTreeWidgetItem* FillDeptTree(QTreeWidget* tree);
// Whether the department still exists.
bool DeptExists(const QString& bmnum);
// The node of a category, null when the tree has none.
QTreeWidgetItem* FindCategoryNode(QTreeWidget* tree, const QString& sortnum);
// A new category's node under `parent`.
QTreeWidgetItem* AddCategoryNode(QTreeWidgetItem* parent, const QString& name,
                                 const QString& sortnum);

// Makes the grid's row of that Autoid the current one (after a save, so the
// operator sees what was saved).
void SelectAutoid(DbGrid* grid, qint64 autoid);
