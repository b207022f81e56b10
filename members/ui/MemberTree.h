#pragma once

// The card-type tree beside the member list and the member picker: a root
// "会员卡类型" carrying the marker "Main", one node per card type carrying
// its Autoid, each named by the type and its features.

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The marker of the root node: no card type.
inline const QString kMemberRoot = QStringLiteral("Main");

// A type's node caption: its name followed by its features in parentheses
// ("积分", "储值", "折扣", joined by ","), the name alone without any.
QString MemberTypeCaption(const QString& name, bool points, bool storedValue, bool discount);

// Fills the tree from the card types in Autoid order, expands the root
// and makes it current. Returns the root.
QTreeWidgetItem* FillMemberTypeTree(QTreeWidget* tree);

// The node's marker: kMemberRoot or the type's Autoid as text; the root's
// marker for no node.
QString NodeMemberType(const QTreeWidgetItem* node);
// The node of a type, null when the tree has none.
QTreeWidgetItem* FindMemberTypeNode(QTreeWidget* tree, qint64 typeId);
