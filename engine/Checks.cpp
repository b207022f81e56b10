#include "Checks.h"

#include "EngineSql.h"
#include "KeptReads.h"
#include "Members.h"
#include "SysPub.h"

#include <map>
#include <optional>

namespace Engine {

PriceAdjustmentFault PriceAdjustmentLineFault(const QSqlDatabase& db, const QString& goods,
                                              const QString& cknum, const QString& batch,
                                              double moreSum)
{
    if (moreSum == 0)
        return PriceAdjustmentFault::NoChange;
    const double stock = GetStockQuan(db, goods, cknum, batch, Sql::GoodsOf(db, goods).method);
    return Sql::R(stock, 4) == 0 ? PriceAdjustmentFault::NoStock : PriceAdjustmentFault::None;
}

} // namespace Engine

namespace Engine::Checks {

using namespace Sql;

QVariant FieldOf(const QVariantMap& m, const char* key)
{
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

double ValueOf(const QVariantMap& m, const char* key)
{
    return FieldOf(m, key).toDouble();
}

QString TextOf(const QVariantMap& m, const char* key)
{
    return FieldOf(m, key).toString().trimmed();
}

namespace {

// Sets a column of a header or line, keeping the spelling the caller used.
void setField(QVariantMap& m, const char* key, const QVariant& v)
{
    for (auto it = m.begin(); it != m.end(); ++it) {
        if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
            it.value() = v;
            return;
        }
    }
    m.insert(QLatin1String(key), v);
}

bool is(const BillType& t, const char* code)
{
    return qstrcmp(t.code, code) == 0;
}

int subtypeOf(const BillType& t, const Bill& bill)
{
    return t.subtypeNum ? FieldOf(bill.header, t.subtypeNum).toInt() : 0;
}

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The name of a line's goods: the line's own, else the goods record's.
QString goodsName(const QSqlDatabase& db, const QVariantMap& l)
{
    const QString name = TextOf(l, "Goodsname");
    if (!name.isEmpty())
        return name;
    return S(One(db, QStringLiteral("SELECT Goodsname FROM Z_Goods WHERE Goodsnum = ?"),
                 {TextOf(l, "Goodsnum")}),
             "Goodsname");
}

// ---------------------------------------------------------------- partners

struct PartnerRule
{
    const char* code;
    int sub; // -1: every sub-type
    const char* column;
    const char* text;
};
const PartnerRule kPartners[] = {
    {.code = "CGRK", .sub = -1, .column = "GysNum", .text = "必须选择一个供应商！"},
    {.code = "CGTH", .sub = -1, .column = "GysNum", .text = "必须选择一个供应商！"},
    {.code = "CGDD", .sub = -1, .column = "GysNum", .text = "必须选择一个供应商！"},
    {.code = "STRK", .sub = -1, .column = "GysNum", .text = "必须选择一个供应商！"},
    {.code = "CGFK", .sub = -1, .column = "GysNum", .text = "必须选择一个供应商！"},
    {.code = "XSCK", .sub = -1, .column = "KhNum", .text = "必须选择一个客户！"},
    {.code = "XSTH", .sub = -1, .column = "KhNum", .text = "必须选择一个客户！"},
    {.code = "XSDD", .sub = -1, .column = "KhNum", .text = "必须选择一个客户！"},
    {.code = "WTDX", .sub = -1, .column = "KhNum", .text = "必须选择一个客户！"},
    {.code = "XSSK", .sub = -1, .column = "KhNum", .text = "必须选择一个客户！"},
    {.code = "ZJHX", .sub = 1, .column = "Gysnum", .text = "必须选择一个供应商！"},
    {.code = "ZJHX", .sub = 0, .column = "Khnum", .text = "必须选择一个客户！"},
    {.code = "QTFK", .sub = 1, .column = "GysNum", .text = "“其他应付款”单据必须选择供应商！"},
    {.code = "QTSK", .sub = 1, .column = "KhNum", .text = "“其他应收款”单据必须选择客户！"},
    {.code = "YFTZ", .sub = -1, .column = "GysNum", .text = "必须选择供应商！"},
    {.code = "YSTZ", .sub = -1, .column = "KhNum", .text = "必须选择客户！"},
};

void checkPartner(const BillType& t, const Bill& bill)
{
    const int sub = subtypeOf(t, bill);
    for (const PartnerRule& r : kPartners)
        if (is(t, r.code) && (r.sub < 0 || r.sub == sub) && TextOf(bill.header, r.column).isEmpty())
            throw Refused(QString::fromUtf8(r.text));
    // Lending and borrowing need someone to lend to or borrow from.
    if ((is(t, "QTRK") || is(t, "QTCK")) && (sub == 2 || sub == 3) &&
        TextOf(bill.header, "Gysnum").isEmpty() && TextOf(bill.header, "Khnum").isEmpty()) {
        static const char* const texts[2][2] = {{"其他入库-借入单，必须选择一个客户或供应商！",
                                                 "其他入库-借出还入，必须选择一个客户或供应商！"},
                                                {"其他出库-借出单，必须选择一个客户或供应商！",
                                                 "其他出库-借入还出，必须选择一个客户或供应商！"}};
        throw Refused(QString::fromUtf8(texts[is(t, "QTCK") ? 1 : 0][sub - 2]));
    }
}

// Lines copied from a partner's bills belong to the bill's partner: a
// line whose source bill names another supplier or customer is refused.
struct SourcePartner
{
    const char* code;
    int sub; // -1: every sub-type
    const char* sourceHeader;
    bool supplier, customer; // the partner columns compared
};
const SourcePartner kSourcePartners[] = {
    {.code = "CGRK", .sub = 0, .sourceHeader = "B_GoodsInDD", .supplier = true},
    {.code = "CGRK", .sub = 1, .sourceHeader = "B_GoodsInST", .supplier = true},
    {.code = "CGTH", .sub = -1, .sourceHeader = "B_GoodsIn", .supplier = true},
    {.code = "STRK", .sub = 1, .sourceHeader = "B_GoodsInST", .supplier = true},
    {.code = "XSCK", .sub = 0, .sourceHeader = "B_GoodsOutDD", .customer = true},
    {.code = "XSCK", .sub = 1, .sourceHeader = "B_GoodsOutWT", .customer = true},
    {.code = "XSTH", .sub = -1, .sourceHeader = "B_GoodsOut", .customer = true},
    {.code = "WTDX", .sub = 1, .sourceHeader = "B_GoodsOutWT", .customer = true},
    {.code = "QTRK", .sub = 3, .sourceHeader = "B_CkOthOut", .supplier = true, .customer = true},
    {.code = "QTCK", .sub = 3, .sourceHeader = "B_CkOthIn", .supplier = true, .customer = true},
};

void checkSourcePartners(const QSqlDatabase& db, const BillType& t, const Bill& bill)
{
    const int sub = subtypeOf(t, bill);
    const SourcePartner* rule = nullptr;
    for (const SourcePartner& r : kSourcePartners)
        if (is(t, r.code) && (r.sub < 0 || r.sub == sub))
            rule = &r;
    if (!rule)
        return;
    const QString gys = TextOf(bill.header, "GysNum"), kh = TextOf(bill.header, "KhNum");
    // Partner of each source bill, read once; a source that is gone is
    // the approval's concern.
    std::map<QString, std::optional<bool>> belongs;
    int n = 0;
    for (const QVariantMap& l : bill.lines) {
        ++n;
        const QString src = TextOf(l, "OldbillNum");
        if (src.isEmpty())
            continue;
        std::optional<bool>& ok = belongs[src];
        if (!ok) {
            const Row h = One(db,
                              QStringLiteral("SELECT * FROM %1 WHERE Billnum = ?")
                                  .arg(QLatin1String(rule->sourceHeader)),
                              {src});
            ok = h.isEmpty() || ((!rule->supplier || S(h, "GysNum") == gys) &&
                                 (!rule->customer || S(h, "KhNum") == kh));
        }
        if (!*ok)
            throw Refused(QStringLiteral("无法保存单据,第%1行商品").arg(n) +
                          quoted(goodsName(db, l)) +
                          QStringLiteral("的原单不属于该供应商或客户！"));
    }
}

// ---------------------------------------------------------------- goods lines

// Outgoing lines of these bills must name a batch that is in stock.
bool batchMustExist(const BillType& t, int sub)
{
    return t.batchInStockSub == BillType::kEverySub || t.batchInStockSub == sub;
}

void checkGoodsLines(const QSqlDatabase& db, const BillType& t, const Bill& bill)
{
    const int sub = subtypeOf(t, bill);
    const bool ownLoop = is(t, "SPTJ") || is(t, "CKPD"); // checked by their own rules
    const bool assembly = is(t, "ZZCX");
    int n = 0;
    for (const QVariantMap& l : bill.lines) {
        if (assembly && FieldOf(l, "Tabtype").toInt() == 1)
            continue; // the main line has checks of its own
        ++n;
        const QString goods = TextOf(l, "Goodsnum");
        const GoodsFacts g = GoodsOf(db, goods);
        // The name only goes into a refusal: read when one is made.
        auto head = [&] {
            return QStringLiteral("第%1行商品").arg(n) +
                   quoted(g.found ? goodsName(db, l) : QString());
        };
        if (!ownLoop && ValueOf(l, "Quantity") <= 0)
            throw Refused(QStringLiteral("无法保存单据！\r\r") + head() +
                          QStringLiteral("数量必须大于 0 ！！"));
        if (goods.isEmpty() || !g.found)
            throw Refused(QStringLiteral("无法保存单据！\r\r第%1行商品明细无编码或名称！").arg(n) +
                          (is(t, "CKPD") ? QString() : QStringLiteral("！")));
        const bool stockLine = !t.order;
        const QString ck = is(t, "CKDB") ? TextOf(bill.header, "Cknum") : TextOf(l, "Cknum");
        if (stockLine && !ownLoop && !is(t, "CKDB") && ck.isEmpty())
            throw Refused(head() + QStringLiteral("必须选择存货仓库！！"));
        if (!stockLine || g.method != 1)
            continue;
        const QString batch = TextOf(l, "Batchnum");
        if (batch.isEmpty())
            throw Refused(head() + QStringLiteral("计价方式为\"分批计价法\"，必须录入批号！！"));
        if (batchMustExist(t, sub) &&
            !Exists(db,
                    QStringLiteral("SELECT 1 FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND "
                                   "batchnum = ?"),
                    {goods, ck, batch}))
            throw Refused(head() + QStringLiteral("批号不存在，请重新录入！"));
    }
}

// A stock-taking line that gains goods needs the counted price. Every line
// names its warehouse: the surplus or loss is posted to the line's, and
// without one it would land in no warehouse at all.
void checkStockTaking(const QSqlDatabase& db, const Bill& bill)
{
    int n = 0;
    for (const QVariantMap& l : bill.lines) {
        ++n;
        if (TextOf(l, "Cknum").isEmpty())
            throw Refused(QStringLiteral("第%1行商品").arg(n) + quoted(goodsName(db, l)) +
                          QStringLiteral("必须选择存货仓库！！"));
        if (ValueOf(l, "MoreQuan") > 0 && ValueOf(l, "PdPrice") == 0)
            throw Refused(QStringLiteral("第%1行商品\"").arg(n) + goodsName(db, l) +
                          QStringLiteral("当前为：“盘盈入库”，必须录入盘点单价！！"));
    }
}

// A price-adjustment line that changes nothing would post a ledger row of
// 0, and one of goods not in stock would post value without goods: both
// refused, as the window asks about them. The n-th line (from 1); `line`
// gives the goods' name when the line carries it.
void checkPriceAdjustmentLine(const QSqlDatabase& db, const QString& cknum, int n,
                              const QVariantMap& line)
{
    const PriceAdjustmentFault fault = PriceAdjustmentLineFault(
        db, TextOf(line, "Goodsnum"), cknum, TextOf(line, "Batchnum"), ValueOf(line, "MoreSum"));
    if (fault == PriceAdjustmentFault::None)
        return;
    throw Refused(QStringLiteral("第%1行商品：").arg(n) + quoted(goodsName(db, line)) +
                  (fault == PriceAdjustmentFault::NoChange
                       ? QStringLiteral(" ,价格无变化!")
                       : QStringLiteral(" ,库存数量为零不能执行调价！")));
}

void checkPriceAdjustment(const QSqlDatabase& db, const Bill& bill)
{
    int n = 0;
    for (const QVariantMap& l : bill.lines)
        checkPriceAdjustmentLine(db, TextOf(bill.header, "Cknum"), ++n, l);
}

// An expense line without an item is dropped, as the window drops it; a
// line of 0 is refused, counted among the lines that stay.
void checkExpenseLines(Bill& bill)
{
    auto noItem = [](const QVariantMap& l) {
        return TextOf(l, "Fareitemsnum").isEmpty() && TextOf(l, "Fareitems").isEmpty();
    };
    std::erase_if(bill.lines, noItem);
    if (bill.lines.empty())
        throw Refused(QStringLiteral("无明细数据，无法保存单据！"));
    int n = 0;
    for (const QVariantMap& l : bill.lines) {
        ++n;
        if (ValueOf(l, "Unitsum") == 0)
            throw Refused(QStringLiteral("第%1条明细金额为 0").arg(n));
    }
}

void checkTransfer(const Bill& bill)
{
    const QString out = TextOf(bill.header, "Cknum"), in = TextOf(bill.header, "Incknum");
    if (out.isEmpty())
        throw Refused(QStringLiteral("必须选择调出仓库！"));
    if (in.isEmpty())
        throw Refused(QStringLiteral("必须选择调入仓库！"));
    if (out == in)
        throw Refused(QStringLiteral("调出仓库和调入仓库不能为同一仓库！"));
}

// An assembly (sub-type 0) or disassembly: one main line, components that
// are other goods; an assembly's main line is worth its components.
void checkAssembly(const QSqlDatabase& db, Bill& bill, int sub)
{
    const bool assembly = sub == 0;
    QVariantMap* main = nullptr;
    double parts = 0;
    int components = 0;
    for (QVariantMap& l : bill.lines) {
        if (FieldOf(l, "Tabtype").toInt() == 1) {
            if (!main)
                main = &l;
        } else {
            ++components;
            parts += ValueOf(l, "Unitsum");
        }
    }
    if (!main)
        throw Refused(assembly ? QStringLiteral("必须选择一个组装商品！")
                               : QStringLiteral("必须选择一个分拆商品！"));
    if (components == 0)
        throw Refused(assembly ? QStringLiteral("必须选择一个组装明细商品！")
                               : QStringLiteral("必须选择一个分拆明细商品！"));
    const QString mainGoods = TextOf(*main, "Goodsnum");
    int n = 0;
    for (const QVariantMap& l : bill.lines) {
        if (FieldOf(l, "Tabtype").toInt() == 1)
            continue;
        ++n;
        if (TextOf(l, "Goodsnum") == mainGoods)
            throw Refused(QStringLiteral("第%1行商品").arg(n) + quoted(goodsName(db, l)) +
                          QStringLiteral("与主单商品重复，请重新录入！！"));
    }
    const GoodsFacts g = GoodsOf(db, mainGoods);
    const QString name = g.found ? goodsName(db, *main) : QString();
    const QString head = QStringLiteral("主单商品：") + name + QLatin1Char('"');
    const double q = ValueOf(*main, "Quantity");
    if (q <= 0)
        throw Refused(head + QStringLiteral("数量必须大于 0 ！！"));
    if (mainGoods.isEmpty() || !g.found)
        throw Refused(QStringLiteral("主单商品无编码或名称！！"));
    const QString ck = TextOf(*main, "Cknum");
    if (ck.isEmpty())
        throw Refused(head + QStringLiteral("必须选择存货仓库！！"));
    if (g.method == 1) {
        const QString batch = TextOf(*main, "Batchnum");
        if (batch.isEmpty())
            throw Refused(QStringLiteral("主单商品：") + quoted(name) +
                          QStringLiteral("计价方式为\"分批计价法\"，必须录入批号！！"));
        if (!assembly &&
            !Exists(db,
                    QStringLiteral("SELECT 1 FROM V_Stock WHERE Goodsnum = ? AND batchnum = ? AND "
                                   "Cknum = ?"),
                    {mainGoods, batch, ck}))
            throw Refused(head + QStringLiteral("批号不存在，请重新录入！"));
    }
    if (assembly) {
        const double fzsf = ValueOf(*main, "Fzsf") != 0 ? ValueOf(*main, "Fzsf") : 1;
        setField(*main, "Unitsum", parts);
        setField(*main, "Price", parts / q);
        setField(*main, "UnitPrice", parts / q);
        setField(*main, "BasicQuan", fzsf * q);
        setField(*main, "BasicPrice", parts / q / fzsf);
    }
}

// ---------------------------------------------------------------- money

// Money paid or refunded at once on a trade bill stays within its total.
void checkTradeMoney(const BillType& t, const Bill& bill, double total)
{
    if (!t.money || t.order)
        return;
    const bool refund = t.negative;
    const double money = ValueOf(bill.header, t.money);
    if (refund) {
        if (R(money, 4) > R(total, 4))
            throw Refused(QStringLiteral("退款金额不能大于退货商品总额！！\r\r退款金额：") +
                          Num(money) + QStringLiteral(",商品总额：") + Num(total));
        return;
    }
    const double yh = ValueOf(bill.header, "YhSum");
    if (R(money + yh, 4) > R(total, 4))
        throw Refused((t.partner == Partner::Supplier
                           ? QStringLiteral("付款金额与优惠金额总值，不能大于购入商品总额！！\r\r"
                                            "付款金额：")
                           : QStringLiteral("收款金额与优惠金额总值，不能大于销售商品总额！！\r\r"
                                            "收款金额：")) +
                      Num(money) + QStringLiteral(",优惠金额：") + Num(yh) +
                      QStringLiteral(",商品总额：") + Num(total));
}

double lineSum(const Bill& bill, const char* column, int tabtype = 0)
{
    double s = 0;
    for (const QVariantMap& l : bill.lines)
        if (tabtype == 0 || FieldOf(l, "Tabtype").toInt() == tabtype)
            s += ValueOf(l, column);
    return s;
}

// Payments and receipts: the amount against the lines they settle.
void checkPayment(const BillType& t, const Bill& bill, int sub)
{
    const bool pay = is(t, "CGFK");
    const double a = ValueOf(bill.header, pay ? "PaySum" : "GetSum");
    const double d = ValueOf(bill.header, "YhSum");
    if (a == 0)
        throw Refused(pay ? QStringLiteral("付款金额不能为0！")
                          : QStringLiteral("收款金额不能为0！"));
    if (sub == 1) {
        // An advance settles no bill; money in advance is never negative.
        if (a < 0)
            throw Refused(pay ? QStringLiteral("预付款金额不能为空或零")
                              : QStringLiteral("预收款金额不能为空或零"));
        return;
    }
    if (bill.lines.empty())
        throw Refused(QStringLiteral("无明细数据，无法保存单据！"));
    const double lines = lineSum(bill, pay ? "ThisPay" : "ThisGet");
    if (sub == 0 && R(a + d, 4) != R(lines, 4))
        throw Refused(
            (pay ? QStringLiteral("无法保存！付款金额与优惠金额合计值与本次付款总值不一致，\r\r"
                                  "付款金额:")
                 : QStringLiteral("无法保存单据！收款金额与优惠金额合计值与本次收款总值不一致！"
                                  "\r\r收款金额:")) +
            Num(a) + QStringLiteral("，优惠金额：") + Num(d) +
            (pay ? QStringLiteral("，本次付款合计：") : QStringLiteral("，本次收款合计：")) +
            Num(lines));
    if (sub == 2 && R(a, 4) != R(lines, 4))
        throw Refused(
            (pay ? QStringLiteral("退款金额与本次退款总值不一致，无法保存！\r\r退款金额:")
                 : QStringLiteral("无法保存单据！退款金额与本次退款总值不一致！\r\r退款金额:")) +
            Num(a) + QStringLiteral("，本次退款合计：") + Num(lines));
}

// A write-off: advances and dues, each line with an amount, both sides
// equal.
void checkWriteOff(Bill& bill, int sub)
{
    const bool gys = sub == 1;
    const QString adv = gys ? QStringLiteral("预付") : QStringLiteral("预收");
    const QString due = gys ? QStringLiteral("应付") : QStringLiteral("应收");
    for (int tab : {1, 2}) {
        const QString side = tab == 1 ? adv : due;
        int n = 0;
        for (const QVariantMap& l : bill.lines) {
            if (FieldOf(l, "Tabtype").toInt() != tab)
                continue;
            ++n;
            if (ValueOf(l, "ThisHx") == 0)
                throw Refused(side +
                              QStringLiteral("单据第%1条数据的核销金额为 0 ，无法保存！！").arg(n));
        }
        if (n == 0)
            throw Refused(QStringLiteral("无") + side + QStringLiteral("单据明细，无法保存！"));
    }
    if (R(lineSum(bill, "ThisHx", 1), 4) != R(lineSum(bill, "ThisHx", 2), 4))
        throw Refused(QStringLiteral("本次") + adv + QStringLiteral("核销金额与") + due +
                      QStringLiteral("核销金额不一致！无法保存"));
}

void checkFunds(const BillType& t, Bill& bill, int sub)
{
    if (is(t, "CGFK") || is(t, "XSSK")) {
        checkPayment(t, bill, sub);
    } else if (is(t, "ZJHX")) {
        checkWriteOff(bill, sub);
    } else if (is(t, "ZJDB")) {
        const QString out = TextOf(bill.header, "Banknum"), in = TextOf(bill.header, "inBanknum");
        if (out.isEmpty())
            throw Refused(QStringLiteral("必须选择转出账户！"));
        if (in.isEmpty())
            throw Refused(QStringLiteral("必须选择转入账户！"));
        // A transfer moves a positive amount; the direction is the accounts'.
        if (ValueOf(bill.header, "DBSum") <= 0)
            throw Refused(QStringLiteral("必须录入调拨金额！"));
        if (out == in)
            throw Refused(QStringLiteral("转入账户不能和转出账户相同，请重新选择！"));
    } else if (is(t, "ZJTZ")) {
        if (TextOf(bill.header, "Banknum").isEmpty())
            throw Refused(QStringLiteral("必须选择结算账户！"));
        // The sub-type says up or down; the amount is positive.
        if (ValueOf(bill.header, "TzSum") <= 0)
            throw Refused(QStringLiteral("必须录入调整金额！"));
    } else if (is(t, "YFTZ") || is(t, "YSTZ")) {
        if (ValueOf(bill.header, "TzSum") <= 0)
            throw Refused(QStringLiteral("必须录入调整金额！"));
    } else {
        if (is(t, "FARE"))
            checkExpenseLines(bill);
        // A partner debt moves no account.
        if ((is(t, "QTSK") || is(t, "QTFK")) && sub == 1)
            setField(bill.header, "Banknum", QStringLiteral(""));
    }
}

// ---------------------------------------------------------------- members

// A sales delivery or return belongs to its customer's member card while
// the card is in order; money paid from (or refunded to) the card's stored
// value needs a card in order, enough stored value and its password.
void checkMember(const QSqlDatabase& db, const BillType& t, Bill& bill)
{
    const bool delivery = is(t, "XSCK");
    if (!delivery && !is(t, "XSTH"))
        return;
    QVariantMap& h = bill.header;
    const double amount = ValueOf(h, "GetSum");
    const bool stored = FieldOf(h, "IsCzGet").toInt() != 0 && amount != 0;
    const QString card = TextOf(h, "Cardnum");
    // Most customers hold no card: a prepared look-up settles that before
    // the card's row is read.
    if (card.isEmpty() &&
        Nums(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Linkkhnum = ? AND Linkkhnum <> ''"),
             {TextOf(h, "KhNum")})
            .empty()) {
        if (stored)
            throw Refused(QStringLiteral("该客户会员卡信息已变更，请重新设置收款方式！"));
        setField(h, "IsHy", 0);
        setField(h, "Cardnum", QStringLiteral(""));
        setField(h, "IsCzGet", 0);
        setField(h, "Czgetsum", 0.0);
        return;
    }
    const Row m =
        card.isEmpty()
            ? One(db,
                  QStringLiteral("SELECT Cardnum, Ztnum, Czsum, CardPsw FROM Z_Member WHERE "
                                 "Linkkhnum = ? AND Linkkhnum <> ''"),
                  {TextOf(h, "KhNum")})
            : One(db,
                  QStringLiteral(
                      "SELECT Cardnum, Ztnum, Czsum, CardPsw FROM Z_Member WHERE Cardnum = ?"),
                  {card});
    const bool normal = !m.isEmpty() && I(m, "Ztnum") == 1;
    if (stored) {
        if (m.isEmpty())
            throw Refused(QStringLiteral("该客户会员卡信息已变更，请重新设置收款方式！"));
        if (!normal)
            throw Refused(
                delivery ? QStringLiteral("该客户会员卡状态非正常，无法使用储值结算！")
                         : QStringLiteral("该客户会员卡状态非正常，无法退款到会员卡储值余额！"));
        if (delivery && R(amount, 4) > R(D(m, "Czsum"), 4))
            throw Refused(QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！"));
        const QString psw = V(m, "CardPsw").toString();
        if (delivery && !psw.isEmpty() && !Members::CardPasswordMatches(psw, bill.cardPassword))
            throw Refused(QStringLiteral("会员卡密码错误！无法保存单据！"));
    }
    setField(h, "IsHy", normal ? 1 : 0);
    setField(h, "Cardnum", normal ? S(m, "Cardnum") : QStringLiteral(""));
    setField(h, "IsCzGet", stored ? 1 : 0);
    setField(h, "Czgetsum", stored ? amount : 0.0);
    if (stored)
        setField(h, "Banknum", QStringLiteral(""));
}

void checkBill(const QSqlDatabase& db, const BillType& t, Bill& bill)
{
    const int sub = subtypeOf(t, bill);
    checkPartner(t, bill);
    // Only a return of lent or borrowed goods counts against its source:
    // under another sub-type a line keeps no link that no counter shows.
    if ((is(t, "QTRK") || is(t, "QTCK")) && sub != 3)
        for (QVariantMap& l : bill.lines)
            for (auto it = l.begin(); it != l.end();)
                it = it.key().compare(QLatin1String("OldbillNum"), Qt::CaseInsensitive) == 0 ||
                             it.key().compare(QLatin1String("OldbillRow"), Qt::CaseInsensitive) == 0
                         ? l.erase(it)
                         : std::next(it);
    if (t.family == Family::Funds) {
        checkFunds(t, bill, sub);
        return;
    }
    checkGoodsLines(db, t, bill);
    checkSourcePartners(db, t, bill);
    if (is(t, "CKPD"))
        checkStockTaking(db, bill);
    else if (is(t, "SPTJ"))
        checkPriceAdjustment(db, bill);
    else if (is(t, "CKDB"))
        checkTransfer(bill);
    else if (is(t, "ZZCX"))
        checkAssembly(db, bill, sub);
    checkTradeMoney(t, bill, lineSum(bill, "Unitsum"));
    checkMember(db, t, bill);
}

// A header column that totals a line column of the lines in one grid
// (Tabtype; 0: every line).
struct HeaderTotal
{
    const char* code; // nullptr: every goods bill
    const char* column;
    const char* line;
    int tabtype = 0;
};
const HeaderTotal kHeaderTotals[] = {
    {nullptr, "QuanSum", "Quantity"},
    {nullptr, "TotSum", "Unitsum"},
    {"CKDB", "InTotsum", "InUnitsum"},
    {"SPTJ", "NewTotSum", "NewUnitsum"},
    {"SPTJ", "MoreTotsum", "MoreSum"},
    {"CKPD", "PdQuanSum", "PdQuan"},
    {"CKPD", "MoreQuanSum", "MoreQuan"},
    {"CKPD", "MoreTotSum", "MoreUnitsum"},
    // The main goods' grid and the components', whichever way the goods go.
    {"ZZCX", "InQuanSum", "Quantity", 1},
    {"ZZCX", "InTotSum", "Unitsum", 1},
    {"ZZCX", "OutQuanSum", "Quantity", 2},
    {"ZZCX", "OutTotSum", "Unitsum", 2},
    {"FARE", "TotSum", "Unitsum"},
    {"QTSK", "GetSum", "Unitsum"},
    {"QTFK", "PaySum", "Unitsum"},
    // Both sides are equal; the advances' side is the amount written off.
    {"ZJHX", "HxSum", "ThisHx", 1},
};

bool keepsTotal(const BillType& t, const HeaderTotal& h)
{
    return h.code ? is(t, h.code) : t.family != Family::Funds;
}

// The totals a header keeps of its lines are the lines' own, whatever the
// caller gave: the window, the fixture tool and a second program alike.
void setHeaderTotals(const BillType& t, Bill& bill)
{
    for (const HeaderTotal& h : kHeaderTotals)
        if (keepsTotal(t, h))
            setField(bill.header, h.column, R(lineSum(bill, h.line, h.tabtype), 4));
}

} // namespace

void BeforeSave(const QSqlDatabase& db, const BillType& t, Bill& bill)
{
    checkBill(db, t, bill);
    setHeaderTotals(t, bill);
}

void StoreHeaderTotals(const QSqlDatabase& db, const BillType& t, const QSet<QString>& billnums)
{
    if (!t.lines || billnums.isEmpty())
        return;
    // Column names from the table above, never from data.
    QStringList cols, sums;
    for (const HeaderTotal& h : kHeaderTotals) {
        if (!keepsTotal(t, h))
            continue;
        cols << QLatin1String(h.column);
        sums << (h.tabtype ? QStringLiteral("COALESCE(SUM(CASE WHEN Tabtype = %1 THEN %2 END), 0)")
                                 .arg(h.tabtype)
                                 .arg(QLatin1String(h.line))
                           : QStringLiteral("COALESCE(SUM(%1), 0)").arg(QLatin1String(h.line)));
    }
    if (cols.isEmpty())
        return;
    const QString select = sums.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                           QLatin1String(t.lines) + QStringLiteral(" WHERE Billnum ");
    // Each bill's sums (case folded, as codes compare), read in one statement
    // on the server, bill by bill on the embedded back end, whose kept
    // statement costs less there.
    const QStringList numbers(billnums.begin(), billnums.end());
    QHash<QString, QVariantList> found;
    if (IsPg(db) && numbers.size() > 1)
        KeptEach(db,
                 QStringLiteral("SELECT Billnum, ") + select +
                     QStringLiteral("= ANY(CAST(? AS citext[])) GROUP BY Billnum"),
                 {ServerArray(numbers)}, [&](const QSqlQuery& q) {
                     QVariantList v;
                     for (int i = 0; i < cols.size(); ++i)
                         v << q.value(i + 1);
                     found.insert(q.value(0).toString().toCaseFolded(), v);
                 });
    else
        for (const QString& b : numbers)
            found.insert(
                b.toCaseFolded(),
                KeptFirst(db, QStringLiteral("SELECT ") + select + QStringLiteral("= ?"), {b}));
    QStringList types(cols.size(), QStringLiteral("numeric"));
    types << QStringLiteral("citext");
    RowUpdates totals(db, QLatin1String(t.header), cols, {QStringLiteral("Billnum")}, types);
    for (const QString& b : numbers) {
        const QVariantList v = found.value(b.toCaseFolded());
        Binds row;
        for (int i = 0; i < cols.size(); ++i)
            row << R(v.value(i).toDouble(), 6);
        row << b;
        totals.Add(row);
    }
    totals.Flush();
}

void PriceAdjustmentInStock(const QSqlDatabase& db, const QString& cknum,
                            const std::vector<Sql::Row>& lines)
{
    int n = 0;
    for (const Sql::Row& l : lines)
        checkPriceAdjustmentLine(db, cknum, ++n,
                                 {{QStringLiteral("Goodsnum"), S(l, "Goodsnum")},
                                  {QStringLiteral("Batchnum"), V(l, "Batchnum")},
                                  {QStringLiteral("MoreSum"), V(l, "MoreSum")}});
}

namespace {
// Lines drawn from consignment lines: the source table and the refusal
// when a line asks for more than its source still holds.
struct SourceRule
{
    const char* code;
    int sub;
    const char* table;
    const char* tooMuch;
    // The source line's settled counter keeps four decimals of its unit
    // (a consignment out, settled by deliveries).
    bool counterOfFourDecimals = false;
};
const SourceRule kSourceRules[] = {
    {.code = "CGRK",
     .sub = 1,
     .table = "B_GoodsInSTList",
     .tooMuch = "确认数量大于委托代销原单可确认数量！"},
    {.code = "XSCK",
     .sub = 1,
     .table = "B_GoodsOutWTList",
     .tooMuch = "确认数量大于委托代销原单可确认数量！",
     .counterOfFourDecimals = true},
    {.code = "STRK", .sub = 1, .table = "B_GoodsInSTList", .tooMuch = "退货数量大于原单可退数量！"},
    {.code = "WTDX",
     .sub = 1,
     .table = "B_GoodsOutWTList",
     .tooMuch = "退货数量大于原单可退数量！",
     .counterOfFourDecimals = true},
};
} // namespace

void SourceQuantities(const QSqlDatabase& db, const BillType& t, const Bill& bill)
{
    SourceQuantities(db, t, subtypeOf(t, bill), bill.lines, QStringLiteral("无法保存单据,"));
}

void SourceQuantities(const QSqlDatabase& db, const BillType& t, int sub,
                      const std::vector<QVariantMap>& lines, const QString& refusal)
{
    for (const SourceRule& c : kSourceRules) {
        if (!is(t, c.code) || sub != c.sub)
            continue;
        // What the bill's lines take of each source line so far.
        std::map<std::tuple<QString, QString, int>, double> taken;
        int n = 0;
        for (const QVariantMap& l : lines) {
            ++n;
            const QString goods = TextOf(l, "Goodsnum");
            const QString oldBill = TextOf(l, "OldbillNum");
            const int oldRow = FieldOf(l, "OldbillRow").toInt();
            const std::vector<double> src =
                Nums(db,
                     QStringLiteral("SELECT (Quantity - BackQuan - OverQuan) * Fzsf, Fzsf FROM %1 "
                                    "WHERE Billnum = ? AND Goodsnum = ? AND Rownum = ?")
                             .arg(QLatin1String(c.table)) +
                         ForUpdate(db),
                     {oldBill, goods, oldRow});
            if (src.empty())
                throw Refused(MissingSource(db, n, l));
            const QString name = quoted(goodsName(db, l));
            double& used = taken[{oldBill, goods, oldRow}];
            used += ValueOf(l, "BasicQuan");
            // A counter of four decimals may differ from what was taken by
            // half its last decimal (20 pieces of boxes of 12 as 1.6667
            // boxes): what is left within that still counts, so that the
            // last pieces of a line in boxes can be settled or given back.
            const double slack = c.counterOfFourDecimals
                                     ? 0.00005 * (src.size() > 1 && src[1] != 0 ? src[1] : 1)
                                     : 0;
            if (R(src[0] + slack, 5) < R(used, 5))
                throw Refused(refusal + QStringLiteral("第%1行商品").arg(n) + name +
                              QString::fromUtf8(c.tooMuch));
        }
    }
}

QString MissingSource(const QSqlDatabase& db, int n, const QVariantMap& line)
{
    return QStringLiteral("第%1行商品:").arg(n) + quoted(goodsName(db, line)) +
           QStringLiteral("未找到原始单据");
}

} // namespace Engine::Checks

namespace Engine {

using namespace Sql;
using Checks::FieldOf;
using Checks::TextOf;
using Checks::ValueOf;

std::vector<Question> SaveQuestions(const QSqlDatabase& db, const Bill& bill, bool belowCostHint)
{
    std::vector<Question> out;
    const BillType* t = FindBillType(bill.code);
    if (!t)
        return out;
    const bool delivery = qstrcmp(t->code, "XSCK") == 0;
    const bool consignment = qstrcmp(t->code, "WTDX") == 0;
    const int sub = t->subtypeNum ? FieldOf(bill.header, t->subtypeNum).toInt() : 0;
    // Sales below the stock cost, line by line; a goods without stock
    // (cost 0) is never below cost. Prices are compared per basic unit.
    if ((delivery || consignment) && sub == 0 && belowCostHint) {
        int n = 0;
        for (const QVariantMap& l : bill.lines) {
            ++n;
            const QString goods = TextOf(l, "Goodsnum");
            const double cost = GetStockPrice(db, goods, TextOf(l, "Cknum"), TextOf(l, "Batchnum"),
                                              GoodsOf(db, goods).method);
            const double fzsf = ValueOf(l, "Fzsf") != 0 ? ValueOf(l, "Fzsf") : 1;
            if (cost <= 0 || R(ValueOf(l, "Price") / fzsf, 6) >= cost)
                continue;
            QString name = TextOf(l, "Goodsname");
            if (name.isEmpty())
                name = S(One(db, QStringLiteral("SELECT Goodsname FROM Z_Goods WHERE Goodsnum = ?"),
                             {goods}),
                         "Goodsname");
            out.push_back({QStringLiteral("价格提示"),
                           QStringLiteral("第%1行商品：\"").arg(n) + name +
                               (delivery ? QStringLiteral("\"销售价格低于成本价格，是否继续保存？")
                                         : QStringLiteral("\"委托代销价格低于库存成本价格，"
                                                          "是否继续保存？"))});
        }
    }
    // The partner's credit limit (0: none) against what the bill adds to
    // the partner's debt.
    const bool purchase = qstrcmp(t->code, "CGRK") == 0;
    if (purchase || delivery) {
        double total = 0;
        for (const QVariantMap& l : bill.lines)
            total += ValueOf(l, "Unitsum");
        const double added = R(total, 4) - ValueOf(bill.header, "YhSum") -
                             ValueOf(bill.header, purchase ? "PaySum" : "GetSum");
        const std::vector<double> p =
            purchase ? Nums(db, QStringLiteral("SELECT xysum, YfSum FROM Z_Gys WHERE gysnum = ?"),
                            {TextOf(bill.header, "GysNum")})
                     : Nums(db, QStringLiteral("SELECT xysum, YsSum FROM Z_Kh WHERE khnum = ?"),
                            {TextOf(bill.header, "KhNum")});
        if (!p.empty() && p[0] != 0 && R(p[1] + added, 4) > R(p[0], 4))
            out.push_back({QStringLiteral("信誉额度提示"),
                           purchase ? QStringLiteral("供应商应付款：") + Num(p[1]) +
                                          QStringLiteral(",本次应付款:") + Num(R(added, 4)) +
                                          QStringLiteral(",超过供应商信誉额度金额：") + Num(p[0]) +
                                          QStringLiteral(" 是否继续保存？")
                                    : QStringLiteral("客户应收款：") + Num(p[1]) +
                                          QStringLiteral("加本次应收款:") + Num(R(added, 4)) +
                                          QStringLiteral("超过客户信誉额度金额：") + Num(p[0]) +
                                          QStringLiteral("是否继续保存？")});
    }
    return out;
}

} // namespace Engine

// ---------------------------------------------------------------- masters

namespace Engine::Checks {

using namespace Sql;

namespace {
struct MasterRef
{
    const char* column; // in a header or a line
    const char* table;
    const char* key;
    const char* noun; // for the texts that have no text of their own
};
// The columns by which bills name master records.
const MasterRef kMasterRefs[] = {
    {.column = "Goodsnum", .table = "Z_Goods", .key = "Goodsnum", .noun = "商品"},
    {.column = "GysNum", .table = "Z_Gys", .key = "gysnum", .noun = "供应商"},
    {.column = "KhNum", .table = "Z_Kh", .key = "khnum", .noun = "客户"},
    {.column = "Cknum", .table = "Z_Ck", .key = "cknum", .noun = "仓库"},
    {.column = "Incknum", .table = "Z_Ck", .key = "cknum", .noun = "仓库"},
    {.column = "Ygnum", .table = "Z_Yg", .key = "ygnum", .noun = "经手人"},
    {.column = "Bmnum", .table = "Z_Bm", .key = "bmnum", .noun = "部门"},
    {.column = "Banknum", .table = "Z_Bank", .key = "Banknum", .noun = "结算账户"},
    {.column = "inBanknum", .table = "Z_Bank", .key = "Banknum", .noun = "结算账户"},
};
} // namespace

void MastersExist(const QSqlDatabase& db, const QVariantMap& header,
                  const std::vector<QVariantMap>& lines, bool approving)
{
    // FOR KEY SHARE on the server: a delete of the row (or a change of its
    // code) waits until this action ends, while another posting's change of
    // the balance columns, which no key holds, does not; SQLite's single
    // writer serialises the two already.
    const QString lock = IsPg(db) ? QStringLiteral(" FOR KEY SHARE") : QString();
    std::map<std::pair<QString, QString>, bool> seen; // table, code: exists
    // On the server every code the bill names is looked up with one read per
    // table, not one round trip per line: codes compare without regard to
    // case, as the columns do. The embedded back end reads line by line on
    // its kept statements, which costs less than the longer read.
    std::map<std::pair<const char*, const char*>, QStringList> wanted; // table, key: codes
    auto want = [&](const QVariantMap& m) {
        for (const MasterRef& ref : kMasterRefs) {
            const QString code = TextOf(m, ref.column);
            if (code.isEmpty())
                continue;
            const auto k = std::make_pair(QString::fromLatin1(ref.table), code.toCaseFolded());
            if (seen.emplace(k, false).second)
                wanted[{ref.table, ref.key}] << code;
        }
    };
    if (IsPg(db)) {
        want(header);
        for (const QVariantMap& l : lines)
            want(l);
    }
    for (const auto& [tableKey, codes] : wanted) {
        const QLatin1String table(tableKey.first), key(tableKey.second);
        constexpr qsizetype chunk = 256;
        for (qsizetype from = 0; from < codes.size(); from += chunk) {
            // Padded to a power of two by repeating a code, so that the
            // connection keeps few statement texts.
            const qsizetype n = std::min(chunk, codes.size() - from);
            qsizetype width = 1;
            while (width < n)
                width *= 2;
            Binds binds;
            for (qsizetype i = 0; i < width; ++i)
                binds << codes.at(from + std::min(i, n - 1));
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < width; ++i)
                marks += QStringLiteral(",?");
            // Table and key come from the fixed list above.
            for (const Row& r :
                 All(db,
                     QStringLiteral("SELECT %2 FROM %1 WHERE %2 IN (%3)").arg(table, key, marks) +
                         lock,
                     binds))
                seen[{QString(table), r.value(0).toString().toCaseFolded()}] = true;
        }
    }
    auto exists = [&](const MasterRef& m, const QString& code) {
        const auto k = std::make_pair(QString::fromLatin1(m.table), code.toCaseFolded());
        auto it = seen.find(k);
        if (it == seen.end())
            it = seen.emplace(k, !Nums(db,
                                       QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                                               .arg(QLatin1String(m.table), QLatin1String(m.key)) +
                                           lock,
                                       {code})
                                      .empty())
                     .first;
        return it->second;
    };
    const QString tail =
        approving ? QStringLiteral("无法审核！") : QStringLiteral("无法保存单据！");
    auto refuse = [&](const MasterRef& m, const QString& code, int row) {
        const QLatin1String col(m.column);
        if (col == QLatin1String("Goodsnum"))
            throw Refused(tail + QStringLiteral("\r\r第%1行商品明细无编码或名称！！").arg(row));
        if (col == QLatin1String("GysNum"))
            throw Refused(QStringLiteral("必须选择一个供应商！"));
        if (col == QLatin1String("KhNum"))
            throw Refused(QStringLiteral("必须选择一个客户！"));
        throw Refused(QString::fromUtf8(m.noun) + QStringLiteral("“") + code +
                      QStringLiteral("”已被其他用户删除，") + tail);
    };
    for (const MasterRef& m : kMasterRefs) {
        const QString code = TextOf(header, m.column);
        if (!code.isEmpty() && !exists(m, code))
            refuse(m, code, 0);
    }
    int row = 0;
    for (const QVariantMap& l : lines) {
        ++row;
        for (const MasterRef& m : kMasterRefs) {
            const QString code = TextOf(l, m.column);
            if (!code.isEmpty() && !exists(m, code))
                refuse(m, code, row);
        }
    }
}

} // namespace Engine::Checks
