#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The work of a bill window that needs no widget: the account set's state
// read fresh from the database, the re-reads of a bill and the step to the previous or next bill.
// The windows call these; the tests call them directly.
namespace BillOps {

// The account set's state as stored now (not as the client read it at
// login), so that another client's start, carry-over or month close counts
// at once.
struct AcctPeriod
{
    bool started = false;     // IsSysStat
    bool carriedOver = false; // Issysover
    QDate nowDate;            // first day of the open business month
};
AcctPeriod ReadPeriod(const QSqlDatabase& db);

// The approved flag of a bill as stored now: -1 when the bill is gone.
int ReadIsSh(const QSqlDatabase& db, const QString& headTable, const QString& billnum);

// The previous (-1) or next (1) bill of a type. `cond`, `condValue`: the
// fixed condition of types sharing a table (empty for none); `ownUser`:
// when not empty, only that maker's bills. From a new bill (`fromNew`) or
// without a current number both directions give the newest bill.
// Refusal texts: "当前单据体无单据！", "当前单据为首单！", "当前单据为末单！".
struct Step
{
    QString billnum;
    QString refusal;
};
Step StepBill(const QSqlDatabase& db, const QString& headTable, const QString& cond,
              const QString& condValue, const QString& ownUser, const QString& current,
              bool fromNew, int direction);

} // namespace BillOps
