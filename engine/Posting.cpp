/*
 * Writes and removes the goods and accounts ledger rows of approved bills. PostGoodsLine fills a
 * GoodsRow with the partner, source and sub-type fields that the bill type's flags select, then
 * fills its in or out Side from the line; stock-taking, price-adjustment, assembly and transfer
 * lines go to their own helpers. PostBankBill turns a header, chosen by the type's code and the
 * caller's type number, into accounts-ledger rows and reports whether any of them moves an
 * account's money. MakeMoneyBill writes a payment or receipt bill for a trade bill, reads it back
 * and posts it through PostBankBill. The Unpost functions delete a bill's rows by type code and
 * bill number.
 */
#include "Posting.h"

#include "EngineSql.h"
#include "KeptReads.h"
#include "MonthClose.h"
#include "SysPub.h"

namespace Engine::Posting {

using namespace Sql;

namespace {

// The 46 goods-ledger columns; insertGoodsRow binds its values in exactly this order, for both the
// batched and the direct insert, so a column added here needs its value at the same place there.
const QStringList kGoodsColumns =
    QStringLiteral(
        "Billdate, Billnum, Billtype, billtypenum, Othbilltype, Othbilltypenum, Gysnum, Khnum, "
        "cknum, goodsnum, bar, Quantity, Price, Unitsum, fzsf, units, basicunits, batchnum, "
        "Makedate, inquan, inprice, insum, incbPrice, incbsum, Outquan, OutPrice, Outsum, "
        "OutcbPrice, Outcbsum, oldbillnum, oldRownum, zjbillnum, ygnum, bmnum, pjnum, czy, entmen, "
        "Rownum, rem, zy, indate, shdate, Colum1, Colum2, Colum3, Colum4")
        .split(QStringLiteral(", "));
// One "?" plus one ",?" for each further column, so the placeholder count always follows
// kGoodsColumns.
const QString kGoodsInsert =
    QStringLiteral("INSERT INTO V_GoodsAllList (") + kGoodsColumns.join(QStringLiteral(", ")) +
    QStringLiteral(") VALUES (?") + QStringLiteral(",?").repeated(kGoodsColumns.size() - 1) +
    QLatin1Char(')');

// One side of a goods-ledger row: quantity, price, amount, cost price and
// cost amount.
struct Side
{
    // All five default to zero, so a row posting only its in side writes zeros on the out side.
    double q = 0, p = 0, s = 0, cp = 0, cs = 0;
};

// A goods-ledger row as far as it differs from line to line and type to
// type; the rest comes from the line and the header as they are.
struct GoodsRow
{
    // Each field left unset stays a null QVariant; for example, gys stays null on a customer-only
    // type.
    QVariant ck, othType, othNum, gys, kh, oldNum, oldRow, zj, col3, col4;
    Side in, out;
};

// Keeps NULL as NULL and trims any other value's text, so a missing custom field is not stored as
// an empty string.
QVariant textOrNull(const Sql::Row& r, const char* col)
{
    const QVariant v = V(r, col);
    return v.isNull() ? QVariant() : QVariant(v.toString().trimmed());
}

// What every row of the line says whatever its side: the sub-type, the
// partners, the source, the funds bill of money paid at once.
GoodsRow commonRow(const BillType& t, const Sql::Row& h, const Sql::Row& l, int side)
{
    // Side 0 is the type's own direction and side 1 its return side; only ReturnSide types look at
    // it here.
    GoodsRow r;
    r.ck = S(l, "Cknum");
    if (t.subtypeText)
        r.othType = S(h, t.subtypeText);
    if (t.subtypeNum)
        r.othNum = V(h, t.subtypeNum);
    if (t.partner == Partner::Supplier || t.partner == Partner::Either)
        r.gys = S(h, "GysNum");
    if (t.partner == Partner::Customer || t.partner == Partner::Either)
        r.kh = S(h, "KhNum");
    // Source bill and row are copied for Always types, and for ReturnSide types only when the line
    // posts its return side.
    if (t.source == SourceLink::Always || (t.source == SourceLink::ReturnSide && side == 1)) {
        r.oldNum = S(l, "OldbillNum");
        r.oldRow = V(l, "OldbillRow");
    }
    if (t.moneyBill)
        r.zj = S(h, t.moneyBill);
    // Only Trade-family lines carry Custum3/4; the special posters overwrite col3 with their own
    // tag.
    if (t.family == Family::Trade) {
        r.col3 = textOrNull(l, "Custum3");
        r.col4 = textOrNull(l, "Custum4");
    }
    return r;
}

// The line's movement on the side its type posts to. Returns carry
// negative quantities and amounts: a return of a consignment stays on the
// in side, so the cost walk counts every consignment row as incoming.
Side movement(const BillType& t, const Sql::Row& l, int side)
{
    // Either a negative type or side 1 flips the sign of quantity and amounts, never of prices:
    // BasicQuan 5 and Unitsum 50 on side 1 give q -5, s -50, p 10.
    const double sign = t.negative || side == 1 ? -1 : 1;
    const double bq = D(l, "BasicQuan"), bp = D(l, "BasicPrice"), us = D(l, "Unitsum");
    // Cost comes from the line's CbPrice/CbSum only for an Out type with costFromLine; otherwise
    // cost price and amount equal the basic price and the line amount.
    const bool lineCost = t.stock == StockSide::Out && t.costFromLine;
    const double cp = lineCost ? D(l, "CbPrice") : bp, cs = lineCost ? D(l, "CbSum") : us;
    return {sign * bq, bp, sign * us, cp, sign * cs};
}

// With no batch the row is inserted at once; with a batch the insert waits until the caller
// flushes it.
void insertGoodsRow(const QSqlDatabase& db, InsertBatch* batch, const BillType& t,
                    const Sql::Row& h, const Sql::Row& l, const GoodsRow& r)
{
    // The Price column receives the line's UnitPrice, and Quantity its entered quantity rather
    // than the basic one.
    const Binds values{DateOf(V(h, "Billdate")),
                       S(h, "Billnum"),
                       QString::fromUtf8(t.ledgerName),
                       QLatin1String(t.code),
                       r.othType,
                       r.othNum,
                       r.gys,
                       r.kh,
                       r.ck,
                       S(l, "Goodsnum"),
                       S(l, "Bar"),
                       D(l, "Quantity"),
                       D(l, "UnitPrice"),
                       D(l, "Unitsum"),
                       D(l, "Fzsf"),
                       S(l, "Units"),
                       S(l, "BasicUnits"),
                       V(l, "Batchnum").toString(),
                       DateOf(V(l, "Makedate")),
                       r.in.q,
                       r.in.p,
                       r.in.s,
                       r.in.cp,
                       r.in.cs,
                       r.out.q,
                       r.out.p,
                       r.out.s,
                       r.out.cp,
                       r.out.cs,
                       r.oldNum,
                       r.oldRow,
                       r.zj,
                       S(h, "Ygnum"),
                       S(h, "Bmnum"),
                       S(h, "Pjnum"),
                       S(h, "Czy"),
                       S(h, "Entmen"),
                       V(l, "Rownum"),
                       V(l, "Rem").toString(),
                       V(h, "Zy").toString(),
                       V(h, "Indate"),
                       V(h, "ShDate"),
                       V(l, "Custum1").toString(),
                       V(l, "Custum2").toString(),
                       r.col3,
                       r.col4};
    if (batch)
        batch->Add(kGoodsColumns, values);
    else
        MustExec(db, kGoodsInsert, values);
}

// A stock-taking line posts its difference: a surplus in, a loss out.
void postCountedLine(const QSqlDatabase& db, InsertBatch* batch, const BillType& t,
                     const Sql::Row& h, const Sql::Row& l, int side, GoodsRow r)
{
    // The counted difference. Its sign is kept on side 1 and negated on side 0: MoreBasicQuan -3
    // on side 0 writes Outquan 3.
    const double mq = D(l, "MoreBasicQuan"), mp = D(l, "PdBasicPrice"), ms = D(l, "MoreUnitsum");
    // The header's sub-type is replaced by a fixed label chosen by side.
    r.othType = side == 1 ? QStringLiteral("盘盈入库") : QStringLiteral("盘亏出库");
    if (side == 1)
        r.in = {mq, mp, ms, mp, ms};
    else
        r.out = {-mq, mp, -ms, mp, -ms};
    // Colum3 holds the counting type as text.
    r.col3 = QString::number(I(l, "Pdtype"));
    insertGoodsRow(db, batch, t, h, l, r);
}

// A price adjustment changes the stock's amount in the header's warehouse.
void postPriceAdjustLine(const QSqlDatabase& db, InsertBatch* batch, const BillType& t,
                         const Sql::Row& h, const Sql::Row& l, GoodsRow r)
{
    // The header's warehouse replaces the line's, and only the cost amount moves: quantity and
    // prices stay zero.
    r.ck = S(h, "Cknum");
    r.in = {0, 0, 0, 0, D(l, "MoreSum")};
    insertGoodsRow(db, batch, t, h, l, r);
}

// An assembly takes its parts (grid 2) out and puts the main goods (grid 1)
// in; a disassembly (side 1) the other way round.
void postAssemblyLine(const QSqlDatabase& db, InsertBatch* batch, const BillType& t,
                      const Sql::Row& h, const Sql::Row& l, int side, GoodsRow r)
{
    // For side 0, a main-grid row goes in and a parts row goes out; for side 1, each goes the
    // other way.
    const bool main = I(l, "Tabtype") == 1;
    const bool inSide = side == 0 ? main : !main;
    r.othType = S(h, "Othbilltype") +
                (side == 0 ? (main ? QStringLiteral("-组装入库") : QStringLiteral("-明细出库"))
                           : (main ? QStringLiteral("-拆卸出库") : QStringLiteral("-明细入库")));
    (inSide ? r.in : r.out) = movement(t, l, 0);
    // Colum3 keeps the grid number so the two grids' rows can be told apart.
    r.col3 = QString::number(I(l, "Tabtype"));
    insertGoodsRow(db, batch, t, h, l, r);
}

// A transfer line posts two rows: out of the header's warehouse at the
// line's price, into the receiving one at its in price.
void postTransferLine(const QSqlDatabase& db, InsertBatch* batch, const BillType& t,
                      const Sql::Row& h, const Sql::Row& l, GoodsRow r)
{
    const QString text = S(h, "Othbilltype");
    const double ip = D(l, "InBasicPrice"), is = D(l, "InUnitsum");
    // The out row starts as a copy of the common fields, so both rows share partners, source and
    // funds bill.
    GoodsRow out = r;
    out.ck = S(h, "Cknum");
    // A transfer type's stock is Special, so movement's line-cost branch never applies here; the
    // out row is costed at BasicPrice and Unitsum.
    out.out = movement(t, l, 0);
    out.othType = text + QStringLiteral("-出库");
    // Colum3 tags the out row; the in row below gets "in".
    out.col3 = QStringLiteral("out");
    insertGoodsRow(db, batch, t, h, l, out);
    // r itself becomes the in row, so it must be changed only after the out row is written.
    r.ck = S(h, "Incknum");
    // The in quantity is BasicQuan as it stands, not flipped by t.negative as the out row's is.
    r.in = {D(l, "BasicQuan"), ip, is, ip, is};
    r.othType = text + QStringLiteral("-入库");
    r.col3 = QStringLiteral("in");
    insertGoodsRow(db, batch, t, h, l, r);
}

} // namespace

// Fills the common fields, then the side given by the type's stock direction, then writes one row.
// Special types return from inside the switch and never reach the final insert.
void PostGoodsLine(const QSqlDatabase& db, const BillType& t, const Sql::Row& h, const Sql::Row& l,
                   int side, InsertBatch* batch)
{
    GoodsRow r = commonRow(t, h, l, side);
    switch (t.stock) {
    // Types that do not touch stock write nothing.
    case StockSide::None:
        return;
    case StockSide::In:
        r.in = movement(t, l, side);
        break;
    case StockSide::Out:
        r.out = movement(t, l, side);
        break;
    // Special types go by their walk class; any other walk class writes nothing.
    case StockSide::Special:
        switch (t.walk) {
        case WalkClass::StockTaking:
            // r is passed by value, so each helper changes only its own copy.
            return postCountedLine(db, batch, t, h, l, side, r);
        case WalkClass::PriceAdjust:
            return postPriceAdjustLine(db, batch, t, h, l, r);
        case WalkClass::Assembly:
            return postAssemblyLine(db, batch, t, h, l, side, r);
        case WalkClass::Transfer:
            return postTransferLine(db, batch, t, h, l, r);
        default:
            return;
        }
    }
    insertGoodsRow(db, batch, t, h, l, r);
}

// Removes every goods-ledger row of the bill, both rows of each transfer line included.
void UnpostGoodsBill(const QSqlDatabase& db, const QString& code, const QString& billnum)
{
    MustExec(db, QStringLiteral("DELETE FROM V_GoodsAllList WHERE billtypenum = ? AND Billnum = ?"),
             {code, billnum});
}

// Removes every accounts-ledger row of the bill, both transfer rows of a ZJDB bill included.
void UnpostBankBill(const QSqlDatabase& db, const QString& code, const QString& billnum)
{
    MustExec(db, QStringLiteral("DELETE FROM V_BankAllList WHERE billtypenum = ? AND Billnum = ?"),
             {code, billnum});
}

// Picks the rows by the type's code. An unknown code writes nothing and returns false. Only FARE
// reads `lines`, one row per line.
bool PostBankBill(const QSqlDatabase& db, const BillType& t, const Sql::Row& h,
                  const std::vector<Sql::Row>& lines, int type)
{
    // Codes are compared against fixed literals below.
    const QString code = QLatin1String(t.code);
    // One accounts-ledger row. Rows are written with named fields, so
    // that two amounts cannot change places unnoticed.
    struct Row
    {
        QVariant othType, othNum, gys, kh, bank, oldbill, zy;
        // 1 marks a trade bill's debt row: it names an account but is never counted as a money
        // move.
        int isGoods = 0;
        double yh = 0, pay = 0, get = 0;
        // isYu 0 settles bills, 1 is an advance or its refund, and 2 is a write-off. noAccount 1
        // keeps a row out of the partner's due sum, which counts only IsYu 0 rows with IsNoAccount
        // 0.
        int isYu = 0, noAccount = 0;
    };
    std::vector<Row> rows;
    const QVariant zy = V(h, "Zy").toString();
    // The sub-type's text and number, as the header names them.
    const QVariant subText = t.subtypeText ? QVariant(S(h, t.subtypeText)) : QVariant();
    const QVariant subNum = t.subtypeNum ? V(h, t.subtypeNum) : QVariant();
    // Type 0 of the payment and receipt settles bills, 1 is an advance, 2
    // the refund of an advance.
    if (code == QLatin1String("CGFK")) {
        // A refund (type 2) moves the amount to GetSum: PaySum 100 with type 2 gives pay 0, get
        // 100, isYu 1.
        const double a = D(h, "PaySum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .gys = S(h, "GysNum"),
                        .bank = S(h, "Banknum"),
                        .oldbill = S(h, "Oldbillnum"),
                        .zy = zy,
                        .yh = D(h, "YhSum"),
                        .pay = type == 2 ? 0 : a,
                        .get = type == 2 ? a : 0,
                        .isYu = type == 0 ? 0 : 1});
    } else if (code == QLatin1String("XSSK")) {
        // Mirrors CGFK with the columns swapped: a customer's refund is paid out.
        const double a = D(h, "GetSum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .kh = S(h, "KhNum"),
                        .bank = S(h, "Banknum"),
                        .oldbill = S(h, "Oldbillnum"),
                        .zy = zy,
                        .yh = D(h, "YhSum"),
                        .pay = type == 2 ? a : 0,
                        .get = type == 2 ? 0 : a,
                        .isYu = type == 0 ? 0 : 1});
    } else if (code == QLatin1String("CGRK")) {
        // A purchase receipt puts TotSum in GetSum, the column that raises a supplier's due.
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .gys = S(h, "GysNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .isGoods = 1,
                        .yh = D(h, "YhSum"),
                        .get = D(h, "TotSum")});
    } else if (code == QLatin1String("CGTH")) {
        // The return's sub-type is fixed (number 6), and its TotSum goes to PaySum, lowering the
        // supplier's due; no discount is carried.
        rows.push_back({.othType = QStringLiteral("采购退货"),
                        .othNum = 6,
                        .gys = S(h, "GysNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .isGoods = 1,
                        .pay = D(h, "TotSum")});
    } else if (code == QLatin1String("XSCK")) {
        // A sale puts TotSum in PaySum, the column that raises a customer's due.
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .kh = S(h, "KhNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .isGoods = 1,
                        .yh = D(h, "YhSum"),
                        .pay = D(h, "TotSum")});
    } else if (code == QLatin1String("XSTH")) {
        // A sales return lowers the customer's due through GetSum, with a fixed sub-type and no
        // discount.
        rows.push_back({.othType = QStringLiteral("销售退货"),
                        .othNum = 6,
                        .kh = S(h, "KhNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .isGoods = 1,
                        .get = D(h, "TotSum")});
    } else if (code == QLatin1String("QTFK")) {
        // Type 0 is paid out and marked noAccount, so it moves the account but not the supplier's
        // due; other types are received.
        const double a = D(h, "PaySum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .gys = S(h, "GysNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .pay = type == 0 ? a : 0,
                        .get = type == 0 ? 0 : a,
                        .noAccount = type == 0 ? 1 : 0});
    } else if (code == QLatin1String("QTSK")) {
        // The receiving counterpart of QTFK: type 0 is received without touching the customer's
        // due.
        const double a = D(h, "GetSum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .kh = S(h, "KhNum"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .pay = type == 0 ? 0 : a,
                        .get = type == 0 ? a : 0,
                        .noAccount = type == 0 ? 1 : 0});
    } else if (code == QLatin1String("FARE")) {
        // Expense lines name no partner; each line's amount is paid from the header's account,
        // with the line's remark as summary.
        for (const Sql::Row& l : lines)
            rows.push_back({.othType = S(l, "Fareitems"),
                            .bank = S(h, "Banknum"),
                            .zy = V(l, "Rem").toString(),
                            .pay = D(l, "Unitsum")});
    } else if (code == QLatin1String("ZJDB")) {
        // A transfer writes two rows of the same DBSum: paid out of Banknum, received into
        // inBanknum.
        rows.push_back({.othType = QStringLiteral("资金调出"),
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .pay = D(h, "DBSum")});
        rows.push_back({.othType = QStringLiteral("资金调入"),
                        .bank = S(h, "inBanknum"),
                        .zy = zy,
                        .get = D(h, "DBSum")});
    } else if (code == QLatin1String("ZJTZ")) {
        // Type 0 raises the account's balance, 1 lowers it.
        const double a = D(h, "TzSum");
        // Account adjustment without a partner: type 0 raises the balance through GetSum, type 1
        // lowers it through PaySum.
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .bank = S(h, "Banknum"),
                        .zy = zy,
                        .pay = type == 0 ? 0 : a,
                        .get = type == 0 ? a : 0});
    } else if (code == QLatin1String("YFTZ")) {
        // No account is named, so only the supplier's due changes: type 0 goes to GetSum and
        // raises it.
        const double a = D(h, "TzSum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .gys = S(h, "GysNum"),
                        .zy = zy,
                        .pay = type == 0 ? 0 : a,
                        .get = type == 0 ? a : 0});
    } else if (code == QLatin1String("YSTZ")) {
        // Type 0 goes to PaySum, which raises a customer's due.
        const double a = D(h, "TzSum");
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .kh = S(h, "KhNum"),
                        .zy = zy,
                        .pay = type == 0 ? a : 0,
                        .get = type == 0 ? 0 : a});
    } else if (code == QLatin1String("ZJHX")) {
        // A write-off carries HxSum in both columns with isYu 2, lowering due and advance alike.
        const double a = D(h, "HxSum");
        // Empty partner codes are stored as NULL, so the row does not count toward a partner with
        // an empty code.
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        rows.push_back({.othType = subText,
                        .othNum = subNum,
                        .gys = orNull(S(h, "Gysnum")),
                        .kh = orNull(S(h, "Khnum")),
                        .zy = zy,
                        .pay = a,
                        .get = a,
                        .isYu = 2});
    }
    // False when no rows were made, or when every row is a goods row or names no account.
    bool money = false;
    for (const Row& r : rows) {
        // Same test as BankMoneyRows: not a goods row and a non-empty account code.
        money |= r.isGoods == 0 && !r.bank.toString().isEmpty();
        // 24 columns and 24 placeholders; the values below follow the column order.
        MustExec(db,
                 QStringLiteral("INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, "
                                "billtypenum, Othbilltype, Othbilltypenum, Gysnum, Khnum, "
                                "banknum, Isgoods, oldbillnum, ygnum, bmnum, pjnum, czy, entmen, "
                                "zy, indate, shdate, YhSum, PaySum, GetSum, IsYu, IsNoAccount) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {DateOf(V(h, "Billdate")),
                  S(h, "Billnum"),
                  QString::fromUtf8(t.ledgerName),
                  code,
                  r.othType,
                  r.othNum,
                  r.gys,
                  r.kh,
                  r.bank,
                  r.isGoods,
                  r.oldbill,
                  S(h, "Ygnum"),
                  S(h, "Bmnum"),
                  S(h, "Pjnum"),
                  S(h, "Czy"),
                  S(h, "Entmen"),
                  r.zy,
                  V(h, "Indate"),
                  V(h, "ShDate"),
                  r.yh,
                  r.pay,
                  r.get,
                  r.isYu,
                  r.noAccount});
    }
    // Tells the caller whether any account's balance needs recomputing.
    return money;
}

QString MakeMoneyBill(const QSqlDatabase& db, const BillType& src, const Sql::Row& h, int type,
                      const QString& user, const QString& now)
{
    const QString code = QLatin1String(src.code);
    // A supplier-side source makes a payment; a source with any other partner makes a receipt.
    const bool pay = src.partner == Partner::Supplier;
    const bool back = src.negative;
    const BillType& gen = MoneyBillType(src);
    // The generated bill is dated today, whatever the source bill's date: it
    // must not land in a month being closed or already closed.
    const QString today = now.left(10);
    // The period is checked for the new bill's date before a number is drawn or any row written.
    CheckPostingPeriod(db, QDate::fromString(today, Qt::ISODate), PostingKind::Approve);
    const QString number = NewBillnumOn(db, QLatin1String(gen.code), QLatin1String(gen.header));
    // A negative source flips the amount: a sales return with GetSum 80 gives -80.
    const double amount = (back ? -1 : 1) * D(h, pay ? "PaySum" : "GetSum");
    static const char* const payTypes[] = {"应付款", "预付款", "预付退款"};
    static const char* const getTypes[] = {"应收款", "预收款", "预收退款"};
    // The index is clamped for the text only; the raw type is still written to the type number
    // column and passed to PostBankBill.
    const int typeIndex = qBound(0, type, 2);
    const QString typeText = QString::fromUtf8(pay ? payTypes[typeIndex] : getTypes[typeIndex]);
    const QString remark = QString::fromUtf8(src.name) +
                           (pay ? QStringLiteral("直接付款生成，原单编码：")
                                : QStringLiteral("直接收款生成，原单编码：")) +
                           S(h, "Billnum");
    // IsSh and IsOldBill are written as 1, and the user fills both Czy and Entmen. The 15 binds
    // match the 15 placeholders in order.
    MustExec(db,
             QStringLiteral("INSERT INTO %1 (Billdate, Billnum, %2, %3, %4, %5, Banknum, Ygnum, "
                            "Bmnum, Czy, IsSh, Entmen, ShDate, Oldbillnum, IsOldBill, Zy, Indate) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,1,?,?,?,1,?,?)")
                 .arg(QLatin1String(gen.header),
                      pay ? QStringLiteral("GysNum") : QStringLiteral("KhNum"),
                      pay ? QStringLiteral("PayType") : QStringLiteral("GetType"),
                      pay ? QStringLiteral("PayTypenum") : QStringLiteral("GetTypenum"),
                      pay ? QStringLiteral("PaySum") : QStringLiteral("GetSum")),
             {today, number, S(h, pay ? "GysNum" : "KhNum"), typeText, type, amount,
              S(h, "Banknum"), S(h, "Ygnum"), S(h, "Bmnum"), user, user, now, S(h, "Billnum"),
              remark, V(h, "Indate")});
    // Only a settlement (type 0) gets a line tying the new bill to its source bill.
    if (type == 0) {
        // The paid-before column is fixed at 0, and Isoldbilltrue and Rownum at 1; 12 binds fill
        // the remaining placeholders.
        const QString lineSql =
            QStringLiteral(
                "INSERT INTO %1 (Billnum, Oldbillnum, Oldbilltype, Oldbilltypenum, "
                "Oldbilldate, OldTotSum, %2, %3, OldYhSum, %4, Rem, Isoldbilltrue, "
                "Rownum, Mxbilltype, Mxbilltypenum) VALUES (?,?,?,?,?,?,0,?,?,?,?,1,1,?,?)")
                .arg(QLatin1String(gen.lines),
                     pay ? QStringLiteral("YesPay") : QStringLiteral("YesGet"),
                     pay ? QStringLiteral("NoPay") : QStringLiteral("NoGet"),
                     pay ? QStringLiteral("ThisPay") : QStringLiteral("ThisGet"));
        const double total = D(h, "TotSum");
        // TotSum 500, YhSum 20 and GetSum 300 give OldTotSum 500, NoGet 480, OldYhSum 20 and
        // ThisGet 300.
        if (!back) {
            const QString sub = S(h, pay ? "InBilltype" : "OutBilltype");
            MustExec(db, lineSql,
                     {number, S(h, "Billnum"), QString::fromUtf8(src.name), code,
                      DateOf(V(h, "Billdate")), total, total - D(h, "YhSum"), D(h, "YhSum"), amount,
                      QString::fromUtf8(src.name) + QLatin1Char('-') + sub +
                          (pay ? QStringLiteral("直接付款生成") : QStringLiteral("直接收款生成")),
                      sub, V(h, pay ? "InBilltypenum" : "OutBilltypenum").toString()});
        } else {
            // For a return, both the total and the unpaid amount are negated, the discount is 0
            // and no sub-type is given.
            MustExec(db, lineSql,
                     {number, S(h, "Billnum"), QString::fromUtf8(src.name), code,
                      DateOf(V(h, "Billdate")), -total, -total, 0.0, amount,
                      QString::fromUtf8(src.name) +
                          (pay ? QStringLiteral("直接付款生成") : QStringLiteral("直接收款生成")),
                      QString(), QString()});
        }
    }
    // The header is read back by its new number, so PostBankBill sees the columns as stored.
    const Sql::Row genHdr =
        One(db, QStringLiteral("SELECT * FROM %1 WHERE Billnum = ?").arg(QLatin1String(gen.header)),
            {number});
    // No lines are passed, so only header-based codes produce rows; whether money moved is not
    // returned.
    PostBankBill(db, gen, genHdr, {}, type);
    return number;
}

} // namespace Engine::Posting
