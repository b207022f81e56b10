/*
 * Shows the member-card list and the card-type list as MDI forms and connects them to the member
 * dialogs. TZ_Memberfrm lists the cards of the card type chosen in the tree, or the cards matching
 * the quick-find text. It shows the current card's totals, history or purchases in tabs below the
 * grid and runs card operations from the CardOpEntries table after a right and state check. Every
 * change made through a dialog is followed by ListRows and reselection of the affected card.
 * TZ_MemberTypeSfrm lists Z_Membertype, and both forms edit or delete card types through
 * editMemberType and DeleteMemberType. Each form is opened through its QPointer, which becomes
 * null once the form is deleted.
 */
#include "MemberList.h"

#include "CardOp.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "Icons.h"
#include "MasterTree.h"
#include "MemberAdd.h"
#include "MemberFind.h"
#include "MemberOps.h"
#include "MemberSearch.h"
#include "MemberTree.h"
#include "MemberTypeEdit.h"
#include "Members.h"
#include "Oth_TableSet.h"
#include "PubState.h"
#include "SelectMember.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "Z_StopZl.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QPointer<TZ_Memberfrm> g_members;
QPointer<TZ_MemberTypeSfrm> g_types;

// The module key for the member grid layouts; the card grid's layout is also named by it.
const QString kMember = QStringLiteral("member");

// The card-type editor: the saved type's Autoid, 0 when nothing was saved.
qint64 editMemberType(EditKind mode, qint64 typeId)
{
    // The editor takes "add" or "edit" and the type id as text, with an empty string when the id
    // is 0.
    const QString r =
        ShowMemberTypeEdit(mode == EditKind::Add ? QStringLiteral("add") : QStringLiteral("edit"),
                           typeId ? QString::number(typeId) : QString());
    if (r.isEmpty())
        return 0;
    // An empty result means nothing was saved. "g" stands for the type that was passed in, and any
    // other reply is read as an Autoid. For example, editing type 7 with the reply "g" returns 7,
    // and an add replying "12" returns 12. A reply that is not a number converts to 0, which reads
    // as not saved.
    return r == QLatin1String("g") ? typeId : r.toLongLong();
}

} // namespace

const std::vector<CardOpEntry>& CardOpEntries()
{
    // A function-local static, so the menu lambdas can keep references to its entries for the
    // program's whole run.
    static const std::vector<CardOpEntry> entries{
        {"会员卡挂失", "gs", "membergs", "挂失", 1, 0},
        {"会员卡解挂", "jg", "memberjg", "解挂", 2, 0},
        {"会员换卡", "hk", "memberhk", "换卡", 1, 0},
        {"会员续卡", "xk", "memberxk", "续卡", 1, 5},
        {"卡密码修改", "psdedit", "memberpsdedit", "密码修改", 1, 0},
        {"卡密码重置", "psdcz", "memberpsdcz", "密码重置", 1, 0},
        {"会员退卡", "tk", "membertk", "退卡", 1, 0},
    };
    return entries;
}

bool DeleteMemberType(qint64 typeId, const QString& caption)
{
    // Only a MsgBox return of 1 (Ok) goes on to the deletion.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认会员卡类别 \" ") + caption + QStringLiteral(" \" 吗？"),
               QStringLiteral("删除确认")) != 1)
        return false;
    const Members::Outcome o =
        Members::DeleteCardType(DmFrm->ADOConnMain, int(typeId), PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    return true;
}

// ---------------------------------------------------------------- member list

TZ_Memberfrm::TZ_Memberfrm(QWidget* parent)
    : TbaseMdizlfrm(kMember, QStringLiteral("会员资料"), parent)
{
    setObjectName(QStringLiteral("TZ_Memberfrm"));
    setWindowTitle(QStringLiteral("会员资料"));
    titleLabel->setText(QStringLiteral("会员资料管理"));
    Badd->setText(QStringLiteral("会员开卡"));
    // The label (category) buttons and the import button are hidden on this form.
    for (QToolButton* b : {Baddlb, btEditlb, btdellb, btin})
        b->hide();
    SpeedButton1 = MakeToolButton(toolBar, "SpeedButton1", "状态管理", "preferences-system");
    // The status button is put just before the column button; if the toolbar's layout is not a
    // QHBoxLayout, the button is never placed in it.
    if (auto* tools = qobject_cast<QHBoxLayout*>(toolBar->layout()))
        tools->insertWidget(tools->indexOf(Btal), SpeedButton1);
    if (auto* l = titlePanel->findChild<QLabel*>(QStringLiteral("QfindLabel"))) {
        l->setText(QStringLiteral("卡号\\姓名快速查询："));
        l->adjustSize();
    }

    // The card operations, each behind its own right.
    CardOpMenu = new QMenu(this);
    CardOpMenu->setObjectName(QStringLiteral("PopupMenu1"));
    for (const CardOpEntry& e : CardOpEntries()) {
        QAction* a = CardOpMenu->addAction(QString::fromUtf8(e.caption));
        connect(a, &QAction::triggered, this,
                [this, &e] { RunAction([this, &e] { RunCardOp(e); }); });
    }
    OnClick(SpeedButton1, this, [this] { CardOpMenu->popup(QCursor::pos()); });

    // The tree's menu: a new card of the type, the type's editor, the
    // type's deletion (none for the root, which names no type).
    TypeMenu = new QMenu(this);
    TypeMenu->setObjectName(QStringLiteral("PopupMenu2"));
    QAction* addCard = TypeMenu->addAction(QStringLiteral("新增"));
    QAction* editT = TypeMenu->addAction(QStringLiteral("修改"));
    QAction* delT = TypeMenu->addAction(QStringLiteral("删除"));
    connect(addCard, &QAction::triggered, Badd, &QToolButton::click);
    connect(editT, &QAction::triggered, this, [this] { RunAction([this] { editType(); }); });
    connect(delT, &QAction::triggered, this, [this] { RunAction([this] { deleteType(); }); });
    // The base form's own context-menu handler for the tree is removed, so that only this menu
    // opens.
    disconnect(categoryTree, &QWidget::customContextMenuRequested, this, nullptr);
    connect(categoryTree, &QWidget::customContextMenuRequested, this,
            [this, editT, delT](const QPoint& p) {
                // Edit and delete are disabled on the root node, which carries no type id.
                const bool type = NodeMemberType(categoryTree->currentItem()) != kMemberRoot;
                editT->setEnabled(type);
                delT->setEnabled(type);
                TypeMenu->popup(categoryTree->viewport()->mapToGlobal(p));
            });

    // The column dialog of the member layouts.
    disconnect(Btal, nullptr, this, nullptr);
    OnClick(Btal, this, [this] {
        CheckRight(ModKey, Right::IsTabrow);
        // The grid columns are applied and IsColChanged cleared only when the column dialog
        // reports a change.
        if (ShowTableSet(kMember, kMember, grid, 0)) {
            ApplyGridCols(kMember, kMember, grid, 0);
            IsColChanged = 0;
        }
    });

    // Details and history below the cards.
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* detail = new QWidget(pages);
    detail->setObjectName(QStringLiteral("TabSheet1"));
    auto* form = new QGridLayout(detail);
    int n = 0;
    auto value = [&](const char* caption, const char* object) {
        auto* v = new QLabel(detail);
        v->setObjectName(QLatin1String(object));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->setMinimumWidth(90);
        // Four caption and value pairs go on each row. For example, the fifth value (n = 4) sits
        // on row 1, with its caption in column 0 and its value in column 1.
        form->addWidget(new QLabel(QString::fromUtf8(caption), detail), n / 4, (n % 4) * 2,
                        Qt::AlignRight);
        form->addWidget(v, n / 4, (n % 4) * 2 + 1);
        ++n;
        return v;
    };
    lbzt = value("卡状态：", "lbzt");
    lbskall = value("收款总额：", "lbskall");
    lbjfall = value("累计积分：", "lbjfall");
    lbjf = value("当前积分：", "lbjf");
    lbjfuse = value("已用积分：", "lbjfuse");
    lbcz = value("当前储值：", "lbcz");
    lbczall = value("累计储值：", "lbczall");
    lbczuse = value("储值消费：", "lbczuse");
    lbxfcs = value("消费次数：", "lbxfcs");
    lbxfall = value("消费总额：", "lbxfall");
    lblastxf = value("最后消费时间：", "lblastxf");
    lbyx = value("有效期：", "lbyx");
    // With 12 values, n is 12 and rows 0 to 2 are filled; the stretch on a row below them keeps
    // the values at the top of the page.
    form->setRowStretch(n / 4 + 1, 1);
    pages->addTab(detail, QStringLiteral("会员详细信息"));
    ADOHistory = new DataSet(this);
    ADOXf = new DataSet(this);
    historyGrid = new DbGrid(pages);
    historyGrid->setObjectName(QStringLiteral("DBGridEh2"));
    historyGrid->SetDataSet(ADOHistory);
    historyGrid->SetGridReadOnly(true);
    xfGrid = new DbGrid(pages);
    xfGrid->setObjectName(QStringLiteral("DBGridEh3"));
    xfGrid->SetDataSet(ADOXf);
    xfGrid->SetGridReadOnly(true);
    pages->addTab(historyGrid, QStringLiteral("会员操作记录"));
    pages->addTab(xfGrid, QStringLiteral("会员消费记录"));
    // The grid is moved out of its splitter into a vertical splitter that is placed at the grid's
    // old position. That splitter gives the grid and the tabs a 3:2 share. If the grid's parent is
    // not a splitter, the tabs are never placed in a layout.
    if (auto* split = qobject_cast<QSplitter*>(grid->parentWidget())) {
        const int at = split->indexOf(grid);
        auto* right = new QSplitter(Qt::Vertical, split);
        right->setObjectName(QStringLiteral("detailSplit"));
        split->insertWidget(at, right);
        right->addWidget(grid);
        right->addWidget(pages);
        right->setStretchFactor(0, 3);
        right->setStretchFactor(1, 2);
        split->setStretchFactor(at, 1);
    }

    LoadGridCols(grid, kMember, kMember, true, 0);
    // Each grid loads its own saved layout under the member module: the cards, B_Member and
    // B_Memberxf.
    LoadGridCols(historyGrid, kMember, QStringLiteral("B_Member"), true, 0);
    LoadGridCols(xfGrid, kMember, QStringLiteral("B_Memberxf"), true, 0);

    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        // The tree node is stored before listing, because ListRows filters by m_node.
        m_node = NodeMemberType(categoryTree->currentItem());
        RunAction([this] { ListRows(); });
    });
    connect(Qfind, &QLineEdit::returnPressed, btfindgo, &QPushButton::click);
    connect(Qfind, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Clearing the quick-find box lists the tree's type again without a button press.
        if (t.isEmpty())
            RunAction([this] { ListRows(); });
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunAction([this] { ShowDetail(); }); });
    // The detail is refreshed on a row change, on every reopen of the card list and on a tab
    // change, so the tabs never show an earlier card.
    connect(ADOQuery1, &DataSet::Reopened, this, [this] { RunAction([this] { ShowDetail(); }); });
    connect(pages, &QTabWidget::currentChanged, this,
            [this] { RunAction([this] { ShowDetail(); }); });
    connect(grid, &QAbstractItemView::doubleClicked, Bedit, &QToolButton::click);
    Reload();
}

void TZ_Memberfrm::Reload()
{
    ShowWait(QStringLiteral("正在读取数据，请稍后....."), WaitAnim::Busy);
    // Every card whose validity has passed shows as expired at once.
    Engine::Members::ExpireDueCards(DmFrm->ADOConnMain);
    {
        // Signals are blocked while the tree is rebuilt, so filling it does not run ListRows once
        // for each item; one listing follows below.
        const QSignalBlocker b(categoryTree);
        FillMemberTypeTree(categoryTree);
    }
    m_node = kMemberRoot;
    ListRows();
    pages->setCurrentIndex(0);
}

void TZ_Memberfrm::ListRows()
{
    const Members::MemberQuery q = Members::MemberListQuery(
        DmFrm->ADOConnMain, m_node != kMemberRoot ? m_node.toLongLong() : 0, Qfind->text());
    ADOQuery1->Open(DmFrm->ADOConnMain, q.sql, q.binds, q.unordered);
    if (!ADOQuery1->IsEmpty())
        grid->SetCurrentRecord(0);
    statusText->setText(QStringLiteral("共 %1 张会员卡").arg(ADOQuery1->RecordCount()));
}

QString TZ_Memberfrm::CurrentCard() const
{
    const int r = grid->CurrentRecord();
    // An empty string means no card is current.
    if (r < 0 || ADOQuery1->IsEmpty())
        return {};
    return ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString().trimmed();
}

void TZ_Memberfrm::selectCard(const QString& cardnum)
{
    // A linear search on the trimmed card number. When no row matches, the current row stays where
    // it was.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString().trimmed() == cardnum) {
            grid->SetCurrentRecord(r);
            return;
        }
}

void TZ_Memberfrm::ShowDetail()
{
    const int r = grid->CurrentRecord();
    // With no current row, every value is an empty QVariant, so all labels are blanked.
    const bool any = r >= 0 && !ADOQuery1->IsEmpty();
    auto v = [&](const char* f) {
        return any ? ADOQuery1->Value(r, QLatin1String(f)) : QVariant();
    };
    auto money = [&](const char* f) { return any ? FormatDian(v(f).toDouble(), 2) : QString(); };
    lbzt->setText(v("ztname").toString().trimmed());
    // A Ztnum of 1 is shown in black and any other state in red.
    lbzt->setStyleSheet(v("Ztnum").toInt() == 1 ? QStringLiteral("color: black")
                                                : QStringLiteral("color: red"));
    lbskall->setText(money("SkAllSum"));
    lbjfall->setText(money("JfAllsum"));
    lbjf->setText(money("Jfsum"));
    lbjfuse->setText(money("Jfusesum"));
    lbcz->setText(money("Czsum"));
    lbczall->setText(money("CzAllsum"));
    lbczuse->setText(money("Czusesum"));
    lbxfcs->setText(any ? QString::number(v("Xfcssum").toLongLong()) : QString());
    lbxfall->setText(money("XFAllsum"));
    lblastxf->setText(
        v("Lastxfdate").toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')));
    const QDate end = StoredDate(v("YxEdate"));
    lbyx->setText(end.isValid() ? end.toString(Qt::ISODate) : QString());
    const QString card = any ? v("Cardnum").toString().trimmed() : QString();
    // Only the open tab is queried. Tab 0 needs no query, tab 1 reads B_Member and tab 2 reads
    // Q_GoodsOutList, each with the card bound as a parameter.
    if (pages->currentIndex() == 1)
        ADOHistory->Open(
            QStringLiteral("SELECT * FROM B_Member WHERE Cardnum = ? ORDER BY Indate, Autoid"),
            {card});
    else if (pages->currentIndex() == 2)
        // The card's deliveries, approved or not; returns are not listed.
        ADOXf->Open(QStringLiteral("SELECT * FROM Q_GoodsOutList WHERE IsHy = 1 AND Cardnum = ? "
                                   "ORDER BY Indate, Autoid DESC"),
                    {card});
}

void TZ_Memberfrm::onAdd()
{
    // The tree's current node goes to the dialog as the type proposed for the new card.
    const QString saved = ShowMemberAdd(EditKind::Add, QString(), m_node);
    if (saved.isEmpty())
        return;
    ListRows();
    // The list is reread so that the new card is in it before it is selected.
    selectCard(saved);
}

void TZ_Memberfrm::onEdit()
{
    const QString card = CurrentCard();
    if (card.isEmpty())
        Refuse(QStringLiteral("无会员资料"));
    if (ShowMemberAdd(EditKind::Edit, card, m_node).isEmpty())
        return;
    ListRows();
    // Reselects the edited card, because ListRows moves to the first row.
    selectCard(card);
}

void TZ_Memberfrm::onDelete()
{
    const QString card = CurrentCard();
    if (card.isEmpty())
        return;
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认会员 \" ") + card + QStringLiteral(" \" 吗？"),
               QStringLiteral("删除确认")) != 1)
        return;
    // The deletion is done with the current user's name; a refusal shows its message, and the list
    // is reread afterwards.
    const Members::Outcome o = Members::DeleteCard(DmFrm->ADOConnMain, card, PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    ListRows();
}

void TZ_Memberfrm::onDeactivate()
{
    const QString card = CurrentCard();
    if (card.isEmpty())
        return;
    const QString name =
        ADOQuery1->Value(grid->CurrentRecord(), QStringLiteral("Hyname")).toString().trimmed();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确定要禁用会员卡：“") + card + QStringLiteral("会员姓名:") + name +
                   QStringLiteral("”吗？"),
               QStringLiteral("确认提示")) != 1)
        return;
    const Members::Outcome o = Members::DisableCard(DmFrm->ADOConnMain, card, PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    ListRows();
}

void TZ_Memberfrm::onReactivate()
{
    // The list is reread only when the stopped-records dialog reports a change.
    if (ShowStopZl(windowTitle(), QStringLiteral("HY")))
        ListRows();
}

void TZ_Memberfrm::onFind()
{
    const std::optional<Members::MemberSearch> s = FindHyWhere(windowTitle());
    if (!s)
        return;
    const Members::MemberQuery q = Members::MemberSearchQuery(*s);
    {
        // Signals are blocked so that clearing the quick-find box does not trigger ListRows and
        // replace the search result.
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    // The search result ignores the node chosen in the tree; m_node is left as it was.
    ADOQuery1->Open(DmFrm->ADOConnMain, q.sql, q.binds, q.unordered);
    statusText->setText(QStringLiteral("共 %1 张会员卡").arg(ADOQuery1->RecordCount()));
}

void TZ_Memberfrm::RunCardOp(const CardOpEntry& e)
{
    // The entry's own right is checked before anything else.
    CheckRight(QLatin1String(e.right), Right::IsRun);
    const int r = grid->CurrentRecord();
    if (r < 0 || ADOQuery1->IsEmpty())
        return;
    const int state = ADOQuery1->Value(r, QStringLiteral("Ztnum")).toInt();
    // An entry accepts the card when Ztnum equals e.state, or, when e.orState is nonzero, equals
    // e.orState. For example, with 1 and 5, a card in state 5 passes, while with 1 and 0 only
    // state 1 passes.
    if (state != e.state && (e.orState == 0 || state != e.orState))
        Refuse(QStringLiteral("当前卡状态为：\" ") +
               ADOQuery1->Value(r, QStringLiteral("ztname")).toString().trimmed() +
               QStringLiteral(" \"，无法执行") + QString::fromUtf8(e.operation) +
               QStringLiteral("操作！"));
    QString after;
    // ShowCardOp puts into after the card number to select once the list has been reread.
    if (!ShowCardOp(QLatin1String(e.mode), CurrentCard(), 1, &after))
        return;
    ListRows();
    selectCard(after);
}

void TZ_Memberfrm::editType()
{
    CheckRight(QStringLiteral("membertype"), Right::IsEdit);
    const QString node = NodeMemberType(categoryTree->currentItem());
    if (node == kMemberRoot)
        return;
    if (editMemberType(EditKind::Edit, node.toLongLong()) == 0)
        return;
    // Reload resets the tree and m_node to the root, so the edited type's node is found again by
    // its id. Making it current then lists that type's cards.
    const qint64 id = node.toLongLong();
    Reload();
    if (QTreeWidgetItem* n = FindMemberTypeNode(categoryTree, id))
        categoryTree->setCurrentItem(n);
}

void TZ_Memberfrm::deleteType()
{
    CheckRight(QStringLiteral("membertype"), Right::Isdel);
    QTreeWidgetItem* node = categoryTree->currentItem();
    const QString id = NodeMemberType(node);
    if (id == kMemberRoot)
        return;
    // The node's caption names the type in the confirmation.
    if (DeleteMemberType(id.toLongLong(), node->text(0)))
        Reload();
}

TZ_Memberfrm* OpenMembers()
{
    return ShowMdiForm(g_members);
}

// ---------------------------------------------------------------- card types

TZ_MemberTypeSfrm::TZ_MemberTypeSfrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("Membertype"), QStringLiteral("会员资料"), parent)
{
    setObjectName(QStringLiteral("TZ_MemberTypeSfrm"));
    setWindowTitle(QStringLiteral("会员卡类型资料"));
    titleLabel->setText(QStringLiteral("会员卡类型资料"));
    // The type list hides the member form's add, edit, delete and search controls and the tree,
    // leaving a flat list of Z_Membertype.
    for (QWidget* w : std::initializer_list<QWidget*>{Badd, Bedit, Bdel, btin, isstop, Fisstop,
                                                      Bfind, categoryTree, Qfind, btfindgo})
        w->hide();
    if (auto* l = titlePanel->findChild<QLabel*>(QStringLiteral("QfindLabel")))
        l->hide();
    keyHint->setText(QString());
    disconnect(Btal, nullptr, this, nullptr);
    OnClick(Btal, this, [this] {
        CheckRight(ModKey, Right::IsTabrow);
        // The card-type grid keeps its layout under kMember with the name "Membertype".
        if (ShowTableSet(kMember, QStringLiteral("Membertype"), grid, 0)) {
            ApplyGridCols(kMember, QStringLiteral("Membertype"), grid, 0);
            IsColChanged = 0;
        }
    });
    LoadGridCols(grid, kMember, QStringLiteral("Membertype"), true, 0);
    grid->SetSumListActive(true);
    connect(grid, &QAbstractItemView::doubleClicked, btEditlb, &QToolButton::click);
    Reload();
}

void TZ_MemberTypeSfrm::Reload(qint64 select)
{
    ShowWait(QStringLiteral("正在读取数据，请稍后....."), WaitAnim::Busy);
    ADOQuery1->Open(QStringLiteral("SELECT * FROM Z_Membertype ORDER BY Autoid"));
    // With select 0, the grid keeps whatever row the reopen left.
    if (select)
        SelectAutoid(grid, select);
    statusText->setText(QStringLiteral("共 %1 种会员卡类型").arg(ADOQuery1->RecordCount()));
}

qint64 TZ_MemberTypeSfrm::currentType() const
{
    const int r = grid->CurrentRecord();
    // 0 means no type is current; onEdit and onDelete then do nothing.
    return r < 0 || ADOQuery1->IsEmpty()
               ? 0
               : ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong();
}

void TZ_MemberTypeSfrm::onAdd()
{
    // Reloads only when a type was saved, and selects it by the id returned.
    if (const qint64 id = editMemberType(EditKind::Add, 0))
        Reload(id);
}

void TZ_MemberTypeSfrm::onEdit()
{
    const qint64 id = currentType();
    if (id == 0)
        return;
    if (editMemberType(EditKind::Edit, id))
        Reload(id);
}

void TZ_MemberTypeSfrm::onDelete()
{
    const qint64 id = currentType();
    if (id == 0)
        return;
    const QString name =
        ADOQuery1->Value(grid->CurrentRecord(), QStringLiteral("Membertype")).toString().trimmed();
    if (DeleteMemberType(id, name))
        Reload();
}

TZ_MemberTypeSfrm* OpenMemberTypes()
{
    return ShowMdiForm(g_types);
}
