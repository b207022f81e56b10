#include "SysDbOps.h"

#include "Dm.h"
#include "PubState.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlError>

using namespace acctadmin;

namespace sysusers {

namespace {

OwnSession& ownSession()
{
    static OwnSession s;
    return s;
}

// The administration library on the client's own connection details, with
// the catalog row of the logged-in account set.
struct OwnAdmin
{
    std::unique_ptr<AcctAdmin> admin;
    Schema::AcctRow row;
    QString error;

    bool open()
    {
        admin = AcctAdmin::Make(ConnParams::FromPubState());
        if (!admin->Connect(&error))
            return false;
        bool ok = false;
        for (const AcctInfo& r : admin->List(&ok))
            if (r.Dbname.compare(PubState.ZtDbname, Qt::CaseInsensitive) == 0) {
                row = r;
                return true;
            }
        error = ok ? QStringLiteral("帐套“%1”不在帐套列表中！").arg(PubState.ZtDbname)
                   : admin->Catalog().lastError().text();
        return false;
    }
};

QString usersText(int users, const QString& tail)
{
    return QStringLiteral("当前数据库有") + QString::number(users) +
           QStringLiteral("个用户正在连接使用，") + tail;
}

// Runs `op` with the own session let go, and takes it back unless `keepClosed`
// says the operation ended it for good.
DbOutcome withOwnSessionClosed(const std::function<DbOutcome()>& op,
                               const std::function<bool(const DbOutcome&)>& keepClosed)
{
    OwnSession& s = ownSession();
    if (s.close && !s.close())
        return {DbOutcome::Busy, QStringLiteral("请先关闭所有已打开的窗口！")};
    DbOutcome out = op();
    if (keepClosed(out))
        return out;
    QString err;
    if (s.reopen && !s.reopen(&err))
        return {DbOutcome::SessionLost,
                out.message + (out.message.isEmpty() ? QString() : QStringLiteral("\r\r")) +
                    QStringLiteral("无法重新连接帐套，程序将关闭！请重新登陆！") + err};
    return out;
}

DbOutcome failed(const OpResult& r, const QString& what)
{
    return {DbOutcome::Failed,
            what + (r.detail.isEmpty() ? QString() : QStringLiteral("：") + r.detail)};
}

// PostgreSQL: the restore creates a database and renames it into place,
// which only a role that may create databases and owns the account set can.
bool mayRestoreOnPg(const QSqlDatabase& db)
{
    return ScalarOn(db, QStringLiteral(
                            "SELECT r.rolsuper OR (r.rolcreatedb AND "
                            "pg_has_role(current_user, d.datdba, 'MEMBER')) "
                            "FROM pg_roles r, pg_database d "
                            "WHERE r.rolname = current_user AND d.datname = current_database()"))
        .toBool();
}

} // namespace

void SetOwnSession(OwnSession session)
{
    ownSession() = std::move(session);
}

QString ProposedOwnBackupName()
{
    return ProposedBackupName(PubState.ZtAcctname.trimmed(), QDate::currentDate(), false);
}

DbOutcome BackupOwn(const QString& file)
{
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    const OpResult r = a.admin->Backup(a.row, file);
    if (r.status == Status::Unrecorded) {
        // The file is good: say so, and what could not be recorded.
        RememberBackupFolder(QFileInfo(file).absolutePath());
        return {DbOutcome::Done, UnrecordedBackupText(file, r.detail)};
    }
    if (!r.ok())
        return failed(r, QStringLiteral("文件写入错误！"));
    RememberBackupFolder(QFileInfo(file).absolutePath());
    return {};
}

DbOutcome RestoreOwn(const QString& file, const AcctAdmin::ConfirmForeign& confirm)
{
    const QString badFile = QStringLiteral("备份文件错误，无效的备份!");
    if (DmFrm->backend() == Backend::PostgreSQL && !mayRestoreOnPg(DmFrm->ADOConnMain))
        return {DbOutcome::NoRight,
                QStringLiteral("当前连接数据库的账户无权恢复帐套（需要可以创建数据库并拥有该帐套"
                               "的账户）！请在帐套管理程序（VelmoraDBAcct）中恢复数据。")};
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    // A bad file is refused before anything of the live set is let go.
    if (!QFileInfo(file).isFile() || !a.admin->CheckBackup(file).ok())
        return {DbOutcome::BadBackup, badFile};
    return withOwnSessionClosed(
        [&]() -> DbOutcome {
            const OpResult r = a.admin->Restore(a.row, file, confirm);
            switch (r.status) {
            case Status::Ok:
                return {};
            case Status::InUse:
                return {DbOutcome::InUse,
                        usersText(r.users, QStringLiteral("请全部用户退出后再执行恢复操作！")),
                        r.users};
            case Status::Declined:
                return {DbOutcome::Declined, {}};
            case Status::BadBackup:
                return {DbOutcome::BadBackup, badFile};
            default:
                return failed(r, QStringLiteral("数据库恢复失败"));
            }
        },
        [](const DbOutcome& o) { return o.kind == DbOutcome::Done; });
}

DbOutcome ShrinkOwn()
{
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    return withOwnSessionClosed(
        [&]() -> DbOutcome {
            const OpResult r = a.admin->Shrink(a.row);
            if (r.status == Status::InUse)
                return {DbOutcome::InUse,
                        usersText(r.users, QStringLiteral("请全部用户退出后再执行收缩操作！")),
                        r.users};
            if (!r.ok())
                return failed(r, QStringLiteral("收缩数据库失败"));
            return {};
        },
        [](const DbOutcome&) { return false; });
}

DbOutcome TruncateOwnLog()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    QSqlError e;
    if (DmFrm->backend() == Backend::SQLite) {
        // busy, log frames, frames checkpointed; busy 1: other connections
        // still read or write the log, so it could not be emptied.
        std::optional<QSqlQuery> q =
            TryQuery(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &e);
        if (!q || !q->next())
            return {DbOutcome::Failed, QStringLiteral("清空Sql日志失败：") + e.text()};
        if (q->value(0).toInt() != 0)
            return {DbOutcome::Failed,
                    QStringLiteral("清空Sql日志未完成：其他用户正在使用数据库，请稍后再试！")};
        return {};
    }
    if (ExecSqlOn(db, QStringLiteral("CHECKPOINT"), {}, nullptr, &e))
        return {};
    if (e.nativeErrorCode() == QLatin1String("42501"))
        return {DbOutcome::NoRight,
                QStringLiteral("清空Sql日志失败：当前连接数据库的账户没有 pg_checkpoint "
                               "角色，也不是超级用户，无权执行 CHECKPOINT！")};
    return {DbOutcome::Failed, QStringLiteral("清空Sql日志失败：") + e.text()};
}

} // namespace sysusers
