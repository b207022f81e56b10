// The arithmetic of "辅助数量录入": no widgets, so the tests call it as the
// dialog does.
#include "GoodsOps.h"
#include "QcGoodsForms.h"
#include "SysPub.h"

// Always returns four rows with typenum 0 to 3; a type the query does not return keeps an empty
// unit and rate 0. Type numbers outside 0..3 are skipped, and a repeated type number overwrites
// the earlier one.
QcUnitRows LoadQcUnits(const QSqlDatabase& db, const QString& goods)
{
    QcUnitRows rows;
    for (int i = 0; i < 4; ++i)
        rows[size_t(i)].typenum = i;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT Unitstypenum, Units, Fzsf FROM Z_GoodsUnits "
                                          "WHERE Goodsnum=? ORDER BY Unitstypenum"),
                           {goods.trimmed()});
    while (q.next()) {
        const int n = q.value(0).toInt();
        if (n < 0 || n > 3)
            continue;
        rows[size_t(n)].units = q.value(1).toString().trimmed();
        rows[size_t(n)].fzsf = q.value(2).toDouble();
    }
    return rows;
}

// allQuan follows only when the quantity changed and the rate is not zero, e.g. rate 12 and
// quantity 3 give 36. The amount is always quantity × price, e.g. 3 × 2.5 = 7.5.
void RecalcQcUnit(QcUnitRow& r, bool quantityChanged)
{
    if (quantityChanged && r.fzsf != 0)
        r.allQuan = r.fzsf * r.quan;
    r.sums = r.quan * r.price;
}

void PropagateQcUnitPrice(QcUnitRows& rows, double basePrice, int onlyRow)
{
    // The goods dialog's rule: a unit's price is the base price times its
    // rate, exactly. Only the rows meant take part.
    GoodsUnitSlots unitSlots;
    for (size_t n = 0; n < rows.size(); ++n) {
        const QcUnitRow& r = rows[n];
        // Row 0 never takes part. With onlyRow -1, each auxiliary row with a non-zero quantity
        // does; otherwise only onlyRow does. Rows left out get an empty unit, which also keeps
        // them out of the copy-back loop below.
        const bool meant = n > 0 && (onlyRow < 0 ? r.quan != 0 : int(n) == onlyRow);
        unitSlots[n].units = meant ? r.units : QString();
        unitSlots[n].fzsf = r.fzsf;
    }
    PropagateBasePrice(unitSlots, 0, basePrice);
    for (size_t n = 1; n < rows.size(); ++n) {
        if (unitSlots[n].units.isEmpty() || unitSlots[n].fzsf == 0)
            continue;
        rows[n].price = unitSlots[n].prices[0];
        RecalcQcUnit(rows[n], false);
    }
}

// Sums allQuan and sums over all four rows and rounds both to 4 decimals before dividing. For
// example, 10 and 25 give price 2.5, and a zero quantity gives price 0 instead of a division.
QcUnitTotals QcUnitsTotal(const QcUnitRows& rows)
{
    QcUnitTotals t;
    for (const QcUnitRow& r : rows) {
        t.quantity += r.allQuan;
        t.amount += r.sums;
    }
    t.quantity = RoundDian(t.quantity, 4);
    t.amount = RoundDian(t.amount, 4);
    t.price = t.quantity != 0 ? RoundDian(t.amount / t.quantity, 8) : 0.0;
    return t;
}
