// The stock family's windows of their own: the goods ledger with its filter
// bar, stock on hand with its category tree and quick find, and stock by
// warehouse with a column group per warehouse.
#include "FilterBarWindow.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GoodsForms.h"
#include "GridLayout.h"
#include "Icons.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "ReportEngine.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Reports;

// ---- The filter-bar window ----

TBaseFilterBarfrm::TBaseFilterBarfrm(const ReportDef* def, QWidget* parent)
    : TBaseMdifindGofrm(def, parent)
{
    // Panel2 is fixed at 72 px so the bar, placed at y 40 with a 30 px height, fits under the
    // header row.
    Panel2->setFixedHeight(72);
    auto* bar = new QWidget(Panel2);
    bar->setObjectName(QStringLiteral("FilterBar"));
    barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(15, 0, 15, 0);
    barLayout->addWidget(new QLabel(QStringLiteral("日期范围："), bar));
    sDate = new QDateEdit(bar);
    sDate->setObjectName(QStringLiteral("sDate"));
    barLayout->addWidget(sDate);
    barLayout->addWidget(new QLabel(QStringLiteral("至"), bar));
    eDate = new QDateEdit(bar);
    eDate->setObjectName(QStringLiteral("eDate"));
    barLayout->addWidget(eDate);
    for (QDateEdit* d : {sDate, eDate})
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    btfind = new QPushButton(QStringLiteral("查询"), bar);
    btfind->setObjectName(QStringLiteral("btfind"));
    SetIcon(btfind, QStringLiteral("system-search"));
    barLayout->addWidget(btfind);
    // The stretch keeps everything to the left. addBox inserts before 查询, so derived boxes sit
    // between the dates and 查询.
    barLayout->addStretch();
    bar->setGeometry(0, 40, 900, 30);
    OnClick(btfind, this, [this] { btfindClick(); });
    // 刷新 runs the bar's 查询.
    disconnect(Bref, nullptr, this, nullptr);
    OnClick(Bref, this, [this] { btfindClick(); });
}

// Inserts the label, the box and an optional button just before 查询, so boxes added in turn appear
// in call order. For example, with the bar [label, sDate, 至, eDate, 查询, stretch], at is 4: the
// label goes to 4, the box to 5 and the button to 6, which pushes 查询 to 7. The button's name is
// "bt" followed by the box's name.
QLineEdit* TBaseFilterBarfrm::addBox(const char* name, const QString& caption, bool readOnly,
                                     QToolButton** button, const QString& hint)
{
    QWidget* bar = barLayout->parentWidget();
    const int at = barLayout->indexOf(btfind);
    barLayout->insertWidget(at, new QLabel(caption, bar));
    auto* e = new QLineEdit(bar);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    e->setMinimumWidth(140);
    barLayout->insertWidget(at + 1, e);
    if (button) {
        *button = new QToolButton(bar);
        (*button)->setObjectName(QStringLiteral("bt") + QLatin1String(name));
        (*button)->setText(QStringLiteral("..."));
        (*button)->setToolTip(hint);
        barLayout->insertWidget(at + 2, *button);
    }
    return e;
}

// With complete conditions, the dates come from them. A missing start defaults to the first of the
// server's month and a missing end to the server's date. fillBar then loads the boxes and
// btfindClick runs the query. Otherwise no query runs here.
void TBaseFilterBarfrm::FormShow()
{
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    if (conditionsComplete(m_conds)) {
        sDate->setDate(m_conds.sdate.isValid() ? m_conds.sdate
                                               : QDate(today.year(), today.month(), 1));
        eDate->setDate(m_conds.edate.isValid() ? m_conds.edate : today);
        fillBar(m_conds);
        btfindClick();
        return;
    }
    // Opened bare: the month so far, the boxes as they are.
    sDate->setDate(QDate(today.year(), today.month(), 1));
    eDate->setDate(today);
    sizeToArea();
    IsColChanged = 0;
    // A saved grid layout is reloaded only when m_layoutLoaded is non-zero, and the flag is
    // cleared so later bare opens skip the reload.
    if (m_layoutLoaded != 0) {
        LoadGridCols(DBGridEh1, QStringLiteral("reportfind"), ModKey, m_def->rowNumbers, 0);
        m_layoutLoaded = 0;
    }
}

// Reversed dates are refused, and the start is pulled back to the end for the operator to correct.
// Otherwise the bar's conditions plus the dates are checked on the main connection. A
// ReportRefused shows its text and leaves m_conds and the shown results as they were. Only
// accepted conditions are stored before the base FormShow is called.
void TBaseFilterBarfrm::btfindClick()
{
    if (eDate->date() < sDate->date()) {
        ShowInfo(m_def->dateCheckText);
        sDate->setDate(eDate->date());
        sDate->setFocus();
        return;
    }
    ConditionSet c = readBar();
    c.sdate = sDate->date();
    c.edate = eDate->date();
    try {
        CheckConditions(DmFrm->ADOConnMain, *m_def, c);
    } catch (const ReportRefused& r) {
        ShowInfo(r.text);
        return;
    }
    m_conds = c;
    TBaseMdifindGofrm::FormShow();
}

namespace {

// ---- Goods in/out ledger ----

class TFindCK_GoodsIOMxGofrm : public TBaseFilterBarfrm
{
public:
    // The goods box is filled by its picker only. The warehouse box can also be typed into, and
    // its key filter drops the picked warehouse code when that happens.
    explicit TFindCK_GoodsIOMxGofrm(const ReportDef* def) : TBaseFilterBarfrm(def)
    {
        goods = addBox("goods", QStringLiteral("商品名称："), true, &btgoods,
                       QStringLiteral("选择商品"));
        ck = addBox("ck", QStringLiteral("仓    库："), false, &btck, QStringLiteral("选择仓库"));
        ck->installEventFilter(this);
        // An empty code means nothing was picked, and the previous goods stay. The shown name is
        // read from Z_Goods by code, not taken from the picker's name.
        OnClick(btgoods, this, [this] {
            QString name, code;
            SelectGoods(QString(), 0, 0, name, code);
            if (code.isEmpty())
                return;
            m_goods = code;
            goods->setText(goodsName(code));
            goods->setFocus();
            goods->selectAll();
        });
        // SelectCk returns only a code, so the warehouse name is looked up. Selecting the text
        // lets typing replace the name at once.
        OnClick(btck, this, [this] {
            const QString code = SelectCk(objectName());
            if (code.isEmpty())
                return;
            m_ck = code;
            ck->setText(ScalarOn(DmFrm->ADOConnMain,
                                 QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"), {code})
                            .toString()
                            .trimmed());
            ck->setFocus();
            ck->selectAll();
        });
        typeLab->hide();
    }

    QLineEdit* goods = nullptr;
    QLineEdit* ck = nullptr;
    QToolButton* btgoods = nullptr;
    QToolButton* btck = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // A typed warehouse name replaces a picked warehouse: the name is
        // then looked up, so figures never stand under another's name.
        if (watched == ck && e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // Any printable key, Backspace or Delete counts as editing. Navigation keys keep the
            // picked code.
            if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)
                m_ck.clear();
        }
        return TBaseFilterBarfrm::eventFilter(watched, e);
    }
    // A goodsnum key, in any case, or a goods code makes the conditions complete. The warehouse is
    // optional.
    bool conditionsComplete(const ConditionSet& c) const override
    {
        for (const KeyCondition& k : c.keys)
            if (k.column.compare(QLatin1String("goodsnum"), Qt::CaseInsensitive) == 0)
                return true;
        return !c.goods.code.isEmpty();
    }
    // The fields are read first, then key conditions override them. A cknum key also replaces the
    // warehouse text with that warehouse's looked-up name. The goods name is always looked up from
    // the final goods code.
    void fillBar(const ConditionSet& c) override
    {
        m_goods = c.goods.code;
        m_ck = c.ck.code;
        ck->setText(c.ck.text);
        for (const KeyCondition& k : c.keys) {
            if (k.column.compare(QLatin1String("goodsnum"), Qt::CaseInsensitive) == 0)
                m_goods = k.value.toString();
            if (k.column.compare(QLatin1String("cknum"), Qt::CaseInsensitive) == 0) {
                m_ck = k.value.toString();
                ck->setText(ScalarOn(DmFrm->ADOConnMain,
                                     QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"),
                                     {m_ck})
                                .toString()
                                .trimmed());
            }
        }
        goods->setText(goodsName(m_goods));
    }
    // A code goes out only while its box has text. A typed warehouse has had m_ck cleared, so only
    // its text goes out.
    ConditionSet readBar() const override
    {
        ConditionSet c;
        c.goods.code = goods->text().trimmed().isEmpty() ? QString() : m_goods;
        c.goods.text = goods->text().trimmed();
        c.ck.code = ck->text().trimmed().isEmpty() ? QString() : m_ck;
        c.ck.text = ck->text().trimmed();
        return c;
    }
    // Reads the cost type of the ledger's goods, m_goods. A non-zero value shows the batch column,
    // and zero hides it. A grid without that column is left alone.
    void afterOpen() override
    {
        // The batch column shows for batch-costed goods only.
        const int hs =
            ScalarOn(DmFrm->ADOConnMain,
                     QStringLiteral("SELECT Hstypenum FROM Z_Goods WHERE Goodsnum = ?"), {m_goods})
                .toInt();
        const int col = DBGridEh1->ColumnByField(QStringLiteral("batchnum"));
        if (col >= 0)
            DBGridEh1->SetColumnVisible(col, hs != 0);
    }
    QString dateText() const override
    {
        return QStringLiteral("商品:") + goods->text() + QStringLiteral(",仓库:") + ck->text() +
               QStringLiteral(",日期范围:") + sDate->date().toString(Qt::ISODate) +
               QStringLiteral("至") + eDate->date().toString(Qt::ISODate);
    }

private:
    // Display name of a goods code from Z_Goods, trimmed.
    static QString goodsName(const QString& code)
    {
        return ScalarOn(DmFrm->ADOConnMain,
                        QStringLiteral("SELECT Goodsname FROM Z_Goods WHERE Goodsnum = ?"), {code})
            .toString()
            .trimmed();
    }
    // Picked codes behind the goods and warehouse boxes. readBar sends each only while its box has
    // text.
    QString m_goods, m_ck;
};

// ---- Stock on hand ----

class TFindCk_JsStockGofrm : public TBaseMdifindGofrm
{
public:
    // Moves the grid into a splitter next to a category tree. It puts a quick-find row on Panel2
    // and the disabled-goods hint on Panel3. Enter in Qfind clicks its 查询, which requeries with
    // the text. A tree selection requeries by category, except while afterOpen is loading the
    // tree.
    explicit TFindCk_JsStockGofrm(const ReportDef* def) : TBaseMdifindGofrm(def)
    {
        TreeView1 = new QTreeWidget(this);
        TreeView1->setObjectName(QStringLiteral("TreeView1"));
        TreeView1->setHeaderHidden(true);
        auto* split = new QSplitter(this);
        auto* v = static_cast<QVBoxLayout*>(layout());
        v->replaceWidget(DBGridEh1, split);
        split->addWidget(TreeView1);
        split->addWidget(DBGridEh1);
        split->setStretchFactor(1, 1);
        split->setSizes({170, 700});
        auto* qlabel = new QLabel(QStringLiteral("编码\\名称速查："), Panel2);
        qlabel->setObjectName(QStringLiteral("QfindLabel"));
        Qfind = new QLineEdit(Panel2);
        Qfind->setObjectName(QStringLiteral("Qfind"));
        Qfind->resize(150, 22);
        btfindgo = new QPushButton(QStringLiteral("查询"), Panel2);
        btfindgo->setObjectName(QStringLiteral("btfindgo"));
        btfindgo->resize(50, 25);
        remtxt = new QLabel(QStringLiteral("提示：红色商品为禁用商品"), Panel3);
        remtxt->setObjectName(QStringLiteral("remtxt"));
        remtxt->move(10, 3);
        remtxt->adjustSize();
        connect(Qfind, &QLineEdit::returnPressed, btfindgo, &QPushButton::click);
        OnClick(btfindgo, this, [this] { requery(true); });
        connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
            if (it && !m_loadingTree)
                RunAction([this, it] { TreeView1Change(it); });
        });
    }

    QTreeWidget* TreeView1 = nullptr;
    QLineEdit* Qfind = nullptr;
    QPushButton* btfindgo = nullptr;
    QLabel* remtxt = nullptr;
    // The chosen category code. When it is empty or "00", requery adds no category filter.
    QString sortnum;

protected:
    // The tree is loaded only on the first open of the window, with m_loadingTree set so
    // selections made while filling it do not trigger queries. sortnum is reset after loading, and
    // the quick-find text is cleared on each open.
    void afterOpen() override
    {
        // Merged stock has no warehouse.
        if (m_grouping == 1)
            Othtypelab->hide();
        const int col = DBGridEh1->ColumnByField(QStringLiteral("batchnum"));
        if (col >= 0)
            DBGridEh1->SetColumnVisible(col, m_conds.Check(QStringLiteral("IsBatchList")));
        if (!m_treeLoaded) {
            m_treeLoaded = true;
            m_loadingTree = true;
            if (!LoadSortTree(TreeView1, QStringLiteral("GS")))
                ShowInfo(QStringLiteral("类别读取错误！"));
            if (TreeView1->topLevelItemCount() > 0)
                TreeView1->topLevelItem(0)->setExpanded(true);
            m_loadingTree = false;
            sortnum.clear();
        }
        Qfind->clear();
        placeFind();
    }
    // The quick-find row is placed after the header labels, so it has to move whenever the layout
    // can change.
    void resizeEvent(QResizeEvent* e) override
    {
        TBaseMdifindGofrm::resizeEvent(e);
        placeFind();
    }

private:
    // Places the row 60 px to the right of whichever of Othtypelab or typeLab shows. For example,
    // a right edge at 300 puts the label at x 360, the box 4 px after the label and the button 10
    // px after the box. It does nothing until Qfind exists.
    void placeFind()
    {
        if (!Qfind)
            return;
        QWidget* after = Othtypelab->isVisible() ? static_cast<QWidget*>(Othtypelab) : typeLab;
        auto* label = Panel2->findChild<QLabel*>(QStringLiteral("QfindLabel"));
        const int x = after->x() + after->width() + 60;
        label->adjustSize();
        label->move(x, 18);
        Qfind->move(label->x() + label->width() + 4, 14);
        btfindgo->move(Qfind->x() + Qfind->width() + 10, 13);
    }
    // The category is checked against Z_Sort first. If another user has deleted it, the operator
    // is told, sortnum is cleared and no query runs.
    void TreeView1Change(QTreeWidgetItem* it)
    {
        Qfind->clear();
        const QString code = it->data(0, Qt::UserRole).toString();
        if (!HasRow(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname = 'GS' AND sortnum = ?"),
                    {code})) {
            ShowInfo(QStringLiteral("所选类别:“") + it->text(0) +
                     QStringLiteral("”已被其他用户删除！请点击：“刷新”后重新选择！"));
            sortnum.clear();
            return;
        }
        sortnum = code;
        requery(false);
    }
    // The tree and the quick find: the mode, batch flag and warehouse of
    // the dialog, the chosen category and the typed text; never disabled
    // goods, whatever the dialog said.
    void requery(bool withText)
    {
        // Works on a copy, so m_conds keeps the dialog's own goods, spec and quantity choices for
        // the next normal open.
        ConditionSet c = m_conds;
        c.goods = {};
        c.spec.clear();
        c.quan = {};
        c.checks[QStringLiteral("IsStopSee")] = false;
        if (!sortnum.isEmpty() && sortnum != QLatin1String("00"))
            c.goods = {true, sortnum, {}};
        c.quickFind = withText ? Qfind->text() : QString();
        ReportRequest r;
        r.key = ModKey;
        r.grouping = m_grouping;
        r.conds = c;
        // OpenReport is given the server's date rather than the client clock's.
        r.serverDate = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
        ShowWait(QStringLiteral("正在查询，请稍后...."), WaitAnim::Busy);
        // This reloads Adofind directly, bypassing FormShow, so the grid footer is recalculated by
        // hand afterwards.
        OpenReport(*Adofind, DmFrm->ADOConnMain, r);
        DBGridEh1->RecalcFooter();
    }

    // Set once the category tree has been filled, so later opens keep the tree and the operator's
    // place in it.
    bool m_treeLoaded = false;
    // True while LoadSortTree fills the tree. The currentItemChanged handler ignores changes
    // during that time.
    bool m_loadingTree = false;
};

// ---- Stock distribution ----

class TFindCk_JsStockFBListfrm : public TBaseMdifindGofrm
{
public:
    // The time-range control is hidden. Only the disabled-goods hint is added here, and the
    // columns are built per query in afterOpen.
    explicit TFindCk_JsStockFBListfrm(const ReportDef* def) : TBaseMdifindGofrm(def)
    {
        remtxt = new QLabel(QStringLiteral("提示：红色商品为禁用商品"), Panel3);
        remtxt->setObjectName(QStringLiteral("remtxt"));
        remtxt->move(10, 3);
        remtxt->adjustSize();
        timefw->hide();
    }
    QLabel* remtxt = nullptr;

protected:
    void afterOpen() override
    {
        // The fixed columns, then a group per warehouse of the list this
        // query was built from.
        LoadGridCols(DBGridEh1, QStringLiteral("reportfind"), ModKey, true, 0);
        // The warehouse names come from a property on the result set. Group n, counted from 1,
        // reads ckquan n, ckfzquan n and cksum n. For example, names [A, B] add ckquan1, ckfzquan1
        // and cksum1 titled "A|…", then the same three fields with suffix 2 titled "B|…".
        const QStringList names = Adofind->property("warehouses").toStringList();
        // Quantity and amount formats use the decimal places in PubState.
        const QString q = GetDianFormat(PubState.QuanDian), s = GetDianFormat(PubState.SumDian);
        for (int n = 1; n <= names.size(); ++n) {
            const QString name = names.at(n - 1);
            auto add = [&](const QString& field, const QString& caption, const QString& fmt) {
                GridColumn c;
                c.FieldName = field;
                c.Title = name + QLatin1Char('|') + caption;
                c.Width = 55;
                c.DisplayFormat = fmt;
                c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
                // Only formatted columns get a sum footer. The auxiliary quantity has no format,
                // so it gets neither.
                if (!fmt.isEmpty()) {
                    c.FooterType = TFooterValueType::Sum;
                    c.FooterFormat = fmt;
                }
                DBGridEh1->AddColumn(c);
            };
            add(QStringLiteral("ckquan%1").arg(n), QStringLiteral("数量"), q);
            add(QStringLiteral("ckfzquan%1").arg(n), QStringLiteral("辅助数量"), QString());
            add(QStringLiteral("cksum%1").arg(n), QStringLiteral("金额"), s);
        }
        // The descriptive columns are added only when at least one warehouse group was added
        // before them.
        if (!names.isEmpty()) {
            for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
                     {QStringLiteral("Bar"), QStringLiteral("条码")},
                     {QStringLiteral("Hw"), QStringLiteral("货位")},
                     {QStringLiteral("Candi"), QStringLiteral("产地")},
                     {QStringLiteral("Pinpai"), QStringLiteral("品牌")},
                     {QStringLiteral("rem"), QStringLiteral("备注")}}) {
                GridColumn c;
                c.FieldName = field;
                c.Title = caption;
                c.Width = 70;
                DBGridEh1->AddColumn(c);
            }
        }
        // The batch column follows the IsBatchList check of the conditions.
        const int col = DBGridEh1->ColumnByField(QStringLiteral("batchnum"));
        if (col >= 0)
            DBGridEh1->SetColumnVisible(col, m_conds.Check(QStringLiteral("IsBatchList")));
        // Reset after all the columns above are in place.
        IsColChanged = 0;
    }
};

} // namespace

// Registers each stock window class under its report key for OpenReportList.
void RegisterStockReportWindows()
{
    RegisterReportWindow(QStringLiteral("ck_goodsiomx"),
                         [](const ReportDef* d) { return new TFindCK_GoodsIOMxGofrm(d); });
    RegisterReportWindow(QStringLiteral("ck_jsstock"),
                         [](const ReportDef* d) { return new TFindCk_JsStockGofrm(d); });
    RegisterReportWindow(QStringLiteral("ck_jsstockfb"),
                         [](const ReportDef* d) { return new TFindCk_JsStockFBListfrm(d); });
}
