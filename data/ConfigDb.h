#pragma once

#include <QSqlDatabase>
#include <QString>

// The PC's configuration database (Configs.qdb): seeded from the factory
// copy, checked and brought up to date when it is opened.
namespace ConfigDb {

// Whether an open configuration database holds the tables the program reads.
bool HasTables(const QSqlDatabase& db);

// Makes the file at `path` a usable configuration database before it is
// opened: a missing file is seeded from `factory`; a file that is not a
// database or lacks the tables (a zero-byte file, say) is moved aside to
// "<path>.damaged-<time>" and seeded anew. False (and `error`) when no
// usable file could be made.
bool Prepare(const QString& path, const QString& factory, QString* error = nullptr);

// Brings an open configuration database up to date: a layout column stored
// twice (two clients loading a layout at once) keeps its lowest Autoid, and
// the unique index that stops it happening again is created. Runs in one
// transaction; false (and `error`) when it failed.
bool Upgrade(const QSqlDatabase& db, QString* error = nullptr);

// Name of the unique index on (Modtype, Billtype, Tabtype, Colkey).
inline constexpr const char* LayoutColumnIndex = "UX_Sys_DevpTabCol_Col";

} // namespace ConfigDb
