/*
 * Builds one partner's reconciliation statement. In plain mode it only passes on the ledger that
 * C_BalIOMx fills. In detail mode it reads that ledger into a scratch set and fetches, with one
 * union query, the lines of the partner's expandable bills keyed by trimmed bill number. Each
 * middle ledger row is then rewritten as one row per line, plus discount and difference rows. A
 * running balance is carried across the rows and reset to the ledger's BalSum after every ledger
 * row, so each bill ends on the ledger's figure. The rows are built in a separate set and copied
 * into `out` only at the end.
 */
#include "Reconcile.h"
#include "FundsCommon.h"

#include "BalIOMx.h"
#include "DataSet.h"
#include "Dm.h"
#include "ReadSnapshot.h"
#include "SysPub.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>

namespace Reports {

namespace {

// One bill line in the union's column order. Quantity and price stay QVariant so a NULL read for
// an item line is passed on as read rather than turned into a number.
struct Line
{
    QString goodsnum, goodsname, spec, batchnum, units, rem, item, itemnum;
    QVariant quantity, price;
    double sum = 0;
};

// The bills a kind expands: the code, its header and line tables, and
// whether its lines lower the balance.
struct Expanded
{
    // Compared with the ledger row's trimmed billtypenum to decide whether that row is expanded.
    const char* code;
    const char* header;
    const char* lines;
    // When set, each line's sum goes to DecSum instead of AddSum.
    bool lowers = false;
    bool items = false; // other receipt or payment: item lines, no goods
};

// The loops in linesOf and BuildReconciliation run over exactly three entries, so each table must
// keep three.
const Expanded kCustomerBills[] = {
    {.code = "XSCK", .header = "B_GoodsOut", .lines = "B_GoodsOutList"},
    {.code = "XSTH", .header = "B_GoodsOutBack", .lines = "B_GoodsOutBackList", .lowers = true},
    {.code = "QTSK", .header = "B_ZjOthGet", .lines = "B_ZjOthGetList", .items = true},
};
const Expanded kSupplierBills[] = {
    {.code = "CGRK", .header = "B_GoodsIn", .lines = "B_GoodsInList"},
    {.code = "CGTH", .header = "B_GoodsInBack", .lines = "B_GoodsInBackList", .lowers = true},
    {.code = "QTFK", .header = "B_ZjOthPay", .lines = "B_ZjOthPayList", .items = true},
};

// The lines of every bill of the partner in the range that the statement
// expands, in one query, by bill and row.
QHash<QString, std::vector<Line>> linesOf(const QSqlDatabase& db, const QDate& sdate,
                                          const QDate& edate, const QString& code, bool customer)
{
    const Expanded* bills = customer ? kCustomerBills : kSupplierBills;
    const QString partner = customer ? QStringLiteral("KhNum") : QStringLiteral("GysNum");
    const QString item = customer ? QStringLiteral("Getitems") : QStringLiteral("Payitems");
    QStringList parts;
    Binds binds;
    // Every kind adds one SELECT with the same thirteen columns. The item branch fills the goods
    // columns with typed NULLs and the goods branch fills the item columns, so UNION ALL lines the
    // parts up by position; `%1num` appends "num" to the item column's name.
    for (int i = 0; i < 3; ++i) {
        const Expanded& b = bills[i];
        if (b.items)
            parts << QStringLiteral(
                         "SELECT l.Billnum, l.Rownum, CAST(NULL AS TEXT) AS goodsnum,"
                         " CAST(NULL AS TEXT) AS goodsname, CAST(NULL AS TEXT) AS spec,"
                         " CAST(NULL AS TEXT) AS batchnum, CAST(NULL AS TEXT) AS units,"
                         " CAST(NULL AS NUMERIC) AS quantity, CAST(NULL AS NUMERIC) AS price,"
                         " l.Unitsum, l.Rem, CAST(l.%1 AS TEXT) AS item,"
                         " CAST(l.%1num AS TEXT) AS itemnum"
                         " FROM %2 l JOIN %3 h ON h.Billnum = l.Billnum"
                         " WHERE h.%4 = ? AND h.Billdate >= ? AND h.Billdate <= ?")
                         .arg(item, QLatin1String(b.lines), QLatin1String(b.header), partner);
        else
            parts << QStringLiteral("SELECT l.Billnum, l.Rownum, CAST(l.Goodsnum AS TEXT),"
                                    " CAST(g.Goodsname AS TEXT), CAST(g.spec AS TEXT),"
                                    " CAST(l.Batchnum AS TEXT), CAST(l.Units AS TEXT),"
                                    " CAST(l.Quantity AS NUMERIC), CAST(l.UnitPrice AS NUMERIC),"
                                    " l.Unitsum, l.Rem, CAST(NULL AS TEXT), CAST(NULL AS TEXT)"
                                    " FROM %1 l JOIN %2 h ON h.Billnum = l.Billnum"
                                    " LEFT JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum"
                                    " WHERE h.%3 = ? AND h.Billdate >= ? AND h.Billdate <= ?")
                         .arg(QLatin1String(b.lines), QLatin1String(b.header), partner);
        // Three binds per part, in the order of that part's placeholders: partner code, start
        // date, end date.
        binds << code << sdate << edate;
    }
    QHash<QString, std::vector<Line>> out;
    // ORDER BY 1, 2 sorts by bill number and then row number, so each bill's vector comes out in
    // row order.
    QSqlQuery q = RunQuery(
        db, parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2"), binds);
    while (q.next()) {
        Line l;
        l.goodsnum = q.value(2).toString();
        l.goodsname = q.value(3).toString();
        l.spec = q.value(4).toString();
        l.batchnum = q.value(5).toString();
        l.units = q.value(6).toString();
        l.quantity = q.value(7);
        l.price = q.value(8);
        l.sum = num(q.value(9));
        l.rem = q.value(10).toString();
        l.item = q.value(11).toString();
        l.itemnum = q.value(12).toString();
        // The key is trimmed to match the trimmed billnum that BuildReconciliation looks up.
        out[q.value(0).toString().trimmed()].push_back(l);
    }
    return out;
}

} // namespace

void BuildReconciliation(const QSqlDatabase& db, const QDate& sdate, const QDate& edate,
                         const QString& code, bool customer, bool details, DataSet& out)
{
    // Closing first means that any read that throws leaves `out` closed, since it is reopened only
    // after all reads succeed.
    out.Close();
    // Held for the whole call, so the ledger, the lines and the partner's name are all read from
    // one state of the books.
    ReadSnapshot snapshot(db);
    const QString kind = customer ? QStringLiteral("S") : QStringLiteral("F");
    if (!details) {
        C_BalIOMx(db, sdate, edate, code, kind, out);
        return;
    }
    // The ledger goes into a scratch set because its rows are rewritten, not passed on.
    DataSet ledger;
    C_BalIOMx(db, sdate, edate, code, kind, ledger);
    const QHash<QString, std::vector<Line>> lines = linesOf(db, sdate, edate, code, customer);
    const QString name =
        ScalarOn(db,
                 customer ? QStringLiteral("SELECT khname FROM Z_Kh WHERE khnum = ?")
                          : QStringLiteral("SELECT gysname FROM Z_Gys WHERE gysnum = ?"),
                 {code})
            .toString()
            .trimmed();

    const QStringList fields = {
        QStringLiteral("Billdate"),    QStringLiteral("billnum"),     QStringLiteral("Billtype"),
        QStringLiteral("billtypenum"), QStringLiteral("Othbilltype"), QStringLiteral("goodsnum"),
        QStringLiteral("goodsname"),   QStringLiteral("spec"),        QStringLiteral("batchnum"),
        QStringLiteral("units"),       QStringLiteral("quantity"),    QStringLiteral("Price"),
        QStringLiteral("AddSum"),      QStringLiteral("DecSum"),      QStringLiteral("BalSum"),
        QStringLiteral("zy"),          QStringLiteral("pjnum"),       QStringLiteral("ygname"),
        QStringLiteral("bmname"),      QStringLiteral("czy"),         QStringLiteral("entmen")};
    DataSet built;
    built.OpenMemory(fields);
    auto row = [&]() {
        const int r = built.AppendRow();
        return r;
    };
    auto set = [&](int r, const char* f, const QVariant& v) {
        built.SetValue(r, QLatin1String(f), v);
    };
    // The title row comes before the opening row; only its Billtype column is filled.
    const int title = row();
    set(title, "Billtype",
        (customer ? QStringLiteral("客户：") : QStringLiteral("供应商：")) + name);

    const Expanded* bills = customer ? kCustomerBills : kSupplierBills;
    const int n = ledger.RecordCount();
    double bal = 0;
    for (int i = 0; i < n; ++i) {
        auto v = [&](const char* f) { return ledger.Value(i, QLatin1String(f)); };
        const QString type = v("billtypenum").toString().trimmed();
        const QString billnum = v("billnum").toString().trimmed();
        // Stays null for bill types outside the table, and those rows are copied whole.
        const Expanded* how = nullptr;
        for (int k = 0; k < 3; ++k)
            if (type == QLatin1String(bills[k].code))
                how = &bills[k];
        const auto found = how ? lines.find(billnum) : lines.end();
        // Copies the ledger row's identifying columns onto each generated row; the sums and zy are
        // set per row.
        auto header = [&](int r) {
            set(r, "Billdate", v("Billdate"));
            set(r, "billnum", billnum);
            set(r, "Billtype", v("Billtype"));
            set(r, "billtypenum", type);
            set(r, "Othbilltype", v("Othbilltype"));
            for (const char* f : {"pjnum", "ygname", "bmname", "czy", "entmen"})
                set(r, f, v(f));
        };
        // The first and last ledger rows are always copied whole, even when they are expandable
        // bills. A bill with no lines found is copied whole too.
        if (i == 0 || i == n - 1 || found == lines.end() || found->empty()) {
            // The opening and closing rows, and every row kept whole.
            const int r = row();
            for (const char* f :
                 {"Billdate", "billnum", "Billtype", "billtypenum", "Othbilltype", "zy", "pjnum",
                  "ygname", "bmname", "czy", "entmen", "AddSum", "DecSum", "BalSum"})
                set(r, f, v(f));
            // Resetting to the ledger's balance makes the next expanded bill start from the
            // ledger's figure.
            bal = num(v("BalSum"));
            continue;
        }
        const double before = bal;
        double linesNet = 0;
        for (const Line& l : *found) {
            const int r = row();
            header(r);
            // For example, a return line of 30 gives add 0 and dec 30, taking a balance of 100 to
            // 70.
            const double add = how->lowers ? 0.0 : l.sum, dec = how->lowers ? l.sum : 0.0;
            linesNet += add - dec;
            bal = RoundDian(bal + add - dec, 6);
            if (how->items) {
                set(r, "Othbilltype", l.item);
            } else {
                set(r, "goodsnum", l.goodsnum);
                set(r, "goodsname", l.goodsname);
                set(r, "spec", l.spec);
                set(r, "batchnum", l.batchnum);
                set(r, "units", l.units);
                set(r, "quantity", l.quantity);
                set(r, "Price", l.price);
            }
            set(r, "AddSum", add);
            set(r, "DecSum", dec);
            set(r, "BalSum", bal);
            set(r, "zy", l.rem);
        }
        // The bill's discount, then what its lines leave of its ledger
        // amount, so the balance after the bill is the ledger's.
        const double yh = num(v("YhSum"));
        // A discount lowers the balance whatever the bill's `lowers` flag says.
        if (std::abs(yh) > 1e-9) {
            const int r = row();
            header(r);
            set(r, "goodsname", QStringLiteral("优惠金额"));
            set(r, "AddSum", 0.0);
            set(r, "DecSum", yh);
            bal = RoundDian(bal - yh, 6);
            set(r, "BalSum", bal);
        }
        const double target = num(v("BalSum"));
        // Worked example: the balance before is 100, the lines add 160, the discount is 5 and the
        // ledger's BalSum is 250. That gives diff = 250 - 100 - 155 = -5, so a row with DecSum 5
        // brings the balance from 255 to 250.
        const double diff = RoundDian(target - before - (linesNet - yh), 6);
        if (std::abs(diff) > 1e-9) {
            const int r = row();
            header(r);
            set(r, "goodsname", QStringLiteral("金额差额"));
            set(r, "AddSum", diff > 0 ? diff : 0.0);
            set(r, "DecSum", diff < 0 ? -diff : 0.0);
            set(r, "BalSum", target);
        }
        // Set to the ledger's figure even when no difference row was written, dropping any
        // rounding drift.
        bal = target;
    }
    // Reopened only here, after every read has succeeded.
    out.OpenMemory(fields);
    for (int r = 0; r < built.RecordCount(); ++r) {
        QVariantList values;
        for (const QString& f : fields)
            values << built.Value(r, f);
        out.AppendRow(values);
    }
}

} // namespace Reports
