// Line arithmetic, default prices, stock, balances, the cost queue and the
// unit ladder functions.
#include "Connection.h"
#include "Engine.h"
#include "EngineSql.h"
#include "KeptReads.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace Engine {

using namespace Sql;

double LastPriceRebate = 100;

// ---------------------------------------------------------------- lines

namespace {
// Rebate and tax on an amount; returns the amounts taken off and added.
void rebateAndTax(double& s, bool rebateOn, double rebate, bool taxOn, double tax, double& rs,
                  double& ts)
{
    rs = 0;
    ts = 0;
    if (rebateOn && rebate != 100) {
        rs = R((1 - 0.01 * rebate) * s, 6);
        s = R(s - rs, 6);
    }
    if (taxOn && tax != 0) {
        ts = R(0.01 * tax * s, 6);
        s = R(s + ts, 6);
    }
}
} // namespace

void CalcLineByQuan(LineNums& l, bool rebateOn, double quan, double price, double rebate,
                    double tax, double fzsf, bool taxOn)
{
    const double qr = R(quan, 5), pr = R(price, 6);
    double s = R(quan * price, 6), rs = 0, ts = 0;
    rebateAndTax(s, rebateOn, rebate, taxOn, tax, rs, ts);
    const double u = qr != 0 ? s / qr : pr;
    l.Quantity = qr;
    l.Price = pr;
    l.Unitsum = s;
    l.BasicQuan = R(quan * fzsf, 5);
    l.UnitPrice = R(u, 6);
    l.BasicPrice = fzsf != 0 ? R(u / fzsf, 6) : 0;
    l.Rebate = rebate;
    l.Tax = tax;
    if (taxOn)
        l.Taxsum = ts;
    if (rebateOn)
        l.Rebatesum = rs;
}

void CalcLineByBasic(LineNums& l, bool rebateOn, double basicQuan, double basicPrice, double rebate,
                     double tax, double fzsf, bool taxOn)
{
    const double q = fzsf != 0 ? R(basicQuan / fzsf, 6) : 0;
    const double p = R(basicPrice * fzsf, 6);
    double s = R(basicQuan * basicPrice, 6), rs = 0, ts = 0;
    rebateAndTax(s, rebateOn, rebate, taxOn, tax, rs, ts);
    const double u = q != 0 ? s / q : p;
    l.Quantity = q;
    l.Price = p;
    l.Unitsum = s;
    l.BasicQuan = R(R(basicQuan, 6), 5);
    l.UnitPrice = R(u, 6);
    l.BasicPrice = R(basicPrice, 6);
    l.Rebate = rebate;
    l.Tax = tax;
    if (taxOn)
        l.Taxsum = ts;
    if (rebateOn)
        l.Rebatesum = rs;
}

void CalcLineBySum(LineNums& l, bool rebateOn, bool taxOn, double quan, double price, double rebate,
                   double tax, double sum, double rebateSum, double taxSum, double fzsf)
{
    const double s = R(sum, 6);
    if (quan != 0 && price == R((s - taxSum + rebateSum) / quan, 6))
        return;
    const double r = 0.01 * rebate, t = 0.01 * tax;
    const double p = quan != 0 && r != 0 ? s / (quan * r * (1 + t)) : 0;
    const double ra = quan * (1 - r) * p, ta = quan * p * r * t;
    const double u = quan != 0 ? s / quan : p;
    l.Price = R(p, 6);
    l.UnitPrice = R(u, 6);
    l.BasicPrice = fzsf != 0 ? R(p / fzsf, 6) : 0;
    if (rebateOn)
        l.Rebatesum = R(ra, 6);
    if (taxOn)
        l.Taxsum = R(ta, 6);
}

QVariantMap FillLineGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                          bool rebateOn, bool taxOn, bool goodsDefaultTax, double taxRate)
{
    const Row g =
        One(db, QStringLiteral("SELECT * FROM Z_Goods WHERE Goodsnum = ?"), {goods.trimmed()});
    QVariantMap l;
    for (const char* c : {"Goodsnum", "Goodsname", "spec", "Goodssortname", "Units", "Bar",
                          "Hstype", "candi", "PinPai", "Hw"})
        l.insert(QLatin1String(c), S(g, c));
    l.insert(QStringLiteral("Basicunits"), S(g, "Units"));
    l.insert(QStringLiteral("Fzsf"), 1.0);
    l.insert(QStringLiteral("Hstypenum"), I(g, "Hstypenum"));
    l.insert(QStringLiteral("bzq"), I(g, "Bzq"));
    l.insert(QStringLiteral("bxq"), I(g, "Bxq"));
    l.insert(QStringLiteral("IsBzqRun"), I(g, "IsBzqRun"));
    l.insert(QStringLiteral("IsLocknumRun"), I(g, "IsLocknumRun"));
    if (!cknum.trimmed().isEmpty())
        l.insert(QStringLiteral("Cknum"), cknum.trimmed());
    l.insert(QStringLiteral("Quantity"), I(g, "IsLocknumRun") ? 0.0 : 1.0);
    if (rebateOn) {
        l.insert(QStringLiteral("Rebate"), 100.0);
        l.insert(QStringLiteral("Rebatesum"), 0.0);
    }
    if (taxOn)
        l.insert(QStringLiteral("Tax"), goodsDefaultTax ? taxRate : 0.0);
    return l;
}

// ---------------------------------------------------------------- prices

double GetDefaultPrice(const QSqlDatabase& db, const QString& direction, const QString& partner,
                       const QString& goods, const QString& units, int option)
{
    const bool in = direction == QLatin1String("IN");
    const Row u =
        One(db, QStringLiteral("SELECT * FROM Z_GoodsUnits WHERE Goodsnum = ? AND Units = ?"),
            {goods, units});
    auto unitPrice = [&](const char* c) { return u.isEmpty() ? 0.0 : D(u, c); };
    auto lastOr = [&](const char* last, const char* ref) {
        const double p = unitPrice(last);
        return p != 0 ? p : unitPrice(ref);
    };
    auto memory = [&](double& price) {
        if (partner.isEmpty())
            return false;
        const std::vector<double> m =
            Nums(db,
                 // A remembered price without its rebate is taken at
                 // full price (100), never at nothing.
                 in ? QStringLiteral("SELECT LastInPrice, COALESCE(LastInRebate, 100) FROM "
                                     "Oth_IOPrice WHERE "
                                     "Gysnum = ? AND Khnum = '' AND Goodsnum = ? AND Units = ?")
                    : QStringLiteral("SELECT LastOutPrice, COALESCE(LastOutRebate, 100) FROM "
                                     "Oth_IOPrice WHERE "
                                     "Khnum = ? AND Gysnum = '' AND Goodsnum = ? AND Units = ?"),
                 {partner, goods, units});
        if (m.empty())
            return false;
        price = m[0];
        LastPriceRebate = m[1];
        return true;
    };
    double price = 0;
    if (in) {
        switch (option) {
        case 1:
            return memory(price) ? price : lastOr("LastInPrice", "JhPrice");
        case 2:
            return lastOr("LastInPrice", "JhPrice");
        case 3:
            return unitPrice("JhPrice");
        default:
            return 0;
        }
    }
    switch (option) {
    case 1:
        return memory(price) ? price : lastOr("LastOutPrice", "xsPrice");
    case 2:
        return lastOr("LastOutPrice", "xsPrice");
    case 3: {
        if (partner.isEmpty())
            return lastOr("LastOutPrice", "xsPrice");
        const std::vector<double> g =
            Nums(db, QStringLiteral("SELECT Gradenum FROM Z_Kh WHERE khnum = ?"), {partner});
        static const char* const grades[] = {"xsPrice",  "PfPrice",  "VipPrice", "WtPrice",
                                             "OnePrice", "TwoPrice", "TrePrice"};
        const int grade = g.empty() ? 0 : int(g[0]);
        return grade >= 0 && grade <= 6 ? unitPrice(grades[grade]) : 0;
    }
    case 4:
        return unitPrice("xsPrice");
    case 5:
        return unitPrice("PfPrice");
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- stock

// First-in-first-out goods keep one stock key per goods and warehouse (the
// batch ''), as moving-average goods do: their receipt layers are the
// opening record, and their stock is costed at the warehouse's running
// average. Only batch goods are kept per batch.
namespace {
bool perWarehouse(int method)
{
    return method == 0 || method == 2;
}
} // namespace

double GetStockQuan(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                    const QString& batch, int byBatch)
{
    std::vector<double> r;
    if (perWarehouse(byBatch))
        r = Nums(db,
                 QStringLiteral("SELECT SUM(Quantity) FROM V_Stock WHERE Goodsnum = ? AND "
                                "Cknum = ?"),
                 {goods, cknum});
    else if (byBatch == 1)
        r = Nums(db,
                 QStringLiteral("SELECT Quantity FROM V_Stock WHERE Goodsnum = ? AND "
                                "Cknum = ? AND batchnum = ?"),
                 {goods, cknum, batch});
    return r.empty() ? 0 : r[0];
}

namespace {
// The stock's price from its quantity and amount: moving-average and
// first-in-first-out stock has one when both have the same sign, a batch
// only when both are above zero.
double priceOf(double q, double s, int method)
{
    const bool same = perWarehouse(method) ? (q > 0 && s > 0) || (q < 0 && s < 0) : q > 0 && s > 0;
    return same ? R(s / q, 6) : 0;
}
} // namespace

double GetStockPrice(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch, int byBatch)
{
    if (!perWarehouse(byBatch) && byBatch != 1)
        return 0;
    const std::vector<double> r =
        perWarehouse(byBatch)
            ? Nums(db,
                   QStringLiteral("SELECT SUM(Quantity), SUM(Allsum) FROM V_Stock WHERE "
                                  "Goodsnum = ? AND Cknum = ?"),
                   {goods, cknum})
            : Nums(db,
                   QStringLiteral("SELECT Quantity, Allsum FROM V_Stock WHERE Goodsnum = ? "
                                  "AND Cknum = ? AND batchnum = ?"),
                   {goods, cknum, batch});
    if (r.empty())
        return 0;
    return priceOf(r[0], r[1], byBatch);
}

namespace {
// Key columns hold '' for a missing batch, never NULL.
QString keyText(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Codes compare without regard to case, as their columns do.
QString folded(const QString& goods, const QString& ck, const QString& batch = QString())
{
    return goods.toCaseFolded() + QChar(0x1f) + ck.toCaseFolded() + QChar(0x1f) +
           batch.toCaseFolded();
}

// One stock row as the stock routine keeps it: per batch for batch goods,
// per goods and warehouse (batch '') for the others.
struct StockRowKey
{
    QString goods, ck, batch;
    QVariant makeDate; // for a row made now
    int method = 0;
};

// The queue entry of a key: its batch for batch goods, its make date too
// when the goods tracks shelf life.
struct QueueKey
{
    QString goods, ck, batch;
    QVariant makeDate;
};

const QStringList kCodeTypes{QStringLiteral("CITEXT"), QStringLiteral("CITEXT"),
                             QStringLiteral("CITEXT")};

// The rows in pieces of at most MaxKeyRows, each piece padded: `piece`
// gets the first index, the count and the padded count.
template <typename Piece> void inPieces(size_t count, Piece piece)
{
    for (size_t from = 0; from < count; from += MaxKeyRows) {
        const int n = int(std::min<size_t>(MaxKeyRows, count - from));
        piece(from, n, PaddedRows(n));
    }
}

// velmora_pair(a, b): two numbers as one value, a blob of the two as
// doubles (0 for NULL), so that one scan of a key's ledger rows gives both
// of its sums on the embedded back end.
void pairOfNumbers(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const double pair[2] = {sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1])};
    sqlite3_result_blob(ctx, pair, int(sizeof pair), SQLITE_TRANSIENT);
}

// The kept statement of `sql`, which calls velmora_pair. The function is
// added to a connection the first time a statement needs it: a statement
// that cannot be prepared without it is prepared again with it.
sqlite3_stmt* pairStatement(const QSqlDatabase& db, sqlite3* h, const QString& sql)
{
    try {
        return SqliteStatement(db, sql);
    } catch (const DbError&) {
        sqlite3_create_function_v2(h, "velmora_pair", 2,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   pairOfNumbers, nullptr, nullptr, nullptr);
        return SqliteStatement(db, sql);
    }
}

// Reads the stock rows of the goods and warehouses that `seen` lacks.
void readStockRows(const QSqlDatabase& db, const std::vector<std::pair<QString, QString>>& wanted,
                   StockSeen& seen)
{
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto& p : wanted)
        if (!seen.read.contains(folded(p.first, p.second))) {
            seen.read.insert(folded(p.first, p.second));
            pairs.push_back(p);
        }
    inPieces(pairs.size(), [&](size_t from, int n, int rows) {
        Binds binds;
        for (int i = 0; i < n; ++i)
            binds << pairs[from + i].first << pairs[from + i].second;
        PadRows(binds, n, rows, 2);
        for (const QVariantList& r :
             Rows(db,
                  QStringLiteral("SELECT Goodsnum, Cknum, batchnum, Quantity, Allsum FROM "
                                 "V_Stock WHERE ") +
                      KeysIn(db, {QStringLiteral("Goodsnum"), QStringLiteral("Cknum")}, rows) +
                      // The rows of a goods and warehouse are summed in the
                      // order they were made, found by key or not.
                      (IsPg(db) ? QString() : QStringLiteral(" ORDER BY Autoid")),
                  binds))
            seen.rows[folded(r.value(0).toString(), r.value(1).toString())].push_back(
                {r.value(2).toString().toCaseFolded(), r.value(3).toDouble(),
                 r.value(4).toDouble()});
    });
}

// The goods and warehouses of the keys, each once.
template <typename Wanted>
std::vector<std::pair<QString, QString>> pairsOf(const std::vector<StockKeyRef>& keys,
                                                 Wanted wanted)
{
    std::vector<std::pair<QString, QString>> pairs;
    QSet<QString> seen;
    for (size_t i = 0; i < keys.size(); ++i) {
        const QString pair = folded(keys[i].goods, keys[i].ck);
        if (wanted(i) && !seen.contains(pair)) {
            seen.insert(pair);
            pairs.emplace_back(keys[i].goods, keys[i].ck);
        }
    }
    return pairs;
}

// An existing entry is updated, not skipped: the update locks it, so a
// drain that is walking the key either sees this approval or the key stays
// queued for the next drain.
void queueKeys(const QSqlDatabase& db, const std::vector<QueueKey>& keys)
{
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString target =
        IsPg(db) ? QStringLiteral("(goodsnum, cknum, batchnum, Makedate)")
                 : QStringLiteral("(goodsnum, cknum, batchnum, COALESCE(Makedate, ''))");
    inPieces(keys.size(), [&](size_t from, int n, int rows) {
        Binds binds;
        for (int i = 0; i < n; ++i) {
            const QueueKey& k = keys[from + i];
            binds << k.goods << k.ck << k.batch << k.makeDate << now;
        }
        PadRows(binds, n, rows, 5);
        MustExec(db,
                 QStringLiteral("INSERT INTO Oth_GoodsEdit (goodsnum, cknum, batchnum, Makedate, "
                                "indate) SELECT column1, column2, column3, column4, column5 FROM "
                                "(VALUES %1) AS v WHERE column1 IS NOT NULL ON CONFLICT %2 DO "
                                "UPDATE SET indate = excluded.indate")
                     .arg(ValuesRows(db,
                                     kCodeTypes + QStringList{QStringLiteral("DATE"),
                                                              QStringLiteral("TIMESTAMP")},
                                     rows),
                          target),
                 binds);
    });
}

// Brings the stock rows in line with the open month's carry-over rows and
// the keys' ledger rows; returns each row's new quantity. Each row is made
// where missing and locked before its ledger rows are summed, so two
// approvals of one key do not each miss the other's ledger rows.
std::vector<double> updateStockRows(const QSqlDatabase& db, const std::vector<StockRowKey>& keys)
{
    // Made and locked in one statement, in the keys' order. On SQLite the
    // write transaction holds the whole file: a missing row is made, no
    // more.
    inPieces(keys.size(), [&](size_t from, int n, int rows) {
        Binds binds;
        for (int i = 0; i < n; ++i) {
            const StockRowKey& k = keys[from + i];
            binds << k.goods << k.ck << k.batch << k.makeDate;
        }
        PadRows(binds, n, rows, 4);
        MustExec(
            db,
            QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, MakeDate, "
                           "Quantity, Allsum) SELECT column1, column2, column3, column4, 0, 0 "
                           "FROM (VALUES %1) AS v WHERE column1 IS NOT NULL ON CONFLICT ")
                    .arg(ValuesRows(db, kCodeTypes + QStringList{QStringLiteral("DATE")}, rows)) +
                (IsPg(db) ? QStringLiteral("(Goodsnum, Cknum, batchnum) DO UPDATE SET "
                                           "Quantity = V_Stock.Quantity")
                          : QStringLiteral("DO NOTHING")),
            binds);
    });
    // The carry-over row of the open month and the ledger's sums of every
    // key, in one read that looks each key up in its index: on the server
    // each key's sums are a subquery of its own (a join over all keys
    // would be planned as a scan of the whole ledger).
    const QString month = OpenMonth(db);
    QHash<QString, std::pair<double, double>> sums; // by row
    inPieces(keys.size(), [&](size_t from, int n, int rows) {
        Binds binds;
        for (int i = 0; i < n; ++i) {
            const StockRowKey& k = keys[from + i];
            binds << k.goods << k.ck << k.batch << (k.method == 1 ? 1 : 0)
                  << (month.isEmpty() ? QVariant() : QVariant(month));
        }
        PadRows(binds, n, rows, 5);
        const QString values = ValuesRows(
            db, kCodeTypes + QStringList{QStringLiteral("INTEGER"), QStringLiteral("DATE")}, rows);
        static const QString ledger =
            QStringLiteral("FROM V_GoodsAllList g WHERE g.goodsnum = v.column1 AND g.cknum = "
                           "v.column2 AND g.IsSetAcc = 0 AND (v.column4 = 0 OR g.batchnum = "
                           "v.column3)");
        static const QString carried =
            QStringLiteral("FROM V_MonOverGoods o WHERE o.Mons = v.column5 AND o.Goodsnum = "
                           "v.column1 AND o.Cknum = v.column2 AND o.batchnum = v.column3");
        const QString sql =
            IsPg(db)
                ? QStringLiteral("SELECT v.column1, v.column2, v.column3, s.q, s.s, m.Lastquan, "
                                 "m.Lastsum FROM (VALUES %1) AS v CROSS JOIN LATERAL (SELECT "
                                 "SUM(inquan - Outquan) AS q, SUM(incbsum - Outcbsum) AS s %2) "
                                 "AS s LEFT JOIN LATERAL (SELECT Lastquan, Lastsum %3 LIMIT 1) "
                                 "AS m ON true WHERE v.column1 IS NOT NULL")
                      .arg(values, ledger, carried)
                // One scan of the key's ledger rows gives both sums, as one
                // value (velmora_pair); the carry-over row is unique per month
                // and key: joined, it is looked up once for both its columns.
                : QStringLiteral("SELECT v.column1, v.column2, v.column3, (SELECT "
                                 "velmora_pair(SUM(inquan - Outquan), SUM(incbsum - Outcbsum)) "
                                 "%2), o.Lastquan, o.Lastsum FROM (VALUES %1) AS v LEFT JOIN "
                                 "V_MonOverGoods o ON o.Mons = v.column5 AND o.Goodsnum = "
                                 "v.column1 AND o.Cknum = v.column2 AND o.batchnum = v.column3 "
                                 "WHERE v.column1 IS NOT NULL")
                      .arg(values, ledger);
        if (sqlite3* h = Conn::SqliteHandle(db)) {
            StepRows(h, pairStatement(db, h, sql), sql, binds, [&](sqlite3_stmt* st) {
                double pair[2] = {0, 0};
                if (sqlite3_column_bytes(st, 3) == int(sizeof pair))
                    std::memcpy(pair, sqlite3_column_blob(st, 3), sizeof pair);
                sums.insert(folded(ColumnText(st, 0), ColumnText(st, 1), ColumnText(st, 2)),
                            {pair[0] + sqlite3_column_double(st, 4),
                             pair[1] + sqlite3_column_double(st, 5)});
            });
            return;
        }
        for (const QVariantList& r : Rows(db, sql, binds))
            sums.insert(folded(r.value(0).toString(), r.value(1).toString(), r.value(2).toString()),
                        {r.value(3).toDouble() + r.value(5).toDouble(),
                         r.value(4).toDouble() + r.value(6).toDouble()});
    });
    // Each row's quantity and amount, rounded as stored.
    std::vector<std::pair<double, double>> stock;
    stock.reserve(keys.size());
    for (const StockRowKey& k : keys) {
        const auto s = sums.value(folded(k.goods, k.ck, k.batch));
        stock.emplace_back(R(s.first, 4), R(s.second, 6));
    }
    // Written as one upsert of rows that all exist and are locked: each
    // row is found by its unique key, whatever the planner would make of a
    // join.
    inPieces(keys.size(), [&](size_t from, int n, int rows) {
        Binds binds;
        for (int i = 0; i < n; ++i) {
            const StockRowKey& k = keys[from + i];
            binds << k.goods << k.ck << k.batch << stock[from + i].first << stock[from + i].second;
        }
        PadRows(binds, n, rows, 5);
        MustExec(db,
                 QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, "
                                "Allsum) SELECT column1, column2, column3, column4, column5 FROM "
                                "(VALUES %1) AS v WHERE column1 IS NOT NULL ON CONFLICT "
                                "(Goodsnum, Cknum, batchnum) DO UPDATE SET Quantity = "
                                "excluded.Quantity, Allsum = excluded.Allsum")
                     .arg(ValuesRows(db,
                                     kCodeTypes + QStringList{QStringLiteral("NUMERIC"),
                                                              QStringLiteral("NUMERIC")},
                                     rows)),
                 binds);
    });
    std::vector<double> out;
    out.reserve(keys.size());
    for (const auto& [q, sum] : stock)
        out.push_back(q);
    return out;
}

} // namespace

void C_UpDateStock(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                   const QString& batch, const QVariant& makeDate)
{
    const int method = GoodsOf(db, goods).method;
    if (!perWarehouse(method) && method != 1)
        return;
    const QString key = method == 1 ? keyText(batch) : QStringLiteral("");
    updateStockRows(db, {{goods, cknum, key, method == 1 ? DateOf(makeDate) : QVariant(), method}});
}

std::vector<double> GetStockPrices(const QSqlDatabase& db, const std::vector<StockKeyRef>& keys,
                                   StockSeen* seen)
{
    StockSeen own;
    StockSeen& held = seen ? *seen : own;
    std::vector<double> prices(keys.size(), 0);
    QStringList goods;
    for (const StockKeyRef& k : keys)
        goods << k.goods;
    PrefetchGoods(db, goods);
    std::vector<int> method;
    for (const StockKeyRef& k : keys)
        method.push_back(GoodsOf(db, k.goods).method);
    readStockRows(
        db, pairsOf(keys, [&](size_t i) { return perWarehouse(method[i]) || method[i] == 1; }),
        held);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!perWarehouse(method[i]) && method[i] != 1)
            continue;
        const QString batch = keys[i].batch.toCaseFolded();
        double q = 0, sum = 0;
        for (const StockSeen::Row& h : held.rows.value(folded(keys[i].goods, keys[i].ck)))
            if (method[i] != 1 || h.batch == batch) {
                q += h.quan;
                sum += h.sum;
            }
        prices[i] = priceOf(q, sum, method[i]);
    }
    return prices;
}

std::vector<SettledKey> SettleStockKeys(const QSqlDatabase& db,
                                        const std::vector<StockKeyRef>& keys, StockSeen* seen)
{
    std::vector<SettledKey> out(keys.size());
    {
        QStringList goods;
        for (const StockKeyRef& k : keys)
            goods << k.goods;
        PrefetchGoods(db, goods);
    }
    // The queue entries and stock rows of the keys, each once, in the keys'
    // order; rowOf maps a key to its stock row.
    std::vector<QueueKey> queue;
    std::vector<StockRowKey> rows;
    std::vector<int> rowOf(keys.size(), -1);
    QSet<QString> queued;
    QHash<QString, int> rowIndex;
    bool takes = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        const StockKeyRef& k = keys[i];
        const GoodsFacts g = GoodsOf(db, k.goods);
        if (!perWarehouse(g.method) && g.method != 1)
            continue;
        const QString batch = g.method == 1 ? keyText(k.batch) : QStringLiteral("");
        const QVariant shelfDate = g.method == 1 && g.shelf ? DateOf(k.makeDate) : QVariant();
        const QString q =
            folded(k.goods, k.ck, batch) + QChar(0x1f) +
            (shelfDate.isNull() ? QStringLiteral("-") : shelfDate.toDate().toString(Qt::ISODate));
        if (!queued.contains(q)) {
            queued.insert(q);
            queue.push_back({k.goods, k.ck, batch, shelfDate});
        }
        const QString row = folded(k.goods, k.ck, batch);
        auto it = rowIndex.constFind(row);
        if (it == rowIndex.constEnd()) {
            it = rowIndex.insert(row, int(rows.size()));
            rows.push_back(
                {k.goods, k.ck, batch, g.method == 1 ? DateOf(k.makeDate) : QVariant(), g.method});
        }
        rowOf[i] = *it;
        takes |= k.takes;
    }
    // What stock the goods and warehouses of keys that take goods out held
    // before: whether a key had its row, and the rows beside a key's own
    // that its quantity counts.
    StockSeen own;
    StockSeen& before = seen ? *seen : own;
    if (takes)
        readStockRows(db, pairsOf(keys, [&](size_t i) { return keys[i].takes && rowOf[i] >= 0; }),
                      before);
    // A key's row counts as had when an earlier key of this call made it.
    QSet<QString> made;
    for (size_t i = 0; i < keys.size(); ++i) {
        const StockKeyRef& k = keys[i];
        if (rowOf[i] < 0) {
            // Goods kept without stock rows: read as the single-key routines do.
            if (k.takes) {
                out[i].hadRow = !Nums(db,
                                      QStringLiteral("SELECT 1 FROM V_Stock WHERE Goodsnum = ? "
                                                     "AND Cknum = ? LIMIT 1"),
                                      {k.goods, k.ck})
                                     .empty();
                out[i].after = GetStockQuan(db, k.goods, k.ck, k.batch, 0);
            }
            continue;
        }
        const StockRowKey& r = rows[rowOf[i]];
        const QString pair = folded(k.goods, k.ck);
        const QString own = r.method == 1 ? folded(k.goods, k.ck, r.batch) : pair;
        if (k.takes) {
            const auto& held = before.rows.value(pair);
            const QString batch = r.batch.toCaseFolded();
            out[i].hadRow = made.contains(own) ||
                            std::any_of(held.begin(), held.end(), [&](const StockSeen::Row& h) {
                                return r.method != 1 || h.batch == batch;
                            });
        }
        made.insert(own);
    }
    queueKeys(db, queue);
    const std::vector<double> quan = updateStockRows(db, rows);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].takes || rowOf[i] < 0)
            continue;
        const StockRowKey& r = rows[rowOf[i]];
        double after = quan[rowOf[i]];
        // Moving-average and first-in-first-out stock is the sum of the
        // goods' rows in the warehouse: any row of another batch counts too.
        if (r.method != 1)
            for (const StockSeen::Row& h : before.rows.value(folded(r.goods, r.ck)))
                if (!h.batch.isEmpty())
                    after += h.quan;
        out[i].after = after;
    }
    if (seen) {
        // What was seen is no longer the stock.
        seen->read.clear();
        seen->rows.clear();
    }
    return out;
}

// Balances, recomputed whole from the openings and the accounts ledger:
//   supplier YfSum  = Qcyf + Σ(GetSum − PaySum − YhSum) [IsYu 0, IsNoAccount 0]
//                          − Σ PaySum [IsYu 2]
//            Yufsum = Qcyuf + Σ(PaySum − GetSum) [IsYu 1] − Σ GetSum [IsYu 2]
//            GysBal = YfSum − Yufsum
//   customer YsSum  = Qcys + Σ(PaySum − GetSum − YhSum) [IsYu 0, IsNoAccount 0]
//                          − Σ GetSum [IsYu 2]
//            Yussum = Qcyus + Σ(GetSum − PaySum) [IsYu 1] − Σ PaySum [IsYu 2]
//            KhBal  = YsSum − Yussum
//   account  BankBal = QcBankBal + Σ(GetSum − PaySum) [Isgoods 0]
// A write-off row carries the same amount in PaySum and GetSum; it lowers
// the due side and the advance side alike. Goods-bill rows name the account
// but are partner debts, so they never move BankBal.
namespace {
// The two partner sides differ only in their names and in which money
// column raises the debt: a supplier is owed what it delivered (GetSum),
// a customer owes what it took (PaySum).
struct PartnerBal
{
    const char* table;
    const char* key;       // code column in the master table
    const char* ledgerKey; // its column in V_BankAllList
    const char* qcDue;
    const char* qcAdv;
    const char* due;
    const char* adv;
    const char* bal;
    const char* raise;
    const char* lower;
};
const PartnerBal kSupplierBal{"Z_Gys", "gysnum", "Gysnum", "Qcyf",   "Qcyuf",
                              "YfSum", "YufSum", "gysbal", "GetSum", "PaySum"};
const PartnerBal kCustomerBal{"Z_Kh",  "khnum",  "Khnum", "Qcys",   "Qcyus",
                              "YsSum", "YusSum", "khbal", "PaySum", "GetSum"};

// On the server a balance row is locked before its ledger is summed, in a
// statement of its own: a statement sees what was committed when it began,
// so a posting this one waited for is counted. The lock stands only against
// other balance changes (FOR NO KEY UPDATE: the balance columns are no
// key), not against a posting that merely made sure the row exists. Rows
// are locked in the order of their codes. SQLite's write transaction holds
// the whole file already.
void lockBalanceRows(const QSqlDatabase& db, const char* table, const char* key,
                     const QString& where, const Binds& binds)
{
    if (!IsPg(db))
        return;
    // Table and key come from the fixed lists of this file.
    Nums(db,
         QStringLiteral("SELECT 1 FROM %1 m WHERE %3 ORDER BY m.%2 FOR NO KEY UPDATE")
             .arg(QLatin1String(table), QLatin1String(key), where),
         binds);
}

// The read of a partner's opening amounts and ledger sums: for one code
// bound three times (`code` is "?"), or for every code of an array, each
// row's sums taken for its own code (`code` is the master row's column).
QString partnerBalSql(const PartnerBal& p, const QString& code, const QString& where,
                      const QString& lead = {})
{
    return QStringLiteral("SELECT ") + lead +
           QStringLiteral("m.%1, m.%2, "
                          "(SELECT SUM(CASE WHEN IsYu = 0 AND IsNoAccount = 0 THEN %3 - %4 - "
                          "YhSum WHEN IsYu = 2 THEN -%4 ELSE 0 END) FROM V_BankAllList WHERE "
                          "%5 = %8), "
                          "(SELECT SUM(CASE WHEN IsYu = 1 THEN %4 - %3 WHEN IsYu = 2 THEN -%3 "
                          "ELSE 0 END) FROM V_BankAllList WHERE %5 = %8) "
                          "FROM %6 m WHERE %7")
               .arg(QLatin1String(p.qcDue), QLatin1String(p.qcAdv), QLatin1String(p.raise),
                    QLatin1String(p.lower), QLatin1String(p.ledgerKey), QLatin1String(p.table),
                    where, code);
}

// What the balance columns become for the read's opening amounts and sums.
Binds partnerBalValues(const std::vector<double>& r)
{
    const double due = R(r[0] + r[2], 6), adv = R(r[1] + r[3], 6);
    return {due, adv, R(due - adv, 6)};
}

void updatePartnerBal(const QSqlDatabase& db, const PartnerBal& p, const QString& code)
{
    const QString where = QStringLiteral("m.%1 = ?").arg(QLatin1String(p.key));
    lockBalanceRows(db, p.table, p.key, where, {code});
    const std::vector<double> r =
        Nums(db, partnerBalSql(p, QStringLiteral("?"), where), {code, code, code});
    if (r.empty())
        return;
    MustExec(db,
             QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, %4 = ? WHERE %5 = ?")
                 .arg(QLatin1String(p.table), QLatin1String(p.due), QLatin1String(p.adv),
                      QLatin1String(p.bal), QLatin1String(p.key)),
             partnerBalValues(r) << code);
}

// The same for many partners of one side on the server: one read and one
// write for all of them instead of two statements each.
void updatePartnerBals(const QSqlDatabase& db, const PartnerBal& p, const QStringList& codes)
{
    const QString key = QStringLiteral("m.") + QLatin1String(p.key);
    RowUpdates write(db, QLatin1String(p.table),
                     {QLatin1String(p.due), QLatin1String(p.adv), QLatin1String(p.bal)},
                     {QLatin1String(p.key)},
                     {QStringLiteral("numeric"), QStringLiteral("numeric"),
                      QStringLiteral("numeric"), QStringLiteral("citext")});
    const QString where = key + QStringLiteral(" = ANY(CAST(? AS citext[]))");
    lockBalanceRows(db, p.table, p.key, where, {ServerArray(codes)});
    KeptEach(db,
             partnerBalSql(p, key, where + QStringLiteral(" ORDER BY m.Autoid"),
                           key + QStringLiteral(", ")),
             {ServerArray(codes)}, [&](const QSqlQuery& q) {
                 write.Add(partnerBalValues({q.value(1).toDouble(), q.value(2).toDouble(),
                                             q.value(3).toDouble(), q.value(4).toDouble()})
                           << q.value(0));
             });
    write.Flush();
}
} // namespace

void LockRowsInOrder(const QSqlDatabase& db, const OrderedRows& rows)
{
    if (!IsPg(db))
        return;
    struct Kind
    {
        const char* table;
        const char* key;
        const QStringList& codes;
    };
    for (const Kind& k : {Kind{kSupplierBal.table, kSupplierBal.key, rows.suppliers},
                          Kind{kCustomerBal.table, kCustomerBal.key, rows.customers},
                          Kind{"Z_Bank", "Banknum", rows.accounts}}) {
        QStringList codes = k.codes;
        codes.removeAll(QString());
        if (!codes.isEmpty())
            lockBalanceRows(
                db, k.table, k.key,
                QStringLiteral("m.%1 = ANY(CAST(? AS citext[]))").arg(QLatin1String(k.key)),
                {ServerArray(codes)});
    }
    QStringList cards = rows.cards;
    cards.removeAll(QString());
    if (!cards.isEmpty())
        Nums(db,
             QStringLiteral("SELECT 1 FROM Z_Member m WHERE m.Cardnum = ANY(CAST(? AS citext[])) "
                            "ORDER BY m.Cardnum FOR UPDATE"),
             {ServerArray(cards)});
}

QString BankMoneyRows(const QString& alias)
{
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("%1Isgoods = 0 AND COALESCE(%1banknum, '') <> ''").arg(a);
}

void C_UpDateBal(const QSqlDatabase& db, const QString& gys, const QString& kh, const QString& bank,
                 int)
{
    if (!gys.isEmpty())
        updatePartnerBal(db, kSupplierBal, gys);
    if (!kh.isEmpty())
        updatePartnerBal(db, kCustomerBal, kh);
    if (!bank.isEmpty()) {
        lockBalanceRows(db, "Z_Bank", "Banknum", QStringLiteral("m.Banknum = ?"), {bank});
        const std::vector<double> r =
            Nums(db,
                 QStringLiteral("SELECT b.QcBankBal, (SELECT SUM(GetSum - PaySum) FROM "
                                "V_BankAllList WHERE banknum = ? AND %1) FROM Z_Bank b "
                                "WHERE b.Banknum = ?")
                     .arg(BankMoneyRows()),
                 {bank, bank});
        if (!r.empty())
            MustExec(db, QStringLiteral("UPDATE Z_Bank SET BankBal = ? WHERE Banknum = ?"),
                     {R(r[0] + r[1], 6), bank});
    }
}

void C_UpDateBals(const QSqlDatabase& db, const QStringList& gys, const QStringList& kh)
{
    if (!IsPg(db)) {
        for (const QString& c : gys)
            updatePartnerBal(db, kSupplierBal, c);
        for (const QString& c : kh)
            updatePartnerBal(db, kCustomerBal, c);
        return;
    }
    if (!gys.isEmpty())
        updatePartnerBals(db, kSupplierBal, gys);
    if (!kh.isEmpty())
        updatePartnerBals(db, kCustomerBal, kh);
}

void QueueCostRecalc(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch, const QVariant& makeDate)
{
    const GoodsFacts g = GoodsOf(db, goods);
    const int method = g.method;
    if (!perWarehouse(method) && method != 1)
        return;
    // Moving average is keyed by goods and warehouse, batch costing by the
    // batch too, and by the make date when the goods tracks shelf life.
    const bool shelf = method == 1 && g.shelf;
    queueKeys(db, {{goods, cknum, method == 1 ? keyText(batch) : QStringLiteral(""),
                    shelf ? DateOf(makeDate) : QVariant()}});
}

int HasGoodsUnits(const QSqlDatabase& db, const QString& goods)
{
    const std::vector<double> r =
        Nums(db, QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum = ?"),
             {goods.trimmed()});
    return r.empty() ? 0 : int(r[0]);
}

void SumFirStock(const QSqlDatabase& db, const QString& goods, const QString& cknum)
{
    const std::vector<double> r =
        Nums(db,
             QStringLiteral("SELECT SUM(FirQuantity), SUM(FirSum) FROM Oth_FirStockFz WHERE "
                            "Goodsnum = ? AND Cknum = ?"),
             {goods, cknum});
    const double q = r.empty() ? 0 : r[0], s = r.empty() ? 0 : r[1];
    MustExec(db,
             QStringLiteral("UPDATE Oth_FirStock SET FirQuantity = ?, FirSum = ?, FirPrice = ? "
                            "WHERE Goodsnum = ? AND Cknum = ?"),
             {q, s, q != 0 ? R(s / q, 8) : 0.0, goods, cknum});
}

// ---------------------------------------------------------------- unit ladder

namespace {
QString trimmedNumber(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double r = std::round(v * scale) / scale; // half away from zero, as numeric round
    // Whole numbers, most quantities, without the decimals to trim.
    if (r == std::trunc(r) && std::fabs(r) < 1e15)
        return QString::number(qint64(r));
    QString t = QString::number(r, 'f', decimals);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}
} // namespace

FzLadder PrepareFzLadder(const std::vector<UnitStep>& units)
{
    FzLadder l;
    for (const UnitStep& u : units) {
        if (u.typenum == 0)
            l.base = u.units;
        else if (u.fzsf > 1)
            l.larger.push_back(u);
    }
    std::stable_sort(l.larger.begin(), l.larger.end(),
                     [](const UnitStep& a, const UnitStep& b) { return a.fzsf > b.fzsf; });
    return l;
}

QString FzQuanText(const FzLadder& ladder, double quan)
{
    const double whole = std::round(std::fabs(quan) * 10000.0) / 10000.0;
    double rest = whole;
    QString res;
    for (const UnitStep& u : ladder.larger) {
        const double k = std::floor(rest / u.fzsf + 1e-9);
        if (k > 0) {
            res += QString::number(qint64(k)) + u.units;
            rest = std::round((rest - k * u.fzsf) * 10000.0) / 10000.0;
        }
    }
    if (rest > 0 || res.isEmpty())
        res += trimmedNumber(rest, 4) + ladder.base;
    if (quan < 0 && whole > 0)
        res.prepend(QLatin1Char('-'));
    return res;
}

QString FzQuanText(const std::vector<UnitStep>& units, double quan)
{
    return FzQuanText(PrepareFzLadder(units), quan);
}

QString FzUnitsText(const std::vector<UnitStep>& units)
{
    QString base;
    for (const UnitStep& u : units)
        if (u.typenum == 0)
            base = u.units;
    QStringList parts;
    std::vector<UnitStep> aux;
    for (const UnitStep& u : units)
        if (u.typenum > 0)
            aux.push_back(u);
    std::stable_sort(aux.begin(), aux.end(),
                     [](const UnitStep& a, const UnitStep& b) { return a.typenum < b.typenum; });
    for (const UnitStep& u : aux)
        parts << QStringLiteral("1") + u.units + QLatin1Char('=') + trimmedNumber(u.fzsf, 6) + base;
    return parts.join(QLatin1Char(','));
}

namespace {
std::vector<UnitStep> readLadder(sqlite3* h, const char* goods)
{
    std::vector<UnitStep> out;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT Units, Fzsf, Unitstypenum FROM Z_GoodsUnits WHERE Goodsnum = ?";
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        return out;
    sqlite3_bind_text(st, 1, goods, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
        UnitStep u;
        u.units = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        u.fzsf = sqlite3_column_double(st, 1);
        u.typenum = sqlite3_column_int(st, 2);
        out.push_back(u);
    }
    sqlite3_finalize(st);
    if (std::none_of(out.begin(), out.end(), [](const UnitStep& u) { return u.typenum == 0; })) {
        if (sqlite3_prepare_v2(h, "SELECT Units FROM Z_Goods WHERE Goodsnum = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, goods, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                out.push_back(
                    {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                     1, 0});
            sqlite3_finalize(st);
        }
    }
    return out;
}

// The unit ladders a connection has read, kept while nothing could have
// changed them: a report calls the functions for every row, mostly for the
// same few goods, and two look-ups per call would cost more than the rest of
// the row. Any change made on this connection or committed by another one
// empties the cache.
struct LadderCache
{
    sqlite3_int64 changes = -1;
    unsigned int dataVersion = 0;
    QHash<QByteArray, std::vector<UnitStep>> ladders;

    const std::vector<UnitStep>& Of(sqlite3* h, const char* goods)
    {
        const sqlite3_int64 c = sqlite3_total_changes64(h);
        unsigned int v = 0;
        sqlite3_file_control(h, "main", SQLITE_FCNTL_DATA_VERSION, &v);
        // The data version is brought up to date when a read transaction
        // starts; a statement that reads no table (the functions called on
        // constants) starts none, so then nothing kept is trusted.
        const bool reading = sqlite3_txn_state(h, "main") != SQLITE_TXN_NONE;
        if (!reading || c != changes || v != dataVersion || ladders.size() > 100000) {
            ladders.clear();
            changes = c;
            dataVersion = v;
        }
        // Codes compare without regard to case, as the table's column does.
        const QByteArray key = QByteArray(goods).toLower();
        auto it = ladders.find(key);
        if (it == ladders.end())
            it = ladders.insert(key, readLadder(h, goods));
        return *it;
    }
};

void returnText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray u = text.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

const std::vector<UnitStep>& ladderOf(sqlite3_context* ctx, const char* goods)
{
    auto* cache = static_cast<LadderCache*>(sqlite3_user_data(ctx));
    return cache->Of(sqlite3_context_db_handle(ctx), goods ? goods : "");
}

void fzQuan(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2 || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        returnText(ctx, QString());
        return;
    }
    const char* goods = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    returnText(ctx, FzQuanText(ladderOf(ctx, goods), sqlite3_value_double(argv[1])));
}

void fzUnits(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const char* goods =
        argc == 1 ? reinterpret_cast<const char*>(sqlite3_value_text(argv[0])) : nullptr;
    returnText(ctx, FzUnitsText(ladderOf(ctx, goods)));
}

void dropCache(void* p)
{
    delete static_cast<LadderCache*>(p);
}
} // namespace

void RegisterSqlFunctions(const QSqlDatabase& db)
{
    sqlite3* h = Conn::SqliteHandle(db);
    if (!h)
        return;
    // One cache per connection, shared by both functions; SQLite frees it
    // with the last function that holds it.
    auto* cache = new LadderCache;
    sqlite3_create_function_v2(h, "Fn_GetFzQuan", 2, SQLITE_UTF8, cache, fzQuan, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(h, "Fn_GetFzUnits", 1, SQLITE_UTF8, cache, fzUnits, nullptr, nullptr,
                               dropCache);
}

void InstallSqlFunctions()
{
    static const bool installed = [] {
        Conn::AddConnectionHook([](const QSqlDatabase& db) { RegisterSqlFunctions(db); });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Engine
