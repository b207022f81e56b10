#pragma once

// A throwaway world for the account-set manager's tests: folders and catalog
// of TestDb, a connected administration object, and clean-up of every
// account set a test made (PostgreSQL servers are shared between tests).

#include "AcctAdmin.h"
#include "ScriptedUi.h"
#include "SessionLock.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QStringList>
#include <memory>

class AcctWorld
{
public:
    AcctWorld();
    ~AcctWorld();

    // A new account set from a template; fails the test when it cannot be made.
    acctadmin::AcctInfo Create(acctadmin::Template kind = acctadmin::Template::Empty,
                               const QString& acctName = QStringLiteral("测试公司"));
    acctadmin::AcctInfo Row(int autoid) const;
    // A name for a database the test will make; dropped at the end.
    QString NewName();
    // A database name for a table of cases: "=taken" one in the catalog
    // (in other letter case), "=server" one that exists but is not in the
    // catalog, "=new" a fresh one; anything else as it stands.
    QString CaseName(const QString& token);
    // Opens an account set as a client would; closed with CloseClient.
    bool OpenClient(const QString& dbname, const QString& connName);
    // A value read from an account set (first column of the first row).
    QVariant Scalar(const QString& dbname, const QString& sql, const Binds& binds = {});
    bool Exec(const QString& dbname, const QString& sql, const Binds& binds = {});
    // Embedded: a plain file where the template folder belongs, so that no
    // template can be built.
    bool BlockTemplateFolder();
    // Catalog rows of one database name (the catalog of a PostgreSQL server
    // is shared by tests running at the same time).
    int RowsNamed(const QString& dbname) const;
    // Rows of the list the client offers at login.
    QStringList ClientList() const;

    TestDb db{false};
    std::unique_ptr<acctadmin::AcctAdmin> admin;
    QStringList made;
    QStringList conns;
};
