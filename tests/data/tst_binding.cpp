// Every way into the database binds a value the same way: a condition finds
// the same rows through OpenSql, ExecSql, a data set and the quiet query of
// checks, on both back ends.
#include "DataSet.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QtTest>

namespace {

// One row of the table below: a WHERE condition, the value bound to its placeholder, and how many
// of the three seeded rows it must match on each of the four paths.
struct BindCase
{
    const char* name;
    QString condition; // one '?' placeholder
    QVariant value;
    int rows;
};

// This value is stored in the first seeded row, the second row holds one second earlier, and the
// third holds none, so "=", ">=" and "<" against it each match exactly one row.
const QDateTime kTen(QDate(2024, 3, 1), QTime(10, 0, 0));

// The list is rebuilt on every call, and the data rows carry only an index into it, so its order
// must stay the same from one call to the next.
QList<BindCase> cases()
{
    // The counts follow the seeded rows. "i >= 7" matches 42 and 7 but not the NULL row (2). "t =
    // NULL" is never true (0), while COALESCE turns both sides into 'none' for the third row (1).
    // true binds as 1, which no row holds (0). 2024-02-29 is the only date before 2024-03-01 (1).
    return {
        {"text with quotes", "t = ?", QStringLiteral("O'Brien \"x\" --"), 1},
        {"empty text is not NULL", "t = ?", QString(""), 1},
        {"NULL matches nothing", "t = ?", QVariant(), 0},
        {"NULL through COALESCE", "COALESCE(t, 'none') = COALESCE(?, 'none')", QVariant(), 1},
        {"integer equal", "i = ?", 42, 1},
        {"integer range", "i >= ?", 7, 2},
        {"real equal", "r = ?", 3.25, 1},
        {"date equal", "d = ?", QDate(2024, 3, 1), 1},
        {"date before", "d < ?", QDate(2024, 3, 1), 1},
        {"null date", "d = ?", QVariant(QMetaType(QMetaType::QDate)), 0},
        {"date-time equal", "dt = ?", kTen, 1},
        {"date-time from", "dt >= ?", kTen, 1},
        {"date-time before", "dt < ?", kTen, 1},
        {"date-time as text", "dt >= ?", QStringLiteral("2024-03-01 10:00:00"), 1},
        {"flag as bool", "i = ?", true, 0},
    };
}

} // namespace

class TestBinding : public QObject
{
    Q_OBJECT
private slots:
    void sameRowsOnEveryPath_data();
    void sameRowsOnEveryPath();
};

void TestBinding::sameRowsOnEveryPath_data()
{
    QTest::addColumn<int>("index");
    const QList<BindCase> all = cases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << i;
}

void TestBinding::sameRowsOnEveryPath()
{
    QFETCH(int, index);
    const BindCase c = cases().at(index);
    TestDb t;
    ScriptedUi ui;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    using T = Schema::ColType;
    // No condition names hit, so the UPDATE path changes a column without changing which rows the
    // condition matches for the paths after it.
    const Schema::Table table{QStringLiteral("vm_bind"),
                              {{QStringLiteral("t"), T::Text},
                               {QStringLiteral("i"), T::Int},
                               {QStringLiteral("r"), T::Num, 18, 4},
                               {QStringLiteral("d"), T::Date},
                               {QStringLiteral("dt"), T::DateTime},
                               {QStringLiteral("hit"), T::Int}},
                              {}};
    // RenderTable gives the statements for the back end under test, so the same table is built on
    // both back ends.
    for (const QString& ddl : Schema::RenderTable(table, t.backend()))
        MustExec(db, ddl);
    const QString insert =
        QStringLiteral("INSERT INTO vm_bind (t, i, r, d, dt) VALUES (?,?,?,?,?)");
    MustExec(db, insert, {QStringLiteral("O'Brien \"x\" --"), 42, 3.25, QDate(2024, 3, 1), kTen});
    MustExec(db, insert, {QString(""), 7, 0.5, QDate(2024, 2, 29), kTen.addSecs(-1)});
    // The third row is NULL in every column, with typed NULLs for the date and date-time columns.
    MustExec(db, insert,
             {QVariant(), QVariant(), QVariant(), QVariant(QMetaType(QMetaType::QDate)),
              QVariant(QMetaType(QMetaType::QDateTime))});

    const QString select = QStringLiteral("SELECT COUNT(*) FROM vm_bind WHERE ") + c.condition;

    // Path one: OpenSql, whose COUNT(*) must equal the case's row count.
    QSqlQuery q = OpenSql(select, {c.value});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), c.rows);

    int affected = -1;
    // Path two: ExecSql reports how many rows the UPDATE touched. affected starts at -1 so that a
    // count left unset cannot pass as zero.
    QVERIFY(ExecSql(QStringLiteral("UPDATE vm_bind SET hit = 1 WHERE ") + c.condition, {c.value},
                    &affected));
    QCOMPARE(affected, c.rows);

    DataSet ds;
    // Path three: a data set opened on the same condition must hold the same number of records.
    ds.Open(QStringLiteral("SELECT * FROM vm_bind WHERE ") + c.condition, {c.value});
    QCOMPARE(ds.RecordCount(), c.rows);

    // The query of a check whose failure is an answer (the administration
    // library's way in).
    QSqlError error;
    // Path four: TryQuery reports a failure through an empty result and the error, not through a
    // dialog. ui.calls is empty only if no path raised one.
    std::optional<QSqlQuery> quiet = TryQuery(db, select, {c.value}, &error);
    QVERIFY2(quiet, qPrintable(error.text()));
    QVERIFY(quiet->next());
    QCOMPARE(quiet->value(0).toInt(), c.rows);
    QVERIFY(ui.calls.isEmpty());
}

QTEST_MAIN(TestBinding)
#include "tst_binding.moc"
