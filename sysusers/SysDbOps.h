#pragma once

// The client's backup, restore and shrink of the account set it is logged in
// to, over the administration library the manager uses. No widgets.

#include "AcctAdmin.h"

#include <QString>
#include <functional>
#include <vector>

namespace sysusers {

// How the client lets go of its own account set while a restore or shrink
// runs, and takes it back afterwards. The program closes its child windows
// and its connections and releases its session; tests close their own.
struct OwnSession
{
    // False when the session cannot be let go (a window refused to close).
    std::function<bool()> close;
    // Connects again; false with the reason.
    std::function<bool(QString* error)> reopen;
};
void SetOwnSession(OwnSession session);

struct DbOutcome
{
    enum Kind {
        Done,        // `message`, when given, is a note on a done backup
        Failed,      // `message` says what the server reported
        InUse,       // other sessions are connected (`users`)
        BadBackup,   // not a backup of this system
        Declined,    // the operator kept the account set
        NoRight,     // the connection's role may not do it
        Busy,        // a window could not be closed
        SessionLost, // the client could not connect again: it must end
    };
    Kind kind = Done;
    QString message;
    int users = 0;
};

// Backup file name proposed for today: trimmed account-set name, "-" and
// the PC's date "yyyyMMdd".
QString ProposedOwnBackupName();
// A complete backup of the logged-in account set into `file`; the folder is
// remembered as the last backup folder.
DbOutcome BackupOwn(const QString& file);
// Replaces the logged-in account set with the backup. A bad file or a role
// that may not restore is refused while still connected; then the own
// session is let go, the other sessions are counted and the library
// restores. Unless it succeeded the session is taken back.
DbOutcome RestoreOwn(const QString& file, const acctadmin::AcctAdmin::ConfirmForeign& confirm);
// Shrinks the database (VACUUM) with the own session let go meanwhile.
DbOutcome ShrinkOwn();
// Clients of the logged-in account set other than this one: PostgreSQL
// sessions of the database without this connection, embedded session files
// without this client's own.
int OtherClients();

// ---- carry-over ----

// Texts of the carry-over's refusals.
namespace CarryOverText {
inline const QString NoRight = QStringLiteral("您的权限不够！只有管理员或系统管理员可以结转帐套！");
inline const QString BadCode =
    QStringLiteral("必须输入新的账套编码，并且请不要使用汉字或特殊字符！");
inline const QString NoName = QStringLiteral("必须输入新的账套名称！");
inline const QString CodeTaken = QStringLiteral("账套编码与其它账套编码相同，请输入一个新的编码！");
inline const QString NoCreateRight =
    QStringLiteral("当前连接数据库的账户无权创建数据库，无法结转帐套！");
inline const QString Done = QStringLiteral("账套结转完成，该账套已无法录入业务数据，只能查询以前的"
                                           "数据！\r\r程序将自动关闭，请重新登录！");
} // namespace CarryOverText

// The checks of the carry-over before its confirmation, in the dialog's
// order: the operator's right, the code, the name, a code in use, other
// clients, and on PostgreSQL the role's right to create databases and write
// the catalog. `field` is "code" or "name" where the focus belongs.
DbOutcome CheckCarryOver(const QString& code, const QString& name, QString* field = nullptr);
// Carries the logged-in account set over into a new one (the checks again,
// then the work of the administration library with the own session let go;
// `step` is told each step). Done: the client must end. Otherwise the own
// session is taken back and `message` holds the text with the back end's
// reason.
DbOutcome CarryOverOwn(const QString& code, const QString& name,
                       const std::function<void(int step)>& step = {});

// ---- rebuild ----

// Clears the logged-in account set at a level of AcctAdmin::Rebuild with
// the own session let go. Done: the client must end. `seconds`: the time
// the listed tables took.
DbOutcome RebuildOwn(int level, double* seconds = nullptr);

// The groups of the rebuild dialog's group deletes.
enum class ClearGroup {
    Goods,
    GoodsSort,
    Kh,
    Gys,
    Yg, // master data
    QcStock,
    QcWt,
    QcSt, // opening stock; consignments have none
    CGDD,
    CGRK,
    CGTH,
    STRK,
    XSDD,
    XSCK,
    XSTH,
    WTDX,
    FKD,
    SKD,
    Stock,   // bills
    Unstart, // every bill, stock and ledger, and the set back in the opening phase
};
// Deletes the groups in one transaction on the client's own connection;
// refused (InUse) while other clients are connected.
DbOutcome ClearGroupsOwn(const std::vector<ClearGroup>& groups);

// Empties the transaction log: the write-ahead log on the embedded back end,
// a checkpoint on PostgreSQL.
DbOutcome TruncateOwnLog();

} // namespace sysusers
