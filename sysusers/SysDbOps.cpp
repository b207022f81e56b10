/*
 * Runs the maintenance commands on the account set the client is logged into: carry-over, rebuild,
 * backup, restore, shrink, clearing groups of data and emptying the transaction log. OwnAdmin
 * opens the administration library on the client's connection details and finds the catalog row of
 * PubState.ZtDbname, which carry-over, rebuild, backup, restore and shrink hand to the library.
 * Carry-over, rebuild, restore and shrink run through withOwnSessionClosed. It lets go of the
 * client's own session through the hooks stored by SetOwnSession and, on PostgreSQL, waits for its
 * server process to leave. It then runs the command and reconnects unless the outcome says the
 * session stays closed. Every command returns a DbOutcome whose kind the caller acts on, carrying
 * the number of other users for InUse.
 */
#include "SysDbOps.h"

#include "Dm.h"
#include "Paths.h"
#include "PubState.h"
#include "SessionLock.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QThread>

#include <algorithm>

using namespace acctadmin;

namespace sysusers {

namespace {

// Holds the close and reopen hooks; until SetOwnSession fills them they are empty, and
// withOwnSessionClosed skips both steps.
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

    // Returns false with error set in three cases: the server cannot be reached, listing the
    // catalog fails (the catalog's last error), or no row matches. The match on Dbname ignores
    // case, and the first matching row is taken.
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

// For 3 users it gives 当前数据库有3个用户正在连接使用， followed by the tail.
QString usersText(int users, const QString& tail)
{
    return QStringLiteral("当前数据库有") + QString::number(users) +
           QStringLiteral("个用户正在连接使用，") + tail;
}

// Runs `op` with the own session let go, and takes it back unless `keepClosed`
// says the operation ended it for good.
DbOutcome withOwnSessionClosed(const OwnAdmin& a, const std::function<DbOutcome()>& op,
                               const std::function<bool(const DbOutcome&)>& keepClosed)
{
    OwnSession& s = ownSession();
    // On the server a closed connection's process leaves a moment after the
    // client lets go of it; on a loaded server that moment can outlast the
    // count's own patience, and our own session would be counted as another
    // user. Wait for exactly that process to be gone.
    QVariant ownPid;
    // The pid is read before closing, since the connection cannot be queried afterwards. With no
    // DmFrm, another back end or a closed connection, it stays invalid and nothing is waited for.
    if (DmFrm && DmFrm->backend() == Backend::PostgreSQL && DmFrm->ADOConnMain.isOpen())
        ownPid = ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT pg_backend_pid()"));
    // A close hook that refuses stops the command before it runs, with a Busy outcome.
    if (s.close && !s.close())
        return {DbOutcome::Busy, QStringLiteral("请先关闭所有已打开的窗口！")};
    if (ownPid.isValid()) {
        // Polls the catalog connection every 20 ms for at most 10 seconds; once that has passed,
        // the command runs anyway.
        const QDeadlineTimer gone(10000);
        while (!gone.hasExpired() &&
               ScalarOn(a.admin->Catalog(),
                        QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"),
                        {ownPid})
                       .toInt() > 0)
            QThread::msleep(20);
    }
    DbOutcome out = op();
    // When keepClosed says the command ended the session for good, no reconnect is tried and the
    // outcome goes back unchanged.
    if (keepClosed(out))
        return out;
    QString err;
    // A failed reconnect turns any outcome into SessionLost. The command's message, if any, comes
    // first, then a blank line, then the reconnect error.
    if (s.reopen && !s.reopen(&err))
        return {DbOutcome::SessionLost,
                out.message + (out.message.isEmpty() ? QString() : QStringLiteral("\r\r")) +
                    QStringLiteral("无法重新连接帐套，程序将关闭！请重新登陆！") + err};
    return out;
}

// The detail, when present, follows the action after a full-width colon: 收缩数据库失败 with detail disk
// full gives 收缩数据库失败：disk full.
DbOutcome failed(const OpResult& r, const QString& what)
{
    return {DbOutcome::Failed,
            what + (r.detail.isEmpty() ? QString() : QStringLiteral("：") + r.detail)};
}

// PostgreSQL: the restore creates a database and renames it into place,
// which only a role that may create databases and owns the account set can.
bool mayRestoreOnPg(const QSqlDatabase& db)
{
    // True for a superuser, or for a role that may create databases and is a member of the current
    // database's owner role; no row or a null result reads as false.
    return ScalarOn(db, QStringLiteral(
                            "SELECT r.rolsuper OR (r.rolcreatedb AND "
                            "pg_has_role(current_user, d.datdba, 'MEMBER')) "
                            "FROM pg_roles r, pg_database d "
                            "WHERE r.rolname = current_user AND d.datname = current_database()"))
        .toBool();
}

// PostgreSQL: the carry-over creates a database and writes the catalog.
bool mayCarryOverOnPg(const QSqlDatabase& db, const QSqlDatabase& catalog)
{
    // Needs superuser or create-database on the account set's connection, plus the table privilege
    // on the catalog table, looked up by its lower-case name as PostgreSQL folds unquoted names.
    return ScalarOn(db, QStringLiteral("SELECT rolsuper OR rolcreatedb FROM pg_roles WHERE "
                                       "rolname = current_user"))
               .toBool() &&
           ScalarOn(catalog, QStringLiteral("SELECT has_table_privilege(?, 'INSERT, UPDATE')"),
                    {QString::fromLatin1(Schema::CatalogTable).toLower()})
               .toBool();
}

// The statements of a group delete: a table of our schema and, for the
// categories, the condition that keeps the roots.
struct GroupStatement
{
    const char* table;
    // Set for Z_Sort only: its delete leaves every row whose Modname is not GS or whose ismr is
    // not 0.
    bool keepRoots = false;
};

// Returns tables in delete order: for bills the head table before its lines, for goods the units
// before the goods. QcWt and QcSt give no statements, so clearing them deletes nothing. Unstart
// gathers every bill group and then the other listed tables.
std::vector<GroupStatement> statementsOf(ClearGroup g)
{
    auto pair = [](const char* head, const char* lines) {
        return std::vector<GroupStatement>{{head}, {lines}};
    };
    switch (g) {
    case ClearGroup::Goods:
        return {{"Z_GoodsUnits"}, {"Z_Goods"}};
    case ClearGroup::GoodsSort:
        return {{"Z_Sort", true}};
    case ClearGroup::Kh:
        return {{"Z_Kh"}};
    case ClearGroup::Gys:
        return {{"Z_Gys"}};
    case ClearGroup::Yg:
        return {{"Z_Yg"}};
    case ClearGroup::QcStock:
        return {{"Oth_FirStockFz"}, {"Oth_FirStock"}};
    case ClearGroup::QcWt:
    case ClearGroup::QcSt:
        return {};
    case ClearGroup::CGDD:
        return pair("B_GoodsIndd", "B_GoodsInddList");
    case ClearGroup::CGRK:
        return pair("B_GoodsIn", "B_GoodsInList");
    case ClearGroup::CGTH:
        return pair("B_GoodsInback", "B_GoodsInbackList");
    case ClearGroup::STRK:
        return pair("B_GoodsInst", "B_GoodsInstList");
    case ClearGroup::XSDD:
        return pair("B_GoodsOutdd", "B_GoodsOutddList");
    case ClearGroup::XSCK:
        return pair("B_GoodsOut", "B_GoodsOutList");
    case ClearGroup::XSTH:
        return pair("B_GoodsOutback", "B_GoodsOutbackList");
    case ClearGroup::WTDX:
        return pair("B_GoodsOutwt", "B_GoodsOutwtList");
    case ClearGroup::FKD:
        return pair("B_Pay", "B_PayList");
    case ClearGroup::SKD:
        return pair("B_Get", "B_GetList");
    case ClearGroup::Stock:
        return pair("V_Stock", "V_StockFz");
    case ClearGroup::Unstart: {
        std::vector<GroupStatement> all;
        for (ClearGroup b : {ClearGroup::CGDD, ClearGroup::CGRK, ClearGroup::CGTH, ClearGroup::STRK,
                             ClearGroup::XSDD, ClearGroup::XSCK, ClearGroup::XSTH, ClearGroup::WTDX,
                             ClearGroup::FKD, ClearGroup::SKD})
            for (const GroupStatement& s : statementsOf(b))
                all.push_back(s);
        for (const char* t : {"B_CkOthIn",     "B_CkOthinList",  "B_CkOthOut",  "B_CkOthOutList",
                              "B_CkPD",        "B_CkPDList",     "B_Ckdb",      "B_CkdbList",
                              "B_Cktj",        "B_CktjList",     "B_CkMakeIO",  "B_CkMakeIOList",
                              "B_Ckzzcx",      "B_CkzzcxList",   "B_zjOthpay",  "B_zjOthpayList",
                              "B_zjOthGet",    "B_zjOthGetList", "B_zjfare",    "B_zjfareList",
                              "B_zjdb",        "B_zjbankedit",   "B_zjYFKedit", "B_zjYsKedit",
                              "B_zjhx",        "B_zjhxList",     "V_Stock",     "V_StockFz",
                              "V_BankAllList", "V_GoodsAllList"})
            all.push_back({t});
        return all;
    }
    }
    // Reached only for a group value outside the cases above.
    return {};
}

} // namespace

// Counts the other connected clients, leaving this one out. On PostgreSQL it counts distinct
// address:port pairs of other sessions on this database, with a missing address taken as empty and
// sessions without a port left out. On other back ends it counts session files less one for this
// client, never going below 0.
int OtherClients()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    if (Dialect::Of(db) == Backend::PostgreSQL)
        return ScalarOn(db, QStringLiteral("SELECT COUNT(DISTINCT COALESCE(client_addr::text, '') "
                                           "|| ':' || client_port) FROM pg_stat_activity WHERE "
                                           "datname = current_database() AND pid <> "
                                           "pg_backend_pid() AND client_port IS NOT NULL"))
            .toInt();
    return std::max(0, SessionFiles::CountSessions(db.databaseName()) - 1);
}

// Checks in this order: administrator only (UserMod 0), a valid code, a non-blank name, a
// reachable catalog, and a code that is neither in the catalog nor an existing database. Then come
// no other clients and, on PostgreSQL, the create and catalog rights. field is set to code or name
// only for the input refusals. A default outcome means every check passed.
DbOutcome CheckCarryOver(const QString& code, const QString& name, QString* field)
{
    auto refuse = [&](const QString& text, const char* f = "") {
        if (field)
            *field = QLatin1String(f);
        return DbOutcome{DbOutcome::Failed, text};
    };
    if (PubState.UserMod != 0)
        return {DbOutcome::NoRight, CarryOverText::NoRight};
    if (!Conn::IsValidDbName(code.trimmed()))
        return refuse(CarryOverText::BadCode, "code");
    if (name.trimmed().isEmpty())
        return refuse(CarryOverText::NoName, "name");
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    if (a.admin->InCatalog(code.trimmed()) || a.admin->DatabaseExists(code.trimmed(), a.row.DBPath))
        return refuse(CarryOverText::CodeTaken, "code");
    if (const int n = OtherClients(); n > 0)
        return {DbOutcome::InUse, usersText(n, QStringLiteral("请全部用户退出后再执行结转操作！")),
                n};
    if (DmFrm->backend() == Backend::PostgreSQL &&
        !mayCarryOverOnPg(DmFrm->ADOConnMain, a.admin->Catalog()))
        return {DbOutcome::NoRight, CarryOverText::NoCreateRight};
    return {};
}

DbOutcome CarryOverOwn(const QString& code, const QString& name,
                       const std::function<void(int step)>& step)
{
    // The checks run again here, so the carry-over never starts on input CheckCarryOver would
    // refuse.
    DbOutcome checked = CheckCarryOver(code, name);
    if (checked.kind != DbOutcome::Done)
        return checked;
    // A second OwnAdmin, since the one inside CheckCarryOver is gone once it returns. A Done
    // outcome keeps the own session closed; any other outcome reconnects the client.
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    return withOwnSessionClosed(
        a,
        [&]() -> DbOutcome {
            // The trimmed code and name, today's date and the progress callback go to the library.
            const OpResult r = a.admin->CarryOver(
                a.row, {code.trimmed(), name.trimmed(), QDate::currentDate(), step});
            const QString reason =
                r.detail.isEmpty() ? QString() : QStringLiteral("\r\r") + r.detail;
            switch (r.status) {
            case Status::Ok:
                return {};
            case Status::InUse:
                return {DbOutcome::InUse,
                        usersText(r.users, QStringLiteral("请全部用户退出后再执行结转操作！")),
                        r.users};
            case Status::InvalidName:
                return {DbOutcome::Failed, CarryOverText::BadCode};
            case Status::NameInCatalog:
            case Status::NameOnServer:
                return {DbOutcome::Failed, CarryOverText::CodeTaken};
            case Status::NotFound:
                return {DbOutcome::Failed,
                        QStringLiteral("账套文件被删除，无法创建新账套！请重新安装程序后再试！") +
                            reason};
            case Status::CopyFailed:
                return {DbOutcome::Failed,
                        QStringLiteral("账套创建失败！\r\r请重新安装程序，或检查磁盘属性是否设置"
                                       "为只读！") +
                            reason};
            default:
                return {DbOutcome::Failed,
                        QStringLiteral("创建账套错误!请重新安装程序！") + reason};
            }
        },
        [](const DbOutcome& o) { return o.kind == DbOutcome::Done; });
}

// level and seconds pass straight to the library's Rebuild; as with carry-over, success leaves the
// own session closed and anything else reconnects.
DbOutcome RebuildOwn(int level, double* seconds)
{
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    return withOwnSessionClosed(
        a,
        [&]() -> DbOutcome {
            const OpResult r = a.admin->Rebuild(a.row, level, seconds);
            if (r.status == Status::InUse)
                return {DbOutcome::InUse,
                        usersText(r.users, QStringLiteral("请全部用户退出后再执行重建操作！")),
                        r.users};
            if (!r.ok())
                return failed(r, QStringLiteral("系统重建失败"));
            return {};
        },
        [](const DbOutcome& o) { return o.kind == DbOutcome::Done; });
}

DbOutcome ClearGroupsOwn(const std::vector<ClearGroup>& groups)
{
    // Unlike the other commands, this one keeps the own session open and only refuses while
    // another client is connected.
    if (const int n = OtherClients(); n > 0)
        return {DbOutcome::InUse, usersText(n, QStringLiteral("请全部用户退出后再执行重建操作！")),
                n};
    const QSqlDatabase db = DmFrm->ADOConnMain;
    try {
        // All groups run in one RunInTransaction call; a DbError from any statement becomes a
        // Failed outcome with its text.
        RunInTransaction(db, [&] {
            for (ClearGroup g : groups) {
                for (const GroupStatement& s : statementsOf(g)) {
                    // Only tables of our own schema, spelt as the schema does.
                    const Schema::Table* t =
                        Schema::FindTable(Schema::Db::AccountSet, QLatin1String(s.table));
                    // A name the schema does not know is skipped, and the schema's spelling of the
                    // table is what goes into the statement.
                    if (!t)
                        continue;
                    if (s.keepRoots)
                        MustExec(db,
                                 QStringLiteral("DELETE FROM %1 WHERE Modname = ? AND ismr = 0")
                                     .arg(t->name),
                                 {QStringLiteral("GS")});
                    else
                        MustExec(db, QStringLiteral("DELETE FROM %1").arg(t->name));
                }
                // Unstart also marks the account set as not started and clears its start date in
                // the options row with Autoid 1.
                if (g == ClearGroup::Unstart)
                    MustExec(db,
                             QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 0, StatDate = NULL "
                                            "WHERE Autoid = ?"),
                             {1});
            }
        });
    } catch (const DbError& e) {
        return {DbOutcome::Failed, QString::fromUtf8(e.what())};
    }
    return {};
}

// Replaces both hooks at once; later commands use the new ones.
void SetOwnSession(OwnSession session)
{
    ownSession() = std::move(session);
}

QString ProposedOwnBackupName()
{
    // The account name is trimmed before the proposed name is built from it and today's date.
    return ProposedBackupName(PubState.ZtAcctname.trimmed(), QDate::currentDate(), false);
}

DbOutcome BackupOwn(const QString& file)
{
    OwnAdmin a;
    if (!a.open())
        return {DbOutcome::Failed, a.error};
    // A backup works without closing the own session.
    const OpResult r = a.admin->Backup(a.row, file);
    if (r.status == Status::Unrecorded) {
        // The file is good: say so, and what could not be recorded.
        RememberBackupFolder(QFileInfo(file).absolutePath());
        return {DbOutcome::Done, UnrecordedBackupText(file, r.detail)};
    }
    if (!r.ok())
        return {DbOutcome::Failed, Paths::FileWriteErrorText(r.detail)};
    // The folder is remembered only when the file was written, whether or not the backup could be
    // recorded.
    RememberBackupFolder(QFileInfo(file).absolutePath());
    return {};
}

// The checks come before anything is let go: the restore right on PostgreSQL, then the catalog
// row, then the file. Only after that is the own session closed; a successful restore leaves it
// closed.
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
        a,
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
                // A declined confirmation comes back with no message.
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
    // Shrink always reconnects afterwards, whatever its outcome.
    return withOwnSessionClosed(
        a,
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

// Empties the transaction log on the live connection without closing the session: on SQLite
// through a truncating WAL checkpoint, otherwise through CHECKPOINT.
DbOutcome TruncateOwnLog()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    QSqlError e;
    if (DmFrm->backend() == Backend::SQLite) {
        // busy, log frames, frames checkpointed; busy 1: other connections
        // still read or write the log, so it could not be emptied.
        std::optional<QSqlQuery> q =
            TryQuery(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), {}, &e);
        // No query or no result row counts as a failure, with the driver's error text.
        if (!q || !q->next())
            return {DbOutcome::Failed, QStringLiteral("清空Sql日志失败：") + e.text()};
        if (q->value(0).toInt() != 0)
            return {DbOutcome::Failed,
                    QStringLiteral("清空Sql日志未完成：其他用户正在使用数据库，请稍后再试！")};
        return {};
    }
    if (ExecSqlOn(db, QStringLiteral("CHECKPOINT"), {}, nullptr, &e))
        return {};
    // 42501 is PostgreSQL's insufficient-privilege state and is reported as NoRight; any other
    // error is a plain failure.
    if (e.nativeErrorCode() == QLatin1String("42501"))
        return {DbOutcome::NoRight,
                QStringLiteral("清空Sql日志失败：当前连接数据库的账户没有 pg_checkpoint "
                               "角色，也不是超级用户，无权执行 CHECKPOINT！")};
    return {DbOutcome::Failed, QStringLiteral("清空Sql日志失败：") + e.text()};
}

} // namespace sysusers
