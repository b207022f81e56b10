#pragma once

#include "ServerSetup.h"

#include <QString>

namespace client {

// A connection name no other open connection uses (each dialog and each
// login attempt keeps its own connections).
QString UniqueConnName(const QString& stem);

// Closes a named connection when the scope ends.
class ScopedConnection
{
public:
    explicit ScopedConnection(QString name);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

} // namespace client
