/*
 * Reads the account set's state (started, start month, open month, carried over), either from the
 * options row this client loaded or straight from Sys_Setup, and ends actions through Refuse when
 * that state forbids them. On PostgreSQL the direct read can also lock the row for the rest of the
 * transaction. StartAccountSetOn takes that row exclusively first, then empties and refills the
 * live stock, month-end and balance tables from the opening tables, and only then marks the set
 * started. Commit is reached only when that final guarded update changes exactly one row. The step
 * callback receives 1 to 8 in that order.
 */
#include "AcctState.h"

#include "Dialogs.h"
#include "Dm.h"

AccountSetState CurrentAccountSetState()
{
    AccountSetState s;
    // With no DmFrm or no open options row, the default record comes back: not started, not
    // carried over, null dates.
    if (!DmFrm || !DmFrm->ADOSys.IsOpen())
        return s;
    const AcctOptions& o = DmFrm->ADOSys;
    s.started = o.Bool(Opt::IsSysStat);
    s.statDate = o.Date(Opt::StatDate);
    s.nowDate = o.Date(Opt::NowDate);
    s.carriedOver = o.Bool(Opt::Issysover);
    return s;
}

namespace {
AccountSetState readState(const QSqlDatabase& db, const QString& lock)
{
    AccountSetState s;
    // `lock` is appended after the WHERE clause, so it must be empty or a row-lock clause such as
    // " FOR UPDATE".
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT IsSysStat, StatDate, NowDate, Issysover "
                                              "FROM Sys_Setup WHERE Autoid=1") +
                                   lock);
    // No row with Autoid 1 gives the default state, the same as a set that is not started.
    if (!q.next())
        return s;
    // Only the value 1 counts as true; NULL or any other number reads as false.
    s.started = q.value(0).toInt() == 1;
    s.statDate = StoredDate(q.value(1));
    s.nowDate = StoredDate(q.value(2));
    s.carriedOver = q.value(3).toInt() == 1;
    return s;
}
} // namespace

AccountSetState ReadAccountSetState(const QSqlDatabase& db)
{
    return readState(db, {});
}

AccountSetState LockAccountSetState(const QSqlDatabase& db, bool exclusive)
{
    // Other backends get a plain read, since the FOR UPDATE and FOR SHARE clauses are PostgreSQL
    // syntax.
    if (Dialect::Of(db) != Backend::PostgreSQL)
        return readState(db, {});
    return readState(db, exclusive ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE"));
}

bool IsSysStarted()
{
    return CurrentAccountSetState().started;
}

bool IsSysCarriedOver()
{
    return CurrentAccountSetState().carriedOver;
}

void CheckSysStarted(const QString& refusal)
{
    if (!IsSysStarted())
        Refuse(refusal);
}

void CheckNotCarriedOver(const QString& refusal)
{
    if (IsSysCarriedOver())
        Refuse(refusal);
}

QString MonthStartText(const QDate& anyDayOfMonth)
{
    // Any day of a month, say the 17th, gives that month's first day in the yyyy-MM-dd form.
    return QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1)
        .toString(QStringLiteral("yyyy-MM-dd"));
}

StartOutcome StartAccountSetOn(const QSqlDatabase& db, const QDate& month,
                               const std::function<void(int)>& step)
{
    StartOutcome r;
    // The day is dropped, so StatDate, NowDate and every Mons column hold the first of the month.
    const QDate mons(month.year(), month.month(), 1);
    // Skips a null callback, so callers without a progress bar pass nothing.
    auto done = [&](int n) {
        if (step)
            step(n);
    };
    TxGuard tx(db);
    // Held until the commit: an opening entry still being written finishes
    // first, and none starts until the copies are done.
    if (LockAccountSetState(db, true).started) {
        r.message = QStringLiteral("帐套已启用！");
        return r;
    }
    // Every target is emptied first, so the copies are the opening data
    // alone.
    MustExec(db, QStringLiteral("DELETE FROM V_Stock"));
    MustExec(db, QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, MakeDate, "
                                "Quantity, Allsum) SELECT Goodsnum, Cknum, Batchnum, MakeDate, "
                                "FirQuantity, FirSum FROM Oth_FirStock"));
    done(1);
    MustExec(db, QStringLiteral("DELETE FROM V_MonOverGoods"));
    MustExec(db, QStringLiteral("INSERT INTO V_MonOverGoods (Goodsnum, Cknum, batchnum, Makedate, "
                                "Lastquan, Lastprice, Lastsum) SELECT Goodsnum, Cknum, Batchnum, "
                                "MakeDate, FirQuantity, FirPrice, FirSum FROM Oth_FirStock"));
    // This UPDATE has no WHERE, so it depends on the table having just been emptied and holding
    // only the copied rows.
    MustExec(db, QStringLiteral("UPDATE V_MonOverGoods SET Mons=?, overdate=?"),
             {mons, QDate::currentDate()});
    done(2);
    MustExec(db, QStringLiteral("DELETE FROM V_StockFz"));
    MustExec(db, QStringLiteral("INSERT INTO V_StockFz (Goodsnum, Cknum, Locknum, LockRem, IsOver, "
                                "InStockDate, FQuantity, FSum) SELECT Goodsnum, Cknum, Locknum, "
                                "LockRem, IsOver, InStockDate, FirQuantity, FirSum "
                                "FROM Oth_FirStockFz"));
    done(3);
    MustExec(db, QStringLiteral("DELETE FROM V_MonOverGoodsFz"));
    MustExec(db, QStringLiteral("INSERT INTO V_MonOverGoodsFz (Goodsnum, Cknum, Locknum, LockRem, "
                                "IsOver, InStockDate, FQuantity, FSum) SELECT Goodsnum, Cknum, "
                                "Locknum, LockRem, IsOver, InStockDate, FirQuantity, FirSum "
                                "FROM Oth_FirStockFz"));
    MustExec(db, QStringLiteral("UPDATE V_MonOverGoodsFz SET Mons=?"), {mons});
    done(4);
    // The three columns are copied one to one, never derived from each other.
    MustExec(db, QStringLiteral("UPDATE Z_Kh SET YsSum=COALESCE(Qcys,0), YusSum=COALESCE(Qcyus,0), "
                                "khbal=COALESCE(Qckhbal,0)"));
    done(5);
    MustExec(db,
             QStringLiteral("UPDATE Z_Gys SET YfSum=COALESCE(Qcyf,0), YufSum=COALESCE(Qcyuf,0), "
                            "gysbal=COALESCE(QcGysBal,0)"));
    done(6);
    MustExec(db, QStringLiteral("UPDATE Z_Bank SET BankBal=COALESCE(QcBankBal,0)"));
    done(7);
    // Another client may have started the set meanwhile: only one start
    // counts.
    if (MustExec(db,
                 QStringLiteral("UPDATE Sys_Setup SET IsSysStat=1, StatDate=?, NowDate=? "
                                "WHERE Autoid=1 AND IsSysStat=0"),
                 {mons, mons}) != 1) {
        r.message = QStringLiteral("帐套已启用！");
        return r;
    }
    done(8);
    tx.Commit();
    // `started` is set only once Commit has run.
    r.started = true;
    return r;
}
