#pragma once

#include "Engine.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <vector>

// The demo company of the sample account set: a small trading shop with its
// categories, goods, partners, employees, warehouses and accounts, started
// with one month of purchases and sales made through the posting engine, so
// that its stock, costs, ledgers and balances are the engine's own.
//
// Everything is computed from the month alone (no clock, no random source
// but a fixed-seed sequence), so the same month always gives the same
// company: the template fingerprint is taken from that content.
namespace DemoCompany {

// One statement of the master data (fixed SQL text, bound values).
struct Statement
{
    QString sql;
    QVariantList binds;
};

// What the demo writes, in order: master rows and openings, then the start
// of the account set from `month`, then the bills (each saved and approved),
// then the trade cycle.
// A bill of the trade cycle that follows the month: it may name an
// earlier bill of the cycle by its tag ("@tag" as a line's OldbillNum, the
// number the engine gave that bill when the plan is written), and an order
// may be stopped after its approval.
struct CycleBill
{
    QString tag;
    Engine::Bill bill;
    bool stop = false;
};

struct Plan
{
    QDate month; // first day of the month the books start in
    std::vector<Statement> master;
    std::vector<Engine::Bill> bills;
    // After the month: orders partly received, delivered and stopped,
    // returns, and consignment in and out, partly settled and returned.
    std::vector<CycleBill> cycle;
};

// The month the demo's books start in for a template built on `today`: the
// month before, so that its month of bills lies in the past and a new user's
// own bills (dated today) fall after it.
QDate StartMonth(const QDate& today);

Plan MakePlan(const QDate& month);

// A text that changes whenever what the plan of the month writes changes.
QString Describe(const Plan& plan);

// Writes the plan into a new account set (schema and factory rows made, not
// started) on `db`, in one transaction (a savepoint inside the caller's).
// False with the reason in `error` when a statement fails or the engine
// refuses a bill; nothing of the demo stays then.
bool FillDemoCompany(const QSqlDatabase& db, const QDate& month, QString* error = nullptr);

} // namespace DemoCompany
