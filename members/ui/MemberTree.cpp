/*
 * Fills and reads the card-type tree. Every node keeps its marker under kTypeRole: the root holds
 * kMemberRoot and each type node holds its Autoid as text, and the lookups read that role back.
 */
#include "MemberTree.h"

#include "DataSet.h"
#include "Dm.h"

#include <QSqlQuery>
#include <QTreeWidget>

namespace {
const int kTypeRole = Qt::UserRole + 1;
}

QString MemberTypeCaption(const QString& name, bool points, bool storedValue, bool discount)
{
    QStringList f;
    if (points)
        f << QStringLiteral("积分");
    if (storedValue)
        f << QStringLiteral("储值");
    if (discount)
        f << QStringLiteral("折扣");
    // E.g. "Gold" with points and discount gives "Gold(积分,折扣)".
    return f.isEmpty() ? name
                       : name + QLatin1Char('(') + f.join(QLatin1Char(',')) + QLatin1Char(')');
}

QTreeWidgetItem* FillMemberTypeTree(QTreeWidget* tree)
{
    // The blocker lasts until return, so neither the clear, the refill nor making the root current
    // emits the tree's signals.
    const QSignalBlocker b(tree);
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("会员卡类型")});
    root->setData(0, kTypeRole, kMemberRoot);
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Autoid, Membertype, IsJf, IsCZ, IsZK FROM "
                                          "Z_Membertype ORDER BY Autoid"));
    while (q.next()) {
        auto* n = new QTreeWidgetItem(
            root, {MemberTypeCaption(q.value(1).toString().trimmed(), q.value(2).toInt() != 0,
                                     q.value(3).toInt() != 0, q.value(4).toInt() != 0)});
        n->setData(0, kTypeRole, q.value(0).toString());
    }
    root->setExpanded(true);
    tree->setCurrentItem(root);
    return root;
}

QString NodeMemberType(const QTreeWidgetItem* node)
{
    return node ? node->data(0, kTypeRole).toString() : kMemberRoot;
}

QTreeWidgetItem* FindMemberTypeNode(QTreeWidget* tree, qint64 typeId)
{
    if (tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    // Only the root's children are searched, and the root itself is never returned; each marker
    // text is converted to a number for the compare.
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, kTypeRole).toLongLong() == typeId)
            return root->child(i);
    return nullptr;
}
