/*
 * Test helpers that seed the client's settings file and an account set's user tables, and count
 * log rows, so widget tests start from a known state. Each QVERIFY failure returns only from the
 * helper, so callers must check QTest::currentTestFailed afterwards.
 */
#include "AppFixture.h"

#include "Watchdog.h"

#include "Dm.h"
#include "IniFile.h"
#include "Password.h"
#include "SysPub.h"

#include <QSqlQuery>
#include <QTest>

namespace AppFixture {

void WriteSettings(const TestDb& db, const QString& acctnum, const QString& dbname,
                   const QString& acctname, const QString& lastUser)
{
    IniFile ini = LogStp();
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"), db.params.DLtype);
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("IP"), db.params.Server);
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("User"), db.params.User);
    // The password goes in through ScrambleText rather than as given.
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Pass"),
                    ScrambleText(db.params.Password));
    ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum"), acctnum);
    ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"), dbname);
    ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctname"), acctname);
    ini.WriteString(QStringLiteral("Users"), QStringLiteral("Username"), lastUser);
}

void AddUser(const QSqlDatabase& db, const QString& name, const QString& password, int usermod,
             const QString& modname, bool stopped, bool plain)
{
    const Watchdog::Pause hashing; // set-up: the password hash is slow on purpose
    // Stopped users are stored as Isstop 1, others as 0; with plain set, UserPsd holds the
    // password exactly as passed.
    QVERIFY(ExecSqlOn(
        db,
        QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, "
                       "Usermod, Isstop) VALUES (?, ?, ?, ?, ?)"),
        {name, plain ? password : HashPassword(password), modname, usermod, stopped ? 1 : 0}));
}

void SetRight(const QSqlDatabase& db, const QString& user, const QString& modKey,
              const QString& isRun)
{
    // The delete is left unchecked because having no earlier row is normal; it keeps one row per
    // user and module key, so a repeated call replaces the right instead of adding a duplicate.
    ExecSqlOn(db, QStringLiteral("DELETE FROM Sys_UserMod WHERE Username=? AND Modtype=?"),
              {user, modKey});
    QVERIFY(ExecSqlOn(db,
                      QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun) "
                                     "VALUES (?, ?, ?)"),
                      {user, modKey, isRun}));
}

int LogRows(const QSqlDatabase& db, const QString& edittype)
{
    // COUNT(*) gives 0 when no row of that kind exists.
    return ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype=?"),
                    {edittype})
        .toInt();
}

} // namespace AppFixture
