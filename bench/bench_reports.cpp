// The reports on a year of a busy shop: the time from the conditions to the
// first screen (30 rows read, the count and the footer totals known) of
// every report the families list (bench/reports_*.cpp), with the cost queue
// empty; and the bill query centre exported to .xlsx through GridToExcel
// (the whole year, and about 10,000 rows) and printed to PDF through the
// grid printer (10,000 rows), each beside a bare pass (one query,
// libxlsxwriter writing the same cells, or each cell drawn as text).
//
// The account set: 5,000 goods (a third with a box unit, a tenth
// batch-costed), 20 warehouses, 2,000 customers, 500 suppliers, 30
// employees in 6 departments, 10 accounts, 5 expense items. Forty rounds of
// a shop's business are posted through the engine (a bill of every goods
// family each, and orders, consignments and money bills in a trading
// shop's proportions: see seedActions), then multiplied with SQL (new
// numbers, dates over the year, goods and partners varied) until the goods
// ledger holds VELMORA_BENCH_ROWS rows (1,000,000 by default); stock and
// balances are then brought in line. A report that shows no rows on the
// set fails the run. It is built once per run, or once for
// all runs with VELMORA_BENCH_SET set: on SQLite the first run keeps a copy
// of the set in the folder it names (one file per size and recipe) and later
// runs copy it back; on PostgreSQL (VELMORA_TEST_PG) the set is built in a
// database named for its size, kept on the server, and built again only when
// its recipe changes. A kept set is brought to the declared schema before it
// is read. With VELMORA_BENCH_EXPLAIN set it first times the listed reports'
// queries (and shows their plans).
#include "BaseMdiFindGo.h"
#include "BenchMain.h"
#include "Connection.h"
#include "Cost.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Engine.h"
#include "Fixture.h"
#include "GridDesignsAll.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "PubState.h"
#include "ReportBench.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "SysPubUi.h"
#include "TestDb.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <tuple>
#include <xlsxwriter.h>

std::vector<ReportBench>& ReportBenches()
{
    static std::vector<ReportBench> b;
    return b;
}

namespace {

constexpr int kGoods = 5000, kCks = 20, kKh = 2000, kGys = 500, kYg = 30, kBm = 6, kBanks = 10;
constexpr int kSeedPerType = 40, kSeedLines = 10, kFares = 5;
const QDate kYearStart(2024, 1, 1), kYearEnd(2024, 12, 31);

int targetRows()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}

QString code(const char* prefix, int i)
{
    return QLatin1String(prefix) + QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
}

QJsonObject world()
{
    QJsonArray goods, cks, opening, kh, gys, banks;
    for (int g = 0; g < kGoods; ++g) {
        QJsonObject o{{"Goodsnum", code("GS", g)},
                      {"Goodsname", QStringLiteral("商品%1").arg(g)},
                      {"Units", QStringLiteral("个")},
                      {"GoodsSortnum", QStringLiteral("%1").arg(g % 10 + 10)},
                      {"Goodssortname", QStringLiteral("类别%1").arg(g % 10)},
                      {"Hstypenum", g % 10 == 9 ? 1 : 0}};
        if (g % 3 == 0)
            o[QStringLiteral("units")] =
                QJsonArray{QJsonObject{{"Units", QStringLiteral("箱")}, {"Fzsf", 12}}};
        goods.append(o);
        if (g % 10 != 9)
            for (int c : {g % kCks, (g + 7) % kCks})
                opening.append(QJsonObject{{"Goodsnum", code("GS", g)},
                                           {"Cknum", code("CK", c)},
                                           {"Quantity", 1e6},
                                           {"Price", 9}});
    }
    for (int c = 0; c < kCks; ++c)
        cks.append(
            QJsonObject{{"cknum", code("CK", c)}, {"ckname", QStringLiteral("仓库%1").arg(c)}});
    for (int k = 0; k < kKh; ++k)
        kh.append(
            QJsonObject{{"khnum", code("KH", k)}, {"khname", QStringLiteral("客户%1").arg(k)}});
    for (int s = 0; s < kGys; ++s)
        gys.append(
            QJsonObject{{"gysnum", code("SP", s)}, {"gysname", QStringLiteral("供应商%1").arg(s)}});
    QJsonArray fares;
    for (int f = 0; f < kFares; ++f)
        fares.append(QJsonObject{
            {"Farename", QStringLiteral("费用%1").arg(f)},
            {"Sortnum", QStringLiteral("%1").arg(f % 2 + 1, 2, 10, QLatin1Char('0'))},
            {"Sortname", f % 2 == 0 ? QStringLiteral("经营费用") : QStringLiteral("管理费用")}});
    for (int b = 1; b <= kBanks; ++b)
        banks.append(QJsonObject{{"Banknum", code("BK", b)},
                                 {"Bankname", QStringLiteral("账户%1").arg(b)},
                                 {"QcBankBal", 100000}});
    return {{"options", QJsonObject{{"IsSysStat", 1},
                                    {"StatDate", "2024-01-01"},
                                    {"NowDate", "2024-01-01"},
                                    {"IsFStock", 1},
                                    {"IsFbank", 1},
                                    {"IsSaveAndSH", 1}}},
            {"goods", goods},
            {"warehouses", cks},
            {"suppliers", gys},
            {"customers", kh},
            {"accounts", banks},
            {"expenseItems", fares},
            {"openingStock", opening}};
}

// The seed: kSeedPerType rounds of a shop's business, posted by the engine.
// Each round has a bill of each goods family; besides them, in the
// proportions of a trading shop: an order before every second sales
// delivery and purchase receipt (most of it delivered), a consignment out
// in every fourth round (half of it settled) and in in every eighth, a
// receipt for every three deliveries to one customer and a payment for
// every three receipts from one supplier (the last bill of each half
// open), an advance received and written off against a delivery for every
// fifth customer, expenses in every fourth round, other income and
// payments, transfers between accounts, and a few price adjustments and
// adjustments of receivables, payables and account balances.
QJsonArray seedActions()
{
    QJsonArray out;
    int n = 0;
    auto lines = [&](int i, bool withCk) {
        QJsonArray l;
        for (int j = 0; j < kSeedLines; ++j) {
            int g = (i * 37 + j * 11) % kGoods;
            if (g % 10 == 9)
                g -= 1; // batch goods need batches: the seed keeps to the others
            QJsonObject o{
                {"Goodsnum", code("GS", g)}, {"Quantity", 1 + (i + j) % 9}, {"Price", 10 + j % 5}};
            if (withCk)
                o[QStringLiteral("Cknum")] = code("CK", g % kCks);
            l.append(o);
        }
        return l;
    };
    const QString day = QStringLiteral("2024-01-01");
    // Short stock is allowed: every warning is answered yes.
    QJsonArray yes;
    for (int i = 0; i < 2 * kSeedLines; ++i)
        yes.append(true);
    // A bill the money bills settle: its fixture name and its total.
    struct Open
    {
        QString name;
        double total;
    };
    std::vector<Open> deliveries, receipts;
    auto total = [](const QJsonArray& l) {
        double t = 0;
        for (const QJsonValue& v : l)
            t += v[QStringLiteral("Quantity")].toDouble() * v[QStringLiteral("Price")].toDouble();
        return t;
    };
    for (int i = 0; i < kSeedPerType; ++i) {
        auto yg = [&] { return code("YG", i % kYg); };
        auto bm = [&] { return code("BM", i % kBm); };
        auto bank = [&](int k) { return code("BK", 1 + k % kBanks); };
        auto saveLines = [&](const char* c, QJsonObject header, const QJsonArray& l) {
            header[QStringLiteral("Billdate")] = day;
            header[QStringLiteral("Ygnum")] = yg();
            header[QStringLiteral("Bmnum")] = bm();
            const QString name = QStringLiteral("b%1").arg(n++);
            out.append(QJsonObject{{"do", "save"},
                                   {"name", name},
                                   {"code", QLatin1String(c)},
                                   {"header", header},
                                   {"lines", l},
                                   {"answers", yes}});
            return name;
        };
        auto save = [&](const char* c, QJsonObject header, bool withCk) {
            return saveLines(c, std::move(header), lines(i * 7 + n, withCk));
        };
        // An order of the lines' goods, a little more of every third; the
        // lines then draw on it.
        auto ordered = [&](const char* c, QJsonObject header, QJsonArray& l) {
            QJsonArray o;
            for (int j = 0; j < l.size(); ++j) {
                QJsonObject line = l[j].toObject();
                line.remove(QStringLiteral("Cknum"));
                line[QStringLiteral("Quantity")] =
                    line[QStringLiteral("Quantity")].toDouble() + (j % 3 == 0 ? 2 : 0);
                o.append(line);
            }
            const QString order = saveLines(c, std::move(header), o);
            for (int j = 0; j < l.size(); ++j) {
                QJsonObject line = l[j].toObject();
                line[QStringLiteral("OldbillNum")] = order;
                line[QStringLiteral("OldbillRow")] = j + 1;
                l[j] = line;
            }
        };
        // A consignment and a settlement of part of each of its first
        // lines.
        auto consigned = [&](const char* c, QJsonObject header, const char* settle,
                             QJsonObject settleHeader) {
            const QJsonArray l = lines(i * 7 + n, true);
            const QString name = saveLines(c, std::move(header), l);
            QJsonArray s;
            for (int j = 0; j < l.size() / 2; ++j) {
                QJsonObject line = l[j].toObject();
                const int q = line[QStringLiteral("Quantity")].toInt();
                line[QStringLiteral("Quantity")] = q - q / 2;
                line[QStringLiteral("OldbillNum")] = name;
                line[QStringLiteral("OldbillRow")] = j + 1;
                s.append(line);
            }
            saveLines(settle, std::move(settleHeader), s);
        };
        // Three rounds' deliveries go to one customer, their receipts come
        // from one supplier.
        const QString kh = code("KH", (i / 3) % kKh), gys = code("SP", (i / 3) % kGys);
        {
            QJsonArray l = lines(i * 7 + n, true);
            if (i % 2 == 1)
                ordered("CGDD", {{"GysNum", gys}}, l);
            const double t = total(l);
            receipts.push_back(
                {saveLines("CGRK",
                           {{"InBilltype", "采购入库"}, {"InBilltypenum", 0}, {"GysNum", gys}}, l),
                 t});
        }
        {
            QJsonArray l = lines(i * 7 + n, true);
            if (i % 2 == 0)
                ordered("XSDD", {{"KhNum", kh}}, l);
            const double t = total(l);
            deliveries.push_back(
                {saveLines("XSCK",
                           {{"OutBilltype", "销售出库"}, {"OutBilltypenum", 0}, {"KhNum", kh}}, l),
                 t});
        }
        save("XSTH", {{"KhNum", code("KH", (i * 3) % kKh)}}, true);
        save("CGTH", {{"GysNum", code("SP", (i * 3) % kGys)}}, true);
        save("QTRK", {{"Othbilltype", "其他入库"}, {"Othbilltypenum", 0}}, true);
        save("QTCK", {{"Othbilltype", "其他出库"}, {"Othbilltypenum", 0}}, true);
        save("CKDB",
             {{"Othbilltype", "同价调拨"},
              {"Othbilltypenum", 0},
              {"Cknum", code("CK", i % kCks)},
              {"Incknum", code("CK", (i + 1) % kCks)}},
             false);
        save("SCLL", {{"Othbilltypenum", 0}, {"Othbilltype", "生产领料"}}, true);
        save("CPRK", {}, true);
        // An assembly: the first line is the goods made (into stock), the
        // others its parts (out of stock).
        {
            const int before = int(out.size());
            save("ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装单"}}, true);
            QJsonObject bill = out[before].toObject();
            QJsonArray l = bill[QStringLiteral("lines")].toArray();
            for (int j = 0; j < l.size(); ++j) {
                QJsonObject o = l[j].toObject();
                o[QStringLiteral("Tabtype")] = j == 0 ? 1 : 2;
                l[j] = o;
            }
            bill[QStringLiteral("lines")] = l;
            out[before] = bill;
        }
        // A stock-taking of one warehouse: each line counted one more than
        // its book quantity.
        {
            const int before = int(out.size());
            const QString ck = code("CK", i % kCks);
            save("CKPD", {{"Cknum", ck}}, true);
            QJsonObject bill = out[before].toObject();
            QJsonArray l = bill[QStringLiteral("lines")].toArray();
            for (int j = 0; j < l.size(); ++j) {
                QJsonObject o = l[j].toObject();
                const double book = o[QStringLiteral("Quantity")].toDouble();
                const double price = o[QStringLiteral("Price")].toDouble();
                o[QStringLiteral("Cknum")] = ck;
                o[QStringLiteral("PdQuan")] = book + 1;
                o[QStringLiteral("PdBasicQuan")] = book + 1;
                o[QStringLiteral("MoreQuan")] = 1;
                o[QStringLiteral("MoreBasicQuan")] = 1;
                o[QStringLiteral("PdPrice")] = price;
                o[QStringLiteral("PdBasicPrice")] = price;
                o[QStringLiteral("MoreUnitsum")] = price;
                l[j] = o;
            }
            bill[QStringLiteral("lines")] = l;
            out[before] = bill;
        }
        // A price adjustment of a few goods of one warehouse (each stocked
        // there), at one more than the opening price.
        if (i % 10 == 5) {
            QJsonArray l;
            for (int j = 0; j < 3; ++j)
                l.append(QJsonObject{{"Goodsnum", code("GS", i % kCks + kCks * (i + j))},
                                     {"Quantity", 10},
                                     {"Price", 9},
                                     {"NewPrice", 10},
                                     {"NewUnitSum", 100},
                                     {"MoreSum", 10}});
            saveLines("SPTJ", {{"Cknum", code("CK", i % kCks)}}, l);
        }
        if (i % 4 == 1)
            consigned("WTDX",
                      {{"WTbilltype", "委托代销"},
                       {"WTBilltypenum", 0},
                       {"KhNum", code("KH", (i * 7) % kKh)}},
                      "XSCK",
                      {{"OutBilltype", "委托结算"},
                       {"OutBilltypenum", 1},
                       {"KhNum", code("KH", (i * 7) % kKh)}});
        if (i % 8 == 3)
            consigned("STRK",
                      {{"STbilltype", "受托入库"},
                       {"STBilltypenum", 0},
                       {"GysNum", code("SP", (i * 7) % kGys)}},
                      "CGRK",
                      {{"InBilltype", "受托结算"},
                       {"InBilltypenum", 1},
                       {"GysNum", code("SP", (i * 7) % kGys)}});
        // The money of the customer's and the supplier's three rounds: each
        // bill paid but the last, half of which stays open.
        if (i % 3 == 2 || i == kSeedPerType - 1) {
            const int g = i / 3;
            auto settle = [&](std::vector<Open>& bills, const char* thisCol) {
                QJsonArray l;
                double sum = 0;
                for (size_t b = 0; b < bills.size(); ++b) {
                    const double part =
                        b + 1 < bills.size() ? bills[b].total : std::floor(bills[b].total / 2);
                    l.append(QJsonObject{{"Oldbillnum", bills[b].name}, {thisCol, part}});
                    sum += part;
                }
                return std::pair{l, sum};
            };
            const auto [got, gotSum] = settle(deliveries, "ThisGet");
            saveLines("XSSK",
                      {{"KhNum", kh},
                       {"Banknum", bank(g)},
                       {"GetType", "应收款"},
                       {"GetTypenum", 0},
                       {"GetSum", gotSum}},
                      got);
            const auto [paid, paidSum] = settle(receipts, "ThisPay");
            saveLines("CGFK",
                      {{"GysNum", gys},
                       {"Banknum", bank(g + 3)},
                       {"PayType", "应付款"},
                       {"PayTypenum", 0},
                       {"PaySum", paidSum}},
                      paid);
            if (g % 5 == 0) {
                const QString advance = saveLines("XSSK",
                                                  {{"KhNum", kh},
                                                   {"Banknum", bank(g)},
                                                   {"GetType", "预收款"},
                                                   {"GetTypenum", 1},
                                                   {"GetSum", 10}},
                                                  {});
                saveLines("ZJHX",
                          {{"Khnum", kh},
                           {"Othbilltype", "预收冲应收"},
                           {"Othbilltypenum", 0},
                           {"HxSum", 10}},
                          {QJsonObject{{"Oldbillnum", advance}, {"Tabtype", 1}, {"ThisHx", 10}},
                           QJsonObject{{"Oldbillnum", deliveries.back().name},
                                       {"Tabtype", 2},
                                       {"ThisHx", 10}}});
            }
            deliveries.clear();
            receipts.clear();
        }
        if (i % 4 == 2)
            saveLines("FARE", {{"Banknum", bank(i)}, {"TotSum", 80 + i}},
                      {QJsonObject{{"Fareitemsnum", QString::number(1 + i % kFares)},
                                   {"Fareitems", QStringLiteral("费用%1").arg(i % kFares)},
                                   {"Unitsum", 50}},
                       QJsonObject{{"Fareitemsnum", QString::number(1 + (i + 1) % kFares)},
                                   {"Fareitems", QStringLiteral("费用%1").arg((i + 1) % kFares)},
                                   {"Unitsum", 30 + i}}});
        if (i % 10 == 3)
            saveLines("QTSK",
                      {{"KhNum", code("KH", (i * 11) % kKh)},
                       {"Othbilltype", "收款结算"},
                       {"Othbilltypenum", 0},
                       {"Banknum", bank(i)},
                       {"GetSum", 60}},
                      {QJsonObject{{"Getitems", "租金"}, {"Unitsum", 60}}});
        if (i % 5 == 1)
            saveLines("QTFK",
                      {{"GysNum", code("SP", (i * 11) % kGys)},
                       {"Othbilltype", "付款结算"},
                       {"Othbilltypenum", 0},
                       {"Banknum", bank(i)},
                       {"PaySum", 40}},
                      {QJsonObject{{"Payitems", "运费"}, {"Unitsum", 40}}});
        if (i % 8 == 4)
            saveLines("ZJDB", {{"Banknum", bank(i)}, {"inBanknum", bank(i + 1)}, {"DBSum", 500}},
                      {});
        if (i % 20 == 7) {
            saveLines(
                "YSTZ",
                {{"KhNum", kh}, {"Othbilltype", "应收款增加"}, {"Othbilltypenum", 0}, {"TzSum", 9}},
                {});
            saveLines("YFTZ",
                      {{"GysNum", gys},
                       {"Othbilltype", "应付款增加"},
                       {"Othbilltypenum", 0},
                       {"TzSum", 7}},
                      {});
            saveLines("ZJTZ",
                      {{"Banknum", bank(i)},
                       {"Othbilltype", "余额增加"},
                       {"Othbilltypenum", 0},
                       {"TzSum", 5}},
                      {});
        }
    }
    return out;
}

bool pg(const QSqlDatabase& db)
{
    return Dialect::Of(db) == Backend::PostgreSQL;
}

void must(const QSqlDatabase& db, const QString& sql, const QVariantList& binds = {})
{
    MustExec(db, sql, binds);
}

// A copy's expression of a column: numbers carry the copy, dates move over
// the year, goods and partners shift.
QString copyExpr(const QSqlDatabase& db, const Schema::Column& c)
{
    const QString n = c.name.toLower();
    const QString col = QStringLiteral("t.") + c.name;
    const QString shift = QStringLiteral("((g.k * 113) % 365)");
    if (n == QLatin1String("billnum") || n == QLatin1String("oldbillnum") ||
        n == QLatin1String("zjbillnum"))
        return QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN %1 ELSE %1 || '-' || "
                              "CAST(g.k AS TEXT) END")
            .arg(col);
    if (c.type == Schema::ColType::Date)
        return pg(db) ? QStringLiteral("%1 + %2").arg(col, shift)
                      : QStringLiteral("date(%1, '+' || %2 || ' days')").arg(col, shift);
    if (c.type == Schema::ColType::DateTime)
        return pg(db) ? QStringLiteral("%1 + %2 * interval '1 day'").arg(col, shift)
                      : QStringLiteral("datetime(%1, '+' || %2 || ' days')").arg(col, shift);
    auto remap = [&](const char* prefix, int count, int step) {
        const QString idx = QStringLiteral("((CAST(substr(%1, 3) AS INTEGER) + g.k * %2) % %3)")
                                .arg(col)
                                .arg(step)
                                .arg(count);
        const QString padded = pg(db) ? QStringLiteral("lpad(CAST(%1 AS TEXT), 5, '0')").arg(idx)
                                      : QStringLiteral("printf('%05d', %1)").arg(idx);
        return QStringLiteral("CASE WHEN %1 IS NULL OR %1 = '' THEN %1 ELSE '%2' || %3 END")
            .arg(col, QLatin1String(prefix), padded);
    };
    if (n == QLatin1String("goodsnum"))
        return remap("GS", kGoods, 17);
    if (n == QLatin1String("khnum"))
        return remap("KH", kKh, 7);
    if (n == QLatin1String("gysnum"))
        return remap("SP", kGys, 3);
    return col;
}

// The tables whose rows are copied over the year.
const char* const kMultiplied[] = {"B_GoodsIn",      "B_GoodsInList",
                                   "B_GoodsOut",     "B_GoodsOutList",
                                   "B_GoodsOutBack", "B_GoodsOutBackList",
                                   "B_GoodsInBack",  "B_GoodsInBackList",
                                   "B_CkOthIn",      "B_CkOthInList",
                                   "B_CkOthOut",     "B_CkOthOutList",
                                   "B_CKDB",         "B_CKDBList",
                                   "B_CkMakeIO",     "B_CkMakeIOList",
                                   "B_CkZZCX",       "B_CKZZCXList",
                                   "B_CkPD",         "B_CkPDList",
                                   "B_CKTJ",         "B_CKTJList",
                                   "B_GoodsInDD",    "B_GoodsInDDList",
                                   "B_GoodsOutDD",   "B_GoodsOutDDList",
                                   "B_GoodsOutWT",   "B_GoodsOutWTList",
                                   "B_GoodsInST",    "B_GoodsInSTList",
                                   "B_Get",          "B_GetList",
                                   "B_Pay",          "B_PayList",
                                   "B_ZjOthGet",     "B_ZjOthGetList",
                                   "B_ZjOthPay",     "B_ZjOthPayList",
                                   "B_ZjFare",       "B_ZjFareList",
                                   "B_ZjDB",         "B_ZjHx",
                                   "B_ZjHxList",     "B_ZjYSKEdit",
                                   "B_ZjYFKEdit",    "B_ZjBankEdit",
                                   "V_GoodsAllList", "V_BankAllList"};

void multiply(const QSqlDatabase& db, const QString& table, int copies)
{
    const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, table);
    QStringList cols, exprs;
    for (const Schema::Column& c : t->columns) {
        if (c.type == Schema::ColType::Identity)
            continue;
        cols << c.name;
        exprs << copyExpr(db, c);
    }
    const QVariant maxId = ScalarOn(db, QStringLiteral("SELECT MAX(Autoid) FROM %1").arg(table));
    if (maxId.isNull())
        return;
    TxGuard tx(db);
    must(db,
         QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 t CROSS JOIN bench_gen g "
                        "WHERE t.Autoid <= ? AND g.k < ?")
             .arg(table, cols.join(QLatin1Char(',')), exprs.join(QLatin1Char(','))),
         {maxId, copies});
    tx.Commit();
}

void buildSet(const QSqlDatabase& db)
{
    QElapsedTimer timer;
    timer.start();
    Fixture::LoadWorld(db, world());
    {
        TxGuard tx(db);
        for (int b = 0; b < kBm; ++b)
            must(db, QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname) VALUES (?, ?)"),
                 {code("BM", b), QStringLiteral("部门%1").arg(b)});
        for (int y = 0; y < kYg; ++y)
            must(db,
                 QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, bmnum, bmname) VALUES (?,?,?,?)"),
                 {code("YG", y), QStringLiteral("职员%1").arg(y), code("BM", y % kBm),
                  QStringLiteral("部门%1").arg(y % kBm)});
        tx.Commit();
    }
    Fixture::Context ctx;
    ctx.db = db;
    Fixture::RunActions(ctx, seedActions(), [](const QJsonObject& r) {
        if (!r.value(QStringLiteral("ok")).toBool())
            qFatal("seed bill refused: %s",
                   qPrintable(r.value(QStringLiteral("message")).toString()));
    });
    Engine::RunCostRecalc(db, QStringLiteral("edit"), [](qint64, qint64) {});
    const int seedRows =
        ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM V_GoodsAllList")).toInt();
    const int copies = qMax(1, (targetRows() + seedRows - 1) / qMax(1, seedRows));
    must(db, pg(db) ? QStringLiteral("CREATE TEMP TABLE bench_gen (k INTEGER)")
                    : QStringLiteral("CREATE TEMP TABLE bench_gen (k INTEGER)"));
    {
        TxGuard tx(db);
        for (int k = 1; k < copies; ++k)
            must(db, QStringLiteral("INSERT INTO bench_gen (k) VALUES (?)"), {k});
        tx.Commit();
    }
    for (const char* t : kMultiplied)
        multiply(db, QLatin1String(t), copies);
    must(db, QStringLiteral("DROP TABLE bench_gen"));
    // Stock in line with the opening and the ledger.
    {
        TxGuard tx(db);
        must(db, QStringLiteral("DELETE FROM V_Stock"));
        must(db, QStringLiteral(
                     "INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Allsum, Price) "
                     "SELECT goodsnum, cknum, batchnum, SUM(q), SUM(s), "
                     "CASE WHEN SUM(q) <> 0 THEN SUM(s) / SUM(q) ELSE 0 END FROM ("
                     "SELECT Goodsnum AS goodsnum, Cknum AS cknum, Batchnum AS batchnum, "
                     "FirQuantity AS q, FirSum AS s FROM Oth_FirStock UNION ALL "
                     "SELECT goodsnum, cknum, batchnum, COALESCE(inquan, 0) - COALESCE(Outquan, 0),"
                     " COALESCE(incbsum, 0) - COALESCE(Outcbsum, 0) FROM V_GoodsAllList) x "
                     "GROUP BY goodsnum, cknum, batchnum"));
        must(db, QStringLiteral("DELETE FROM Oth_GoodsEdit"));
        must(db, QStringLiteral("DELETE FROM Oth_GoodsEdit2"));
        tx.Commit();
    }
    Engine::RecomputeAllBalances(db);
    must(db, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "account set: %d goods-ledger rows, %d bills, built in %.1f s\n",
                 ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM V_GoodsAllList")).toInt(),
                 ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Q_BillAllList")).toInt(),
                 timer.elapsed() / 1000.0);
}

// What the set is made of: the world, the seed bills, the size and how the
// copies are made. Raise kCopyRevision when copyExpr, multiply or the stock
// and balances written after them change; a kept set of another recipe is
// built again.
constexpr int kCopyRevision = 1;

QString recipe()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(QJsonDocument(world()).toJson(QJsonDocument::Compact));
    h.addData(QJsonDocument(seedActions()).toJson(QJsonDocument::Compact));
    for (const char* t : kMultiplied)
        h.addData(QByteArrayView(t));
    h.addData(QByteArray::number(targetRows()) + '/' + QByteArray::number(kCopyRevision));
    return QString::fromLatin1(h.result().toHex().left(12));
}

// The kept copy of a built set (SQLite), or empty when none is kept.
QString keptSet(const QSqlDatabase& db)
{
    const QString dir = qEnvironmentVariable("VELMORA_BENCH_SET");
    if (dir.isEmpty() || pg(db))
        return {};
    return QDir(dir).filePath(
        QStringLiteral("bench_reports-%1-%2.db").arg(targetRows()).arg(recipe()));
}

// Brings a kept set to the declared schema (indexes and views declared
// since it was built) and its statistics up to date.
void bringUpToDate(const QSqlDatabase& db, const QString& from)
{
    const Schema::UpgradeOutcome up = Schema::UpgradeAccountSet(db);
    if (!up.ok())
        qFatal("upgrade: %s", qPrintable(up.message));
    QString error;
    if (!Schema::ReconcileTables(db, Schema::Db::AccountSet, &error))
        qFatal("schema: %s", qPrintable(error));
    must(db, QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "account set: %d goods-ledger rows, kept in %s\n",
                 ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM V_GoodsAllList")).toInt(),
                 qPrintable(from));
}

// On PostgreSQL the set is a database of its own, kept by name beside the
// test's throwaway one: one per size, its recipe in the database's comment,
// written when the build has finished (a set whose build was cut short has
// none, and is built again).
void preparePgSet(TestDb& t)
{
    const QString name = QStringLiteral("benchreports%1").arg(targetRows());
    const QString want = QStringLiteral("velmora bench recipe ") + recipe();
    const QString have =
        ScalarOn(t.catalog,
                 QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database "
                                "WHERE datname = ?"),
                 {name})
            .toString();
    t.dm->Close();
    PubState.ZtDbname = name;
    if (have == want) {
        t.dm->DataModuleCreate();
        t.dm->OpenOptions();
        bringUpToDate(DmFrm->ADOConnMain, QStringLiteral("database ") + name);
        return;
    }
    QString error;
    if (Conn::DatabaseExists(t.params, name) && !Conn::DropDatabase(t.params, name, &error))
        qFatal("drop %s: %s", qPrintable(name), qPrintable(error));
    if (!Conn::CreateDatabase(t.params, name, &error))
        qFatal("create %s: %s", qPrintable(name), qPrintable(error));
    t.dm->DataModuleCreate();
    if (!PubState.MainConnOk || !Schema::CreateAccountSet(DmFrm->ADOConnMain, &error))
        qFatal("schema %s: %s", qPrintable(name), qPrintable(error));
    t.dm->OpenOptions();
    buildSet(DmFrm->ADOConnMain);
    // The comment's text is a literal: a utility statement takes no
    // parameters; the recipe is hexadecimal digits.
    must(t.catalog,
         QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(Dialect::QuoteIdent(name), want));
}

// Builds the set, or copies back the kept one and brings it to the
// declared schema (indexes and views declared since it was kept).
void prepareSet(TestDb& t)
{
    if (pg(DmFrm->ADOConnMain) && !qEnvironmentVariableIsEmpty("VELMORA_BENCH_SET")) {
        preparePgSet(t);
        return;
    }
    const QString kept = keptSet(DmFrm->ADOConnMain);
    if (kept.isEmpty() || !QFile::exists(kept)) {
        buildSet(DmFrm->ADOConnMain);
        if (!kept.isEmpty()) {
            QDir().mkpath(QFileInfo(kept).absolutePath());
            must(DmFrm->ADOConnMain, QStringLiteral("VACUUM INTO ?"), {kept});
        }
        return;
    }
    const QString file = DmFrm->ADOConnMain.databaseName();
    t.dm->Close();
    QFile::remove(file);
    if (!QFile::copy(kept, file))
        qFatal("cannot copy %s", qPrintable(kept));
    t.dm->DataModuleCreate();
    t.dm->OpenOptions();
    bringUpToDate(DmFrm->ADOConnMain, kept);
}

TestDb* g_db = nullptr;

Reports::ConditionSet wholeYear()
{
    Reports::ConditionSet c;
    c.sdate = kYearStart;
    c.edate = kYearEnd;
    return c;
}

// Opens a report and reads its first screen: 30 rows, the count and the
// footer totals of its layout. A report without rows fails the run.
void firstScreen(const ReportBench& b, benchmark::State& state)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const Reports::ReportDef* def = Reports::FindReport(b.key);
    Reports::ReportRequest req;
    req.key = b.key;
    req.grouping = b.grouping;
    req.conds = wholeYear();
    req.serverDate = kYearEnd;
    if (b.setup)
        b.setup(db, req.conds);
    QStringList sums;
    if (const Reports::Layout* l = def->FindLayout(def->LayoutOf(b.grouping)))
        for (const Reports::LayoutCol& c : l->cols)
            if (c.sum)
                sums << c.field;
    int count = 0;
    for (auto _ : state) {
        DataSet ds;
        Reports::OpenReport(ds, db, req);
        count = ds.RecordCount();
        // Every report lists some of a busy year's business: one that shows
        // nothing measures nothing (the set lacks the bills it reads).
        if (count == 0) {
            state.SkipWithError("no rows: the set holds nothing this report shows");
            break;
        }
        for (int r = 0; r < qMin(30, count); ++r)
            for (int f = 0; f < ds.FieldCount(); ++f)
                benchmark::DoNotOptimize(ds.Value(r, f));
        for (const QString& s : sums)
            benchmark::DoNotOptimize(ds.Sum(s));
    }
    state.counters["rows"] = count;
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

Reports::ConditionSet billCentreYear()
{
    Reports::ConditionSet c = wholeYear();
    c.SetList(0, 0, QStringLiteral("所有类型"));
    return c;
}

// The bill query centre from the year's start to the day its 10,000th bill
// falls on: a result of about 10,000 rows.
Reports::ConditionSet billCentreTenThousand()
{
    static QDate last;
    if (!last.isValid())
        last = ScalarOn(DmFrm->ADOConnMain,
                        QStringLiteral("SELECT Billdate FROM Q_BillAllList WHERE Billdate >= ? "
                                       "ORDER BY Billdate LIMIT 1 OFFSET 9999"),
                        {kYearStart})
                   .toDate();
    Reports::ConditionSet c = billCentreYear();
    c.edate = last;
    return c;
}

void BM_ExportBillCentre(benchmark::State& state, const Reports::ConditionSet& conds)
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("bill_alllist"), conds);
    w->show();
    QApplication::processEvents();
    const QString file = g_db->root + QStringLiteral("/centre.xlsx");
    for (auto _ : state) {
        if (GridToExcel(w->DBGridEh1, w->ModName, QStringLiteral("日期:"), QString(), file)
                .isEmpty())
            state.SkipWithError("nothing written");
    }
    state.counters["rows"] = w->Adofind->RecordCount();
    w->close();
    // The closed window deletes itself later; let it go now, or the next run
    // of this benchmark would be handed the dying window back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_BareExport(benchmark::State& state, const Reports::ConditionSet& conds)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const Reports::ReportDef* def = Reports::FindReport(QStringLiteral("bill_alllist"));
    const Reports::Layout* l = def->FindLayout(0);
    const QString file = g_db->root + QStringLiteral("/bare.xlsx");
    const Reports::ReportQuery q = Reports::BuildReportQuery(*def, 0, conds, Dialect::Of(db));
    QStringList fields;
    for (const Reports::LayoutCol& c : l->cols)
        fields << c.field;
    for (auto _ : state) {
        QSqlQuery rows = RunQuery(
            db, QStringLiteral("SELECT %1 FROM (%2) b").arg(fields.join(QLatin1Char(',')), q.sql),
            q.binds);
        lxw_workbook* wb = workbook_new(file.toLocal8Bit().constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (int c = 0; c < int(l->cols.size()); ++c)
            worksheet_write_string(ws, 2, lxw_col_t(c),
                                   l->cols[size_t(c)].caption.toUtf8().constData(), nullptr);
        lxw_row_t r = 3;
        while (rows.next()) {
            for (int c = 0; c < fields.size(); ++c) {
                const QVariant v = rows.value(c);
                bool num = false;
                const double d = v.toDouble(&num);
                if (num && v.typeId() != QMetaType::QString)
                    worksheet_write_number(ws, r, lxw_col_t(c), d, nullptr);
                else
                    worksheet_write_string(ws, r, lxw_col_t(c), v.toString().toUtf8().constData(),
                                           nullptr);
            }
            ++r;
        }
        workbook_close(wb);
    }
}

// The bill query centre printed to a PDF file through the grid printer
// every list prints with (pages, column titles, footer totals).
void BM_PrintBillCentre(benchmark::State& state, const Reports::ConditionSet& conds)
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("bill_alllist"), conds);
    w->show();
    QApplication::processEvents();
    GridPrinter& p = Printdbgrid();
    p.Grid = w->DBGridEh1;
    p.PageHeaderCenter = w->ModName;
    p.BeforeGridText = QStringLiteral("日期:");
    int pages = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_db->root + QStringLiteral("/centre.pdf"));
        pages = p.Print(&printer);
    }
    p.Grid = nullptr;
    state.counters["rows"] = w->Adofind->RecordCount();
    state.counters["pages"] = pages;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The bare pass of printing: one query, each cell of the layout drawn as
// text on pages of the same printer.
void BM_BarePrint(benchmark::State& state, const Reports::ConditionSet& conds)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const Reports::ReportDef* def = Reports::FindReport(QStringLiteral("bill_alllist"));
    const Reports::Layout* l = def->FindLayout(0);
    const Reports::ReportQuery q = Reports::BuildReportQuery(*def, 0, conds, Dialect::Of(db));
    QStringList fields;
    for (const Reports::LayoutCol& c : l->cols)
        fields << c.field;
    for (auto _ : state) {
        QSqlQuery rows = RunQuery(
            db, QStringLiteral("SELECT %1 FROM (%2) b").arg(fields.join(QLatin1Char(',')), q.sql),
            q.binds);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(g_db->root + QStringLiteral("/bare.pdf"));
        QPainter painter(&printer);
        const QRectF area(QPointF(0, 0),
                          printer.pageLayout().paintRectPixels(printer.resolution()).size());
        const double rowH = QFontMetricsF(painter.font()).height() * 1.4;
        const double colW = area.width() / qMax(1, int(fields.size()));
        double y = area.top();
        while (rows.next()) {
            if (y + rowH > area.bottom()) {
                printer.newPage();
                y = area.top();
            }
            for (int c = 0; c < fields.size(); ++c)
                painter.drawText(QRectF(area.left() + c * colW, y, colW, rowH),
                                 Qt::AlignLeft | Qt::AlignVCenter, rows.value(c).toString());
            y += rowH;
        }
    }
}

// With VELMORA_BENCH_EXPLAIN set, the listed reports' queries (the first
// page and the count with the totals) are timed on stderr before the
// figures, with their plans on SQLite. (The server's driver prepares every
// statement, and EXPLAIN cannot be prepared.)
void explainReports(const QSqlDatabase& db)
{
    for (const ReportBench& b : ReportBenches()) {
        const Reports::ReportDef* def = Reports::FindReport(b.key);
        if (!def || def->compute)
            continue;
        Reports::ConditionSet c = wholeYear();
        if (b.setup)
            b.setup(db, c);
        const Reports::ReportQuery q =
            Reports::BuildReportQuery(*def, b.grouping, c, Dialect::Of(db));
        QStringList sums{QStringLiteral("COUNT(*)")};
        if (const Reports::Layout* l = def->FindLayout(def->LayoutOf(b.grouping)))
            for (const Reports::LayoutCol& col : l->cols)
                if (col.sum)
                    sums << QStringLiteral("SUM(%1)").arg(col.field);
        const QString page = q.sql + QStringLiteral(" LIMIT 200");
        const QString totals = QStringLiteral("SELECT %1 FROM (%2) vm_count")
                                   .arg(sums.join(QLatin1Char(',')), q.unorderedSql);
        for (const QString& sql : {page, totals}) {
            QElapsedTimer t;
            t.start();
            QSqlQuery rows = RunQuery(db, sql, q.binds);
            while (rows.next()) {
            }
            std::fprintf(stderr, "=== %s (%lld ms)\n%s\n", qPrintable(b.key), t.elapsed(),
                         qPrintable(sql));
            if (pg(db))
                continue;
            QSqlQuery plan = RunQuery(db, QStringLiteral("EXPLAIN QUERY PLAN ") + sql, q.binds);
            while (plan.next())
                std::fprintf(stderr, "  %s\n", qPrintable(plan.value(3).toString()));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ScriptedUi ui;
    RegisterAllReports();
    RegisterAllGridDesigns();
    Engine::InstallSqlFunctions();
    g_db = new TestDb;
    prepareSet(*g_db);
    if (qEnvironmentVariableIsSet("VELMORA_BENCH_EXPLAIN"))
        explainReports(DmFrm->ADOConnMain);
    // Each first screen is timed as the median of several runs, its
    // processor time beside its wall time.
    for (const ReportBench& b : ReportBenches()) {
        std::string name = "BM_FirstScreen/" + b.key.toStdString();
        if (b.grouping != 0)
            name += "/" + std::to_string(b.grouping);
        benchmark::RegisterBenchmark(name.c_str(), [b](benchmark::State& s) { firstScreen(b, s); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(RatioRepetitions)
            ->ReportAggregatesOnly(true);
    }
    // The export's and the print's goals are ratios to their bare passes:
    // medians of several runs, of the whole year and of 10,000 rows.
    using Pass = void (*)(benchmark::State&, const Reports::ConditionSet&);
    const std::pair<const char*, Pass> passes[] = {{"BM_ExportBillCentre", BM_ExportBillCentre},
                                                   {"BM_BareExport", BM_BareExport},
                                                   {"BM_PrintBillCentre", BM_PrintBillCentre},
                                                   {"BM_BarePrint", BM_BarePrint}};
    for (const auto& [name, pass] : passes)
        for (const bool year : {true, false}) {
            // Printing a year's 92,000 bills is no one's first screen.
            if (!year || QLatin1String(name).contains(QLatin1String("Export")))
                benchmark::RegisterBenchmark((std::string(name) + (year ? "" : "/10000")).c_str(),
                                             [pass, year](benchmark::State& st) {
                                                 pass(st, year ? billCentreYear()
                                                               : billCentreTenThousand());
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(1)
                    ->Repetitions(RatioRepetitions);
        }
    const BenchRun run = RunRegistered([] { delete g_db; });
    std::vector<std::pair<double, std::string>> screens;
    for (const auto& [name, f] : run.figures)
        if (name.rfind("BM_FirstScreen/", 0) == 0)
            screens.emplace_back(f.seconds, name);
    std::sort(screens.rbegin(), screens.rend());
    std::printf("%s, the slowest first screens (median wall, processor time):\n",
                TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
    for (size_t i = 0; i < screens.size() && i < 5; ++i)
        std::printf("  %s %.0f ms, %.0f ms\n", screens[i].second.c_str() + 15,
                    screens[i].first * 1e3, run.figures.at(screens[i].second).cpuSeconds * 1e3);
    for (const auto& [what, pass, bareName] :
         {std::tuple{"export", "BM_ExportBillCentre", "BM_BareExport"},
          std::tuple{"export of 10,000 rows", "BM_ExportBillCentre/10000", "BM_BareExport/10000"},
          std::tuple{"print of 10,000 rows", "BM_PrintBillCentre/10000", "BM_BarePrint/10000"}}) {
        const double done = run.Seconds(pass), bare = run.Seconds(bareName);
        if (done > 0 && bare > 0)
            std::printf("%s, median of the runs: %s %.0f ms, bare pass %.0f ms, ratio %.2f "
                        "(goal: at most 2)\n",
                        TestDb::UsingPg() ? "PostgreSQL" : "SQLite", what, done * 1e3, bare * 1e3,
                        done / bare);
    }
    return run.ExitCode();
}
