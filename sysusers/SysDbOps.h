#pragma once

// The client's backup, restore and shrink of the account set it is logged in
// to, over the administration library the manager uses. No widgets.

#include "AcctAdmin.h"

#include <QString>
#include <functional>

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
// Empties the transaction log: the write-ahead log on the embedded back end,
// a checkpoint on PostgreSQL.
DbOutcome TruncateOwnLog();

} // namespace sysusers
