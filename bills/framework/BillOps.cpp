/*
 * Reads the account-set state and a bill's approval flag straight from the database, and finds the
 * neighbouring bill number for stepping. Each function runs its own query and keeps no state
 * between calls, so they may be called in any order.
 */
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
    // With no Sys_Setup row whose Autoid is 1, the defaults remain: not started, not carried over
    // and a null date.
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
    // An invalid result is taken to mean there is no such bill.
    if (!v.isValid())
        return -1;
    return v.toInt() != 0 ? 1 : 0;
}

Step StepBill(const QSqlDatabase& db, const QString& headTable, const QString& cond,
              const QString& condValue, const QString& ownUser, const QString& current,
              bool fromNew, int direction)
{
    QStringList where;
    Binds binds;
    if (!cond.isEmpty()) {
        where << cond;
        // A null condValue means cond carries no placeholder, so nothing is bound for it.
        if (!condValue.isNull())
            binds << condValue;
    }
    if (!ownUser.isEmpty()) {
        where << QStringLiteral("Czy = ?");
        binds << ownUser;
    }
    // Ordering by Autoid makes list.last() the most recently inserted bill, which is what a new
    // bill or an empty number steps to.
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
