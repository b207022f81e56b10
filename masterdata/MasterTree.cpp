/*
 * Builds the category and department trees that sit beside the master lists, and finds and selects
 * their nodes. Each node keeps its key in SortnumRole: a category's Sortnum, with "00" for the
 * category root, or a department's bmnum, with an empty key for the department root. Category
 * nodes added by AddCategoryNode also keep their parent's key in FnumRole. Callers read a node's
 * key with NodeSortnum, and CategoryExists or DeptExists confirm a key against Z_Sort or Z_Bm.
 */
#include "MasterTree.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

QTreeWidgetItem* FillCategoryTree(QTreeWidget* tree, const QString& modname,
                                  const QString& rootName)
{
    tree->clear();
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {rootName});
    // NodeSortnum also answers "00" for no node, so both the root and a missing selection stand
    // for the whole tree.
    root->setData(0, SortnumRole, QStringLiteral("00"));
    QHash<QString, QTreeWidgetItem*> nodes{{QStringLiteral("00"), root}};
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Sortnum, Sortname, Fnum FROM Z_Sort WHERE "
                                          "Modname=? ORDER BY Cj, Sortnum"),
                           {modname});
    while (q.next()) {
        const QString num = q.value(0).toString().trimmed();
        // A Z_Sort row numbered "00" only renames the root. It never adds a second root node.
        if (num == QLatin1String("00")) {
            root->setText(0, q.value(1).toString().trimmed());
            continue;
        }
        // Parents come first: a deeper level has a larger Cj.
        QTreeWidgetItem* parent = nodes.value(q.value(2).toString().trimmed(), root);
        nodes.insert(num, AddCategoryNode(parent, q.value(1).toString().trimmed(), num));
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    return root;
}

QString NodeSortnum(const QTreeWidgetItem* node)
{
    return node ? node->data(0, SortnumRole).toString() : QStringLiteral("00");
}

bool CategoryExists(const QString& modname, const QString& sortnum)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                    {modname, sortnum.trimmed()})
        .isValid();
}

QTreeWidgetItem* FillDeptTree(QTreeWidget* tree)
{
    tree->clear();
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("所有部门")});
    root->setData(0, SortnumRole, QString());
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT bmnum, bmname FROM Z_Bm ORDER BY Autoid"));
    while (q.next()) {
        auto* node = new QTreeWidgetItem(root, {q.value(1).toString().trimmed()});
        node->setData(0, SortnumRole, q.value(0).toString().trimmed());
    }
    tree->expandAll();
    tree->setCurrentItem(root);
    return root;
}

bool DeptExists(const QString& bmnum)
{
    return ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT 1 FROM Z_Bm WHERE bmnum=?"),
                    {bmnum.trimmed()})
        .isValid();
}

QTreeWidgetItem* FindCategoryNode(QTreeWidget* tree, const QString& sortnum)
{
    // A blank key means the root "00". The comparison ignores case, so "a01" finds the node "A01".
    const QString wanted = sortnum.trimmed().isEmpty() ? QStringLiteral("00") : sortnum.trimmed();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (NodeSortnum(*it).compare(wanted, Qt::CaseInsensitive) == 0)
            return *it;
    return nullptr;
}

QTreeWidgetItem* AddCategoryNode(QTreeWidgetItem* parent, const QString& name,
                                 const QString& sortnum)
{
    auto* node = new QTreeWidgetItem(parent, {name});
    node->setData(0, SortnumRole, sortnum);
    // The parent's key goes in FnumRole, for example "00" for a category added under the root.
    node->setData(0, FnumRole, NodeSortnum(parent));
    return node;
}

void SelectAutoid(DbGrid* grid, qint64 autoid)
{
    const DataSet* ds = grid->dataSet();
    // With no data set, or no row holding that Autoid, the grid's current record is left as it
    // was.
    for (int r = 0; ds && r < ds->RecordCount(); ++r)
        if (ds->Value(r, QStringLiteral("Autoid")).toLongLong() == autoid) {
            grid->SetCurrentRecord(r);
            return;
        }
}
