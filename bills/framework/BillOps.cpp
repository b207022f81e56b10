#include "BillOps.h"

#include "Dm.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace BillOps {

AcctPeriod ReadPeriod(const QSqlDatabase& db)
{
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT IsSysStat, Issysover, NowDate FROM Sys_Setup WHERE Autoid = 1"));
    AcctPeriod p;
    if (q.next()) {
        p.started = q.value(0).toInt() != 0;
        p.carriedOver = q.value(1).toInt() != 0;
        p.nowDate = StoredDate(q.value(2));
    }
    return p;
}

int ReadIsSh(const QSqlDatabase& db, const QString& headTable, const QString& billnum)
{
    const QVariant v = ScalarOn(
        db, QStringLiteral("SELECT IsSh FROM %1 WHERE Billnum = ?").arg(headTable), {billnum});
    if (!v.isValid())
        return -1;
    return v.toInt() != 0 ? 1 : 0;
}

namespace {

struct KindSql
{
    const char* select; // code, name, contact, telephone, department code and name
    const char* typedWhere;
    const char* codeWhere;
};

const KindSql& sqlOf(LookupKind k)
{
    static const KindSql kinds[] = {
        {"SELECT gysnum, gysname, lxman, tel, '', '' FROM Z_Gys",
         "(gysnum = ? OR gysname = ? OR py = ?)", "gysnum = ?"},
        {"SELECT khnum, khname, lxman, tel, '', '' FROM Z_Kh",
         "(khnum = ? OR khname = ? OR py = ?)", "khnum = ?"},
        {"SELECT cknum, ckname, '', '', '', '' FROM Z_Ck", "(cknum = ? OR ckname = ?)",
         "cknum = ?"},
        {"SELECT banknum, bankname, '', '', '', '' FROM Z_Bank", "(banknum = ? OR bankname = ?)",
         "banknum = ?"},
        {"SELECT y.ygnum, y.ygname, '', '', y.bmnum, b.bmname FROM Z_Yg y LEFT JOIN Z_Bm b ON "
         "b.bmnum = y.bmnum",
         "(y.ygnum = ? OR y.ygname = ?)", "y.ygnum = ?"},
        {"SELECT bmnum, bmname, '', '', '', '' FROM Z_Bm", "(bmnum = ? OR bmname = ?)",
         "bmnum = ?"},
    };
    return kinds[int(k)];
}

QString activeCol(LookupKind k)
{
    return k == LookupKind::Yg ? QStringLiteral("y.isstop") : QStringLiteral("isstop");
}

Found read(QSqlQuery& q)
{
    Found f;
    if (!q.next())
        return f;
    f.ok = true;
    f.code = q.value(0).toString().trimmed();
    f.name = q.value(1).toString().trimmed();
    f.contact =
        (q.value(2).toString().trimmed() + QStringLiteral("  ") + q.value(3).toString().trimmed())
            .trimmed();
    f.bmnum = q.value(4).toString().trimmed();
    f.bmname = q.value(5).toString().trimmed();
    return f;
}

} // namespace

Found LookupTyped(const QSqlDatabase& db, LookupKind kind, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const KindSql& s = sqlOf(kind);
    const bool partner = kind == LookupKind::Gys || kind == LookupKind::Kh;
    Binds binds{t, t};
    if (partner)
        binds << t;
    QSqlQuery q =
        RunQuery(db,
                 QString::fromLatin1(s.select) + QStringLiteral(" WHERE ") +
                     QString::fromLatin1(s.typedWhere) + QStringLiteral(" AND COALESCE(") +
                     activeCol(kind) + QStringLiteral(", 0) = 0"),
                 binds);
    return read(q);
}

Found LookupCode(const QSqlDatabase& db, LookupKind kind, const QString& code)
{
    const KindSql& s = sqlOf(kind);
    QSqlQuery q = RunQuery(db,
                           QString::fromLatin1(s.select) + QStringLiteral(" WHERE ") +
                               QString::fromLatin1(s.codeWhere),
                           {code.trimmed()});
    return read(q);
}

Step StepBill(const QSqlDatabase& db, const QString& headTable, const QString& cond,
              const QString& condValue, const QString& ownUser, const QString& current,
              bool fromNew, int direction)
{
    QStringList where;
    Binds binds;
    if (!cond.isEmpty()) {
        where << cond;
        if (!condValue.isNull())
            binds << condValue;
    }
    if (!ownUser.isEmpty()) {
        where << QStringLiteral("Czy = ?");
        binds << ownUser;
    }
    QSqlQuery q = RunQuery(
        db,
        QStringLiteral("SELECT Billnum FROM %1").arg(headTable) +
            (where.isEmpty() ? QString()
                             : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
            QStringLiteral(" ORDER BY Autoid"),
        binds);
    QStringList list;
    while (q.next())
        list << q.value(0).toString().trimmed();
    if (list.isEmpty())
        return {{}, QStringLiteral("当前单据体无单据！")};
    if (fromNew || current.trimmed().isEmpty())
        return {list.last(), {}};
    // A number no longer listed starts from the first bill.
    const int at = qMax(0, int(list.indexOf(current.trimmed())));
    const int to = at + (direction < 0 ? -1 : 1);
    if (to < 0)
        return {{}, QStringLiteral("当前单据为首单！")};
    if (to >= list.size())
        return {{}, QStringLiteral("当前单据为末单！")};
    return {list.at(to), {}};
}

} // namespace BillOps
