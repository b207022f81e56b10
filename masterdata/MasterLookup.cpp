/*
 * Implements the MasterLookup finders by building one SQL text per call from a table of per-kind
 * fragments. sqlOf picks a kind's fragments, FindTyped and FindByCode build a WHERE clause with
 * positional binds, and first adds the deactivation filter, the order and LIMIT 1. It then reads
 * the row's six columns by position into a Found. Every SELECT fragment yields the same six
 * columns in the same order and pads with '' where a kind has no contact, telephone or department,
 * so first can read any kind alike.
 */
#include "MasterLookup.h"

#include "Dm.h"

#include <QSqlQuery>
#include <QVariant>

namespace MasterLookup {

namespace {

// The texts of each kind come only from here: the SELECT of code, name,
// contact, telephone, department code and name, and the columns matched.
struct KindSql
{
    // Must select exactly six columns, in this order: code, name, contact, telephone, department
    // code, department name.
    const char* select;
    const char* code;
    const char* name;
    const char* initials; // null: the kind has none to match
    // The column tested for deactivation. For employees it is qualified with the alias y, because
    // of the join with Z_Bm.
    const char* stop;
    // The order that makes the earliest entered row the one returned.
    const char* order;
};

// The array is indexed by int(k), so its entries must stay in the enum's order: Gys, Kh, Ck, Bank,
// Yg, Bm.
const KindSql& sqlOf(Kind k)
{
    static const KindSql kinds[] = {
        {.select = "SELECT gysnum, gysname, lxman, tel, '', '' FROM Z_Gys",
         .code = "gysnum",
         .name = "gysname",
         .initials = "py",
         .stop = "isstop",
         .order = "Autoid"},
        {.select = "SELECT khnum, khname, lxman, tel, '', '' FROM Z_Kh",
         .code = "khnum",
         .name = "khname",
         .initials = "py",
         .stop = "isstop",
         .order = "Autoid"},
        {.select = "SELECT cknum, ckname, '', '', '', '' FROM Z_Ck",
         .code = "cknum",
         .name = "ckname",
         .stop = "isstop",
         .order = "Autoid"},
        {.select = "SELECT banknum, bankname, '', '', '', '' FROM Z_Bank",
         .code = "banknum",
         .name = "bankname",
         .stop = "isstop",
         .order = "Autoid"},
        {.select =
             "SELECT y.ygnum, y.ygname, '', '', y.bmnum, b.bmname FROM Z_Yg y LEFT JOIN Z_Bm b ON "
             "b.bmnum = y.bmnum",
         .code = "y.ygnum",
         .name = "y.ygname",
         .stop = "y.isstop",
         .order = "y.Autoid"},
        {.select = "SELECT bmnum, bmname, '', '', '', '' FROM Z_Bm",
         .code = "bmnum",
         .name = "bmname",
         .stop = "isstop",
         .order = "Autoid"},
    };
    return kinds[int(k)];
}

Found first(const QSqlDatabase& db, const KindSql& s, QString where, Deactivated deactivated,
            const Binds& binds)
{
    // The caller's clause is parenthesised so its OR chain binds before the AND. For example,
    // "khnum = ? OR khname = ?" becomes "(khnum = ? OR khname = ?) AND COALESCE(isstop, 0) = 0". A
    // NULL isstop counts as active.
    if (deactivated == Deactivated::Skip)
        where = QStringLiteral("(%1) AND COALESCE(%2, 0) = 0").arg(where, QLatin1String(s.stop));
    // When the text equals one row's code and another row's name, ORDER BY Autoid with LIMIT 1
    // returns whichever was entered first.
    QSqlQuery q = RunQuery(db,
                           QString::fromLatin1(s.select) + QStringLiteral(" WHERE ") + where +
                               QStringLiteral(" ORDER BY ") + QLatin1String(s.order) +
                               QStringLiteral(" LIMIT 1"),
                           binds);
    Found f;
    if (!q.next())
        return f;
    f.ok = true;
    f.code = q.value(0).toString().trimmed();
    f.name = q.value(1).toString().trimmed();
    // Joins contact and telephone with two spaces, then trims. A contact with no telephone comes
    // out as the contact alone, and both empty gives "".
    f.contact =
        (q.value(2).toString().trimmed() + QStringLiteral("  ") + q.value(3).toString().trimmed())
            .trimmed();
    f.bmnum = q.value(4).toString().trimmed();
    f.bmname = q.value(5).toString().trimmed();
    return f;
}

} // namespace

Found FindTyped(const QSqlDatabase& db, Kind kind, const QString& text, Deactivated deactivated,
                Initials initials)
{
    // An empty or blank text returns a default Found (ok false) without querying.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const KindSql& s = sqlOf(kind);
    QString where =
        QStringLiteral("%1 = ? OR %2 = ?").arg(QLatin1String(s.code), QLatin1String(s.name));
    Binds binds{t, t};
    // The initials clause is added only when asked for and when the kind has that column. A third
    // bind is pushed so the binds match the three placeholders.
    if (initials == Initials::Match && s.initials) {
        where += QStringLiteral(" OR %1 = ?").arg(QLatin1String(s.initials));
        binds << t;
    }
    return first(db, s, where, deactivated, binds);
}

// Matches the code column alone, never the name or the initials.
Found FindByCode(const QSqlDatabase& db, Kind kind, const QString& code, Deactivated deactivated)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return {};
    const KindSql& s = sqlOf(kind);
    return first(db, s, QStringLiteral("%1 = ?").arg(QLatin1String(s.code)), deactivated, {c});
}

} // namespace MasterLookup
