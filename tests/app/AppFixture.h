#pragma once

#include "TestDb.h"

#include <QString>

// Small helpers shared by the client's widget tests.
namespace AppFixture {
// Writes the connection of the test database and the chosen account set to
// the settings file, as the setup dialog and the account-set choice would.
void WriteSettings(const TestDb& db, const QString& acctnum, const QString& dbname,
                   const QString& acctname, const QString& lastUser = {});
// Adds an operator to the account set; the password is stored as a hash
// unless `plain` asks for the old clear-text form.
void AddUser(const QSqlDatabase& db, const QString& name, const QString& password, int usermod,
             const QString& modname, bool stopped = false, bool plain = false);
// Sets one right of a user for a module key (creates the row).
void SetRight(const QSqlDatabase& db, const QString& user, const QString& modKey,
              const QString& isRun);
// Number of log rows of a kind written so far.
int LogRows(const QSqlDatabase& db, const QString& edittype);
} // namespace AppFixture
