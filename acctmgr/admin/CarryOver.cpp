// The account-set carry-over: a new account set that opens with the old
// one's closing stock and balances, the old one kept for queries only.
#include "AcctAdminImpl.h"
#include "AcctState.h"
#include "Cost.h"
#include "Paths.h"
#include "SysPub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>

#include <stdexcept>

namespace acctadmin {

namespace {

struct StockKey
{
    QString goods, ck, batch;
    QVariant makeDate;
    double quantity = 0, amount = 0;
    int method = 0;
};

// The opening stock of the new set: one row per stock key that holds a
// quantity or an amount, at its average price; a first-in-first-out goods
// gets one receipt layer dated the carry-over day. Serial numbers are not
// carried: nothing keeps them once the set is started.
void openingFromStock(const QSqlDatabase& db, const QDate& day)
{
    std::vector<StockKey> keys;
    {
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT s.Goodsnum, s.Cknum, s.batchnum, s.MakeDate, s.Quantity, "
                               "s.Allsum, g.Hstypenum FROM V_Stock s LEFT JOIN Z_Goods g ON "
                               "g.Goodsnum = s.Goodsnum WHERE s.Quantity <> 0 OR s.Allsum <> 0 "
                               "ORDER BY s.Goodsnum, s.Cknum, s.batchnum"));
        while (q.next())
            keys.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3), q.value(4).toDouble(), q.value(5).toDouble(),
                            q.value(6).toInt()});
    }
    MustExec(db, QStringLiteral("DELETE FROM Oth_FirStockFz"));
    MustExec(db, QStringLiteral("DELETE FROM Oth_FirStock"));
    for (const StockKey& k : keys) {
        const double price = k.quantity != 0 ? RoundDian(k.amount / k.quantity, 8) : 0.0;
        const QVariant makeDate =
            DateText(k.makeDate).isEmpty()
                ? QVariant()
                : QVariant(QDate::fromString(DateText(k.makeDate), QStringLiteral("yyyy-MM-dd")));
        MustExec(db,
                 QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, MakeDate, "
                                "FirQuantity, FirPrice, FirSum) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {k.goods, k.ck, k.batch, makeDate, k.quantity, price, k.amount});
        if (k.method == 2)
            MustExec(db,
                     QStringLiteral("INSERT INTO Oth_FirStockFz (Goodsnum, Cknum, IsOver, "
                                    "InStockDate, FirQuantity, FirPrice, FirSum) VALUES (?, ?, 0, "
                                    "?, ?, ?, ?)"),
                     {k.goods, k.ck, day, k.quantity, price, k.amount});
    }
}

// The new set's own transaction: opening data from the old closing state,
// business data, ledgers and log emptied, started for the month of `day`.
void prepareNewSet(const QSqlDatabase& db, const QDate& day)
{
    TxGuard tx(db);
    // Read before the stock table is emptied with the business data.
    openingFromStock(db, day);
    MustExec(db, QStringLiteral("UPDATE Z_Gys SET QcYf = COALESCE(Yfsum, 0), Qcyuf = "
                                "COALESCE(Yufsum, 0), QcGysbal = COALESCE(gysbal, 0)"));
    MustExec(db, QStringLiteral("UPDATE Z_Kh SET QcYs = COALESCE(Yssum, 0), Qcyus = "
                                "COALESCE(Yussum, 0), Qckhbal = COALESCE(khbal, 0)"));
    MustExec(db, QStringLiteral("UPDATE Z_Bank SET QcBankBal = COALESCE(Bankbal, 0)"));
    EmptyListedTables(db, KeepMasterAndOpening);
    EmptyTable(db, QStringLiteral("Sys_logs"));
    MustExec(db,
             QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 0, StatDate = NULL, NowDate = "
                            "NULL, Issysover = 0, ClosingMonth = NULL WHERE Autoid = ?"),
             {1});
    const StartOutcome started = StartAccountSetOn(db, day);
    if (!started.started)
        throw std::runtime_error(started.message.toStdString());
    tx.Commit();
}

} // namespace

OpResult AcctAdmin::CarryOver(const Schema::AcctRow& row, const CarryOverRequest& req,
                              int* newAutoid)
{
    const QString dbname = req.Dbname.trimmed();
    const QString folder = backend() == Backend::SQLite ? row.DBPath.trimmed() : QString();
    const QDate day = req.day.isValid() ? req.day : QDate::currentDate();
    OpResult r = CheckNewName(*this, dbname, folder);
    if (!r.ok())
        return r;
    if (!DatabaseExists(row.Dbname, row.DBPath))
        return OpResult::Fail(Status::NotFound, row.Dbname);
    // Nobody works in the old set while its closing state is taken over.
    r = BeginExclusive(row, false);
    if (!r.ok())
        return r;
    const auto release = qScopeGuard([this] { EndExclusive(); });

    Schema::AcctRow fresh;
    fresh.Dbname = dbname;
    fresh.AcctName = req.AcctName.trimmed();
    fresh.CreateDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    fresh.Groupname = row.Groupname;
    fresh.GroupTel = row.GroupTel;
    fresh.GroupAdd = row.GroupAdd;
    fresh.DBPath = folder;
    fresh.InDate = fresh.CreateDate;
    bool made = false, listed = false, oldMarked = false;
    int id = 0;
    QString tmp;
    // Whatever went wrong, the new set and its row go and the old set is
    // as it was.
    auto undo = [&] {
        if (!tmp.isEmpty())
            QFile::remove(tmp);
        if (oldMarked) {
            AcctConn conn;
            if (conn.Open(*this, row.Dbname, row.DBPath))
                ExecSqlOn(conn.db(),
                          QStringLiteral("UPDATE Sys_Setup SET Issysover = 0 WHERE "
                                         "Autoid = ?"),
                          {1});
            ExecSqlOn(Catalog(),
                      QStringLiteral("UPDATE %1 SET Statenum = ?, Statename = ? WHERE Autoid = ?")
                          .arg(kCatalog),
                      {row.Statenum, row.Statename, row.Autoid});
        }
        if (listed)
            ExecSqlOn(Catalog(), QStringLiteral("DELETE FROM %1 WHERE Autoid = ?").arg(kCatalog),
                      {id});
        if (made) {
            QString ignored;
            DropDatabase(fresh, true, &ignored);
        }
    };
    auto step = [&](int n) {
        if (req.step)
            req.step(n);
    };
    try {
        // 1. The old set's costs and balances brought up to date.
        {
            AcctConn conn;
            QString err;
            if (!conn.Open(*this, row.Dbname, row.DBPath, &err))
                return OpResult::Fail(Status::NotFound, err);
            if (!ReadAccountSetState(conn.db()).started)
                return OpResult::Fail(Status::Failed, QStringLiteral("当前帐套未启用"));
            Engine::RunCostRecalc(conn.db(), QStringLiteral("edit"), [](qint64, qint64) {});
            Engine::RecomputeAllBalances(conn.db());
        }
        step(1);

        // 2. The new set, a copy of the old one as a backup and restore make it.
        const QString workFolder =
            backend() == Backend::SQLite
                ? QFileInfo(Conn::AccountSetFile(m_params, dbname, folder)).absolutePath()
                : QDir::tempPath();
        RemoveDeadWorkFiles(workFolder);
        tmp = QDir(workFolder).filePath(QStringLiteral(".%1.db.%2.part").arg(dbname, WorkTag()));
        if (!Paths::CreatePrivateFile(tmp)) {
            tmp.clear();
            return OpResult::Fail(Status::CopyFailed, workFolder);
        }
        r = DoBackup(row, tmp);
        if (!r.ok()) {
            undo();
            return OpResult::Fail(
                r.status == Status::NotFound ? Status::NotFound : Status::CopyFailed, r.detail);
        }
        m_confirmForeign = [] { return true; };
        const auto forget = qScopeGuard([this] { m_confirmForeign = {}; });
        r = DoRestore(fresh, tmp);
        if (!r.ok()) {
            undo();
            return OpResult::Fail(Status::CopyFailed, r.detail);
        }
        made = true;
        QFile::remove(tmp);
        tmp.clear();
        step(2);

        // 3. Its opening data and its start, in one transaction.
        {
            AcctConn conn;
            QString err;
            if (!conn.Open(*this, dbname, folder, &err)) {
                undo();
                return OpResult::Fail(Status::CopyFailed, err);
            }
            prepareNewSet(conn.db(), day);
        }
        r = Stamp(dbname, folder, Company{row.Groupname, row.GroupTel, row.GroupAdd}, true,
                  &fresh.Version);
        if (!r.ok()) {
            undo();
            return r;
        }
        step(3);

        // 4. Its catalog row.
        r = InsertCatalogRow(Catalog(), fresh, true, &id);
        if (!r.ok()) {
            undo();
            return r;
        }
        listed = true;
        step(4);

        // 5. Last, the old set is carried over.
        {
            AcctConn conn;
            QString err;
            if (!conn.Open(*this, row.Dbname, row.DBPath, &err)) {
                undo();
                return OpResult::Fail(Status::NotFound, err);
            }
            oldMarked = true;
            MustExec(conn.db(),
                     QStringLiteral("UPDATE Sys_Setup SET Issysover = 1 WHERE Autoid = ?"), {1});
        }
        QSqlError e;
        if (!ExecSqlOn(Catalog(),
                       QStringLiteral("UPDATE %1 SET Statenum = ?, Statename = ? WHERE Autoid = ?")
                           .arg(kCatalog),
                       {2, QStringLiteral("已结转"), row.Autoid}, nullptr, &e)) {
            undo();
            return OpResult::Fail(Status::Failed, e.text());
        }
        step(5);
    } catch (const DbError& e) {
        undo();
        return OpResult::Fail(Status::Failed, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        undo();
        return OpResult::Fail(Status::Failed, QString::fromUtf8(e.what()));
    }
    if (newAutoid)
        *newAutoid = id;
    return {};
}

} // namespace acctadmin
