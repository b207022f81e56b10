/*
 * Supplier list window: one instance is kept in a guarded pointer and brought forward by
 * OpenGysList. Its texts, tree root and stop/import kinds are fixed in gysTexts. Editing goes to
 * EditGys with the selected category, and the search goes to the advanced search dialog.
 */
#include "GysForms.h"

namespace {
// The QPointer becomes null when the window is destroyed, so the next OpenGysList creates a new
// one.
QPointer<TZ_Gysfrm> g_gysList;

MasterListTexts gysTexts()
{
    MasterListTexts t;
    t.title = QStringLiteral("供应商资料");
    t.heading = QStringLiteral("供应商资料管理");
    t.rootName = QStringLiteral("全部供应商");
    t.status = QStringLiteral("%1 ：共 %2 位供应商");
    t.noRowsEdit = QStringLiteral("无供应商资料");
    t.noRowsDelete = QStringLiteral("无供应商数据！");
    t.askDelete = QStringLiteral("确认删除供应商  \" %1 \" 吗？");
    t.noRowsStop = QStringLiteral("未选择供应商数据!");
    t.askStop = QStringLiteral("确定要禁用供应商：“%1”吗？");
    t.askStopTitle = QStringLiteral("确认");
    t.askDeleteCategory = QStringLiteral("确认删除供应商类别：\" %1 \" 吗？");
    t.askDeleteCategoryTitle = QStringLiteral("删除确认");
    t.groupGone = QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”后重新选择！");
    t.addGroupGone =
        QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”按钮后重新选择类别！");
    t.stopKind = QStringLiteral("GYS");
    t.importKind = QStringLiteral("gys");
    return t;
}
} // namespace

TZ_Gysfrm* OpenGysList()
{
    return ShowMdiForm(g_gysList);
}

TZ_Gysfrm::TZ_Gysfrm(QWidget* parent)
    : MasterListFrm(GysKind(), QStringLiteral("gys"), gysTexts(), parent)
{
    setObjectName(QStringLiteral("TZ_Gysfrm"));
    init();
}

qint64 TZ_Gysfrm::editRecord(EditKind mode, qint64 autoid)
{
    // Automatic numbering is asked for only on add and only when the list's zdnum box is checked.
    return EditGys(mode, autoid, windowTitle(), SelectedSortnum(),
                   mode == EditKind::Add && zdnum->isChecked());
}

SqlWithBinds TZ_Gysfrm::findWhere()
{
    return FindGysWhere(QStringLiteral("gys"));
}
