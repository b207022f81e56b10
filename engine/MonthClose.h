#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// The month-end close and its reversal: a business month closed with final
// costs, next month's opening stock and the six month summaries, and the
// last closed month reopened. No widgets: the dialog, the fixture tool, the
// tests and the benchmark call these functions; the operator's questions
// come in as callbacks and are never asked while a transaction is open.
namespace Engine {

// ---- the period of the account set, read fresh from the database ----

struct AcctPeriod
{
    bool started = false;       // IsSysStat
    QDate nowDate;              // first day of the open month
    QDate statDate;             // first day of the start month
    bool negativeClose = false; // IsFStockOver: a month may close with negative stock
    QDate closingMonth;         // the month a close is running on, else invalid
};
AcctPeriod ReadAcctPeriod(const QSqlDatabase& db);

// ---- postings while a month is being closed ----

enum class PostingKind { Save, Approve, Other };
// Refuses (Engine::Refused) a posting of a bill dated `billDate` when a
// close runs on its month ("正在进行月度结账，该期间的单据暂时无法处理！"), and a
// save or an approval of a bill dated before the open month. Inside the
// action's transaction; the period is read with a shared row lock on the
// server, so a close that sets its mark waits for postings in flight, and
// read once per transaction (PostingPeriodScope). A mark whose close no
// longer holds the close lock (the close died) counts as none; on SQLite it
// is cleared there and then.
void CheckPostingPeriod(const QSqlDatabase& db, const QDate& billDate, PostingKind kind);
// On the server, after a posting's transaction, when the posting found a
// closing mark whose close no longer held the close lock: clears the mark,
// if its close still holds no lock, in a short transaction of its own.
// Postings that found the mark at once take turns on the period row, and
// the first clears it. A posting that found no such mark sends nothing.
void ClearDeadClosingMark(const QSqlDatabase& db);
// Reads the period once, with its lock, for the actions of one
// transaction; the engine's action runner holds one around every action.
class PostingPeriodScope
{
public:
    explicit PostingPeriodScope(const QSqlDatabase& db);
    ~PostingPeriodScope();
    PostingPeriodScope(const PostingPeriodScope&) = delete;
    PostingPeriodScope& operator=(const PostingPeriodScope&) = delete;

private:
    bool m_owner = false;
};

// ---- the close lock: one close or reversal at a time ----

// Held for the whole run of a close or a reversal: on the server an
// advisory lock of its own, on the embedded back end a lock file beside the
// account set, taken over when the process that left it is gone.
class CloseLock
{
public:
    explicit CloseLock(const QSqlDatabase& db);
    ~CloseLock();
    CloseLock(const CloseLock&) = delete;
    CloseLock& operator=(const CloseLock&) = delete;
    bool held() const { return m_held; }

private:
    QSqlDatabase m_db;
    bool m_held = false;
    bool m_pg = false;
    struct File;
    std::unique_ptr<File> m_file;
};
QString CloseBusyText();

// A closing mark left by a close whose client died: cleared when no close
// holds the lock (the dialog's opening; postings and reversals clear it
// likewise). Returns true when a mark was cleared.
bool ClearStaleClosingMark(const QSqlDatabase& db);

// ---- the questions of the close ----

// A goods whose outgoing rows of the month could not be costed: one row per
// goods across warehouses; the operator enters `cbprice`.
struct MissingPrice
{
    QString goodsnum, goodsname, spec;
    QStringList warehouses; // where rows wait
    double cbprice = 0;
};
// Next month's opening row at a negative average price; the operator
// enters the new price `cbprice` (and may change the batch).
struct AdjustPrice
{
    QString goodsnum, goodsname, spec, cknum, ckname, batchnum;
    int hstypenum = 0;
    double quan = 0, oldprice = 0, oldsum = 0;
    double cbprice = 0;
};
// The text for the first price of 0 or less (rows counted from 1), empty
// when all are above 0.
QString CheckCostPrices(const std::vector<double>& prices);

struct CloseQuestions
{
    // Information boxes; the close goes on.
    std::function<void(const QString& text)> notice;
    // The confirmation; false stops the close.
    std::function<bool(const QString& text)> confirm;
    // Missing prices ("cb"): fills the prices; false stops the close.
    std::function<bool(std::vector<MissingPrice>& rows)> missingPrices;
    // New prices of negative openings; false books nothing, the close goes on.
    std::function<bool(std::vector<AdjustPrice>& rows)> adjustPrices;
    // Progress of the phases: text and percent.
    std::function<void(const QString& text, int percent)> progress;
};

struct UnapprovedBill
{
    QString billnum, billtypenum, billtype;
    QDate billdate;
};

struct CloseResult
{
    enum Kind { Done, Refused, Cancelled, Unapproved };
    Kind kind = Refused;
    QString message;                        // what the operator is shown
    QDate month;                            // the month closed or reopened
    QDate nowDate;                          // the open month afterwards
    std::vector<UnapprovedBill> unapproved; // for Unapproved, by date and entry time
};

// ---- the steps, each callable on its own ----

// The month's unapproved bills, by bill date and entry time.
std::vector<UnapprovedBill> UnapprovedBillsOf(const QSqlDatabase& db, const QDate& month);
// Sets the closing mark on `month` in its own short transaction; false when
// the open month is no longer `month`.
bool SetClosingMark(const QSqlDatabase& db, const QDate& month);
void ClearClosingMark(const QSqlDatabase& db);
// Deletes the month's automatic adjustment rows, queues their keys and
// brings their stock rows in line; inside the caller's transaction.
void DeleteMonthAdjustments(const QSqlDatabase& db, const QDate& month);
// Stock rows below zero in quantity.
int NegativeStockRows(const QSqlDatabase& db);
// The month-end check of moving-average stock rows with a negative
// quantity, amount or price: the goods whose outgoing rows of `month` are
// left without cost.
std::vector<MissingPrice> MissingMonthPrices(const QSqlDatabase& db, const QDate& month);
// Stores the month prices (one Oth_GoodsMoncb row per goods and month) and
// recosts the goods in the warehouses where rows wait.
void ApplyMissingPrices(const QSqlDatabase& db, const QDate& month,
                        const std::vector<MissingPrice>& rows);
// Next month's opening row of every stock key, in batches.
void WriteNextMonthOpening(const QSqlDatabase& db, const QDate& month);
// Next month's opening rows at a negative average price.
std::vector<AdjustPrice> NegativeOpenings(const QSqlDatabase& db, const QDate& month);
// Books the automatic adjustment rows at the month's end, recosts their
// keys and rewrites their opening rows.
void BookAdjustments(const QSqlDatabase& db, const QDate& month, const QString& user,
                     const std::vector<AdjustPrice>& rows);

// The close of the open month, every step in order. `sumDian` is the
// decimals of amounts (SumDian) that the summaries round to.
CloseResult CloseMonth(const QSqlDatabase& db, const QString& user, int sumDian,
                       const CloseQuestions& ask);
// The reversal of the last closed month; `confirm` gets the question.
CloseResult ReverseMonth(const QSqlDatabase& db, const QString& user,
                         const std::function<bool(const QString& text)>& confirm);

} // namespace Engine
