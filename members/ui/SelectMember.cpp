/*
 * Builds the member picker on the selection-dialog base: the constructor fills the find list,
 * loads the grid, shows ticks only in multi mode, fills the type tree and lists the current node.
 * The tree lists one type's cards and the find box searches all types. onSelect and onMultiSelect
 * hand the result back through Name, Cardnum and PubState before accepting, and SelectMember runs
 * the dialog and copies it out.
 */
#include "SelectMember.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "GridLayout.h"
#include "MemberFind.h"
#include "MemberSearch.h"
#include "MemberTree.h"
#include "Members.h"
#include "PubState.h"
#include "SqlDialect.h"
#include "TickColumn.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TSel_memberfrm::TSel_memberfrm(int multi, QWidget* parent) : TBaseModSelfrm(parent), m_multi(multi)
{
    setObjectName(QStringLiteral("TSel_memberfrm"));
    setWindowTitle(QStringLiteral("会员选择"));
    ModKey = QStringLiteral("sel_member");
    ModName = QStringLiteral("会员选择");
    setFixedSize(690, 450);
    Findtype->addItems(
        {QStringLiteral("按姓名/助记码"), QStringLiteral("按会员卡号"), QStringLiteral("按电话")});
    Btadd->hide();
    Btaddlb->hide();
    BtMore->setVisible(multi != 0);
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_member"), false, 0);
    ShowTickColumn(grid, QStringLiteral("IsSel"), multi != 0);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            // The blocker stops this clear from firing textChanged, which would run ListFound,
            // fall back to ListNode and list the node twice.
            const QSignalBlocker b(Findtj);
            Findtj->clear();
        }
        RunAction([this] { ListNode(); });
    });
    // This clear is not blocked: it fires textChanged, and ListFound with empty text relists the
    // current node.
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] { Findtj->clear(); });
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListFound(); }); });
    FillMemberTypeTree(categoryTree);
    ListNode();
}

void TSel_memberfrm::ListNode()
{
    const QString node = NodeMemberType(categoryTree->currentItem());
    // Cards of every state are listed here, disabled ones included: a
    // report may ask for any card.
    if (node == kMemberRoot)
        ADOQuery1->Open(QStringLiteral("SELECT * FROM Z_Member ORDER BY Autoid"));
    else
        ADOQuery1->Open(
            QStringLiteral("SELECT * FROM Z_Member WHERE Membertypenum = ? ORDER BY Autoid"),
            {node.toLongLong()});
}

void TSel_memberfrm::ListFound()
{
    const QString text = Findtj->text().trimmed();
    if (text.isEmpty()) {
        ListNode();
        return;
    }
    const Members::MemberQuery q =
        Members::MemberPickerQuery(DmFrm->ADOConnMain, Findtype->currentIndex(), text);
    ADOQuery1->Open(DmFrm->ADOConnMain, q.sql, q.binds, q.unordered);
}

void TSel_memberfrm::onSelect()
{
    // Emptied even in single mode, so a single pick never leaves stale codes behind.
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    const int r = grid->CurrentRecord();
    // With no current row, Name and Cardnum keep their earlier values, and the dialog is still
    // accepted.
    if (r >= 0 && !ADOQuery1->IsEmpty()) {
        Cardnum = ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString().trimmed();
        Name = ADOQuery1->Value(r, QStringLiteral("Hyname")).toString().trimmed();
        Engine::Members::CheckCardExpiry(DmFrm->ADOConnMain, Cardnum);
    }
    IsOk = 1;
    accept();
}

void TSel_memberfrm::onMultiSelect()
{
    // Commits a tick still being edited, so the last click counts in the scan.
    grid->PostEdit();
    PubState.SelCodes.clear();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("IsSel")).toInt() != 0)
            PubState.SelCodes
                << ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString().trimmed();
    for (const QString& c : PubState.SelCodes)
        Engine::Members::CheckCardExpiry(DmFrm->ADOConnMain, c);
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    accept();
}

void SelectMember(int multi, QString& name, QString& cardnum)
{
    name.clear();
    cardnum.clear();
    if (multi != 0) {
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    TSel_memberfrm f(multi);
    ExecDialog(f);
    // Only onSelect sets IsOk in this file; onMultiSelect accepts without it.
    if (f.IsOk) {
        name = f.Name;
        cardnum = f.Cardnum;
    }
}
