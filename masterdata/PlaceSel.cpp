/*
 * A modal picker for the flat master lists, driven by a PlaceSelSpec. Each Select* function fills
 * a spec with the kind, captions, module and grid keys, result column, row filter and an add
 * callback, then runs it through runPicker, which returns the picked code or an empty string. The
 * dialog relists through MasterListSql whenever the search text changes and, for the expense-item
 * kind only, whenever the current node of the category tree changes. Picking copies the spec's
 * result column of the current row into Code and sets IsOk. Adding runs the spec's callback,
 * relists, and moves the cursor to the Autoid it returned.
 */
#include "PlaceForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "SysPub.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Pickers never offer a deactivated record.
const QString kActive = QStringLiteral("COALESCE(isstop,0)=0");

bool autoNumberOption()
{
    // Auto numbering counts as off whenever the system-config dataset is not open, rather than
    // reading the option from a closed set.
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
}

QString runPicker(const PlaceSelSpec& spec, const QString& callerName)
{
    TPlaceSelfrm f(spec);
    f.CallFrom = callerName;
    ExecDialog(f);
    // Cancelling and closing on an empty list both give the caller an empty string, so the two
    // cases look the same from outside.
    return f.IsOk ? f.Code : QString();
}

} // namespace

TPlaceSelfrm::TPlaceSelfrm(const PlaceSelSpec& spec, QWidget* parent)
    : TBaseModSelfrm(parent), m_spec(spec)
{
    setObjectName(spec.objectName);
    setWindowTitle(spec.caption);
    ModKey = spec.modKey;
    ModName = spec.modName;
    resize(560, 400);
    LoadGridCols(grid, QStringLiteral("sel"), spec.gridKey, false, 0);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    // No find type: the box searches the code (or name), name and initials.
    Findtype->hide();
    // The loop hides the label that belongs to the find-type box and retitles every other label in
    // findGroup, choosing the text by whether the kind has a code column.
    for (QLabel* l : findGroup->findChildren<QLabel*>()) {
        if (l->buddy() == Findtype || l->text() == QStringLiteral("查询类型 ："))
            l->hide();
        else
            l->setText(spec.kind->codeCol.isEmpty() ? QStringLiteral("按名称/助记码查询：")
                                                    : QStringLiteral("按编码/名称查询："));
    }
    BtMore->hide();
    // This compares addresses, so the tree and the add-category button appear only when the spec
    // points at the very object FareKind() returns.
    const bool tree = spec.kind == &FareKind();
    Btaddlb->setVisible(tree);
    categoryTree->setVisible(tree);
    if (tree) {
        FillOthSortTree(categoryTree, QStringLiteral("FARE"));
        // The search text is cleared under a signal blocker so that textChanged does not fire a
        // second ListRows; a category change lists exactly once.
        connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
            const QSignalBlocker b(Findtj);
            Findtj->clear();
            RunAction([this] { ListRows(); });
        });
    }
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    ListRows();
}

QString TPlaceSelfrm::SelectedSortnum() const
{
    const QTreeWidgetItem* n = categoryTree->currentItem();
    // With no current node the sort number is empty and goes to MasterListSql unchanged.
    return n ? n->data(0, Qt::UserRole).toString() : QString();
}

void TPlaceSelfrm::ListRows()
{
    // The query combines the tree's category, the search text, and the spec's own where clause
    // with its binds; for the other-items picker that clause is Othiotypenum=? bound to the
    // direction.
    const SqlWithBinds q = MasterListSql(*m_spec.kind, SelectedSortnum(), Findtj->text(), {},
                                         m_spec.where, m_spec.binds);
    ADOQuery1->Open(q.sql, q.binds);
}

void TPlaceSelfrm::onSelect()
{
    const int r = grid->CurrentRecord();
    // With no current row or an empty result, closeOnEmpty decides whether the dialog is rejected
    // or stays open; SelectBm and SelectOthIOItem keep it open.
    if (r < 0 || ADOQuery1->IsEmpty()) {
        if (m_spec.closeOnEmpty)
            reject();
        return;
    }
    // The code is trimmed; for the expense and other-item pickers it is the row's Autoid read as
    // text.
    Code = ADOQuery1->Value(r, m_spec.resultCol).toString().trimmed();
    IsOk = 1;
    accept();
}

void TPlaceSelfrm::onAdd()
{
    // The same right as adding from the list.
    CheckRight(m_spec.listModKey, Right::Isadd);
    // After the relist, only a row whose Autoid equals the returned id is made current; an id that
    // is not among the filtered rows leaves the cursor where the relist put it.
    const qint64 id = m_spec.add(*this);
    ListRows();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() == id)
            grid->SetCurrentRecord(r);
}

void TPlaceSelfrm::onAddCategory()
{
    CheckRight(m_spec.listModKey, Right::Isadd);
    // Adding a category checks the same add right on the expense list as adding an item.
    EditOthSort(EditKind::Add, QStringLiteral("FARE"), 0, windowTitle(), categoryTree);
}

QString SelectBm(const QString& callerName)
{
    PlaceSelSpec s;
    s.kind = &BmKind();
    s.objectName = QStringLiteral("TSel_Bmfrm");
    s.caption = QStringLiteral("部门选择");
    s.modKey = QStringLiteral("sel_bm");
    s.modName = QStringLiteral("部门选择");
    s.gridKey = QStringLiteral("sel_bm");
    s.listModKey = QStringLiteral("bm");
    s.resultCol = QStringLiteral("bmnum");
    s.where = kActive;
    s.closeOnEmpty = false;
    s.add = [](TPlaceSelfrm&) {
        return EditBm(EditKind::Add, 0, QStringLiteral("部门选择"), autoNumberOption());
    };
    return runPicker(s, callerName);
}

QString SelectCk(const QString& callerName)
{
    PlaceSelSpec s;
    s.kind = &CkKind();
    s.objectName = QStringLiteral("TSel_ckfrm");
    s.caption = QStringLiteral("仓库选择");
    s.modKey = QStringLiteral("sel_ck");
    s.modName = QStringLiteral("仓库选择");
    s.gridKey = QStringLiteral("sel_ck");
    s.listModKey = QStringLiteral("ck");
    s.resultCol = QStringLiteral("cknum");
    s.where = kActive;
    s.add = [](TPlaceSelfrm&) {
        return EditCk(EditKind::Add, 0, QStringLiteral("仓库选择"), autoNumberOption());
    };
    return runPicker(s, callerName);
}

QString SelectBank(const QString& callerName)
{
    // The cash account is restored before the list opens, so it is always available for picking.
    EnsureCashAccount();
    PlaceSelSpec s;
    s.kind = &BankKind();
    s.objectName = QStringLiteral("TSel_Bankfrm");
    s.caption = QStringLiteral("结算账户选择");
    s.modKey = QStringLiteral("Sel_bank");
    s.modName = QStringLiteral("结算账户选择");
    s.gridKey = QStringLiteral("Sel_bank");
    s.listModKey = QStringLiteral("bank");
    s.resultCol = QStringLiteral("Banknum");
    s.where = kActive;
    s.add = [](TPlaceSelfrm&) {
        return EditBank(EditKind::Add, 0, QStringLiteral("结算账户选择"), autoNumberOption());
    };
    return runPicker(s, callerName);
}

QString SelectFareItem(const QString& callerName)
{
    PlaceSelSpec s;
    s.kind = &FareKind();
    s.objectName = QStringLiteral("TSel_FareItemsfrm");
    s.caption = QStringLiteral("费用项目选择");
    s.modKey = QStringLiteral("sel_fare");
    s.modName = QStringLiteral("费用项目选择");
    s.gridKey = QStringLiteral("sel_fare");
    s.listModKey = QStringLiteral("fare");
    s.resultCol = QStringLiteral("Autoid");
    s.add = [](TPlaceSelfrm& picker) {
        const QTreeWidgetItem* n = picker.categoryTree->currentItem();
        const QString sortnum = picker.SelectedSortnum();
        // The new item starts in the tree's selected category, and the category name is passed
        // only when there is both a sort number and a current node.
        return EditFareItem(EditKind::Add, 0, sortnum,
                            sortnum.isEmpty() || !n ? QString() : n->text(0));
    };
    return runPicker(s, callerName);
}

QString SelectOthIOItem(const QString& callerName, int direction)
{
    // Any direction other than 1 is treated as 0; the list shows only rows of that direction, and
    // a new item is opened as "out" for 1 and "in" for 0.
    const int dir = direction == 1 ? 1 : 0;
    PlaceSelSpec s;
    s.kind = &OthIOKind();
    s.objectName = QStringLiteral("TSel_OthIOItemsfrm");
    s.caption = QStringLiteral("其他收支项目选择");
    s.modKey = QStringLiteral("sel_Othio");
    s.modName = QStringLiteral("其他收支选择");
    s.gridKey = QStringLiteral("sel_Othio");
    s.listModKey = QStringLiteral("othio");
    s.resultCol = QStringLiteral("Autoid");
    s.closeOnEmpty = false;
    s.where = QStringLiteral("Othiotypenum=?");
    s.binds = {dir};
    s.add = [dir](TPlaceSelfrm&) {
        return EditOthIOItem(EditKind::Add, 0,
                             dir == 1 ? QStringLiteral("out") : QStringLiteral("in"));
    };
    return runPicker(s, callerName);
}
