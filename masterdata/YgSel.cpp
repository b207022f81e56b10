/*
 * The employee picker and the employee search, each with a free function that runs it as a modal
 * dialog. TSel_ygfrm lists employees under the department tree, filters them by one of three
 * column groups, and adds a new employee under the clicked department through EditYg. SelectYg
 * hands the chosen code back through its reference argument. TFindGj_ygfrm collects the search
 * fields. On search it builds a SearchSql over Z_Yg and sets Result and IsOk, and FindYgWhere
 * returns Result only when IsOk is set.
 */
#include "YgForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PlaceForms.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

// Each search mode pairs a caption with the columns it matches against.
TSel_ygfrm::TSel_ygfrm(int multi, QWidget* parent)
    : MasterSelFrm(YgKind(), QStringLiteral("yg"), multi,
                   {{QStringLiteral("按编码/姓名"), {"ygnum", "py", "ygname"}},
                    {QStringLiteral("按部门"), {"bmnum", "bmname"}},
                    // The dialog keeps the telephone in Phone; Tel comes from
                    // imports and older rows.
                    {QStringLiteral("按联系方式"), {"Tel", "Phone"}}},
                   {}, parent)
{
    setObjectName(QStringLiteral("TSel_ygfrm"));
    setWindowTitle(QStringLiteral("员工选择"));
    ModKey = QStringLiteral("sel_yg");
    ModName = QStringLiteral("员工选择");
    Btadd->setText(QStringLiteral("新增员工(&A)"));
    Btaddlb->setText(QStringLiteral("新增部门"));
    // The column layout comes from the "sel"/"sel_yg" design.
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_yg"), false, 0);
    FillDeptTree(categoryTree);
    // The tree is filled before the first listing, so the rows match the starting node.
    ListRows();
}

qint64 TSel_ygfrm::addRecord(const QTreeWidgetItem* n)
{
    const QString bmnum = NodeSortnum(n);
    // A null node or the root (empty sortnum) proposes no department name. Otherwise the name is
    // the node's first-column text.
    return EditYg(EditKind::Add, 0, windowTitle(), bmnum,
                  bmnum.isEmpty() || !n ? QString() : n->text(0), AutoNumberOption());
}

void SelectYg(int multi, const QString& callerName, QString& code)
{
    TSel_ygfrm f(multi);
    f.CallFrom = callerName;
    // The chosen name is not returned; only the code reaches the caller.
    QString name;
    RunMasterPicker(f, multi, name, code);
}

TFindGj_ygfrm::TFindGj_ygfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindGj_ygfrm"));
    setWindowTitle(QStringLiteral("员工资料高级查询"));
    resize(476, 420);
    dateRangePanel->hide();
    auto* boxes = new FieldRows(fieldsPanel);
    // The code range's picker button opens the employee picker in single-select mode. An empty
    // code comes back when nothing was chosen.
    std::tie(scode, ecode) = boxes->CodeRange("员工编码", "sygnum", "eygnum", [this] {
        QString c;
        SelectYg(0, windowTitle(), c);
        return c;
    });
    name = boxes->Box("ygname");
    bm = boxes->Box("bmname");
    minzu = boxes->Box("minzu");
    zhiwu = boxes->Box("zhiwu");
    xueli = boxes->Box("xueli");
    zhuanye = boxes->Box("zhuanye");
    lytype = boxes->Box("lytype");
    // Each combo starts with an empty item at index 0, which is the state the clear button
    // restores.
    auto combo = [this](const char* object, const QStringList& items) {
        auto* c = new QComboBox(fieldsPanel);
        c->setObjectName(QLatin1String(object));
        c->addItem(QString());
        c->addItems(items);
        return c;
    };
    sex = combo("sex", {QStringLiteral("男"), QStringLiteral("女")});
    hyzk = combo("hyzk", {QStringLiteral("未婚"), QStringLiteral("已婚")});
    zzmm = combo("zzmm", {QStringLiteral("党员"), QStringLiteral("团员"), QStringLiteral("群众")});
    auto* selBm = new QPushButton(QStringLiteral("..."), fieldsPanel);
    QWidget* bmRow = SideBySide(fieldsPanel, bm, selBm);
    boxes->Row("员工名称", name, "部门", bmRow);
    boxes->Row("性别", sex, "民族", minzu);
    boxes->Row("职务", zhiwu, "婚姻状况", hyzk);
    boxes->Row("学历", xueli, "政治面貌", zzmm);
    boxes->Row("专业", zhuanye, "聘用形式", lytype);
    // The picker returns a department code, but the search matches bmname. The box therefore gets
    // the name read from Z_Bm, trimmed.
    connect(selBm, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            const QString c = SelectBm(windowTitle());
            if (!c.isEmpty())
                bm->setText(ScalarOn(DmFrm->ADOConnMain,
                                     QStringLiteral("SELECT bmname FROM Z_Bm WHERE bmnum=?"), {c})
                                .toString()
                                .trimmed());
            // Focus returns to the box even when the picker was cancelled.
            bm->setFocus();
        });
    });
    // boxes is captured as a pointer; it is a child of fieldsPanel, so it lives as long as the
    // dialog.
    connect(btclear, &QPushButton::clicked, this, [this, boxes] {
        boxes->Clear();
        for (QComboBox* c : {sex, hyzk, zzmm})
            c->setCurrentIndex(0);
    });
    scode->setFocus();
}

void TFindGj_ygfrm::onSearch()
{
    // Employees who have left are found too.
    SearchSql q(QStringLiteral("Z_Yg"));
    // The code range, then one equality per field. CreateCzy takes the operator combo from the
    // base search form.
    q.Range(QStringLiteral("ygnum"), scode->text(), ecode->text());
    q.Equal(QStringLiteral("ygname"), name->text());
    q.Equal(QStringLiteral("bmname"), bm->text());
    q.Equal(QStringLiteral("sex"), sex->currentText());
    q.Equal(QStringLiteral("minzu"), minzu->text());
    q.Equal(QStringLiteral("zhiwu"), zhiwu->text());
    q.Equal(QStringLiteral("hyzk"), hyzk->currentText());
    q.Equal(QStringLiteral("xueli"), xueli->text());
    q.Equal(QStringLiteral("zzmm"), zzmm->currentText());
    q.Equal(QStringLiteral("zhuanye"), zhuanye->text());
    q.Equal(QStringLiteral("lytype"), lytype->text());
    q.Equal(QStringLiteral("CreateCzy"), czy->currentText());
    Result = q.OrderBy(QStringLiteral("ygnum"));
    // IsOk is what FindYgWhere checks before returning Result.
    IsOk = 1;
    accept();
}

SqlWithBinds FindYgWhere(const QString& paraText)
{
    TFindGj_ygfrm f;
    f.CallFrom = paraText;
    ExecDialog(f);
    // Only onSearch sets IsOk and Result here. A dialog closed any other way yields an empty
    // SqlWithBinds, which tells the list not to re-read its rows.
    return f.IsOk ? f.Result : SqlWithBinds{};
}
