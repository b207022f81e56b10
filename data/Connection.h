#pragma once

#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;

// Where the account sets live and how to log in there.
//   DLtype "f": embedded; Server is the data folder holding master.db and
//               one <Dbname>.db per account set.
//   DLtype "s": PostgreSQL with User and Password; Server is "host[:port]".
//   DLtype "w": PostgreSQL as the operating-system user over the local
//               socket; Server is empty, a socket folder, or either with
//               ":port". User and Password are ignored.
struct ConnParams
{
    QString DLtype;
    QString Server;
    QString User;
    QString Password;

    Backend backend() const { return DLtype == "f" ? Backend::SQLite : Backend::PostgreSQL; }
    QString host() const;
    int port() const; // 0 = default
    // The connection details of the current session in PubState.
    static ConnParams FromPubState();
};

namespace Conn {
// Name of the catalog database (PostgreSQL) or file (embedded).
inline constexpr const char* CatalogName = "master";
// File of an embedded account set; `folder` empty means the data folder.
QString AccountSetFile(const ConnParams& p, const QString& dbname, const QString& folder = {});

// Open a named connection. On failure the connection is removed again and
// `error` says why. `timeoutSec` 0 uses the driver's default.
bool OpenAccountSet(const ConnParams& p, const QString& dbname, const QString& connName,
                    QString* error = nullptr, int timeoutSec = 0, const QString& folder = {});
bool OpenCatalog(const ConnParams& p, const QString& connName, QString* error = nullptr,
                 int timeoutSec = 0);
bool OpenSqliteFile(const QString& path, const QString& connName, QString* error = nullptr,
                    bool create = false);
// A five-second test of the server details against one database.
bool TestConnection(const ConnParams& p, const QString& dbname, QString* error = nullptr);
// What a test of the server details found.
enum class ServerTest {
    Ok,        // the server answers and holds the catalog
    NoCatalog, // the server answers, but no account set was made there yet
    Failed,    // the details do not reach the server
};
// Tests the server details themselves (on PostgreSQL through the server's
// maintenance database, so a server that the manager has not set up yet
// still answers), then whether the catalog `catalog` is there. An embedded
// data folder is tested as TestConnection does.
ServerTest TestServer(const ConnParams& p, const QString& catalog, QString* error = nullptr);
void Close(const QString& connName);

// Creates or drops a whole account-set database (PostgreSQL) or file
// (embedded). The name must already have been checked (letters and digits).
bool CreateDatabase(const ConnParams& p, const QString& dbname, QString* error = nullptr,
                    const QString& folder = {});
bool DropDatabase(const ConnParams& p, const QString& dbname, QString* error = nullptr,
                  const QString& folder = {});
bool DatabaseExists(const ConnParams& p, const QString& dbname, const QString& folder = {});
// A database name is letters and digits and does not start with a digit.
bool IsValidDbName(const QString& dbname);

// Runs for every connection this layer opens (client and manager, both back
// ends), right after it is configured: higher libraries register their SQL
// functions here. SQLite gets them on its handle; PostgreSQL account sets
// carry them as PL/pgSQL in the schema, so a hook usually skips that side.
void AddConnectionHook(std::function<void(const QSqlDatabase&)> hook);
// The same, only for SQLite handles.
void AddSqliteHook(std::function<void(sqlite3*)> hook);
sqlite3* SqliteHandle(const QSqlDatabase& db);
} // namespace Conn
