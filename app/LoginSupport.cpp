/*
 * Numbers connection names across the whole process, so the first seldb name is app_seldb_1, and
 * closes a named connection when its ScopedConnection is destroyed.
 */
#include "LoginSupport.h"

#include "Connection.h"

#include <atomic>

namespace client {

QString UniqueConnName(const QString& stem)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("app_%1_%2").arg(stem).arg(++counter);
}

ScopedConnection::ScopedConnection(QString name) : m_name(std::move(name)) {}

ScopedConnection::~ScopedConnection()
{
    Conn::Close(m_name);
}

} // namespace client
