#include "MasterTree.h"

#include "Dm.h"

#include <QHash>
#include <QTreeWidget>

QTreeWidgetItem* FillCategoryTree(QTreeWidget* tree, const QString& modname,
                                  const QString& rootName)
{
    tree->clear();
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {rootName});
    root->setData(0, SortnumRole, QStringLiteral("00"));
    QHash<QString, QTreeWidgetItem*> nodes{{QStringLiteral("00"), root}};
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Sortnum, Sortname, Fnum FROM Z_Sort WHERE "
                                          "Modname=? ORDER BY Cj, Sortnum"),
                           {modname});
    while (q.next()) {
        const QString num = q.value(0).toString().trimmed();
        if (num == QLatin1String("00")) {
            root->setText(0, q.value(1).toString().trimmed());
            continue;
        }
        // Parents come first: a deeper level has a larger Cj.
        QTreeWidgetItem* parent = nodes.value(q.value(2).toString().trimmed(), root);
        auto* node = new QTreeWidgetItem(parent, {q.value(1).toString().trimmed()});
        node->setData(0, SortnumRole, num);
        node->setData(0, FnumRole, q.value(2).toString().trimmed());
        nodes.insert(num, node);
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    return root;
}

QString NodeSortnum(const QTreeWidgetItem* node)
{
    return node ? node->data(0, SortnumRole).toString() : QStringLiteral("00");
}
