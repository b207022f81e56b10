#pragma once

#include "Engine.h"

#include <QDebug>

// A bill of `code` dated 2024-01-05, saved and approved through the engine
// as Admin: the source a payment or receipt window then settles. Its
// number, or an empty text (with the engine's reason on the log) when it
// was refused.
inline QString PostApprovedBill(const QSqlDatabase& db, const QString& code,
                                const QVariantMap& header, const std::vector<QVariantMap>& lines)
{
    Engine::Bill b{code, {}, header, lines};
    b.header.insert(QStringLiteral("Billdate"), QStringLiteral("2024-01-05"));
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    Engine::Outcome o = Engine::SaveBill(db, b, who);
    if (o.ok)
        o = Engine::ApproveBill(db, code, o.billnum, who);
    if (!o.ok)
        qWarning() << o.message;
    return o.ok ? o.billnum : QString();
}
