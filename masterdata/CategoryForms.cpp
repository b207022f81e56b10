/*
 * Builds the category edit dialog, the category picker, and the list and picker commands that open
 * the edit dialog. A command takes the selected node of the caller's tree and re-checks that
 * category against the database (whether it exists, its child limit, the root code). It then calls
 * EditSort, which runs a TZ_Sortfrm modally. On save, that dialog calls RenameSort or AddSort and
 * updates the caller's tree node directly, so the tree needs no reload. SelectSort runs a
 * TSel_Sortfrm, whose tree holds Z_Membertype rows for "HY" or is filled by FillCategoryTree, and
 * copies out the chosen text and code only when IsOk was set.
 */
#include "CategoryForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "Icons.h"
#include "MasterTree.h"
#include "SortOps.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVBoxLayout>

// fnum and sortnum are trimmed once here, so every later lookup and tree search uses the trimmed
// codes. In Edit mode sortnum is the category being renamed and fnum is its parent. In Add mode
// sortnum is the parent that receives the new children, which is why the parent label reads
// sortnum in that branch.
TZ_Sortfrm::TZ_Sortfrm(EditKind mode, const QString& modname, const QString& fnum,
                       const QString& sortnum, QTreeWidget* tree, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_mode(mode), m_modname(modname), m_fnum(fnum.trimmed()),
      m_sortnum(sortnum.trimmed()), m_tree(tree)
{
    setObjectName(QStringLiteral("TZ_Sortfrm"));
    ModKey = QStringLiteral("sort");
    ModName = QStringLiteral("类别管理");
    const SortFamily& f = SortFamilyOf(modname);
    auto* g = new QGridLayout(fieldsPanel);
    parentLabel = new ElidedLabel(fieldsPanel);
    parentLabel->setObjectName(QStringLiteral("Label1"));
    sortName = new QLineEdit(fieldsPanel);
    sortName->setObjectName(QStringLiteral("Sortname"));
    g->addWidget(parentLabel, 0, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("类别名称："), fieldsPanel), 1, 0);
    g->addWidget(sortName, 1, 1);
    g->setRowStretch(2, 1);
    resize(330, 150);

    if (mode == EditKind::Edit) {
        setWindowTitle(f.caption + QStringLiteral("类别管理-编辑"));
        Btadd->setText(QStringLiteral("保存(&A)"));
        Btclose->setText(QStringLiteral("退出(&C)"));
        // cb1 is what onSave reads to keep the dialog open for another add, which has no meaning
        // for a rename, so it is hidden.
        cb1->hide();
        parentLabel->SetName(QStringLiteral("上级类别："), SortNameOf(modname, m_fnum));
        // The name as it was loaded is kept and passed to RenameSort together with the edited
        // text.
        m_loadedName = SortNameOf(modname, m_sortnum);
        sortName->setText(m_loadedName);
    } else {
        setWindowTitle(f.caption + QStringLiteral("类别管理-新增"));
        Btadd->setText(QStringLiteral("新增(&A)"));
        Btclose->setText(QStringLiteral("取消(&C)"));
        parentLabel->SetName(QStringLiteral("上级类别："), SortNameOf(modname, m_sortnum));
    }
    sortName->setFocus();
}

// Edit renames the category, updates the matching node's text and closes. Add inserts a node under
// the parent and expands it. With cb1 checked, the dialog clears the name and stays open for the
// next child, until the parent is full after an add; it then reports the limit and closes.
void TZ_Sortfrm::onSave()
{
    // A refusal keeps the dialog open on the name; a category another
    // operator changed meanwhile closes it.
    auto refused = [this](const SortOutcome& o) {
        // Returns true when the caller must stop. A done outcome returns false and shows nothing.
        if (o.done)
            return false;
        ShowInfo(o.message);
        // A stale outcome closes the dialog. Any other refusal puts the focus back on the name so
        // the operator can correct it.
        if (o.stale)
            close();
        else
            sortName->setFocus();
        return true;
    };
    if (m_mode == EditKind::Edit) {
        const SortOutcome o = RenameSort(m_modname, m_sortnum, m_loadedName, sortName->text());
        if (refused(o))
            return;
        // SavedSortnum is set before the tree is touched, so EditSort returns the code even when
        // there is no tree or no matching node.
        SavedSortnum = o.sortnum;
        // The node is looked up by the category's own code. A missing tree or node leaves the tree
        // untouched, and the save still counts.
        if (QTreeWidgetItem* node = m_tree ? FindCategoryNode(m_tree, m_sortnum) : nullptr)
            node->setText(0, sortName->text().trimmed());
        IsOk = 1;
        accept();
        return;
    }
    const SortOutcome o = AddSort(m_modname, m_sortnum, sortName->text());
    if (refused(o))
        return;
    SavedSortnum = o.sortnum;
    IsOk = 1;
    // The new node goes under the parent's node, with the trimmed name and the code that AddSort
    // returned.
    if (QTreeWidgetItem* parent = m_tree ? FindCategoryNode(m_tree, m_sortnum) : nullptr) {
        AddCategoryNode(parent, sortName->text().trimmed(), o.sortnum);
        parent->setExpanded(true);
    }
    if (!cb1->isChecked()) {
        accept();
        return;
    }
    sortName->clear();
    sortName->setFocus();
    // The count is read after the insert. The add that fills the parent therefore ends the series,
    // instead of letting the operator type a name that would be refused.
    if (SortChildCount(m_modname, m_sortnum) >= MaxSortChildren) {
        ShowInfo(QStringLiteral("每个分类最多建立200个下级类别,该类别已建立200个，无法继续添加！"));
        accept();
    }
}

// Runs the dialog modally on the stack. The result is empty unless a save succeeded; after several
// continuous adds it is the code of the last one.
QString EditSort(EditKind mode, const QString& modname, const QString& fnum, const QString& sortnum,
                 const QString& callerName, QTreeWidget* tree)
{
    TZ_Sortfrm f(mode, modname, fnum, sortnum, tree);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedSortnum;
}

namespace {

// Refuses when the tree has no current item. Every caller uses the returned node right away.
QTreeWidgetItem* selectedNode(QTreeWidget* tree)
{
    QTreeWidgetItem* n = tree->currentItem();
    if (!n)
        Refuse(QStringLiteral("请先选择类别！"));
    return n;
}

} // namespace

// The existence check comes first because the category may have been deleted since the tree was
// filled. The child limit is counted in the database, not in the tree.
void AddCategoryFromList(QTreeWidget* tree, const QString& modname, const QString& callerName)
{
    QTreeWidgetItem* n = selectedNode(tree);
    const QString s = NodeSortnum(n);
    if (!SortExists(modname, s))
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除，无法添加下级类别！\r\r"
                              "请点击：“刷新”按钮后重新选择！")
                   .arg(n->text(0)));
    if (SortChildCount(modname, s) >= MaxSortChildren)
        Refuse(QStringLiteral("每个分类最多建立200个下级类别！"));
    // fnum comes from the node's FnumRole data. In Add mode the dialog shows the parent from s,
    // not from fnum.
    EditSort(EditKind::Add, modname, n->data(0, FnumRole).toString(), s, callerName, tree);
}

void EditCategoryFromList(QTreeWidget* tree, const QString& modname, const QString& callerName)
{
    QTreeWidgetItem* n = selectedNode(tree);
    const QString s = NodeSortnum(n);
    if (!SortExists(modname, s))
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除，无法修改！\r\r"
                              "请点击：“刷新”按钮后重新选择！")
                   .arg(n->text(0)));
    // Code "00" is the root node, which cannot be renamed. The root check runs after the existence
    // check, so a missing category is reported as deleted first.
    if (s == QLatin1String("00"))
        Refuse(QStringLiteral("根节点不能修改！"));
    EditSort(EditKind::Edit, modname, n->data(0, FnumRole).toString(), s, callerName, tree);
}

// Unlike the list commands, the picker checks the family's add right itself, and it does not check
// that the selected category still exists.
void AddCategoryFromPicker(QTreeWidget* tree, const QString& modname, const QString& callerName)
{
    const SortFamily& f = SortFamilyOf(modname);
    CheckRight(f.listKey, Right::Isadd);
    QTreeWidgetItem* n = selectedNode(tree);
    if (SortChildCount(modname, NodeSortnum(n)) >= MaxSortChildren)
        Refuse(QStringLiteral("每个%1分类最多建立200个下级类别！").arg(f.caption));
    EditSort(EditKind::Add, modname, n->data(0, FnumRole).toString(), NodeSortnum(n), callerName,
             tree);
}

// The family is trimmed and upper-cased, so " hy" and "HY" both select the member-card mode.
TSel_Sortfrm::TSel_Sortfrm(const QString& modname, QWidget* parent)
    : TBaseModfrm(parent), m_modname(modname.trimmed().toUpper())
{
    setObjectName(QStringLiteral("TSel_Sortfrm"));
    const bool cards = m_modname == QLatin1String("HY");
    const QString title = cards ? QStringLiteral("会员卡类型选择")
                                : SortFamilyOf(m_modname).caption + QStringLiteral("类别选择");
    setWindowTitle(title);
    resize(300, 400);
    heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont big = heading->font();
    big.setBold(true);
    heading->setFont(big);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("Panel2"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto* h = new QHBoxLayout(bar);
    auto button = [bar, h](const char* name, const char* text, const char* icon) {
        auto* b = new QPushButton(QString::fromUtf8(text), bar);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        SetIcon(b, QLatin1String(icon));
        h->addWidget(b);
        return b;
    };
    Btadd = button("Btadd", "新增(&A)", "list-add");
    h->addStretch(1);
    Btsel = button("Btsel", "选择(&Z)", "go-jump");
    Btclose = button("Btclose", "取消(&C)", "process-stop");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(heading);
    v->addWidget(tree, 1);
    v->addWidget(bar);

    // Member card types form a flat list under a top node whose code is "Main", and adding is not
    // offered. Each label lists the nonzero flags: a type with IsJf=1, IsCZ=0 and IsZK=1 reads
    // "Name(积分,折扣)", and a type with none reads "Name()".
    if (cards) {
        Btadd->hide();
        auto* top = new QTreeWidgetItem(tree, {QStringLiteral("会员卡类型")});
        top->setData(0, SortnumRole, QStringLiteral("Main"));
        QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                               QStringLiteral("SELECT Autoid, Membertype, IsJf, IsCZ, IsZK FROM "
                                              "Z_Membertype ORDER BY Autoid"));
        while (q.next()) {
            QStringList features;
            if (q.value(2).toInt() != 0)
                features << QStringLiteral("积分");
            if (q.value(3).toInt() != 0)
                features << QStringLiteral("储值");
            if (q.value(4).toInt() != 0)
                features << QStringLiteral("折扣");
            auto* n =
                new QTreeWidgetItem(top, {q.value(1).toString().trimmed() + QLatin1Char('(') +
                                          features.join(QLatin1Char(',')) + QLatin1Char(')')});
            // The card type's code is its Autoid as text.
            n->setData(0, SortnumRole, q.value(0).toString());
        }
        // The top node starts selected, so choosing without clicking returns "Main".
        tree->setCurrentItem(top);
    } else {
        FillCategoryTree(tree, m_modname, SortFamilyOf(m_modname).rootName);
    }
    tree->expandAll();
    tree->setFocus();

    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this] { RunAction([this] { choose(); }); });
    OnClick(Btsel, this, [this] { choose(); });
    OnClick(Btclose, this, [this] { close(); });
    // The picker passes its own tree down to EditSort, so new categories appear in it directly.
    OnClick(Btadd, this, [this] { AddCategoryFromPicker(tree, m_modname, windowTitle()); });
}

// With no current item nothing happens and the dialog stays open. For card types, Name includes
// the bracketed feature list from the label.
void TSel_Sortfrm::choose()
{
    QTreeWidgetItem* n = tree->currentItem();
    if (!n)
        return;
    Name = n->text(0).trimmed();
    Code = NodeSortnum(n).trimmed();
    IsOk = 1;
    accept();
}

void SelectSort(const QString& modname, QString& name, QString& code)
{
    // Both outputs are cleared first, so a cancelled picker leaves them empty.
    name.clear();
    code.clear();
    TSel_Sortfrm f(modname);
    ExecDialog(f);
    if (f.IsOk) {
        name = f.Name;
        code = f.Code;
    }
}
