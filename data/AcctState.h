#pragma once

// The account set's state as one record: whether it is started, its start
// month, the open business month and whether it is carried over. Readers
// that act on the state (bill windows, the month-end close, the opening
// windows) take it from here instead of reading the columns themselves.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

struct AccountSetState
{
    bool started = false;     // IsSysStat
    QDate statDate;           // first day of the start month
    QDate nowDate;            // first day of the open business month
    bool carriedOver = false; // Issysover
};

// The state as this client loaded it with the options row (DmFrm->ADOSys);
// the opening phase when the row is not open.
AccountSetState CurrentAccountSetState();
// The state as the database holds it now (another client may have started
// the set or closed a month since this one logged in).
AccountSetState ReadAccountSetState(const QSqlDatabase& db);

// The same inside a writer's transaction, with the options row held until
// it ends: writers of opening data share it, the start holds it alone
// (`exclusive`). So an opening entry either commits before the start copies
// the opening data or finds the set started. (SQLite's write transaction
// already serialises the writers.)
AccountSetState LockAccountSetState(const QSqlDatabase& db, bool exclusive = false);

bool IsSysStarted();
bool IsSysCarriedOver();
// End the action with the text when the set is not started, or when it is
// carried over.
void CheckSysStarted(const QString& refusal);
void CheckNotCarriedOver(const QString& refusal);

// "yyyy-MM-01" of the month of a date, the form the state columns and the
// month tables keep.
QString MonthStartText(const QDate& anyDayOfMonth);

struct StartOutcome
{
    bool started = false;
    QString message; // the refusal or the failure when not started
};

// Copies the opening stock and balances into the live tables and marks the
// account set started from the month of `month` (its day is ignored), all in
// one transaction on `db` (a savepoint inside the caller's): every step or
// none. `step` is called after each step (1 to StartSteps) for a progress bar.
StartOutcome StartAccountSetOn(const QSqlDatabase& db, const QDate& month,
                               const std::function<void(int)>& step = {});
inline constexpr int StartSteps = 8;
