/*
 * Builds the costing benchmarks' data and their hand-written yardstick. keyCount sizes the world
 * from the environment. loadWorld writes options, goods and warehouses through Fixture, then
 * buildLedger's rows; buildBareSet does the same into a separate SQLite file. slotOf, quanOf and
 * priceOf derive each row's kind, quantity and price from its key and timeline position, so every
 * set built this way holds the same rows. bareRecost then walks each stock key's unsettled rows in
 * date order with a moving-average cost. It writes each outgoing row's cost into the ledger, its
 * bill line and the key's stock row.
 */
#pragma once

// The world of the costing benchmarks: a busy shop's goods ledger of
// 2,000 goods in 5 warehouses, 100 rows per stock key (1,000,000 rows by
// default, VELMORA_BENCH_ROWS to change it), half of them outgoing with
// their bill lines, every out-cost stored as 0; and the bare SQLite C-API
// recost pass that is their yardstick. bench_costing spreads the rows over
// 2024, bench_monthclose puts them all in its open month.
#include "Connection.h"
#include "Dm.h"
#include "Fixture.h"
#include "Schema.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace costworld {

// Each ledger row binds 20 values, so a full 200-row insert carries 4,000 parameters.
constexpr int kWarehouses = 5, kPerKey = 100, kLinesPerBill = 20, kRowsPerInsert = 200;

inline int keyCount()
{
    // Qt gives 0 for an unset or non-numeric variable, which falls back to the default.
    const int rows = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    const int n = rows > 0 ? rows : 1000000;
    // Whole timelines, and whole bills of lines sharing a timeline position.
    const int keys = std::max(kLinesPerBill, n / kPerKey);
    // Rounds down to whole bills: 5,150 rows give 51 keys, trimmed to 40. Anything under 2,000
    // rows still gives 20 keys.
    return keys / kLinesPerBill * kLinesPerBill;
}

inline QString goodsNum(int g)
{
    // Zero-pads to five digits: 7 gives GS00007.
    return QStringLiteral("GS%1").arg(g, 5, 10, QLatin1Char('0'));
}
inline QString ckNum(int c)
{
    return QStringLiteral("CK%1").arg(c, 5, 10, QLatin1Char('0'));
}

// Position i of a key's timeline: five rows in, then five rows out that
// never take more than came in, so stock stays at or above zero.
struct Slot
{
    const char* code;
    const char* name;
    // Incoming rows add quantity and cost; the others are the rows bareRecost costs.
    bool in;
};
inline Slot slotOf(int i)
{
    // Positions repeat every ten: 0–3 CGRK, 4 QTRK, 5–8 XSCK, 9 WTDX. For example, i = 14 is QTRK.
    const int p = i % 10;
    if (p < 5)
        return p == 4 ? Slot{"QTRK", "其他入库", true} : Slot{"CGRK", "采购入库", true};
    return p == 9 ? Slot{"WTDX", "委托代销", false} : Slot{"XSCK", "销售出库", false};
}
inline double quanOf(int key, int i)
{
    const int p = i % 10;
    // Incoming quantities run 10–16 and outgoing 1–9, so five ins (at least 50) always cover five
    // outs (at most 45). For example, key 3, i = 5 gives 1 + 8 % 9 = 9.
    return p < 5 ? 10 + (key + i) % 7 : 1 + (key + i) % 9;
}
inline double priceOf(int key, int i)
{
    // Prices run 8.00 to 12.99. For example, key 1, i = 2 gives (13 + 14) % 500 = 27, so 8.27.
    return 8 + ((key * 13 + i * 7) % 500) / 100.0;
}
// Timeline position i over the year 2024.
inline QDate yearDate(int i)
{
    // Integer division spreads positions 3 or 4 days apart: i = 99 is day 361, 2024-12-27.
    return QDate(2024, 1, 1).addDays(i * 365 / kPerKey);
}

inline QJsonObject world(int keys)
{
    QJsonArray goods, cks;
    // Key k uses goods k / 5, so this count covers every key's goods number.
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
inline void buildLedger(const QSqlDatabase& db, int keys,
                        const std::function<QDate(int)>& dateOf = yearDate)
{
    const QString ledger = QStringLiteral(
        "INSERT INTO V_GoodsAllList (Billdate, Billnum, Billtype, billtypenum, cknum, goodsnum, "
        "Quantity, Price, Unitsum, fzsf, units, basicunits, batchnum, inquan, inprice, insum, "
        "incbPrice, incbsum, Outquan, OutPrice, Outsum, OutcbPrice, Outcbsum, czy, entmen, "
        "Rownum, indate, shdate, Issh, IsSetAcc) VALUES ");
    // Twenty placeholders, in the order add binds them. The literals set an empty batch, IsSetAcc
    // 0 (the rows bareRecost selects) and OutcbPrice and Outcbsum to 0.
    const QString ledgerRow =
        QStringLiteral("(?,?,?,?,?,?,?,?,?,1,'个','个','',?,?,?,?,?,?,?,?,0,0,'Admin','Admin',?,"
                       "?,?,1,0)");
    const QString outLine = QStringLiteral(
        " (Billnum, Rownum, Goodsnum, Cknum, Units, BasicUnits, Fzsf, Quantity, Price, "
        "UnitPrice, Unitsum, BasicQuan, BasicPrice, CbPrice, CbSum) VALUES ");
    // Ten placeholders per line; CbPrice and CbSum start at 0, for bareRecost to fill.
    const QString outLineRow = QStringLiteral("(?,?,?,?,'个','个',1,?,?,?,?,?,?,0,0)");

    // Accumulates one table's rows and their values until the next flush.
    struct Batch
    {
        QString head, row;
        Binds binds;
        int rows = 0;
    };
    Batch led{ledger, ledgerRow},
        xs{QStringLiteral("INSERT INTO B_GoodsOutList") + outLine, outLineRow},
        wt{QStringLiteral("INSERT INTO B_GoodsOutWTList") + outLine, outLineRow};
    // Repeats the row text once per pending row after the head. An empty batch does nothing, so
    // the final flushes are harmless for a table that got no rows.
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
    // Sends a statement every 200 rows; the last, partial batch waits for the flushes after the
    // loop.
    auto add = [&flush](Batch& b, Binds v) {
        b.binds << v;
        if (++b.rows == kRowsPerInsert)
            flush(b);
    };

    TxGuard tx(db);
    // Positions outside, keys inside: all keys' rows of one date are written together, in date
    // order.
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
            // For example, key 45 at i = 7 is bill XSCK-7-2, row 6, goods GS00009, warehouse
            // CK00000.
            const int rownum = key % kLinesPerBill + 1;
            const QString g = goodsNum(key / kWarehouses), c = ckNum(key % kWarehouses);
            const double q = quanOf(key, i), p = priceOf(key, i);
            // The 0/1 factors blank the other direction's columns. Outgoing price and sum carry
            // the factor 1.3.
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
            // XSCK lines go to B_GoodsOutList and WTDX lines to B_GoodsOutWTList, the same split
            // bareRecost makes when it writes costs back.
            if (!s.in)
                add(QLatin1String(s.code) == QLatin1String("XSCK") ? xs : wt,
                    {bill, rownum, g, c, q, p * 1.3, p * 1.3, q * p * 1.3, q, p * 1.3});
        }
    }
    flush(led);
    flush(xs);
    flush(wt);
    // One zero stock row per key. bareRecost takes its key list from these rows in Autoid order.
    for (int key = 0; key < keys; ++key)
        MustExec(db,
                 QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, "
                                "Allsum) VALUES (?,?,'',0,0,0)"),
                 {goodsNum(key / kWarehouses), ckNum(key % kWarehouses)});
    tx.Commit();
}

// The bare pass's statements, prepared once.
struct Bare
{
    // The caller opens h; bareRecost prepares the statements. Finalizing or closing a null handle
    // is a no-op in SQLite, so the destructor also works for unprepared ones.
    sqlite3* h = nullptr;
    sqlite3_stmt *keys = nullptr, *rows = nullptr, *setRow = nullptr, *setXs = nullptr,
                 *setWt = nullptr, *setStock = nullptr;

    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        // Any failure aborts the process with the SQL and SQLite's message, so the result is never
        // used after a failure.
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
        // Only for statements that return no rows. The reset lets the next call rebind every
        // parameter.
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

inline double r6(double v)
{
    // Rounds half away from zero: r6(8.3045454545) gives 8.304545.
    return std::round(v * 1e6) / 1e6;
}
inline double r8(double v)
{
    return std::round(v * 1e8) / 1e8;
}

// The bare recost of every stock key: prepared statements on `h`, each
// key in its own transaction, or none (`perKey` false: the caller holds
// one).
inline void bareRecost(Bare& b, bool perKey)
{
    b.keys = b.prepare("SELECT Goodsnum, Cknum FROM V_Stock ORDER BY Autoid");
    // Columns by index: 0 Autoid, 1 Billnum, 2 billtypenum, 3 Rownum, 4 inquan, 5 incbsum, 6
    // Outquan. Ties in date and entry time fall to row number, then Autoid.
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
    // Collected first, so the key query has finished before any V_Stock row is updated.
    std::vector<std::pair<QByteArray, QByteArray>> keyList;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(b.keys)) == SQLITE_ROW)
        keyList.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(b.keys, 0)),
                             reinterpret_cast<const char*>(sqlite3_column_text(b.keys, 1)));
    if (rc != SQLITE_DONE)
        qFatal("bare keys: %s", sqlite3_errmsg(b.h));
    auto text = [](sqlite3_stmt* s, int i, const QByteArray& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. The bill number bound below is a temporary
        // that dies right after the call.
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    for (const auto& [g, c] : keyList) {
        if (perKey)
            b.exec("BEGIN IMMEDIATE");
        text(b.rows, 1, g);
        text(b.rows, 2, c);
        // q is the running quantity, a the running cost amount, p the moving-average price.
        double q = 0, a = 0, p = 0;
        while ((rc = sqlite3_step(b.rows)) == SQLITE_ROW) {
            const double inq = sqlite3_column_double(b.rows, 4);
            const double outq = sqlite3_column_double(b.rows, 6);
            if (inq != 0) {
                // For example, in 10 at 82.7 gives q 10, a 82.7, p 8.27. Then in 12 at 100 gives q
                // 22, a 182.7, p 8.30454545.
                q = r8(q + inq);
                a += sqlite3_column_double(b.rows, 5);
                p = q != 0 ? r8(a / q) : 0.0;
                continue;
            }
            q = r8(q - outq);
            // Stored figures are rounded to 6 places, but a drops by the unrounded cost.
            // Continuing the example, out 9 stores 8.304545 and 74.740909, and leaves a
            // 107.95909095 and q 13.
            const double price = r6(p), sum = r6(outq * p);
            sqlite3_bind_double(b.setRow, 1, price);
            sqlite3_bind_double(b.setRow, 2, sum);
            sqlite3_bind_int64(b.setRow, 3, sqlite3_column_int64(b.rows, 0));
            Bare::done(b.h, b.setRow);
            const QByteArray type(reinterpret_cast<const char*>(sqlite3_column_text(b.rows, 2)));
            // Any type other than XSCK goes to the consignment lines. The line is matched by bill,
            // goods, warehouse and row number.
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
        // Any step error aborts rather than leaving a key half costed.
        if (rc != SQLITE_DONE)
            qFatal("bare rows: %s", sqlite3_errmsg(b.h));
        sqlite3_reset(b.rows);
        // Quantity rounds to 4 places. Zero stock stores price 0, which avoids dividing by zero.
        sqlite3_bind_double(b.setStock, 1, std::round(q * 1e4) / 1e4);
        sqlite3_bind_double(b.setStock, 2, q != 0 ? r6(a / q) : 0.0);
        sqlite3_bind_double(b.setStock, 3, r6(a));
        text(b.setStock, 4, g);
        text(b.setStock, 5, c);
        Bare::done(b.h, b.setStock);
        if (perKey)
            b.exec("COMMIT");
    }
}

// The options, goods and warehouses of the world, then its ledger.
inline void loadWorld(const QSqlDatabase& db, int keys,
                      const std::function<QDate(int)>& dateOf = yearDate)
{
    Fixture::LoadWorld(db, world(keys));
    // The ledger's goods and warehouse numbers are the ones world(keys) creates.
    buildLedger(db, keys, dateOf);
}

// The yardstick's own account-set file at `path`, built through the data
// layer and filled by `fill`; closed again before the bare pass opens it.
inline void buildBareSet(const QString& path, const std::function<void(const QSqlDatabase&)>& fill)
{
    const QString conn = QStringLiteral("bare-build");
    QString error;
    if (!Conn::OpenSqliteFile(path, conn, &error, true))
        qFatal("%s", qPrintable(error));
    {
        // This copy leaves scope before Conn::Close, so no handle to the connection is alive when
        // it closes.
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        if (!Schema::CreateAccountSet(db, &error))
            qFatal("%s", qPrintable(error));
        fill(db);
    }
    Conn::Close(conn);
}

} // namespace costworld
