#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// The figures a closed month is frozen into, and the month's business
// amounts by kind of bill that the monthly reports show. No widgets.
namespace Engine {

// The 26 business amounts of a month, in the order of V_MonYwSum's
// columns: purchases, consignment receipts, purchase returns, sales,
// consignment deliveries, sales returns, other stock-in and stock-out,
// stock-taking gains and losses, transfer revaluation, price adjustments,
// production issues and product receipts, receipts and payments, other
// receipts and payments, expenses, write-offs and the three balance
// adjustments (raised, lowered).
constexpr int kMonthBusinessColumns = 26;
const QStringList& MonthBusinessColumnNames();

struct MonthBusiness
{
    int year = 0;
    int month = 0;
    std::array<double, kMonthBusinessColumns> amounts{};
    // The amount of a column by its V_MonYwSum name (case aside); 0 for an
    // unknown name.
    double amount(const QString& column) const;
};

// One row per year and month from `from` to `to` (both days included) that
// has any business of the 26 kinds, ordered by year and month. Bills count
// when approved; the ledgers hold approved bills only. Adjustment rows the
// month-end close books (no bill type) count in none of them.
std::vector<MonthBusiness> MonthBusinessAmounts(const QSqlDatabase& db, const QDate& from,
                                                const QDate& to);

// Figures of a period read beside the business amounts by the operating
// results (the month-end close's, the business condition analysis): the
// cost of approved sales, sales returns and other stock-out; the partner
// adjustments' and the account adjustments' PaySum and GetSum; member
// receipts (HYSK GetSum) and the cost of goods given for points (JFDH).
struct OperatingCosts
{
    double salesCost = 0, returnCost = 0, othOutCost = 0;
    double partnerAdjPay = 0, partnerAdjGet = 0;
    double bankAdjPay = 0, bankAdjGet = 0;
    double memberGet = 0, pointsGoodsCost = 0;
};
OperatingCosts OperatingCostsOf(const QSqlDatabase& db, const QDate& from, const QDate& to);

// The business amounts of a whole period (the months of
// MonthBusinessAmounts added up).
MonthBusiness BusinessAmountsOf(const QSqlDatabase& db, const QDate& from, const QDate& to);

// BusinessAmountsOf and OperatingCostsOf of one period, read together.
struct BusinessAndCosts
{
    MonthBusiness business;
    OperatingCosts costs;
};
BusinessAndCosts BusinessAndCostsOf(const QSqlDatabase& db, const QDate& from, const QDate& to);

// The six month summaries of one month, computed into memory so that the
// close's final transaction only writes them.
struct MonthSummaries
{
    QString monsQJ; // "yyyy-MM"
    QString overTime, overDate;
    // V_MonAllSum: QcStocksum, NowStockInsum, NowStockOutsum, QmStocksum,
    // QcBanksum, QmBanksum, bankNowin, bankNowout, QcNoGetsum, QmNoGetsum,
    // QcNoPaysum, QmNoPaysum.
    std::array<double, 12> allSum{};
    // V_MonWl: one row per customer (khnum) and per supplier (gysnum); the
    // other code is ''. First, now, settled, last.
    struct Partner
    {
        QString khnum, gysnum;
        double first = 0, now = 0, settled = 0, last = 0;
    };
    std::vector<Partner> wl;
    // V_MonGoods: FirQuan, Firsum, InQuan, InSum, OutQuan, OutSum, LastQuan,
    // LastSum per goods.
    struct Goods
    {
        QString goodsnum;
        std::array<double, 8> v{};
    };
    std::vector<Goods> goods;
    // V_MonJyzk in its column order: Xssr, Xscb, XSLr, Qtrk, QTck, ckpy, ckpk,
    // dbcj, sptj, cprk, scll, qtsk, qtfk, fare, cwzj, cwjs, zhzj, zhjs, Allzc,
    // Allsr.
    std::array<double, 20> jyzk{};
    // V_MonYwSum: the month's business, when it has any.
    bool hasBusiness = false;
    MonthBusiness business;
    // V_MonXsSum: Xsquan, Xssum, Xscbsum, backQuan, backsum, backCbsum,
    // sjsum, sjcbsum, lrsum, when the month has sales or returns.
    bool hasSales = false;
    std::array<double, 9> sales{};
};

// Reads the month's figures; `sumDian` is the decimals of amounts the
// partner statements and the operating result are rounded to.
MonthSummaries ComputeMonthSummaries(const QSqlDatabase& db, const QDate& month, int sumDian);
// Replaces the month's rows of the six tables; inside the caller's
// transaction.
void WriteMonthSummaries(const QSqlDatabase& db, const MonthSummaries& s);

} // namespace Engine
