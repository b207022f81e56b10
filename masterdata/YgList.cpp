/*
 * The employee list window, built on the shared master-list frame with the captions from ygTexts
 * and the department tree as its categories. g_ygList holds the one open window, which OpenYgList
 * hands to ShowMdiForm. Adding or editing a row goes to EditYg, and "离职" goes to SetYgLeave; after
 * a save either one re-reads the rows. Departments themselves are kept in the department window,
 * so the category actions here only point the operator there.
 */
#include "YgForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "MasterTree.h"

#include <QToolButton>
#include <QTreeWidget>

namespace {
// QPointer clears itself when the window is destroyed, so after the list is closed the next
// OpenYgList gets a new window.
QPointer<TZ_Ygfrm> g_ygList;

MasterListTexts ygTexts()
{
    MasterListTexts t;
    t.title = QStringLiteral("员工资料");
    t.heading = QStringLiteral("员工资料管理");
    t.rootName = QStringLiteral("所有部门");
    t.status = QStringLiteral("%1共： %2 名员工");
    t.noRowsEdit = QStringLiteral("无员工资料！");
    t.noRowsDelete = QStringLiteral("无员工数据！");
    t.askDelete = QStringLiteral("确认删除员工： \" %1 \" 吗？");
    t.groupGone = QStringLiteral("所选部门:“%1”已被其他用户删除！请点击：“刷新”后重新选择！");
    // Adding under a department another user removed uses the same message as selecting one.
    t.addGroupGone = t.groupGone;
    t.stopKind = QStringLiteral("YG");
    t.importKind = QStringLiteral("yg");
    return t;
}
} // namespace

TZ_Ygfrm* OpenYgList()
{
    return ShowMdiForm(g_ygList);
}

TZ_Ygfrm::TZ_Ygfrm(QWidget* parent)
    : MasterListFrm(YgKind(), QStringLiteral("yg"), ygTexts(), parent)
{
    setObjectName(QStringLiteral("TZ_Ygfrm"));
    Baddlb->setText(QStringLiteral("新增部门"));
    isstop->setText(QStringLiteral("离职"));
    Fisstop->setText(QStringLiteral("复职"));
    // The selected department is edited and deleted from the tree's menu.
    btEditlb->hide();
    btdellb->hide();
    init();
}

QTreeWidgetItem* TZ_Ygfrm::fillTree()
{
    return FillDeptTree(categoryTree);
}

bool TZ_Ygfrm::groupExists(const QString& bmnum) const
{
    return DeptExists(bmnum);
}

qint64 TZ_Ygfrm::editRecord(EditKind mode, qint64 autoid)
{
    if (mode == EditKind::Edit)
        return EditYg(mode, autoid, windowTitle(), {}, {}, false);
    // The root node has an empty sortnum, so adding under it proposes no department and no name.
    // Editing passes no department at all, because the row already has one.
    const QString bmnum = SelectedSortnum();
    // zdnum decides whether the new employee's code is numbered automatically.
    return EditYg(mode, autoid, windowTitle(), bmnum, bmnum.isEmpty() ? QString() : m_groupName,
                  zdnum->isChecked());
}

SqlWithBinds TZ_Ygfrm::findWhere()
{
    return FindYgWhere(QStringLiteral("yg"));
}

void TZ_Ygfrm::onDeactivate()
{
    // With no rows there is no current row to mark as left.
    if (ADOQuery1->IsEmpty())
        return;
    // The rows are re-read only when the leaving record was saved.
    if (SetYgLeave(currentAutoid(), windowTitle()))
        ListRows();
}

// Departments are kept by the department window; the tree only lists them.
void TZ_Ygfrm::onAddCategory()
{
    ShowInfo(QStringLiteral("请在“部门资料”中新增部门。"));
}

void TZ_Ygfrm::onEditCategory()
{
    // The root node, whose sortnum is empty, is refused before the hint is shown.
    if (SelectedSortnum().isEmpty())
        Refuse(QStringLiteral("根节点不能修改！"));
    ShowInfo(QStringLiteral("请在“部门资料”中修改部门。"));
}

void TZ_Ygfrm::onDeleteCategory()
{
    if (SelectedSortnum().isEmpty())
        Refuse(QStringLiteral("根节点不能修改！"));
    ShowInfo(QStringLiteral("请在“部门资料”中删除部门。"));
}
