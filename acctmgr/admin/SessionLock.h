#pragma once

#include <QString>
#include <memory>

// Who is connected to an embedded account set. Beside the file
// "<name>.db" lives the folder "<name>.db-sessions" with:
//   gate  - every client holds a shared lock on it while connected; a
//           delete or restore takes it exclusively, so no client can come in
//           while the file is replaced or removed;
//   *.session - one file per client, locked exclusively by that client for as
//           long as it is connected; the manager counts the locks it cannot
//           take and removes the files whose owner is gone.
// Locks are flock(2) locks: the kernel drops them when a process ends, so a
// crashed client never blocks anyone.
class SessionLock
{
public:
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // A client's session on the account-set file. Null (with `error`) when a
    // delete or restore holds the gate (`error` is then BusyError), or the
    // folder cannot be written.
    static std::unique_ptr<SessionLock> Take(const QString& acctFile, QString* error = nullptr);
    static constexpr const char* BusyError = "busy";
    // A session that holds nothing (PostgreSQL).
    static std::unique_ptr<SessionLock> None();

    bool holdsFile() const { return m_gateFd >= 0; }

private:
    SessionLock() = default;
    int m_gateFd = -1;
    int m_fileFd = -1;
    QString m_file;
};

namespace SessionFiles {
QString Folder(const QString& acctFile);
// Clients connected now; files of ended sessions are removed on the way.
int CountSessions(const QString& acctFile);

// Exclusive hold of an account-set file for a delete or restore.
class Exclusive
{
public:
    Exclusive() = default;
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    // False while any client is connected.
    bool Take(const QString& acctFile, QString* error = nullptr);
    void Release();
    // Removes the session folder as well (the account set is gone).
    void ReleaseAndRemove();

private:
    int m_fd = -1;
    QString m_file;
};
} // namespace SessionFiles
