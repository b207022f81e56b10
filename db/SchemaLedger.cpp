// Ledgers, stock, month tables, queues and work tables of the engine, the
// account set's catalogue of its own objects, and the views over the
// ledgers and the bills.
#include "SchemaDsl.h"
#include "SchemaParts.h"

namespace Schema {

namespace {
void add(std::vector<Table>& out, const char* name, const char* cols, std::vector<Index> idx,
         Clear clear)
{
    out.push_back({QString::fromLatin1(name), Cols(cols), std::move(idx), clear});
}
QString n(const char* s)
{
    return QString::fromLatin1(s);
}
constexpr int kLedgerFillFactor = 50;
Index on(Backend b, Index i)
{
    i.only = b;
    return i;
}
// The reports' per-goods-and-kind index on the server: the goods and the
// kind folded (see FoldedLedgerCode), the columns the summaries read after
// them, and the codes themselves, without which the server would read the
// rows rather than the index alone.
Index foldedGoodsKinds()
{
    Index i{QStringLiteral("IX_V_GoodsAllList_GoodsKindFolded"),
            {QLatin1Char('(') + FoldedLedgerCode("goodsnum") + QLatin1Char(')'),
             QLatin1Char('(') + FoldedLedgerCode("billtypenum") + QLatin1Char(')'),
             n("Othbilltypenum"), n("Othbilltype"), n("Billdate"), n("cknum"), n("inquan"),
             n("Outquan"), n("incbsum"), n("Outcbsum"), n("goodsnum"), n("billtypenum")}};
    i.only = Backend::PostgreSQL;
    return i;
}
} // namespace

QString FoldedLedgerCode(const char* column)
{
    return QStringLiteral("LOWER(CAST(%1 AS TEXT)) COLLATE \"C\"").arg(QLatin1String(column));
}

void AddLedgerTables(std::vector<Table>& out)
{
    add(out, "V_GoodsAllList",
        "Autoid id, Billdate d, Billnum c!, Billtype s, billtypenum c!, Othbilltype s,"
        "Othbilltypenum i, Gysnum c, Khnum c, cknum c!, goodsnum c!, bar s, Quantity n,"
        "Price p, Unitsum n, fzsf n, units s, basicunits s, batchnum c!, Makedate d, inquan n,"
        "inprice p, insum n, incbPrice p, incbsum n, Outquan n, OutPrice p, Outsum n,"
        "OutcbPrice p, Outcbsum n, oldbillnum c, oldRownum i, zjbillnum c, ygnum c, bmnum c,"
        "pjnum s, czy s, entmen s, Rownum i, rem s, zy s, indate t, shdate t, Colum1 s,"
        "Colum2 s, Colum3 s, Colum4 s, Cardnum c, Issh f, IsSetAcc f",
        // The stock routine sums a key's quantities and costs of the open
        // rows: the key's index carries them, so the sum never reads the
        // table. On the server the closed mark stays out of it: the close
        // marks every row of its month, and a row none of whose indexed
        // columns changes is rewritten on its own page without a new entry
        // in every index (the sum then reads the mark from the rows).
        {Plain(n("V_GoodsAllList"), "billtypenum,Billnum"),
         on(Backend::SQLite, Plain(n("V_GoodsAllList"), "goodsnum,cknum,batchnum,IsSetAcc,inquan,"
                                                        "Outquan,incbsum,Outcbsum")),
         on(Backend::PostgreSQL, Plain(n("V_GoodsAllList"), "goodsnum,cknum,batchnum,inquan,"
                                                            "Outquan,incbsum,Outcbsum")),
         Plain(n("V_GoodsAllList"), "Billdate"),
         // The reports: the per-goods summaries read each goods' rows per
         // kind of business with the dates and the sums they need, from the
         // index alone; one goods' ledger sums its opening from it too.
         on(Backend::SQLite,
            Plain(n("V_GoodsAllList"), "goodsnum,billtypenum,Othbilltypenum,Othbilltype,Billdate,"
                                       "cknum,inquan,Outquan,incbsum,Outcbsum")),
         foldedGoodsKinds(),
         // The period statements: a kind of business by date, with the
         // amounts and costs they sum.
         Plain(n("V_GoodsAllList"), "billtypenum,Billdate,Othbilltypenum,Billnum,insum,Outsum,"
                                    "incbsum,Outcbsum"),
         // The stock value by warehouse at two dates, read whole. The date
         // comes last: an index in warehouse and date order would draw the
         // engine's reads of one goods in one warehouse by date (the cost
         // walk, the month's opening rows) away from the key's index, to
         // read the whole warehouse for each key.
         Plain(n("V_GoodsAllList"), "cknum,incbsum,Outcbsum,Billdate")},
        Clear::Business);
    // Room on each page for the close to mark the month's rows in place.
    out.back().pgFillFactor = kLedgerFillFactor;
    add(out, "V_BankAllList",
        "Autoid id, Billdate d, Billnum c, Billtype s, billtypenum c!, Othbilltype s,"
        "Othbilltypenum i, Gysnum c, Khnum c, banknum c, Isgoods f, oldbillnum c, ygnum c,"
        "bmnum c, pjnum s, czy s, entmen s, zy s, indate t, shdate t, YhSum n, PaySum n,"
        "GetSum n, IsYu i, IsNoAccount f, Cardnum c, IsSetAcc f",
        // The balance routine recomputes a partner or an account from all
        // its rows: each code's index carries the columns it sums.
        {Plain(n("V_BankAllList"), "billtypenum,Billnum"),
         Plain(n("V_BankAllList"), "Gysnum,IsYu,IsNoAccount,GetSum,PaySum,YhSum"),
         Plain(n("V_BankAllList"), "Khnum,IsYu,IsNoAccount,GetSum,PaySum,YhSum"),
         Plain(n("V_BankAllList"), "banknum,Isgoods,GetSum,PaySum"),
         Plain(n("V_BankAllList"), "Billdate"),
         // The statements' sums of one kind of payment over a period, from
         // the index alone rather than every payment of the period.
         Plain(n("V_BankAllList"), "billtypenum,Billdate,GetSum,PaySum"),
         // The account ledgers of the reports: a partner's or an account's
         // rows by date.
         Plain(n("V_BankAllList"), "Khnum,Billdate"), Plain(n("V_BankAllList"), "Gysnum,Billdate"),
         Plain(n("V_BankAllList"), "banknum,Billdate")},
        Clear::Business);
    add(out, "V_Stock",
        "Autoid id, Goodsnum c!, Cknum c!, batchnum c!, MakeDate d, Quantity n, Price p,"
        "Allsum n",
        {Unique(n("V_Stock"), "Goodsnum,Cknum,batchnum")}, Clear::Business);
    add(out, "V_StockFz",
        "Autoid id, Goodsnum c!, Cknum c!, Locknum s, LockRem s, IsOver f, InStockDate d,"
        "FQuantity n, FSum n",
        {Plain(n("V_StockFz"), "Goodsnum,Cknum")}, Clear::Business);
    add(out, "V_MonOverGoods",
        "Autoid id, Mons d, Goodsnum c!, Cknum c!, batchnum c!, Makedate d, Lastquan n,"
        "Lastsum n, Lastprice p, overdate d",
        {Unique(n("V_MonOverGoods"), "Mons,Goodsnum,Cknum,batchnum")}, Clear::Business);
    add(out, "V_MonOverGoodsFz",
        "Autoid id, Mons d, Goodsnum c!, Cknum c!, Locknum s, LockRem s, IsOver f,"
        "InStockDate d, FQuantity n, FSum n",
        {Plain(n("V_MonOverGoodsFz"), "Mons,Goodsnum,Cknum")}, Clear::Business);

    // Month summaries written by the month-end close: exactly one row per
    // month (and goods, or partner; the absent partner is written as '').
    add(out, "V_MonAllSum",
        "Autoid id, MonsQJ c!, QcStocksum n, NowStockInsum n, NowStockOutsum n, QmStocksum n,"
        "QcBanksum n, QmBanksum n, bankNowin n, bankNowout n, QcNoGetsum n, QmNoGetsum n,"
        "QcNoPaysum n, QmNoPaysum n, OverDate t",
        {Unique(n("V_MonAllSum"), "MonsQJ")}, Clear::Business);
    add(out, "V_MonWl",
        "Autoid id, MonsQJ c!, khnum c, gysnum c, FirGet n, NowGet n, YesGet n, LastGet n,"
        "FirPay n, NowPay n, YesPay n, LastPay n, OverDate d",
        {Unique(n("V_MonWl"), "MonsQJ,khnum,gysnum")}, Clear::Business);
    add(out, "V_MonGoods",
        "Autoid id, MonsQJ c!, Goodsnum c, FirQuan n, Firsum n, InQuan n, InSum n, OutQuan n,"
        "OutSum n, LastQuan n, LastSum n, OverDate d",
        {Unique(n("V_MonGoods"), "MonsQJ,Goodsnum")}, Clear::Business);
    add(out, "V_MonJyzk",
        "Autoid id, MonsQJ c!, Xssr n, Xscb n, XSLr n, Qtrk n, QTck n, ckpy n, ckpk n, dbcj n,"
        "sptj n, cprk n, scll n, qtsk n, qtfk n, fare n, cwzj n, cwjs n, zhzj n, zhjs n,"
        "Allzc n, Allsr n, OverDate d",
        {Unique(n("V_MonJyzk"), "MonsQJ")}, Clear::Business);
    add(out, "V_MonYwSum",
        "Autoid id, MonsQJ c!, Insum n, Instsum n, Inbacksum n, Outsum n, Outwtsum n,"
        "Outbacksum n, Othinsum n, Othoutsum n, pysum n, pksum n, dbsum n, tjsum n, scllsum n,"
        "cprksum n, getsum n, paysum n, Othgetsum n, Othpaysum n, faresum n, hxsum n,"
        "yftzadd n, yftzdel n, ystzadd n, ystzdel n, banktzadd n, banktzdel n, OverDate d",
        {Unique(n("V_MonYwSum"), "MonsQJ")}, Clear::Business);
    add(out, "V_MonXsSum",
        "Autoid id, MonsQJ c!, Xsquan n, Xssum n, Xscbsum n, backQuan n, backsum n,"
        "backCbsum n, sjsum n, sjcbsum n, lrsum n, OverDate d",
        {Unique(n("V_MonXsSum"), "MonsQJ")}, Clear::Business);

    // Queues, price memory, opening data and work tables.
    add(out, "Oth_GoodsEdit", "Autoid id, goodsnum c!, cknum c!, batchnum c!, Makedate d, indate t",
        {Unique(n("Oth_GoodsEdit"), "goodsnum,cknum,batchnum,Makedate", true)}, Clear::Business);
    add(out, "Oth_GoodsEdit2",
        "Autoid id, Goodsnum c!, Cknum c!, batchnum c!, Makedate d, indate t",
        {Unique(n("Oth_GoodsEdit2"), "Goodsnum,Cknum,batchnum,Makedate", true)}, Clear::Business);
    add(out, "Oth_IOPrice",
        "Autoid id, Gysnum c!, Khnum c!, Goodsnum c!, Units c!, LastInPrice p, LastInRebate n,"
        "LastOutPrice p, LastOutRebate n, Lastdate d",
        {Unique(n("Oth_IOPrice"), "Gysnum,Khnum,Goodsnum,Units")}, Clear::MasterOrOpening);
    add(out, "Oth_FirStock",
        "Autoid id, Goodsnum c!, Cknum c!, Batchnum c!, MakeDate d, FirQuantity n, FirPrice p,"
        "FirSum n",
        // One opening row per goods, warehouse and batch ('' for goods not
        // kept by batch): the key of the stock on hand the start copies it to.
        {Unique(n("Oth_FirStock"), "Goodsnum,Cknum,Batchnum")}, Clear::MasterOrOpening);
    add(out, "Oth_FirStockFz",
        "Autoid id, Goodsnum c!, Cknum c!, Locknum s, LockRem s, IsOver f, InStockDate d,"
        "FirQuantity n, FirPrice p, FirSum n",
        {Plain(n("Oth_FirStockFz"), "Goodsnum,Cknum")}, Clear::MasterOrOpening);
    add(out, "Oth_GoodsMoncb", "Autoid id, Goodsnum c!, cbprice p, cbdate d",
        {Unique(n("Oth_GoodsMoncb"), "Goodsnum,cbdate", true)}, Clear::Business);
    add(out, "TempHsBill",
        "Autoid id, billnum c, billtypenum c, Goodsnum c, Cknum c, batchnum c, Rownum i,"
        "Outquan n, oldoutprice p, oldoutsum n, billdate d, colum1 s, colum2 s, cbprice p,"
        "cbsum n, Ishs f",
        {}, Clear::Business);
    add(out, "TempMonHsbill",
        "Autoid id, Billnum c, billdate d, Goodsnum c, Cknum c, batchnum c, Rownum i, Outquan n,"
        "oldoutprice p, oldoutsum n, cbprice p, cbsum n, colum1 s, colum2 s",
        {}, Clear::Business);

    // The account set's catalogue of its own objects and of designed columns.
    add(out, "Sys_Table",
        "Autoid id, Tabname c!, Modtype s, Tabs s, Rem s, Creatdate t, IsStat f, Cj1 f, Cj2 f,"
        "MonsJz f",
        {Unique(n("Sys_Table"), "Tabname")}, Clear::Never);
    add(out, "Sys_TabCol",
        "Autoid id, Tabname c!, Colkey c!, Colname s, Coltype s, IsKey f, IsStat f, Creatdate t",
        {Plain(n("Sys_TabCol"), "Tabname")}, Clear::Never);
}

} // namespace Schema
