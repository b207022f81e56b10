/*
 * Registers the grid column designs for four goods lists (the goods list, the picker, the
 * reference price list and the customer agreement prices), and implements the goods list window
 * and the goods search dialog. The list window pairs a category tree with a grid. Choosing a tree
 * node checks that the category still exists, then ListRows reopens ADOQuery1 filtered by that
 * category and the quick-find text, and the model reset refreshes the count line. Add, edit,
 * delete and deactivate act on the grid's current row and then re-list or reselect. While the tree
 * has focus, edit and delete go to the category instead. The search dialog builds SQL with
 * positional binds, which FindGoodsWhere hands to onFind in place of the category filter.
 */
#include "GoodsForms.h"

#include "CategoryForms.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "GysForms.h"
#include "MasterTree.h"
#include "Oth_PhotoSee.h"
#include "Oth_inExcel.h"
#include "PubState.h"
#include "SysPub.h"
#include "Z_StopZl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// The one goods list window. QPointer clears itself when the window is destroyed, so a closed list
// no longer counts as open for OpenGoodsList.
QPointer<TZ_Goodsfrm> g_goodsList;

// Gives false while the system option set is not open, so the list's auto-number box then starts
// unchecked.
bool autoNumberOption()
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
}
} // namespace

// The code and name designs are shared by all four lists, so those two columns keep the same
// field, caption and width everywhere.
void RegisterGoodsGridDesigns()
{
    const GridColDesign code{"Goodsnum", "商品编码", 90};
    const GridColDesign name{"Goodsname", "商品名称", 160};
    RegisterGridDesign({QStringLiteral("zl"),
                        QStringLiteral("资料"),
                        QStringLiteral("goods"),
                        QStringLiteral("商品资料"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {code,
                         name,
                         {"spec", "规格型号", 90},
                         {"Goodssortname", "商品类别", 90},
                         {"Units", "基本单位", 60},
                         {"fzunits", "辅助单位", 120},
                         {"Bar", "条形码", 100},
                         {"Hstype", "计价方式", 90},
                         {"Minstock", "最低存量", 70, true, false, false, "q"},
                         {"Maxstock", "最高存量", 70, true, false, false, "q"},
                         {"Pinpai", "品牌", 70},
                         {"candi", "产地", 70},
                         {"hw", "货位", 70},
                         {"Mrgys", "默认供应商", 100},
                         {"Mrckname", "默认仓库", 80},
                         {"Bzq", "保质期", 50},
                         {"Py", "助记码", 70},
                         {"rem", "备注", 120}}});
    RegisterGridDesign({QStringLiteral("sel"),
                        QStringLiteral("选择"),
                        QStringLiteral("sel_goods"),
                        QStringLiteral("商品选择"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Sel", "选择", 40, true, true},
                         code,
                         name,
                         {"spec", "规格型号", 80},
                         {"GoodsSortname", "类别", 70},
                         {"Quantity", "库存数量", 70, true, false, false, "q"},
                         {"Units", "单位", 40},
                         {"FzQuan", "辅助数量", 100, false},
                         {"Fzunits", "辅助单位", 100},
                         {"bar", "条码", 100},
                         {"hstype", "核算方式", 80},
                         {"Pinpai", "品牌", 60},
                         {"candi", "产地", 60},
                         {"hw", "货位", 60},
                         {"rem", "备注", 100}}});
    // The price list's columns are built at run time because the price columns follow
    // GoodsPriceCols and GoodsPriceTitles.
    std::vector<GridColDesign> price{code,
                                     name,
                                     {"Spec", "规格型号", 80},
                                     {"Units", "单位", 50},
                                     {"Unitstype", "单位类型", 70},
                                     {"Fzsf", "换算率", 60},
                                     {"Bar", "条形码", 100}};
    // Adds one price column per slot, in slot order, each 75 wide. The category column is pushed
    // after the loop, so it always comes last whatever GoodsPriceCount is.
    for (int i = 0; i < GoodsPriceCount; ++i)
        price.push_back(
            {GoodsPriceCols().at(i), GoodsPriceTitles().at(i), 75, true, false, false, "p"});
    price.push_back({"GoodsSortname", "商品类别", 80});
    RegisterGridDesign({QStringLiteral("zl"), QStringLiteral("资料"), QStringLiteral("goodsprice"),
                        QStringLiteral("商品价格资料"), 0, QStringLiteral("列表"), true, price});
    // The agreement list shows a single LastOutPrice column as its price instead of the reference
    // price slots.
    RegisterGridDesign({QStringLiteral("zl"),
                        QStringLiteral("资料"),
                        QStringLiteral("goodspricexy"),
                        QStringLiteral("客户协议价格表"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {code,
                         name,
                         {"spec", "规格型号", 80},
                         {"Units", "单位", 50},
                         {"Unitstype", "单位类型", 70},
                         {"Fzsf", "换算率", 60},
                         {"LastOutPrice", "协议价格", 80, true, true, false, "p"},
                         {"Bar", "条形码", 100},
                         {"Hstype", "计价方式", 80},
                         {"GoodsSortname", "商品类别", 80}}});
}

TZ_Goodsfrm* OpenGoodsList()
{
    return ShowMdiForm(g_goodsList);
}

TZ_Goodsfrm::TZ_Goodsfrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("goods"), QStringLiteral("商品资料"), parent)
{
    setObjectName(QStringLiteral("TZ_Goodsfrm"));
    setWindowTitle(QStringLiteral("商品资料"));
    titleLabel->setText(QStringLiteral("商品资料管理"));
    zdnum->show();
    zdnum->setChecked(autoNumberOption());
    // The picture button goes just before Bclose when the toolbar has a box layout. It stays
    // disabled until a row whose HasPhoto is set becomes current.
    btPhoto = new QToolButton(toolBar);
    btPhoto->setObjectName(QStringLiteral("btPhoto"));
    btPhoto->setText(QStringLiteral("查看图片"));
    btPhoto->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    if (auto* l = qobject_cast<QBoxLayout*>(toolBar->layout()))
        l->insertWidget(l->indexOf(Bclose), btPhoto);
    btPhoto->setEnabled(false);
    LoadGridCols(grid, QStringLiteral("zl"), QStringLiteral("goods"), false, 0);
    // A null node (the tree being cleared) is ignored.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (!n)
            return;
        RunAction([this, n] {
            {
                // The quick-find text is cleared with Qfind's signals blocked, so clearing it
                // emits nothing of its own and the chosen category is listed whole.
                const QSignalBlocker b(Qfind);
                Qfind->clear();
            }
            m_sortname = n->text(0);
            // m_sortname is cleared before refusing, so the count line does not go on naming a
            // category that another user deleted.
            if (!categoryExists(NodeSortnum(n))) {
                m_sortname.clear();
                Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”后重新选择！")
                           .arg(n->text(0)));
            }
            ListRows();
        });
    });
    connect(Qfind, &QLineEdit::returnPressed, this, [this] { RunAction([this] { ListRows(); }); });
    connect(grid, &QAbstractItemView::doubleClicked, Bedit, &QToolButton::click);
    // Each reopen of ADOQuery1 resets the model, so the count line follows every re-list,
    // including the one onFind opens.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { updateStatus(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        const int r = grid->CurrentRecord();
        // The list holds whether a goods has a picture, not the picture.
        btPhoto->setEnabled(r >= 0 && ADOQuery1->Value(r, QStringLiteral("HasPhoto")).toInt() != 0);
    });
    connect(btPhoto, &QToolButton::clicked, this, [this] {
        RunAction([this] {
            const int r = grid->CurrentRecord();
            if (r < 0)
                return;
            // The picture is read only here, by Autoid. Bytes that QImage cannot decode are
            // refused with a message.
            const QByteArray bytes =
                ScalarOn(DmFrm->ADOConnMain,
                         QStringLiteral("SELECT Photo FROM Z_Goods WHERE Autoid=?"),
                         {ADOQuery1->Value(r, QStringLiteral("Autoid"))})
                    .toByteArray();
            const QImage picture = QImage::fromData(bytes);
            if (picture.isNull())
                Refuse(QStringLiteral("图片读取失败！"));
            ShowPhoto(picture);
        });
    });
    loadTree();
}

bool TZ_Goodsfrm::categoryExists(const QString& sortnum) const
{
    // The root "00" counts as existing without a query. Any other sortnum exists only if Z_Sort
    // has a row for it under Modname 'GS'. An empty result gives an invalid QVariant, so isValid()
    // is false.
    return sortnum == QLatin1String("00") ||
           ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname='GS' AND Sortnum=?"),
                    {sortnum})
               .isValid();
}

QString TZ_Goodsfrm::SelectedSortnum() const
{
    return NodeSortnum(categoryTree->currentItem());
}

void TZ_Goodsfrm::loadTree()
{
    ShowWait(QStringLiteral("正在查询，请稍后...."));
    // Tree signals are blocked while it is refilled, so currentItemChanged does not fire for each
    // item. The list is filled once explicitly, under the root's name.
    const QSignalBlocker b(categoryTree);
    QTreeWidgetItem* root =
        FillCategoryTree(categoryTree, QStringLiteral("GS"), QStringLiteral("全部商品"));
    m_sortname = root->text(0);
    ListRows();
}

// The filter is the tree's current node plus the quick-find text. With no current node,
// NodeSortnum decides which category applies.
void TZ_Goodsfrm::ListRows()
{
    // Pictures stay out of the list: it reads them only when one is shown.
    const SqlWithBinds q = MasterListSql(GoodsKind(), SelectedSortnum(), Qfind->text());
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

void TZ_Goodsfrm::updateStatus()
{
    SetCountLine(m_sortname, QStringLiteral(" ：共 %1 条商品资料").arg(ADOQuery1->RecordCount()));
}

void TZ_Goodsfrm::onAdd()
{
    // The category is checked before the dialog opens, because new goods go into it as their
    // category.
    const QString s = SelectedSortnum();
    if (!categoryExists(s))
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除！请点击：“刷新”按钮后重新选择！")
                   .arg(categoryTree->currentItem() ? categoryTree->currentItem()->text(0)
                                                    : QString()));
    grid->setFocus();
    const QString code = EditGoods(ADOQuery1, grid->CurrentRecord(), EditKind::Add, objectName(),
                                   zdnum->isChecked(), s);
    // An empty code means nothing was saved, so the list is not re-read.
    if (code.isEmpty())
        return;
    ListRows();
    // Codes are compared trimmed. The loop does not stop at a match, so with duplicate codes the
    // last match becomes current. With no match, the current row stays where ListRows left it.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() == code)
            grid->SetCurrentRecord(r);
}

void TZ_Goodsfrm::onEdit()
{
    if (categoryTree->hasFocus()) {
        onEditCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无商品资料"));
    // With no current row, the first row is edited.
    const int row = qMax(0, grid->CurrentRecord());
    const qint64 id = ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong();
    // The row is checked by Autoid against the database, so goods deleted by another user are
    // refused before the dialog opens.
    if (!MasterRowExists(GoodsKind(), id))
        Refuse(GoodsKind().msgGone.arg(
            ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed()));
    // The dialog works on ADOQuery1's rows itself and may move through them, so its result is not
    // used here. Only the count line is refreshed.
    EditGoods(ADOQuery1, row, EditKind::Edit, objectName(), false, QString());
    updateStatus();
    // Keeps the old index, clamped to the last row. For example, row 7 of 5 rows becomes row 4.
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TZ_Goodsfrm::onDelete()
{
    if (categoryTree->hasFocus()) {
        onDeleteCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无商品数据！"));
    const int row = qMax(0, grid->CurrentRecord());
    const QString name = ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed();
    // MsgBox gives 1 for OK. Any other answer leaves the goods in place.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确认删除商品: \" %1 \" 吗？").arg(name),
               QStringLiteral("删除确认")) != 1)
        return;
    const ActionOutcome o =
        DeleteGoods(ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong());
    if (!o.done)
        Refuse(o.message);
    ListRows();
    // Reselects the same index, clamped. Deleting row 4 of 5 leaves 4 rows, and row 3 becomes
    // current.
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TZ_Goodsfrm::onDeactivate()
{
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无商品数据!"));
    const int row = qMax(0, grid->CurrentRecord());
    const QString name = ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确定要禁用商品：“%1”吗？").arg(name),
               QStringLiteral("确认提示")) != 1)
        return;
    // Any failure is reported with the "gone" message of GoodsKind, whatever its cause.
    const ActionOutcome o =
        DeactivateMaster(GoodsKind(), ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong());
    if (!o.done)
        Refuse(GoodsKind().msgGone.arg(name));
    ListRows();
}

void TZ_Goodsfrm::onReactivate()
{
    showDeactivated();
}

void TZ_Goodsfrm::onImport()
{
    importGoods();
}

void TZ_Goodsfrm::onAddCategory()
{
    QTreeWidgetItem* n = categoryTree->currentItem();
    const QString s = NodeSortnum(n);
    if (!categoryExists(s))
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除，无法添加下级类别！\r\r"
                              "请点击：“刷新”按钮后重新选择！")
                   .arg(n ? n->text(0) : QString()));
    // A category may have at most 200 direct children, counted as Z_Sort rows whose Fnum is the
    // selected sortnum.
    if (ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT COUNT(*) FROM Z_Sort WHERE Modname='GS' AND Fnum=?"), {s})
            .toInt() >= 200)
        Refuse(QStringLiteral("每个分类最多建立200个下级类别！"));
    editCategory(EditKind::Add);
}

void TZ_Goodsfrm::onEditCategory()
{
    QTreeWidgetItem* n = categoryTree->currentItem();
    const QString s = NodeSortnum(n);
    // The root "00" is refused before the existence check, which would accept it.
    if (s == QLatin1String("00"))
        Refuse(QStringLiteral("类别根节点不能修改！"));
    if (!categoryExists(s))
        Refuse(QStringLiteral("所选类别:“%1”已被其他用户删除，无法修改！\r\r"
                              "请点击：“刷新”按钮后重新选择！")
                   .arg(n ? n->text(0) : QString()));
    editCategory(EditKind::Edit);
}

void TZ_Goodsfrm::onDeleteCategory()
{
    QTreeWidgetItem* node = categoryTree->currentItem();
    if (!node)
        return;
    // The user confirms before the root and child checks run, so those refusals come after the
    // question.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确认删除商品类别 \" %1 \" 吗？").arg(node->text(0)),
               QStringLiteral("删除确认")) != 1)
        return;
    if (NodeSortnum(node) == QLatin1String("00"))
        Refuse(QStringLiteral("根节点不能删除！"));
    // Only a leaf category can be deleted. Its children would first have to go.
    if (node->childCount() > 0)
        Refuse(GoodsKind().msgCatChildren);
    const ActionOutcome o = DeleteMasterCategory(GoodsKind(), NodeSortnum(node));
    if (!o.done)
        Refuse(o.message);
    // On success only the tree item is removed. The tree is not reloaded, and the grid keeps its
    // current rows.
    delete node;
}

void TZ_Goodsfrm::onRefresh()
{
    loadTree();
    grid->setFocus();
}

void TZ_Goodsfrm::onFind()
{
    // Empty sql means the search was cancelled, and the current list stays.
    const SqlWithBinds q = FindGoodsWhere(QStringLiteral("goods"));
    if (q.sql.isEmpty())
        return;
    {
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    // The search result replaces the category filter. The tree selection and m_sortname are left
    // unchanged.
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

void TZ_Goodsfrm::editCategory(EditKind mode)
{
    if (mode == EditKind::Add)
        AddCategoryFromList(categoryTree, QStringLiteral("GS"), windowTitle());
    else
        EditCategoryFromList(categoryTree, QStringLiteral("GS"), windowTitle());
}

void TZ_Goodsfrm::importGoods()
{
    // The list and tree are reloaded only when the import reports that it changed something.
    if (ImportExcel(windowTitle(), QStringLiteral("goods")))
        onRefresh();
}

void TZ_Goodsfrm::showDeactivated()
{
    // Reloads only when the deactivated-goods window reports a reactivation.
    if (ShowStopZl(windowTitle(), QStringLiteral("GS")))
        onRefresh();
}

// ---------------------------------------------------------------------------

TFindgj_Goodsfrm::TFindgj_Goodsfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindgj_Goodsfrm"));
    setWindowTitle(QStringLiteral("商品资料高级查询"));
    resize(476, 392);
    // The base's date range and handler fields are hidden. entmen and Selentmen are checked for
    // null before hiding.
    dateRangePanel->hide();
    if (entmen)
        entmen->hide();
    if (Selentmen)
        Selentmen->hide();
    auto* g = new QGridLayout(fieldsPanel);
    auto edit = [this](const char* object) {
        auto* e = new QLineEdit(fieldsPanel);
        e->setObjectName(QLatin1String(object));
        return e;
    };
    sGoodsnum = edit("sGoodsnum");
    eGoodsnum = edit("eGoodsnum");
    Goodsname = edit("Goodsname");
    Spec = edit("Spec");
    GSortname = edit("GSortname");
    GSortname->setReadOnly(true);
    Pinpai = edit("Pinpai");
    candi = edit("candi");
    hw = edit("hw");
    MrGys = edit("MrGys");
    HsType = new QComboBox(fieldsPanel);
    HsType->setObjectName(QStringLiteral("HsType"));
    // Item 0 is empty and means no costing filter. The other items are display texts that onSearch
    // maps by index to the stored values.
    HsType->addItems({QString(), QStringLiteral("移动加权平均"), QStringLiteral("先进先出"),
                      QStringLiteral("分批计价")});
    int row = 0;
    auto add = [&](const char* label, QWidget* w, QPushButton* b = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(label), fieldsPanel), row, 0);
        g->addWidget(w, row, 1);
        if (b)
            g->addWidget(b, row, 2);
        ++row;
    };
    auto dotsButton = [this](const char* object) {
        auto* b = new QPushButton(QStringLiteral("…"), fieldsPanel);
        b->setObjectName(QLatin1String(object));
        b->setFixedWidth(24);
        b->setAutoDefault(false);
        return b;
    };
    auto* selS = dotsButton("Selsygnum");
    auto* selE = dotsButton("Seleygnum");
    auto* sellb = dotsButton("Sellb");
    auto* selgys = dotsButton("Selgys");
    // Makes a click handler bound to one code box. A cancelled picker gives an empty code and
    // leaves the box as it was.
    auto pickGoods = [](QLineEdit* target) {
        return [target] {
            RunAction([target] {
                QString n, c;
                SelectGoods(QString(), 0, 0, n, c);
                if (!c.isEmpty())
                    target->setText(c);
            });
        };
    };
    connect(selS, &QPushButton::clicked, this, pickGoods(sGoodsnum));
    connect(selE, &QPushButton::clicked, this, pickGoods(eGoodsnum));
    connect(sellb, &QPushButton::clicked, this, [this] { RunAction([this] { pickCategory(); }); });
    connect(selgys, &QPushButton::clicked, this, [this] { RunAction([this] { pickSupplier(); }); });
    add("商品编码：", sGoodsnum, selS);
    add("至        ", eGoodsnum, selE);
    add("商品名称：", Goodsname);
    add("规格型号：", Spec);
    add("类    别：", GSortname, sellb);
    add("计价方式：", HsType);
    add("品    牌：", Pinpai);
    add("产    地：", candi);
    add("货    位：", hw);
    add("供 应 商：", MrGys, selgys);
    connect(btclear, &QPushButton::clicked, this, [this] {
        for (QLineEdit* e :
             {sGoodsnum, eGoodsnum, Goodsname, Spec, GSortname, Pinpai, candi, hw, MrGys})
            e->clear();
        // m_sortnum is cleared too, because the category condition needs it as well as the text.
        m_sortnum.clear();
        HsType->setCurrentIndex(0);
    });
    sGoodsnum->setFocus();
}

// Each field adds one condition with its trimmed value bound, and a blank field adds nothing. With
// only a start code "A" and brand "X" set, the result is "SELECT * FROM Z_Goods WHERE 1=1 AND
// Goodsnum>=? AND Pinpai=? ORDER BY Goodsnum" with binds A and X.
void TFindgj_Goodsfrm::onSearch()
{
    SqlWithBinds r;
    r.sql = QStringLiteral("SELECT * FROM Z_Goods WHERE 1=1");
    // The code range is inclusive at both ends and compares text, so either end may be left open.
    if (!sGoodsnum->text().trimmed().isEmpty()) {
        r.sql += QStringLiteral(" AND Goodsnum>=?");
        r.binds << sGoodsnum->text().trimmed();
    }
    if (!eGoodsnum->text().trimmed().isEmpty()) {
        r.sql += QStringLiteral(" AND Goodsnum<=?");
        r.binds << eGoodsnum->text().trimmed();
    }
    auto eq = [&r](const char* col, const QString& v) {
        if (v.trimmed().isEmpty())
            return;
        r.sql += QStringLiteral(" AND %1=?").arg(QLatin1String(col));
        r.binds << v.trimmed();
    };
    eq("Goodsname", Goodsname->text());
    eq("spec", Spec->text());
    // Needs both the shown name and the picked sortnum. LIKE on the sortnum as a prefix also takes
    // in subcategories, so sortnum "01" matches "0101". The ESCAPE clause uses the same backslash
    // that LikeStartsWith escapes with.
    if (!GSortname->text().trimmed().isEmpty() && !m_sortnum.isEmpty()) {
        r.sql += QStringLiteral(" AND GoodsSortnum LIKE ? ESCAPE '\\'");
        r.binds << LikeStartsWith(m_sortnum);
    }
    // Indexed in step with the combo items. Index 0, or -1 with nothing chosen, gives an empty
    // string from value(), so no costing condition is added.
    static const QStringList stored{QString(), QStringLiteral("移动加权平均法"),
                                    QStringLiteral("先进先出法"), QStringLiteral("分批计价法")};
    eq("Hstype", stored.value(HsType->currentIndex()));
    eq("Pinpai", Pinpai->text());
    eq("candi", candi->text());
    eq("hw", hw->text());
    // The operator combo from the base dialog filters the Username column.
    eq("Username", czy->currentText());
    // The supplier is matched by name, because pickSupplier puts the name in the box, not the
    // code.
    eq("Mrgys", MrGys->text());
    r.sql += QStringLiteral(" ORDER BY Goodsnum");
    Result = r;
    // FindGoodsWhere reads Result only when IsOk is set, so closing the dialog any other way
    // yields an empty query.
    IsOk = 1;
    accept();
}

void TFindgj_Goodsfrm::pickCategory()
{
    QString name, code;
    SelectSort(QStringLiteral("GS"), name, code);
    if (code.isEmpty())
        return;
    // Picking the root "00" clears both the name and the sortnum, so the search is not filtered by
    // category.
    m_sortnum = code == QLatin1String("00") ? QString() : code;
    GSortname->setText(code == QLatin1String("00") ? QString() : name);
}

void TFindgj_Goodsfrm::pickSupplier()
{
    QString name, code;
    SelectGys(0, name, code);
    if (!code.isEmpty())
        MrGys->setText(name);
}

SqlWithBinds FindGoodsWhere(const QString& paraText)
{
    TFindgj_Goodsfrm f;
    // CallFrom is set before the dialog runs, so the base dialog sees which list called it.
    f.CallFrom = paraText;
    ExecDialog(f);
    return f.IsOk ? f.Result : SqlWithBinds{};
}
