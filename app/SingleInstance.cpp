#include "SingleInstance.h"

#include "Dialogs.h"
#include "Paths.h"

#include <QFileInfo>

namespace client {

SingleInstance::SingleInstance(const QString& lockPath) : m_lock(lockPath)
{
    // The lock is held for the whole run: its age never makes it stale, only
    // a holder that is no longer running does.
    m_lock.setStaleLockTime(0);
}

bool SingleInstance::TryAcquire()
{
    Paths::EnsureDir(QFileInfo(m_lock.fileName()).absolutePath());
    return m_lock.tryLock(0);
}

void SingleInstance::Release()
{
    m_lock.unlock();
}

QString SingleInstance::DefaultLockPath()
{
    return Paths::RuntimeDir() + QStringLiteral("/DorvaneTrqLum.lock");
}

bool EnsureSingleInstance(SingleInstance& guard)
{
    if (guard.TryAcquire())
        return true;
    ShowInfo(QStringLiteral("程序已运行，禁止二次运行！"));
    return false;
}

} // namespace client
