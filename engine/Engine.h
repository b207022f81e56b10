#pragma once

#include "BillTypes.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <stdexcept>
#include <vector>

// The posting engine: everything that reads or changes the books when a
// bill is saved, approved, unapproved or deleted. No widgets: the bill
// windows, the fixture tool, the tests and the benchmarks call it alike.
namespace Engine {

// A check refused the action; the text is what the operator is shown, in a
// warning box titled `caption` when it has one, else in the information box.
struct Refused : std::runtime_error
{
    explicit Refused(const QString& t, const QString& c = {})
        : std::runtime_error(t.toStdString()), text(t), caption(c)
    {
    }
    QString text;
    QString caption;
};

// A question to the operator (caption, text) answered yes (true) or no.
// Questions are asked before the action's transaction opens.
using Ask = std::function<bool(const QString& caption, const QString& text)>;

// A bill given as data: header columns and line columns by their column
// names (case does not matter; names that are not columns of the bill's
// tables are refused).
struct Bill
{
    QString code;
    QString billnum; // empty for a new bill
    QVariantMap header;
    std::vector<QVariantMap> lines;
    // The card password the customer typed when the bill's money is paid
    // from a member card's stored value; never stored.
    QString cardPassword;
    // For a bill being changed: the stamp (BillStamp) of the bill as the
    // operator loaded it. The save is refused when the stored bill no
    // longer has it (another window changed it meanwhile); empty checks
    // nothing.
    QString stamp;
};

struct Outcome
{
    bool ok = false;
    QString billnum;
    QString message; // the refusal or error text when !ok
    bool cancelled = false;
    QString caption; // of the warning box that shows the refusal; empty: the information box
};

// What an operator reads when the rows an action needs stayed in other
// operators' hands through all its tries: on the server another posting
// kept them, on the embedded back end another connection kept the file's
// write lock. `verb` names the action ("保存", "审核", "储值", ...); a
// member operation's text speaks of the card instead of a bill.
enum class BusyWork { Bill, MemberCard };
QString BusyText(const QString& verb, BusyWork work = BusyWork::Bill);

// Who acts: the operator's name (maker, approver, log).
struct Actor
{
    QString user;
    Ask ask; // null answers every question with no
    // The option of the operator's workstation (Sys_SetupCF.IsOutPriceMinHint)
    // that warns of sales prices below the stock cost.
    bool belowCostHint = false;
};

Outcome SaveBill(const QSqlDatabase& db, Bill& bill, const Actor& who);
// Saves and approves in one transaction: what a save does when the
// account set's option "save and approve" (Sys_Setup.IsSaveAndSH) is on.
Outcome SaveAndApproveBill(const QSqlDatabase& db, Bill& bill, const Actor& who);
// A save as the account set's options want it: saved and approved at once
// when IsSaveAndSH is on, else only saved.
Outcome PostBill(const QSqlDatabase& db, Bill& bill, const Actor& who);
Outcome ApproveBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                    const Actor& who);
Outcome UnapproveBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                      const Actor& who);
Outcome DeleteBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                   const Actor& who);
// Stops an approved purchase or sales order from further execution
// (IsStop); asks the operator first.
Outcome StopOrder(const QSqlDatabase& db, const QString& code, const QString& billnum,
                  const Actor& who);

// ---- source bills ----
//
// The one lock order of the engine. Every action that writes takes its row
// locks in this order, so two operators never wait on each other in a
// circle:
//   1. the acting bill's own header (the conditional update of its state,
//      `... WHERE Billnum = ? AND IsSh = 0`, takes it);
//   2. the headers of the bills it draws from or settles, by bill number
//      (LockSourceHeaders);
//   3. the source lines of those bills;
//   4. stock rows, then partner rows, then account rows, then member card
//      rows.
// The embedded back end needs none of it (its write transaction holds the
// whole file), but the same statements run there.
struct SourceBill
{
    QString code;    // the source bill's type
    QString billnum; // its number
};
// Locks the headers of the given source bills in bill-number order (each
// once; unknown types and empty numbers are skipped) and returns the
// numbers of those that still exist and are approved.
QStringList LockSourceHeaders(const QSqlDatabase& db, std::vector<SourceBill> sources);

// The rows of step 4 past the stock an action is about to change, by their
// codes (empty codes are skipped).
struct OrderedRows
{
    QStringList suppliers, customers, accounts, cards;
};
// Takes the row locks of step 4 after the stock rows (SettleStockKeys and
// RunStockAction take those, in the order of their keys): the suppliers,
// the customers, the accounts, then the member cards, each kind in the
// order of its codes and each row once. Balance rows are locked as
// C_UpDateBal locks them, only against other balance changes; a card row
// whole. Work outside the bills that touches these rows (the member
// operations) locks them here before it changes any of them. One that must
// read a card to learn which accounts or goods it touches reads it without
// a lock, locks here, and checks that what it read still holds.
void LockRowsInOrder(const QSqlDatabase& db, const OrderedRows& rows);

// A fingerprint of a saved bill's header and lines as they are stored;
// empty when there is no such bill. Any change of the bill (a save from
// another window, an approval) changes it.
QString BillStamp(const QSqlDatabase& db, const QString& code, const QString& billnum);

// A warning the operator may overrule before a bill is saved.
struct Question
{
    QString caption;
    QString text;
};
// The warnings a save of the bill gives (sales prices below the stock cost
// when `belowCostHint`, the partner's credit limit), in the order they are
// asked. SaveBill, SaveAndApproveBill and PostBill ask them through the
// actor before their transaction opens.
std::vector<Question> SaveQuestions(const QSqlDatabase& db, const Bill& bill, bool belowCostHint);

// Why a price-adjustment line cannot be saved or approved: it changes no
// value, or it revalues goods the warehouse does not hold (the value would
// wait in the stock and land on the next goods received). The stock is read
// as it stands: the goods' in the warehouse, of the line's batch for batch
// goods, whatever quantity the line took when it was filled. The window's
// save, the engine's save and the approval all ask here; the approval asks
// inside its transaction once it holds the stock rows.
enum class PriceAdjustmentFault { None, NoChange, NoStock };
PriceAdjustmentFault PriceAdjustmentLineFault(const QSqlDatabase& db, const QString& goods,
                                              const QString& cknum, const QString& batch,
                                              double moreSum);

// ---- line arithmetic ----

struct LineNums
{
    double Quantity = 0, Price = 0, Rebate = 100, Rebatesum = 0, Tax = 0, Taxsum = 0;
    double Unitsum = 0, UnitPrice = 0, BasicQuan = 0, BasicPrice = 0;
};
void CalcLineByQuan(LineNums& l, bool rebateOn, double quan, double price, double rebate,
                    double tax, double fzsf, bool taxOn);
void CalcLineByBasic(LineNums& l, bool rebateOn, double basicQuan, double basicPrice, double rebate,
                     double tax, double fzsf, bool taxOn);
void CalcLineBySum(LineNums& l, bool rebateOn, bool taxOn, double quan, double price, double rebate,
                   double tax, double sum, double rebateSum, double taxSum, double fzsf);
// Fills a line from the goods record (goods, unit, costing and shelf
// fields); quantity 0 for serial-numbered goods, else 1.
QVariantMap FillLineGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                          bool rebateOn, bool taxOn, bool goodsDefaultTax, double taxRate);

// ---- prices ----

// Process-wide: the rebate remembered with the last price taken from the
// price memory (100 at start).
extern double LastPriceRebate;
double GetDefaultPrice(const QSqlDatabase& db, const QString& direction, const QString& partner,
                       const QString& goods, const QString& units, int option);

// ---- stock ----

// A stock key as ledger rows name it, and whether the action takes goods
// out of it.
struct StockKeyRef
{
    QString goods, ck, batch;
    QVariant makeDate;
    bool takes = false;
};

// `byBatch` is the goods' costing method: batch goods (1) are kept per
// batch; moving-average (0) and first-in-first-out goods (2) per goods and
// warehouse, the latter at the warehouse's running average.
double GetStockQuan(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                    const QString& batch, int byBatch);
double GetStockPrice(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch, int byBatch);
// The stock rows of some goods and warehouses as an action read them, kept
// for a second look before the action changes any stock: the goods and
// warehouses read (folded, as codes compare without case) and their rows.
struct StockSeen
{
    struct Row
    {
        QString batch; // folded
        double quan = 0, sum = 0;
    };
    QSet<QString> read;
    QHash<QString, std::vector<Row>> rows;
};
// GetStockPrice of each key at its goods' costing method, all read in one
// statement (none for goods and warehouses already in `seen`).
std::vector<double> GetStockPrices(const QSqlDatabase& db, const std::vector<StockKeyRef>& keys,
                                   StockSeen* seen = nullptr);
// Brings the stock row of the key in line with the open month's opening
// row and the key's ledger rows; inside the caller's transaction.
void C_UpDateStock(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                   const QString& batch, const QVariant& makeDate);
// Recomputes the stored balances of the named supplier, customer and
// account from their openings and the accounts ledger. The side is kept
// for the callers' sake; every balance column of a named row is recomputed.
void C_UpDateBal(const QSqlDatabase& db, const QString& gys, const QString& kh, const QString& bank,
                 int side);
// C_UpDateBal for many suppliers and customers at once: the same balances,
// on the server in one read and one write per side.
void C_UpDateBals(const QSqlDatabase& db, const QStringList& gys, const QStringList& kh);
// The money rows of a settlement account: the rows of V_BankAllList that
// name an account and move its money (Isgoods 0). A goods bill paid at once
// names the account too but records a debt, and a partner adjustment names
// none. An account's kept balance is its opening plus GetSum - PaySum over
// these rows; every figure of an account's money selects its rows through
// this one condition. `alias` qualifies the columns ("v" gives "v.Isgoods");
// add "AND banknum = ?" for one account, or group by banknum for all.
QString BankMoneyRows(const QString& alias = QString());
void QueueCostRecalc(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch, const QVariant& makeDate);
// What settling found for a key that takes goods out (for the others the
// defaults): whether it had a stock row before the action made one (a key
// made by an earlier key of the same call counts as had), and its stock
// quantity after, as GetStockQuan reads it.
struct SettledKey
{
    bool hadRow = true;
    double after = 0;
};
// Queues the keys for costing and brings their stock rows in line, as
// QueueCostRecalc and C_UpDateStock do key after key, with a few
// statements for all the keys together: the queue entries in one upsert,
// the stock rows made where missing and locked in one (in the order of
// `keys`, which is the engine's lock order), the month's carry-over and the
// ledger's sums of every key in one read, and the new stock in one update.
// Inside the caller's transaction.
// `seen`: the stock as the action read it before (GetStockPrices) and has
// not changed since.
std::vector<SettledKey> SettleStockKeys(const QSqlDatabase& db,
                                        const std::vector<StockKeyRef>& keys,
                                        StockSeen* seen = nullptr);

// ---- helpers for the opening-stock entry ----
int HasGoodsUnits(const QSqlDatabase& db, const QString& goods);
void SumFirStock(const QSqlDatabase& db, const QString& goods, const QString& cknum);

// ---- unit ladder texts (Fn_GetFzQuan, Fn_GetFzUnits) ----

struct UnitStep
{
    QString units;
    double fzsf = 1;
    int typenum = 0;
};
// A ladder as the quantity texts read it: the base unit, and the larger
// units from the largest down. Prepared once where one goods' quantities are
// written many times.
struct FzLadder
{
    QString base;
    std::vector<UnitStep> larger;
};
FzLadder PrepareFzLadder(const std::vector<UnitStep>& units);
QString FzQuanText(const FzLadder& ladder, double quan);
QString FzQuanText(const std::vector<UnitStep>& units, double quan);
QString FzUnitsText(const std::vector<UnitStep>& units);
// Registers Fn_GetFzQuan and Fn_GetFzUnits on an SQLite connection (no-op
// on PostgreSQL, where the account set carries them).
void RegisterSqlFunctions(const QSqlDatabase& db);
// Registers them on every connection opened from now on, through the data
// layer's connection hook. Programs that link the engine call it once at
// start, before any connection opens.
void InstallSqlFunctions();

} // namespace Engine
