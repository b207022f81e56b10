#include "AcctState.h"

#include "Dialogs.h"
#include "Dm.h"

AccountSetState CurrentAccountSetState()
{
    AccountSetState s;
    if (!DmFrm || !DmFrm->ADOSys.IsOpen())
        return s;
    const AcctOptions& o = DmFrm->ADOSys;
    s.started = o.Bool(Opt::IsSysStat);
    s.statDate = o.Date(Opt::StatDate);
    s.nowDate = o.Date(Opt::NowDate);
    s.carriedOver = o.Bool(Opt::Issysover);
    return s;
}

AccountSetState ReadAccountSetState(const QSqlDatabase& db)
{
    AccountSetState s;
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT IsSysStat, StatDate, NowDate, Issysover "
                                              "FROM Sys_Setup WHERE Autoid=1"));
    if (!q.next())
        return s;
    s.started = q.value(0).toInt() == 1;
    s.statDate = StoredDate(q.value(1));
    s.nowDate = StoredDate(q.value(2));
    s.carriedOver = q.value(3).toInt() == 1;
    return s;
}

bool IsSysStarted()
{
    return CurrentAccountSetState().started;
}

bool IsSysCarriedOver()
{
    return CurrentAccountSetState().carriedOver;
}

void CheckSysStarted(const QString& refusal)
{
    if (!IsSysStarted())
        Refuse(refusal);
}

void CheckNotCarriedOver(const QString& refusal)
{
    if (IsSysCarriedOver())
        Refuse(refusal);
}

QString MonthStartText(const QDate& anyDayOfMonth)
{
    return QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1)
        .toString(QStringLiteral("yyyy-MM-dd"));
}
