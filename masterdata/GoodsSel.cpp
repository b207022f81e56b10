/*
 * Builds the goods picker and the unit picker dialogs, plus the free functions that run them and
 * hand their results back. The goods picker adds a warehouse combo and a select-all box to the
 * base picker's search group. Every change of category, search text, search type or warehouse
 * re-runs ListRows, which opens a paged query built from those four inputs. A single choice leaves
 * Code, Name and IsOk on the dialog, a multi choice writes the ticked codes to PubState.SelCodes,
 * and both record the chosen warehouse in PubState. The unit picker shows one goods' header and
 * its unit rows, and SelectUnits copies the chosen unit into a caller's line.
 */
#include "GoodsForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PubState.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// multi turns on the tick column and the multi-select button; selectAll additionally shows the
// select-all box, but only when multi is also non-zero.
TSel_goodsfrm::TSel_goodsfrm(const QString& cknum, int multi, int selectAll, QWidget* parent)
    : TBaseModSelfrm(parent), m_multi(multi)
{
    setObjectName(QStringLiteral("TSel_goodsfrm"));
    setWindowTitle(QStringLiteral("商品选择"));
    ModKey = QStringLiteral("sel_goods");
    ModName = QStringLiteral("商品选择");
    setFixedSize(715, 460);
    Findtype->addItems(GoodsFindTypes());
    Btadd->setText(QStringLiteral("新增商品"));
    FindCk = new QComboBox(findGroup);
    FindCk->setObjectName(QStringLiteral("FindCk"));
    FindCk->addItem(QStringLiteral("全部仓库"));
    // m_ckCodes is filled in the same order as the combo items that follow "全部仓库", so combo index
    // i always maps to m_ckCodes[i - 1].
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT cknum, ckname FROM Z_Ck ORDER BY cknum"));
    while (q.next()) {
        m_ckCodes << q.value(0).toString().trimmed();
        FindCk->addItem(q.value(1).toString().trimmed());
    }
    // Example: if cknum is "02" and it sits at m_ckCodes index 1, the combo goes to index 2; an
    // empty or unknown cknum selects index 0, all warehouses.
    const int at = int(m_ckCodes.indexOf(cknum.trimmed()));
    FindCk->setCurrentIndex(cknum.trimmed().isEmpty() || at < 0 ? 0 : at + 1);
    CbAllSel = new QCheckBox(QStringLiteral("全选"), findGroup);
    CbAllSel->setObjectName(QStringLiteral("CbAllSel"));
    // The label, warehouse combo and select-all box are added only when the search group already
    // has a box layout.
    if (auto* l = qobject_cast<QBoxLayout*>(findGroup->layout())) {
        l->addWidget(new QLabel(QStringLiteral("仓库："), findGroup));
        l->addWidget(FindCk);
        l->addWidget(CbAllSel);
    }
    CbAllSel->setVisible(multi != 0 && selectAll != 0);
    BtMore->setVisible(multi != 0);
    LoadGridCols(grid, QStringLiteral("sel"), QStringLiteral("sel_goods"), false, 0);
    // The "Sel" column, if the layout has one, becomes an editable checkbox that is shown only in
    // multi mode.
    if (const int c = grid->ColumnByField(QStringLiteral("Sel")); c >= 0) {
        GridColumn tick = grid->Column(c);
        tick.Checkboxes = true;
        tick.ReadOnly = false;
        tick.Visible = multi != 0;
        grid->SetColumn(c, tick);
    }
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    FillCategoryTree(categoryTree, QStringLiteral("GS"), QStringLiteral("全部商品"));
    // The search text is cleared under a signal blocker so that its textChanged handler does not
    // list a second time; the category change then lists once itself.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            const QSignalBlocker b(Findtj);
            Findtj->clear();
        }
        CbAllSel->setChecked(false);
        RunAction([this] { ListRows(); });
    });
    connect(Findtj, &QLineEdit::textChanged, this, [this] {
        CbAllSel->setChecked(false);
        RunAction([this] { ListRows(); });
    });
    // When the text is non-empty, clearing it fires textChanged, which lists the rows; listing
    // here as well would run the query twice.
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] {
        CbAllSel->setChecked(false);
        if (Findtj->text().isEmpty())
            RunAction([this] { ListRows(); });
        else
            Findtj->clear();
    });
    connect(FindCk, &QComboBox::currentIndexChanged, this, [this] {
        CbAllSel->setChecked(false);
        RunAction([this] { ListRows(); });
    });
    // Ticks or unticks every row up to RecordCount in memory; each change of filter unchecks the
    // box because the row set is replaced.
    connect(CbAllSel, &QCheckBox::clicked, this, [this](bool on) {
        for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
            ADOQuery1->SetValue(r, QStringLiteral("Sel"), on ? 1 : 0);
    });
    ListRows();
    Findtj->setFocus();
}

// Index 0 is "全部仓库" and gives an empty code, which GoodsPickSql receives as the warehouse; value()
// also gives an empty string for an index past the list.
QString TSel_goodsfrm::Cknum() const
{
    const int i = FindCk->currentIndex();
    return i > 0 ? m_ckCodes.value(i - 1) : QString();
}

// Lays the four read-only boxes out as two label/box pairs per row: i = 0 goes to row 0, columns 0
// and 1; i = 1 to row 0, columns 2 and 3; i = 2 to row 1, columns 0 and 1; i = 3 to row 1, columns
// 2 and 3.
GoodsHead AddGoodsHead(QWidget* owner, QGridLayout* head, const std::array<const char*, 4>& objects,
                       const QString& fourthLabel)
{
    QLineEdit* boxes[4];
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QLineEdit(owner);
        boxes[i]->setObjectName(QLatin1String(objects[size_t(i)]));
        boxes[i]->setReadOnly(true);
    }
    const QString labels[4] = {QStringLiteral("商品编码："), QStringLiteral("商品名称："),
                               QStringLiteral("规格型号："), fourthLabel};
    for (int i = 0; i < 4; ++i) {
        head->addWidget(new QLabel(labels[i], owner), i / 2, (i % 2) * 2);
        head->addWidget(boxes[i], i / 2, (i % 2) * 2 + 1);
    }
    return {boxes[0], boxes[1], boxes[2], boxes[3]};
}

// The category comes from the current tree node, the search column from the type index and the
// value from the raw search text.
void TSel_goodsfrm::ListRows()
{
    ADOQuery1->OpenPaged(DmFrm->ADOConnMain,
                         GoodsPickSql(Cknum(), NodeSortnum(categoryTree->currentItem()),
                                      Findtype->currentIndex(), Findtj->text()));
}

// Copies the warehouse into PubState for the caller; with "全部仓库" selected both fields are emptied,
// so a stale warehouse from an earlier pick never survives.
void TSel_goodsfrm::setPickedWarehouse()
{
    if (FindCk->currentIndex() > 0) {
        PubState.PickCknum = Cknum();
        PubState.PickCkname = FindCk->currentText();
    } else {
        PubState.PickCknum.clear();
        PubState.PickCkname.clear();
    }
}

// Clears any earlier multi-select result first, so a single pick never leaves old codes behind.
void TSel_goodsfrm::onSelect()
{
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    const int r = grid->CurrentRecord();
    // With no rows the dialog is still accepted, but IsOk and the warehouse are not set; with rows
    // but no current record the first row is taken.
    if (!ADOQuery1->IsEmpty()) {
        const int row = r >= 0 ? r : 0;
        setPickedWarehouse();
        Code = ADOQuery1->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
        Name = ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed();
        IsOk = 1;
    }
    accept();
}

void TSel_goodsfrm::onMultiSelect()
{
    // Commits a tick that is still being edited, so that its row is counted as changed below.
    grid->PostEdit();
    PubState.SelCodes.clear();
    // Only rows read so far can have been ticked: a tick is a change in
    // memory, and the rows still unread are never all read for it.
    for (int r : ADOQuery1->ChangedRows())
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes
                << ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    setPickedWarehouse();
    accept();
}

void TSel_goodsfrm::onAdd()
{
    CheckRight(QStringLiteral("goods"), Right::Isadd);
    // Automatic numbering applies only when the system options are open and the auto-number option
    // is set.
    const bool autoNo = DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
    const QString code =
        EditGoods(ADOQuery1, grid->CurrentRecord(), EditKind::Add, QStringLiteral("seladd"), autoNo,
                  NodeSortnum(categoryTree->currentItem()));
    // An empty code means nothing was saved, and the list is left as it was.
    if (code.isEmpty())
        return;
    // The new goods can be chosen at once.
    ListRows();
    // After relisting, the grid moves to the row with the new code; if several rows match, the
    // last one ends up current.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() == code)
            grid->SetCurrentRecord(r);
}

void TSel_goodsfrm::onAddCategory()
{
    CheckRight(QStringLiteral("goods"), Right::Isadd);
    const QString s = NodeSortnum(categoryTree->currentItem());
    // Counts the children of the selected category in the goods tree ("GS") and refuses once there
    // are 200 or more.
    if (ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT COUNT(*) FROM Z_Sort WHERE Modname='GS' AND Fnum=?"), {s})
            .toInt() >= 200)
        Refuse(QStringLiteral("每个分类最多建立200个下级类别！"));
    // The category dialog of the goods tree adds the category under the
    // selected one.
}

// name and code are cleared up front, so they stay empty on cancel and after a multi-select, whose
// codes are in PubState.SelCodes.
void SelectGoods(const QString& cknum, int multi, int selectAll, QString& name, QString& code)
{
    name.clear();
    code.clear();
    // Only a multi pick resets the shared selection here; onSelect and onMultiSelect reset it
    // again when they run.
    if (multi != 0) {
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    TSel_goodsfrm f(cknum, multi, selectAll);
    ExecDialog(f);
    if (f.IsOk) {
        code = f.Code;
        name = f.Name;
    } else if (f.result() != QDialog::Accepted) {
        PubState.PickCknum.clear();
        PubState.PickCkname.clear();
    }
}

// ---------------------------------------------------------------------------

TSel_UnitsFrm::TSel_UnitsFrm(const QString& code, const QString& direction, QWidget* parent)
    : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSel_UnitsFrm"));
    setWindowTitle(QStringLiteral("计量单位选择"));
    resize(560, 300);
    auto* v = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    v->addLayout(head);
    const GoodsHead h = AddGoodsHead(this, head, {"goodsnum", "goodsname", "Spec", "Hstype"},
                                     QStringLiteral("计价方式："));
    goodsnum = h.code;
    goodsname = h.name;
    Spec = h.spec;
    Hstype = h.fourth;
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->SetGridReadOnly(true);
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    Btsel = new QPushButton(QStringLiteral("选择"), this);
    Btsel->setObjectName(QStringLiteral("Btsel"));
    Btclose = new QPushButton(QStringLiteral("退出"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    bar->addWidget(Btsel);
    bar->addWidget(Btclose);
    v->addLayout(bar);

    // Header fields come from Z_Goods; if the code is not found, a message is shown and the dialog
    // still opens with an empty header.
    QSqlQuery g = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Goodsnum, Goodsname, spec, Hstype FROM Z_Goods "
                                          "WHERE Goodsnum=?"),
                           {code.trimmed()});
    if (g.next()) {
        goodsnum->setText(g.value(0).toString().trimmed());
        goodsname->setText(g.value(1).toString().trimmed());
        Spec->setText(g.value(2).toString().trimmed());
        Hstype->setText(g.value(3).toString().trimmed());
    } else {
        ShowInfo(QStringLiteral("数据查询错误，请重新登录后重试！"));
    }
    rows = new DataSet(this);
    rows->Open(QStringLiteral("SELECT * FROM Z_GoodsUnits WHERE Goodsnum=? ORDER BY Unitstypenum"),
               {code.trimmed()});
    // Price columns get the display format for PubState.PriceDian decimals; every other column is
    // shown as stored.
    auto col = [this](const char* field, const char* title, int width, bool priced = false,
                      bool visible = true) {
        GridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        c.Visible = visible;
        if (priced)
            c.DisplayFormat = GetDianFormat(PubState.PriceDian);
        grid->AddColumn(c);
    };
    col("UnitsType", "单位类型", 70);
    col("Units", "单位", 60);
    col("Fzsf", "换算率", 60);
    col("bar", "条形码", 100);
    // UnitsTypenum is added as a hidden column.
    col("UnitsTypenum", "", 10, false, false);
    // "IN" in any letter case gives the two purchase prices; any other direction, including an
    // empty one, gives the eight sales prices.
    if (direction.compare(QLatin1String("IN"), Qt::CaseInsensitive) == 0) {
        col("JhPrice", "进货参考价", 80, true);
        col("LastInPrice", "最后进货价", 80, true);
    } else {
        col("xsPrice", "销售参考价", 75, true);
        col("LastOutPrice", "最后销售价", 75, true);
        col("PfPrice", "批发参考价", 75, true);
        col("vipPrice", "VIP客户参考价", 85, true);
        col("wtPrice", "委托销售价", 80, true);
        col("onePrice", "一级客户价", 80, true);
        col("twoPrice", "二级客户价", 80, true);
        col("trePrice", "三级客户价", 80, true);
    }
    grid->SetDataSet(rows);
    // The first unit is preselected, so "选择" works without a click; with no units the current
    // record stays unset.
    if (rows->RecordCount() > 0)
        grid->SetCurrentRecord(0);
    auto choose = [this] {
        // Chosen takes the grid's current record, which can be below zero when there is no row;
        // SelectUnits then returns false.
        Chosen = grid->CurrentRecord();
        accept();
    };
    connect(Btsel, &QPushButton::clicked, this, choose);
    connect(grid, &QAbstractItemView::doubleClicked, this, choose);
    connect(Btclose, &QPushButton::clicked, this, [this] { reject(); });
}

// Returns true only when a unit was chosen, lines is non-null and the chosen unit differs from
// currentUnit after trimming; only then are Units, Fzsf and bar written into the line at row.
bool SelectUnits(const QString& goodsnum, const QString& currentUnit, const QString& direction,
                 DataSet* lines, int row)
{
    TSel_UnitsFrm f(goodsnum, direction);
    ExecDialog(f);
    if (f.result() != QDialog::Accepted || f.Chosen < 0 || !lines)
        return false;
    const QString units = f.rows->Value(f.Chosen, QStringLiteral("Units")).toString().trimmed();
    if (units.isEmpty() || units == currentUnit.trimmed())
        return false;
    lines->SetValue(row, QStringLiteral("Units"), units);
    lines->SetValue(row, QStringLiteral("Fzsf"),
                    f.rows->Value(f.Chosen, QStringLiteral("Fzsf")).toDouble());
    lines->SetValue(row, QStringLiteral("bar"),
                    f.rows->Value(f.Chosen, QStringLiteral("bar")).toString().trimmed());
    return true;
}
