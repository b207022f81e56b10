// Header and line tables of the 26 bill types.
#include "SchemaDsl.h"
#include "SchemaParts.h"
#include "SysPub.h"

namespace Schema {

namespace {

// Columns every bill header shares, in the DSL of SchemaDsl.h; "Billnum c!" makes the bill number
// NOT NULL DEFAULT '', which the unique Billnum index that header adds relies on.
const char* kHeader =
    "Autoid id, Billnum c!, Billdate d, Indate t, Ygnum c, Bmnum c, Pjnum s, Zy s,"
    "Czy s, IsSh f, Entmen s, ShDate t, IsSetAcc f, IsSel f";
// Header totals, added only while header's sums argument is true; the funds headers pass false and
// leave them out.
const char* kSums = "QuanSum n, TotSum n";
// Columns every goods line shares; because Goodsnum, Unitsum and BasicQuan come from here, every
// line table built on kLine gets them in its line index key.
const char* kLine = "Autoid id, Billnum c!, Rownum i, Goodsnum c!, Units s, BasicUnits s, Fzsf n,"
                    "Bar s, Quantity n, Price p, UnitPrice p, Unitsum n, BasicQuan n, BasicPrice p,"
                    "Rem s, Custum1 s, Custum2 s";
// Extra free columns that only the purchase and sales lines append.
const char* kCustom34 = "Custum3 s, Custum4 s";
// Warehouse and batch per line; the transfer and price-adjustment lines write their own Batchnum
// and Makedate without Cknum instead.
const char* kStock = "Cknum c!, Batchnum c!, Makedate d";
// The source bill and row a line was drawn from.
const char* kSource = "OldbillNum c, OldbillRow i";
const char* kRebateTax = "Rebate n, Rebatesum n, Tax n, Taxsum n";
// The only fragment that carries CbSum, so only line tables that append kCost get the cost in
// their line index.
const char* kCost = "CbPrice p, CbSum n";
const char* kBack = "BackQuan n, BackSum n";
const char* kOver = "OverQuan n, OverSum n";

// The numbering reads the day's highest sequence from the end of this
// index instead of reading every bill of the table.
Index numberingDay(const QString& table, Backend b)
{
    // The name follows the table, e.g. "IX_B_GoodsIn_BillnumDay"; the two columns are expressions
    // built for backend b rather than plain column names.
    Index i{QStringLiteral("IX_") + table + QStringLiteral("_BillnumDay"),
            {BillnumDayExpr(b), BillnumSeqExpr(b)}};
    // Both numbering indexes header adds carry the same name, so each is marked for its own
    // backend only.
    i.only = b;
    return i;
}

// Header columns are kHeader, then kSums unless sums is false, then the type's own columns; the
// indexes are the unique bill number, the date index and one numbering index per backend.
void header(std::vector<Table>& out, const QString& name, const std::vector<Column>& own,
            bool sums = true)
{
    // The reports read a period's approved bills by date: the date index
    // carries the approval and the number the lines are joined on.
    out.push_back({name,
                   Cols(kHeader) + (sums ? Cols(kSums) : std::vector<Column>{}) + own,
                   {Unique(name, "Billnum"), Plain(name, "Billdate,IsSh,Billnum"),
                    numberingDay(name, Backend::SQLite), numberingDay(name, Backend::PostgreSQL)},
                   Clear::Business});
}

// more defaults to none; the funds lines that settle or write off source bills pass an extra
// Oldbillnum index.
void lines(std::vector<Table>& out, const QString& name, const std::vector<Column>& cols,
           std::vector<Index> more = {})
{
    // A bill's lines in their order; the index also carries the goods and
    // the amounts the period reports sum per bill or per goods (amount,
    // basic quantity, cost), so those sums never read the lines themselves.
    QString key = QStringLiteral("Billnum,Rownum");
    // The outer loop fixes the key order (goods, amount, basic quantity, cost) whatever order cols
    // has, and the key takes the column's own spelling; names absent from cols are skipped, so a
    // list with none of them keeps just "Billnum,Rownum".
    for (const char* sum : {"Goodsnum", "Unitsum", "BasicQuan", "CbSum"})
        for (const Column& c : cols)
            if (c.name.compare(QLatin1String(sum), Qt::CaseInsensitive) == 0)
                key += QLatin1Char(',') + c.name;
    // Plain derives the index name from the key, e.g. B_GoodsOutList gives
    // "IX_B_GoodsOutList_Billnum_Rownum_Goodsnum_Unitsum_BasicQuan_CbSum", while B_GoodsInList,
    // which has no kCost, stops at BasicQuan.
    std::vector<Index> indexes{Plain(name, key.toLatin1().constData())};
    // Extra indexes follow the line index.
    indexes.insert(indexes.end(), more.begin(), more.end());
    out.push_back({name, cols, indexes, Clear::Business});
}

} // namespace

// Appends each bill's header table, then its lines table where the bill has lines; the funds
// transfer and the three adjustment bills have a header only.
void AddBillTables(std::vector<Table>& out)
{
    // Purchase and sales.
    header(out, QStringLiteral("B_GoodsInDD"),
           Cols("GysNum c!, Banknum c!, Lxmode s, DhDate d, DhAdd s, PaySum n, Yhsum n,"
                "BillPaynum c, Isstop f"));
    // Order lines carry no warehouse or source columns, and no cost, so their key ends at
    // BasicQuan.
    lines(out, QStringLiteral("B_GoodsInDDList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kRebateTax) + Cols(kOver));
    header(out, QStringLiteral("B_GoodsIn"),
           Cols("InBilltype s, InBilltypenum i, GysNum c!, SelCkNum c, LxMode s, PjTypenum i,"
                "PjType s, BillReBate n, PaySum n, YhSum n, Banknum c!, BillPayNum c, PayDay d"));
    lines(out, QStringLiteral("B_GoodsInList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kRebateTax) +
              Cols(kBack));
    header(out, QStringLiteral("B_GoodsInBack"),
           Cols("GysNum c!, SelCkNum c, Banknum c!, LxMode s, BillReBate n, PaySum n, YhSum n,"
                "BillPayNum c"));
    lines(out, QStringLiteral("B_GoodsInBackList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kRebateTax) +
              Cols(kBack));
    header(out, QStringLiteral("B_GoodsInST"),
           Cols("STbilltype s, STBilltypenum i, GysNum c!, SelCkNum c, LxMode s"));
    lines(out, QStringLiteral("B_GoodsInSTList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kBack) + Cols(kOver));
    header(out, QStringLiteral("B_GoodsOutDD"),
           Cols("Khnum c!, Banknum c!, Lxmode s, fhDate d, fhAdd s, GetSum n, Yhsum n,"
                "BillGetnum c, Isstop f"));
    lines(out, QStringLiteral("B_GoodsOutDDList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kRebateTax) + Cols(kOver));
    header(out, QStringLiteral("B_GoodsOut"),
           Cols("OutBilltype s, OutBilltypenum i, KhNum c!, SelCkNum c, LxMode s, PjTypenum i,"
                "PjType s, BillReBate n, GetSum n, YhSum n, Banknum c!, BillGetNum c, GetDay d,"
                "IsHy f, Cardnum c, IsCzGet f, Czgetsum n, IsLs f"));
    // Sales lines append kCost, so their index key also carries CbSum.
    lines(out, QStringLiteral("B_GoodsOutList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kRebateTax) +
              Cols(kCost) + Cols(kBack));
    header(out, QStringLiteral("B_GoodsOutBack"),
           Cols("KhNum c!, SelCkNum c, LxMode s, PjTypenum i, BillReBate n, GetSum n, Banknum c!,"
                "BillGetNum c, IsHy f, Cardnum c, IsCzGet f, Czgetsum n, IsLs f"));
    lines(out, QStringLiteral("B_GoodsOutBackList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kRebateTax) +
              Cols(kCost) + Cols(kBack));
    header(out, QStringLiteral("B_GoodsOutWT"),
           Cols("WTbilltype s, WTBilltypenum i, KhNum c!, SelCkNum c, LxMode s"));
    lines(out, QStringLiteral("B_GoodsOutWTList"),
          Cols(kLine) + Cols(kCustom34) + Cols(kStock) + Cols(kSource) + Cols(kCost) + Cols(kBack) +
              Cols(kOver));

    // Warehouse.
    header(out, QStringLiteral("B_CkOthIn"),
           Cols("Othbilltype s, Othbilltypenum i, Gysnum c!, Khnum c!, Selcknum c"));
    lines(out, QStringLiteral("B_CkOthInList"),
          Cols(kLine) + Cols(kStock) + Cols(kSource) + Cols(kOver));
    header(out, QStringLiteral("B_CkOthOut"),
           Cols("Othbilltype s, Othbilltypenum i, Gysnum c!, Khnum c!, Selcknum c"));
    // kCost comes last here, yet the key still puts CbSum after the goods and amounts, since the
    // key follows the loop order.
    lines(out, QStringLiteral("B_CkOthOutList"),
          Cols(kLine) + Cols(kStock) + Cols(kSource) + Cols(kOver) + Cols(kCost));
    header(out, QStringLiteral("B_CkMakeIO"),
           Cols("Billtype s, Othbilltype s, Othbilltypenum i, Selcknum c"));
    // kCost before kSource changes only the column order, not the line index.
    lines(out, QStringLiteral("B_CkMakeIOList"),
          Cols(kLine) + Cols(kStock) + Cols(kCost) + Cols(kSource) + Cols(kOver));
    header(out, QStringLiteral("B_CkPD"),
           Cols("Cknum c!, PdQuanSum n, MoreQuanSum n, MoreTotSum n"));
    // Count lines keep both the counted and the difference quantities and sums beside kLine;
    // without kCost the key stops at BasicQuan.
    lines(out, QStringLiteral("B_CkPDList"),
          Cols(kLine) + Cols(kStock) +
              Cols("Pdtype i, PdQuan n, PdPrice p, PdBasicQuan n, PdBasicPrice p, PdUnitsum n,"
                   "MoreQuan n, MoreBasicQuan n, MoreUnitsum n"));
    header(out, QStringLiteral("B_CKDB"),
           Cols("Othbilltype s, Othbilltypenum i, Cknum c!, Incknum c!, InTotsum n"));
    // Transfer lines carry the receiving price and sum; the warehouses are the header's Cknum and
    // Incknum.
    lines(out, QStringLiteral("B_CKDBList"),
          Cols(kLine) + Cols("Batchnum c!, Makedate d, InPrice p, InBasicPrice p, InUnitsum n"));
    header(out, QStringLiteral("B_CKTJ"), Cols("Cknum c!, NewTotSum n, MoreTotsum n"));
    lines(out, QStringLiteral("B_CKTJList"),
          Cols(kLine) + Cols("Batchnum c!, Makedate d, NewPrice p, NewBasicPrice p,"
                             "NewUnitsum n, MoreSum n"));
    header(out, QStringLiteral("B_CkZZCX"),
           Cols("Othbilltype s, Othbilltypenum i, InQuanSum n, InTotSum n, OutQuanSum n,"
                "OutTotSum n"));
    lines(out, QStringLiteral("B_CKZZCXList"), Cols(kLine) + Cols(kStock) + Cols("Tabtype i"));

    // Funds.
    const char* payLine = "Autoid id, Billnum c!, Rownum i, Oldbillnum c, Oldbilltype s,"
                          "Oldbilltypenum c, Oldbilldate d, Mxbilltype s, Mxbilltypenum s,"
                          "OldTotSum n, OldYhSum n, Rem s, Isoldbilltrue f";
    // Funds headers pass false, so they get no QuanSum or TotSum; B_ZjFare declares its own TotSum
    // instead.
    header(out, QStringLiteral("B_Pay"),
           Cols("PayType s, PayTypenum i, GysNum c!, PaySum n, YhSum n, Banknum c!,"
                "IsOldBill f, Oldbillnum c, IsOverPay f, PrePaySum n, PreBackSum n"),
           false);
    // A source's settled amount is summed over every line naming it.
    lines(out, QStringLiteral("B_PayList"), Cols(payLine) + Cols("YesPay n, NoPay n, ThisPay n"),
          {Plain(QStringLiteral("B_PayList"), "Oldbillnum")});
    header(out, QStringLiteral("B_Get"),
           Cols("GetType s, GetTypenum i, KhNum c!, GetSum n, YhSum n, Banknum c!,"
                "IsOldBill f, Oldbillnum c, IsOverGet f, PreGetSum n, PreBackSum n"),
           false);
    // None of the payment line's columns match the summed names, so the line index is just
    // Billnum,Rownum, with Oldbillnum added as a second index.
    lines(out, QStringLiteral("B_GetList"), Cols(payLine) + Cols("YesGet n, NoGet n, ThisGet n"),
          {Plain(QStringLiteral("B_GetList"), "Oldbillnum")});
    header(out, QStringLiteral("B_ZjOthPay"),
           Cols("Othbilltype s, Othbilltypenum i, GysNum c!, PaySum n, Banknum c!"), false);
    // Unitsum matches, so this line index becomes "Billnum,Rownum,Unitsum".
    lines(out, QStringLiteral("B_ZjOthPayList"),
          Cols("Autoid id, Billnum c!, Rownum i, Payitemsnum s, Payitems s, Unitsum n, Rem s"));
    header(out, QStringLiteral("B_ZjOthGet"),
           Cols("Othbilltype s, Othbilltypenum i, KhNum c!, GetSum n, Banknum c!"), false);
    lines(out, QStringLiteral("B_ZjOthGetList"),
          Cols("Autoid id, Billnum c!, Rownum i, Getitemsnum s, Getitems s, Unitsum n, Rem s"));
    header(out, QStringLiteral("B_ZjFare"), Cols("TotSum n, Banknum c!"), false);
    lines(out, QStringLiteral("B_ZjFareList"),
          Cols("Autoid id, Billnum c!, Rownum i, Fareitemsnum s, Fareitems s, Unitsum n, Rem s"));
    // A header alone with two account codes, the outgoing Banknum and the incoming inBanknum.
    header(out, QStringLiteral("B_ZjDB"), Cols("DBSum n, Banknum c!, inBanknum c!"), false);
    header(out, QStringLiteral("B_ZjBankEdit"),
           Cols("TzSum n, Banknum c!, Othbilltype s, Othbilltypenum i"), false);
    header(out, QStringLiteral("B_ZjYFKEdit"),
           Cols("TzSum n, GysNum c!, Othbilltype s, Othbilltypenum i"), false);
    header(out, QStringLiteral("B_ZjYSKEdit"),
           Cols("TzSum n, KhNum c!, Othbilltype s, Othbilltypenum i"), false);
    header(out, QStringLiteral("B_ZjHx"),
           Cols("Othbilltype s, Othbilltypenum i, Gysnum c!, Khnum c!, HxSum n"), false);
    // Tabtype sits before Rownum here, but the line index still keys on Billnum,Rownum, and
    // Oldbillnum gets its own index.
    lines(out, QStringLiteral("B_ZjHxList"),
          Cols("Autoid id, Billnum c!, Tabtype i, Rownum i, Oldbillnum c, Oldbilldate d,"
               "Oldbilltype s, Oldbilltypenum c, Mxbilltype s, Mxbilltypenum s, OldTotSum n,"
               "OldYhSum n, YesHx n, NoHx n, ThisHx n, Rem s"),
          {Plain(QStringLiteral("B_ZjHxList"), "Oldbillnum")});
}

} // namespace Schema
