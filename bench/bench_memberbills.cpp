// Member sales and the member list on a large member book.
//
// (a) 5,000 deliveries of 10 lines to members (part paid from the card's
//     stored value, points per goods unit, across 100 cards that each hold
//     2,000 ledger rows) beside 5,000 identical deliveries to customers
//     without a card, each saved and approved; the member ones should take
//     at most 1.5 times as long on SQLite.
// (c) 50,000 cards: the member list's first screen with the expiry of due
//     cards (under 300 ms), a quick-find keystroke and a picker search
//     (under 100 ms each).
//
// Runs on the embedded back end, or on PostgreSQL when VELMORA_TEST_PG is
// set; VELMORA_BENCH_BILLS scales (a).
#include "BenchMain.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "Fixture.h"
#include "MemberSearch.h"
#include "Members.h"
#include "TestDb.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kGoods = 40;
constexpr int kCards = 100;
constexpr int kLines = 10;
constexpr int kLedgerPerCard = 2000;

int billCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_BILLS");
    return n > 0 ? n : 5000;
}

QString goodsNum(int g)
{
    return QStringLiteral("G%1").arg(g, 4, 10, QLatin1Char('0'));
}
QString memberKh(int c)
{
    return QStringLiteral("KM%1").arg(c, 4, 10, QLatin1Char('0'));
}
// The card numbers are written the same way by the ledger's inserts below
// ('HY' || (10000 + card)), on either back end.
QString cardNum(int c)
{
    return QStringLiteral("HY%1").arg(10000 + c);
}
QString plainKh(int c)
{
    return QStringLiteral("KP%1").arg(c, 4, 10, QLatin1Char('0'));
}

QJsonObject world()
{
    QJsonArray goods, opening, kh, members;
    for (int g = 0; g < kGoods; ++g) {
        goods.append(QJsonObject{{"Goodsnum", goodsNum(g)},
                                 {"Goodsname", QStringLiteral("商品%1").arg(g)},
                                 {"Units", QStringLiteral("个")},
                                 {"Hstypenum", 0}});
        opening.append(QJsonObject{
            {"Goodsnum", goodsNum(g)}, {"Cknum", "CK1"}, {"Quantity", 1e8}, {"Price", 9}});
    }
    for (int c = 0; c < kCards; ++c) {
        kh.append(
            QJsonObject{{"khnum", memberKh(c)}, {"khname", QStringLiteral("会员客户%1").arg(c)}});
        kh.append(QJsonObject{{"khnum", plainKh(c)}, {"khname", QStringLiteral("客户%1").arg(c)}});
        members.append(QJsonObject{{"Cardnum", cardNum(c)},
                                   {"Membertype", QStringLiteral("储值卡")},
                                   {"Hyname", QStringLiteral("会员%1").arg(c)},
                                   {"Linkkhnum", memberKh(c)}});
    }
    return {
        {"options", QJsonObject{{"IsSysStat", 1},
                                {"StatDate", "2024-01-01"},
                                {"NowDate", "2024-01-01"},
                                {"IsFStock", 0},
                                {"IsSaveAndSH", 1}}},
        {"goods", goods},
        {"warehouses", QJsonArray{QJsonObject{{"cknum", "CK1"}, {"ckname", "总仓"}}}},
        {"customers", kh},
        {"accounts",
         QJsonArray{QJsonObject{{"Banknum", "B1"}, {"Bankname", "基本户"}, {"QcBankBal", 0}}}},
        {"openingStock", opening},
        {"cardTypes", QJsonArray{QJsonObject{
                          {"Membertype", "储值卡"}, {"IsCZ", 1}, {"IsJf", 1}, {"IsJfGoods", 1}}}},
        {"members", members}};
}

std::unique_ptr<TestDb> ta;

TestDb& salesWorld()
{
    if (ta)
        return *ta;
    Engine::InstallSqlFunctions();
    ta = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    Fixture::LoadWorld(db, world());
    TxGuard tx(db);
    // Points per goods unit, and each card's history: 2,000 rows, three in
    // four of them top-ups, so that its stored value covers every payment.
    // Row i belongs to card i % 100; its kind follows i / 100, so that every
    // card gets both kinds.
    MustExec(db, QStringLiteral("UPDATE Z_GoodsUnits SET JfSum = 1"));
    MustExec(db, QStringLiteral("CREATE TABLE T_BenchN (i INTEGER PRIMARY KEY)"));
    for (int i = 0; i < kCards * kLedgerPerCard; ++i)
        MustExec(db, QStringLiteral("INSERT INTO T_BenchN (i) VALUES (?)"), {i});
    MustExec(db,
             QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, Cztype, GetSum, CzSum, "
                            "JfSum, Indate) SELECT 'HY' || CAST(10000 + i % ? AS TEXT), CASE "
                            "(i / ?) % 4 WHEN 3 THEN 'jfadd' ELSE 'czadd' END, '', 0, CASE (i / "
                            "?) % 4 WHEN 3 THEN 0 ELSE 1000 END, CASE (i / ?) % 4 WHEN 3 THEN 2 "
                            "ELSE 0 END, '2024-01-02 10:00:00' FROM T_BenchN"),
             {kCards, kCards, kCards, kCards});
    tx.Commit();
    Engine::Members::RecomputeAllCards(db);
    if (TestDb::UsingPg())
        MustExec(db, QStringLiteral("ANALYZE"));
    return *ta;
}

Engine::Bill delivery(int i, bool member)
{
    Engine::Bill b;
    b.code = QStringLiteral("XSCK");
    const int c = i % kCards;
    double total = 0;
    for (int j = 0; j < kLines; ++j) {
        const double q = 1 + (i + j) % 5, p = 10 + j % 7;
        total += q * p;
        b.lines.push_back({{"Goodsnum", goodsNum((i * 7 + j * 3) % kGoods)},
                           {"Cknum", "CK1"},
                           {"Units", "个"},
                           {"BasicUnits", "个"},
                           {"Fzsf", 1},
                           {"Quantity", q},
                           {"Price", p},
                           {"UnitPrice", p},
                           {"Unitsum", q * p},
                           {"BasicQuan", q},
                           {"BasicPrice", p}});
    }
    // Half the bill is received: from the card for a member, into the
    // account otherwise.
    b.header = {{"Billdate", "2024-01-05"},
                {"OutBilltype", "销售出库"},
                {"OutBilltypenum", 0},
                {"KhNum", member ? memberKh(c) : plainKh(c)},
                {"GetSum", total / 2},
                {"IsCzGet", member ? 1 : 0},
                {"Banknum", member ? QString() : QStringLiteral("B1")}};
    return b;
}

void runDeliveries(benchmark::State& state, bool member)
{
    // Each kind in a world of its own, set up alike: bill numbers follow the
    // server's day, which numbers at most 9,999 bills of a type.
    ta.reset();
    const QSqlDatabase db = salesWorld().dm->ADOConnMain;
    const int n = billCount();
    std::vector<Engine::Bill> bills;
    for (int i = 0; i < n; ++i)
        bills.push_back(delivery(i, member));
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    for (auto _ : state) {
        for (size_t i = 0; i < bills.size(); ++i) {
            const Engine::Outcome o = Engine::PostBill(db, bills[i], who);
            if (!o.ok) {
                state.SkipWithError(
                    qPrintable(QStringLiteral("bill %1: %2").arg(i + 1).arg(o.message)));
                return;
            }
        }
    }
    state.counters["bills"] = n;
}

void BM_PlainDeliveries(benchmark::State& state)
{
    runDeliveries(state, false);
}
void BM_MemberDeliveries(benchmark::State& state)
{
    runDeliveries(state, true);
}
BENCHMARK(BM_PlainDeliveries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_MemberDeliveries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- (c) ----
constexpr int kBookCards = 50000;
std::unique_ptr<TestDb> tc;

TestDb& bookWorld()
{
    if (tc)
        return *tc;
    ta.reset();
    Engine::InstallSqlFunctions();
    tc = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    TxGuard tx(db);
    MustExec(db, QStringLiteral("CREATE TABLE T_BenchN (i INTEGER PRIMARY KEY)"));
    for (int i = 1; i <= kBookCards; ++i)
        MustExec(db, QStringLiteral("INSERT INTO T_BenchN (i) VALUES (?)"), {i});
    MustExec(db, QStringLiteral("INSERT INTO Z_Membertype (Membertype, IsYxq) VALUES ('金卡', 1)"));
    // Numbers are built by arithmetic, as the two back ends' SUBSTR differ on
    // negative positions.
    MustExec(db, QStringLiteral("INSERT INTO Z_Member (Cardnum, Membertypenum, Membertype, Hyname, "
                                "Py, Phone, Ztnum, ztname, IsStop, IsYxq, YxSdate, YxEdate) SELECT "
                                "'HY' || CAST(100000 + i AS TEXT), 1, '金卡', '会员' || CAST(i AS "
                                "TEXT), 'HY' || CAST(i AS TEXT), CAST(13900000000 + i AS TEXT), 1, "
                                "'正常', 0, 1, '2020-01-01', '2099-12-31' FROM T_BenchN"));
    // Every fiftieth card's validity has ended and is due to expire.
    MustExec(db, QStringLiteral("UPDATE Z_Member SET YxEdate = '2021-01-01' WHERE "
                                "CAST(SUBSTR(Cardnum, 3) AS INTEGER) % 50 = 0"));
    tx.Commit();
    if (TestDb::UsingPg())
        MustExec(db, QStringLiteral("ANALYZE"));
    return *tc;
}

// Opens a member window's query as the window does (its count from the
// unordered rows) and reads the first screen.
void firstScreen(const QSqlDatabase& db, const Members::MemberQuery& q)
{
    DataSet ds;
    ds.Open(db, q.sql, q.binds, q.unordered);
    if (ds.RecordCount() > 0) {
        benchmark::DoNotOptimize(ds.Value(0, 0));
        benchmark::DoNotOptimize(ds.Value(std::min(ds.RecordCount(), 40) - 1, 0));
    }
}

// The list's first screen: due cards expired in one statement, then the
// cards in card-number order, read as far as the grid shows them.
void BM_MemberListFirstScreen(benchmark::State& state)
{
    const QSqlDatabase db = bookWorld().dm->ADOConnMain;
    for (auto _ : state) {
        RunInTransaction(db, [&] { Engine::Members::ExpireDueCards(db); });
        firstScreen(db, Members::MemberListQuery(db, 0, {}));
    }
}
BENCHMARK(BM_MemberListFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A quick-find keystroke of the list (number, name or mnemonic) and a
// picker search (by name and mnemonic): the cards that hold the text, first
// screen, with the count the status line shows.
void BM_MemberQuickFind(benchmark::State& state)
{
    const QSqlDatabase db = bookWorld().dm->ADOConnMain;
    int k = 0;
    for (auto _ : state)
        firstScreen(db, Members::MemberListQuery(db, 0, QString::number(12 + (k++ % 50))));
}
void BM_MemberPickerSearch(benchmark::State& state)
{
    const QSqlDatabase db = bookWorld().dm->ADOConnMain;
    int k = 0;
    for (auto _ : state)
        firstScreen(db, Members::MemberPickerQuery(db, 0, QString::number(12 + (k++ % 50))));
}
BENCHMARK(BM_MemberQuickFind)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MemberPickerSearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(
        argc, argv,
        [] {
            ta.reset();
            tc.reset();
        },
        RatioRepetitions);
    const auto& f = run.figures;
    const char* backend = TestDb::UsingPg() ? "PostgreSQL" : "SQLite";
    const auto plain = f.find("BM_PlainDeliveries"), member = f.find("BM_MemberDeliveries");
    if (plain != f.end() && member != f.end() && plain->second.seconds > 0)
        std::printf("%s: %d deliveries: members %.2f s, others %.2f s, ratio %.2f (goal on "
                    "SQLite: at most 1.5)\n",
                    backend, billCount(), member->second.seconds, plain->second.seconds,
                    member->second.seconds / plain->second.seconds);
    for (const char* name :
         {"BM_MemberListFirstScreen", "BM_MemberQuickFind", "BM_MemberPickerSearch"}) {
        const auto r = f.find(name);
        if (r != f.end())
            std::printf("%s: %s %.1f ms per run\n", backend, name, r->second.seconds * 1000);
    }
    return run.ExitCode();
}
