// The links between bill lines and their source lines: the checks an
// approval runs on them and the counters it moves.
#include "Sources.h"

#include "Checks.h"
#include "EngineSql.h"

#include <algorithm>

namespace Engine {

using namespace Sql;

// Locks each distinct source bill header once and returns the numbers of those whose IsSh reads
// non-zero. Because the headers are taken in a sorted order, every approval locks shared source
// headers in the same sequence.
QStringList LockSourceHeaders(const QSqlDatabase& db, std::vector<SourceBill> sources)
{
    // The entries are sorted by number, then by type code. Equal pairs end up side by side, so the
    // loop below skips duplicates by comparing only with the last entry it kept.
    std::sort(sources.begin(), sources.end(), [](const SourceBill& a, const SourceBill& b) {
        return std::tie(a.billnum, a.code) < std::tie(b.billnum, b.code);
    });
    QStringList approved;
    const SourceBill* last = nullptr;
    for (const SourceBill& s : sources) {
        const BillType* t = FindBillType(s.code);
        // An entry with an unknown type or an empty number is skipped without locking. It does not
        // become `last`, so the duplicate test still compares against the last header actually
        // locked.
        if (!t || s.billnum.isEmpty() ||
            (last && last->billnum == s.billnum && last->code == s.code))
            continue;
        last = &s;
        Binds binds{s.billnum};
        QString sql =
            QStringLiteral("SELECT IsSh FROM %1 WHERE Billnum = ?").arg(QLatin1String(t->header));
        // For a type with makeIoType, the header row must also carry that value in Billtype before
        // it matches.
        if (t->makeIoType) {
            sql += QStringLiteral(" AND Billtype = ?");
            binds << QString::fromLatin1(t->makeIoType);
        }
        // ForUpdate adds the database's row-lock clause, so the header stays locked for the rest
        // of the transaction. A header that is missing returns no row and stays out of `approved`.
        const std::vector<double> r = Nums(db, sql + ForUpdate(db), binds);
        // The same number under two type codes is listed once.
        if (!r.empty() && r[0] != 0 && !approved.contains(s.billnum))
            approved << s.billnum;
    }
    return approved;
}

namespace Sources {

namespace {
// The source line a line was copied from, and the counter its approval
// raises there (in the source line's unit).
struct SourceLink
{
    // The bill type this link applies to, compared with BillType::code.
    const char* code;
    int sub;            // -1: every sub-type
    const char* source; // the source bill's type; its line table holds the counter
    // Column names on the source line table. The first is raised by the line's quantity, the
    // second by its Unitsum.
    const char* qty;
    const char* sum;
    bool round4; // the delivery's counters keep four decimals
};
// linkOf returns the first entry that matches, and a code with several entries differs only by
// sub. For example, a CGRK line of sub 1 moves OverQuan and OverSum on an STRK line, while a CGRK
// of sub 2 matches nothing and every caller then does nothing.
const SourceLink kSourceLinks[] = {
    {.code = "CGRK", .sub = 0, .source = "CGDD", .qty = "OverQuan", .sum = "OverSum"},
    {.code = "CGRK", .sub = 1, .source = "STRK", .qty = "OverQuan", .sum = "OverSum"},
    {.code = "CGTH", .sub = -1, .source = "CGRK", .qty = "BackQuan", .sum = "BackSum"},
    {.code = "STRK", .sub = 1, .source = "STRK", .qty = "BackQuan", .sum = "BackSum"},
    {.code = "XSCK",
     .sub = 0,
     .source = "XSDD",
     .qty = "OverQuan",
     .sum = "OverSum",
     .round4 = true},
    {.code = "XSCK",
     .sub = 1,
     .source = "WTDX",
     .qty = "OverQuan",
     .sum = "OverSum",
     .round4 = true},
    {.code = "XSTH", .sub = -1, .source = "XSCK", .qty = "BackQuan", .sum = "BackSum"},
    {.code = "WTDX", .sub = 1, .source = "WTDX", .qty = "BackQuan", .sum = "BackSum"},
    {.code = "SCLL", .sub = 1, .source = "SCLL", .qty = "OverQuan", .sum = "OverSum"},
    {.code = "QTRK", .sub = 3, .source = "QTCK", .qty = "OverQuan", .sum = "OverSum"},
    {.code = "QTCK", .sub = 3, .source = "QTRK", .qty = "OverQuan", .sum = "OverSum"},
};

// Returns null when no link matches; each caller treats null as nothing to check, fill or move.
const SourceLink* linkOf(const BillType& t, int sub)
{
    for (const SourceLink& c : kSourceLinks)
        if (qstrcmp(t.code, c.code) == 0 && (c.sub < 0 || c.sub == sub))
            return &c;
    return nullptr;
}

QString sourceLines(const SourceLink& s)
{
    // FindBillType must know each `source` in kSourceLinks, because its result is used without a
    // null check.
    return QLatin1String(FindBillType(QLatin1String(s.source))->lines);
}

Binds keyOf(const Row& l)
{
    // The key of the source line, in the order every WHERE clause below binds it: bill number,
    // goods, row number.
    return {S(l, "OldbillNum"), S(l, "Goodsnum"), V(l, "OldbillRow")};
}

QVariantMap mapOf(const Row& r)
{
    QVariantMap m;
    for (int i = 0; i < r.count(); ++i)
        m.insert(r.fieldName(i), r.value(i));
    return m;
}
} // namespace

void CheckAtApproval(const QSqlDatabase& db, const BillType& t, int sub,
                     const std::vector<Row>& lines)
{
    const SourceLink* s = linkOf(t, sub);
    if (!s)
        return;
    // Only lines that name a source bill are checked. They all refer to the one source type of the
    // link.
    std::vector<SourceBill> sources;
    for (const Row& l : lines)
        if (!S(l, "OldbillNum").isEmpty())
            sources.push_back({QLatin1String(s->source), S(l, "OldbillNum")});
    // With no sourced line there is nothing to lock, and the quantity check below is skipped as
    // well.
    if (sources.empty())
        return;
    // Headers are locked before any line, so the line selects below take their locks only after
    // every header is held.
    const QStringList approved = LockSourceHeaders(db, sources);
    const QString table = sourceLines(*s);
    // n counts every line, including those without a source, so a refusal names the line's 1-based
    // position in the bill.
    int n = 0;
    for (const Row& l : lines) {
        ++n;
        if (S(l, "OldbillNum").isEmpty())
            continue;
        // A line passes only if its source bill is approved and its source line still exists. The
        // select also locks that line until the transaction ends.
        const bool there =
            approved.contains(S(l, "OldbillNum")) &&
            !Nums(db,
                  QStringLiteral("SELECT 1 FROM %1 WHERE Billnum = ? AND Goodsnum = ? AND "
                                 "Rownum = ?")
                          .arg(table) +
                      ForUpdate(db),
                  keyOf(l))
                 .empty();
        if (!there)
            throw Refused(Checks::MissingSource(db, n, mapOf(l)));
    }
    std::vector<QVariantMap> stored;
    stored.reserve(lines.size());
    for (const Row& l : lines)
        stored.push_back(mapOf(l));
    // Runs only after every line has passed the existence check. It gets all lines, with the
    // message prefix for its refusal.
    Checks::SourceQuantities(db, t, sub, stored, QStringLiteral("无法审核单据,"));
}

bool CarriesSourceCost(const BillType& t, int sub)
{
    // The links whose both sides keep a cost on their lines.
    const QLatin1String code(t.code);
    return code == QLatin1String("XSTH") ||
           (sub == 1 && (code == QLatin1String("XSCK") || code == QLatin1String("WTDX")));
}

void FillSourceCosts(const QSqlDatabase& db, const BillType& t, int sub, std::vector<Row>& lines)
{
    const SourceLink* s = linkOf(t, sub);
    // Only the links that CarriesSourceCost accepts take a cost.
    if (!s || !CarriesSourceCost(t, sub))
        return;
    const QString table = sourceLines(*s);
    for (Row& l : lines) {
        // A line without a source, or one that already has a non-zero CbPrice, keeps what it has.
        if (S(l, "OldbillNum").isEmpty() || D(l, "CbPrice") != 0)
            continue;
        const std::vector<double> cost =
            Nums(db,
                 QStringLiteral("SELECT CbPrice FROM %1 WHERE Billnum = ? AND Goodsnum = ? AND "
                                "Rownum = ?")
                     .arg(table),
                 keyOf(l));
        // A source line that is gone or has no cost leaves the line unchanged.
        if (cost.empty() || cost[0] == 0)
            continue;
        // CbSum is BasicQuan times the source's CbPrice, passed through R with 6. For example, 12
        // × 3.5 gives 42.
        const double cbSum = R(D(l, "BasicQuan") * cost[0], 6);
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET CbPrice = ?, CbSum = ? WHERE Autoid = ?")
                     .arg(QLatin1String(t.lines)),
                 {cost[0], cbSum, V(l, "Autoid")});
        // The in-memory row is updated too, so later steps of the same approval see the cost
        // without reading it back.
        l.setValue(QStringLiteral("CbPrice"), cost[0]);
        l.setValue(QStringLiteral("CbSum"), cbSum);
    }
}

// The source line is locked while its counter changes, so two bills drawn
// from one line never lose each other's count; a source line that no
// longer exists is skipped (an unapproval must still go through).
void MoveCounters(const QSqlDatabase& db, const BillType& t, int sub, const std::vector<Row>& lines,
                  double sign)
{
    const SourceLink* s = linkOf(t, sub);
    if (!s)
        return;
    const QString table = sourceLines(*s);
    for (const Row& l : lines) {
        if (S(l, "OldbillNum").isEmpty())
            continue;
        const Binds key = keyOf(l);
        // The factor is read and the line locked in one statement, before its counters change.
        const std::vector<double> src =
            Nums(db,
                 QStringLiteral("SELECT Fzsf FROM %1 WHERE Billnum = ? AND Goodsnum = ? AND "
                                "Rownum = ?")
                         .arg(table) +
                     ForUpdate(db),
                 key);
        if (src.empty())
            continue;
        // A zero factor counts as 1, so the division never divides by zero. For example, BasicQuan
        // 24 with Fzsf 12 moves the quantity counter by 2.
        const double fzsf = src[0] != 0 ? src[0] : 1;
        double q = D(l, "BasicQuan") / fzsf;
        if (s->round4)
            q = R(q, 4);
        // The quantity counter moves by sign × q in the source's unit. The sum counter moves by
        // sign × Unitsum with no unit conversion.
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET %2 = %2 + ?, %3 = %3 + ? WHERE Billnum = ? AND "
                                "Goodsnum = ? AND Rownum = ?")
                     .arg(table, QLatin1String(s->qty), QLatin1String(s->sum)),
                 Binds{sign * q, sign * D(l, "Unitsum")} + key);
    }
}

} // namespace Sources
} // namespace Engine
