// The purchase and sales bills (orders, receipts and deliveries, returns,
// consignment in and out): their tables, header columns, sub-types and line
// rules as data, plus the orders' two commands; the bases do the rest.
#include "TradeBills.h"

#include "BillDispatch.h"
#include "BillOps.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "Icons.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>

namespace {

// The document kinds offered by the receipt and the delivery headers; the list opens with an empty
// entry before the four named kinds.
const QStringList kDocumentKinds = {QString(), QStringLiteral("收据"), QStringLiteral("普通发票"),
                                    QStringLiteral("增值税发票"), QStringLiteral("专用发票")};

// What a line of an order, a return or a consignment bill saves: orders
// have no warehouse, batch or source; consignment lines no rebate or tax.
QStringList tradeLineFields(bool cost, bool stock = true, bool rebateTax = true)
{
    // Every trade line starts from these 25 columns, and the flags below only add or remove names.
    // For example, an order calls tradeLineFields(false, false, true) and gets 25 − 5 = 20
    // columns. The consignment-out bill calls (true, true, false) and gets 25 + 2 − 4 = 23.
    QStringList f = {
        QStringLiteral("Goodsnum"),   QStringLiteral("Cknum"),     QStringLiteral("Quantity"),
        QStringLiteral("Units"),      QStringLiteral("Price"),     QStringLiteral("Rebate"),
        QStringLiteral("Rebatesum"),  QStringLiteral("Tax"),       QStringLiteral("Taxsum"),
        QStringLiteral("BasicUnits"), QStringLiteral("Fzsf"),      QStringLiteral("BasicQuan"),
        QStringLiteral("BasicPrice"), QStringLiteral("UnitPrice"), QStringLiteral("Unitsum"),
        QStringLiteral("Batchnum"),   QStringLiteral("Makedate"),  QStringLiteral("OldbillNum"),
        QStringLiteral("OldbillRow"), QStringLiteral("Rem"),       QStringLiteral("Bar"),
        QStringLiteral("Custum1"),    QStringLiteral("Custum2"),   QStringLiteral("Custum3"),
        QStringLiteral("Custum4")};
    // Cost columns go at the end. sideSpec passes stock && !purchase, so of its bills only the
    // sales return and the consignment-out bill get them. The delivery passes true itself and the
    // receipt passes false.
    if (cost)
        f << QStringLiteral("CbPrice") << QStringLiteral("CbSum");
    // removeAll compares by text, so dropping a name that is absent changes nothing.
    if (!stock)
        for (const char* c : {"Cknum", "Batchnum", "Makedate", "OldbillNum", "OldbillRow"})
            f.removeAll(QLatin1String(c));
    if (!rebateTax)
        for (const char* c : {"Rebate", "Rebatesum", "Tax", "Taxsum"})
            f.removeAll(QLatin1String(c));
    return f;
}

// The header view of a trade bill: its table with the names of the
// partner, the header warehouse, employee, department and account.
QString headView(const char* table, bool supplier, bool ck, bool bank)
{
    // The query is built in two matching halves: first the select-list pieces, then the joins,
    // under the same flags. Each optional name must come with the join that defines its alias (y,
    // m, p or k, c, b), or the SQL breaks.
    QString sql = QStringLiteral("SELECT h.*, y.Ygname, m.Bmname");
    // On the supplier side the partner comes from Z_Gys as alias p; otherwise it comes from Z_Kh
    // as alias k, which adds the customer's sort. Every join is a LEFT JOIN, so a header whose
    // partner, employee, department, warehouse or bank is missing still yields its row, with NULL
    // names.
    sql += supplier ? QStringLiteral(", p.Gysname, p.Tel, p.Lxman")
                    : QStringLiteral(", k.Khname, k.Khsortnum, k.Khsortname, k.Tel, k.Lxman");
    // The header warehouse's name is aliased SelCkname, after the header column SelCkNum it is
    // joined on.
    if (ck)
        sql += QStringLiteral(", c.Ckname AS SelCkname");
    if (bank)
        sql += QStringLiteral(", b.Bankname");
    // %1 is the header table. For example, headView("B_GoodsInBack", true, true, true) gives "...
    // FROM B_GoodsInBack h LEFT JOIN Z_Yg ... LEFT JOIN Z_Bm ... LEFT JOIN Z_Gys p ... LEFT JOIN
    // Z_Ck c ... LEFT JOIN Z_Bank b ...".
    sql += QStringLiteral(" FROM %1 h LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum LEFT JOIN Z_Bm m ON "
                          "m.Bmnum = h.Bmnum")
               .arg(QLatin1String(table));
    sql += supplier ? QStringLiteral(" LEFT JOIN Z_Gys p ON p.Gysnum = h.GysNum")
                    : QStringLiteral(" LEFT JOIN Z_Kh k ON k.Khnum = h.KhNum");
    if (ck)
        sql += QStringLiteral(" LEFT JOIN Z_Ck c ON c.Cknum = h.SelCkNum");
    if (bank)
        sql += QStringLiteral(" LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum");
    return sql;
}

// The names a goods line shows beside its stored columns (an order's
// lines have no warehouse).
QString lineView(const char* table, bool stock = true)
{
    // The goods names are always joined, and the warehouse name only when stock is set. For
    // example, lineView("B_GoodsInDDList", false) selects l.* with the goods columns and has no
    // Z_Ck join.
    return QStringLiteral("SELECT l.*, g.Goodsname, g.Goodssortname, g.Spec, g.Hstypenum, "
                          "g.Hstype, g.Pinpai, g.Candi, g.Hw, g.IsBzqRun, g.IsLocknumRun, g.Bzq, "
                          "g.Bxq") +
           (stock ? QStringLiteral(", c.Ckname") : QString()) +
           QStringLiteral(" FROM %1 l LEFT JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum")
               .arg(QLatin1String(table)) +
           (stock ? QStringLiteral(" LEFT JOIN Z_Ck c ON c.Cknum = l.Cknum") : QString());
}

GoodsBillSpec goodsInSpec()
{
    GoodsBillSpec s;
    // The window fields run in the same order as in sideSpec: code, caption, a second name, header
    // table, line table, header view, line view, print title. Here the header view is written out,
    // but it selects the same columns as headView("B_GoodsIn", true, true, true), in another
    // order.
    s.window = {QStringLiteral("CGRK"),
                QStringLiteral("采购入库单"),
                QStringLiteral("采购单"),
                QStringLiteral("GoodsIn"),
                QStringLiteral("GoodsInList"),
                QStringLiteral("SELECT h.*, y.Ygname, p.Gysname, p.Tel, p.Lxman, b.Bankname, "
                               "m.Bmname, c.Ckname AS SelCkname FROM B_GoodsIn h "
                               "LEFT JOIN Z_Bm m ON m.Bmnum = h.Bmnum "
                               "LEFT JOIN Z_Ck c ON c.Cknum = h.SelCkNum "
                               "LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum "
                               "LEFT JOIN Z_Gys p ON p.Gysnum = h.GysNum "
                               "LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum"),
                lineView("B_GoodsInList"),
                QStringLiteral("采购入库单")};
    // The receipt's lines carry no cost columns (cost false); the delivery below passes true.
    s.lines = {QStringLiteral("CGRK"), QStringLiteral("IN"), true, true, PriceGroup::Trade, false,
               tradeLineFields(false)};
    // Each pair ties a stored header column to the box role that edits it. The role decides the
    // behaviour, so bills can keep the same role in different columns, such as PaySum here and
    // GetSum on the delivery.
    s.head = {{"InBilltypenum", HeadBox::SubtypeNum},
              {"InBilltype", HeadBox::Subtype},
              {"GysNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {"PjTypenum", HeadBox::PjTypenum},
              {"PjType", HeadBox::PjType},
              {"PjNum", HeadBox::PjNum},
              {"LxMode", HeadBox::LxMode},
              {"PaySum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {"YhSum", HeadBox::Discount},
              {"BillReBate", HeadBox::AllRebate},
              {"PayDay", HeadBox::DueDate},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    s.supplierSide = true;
    // subtypes, sourceCodes, sourceCaptions and sourceOnly run in parallel by index. Sub-type 0
    // may call purchase orders (CGDD). Sub-type 1 calls consignment-in bills (STRK) and is the one
    // marked sourceOnly, matching the copied column layout registered for tab 1 further down.
    s.subtypes = {QStringLiteral("采购入库"), QStringLiteral("受托结算")};
    s.sourceCodes = {QStringLiteral("CGDD"), QStringLiteral("STRK")};
    s.sourceCaptions = {QStringLiteral("调用订单"), QStringLiteral("调用受托")};
    s.sourceOnly = {false, true};
    s.moneyCaption = QStringLiteral("付款金额 ：");
    s.dueCaption = QStringLiteral("付款期限：");
    s.documentKinds = kDocumentKinds;
    return s;
}

GoodsBillSpec goodsOutSpec()
{
    GoodsBillSpec s;
    s.window = {QStringLiteral("XSCK"),
                QStringLiteral("销售出库单"),
                QStringLiteral("销售单"),
                QStringLiteral("GoodsOut"),
                QStringLiteral("GoodsOutList"),
                QStringLiteral("SELECT h.*, k.Khname, k.Khsortnum, k.Khsortname, k.Tel, k.Lxman, "
                               "c.Ckname AS SelCkname, y.Ygname, m.Bmname, b.Bankname "
                               "FROM B_GoodsOut h "
                               "LEFT JOIN Z_Kh k ON k.Khnum = h.KhNum "
                               "LEFT JOIN Z_Ck c ON c.Cknum = h.SelCkNum "
                               "LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum "
                               "LEFT JOIN Z_Bm m ON m.Bmnum = h.Bmnum "
                               "LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum"),
                lineView("B_GoodsOutList"),
                QStringLiteral("销售出库单")};
    s.lines = {QStringLiteral("XSCK"), QStringLiteral("OUT"), true, true, PriceGroup::Trade, false,
               tradeLineFields(true)};
    s.head = {{"OutBilltypenum", HeadBox::SubtypeNum},
              {"OutBilltype", HeadBox::Subtype},
              {"KhNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {"PjTypenum", HeadBox::PjTypenum},
              {"PjType", HeadBox::PjType},
              {"PjNum", HeadBox::PjNum},
              {"LxMode", HeadBox::LxMode},
              {"GetSum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {"YhSum", HeadBox::Discount},
              {"BillReBate", HeadBox::AllRebate},
              {"GetDay", HeadBox::DueDate},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    // A false supplierSide puts the bill on the customer side; the partner box is tied to KhNum
    // above.
    s.supplierSide = false;
    s.subtypes = {QStringLiteral("销售出库"), QStringLiteral("委托结算")};
    s.sourceCodes = {QStringLiteral("XSDD"), QStringLiteral("WTDX")};
    s.sourceCaptions = {QStringLiteral("调用订单"), QStringLiteral("调用委托")};
    s.sourceOnly = {false, true};
    s.moneyCaption = QStringLiteral("收款金额 ：");
    s.dueCaption = QStringLiteral("收款期限：");
    s.documentKinds = kDocumentKinds;
    return s;
}

// The window and line parts shared by the returns, orders and consignment
// bills of one side: the code, the name (caption, print title and finder
// text alike), the header table with its names and the line table.
GoodsBillSpec sideSpec(bool purchase, const char* code, const QString& name, const char* table,
                       const char* lineTable, bool ck, bool bank, bool stock, bool rebateTax)
{
    // table + 2 skips the "B_" that every caller's table name starts with. For example,
    // "B_GoodsInBack" becomes "GoodsInBack" and "GoodsInBackList". The name is passed both as
    // caption and as print title, and as the second name as well.
    GoodsBillSpec s;
    s.window = {QLatin1String(code),
                name,
                name,
                QLatin1String(table + 2),
                QLatin1String(table + 2) + QStringLiteral("List"),
                headView(table, purchase, ck, bank),
                lineView(lineTable, stock),
                name};
    // Both line flags follow rebateTax, so the consignment bills pass false for both. The
    // direction is IN on the purchase side and OUT on the sales side.
    s.lines = {QLatin1String(code),
               purchase ? QStringLiteral("IN") : QStringLiteral("OUT"),
               rebateTax,
               rebateTax,
               PriceGroup::Trade,
               false,
               tradeLineFields(stock && !purchase, stock, rebateTax)};
    // TradeOrderBill::purchase reads this flag back to choose its button texts and messages.
    s.supplierSide = purchase;
    return s;
}

// The purchase return "采购退货单" and the sales return "销售退货单": lines
// drawn from receipts or deliveries, the refund paid at once, all in red.
GoodsBillSpec returnSpec(bool purchase)
{
    // Returns join the header warehouse and the bank and keep stock, rebate and tax. They set no
    // sub-types, so they register a single grid layout.
    GoodsBillSpec s =
        sideSpec(purchase, purchase ? "CGTH" : "XSTH",
                 purchase ? QStringLiteral("采购退货单") : QStringLiteral("销售退货单"),
                 purchase ? "B_GoodsInBack" : "B_GoodsOutBack",
                 purchase ? "B_GoodsInBackList" : "B_GoodsOutBackList", true, true, true, true);
    s.head = {{purchase ? "GysNum" : "KhNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {purchase ? "PaySum" : "GetSum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {"LxMode", HeadBox::LxMode},
              {"PjNum", HeadBox::PjNum},
              {"BillReBate", HeadBox::AllRebate},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    // There is one source per side: the purchase return draws from receipts (CGRK) and the sales
    // return from deliveries (XSCK). red = {true} marks that one layout red.
    s.sourceCodes = {purchase ? QStringLiteral("CGRK") : QStringLiteral("XSCK")};
    s.sourceCaptions = {purchase ? QStringLiteral("调用采购单") : QStringLiteral("调用销售单")};
    s.sourceOnly = {false};
    s.moneyCaption = QStringLiteral("退款金额：");
    s.red = {true};
    return s;
}

// The purchase order "采购订单" and the sales order "销售订单": no
// warehouse on the lines, a prepayment or advance, the arrival or delivery
// date and place, the stop stamp.
GoodsBillSpec orderSpec(bool purchase)
{
    // Orders pass ck false, so there is no header warehouse join. They pass stock false, so their
    // lines drop warehouse, batch and source and, via stock && !purchase, the cost columns as
    // well. Bank stays true.
    GoodsBillSpec s =
        sideSpec(purchase, purchase ? "CGDD" : "XSDD",
                 purchase ? QStringLiteral("采购订单") : QStringLiteral("销售订单"),
                 purchase ? "B_GoodsInDD" : "B_GoodsOutDD",
                 purchase ? "B_GoodsInDDList" : "B_GoodsOutDDList", false, true, false, true);
    // Only the orders use the Place and Stop roles. They set no sub-types and no source codes.
    s.head = {{purchase ? "GysNum" : "Khnum", HeadBox::Partner},
              {purchase ? "PaySum" : "GetSum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {purchase ? "DhDate" : "fhDate", HeadBox::DueDate},
              {purchase ? "DhAdd" : "fhAdd", HeadBox::Place},
              {"Lxmode", HeadBox::LxMode},
              {"PjNum", HeadBox::PjNum},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm},
              {"Isstop", HeadBox::Stop}};
    s.moneyCaption = purchase ? QStringLiteral("预付订金：") : QStringLiteral("预收金额：");
    s.dueCaption = purchase ? QStringLiteral("到货日期：") : QStringLiteral("发货日期：");
    s.placeCaption = purchase ? QStringLiteral("到货地点：") : QStringLiteral("发货地点：");
    s.dueObject = purchase ? QStringLiteral("dhdate") : QStringLiteral("fhdate");
    s.placeObject = purchase ? QStringLiteral("dhadd") : QStringLiteral("fhadd");
    // The purchase order's date ignores digits and Backspace; the sales
    // order's ignores digits and empties on Backspace.
    s.dueKeys =
        purchase ? GoodsBillSpec::DateKeys::CalendarOnly : GoodsBillSpec::DateKeys::BackspaceClears;
    return s;
}

// The consignment-in bill "受托入库单" ("受托入库", "受托退货") and the
// consignment-out bill "委托代销单" ("委托代销", "委托退货"): no rebate or
// tax; the return sub-type draws its lines from the bill's own type and is
// drawn in red.
GoodsBillSpec consignmentSpec(bool purchase)
{
    // The code is reused below as the return sub-type's source, so a return draws its lines from
    // earlier bills of this same kind.
    const char* code = purchase ? "STRK" : "WTDX";
    // Consignment bills pass ck true, bank false (no bank join and no bank box), stock true and
    // rebateTax false.
    GoodsBillSpec s = sideSpec(
        purchase, code, purchase ? QStringLiteral("受托入库单") : QStringLiteral("委托代销单"),
        purchase ? "B_GoodsInST" : "B_GoodsOutWT",
        purchase ? "B_GoodsInSTList" : "B_GoodsOutWTList", true, false, true, false);
    s.head = {{purchase ? "STBilltypenum" : "WTBilltypenum", HeadBox::SubtypeNum},
              {purchase ? "STbilltype" : "WTbilltype", HeadBox::Subtype},
              {purchase ? "GysNum" : "KhNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {"LxMode", HeadBox::LxMode},
              {"PjNum", HeadBox::PjNum},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    s.subtypes = purchase ? QStringList{QStringLiteral("受托入库"), QStringLiteral("受托退货")}
                          : QStringList{QStringLiteral("委托代销"), QStringLiteral("委托退货")};
    // Only the return sub-type names a source, the bill's own code. Both captions read "调用原单".
    s.sourceCodes = {QString(), QLatin1String(code)};
    s.sourceCaptions = {QStringLiteral("调用原单"), QStringLiteral("调用原单")};
    s.sourceOnly = {false, true};
    // The red flags are indexed by sub-type, so only the return sub-type is drawn red.
    s.red = {false, true};
    return s;
}

// There is one guarded pointer per window kind. A QPointer clears itself when its window is
// destroyed, so ShowBillWindow gets null rather than a dangling pointer once the window has
// closed.
QPointer<TBill_GoodsInFrm> g_goodsIn;
QPointer<TBill_GoodsOutfrm> g_goodsOut;
QPointer<TBill_GoodsInBackFrm> g_goodsInBack;
QPointer<TBill_GoodsInDDfrm> g_goodsInDD;
QPointer<TBill_GoodsInSTfrm> g_goodsInST;
QPointer<TBill_GoodsOutBackfrm> g_goodsOutBack;
QPointer<TBill_GoodsOutDDfrm> g_goodsOutDD;
QPointer<TBill_GoodsOutWTFrm> g_goodsOutWT;

} // namespace

// The object name set here is later passed as the caller by OpenFollowUp.
TBill_GoodsInFrm::TBill_GoodsInFrm(QWidget* parent) : TBasemdibillywfrm(goodsInSpec(), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsInFrm"));
}

TBill_GoodsInBackFrm::TBill_GoodsInBackFrm(QWidget* parent)
    : TBasemdibillywfrm(returnSpec(true), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsInBackFrm"));
}

TBill_GoodsInSTfrm::TBill_GoodsInSTfrm(QWidget* parent)
    : TBasemdibillywfrm(consignmentSpec(true), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsInSTfrm"));
}

TBill_GoodsOutWTFrm::TBill_GoodsOutWTFrm(QWidget* parent)
    : TBasemdibillywfrm(consignmentSpec(false), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsOutWTFrm"));
}

// The two sales windows pass the caption of their IsCzGet box: payment from the card on a
// delivery, refund to it on a return.
TBill_GoodsOutfrm::TBill_GoodsOutfrm(QWidget* parent)
    : SalesMemberBill(goodsOutSpec(), QStringLiteral("使用储值余额结算"), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsOutfrm"));
}

TBill_GoodsOutBackfrm::TBill_GoodsOutBackfrm(QWidget* parent)
    : SalesMemberBill(returnSpec(false), QStringLiteral("退款至会员储值卡余额"), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsOutBackfrm"));
}

// ---------------------------------------------------------------- orders

TradeOrderBill::TradeOrderBill(GoodsBillSpec spec, QWidget* parent)
    : TBasemdibillywfrm(std::move(spec), parent)
{
    // The index is read before inserting, so BtCGD takes Btal's old place, btddStop goes right
    // after it, and Btal moves two to the right.
    const int at = toolLayout->indexOf(Btal);
    BtCGD =
        MakeToolButton(Panel1, "BtCGD", purchase() ? "生成采购单" : "生成销售单", "document-new");
    btddStop = MakeToolButton(Panel1, "btddStop", "终止执行", "process-stop");
    toolLayout->insertWidget(at, BtCGD);
    toolLayout->insertWidget(at + 1, btddStop);
    OnClick(BtCGD, this, [this] { BtCGDClick(); });
    OnClick(btddStop, this, [this] { btddStopClick(); });
}

bool TradeOrderBill::purchase() const
{
    // This works in the constructor because the spec has already been handed to the base; it is
    // true for CGDD and false for XSDD.
    return GoodsSpec().supplierSide;
}

void TradeOrderBill::checkLoadedOrder(const QString& what)
{
    // The local window state is checked first: unsaved edits, no bill, not approved, already
    // stopped. Only then is the stored approval flag reread, because another user may have changed
    // the order since it was loaded.
    if (BillMode != BillMode::Browse)
        Refuse(QStringLiteral("单据未保存，无法") + what + QStringLiteral("！"));
    // A blank number is refused here only when the bill is also unapproved.
    if (CurBillnum.trimmed().isEmpty() && !BillIsSh)
        Refuse(QStringLiteral("无单据，无法") + what + QStringLiteral("！"));
    if (!BillIsSh)
        Refuse(QStringLiteral("单据未审核，无法") + what + QStringLiteral("！"));
    if (zzimg->isVisible())
        Refuse(QStringLiteral("该单据已终止执行！"));
    // The order as stored now.
    const int sh = BillOps::ReadIsSh(DmFrm->ADOConnMain, HeadTable(), CurBillnum);
    if (sh < 0) {
        ShowInfo(QStringLiteral("该单据已被其他用户删除,无法") + what +
                 QStringLiteral("！请选择其他单据处理！"));
        // The window is cleared so that nothing still shows the deleted bill. SilentAbort then
        // ends the command without a second message.
        ClearBill();
        throw SilentAbort();
    }
    if (sh == 0) {
        ShowInfo(QStringLiteral("该单据已被其他用户反审核，无法") + what + QStringLiteral("！"));
        // The window's approval state is set back to unapproved, to match the store, before the
        // command aborts.
        SetFshState(false);
        throw SilentAbort();
    }
}

void TradeOrderBill::btddStopClick()
{
    // The edit right is checked before any state check, so a user without it sees that refusal
    // first.
    CheckRight(Spec().code, Right::IsEdit);
    checkLoadedOrder(QStringLiteral("终止执行"));
    // The engine writes the stop as actor() and reports one of three outcomes: cancelled (a silent
    // abort), not ok (a message and a reload) or ok (the stamp is shown).
    const Engine::Outcome o =
        Engine::StopOrder(DmFrm->ADOConnMain, Spec().code, CurBillnum, actor());
    if (o.cancelled)
        throw SilentAbort();
    if (!o.ok) {
        // Another operator got there first: show the order as it now is.
        ShowInfo(o.message);
        OpenBill(CurBillnum, 1);
        throw SilentAbort();
    }
    // The shown stamp is what checkLoadedOrder tests, so any later stop or follow-up from this
    // window is refused.
    zzimg->show();
}

void TradeOrderBill::BtCGDClick()
{
    const QString what = purchase() ? QStringLiteral("生成采购单") : QStringLiteral("生成销售单");
    CheckRight(Spec().code, Right::IsEdit);
    checkLoadedOrder(what);
    // The number is taken once and used for both the open-line query and the follow-up window.
    const QString number = CurBillnum;
    // A line is still open while Quantity > OverQuan. For example, 10 ordered with 6 done keeps
    // the order open, while 10 ordered with 10 done closes that line. If no line is open the
    // command is refused.
    if (!HasRow(DmFrm->ADOConnMain,
                QStringLiteral("SELECT 1 FROM B_%1 WHERE Billnum = ? AND Quantity > OverQuan")
                    .arg(Spec().listStem),
                {number}))
        Refuse(purchase() ? QStringLiteral("该订单所有商品已完成采购入库！")
                          : QStringLiteral("该订单所有商品已完成销售出库！"));
    // The follow-up comes from the subclass. Only the purchase order sets m_closeAfterFollowUp, so
    // only it closes afterwards.
    OpenFollowUp(number);
    if (m_closeAfterFollowUp)
        BcloseClick();
}

TBill_GoodsInDDfrm::TBill_GoodsInDDfrm(QWidget* parent) : TradeOrderBill(orderSpec(true), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsInDDfrm"));
    // The flag is set after the base constructor has run, which is early enough because it is read
    // only when BtCGD is clicked.
    m_closeAfterFollowUp = true;
}

void TBill_GoodsInDDfrm::OpenFollowUp(const QString& billnum)
{
    // Hands the order's number to the receipt window in mode 1, with this window's object name as
    // caller.
    ShowBillGoodsIn(objectName(), billnum, 1);
}

TBill_GoodsOutDDfrm::TBill_GoodsOutDDfrm(QWidget* parent) : TradeOrderBill(orderSpec(false), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsOutDDfrm"));
}

void TBill_GoodsOutDDfrm::OpenFollowUp(const QString& billnum)
{
    ShowBillGoodsOut(objectName(), billnum, 1);
}

TBill_GoodsInFrm* ShowBillGoodsIn(const QString& caller, const QString& billnum, int openMode)
{
    // The caller is ignored. Each show function only hands its own pointer slot to ShowBillWindow.
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsIn, billnum, openMode);
}

TBill_GoodsOutfrm* ShowBillGoodsOut(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsOut, billnum, openMode);
}

TBill_GoodsInBackFrm* ShowBillGoodsInBack(const QString& caller, const QString& billnum,
                                          int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsInBack, billnum, openMode);
}

TBill_GoodsInDDfrm* ShowBillGoodsInDD(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsInDD, billnum, openMode);
}

TBill_GoodsInSTfrm* ShowBillGoodsInST(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsInST, billnum, openMode);
}

TBill_GoodsOutBackfrm* ShowBillGoodsOutBack(const QString& caller, const QString& billnum,
                                            int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsOutBack, billnum, openMode);
}

TBill_GoodsOutDDfrm* ShowBillGoodsOutDD(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsOutDD, billnum, openMode);
}

TBill_GoodsOutWTFrm* ShowBillGoodsOutWT(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsOutWT, billnum, openMode);
}

void RegisterTradeBillWindows()
{
    using Show = void (*)(const QString&, const QString&, int);
    // Captureless lambdas convert to the plain function pointer Show and drop the typed window the
    // show functions return. The codes match the window codes set in the specs.
    const std::pair<const char*, Show> windows[] = {
        {"CGRK", [](const QString& c, const QString& n, int m) { ShowBillGoodsIn(c, n, m); }},
        {"XSCK", [](const QString& c, const QString& n, int m) { ShowBillGoodsOut(c, n, m); }},
        {"CGTH", [](const QString& c, const QString& n, int m) { ShowBillGoodsInBack(c, n, m); }},
        {"CGDD", [](const QString& c, const QString& n, int m) { ShowBillGoodsInDD(c, n, m); }},
        {"STRK", [](const QString& c, const QString& n, int m) { ShowBillGoodsInST(c, n, m); }},
        {"XSTH", [](const QString& c, const QString& n, int m) { ShowBillGoodsOutBack(c, n, m); }},
        {"XSDD", [](const QString& c, const QString& n, int m) { ShowBillGoodsOutDD(c, n, m); }},
        {"WTDX", [](const QString& c, const QString& n, int m) { ShowBillGoodsOutWT(c, n, m); }},
    };
    // Each code is registered with the dispatcher together with its show function.
    for (const auto& [code, show] : windows)
        RegisterBillWindow(QLatin1String(code), show);
}

// ---------------------------------------------------------------- grid layouts

namespace {

// The line columns of a trade bill; `copied`: lines only come from a
// source bill, so goods and warehouse are not typed; orders have no
// warehouse, batch or source; consignment lines no rebate or tax.
std::vector<GridColDesign> tradeCols(bool copied, bool stock = true, bool rebateTax = true)
{
    // All 18 columns are built first and then dropped by the flags, the same pattern as
    // tradeLineFields. With copied set, the goods and warehouse cells are no longer editable as
    // typed input.
    std::vector<GridColDesign> cols = {
        BillGridCol("goodsnum", "商品编码", 90, !copied, !copied),
        BillGridCol("goodsname", "商品名称", 140),
        BillGridCol("spec", "规格型号", 80),
        BillGridCol("units", "单位", 50, false, !copied),
        BillGridCol("ckname", "仓库", 80, !copied, !copied),
        BillGridCol("batchnum", "批号", 70, false, !copied),
        BillGridCol("quantity", "数量", 70, true, false, "q", true),
        BillGridCol("price", "单价", 70, !copied, !copied, "p"),
        BillGridCol("rebate", "折扣%", 55, !copied),
        BillGridCol("rebatesum", "折扣额", 65, false, false, "s"),
        BillGridCol("tax", "税率%", 55, !copied),
        BillGridCol("taxsum", "税额", 65, false, false, "s"),
        BillGridCol("unitsum", "金额", 80, !copied, false, "s", true),
        BillGridCol("unitprice", "实际单价", 70, false, false, "p"),
        BillGridCol("basicquan", "基本数量", 70, false, false, "q"),
        BillGridCol("basicunits", "基本单位", 60),
        BillGridCol("oldbillnum", "原单号", 130, false, copied),
        BillGridCol("rem", "备注", 100, true)};
    // The drop list is the concatenation of two lists, each empty when its flag keeps its columns.
    // An order (stock false) is left with 15 columns and a consignment bill (rebateTax false) with
    // 14.
    const QStringList drop =
        QStringList() << (stock ? QStringList() : QStringList{"ckname", "batchnum", "oldbillnum"})
                      << (rebateTax ? QStringList()
                                    : QStringList{"rebate", "rebatesum", "tax", "taxsum"});
    // std::erase_if removes the dropped keys in place and keeps the other columns in order.
    std::erase_if(cols, [&](const GridColDesign& c) { return drop.contains(c.Colkey); });
    return cols;
}

} // namespace

void RegisterTradeGridDesigns()
{
    // Each entry gives a bill's code, name, tab names and line flags.
    struct Bill
    {
        const char* code;
        const char* name;
        const char* tab0;
        // tab1 names the second sub-type, and a null tab1 means the bill has only tab 0.
        const char* tab1; // null: one layout
        bool stock = true;
        bool rebateTax = true;
    };
    // The codes and tab names mirror the specs' sub-types. Orders pass stock false, and the
    // consignment bills pass stock true with rebateTax false.
    for (const Bill& b : {Bill{"CGRK", "采购入库单", "采购入库", "受托结算"},
                          Bill{"XSCK", "销售出库单", "销售出库", "委托结算"},
                          Bill{"CGTH", "采购退货单", "采购退货单", nullptr},
                          Bill{"XSTH", "销售退货单", "销售退货单", nullptr},
                          Bill{"CGDD", "采购订单", "采购订单", nullptr, false},
                          Bill{"XSDD", "销售订单", "销售订单", nullptr, false},
                          Bill{"STRK", "受托入库单", "受托入库", "受托退货", true, false},
                          Bill{"WTDX", "委托代销单", "委托代销", "委托退货", true, false}}) {
        // Bills with a second sub-type register tab 1 with copied columns. For example, CGRK gets
        // tab 0 "采购入库" with typed goods and tab 1 "受托结算" with lines taken only from a source.
        for (int tab = 0; tab < (b.tab1 ? 2 : 1); ++tab)
            RegisterGridDesign({QStringLiteral("bill"), QStringLiteral("单据"),
                                QLatin1String(b.code), QString::fromUtf8(b.name), tab,
                                QString::fromUtf8(tab == 0 ? b.tab0 : b.tab1), true,
                                tradeCols(tab == 1, b.stock, b.rebateTax)});
    }
}
