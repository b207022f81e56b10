// Posting through the engine: purchase receipts and sales deliveries of 20
// lines, mixed, in a shop of 50 suppliers, 300 customers, 5 warehouses and
// 300 goods. The account set runs with the option "save and approve"
// (IsSaveAndSH) on, so each bill is saved and approved in one transaction,
// as an operator of such a set posts it. Beside it, the bare SQLite C API
// writes the same rows (header, lines, ledger rows, accounts-ledger row,
// stock upserts, queue entries, balance) in one transaction per bill: the
// yardstick.
//
// VELMORA_BENCH_BILLS sets the number of bills (10,000 by default). With
// VELMORA_TEST_PG set the engine pass runs on PostgreSQL; the bare pass is
// always SQLite. On PostgreSQL the shop has posted a first few bills, and
// the server has gathered its statistics, before the measured ones; the
// pass counts the statements it sent per bill; with VELMORA_BENCH_PG_LOG
// naming the server's log file (readable here, the account set's role a
// superuser), the pass also has the server log every statement of its
// connection and counts them from the log: the server's own count, which
// the client's must match. Logging slows the server, so bills/s are read
// from runs without it. With VELMORA_BENCH_WITHOUT_REPORT_INDEXES set both
// passes run without the ledger indexes that only the reports read, to
// show what those indexes cost a posting.
#include "BenchMain.h"
#include "Connection.h"
#include "Engine.h"
#include "EngineShop.h"
#include "Fixture.h"
#include "Schema.h"
#include "TestDb.h"

#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kLines = 20, kGoods = 300, kWarehouses = 5, kSuppliers = 50, kCustomers = 300;
// The bills a shop has posted on the server before the measured ones.
constexpr int kFirstBills = 50;

int billCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_BILLS");
    return n > 0 ? n : 10000;
}

using EngineShop::CkNum;
using EngineShop::GoodsNum;
using EngineShop::GysNum;
using EngineShop::KhNum;

// The partner of bill i: purchases go round the suppliers, sales round the
// customers.
QString partnerOf(int i)
{
    return i % 2 == 0 ? GysNum((i / 2) % kSuppliers) : KhNum((i / 2 * 7) % kCustomers);
}

// The goods and warehouse of line j of bill i; sales never run short, the
// opening stock is large.
int goodsOf(int i, int j)
{
    return (i * 7 + j * 3) % kGoods;
}
int ckOf(int i, int j)
{
    return (i + j) % kWarehouses;
}
double quanOf(int i, int j)
{
    return 1 + (i + j) % 9;
}
double priceOf(int i, int j)
{
    return i % 2 == 0 ? 10 + j % 5 : 15 + j % 5;
}

// The ledger indexes that serve the reports alone (posting never reads by
// them), by their columns.
void dropReportIndexes(const QSqlDatabase& db)
{
    if (!qEnvironmentVariableIsSet("VELMORA_BENCH_WITHOUT_REPORT_INDEXES"))
        return;
    const QStringList reportKeys = {
        QStringLiteral("goodsnum,billtypenum,Othbilltypenum,Othbilltype,Billdate,cknum,inquan,"
                       "Outquan,incbsum,Outcbsum"),
        QStringLiteral("Khnum,Billdate"), QStringLiteral("Gysnum,Billdate"),
        QStringLiteral("banknum,Billdate")};
    int dropped = 0;
    for (const char* table : {"V_GoodsAllList", "V_BankAllList"})
        for (const Schema::Index& ix :
             Schema::FindTable(Schema::Db::AccountSet, QLatin1String(table))->indexes)
            if (reportKeys.contains(ix.columns.join(QLatin1Char(',')), Qt::CaseInsensitive)) {
                // The name comes from the declarations, never from input.
                MustExec(db, QStringLiteral("DROP INDEX ") + ix.name);
                ++dropped;
            }
    if (dropped != reportKeys.size())
        qFatal("expected %d report indexes, found %d", int(reportKeys.size()), dropped);
}

QJsonObject world()
{
    return EngineShop::World(kGoods, kWarehouses, kSuppliers, kCustomers);
}

Engine::Bill makeBill(int i)
{
    const bool in = i % 2 == 0;
    Engine::Bill b;
    b.code = in ? QStringLiteral("CGRK") : QStringLiteral("XSCK");
    b.header = in ? QVariantMap{{"Billdate", "2024-01-05"},
                                {"InBilltype", "采购入库"},
                                {"InBilltypenum", 0},
                                {"GysNum", partnerOf(i)}}
                  : QVariantMap{{"Billdate", "2024-01-05"},
                                {"OutBilltype", "销售出库"},
                                {"OutBilltypenum", 0},
                                {"KhNum", partnerOf(i)}};
    for (int j = 0; j < kLines; ++j) {
        const double q = quanOf(i, j), p = priceOf(i, j);
        b.lines.push_back(EngineShop::Line(GoodsNum(goodsOf(i, j)), CkNum(ckOf(i, j)), q, p));
    }
    return b;
}

// The statements the server logged for one connection since `from` (a
// position in the log file), and the log's end; -1 when the log cannot be
// read.
std::pair<qint64, qint64> loggedStatements(const QString& path, qint64 from, qint64 pid)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from))
        return {-1, from};
    const QByteArray mark = "[" + QByteArray::number(pid) + "] LOG:  statement: ";
    qint64 n = 0;
    while (!f.atEnd())
        if (f.readLine().contains(mark))
            ++n;
    return {n, f.pos()};
}

void BM_EngineSaveApprove(benchmark::State& state)
{
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    Fixture::LoadWorld(db, world());
    dropReportIndexes(db);
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    // On the server the shop has posted its first bills and the server's
    // autovacuum has gathered its statistics from them, as it does within
    // a minute of the first fifty rows. A ledger that grows from empty to
    // thousands of rows before its first statistics is a benchmark's
    // artefact: plans made while it was empty would be kept all along.
    const int first = TestDb::UsingPg() ? kFirstBills : 0;
    if (first > 0) {
        for (int i = 0; i < first; ++i) {
            Engine::Bill b = makeBill(i);
            if (const Engine::Outcome a = Engine::PostBill(db, b, who); !a.ok)
                qFatal("%s", qPrintable(a.message));
        }
        MustExec(db, QStringLiteral("ANALYZE"));
    }
    const int n = billCount();
    std::vector<Engine::Bill> bills;
    for (int i = 0; i < n; ++i)
        bills.push_back(makeBill(first + i));
    const QString log = qEnvironmentVariable("VELMORA_BENCH_PG_LOG");
    const bool serverLog = TestDb::UsingPg() && !log.isEmpty();
    qint64 pid = 0, logFrom = 0;
    if (serverLog) {
        MustExec(db, QStringLiteral("SET log_statement = 'all'"));
        pid = ScalarOn(db, QStringLiteral("SELECT pg_backend_pid()"), {}).toLongLong();
        logFrom = loggedStatements(log, 0, pid).second;
    }
    const qint64 sentBefore = StatementsSent(db);
    for (auto _ : state) {
        for (Engine::Bill& b : bills) {
            // Saved and approved at once: the set's IsSaveAndSH is on.
            const Engine::Outcome a = Engine::PostBill(db, b, who);
            if (!a.ok) {
                state.SkipWithError(qPrintable(a.message));
                return;
            }
        }
    }
    state.counters["bills_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    if (TestDb::UsingPg())
        state.counters["statements_per_bill"] = double(StatementsSent(db) - sentBefore) / n;
    if (serverLog) {
        MustExec(db, QStringLiteral("RESET log_statement"));
        // The server writes its log a moment after the statement ran.
        QThread::msleep(500);
        const qint64 logged = loggedStatements(log, logFrom, pid).first;
        // The RESET itself is logged too.
        state.counters["logged_per_bill"] = logged < 0 ? -1 : double(logged - 1) / n;
    }
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

// The statements of the bare pass, prepared once.
struct Bare
{
    sqlite3* h = nullptr;
    sqlite3_stmt* s[11] = {};
    enum { InHdr, OutHdr, InLine, OutLine, Ledger, Bank, Stock, Queue, Approve, GysBal, KhBal };

    void prepare(int i, const char* sql)
    {
        if (sqlite3_prepare_v2(h, sql, -1, &s[i], nullptr) != SQLITE_OK)
            qFatal("bare: %s: %s", sql, sqlite3_errmsg(h));
    }
    static void text(sqlite3_stmt* st, int i, const QByteArray& v)
    {
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void step(int i)
    {
        if (sqlite3_step(s[i]) != SQLITE_DONE)
            qFatal("bare step: %s", sqlite3_errmsg(h));
        sqlite3_reset(s[i]);
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("bare: %s: %s", sql, sqlite3_errmsg(h));
    }
};

void BM_BareSqlite(benchmark::State& state)
{
    TestDb t(false);
    const QString path = t.root + QStringLiteral("/bare.db");
    QString error;
    if (!Conn::OpenSqliteFile(path, QStringLiteral("bare-build"), &error, true))
        qFatal("%s", qPrintable(error));
    {
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare-build"), false);
        if (!Schema::CreateAccountSet(db, &error))
            qFatal("%s", qPrintable(error));
        Fixture::LoadWorld(db, world());
        dropReportIndexes(db);
    }
    Conn::Close(QStringLiteral("bare-build"));
    Bare b;
    if (sqlite3_open(path.toUtf8().constData(), &b.h) != SQLITE_OK)
        qFatal("bare: cannot open %s", qPrintable(path));
    b.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    b.prepare(Bare::InHdr, "INSERT INTO B_GoodsIn (Billnum, Billdate, InBilltype, InBilltypenum, "
                           "GysNum, Czy, Indate, IsSh, QuanSum, TotSum) VALUES "
                           "(?,?,'采购入库',0,?,'Admin',?,0,?,?)");
    b.prepare(Bare::OutHdr, "INSERT INTO B_GoodsOut (Billnum, Billdate, OutBilltype, "
                            "OutBilltypenum, KhNum, Czy, Indate, IsSh, QuanSum, TotSum) VALUES "
                            "(?,?,'销售出库',0,?,'Admin',?,0,?,?)");
    const char* line = "INSERT INTO %s (Billnum, Rownum, Goodsnum, Cknum, Units, BasicUnits, "
                       "Fzsf, Quantity, Price, UnitPrice, Unitsum, BasicQuan, BasicPrice) VALUES "
                       "(?,?,?,?,'个','个',1,?,?,?,?,?,?)";
    b.prepare(Bare::InLine, QByteArray(line).replace("%s", "B_GoodsInList").constData());
    b.prepare(Bare::OutLine, QByteArray(line).replace("%s", "B_GoodsOutList").constData());
    b.prepare(Bare::Ledger,
              "INSERT INTO V_GoodsAllList (Billdate, Billnum, Billtype, billtypenum, Gysnum, "
              "Khnum, cknum, goodsnum, Quantity, Price, Unitsum, fzsf, units, basicunits, "
              "batchnum, inquan, inprice, insum, incbPrice, incbsum, Outquan, OutPrice, Outsum, "
              "OutcbPrice, Outcbsum, czy, entmen, Rownum, indate, shdate) VALUES "
              "(?,?,?,?,?,?,?,?,?,?,?,1,'个','个','',?,?,?,?,?,?,?,?,?,?,'Admin','Admin',?,?,?)");
    b.prepare(Bare::Bank, "INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, billtypenum, "
                          "Gysnum, Khnum, banknum, Isgoods, czy, entmen, indate, shdate, YhSum, "
                          "PaySum, GetSum, IsYu, IsNoAccount) VALUES "
                          "(?,?,?,?,?,?,'',1,'Admin','Admin',?,?,0,0,?,0,0)");
    b.prepare(Bare::Stock, "INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Allsum) "
                           "VALUES (?,?,'',?,?) ON CONFLICT (Goodsnum, Cknum, batchnum) DO "
                           "UPDATE SET Quantity = Quantity + excluded.Quantity, Allsum = Allsum "
                           "+ excluded.Allsum");
    b.prepare(Bare::Queue, "INSERT INTO Oth_GoodsEdit (goodsnum, cknum, batchnum, indate) VALUES "
                           "(?,?,'',?) ON CONFLICT DO NOTHING");
    b.prepare(Bare::Approve, "UPDATE B_GoodsIn SET IsSh = 1, Entmen = 'Admin', ShDate = ? WHERE "
                             "Billnum = ? AND IsSh = 0");
    b.prepare(Bare::GysBal,
              "UPDATE Z_Gys SET YfSum = YfSum + ?, gysbal = gysbal + ? WHERE gysnum = ?");
    b.prepare(Bare::KhBal, "UPDATE Z_Kh SET YsSum = YsSum + ?, khbal = khbal + ? WHERE khnum = ?");
    sqlite3_stmt* approveOut = nullptr;
    if (sqlite3_prepare_v2(b.h,
                           "UPDATE B_GoodsOut SET IsSh = 1, Entmen = 'Admin', ShDate = ? WHERE "
                           "Billnum = ? AND IsSh = 0",
                           -1, &approveOut, nullptr) != SQLITE_OK)
        qFatal("bare: %s", sqlite3_errmsg(b.h));
    const int n = billCount();
    const QByteArray date = "2024-01-05", now = "2024-01-05 10:00:00";
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            const bool in = i % 2 == 0;
            const QByteArray code = in ? "CGRK" : "XSCK";
            const QByteArray num = code + "-20240105-" + QByteArray::number(i / 2 + 1);
            const QByteArray partner = partnerOf(i).toUtf8();
            b.exec("BEGIN IMMEDIATE");
            double quanSum = 0, totSum = 0;
            for (int j = 0; j < kLines; ++j) {
                quanSum += quanOf(i, j);
                totSum += quanOf(i, j) * priceOf(i, j);
            }
            sqlite3_stmt* h = b.s[in ? Bare::InHdr : Bare::OutHdr];
            Bare::text(h, 1, num);
            Bare::text(h, 2, date);
            Bare::text(h, 3, partner);
            Bare::text(h, 4, now);
            sqlite3_bind_double(h, 5, quanSum);
            sqlite3_bind_double(h, 6, totSum);
            b.step(in ? Bare::InHdr : Bare::OutHdr);
            for (int j = 0; j < kLines; ++j) {
                const double q = quanOf(i, j), p = priceOf(i, j);
                const QByteArray g = GoodsNum(goodsOf(i, j)).toUtf8(),
                                 c = CkNum(ckOf(i, j)).toUtf8();
                sqlite3_stmt* l = b.s[in ? Bare::InLine : Bare::OutLine];
                Bare::text(l, 1, num);
                sqlite3_bind_int(l, 2, j + 1);
                Bare::text(l, 3, g);
                Bare::text(l, 4, c);
                for (int k = 0; k < 6; ++k)
                    sqlite3_bind_double(l, 5 + k, k == 0 || k == 4 ? q : k == 3 ? q * p : p);
                b.step(in ? Bare::InLine : Bare::OutLine);
                sqlite3_stmt* r = b.s[Bare::Ledger];
                Bare::text(r, 1, date);
                Bare::text(r, 2, num);
                Bare::text(r, 3, in ? "采购入库" : "销售出库");
                Bare::text(r, 4, code);
                Bare::text(r, 5, in ? partner : QByteArray());
                Bare::text(r, 6, in ? QByteArray() : partner);
                Bare::text(r, 7, c);
                Bare::text(r, 8, g);
                sqlite3_bind_double(r, 9, q);
                sqlite3_bind_double(r, 10, p);
                sqlite3_bind_double(r, 11, q * p);
                const double io[10] = {
                    in ? q : 0, in ? p : 0, in ? q * p : 0, in ? p : 0,     in ? q * p : 0,
                    in ? 0 : q, in ? 0 : p, in ? 0 : q * p, in ? 0.0 : 9.0, in ? 0 : q * 9};
                for (int k = 0; k < 10; ++k)
                    sqlite3_bind_double(r, 12 + k, io[k]);
                sqlite3_bind_int(r, 22, j + 1);
                Bare::text(r, 23, now);
                Bare::text(r, 24, now);
                b.step(Bare::Ledger);
                sqlite3_stmt* st = b.s[Bare::Stock];
                Bare::text(st, 1, g);
                Bare::text(st, 2, c);
                sqlite3_bind_double(st, 3, in ? q : -q);
                sqlite3_bind_double(st, 4, in ? q * p : -q * 9);
                b.step(Bare::Stock);
                sqlite3_stmt* qu = b.s[Bare::Queue];
                Bare::text(qu, 1, g);
                Bare::text(qu, 2, c);
                Bare::text(qu, 3, now);
                b.step(Bare::Queue);
            }
            sqlite3_stmt* bk = b.s[Bare::Bank];
            Bare::text(bk, 1, date);
            Bare::text(bk, 2, num);
            Bare::text(bk, 3, in ? "采购入库" : "销售出库");
            Bare::text(bk, 4, code);
            Bare::text(bk, 5, in ? partner : QByteArray());
            Bare::text(bk, 6, in ? QByteArray() : partner);
            Bare::text(bk, 7, now);
            Bare::text(bk, 8, now);
            sqlite3_bind_double(bk, 9, in ? 0 : totSum);
            b.step(Bare::Bank);
            sqlite3_stmt* bal = b.s[in ? Bare::GysBal : Bare::KhBal];
            sqlite3_bind_double(bal, 1, totSum);
            sqlite3_bind_double(bal, 2, totSum);
            Bare::text(bal, 3, partner);
            b.step(in ? Bare::GysBal : Bare::KhBal);
            sqlite3_stmt* ap = in ? b.s[Bare::Approve] : approveOut;
            Bare::text(ap, 1, now);
            Bare::text(ap, 2, num);
            if (sqlite3_step(ap) != SQLITE_DONE)
                qFatal("bare approve: %s", sqlite3_errmsg(b.h));
            sqlite3_reset(ap);
            b.exec("COMMIT");
        }
    }
    sqlite3_finalize(approveOut);
    for (sqlite3_stmt* st : b.s)
        sqlite3_finalize(st);
    sqlite3_close(b.h);
    state.counters["bills_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_EngineSaveApprove)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(argc, argv, {}, RatioRepetitions);
    const double engine = run.Counter("BM_EngineSaveApprove", "bills_per_s"),
                 bare = run.Counter("BM_BareSqlite", "bills_per_s");
    if (engine > 0)
        std::printf("%d bills of %d lines, median of the runs: engine on %s %.1f bills/s\n",
                    billCount(), kLines, TestDb::UsingPg() ? "PostgreSQL" : "SQLite", engine);
    if (engine > 0 && TestDb::UsingPg()) {
        std::printf("statements sent per bill: %.1f (goal: at most 37)\n",
                    run.Counter("BM_EngineSaveApprove", "statements_per_bill"));
        if (const double logged = run.Counter("BM_EngineSaveApprove", "logged_per_bill"))
            std::printf("statements in the server's log per bill: %.1f\n", logged);
    }
    // The yardstick is SQLite's own C API: a ratio means something only when
    // the engine ran on SQLite too.
    if (engine > 0 && bare > 0 && !TestDb::UsingPg())
        std::printf("bare SQLite %.1f bills/s, bare is %.2f times the engine (goal: at most "
                    "2)\n",
                    bare, bare / engine);
    return run.ExitCode();
}
