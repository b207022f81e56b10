/*
 * Creates, inspects and tears down account sets for the tests. The constructor connects an
 * administration object. Create, NewName and CaseName make sets or names and record each name in
 * made. The destructor deletes those names' catalog rows and, on PostgreSQL, drops their
 * databases. OpenClient records its connection names in conns so the destructor can close them
 * first. Scalar and Exec each open a uniquely named connection to one set, run one statement and
 * close it again, so no connection of theirs outlives the call. Catalog queries go through
 * admin->Catalog(), which every method may use because the constructor either connects admin or
 * ends the run.
 */
#include "AcctWorld.h"

#include "Paths.h"
#include "Watchdog.h"

#include <QFile>
#include <QSqlError>
#include <QTest>

AcctWorld::AcctWorld()
{
    admin = acctadmin::AcctAdmin::Make(db.params);
    // A failed connection ends the whole test run through qFatal, so no other method has to handle
    // an unconnected admin.
    QString err;
    if (!admin->Connect(&err))
        qFatal("connect: %s", qPrintable(err));
}

AcctWorld::~AcctWorld()
{
    const Watchdog::Pause closing; // dropping the test's sets is not a window's work
    // Client connections are closed before any database is dropped, because PostgreSQL refuses to
    // drop a database that still has open connections.
    for (const QString& c : conns)
        Conn::Close(c);
    // Each recorded name loses its catalog row on both back ends. Only PostgreSQL needs the
    // database dropped as well, because its server is shared between tests.
    for (const QString& name : made) {
        ExecSqlOn(admin->Catalog(),
                  QStringLiteral("DELETE FROM DorvaneTrqLumAcct WHERE Dbname = ?"), {name});
        if (db.backend() == Backend::PostgreSQL)
            Conn::DropDatabase(db.params, name);
    }
    // admin is released last because the loop above still uses its catalog connection.
    admin.reset();
}

QString AcctWorld::NewName()
{
    const QString name = UniqueDbName(QStringLiteral("acct"));
    // The name is recorded before anything is created, so the destructor cleans it up even when
    // the creation fails later.
    made << name;
    return name;
}

QString AcctWorld::CaseName(const QString& token)
{
    // Create makes a real set with a catalog row. Upper-casing its name gives a name that differs
    // from a catalog entry only in letter case.
    if (token == QLatin1String("=taken"))
        return Create().Dbname.toUpper();
    if (token == QLatin1String("=server")) {
        // The database exists on the server but no catalog row names it. NewName has already
        // recorded it, so it is still dropped at the end.
        const QString name = NewName();
        if (!Conn::CreateDatabase(db.params, name))
            qFatal("cannot create %s", qPrintable(name));
        return name;
    }
    if (token == QLatin1String("=new"))
        return NewName();
    // Any other token, including the empty string, is passed through as the name itself.
    return token;
}

acctadmin::AcctInfo AcctWorld::Create(acctadmin::Template kind, const QString& acctName)
{
    // Set-up: building a set's schema on a busy server is slow, not frozen.
    const Watchdog::Pause building;
    acctadmin::NewAccountSet req;
    req.Dbname = NewName();
    req.AcctName = acctName;
    req.CreateDate = QDate(2024, 3, 1);
    req.kind = kind;
    req.company = {QStringLiteral("甲公司"), QStringLiteral("010-1234"), QStringLiteral("北京")};
    int id = 0;
    // id receives the new row's Autoid. The row is read back from the catalog rather than built
    // from req, so tests see what was actually stored.
    const acctadmin::OpResult r = admin->Create(req, &id);
    if (!r.ok())
        qFatal("create: %d %s", int(r.status), qPrintable(r.detail));
    return Row(id);
}

acctadmin::AcctInfo AcctWorld::Row(int autoid) const
{
    acctadmin::AcctInfo row;
    // The result of FindRow is ignored, so an unknown autoid yields a default-constructed
    // AcctInfo.
    admin->FindRow(autoid, &row);
    return row;
}

bool AcctWorld::OpenClient(const QString& dbname, const QString& connName)
{
    QString err;
    if (!Conn::OpenAccountSet(db.params, dbname, connName, &err)) {
        qWarning() << err;
        return false;
    }
    // Only a connection that opened is recorded, so the destructor closes just the connections
    // that exist.
    conns << connName;
    return true;
}

QVariant AcctWorld::Scalar(const QString& dbname, const QString& sql, const Binds& binds)
{
    const QString name = QStringLiteral("world-read-") + UniqueDbName();
    if (!Conn::OpenAccountSet(db.params, dbname, name))
        return {};
    QVariant v;
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        q.prepare(sql);
        // Binds are positional: the value at index i fills the i-th placeholder.
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        // When there is no row and no error, v stays a null QVariant. The Sys_Table walk in the
        // rebuild test relies on this to detect the end of the list.
        if (q.exec() && q.next())
            v = q.value(0);
        else if (q.lastError().isValid())
            qWarning() << q.lastError().text();
    }
    Conn::Close(name);
    return v;
}

bool AcctWorld::Exec(const QString& dbname, const QString& sql, const Binds& binds)
{
    const QString name = QStringLiteral("world-exec-") + UniqueDbName();
    if (!Conn::OpenAccountSet(db.params, dbname, name))
        return false;
    bool ok;
    {
        QSqlQuery q(QSqlDatabase::database(name, false));
        if (binds.isEmpty()) {
            ok = q.exec(sql); // DDL cannot be prepared on every driver
        } else {
            q.prepare(sql);
            for (int i = 0; i < binds.size(); ++i)
                q.bindValue(i, binds.at(i));
            ok = q.exec();
        }
        if (!ok)
            qWarning() << q.lastError().text();
    }
    Conn::Close(name);
    return ok;
}

bool AcctWorld::BlockTemplateFolder()
{
    // A plain file at this path keeps a folder from being made there. The open fails when the data
    // folder itself is missing.
    QFile blocker(Paths::DataDir() + "/SempleDB");
    return blocker.open(QIODevice::WriteOnly);
}

int AcctWorld::RowsNamed(const QString& dbname) const
{
    QSqlQuery q(admin->Catalog());
    q.prepare(QStringLiteral("SELECT count(*) FROM DorvaneTrqLumAcct WHERE Dbname = ?"));
    q.addBindValue(dbname);
    // -1 marks a failed query, so it cannot be mistaken for a count of 0.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

QStringList AcctWorld::ClientList() const
{
    QStringList out;
    QSqlQuery q(admin->Catalog());
    // Rows with Statenum 3 are left out, which is how a stopped set disappears from this list.
    // Ordering by Autoid keeps creation order.
    q.exec(QStringLiteral("Select * from DorvaneTrqLumAcct where Statenum<>3 order by Autoid"));
    while (q.next())
        out << q.value(QStringLiteral("Dbname")).toString();
    return out;
}
