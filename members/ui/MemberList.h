#pragma once

// The member list "会员资料" (cards by card type, their details and
// history, issue, edit, delete, disable, search and the card operations)
// and the card-type list "会员卡类型资料".

#include "BaseMdizl.h"
#include "Dm.h"

#include <QPointer>

class QLabel;
class QMenu;
class QTabWidget;

// The grid layouts of the member windows (registered at start).
void RegisterMemberGridDesigns();

// Opens the list once (brings an open one to the front).
class TZ_Memberfrm;
class TZ_MemberTypeSfrm;
TZ_Memberfrm* OpenMembers();
TZ_MemberTypeSfrm* OpenMemberTypes();

// One entry of the card-operation menu.
struct CardOpEntry
{
    const char* caption; // "会员卡挂失"
    const char* mode;    // "gs"
    const char* right;   // "membergs"
    const char* operation;
    int state, orState; // the states the card may be in (orState 0: one)
};
const std::vector<CardOpEntry>& CardOpEntries();

// Deletes a card type after the question; true when it was deleted.
bool DeleteMemberType(qint64 typeId, const QString& caption);

class TZ_Memberfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_Memberfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("member"), QStringLiteral("member")};
    }
    bool TakesChildSize() const override { return true; }

    QToolButton* SpeedButton1; // "状态管理"
    QMenu* CardOpMenu;         // the card operations
    QMenu* TypeMenu;           // the tree's "新增", "修改", "删除"
    QTabWidget* pages;         // details, operations, consumption
    QLabel *lbzt, *lbskall, *lbjfall, *lbjf, *lbjfuse, *lbcz, *lbczall, *lbczuse, *lbxfcs, *lbxfall,
        *lblastxf, *lbyx;
    DbGrid *historyGrid, *xfGrid;
    DataSet *ADOHistory, *ADOXf;

    // The opening steps: tree, expiry of due cards, the root's cards.
    void Reload();
    // The selected node's cards filtered by the quick-find box.
    void ListRows();
    // The current card's details and the history page shown.
    void ShowDetail();
    QString CurrentCard() const;
    // Runs the card operation of an entry on the current card.
    void RunCardOp(const CardOpEntry& e);

protected:
    void onAdd() override;
    void onEdit() override;
    void onDelete() override;
    void onDeactivate() override;
    void onReactivate() override;
    void onRefresh() override { Reload(); }
    void onFind() override;
    void onQuickFind() override { ListRows(); }

private:
    void editType();
    void deleteType();
    void selectCard(const QString& cardnum);
    QString m_node; // the remembered tree selection: "Main" or an Autoid
};

class TZ_MemberTypeSfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberTypeSfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("member"), QStringLiteral("Membertype")};
    }
    bool TakesChildSize() const override { return true; }
    void Reload(qint64 select = 0);

protected:
    void onAdd() override;
    void onAddCategory() override { onAdd(); }
    void onEdit() override;
    void onEditCategory() override { onEdit(); }
    void onDelete() override;
    void onDeleteCategory() override { onDelete(); }
    void onRefresh() override { Reload(); }

private:
    qint64 currentType() const;
};
