/*
 * Builds the bound SQL behind the member windows. MemberSearchWhere turns each filled search box
 * into an " AND col op ?" term and appends its value to the binds in the same order. The search,
 * list and picker queries each put their own SELECT on Z_Member in front of those terms. `ordered`
 * then adds the card-number order and also keeps the text without the order, so the windows can
 * count the rows cheaply. Typed text only ever reaches the binds, never the SQL text.
 */
#include "MemberSearch.h"

#include "SqlDialect.h"

namespace Members {

SqlWithBinds MemberSearchWhere(const MemberSearch& s, const QString& alias)
{
    SqlWithBinds q;
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // Each term appends its placeholder and its value together, so the n-th ? always pairs with
    // the n-th bind. For example, fromCard " 0100 " with alias "m" gives " AND m.Cardnum>=?" bound
    // to "0100".
    auto term = [&](const char* col, const char* op, const QVariant& v) {
        q.sql += QStringLiteral(" AND %1%2%3?").arg(p, QLatin1String(col), QLatin1String(op));
        q.binds << v;
    };
    auto equal = [&](const char* col, const QString& text) {
        if (!text.trimmed().isEmpty())
            term(col, "=", text.trimmed());
    };
    // Each bound of the range is added on its own: with only fromCard set, the search takes every
    // card from that number upward.
    if (!s.fromCard.trimmed().isEmpty())
        term("Cardnum", ">=", s.fromCard.trimmed());
    if (!s.toCard.trimmed().isEmpty())
        term("Cardnum", "<=", s.toCard.trimmed());
    equal("Hyname", s.name);
    equal("Phone", s.phone);
    equal("sex", s.sex);
    // The type is an integer column: type 1 is not types 10 to 19.
    if (s.typeId > 0)
        term("Membertypenum", "=", s.typeId);
    equal("Minzu", s.minzu);
    equal("jiguan", s.jiguan);
    equal("whcd", s.whcd);
    equal("srfw", s.srfw);
    equal("jshyname", s.introducer);
    equal("ygname", s.salesman);
    equal("czy", s.czy);
    return q;
}

SqlWithBinds MemberSearchSql(const MemberSearch& s)
{
    SqlWithBinds w = MemberSearchWhere(s);
    // "WHERE 1=1" lets every term begin with AND, and an empty search still forms valid SQL that
    // lists every card.
    w.sql = QStringLiteral("SELECT * FROM Z_Member WHERE 1=1") + w.sql +
            QStringLiteral(" ORDER BY Cardnum");
    return w;
}

namespace {

const QString kByCard = QStringLiteral(" ORDER BY Cardnum");

MemberQuery ordered(const QString& unordered, const Binds& binds)
{
    return {unordered + kByCard, unordered, binds};
}

} // namespace

MemberQuery MemberSearchQuery(const MemberSearch& s)
{
    const SqlWithBinds w = MemberSearchWhere(s);
    return ordered(QStringLiteral("SELECT * FROM Z_Member WHERE 1=1") + w.sql, w.binds);
}

MemberQuery MemberListQuery(const QSqlDatabase& db, qint64 typeId, const QString& text)
{
    // COALESCE treats a null state as 0, so a card with no state set still appears in the list.
    QString sql = QStringLiteral("SELECT * FROM Z_Member WHERE COALESCE(Ztnum,0) <> 6");
    Binds binds;
    if (typeId > 0) {
        sql += QStringLiteral(" AND Membertypenum = ?");
        binds << typeId;
    }
    if (const QString t = text.trimmed(); !t.isEmpty()) {
        // The three columns are joined into one text so a single pattern can hit the number, the
        // name or the mnemonic. COALESCE keeps one null column from turning the whole text null,
        // which would match nothing.
        sql += QStringLiteral(" AND COALESCE(Cardnum,'') || COALESCE(Hyname,'') || "
                              "COALESCE(Py,'') %1 ? ESCAPE '\\'")
                   .arg(Dialect::LikeCI(Dialect::Of(db)));
        binds << LikeAnywhere(t);
    }
    return ordered(sql, binds);
}

MemberQuery MemberPickerQuery(const QSqlDatabase& db, int findType, const QString& text)
{
    // The columns each find type searches, as one text.
    static const char* const kFindExpr[] = {
        "COALESCE(Hyname,'') || COALESCE(Py,'')",
        "COALESCE(Cardnum,'')",
        "COALESCE(Phone,'') || COALESCE(tel,'')",
    };
    // qBound clamps an out-of-range findType to the nearest choice: -1 searches by name, 5
    // searches by telephones. A null IsStop counts as a card in use.
    return ordered(QStringLiteral("SELECT * FROM Z_Member WHERE COALESCE(IsStop,0) = 0 AND %1 %2 "
                                  "? ESCAPE '\\'")
                       .arg(QLatin1String(kFindExpr[qBound(0, findType, 2)]),
                            Dialect::LikeCI(Dialect::Of(db))),
                   {LikeAnywhere(text.trimmed())});
}

} // namespace Members
