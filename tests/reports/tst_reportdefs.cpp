#include "DataSet.h"
#include "Engine.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "TestDb.h"

#include <QFile>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

// Every registered definition runs with each of its groupings and list
// items, over an empty account set and over a seeded one, and its factory
// layouts name only fields of its rows. A list whose page is cut before
// its names are joined gives the page the whole query gives, value for
// value.
namespace {

// The rows of a statement, each value with its column's name.
QList<QVariantList> rowsOf(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QList<QVariantList> out;
    QSqlQuery q = RunQuery(db, sql, binds);
    const QSqlRecord r = q.record();
    QVariantList names;
    for (int i = 0; i < r.count(); ++i)
        names << r.fieldName(i).toLower();
    out << names;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < r.count(); ++i)
            row << (q.isNull(i) ? QVariant() : q.value(i)); // NULL is not ''

        out << row;
    }
    return out;
}

void samePage(const QSqlDatabase& db, const Reports::ReportQuery& q, const QString& key)
{
    if (q.pageSql.isEmpty())
        return;
    const Binds page = Binds(q.binds) << 1000 << 0;
    const QList<QVariantList> cut = rowsOf(db, q.pageSql, page);
    const QList<QVariantList> whole = rowsOf(db, q.sql + QStringLiteral(" LIMIT ? OFFSET ?"), page);
    QCOMPARE(cut.size(), whole.size());
    QVERIFY2(cut == whole, qPrintable(key));
}

} // namespace

class TestReportDefs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyDefinitionRuns_data();
    void everyDefinitionRuns();
    void pageNamesMastersGone();
    void serverSettingsLastOnlyTheRead();
};

void TestReportDefs::initTestCase()
{
    RegisterAllReports();
    Engine::InstallSqlFunctions();
    QVERIFY(!Reports::RegisteredReports().empty());
}

void TestReportDefs::everyDefinitionRuns_data()
{
    QTest::addColumn<bool>("seeded");
    QTest::newRow("empty set") << false;
    QTest::newRow("seeded set") << true;
}

void TestReportDefs::everyDefinitionRuns()
{
    QFETCH(bool, seeded);
    TestDb t;
    const QSqlDatabase db = t.dm->ADOConnMain;
    if (seeded) {
        LoadReportSeed(db, "shop");
        if (QTest::currentTestFailed())
            return;
    }
    for (const Reports::ReportDef* def : Reports::RegisteredReports()) {
        // Each list's items, the others at their defaults; each grouping.
        std::vector<Reports::ConditionSet> variants;
        Reports::ConditionSet base;
        base.sdate = QDate(2024, 1, 1);
        base.edate = QDate(2024, 12, 31);
        base.goods.code = QStringLiteral("GS00001"); // the goods ledger needs one
        // The partner and account ledgers and statements need theirs.
        base.kh.code = QStringLiteral("KH00001");
        base.gys.code = QStringLiteral("SP00001");
        base.bank.code = QStringLiteral("BK00001");
        base.hy.text = QStringLiteral("HY00001"); // and the card ledger a card
        for (size_t l = 0; l < def->lists.size(); ++l)
            base.SetList(l, def->lists[l].defaultIndex);
        variants.push_back(base);
        for (size_t l = 0; l < def->lists.size(); ++l)
            for (size_t i = 0; i < def->lists[l].items.size(); ++i) {
                Reports::ConditionSet c = base;
                c.SetList(l, int(i), def->lists[l].items[i].text);
                variants.push_back(c);
            }
        for (const Reports::Filter& f : def->filters)
            if (f.box == Reports::Box::Check) {
                Reports::ConditionSet c = base;
                c.checks[f.name] = true;
                variants.push_back(c);
            }
        for (const Reports::ConditionSet& c : variants) {
            Reports::ReportRequest req;
            req.key = def->key;
            req.conds = c;
            req.serverDate = base.edate;
            DataSet rows;
            try {
                Reports::OpenReport(rows, db, req);
            } catch (const DbError& e) {
                QFAIL(qPrintable(def->key + QStringLiteral(": ") + e.sql + QLatin1Char(' ') +
                                 e.error.text()));
            } catch (const Reports::ReportRefused& r) {
                QFAIL(qPrintable(def->key + QStringLiteral(" refused: ") + r.text));
            }
            rows.FetchAll();
            const int grouping = Reports::GroupingOf(*def, req);
            if (!def->compute)
                samePage(db, Reports::BuildReportQuery(*def, grouping, c, Dialect::Of(db)),
                         def->key);
            const Reports::Layout* layout = def->FindLayout(def->LayoutOf(grouping));
            QVERIFY2(layout, qPrintable(def->key + QStringLiteral(": no layout")));
            for (const Reports::LayoutCol& col : layout->cols) {
                // Warehouse columns of the distribution come per warehouse.
                QVERIFY2(rows.FieldIndex(col.field) >= 0,
                         qPrintable(def->key + QStringLiteral(": no field ") + col.field));
            }
        }
    }
}

// The bill query centre's page names its bills' masters as the whole query
// does when the masters are gone: no name, never an empty one.
void TestReportDefs::pageNamesMastersGone()
{
    TestDb t;
    const QSqlDatabase db = t.dm->ADOConnMain;
    LoadReportSeed(db, "shop");
    if (QTest::currentTestFailed())
        return;
    for (const char* gone :
         {"DELETE FROM Z_Kh WHERE khnum = 'KH00001'", "DELETE FROM Z_Gys WHERE gysnum = 'SP00001'",
          "DELETE FROM Z_Bank WHERE Banknum = 'BK00001'"})
        MustExec(db, QString::fromLatin1(gone));
    const Reports::ReportDef* def = Reports::FindReport(QStringLiteral("bill_alllist"));
    QVERIFY(def);
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 1, 1);
    c.edate = QDate(2024, 12, 31);
    const Reports::ReportQuery q = Reports::BuildReportQuery(*def, 0, c, Dialect::Of(db));
    QVERIFY(!q.pageSql.isEmpty());
    samePage(db, q, def->key);
    if (QTest::currentTestFailed())
        return;
    // The page holds bills of the customer that is gone.
    const QList<QVariantList> page = rowsOf(db, q.pageSql, Binds(q.binds) << 1000 << 0);
    const qsizetype khnum = page.first().indexOf(QStringLiteral("khnum"));
    const qsizetype khname = page.first().indexOf(QStringLiteral("khname"));
    int named = 0;
    for (qsizetype r = 1; r < page.size(); ++r)
        if (page[r][khnum].toString() == QLatin1String("KH00001")) {
            QVERIFY(page[r][khname].isNull());
            ++named;
        }
    QCOMPARE(named, 3);
}

// A report whose read brings its own server settings leaves the caller's
// transaction, and the session after it, with the settings they had.
void TestReportDefs::serverSettingsLastOnlyTheRead()
{
    if (!TestDb::UsingPg())
        QSKIP("server settings are PostgreSQL's");
    TestDb t;
    const QSqlDatabase db = t.dm->ADOConnMain;
    Reports::ReportRequest req;
    req.key = QStringLiteral("ck_ywiohz");
    req.conds.sdate = QDate(2024, 1, 1);
    req.conds.edate = QDate(2024, 12, 31);
    req.serverDate = req.conds.edate;
    QVERIFY(
        !Reports::BuildReportQuery(*Reports::FindReport(req.key), 0, req.conds, Backend::PostgreSQL)
             .pgSettings.empty());
    const auto settings = [&] {
        return ScalarOn(db, QStringLiteral("SELECT current_setting('jit') || ' ' ||"
                                           " current_setting('max_parallel_workers_per_gather')"))
            .toString();
    };
    const QString session = settings();
    {
        TxGuard tx(db);
        RunQuery(db,
                 QStringLiteral("SELECT set_config('max_parallel_workers_per_gather', '1', true)"));
        const QString caller = settings();
        DataSet rows;
        Reports::OpenReport(rows, db, req);
        QCOMPARE(settings(), caller);
        tx.Commit();
    }
    DataSet rows;
    Reports::OpenReport(rows, db, req);
    QCOMPARE(settings(), session);
}

QTEST_GUILESS_MAIN(TestReportDefs)
#include "tst_reportdefs.moc"
