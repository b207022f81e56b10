// The itemised statements: every figure is read with a few grouped sums
// inside one snapshot of the books and the items are put together here, in
// the order they are shown.
#include "Statements.h"
#include "FundsCommon.h"

#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "MonthSums.h"
#include "ReadSnapshot.h"
#include "ReportEngine.h"
#include "SqlDialect.h"
#include "SysPub.h"

#include <QHash>
#include <QSqlQuery>

namespace Reports {

namespace {

// Trimmed and lower-cased so codes from different tables match whatever their case or padding;
// used on both sides of each lookup.
QString keyOf(const QVariant& v)
{
    return v.toString().trimmed().toLower();
}

// ---- Business condition analysis ----

struct ConditionItem
{
    // Several items share a position (8, 16 and 20), so this is not unique.
    int position;
    const char* code;
    const char* caption;
    int level = 0;
    // Decides which total the figure joins. None is for headers, totals and profit.
    ItemSide side = ItemSide::None;
};

// The statement's rows in display order; the three shared positions keep
// the order of this table.
const ConditionItem kConditionItems[] = {
    {.position = 1, .code = "SR", .caption = "收入类"},
    {.position = 2,
     .code = "XSSR",
     .caption = "    【销售收入(销售金额-退货金额)】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 3,
     .code = "QTRK",
     .caption = "    【其他入库收入】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 4,
     .code = "CKPY",
     .caption = "    【库存盘盈收入】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 5,
     .code = "DBCJ",
     .caption = "    【仓库异价调拨差价】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 6,
     .code = "SPTJ",
     .caption = "    【商品调价(成本)】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 7,
     .code = "CPRK",
     .caption = "    【产品入库收入】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 8,
     .code = "QTSK",
     .caption = "    【其他收款收入】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 8,
     .code = "CWZJ",
     .caption = "    【财务调账收入】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 9,
     .code = "HYSK",
     .caption = "    【会员收款金额】",
     .level = 1,
     .side = ItemSide::Income},
    {.position = 10, .code = "SRZE", .caption = "【收入类总计】"},
    {.position = 11, .code = "ZC", .caption = "支出类"},
    {.position = 12,
     .code = "XSCB",
     .caption = "    【销售成本(销售成本-退货成本)】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 13,
     .code = "QTCK",
     .caption = "    【其他出库支出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 14,
     .code = "CKPK",
     .caption = "    【库存盘亏支出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 15,
     .code = "SCLL",
     .caption = "    【生产领料发出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 16,
     .code = "QTFK",
     .caption = "    【其他付款支出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 16,
     .code = "FARE",
     .caption = "    【费用支出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 17,
     .code = "CWJS",
     .caption = "    【财务调账支出】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 18,
     .code = "HYJF",
     .caption = "    【会员积分兑换商品】",
     .level = 1,
     .side = ItemSide::Expense},
    {.position = 20, .code = "ZCZE", .caption = "【支出类总计】"},
    {.position = 20, .code = "XSLR", .caption = "【商品销售利润】："},
};

// ---- Assets and liabilities analysis ----

struct Pair
{
    // Start is the figure before the range; end is the figure at its end.
    double start = 0, end = 0;
};

// Per code: (before `from`, up to `to`) of a grouped ledger sum; the
// query's columns are the code, the start sum and the end sum.
QHash<QString, Pair> pairsBy(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                             Pair* all)
{
    // Codes that differ only in case or padding add up into one entry. Every row also adds into
    // `*all`, which must not be null and is added to, not reset.
    QHash<QString, Pair> out;
    QSqlQuery q = RunQuery(db, sql, binds);
    while (q.next()) {
        Pair& p = out[keyOf(q.value(0))];
        p.start += q.value(1).toDouble();
        p.end += q.value(2).toDouble();
        all->start += q.value(1).toDouble();
        all->end += q.value(2).toDouble();
    }
    // Releases the result set before the next query runs on the same connection.
    q.finish();
    return out;
}

Pair pairOf(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    Pair p;
    QSqlQuery q = RunQuery(db, sql, binds);
    // With no row both stay 0.
    if (q.next())
        p = {q.value(0).toDouble(), q.value(1).toDouble()};
    q.finish();
    return p;
}

// The opening and closing totals of the receivables or payables summary
// over the range, every partner counted (stopped ones too): the figure is
// the sum of the rows its drill-down shows.
Pair partnersOf(const QSqlDatabase& db, const QString& key, const QDate& from, const QDate& to)
{
    ReportRequest r;
    r.key = key;
    r.conds.sdate = from;
    r.conds.edate = to;
    // Counts stopped partners too, so the figure covers every partner the drill-down can list.
    r.conds.checks[QStringLiteral("IsStopSee")] = true;
    const std::unique_ptr<DataSet> rows = RunReport(db, r);
    Pair p;
    for (int i = 0; i < rows->RecordCount(); ++i) {
        p.start += rows->Value(i, QStringLiteral("FirstSum")).toDouble();
        p.end += rows->Value(i, QStringLiteral("BalSum")).toDouble();
    }
    return p;
}

} // namespace

std::vector<StatementItem> BusinessConditionItems(const QSqlDatabase& db, const QDate& from,
                                                  const QDate& to, int dian)
{
    // Held for the whole call, so all the figures come from one state of the books.
    ReadSnapshot snapshot(db);
    const Engine::BusinessAndCosts read = Engine::BusinessAndCostsOf(db, from, to);
    const Engine::MonthBusiness& m = read.business;
    const Engine::OperatingCosts& c = read.costs;
    auto rd = [dian](double v) { return RoundDian(v, dian); };
    auto amount = [&m](const char* column) { return m.amount(QLatin1String(column)); };
    const double sales = amount("Outsum") - amount("Outbacksum");
    const double cost = c.salesCost - c.returnCost;
    // No negative profit: a net cost below 0 gives 0.
    const double profit = cost < 0 ? 0.0 : sales - cost;
    // Each figure is rounded on its own; CWZJ and CWJS add two parts that are each already
    // rounded.
    const QHash<QString, double> figures = {
        {QStringLiteral("XSSR"), rd(sales)},
        {QStringLiteral("QTRK"), rd(amount("Othinsum"))},
        {QStringLiteral("CKPY"), rd(amount("pysum"))},
        {QStringLiteral("DBCJ"), rd(amount("dbsum"))},
        {QStringLiteral("SPTJ"), rd(amount("tjsum"))},
        {QStringLiteral("CPRK"), rd(amount("cprksum"))},
        {QStringLiteral("QTSK"), rd(amount("Othgetsum"))},
        {QStringLiteral("CWZJ"), rd(c.partnerAdjPay) + rd(c.bankAdjGet)},
        {QStringLiteral("HYSK"), rd(c.memberGet)},
        {QStringLiteral("XSCB"), rd(cost)},
        {QStringLiteral("QTCK"), rd(c.othOutCost)},
        {QStringLiteral("CKPK"), rd(amount("pksum"))},
        {QStringLiteral("SCLL"), rd(amount("scllsum"))},
        {QStringLiteral("QTFK"), rd(amount("Othpaysum"))},
        {QStringLiteral("FARE"), rd(amount("faresum"))},
        {QStringLiteral("CWJS"), rd(c.partnerAdjGet) + rd(c.bankAdjPay)},
        {QStringLiteral("HYJF"), rd(c.pointsGoodsCost)},
        {QStringLiteral("XSLR"), rd(profit)},
    };
    // The totals add the rounded figures of Income and Expense items only. XSLR has side None, so
    // it joins neither total.
    double income = 0, expense = 0;
    for (const ConditionItem& d : kConditionItems) {
        if (d.side == ItemSide::Income)
            income += figures.value(QLatin1String(d.code));
        else if (d.side == ItemSide::Expense)
            expense += figures.value(QLatin1String(d.code));
    }
    std::vector<StatementItem> out;
    for (const ConditionItem& d : kConditionItems) {
        StatementItem i;
        i.position = d.position;
        i.code = QLatin1String(d.code);
        i.caption = S(d.caption);
        i.level = d.level;
        i.side = d.side;
        // Only the two header rows carry no figure.
        i.hasFigure = i.code != QLatin1String("SR") && i.code != QLatin1String("ZC");
        if (i.code == QLatin1String("SRZE"))
            i.end = rd(income);
        else if (i.code == QLatin1String("ZCZE"))
            i.end = rd(expense);
        else
            i.end = figures.value(i.code);
        out.push_back(i);
    }
    return out;
}

std::vector<StatementItem> AssetsLiabilitiesItems(const QSqlDatabase& db, const QDate& from,
                                                  const QDate& to, int dian)
{
    ReadSnapshot snapshot(db);
    std::vector<StatementItem> out;
    // Items are appended in call order, which is the display order. Start and end stay unrounded
    // until the final pass.
    auto item = [&](const char* code, const QString& caption, int level, ItemSide side, Pair p,
                    const char* drill, const QString& detail = {}, const char* drillKey = "") {
        StatementItem i;
        i.code = QLatin1String(code);
        i.detailCode = detail;
        i.caption = caption;
        i.level = level;
        i.side = side;
        i.start = p.start;
        i.end = p.end;
        i.drill = QLatin1String(drill);
        i.drillKey = QLatin1String(drillKey);
        out.push_back(i);
    };

    // Stock at cost: the opening stock and the goods ledger, by warehouse.
    Pair firAll, movesAll;
    // The opening stock has no date, so the same sum serves as both start and end.
    const QHash<QString, Pair> fir = pairsBy(
        db,
        QStringLiteral("SELECT Cknum, SUM(FirSum), SUM(FirSum) FROM Oth_FirStock GROUP BY Cknum"),
        {}, &firAll);
    // Start adds only the rows dated before `from`; end adds every row up to `to`.
    const QHash<QString, Pair> moves = pairsBy(
        db,
        // Every row up to the end is read: on SQLite from the covering
        // index of the ledger, in its order, rather than row by row by date.
        QStringLiteral("SELECT cknum, SUM(CASE WHEN Billdate < ? THEN COALESCE(incbsum, 0) - "
                       "COALESCE(Outcbsum, 0) ELSE 0 END), SUM(COALESCE(incbsum, 0) - "
                       "COALESCE(Outcbsum, 0)) FROM V_GoodsAllList WHERE %1 <= ? GROUP BY cknum")
            .arg(Dialect::Of(db) == Backend::SQLite ? QStringLiteral("+Billdate")
                                                    : QStringLiteral("Billdate")),
        {from, to}, &movesAll);
    // The total uses the `all` sums, so rows of warehouses missing from Z_Ck still count here.
    item("CKZZ", S("  【库存商品总值】"), 1, ItemSide::Asset,
         {firAll.start + movesAll.start, firAll.end + movesAll.end}, "ck_goodsiohz");
    {
        // A warehouse with no opening stock or moves gets a zero pair from value().
        QSqlQuery q = RunQuery(db, QStringLiteral("SELECT Cknum, Ckname FROM Z_Ck ORDER BY Cknum"));
        while (q.next()) {
            const QString k = keyOf(q.value(0));
            const Pair f = fir.value(k), mv = moves.value(k);
            item("CKMX", S("       其中：") + q.value(1).toString().trimmed(), 2, ItemSide::None,
                 {f.start + mv.start, f.end + mv.end}, "ck_goodsiohz",
                 q.value(0).toString().trimmed(), "cknum");
        }
        q.finish();
    }

    // Consignments: what is neither returned nor settled. The returned and
    // settled quantities are in the line's unit; the cost price is per
    // basic unit.
    const Pair wt = pairOf(
        db,
        QStringLiteral(
            "SELECT SUM(CASE WHEN h.Billdate < ? THEN v ELSE 0 END), SUM(v) FROM (SELECT "
            "h.Billdate, COALESCE(l.CbSum, 0) - (COALESCE(l.BackQuan, 0) + COALESCE(l.OverQuan, "
            "0)) * COALESCE(l.Fzsf, 1) * COALESCE(l.CbPrice, 0) AS v FROM B_GoodsOutWTList l JOIN "
            "B_GoodsOutWT h ON h.Billnum = l.Billnum WHERE h.IsSh = 1 AND h.WTBilltypenum = 0 AND "
            "h.Billdate <= ?) h"),
        {from, to});
    // Only bills with IsSh = 1 and WTBilltypenum = 0 count. For example, CbSum 100 with 2 returned
    // and 3 settled, Fzsf 2 and CbPrice 5 leaves 100 - 5 * 2 * 5 = 50.
    item("WTDX", S("  【委托代销商品】"), 1, ItemSide::Asset, wt, "xs_outwtmx");
    const Pair st = pairOf(
        db,
        QStringLiteral(
            "SELECT SUM(CASE WHEN h.Billdate < ? THEN v ELSE 0 END), SUM(v) FROM (SELECT "
            "h.Billdate, COALESCE(l.Unitsum, 0) - (COALESCE(l.BackQuan, 0) + "
            "COALESCE(l.OverQuan, 0)) * COALESCE(l.UnitPrice, 0) AS v FROM B_GoodsInSTList l "
            "JOIN B_GoodsInST h ON h.Billnum = l.Billnum WHERE h.IsSh = 1 AND h.STBilltypenum = 0 "
            "AND h.Billdate <= ?) h"),
        {from, to});
    // Unlike the consignment sum, no unit factor is applied: the returned and settled quantity is
    // priced at UnitPrice directly.
    item("STRK", S("  【受托入库商品】"), 1, ItemSide::Liability, st, "cg_stmx");

    // Money: the accounts' openings and their money rows.
    Pair bankMoves;
    // Only the rows that Engine::BankMoneyRows() selects count as money moves.
    const QHash<QString, Pair> bank = pairsBy(
        db,
        QStringLiteral("SELECT banknum, SUM(CASE WHEN Billdate < ? THEN COALESCE(GetSum, 0) - "
                       "COALESCE(PaySum, 0) ELSE 0 END), SUM(COALESCE(GetSum, 0) - "
                       "COALESCE(PaySum, 0)) FROM V_BankAllList WHERE Billdate <= ? AND ") +
            Engine::BankMoneyRows() + QStringLiteral(" GROUP BY banknum"),
        {from, to}, &bankMoves);
    // The account rows are gathered first because the ZHZZ total above them needs `bankOpen`,
    // which this same loop sums.
    std::vector<StatementItem> accounts;
    double bankOpen = 0;
    {
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT Banknum, Bankname, QcBankBal FROM Z_Bank ORDER BY Autoid"));
        while (q.next()) {
            // The opening balance is added to both start and end, since it comes before any dated
            // row.
            const double open = q.value(2).toDouble();
            bankOpen += open;
            const Pair mv = bank.value(keyOf(q.value(0)));
            StatementItem i;
            i.code = QStringLiteral("ZHMX");
            i.detailCode = q.value(0).toString().trimmed();
            i.caption = S("       其中：") + q.value(1).toString().trimmed();
            i.level = 2;
            i.start = open + mv.start;
            i.end = open + mv.end;
            i.drill = QStringLiteral("zj_bankmx");
            i.drillKey = QStringLiteral("banknum");
            accounts.push_back(i);
        }
        q.finish();
    }
    item("ZHZZ", S("  【结算账户总额】"), 1, ItemSide::Asset,
         {bankOpen + bankMoves.start, bankOpen + bankMoves.end}, "zj_bankhz");
    // The per-account rows follow their total.
    out.insert(out.end(), accounts.begin(), accounts.end());

    // Both partner totals are the sums of their drill-down reports, so each figure matches the
    // rows it opens.
    item("YSZK", S("  【应收账款总额】"), 1, ItemSide::Asset,
         partnersOf(db, QStringLiteral("zj_yskhz"), from, to), "zj_yskhz");
    item("YFZK", S("  【应付账款总额】"), 1, ItemSide::Liability,
         partnersOf(db, QStringLiteral("zj_yfkhz"), from, to), "zj_yfkhz");

    // Stored value: the cards' openings and the member ledger by the day of
    // each row.
    const double qcCz =
        ScalarOn(db, QStringLiteral("SELECT SUM(QcCzsum) FROM Z_Member")).toDouble();
    // `< to.addDays(1)` takes every row dated on `to`, whatever its time of day.
    const Pair cz = pairOf(db,
                           QStringLiteral("SELECT SUM(CASE WHEN Indate < ? THEN COALESCE(Czsum, 0) "
                                          "ELSE 0 END), SUM(COALESCE(Czsum, 0)) FROM B_Member "
                                          "WHERE Indate < ?"),
                           {from, to.addDays(1)});
    // The cards' opening stored value is added to both start and end.
    item("HYCZ", S("  【会员储值余额】"), 1, ItemSide::Liability, {qcCz + cz.start, qcCz + cz.end},
         "OpenMembers");

    // The totals add the unrounded items.
    Pair assets, liabilities;
    // Items with side None go to the `liabilities` reference but are skipped by the check below.
    for (const StatementItem& i : out) {
        Pair& t = i.side == ItemSide::Asset ? assets : liabilities;
        if (i.side == ItemSide::Asset || i.side == ItemSide::Liability) {
            t.start += i.start;
            t.end += i.end;
        }
    }
    // The totals are appended after the sums, so they never count themselves.
    item("ZCZE", S("【资产总额】"), 3, ItemSide::None, assets, "");
    item("FZZE", S("【负债总额】"), 3, ItemSide::None, liabilities, "");
    // The change comes from the unrounded values. For example, start 1.004 and end 1.006 at two
    // places show 1.00 and 1.01 with a change of 0.00.
    for (StatementItem& i : out) {
        i.change = RoundDian(i.end - i.start, dian);
        i.start = RoundDian(i.start, dian);
        i.end = RoundDian(i.end, dian);
    }
    return out;
}

} // namespace Reports
