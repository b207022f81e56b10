// Recosting a year of a busy shop: 2,000 goods in 5 warehouses, 100 goods
// ledger rows per stock key over 2024 (1,000,000 rows by default), half of
// them outgoing, from purchase receipts and other receipts in, sales
// deliveries and consignment deliveries out, with the outgoing bill lines
// the costs are written back to. Every out-cost is stored as 0 first, so
// the walk writes each outgoing row, its bill line and each stock row.
//
// Beside the product's full recost ("all"), the bare SQLite C API reads the
// same rows in key order, computes the same moving averages and writes the
// same out-costs, line costs and stock rows, once committing per key (as the
// product did before it committed in batches) and once in one transaction:
// the yardstick (goal: the product within twice the one-transaction pass). The peak resident memory
// printed is the process's high-water mark after the product's run, before the bare pass.
//
// VELMORA_BENCH_ROWS sets the number of ledger rows (rounded to whole
// stock-key timelines). With VELMORA_TEST_PG set the product's pass runs
// on PostgreSQL; the bare pass is always SQLite.
#include "BenchMain.h"
#include "Connection.h"
#include "Cost.h"
#include "Engine.h"
#include "Fixture.h"
#include "Schema.h"
#include "TestDb.h"

#include <QFile>
#include <QJsonArray>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int kWarehouses = 5, kPerKey = 100, kLinesPerBill = 20, kRowsPerInsert = 200;
long g_peakKb = 0;
double g_productTotal = 0, g_bareTotal = 0, g_bareOneTxTotal = 0;

int keyCount()
{
    const int rows = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    const int n = rows > 0 ? rows : 1000000;
    // Whole timelines, and whole bills of lines sharing a timeline position.
    const int keys = std::max(kLinesPerBill, n / kPerKey);
    return keys / kLinesPerBill * kLinesPerBill;
}

QString goodsNum(int g)
{
    return QStringLiteral("GS%1").arg(g, 5, 10, QLatin1Char('0'));
}
QString ckNum(int c)
{
    return QStringLiteral("CK%1").arg(c, 5, 10, QLatin1Char('0'));
}

// Position i of a key's timeline: five rows in, then five rows out that
// never take more than came in, so stock stays at or above zero.
struct Slot
{
    const char* code;
    const char* name;
    bool in;
};
Slot slotOf(int i)
{
    const int p = i % 10;
    if (p < 5)
        return p == 4 ? Slot{"QTRK", "其他入库", true} : Slot{"CGRK", "采购入库", true};
    return p == 9 ? Slot{"WTDX", "委托代销", false} : Slot{"XSCK", "销售出库", false};
}
double quanOf(int key, int i)
{
    const int p = i % 10;
    return p < 5 ? 10 + (key + i) % 7 : 1 + (key + i) % 9;
}
double priceOf(int key, int i)
{
    return 8 + ((key * 13 + i * 7) % 500) / 100.0;
}
QDate dateOf(int i)
{
    return QDate(2024, 1, 1).addDays(i * 365 / kPerKey);
}

QJsonObject world(int keys)
{
    QJsonArray goods, cks;
    for (int g = 0; g < keys / kWarehouses + 1; ++g)
        goods.append(QJsonObject{{"Goodsnum", goodsNum(g)},
                                 {"Goodsname", QStringLiteral("商品%1").arg(g)},
                                 {"Units", QStringLiteral("个")},
                                 {"Hstypenum", 0}});
    for (int c = 0; c < kWarehouses; ++c)
        cks.append(QJsonObject{{"cknum", ckNum(c)}, {"ckname", QStringLiteral("仓库%1").arg(c)}});
    return {{"options", QJsonObject{{"IsSysStat", 1},
                                    {"StatDate", "2024-01-01"},
                                    {"NowDate", "2024-01-01"},
                                    {"IsFStock", 0}}},
            {"goods", goods},
            {"warehouses", cks}};
}

// Writes the ledger, the outgoing lines and the stock rows with multi-row
// inserts of bound values (the same statements on both back ends).
void buildLedger(const QSqlDatabase& db, int keys)
{
    const QString ledger = QStringLiteral(
        "INSERT INTO V_GoodsAllList (Billdate, Billnum, Billtype, billtypenum, cknum, goodsnum, "
        "Quantity, Price, Unitsum, fzsf, units, basicunits, batchnum, inquan, inprice, insum, "
        "incbPrice, incbsum, Outquan, OutPrice, Outsum, OutcbPrice, Outcbsum, czy, entmen, "
        "Rownum, indate, shdate, Issh, IsSetAcc) VALUES ");
    const QString ledgerRow =
        QStringLiteral("(?,?,?,?,?,?,?,?,?,1,'个','个','',?,?,?,?,?,?,?,?,0,0,'Admin','Admin',?,"
                       "?,?,1,0)");
    const QString outLine = QStringLiteral(
        " (Billnum, Rownum, Goodsnum, Cknum, Units, BasicUnits, Fzsf, Quantity, Price, "
        "UnitPrice, Unitsum, BasicQuan, BasicPrice, CbPrice, CbSum) VALUES ");
    const QString outLineRow = QStringLiteral("(?,?,?,?,'个','个',1,?,?,?,?,?,?,0,0)");

    struct Batch
    {
        QString head, row;
        Binds binds;
        int rows = 0;
    };
    Batch led{ledger, ledgerRow},
        xs{QStringLiteral("INSERT INTO B_GoodsOutList") + outLine, outLineRow},
        wt{QStringLiteral("INSERT INTO B_GoodsOutWTList") + outLine, outLineRow};
    auto flush = [&db](Batch& b) {
        if (b.rows == 0)
            return;
        QString sql = b.head;
        for (int r = 0; r < b.rows; ++r)
            sql += (r ? QStringLiteral(",") : QString()) + b.row;
        MustExec(db, sql, b.binds);
        b.binds.clear();
        b.rows = 0;
    };
    auto add = [&flush](Batch& b, Binds v) {
        b.binds << v;
        if (++b.rows == kRowsPerInsert)
            flush(b);
    };

    TxGuard tx(db);
    for (int i = 0; i < kPerKey; ++i) {
        const Slot s = slotOf(i);
        const QString date = dateOf(i).toString(Qt::ISODate);
        const QString stamp = date + QStringLiteral(" 10:00:00");
        for (int key = 0; key < keys; ++key) {
            // Lines of one bill share a timeline position: key / 20 is the
            // bill of the position.
            const QString bill = QStringLiteral("%1-%2-%3")
                                     .arg(QLatin1String(s.code))
                                     .arg(i)
                                     .arg(key / kLinesPerBill);
            const int rownum = key % kLinesPerBill + 1;
            const QString g = goodsNum(key / kWarehouses), c = ckNum(key % kWarehouses);
            const double q = quanOf(key, i), p = priceOf(key, i);
            const double in = s.in ? 1 : 0, out = s.in ? 0 : 1;
            add(led, {date,
                      bill,
                      QString::fromUtf8(s.name),
                      QLatin1String(s.code),
                      c,
                      g,
                      q,
                      p,
                      q * p,
                      in * q,
                      in * p,
                      in * q * p,
                      in * p,
                      in * q * p,
                      out * q,
                      out * p * 1.3,
                      out * q * p * 1.3,
                      rownum,
                      stamp,
                      stamp});
            if (!s.in)
                add(QLatin1String(s.code) == QLatin1String("XSCK") ? xs : wt,
                    {bill, rownum, g, c, q, p * 1.3, p * 1.3, q * p * 1.3, q, p * 1.3});
        }
    }
    flush(led);
    flush(xs);
    flush(wt);
    for (int key = 0; key < keys; ++key)
        MustExec(db,
                 QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, "
                                "Allsum) VALUES (?,?,'',0,0,0)"),
                 {goodsNum(key / kWarehouses), ckNum(key % kWarehouses)});
    tx.Commit();
}

double outCostTotal(const QSqlDatabase& db)
{
    return ScalarOn(db, QStringLiteral("SELECT SUM(Outcbsum) FROM V_GoodsAllList")).toDouble();
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ProductRecost(benchmark::State& state)
{
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const int keys = keyCount();
    Fixture::LoadWorld(db, world(keys));
    buildLedger(db, keys);
    qint64 lastTotal = 0;
    for (auto _ : state) {
        Engine::RunCostRecalc(db, QStringLiteral("all"),
                              [&lastTotal](qint64, qint64 total) { lastTotal = total; });
    }
    g_peakKb = peakKb();
    g_productTotal = outCostTotal(db);
    state.counters["rows"] = double(keys) * kPerKey;
    state.counters["keys"] = double(lastTotal);
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

// The bare pass's statements, prepared once.
struct Bare
{
    sqlite3* h = nullptr;
    sqlite3_stmt *keys = nullptr, *rows = nullptr, *setRow = nullptr, *setXs = nullptr,
                 *setWt = nullptr, *setStock = nullptr;

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) != SQLITE_OK)
            qFatal("bare: %s: %s", sql, sqlite3_errmsg(h));
        return s;
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(h, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("bare: %s: %s", sql, sqlite3_errmsg(h));
    }
    static void done(sqlite3* h, sqlite3_stmt* s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            qFatal("bare step: %s", sqlite3_errmsg(h));
        sqlite3_reset(s);
    }
    ~Bare()
    {
        for (sqlite3_stmt* s : {keys, rows, setRow, setXs, setWt, setStock})
            sqlite3_finalize(s);
        sqlite3_close(h);
    }
};

double r6(double v)
{
    return std::round(v * 1e6) / 1e6;
}
double r8(double v)
{
    return std::round(v * 1e8) / 1e8;
}

// The bare passes' account set, built once and walked by both.
struct BareWorld
{
    TestDb t{false};
    QString path;
    BareWorld()
    {
        path = t.root + QStringLiteral("/bare.db");
        const int keys = keyCount();
        QString error;
        if (!Conn::OpenSqliteFile(path, QStringLiteral("bare-build"), &error, true))
            qFatal("%s", qPrintable(error));
        {
            const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bare-build"), false);
            if (!Schema::CreateAccountSet(db, &error))
                qFatal("%s", qPrintable(error));
            Fixture::LoadWorld(db, world(keys));
            buildLedger(db, keys);
        }
        Conn::Close(QStringLiteral("bare-build"));
    }
};

// Made by the first bare pass; the one-transaction pass, which runs last,
// removes it while the application is still there.
std::unique_ptr<BareWorld> g_bareWorld;

BareWorld& bareWorld()
{
    if (!g_bareWorld)
        g_bareWorld = std::make_unique<BareWorld>();
    return *g_bareWorld;
}

// `oneTx`: the whole pass in one transaction instead of one per key.
void bareSqlite(benchmark::State& state, bool oneTx)
{
    const QString path = bareWorld().path;
    const int keys = keyCount();
    Bare b;
    sqlite3_open(path.toUtf8().constData(), &b.h);
    b.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    b.keys = b.prepare("SELECT Goodsnum, Cknum FROM V_Stock ORDER BY Autoid");
    b.rows = b.prepare("SELECT Autoid, Billnum, billtypenum, Rownum, inquan, incbsum, Outquan "
                       "FROM V_GoodsAllList WHERE goodsnum = ? AND cknum = ? AND batchnum = '' "
                       "AND IsSetAcc = 0 ORDER BY Billdate, indate, Rownum, Autoid");
    b.setRow = b.prepare("UPDATE V_GoodsAllList SET OutcbPrice = ?, Outcbsum = ? WHERE Autoid = ?");
    const char* line = "UPDATE %s SET CbPrice = ?, CbSum = ? WHERE Billnum = ? AND Goodsnum = ? "
                       "AND Cknum = ? AND Rownum = ?";
    b.setXs = b.prepare(QByteArray(line).replace("%s", "B_GoodsOutList").constData());
    b.setWt = b.prepare(QByteArray(line).replace("%s", "B_GoodsOutWTList").constData());
    b.setStock = b.prepare("UPDATE V_Stock SET Quantity = ?, Price = ?, Allsum = ? WHERE "
                           "Goodsnum = ? AND Cknum = ? AND batchnum = ''");
    std::vector<std::pair<QByteArray, QByteArray>> keyList;
    while (sqlite3_step(b.keys) == SQLITE_ROW)
        keyList.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(b.keys, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(b.keys, 1)));
    auto text = [](sqlite3_stmt* s, int i, const QByteArray& v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    for (auto _ : state) {
        if (oneTx)
            b.exec("BEGIN IMMEDIATE");
        for (const auto& [g, c] : keyList) {
            if (!oneTx)
                b.exec("BEGIN IMMEDIATE");
            text(b.rows, 1, g);
            text(b.rows, 2, c);
            double q = 0, a = 0, p = 0;
            while (sqlite3_step(b.rows) == SQLITE_ROW) {
                const double inq = sqlite3_column_double(b.rows, 4);
                const double outq = sqlite3_column_double(b.rows, 6);
                if (inq != 0) {
                    q = r8(q + inq);
                    a += sqlite3_column_double(b.rows, 5);
                    p = q != 0 ? r8(a / q) : 0.0;
                    continue;
                }
                q = r8(q - outq);
                const double price = r6(p), sum = r6(outq * p);
                sqlite3_bind_double(b.setRow, 1, price);
                sqlite3_bind_double(b.setRow, 2, sum);
                sqlite3_bind_int64(b.setRow, 3, sqlite3_column_int64(b.rows, 0));
                Bare::done(b.h, b.setRow);
                const QByteArray type(
                    reinterpret_cast<const char*>(sqlite3_column_text(b.rows, 2)));
                sqlite3_stmt* l = type == "XSCK" ? b.setXs : b.setWt;
                sqlite3_bind_double(l, 1, price);
                sqlite3_bind_double(l, 2, sum);
                text(l, 3, reinterpret_cast<const char*>(sqlite3_column_text(b.rows, 1)));
                text(l, 4, g);
                text(l, 5, c);
                sqlite3_bind_int(l, 6, sqlite3_column_int(b.rows, 3));
                Bare::done(b.h, l);
                a -= outq * p;
                if (q == 0)
                    p = 0;
            }
            sqlite3_reset(b.rows);
            sqlite3_bind_double(b.setStock, 1, std::round(q * 1e4) / 1e4);
            sqlite3_bind_double(b.setStock, 2, q != 0 ? r6(a / q) : 0.0);
            sqlite3_bind_double(b.setStock, 3, r6(a));
            text(b.setStock, 4, g);
            text(b.setStock, 5, c);
            Bare::done(b.h, b.setStock);
            if (!oneTx)
                b.exec("COMMIT");
        }
        if (oneTx)
            b.exec("COMMIT");
    }
    sqlite3_stmt* total = b.prepare("SELECT SUM(Outcbsum) FROM V_GoodsAllList");
    sqlite3_step(total);
    (oneTx ? g_bareOneTxTotal : g_bareTotal) = sqlite3_column_double(total, 0);
    sqlite3_finalize(total);
    state.counters["rows"] = double(keys) * kPerKey;
}

void BM_BareSqlite(benchmark::State& state)
{
    bareSqlite(state, false);
}

void BM_BareSqliteOneTx(benchmark::State& state)
{
    bareSqlite(state, true);
    g_bareWorld.reset();
}

} // namespace

BENCHMARK(BM_ProductRecost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqliteOneTx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    const auto f = RunBenchmarks(argc, argv);
    const double product = f.count("BM_ProductRecost") ? f.at("BM_ProductRecost").seconds : 0;
    const double bare = f.count("BM_BareSqlite") ? f.at("BM_BareSqlite").seconds : 0;
    const double oneTx = f.count("BM_BareSqliteOneTx") ? f.at("BM_BareSqliteOneTx").seconds : 0;
    if (product > 0 && bare > 0 && oneTx > 0)
        std::printf("%d ledger rows: product %.2f s (peak RSS %.0f MB), bare SQLite %.2f s with a "
                    "commit per key, %.2f s in one transaction; the product takes %.2f times the "
                    "one-transaction pass (goal: at most 2 on SQLite); out-cost totals %.2f, %.2f "
                    "and %.2f\n",
                    keyCount() * kPerKey, product, g_peakKb / 1024.0, bare, oneTx, product / oneTx,
                    g_productTotal, g_bareTotal, g_bareOneTxTotal);
    return 0;
}
