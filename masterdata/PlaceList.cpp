/*
 * Builds the flat master lists of departments, warehouses, other income and expense items,
 * settlement accounts and expense items on one list form, and registers their list and picker
 * column designs. Each list is set up by a PlaceListSpec built here, which gives its texts, grid
 * layout and the function that opens its dialog. Each OpenXxList keeps its form in a QPointer, so
 * a second call brings back the open form, and only a form that did not exist before is listed and
 * given its caller. The list form reads rows through the virtual listSql, reloads after each add,
 * edit or delete and puts the cursor back near its row. The account list adds the cash account and
 * a balance recalculation; the expense list adds a category tree that narrows its rows.
 */
#include "PlaceForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// QPointer goes null when its form is destroyed, which is how each Open function tells a new form
// from one already open.
QPointer<TPlaceListfrm> g_bmList, g_ckList, g_othioList;
QPointer<TZ_Bankfrm> g_bankList;
QPointer<TZ_Farefrm> g_fareList;

// False while the system settings set is closed, so new lists then start with automatic numbering
// off.
bool autoNumberOption()
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
}

// Departments alone keep no saved column widths (savesLayout false), and their dialog gets no tree
// here, so no employee-list node is added.
PlaceListSpec bmListSpec()
{
    return PlaceListSpec{.kind = &BmKind(),
                         .modKey = QStringLiteral("bm"),
                         .modName = QStringLiteral("部门资料"),
                         .objectName = QStringLiteral("TZ_Bmfrm"),
                         .caption = QStringLiteral("部门资料管理"),
                         .heading = QStringLiteral("部门资料管理"),
                         .gridKey = QStringLiteral("bm"),
                         .savesLayout = false,
                         .statusFmt = QStringLiteral("共有： %1个部门"),
                         .msgEditEmpty = QStringLiteral("无部门资料！"),
                         .msgDelEmpty = QStringLiteral("无部门资料！"),
                         .delConfirm = QStringLiteral("确认删除部门： \" %1 \" 吗？"),
                         .edit = [](EditKind m, qint64 id, bool autoNo) {
                             return EditBm(m, id, QStringLiteral("部门资料管理"), autoNo);
                         }};
}

PlaceListSpec ckListSpec()
{
    return PlaceListSpec{.kind = &CkKind(),
                         .modKey = QStringLiteral("ck"),
                         .modName = QStringLiteral("仓库资料"),
                         .objectName = QStringLiteral("TZ_Ckfrm"),
                         .caption = QStringLiteral("仓库资料"),
                         .heading = QStringLiteral("仓库资料"),
                         .gridKey = QStringLiteral("ck"),
                         .statusFmt = QStringLiteral("共有： %1个仓库"),
                         .msgEditEmpty = QStringLiteral("无仓库资料！"),
                         .msgDelEmpty = QStringLiteral("无仓库数据！"),
                         .delConfirm = QStringLiteral("确认删除仓库  \" %1 \" 吗？"),
                         .edit = [](EditKind m, qint64 id, bool autoNo) {
                             return EditCk(m, id, QStringLiteral("仓库资料"), autoNo);
                         }};
}

// The edit function ignores the automatic-numbering flag and passes an empty direction, so the
// operator chooses income or expense in the dialog.
PlaceListSpec othioListSpec()
{
    return PlaceListSpec{
        .kind = &OthIOKind(),
        .modKey = QStringLiteral("othio"),
        .modName = QStringLiteral("其他收支项目"),
        .objectName = QStringLiteral("TZ_OthIOfrm"),
        .caption = QStringLiteral("其他收支项目"),
        .heading = QStringLiteral("其他收支项目管理"),
        .gridKey = QStringLiteral("othio"),
        .autoNumber = false,
        .exports = true,
        .statusFmt = QStringLiteral("共有： %1个收支项目"),
        .msgEditEmpty = QStringLiteral("无数据！"),
        .msgDelEmpty = QStringLiteral("无数据！"),
        .delConfirm = QStringLiteral("确认删除其他收支项目：\" %1 \" 吗？"),
        .edit = [](EditKind m, qint64 id, bool) { return EditOthIOItem(m, id, QString()); }};
}

PlaceListSpec bankListSpec()
{
    return PlaceListSpec{.kind = &BankKind(),
                         .modKey = QStringLiteral("bank"),
                         .modName = QStringLiteral("结算账户资料"),
                         .objectName = QStringLiteral("TZ_Bankfrm"),
                         .caption = QStringLiteral("结算账户"),
                         .heading = QStringLiteral("结算账户"),
                         .gridKey = QStringLiteral("bank"),
                         .exports = true,
                         .statusFmt = QStringLiteral("共: %1个结算账户资料"),
                         .msgEditEmpty = QStringLiteral("无结算账户资料！"),
                         .msgDelEmpty = QStringLiteral("无结算账户资料！"),
                         .delConfirm = QStringLiteral("确认删除结算账户： \" %1 \" 吗？"),
                         .edit = [](EditKind m, qint64 id, bool autoNo) {
                             return EditBank(m, id, QStringLiteral("结算账户"), autoNo);
                         }};
}

// No edit function: TZ_Farefrm replaces onAdd and onEdit and calls EditFareItem itself, so the
// base addRow and onEdit that would call it are not reached from this list.
PlaceListSpec fareListSpec()
{
    return PlaceListSpec{.kind = &FareKind(),
                         .modKey = QStringLiteral("fare"),
                         .modName = QStringLiteral("费用项目"),
                         .objectName = QStringLiteral("TZ_Farefrm"),
                         .caption = QStringLiteral("费用项目"),
                         .heading = QStringLiteral("费用项目管理"),
                         .gridKey = QStringLiteral("fare"),
                         .autoNumber = false,
                         .exports = true,
                         .statusFmt = QStringLiteral("共有： %1个费用项目"),
                         .msgEditEmpty = QStringLiteral("无费用项目资料！"),
                         .msgDelEmpty = QStringLiteral("无数据！"),
                         .delConfirm = QStringLiteral("确认删除费用项目：\" %1 \" 吗？")};
}

} // namespace

void RegisterPlaceGridDesigns()
{
    // A "sel" design is filed under 选择 and any other type under 资料; all of them go under 列表.
    auto reg = [](const char* type, const char* key, const char* name,
                  std::vector<GridColDesign> cols) {
        const bool sel = QLatin1String(type) == QLatin1String("sel");
        RegisterGridDesign({QLatin1String(type),
                            sel ? QStringLiteral("选择") : QStringLiteral("资料"),
                            QLatin1String(key), QString::fromUtf8(name), 0, QStringLiteral("列表"),
                            true, std::move(cols)});
    };
    reg("zl", "bm", "部门资料",
        {{"bmnum", "部门编码", 90},
         {"bmname", "部门名称", 150},
         {"Entmen", "部门主管", 90},
         {"py", "助记码", 70},
         {"rem", "备注", 200}});
    reg("sel", "sel_bm", "部门选择",
        {{"bmnum", "部门编码", 90}, {"bmname", "部门名称", 150}, {"Entmen", "部门主管", 90}});
    reg("zl", "ck", "仓库资料",
        {{"cknum", "仓库编码", 90},
         {"ckname", "仓库名称", 150},
         {"Entmen", "库管员", 90},
         {"Cktype", "仓库类型", 70},
         {"py", "助记码", 70},
         {"rem", "备注", 200}});
    reg("sel", "sel_ck", "仓库选择",
        {{"cknum", "仓库编码", 90}, {"ckname", "仓库名称", 150}, {"Entmen", "库管员", 90}});
    reg("zl", "bank", "结算账户资料",
        {{"Banknum", "账户编码", 90},
         {"Bankname", "账户名称", 150},
         {"Yhname", "开户银行", 120},
         {"Yhnum", "银行账号", 140},
         {"QcBankBal", "期初余额", 90, true, false, true, "s"},
         {"BankBal", "账户余额", 90, true, false, true, "s"},
         {"py", "助记码", 70},
         {"rem", "备注", 160}});
    reg("sel", "Sel_bank", "结算账户选择",
        {{"Banknum", "账户编码", 90},
         {"Bankname", "账户名称", 150},
         {"BankBal", "账户余额", 90, true, false, false, "s"}});
    reg("zl", "fare", "费用项目",
        {{"Sortname", "费用类别", 110},
         {"Farename", "费用项目", 160},
         {"py", "助记码", 70},
         {"Rem", "说明", 200}});
    reg("sel", "sel_fare", "费用项目选择", {{"Farename", "费用项目", 160}, {"Rem", "备注", 160}});
    reg("zl", "othio", "其他收支项目",
        {{"Othiotype", "类型", 80},
         {"OthIoname", "收支项目", 160},
         {"py", "助记码", 70},
         {"Rem", "说明", 200}});
    reg("sel", "sel_Othio", "其他收支选择",
        {{"Othiotype", "类别", 80}, {"OthIoname", "收支项目", 160}, {"Rem", "备注", 160}});
}

TPlaceListfrm::TPlaceListfrm(const PlaceListSpec& spec, QWidget* parent)
    : TbaseMdizlfrm(spec.modKey, spec.modName, parent), m_spec(spec)
{
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);
    titleLabel->setText(spec.heading);
    // A flat list: no categories, quick find, column dialog, search, import
    // or deactivation.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Baddlb, btEditlb, btdellb, Btal, btin, isstop, Fisstop,
                                         Bfind, Qfind, btfindgo, categoryTree})
        w->hide();
    if (QWidget* l = titlePanel->findChild<QWidget*>(QStringLiteral("QfindLabel")))
        l->hide();
    Bout->setVisible(spec.exports);
    zdnum->setVisible(spec.autoNumber);
    zdnum->setChecked(spec.autoNumber && autoNumberOption());
    // Layout comes from the "zl" designs registered by RegisterPlaceGridDesigns under the spec's
    // gridKey.
    LoadGridCols(grid, QStringLiteral("zl"), spec.gridKey, true, 0);
    // Departments are edited with the button only.
    if (spec.kind != &BmKind())
        connect(grid, &QAbstractItemView::doubleClicked, this, [this] { Bedit->click(); });
    // Keeps the row count in the status line right after any reload of the query, not only those
    // made by ListRows.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { updateStatus(); });
}

ListLayoutRef TPlaceListfrm::SavedLayout() const
{
    // An empty reference means changed widths are not saved when the list closes.
    if (!m_spec.savesLayout)
        return {};
    return {QStringLiteral("zl"), m_spec.gridKey};
}

SqlWithBinds TPlaceListfrm::listSql() const
{
    return MasterListSql(*m_spec.kind, QString(), QString());
}

void TPlaceListfrm::ListRows()
{
    // Virtual, so the expense list's category filter applies here as well.
    const SqlWithBinds q = listSql();
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

void TPlaceListfrm::updateStatus()
{
    statusText->setText(m_spec.statusFmt.arg(ADOQuery1->RecordCount()));
}

qint64 TPlaceListfrm::currentAutoid() const
{
    const int r = grid->CurrentRecord();
    // 0 stands for no current row; real rows are identified by Autoid.
    return r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() : 0;
}

QString TPlaceListfrm::currentName() const
{
    const int r = grid->CurrentRecord();
    return r >= 0 ? ADOQuery1->Value(r, m_spec.kind->nameCol).toString().trimmed() : QString();
}

void TPlaceListfrm::selectAutoid(qint64 id)
{
    // Linear scan of the loaded rows; when no row has the Autoid the current row is left as it
    // was.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() == id)
            grid->SetCurrentRecord(r);
}

qint64 TPlaceListfrm::addRow()
{
    return m_spec.edit(EditKind::Add, 0, zdnum->isChecked());
}

void TPlaceListfrm::onAdd()
{
    // Reloads even when id is 0, because a continuous add may have saved rows before the dialog
    // was cancelled.
    const qint64 id = addRow();
    // A continuous add may have saved rows before the dialog was cancelled.
    ListRows();
    if (id)
        selectAutoid(id);
}

void TPlaceListfrm::onEdit()
{
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty())
        Refuse(m_spec.msgEditEmpty);
    // Checked against the database, not the loaded rows, so a row deleted by another user is
    // refused with its name before the dialog opens.
    const qint64 id = currentAutoid();
    if (!MasterRowExists(*m_spec.kind, id))
        Refuse(m_spec.kind->msgGone.arg(currentName()));
    // The position is taken before the dialog and reloading; after the reload qMin clamps it, e.g.
    // row 5 with only 4 rows left becomes row 3.
    const int row = grid->CurrentRecord();
    m_spec.edit(EditKind::Edit, id, false);
    ListRows();
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TPlaceListfrm::onDelete()
{
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty())
        Refuse(m_spec.msgDelEmpty);
    const int row = grid->CurrentRecord();
    // Captured before deleting, because the row and its name are gone after the reload.
    const QString name = currentName();
    // Only a return of 1 goes on; any other answer leaves the row.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, m_spec.delConfirm.arg(name),
               QStringLiteral("删除确认")) != 1)
        return;
    const ActionOutcome o = DeleteMaster(*m_spec.kind, currentAutoid());
    if (!o.done)
        Refuse(o.message == m_spec.kind->msgGone.arg(QString()) ? m_spec.kind->msgGone.arg(name)
                                                                : o.message);
    ListRows();
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TPlaceListfrm::onRefresh()
{
    ListRows();
    grid->setFocus();
}

TPlaceListfrm* OpenBmList(const QString& callerName)
{
    // Tested before ShowMdiForm, which may create the form; only a new form takes the caller and
    // lists rows, so an open one keeps both.
    const bool fresh = !g_bmList;
    TPlaceListfrm* f = ShowMdiForm(g_bmList, bmListSpec());
    if (fresh) {
        f->CallFrom = callerName;
        f->ListRows();
    }
    return f;
}

TPlaceListfrm* OpenCkList()
{
    const bool fresh = !g_ckList;
    TPlaceListfrm* f = ShowMdiForm(g_ckList, ckListSpec());
    if (fresh)
        f->ListRows();
    return f;
}

TPlaceListfrm* OpenOthIOList()
{
    const bool fresh = !g_othioList;
    TPlaceListfrm* f = ShowMdiForm(g_othioList, othioListSpec());
    if (fresh)
        f->ListRows();
    return f;
}

// Settlement accounts.

TZ_Bankfrm::TZ_Bankfrm(QWidget* parent) : TPlaceListfrm(bankListSpec(), parent)
{
    // Placed right after the refresh button, with its icon and size, when the toolbar uses a
    // QHBoxLayout; otherwise the button is not inserted into a layout.
    Brecalc = new QToolButton(toolBar);
    Brecalc->setObjectName(QStringLiteral("Brecalc"));
    Brecalc->setText(QStringLiteral("重新计算"));
    Brecalc->setIcon(Bflash->icon());
    Brecalc->setIconSize(Bflash->iconSize());
    Brecalc->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Brecalc->setAutoRaise(true);
    Brecalc->setFocusPolicy(Qt::NoFocus);
    if (auto* l = qobject_cast<QHBoxLayout*>(toolBar->layout()))
        l->insertWidget(l->indexOf(Bflash) + 1, Brecalc);
    OnClick(Brecalc, this, [this] {
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
                   QStringLiteral("确定重新计算账户余额？"), QStringLiteral("提示")) != 1)
            return;
        // Recalculates the accounts as listed, codes as stored; RecalcBankBalances trims each code
        // and runs them all in one transaction, and the list is reloaded to show the new balances.
        QStringList codes;
        for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
            codes << ADOQuery1->Value(r, QStringLiteral("Banknum")).toString();
        RecalcBankBalances(codes);
        ListRows();
        ShowInfo(QStringLiteral("计算完成"));
    });
}

void TZ_Bankfrm::showBalanceColumns()
{
    // Before the system is started the opening balance QcBankBal is shown and the running BankBal
    // hidden; once it is started the other way round. A column missing from the layout is skipped.
    const bool started = DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    if (const int c = grid->ColumnByField(QStringLiteral("QcBankBal")); c >= 0)
        grid->SetColumnVisible(c, !started);
    if (const int c = grid->ColumnByField(QStringLiteral("BankBal")); c >= 0)
        grid->SetColumnVisible(c, started);
}

void TZ_Bankfrm::ListRows()
{
    // Runs before the query, so a cash account it inserts appears in the same listing.
    EnsureCashAccount();
    TPlaceListfrm::ListRows();
    showBalanceColumns();
}

void TZ_Bankfrm::onEdit()
{
    // The cash account is refused by its name 现金 or by its code, before the base checks of row
    // existence.
    if (ADOQuery1->IsOpen() && !ADOQuery1->IsEmpty() &&
        (currentName() == QLatin1String("现金") ||
         ADOQuery1->Value(grid->CurrentRecord(), QStringLiteral("Banknum")).toString().trimmed() ==
             QLatin1String(CashBanknum)))
        Refuse(BankKind().msgBuiltinEdit);
    TPlaceListfrm::onEdit();
}

void TZ_Bankfrm::onRefresh()
{
    ListRows();
    grid->setFocus();
}

TZ_Bankfrm* OpenBankList(const QString& callerName)
{
    const bool fresh = !g_bankList;
    TZ_Bankfrm* f = ShowMdiForm(g_bankList);
    if (fresh) {
        f->CallFrom = callerName;
        f->ListRows();
    }
    return f;
}

// Expense items.

QTreeWidgetItem* FillOthSortTree(QTreeWidget* tree, const QString& modname)
{
    // The root's data is an empty string, which is what SelectedSortnum returns for it; each child
    // carries its category's Autoid as text, in Autoid order.
    tree->clear();
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {QStringLiteral("所有类别")});
    root->setData(0, Qt::UserRole, QString());
    QSqlQuery q = RunQuery(
        DmFrm->ADOConnMain,
        QStringLiteral("SELECT Autoid, Sortname FROM Z_Sort WHERE Modname=? ORDER BY Autoid"),
        {modname});
    while (q.next()) {
        auto* n = new QTreeWidgetItem(root, {q.value(1).toString().trimmed()});
        n->setData(0, Qt::UserRole, q.value(0).toString());
    }
    tree->expandAll();
    // Leaves the root current, so a freshly filled tree lists all categories.
    tree->setCurrentItem(root);
    return root;
}

TZ_Farefrm::TZ_Farefrm(QWidget* parent) : TPlaceListfrm(fareListSpec(), parent)
{
    categoryTree->show();
    Baddlb->show();
    // Every change of the current node relists the items for that node; a null node, as during
    // clearing, is ignored.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (n)
            RunAction([this] { ListRows(); });
    });
    loadTree();
}

QString TZ_Farefrm::SelectedSortnum() const
{
    const QTreeWidgetItem* n = categoryTree->currentItem();
    return n ? n->data(0, Qt::UserRole).toString() : QString();
}

SqlWithBinds TZ_Farefrm::listSql() const
{
    return MasterListSql(FareKind(), SelectedSortnum(), QString());
}

void TZ_Farefrm::loadTree()
{
    {
        // Blocked while filling, since clearing and setting the current node would otherwise
        // relist once per change; the rows are listed once afterwards.
        const QSignalBlocker b(categoryTree);
        FillOthSortTree(categoryTree, QStringLiteral("FARE"));
    }
    ListRows();
}

void TZ_Farefrm::onAdd()
{
    const QTreeWidgetItem* n = categoryTree->currentItem();
    const QString s = SelectedSortnum();
    // At the root, or with no current node, both category arguments are empty and the new item has
    // no category; otherwise it gets the node's Autoid and text.
    const qint64 id = EditFareItem(EditKind::Add, 0, s, s.isEmpty() || !n ? QString() : n->text(0));
    ListRows();
    if (id)
        selectAutoid(id);
}

void TZ_Farefrm::onEdit()
{
    // With the tree focused, 修改 acts on the category instead of the item.
    if (categoryTree->hasFocus()) {
        btEditlbClick();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(m_spec.msgEditEmpty);
    const qint64 id = currentAutoid();
    if (!MasterRowExists(FareKind(), id))
        Refuse(FareKind().msgGone.arg(currentName()));
    const int row = grid->CurrentRecord();
    // Empty category arguments on edit: the header says the category is written only for new
    // items.
    EditFareItem(EditKind::Edit, id, QString(), QString());
    ListRows();
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TZ_Farefrm::onDelete()
{
    if (categoryTree->hasFocus()) {
        btdellbClick();
        return;
    }
    TPlaceListfrm::onDelete();
}

void TZ_Farefrm::onAddCategory()
{
    EditOthSort(EditKind::Add, QStringLiteral("FARE"), 0, windowTitle(), categoryTree);
}

void TZ_Farefrm::onEditCategory()
{
    QTreeWidgetItem* n = categoryTree->currentItem();
    const QString s = SelectedSortnum();
    if (!n || s.isEmpty())
        Refuse(QStringLiteral("根节点不能修改！"));
    if (OthSortName(QStringLiteral("FARE"), s.toLongLong()).isEmpty())
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除，无法修改！\r\r请点击刷新后重新选择！")
                   .arg(n->text(0)));
    // A nonzero result means the rename was saved; SaveOthSort also rewrites the items' copied
    // category name, so the rows are relisted to show it.
    if (EditOthSort(EditKind::Edit, QStringLiteral("FARE"), s.toLongLong(), windowTitle(),
                    categoryTree))
        ListRows();
}

void TZ_Farefrm::onDeleteCategory()
{
    QTreeWidgetItem* n = categoryTree->currentItem();
    const QString s = SelectedSortnum();
    if (!n || s.isEmpty())
        Refuse(QStringLiteral("根节点不能修改！"));
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认删除该类别： \" %1 \" 吗？").arg(n->text(0)),
               QStringLiteral("删除确认")) != 1)
        return;
    // Also succeeds when another user already removed the category, so the node is dropped either
    // way.
    const OthSortOutcome o = DeleteOthSort(QStringLiteral("FARE"), s.toLongLong());
    if (!o.done)
        Refuse(o.message);
    // Moves to the root before deleting n so the tree's current item is never the deleted node;
    // the change relists all items.
    categoryTree->setCurrentItem(categoryTree->topLevelItem(0));
    delete n;
}

void TZ_Farefrm::onRefresh()
{
    loadTree();
    grid->setFocus();
}

TZ_Farefrm* OpenFareList()
{
    // No explicit listing: the form's constructor lists its rows through loadTree.
    return ShowMdiForm(g_fareList);
}
