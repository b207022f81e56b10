#pragma once

#include "Connection.h"
#include "Dm.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A throwaway world for one test: temporary config, data, share and runtime
// folders (set in the environment), a catalog, and one registered account
// set built from the schema, opened as DmFrm with PubState filled in.
// Back end: embedded by default; PostgreSQL when VELMORA_TEST_PG is set to
// "host:port[:user[:password]]" (scripts/test does so for the pg run).
class TestDb
{
public:
    // `open` false builds the folders and catalog only.
    explicit TestDb(bool open = true);
    ~TestDb();

    static bool UsingPg();
    // Label to skip tests that only make sense on one back end.
    Backend backend() const { return params.backend(); }

    // Creates, builds and registers another account set; returns its Autoid.
    int AddAccountSet(const QString& dbname, const QString& acctName, int statenum = 1);
    // A second, independent connection to the test account set (another
    // operator at the same moment).
    QSqlDatabase SecondConnection(const QString& connName);

    ConnParams params;
    QString dbname;
    QString acctName;
    int acctnum = 0;
    QSqlDatabase catalog;
    std::unique_ptr<TDmFrm> dm;
    QString root; // the temporary folder

private:
    QTemporaryDir m_dir;
    QStringList m_created;
    QStringList m_conns;
};

// Logs in a new operator "czy1" (role 1) whose rights row of `modKey` has
// every right but adding.
void LoginOperatorWithoutAdd(const QString& modKey);

// Unique name for a throwaway database.
QString UniqueDbName(const QString& stem = QStringLiteral("t"));
