#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// Goods costing: the moving-average and batch cost walks over the open goods
// ledger, the write-back of the costs into the bills, the drain of the cost
// queue and the month balances. No widgets: the menu, the reports, the
// month-end close, the fixture tool, tests and benchmarks call it alike.
namespace Engine {

// An outgoing ledger row that is still waiting for its cost when a walk
// ends (stock stayed negative and no month-end cost price covers it).
struct WaitingRow
{
    QString billnum, billtypenum, goodsnum, cknum;
    int rownum = 0;
    double outquan = 0, oldoutprice = 0, oldoutsum = 0;
    QString billdate;
    QString colum1;
};

// Recosts one goods in one warehouse by moving weighted average. In
// check-only mode nothing is written; the rows left without cost are
// returned either way (the month-end close lists those of its month).
std::vector<WaitingRow> RecalcAvgCost(const QSqlDatabase& db, const QString& goods,
                                      const QString& cknum, bool checkOnly);
// Recosts one batch of a goods in one warehouse.
void RecalcBatchCost(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch);

// Walks one stock key with the goods' own method, in one transaction (a
// savepoint inside a caller's transaction).
void RecalcKeyCost(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                   const QString& batch);

// Progress of a drain: keys done of the total of the pass.
using CostProgress = std::function<void(qint64 done, qint64 total)>;

struct CostRunStats
{
    int keysWalked = 0;    // walks run, first pass and cascade together
    int cascadeRounds = 0; // passes over the cascade queue
    int batches = 0;       // transactions committed
};

// A walk over many keys commits in batches: keys are grouped into one
// transaction until about `ms` milliseconds of work or `keys` keys have
// passed, whichever comes first; a key's work is never split. Another
// client that writes waits at most one batch, and the commits (each one a
// disk sync) drop to a few per second. Tests set small limits.
struct CostBatchLimits
{
    int keys = 500;
    int ms = 200;
};
void SetCostBatchLimits(const CostBatchLimits& limits);
CostBatchLimits CurrentCostBatchLimits();

// Runs walk(i) for i in [0, count) in batches, each batch one transaction (a
// savepoint inside a caller's transaction). `beforeBatch(i)` runs before a
// batch's transaction opens, `committed(done)` after it committed. A failure
// rolls back its batch and propagates; earlier batches stay committed.
// Returns the number of batches. The drain, the month balances and the
// month-end close walk their keys through it.
int WalkInBatches(const QSqlDatabase& db, qint64 count, const std::function<void(qint64 i)>& walk,
                  const std::function<void(qint64 i)>& beforeBatch = {},
                  const std::function<void(qint64 done)>& committed = {});

// Drains the cost queue ("edit") or recosts every stock row (any other
// mode; callers pass "all"), then walks the cascade queue until it is
// empty. Holds the drain lock for the whole run: a second drain on any
// client waits until this one ends. Progress goes to the callback when
// given, else to the operator interface's wait window.
CostRunStats RunCostRecalc(const QSqlDatabase& db, const QString& mode,
                           const CostProgress& progress = {});
// The same under the name the tools use.
inline CostRunStats RecomputeCosts(const QSqlDatabase& db, const QString& mode,
                                   const CostProgress& progress = {})
{
    return RunCostRecalc(db, mode, progress);
}

// Holds the drain lock for its lifetime. Drains run on the same connection
// meanwhile run under it instead of taking it again; other clients' drains
// wait. The month-end close holds it from its first drain to its final
// commit, so no cost of the month changes between its walks and its
// opening rows.
class DrainLockHold
{
public:
    explicit DrainLockHold(const QSqlDatabase& db);
    ~DrainLockHold();
    DrainLockHold(const DrainLockHold&) = delete;
    DrainLockHold& operator=(const DrainLockHold&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Called after the drain has read its queue and before the transaction of
// each batch, with the batch's first key; tests use it to act in between.
using CostKeyHook = std::function<void(const QString& goods, const QString& cknum)>;
void SetCostKeyHook(CostKeyHook hook);
// Called inside a batch's transaction after each key was walked (batches
// counted from 1 in each pass); tests throw from it to fail a batch.
using CostWalkedHook = std::function<void(int batch, const QString& goods, const QString& cknum)>;
void SetCostWalkedHook(CostWalkedHook hook);

// Carries this month's opening row and movements of a stock key into next
// month's opening row of V_MonOverGoods.
void MakeMonOverGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                      const QString& batch, const QVariant& makeDate, int year, int month);
// The same for many stock keys: on the server their opening rows and sums
// are read in one statement and the rows written together; the embedded
// back end takes them one by one.
struct MonOverKey
{
    QString goods, ck, batch;
    QVariant make;
};
void MakeMonOverGoods(const QSqlDatabase& db, const std::vector<MonOverKey>& keys, int year,
                      int month);

} // namespace Engine

namespace Engine {
// Recomputes the balances of every customer (advance side, then the due
// side), every supplier and every settlement account, committing in batches
// as the cost walk does (a savepoint per batch inside a caller's transaction).
void RecomputeAllBalances(const QSqlDatabase& db);
} // namespace Engine
