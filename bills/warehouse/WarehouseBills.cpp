// The warehouse bills: their tables, header columns, sub-types, extra line
// columns and line rules as data; the bases do the rest, and a few hooks
// add what a bill does beyond them.
#include "WarehouseBills.h"

#include "BaseModSel.h"
#include "BillDispatch.h"
#include "BillOps.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MasterLookup.h"
#include "PlaceForms.h"
#include "SysPub.h"
#include "WarehouseLines.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {

// The goods columns a line shows beside its stored ones.
const char* const kGoodsCols =
    "g.Goodsname, g.Goodssortname, g.Spec, g.Hstypenum, g.Hstype, g.Pinpai, g.Candi, g.Hw, "
    "g.IsBzqRun, g.IsLocknumRun, g.Bzq, g.Bxq";

// Lines with a warehouse of their own.
QString ownCkLines(const char* table, const char* where = "")
{
    // Line rows with the goods columns and the name of the line's own warehouse. The where text is
    // appended verbatim, so it must start with a space, as " WHERE l.Tabtype = 2" does.
    return QStringLiteral("SELECT l.*, %1, c.Ckname FROM %2 l LEFT JOIN Z_Goods g ON g.Goodsnum = "
                          "l.Goodsnum LEFT JOIN Z_Ck c ON c.Cknum = l.Cknum%3")
        .arg(QLatin1String(kGoodsCols), QLatin1String(table), QLatin1String(where));
}

// Lines whose warehouse is the header's (a transfer's out-warehouse, the
// revalued warehouse).
QString headerCkLines(const char* table, const char* header)
{
    // Each line gets the header's Cknum through the Billnum join, so lines without a warehouse
    // column still show and carry the header's warehouse.
    return QStringLiteral("SELECT l.*, h.Cknum, %1, c.Ckname FROM %2 l JOIN %3 h ON h.Billnum = "
                          "l.Billnum LEFT JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum LEFT JOIN "
                          "Z_Ck c ON c.Cknum = h.Cknum")
        .arg(QLatin1String(kGoodsCols), QLatin1String(table), QLatin1String(header));
}

// A header with its employee, department and header warehouse names.
QString headView(const char* table, const char* ckColumn, const QString& more = {},
                 const char* where = "")
{
    // The more text goes straight into the select list, so it must start with a comma; the where
    // text follows the joins, so it can add further joins as well as a filter, as the transfer and
    // the other in/out bills do. The header warehouse's name is aliased SelCkname.
    return QStringLiteral("SELECT h.*, y.Ygname, m.Bmname, c.Ckname AS SelCkname%1 FROM %2 h "
                          "LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum LEFT JOIN Z_Bm m ON m.Bmnum = "
                          "h.Bmnum LEFT JOIN Z_Ck c ON c.Cknum = h.%3%4")
        .arg(more, QLatin1String(table), QLatin1String(ckColumn), QLatin1String(where));
}

// The stored line fields every warehouse bill shares; ck adds Cknum for lines with a warehouse of
// their own, and source adds OldbillNum and OldbillRow for lines drawn from a source bill.
QStringList lineFields(bool ck, bool source)
{
    QStringList f = {
        QStringLiteral("Goodsnum"),  QStringLiteral("Quantity"),   QStringLiteral("Units"),
        QStringLiteral("Price"),     QStringLiteral("BasicUnits"), QStringLiteral("Fzsf"),
        QStringLiteral("BasicQuan"), QStringLiteral("BasicPrice"), QStringLiteral("UnitPrice"),
        QStringLiteral("Unitsum"),   QStringLiteral("Batchnum"),   QStringLiteral("Makedate"),
        QStringLiteral("Rem"),       QStringLiteral("Bar"),        QStringLiteral("Custum1"),
        QStringLiteral("Custum2")};
    if (ck)
        f << QStringLiteral("Cknum");
    if (source)
        f << QStringLiteral("OldbillNum") << QStringLiteral("OldbillRow");
    return f;
}

// The extra fields are both stored (savedFields gets saved plus extra) and kept apart in
// extraFields. For example, a transfer saves the common fields plus InPrice, InBasicPrice and
// InUnitsum.
GoodsLineRules rules(const char* code, const char* inOut, PriceGroup group, bool stockQuantity,
                     QStringList saved, const QStringList& extra = {})
{
    GoodsLineRules r;
    r.code = QLatin1String(code);
    r.inOut = QLatin1String(inOut);
    r.group = group;
    r.stockQuantity = stockQuantity;
    r.savedFields = saved + extra;
    r.extraFields = extra;
    return r;
}

// The boxes every warehouse bill has below its own.
void commonHead(GoodsBillSpec& s)
{
    // Appends, so any boxes a spec puts in head before the call come first.
    s.head.push_back({"Pjnum", HeadBox::PjNum});
    s.head.push_back({"Zy", HeadBox::Zy});
    s.head.push_back({"Billdate", HeadBox::BillDate});
    s.head.push_back({"Ygnum", HeadBox::Yg});
    s.head.push_back({"Bmnum", HeadBox::Bm});
}

// Defaults shared by all the warehouse bills: the name serves as three of the window texts, there
// are no partner boxes, and a change of sub-type keeps the lines. Specs that need otherwise
// override these afterwards.
GoodsBillSpec base(const char* code, const char* name, const char* stem, const char* listStem,
                   const QString& head, const QString& lines)
{
    GoodsBillSpec s;
    s.window = {QLatin1String(code),
                QString::fromUtf8(name),
                QString::fromUtf8(name),
                QLatin1String(stem),
                QLatin1String(listStem),
                head,
                lines,
                QString::fromUtf8(name)};
    s.partners = PartnerBoxes::None;
    s.subtypeKeepsLines = true;
    return s;
}

void subtypes(GoodsBillSpec& s, const char* caption, const QStringList& items)
{
    // The sub-type boxes go in front of every other head box. Layouts default to one 0 per
    // sub-type, so a spec wanting other layouts must assign them after this call.
    s.head.insert(s.head.begin(),
                  {{"Othbilltypenum", HeadBox::SubtypeNum}, {"Othbilltype", HeadBox::Subtype}});
    s.subtypeCaption = QString::fromUtf8(caption);
    s.subtypes = items;
    s.layouts.assign(size_t(items.size()), 0);
}

GoodsBillSpec transferSpec()
{
    // The header's Cknum is the out-warehouse, and the lines take it from the header. The
    // in-warehouse name is joined from Incknum and aliased Inckname, which HeaderLoaded reads.
    GoodsBillSpec s = base("CKDB", "仓库调拨单", "CKDB", "CKDBList",
                           headView("B_CKDB", "Cknum", QStringLiteral(", i.Ckname AS Inckname"),
                                    " LEFT JOIN Z_Ck i ON i.Cknum = h.Incknum"),
                           headerCkLines("B_CKDBList", "B_CKDB"));
    s.lines = rules(
        "CKDB", "", PriceGroup::StockCost, false, lineFields(false, false),
        {QStringLiteral("InPrice"), QStringLiteral("InBasicPrice"), QStringLiteral("InUnitsum")});
    // The in-side starts as the out-side of a freshly priced line.
    s.lines.copiesAfterPricing = {{QStringLiteral("InPrice"), QStringLiteral("Price")},
                                  {QStringLiteral("InBasicPrice"), QStringLiteral("BasicPrice")},
                                  {QStringLiteral("InUnitsum"), QStringLiteral("Unitsum")}};
    // The in-side prices and sums are kept by WarehouseLines::TransferInSide rather than by the
    // base's arithmetic.
    s.lines.ownArithmetic = WarehouseLines::TransferInSide;
    // The header warehouse box is set before commonHead appends, so the order is sub-type boxes,
    // out-warehouse, then the common boxes.
    s.head = {{"Cknum", HeadBox::HeaderCk}};
    commonHead(s);
    subtypes(s, "调拨方式*：", {QStringLiteral("同价调拨"), QStringLiteral("异价调拨")});
    s.ckCaption = QStringLiteral("调出仓库*：");
    return s;
}

GoodsBillSpec priceAdjustSpec()
{
    GoodsBillSpec s = base("SPTJ", "商品调价单", "CKTJ", "CKTJList", headView("B_CKTJ", "Cknum"),
                           headerCkLines("B_CKTJList", "B_CKTJ"));
    // Quantities here come from stock (the fourth argument is true), and the new price, new sum
    // and their difference are stored beside the book values.
    s.lines = rules("SPTJ", "", PriceGroup::StockCost, true, lineFields(false, false),
                    {QStringLiteral("NewPrice"), QStringLiteral("NewBasicPrice"),
                     QStringLiteral("NewUnitsum"), QStringLiteral("MoreSum")});
    s.lines.copiesAfterPricing = {{QStringLiteral("NewPrice"), QStringLiteral("Price")},
                                  {QStringLiteral("NewBasicPrice"), QStringLiteral("BasicPrice")},
                                  {QStringLiteral("NewUnitsum"), QStringLiteral("Unitsum")},
                                  {QStringLiteral("MoreSum"), QString()}};
    // NewPriceSide keeps the new-price columns when one of them is edited.
    s.lines.ownArithmetic = WarehouseLines::NewPriceSide;
    s.head = {{"Cknum", HeadBox::HeaderCk}};
    commonHead(s);
    s.layouts = {0};
    return s;
}

GoodsBillSpec makeIoSpec(bool in)
{
    // Production receipt and production issue share one pair of tables, kept apart by the header's
    // Billtype of 'IN' or 'OUT'. Only the issue's lines carry the source fields.
    GoodsBillSpec s = in ? base("CPRK", "产品入库单", "CkMakeIO", "CkMakeIOList",
                                headView("B_CkMakeIO", "Selcknum", {}, " WHERE h.Billtype = 'IN'"),
                                ownCkLines("B_CkMakeIOList"))
                         : base("SCLL", "生产领料单", "CkMakeIO", "CkMakeIOList",
                                headView("B_CkMakeIO", "Selcknum", {}, " WHERE h.Billtype = 'OUT'"),
                                ownCkLines("B_CkMakeIOList"));
    s.lines =
        rules(in ? "CPRK" : "SCLL", "IN", PriceGroup::StockCost, false, lineFields(true, !in));
    s.head = {{"Selcknum", HeadBox::HeaderCk}};
    commonHead(s);
    // The receipt has one layout and no sub-types, so it returns before those are added.
    if (in) {
        s.layouts = {0};
        return s;
    }
    // Of the two issue sub-types, only the second draws its lines from an SCLL bill. A change of
    // sub-type clears the lines.
    subtypes(s, "领用方式*：", {QStringLiteral("生产领料"), QStringLiteral("生产退料")});
    s.subtypeKeepsLines = false;
    s.sourceCodes = {QString(), QStringLiteral("SCLL")};
    s.sourceCaptions = {QStringLiteral("调用原单"), QStringLiteral("调用原单")};
    return s;
}

GoodsBillSpec othIoSpec(bool in)
{
    // The supplier and customer names join to the header, beside its warehouse.
    const QString partners = QStringLiteral(", p.Gysname, k.Khname");
    const char* joins =
        " LEFT JOIN Z_Gys p ON p.Gysnum = h.Gysnum LEFT JOIN Z_Kh k ON k.Khnum = h.Khnum";
    GoodsBillSpec s =
        in ? base("QTRK", "其他入库单", "CkOthIn", "CkOthInList",
                  headView("B_CkOthIn", "Selcknum", partners, joins), ownCkLines("B_CkOthInList"))
           : base("QTCK", "其他出库单", "CkOthOut", "CkOthOutList",
                  headView("B_CkOthOut", "Selcknum", partners, joins),
                  ownCkLines("B_CkOthOutList"));
    // Goods received for nothing have no price to propose; goods leaving
    // go at their stock cost.
    s.lines = in ? rules("QTRK", "IN", PriceGroup::None, false, lineFields(true, true))
                 : rules("QTCK", "OUT", PriceGroup::StockCost, false, lineFields(true, true));
    s.partners = PartnerBoxes::Both;
    s.head = {{"Gysnum", HeadBox::Supplier},
              {"Khnum", HeadBox::Customer},
              {"Selcknum", HeadBox::HeaderCk}};
    commonHead(s);
    subtypes(
        s, in ? "入库类型*：" : "出库类型*：",
        in ? QStringList{QStringLiteral("其他入库"), QStringLiteral("受赠"), QStringLiteral("借入"),
                         QStringLiteral("借出还入"), QStringLiteral("产品入库")}
           : QStringList{QStringLiteral("其他出库"), QStringLiteral("赠出"), QStringLiteral("借出"),
                         QStringLiteral("借入还出"), QStringLiteral("生产领料")});
    // One source code per sub-type: only the fourth draws from a source bill, a QTCK bill for the
    // receipt and a QTRK bill for the issue. The five captions match the five sub-types.
    s.sourceCodes = {QString(), QString(), QString(),
                     in ? QStringLiteral("QTCK") : QStringLiteral("QTRK"), QString()};
    s.sourceCaptions = QStringList(5, QStringLiteral("调用原单"));
    return s;
}

GoodsBillSpec stockTakingSpec()
{
    // Each line has a Cknum column, but GatherBill overwrites it with the header's warehouse when
    // saving.
    GoodsBillSpec s = base("CKPD", "库存盘点单", "CkPD", "CkPDList", headView("B_CkPD", "Cknum"),
                           ownCkLines("B_CkPDList"));
    s.lines =
        rules("CKPD", "", PriceGroup::StockCost, true, lineFields(true, false),
              {QStringLiteral("PdQuan"), QStringLiteral("PdBasicQuan"), QStringLiteral("PdPrice"),
               QStringLiteral("PdBasicPrice"), QStringLiteral("MoreQuan"),
               QStringLiteral("MoreBasicQuan"), QStringLiteral("MoreUnitsum")});
    // A goods entered is counted as its book quantity until the count is
    // typed.
    s.lines.copiesAfterPricing = {{QStringLiteral("PdQuan"), QStringLiteral("Quantity")},
                                  {QStringLiteral("PdBasicQuan"), QStringLiteral("BasicQuan")},
                                  {QStringLiteral("MoreQuan"), QString()},
                                  {QStringLiteral("MoreBasicQuan"), QString()},
                                  {QStringLiteral("MoreUnitsum"), QString()},
                                  {QStringLiteral("PdPrice"), QString()},
                                  {QStringLiteral("PdBasicPrice"), QString()}};
    s.lines.ownArithmetic = WarehouseLines::CountSide;
    // CountPriceKeyAllowed filters typing in the count and price cells.
    s.lines.keyAllowed = WarehouseLines::CountPriceKeyAllowed;
    s.head = {{"Cknum", HeadBox::HeaderCk}};
    commonHead(s);
    s.layouts = {0};
    s.ckCaption = QStringLiteral("仓  库*：");
    // Goods can be entered only after the header warehouse is chosen.
    s.goodsNeedHeaderCk = true;
    return s;
}

GoodsBillSpec assemblySpec()
{
    // The header has no warehouse join; each line holds its own. Components are the rows with
    // Tabtype 2, and the main goods are the rows with Tabtype 1 of the same table.
    GoodsBillSpec s =
        base("ZZCX", "组装拆卸单", "CkZZCX", "CKZZCXList",
             QStringLiteral("SELECT h.*, y.Ygname, m.Bmname FROM B_CkZZCX h LEFT JOIN Z_Yg y ON "
                            "y.Ygnum = h.Ygnum LEFT JOIN Z_Bm m ON m.Bmnum = h.Bmnum"),
             ownCkLines("B_CKZZCXList", " WHERE l.Tabtype = 2"));
    s.lines = rules("ZZCX", "", PriceGroup::StockCost, false, lineFields(true, false));
    // The main line is priced by the window: from stock when taken apart,
    // at its components' total when assembled.
    s.lines2 = rules("ZZCX", "", PriceGroup::None, false, lineFields(true, false));
    s.listView2 = ownCkLines("B_CKZZCXList", " WHERE l.Tabtype = 1");
    s.tabtype = 2;
    s.tabtype2 = 1;
    s.head.clear();
    commonHead(s);
    subtypes(s, "单据类型*：", {QStringLiteral("组装单"), QStringLiteral("拆卸单")});
    s.subtypeKeepsLines = false;
    // There is one layout and one caption per sub-type for each grid: the components leave stock
    // in an assembly and come in from a disassembly, while the main goods do the reverse.
    s.layouts = {1, 3};
    s.layouts2 = {0, 2};
    s.gridCaptions = {QStringLiteral("组装明细商品（出库）"),
                      QStringLiteral("分拆明细商品（入库）")};
    s.gridCaptions2 = {QStringLiteral("组装商品（入库）"), QStringLiteral("分拆商品（出库）")};
    s.barcode = false;
    return s;
}

// One window per bill kind; a QPointer becomes null when its window is destroyed.
QPointer<TBill_CKDBfrm> g_transfer;
QPointer<TBill_CKGoodsTjfrm> g_priceAdjust;
QPointer<TBill_CkMakeInfrm> g_makeIn;
QPointer<TBill_CKMakeOutfrm> g_makeOut;
QPointer<TBill_CkOthInFrm> g_othIn;
QPointer<TBill_CkOthOutfrm> g_othOut;
QPointer<TBill_CKPDfrm> g_stockTaking;
QPointer<TBill_CkZZCXFrm> g_assembly;

// Fields missing from the grid's layout are skipped.
void showColumn(DbGrid* grid, const char* field, bool visible)
{
    const int c = grid->ColumnByField(QLatin1String(field));
    if (c >= 0)
        grid->SetColumnVisible(c, visible);
}

} // namespace

// Any code not matched here falls through to the assembly spec, which the assembly window asks for
// with "ZZCX".
GoodsBillSpec WarehouseBillSpec(const QString& code)
{
    if (code == QLatin1String("CKDB"))
        return transferSpec();
    if (code == QLatin1String("SPTJ"))
        return priceAdjustSpec();
    if (code == QLatin1String("CPRK") || code == QLatin1String("SCLL"))
        return makeIoSpec(code == QLatin1String("CPRK"));
    if (code == QLatin1String("QTRK") || code == QLatin1String("QTCK"))
        return othIoSpec(code == QLatin1String("QTRK"));
    if (code == QLatin1String("CKPD"))
        return stockTakingSpec();
    return assemblySpec();
}

// ---------------------------------------------------------------- transfer

TBill_CKDBfrm::TBill_CKDBfrm(QWidget* parent) : TBasemdibillywfrm(transferSpec(), parent)
{
    // Adds the in-warehouse box and its picker button to the header panel. textEdited fires only
    // on user edits, not on setText, so m_inTyped marks text the user typed.
    setObjectName(QStringLiteral("Bill_CKDBfrm"));
    InCkname = new QLineEdit(Panel5);
    InCkname->setObjectName(QStringLiteral("InCkname"));
    Selinck = new QToolButton(Panel5);
    Selinck->setObjectName(QStringLiteral("Selinck"));
    Selinck->setText(QStringLiteral("…"));
    Selinck->setFocusPolicy(Qt::NoFocus);
    PlaceBox(InCkname, QStringLiteral("调入仓库*："), 1, 1, Selinck);
    InCkname->installEventFilter(this);
    connect(InCkname, &QLineEdit::textEdited, this, [this] {
        IsModified = 1;
        m_inTyped = true;
    });
    OnClick(Selinck, this, [this] { SelinckClick(); });
    setTabOrder(ckname, InCkname);
}

// A cancelled picker returns an empty code and leaves the in-warehouse as it was; focus goes back
// to the box either way.
void TBill_CKDBfrm::SelinckClick()
{
    const QString code = SelectCk(objectName());
    if (!code.isEmpty()) {
        CurInCknum = code;
        InCkname->setText(MasterLookup::FindByCode(DmFrm->ADOConnMain, MasterLookup::Kind::Ck, code,
                                                   MasterLookup::Deactivated::Match)
                              .name);
        IsModified = 1;
        m_inTyped = false;
    }
    InCkname->setFocus();
}

// Resolves typed text only, and only once per edit. An exact lookup (deactivated warehouses
// skipped, initials matching) sets the code and name. A lookup that fails on empty text clears the
// in-warehouse.
void TBill_CKDBfrm::InCknameExit()
{
    if (!m_inTyped)
        return;
    m_inTyped = false;
    const QString typed = InCkname->text().trimmed();
    const MasterLookup::Found f =
        MasterLookup::FindTyped(DmFrm->ADOConnMain, MasterLookup::Kind::Ck, typed,
                                MasterLookup::Deactivated::Skip, MasterLookup::Initials::Match);
    if (!f.ok && !typed.isEmpty()) {
        // Part of a name, or a name that is not there: the picker opens with
        // the text as its filter; nothing chosen, the box shows the
        // warehouse the bill still has.
        const QString before = CurInCknum;
        if (Selinck->isEnabled()) {
            // The filter is set for this one picker and reset right after, so later pickers open
            // unfiltered.
            TBaseModSelfrm::SetNextFilter(typed);
            SelinckClick();
            TBaseModSelfrm::SetNextFilter(QString());
        }
        if (CurInCknum == before)
            InCkname->setText(before.isEmpty() ? QString()
                                               : MasterLookup::FindByCode(
                                                     DmFrm->ADOConnMain, MasterLookup::Kind::Ck,
                                                     before, MasterLookup::Deactivated::Match)
                                                     .name);
        return;
    }
    CurInCknum = f.ok ? f.code : QString();
    InCkname->setText(f.ok ? f.name : QString());
    IsModified = 1;
}

// Focus-in clears m_inTyped, so only text typed during this visit is looked up; focus-out resolves
// it.
bool TBill_CKDBfrm::eventFilter(QObject* o, QEvent* e)
{
    if (o == InCkname) {
        if (e->type() == QEvent::FocusIn) {
            m_inTyped = false;
        } else if (e->type() == QEvent::FocusOut) {
            RunAction([this] { InCknameExit(); });
        } else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Enter after typing looks the text up and moves on when it
            // names a warehouse; Enter in an empty box opens the picker.
            if (enter && m_inTyped && !InCkname->text().trimmed().isEmpty()) {
                RunAction([this] { InCknameExit(); });
                if (!CurInCknum.isEmpty())
                    focusNextChild();
                return true;
            }
            if (enter && CurInCknum.isEmpty() && Selinck->isEnabled()) {
                RunAction([this] { SelinckClick(); });
                return true;
            }
        }
    }
    return TBasemdibillywfrm::eventFilter(o, e);
}

// The in-warehouse is not among the base's header boxes, so it is cleared here after the base
// resets the rest.
void TBill_CKDBfrm::StartNewBill()
{
    TBasemdibillywfrm::StartNewBill();
    CurInCknum.clear();
    InCkname->clear();
    m_inTyped = false;
}

void TBill_CKDBfrm::HeaderLoaded(const QSqlRecord& head)
{
    CurInCknum = head.value(QStringLiteral("Incknum")).toString().trimmed();
    InCkname->setText(head.value(QStringLiteral("Inckname")).toString().trimmed());
}

// Incknum goes into the saved header beside the boxes the base gathers.
void TBill_CKDBfrm::GatherExtraHeader(QVariantMap& header)
{
    header.insert(QStringLiteral("Incknum"), CurInCknum);
}

// Text still being typed is resolved first, because no focus-out has happened yet. Each check
// focuses the box at fault before Refuse; the warehouses are compared trimmed.
void TBill_CKDBfrm::CheckBeforeSave()
{
    if (InCkname->hasFocus())
        InCknameExit();
    if (CurCknum.isEmpty()) {
        ckname->setFocus();
        Refuse(QStringLiteral("必须选择调出仓库！"));
    }
    if (CurInCknum.isEmpty()) {
        InCkname->setFocus();
        Refuse(QStringLiteral("必须选择调入仓库！"));
    }
    if (CurCknum.trimmed() == CurInCknum.trimmed()) {
        InCkname->setFocus();
        Refuse(QStringLiteral("调出仓库和调入仓库不能为同一仓库！"));
    }
}

void TBill_CKDBfrm::ColumnsLoaded()
{
    // The in-side price columns are shown only for the second sub-type; the first keeps the
    // in-side equal to the out-side.
    const bool own = Subtype() == 1;
    for (const char* f : {"InPrice", "InBasicPrice", "InUnitsum"})
        showColumn(DBGridEh1, f, own);
}

// ---------------------------------------------------------------- price adjustment

TBill_CKGoodsTjfrm::TBill_CKGoodsTjfrm(QWidget* parent)
    : TBasemdibillywfrm(priceAdjustSpec(), parent)
{
    setObjectName(QStringLiteral("Bill_CKGoodsTjfrm"));
}

// An empty bill is refused before the lines are walked. If the walk throws, the footer is
// recomputed and the grid focused before the exception is rethrown, so the user sees the lines as
// left.
void TBill_CKGoodsTjfrm::CheckBeforeSave()
{
    if (ADOList->RecordCount() == 0)
        Refuse(QStringLiteral("无明细数据，无法保存！"));
    try {
        WarehouseLines::PriceAdjustmentWalk(*ADOList, DmFrm->ADOConnMain, CurCknum);
    } catch (...) {
        DBGridEh1->RecalcFooter();
        DBGridEh1->setFocus();
        throw;
    }
    DBGridEh1->RecalcFooter();
}

// ---------------------------------------------------------------- production

TBill_CkMakeInfrm::TBill_CkMakeInfrm(QWidget* parent) : TBasemdibillywfrm(makeIoSpec(true), parent)
{
    setObjectName(QStringLiteral("Bill_CkMakeInfrm"));
}

TBill_CKMakeOutfrm::TBill_CKMakeOutfrm(QWidget* parent)
    : TBasemdibillywfrm(makeIoSpec(false), parent)
{
    setObjectName(QStringLiteral("Bill_CKMakeOutfrm"));
}

void TBill_CKMakeOutfrm::ColumnsLoaded()
{
    // On a return (the second sub-type) price and sum are editable and the source bill column is
    // shown; on an issue they are read-only and greyed.
    const bool back = Subtype() == 1;
    for (const char* f : {"Price", "Unitsum"}) {
        const int c = DBGridEh1->ColumnByField(QLatin1String(f));
        if (c < 0)
            continue;
        GridColumn col = DBGridEh1->Column(c);
        col.ReadOnly = !back;
        col.Color = back ? QColor() : QColor(0xF4, 0xF3, 0xF2);
        DBGridEh1->SetColumn(c, col);
    }
    showColumn(DBGridEh1, "OldbillNum", back);
    // A return is drawn red, on screen and on paper, so that it is never
    // taken for an issue.
    const QColor red(Qt::red);
    DBGridEh1->SetRowColorRule(back ? RowColorRule([red](int) {
        return RowColors{QColor(), red};
    })
                                    : RowColorRule());
    // Every column title turns red on a return and back to default on an issue.
    for (int c = 0; c < DBGridEh1->ColumnCount(); ++c)
        DBGridEh1->SetColumnTitleColor(c, back ? red : QColor());
}

// ---------------------------------------------------------------- other in and out

TBill_CkOthIOfrm::TBill_CkOthIOfrm(bool in, QWidget* parent)
    : TBasemdibillywfrm(othIoSpec(in), parent)
{
    setObjectName(in ? QStringLiteral("Bill_CkOthInFrm") : QStringLiteral("Bill_CkOthOutfrm"));
}

void TBill_CkOthIOfrm::SubtypeChanged()
{
    // The base runs first. When the new sub-type draws from a source the links are kept; otherwise
    // lines keep their goods, and only lines with a source bill number have their links cleared.
    TBasemdibillywfrm::SubtypeChanged();
    // Lines keep their goods but no longer count against a source.
    if (SubtypeHasSource())
        return;
    for (int row = 0; row < ADOList->RecordCount(); ++row) {
        if (ADOList->Value(row, QStringLiteral("OldbillNum")).toString().trimmed().isEmpty())
            continue;
        ADOList->SetValue(row, QStringLiteral("OldbillNum"), QString());
        ADOList->SetValue(row, QStringLiteral("OldbillRow"), QVariant());
    }
}

// ---------------------------------------------------------------- stock-taking

TBill_CKPDfrm::TBill_CKPDfrm(QWidget* parent) : TBasemdibillywfrm(stockTakingSpec(), parent)
{
    setObjectName(QStringLiteral("Bill_CKPDfrm"));
}

// The header warehouse is checked before the lines, because the count walk is of that warehouse.
// The walk gets the same footer and focus handling on failure as the price adjustment.
void TBill_CKPDfrm::CheckBeforeSave()
{
    if (CurCknum.isEmpty()) {
        ckname->setFocus();
        Refuse(QStringLiteral("必须选择仓库！"));
    }
    if (ADOList->RecordCount() == 0)
        Refuse(QStringLiteral("无明细数据，无法保存！"));
    try {
        WarehouseLines::StockTakingWalk(*ADOList);
    } catch (...) {
        DBGridEh1->RecalcFooter();
        DBGridEh1->setFocus();
        throw;
    }
    DBGridEh1->RecalcFooter();
}

Engine::Bill TBill_CKPDfrm::GatherBill()
{
    Engine::Bill b = TBasemdibillywfrm::GatherBill();
    // The count is of the header's warehouse, every line of it.
    for (QVariantMap& l : b.lines)
        l.insert(QStringLiteral("Cknum"), CurCknum);
    return b;
}

// ---------------------------------------------------------------- show functions

TBill_CKDBfrm* ShowBillCkDB(const QString&, const QString& billnum, int openMode)
{
    // The first argument is not used; each function opens or reuses the window in its own
    // QPointer.
    return ShowBillWindow(g_transfer, billnum, openMode);
}

TBill_CKGoodsTjfrm* ShowBillCkGoodsTJ(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_priceAdjust, billnum, openMode);
}

TBill_CkMakeInfrm* ShowBillCkMakeIn(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_makeIn, billnum, openMode);
}

TBill_CKMakeOutfrm* ShowBillCkMakeOut(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_makeOut, billnum, openMode);
}

TBill_CkOthInFrm* ShowBillCkOthIn(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_othIn, billnum, openMode);
}

TBill_CkOthOutfrm* ShowBillCkOthOut(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_othOut, billnum, openMode);
}

TBill_CKPDfrm* ShowBillCkPD(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_stockTaking, billnum, openMode);
}

TBill_CkZZCXFrm* ShowBillCkZZCX(const QString&, const QString& billnum, int openMode)
{
    return ShowBillWindow(g_assembly, billnum, openMode);
}

void RegisterWarehouseBillWindows()
{
    // Each code is registered with a wrapper that drops the returned window pointer; the codes
    // match those WarehouseBillSpec knows.
    const std::pair<const char*, BillShowFn> windows[] = {
        {"CKDB", [](const QString& c, const QString& n, int m) { ShowBillCkDB(c, n, m); }},
        {"SPTJ", [](const QString& c, const QString& n, int m) { ShowBillCkGoodsTJ(c, n, m); }},
        {"CPRK", [](const QString& c, const QString& n, int m) { ShowBillCkMakeIn(c, n, m); }},
        {"SCLL", [](const QString& c, const QString& n, int m) { ShowBillCkMakeOut(c, n, m); }},
        {"QTRK", [](const QString& c, const QString& n, int m) { ShowBillCkOthIn(c, n, m); }},
        {"QTCK", [](const QString& c, const QString& n, int m) { ShowBillCkOthOut(c, n, m); }},
        {"CKPD", [](const QString& c, const QString& n, int m) { ShowBillCkPD(c, n, m); }},
        {"ZZCX", [](const QString& c, const QString& n, int m) { ShowBillCkZZCX(c, n, m); }},
    };
    for (const auto& [code, show] : windows)
        RegisterBillWindow(QLatin1String(code), show);
}
