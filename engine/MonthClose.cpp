// The month-end close and its reversal, step by step.
#include "MonthClose.h"

#include "Cost.h"
#include "Dm.h"
#include "Engine.h"
#include "EngineSql.h"
#include "MonthSums.h"
#include "Schema.h"
#include "SqlDialect.h"

#include <QHash>
#include <QLockFile>
#include <QMap>
#include <QSet>
#include <cmath>

namespace Engine {

using namespace Sql;

namespace {

// Ends a transaction of the close without an error: it rolls back, and the
// caller tells why.
struct Abandon
{
};

QString closingText()
{
    return QStringLiteral("正在进行月度结账，该期间的单据暂时无法处理！");
}
QString periodMovedText()
{
    return QStringLiteral("当前业务期间已被其他用户改变，请重新结账！");
}
QString monthText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM"));
}
QDate firstOf(const QDate& d)
{
    return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
}
QDate lastOf(const QDate& d)
{
    return firstOf(d).addMonths(1).addDays(-1);
}

// The period as one transaction read it, with its lock; on the server also
// the transaction's time, which is the server's time all through it.
struct PeriodMemory
{
    QDate nowDate, closingMonth;
    QString now;
};
thread_local PeriodMemory* g_period = nullptr;

PeriodMemory readPeriodLocked(const QSqlDatabase& db)
{
    if (!IsPg(db)) {
        const Row r =
            One(db, QStringLiteral("SELECT NowDate, ClosingMonth FROM Sys_Setup WHERE Autoid = 1"));
        return {DateOf(V(r, "NowDate")).toDate(), DateOf(V(r, "ClosingMonth")).toDate(), {}};
    }
    const Row r =
        One(db, QStringLiteral("SELECT NowDate, ClosingMonth, %1 AS Now FROM Sys_Setup WHERE "
                               "Autoid = 1 FOR SHARE")
                    .arg(Dialect::Now(Backend::PostgreSQL)));
    return {DateOf(V(r, "NowDate")).toDate(), DateOf(V(r, "ClosingMonth")).toDate(),
            V(r, "Now").toString()};
}

// The tables the close marks: catalogue rows marked MonsJz that are tables
// of our own schema with a bill date and the closed mark. A name is used
// only as the schema spells it, never as the catalogue row holds it.
QStringList markedTables(const QSqlDatabase& db)
{
    QHash<QString, QString> own;
    for (const Schema::Table& t : Schema::Tables(Schema::Db::AccountSet)) {
        bool date = false, mark = false;
        for (const Schema::Column& c : t.columns) {
            date |= c.name.compare(QLatin1String("Billdate"), Qt::CaseInsensitive) == 0;
            mark |= c.name.compare(QLatin1String("IsSetAcc"), Qt::CaseInsensitive) == 0;
        }
        if (date && mark)
            own.insert(t.name.toLower(), t.name);
    }
    QStringList out;
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT Tabname FROM Sys_Table WHERE MonsJz = 1 ORDER BY Autoid"));
    while (q.next()) {
        const QString name = own.value(q.value(0).toString().trimmed().toLower());
        if (!name.isEmpty() && !out.contains(name))
            out << name;
    }
    q.finish();
    return out;
}

void setClosedMark(const QSqlDatabase& db, const QDate& month, int mark)
{
    for (const QString& t : markedTables(db))
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET IsSetAcc = ? WHERE Billdate >= ? AND Billdate < ?")
                     .arg(t),
                 {mark, firstOf(month), firstOf(month).addMonths(1)});
}

void deleteSummaries(const QSqlDatabase& db, const QDate& month)
{
    for (const char* t :
         {"V_MonAllSum", "V_MonGoods", "V_MonJyzk", "V_MonWl", "V_MonXsSum", "V_MonYwSum"})
        MustExec(db, QStringLiteral("DELETE FROM %1 WHERE MonsQJ = ?").arg(QLatin1String(t)),
                 {monthText(month)});
}

void walkKey(const QSqlDatabase& db, const QString& goods, const QString& ck, const QString& batch)
{
    if (GoodsOf(db, goods).method == 0)
        RecalcAvgCost(db, goods, ck, false);
    else
        RecalcBatchCost(db, goods, ck, batch);
}

void progress(const CloseQuestions& ask, const QString& text, int percent)
{
    if (ask.progress)
        ask.progress(text, percent);
}

} // namespace

// ---------------------------------------------------------------- period

AcctPeriod ReadAcctPeriod(const QSqlDatabase& db)
{
    const Row r = One(db, QStringLiteral("SELECT IsSysStat, NowDate, StatDate, IsFStockOver, "
                                         "ClosingMonth FROM Sys_Setup WHERE Autoid = 1"));
    AcctPeriod p;
    p.started = I(r, "IsSysStat") != 0;
    p.nowDate = firstOf(DateOf(V(r, "NowDate")).toDate());
    p.statDate = firstOf(DateOf(V(r, "StatDate")).toDate());
    p.negativeClose = I(r, "IsFStockOver") != 0;
    p.closingMonth = DateOf(V(r, "ClosingMonth")).toDate();
    return p;
}

namespace {
// The server's advisory lock of the close.
constexpr qint64 kCloseLockKey = 0x56654C436C6F7365;

// Whether another session holds the close lock on the server. Looked at,
// not tried: a posting that tried it would hold it for a moment, and
// another posting looking at the same time would take it for a close.
bool closeRunsElsewhere(const QSqlDatabase& db)
{
    return ScalarOn(db,
                    QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = "
                                   "'advisory' AND granted AND pid <> pg_backend_pid() AND "
                                   "database = (SELECT oid FROM pg_database WHERE datname = "
                                   "current_database()) AND CAST(classid AS bigint) = ? AND "
                                   "CAST(objid AS bigint) = ? AND objsubid = 1)"),
                    {kCloseLockKey >> 32, kCloseLockKey & 0xFFFFFFFF})
        .toBool();
}

// Whether a posting of this thread found a dead closing mark that is not
// cleared yet.
thread_local bool g_deadMarkSeen = false;

// The period a posting goes by. A closing mark whose close no longer holds
// the close lock was left by a close that died, and blocks nobody. On the
// server it counts as no mark here and is cleared once the posting's
// transaction has ended (ClearDeadClosingMark): cleared here, under the
// shared lock of the period row, two postings would each wait for the
// other's. On SQLite, whose writers take turns, it is cleared in the
// posting's own transaction.
PeriodMemory readPostingPeriod(const QSqlDatabase& db)
{
    PeriodMemory p = readPeriodLocked(db);
    if (!p.closingMonth.isValid())
        return p;
    if (IsPg(db)) {
        if (!closeRunsElsewhere(db)) {
            p.closingMonth = QDate();
            g_deadMarkSeen = true;
        }
        return p;
    }
    // The lock is only tried, and let go before the mark is cleared: a
    // failing statement cannot leave this session holding it. Nobody can
    // set a new mark meanwhile, as the period row is held until commit.
    bool stale = false;
    {
        const CloseLock lock(db);
        stale = lock.held();
    }
    if (stale) {
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET ClosingMonth = NULL WHERE Autoid = 1"));
        p.closingMonth = QDate();
    }
    return p;
}
} // namespace

void ClearDeadClosingMark(const QSqlDatabase& db)
{
    if (!g_deadMarkSeen || !IsPg(db) || InTransaction(db))
        return;
    g_deadMarkSeen = false;
    RunInTransaction(db, [&] {
        // The row is held while the close lock is looked at: a close that
        // took its lock sets its mark only after this ends, and the
        // postings that found the mark too find it gone when they get here.
        const QDate mark = DateOf(ScalarOn(db, QStringLiteral("SELECT ClosingMonth FROM "
                                                              "Sys_Setup WHERE Autoid = 1 FOR "
                                                              "NO KEY UPDATE")))
                               .toDate();
        if (mark.isValid() && !closeRunsElsewhere(db))
            MustExec(db,
                     QStringLiteral("UPDATE Sys_Setup SET ClosingMonth = NULL WHERE Autoid = 1"));
    });
}

PostingPeriodScope::PostingPeriodScope(const QSqlDatabase& db)
{
    if (!g_period) {
        g_period = new PeriodMemory(readPostingPeriod(db));
        m_owner = true;
        RememberOpenMonth(g_period->nowDate);
        RememberServerTime(g_period->now);
    }
}

PostingPeriodScope::~PostingPeriodScope()
{
    if (m_owner) {
        delete g_period;
        g_period = nullptr;
    }
}

void CheckPostingPeriod(const QSqlDatabase& db, const QDate& billDate, PostingKind kind)
{
    if (!billDate.isValid())
        return;
    const PeriodMemory p = g_period ? *g_period : readPostingPeriod(db);
    if (p.closingMonth.isValid() && billDate <= lastOf(p.closingMonth))
        throw Refused(closingText());
    if (kind == PostingKind::Other || !p.nowDate.isValid() || billDate >= firstOf(p.nowDate))
        return;
    throw Refused(QStringLiteral("当前业务期间：") + monthText(p.nowDate) +
                  QStringLiteral("\r\r当前单据日期：") +
                  billDate.toString(QStringLiteral("yyyy-MM-dd")) +
                  (kind == PostingKind::Save ? QStringLiteral(" 早于当前业务期间，无法保存！")
                                             : QStringLiteral(" 早于当前业务期间，无法审核！")));
}

// ---------------------------------------------------------------- lock

struct CloseLock::File
{
    explicit File(const QString& path) : lock(path) {}
    QLockFile lock;
};

CloseLock::CloseLock(const QSqlDatabase& db) : m_db(db)
{
    if (IsPg(db)) {
        m_pg = true;
        m_held = ScalarOn(db, QStringLiteral("SELECT pg_try_advisory_lock(?)"), {kCloseLockKey})
                     .toBool();
        return;
    }
    const QString file = db.databaseName();
    if (file.isEmpty() || file == QLatin1String(":memory:")) {
        m_held = true;
        return;
    }
    m_file = std::make_unique<File>(file + QStringLiteral(".closelock"));
    // Only a lock whose process is gone is taken over, however old.
    m_file->lock.setStaleLockTime(0);
    m_held = m_file->lock.tryLock(0);
}

CloseLock::~CloseLock()
{
    if (!m_held)
        return;
    if (m_pg)
        ExecSqlOn(m_db, QStringLiteral("SELECT pg_advisory_unlock(?)"), {kCloseLockKey});
    else if (m_file)
        m_file->lock.unlock();
}

QString CloseBusyText()
{
    return QStringLiteral("其他用户正在进行月度结账或反结账，请稍后再试！");
}

bool ClearStaleClosingMark(const QSqlDatabase& db)
{
    if (!ReadAcctPeriod(db).closingMonth.isValid())
        return false;
    const CloseLock lock(db);
    if (!lock.held())
        return false;
    ClearClosingMark(db);
    return true;
}

// ---------------------------------------------------------------- steps

std::vector<UnapprovedBill> UnapprovedBillsOf(const QSqlDatabase& db, const QDate& month)
{
    std::vector<UnapprovedBill> out;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT Billnum, Billtypenum, Billtype, Billdate FROM "
                                          "Q_BillAllList WHERE IsSh = 0 AND Billdate >= ? AND "
                                          "Billdate <= ? ORDER BY Billdate, Indate, Billnum"),
                           {firstOf(month), lastOf(month)});
    while (q.next())
        out.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                       q.value(2).toString().trimmed(), DateOf(q.value(3)).toDate()});
    q.finish();
    return out;
}

bool SetClosingMark(const QSqlDatabase& db, const QDate& month)
{
    int n = 0;
    RunInTransaction(db, [&] {
        n = MustExec(db,
                     QStringLiteral("UPDATE Sys_Setup SET ClosingMonth = ? WHERE Autoid = 1 AND "
                                    "NowDate = ?"),
                     {firstOf(month), firstOf(month)});
    });
    return n > 0;
}

void ClearClosingMark(const QSqlDatabase& db)
{
    RunInTransaction(db, [&] {
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET ClosingMonth = NULL WHERE Autoid = 1"));
    });
}

void DeleteMonthAdjustments(const QSqlDatabase& db, const QDate& month)
{
    struct K
    {
        QString goods, ck, batch;
        QVariant make;
    };
    std::vector<K> keys;
    QSqlQuery q =
        RunQuery(db,
                 QStringLiteral("SELECT DISTINCT goodsnum, cknum, batchnum, Makedate FROM "
                                "V_GoodsAllList WHERE Colum3 = 'monsautotj' AND "
                                "Billdate >= ? AND Billdate <= ?"),
                 {firstOf(month), lastOf(month)});
    while (q.next())
        keys.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                        q.value(2).toString(), DateOf(q.value(3))});
    q.finish();
    MustExec(db,
             QStringLiteral("DELETE FROM V_GoodsAllList WHERE Colum3 = 'monsautotj' AND "
                            "Billdate >= ? AND Billdate <= ?"),
             {firstOf(month), lastOf(month)});
    for (const K& k : keys) {
        QueueCostRecalc(db, k.goods, k.ck, k.batch, k.make);
        C_UpDateStock(db, k.goods, k.ck, k.batch, k.make);
    }
}

int NegativeStockRows(const QSqlDatabase& db)
{
    return ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM V_Stock WHERE Quantity < 0")).toInt();
}

std::vector<MissingPrice> MissingMonthPrices(const QSqlDatabase& db, const QDate& month)
{
    std::vector<std::pair<QString, QString>> keys;
    {
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT s.Goodsnum, s.Cknum FROM V_Stock s JOIN Z_Goods g ON "
                               "g.Goodsnum = s.Goodsnum WHERE g.Hstypenum = 0 AND (s.Quantity < 0 "
                               "OR s.Allsum < 0 OR s.Price < 0) ORDER BY s.Goodsnum, s.Cknum"));
        while (q.next())
            keys.emplace_back(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
        q.finish();
    }
    std::vector<MissingPrice> out;
    QHash<QString, size_t> at;
    const QString from = firstOf(month).toString(Qt::ISODate),
                  to = lastOf(month).toString(Qt::ISODate);
    for (const auto& [goods, ck] : keys) {
        // Rows dated later wait for their own month's close.
        for (const WaitingRow& w : RecalcAvgCost(db, goods, ck, true)) {
            const QString d = w.billdate.left(10);
            if (d < from || d > to)
                continue;
            auto it = at.constFind(goods);
            if (it == at.constEnd()) {
                const Row g = One(
                    db, QStringLiteral("SELECT Goodsname, Spec FROM Z_Goods WHERE Goodsnum = ?"),
                    {goods});
                at.insert(goods, out.size());
                out.push_back({goods, S(g, "Goodsname"), S(g, "Spec"), {ck}, 0});
            } else if (!out[*it].warehouses.contains(ck)) {
                out[*it].warehouses << ck;
            }
        }
    }
    return out;
}

QString CheckCostPrices(const std::vector<double>& prices)
{
    for (size_t i = 0; i < prices.size(); ++i)
        if (!(prices[i] > 0))
            return QStringLiteral("第") + QString::number(i + 1) +
                   QStringLiteral("行商品成本价格不能小于等于0！");
    return {};
}

void ApplyMissingPrices(const QSqlDatabase& db, const QDate& month,
                        const std::vector<MissingPrice>& rows)
{
    RunInTransaction(db, [&] {
        for (const MissingPrice& m : rows) {
            const double p = R(m.cbprice, 6);
            if (MustExec(db,
                         QStringLiteral("UPDATE Oth_GoodsMoncb SET cbprice = ? WHERE Goodsnum = ? "
                                        "AND cbdate = ?"),
                         {p, m.goodsnum, firstOf(month)}) == 0)
                MustExec(db,
                         QStringLiteral("INSERT INTO Oth_GoodsMoncb (Goodsnum, cbprice, cbdate) "
                                        "VALUES (?, ?, ?)"),
                         {m.goodsnum, p, firstOf(month)});
        }
    });
    std::vector<std::pair<QString, QString>> keys;
    for (const MissingPrice& m : rows)
        for (const QString& ck : m.warehouses)
            keys.emplace_back(m.goodsnum, ck);
    WalkInBatches(db, qint64(keys.size()), [&](qint64 i) {
        const auto& [goods, ck] = keys[size_t(i)];
        RecalcAvgCost(db, goods, ck, false);
    });
}

void WriteNextMonthOpening(const QSqlDatabase& db, const QDate& month)
{
    std::vector<MonOverKey> keys;
    {
        QSqlQuery q = RunQuery(db, QStringLiteral("SELECT Goodsnum, Cknum, batchnum, MakeDate FROM "
                                                  "V_Stock ORDER BY Goodsnum, Cknum, batchnum"));
        while (q.next())
            keys.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                            q.value(2).toString(), DateOf(q.value(3))});
        q.finish();
    }
    // The open month and each goods' costing method are read once for all
    // keys: the close holds its lock, nothing changes them meanwhile. On
    // the server a run of keys is read and written together (a few
    // statements for five hundred keys instead of four each).
    const ActionScope once;
    const qint64 per = IsPg(db) ? 500 : 1;
    const qint64 runs = (qint64(keys.size()) + per - 1) / per;
    WalkInBatches(db, runs, [&](qint64 i) {
        const auto first = keys.begin() + i * per;
        const auto last = keys.begin() + std::min(qint64(keys.size()), (i + 1) * per);
        MakeMonOverGoods(db, std::vector<MonOverKey>(first, last), month.year(), month.month());
    });
}

std::vector<AdjustPrice> NegativeOpenings(const QSqlDatabase& db, const QDate& month)
{
    std::vector<AdjustPrice> out;
    QSqlQuery q = RunQuery(
        db,
        QStringLiteral("SELECT o.Goodsnum, g.Goodsname, g.Spec, g.Hstypenum, o.Cknum, c.Ckname, "
                       "o.batchnum, o.Lastquan, o.Lastprice, o.Lastsum FROM V_MonOverGoods o LEFT "
                       "JOIN Z_Goods g ON g.Goodsnum = o.Goodsnum LEFT JOIN Z_Ck c ON c.Cknum = "
                       "o.Cknum WHERE o.Mons = ? AND o.Lastprice < 0 ORDER BY o.Goodsnum, o.Cknum, "
                       "o.batchnum"),
        {firstOf(month).addMonths(1)});
    while (q.next()) {
        AdjustPrice a;
        a.goodsnum = q.value(0).toString().trimmed();
        a.goodsname = q.value(1).toString().trimmed();
        a.spec = q.value(2).toString().trimmed();
        a.hstypenum = q.value(3).toInt();
        a.cknum = q.value(4).toString().trimmed();
        a.ckname = q.value(5).toString().trimmed();
        a.batchnum = q.value(6).toString();
        a.quan = q.value(7).toDouble();
        a.oldprice = q.value(8).toDouble();
        a.oldsum = q.value(9).toDouble();
        out.push_back(a);
    }
    q.finish();
    return out;
}

void BookAdjustments(const QSqlDatabase& db, const QDate& month, const QString& user,
                     const std::vector<AdjustPrice>& rows)
{
    const QDate last = lastOf(month);
    const QString stamp = last.toString(Qt::ISODate) + QStringLiteral(" 23:59:59");
    RunInTransaction(db, [&] {
        int row = 0;
        for (const AdjustPrice& a : rows) {
            // A batch goods' adjustment lands on its batch; others on ''.
            const QString batch = a.hstypenum == 1 ? a.batchnum : QString(QLatin1String(""));
            MustExec(db,
                     QStringLiteral("INSERT INTO V_GoodsAllList (Billdate, Billnum, Billtype, "
                                    "billtypenum, Goodsnum, Cknum, batchnum, Insum, Outsum, "
                                    "Incbsum, zy, indate, shdate, Colum3, czy, Issh, IsSetAcc, "
                                    "Rownum) VALUES (?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "'monsautotj', ?, 1, 0, ?)"),
                     {last, QStringLiteral("SPTJ-月结自动生成"), QStringLiteral("商品调价单"),
                      a.goodsnum, a.cknum, batch, a.oldprice, a.cbprice,
                      R(a.cbprice * a.quan - a.oldsum, 8),
                      QStringLiteral("月结成本差异，自动生成调价单"), stamp, stamp, user, ++row});
        }
    });
    WalkInBatches(db, qint64(rows.size()), [&](qint64 i) {
        const AdjustPrice& a = rows[size_t(i)];
        const QString batch = a.hstypenum == 1 ? a.batchnum : QString(QLatin1String(""));
        walkKey(db, a.goodsnum, a.cknum, batch);
        const QVariant make = ScalarOn(
            db,
            QStringLiteral("SELECT MakeDate FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND "
                           "batchnum = ?"),
            {a.goodsnum, a.cknum, batch});
        C_UpDateStock(db, a.goodsnum, a.cknum, batch, DateOf(make));
        MakeMonOverGoods(db, a.goodsnum, a.cknum, batch, DateOf(make), month.year(), month.month());
    });
}

// ---------------------------------------------------------------- close

CloseResult CloseMonth(const QSqlDatabase& db, const QString& user, int sumDian,
                       const CloseQuestions& ask)
{
    CloseResult res;
    AcctPeriod p = ReadAcctPeriod(db);
    const QDate month = p.nowDate;
    res.month = month;
    res.nowDate = month;
    auto refuse = [&](const QString& text) {
        res.kind = CloseResult::Refused;
        res.message = text;
        return res;
    };
    if (!p.started || !month.isValid())
        return refuse(QStringLiteral("当前帐套未启用"));

    const CloseLock lock(db);
    if (!lock.held())
        return refuse(CloseBusyText());
    // A mark left by a close whose client died: this one holds the lock now.
    if (p.closingMonth.isValid())
        ClearClosingMark(db);

    auto unapproved = [&](std::vector<UnapprovedBill> bills) {
        res.kind = CloseResult::Unapproved;
        res.unapproved = std::move(bills);
        res.message = QStringLiteral("所选月度有未审核的单据，无法结账，点击确定查看！");
        return res;
    };
    // Unapproved bills of the month.
    if (std::vector<UnapprovedBill> bills = UnapprovedBillsOf(db, month); !bills.empty())
        return unapproved(std::move(bills));
    if (!ask.confirm ||
        !ask.confirm(QStringLiteral("确认要对“") + monthText(month) +
                     QStringLiteral("月”的数据进行结账处理吗？月结后无法再录入该月数据！"))) {
        res.kind = CloseResult::Cancelled;
        return res;
    }
    // Read again after the question: another client may have moved on.
    p = ReadAcctPeriod(db);
    if (p.nowDate != month || !SetClosingMark(db, month))
        return refuse(periodMovedText());

    // From here on nothing is posted into the month; every way out clears
    // the mark.
    struct MarkGuard
    {
        QSqlDatabase db;
        bool armed = true;
        ~MarkGuard()
        {
            if (armed) {
                try {
                    ClearClosingMark(db);
                } catch (...) {
                }
            }
        }
    } markGuard{db};
    // A bill saved while the operator was asked is unapproved: the close
    // refuses now, before it recosts anything. Postings in flight when the
    // mark was set have committed (the mark waits for them); later ones
    // are refused.
    if (std::vector<UnapprovedBill> bills = UnapprovedBillsOf(db, month); !bills.empty())
        return unapproved(std::move(bills));

    progress(ask, QStringLiteral("正在重算往来余额，请稍后....."), 0);
    RecomputeAllBalances(db);

    const DrainLockHold drain(db);
    // Old adjustment rows go before the drain, so their keys are walked.
    RunInTransaction(db, [&] { DeleteMonthAdjustments(db, month); });
    progress(ask, QStringLiteral("正在核算商品成本...."), 5);
    RunCostRecalc(db, QStringLiteral("edit"), [](qint64, qint64) {});

    progress(ask, QStringLiteral("正在核算本期数据，请稍后....."), 10);
    if (!p.negativeClose && NegativeStockRows(db) > 0)
        return refuse(
            QStringLiteral("当前库存存在负库存数据，系统禁止负库存结账！\r\r请检查即时库存表。"));

    std::vector<MissingPrice> missing = MissingMonthPrices(db, month);
    if (!missing.empty()) {
        bool entered = false;
        while (ask.missingPrices && ask.missingPrices(missing)) {
            std::vector<double> prices;
            for (const MissingPrice& m : missing)
                prices.push_back(m.cbprice);
            const QString bad = CheckCostPrices(prices);
            if (bad.isEmpty()) {
                entered = true;
                break;
            }
            if (ask.notice)
                ask.notice(bad);
        }
        if (!entered) {
            res.kind = CloseResult::Cancelled;
            res.message = QStringLiteral("有商品缺少成本价格，无法完成成本核算！终止结账！");
            return res;
        }
        ApplyMissingPrices(db, month, missing);
        // The cascade follows the entered prices.
        RunCostRecalc(db, QStringLiteral("edit"), [](qint64, qint64) {});
    }

    progress(ask, QStringLiteral("正在进行结账，请稍后....."), 20);
    WriteNextMonthOpening(db, month);

    std::vector<AdjustPrice> adjust = NegativeOpenings(db, month);
    if (!adjust.empty()) {
        while (ask.adjustPrices && ask.adjustPrices(adjust)) {
            std::vector<double> prices;
            for (const AdjustPrice& a : adjust)
                prices.push_back(a.cbprice);
            const QString bad = CheckCostPrices(prices);
            if (bad.isEmpty()) {
                BookAdjustments(db, month, user, adjust);
                break;
            }
            if (ask.notice)
                ask.notice(bad);
        }
    }

    progress(ask, QStringLiteral("正在进行结账，请稍后....."), 30);
    const MonthSummaries sums = ComputeMonthSummaries(db, month, sumDian);
    progress(ask, QStringLiteral("正在进行结账，请稍后....."), 80);

    // The final transaction: only what must change together.
    const QDate next = month.addMonths(1);
    bool moved = false;
    std::vector<UnapprovedBill> late;
    try {
        RunInTransaction(db, [&] {
            moved =
                MustExec(db,
                         QStringLiteral("UPDATE Sys_Setup SET NowDate = ?, ClosingMonth = NULL "
                                        "WHERE Autoid = 1 AND NowDate = ? AND ClosingMonth = ?"),
                         {next, month, month}) > 0;
            if (!moved)
                throw Abandon();
            // A safety net: nothing dated in the month could be saved since
            // the mark was set.
            late = UnapprovedBillsOf(db, month);
            if (!late.empty())
                throw Abandon();
            WriteMonthSummaries(db, sums);
            setClosedMark(db, month, 1);
            Log(db, user, 0, QStringLiteral("月度结账"), QStringLiteral("结账"),
                QStringLiteral("结账期间：") + monthText(month));
        });
    } catch (const Abandon&) {
        if (!moved)
            return refuse(periodMovedText());
        return unapproved(std::move(late));
    }
    markGuard.armed = false;
    progress(ask, QStringLiteral("正在进行结账，请稍后....."), 100);
    res.kind = CloseResult::Done;
    res.nowDate = next;
    res.message = QStringLiteral("结账完成！ 当前业务月度期间：") + monthText(next);
    return res;
}

CloseResult ReverseMonth(const QSqlDatabase& db, const QString& user,
                         const std::function<bool(const QString& text)>& confirm)
{
    CloseResult res;
    const AcctPeriod p = ReadAcctPeriod(db);
    res.month = p.nowDate;
    res.nowDate = p.nowDate;
    auto refuse = [&](const QString& text) {
        res.kind = CloseResult::Refused;
        res.message = text;
        return res;
    };
    if (!p.started || !p.nowDate.isValid())
        return refuse(QStringLiteral("当前帐套未启用"));
    if (p.nowDate <= p.statDate)
        return refuse(QStringLiteral("当前月度期间已是启用月度，无法反结账！"));
    const QDate prev = p.nowDate.addMonths(-1);
    if (!confirm || !confirm(QStringLiteral("确认反结账吗？  反结账后业务期间将返回：") +
                             monthText(prev) + QStringLiteral("期"))) {
        res.kind = CloseResult::Cancelled;
        return res;
    }
    const CloseLock lock(db);
    if (!lock.held())
        return refuse(CloseBusyText());
    // A mark left by a close that died: this reversal holds the lock now.
    if (ReadAcctPeriod(db).closingMonth.isValid())
        ClearClosingMark(db);
    const DrainLockHold drain(db);
    bool moved = false;
    try {
        RunInTransaction(db, [&] {
            moved = MustExec(db,
                             QStringLiteral("UPDATE Sys_Setup SET NowDate = ? WHERE Autoid = 1 AND "
                                            "NowDate = ? AND ClosingMonth IS NULL"),
                             {prev, p.nowDate}) > 0;
            if (!moved)
                throw Abandon();
            setClosedMark(db, prev, 0);
            // The opening rows of the month that stays open go first: the
            // stock of the adjusted keys is then taken from the reopened
            // month's opening row.
            MustExec(db, QStringLiteral("DELETE FROM V_MonOverGoods WHERE Mons = ?"), {p.nowDate});
            DeleteMonthAdjustments(db, prev);
            deleteSummaries(db, prev);
            Log(db, user, 0, QStringLiteral("月度结账"), QStringLiteral("反结帐"),
                QStringLiteral("反结期间：") + monthText(prev));
        });
    } catch (const Abandon&) {
        return refuse(periodMovedText());
    }
    res.kind = CloseResult::Done;
    res.month = prev;
    res.nowDate = prev;
    res.message = QStringLiteral("反结账完成！ 当前业务月度期间：") + monthText(prev);
    return res;
}

} // namespace Engine
