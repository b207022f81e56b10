#include "Cost.h"

#include "Checks.h"
#include "Dialogs.h"
#include "Engine.h"
#include "EngineSql.h"
#include "KeptReads.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace Engine {

using namespace Sql;

namespace {

// Running quantities are kept to 8 places; anything closer to zero than
// half a unit of the last place is zero, so a remainder left by rounding
// never becomes a divisor or a sign.
constexpr double kQuanEps = 5e-9;
// Stored prices and amounts have 6 places; a stored value within half a
// unit of the recomputed one is unchanged.
constexpr double kCostEps = 5e-7;

double r8(double v)
{
    return R(v, 8);
}
double r6(double v)
{
    return R(v, 6);
}
bool isZero(double q)
{
    return std::fabs(q) < kQuanEps;
}
double quan(double q)
{
    const double v = r8(q);
    return isZero(v) ? 0.0 : v;
}
bool differs(double a, double b)
{
    return std::fabs(a - b) > kCostEps;
}

enum class Dir { In, Out, Return, Adjust, None };

struct LRow
{
    qint64 id = 0;
    QString billnum, type, colum3, oldbill, goods, ck, batch;
    bool othNull = true;
    int oth = 0, rownum = 0, oldRownum = 0;
    double inquan = 0, incbprice = 0, incbsum = 0, outquan = 0, outcbprice = 0, outcbsum = 0;
    double fzsf = 1, quantity = 0;
    QDate billdate;
    const BillType* bill = nullptr; // nullptr for rows of no bill type (point redemptions)
    Dir dir = Dir::None;
};

// Point redemptions post goods out under a code of their own.
const QLatin1String kRedemption("JFDH");

Dir classify(const BillType* t, const QString& code, bool othNull, int oth, const QString& c3)
{
    if (!t)
        return code == kRedemption ? Dir::Out : Dir::None;
    switch (t->walk) {
    case WalkClass::None:
        return Dir::None;
    case WalkClass::In:
        return Dir::In;
    case WalkClass::Out:
        return Dir::Out;
    case WalkClass::SalesReturn:
        return Dir::Return;
    case WalkClass::PriceAdjust:
        return Dir::Adjust;
    case WalkClass::Assembly: {
        const bool assembly = othNull || oth == 0;
        if (c3 == QLatin1String("1"))
            return assembly ? Dir::In : Dir::Out;
        if (c3 == QLatin1String("2"))
            return assembly ? Dir::Out : Dir::In;
        return Dir::None;
    }
    case WalkClass::StockTaking:
        return c3 == QLatin1String("1") ? Dir::In : c3 == QLatin1String("0") ? Dir::Out : Dir::None;
    case WalkClass::Transfer:
        return c3 == QLatin1String("in")    ? Dir::In
               : c3 == QLatin1String("out") ? Dir::Out
                                            : Dir::None;
    }
    return Dir::None;
}

// Out rows whose sale price is their cost: the walk rewrites their price
// and amount along with the cost.
bool priceIsCost(const LRow& r)
{
    return r.bill && r.bill->outPriceIsCost;
}

const QString kLedgerCols = QStringLiteral(
    "SELECT Autoid, Billnum, billtypenum, Othbilltypenum, Colum3, inquan, incbPrice, incbsum,"
    " Outquan, OutcbPrice, Outcbsum, oldbillnum, oldRownum, Rownum, fzsf, Quantity, batchnum,"
    " Billdate, cknum, goodsnum FROM V_GoodsAllList ");

std::vector<LRow> readLedger(const QSqlDatabase& db, const QString& where, const Binds& binds)
{
    std::vector<LRow> rows;
    // Read once per key: kept prepared, so the server is asked once per key
    // instead of preparing and dropping the text each time.
    KeptEach(db, kLedgerCols + where + QStringLiteral(" ORDER BY Billdate, indate, Rownum, Autoid"),
             binds, [&](const QSqlQuery& q) {
                 LRow r;
                 r.id = q.value(0).toLongLong();
                 r.billnum = q.value(1).toString().trimmed();
                 r.type = q.value(2).toString().trimmed();
                 r.othNull = q.value(3).isNull();
                 r.oth = q.value(3).toInt();
                 r.colum3 = q.value(4).toString().trimmed();
                 r.inquan = q.value(5).toDouble();
                 r.incbprice = q.value(6).toDouble();
                 r.incbsum = q.value(7).toDouble();
                 r.outquan = q.value(8).toDouble();
                 r.outcbprice = q.value(9).toDouble();
                 r.outcbsum = q.value(10).toDouble();
                 r.oldbill = q.value(11).toString().trimmed();
                 r.oldRownum = q.value(12).toInt();
                 r.rownum = q.value(13).toInt();
                 r.fzsf = q.value(14).isNull() ? 1.0 : q.value(14).toDouble();
                 r.quantity = q.value(15).toDouble();
                 r.batch = q.value(16).toString();
                 r.billdate = DateOf(q.value(17)).toDate();
                 r.ck = q.value(18).toString().trimmed();
                 r.goods = q.value(19).toString().trimmed();
                 r.bill = FindBillType(r.type);
                 r.dir = classify(r.bill, r.type, r.othNull, r.oth, r.colum3);
                 rows.push_back(std::move(r));
             });
    return rows;
}

// The open month as a drain read it at its start (see DrainMonth).
thread_local const QDate* g_drainMonth = nullptr;

// The first day of the open month: read once per action, not per key.
QDate businessMonth(const QSqlDatabase& db)
{
    if (g_drainMonth)
        return *g_drainMonth;
    return QDate::fromString(OpenMonth(db), Qt::ISODate);
}

// While alive, every key the drain walks takes the open month read when it
// began, instead of asking the database once a key.
class DrainMonth
{
public:
    explicit DrainMonth(const QSqlDatabase& db)
    {
        if (g_drainMonth)
            return;
        m_month = businessMonth(db);
        g_drainMonth = &m_month;
        m_owner = true;
    }
    ~DrainMonth()
    {
        if (m_owner)
            g_drainMonth = nullptr;
    }
    DrainMonth(const DrainMonth&) = delete;
    DrainMonth& operator=(const DrainMonth&) = delete;

private:
    QDate m_month;
    bool m_owner = false;
};

struct Opening
{
    double quan = 0, sum = 0, price = 0;
    bool found = false; // the open month has an opening row for the key
};

Opening readOpening(const QSqlDatabase& db, const QDate& month, const QString& goods,
                    const QString& cknum, const QString* batch)
{
    Opening o;
    if (!month.isValid())
        return o;
    QString sql = QStringLiteral("SELECT Lastquan, Lastsum, Lastprice FROM V_MonOverGoods WHERE "
                                 "Mons = ? AND Goodsnum = ? AND Cknum = ?");
    Binds b{month, goods, cknum};
    if (batch) {
        sql += QStringLiteral(" AND batchnum = ?");
        b << *batch;
    }
    const std::vector<double> v =
        Nums(db, sql + QStringLiteral(" ORDER BY Mons DESC, Autoid DESC LIMIT 1"), b);
    if (!v.empty())
        o = {v[0], v[1], v[2], true};
    return o;
}

int methodOf(const QSqlDatabase& db, const QString& goods)
{
    const std::vector<double> v =
        Nums(db, QStringLiteral("SELECT Hstypenum FROM Z_Goods WHERE Goodsnum = ?"), {goods});
    return v.empty() ? 0 : int(v[0]);
}

// ---------------------------------------------------------------- write-back

// Bills whose header totals or assembled goods follow the lines written in
// one walk; they are brought in line once, when the walk's rows are done.
struct WriteBack
{
    explicit WriteBack(const QSqlDatabase& db) : db(db) {}
    // Bills whose lines' amounts the walk rewrote: every total their
    // headers keep of their lines follows.
    std::map<const BillType*, QSet<QString>> totalled;
    // Assemblies whose parts were rewritten: the assembled goods follow.
    QSet<QString> assembly;

    // The rows the walk rewrites one after another, written together (on
    // the server; the embedded back end writes each at once): the out
    // costs of ledger rows, with their price where price is cost, and the
    // cost (and price) of the bill lines they came from. Written before
    // anything of the walk reads them back.
    QSqlDatabase db;
    RowUpdates* outCost(bool withPrice)
    {
        std::unique_ptr<RowUpdates>& u = withPrice ? m_outPriced : m_out;
        if (!u) {
            const QStringList set =
                withPrice ? QStringList{QStringLiteral("OutcbPrice"), QStringLiteral("Outcbsum"),
                                        QStringLiteral("OutPrice"), QStringLiteral("Outsum")}
                          : QStringList{QStringLiteral("OutcbPrice"), QStringLiteral("Outcbsum")};
            QStringList types(set.size(), QStringLiteral("numeric"));
            types << QStringLiteral("integer");
            u = std::make_unique<RowUpdates>(db, QStringLiteral("V_GoodsAllList"), set,
                                             QStringList{QStringLiteral("Autoid")}, types);
        }
        return u.get();
    }
    RowUpdates* lineCost(const BillType* t, bool withPrice)
    {
        std::unique_ptr<RowUpdates>& u = m_lines[{t, withPrice}];
        if (!u) {
            const QStringList set =
                withPrice ? QStringList{QStringLiteral("CbPrice"),    QStringLiteral("CbSum"),
                                        QStringLiteral("BasicPrice"), QStringLiteral("Unitsum"),
                                        QStringLiteral("Price"),      QStringLiteral("UnitPrice")}
                          : QStringList{QStringLiteral("CbPrice"), QStringLiteral("CbSum")};
            QStringList types(set.size(), QStringLiteral("numeric"));
            types << QStringLiteral("citext") << QStringLiteral("citext")
                  << QStringLiteral("citext") << QStringLiteral("integer");
            u = std::make_unique<RowUpdates>(
                db, QLatin1String(t->lines), set,
                QStringList{QStringLiteral("Billnum"), QStringLiteral("Goodsnum"),
                            QStringLiteral("Cknum"), QStringLiteral("Rownum")},
                types);
        }
        return u.get();
    }
    void flushRows()
    {
        for (RowUpdates* u : {m_out.get(), m_outPriced.get()})
            if (u)
                u->Flush();
        for (auto& [k, u] : m_lines)
            u->Flush();
    }

    // Returns drawn from the walked key's out rows that went elsewhere, read
    // once per key on the server: bill and row of the sale (case folded, as
    // the codes compare) to the returns' keys.
    std::optional<QHash<QString, std::vector<std::array<QString, 3>>>> returns;

private:
    std::unique_ptr<RowUpdates> m_out, m_outPriced;
    std::map<std::pair<const BillType*, bool>, std::unique_ptr<RowUpdates>> m_lines;
};

void queueCascade(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                  const QString& batch)
{
    // Batch goods are walked per batch, so the batch goes with the entry.
    const QString key = methodOf(db, goods) == 1 ? batch : QString(QLatin1String(""));
    MustExec(db,
             QStringLiteral("INSERT INTO Oth_GoodsEdit2 (Goodsnum, Cknum, batchnum, indate) "
                            "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
             {goods, cknum, key,
              QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

// Writes the new cost P of an outgoing ledger row into its bill line. Line
// amounts are written with the quantity's absolute value: a return of
// material or of consignment goods keeps positive amounts on its line, as
// it was entered, so approving it again posts the right sign.
void WriteBackCost(const QSqlDatabase& db, const LRow& r, double P, WriteBack& wb)
{
    const double Q = std::fabs(r.outquan), F = r.fzsf, N = std::fabs(r.quantity);
    const Binds key{r.billnum, r.goods, r.ck, r.rownum};
    auto line = [&](const QString& sql, Binds vals, const Binds& where) {
        MustExec(db, sql, vals << where);
    };
    if (!r.bill)
        return;
    // What is written at once below may read or cover what waits.
    if (r.bill->writeBack != CostWriteBack::Cost &&
        r.bill->writeBack != CostWriteBack::CostAndPrice)
        wb.flushRows();
    const QString lineKey =
        QStringLiteral(" WHERE Billnum = ? AND Goodsnum = ? AND Cknum = ? AND Rownum = ?");
    switch (r.bill->writeBack) {
    case CostWriteBack::None:
        break;
    case CostWriteBack::Cost:
        wb.lineCost(r.bill, false)->Add(Binds{r6(P), r6(P * Q)} << key);
        break;
    case CostWriteBack::CostAndPrice:
        wb.lineCost(r.bill, true)
            ->Add(Binds{r6(P), r6(P * Q), r6(P), r6(P * Q), r6(P * F), r6(P * F)} << key);
        wb.totalled[r.bill].insert(r.billnum);
        break;
    case CostWriteBack::Assembly: {
        const bool assembly = r.othNull || r.oth == 0;
        line(QStringLiteral("UPDATE B_CKZZCXList SET BasicPrice = ?, Unitsum = ?, Price = ?, "
                            "UnitPrice = ?") +
                 lineKey + QStringLiteral(" AND Tabtype = ?"),
             {r6(P), r6(P * Q), r6(P * F), r6(P * F)}, key + Binds{assembly ? 2 : 1});
        if (assembly)
            wb.assembly.insert(r.billnum);
        wb.totalled[r.bill].insert(r.billnum);
        break;
    }
    case CostWriteBack::StockTaking:
        line(QStringLiteral("UPDATE B_CkPDList SET BasicPrice = ?, Price = ?, PdBasicPrice = ?, "
                            "PdPrice = ?, UnitPrice = ?, Unitsum = ?, MoreUnitsum = ?") +
                 lineKey,
             {r6(P), r6(P * F), r6(P), r6(P * F), r6(P * F), r6(P * F * N), -r6(P * Q)}, key);
        wb.totalled[r.bill].insert(r.billnum);
        break;
    case CostWriteBack::Transfer: {
        const bool samePrice = r.othNull || r.oth == 0;
        const Binds where{r.billnum, r.goods, r.rownum};
        const QString w = QStringLiteral(" WHERE Billnum = ? AND Goodsnum = ? AND Rownum = ?");
        if (samePrice) {
            line(QStringLiteral("UPDATE B_CKDBList SET BasicPrice = ?, Price = ?, UnitPrice = ?, "
                                "Unitsum = ?, InPrice = ?, InBasicPrice = ?, InUnitsum = ?") +
                     w,
                 {r6(P), r6(P * F), r6(P * F), r6(P * F * N), r6(F * P), r6(P), r6(P * F * N)},
                 where);
            // The receiving side of a same-price transfer takes the cost of
            // the sending side, and its warehouse is walked again.
            MustExec(
                db,
                QStringLiteral("UPDATE V_GoodsAllList SET incbPrice = ?, incbsum = ?, "
                               "inprice = ?, insum = ? WHERE Billnum = ? AND goodsnum = ? "
                               "AND Rownum = ? AND billtypenum = 'CKDB' AND Colum3 = 'in'"),
                {r6(P), r6(P * r.outquan), r6(P), r6(P * r.outquan), r.billnum, r.goods, r.rownum});
            const Row in = One(
                db,
                QStringLiteral("SELECT cknum, batchnum FROM V_GoodsAllList WHERE Billnum = ? AND "
                               "goodsnum = ? AND Rownum = ? AND billtypenum = 'CKDB' AND "
                               "Colum3 = 'in'"),
                {r.billnum, r.goods, r.rownum});
            if (!in.isEmpty())
                queueCascade(db, r.goods, S(in, "cknum"), V(in, "batchnum").toString());
        } else {
            line(QStringLiteral("UPDATE B_CKDBList SET BasicPrice = ?, Price = ?, UnitPrice = ?, "
                                "Unitsum = ?") +
                     w,
                 {r6(P), r6(P * F), r6(P * F), r6(P * F * N)}, where);
        }
        wb.totalled[r.bill].insert(r.billnum);
        break;
    }
    }
}

// Assembled goods are worth what their parts cost: the finished line and
// its ledger row follow the parts, and its warehouse is walked again.
void finishAssembly(const QSqlDatabase& db, const QString& billnum)
{
    const std::vector<double> g =
        Nums(db,
             QStringLiteral("SELECT COALESCE(SUM(Unitsum), 0) FROM B_CKZZCXList WHERE "
                            "Billnum = ? AND Tabtype = 2"),
             {billnum});
    const double G = g.empty() ? 0 : g[0];
    const Row m = One(
        db,
        QStringLiteral("SELECT Goodsnum, Cknum, Batchnum, BasicQuan, Fzsf, Rownum FROM "
                       "B_CKZZCXList WHERE Billnum = ? AND Tabtype = 1 ORDER BY Rownum LIMIT 1"),
        {billnum});
    if (!m.isEmpty()) {
        const double B = D(m, "BasicQuan"), F1 = V(m, "Fzsf").isNull() ? 1.0 : D(m, "Fzsf");
        const double unit = isZero(B) ? 0.0 : G / B;
        MustExec(db,
                 QStringLiteral("UPDATE B_CKZZCXList SET Unitsum = ?, BasicPrice = ?, Price = ?, "
                                "UnitPrice = ? WHERE Billnum = ? AND Tabtype = 1 AND Goodsnum = ? "
                                "AND Cknum = ?"),
                 {r6(G), r6(unit), r6(unit * F1), r6(unit * F1), billnum, S(m, "Goodsnum"),
                  S(m, "Cknum")});
        MustExec(db,
                 QStringLiteral("UPDATE V_GoodsAllList SET incbPrice = ?, incbsum = ?, inprice = "
                                "?, insum = ? WHERE Billnum = ? AND billtypenum = 'ZZCX' AND "
                                "goodsnum = ? AND Colum3 = '1'"),
                 {r6(unit), r6(G), r6(unit), r6(G), billnum, S(m, "Goodsnum")});
        queueCascade(db, S(m, "Goodsnum"), S(m, "Cknum"), V(m, "Batchnum").toString());
    }
}

void flush(const QSqlDatabase& db, WriteBack& wb)
{
    // The assembled goods and the header totals read the lines just written.
    wb.flushRows();
    for (const QString& b : wb.assembly)
        finishAssembly(db, b);
    for (const auto& [type, bills] : wb.totalled)
        Checks::StoreHeaderTotals(db, *type, bills);
}

// A return names the out row it came from and takes that row's cost. When
// it went into another warehouse (or batch), its key is walked apart from
// the out row's: a changed source cost queues that key, as the receiving
// side of a transfer is queued.
void queueReturnsElsewhere(const QSqlDatabase& db, const LRow& r, WriteBack& wb)
{
    if (r.outquan <= 0)
        return;
    std::vector<std::array<QString, 3>> keys;
    if (!IsPg(db)) {
        // The embedded back end asks per row: a kept statement there costs
        // less than reading the key's returns whole.
        KeptEach(db,
                 QStringLiteral("SELECT DISTINCT goodsnum, cknum, batchnum FROM "
                                "V_GoodsAllList WHERE oldbillnum = ? AND oldRownum = ? "
                                "AND billtypenum = 'XSTH' AND IsSetAcc = 0 AND "
                                "(cknum <> ? OR batchnum <> ? OR goodsnum <> ?)"),
                 {r.billnum, r.rownum, r.ck, r.batch, r.goods}, [&](const QSqlQuery& q) {
                     keys.push_back({q.value(0).toString().trimmed(),
                                     q.value(1).toString().trimmed(), q.value(2).toString()});
                 });
    } else {
        // The server is asked once per key for every return drawn from the
        // key's rows; each changed row then picks its own.
        if (!wb.returns) {
            wb.returns.emplace();
            KeptEach(db,
                     QStringLiteral("SELECT DISTINCT oldbillnum, oldRownum, goodsnum, cknum, "
                                    "batchnum FROM V_GoodsAllList WHERE billtypenum = 'XSTH' "
                                    "AND IsSetAcc = 0 AND oldbillnum IN (SELECT Billnum FROM "
                                    "V_GoodsAllList WHERE goodsnum = ? AND cknum = ? AND "
                                    "IsSetAcc = 0)"),
                     {r.goods, r.ck}, [&](const QSqlQuery& q) {
                         if (q.isNull(1))
                             return;
                         (*wb.returns)[q.value(0).toString().toLower() + QLatin1Char('\x1f') +
                                       QString::number(q.value(1).toInt())]
                             .push_back({q.value(2).toString(), q.value(3).toString(),
                                         q.value(4).toString()});
                     });
        }
        const auto it = wb.returns->constFind(r.billnum.toLower() + QLatin1Char('\x1f') +
                                              QString::number(r.rownum));
        if (it == wb.returns->constEnd())
            return;
        const auto same = [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        };
        for (const auto& [goods, ck, batch] : *it)
            if (!same(ck, r.ck) || !same(batch, r.batch) || !same(goods, r.goods))
                keys.push_back({goods.trimmed(), ck.trimmed(), batch});
    }
    for (const auto& [goods, ck, batch] : keys) {
        // A moving-average key holds every batch of its warehouse.
        if (goods == r.goods && ck == r.ck && methodOf(db, goods) != 1)
            continue;
        queueCascade(db, goods, ck, batch);
    }
}

// Sets the out cost of a ledger row (and its price where price is cost)
// when it differs from what is stored, and has its bill line follow.
void setOutCost(const QSqlDatabase& db, LRow& r, double price, double sum, double lineP,
                WriteBack& wb, bool lineAlways = false)
{
    const bool changed = differs(price, r.outcbprice) || differs(sum, r.outcbsum);
    if (changed) {
        if (priceIsCost(r))
            wb.outCost(true)->Add({price, sum, price, sum, r.id});
        else
            wb.outCost(false)->Add({price, sum, r.id});
        r.outcbprice = price;
        r.outcbsum = sum;
    }
    if (changed || lineAlways)
        WriteBackCost(db, r, lineP, wb);
    if (changed)
        queueReturnsElsewhere(db, r, wb);
}

double sourcePrice(const QSqlDatabase& db, const QHash<QString, double>& walked, const LRow& r,
                   WriteBack& wb, bool* found)
{
    const QString k = r.oldbill + QLatin1Char('\x1f') + QString::number(r.oldRownum);
    const auto it = walked.constFind(k);
    if (it != walked.constEnd()) {
        *found = true;
        return *it;
    }
    // The sale may be a row this walk rewrote.
    wb.flushRows();
    const std::vector<double> v =
        Nums(db,
             QStringLiteral("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ? AND "
                            "Rownum = ? ORDER BY Autoid LIMIT 1"),
             {r.oldbill, r.oldRownum});
    *found = !v.empty();
    return v.empty() ? 0.0 : v[0];
}

QString rowKey(const LRow& r)
{
    return r.billnum + QLatin1Char('\x1f') + QString::number(r.rownum);
}

void writeStock(const QSqlDatabase& db, const std::vector<LRow>& rows, const Opening& o,
                const QString& goods, const QString& cknum, const QString& batch)
{
    double q = o.quan, a = o.sum;
    for (const LRow& r : rows) {
        q += r.inquan - r.outquan;
        a += r.incbsum - r.outcbsum;
    }
    q = quan(q);
    MustExec(db,
             QStringLiteral("UPDATE V_Stock SET Quantity = ?, Price = ?, Allsum = ? WHERE "
                            "Goodsnum = ? AND Cknum = ? AND batchnum = ?"),
             {R(q, 4), q != 0 ? r6(a / q) : 0.0, r6(a), goods, cknum, batch});
}

// A key without open ledger rows keeps the quantity and amount an
// unapproval left on its stock row; only its price can be stale (the last
// walk set it from rows that are gone). It follows the month's opening row
// when there is one, else the row's own amount and quantity.
void settleEmptyKey(const QSqlDatabase& db, const Opening& o, const QString& goods,
                    const QString& cknum, const QString& batch)
{
    const QString where = QStringLiteral(" WHERE Goodsnum = ? AND Cknum = ? AND batchnum = ?");
    double price = o.price;
    if (!o.found) {
        const std::vector<double> v =
            Nums(db, QStringLiteral("SELECT Quantity, Allsum FROM V_Stock") + where,
                 {goods, cknum, batch});
        if (v.empty())
            return;
        price = isZero(v[0]) ? 0.0 : r6(v[1] / v[0]);
    }
    MustExec(db, QStringLiteral("UPDATE V_Stock SET Price = ?") + where,
             {r6(price), goods, cknum, batch});
}

struct Waiting
{
    LRow* row;
    bool costed = false;
    double cbprice = 0, cbsum = 0;
};

CostKeyHook& keyHook()
{
    static CostKeyHook h;
    return h;
}

CostWalkedHook& walkedHook()
{
    static CostWalkedHook h;
    return h;
}

CostBatchLimits g_batchLimits;

} // namespace

void SetCostKeyHook(CostKeyHook hook)
{
    keyHook() = std::move(hook);
}

void SetCostWalkedHook(CostWalkedHook hook)
{
    walkedHook() = std::move(hook);
}

void SetCostBatchLimits(const CostBatchLimits& limits)
{
    g_batchLimits = limits;
}

CostBatchLimits CurrentCostBatchLimits()
{
    return g_batchLimits;
}

int WalkInBatches(const QSqlDatabase& db, qint64 count, const std::function<void(qint64 i)>& walk,
                  const std::function<void(qint64 i)>& beforeBatch,
                  const std::function<void(qint64 done)>& committed)
{
    const qint64 maxKeys = std::max(1, g_batchLimits.keys);
    const bool pauseBetween = !IsPg(db) && !InTransaction(db);
    int batches = 0;
    qint64 i = 0;
    while (i < count) {
        if (beforeBatch)
            beforeBatch(i);
        qint64 end = i;
        // A retry (the server chose this transaction to give way) repeats
        // the batch from its first key.
        RunInTransaction(db, [&] {
            end = i;
            QElapsedTimer work;
            work.start();
            do
                walk(end++);
            while (end < count && end - i < maxKeys && work.elapsed() < g_batchLimits.ms);
        });
        ++batches;
        i = end;
        if (committed)
            committed(i);
        // The embedded back end has no queue of waiting writers: a short
        // pause lets another client's write (retrying every millisecond) in
        // before the next batch takes the file again.
        if (i < count && pauseBetween)
            QThread::usleep(3000);
    }
    return batches;
}

// ---------------------------------------------------------------- moving average

std::vector<WaitingRow> RecalcAvgCost(const QSqlDatabase& db, const QString& goods,
                                      const QString& cknum, bool checkOnly)
{
    const bool write = !checkOnly;
    const QDate mon = businessMonth(db);
    const Opening o = readOpening(db, mon, goods, cknum, nullptr);
    std::vector<LRow> rows = readLedger(
        db, QStringLiteral("WHERE goodsnum = ? AND cknum = ? AND IsSetAcc = 0"), {goods, cknum});
    if (rows.empty()) {
        if (write)
            settleEmptyKey(db, o, goods, cknum, QStringLiteral(""));
        return {};
    }

    // The walk's state. stockQuan, stockSum and price are what the key holds
    // after each row. inQuan and inSum count everything that came in (the
    // opening included, price adjustments in the amount); costedQuan and
    // costedSum everything that went out with a cost. An out row that would
    // take stock below zero waits, uncosted, and rowsWaiting is set; until it
    // is costed, each in row costs the waiting rows in order at the price of
    // what came in and is not yet costed out: (inSum - costedSum) /
    // (inQuan - costedQuan). Once none waits, stockSum is back to
    // inSum - costedSum.
    double stockQuan = o.quan, stockSum = o.sum, price = o.price;
    double inQuan = o.quan, inSum = o.sum, costedQuan = 0, costedSum = 0;
    bool rowsWaiting = false;
    std::vector<Waiting> waiting; // the walk's own list, in parking order
    QSet<QString> parkedBills;
    QHash<QString, double> walked; // out cost price per bill and row, as set by this walk
    WriteBack wb(db);
    auto park = [&](LRow& r) {
        waiting.push_back({&r});
        parkedBills.insert(r.billnum);
        rowsWaiting = true;
    };

    for (LRow& r : rows) {
        switch (r.dir) {
        case Dir::In:
            inQuan += r.inquan;
            inSum += r.incbsum;
            stockQuan = quan(stockQuan + r.inquan);
            if (!rowsWaiting) {
                stockSum += r.incbsum;
                price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
            } else {
                bool all = true;
                for (Waiting& e : waiting) {
                    if (e.costed)
                        continue;
                    const double left = quan(inQuan - costedQuan);
                    if (e.row->outquan > left + kQuanEps) {
                        all = false;
                        break;
                    }
                    price = left != 0 ? (inSum - costedSum) / left : r8(r.incbprice);
                    e.cbprice = r6(price);
                    e.cbsum = r6(e.row->outquan * price);
                    e.costed = true;
                    costedQuan += e.row->outquan;
                    costedSum += e.row->outquan * price;
                    stockSum = inSum - costedSum;
                }
                if (all)
                    rowsWaiting = false;
            }
            break;
        case Dir::Out:
            stockQuan = quan(stockQuan - r.outquan);
            if (stockQuan >= 0 && !rowsWaiting) {
                costedQuan += r.outquan;
                costedSum += r.outquan * price;
                if (write)
                    setOutCost(db, r, r6(price), r6(r.outquan * price), price, wb);
                walked.insert(rowKey(r), r6(price));
                stockSum -= r.outquan * price;
                if (stockQuan == 0)
                    price = 0;
            } else {
                park(r);
            }
            break;
        case Dir::Return:
            if (r.oldbill.isEmpty()) {
                if (stockQuan > 0) {
                    stockQuan = quan(stockQuan - r.outquan);
                    stockSum -= r.outquan * price;
                    costedQuan += r.outquan;
                    costedSum += r.outquan * price;
                    if (write)
                        setOutCost(db, r, r6(price), r6(r.outquan * price), price, wb);
                } else {
                    stockQuan = quan(stockQuan - r.outquan);
                    park(r);
                }
            } else if (parkedBills.contains(r.oldbill)) {
                stockQuan = quan(stockQuan - r.outquan);
                park(r);
            } else {
                stockQuan = quan(stockQuan - r.outquan);
                bool found = false;
                const double sp = sourcePrice(db, walked, r, wb, &found);
                if (found) {
                    if (write)
                        setOutCost(db, r, sp, r6(sp * r.outquan), sp, wb);
                    costedQuan += r.outquan;
                    costedSum += r.outquan * sp;
                    stockSum -= r6(sp * r.outquan);
                    price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
                }
            }
            break;
        case Dir::Adjust:
            stockSum += r.incbsum;
            inSum += r.incbsum;
            price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
            break;
        case Dir::None:
            break;
        }
    }

    // Rows still waiting take the month-end cost price of their month, when
    // one was entered.
    for (Waiting& e : waiting) {
        if (e.costed)
            continue;
        const QDate d = e.row->billdate;
        if (!d.isValid())
            continue;
        const QDate first(d.year(), d.month(), 1);
        const std::vector<double> c =
            Nums(db,
                 QStringLiteral("SELECT cbprice FROM Oth_GoodsMoncb WHERE Goodsnum = ? AND "
                                "cbdate >= ? AND cbdate < ? ORDER BY Autoid LIMIT 1"),
                 {goods, first, first.addMonths(1)});
        if (!c.empty()) {
            e.cbprice = r6(c[0]);
            e.cbsum = r6(c[0] * e.row->outquan);
            e.costed = true;
        }
    }

    std::vector<WaitingRow> left;
    for (Waiting& e : waiting) {
        LRow& r = *e.row;
        if (e.costed) {
            if (write)
                setOutCost(db, r, e.cbprice, e.cbsum, e.cbprice, wb);
        } else {
            left.push_back({r.billnum, r.type, r.goods, r.ck, r.rownum, r.outquan, r.outcbprice,
                            r.outcbsum, r.billdate.toString(QStringLiteral("yyyy-MM-dd")),
                            r.bill && r.bill->walk == WalkClass::Transfer ? QString::number(r.oth)
                                                                          : QString()});
        }
    }
    if (write) {
        flush(db, wb);
        writeStock(db, rows, o, goods, cknum, QStringLiteral(""));
    }
    return left;
}

// ---------------------------------------------------------------- batch

void RecalcBatchCost(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                     const QString& batch)
{
    const QDate mon = businessMonth(db);
    const Opening o = readOpening(db, mon, goods, cknum, &batch);
    std::vector<LRow> rows = readLedger(
        db, QStringLiteral("WHERE goodsnum = ? AND cknum = ? AND batchnum = ? AND IsSetAcc = 0"),
        {goods, cknum, batch});
    if (rows.empty()) {
        settleEmptyKey(db, o, goods, cknum, batch);
        return;
    }
    // What the batch holds after each row; a batch is never short, so no
    // row waits.
    double stockQuan = o.quan, stockSum = o.sum, price = o.price;
    QHash<QString, double> walked;
    WriteBack wb(db);
    for (LRow& r : rows) {
        switch (r.dir) {
        case Dir::In:
            stockQuan = quan(stockQuan + r.inquan);
            stockSum += r.incbsum;
            price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
            break;
        case Dir::Out:
            stockQuan = quan(stockQuan - r.outquan);
            setOutCost(db, r, r6(price), r6(r.outquan * price), price, wb);
            walked.insert(rowKey(r), r6(price));
            stockSum -= r.outquan * price;
            if (stockQuan == 0)
                price = 0;
            break;
        case Dir::Return:
            stockQuan = quan(stockQuan - r.outquan);
            if (r.oldbill.isEmpty()) {
                stockSum = r6(stockSum - r8(price) * r.outquan);
                setOutCost(db, r, r6(price), r6(r.outquan * price), price, wb, true);
            } else {
                bool found = false;
                const double sp = sourcePrice(db, walked, r, wb, &found);
                if (found) {
                    setOutCost(db, r, sp, r6(sp * r.outquan), sp, wb);
                    stockSum -= r6(sp * r.outquan);
                    price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
                }
            }
            break;
        case Dir::Adjust:
            stockSum += r.incbsum;
            price = stockQuan != 0 ? r8(stockSum / stockQuan) : 0.0;
            break;
        case Dir::None:
            break;
        }
    }
    flush(db, wb);
    writeStock(db, rows, o, goods, cknum, batch);
}

// ---------------------------------------------------------------- drain

namespace {

struct QueuedKey
{
    qint64 queueId = 0; // 0: not from a queue
    QString goods, ck, batch;
};

class Methods
{
public:
    explicit Methods(const QSqlDatabase& db) : m_db(db) {}
    int of(const QString& goods)
    {
        auto it = m_m.constFind(goods);
        if (it != m_m.constEnd())
            return *it;
        const int m = methodOf(m_db, goods);
        m_m.insert(goods, m);
        return m;
    }

private:
    QSqlDatabase m_db;
    QHash<QString, int> m_m;
};

void walkKey(const QSqlDatabase& db, Methods& methods, const QueuedKey& k)
{
    const int m = methods.of(k.goods);
    if (m == 0)
        RecalcAvgCost(db, k.goods, k.ck, false);
    else
        RecalcBatchCost(db, k.goods, k.ck, k.batch);
}

std::vector<QueuedKey> readQueue(const QSqlDatabase& db, const QString& table)
{
    std::vector<QueuedKey> keys;
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT Autoid, Goodsnum, Cknum, batchnum FROM ") +
                                   table + QStringLiteral(" ORDER BY Autoid"));
    while (q.next())
        keys.push_back({q.value(0).toLongLong(), q.value(1).toString().trimmed(),
                        q.value(2).toString().trimmed(), q.value(3).toString()});
    return keys;
}

} // namespace

// Two drains never interleave: on the server an advisory lock of the
// account-set database, on the embedded back end a lock file beside the
// account-set file (a lock left by a process that is gone is taken over).
// Not in the anonymous namespace: DrainLockHold's hidden part holds one.
class DrainLock
{
public:
    explicit DrainLock(const QSqlDatabase& db) : m_db(db)
    {
        // A drain inside a run that already holds the lock (the month-end
        // close) runs under it: the lock file is not re-entrant.
        if (depth()[db.connectionName()]++ > 0) {
            m_nested = true;
            return;
        }
        if (IsPg(db)) {
            RunQuery(db, QStringLiteral("SELECT pg_advisory_lock(?)"), {kKey});
            m_pg = true;
        } else {
            const QString file = db.databaseName();
            if (file.isEmpty() || file == QLatin1String(":memory:"))
                return;
            m_file = std::make_unique<QLockFile>(file + QStringLiteral(".costlock"));
            m_file->setStaleLockTime(0);
            m_file->lock();
        }
    }
    ~DrainLock()
    {
        --depth()[m_db.connectionName()];
        if (m_nested)
            return;
        if (m_pg)
            ExecSqlOn(m_db, QStringLiteral("SELECT pg_advisory_unlock(?)"), {kKey});
        if (m_file)
            m_file->unlock();
    }
    DrainLock(const DrainLock&) = delete;
    DrainLock& operator=(const DrainLock&) = delete;

private:
    static constexpr qint64 kKey = 0x56654C436F7374; // constant per account-set database
    static QHash<QString, int>& depth()
    {
        static thread_local QHash<QString, int> d;
        return d;
    }
    QSqlDatabase m_db;
    bool m_nested = false;
    bool m_pg = false;
    std::unique_ptr<QLockFile> m_file;
};

struct DrainLockHold::Impl
{
    explicit Impl(const QSqlDatabase& db) : lock(db) {}
    DrainLock lock;
};

DrainLockHold::DrainLockHold(const QSqlDatabase& db) : d(std::make_unique<Impl>(db)) {}

DrainLockHold::~DrainLockHold() = default;

void RecalcKeyCost(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                   const QString& batch)
{
    Methods methods(db);
    RunInTransaction(db, [&] { walkKey(db, methods, {0, goods, cknum, batch}); });
}

CostRunStats RunCostRecalc(const QSqlDatabase& db, const QString& mode,
                           const CostProgress& progress)
{
    DrainLock lock(db);
    // The open month is read once for the whole drain: a close or its
    // reversal moves it only while holding the drain lock, which this drain
    // holds.
    const DrainMonth month(db);
    CostRunStats st;
    Methods methods(db);
    const QString waitText = QStringLiteral("正在核算商品成本....");
    auto report = [&](qint64 done, qint64 total) {
        if (progress)
            progress(done, total);
        else if (total > 0)
            ShowProgress(waitText, done, total);
    };
    int walkedBefore = 0;
    auto pass = [&](const std::vector<QueuedKey>& keys, const QString& queue) {
        if (keys.empty())
            return;
        if (!progress)
            ShowWait(waitText, WaitAnim::Book);
        const qint64 total = qint64(keys.size());
        int batch = 0;
        const QString dequeue = queue.isEmpty() ? QString()
                                                : QStringLiteral("DELETE FROM ") + queue +
                                                      QStringLiteral(" WHERE Autoid = ?");
        st.batches += WalkInBatches(
            db, total,
            [&](qint64 i) {
                const QueuedKey& k = keys[size_t(i)];
                // The entry goes first, then the ledger is read in the same
                // transaction: an approval of this key that commits later
                // queues it again, one that committed earlier is seen.
                if (k.queueId != 0)
                    MustExec(db, dequeue, {k.queueId});
                walkKey(db, methods, k);
                if (walkedHook())
                    walkedHook()(batch, k.goods, k.ck);
            },
            [&](qint64 i) {
                ++batch;
                if (keyHook())
                    keyHook()(keys[size_t(i)].goods, keys[size_t(i)].ck);
            },
            [&](qint64 done) {
                st.keysWalked = int(done) + walkedBefore;
                report(done, total);
            });
        walkedBefore = st.keysWalked;
        if (!progress)
            ShowProgress(waitText, 0, 0);
    };

    if (mode == QLatin1String("edit")) {
        pass(readQueue(db, QStringLiteral("Oth_GoodsEdit")), QStringLiteral("Oth_GoodsEdit"));
    } else {
        const qint64 seen =
            ScalarOn(db, QStringLiteral("SELECT MAX(Autoid) FROM Oth_GoodsEdit")).toLongLong();
        std::vector<QueuedKey> keys;
        QSet<QString> avgDone;
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT Goodsnum, Cknum, batchnum FROM V_Stock ORDER BY Autoid"));
        std::vector<QueuedKey> stock;
        while (q.next())
            stock.push_back({0, q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                             q.value(2).toString()});
        q.finish();
        for (QueuedKey& k : stock) {
            const int m = methods.of(k.goods);
            if (m == 0) {
                // One walk per goods and warehouse covers all its rows.
                k.batch = QStringLiteral("");
                const QString id = k.goods + QLatin1Char('\x1f') + k.ck;
                if (avgDone.contains(id))
                    continue;
                avgDone.insert(id);
            }
            keys.push_back(std::move(k));
        }
        pass(keys, QString());
        if (seen > 0)
            RunInTransaction(db, [&] {
                MustExec(db, QStringLiteral("DELETE FROM Oth_GoodsEdit WHERE Autoid <= ?"), {seen});
            });
    }

    // The cascade: receiving sides whose cost changed are walked until no
    // walk changes another; the cap stops a cycle of transfers.
    const int cap = [&] {
        const std::vector<double> n = Nums(db, QStringLiteral("SELECT COUNT(*) FROM V_Stock"));
        return (n.empty() ? 0 : int(n[0])) + 1;
    }();
    while (st.cascadeRounds < cap) {
        const std::vector<QueuedKey> keys = readQueue(db, QStringLiteral("Oth_GoodsEdit2"));
        if (keys.empty())
            break;
        ++st.cascadeRounds;
        pass(keys, QStringLiteral("Oth_GoodsEdit2"));
    }
    return st;
}

// ---------------------------------------------------------------- month balances

namespace {
// Next month's opening of a key from its opening row of the open month and
// the month's sums of its open rows (in and out quantity, in and out cost).
struct NextOpening
{
    double quan, sum, price;
};
NextOpening nextOpening(const Opening& o, const std::vector<double>& m)
{
    const double qc = quan(o.quan + (m.empty() ? 0 : m[0] - m[1]));
    const double sc = o.sum + (m.empty() ? 0 : m[2] - m[3]);
    const double pc = qc != 0 ? sc / qc : 0.0;
    return {R(qc, 4), r6(sc), r6(pc)};
}
// The first day of the month after the open one (or after the given one,
// when the set has no open month).
QDate nextMons(const QDate& now, const QDate& from)
{
    const QDate next = (now.isValid() ? now : from).addDays(31);
    return QDate(next.year(), next.month(), 1);
}
} // namespace

void MakeMonOverGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                      const QString& batch, const QVariant& makeDate, int year, int month)
{
    // Both read once per action when the caller holds an action scope (the
    // close writes every key's opening row in one).
    const bool byBatch = GoodsOf(db, goods).method == 1;
    const QString key = byBatch ? batch : QString(QLatin1String(""));
    const QDate now = businessMonth(db);
    const Opening o = readOpening(db, now, goods, cknum, &key);
    const QDate from(year, month, 1);
    const std::vector<double> m =
        Nums(db,
             QStringLiteral("SELECT COALESCE(SUM(inquan), 0), COALESCE(SUM(Outquan), 0), "
                            "COALESCE(SUM(incbsum), 0), COALESCE(SUM(Outcbsum), 0) FROM "
                            "V_GoodsAllList WHERE goodsnum = ? AND cknum = ? AND Billdate >= ? "
                            "AND Billdate < ? AND IsSetAcc = 0") +
                 (byBatch ? QStringLiteral(" AND batchnum = ?") : QString()),
             byBatch ? Binds{goods, cknum, from, from.addMonths(1), key}
                     : Binds{goods, cknum, from, from.addMonths(1)});
    const NextOpening n = nextOpening(o, m);
    const QDate mons = nextMons(now, from);
    const QDate today = QDate::currentDate();
    const int done = MustExec(db,
                              QStringLiteral("UPDATE V_MonOverGoods SET Lastquan = ?, Lastsum = ?, "
                                             "Lastprice = ?, overdate = ? WHERE Mons = ? AND "
                                             "Goodsnum = ? AND Cknum = ? AND batchnum = ?"),
                              {n.quan, n.sum, n.price, today, mons, goods, cknum, key});
    if (done == 0)
        MustExec(db,
                 QStringLiteral("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, "
                                "Makedate, Lastquan, Lastsum, Lastprice, overdate) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {mons, goods, cknum, key, byBatch ? DateOf(makeDate) : QVariant(), n.quan, n.sum,
                  n.price, today});
}

void MakeMonOverGoods(const QSqlDatabase& db, const std::vector<MonOverKey>& keys, int year,
                      int month)
{
    if (!IsPg(db)) {
        for (const MonOverKey& k : keys)
            MakeMonOverGoods(db, k.goods, k.ck, k.batch, k.make, year, month);
        return;
    }
    if (keys.empty())
        return;
    QStringList goods;
    for (const MonOverKey& k : keys)
        goods << k.goods;
    PrefetchGoods(db, goods);
    QStringList g, c, b, byBatch;
    for (const MonOverKey& k : keys) {
        const bool batch = GoodsOf(db, k.goods).method == 1;
        g << k.goods;
        c << k.ck;
        b << (batch ? k.batch : QString(QLatin1String("")));
        byBatch << (batch ? QStringLiteral("1") : QStringLiteral("0"));
    }
    const QDate now = businessMonth(db);
    const QDate from(year, month, 1);
    const QDate mons = nextMons(now, from);
    // Each key once (the server tells which spellings are one key), with
    // its opening row of the open month, the month's sums of its open rows
    // looked up in its index, and next month's row when there is one.
    const std::vector<QVariantList> rows = Rows(
        db,
        QStringLiteral(
            "SELECT k.i, o.Autoid, o.Lastquan, o.Lastsum, s.iq, s.oq, s.isum, s.osum, x.Autoid "
            "FROM (SELECT g, c, b, bb, MIN(i) AS i FROM unnest(CAST(? AS citext[]), CAST(? AS "
            "citext[]), CAST(? AS citext[]), CAST(? AS integer[])) WITH ORDINALITY AS u(g, c, b, "
            "bb, i) GROUP BY g, c, b, bb) k "
            "LEFT JOIN LATERAL (SELECT Autoid, Lastquan, Lastsum FROM V_MonOverGoods WHERE Mons = "
            "? AND Goodsnum = k.g AND Cknum = k.c AND batchnum = k.b ORDER BY Mons DESC, Autoid "
            "DESC LIMIT 1) o ON true "
            "CROSS JOIN LATERAL (SELECT COALESCE(SUM(inquan), 0) AS iq, COALESCE(SUM(Outquan), "
            "0) AS oq, COALESCE(SUM(incbsum), 0) AS isum, COALESCE(SUM(Outcbsum), 0) AS osum FROM "
            "V_GoodsAllList WHERE goodsnum = k.g AND cknum = k.c AND Billdate >= ? AND Billdate < "
            "? AND IsSetAcc = 0 AND (k.bb = 0 OR batchnum = k.b)) s "
            "LEFT JOIN LATERAL (SELECT Autoid FROM V_MonOverGoods WHERE Mons = ? AND Goodsnum = "
            "k.g AND Cknum = k.c AND batchnum = k.b ORDER BY Autoid LIMIT 1) x ON true "
            "ORDER BY k.i"),
        {ServerArray(g), ServerArray(c), ServerArray(b), ServerArray(byBatch),
         now.isValid() ? QVariant(now) : QVariant(), from, from.addMonths(1), mons});
    const QDate today = QDate::currentDate();
    RowUpdates updates(db, QStringLiteral("V_MonOverGoods"),
                       {QStringLiteral("Lastquan"), QStringLiteral("Lastsum"),
                        QStringLiteral("Lastprice"), QStringLiteral("overdate")},
                       {QStringLiteral("Autoid")},
                       {QStringLiteral("numeric"), QStringLiteral("numeric"),
                        QStringLiteral("numeric"), QStringLiteral("date"),
                        QStringLiteral("integer")});
    RowInserts inserts(
        db, QStringLiteral("V_MonOverGoods"),
        {QStringLiteral("Mons"), QStringLiteral("Goodsnum"), QStringLiteral("Cknum"),
         QStringLiteral("batchnum"), QStringLiteral("Makedate"), QStringLiteral("Lastquan"),
         QStringLiteral("Lastsum"), QStringLiteral("Lastprice"), QStringLiteral("overdate")},
        {QStringLiteral("date"), QStringLiteral("citext"), QStringLiteral("citext"),
         QStringLiteral("citext"), QStringLiteral("date"), QStringLiteral("numeric"),
         QStringLiteral("numeric"), QStringLiteral("numeric"), QStringLiteral("date")});
    for (const QVariantList& r : rows) {
        const size_t i = size_t(r.value(0).toLongLong() - 1);
        const MonOverKey& k = keys[i];
        Opening o;
        if (!r.value(1).isNull())
            o = {r.value(2).toDouble(), r.value(3).toDouble(), 0, true};
        const NextOpening n = nextOpening(o, {r.value(4).toDouble(), r.value(5).toDouble(),
                                              r.value(6).toDouble(), r.value(7).toDouble()});
        if (!r.value(8).isNull())
            updates.Add({n.quan, n.sum, n.price, today, r.value(8)});
        else
            inserts.Add({mons, g[qsizetype(i)], c[qsizetype(i)], b[qsizetype(i)],
                         byBatch[qsizetype(i)] == QLatin1String("1") ? DateOf(k.make) : QVariant(),
                         n.quan, n.sum, n.price, today});
    }
    inserts.Flush();
    updates.Flush();
}

} // namespace Engine

namespace Engine {

void RecomputeAllBalances(const QSqlDatabase& db)
{
    auto codes = [&](const QString& sql) {
        QStringList out;
        QSqlQuery q = RunQuery(db, sql);
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    };
    // One job per partner or account (supplier, customer, bank), walked in
    // batches like the cost walk: other clients wait at most one batch.
    struct Job
    {
        QString gys, kh, bank;
    };
    // In the order a posting locks them: suppliers, customers, then
    // accounts, each by code.
    std::vector<Job> jobs;
    for (const QString& c : codes(QStringLiteral("SELECT Gysnum FROM Z_Gys ORDER BY Gysnum")))
        jobs.push_back({c, QString(), QString()});
    for (const QString& c : codes(QStringLiteral("SELECT Khnum FROM Z_Kh ORDER BY Khnum")))
        jobs.push_back({QString(), c, QString()});
    for (const QString& c : codes(QStringLiteral("SELECT Banknum FROM Z_Bank ORDER BY Banknum")))
        jobs.push_back({QString(), QString(), c});
    // On the server a job is a run of partners, read and written together
    // (a few statements for two hundred partners instead of two each).
    const qint64 per = IsPg(db) ? 200 : 1;
    const qint64 n = (qint64(jobs.size()) + per - 1) / per;
    WalkInBatches(db, n, [&](qint64 i) {
        // The routine recomputes a balance from the ledger whatever side
        // it is told: once per partner or account is enough.
        if (per == 1) {
            const Job& j = jobs[size_t(i)];
            C_UpDateBal(db, j.gys, j.kh, j.bank, 0);
            return;
        }
        QStringList gys, kh, banks;
        for (qint64 k = i * per; k < std::min(qint64(jobs.size()), (i + 1) * per); ++k) {
            const Job& j = jobs[size_t(k)];
            if (!j.bank.isEmpty())
                banks << j.bank;
            else if (!j.gys.isEmpty())
                gys << j.gys;
            else
                kh << j.kh;
        }
        C_UpDateBals(db, gys, kh);
        for (const QString& bank : banks)
            C_UpDateBal(db, QString(), QString(), bank, 0);
    });
}

} // namespace Engine
