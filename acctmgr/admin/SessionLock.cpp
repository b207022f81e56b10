/*
 * Tracks which clients have an embedded account-set file open, using flock locks on files in a
 * folder beside it. A client takes a shared lock on the gate file, then an exclusive lock on a
 * session file of its own. It creates that file under a temporary name and renames it only once
 * locked. The manager counts sessions by trying each session file's lock and deletes the ones it
 * can lock. For a delete or restore it takes the gate exclusively, which fails while any client
 * holds it and keeps new clients out. Every lock attempt is non-blocking, so a conflict is
 * reported at once rather than waited on.
 */
#include "SessionLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char* const GateName = "gate";
const char* const SessionSuffix = ".session";

// Opens or creates the file with owner-only permissions. O_CLOEXEC keeps the descriptor, and with
// it the lock, from living on in a program started through exec.
int openLockFile(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    return ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Retries only when a signal interrupts the call. Any other failure returns false with errno still
// set, including a conflicting lock (EWOULDBLOCK).
bool tryLock(int fd, int how)
{
    while (::flock(fd, how | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Resetting to -1 makes a second call, or a later destructor, do nothing.
void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

namespace SessionFiles {

// For example "/data/a.db/" becomes "/data/a.db-sessions", because cleanPath drops the trailing
// slash and redundant separators.
QString Folder(const QString& acctFile)
{
    return QDir::cleanPath(acctFile) + "-sessions";
}

// Only "*.session" names are tried, so a client's ".tmp" file that is still being set up is never
// counted or removed. Files that cannot be opened are skipped, not counted.
int CountSessions(const QString& acctFile)
{
    const QDir dir(Folder(acctFile));
    if (!dir.exists())
        return 0;
    int held = 0;
    const QStringList names =
        dir.entryList({QStringLiteral("*") + SessionSuffix}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        const QByteArray p = QFile::encodeName(path);
        int fd = ::open(p.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The exclusive lock succeeds only if no process holds any lock on the file, meaning no
        // live client owns it.
        if (tryLock(fd, LOCK_EX)) {
            // Its client is gone: remove the file while we hold its lock.
            ::unlink(p.constData());
        } else {
            ++held;
        }
        closeFd(fd);
    }
    return held;
}

Exclusive::~Exclusive()
{
    Release();
}

// Dropping any earlier hold first lets the same object be reused. m_file is set only on success,
// and ReleaseAndRemove relies on it.
bool Exclusive::Take(const QString& acctFile, QString* error)
{
    Release();
    const QString folder = Folder(acctFile);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    m_fd = openLockFile(folder + "/" + GateName);
    if (m_fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Fails while any client holds its shared lock or another manager holds the gate exclusively.
    if (!tryLock(m_fd, LOCK_EX)) {
        closeFd(m_fd);
        if (error)
            *error = QStringLiteral("in use");
        return false;
    }
    m_file = acctFile;
    return true;
}

void Exclusive::Release()
{
    closeFd(m_fd);
    m_file.clear();
}

void Exclusive::ReleaseAndRemove()
{
    // A copy is taken because Release clears m_file.
    const QString file = m_file;
    if (m_fd >= 0 && !file.isEmpty()) {
        // Still holding the gate: nobody can come in while the folder goes.
        QDir(Folder(file)).removeRecursively();
    }
    Release();
}

} // namespace SessionFiles

// A session made by None() has both descriptors at -1, so nothing happens. Otherwise the session
// file is unlinked while still locked, and closing both descriptors then drops the locks.
SessionLock::~SessionLock()
{
    if (m_fileFd >= 0) {
        ::unlink(QFile::encodeName(m_file).constData());
        closeFd(m_fileFd);
    }
    closeFd(m_gateFd);
}

std::unique_ptr<SessionLock> SessionLock::None()
{
    return std::unique_ptr<SessionLock>(new SessionLock());
}

std::unique_ptr<SessionLock> SessionLock::Take(const QString& acctFile, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::unique_ptr<SessionLock>();
    };
    const QString folder = SessionFiles::Folder(acctFile);
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create %1").arg(folder));

    // From here on every early return destroys s, and its destructor closes whatever descriptors
    // were already opened.
    std::unique_ptr<SessionLock> s(new SessionLock());
    s->m_gateFd = openLockFile(folder + "/" + GateName);
    if (s->m_gateFd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // A shared lock admits any number of clients together but fails at once while an Exclusive
    // holds the gate.
    if (!tryLock(s->m_gateFd, LOCK_SH))
        return fail(QLatin1String(BusyError));

    // The session file is locked under a temporary name and only then given
    // the name the manager counts, so a count never finds it unlocked.
    const QString id =
        QString::number(::getpid()) + "-" + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // The name is the process id, a dash and the first 12 characters of a fresh UUID, for example
    // "4242-" followed by 12 hex digits. The ".tmp" suffix keeps CountSessions from matching it.
    const QString tmp = folder + "/" + id + ".tmp";
    const QString fin = folder + "/" + id + SessionSuffix;
    s->m_fileFd = openLockFile(tmp);
    if (s->m_fileFd < 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // The rename happens only after the lock is held, so the file first appears under its counted
    // name already locked.
    if (!tryLock(s->m_fileFd, LOCK_EX) ||
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(fin).constData()) != 0) {
        ::unlink(QFile::encodeName(tmp).constData());
        return fail(QString::fromLocal8Bit(strerror(errno)));
    }
    s->m_file = fin;
    return s;
}
