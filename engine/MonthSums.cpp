// The month's business amounts by kind of bill.
#include "MonthSums.h"

#include "Dm.h"
#include "Engine.h"
#include "KeptReads.h"
#include "SqlDialect.h"
#include "SysPub.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <iterator>
#include <utility>

namespace Engine {

namespace {

// One kind of business: where its amount comes from. `from` is what the sum
// reads (the header `h` of a kind summed by its lines `lines`, joined as
// `l`); `date` is the bill date column of it; `where` the kind's own
// condition. The sum lands in column `col` of the 26, `sum2` (when given) in
// the column after it; `kind`, when given, chooses the column row by row
// instead of `col`.
struct Part
{
    // Which of the 26 columns a kind's sum goes to; the SQL ignores it when `kind` is set, as the
    // column then comes from that expression for each row.
    int col;
    const char* sum;
    const char* from;
    const char* date;
    const char* where;
    // The last three members default to null, so an entry names only what it uses: a part without
    // `lines` reads `from` directly, and one without `sum2` gets a typed NULL in its second sum
    // column.
    const char* lines = nullptr;
    const char* sum2 = nullptr;
    const char* kind = nullptr;
};

// Columns: 0 Insum, 1 Instsum, 2 Inbacksum, 3 Outsum, 4 Outwtsum,
// 5 Outbacksum, 6 Othinsum, 7 Othoutsum, 8 pysum, 9 pksum, 10 dbsum,
// 11 tjsum, 12 scllsum, 13 cprksum, 14 getsum, 15 paysum, 16 Othgetsum,
// 17 Othpaysum, 18 faresum, 19 hxsum, 20 yftzadd, 21 yftzdel, 22 ystzadd,
// 23 ystzdel, 24 banktzadd, 25 banktzdel.
const Part kParts[] = {
    {.col = 0,
     .sum = "l.Unitsum",
     .from = "B_GoodsIn h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_GoodsInList"},
    {.col = 1,
     .sum = "l.Unitsum",
     .from = "B_GoodsInST h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.STBilltypenum = 0",
     .lines = "B_GoodsInSTList"},
    {.col = 2,
     .sum = "l.Unitsum",
     .from = "B_GoodsInBack h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_GoodsInBackList"},
    {.col = 3,
     .sum = "l.Unitsum",
     .from = "B_GoodsOut h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_GoodsOutList"},
    {.col = 4,
     .sum = "l.Unitsum",
     .from = "B_GoodsOutWT h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.WTBilltypenum = 0",
     .lines = "B_GoodsOutWTList"},
    {.col = 5,
     .sum = "l.Unitsum",
     .from = "B_GoodsOutBack h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_GoodsOutBackList"},
    {.col = 6,
     .sum = "l.Unitsum",
     .from = "B_CkOthIn h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_CkOthInList"},
    {.col = 7,
     .sum = "l.Unitsum",
     .from = "B_CkOthOut h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_CkOthOutList"},
    // Stock-taking gains and losses from one reading of its rows.
    {.col = 8,
     .sum = "g.incbsum",
     .from = "V_GoodsAllList g",
     .date = "g.Billdate",
     .where = "g.billtypenum = 'CKPD'",
     .sum2 = "g.Outcbsum"},
    {.col = 10,
     .sum = "g.incbsum - g.Outcbsum",
     .from = "V_GoodsAllList g",
     .date = "g.Billdate",
     .where = "g.billtypenum = 'CKDB' AND g.Othbilltypenum = 1"},
    {.col = 11,
     .sum = "g.incbsum",
     .from = "V_GoodsAllList g",
     .date = "g.Billdate",
     .where = "g.billtypenum = 'SPTJ'"},
    // Production issues (12) and product receipts (13) from one reading of
    // their lines.
    {.col = 12,
     .sum = "l.Unitsum",
     .from = "B_CkMakeIO h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND (h.Billtype = 'IN' OR (h.Billtype = 'OUT' AND "
              "h.Othbilltypenum = 0))",
     .lines = "B_CkMakeIOList",
     .kind = "CASE WHEN h.Billtype = 'IN' THEN 13 ELSE 12 END"},
    {.col = 14,
     .sum = "b.GetSum - b.PaySum",
     .from = "V_BankAllList b",
     .date = "b.Billdate",
     .where = "b.billtypenum = 'XSSK'"},
    {.col = 15,
     .sum = "b.PaySum - b.GetSum",
     .from = "V_BankAllList b",
     .date = "b.Billdate",
     .where = "b.billtypenum = 'CGFK'"},
    // Other receipts and payments by their lines: a bill of three lines
    // counts its amount once.
    {.col = 16,
     .sum = "l.Unitsum",
     .from = "B_ZjOthGet h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_ZjOthGetList"},
    {.col = 17,
     .sum = "l.Unitsum",
     .from = "B_ZjOthPay h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_ZjOthPayList"},
    {.col = 18,
     .sum = "l.Unitsum",
     .from = "B_ZjFare h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1",
     .lines = "B_ZjFareList"},
    {.col = 19, .sum = "h.HxSum", .from = "B_ZjHx h", .date = "h.Billdate", .where = "h.IsSh = 1"},
    {.col = 20,
     .sum = "h.TzSum",
     .from = "B_ZjYFKEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 0"},
    {.col = 21,
     .sum = "h.TzSum",
     .from = "B_ZjYFKEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 1"},
    {.col = 22,
     .sum = "h.TzSum",
     .from = "B_ZjYSKEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 0"},
    {.col = 23,
     .sum = "h.TzSum",
     .from = "B_ZjYSKEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 1"},
    {.col = 24,
     .sum = "h.TzSum",
     .from = "B_ZjBankEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 0"},
    {.col = 25,
     .sum = "h.TzSum",
     .from = "B_ZjBankEdit h",
     .date = "h.Billdate",
     .where = "h.IsSh = 1 AND h.Othbilltypenum = 1"},
};

// Whether the lines of a period's bills are summed per bill before they are
// joined to their headers: on PostgreSQL, over more than a month. A bill
// number compares case-blind there, and each comparison folds both sides to
// lower case; a long period joins most lines of the table, each of them
// compared on its own, where the lines summed per bill by the number's bytes
// are compared once per bill (numbers that differ only in case still find
// their header: the join itself stays case-blind). A month's bills are read
// one by one through the headers' date index, as before.
bool linesByBill(const QSqlDatabase& db, const QDate& from, const QDate& to)
{
    // Only the PostgreSQL backend can take the grouped form. The period counts as long once a
    // month added to its start is not after its end: from the 1st to the 30th of a 30-day month
    // stays false, while from the 1st to the 1st of the next month is true.
    return Dialect::Of(db) == Backend::PostgreSQL && from.addMonths(1) <= to;
}

// The lines `lines` of the bills `head` (aliased h) joined to them as `l`,
// `column` being the one line column the statement sums.
QString billLines(const char* lines, const char* head, const char* column, bool byBill)
{
    // The plain form is one join per line, e.g. ("B_GoodsInList", "B_GoodsIn h", ...) gives
    // "B_GoodsInList l JOIN B_GoodsIn h ON h.Billnum = l.Billnum"; the caller adds the header
    // filter and the date range.
    if (!byBill)
        return QStringLiteral("%1 l JOIN %2 ON h.Billnum = l.Billnum")
            .arg(QLatin1String(lines), QLatin1String(head));
    // The subquery keeps the summed column under its own name, so the outer SUM(l.<column>) reads
    // it unchanged, and a sum of per-bill sums equals the sum of the lines. Only that one line
    // column exists in this form, so a statement using it may refer to no other line column.
    return QStringLiteral("(SELECT CAST(Billnum AS TEXT) COLLATE \"C\" AS Billnum, SUM(%3) AS %3 "
                          "FROM %1 GROUP BY 1) l JOIN %2 ON h.Billnum = CAST(l.Billnum AS CITEXT)")
        .arg(QLatin1String(lines), QLatin1String(head), QLatin1String(column));
}

} // namespace

// Built once on first call, the 26 names follow the column numbers of kParts and the index order
// of MonthBusiness::amounts, and the month table's columns are written in this order.
const QStringList& MonthBusinessColumnNames()
{
    static const QStringList names = {
        QStringLiteral("Insum"),     QStringLiteral("Instsum"),   QStringLiteral("Inbacksum"),
        QStringLiteral("Outsum"),    QStringLiteral("Outwtsum"),  QStringLiteral("Outbacksum"),
        QStringLiteral("Othinsum"),  QStringLiteral("Othoutsum"), QStringLiteral("pysum"),
        QStringLiteral("pksum"),     QStringLiteral("dbsum"),     QStringLiteral("tjsum"),
        QStringLiteral("scllsum"),   QStringLiteral("cprksum"),   QStringLiteral("getsum"),
        QStringLiteral("paysum"),    QStringLiteral("Othgetsum"), QStringLiteral("Othpaysum"),
        QStringLiteral("faresum"),   QStringLiteral("hxsum"),     QStringLiteral("yftzadd"),
        QStringLiteral("yftzdel"),   QStringLiteral("ystzadd"),   QStringLiteral("ystzdel"),
        QStringLiteral("banktzadd"), QStringLiteral("banktzdel")};
    return names;
}

// Linear, case-blind match of a name against the column list: amount("outsum") finds index 3 and
// returns amounts[3]. A name not in the list gives 0.0 rather than an error.
double MonthBusiness::amount(const QString& column) const
{
    const QStringList& names = MonthBusinessColumnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return amounts[size_t(i)];
    return 0.0;
}

namespace {

// The costs read beside the business amounts: five parts of no day, 100 and
// the part's number, and up to five sums each.
QStringList costParts(bool byBill)
{
    // A typed NULL, so every SELECT of the UNION ALL has the same column types in each position.
    const QString none = QStringLiteral("CAST(NULL AS NUMERIC)");
    QStringList parts;
    // The three cost parts read from lines are numbered 100, 101 and 102 by this counter; the bank
    // part and the points part are written as 103 and 104 below. readBusiness subtracts 100 to
    // find the row of its `into` table, so this numbering and that table's order must match.
    int k = 100;
    // Each pair is a line table and its aliased header; billLines uses the per-bill grouping on
    // CbSum when byBill is set.
    for (const auto& [lines, head] : {std::pair{"B_GoodsOutList", "B_GoodsOut h"},
                                      std::pair{"B_GoodsOutBackList", "B_GoodsOutBack h"},
                                      std::pair{"B_CkOthOutList", "B_CkOthOut h"}})
        parts << QStringLiteral("SELECT CAST(NULL AS DATE), %1, SUM(l.CbSum), %2, %2, %2, %2 "
                                "FROM %3 WHERE h.IsSh = 1 AND h.Billdate >= ? AND h.Billdate <= ?")
                     .arg(QString::number(k++), none, billLines(lines, head, "CbSum", byBill));
    // One reading of the bank view fills all five sums of part 103, each with its own CASE, so
    // these kinds take one pass over the view.
    parts << QStringLiteral(
        "SELECT CAST(NULL AS DATE), 103, SUM(CASE WHEN billtypenum IN ('YFTZ', 'YSTZ') THEN "
        "PaySum END), SUM(CASE WHEN billtypenum IN ('YFTZ', 'YSTZ') THEN GetSum END), SUM(CASE "
        "WHEN billtypenum = 'ZJTZ' THEN PaySum END), SUM(CASE WHEN billtypenum = 'ZJTZ' THEN "
        "GetSum END), SUM(CASE WHEN billtypenum = 'HYSK' THEN GetSum END) FROM V_BankAllList "
        "WHERE billtypenum IN ('YFTZ', 'YSTZ', 'ZJTZ', 'HYSK') AND Billdate >= ? AND Billdate "
        "<= ?");
    // Part 104 uses only its first sum; the other four are padding NULLs like those of the first
    // three parts.
    parts << QStringLiteral("SELECT CAST(NULL AS DATE), 104, SUM(Outcbsum), %1, %1, %1, %1 FROM "
                            "V_GoodsAllList WHERE billtypenum = 'JFDH' AND Billdate >= ? AND "
                            "Billdate <= ?")
                 .arg(none);
    // Each part has exactly two placeholders, the start and the end of the period, which
    // readBusiness binds in that order part by part.
    return parts;
}

// The business amounts by month, the costs, or both, in one statement: the
// server may read its parts side by side. A row is a day's sums of a kind
// of business (its day, its column, the sum and the sum of the column after
// it), or one of the costs' parts (no day, 100 and the part's number, its
// sums). The days are put together into months here, in their order.
void readBusiness(const QSqlDatabase& db, const QDate& from, const QDate& to,
                  std::vector<MonthBusiness>* months, OperatingCosts* costs)
{
    // An invalid or reversed range returns at once: `months` stays as it was and `costs` is not
    // written, so the callers return their default-constructed results.
    if (!from.isValid() || !to.isValid() || from > to)
        return;
    // Decided once, so every line-based part of the statement, business and costs alike, uses the
    // same join form.
    const bool byBill = linesByBill(db, from, to);
    const QString none = QStringLiteral("CAST(NULL AS NUMERIC)");
    QStringList parts;
    Binds binds;
    // Each business SELECT yields seven columns (day, column, sum, second sum, three NULLs), so
    // its rows line up with the cost parts' seven in the UNION ALL.
    if (months)
        // Each kind grouped by day: the order of the date indexes, which
        // carry what the sums read.
        for (const Part& p : kParts) {
            // For column 0 with plain joins this gives "SELECT h.Billdate AS d, 0 AS k,
            // SUM(l.Unitsum) AS v, CAST(NULL AS NUMERIC) AS w, ... FROM B_GoodsInList l JOIN
            // B_GoodsIn h ON ... WHERE h.IsSh = 1 AND h.Billdate >= ? AND h.Billdate <= ? GROUP BY
            // h.Billdate".
            const QString date = QString::fromLatin1(p.date);
            const QString source = p.lines ? billLines(p.lines, p.from, "Unitsum", byBill)
                                           : QString::fromLatin1(p.from);
            // With `kind` set, the grouping adds ", 2", the second select column, so a day yields
            // a row for each column the CASE chooses (12 and 13) and not one mixed sum.
            parts << QStringLiteral("SELECT %1 AS d, %2 AS k, SUM(%3) AS v, %4 AS w, %5, %5, %5 "
                                    "FROM %6 WHERE %7 AND %1 >= ? AND %1 <= ? GROUP BY %1%8")
                         .arg(date, p.kind ? QString::fromLatin1(p.kind) : QString::number(p.col),
                              QString::fromLatin1(p.sum),
                              p.sum2 ? QStringLiteral("SUM(%1)").arg(QLatin1String(p.sum2)) : none,
                              none, source, QString::fromLatin1(p.where),
                              p.kind ? QStringLiteral(", 2") : QString());
            // Binds are added in the same order as the parts, two per part, matching the
            // placeholders of the joined statement.
            binds << from << to;
        }
    if (costs)
        for (const QString& part : costParts(byBill)) {
            parts << part;
            binds << from << to;
        }
    // Where each cost part's sums go, in the order of OperatingCosts.
    OperatingCosts c;
    // Rows follow the part numbers 100 to 104. Entries left out are null pointers, so parts 100 to
    // 102 and 104 fill only their first field, and only part 103 fills five.
    double* const into[][5] = {
        {&c.salesCost},
        {&c.returnCost},
        {&c.othOutCost},
        {&c.partnerAdjPay, &c.partnerAdjGet, &c.bankAdjPay, &c.bankAdjGet, &c.memberGet},
        {&c.pointsGoodsCost}};
    // A QMap keeps the days in ascending order, so the month loop below meets each month's days
    // together. A missing day is inserted as a value-initialized array, that is all zeros.
    QMap<QDate, std::array<double, kMonthBusinessColumns>> days;
    // All parts go to the server as one statement joined by UNION ALL; the rows of the different
    // parts may come back in any order, and the code sorts them by k and by day.
    QSqlQuery q = RunQuery(db, parts.join(QStringLiteral(" UNION ALL ")), binds);
    while (q.next()) {
        // Column 1 tells the rows apart: below 100 it is a business column index, from 100 upwards
        // a cost part.
        const int k = q.value(1).toInt();
        if (k >= 100) {
            const int part = k - 100;
            if (part < int(std::size(into)))
                for (int i = 0; i < 5; ++i)
                    if (double* v = into[part][i])
                        *v = q.value(2 + i).toDouble();
            continue;
        }
        // A business row's sum is added to its column of that day. Different kinds land in
        // different columns, and production issues and receipts split into 12 and 13.
        auto& day = days[q.value(0).toDate()];
        day[size_t(k)] += q.value(2).toDouble();
        // Only the stock-taking part has a second sum: its gains go to column 8 (pysum) and its
        // losses to column 9 (pksum) of the same day.
        if (!q.value(3).isNull())
            day[size_t(k) + 1] += q.value(3).toDouble();
    }
    q.finish();
    // The costs are handed out only after every row has been read, so the caller's struct is
    // written once.
    if (costs)
        *costs = c;
    if (!months)
        return;
    // One entry per month that has business rows, in date order. Days on the 3rd and 20th of one
    // month and the 5th of a month two later give two entries; the month between them, with no
    // rows, gets no entry.
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        const QDate& day = it.key();
        // Compared with the last entry only, which the ascending day order makes sufficient. A
        // non-empty vector whose last entry has the same month would be added into.
        if (months->empty() || months->back().year != day.year() ||
            months->back().month != day.month())
            months->push_back({.year = day.year(), .month = day.month()});
        for (size_t i = 0; i < it.value().size(); ++i)
            months->back().amounts[i] += it.value()[i];
    }
}

// Column-wise total over the months; an empty list gives a default MonthBusiness. Year and month
// of the total are left at their defaults.
MonthBusiness addedUp(const std::vector<MonthBusiness>& months)
{
    MonthBusiness all;
    for (const MonthBusiness& m : months)
        for (size_t i = 0; i < all.amounts.size(); ++i)
            all.amounts[i] += m.amounts[i];
    return all;
}

} // namespace

// Business parts only, no cost parts, so `costs` is null and the statement holds just the kParts
// SELECTs.
std::vector<MonthBusiness> MonthBusinessAmounts(const QSqlDatabase& db, const QDate& from,
                                                const QDate& to)
{
    std::vector<MonthBusiness> months;
    readBusiness(db, from, to, &months, nullptr);
    return months;
}

// Only the five cost parts are read; the months side is null and no business SELECTs are built.
OperatingCosts OperatingCostsOf(const QSqlDatabase& db, const QDate& from, const QDate& to)
{
    OperatingCosts c;
    readBusiness(db, from, to, nullptr, &c);
    return c;
}

// Totals for the whole period, through the per-month list.
MonthBusiness BusinessAmountsOf(const QSqlDatabase& db, const QDate& from, const QDate& to)
{
    return addedUp(MonthBusinessAmounts(db, from, to));
}

// Business and costs come from one statement and one round trip; the business side is then
// totalled over its months.
BusinessAndCosts BusinessAndCostsOf(const QSqlDatabase& db, const QDate& from, const QDate& to)
{
    std::vector<MonthBusiness> months;
    BusinessAndCosts out;
    readBusiness(db, from, to, &months, &out.costs);
    out.business = addedUp(months);
    return out;
}

} // namespace Engine

// ---------------------------------------------------------------- month summaries

namespace Engine {

namespace {

// Half away from zero, as the database rounds.
double roundAway(double v, int n)
{
    // std::round takes halves away from zero: -1.25 with n = 1 gives -12.5, then -13, then -1.3.
    const double p = std::pow(10.0, n);
    return std::round(v * p) / p;
}

// Only the first row is read, one double per column, NULL becoming 0. No row gives an empty
// vector; the callers' aggregate statements without GROUP BY always return one row.
std::vector<double> sums(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    std::vector<double> out;
    QSqlQuery q = RunQuery(db, sql, binds);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out.push_back(q.value(i).toDouble());
    q.finish();
    return out;
}

// The partner statements: per partner its opening, the month's increase
// and settlement, and its closing. Customers: increase PaySum, settled
// GetSum + YhSum; suppliers: increase GetSum, settled PaySum + YhSum.
void partners(const QSqlDatabase& db, bool customers, const QDate& first, const QDate& last, int d,
              MonthSummaries& s, double& qc, double& qm)
{
    // Customers and suppliers share this code; only the partner column, the increase and the
    // decrease expressions change.
    const QString code = customers ? QStringLiteral("Khnum") : QStringLiteral("Gysnum");
    const QString inc =
        customers ? QStringLiteral("COALESCE(PaySum, 0)") : QStringLiteral("COALESCE(GetSum, 0)");
    const QString dec = customers ? QStringLiteral("COALESCE(GetSum, 0) + COALESCE(YhSum, 0)")
                                  : QStringLiteral("COALESCE(PaySum, 0) + COALESCE(YhSum, 0)");
    struct M
    {
        // fi and fd are increases and decreases before the month; ni and nd those within it.
        double fi = 0, fd = 0, ni = 0, nd = 0;
    };
    QHash<QString, M> moves;
    {
        // One pass over every dated row up to the month's end; the CASE on the month's first day
        // splits each partner's rows into before and during. Rows flagged IsNoAccount and those
        // with no partner code are left out.
        QSqlQuery q = RunQuery(
            db,
            QStringLiteral("SELECT %1, SUM(CASE WHEN Billdate < ? THEN %2 ELSE 0 END), SUM(CASE "
                           "WHEN Billdate < ? THEN %3 ELSE 0 END), SUM(CASE WHEN Billdate >= ? "
                           "THEN %2 ELSE 0 END), SUM(CASE WHEN Billdate >= ? THEN %3 ELSE 0 END) "
                           "FROM V_BankAllList WHERE IsNoAccount = 0 AND Billdate <= ? AND %1 IS "
                           "NOT NULL GROUP BY %1")
                .arg(code, inc, dec),
            {first, first, first, first, last});
        // Keys are trimmed and lower-cased so the codes of the master list below find their rows
        // regardless of padding or case.
        while (q.next())
            moves.insert(q.value(0).toString().trimmed().toLower(),
                         {q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                          q.value(4).toDouble()});
        q.finish();
    }
    // Every partner of the master list gets a row, in code order, even one with no movements:
    // moves.value then returns an M of zeros.
    QSqlQuery q = RunQuery(
        db, customers ? QStringLiteral("SELECT Khnum, Qcys, Qcyus FROM Z_Kh ORDER BY Khnum")
                      : QStringLiteral("SELECT Gysnum, Qcyf, Qcyuf FROM Z_Gys ORDER BY Gysnum"));
    while (q.next()) {
        const QString c = q.value(0).toString().trimmed();
        const M m = moves.value(c.toLower());
        // The opening balance is the master record's first column minus its second. Opening 100,
        // fi 50, fd 30, ni 20 and nd 10 give first 120, now 20, settled 10 and last 130.
        const double open = q.value(1).toDouble() - q.value(2).toDouble();
        MonthSummaries::Partner p;
        (customers ? p.khnum : p.gysnum) = c;
        (customers ? p.gysnum : p.khnum) = QStringLiteral("");
        p.first = roundAway(open + m.fi - m.fd, d);
        p.now = roundAway(m.ni, d);
        p.settled = roundAway(m.nd, d);
        // The closing is rounded from the unrounded parts, not from the rounded first, now and
        // settled, so it can differ from their rounded sum.
        p.last = roundAway(open + m.fi - m.fd + m.ni - m.nd, d);
        // The grand totals add the already rounded values of each partner.
        qc += p.first;
        qm += p.last;
        s.wl.push_back(p);
    }
    q.finish();
}

} // namespace

MonthSummaries ComputeMonthSummaries(const QSqlDatabase& db, const QDate& month, int sumDian)
{
    MonthSummaries s;
    // The month's first and last days: one month after the first, less one day, e.g. the 29th for
    // a February in a leap year.
    const QDate first(month.year(), month.month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const int d = sumDian;
    // The "yyyy-MM" key under which every summary table's rows are deleted and written again.
    s.monsQJ = first.toString(QStringLiteral("yyyy-MM"));
    s.overTime = GetServerTimeOn(db);
    // The date of the rows is the first ten characters of the server time.
    s.overDate = s.overTime.left(10);

    // Stock value and money.
    const double firStock =
        ScalarOn(db, QStringLiteral("SELECT SUM(FirSum) FROM Oth_FirStock")).toDouble();
    // g[0] is the net stock value before the month, g[1] the month's receipts and g[2] its issues,
    // all at cost.
    const std::vector<double> g = sums(
        db,
        QStringLiteral("SELECT SUM(CASE WHEN Billdate < ? THEN COALESCE(incbsum, 0) - "
                       "COALESCE(Outcbsum, 0) ELSE 0 END), SUM(CASE WHEN Billdate >= ? THEN "
                       "COALESCE(incbsum, 0) ELSE 0 END), SUM(CASE WHEN Billdate >= ? THEN "
                       "COALESCE(Outcbsum, 0) ELSE 0 END) FROM V_GoodsAllList WHERE Billdate <= ?"),
        {first, first, first, last});
    const double firBank =
        ScalarOn(db, QStringLiteral("SELECT SUM(QcBankBal) FROM Z_Bank")).toDouble();
    // The condition from BankMoneyRows completes the WHERE clause after "AND "; b[0] is the net
    // money before the month, b[1] and b[2] the month's receipts and payments.
    const std::vector<double> b = sums(
        db,
        QStringLiteral("SELECT SUM(CASE WHEN Billdate < ? THEN COALESCE(GetSum, 0) - "
                       "COALESCE(PaySum, 0) ELSE 0 END), SUM(CASE WHEN Billdate >= ? THEN "
                       "COALESCE(GetSum, 0) ELSE 0 END), SUM(CASE WHEN Billdate >= ? THEN "
                       "COALESCE(PaySum, 0) ELSE 0 END) FROM V_BankAllList WHERE Billdate <= ? "
                       "AND ") +
            BankMoneyRows(),
        {first, first, first, last});
    // Order of the V_MonAllSum columns: opening, in, out and closing stock, then opening and
    // closing money and the month's receipts and payments. Each closing value is opening plus in
    // minus out.
    s.allSum[0] = firStock + g[0];
    s.allSum[1] = g[1];
    s.allSum[2] = g[2];
    s.allSum[3] = firStock + g[0] + g[1] - g[2];
    s.allSum[4] = firBank + b[0];
    s.allSum[5] = firBank + b[0] + b[1] - b[2];
    s.allSum[6] = b[1];
    s.allSum[7] = b[2];

    // Partners: customers first, then suppliers.
    partners(db, true, first, last, d, s, s.allSum[8], s.allSum[9]);
    partners(db, false, first, last, d, s, s.allSum[10], s.allSum[11]);

    // Goods.
    {
        // Opening quantity and value per goods code, keyed the same trimmed, lower-cased way as
        // the movements.
        QHash<QString, std::array<double, 2>> fir;
        QSqlQuery q = RunQuery(db, QStringLiteral("SELECT Goodsnum, SUM(FirQuantity), SUM(FirSum) "
                                                  "FROM Oth_FirStock GROUP BY Goodsnum"));
        while (q.next())
            fir.insert(q.value(0).toString().trimmed().toLower(),
                       {q.value(1).toDouble(), q.value(2).toDouble()});
        q.finish();
        QHash<QString, std::array<double, 8>> mv;
        QSqlQuery q2 =
            RunQuery(db,
                     QStringLiteral(
                         "SELECT goodsnum, SUM(CASE WHEN Billdate < ? THEN COALESCE(inquan, 0) - "
                         "COALESCE(Outquan, 0) ELSE 0 END), SUM(CASE WHEN Billdate < ? THEN "
                         "COALESCE(incbsum, 0) - COALESCE(Outcbsum, 0) ELSE 0 END), SUM(CASE WHEN "
                         "Billdate >= ? THEN COALESCE(inquan, 0) ELSE 0 END), SUM(CASE WHEN "
                         "Billdate >= ? THEN COALESCE(incbsum, 0) ELSE 0 END), SUM(CASE WHEN "
                         "Billdate >= ? THEN COALESCE(Outquan, 0) ELSE 0 END), SUM(CASE WHEN "
                         "Billdate >= ? THEN COALESCE(Outcbsum, 0) ELSE 0 END) FROM V_GoodsAllList "
                         "WHERE Billdate <= ? GROUP BY goodsnum"),
                     {first, first, first, first, first, first, last});
        while (q2.next()) {
            // Six values are read into an array of eight: quantity and value before the month,
            // then in quantity and value, then out quantity and value. The last two stay zero.
            std::array<double, 8> v{};
            for (int i = 0; i < 6; ++i)
                v[size_t(i)] = q2.value(i + 1).toDouble();
            mv.insert(q2.value(0).toString().trimmed().toLower(), v);
        }
        q2.finish();
        QSqlQuery q3 =
            RunQuery(db, QStringLiteral("SELECT Goodsnum FROM Z_Goods ORDER BY Goodsnum"));
        // Every goods code of the master list gets a row, with zeros where it has no opening stock
        // or no movements.
        while (q3.next()) {
            const QString code = q3.value(0).toString().trimmed();
            const auto f = fir.value(code.toLower(), {0, 0});
            const auto m = mv.value(code.toLower());
            MonthSummaries::Goods row;
            row.goodsnum = code;
            // Opening, in, out, then closing values. With an opening quantity of 10, net 5 before
            // the month, 8 in and 6 out, the opening is 15 and the closing 17.
            row.v = {f[0] + m[0],
                     f[1] + m[1],
                     m[2],
                     m[3],
                     m[4],
                     m[5],
                     f[0] + m[0] + m[2] - m[4],
                     f[1] + m[1] + m[3] - m[5]};
            s.goods.push_back(row);
        }
        q3.finish();
    }

    // Business amounts and the operating result.
    const std::vector<MonthBusiness> yw = MonthBusinessAmounts(db, first, last);
    s.hasBusiness = !yw.empty();
    if (s.hasBusiness)
        s.business = yw.front();
    const MonthBusiness& m = s.business;
    const OperatingCosts oc = OperatingCostsOf(db, first, last);
    // The operating figures are rounded with RoundDian and the month's number of decimals.
    auto rd = [&](double v) { return RoundDian(v, d); };
    const double xssr =
        rd(m.amount(QStringLiteral("Outsum")) - m.amount(QStringLiteral("Outbacksum")));
    const double xscb = rd(oc.salesCost - oc.returnCost);
    // No negative profit: a net cost below 0 gives 0.
    const double xslr = xscb < 0 ? 0.0 : rd(xssr - xscb);
    const double qtrk = rd(m.amount(QStringLiteral("Othinsum"))), qtck = rd(oc.othOutCost);
    const double ckpy = rd(m.amount(QStringLiteral("pysum"))),
                 ckpk = rd(m.amount(QStringLiteral("pksum")));
    const double dbcj = rd(m.amount(QStringLiteral("dbsum"))),
                 sptj = rd(m.amount(QStringLiteral("tjsum")));
    const double cprk = rd(m.amount(QStringLiteral("cprksum"))),
                 scll = rd(m.amount(QStringLiteral("scllsum")));
    const double qtsk = rd(m.amount(QStringLiteral("Othgetsum"))),
                 qtfk = rd(m.amount(QStringLiteral("Othpaysum")));
    const double fare = rd(m.amount(QStringLiteral("faresum")));
    const double cwzj = rd(oc.partnerAdjPay), cwjs = rd(oc.partnerAdjGet), zhjs = rd(oc.bankAdjPay),
                 zhzj = rd(oc.bankAdjGet);
    // Income and expense each add their rounded parts and round again. The adjustments count
    // crosswise: partner adjustments paid (cwzj) and bank adjustments received (zhzj) go to
    // income.
    const double allsr = rd(xssr + qtrk + ckpy + dbcj + sptj + cprk + qtsk + cwzj + zhzj);
    const double allzc = rd(xscb + qtck + ckpk + scll + qtfk + fare + cwjs + zhjs);
    // Order of the V_MonJyzk columns, expense total (Allzc) before income total (Allsr).
    s.jyzk = {xssr, xscb, xslr, qtrk, qtck, ckpy, ckpk, dbcj, sptj,  cprk,
              scll, qtsk, qtfk, fare, cwzj, cwjs, zhzj, zhjs, allzc, allsr};

    // Sales: deliveries and returns of the month (all approved by now).
    const std::vector<double> xs = sums(
        db,
        QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM B_GoodsOutList l JOIN B_GoodsOut h ON h.Billnum = "
            "l.Billnum WHERE h.Billdate >= ? AND h.Billdate <= ?), (SELECT SUM(l.BasicQuan) FROM "
            "B_GoodsOutList l JOIN B_GoodsOut h ON h.Billnum = l.Billnum WHERE h.Billdate >= ? AND "
            "h.Billdate <= ?), (SELECT SUM(l.Unitsum) FROM B_GoodsOutList l JOIN B_GoodsOut h ON "
            "h.Billnum = l.Billnum WHERE h.Billdate >= ? AND h.Billdate <= ?), (SELECT "
            "SUM(l.CbSum) FROM B_GoodsOutList l JOIN B_GoodsOut h ON h.Billnum = l.Billnum WHERE "
            "h.Billdate >= ? AND h.Billdate <= ?), (SELECT COUNT(*) FROM B_GoodsOutBackList l JOIN "
            "B_GoodsOutBack h ON h.Billnum = l.Billnum WHERE h.Billdate >= ? AND h.Billdate <= ?), "
            "(SELECT SUM(l.BasicQuan) FROM B_GoodsOutBackList l JOIN B_GoodsOutBack h ON h.Billnum "
            "= l.Billnum WHERE h.Billdate >= ? AND h.Billdate <= ?), (SELECT SUM(l.Unitsum) FROM "
            "B_GoodsOutBackList l JOIN B_GoodsOutBack h ON h.Billnum = l.Billnum WHERE h.Billdate "
            ">= ? AND h.Billdate <= ?), (SELECT SUM(l.CbSum) FROM B_GoodsOutBackList l JOIN "
            "B_GoodsOutBack h ON h.Billnum = l.Billnum WHERE h.Billdate >= ? AND h.Billdate <= "
            "?)"),
        {first, last, first, last, first, last, first, last, first, last, first, last, first, last,
         first, last});
    // Counts, quantities, amounts and costs of sales lines (0 to 3) and return lines (4 to 7),
    // with sixteen binds, a first and last day for each subquery. Sales count as present if either
    // side has a line.
    s.hasSales = xs[0] > 0 || xs[4] > 0;
    const double sj = xs[2] - xs[6], sjcb = xs[3] - xs[7];
    // Sales 1000 with returns 100, costs 600 and 60, give net sales 900, net cost 540 and profit
    // 360; a negative net cost gives a profit of 0.
    s.sales = {xs[1], xs[2], xs[3], xs[5], xs[6], xs[7], sj, sjcb, sjcb < 0 ? 0.0 : sj - sjcb};
    return s;
}

namespace {
// A summary row's values: its keys, its amounts in column order, then the
// closing time.
template <class Amounts>
Binds amountsRow(Binds keys, const Amounts& amounts, const QVariant& closed)
{
    // Any range of doubles can be passed: the fixed arrays, the business amounts and the sales.
    // The row's columns must list its keys, then the amounts in this order, then the closing time.
    for (double x : amounts)
        keys << x;
    keys << closed;
    return keys;
}

} // namespace

void WriteMonthSummaries(const QSqlDatabase& db, const MonthSummaries& s)
{
    // The month's old rows are deleted from all six tables first, so computing a month again
    // replaces its rows instead of doubling them.
    for (const char* t :
         {"V_MonAllSum", "V_MonWl", "V_MonGoods", "V_MonJyzk", "V_MonYwSum", "V_MonXsSum"})
        MustExec(db, QStringLiteral("DELETE FROM %1 WHERE MonsQJ = ?").arg(QLatin1String(t)),
                 {s.monsQJ});
    // One placeholder per column name; `vals` must hold exactly that many values, in column order.
    auto insert = [&](const QString& table, const QStringList& cols, const Binds& vals) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i)
            marks << QStringLiteral("?");
        MustExec(db,
                 QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 vals);
    };
    {
        // This table alone gets the full server time; the others get only the date.
        const Binds v = amountsRow({s.monsQJ}, s.allSum, s.overTime);
        insert(QStringLiteral("V_MonAllSum"),
               {QStringLiteral("MonsQJ"), QStringLiteral("QcStocksum"),
                QStringLiteral("NowStockInsum"), QStringLiteral("NowStockOutsum"),
                QStringLiteral("QmStocksum"), QStringLiteral("QcBanksum"),
                QStringLiteral("QmBanksum"), QStringLiteral("bankNowin"),
                QStringLiteral("bankNowout"), QStringLiteral("QcNoGetsum"),
                QStringLiteral("QmNoGetsum"), QStringLiteral("QcNoPaysum"),
                QStringLiteral("QmNoPaysum"), QStringLiteral("OverDate")},
               v);
    }
    // A row per partner and per goods: written many to a statement.
    InsertBatch wl(db, QStringLiteral("V_MonWl"));
    for (const MonthSummaries::Partner& p : s.wl) {
        // A customer row fills the Get columns and a supplier row the Pay columns; both codes are
        // written, one of them empty.
        const bool kh = !p.khnum.isEmpty();
        wl.Add(kh ? QStringList{QStringLiteral("MonsQJ"), QStringLiteral("khnum"),
                                QStringLiteral("gysnum"), QStringLiteral("FirGet"),
                                QStringLiteral("NowGet"), QStringLiteral("YesGet"),
                                QStringLiteral("LastGet"), QStringLiteral("OverDate")}
                  : QStringList{QStringLiteral("MonsQJ"), QStringLiteral("khnum"),
                                QStringLiteral("gysnum"), QStringLiteral("FirPay"),
                                QStringLiteral("NowPay"), QStringLiteral("YesPay"),
                                QStringLiteral("LastPay"), QStringLiteral("OverDate")},
               {s.monsQJ, p.khnum, p.gysnum, p.first, p.now, p.settled, p.last, s.overDate});
    }
    // After the loop, Flush writes the rows the batch still holds.
    wl.Flush();
    InsertBatch goods(db, QStringLiteral("V_MonGoods"));
    for (const MonthSummaries::Goods& g : s.goods) {
        const Binds v = amountsRow({s.monsQJ, g.goodsnum}, g.v, s.overDate);
        goods.Add({QStringLiteral("MonsQJ"), QStringLiteral("Goodsnum"), QStringLiteral("FirQuan"),
                   QStringLiteral("Firsum"), QStringLiteral("InQuan"), QStringLiteral("InSum"),
                   QStringLiteral("OutQuan"), QStringLiteral("OutSum"), QStringLiteral("LastQuan"),
                   QStringLiteral("LastSum"), QStringLiteral("OverDate")},
                  v);
    }
    goods.Flush();
    {
        const Binds v = amountsRow({s.monsQJ}, s.jyzk, s.overDate);
        insert(QStringLiteral("V_MonJyzk"),
               {QStringLiteral("MonsQJ"),  QStringLiteral("Xssr"),  QStringLiteral("Xscb"),
                QStringLiteral("XSLr"),    QStringLiteral("Qtrk"),  QStringLiteral("QTck"),
                QStringLiteral("ckpy"),    QStringLiteral("ckpk"),  QStringLiteral("dbcj"),
                QStringLiteral("sptj"),    QStringLiteral("cprk"),  QStringLiteral("scll"),
                QStringLiteral("qtsk"),    QStringLiteral("qtfk"),  QStringLiteral("fare"),
                QStringLiteral("cwzj"),    QStringLiteral("cwjs"),  QStringLiteral("zhzj"),
                QStringLiteral("zhjs"),    QStringLiteral("Allzc"), QStringLiteral("Allsr"),
                QStringLiteral("OverDate")},
               v);
    }
    // With no business bills only the key and the date are written; the other columns are left to
    // the table.
    if (s.hasBusiness) {
        QStringList cols{QStringLiteral("MonsQJ")};
        // The key, the 26 names and the date: 28 columns, matched by amountsRow's key, amounts and
        // date.
        cols << MonthBusinessColumnNames() << QStringLiteral("OverDate");
        const Binds v = amountsRow({s.monsQJ}, s.business.amounts, s.overDate);
        insert(QStringLiteral("V_MonYwSum"), cols, v);
    } else {
        insert(QStringLiteral("V_MonYwSum"), {QStringLiteral("MonsQJ"), QStringLiteral("OverDate")},
               {s.monsQJ, s.overDate});
    }
    // As with business, a month without sales or returns gets a row with only its key and date.
    if (s.hasSales) {
        const Binds v = amountsRow({s.monsQJ}, s.sales, s.overDate);
        insert(QStringLiteral("V_MonXsSum"),
               {QStringLiteral("MonsQJ"), QStringLiteral("Xsquan"), QStringLiteral("Xssum"),
                QStringLiteral("Xscbsum"), QStringLiteral("backQuan"), QStringLiteral("backsum"),
                QStringLiteral("backCbsum"), QStringLiteral("sjsum"), QStringLiteral("sjcbsum"),
                QStringLiteral("lrsum"), QStringLiteral("OverDate")},
               v);
    } else {
        insert(QStringLiteral("V_MonXsSum"), {QStringLiteral("MonsQJ"), QStringLiteral("OverDate")},
               {s.monsQJ, s.overDate});
    }
}

} // namespace Engine
