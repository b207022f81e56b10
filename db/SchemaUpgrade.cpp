// Bringing a database made by an earlier build to the declared schema.
// Everything is additive: what is declared and missing is made, views and
// functions are made again from their declaration, missing factory rows are
// inserted. Nothing of the operator's is dropped or rewritten; what would
// need that is a numbered step (UpgradeSteps.cpp).
#include "SchemaParts.h"

#include "Dm.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace Schema {

namespace {

bool isPg(const QSqlDatabase& db)
{
    return Dialect::Of(db) == Backend::PostgreSQL;
}

// Looks the index up by name without regard to case, in the current schema's catalogue on
// PostgreSQL and in sqlite_master otherwise; a name found on any table counts as present.
bool indexExists(const QSqlDatabase& db, const QString& name)
{
    return HasRow(db,
                  // The server keeps the first 63 characters of a name.
                  isPg(db) ? QStringLiteral("SELECT 1 FROM pg_indexes WHERE schemaname = "
                                            "current_schema() AND lower(indexname) = "
                                            "lower(left(?, 63))")
                           : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' "
                                            "AND name = ? COLLATE NOCASE"),
                  {name});
}

// The first key that rows of `t` hold more than once under unique index
// `i`, as "column=“value”, …"; empty when there is none.
QString duplicateKey(const QSqlDatabase& db, const Table& t, const Index& i)
{
    // Rows are filtered as the index would admit them: unless nullsEqual, rows with a NULL in any
    // key column are left out, since those never collide, and a partial index's condition is
    // parenthesised so its ORs cannot bind with the rest. Example: columns {A, B} with condition
    // "Flag=1" give "WHERE A IS NOT NULL AND B IS NOT NULL AND (Flag=1)".
    QStringList where;
    if (!i.nullsEqual)
        for (const QString& c : i.columns)
            where << c + QStringLiteral(" IS NOT NULL");
    if (!i.where.isEmpty())
        where << QLatin1Char('(') + i.where + QLatin1Char(')');
    const QString cols = i.columns.join(QStringLiteral(", "));
    // %1 is used twice, so the key columns are both selected and grouped on, and the first group
    // with more than one row is the reported key.
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 GROUP BY %1 HAVING COUNT(*) > 1 LIMIT 1")
            .arg(cols, t.name,
                 where.isEmpty() ? QString()
                                 : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    QSqlQuery q = RunQuery(db, sql);
    if (!q.next())
        return {};
    QStringList parts;
    // Values follow the index's column order, e.g. columns {Code, Name} give "Code=“x1”，Name=“y”".
    for (int k = 0; k < i.columns.size(); ++k)
        parts << QStringLiteral("%1=“%2”").arg(i.columns[k], q.value(k).toString());
    return parts.join(QStringLiteral("，"));
}

// Every view of the database: they are all ours, and all are made again.
void dropViews(const QSqlDatabase& db)
{
    // Names are gathered in an inner scope, so the reading query has ended before the first drop
    // runs.
    QStringList views;
    {
        QSqlQuery q = RunQuery(db, isPg(db) ? QStringLiteral("SELECT table_name FROM "
                                                             "information_schema.views WHERE "
                                                             "table_schema = current_schema()")
                                            : QStringLiteral("SELECT name FROM sqlite_master "
                                                             "WHERE type = 'view'"));
        while (q.next())
            views << q.value(0).toString();
    }
    // CASCADE takes along views built on this one; IF EXISTS then lets a later name in the list
    // that a cascade already removed pass without error.
    for (const QString& v : views)
        MustExec(db, QStringLiteral("DROP VIEW IF EXISTS %1%2")
                         .arg(Dialect::QuoteIdent(v),
                              isPg(db) ? QStringLiteral(" CASCADE") : QString()));
}

// Picks the steps above `from` and up to SchemaRevision that belong to this phase; with from 3 and
// SchemaRevision 5, steps 4 and 5 run, 3 and 6 do not. The stable sort keeps declaration order
// among steps of equal revision.
void runSteps(const QSqlDatabase& db, int from, bool before)
{
    std::vector<const UpgradeStep*> steps;
    for (const UpgradeStep& s : UpgradeSteps())
        if (s.revision > from && s.revision <= SchemaRevision && s.beforeDeclarations == before)
            steps.push_back(&s);
    std::stable_sort(steps.begin(), steps.end(), [](const UpgradeStep* a, const UpgradeStep* b) {
        return a->revision < b->revision;
    });
    for (const UpgradeStep* s : steps)
        s->run(db);
}

} // namespace

// Names come back lower-cased so callers compare without regard to case; a table that does not
// exist gives an empty set.
QSet<QString> ColumnsOf(const QSqlDatabase& db, const QString& table)
{
    const QString sql = isPg(db)
                            ? QStringLiteral("SELECT column_name FROM information_schema.columns "
                                             "WHERE table_schema = current_schema() "
                                             "AND lower(table_name) = lower(?)")
                            : QStringLiteral("SELECT name FROM pragma_table_info(?)");
    QSet<QString> out;
    QSqlQuery q = RunQuery(db, sql, {table});
    while (q.next())
        out.insert(q.value(0).toString().toLower());
    return out;
}

// Tables that are missing are made whole; existing ones gain missing columns, then missing
// indexes. `refused` is written on every path and must not be null; `error` may be. `refused`
// turns true only when duplicate data blocks a unique index, so callers can tell the operator's
// data from a failed statement.
bool AddMissingObjects(const QSqlDatabase& db, Db which, bool* refused, QString* error)
{
    const Backend b = Dialect::Of(db);
    *refused = false;
    for (const Table& t : Tables(which)) {
        const QStringList rendered = RenderTable(t, b);
        if (!Dialect::TableExists(db, t.name)) {
            if (!RunStatements(db, rendered, error))
                return false;
            continue;
        }
        const QSet<QString> have = ColumnsOf(db, t.name);
        for (const Column& c : t.columns) {
            if (have.contains(c.name.toLower()))
                continue;
            if (c.type == ColType::Identity) {
                // A key column cannot be added to rows that exist: that
                // takes a numbered step that rebuilds the table.
                if (error)
                    *error = QStringLiteral("%1.%2").arg(t.name, c.name);
                return false;
            }
            // The default fills the rows that exist (and a NOT NULL column
            // always has one).
            if (!RunStatements(db,
                               {QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                                    .arg(t.name, RenderColumn(c, b))},
                               error))
                return false;
        }
        for (const Index& i : t.indexes) {
            const QString sql = RenderIndex(t, i, b);
            // An index that renders to nothing for this backend is passed over, as is one whose
            // name already exists, whatever columns it covers.
            if (sql.isEmpty() || indexExists(db, i.name))
                continue;
            // Duplicates are looked for before the index is made, so the message names the table,
            // the key and the index instead of passing on the server's error.
            if (i.unique) {
                const QString dup = duplicateKey(db, t, i);
                if (!dup.isEmpty()) {
                    *refused = true;
                    if (error)
                        *error = QStringLiteral("表 %1 中有重复的数据（%2），无法建立唯一索引 %3。"
                                                "请先修改重复的数据，再升级帐套。")
                                     .arg(t.name, dup, i.name);
                    return false;
                }
            }
            if (!RunStatements(db, {sql}, error))
                return false;
        }
    }
    return true;
}

// Gives -1 when the database is closed, has no Sys_Version or cannot be read, and 0 when
// Sys_SchemaRev is missing. An empty Sys_SchemaRev also gives 0, as MAX yields NULL and toInt
// turns that into 0.
int StoredRevision(const QSqlDatabase& db)
{
    if (!db.isOpen() || !Dialect::TableExists(db, QStringLiteral("Sys_Version")))
        return -1;
    if (!Dialect::TableExists(db, QStringLiteral("Sys_SchemaRev")))
        return 0;
    std::optional<QSqlQuery> q =
        TryQuery(db, QStringLiteral("SELECT MAX(Revision) FROM Sys_SchemaRev"));
    if (!q || !q->next())
        return -1;
    return q->value(0).toInt();
}

// A first read outside the transaction returns at once for a current or newer set. Otherwise, in
// one transaction: prelude, views dropped, early steps, missing objects added, later steps,
// epilogue, factory rows, then the new revision recorded.
UpgradeOutcome UpgradeAccountSet(const QSqlDatabase& db)
{
    UpgradeOutcome out;
    out.from = StoredRevision(db);
    if (out.from < 0)
        return {UpgradeOutcome::Failed, out.from, QStringLiteral("Sys_Version")};
    if (out.from > SchemaRevision)
        return {UpgradeOutcome::Newer, out.from, {}};
    if (out.from == SchemaRevision)
        return out;
    try {
        TxGuard tx(db);
        if (isPg(db)) {
            // Two programs opening the same old set at once: the second
            // waits here and then finds it done.
            MustExec(db, QStringLiteral("LOCK TABLE Sys_Version IN ACCESS EXCLUSIVE MODE"));
        }
        // Read again under the lock, since another program may have upgraded the set between the
        // first read and here.
        out.from = StoredRevision(db);
        if (out.from >= SchemaRevision) {
            tx.Commit();
            out.kind = out.from > SchemaRevision ? UpgradeOutcome::Newer : UpgradeOutcome::Current;
            return out;
        }
        QString error;
        if (!RunStatements(db, Prelude(Db::AccountSet, Dialect::Of(db)), &error))
            return {UpgradeOutcome::Failed, out.from, error};
        // Views go before any step touches the tables and come back only in Epilogue, after every
        // table and column exists, so each view is made against the final tables.
        dropViews(db);
        runSteps(db, out.from, true);
        bool refused = false;
        if (!AddMissingObjects(db, Db::AccountSet, &refused, &error))
            return {refused ? UpgradeOutcome::Refused : UpgradeOutcome::Failed, out.from, error};
        runSteps(db, out.from, false);
        if (!RunStatements(db, Epilogue(Db::AccountSet, Dialect::Of(db)), &error))
            return {UpgradeOutcome::Failed, out.from, error};
        InsertFactoryRows(db, false);
        // Sys_SchemaRev is kept to a single row: the old revision goes and SchemaRevision takes
        // its place.
        MustExec(db, QStringLiteral("DELETE FROM Sys_SchemaRev"));
        MustExec(db, QStringLiteral("INSERT INTO Sys_SchemaRev (Revision) VALUES (?)"),
                 {SchemaRevision});
        tx.Commit();
    } catch (const DbError& e) {
        return {UpgradeOutcome::Failed, out.from, QString::fromStdString(e.what())};
    }
    out.kind = UpgradeOutcome::Upgraded;
    return out;
}

// Runs only the additive pass, in a transaction of its own and for either database, with no
// numbered steps, views or revision row. A refusal over duplicate data is reported as a plain
// failure, with the message left in `error`.
bool ReconcileTables(const QSqlDatabase& db, Db which, QString* error)
{
    return TryTransaction(
        db,
        [&] {
            bool refused = false;
            return AddMissingObjects(db, which, &refused, error);
        },
        error);
}

} // namespace Schema
