/*
 * The dialog that lists the deactivated records of one family and re-enables the ones the operator
 * selects. RegisterStopZlGridDesigns registers one grid layout per family, with tab numbers 0 to
 * 4. The constructor loads the layout matching kind.tabType and opens ADOQuery1 on StopZlListSql.
 * onSave reads each selected row's key column and hands the codes to ReactivateRecords.
 * Reactivated is set only on success, and ShowStopZl returns it so the caller knows to list its
 * rows again.
 */
#include "Z_StopZl.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "Icons.h"
#include "StopZl.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

void RegisterStopZlGridDesigns()
{
    // All families share the group "oth" and module "Stopzl"; type is the tab number the
    // constructor later passes as kind.tabType.
    auto tab = [](int type, const char* name, std::vector<GridColDesign> cols) {
        RegisterGridDesign({QStringLiteral("oth"), QStringLiteral("其他"), QStringLiteral("Stopzl"),
                            QStringLiteral("禁用资料管理"), type, QString::fromUtf8(name), true,
                            std::move(cols)});
    };
    tab(0, "商品",
        {{"Goodsnum", "商品编码", 90},
         {"Goodsname", "商品名称", 160},
         {"spec", "规格型号", 90},
         {"Units", "基本单位", 60},
         {"Goodssortname", "商品类别", 90},
         {"Bar", "条码", 100},
         {"rem", "备注", 120}});
    tab(1, "供应商",
        {{"gysnum", "供应商编码", 90},
         {"gysname", "供应商名称", 180},
         {"Gyssortname", "供应商类别", 90},
         {"lxman", "联系人", 70},
         {"tel", "电话", 90},
         {"Address", "地址", 160},
         {"gysbal", "应付余额", 90, true, false, false, "s"}});
    tab(2, "客户",
        {{"khnum", "客户编码", 90},
         {"khname", "客户名称", 180},
         {"khsortname", "客户类别", 90},
         {"Grade", "客户等级", 80},
         {"lxman", "联系人", 70},
         {"tel", "电话", 90},
         {"address", "地址", 160},
         {"khbal", "应收余额", 90, true, false, false, "s"}});
    tab(3, "员工",
        {{"ygnum", "员工编码", 90},
         {"ygname", "员工姓名", 90},
         {"bmname", "所属部门", 90},
         {"sex", "性别", 40},
         {"zhiwu", "职务", 80},
         {"Phone", "手机", 90},
         {"StopDay", "离职日期", 80},
         {"StopWhy", "离职原因", 140}});
    tab(4, "会员",
        {{"Cardnum", "会员卡号", 100},
         {"Hyname", "会员姓名", 90},
         {"Membertype", "会员卡类型", 90},
         {"Phone", "手机", 90},
         {"ztname", "状态", 60},
         {"Linkkhname", "关联客户", 120}});
}

bool ShowStopZl(const QString& callerName, const QString& kind)
{
    const StopZlKind* k = FindStopZlKind(kind);
    // An unknown kind opens no dialog and reports nothing re-enabled.
    if (!k)
        return false;
    TZ_StopZlfrm f(*k);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.Reactivated;
}

TZ_StopZlfrm::TZ_StopZlfrm(const StopZlKind& kind, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("TZ_StopZlfrm"));
    ModKey = QStringLiteral("Stopzl");
    ModName = QStringLiteral("禁用资料管理");
    setWindowTitle(kind.title);
    grid = new DbGrid(fieldsPanel);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->SetGridReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows with extended selection let the operator pick several records with Ctrl and
    // Shift.
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->SetDataSet(ADOQuery1);
    auto* v = new QVBoxLayout(fieldsPanel);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(grid);
    Btadd->setText(QStringLiteral("反禁用"));
    SetIcon(Btadd, QStringLiteral("edit-undo"));
    Btclose->setText(QStringLiteral("关闭"));
    cb1->hide();
    Btall = new QPushButton(QStringLiteral("全选"), buttonBar);
    Btall->setObjectName(QStringLiteral("Btall"));
    Btall->setAutoDefault(false);
    Btall->resize(75, 25);
    // Btall is placed by hand at the left of buttonBar rather than through a layout.
    Btall->move(10, 8);
    SetIcon(Btall, QStringLiteral("edit-select-all"));
    OnClick(Btall, this, [this] { BtallClick(); });
    // The tab type picks which of the five registered layouts the grid shows.
    LoadGridCols(grid, QStringLiteral("oth"), QStringLiteral("Stopzl"), true, kind.tabType);
    const SqlWithBinds q = StopZlListSql(kind);
    ADOQuery1->Open(q.sql, q.binds);
    resize(700, 440);
}

void TZ_StopZlfrm::BtallClick()
{
    // m_allSelected records only this button's last action, not a selection the operator changed
    // by hand. The next click therefore always flips from that last action.
    m_allSelected = !m_allSelected;
    if (m_allSelected)
        grid->selectAll();
    else
        grid->clearSelection();
    Btall->setText(m_allSelected ? QStringLiteral("全清") : QStringLiteral("全选"));
}

void TZ_StopZlfrm::onSave()
{
    // selectedRows gives one index per fully selected row, whatever columns were clicked.
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    if (rows.isEmpty())
        Refuse(QStringLiteral("没有选中的禁用资料！"));
    // Only a result of 1 (OK) goes on; any other answer leaves the dialog open with its selection.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确定要反禁用资料吗？"),
               QStringLiteral("确认提示")) != 1)
        return;
    QStringList codes;
    for (const QModelIndex& i : rows)
        codes << ADOQuery1->Value(i.row(), m_kind.keyCol).toString().trimmed();
    const ActionOutcome o = ReactivateRecords(m_kind, codes);
    // On failure the message is shown and the dialog is rejected, so Reactivated stays false and
    // the caller does not refresh.
    if (!o.done) {
        ShowInfo(o.message);
        reject();
        return;
    }
    Reactivated = true;
    accept();
}
