/*
 * Builds one running-balance ledger for a customer, supplier or settlement account into an
 * in-memory data set. The kind letter picks a LedgerKind, which supplies the opening query, the
 * row condition on V_BankAllList and the increase and decrease expressions. The function takes the
 * master's opening, adds the net of the kind's rows dated before the start, and writes an opening
 * row. It then appends one row per movement in the range with the balance after it, and ends with
 * a closing row that carries the range totals. The running balance goes through tidy after each
 * step.
 */
#include "BalIOMx.h"
#include "FundsCommon.h"

#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "SysPub.h"

#include <QSqlQuery>
#include <stdexcept>

namespace Reports {

namespace {

// What each kind reads: its master's opening, the rows that are its own,
// and the increase and decrease of a row. Column names are fixed here.
struct LedgerKind
{
    // Its one placeholder takes the trimmed code. Its result goes through num, so a NULL opening
    // counts as 0.
    const char* opening; // SQL of the master's opening, one bound code
    // Null for the account kind, which takes its condition from bankRows instead. Either way the
    // condition's one placeholder comes before the date placeholders of the queries built from it.
    const char* rows;    // condition on V_BankAllList (alias v), one bound code
    const char* add;
    const char* dec;
};

// On the customer side, a row's PaySum raises the receivable, while GetSum plus the discount YhSum
// lowers it. Only rows counted on account (IsNoAccount 0) are read, and write-offs (ZJHX) are left
// out.
const LedgerKind kCustomer{
    .opening = "SELECT COALESCE(Qcys, 0) - COALESCE(Qcyus, 0) FROM Z_Kh WHERE khnum = ?",
    .rows = "v.Khnum = ? AND v.IsNoAccount = 0 AND v.billtypenum <> 'ZJHX'",
    .add = "COALESCE(v.PaySum, 0)",
    .dec = "COALESCE(v.GetSum, 0) + COALESCE(v.YhSum, 0)"};
// The supplier side mirrors the customer side: GetSum raises the payable, and PaySum plus YhSum
// lowers it. The same rows are read.
const LedgerKind kSupplier{
    .opening = "SELECT COALESCE(Qcyf, 0) - COALESCE(Qcyuf, 0) FROM Z_Gys WHERE gysnum = ?",
    .rows = "v.Gysnum = ? AND v.IsNoAccount = 0 AND v.billtypenum <> 'ZJHX'",
    .add = "COALESCE(v.GetSum, 0)",
    .dec = "COALESCE(v.PaySum, 0) + COALESCE(v.YhSum, 0)"};

// Passes every balance and total through RoundDian with 6, so the running sum does not carry more
// places than that from one row to the next.
double tidy(double v)
{
    return RoundDian(v, 6);
}

} // namespace

void C_BalIOMx(const QSqlDatabase& db, const QDate& sdate, const QDate& edate, const QString& code,
               const QString& kind, DataSet& out)
{
    // Trimmed and upper-cased, so " s" and "S" both pick the customer ledger.
    const QString k = kind.trimmed().toUpper();
    // Static, so it is built on the first call and reused. Its leading "v.banknum = ?" gives the
    // account kind the same single code placeholder as the other kinds, so the bind lists below
    // fit all three.
    static const QString bankRows =
        QStringLiteral("v.banknum = ? AND ") + Engine::BankMoneyRows(QStringLiteral("v"));
    // Built on each call because its row condition comes from bankRows rather than from a fixed
    // string. The nullptr here is what makes the choice at the rows line fall to bankRows.
    const LedgerKind bank{"SELECT COALESCE(QcBankBal, 0) FROM Z_Bank WHERE Banknum = ?", nullptr,
                          "COALESCE(v.GetSum, 0)", "COALESCE(v.PaySum, 0)"};
    // Any letter other than S, F or B leaves l null.
    const LedgerKind* l = k == QLatin1String("S")   ? &kCustomer
                          : k == QLatin1String("F") ? &kSupplier
                          : k == QLatin1String("B") ? &bank
                                                    : nullptr;
    if (!l)
        throw std::invalid_argument("C_BalIOMx: kind must be S, F or B");
    const QString rows = l->rows ? QString::fromLatin1(l->rows) : bankRows;
    // The same trimmed code binds the opening query, the before-start sums and the range query.
    const QString c = code.trimmed();

    // Example: Qcys 500 and Qcyus 200 give an opening of 300.
    double bal = num(ScalarOn(db, QString::fromLatin1(l->opening), {c}));
    // Binds the code first for the row condition's placeholder, then sdate for "Billdate < ?".
    // Rows dated on sdate itself fall into the range instead.
    QSqlQuery o = RunQuery(db,
                           QStringLiteral("SELECT SUM(%1), SUM(%2) FROM V_BankAllList v WHERE %3 "
                                          "AND v.Billdate < ?")
                               .arg(QLatin1String(l->add), QLatin1String(l->dec), rows),
                           {c, sdate});
    // When no rows match, both SUMs are NULL and num turns them into 0. Example: an opening of
    // 300, earlier increases of 1000 and decreases of 400 give 900.
    if (o.next())
        bal += num(o.value(0)) - num(o.value(1));
    bal = tidy(bal);

    // Fifteen fields. Every AppendRow below lists its values in this same order.
    out.OpenMemory({QStringLiteral("Billdate"), QStringLiteral("Billtype"),
                    QStringLiteral("billnum"), QStringLiteral("billtypenum"),
                    QStringLiteral("Othbilltype"), QStringLiteral("zy"), QStringLiteral("pjnum"),
                    QStringLiteral("ygname"), QStringLiteral("bmname"), QStringLiteral("czy"),
                    QStringLiteral("entmen"), QStringLiteral("AddSum"), QStringLiteral("DecSum"),
                    QStringLiteral("BalSum"), QStringLiteral("YhSum")});
    // A null value leaves AddSum, DecSum and YhSum blank on the opening row, rather than showing
    // 0.
    const QVariant none;
    // The opening row is dated sdate, is marked by its Billtype text and carries only the balance.
    out.AppendRow({sdate, QStringLiteral("期初余额"), QString(), QString(), QString(), QString(),
                   QString(), QString(), QString(), QString(), QString(), none, none, bal, none});

    // Both range ends are inclusive. The ORDER BY runs on date, entry time, bill number and
    // Autoid, so rows with equal keys always come in the same order and the running balance
    // repeats between runs. The binds follow the placeholder order: code, sdate, edate.
    QSqlQuery m = RunQuery(
        db,
        QStringLiteral("SELECT v.Billdate, v.Billtype, v.Billnum, v.billtypenum, v.Othbilltype,"
                       " v.zy, v.pjnum, y.ygname, b.bmname, v.czy, v.entmen, %1, %2, v.YhSum"
                       " FROM V_BankAllList v LEFT JOIN Z_Yg y ON y.ygnum = v.ygnum"
                       " LEFT JOIN Z_Bm b ON b.bmnum = v.bmnum"
                       " WHERE %3 AND v.Billdate >= ? AND v.Billdate <= ? ORDER BY %4")
            .arg(QLatin1String(l->add), QLatin1String(l->dec), rows,
                 Dialect::OrderBy(Dialect::Of(db),
                                  QStringLiteral("v.Billdate, v.indate, v.Billnum, v.Autoid"))),
        {c, sdate, edate});
    // Range totals for the closing row. They start at 0, so a range with no rows shows 0 for both.
    double addAll = 0, decAll = 0;
    while (m.next()) {
        // Columns 11 and 12 are the kind's increase and decrease expressions substituted as %1 and
        // %2.
        const double add = num(m.value(11)), dec = num(m.value(12));
        addAll += add;
        decAll += dec;
        // Example: a balance of 900 with a row adding 200 and taking away 50 becomes 1050.
        bal = tidy(bal + add - dec);
        // billnum and billtypenum are trimmed, because the bill drill-down reads them as keys.
        out.AppendRow({StoredDate(m.value(0)), m.value(1), m.value(2).toString().trimmed(),
                       m.value(3).toString().trimmed(), m.value(4), m.value(5), m.value(6),
                       m.value(7), m.value(8), m.value(9), m.value(10), add, dec, bal,
                       num(m.value(13))});
    }
    // The closing row is dated edate. Its balance is the last running balance, or the opening
    // balance when the range had no rows.
    out.AppendRow({edate, QStringLiteral("期末余额"), QString(), QString(), QString(), QString(),
                   QString(), QString(), QString(), QString(), QString(), tidy(addAll),
                   tidy(decAll), bal, none});
}

} // namespace Reports
