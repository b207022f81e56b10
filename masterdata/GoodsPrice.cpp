/*
 * Two list windows over goods unit rows: the reference price list with its edit dialog, and the
 * customer agreement price table. Both get their SQL from GoodsPriceListSql or AgreementPriceSql
 * and write only through SaveUnitPrices, SetAgreementPrice, AddAgreementGoods and
 * DeleteAgreementPrice. Prices of auxiliary units are recomputed from a base unit only when the
 * account option is set and the user confirms the shared question. The agreement table needs a
 * customer first: Khnum is read by every list and write, and edits typed in the LastOutPrice
 * column are written as soon as the grid reports them.
 */
#include "GoodsForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Engine.h"
#include "GridLayout.h"
#include "KhForms.h"
#include "MasterTree.h"
#include "PubState.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Each pointer is null until its window exists and becomes null again when that window is
// destroyed, since QPointer tracks the object's lifetime.
QPointer<TZ_GoodsPricefrm> g_priceList;
QPointer<TZ_GoodsPriceXYfrm> g_xyList;

// Both windows ask this same question before propagating a base unit's price.
const QString kAskPropagate =
    QStringLiteral("该商品含有辅助单位，是否由当前基本单位自动计算辅助单位价格？");

// False when the settings set is not open, so then no propagation question is ever asked.
bool propagateOption()
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::bit1);
}

// A list of goods units by category: the tree with the goods categories,
// the quick find, and only the toolbar buttons the list uses.
void setUpUnitList(TbaseMdizlfrm* f, const std::initializer_list<QWidget*>& hidden)
{
    // Hides the toolbar controls the caller lists, then fills the tree with the goods categories
    // under an all-goods root node.
    for (QWidget* w : hidden)
        w->hide();
    FillCategoryTree(f->categoryTree, QStringLiteral("GS"), QStringLiteral("全部商品"));
}

void addStatusNote(TbaseMdizlfrm* f, const QString& text)
{
    f->keyHint->setText(text);
}
} // namespace

TZ_GoodsPricefrm* OpenGoodsPriceList()
{
    return ShowMdiForm(g_priceList);
}

TZ_GoodsPriceXYfrm* OpenKhPriceList()
{
    return ShowMdiForm(g_xyList);
}

TZ_GoodsPricefrm::TZ_GoodsPricefrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("goodsprice"), QStringLiteral("商品价格资料"), parent)
{
    setObjectName(QStringLiteral("TZ_GoodsPricefrm"));
    setWindowTitle(QStringLiteral("商品价格资料"));
    titleLabel->setText(QStringLiteral("商品价格资料"));
    // The price list only edits existing unit rows, so add, delete, import, stop and find controls
    // are hidden.
    setUpUnitList(this, {Baddlb, Badd, Bdel, btEditlb, btdellb, btin, isstop, Fisstop, Bfind});
    addStatusNote(this,
                  QStringLiteral("*基本单位参考价格修改时可通过帐套设置同时计算辅助单位价格"));
    LoadGridCols(grid, QStringLiteral("zl"), QStringLiteral("goodsprice"), false, 0);
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            // Blocking Qfind while clearing it keeps textChanged from listing a second time; the
            // one list is the RunAction call below.
            const QSignalBlocker b(Qfind);
            Qfind->clear();
        }
        RunAction([this] { ListRows(); });
    });
    // The find filters live, on every keystroke.
    connect(Qfind, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    connect(grid, &QAbstractItemView::doubleClicked, Bedit, &QToolButton::click);
    ListRows();
}

void TZ_GoodsPricefrm::ListRows()
{
    const SqlWithBinds q =
        GoodsPriceListSql(NodeSortnum(categoryTree->currentItem()), Qfind->text());
    ADOQuery1->Open(q.sql, q.binds);
    // Edit is only usable when the list has rows, since onEdit reads the current row.
    Bedit->setEnabled(!ADOQuery1->IsEmpty());
    statusText->setText(QStringLiteral("共 %1 条").arg(ADOQuery1->RecordCount()));
}

void TZ_GoodsPricefrm::ListAndFind(qint64 unitAutoid)
{
    // After the list is reread, the cursor goes to the row with the given unit Autoid; when no row
    // has it, the grid keeps its default current row.
    ListRows();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() == unitAutoid) {
            grid->SetCurrentRecord(r);
            return;
        }
}

void TZ_GoodsPricefrm::onEdit()
{
    if (ADOQuery1->IsEmpty())
        return;
    // CurrentRecord may be negative with no selection; the first row is used then.
    const int row = qMax(0, grid->CurrentRecord());
    const qint64 id = ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong();
    TZ_GoodsPriceEditfrm f(ADOQuery1, row);
    ExecDialog(f);
    // Only a save rereads the list, keeping the cursor on the edited unit.
    if (f.Saved)
        ListAndFind(id);
}

void TZ_GoodsPricefrm::onRefresh()
{
    const int r = grid->CurrentRecord();
    // With no current row, 0 is passed as the Autoid to look for.
    ListAndFind(r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() : 0);
}

TZ_GoodsPriceEditfrm::TZ_GoodsPriceEditfrm(DataSet* rows, int row, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_autoid(rows->Value(row, QStringLiteral("Autoid")).toLongLong())
{
    setObjectName(QStringLiteral("TZ_GoodsPriceEditfrm"));
    setWindowTitle(QStringLiteral("商品价格资料修改"));
    cb1->hide();
    resize(460, 330);
    auto* g = new QGridLayout(fieldsPanel);
    auto edit = [this](const char* object, bool readOnly) {
        auto* e = new QLineEdit(fieldsPanel);
        e->setObjectName(QLatin1String(object));
        e->setReadOnly(readOnly);
        return e;
    };
    goodsnum = edit("goodsnum", true);
    goodsname = edit("goodsname", true);
    spec = edit("spec", true);
    units = edit("units", true);
    bar = edit("bar", false);
    // The captions follow the order of GoodsPriceCols, which the loop below pairs them with by
    // index.
    static const char* labels[GoodsPriceCount] = {"进货参考价：", "销售参考价：", "批发参考价：",
                                                  "会员销售价：", "委托代销价：", "一级客户价：",
                                                  "二级客户价：", "三级客户价："};
    // Accepts only unsigned numbers with at most two decimals, and the empty text: "12.5" and
    // ".50" pass, "1.234" and "-3" are refused while typing.
    auto* money = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), this);
    g->addWidget(new QLabel(QStringLiteral("商品编码："), fieldsPanel), 0, 0);
    g->addWidget(goodsnum, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("商品名称："), fieldsPanel), 0, 2);
    g->addWidget(goodsname, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("规格型号："), fieldsPanel), 1, 0);
    g->addWidget(spec, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("单    位："), fieldsPanel), 1, 2);
    g->addWidget(units, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("条 形 码："), fieldsPanel), 2, 0);
    g->addWidget(bar, 2, 1, 1, 3);
    for (int i = 0; i < GoodsPriceCount; ++i) {
        QLineEdit* e = edit(GoodsPriceCols().at(i).toLatin1().constData(), false);
        e->setValidator(money);
        e->setText(FormatDian(rows->Value(row, GoodsPriceCols().at(i)).toDouble(), 2));
        prices[size_t(i)] = e;
        // Two prices per grid row: price 5 lands on row 3 + 5/2 = 5, caption in column 2, box in
        // column 3.
        g->addWidget(new QLabel(QString::fromUtf8(labels[i]), fieldsPanel), 3 + i / 2, (i % 2) * 2);
        g->addWidget(e, 3 + i / 2, (i % 2) * 2 + 1);
    }
    goodsnum->setText(rows->Value(row, QStringLiteral("Goodsnum")).toString().trimmed());
    goodsname->setText(rows->Value(row, QStringLiteral("Goodsname")).toString().trimmed());
    spec->setText(rows->Value(row, QStringLiteral("Spec")).toString().trimmed());
    units->setText(rows->Value(row, QStringLiteral("Units")).toString().trimmed());
    bar->setText(rows->Value(row, QStringLiteral("Bar")).toString().trimmed());
    bar->setFocus();
}

void TZ_GoodsPriceEditfrm::onSave()
{
    UnitPriceEdit e;
    e.unitAutoid = m_autoid;
    e.bar = bar->text();
    for (int i = 0; i < GoodsPriceCount; ++i) {
        // An empty box is written back as "0" so the box and the saved price agree.
        if (prices[size_t(i)]->text().trimmed().isEmpty())
            prices[size_t(i)]->setText(QStringLiteral("0"));
        e.prices[size_t(i)] = prices[size_t(i)]->text().toDouble();
    }
    // The question comes before the write.
    e.propagate = propagateOption() && IsBaseWithAuxUnits(m_autoid) &&
                  MsgBox(MsgButtons::OkCancel, MsgIcon::Question, kAskPropagate,
                         QStringLiteral("价格提示")) == 1;
    const ActionOutcome o = SaveUnitPrices(e);
    if (!o.done) {
        ShowInfo(o.message);
        // A bar code refusal keeps the dialog open on the bar box; any other refusal closes it
        // with Saved left false, so the list is not reread.
        if (o.message.startsWith(QStringLiteral("条形码"))) {
            bar->setFocus();
            return;
        }
    } else {
        Saved = true;
    }
    accept();
}

// ---------------------------------------------------------------------------

TZ_GoodsPriceXYfrm::TZ_GoodsPriceXYfrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("goodspricexy"), QStringLiteral("客户协议价格表"), parent)
{
    setObjectName(QStringLiteral("TZ_GoodsPriceXYfrm"));
    setWindowTitle(QStringLiteral("客户协议价格表"));
    titleLabel->setText(QStringLiteral("客户协议价格表"));
    // The agreement table adds and deletes rows but edits in the grid, so the edit button is
    // hidden.
    setUpUnitList(this, {Baddlb, Bedit, btEditlb, btdellb, btin, isstop, Fisstop, Bfind});
    Badd->setText(QStringLiteral("添加"));
    addStatusNote(this,
                  QStringLiteral("*客户协议价格表与客户最后销售价格关联，会根据客户最后销售价格"
                                 "而自动变动。销售价格设置中选择客户上次销售价即可调用协议价格。"));
    khname = new QLineEdit(titlePanel);
    khname->setObjectName(QStringLiteral("khname"));
    khname->setReadOnly(true);
    khname->resize(160, 22);
    Selkh = new QPushButton(QStringLiteral("…"), titlePanel);
    Selkh->setObjectName(QStringLiteral("Selkh"));
    Selkh->resize(24, 24);
    auto* label = new QLabel(QStringLiteral("客户："), titlePanel);
    label->move(200, 14);
    AddTitleParts({label, khname, Selkh});
    LoadGridCols(grid, QStringLiteral("zl"), QStringLiteral("goodspricexy"), false, 0);
    // The LastOutPrice column is made writable because typing in it is how a price is set; without
    // that column in the layout no price can be edited.
    const int priceCol = grid->ColumnByField(QStringLiteral("LastOutPrice"));
    if (priceCol >= 0) {
        GridColumn c = grid->Column(priceCol);
        c.ReadOnly = false;
        grid->SetColumn(priceCol, c);
    }
    connect(Selkh, &QPushButton::clicked, this, [this] { RunAction([this] { pickCustomer(); }); });
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            const QSignalBlocker b(Qfind);
            Qfind->clear();
        }
        // A category change without a chosen customer is refused before any list is read.
        RunAction([this] {
            if (Khnum.isEmpty())
                Refuse(QStringLiteral("请先选择一个客户! "));
            ListRows();
        });
    });
    // Unlike the price list, the find runs on Enter, and only once a customer is chosen.
    connect(Qfind, &QLineEdit::returnPressed, this, [this] {
        RunAction([this] {
            if (!Khnum.isEmpty())
                ListRows();
        });
    });
    // m_writing is set while ListRows reloads, so loading rows is not taken as an edit; changes in
    // other columns are ignored.
    connect(ADOQuery1, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& i) {
        if (m_writing || !i.isValid() ||
            ADOQuery1->FieldName(i.column())
                    .compare(QLatin1String("LastOutPrice"), Qt::CaseInsensitive) != 0)
            return;
        RunAction([this, i] { PriceEdited(i.row()); });
    });
    // The grid gets a set with just the goods code and name until a customer is chosen.
    ADOQuery1->OpenMemory({QStringLiteral("Goodsnum"), QStringLiteral("Goodsname")});
}

void TZ_GoodsPriceXYfrm::SetCustomer(const QString& code, const QString& name)
{
    // Khnum is set first because ListRows and every write read it.
    Khnum = code.trimmed();
    khname->setText(name.trimmed());
    {
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    ShowWait(QStringLiteral("正在查询，请稍候......"));
    QTreeWidgetItem* root = categoryTree->topLevelItem(0);
    // Moving the tree to its root with signals blocked keeps the tree handler from listing too;
    // the single list is the last call.
    if (root && categoryTree->currentItem() != root) {
        const QSignalBlocker b(categoryTree);
        categoryTree->setCurrentItem(root);
    }
    ListRows();
}

void TZ_GoodsPriceXYfrm::ListRows()
{
    const SqlWithBinds q =
        AgreementPriceSql(Khnum, NodeSortnum(categoryTree->currentItem()), Qfind->text());
    // Guards the dataChanged handler against the reload.
    m_writing = true;
    ADOQuery1->Open(q.sql, q.binds);
    m_writing = false;
    statusText->setText(QStringLiteral("共 %1 条").arg(ADOQuery1->RecordCount()));
}

void TZ_GoodsPriceXYfrm::PriceEdited(int row)
{
    if (Khnum.isEmpty() || row < 0)
        return;
    const QString text = ADOQuery1->Value(row, QStringLiteral("LastOutPrice")).toString().trimmed();
    bool ok = false;
    // Empty text counts as price 0; "abc" fails to parse and "-3" parses but is negative, and both
    // reload the stored rows and are refused.
    const double price = text.isEmpty() ? 0 : text.toDouble(&ok);
    const QString goods = ADOQuery1->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    const QString units = ADOQuery1->Value(row, QStringLiteral("Units")).toString().trimmed();
    if ((!ok && !text.isEmpty()) || price < 0) {
        ListRows();
        Refuse(QStringLiteral("请输入正确的价格！"));
    }
    // Unitstypenum 0 marks the base unit; the question only comes when the engine reports more
    // than one unit for the goods.
    const bool base = ADOQuery1->Value(row, QStringLiteral("Unitstypenum")).toInt() == 0;
    const bool propagate = propagateOption() && base &&
                           Engine::HasGoodsUnits(DmFrm->ADOConnMain, goods) > 1 &&
                           MsgBox(MsgButtons::OkCancel, MsgIcon::Question, kAskPropagate,
                                  QStringLiteral("价格提示")) == 1;
    try {
        SetAgreementPrice(Khnum, goods, units, price, propagate);
    } catch (...) {
        // The exception is rethrown to the caller after the reload.
        ListRows(); // the grid shows what is stored
        throw;
    }
    // Propagation changed other rows of this customer, so they are reread; without it the grid
    // already shows the typed price.
    if (propagate)
        ListRows();
}

void TZ_GoodsPriceXYfrm::onAdd()
{
    if (Khnum.isEmpty())
        Refuse(QStringLiteral("请先选择一个客户！"));
    QString name, code;
    // A single pick comes back in code, a multiple pick in PubState.SelCodes; both are joined,
    // then the shared selection is cleared so the next picker starts empty.
    SelectGoods(QString(), 1, 1, name, code);
    QStringList goods;
    if (!code.isEmpty())
        goods << code;
    if (PubState.SelCodeCount > 0) {
        ShowWait(QStringLiteral("正在读取请稍后..."));
        goods << PubState.SelCodes;
    }
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    if (goods.isEmpty())
        return;
    // Units the customer already has a row for get no second row.
    AddAgreementGoods(Khnum, goods);
    {
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    QTreeWidgetItem* root = categoryTree->topLevelItem(0);
    if (root) {
        const QSignalBlocker b(categoryTree);
        categoryTree->setCurrentItem(root);
    }
    ListRows();
    // Searching from the end puts the cursor on the last row of the last goods added.
    for (int r = ADOQuery1->RecordCount() - 1; r >= 0; --r)
        if (ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() == goods.last()) {
            grid->SetCurrentRecord(r);
            break;
        }
}

void TZ_GoodsPriceXYfrm::onDelete()
{
    if (Khnum.isEmpty())
        Refuse(QStringLiteral("请先选择客户！ "));
    if (ADOQuery1->IsEmpty())
        Refuse(QStringLiteral("无商品数据！"));
    // With no selection the first row is the one deleted.
    const int row = qMax(0, grid->CurrentRecord());
    const QString goods = ADOQuery1->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    const QString name = ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed();
    const QString units = ADOQuery1->Value(row, QStringLiteral("Units")).toString().trimmed();
    if (MsgBox(
            MsgButtons::OkCancel, MsgIcon::Question,
            QStringLiteral("确认删除商品:\"%1\" 单位：\"%2\" 的客户协议价格吗?").arg(name, units),
            QStringLiteral("删除提示")) != 1)
        return;
    const ActionOutcome o = DeleteAgreementPrice(Khnum, goods, units);
    if (!o.done)
        Refuse(o.message);
    ListRows();
    // The cursor stays at the same index, clamped to the new last row.
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void TZ_GoodsPriceXYfrm::onRefresh()
{
    if (Khnum.isEmpty())
        Refuse(QStringLiteral("请先选择客户！"));
    // Refresh reruns the customer setup, which also clears the find and resets the tree to its
    // root.
    SetCustomer(Khnum, khname->text());
}

void TZ_GoodsPriceXYfrm::pickCustomer()
{
    QString name, code;
    SelectKh(0, name, code);
    // An empty code means the picker was left without a choice; the current customer stays.
    if (!code.isEmpty())
        SetCustomer(code, name);
}
