#pragma once

#include <QLockFile>
#include <QString>

namespace client {

// One running copy of the client per user session: a lock file in the
// runtime folder, held for the whole run. A lock left behind by a copy that
// died is recognised by its process id and taken over.
class SingleInstance
{
public:
    explicit SingleInstance(const QString& lockPath = DefaultLockPath());
    // False when another running copy holds the lock.
    bool TryAcquire();
    void Release();
    bool IsHeld() const { return m_lock.isLocked(); }
    static QString DefaultLockPath();

private:
    QLockFile m_lock;
};

// Program start's guard: true when this is the only copy; otherwise says
// "程序已运行，禁止二次运行！" and returns false, and the program ends.
bool EnsureSingleInstance(SingleInstance& guard);

} // namespace client
