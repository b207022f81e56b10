#include "KhForms.h"

namespace {
QPointer<TZ_khfrm> g_khList;

MasterListTexts khTexts()
{
    MasterListTexts t;
    t.title = QStringLiteral("客户资料");
    t.heading = QStringLiteral("客户资料管理");
    t.rootName = QStringLiteral("全部客户");
    t.status = QStringLiteral("%1 ：共 %2 位客户");
    t.noRowsEdit = QStringLiteral("无客户资料");
    t.noRowsDelete = QStringLiteral("无客户数据！");
    t.askDelete = QStringLiteral("确认删除客户  \" %1 \" 吗？");
    t.noRowsStop = QStringLiteral("未选择客户数据!");
    t.askStop = QStringLiteral("确定要禁用客户：“%1”吗？");
    t.askStopTitle = QStringLiteral("确认");
    t.askDeleteCategory = QStringLiteral("确认删除客户类别：\" %1 \" 吗？");
    t.askDeleteCategoryTitle = QStringLiteral("删除提示");
    t.groupGone = QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”后重新选择！");
    t.addGroupGone =
        QStringLiteral("所选类别:“%1”已被其他用户删除！\r\r请点击：“刷新”按钮后重新选择！");
    t.stopKind = QStringLiteral("KH");
    t.importKind = QStringLiteral("kh");
    return t;
}
} // namespace

TZ_khfrm* OpenKhList()
{
    return ShowMdiForm(g_khList);
}

TZ_khfrm::TZ_khfrm(QWidget* parent)
    : MasterListFrm(KhKind(), QStringLiteral("kh"), khTexts(), parent)
{
    setObjectName(QStringLiteral("TZ_khfrm"));
    init();
}

qint64 TZ_khfrm::editRecord(EditKind mode, qint64 autoid)
{
    return EditKh(mode, autoid, windowTitle(), SelectedSortnum(), m_groupName,
                  mode == EditKind::Add && zdnum->isChecked());
}

SqlWithBinds TZ_khfrm::findWhere()
{
    return FindKhWhere(QStringLiteral("Kh"));
}
