// velmora_fixture: runs a fixture file (README.md beside this file)
// against an account set and prints what each action did as JSON lines.
#include "Connection.h"
#include "Dm.h"
#include "Engine.h"
#include "Fixture.h"
#include "Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

namespace {

// Writes each result as one compact JSON line and flushes at once, so every action's line is out
// before the next action runs, even when stdout is a pipe.
void print(const QJsonObject& o)
{
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Prints the text to stderr with the tool's prefix and returns exit code 1, so each check can end
// `main` with `return fail(...)`.
int fail(const QString& text)
{
    std::fprintf(stderr, "velmora_fixture: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Runs a fixture file against an account set."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the fixture file (JSON)"));
    p.addOption({QStringLiteral("sqlite"), QStringLiteral("folder of the embedded account set"),
                 QStringLiteral("folder")});
    p.addOption({QStringLiteral("pg"),
                 QStringLiteral("PostgreSQL server host:port[:user]; the password, if any, "
                                "comes from PGPASSWORD"),
                 QStringLiteral("server")});
    p.addOption({QStringLiteral("db"), QStringLiteral("account-set database name"),
                 QStringLiteral("name")});
    p.addOption(
        {QStringLiteral("new"), QStringLiteral("create the account set from the schema first")});
    p.process(app);
    // Exactly one fixture file is accepted; none or several stop the tool before any database
    // work.
    if (p.positionalArguments().size() != 1)
        return fail(QStringLiteral("give one fixture file"));
    // Equal answers mean both or neither were given, so this one test demands exactly one of the
    // two back ends.
    if (p.isSet(QStringLiteral("sqlite")) == p.isSet(QStringLiteral("pg")))
        return fail(QStringLiteral("give either --sqlite FOLDER or --pg HOST:PORT[:USER]"));
    const QString dbname = p.value(QStringLiteral("db"));
    // The name is checked before it reaches any call that creates or opens a database.
    if (!Conn::IsValidDbName(dbname))
        return fail(QStringLiteral("--db needs a name of letters and digits"));

    ConnParams cp;
    if (p.isSet(QStringLiteral("sqlite"))) {
        // The embedded back end takes its folder in the Server field.
        cp.DLtype = QStringLiteral("f");
        cp.Server = p.value(QStringLiteral("sqlite"));
    } else {
        // Splits host:port:user, e.g. "localhost:5432:acct" gives Server "localhost:5432" and User
        // "acct", while "localhost" alone gives Server "localhost" and User "postgres".
        const QStringList parts = p.value(QStringLiteral("pg")).split(QLatin1Char(':'));
        cp.DLtype = QStringLiteral("s");
        cp.Server = parts.value(0) + (parts.size() > 1 ? QLatin1Char(':') + parts[1] : QString());
        cp.User = parts.value(2, QStringLiteral("postgres"));
        cp.Password = qEnvironmentVariable("PGPASSWORD");
    }

    try {
        // The file is read and checked before anything touches the database, so a malformed file
        // fails without creating an account set.
        const QJsonObject doc = Fixture::ReadFile(p.positionalArguments().constFirst());
        Engine::InstallSqlFunctions();
        QString error;
        const QString conn = QStringLiteral("fixture");
        // With --new the account set must not exist yet; it is created, opened once to build the
        // schema, closed, then opened again below like any existing set.
        if (p.isSet(QStringLiteral("new"))) {
            if (Conn::DatabaseExists(cp, dbname))
                return fail(QStringLiteral("account set %1 exists already").arg(dbname));
            if (!Conn::CreateDatabase(cp, dbname, &error))
                return fail(error);
            if (!Conn::OpenAccountSet(cp, dbname, conn, &error))
                return fail(error);
            bool built;
            {
                QSqlDatabase db = QSqlDatabase::database(conn, false);
                built = Schema::CreateAccountSet(db, &error);
            }
            Conn::Close(conn);
            if (!built)
                return fail(error);
        }
        if (!Conn::OpenAccountSet(cp, dbname, conn, &error))
            return fail(error);
        int rc = 0;
        {
            const QSqlDatabase db = QSqlDatabase::database(conn, false);
            // A database error still lets the connection be closed below; the exit code reports
            // the failing SQL and its message.
            try {
                Fixture::LoadWorld(db, doc);
                Fixture::Context ctx;
                ctx.db = db;
                // A document without "actions" gives an empty array, so only the world is loaded.
                Fixture::RunActions(ctx, doc.value(QStringLiteral("actions")).toArray(), print);
            } catch (const DbError& e) {
                rc = fail(e.sql + QStringLiteral(": ") + QString::fromStdString(e.what()));
            }
        }
        Conn::Close(conn);
        return rc;
    } catch (const Fixture::Error& e) {
        return fail(e.text);
    }
}
