/*
 * Builds the stock movement ledger of one goods item, for one warehouse or for all, as rows in an
 * in-memory data set. The opening balance is the opening stock plus every movement dated before
 * the start. Each movement in the range then gets its own row with the running quantity, cost sum
 * and average price, and a closing row repeats the final balance. Quantities are also shown in the
 * goods' own units through Engine::FzQuanText, using the unit ladder read by unitLadder.
 */
#include "GoodsIoMx.h"

#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "PubState.h"
#include "SysPub.h"

namespace Reports {

namespace {

double num(const QVariant& v)
{
    // A null value counts as 0.
    return v.isNull() ? 0.0 : v.toDouble();
}

// Returns the goods' units in Unitstypenum order. If there is no step 0, the base unit from
// Z_Goods is put first with factor 1, so the ladder always starts at the base unit.
std::vector<Engine::UnitStep> unitLadder(const QSqlDatabase& db, const QString& goodsnum)
{
    std::vector<Engine::UnitStep> units;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT Units, Fzsf, Unitstypenum FROM Z_GoodsUnits "
                                          "WHERE Goodsnum = ? ORDER BY Unitstypenum"),
                           {goodsnum});
    while (q.next())
        units.push_back({q.value(0).toString(), num(q.value(1)), q.value(2).toInt()});
    if (units.empty() || units.front().typenum != 0) {
        const QVariant base = ScalarOn(
            db, QStringLiteral("SELECT Units FROM Z_Goods WHERE Goodsnum = ?"), {goodsnum});
        units.insert(units.begin(), Engine::UnitStep{base.toString(), 1, 0});
    }
    return units;
}

} // namespace

void C_GoodsIoMx(const QSqlDatabase& db, const QDate& sdate, const QDate& edate,
                 const QString& goodsnum, const QString& cknum, DataSet& out)
{
    // A blank warehouse code adds no condition, and all warehouses are summed.
    const QString ck = cknum.trimmed();
    const QString ckCond = ck.isEmpty() ? QString() : QStringLiteral(" AND cknum = ?");
    // One set of binds for each use of %1: the goods number, and the warehouse when one is given.
    Binds keyBinds{goodsnum};
    if (!ck.isEmpty())
        keyBinds << ck;

    // The opening: opening stock plus the ledger before the start.
    QSqlQuery o = RunQuery(
        db,
        QStringLiteral("SELECT (SELECT SUM(FirQuantity) FROM Oth_FirStock WHERE Goodsnum = ?%1),"
                       " (SELECT SUM(FirSum) FROM Oth_FirStock WHERE Goodsnum = ?%1),"
                       " q.iq, q.oq, q.isum, q.osum FROM (SELECT SUM(inquan) AS iq,"
                       " SUM(Outquan) AS oq, SUM(incbsum) AS isum, SUM(Outcbsum) AS osum"
                       " FROM V_GoodsAllList WHERE goodsnum = ?%1 AND Billdate < ?) q")
            .arg(ckCond),
        keyBinds + keyBinds + keyBinds + Binds{sdate});
    double quan = 0, sum = 0;
    // If no row comes back, the opening stays 0.
    if (o.next()) {
        // Opening quantity = opening stock + inflow - outflow before the start; the sum is worked
        // out the same way from the cost columns.
        quan = num(o.value(0)) + num(o.value(2)) - num(o.value(3));
        sum = num(o.value(1)) + num(o.value(4)) - num(o.value(5));
    }
    const int sumDian = PubState.SumDian;
    // The cost sum is rounded to the system's sum decimals at the opening and after every
    // movement. The quantity is not rounded.
    sum = RoundDian(sum, sumDian);
    const std::vector<Engine::UnitStep> units = unitLadder(db, goodsnum);
    auto fz = [&](double q) { return Engine::FzQuanText(units, q); };
    // A zero quantity gives a price of 0 instead of a division. Example: a sum of 250 over a
    // quantity of 10 gives 25.
    auto price = [](double s, double q) { return q != 0 ? QVariant(s / q) : QVariant(0.0); };

    out.OpenMemory(
        {QStringLiteral("Billdate"), QStringLiteral("Billnum"), QStringLiteral("Billtype"),
         QStringLiteral("billtypenum"), QStringLiteral("Othbilltype"), QStringLiteral("Inquan"),
         QStringLiteral("Infzquan"), QStringLiteral("InPrice"), QStringLiteral("InSum"),
         QStringLiteral("OutQuan"), QStringLiteral("Outfzquan"), QStringLiteral("OutPrice"),
         QStringLiteral("OutSum"), QStringLiteral("OverQuan"), QStringLiteral("Overfzquan"),
         QStringLiteral("overprice"), QStringLiteral("OverSum"), QStringLiteral("zy"),
         QStringLiteral("batchnum")});
    const QVariant none;
    // The opening row carries only the balance columns, dated at the start date.
    out.AppendRow({sdate, QString(), QStringLiteral("期初库存"), QString(), QString(), none, none,
                   none, none, none, none, none, none, quan, fz(quan), price(sum, quan), sum,
                   QString(), QString()});

    // The movements of the range: date, approval time, bill and line, a
    // transfer's out row before its in row.
    QSqlQuery m = RunQuery(
        db,
        QStringLiteral("SELECT Billdate, Billnum, Billtype, billtypenum, Othbilltype, inquan,"
                       " incbPrice, incbsum, Outquan, OutcbPrice, Outcbsum, zy, batchnum"
                       " FROM V_GoodsAllList WHERE goodsnum = ?%1 AND Billdate >= ?"
                       " AND Billdate <= ? ORDER BY %2")
            .arg(ckCond, Dialect::OrderBy(Dialect::Of(db),
                                          QStringLiteral("Billdate, shdate, Billnum, Rownum,"
                                                         " CASE WHEN COALESCE(Outquan, 0) <> 0"
                                                         " THEN 0 ELSE 1 END, Autoid"))),
        keyBinds + Binds{sdate, edate});
    while (m.next()) {
        const double iq = num(m.value(5)), is = num(m.value(7));
        const double oq = num(m.value(8)), os = num(m.value(10));
        // The in side shows only when inquan is not null and the quantity or the sum is non-zero,
        // so a row with a cost sum but no quantity still shows. The out side works the same way.
        const bool in = !m.value(5).isNull() && (iq != 0 || is != 0);
        const bool outSide = !m.value(8).isNull() && (oq != 0 || os != 0);
        quan += iq - oq;
        sum = RoundDian(sum + is - os, sumDian);
        out.AppendRow({StoredDate(m.value(0)), m.value(1).toString().trimmed(), m.value(2),
                       m.value(3).toString().trimmed(), m.value(4), in ? QVariant(iq) : none,
                       in ? QVariant(fz(iq)) : none, in ? QVariant(num(m.value(6))) : none,
                       in ? QVariant(is) : none, outSide ? QVariant(oq) : none,
                       outSide ? QVariant(fz(oq)) : none,
                       outSide ? QVariant(num(m.value(9))) : none, outSide ? QVariant(os) : none,
                       quan, fz(quan), price(sum, quan), sum, m.value(11), m.value(12)});
    }
    // The closing row, dated at the end date, repeats the final balance. With no movements it
    // equals the opening.
    out.AppendRow({edate, QString(), QStringLiteral("期末结存"), QString(), QString(), none, none,
                   none, none, none, none, none, none, quan, fz(quan), price(sum, quan), sum,
                   QString(), QString()});
}

} // namespace Reports
