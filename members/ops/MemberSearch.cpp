#include "MemberSearch.h"

namespace Members {

SqlWithBinds MemberSearchWhere(const MemberSearch& s, const QString& alias)
{
    SqlWithBinds q;
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    auto term = [&](const char* col, const char* op, const QVariant& v) {
        q.sql += QStringLiteral(" AND %1%2%3?").arg(p, QLatin1String(col), QLatin1String(op));
        q.binds << v;
    };
    auto equal = [&](const char* col, const QString& text) {
        if (!text.trimmed().isEmpty())
            term(col, "=", text.trimmed());
    };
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
    w.sql = QStringLiteral("SELECT * FROM Z_Member WHERE 1=1") + w.sql +
            QStringLiteral(" ORDER BY Cardnum");
    return w;
}

} // namespace Members
