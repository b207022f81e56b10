/*
 * Holds the customer list window and registers the grid column sets the customer windows use.
 * RegisterMasterListGridDesigns registers three designs: "kh" ends with the receivable balance,
 * "khqc" ends with three opening-balance columns, and "sel_kh" is the picker's. TZ_khfrm loads its
 * columns, fills the category tree and lists the customers of the chosen category, narrowed by the
 * text in Qfind. Add, edit and delete go through EditKh, ReadMasterRow and DeleteMaster, then
 * re-read the rows and keep the cursor near where it was. The one open list is held in g_khList.
 */
#include "KhForms.h"

#include "CategoryForms.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PubState.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

namespace {
// A QPointer turns null when the window it points at is destroyed, so a closed list leaves no
// dangling pointer behind.
QPointer<TZ_khfrm> g_khList;

// Reads false while the system options set is not open, so automatic numbering is off until the
// options are read.
bool autoNumberOption()
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
}
} // namespace

void RegisterMasterListGridDesigns()
{
    // The columns shared by both list layouts. Each layout adds its balance columns after "rem",
    // so those always come last.
    const std::vector<GridColDesign> common{{"khnum", "客户编码", 90},
                                            {"khname", "客户名称", 180},
                                            {"khsortname", "客户类别", 90},
                                            {"Grade", "客户等级", 80},
                                            {"Area", "区域", 70},
                                            {"lxman", "联系人", 70},
                                            {"tel", "电话", 90},
                                            {"phone", "手机", 90},
                                            {"address", "地址", 160},
                                            {"xysum", "信誉额度", 80, true, false, false, "s"},
                                            {"JsDay", "结算期限", 60},
                                            {"py", "助记码", 70},
                                            {"rem", "备注", 120}};
    // Builds one list design under `key`. For example, "kh" ends with khbal, while "khqc" (opening
    // true) ends with Qcys, Qcyus and Qckhbal instead.
    auto list = [&](const QString& key, bool opening) {
        GridDesign d{QStringLiteral("zl"),
                     QStringLiteral("资料"),
                     key,
                     QStringLiteral("客户资料"),
                     0,
                     QStringLiteral("列表"),
                     true,
                     common};
        if (opening) {
            d.Cols.push_back({"Qcys", "期初应收", 90, true, false, true, "s"});
            d.Cols.push_back({"Qcyus", "期初预收", 90, true, false, true, "s"});
            d.Cols.push_back({"Qckhbal", "期初余额", 90, true, false, true, "s"});
        } else {
            d.Cols.push_back({"khbal", "应收余额", 90, true, false, true, "s"});
        }
        RegisterGridDesign(d);
    };
    list(QStringLiteral("kh"), false);
    list(QStringLiteral("khqc"), true);
    // "Sel" is the tick column that RunMasterPicker shows only when several rows may be taken.
    // Bal1 is the alias that kBal in KhSel.cpp computes.
    GridDesign sel{QStringLiteral("sel"),
                   QStringLiteral("选择"),
                   QStringLiteral("sel_kh"),
                   QStringLiteral("客户选择"),
                   0,
                   QStringLiteral("列表"),
                   true,
                   {{"Sel", "选择", 40, false, true},
                    {"khnum", "客户编码", 90},
                    {"khname", "客户名称", 180},
                    {"lxman", "联系人", 70},
                    {"tel", "电话", 90},
                    {"Bal1", "应收余额", 90, true, false, false, "s"},
                    {"address", "地址", 160}}};
    RegisterGridDesign(sel);
}

TZ_khfrm* OpenKhList()
{
    return ShowMdiForm(g_khList);
}

TZ_khfrm::TZ_khfrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("kh"), QStringLiteral("客户资料"), parent)
{
    setObjectName(QStringLiteral("TZ_khfrm"));
    setWindowTitle(QStringLiteral("客户资料"));
    titleLabel->setText(QStringLiteral("客户资料管理"));
    zdnum->show();
    zdnum->setChecked(autoNumberOption());
    // The columns are loaded before loadTree at the end of the constructor opens the rows, so the
    // first listing already has the saved layout.
    const ListLayoutRef layout = SavedLayout();
    LoadGridCols(grid, layout.type, layout.key, true, 0);
    // A null node arrives while the tree is being cleared and is ignored. Any category other than
    // the root "00" is looked up in Z_Sort first, so one that another user has deleted is reported
    // through Refuse with the node's text.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (!n)
            return;
        RunAction([this, n] {
            const QString s = NodeSortnum(n);
            if (s != QLatin1String("00") &&
                !ScalarOn(DmFrm->ADOConnMain,
                          QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname='KH' AND Sortnum=?"),
                          {s})
                     .isValid())
                Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”后重新选择！")
                           .arg(n->text(0)));
            m_sortname = n->text(0);
            // Clearing Qfind would fire its textChanged handler and list the rows a second time.
            // The blocker leaves a single ListRows, which shows the whole category unfiltered.
            const QSignalBlocker b(Qfind);
            Qfind->clear();
            ListRows();
        });
    });
    connect(Qfind, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    // Whenever ADOQuery1 is reopened, the count in the status line follows it.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { updateStatus(); });
    // This runs after the connections are made. loadTree blocks the tree's signals itself, so
    // filling the tree does not reach the currentItemChanged handler above.
    loadTree();
}

QString TZ_khfrm::SelectedSortnum() const
{
    return NodeSortnum(categoryTree->currentItem());
}

void TZ_khfrm::loadTree()
{
    // With the tree's signals blocked, the handler does not set m_sortname, so the root's text is
    // set here by hand and the rows are listed once.
    const QSignalBlocker b(categoryTree);
    QTreeWidgetItem* root =
        FillCategoryTree(categoryTree, QStringLiteral("KH"), QStringLiteral("全部客户"));
    m_sortname = root->text(0);
    ListRows();
}

void TZ_khfrm::ListRows()
{
    // Both filters go into one query. For example, category "01" with "abc" in Qfind lists only
    // the customers of "01" that match "abc". After a category change Qfind is empty, so only the
    // category applies.
    const SqlWithBinds q = MasterListSql(KhKind(), SelectedSortnum(), Qfind->text());
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

void TZ_khfrm::updateStatus()
{
    // For example, "全部客户 ：共 12 位客户".
    statusText->setText(
        QStringLiteral("%1 ：共 %2 位客户").arg(m_sortname).arg(ADOQuery1->RecordCount()));
}

qint64 TZ_khfrm::currentAutoid() const
{
    const int r = grid->CurrentRecord();
    // A current record of -1 (no row) gives 0, which the callers treat as no record.
    return r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() : 0;
}

// The selected category is checked in Z_Sort again right before the dialog opens, because another
// user may have deleted it since it was chosen. The new row is selected only when EditKh returns a
// non-zero Autoid, that is, when something was saved.
void TZ_khfrm::onAdd()
{
    const QString s = SelectedSortnum();
    if (s != QLatin1String("00") &&
        !ScalarOn(DmFrm->ADOConnMain,
                  QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname='KH' AND Sortnum=?"), {s})
             .isValid())
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除！\r\r请点击：“刷新”按钮后重新选择！")
                   .arg(m_sortname));
    const qint64 id = EditKh(EditKind::Add, 0, windowTitle(), s, m_sortname, zdnum->isChecked());
    if (id) {
        ListRows();
        SelectAutoid(grid, id);
    }
}

void TZ_khfrm::onEdit()
{
    // While the category tree has the focus, the edit key edits the category instead of a
    // customer.
    if (categoryTree->hasFocus()) {
        onEditCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无客户资料"));
    const int row = grid->CurrentRecord();
    const qint64 id = currentAutoid();
    // The row is read again from the database, so a customer deleted meanwhile by another user is
    // reported by its name instead of opening an empty dialog.
    if (ReadMasterRow(KhKind(), id).isEmpty())
        Refuse(KhKind().msgGone.arg(
            ADOQuery1->Value(row, QStringLiteral("khname")).toString().trimmed()));
    if (EditKh(EditKind::Edit, id, windowTitle(), SelectedSortnum(), m_sortname, false)) {
        ListRows();
        // The old row index is clamped to the new count. For example, row 5 with only 5 rows left
        // goes to row 4, and with no rows left it goes to -1.
        grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
    }
}

void TZ_khfrm::onDelete()
{
    if (categoryTree->hasFocus()) {
        onDeleteCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无客户数据！"));
    const int row = grid->CurrentRecord();
    const QString name = ADOQuery1->Value(row, QStringLiteral("khname")).toString().trimmed();
    // MsgBox gives 1 for OK. Any other answer leaves everything as it was.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确认删除客户  \" %1 \" 吗？").arg(name),
               QStringLiteral("删除确认")) != 1)
        return;
    const ActionOutcome o = DeleteMaster(KhKind(), currentAutoid());
    // When the refusal text holds an empty “”, it is replaced by msgGone filled with this row's
    // name.
    if (!o.done)
        Refuse(o.message.contains(QStringLiteral("“”")) ? KhKind().msgGone.arg(name) : o.message);
    ListRows();
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TZ_khfrm::onDeactivate()
{
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("未选择客户数据!"));
    const QString name =
        ADOQuery1->Value(grid->CurrentRecord(), QStringLiteral("khname")).toString().trimmed();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确定要禁用客户：“%1”吗？").arg(name), QStringLiteral("确认")) != 1)
        return;
    // After deactivating, the rows are re-read, so the list reflects the customer's new state.
    const ActionOutcome o = DeactivateMaster(KhKind(), currentAutoid());
    if (!o.done)
        Refuse(o.message);
    ListRows();
}

void TZ_khfrm::onReactivate()
{
    // Re-enabling is the deactivated-records dialog's, which lists them.
    ShowInfo(QStringLiteral("请在“禁用资料”中恢复已禁用的客户。"));
}

void TZ_khfrm::onAddCategory()
{
    AddCategoryFromList(categoryTree, QStringLiteral("KH"), windowTitle());
}

void TZ_khfrm::onEditCategory()
{
    EditCategoryFromList(categoryTree, QStringLiteral("KH"), windowTitle());
    // The customers of the category now carry its new name.
    if (QTreeWidgetItem* n = categoryTree->currentItem())
        m_sortname = n->text(0);
    ListRows();
}

void TZ_khfrm::onDeleteCategory()
{
    QTreeWidgetItem* node = categoryTree->currentItem();
    if (!node)
        return;
    // The operator is asked before the check for sub-categories. A node with children is refused
    // only after the OK.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确认删除客户类别：\" %1 \" 吗？").arg(node->text(0)),
               QStringLiteral("删除提示")) != 1)
        return;
    if (node->childCount() > 0)
        Refuse(QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除！"));
    const ActionOutcome o = DeleteMasterCategory(KhKind(), NodeSortnum(node));
    if (!o.done)
        Refuse(o.message);
    // On success only the tree node is removed. The grid is not re-read here.
    delete node;
}

void TZ_khfrm::onRefresh()
{
    // Re-reads the tree from the database and returns to the root, which also lists all customers
    // again.
    loadTree();
    grid->setFocus();
}

void TZ_khfrm::onFind()
{
    // Empty sql means the search was cancelled, and the current rows stay. After a search, Qfind
    // is emptied without re-listing, so the search result is not replaced by the category listing.
    // The tree keeps its previous selection.
    const SqlWithBinds q = FindKhWhere(QStringLiteral("Kh"));
    if (q.sql.isEmpty())
        return;
    {
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}
