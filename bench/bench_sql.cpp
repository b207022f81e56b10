// Inserting a ledger-shaped table: 100,000 rows in one transaction, through
// the data module's helpers with bound values, and through the bare SQLite
// C API as the yardstick.
#include "Dm.h"
#include "Schema.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Each timed iteration inserts this many rows inside one transaction, and SetItemsProcessed
// multiplies it by the iteration count, so the report gives rows per second.
constexpr int kRows = 100000;

// Both benchmarks build the table from this same text, so the two timings are taken against the
// same schema, NOCASE collations included.
const char* kCreate =
    "CREATE TABLE V_BenchLedger (Autoid INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Billnum TEXT COLLATE NOCASE, Billtype TEXT, Billdate TEXT, Goodsnum TEXT COLLATE NOCASE, "
    "Cknum TEXT COLLATE NOCASE, Quantity REAL, Price REAL, Amount REAL, Rem TEXT)";
// Autoid is left out of the column list, so SQLite assigns it; the nine placeholders are bound in
// this column order.
const char* kInsert =
    "INSERT INTO V_BenchLedger (Billnum, Billtype, Billdate, Goodsnum, Cknum, Quantity, Price, "
    "Amount, Rem) VALUES (?,?,?,?,?,?,?,?,?)";

// Bill numbers repeat every 10,000 rows: i = 123456 keeps 3456, padded to four digits, giving
// "XSCK201309013456".
QString billnum(int i)
{
    return QStringLiteral("XSCK20130901%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
}

void BM_InsertThroughHelpers(benchmark::State& state)
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // If the table cannot be created, the benchmark reports an error and runs no iterations.
    if (!ExecSqlOn(db, QString::fromLatin1(kCreate))) {
        state.SkipWithError("the table could not be created");
        return;
    }
    const QString sql = QString::fromLatin1(kInsert);
    for (auto _ : state) {
        // Emptying the table is kept out of the timing, so every iteration inserts into an empty
        // table instead of one grown by kRows per earlier iteration.
        state.PauseTiming();
        ExecSqlOn(db, QStringLiteral("DELETE FROM V_BenchLedger"));
        state.ResumeTiming();
        // The guard holds all kRows inserts in one transaction, which is ended by Commit below.
        TxGuard tx(db);
        for (int i = 0; i < kRows; ++i) {
            // Quantity cycles through 1 to 17 and price through 3.25 to 7.25; for i = 23, q = 7, p
            // = 6.25 and Amount = 43.75.
            const double q = (i % 17) + 1, p = 3.25 + i % 5;
            // MustExec: a statement the database refuses ends the run.
            MustExec(db, sql,
                     {billnum(i), QStringLiteral("XSCK"), QStringLiteral("2013-09-01"),
                      QStringLiteral("GS%1").arg(i % 500, 5, 10, QLatin1Char('0')),
                      QStringLiteral("CK001"), q, p, q * p, QString()});
        }
        tx.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertBareSqlite(benchmark::State& state)
{
    TestDb t(false);
    const QByteArray path = (t.root + "/bare.db").toUtf8();
    sqlite3* h = nullptr;
    sqlite3_open(path.constData(), &h);
    // These settings decide how much the COMMIT below must write and sync, so they shape the
    // yardstick's timing.
    sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(h, kCreate, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(h, "DELETE FROM V_BenchLedger", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // IMMEDIATE takes the write lock at once, and every insert up to COMMIT falls in this one
        // transaction, like the helper benchmark's single transaction.
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        // The statement is prepared once per timed iteration and reused for every row; -1 reads
        // kInsert up to its terminating NUL.
        sqlite3_prepare_v2(h, kInsert, -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const double q = (i % 17) + 1, p = 3.25 + i % 5;
            // The same text conversions the helpers do: values start as Qt strings.
            const QByteArray bn = billnum(i).toUtf8();
            const QByteArray goods =
                QStringLiteral("GS%1").arg(i % 500, 5, 10, QLatin1Char('0')).toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes of these per-row buffers, while the
            // literals below use SQLITE_STATIC because they live for the whole program.
            sqlite3_bind_text(st, 1, bn.constData(), int(bn.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "XSCK", 4, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, "2013-09-01", 10, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, goods.constData(), int(goods.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, "CK001", 5, SQLITE_STATIC);
            sqlite3_bind_double(st, 6, q);
            sqlite3_bind_double(st, 7, p);
            sqlite3_bind_double(st, 8, q * p);
            sqlite3_bind_text(st, 9, "", 0, SQLITE_STATIC);
            sqlite3_step(st);
            // Reset returns the statement to its start for the next row; all nine parameters are
            // bound again on every pass.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_close(h);
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

// MinTime keeps each benchmark running for at least two seconds, and times are reported in
// milliseconds.
BENCHMARK(BM_InsertThroughHelpers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertBareSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The yardstick is SQLite's own C interface: there is nothing to set
    // beside it on the server.
    if (TestDb::UsingPg()) {
        fprintf(stderr, "bench_sql measures the embedded back end only; unset VELMORA_TEST_PG\n");
        // Exit code 2 marks this refusal, apart from the 1 returned for a database error.
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const DbError& e) {
        // The failing statement's text is printed first, then the error message.
        fprintf(stderr, "bench_sql: %s\n%s\n", qPrintable(e.sql), e.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
