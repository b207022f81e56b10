/*
 * Data-driven report tests. runCase_data finds every case.json and orders the rows by seed name,
 * so rows that share a seed sit next to each other and useSeed rebuilds the test database only
 * when the seed changes. runCase builds a ReportRequest from the case's JSON and swaps {name}
 * placeholders for the bill numbers the seed's fixtures produced. It then opens the report and
 * either checks the expected refusal text, or checks the footer totals, follows any drill steps
 * and compares the final rows with expected.csv cell by cell. m_db, m_seed and m_bills carry over
 * from one row to the next, so a case sees whatever earlier cases of its seed left in the
 * database.
 */
#include "DataSet.h"
#include "Engine.h"
#include "Fixture.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <map>
#include <memory>

// Runs every report case folder (cases/<report key>/<case>/: case.json and
// expected.csv, described in README.md) on the back end of the run. Each
// seed is loaded once; the cases of one seed run one after the other.
class TestReportCases : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runCase_data();
    void runCase();
    void cleanupTestCase();

private:
    // Leaves m_db holding a fresh database filled from the named seed file. Throws
    // std::runtime_error when the file cannot be read or parsed, or when a fixture result is not
    // ok.
    void useSeed(const QString& seed);
    // Rebuilt only when a row's seed differs from m_seed; released in cleanupTestCase.
    std::unique_ptr<TestDb> m_db;
    // Seed that the current m_db was built from; each row's seed is compared with it.
    QString m_seed;
    // Cleared with each new database, so a placeholder never resolves to another seed's bill.
    std::map<QString, QString> m_bills; // fixture name -> bill number
};

namespace {

// Folder under the source tree that holds the cases folder and the seed files; seed paths in
// case.json are relative to it.
const QString kRoot = SourcePath(QStringLiteral("tests/reports"));

// Throws instead of failing the test, so it can be used inside runCase_data and useSeed. A
// document that is valid but not an object gives an empty object.
QJsonObject readJson(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError)
        throw std::runtime_error(path.toStdString() + ": " + err.errorString().toStdString());
    return d.object();
}

// One CSV line: fields separated by commas, a field in double quotes may
// hold commas and doubled quotes.
QStringList csvFields(const QString& line)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // Outside quotes, a quote opens quoting wherever it appears; inside quotes, a doubled quote
    // gives one quote and a single quote closes quoting. Example: a,"b,""c""",d gives the three
    // fields a, then b,"c", then d.
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"') && i + 1 < line.size() &&
                line.at(i + 1) == QLatin1Char('"')) {
                cur += ch;
                ++i;
            } else if (ch == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last field is pushed after the loop, so an empty line gives one empty field and a
    // trailing comma gives an empty last field.
    out << cur;
    return out;
}

// A plain string fills only text. An object may also set code and sortMode. Any other value, such
// as an absent key, reads as an empty object, so code and text are set to empty and sortMode to
// false.
Reports::DualBox dualBox(const QJsonValue& v)
{
    Reports::DualBox b;
    if (v.isString()) {
        b.text = v.toString();
        return b;
    }
    const QJsonObject o = v.toObject();
    b.sortMode = o.value(QStringLiteral("sort")).toBool();
    b.code = o.value(QStringLiteral("code")).toString();
    b.text = o.value(QStringLiteral("text")).toString();
    return b;
}

// Same shape as dualBox without sortMode: a string is the text, an object gives code and text,
// anything else gives both empty.
Reports::PickBox pickBox(const QJsonValue& v)
{
    Reports::PickBox b;
    if (v.isString()) {
        b.text = v.toString();
        return b;
    }
    const QJsonObject o = v.toObject();
    b.code = o.value(QStringLiteral("code")).toString();
    b.text = o.value(QStringLiteral("text")).toString();
    return b;
}

// Any other text, including an empty or absent op, gives QuanOp::None.
Reports::QuanOp quanOp(const QString& s)
{
    using Reports::QuanOp;
    if (s == QLatin1String(">"))
        return QuanOp::Greater;
    if (s == QLatin1String(">="))
        return QuanOp::GreaterEq;
    if (s == QLatin1String("="))
        return QuanOp::Equal;
    if (s == QLatin1String("<="))
        return QuanOp::LessEq;
    if (s == QLatin1String("<"))
        return QuanOp::Less;
    return QuanOp::None;
}

} // namespace

// The conditions of a case as the dialog gives them.
static Reports::ConditionSet conditionsOf(const QJsonObject& o, const QDate& serverDate,
                                          const std::function<QString(QString)>& names)
{
    // Starts from the defaults for the server date. sdate and edate are replaced only when their
    // keys are present.
    Reports::ConditionSet c = Reports::DefaultConditions(serverDate);
    // Every text value passes through names, so a {fixture} placeholder becomes that fixture's
    // bill number; an absent key gives an empty string.
    auto text = [&](const char* k) { return names(o.value(QLatin1String(k)).toString()); };
    if (o.contains(QStringLiteral("sdate")))
        c.sdate = QDate::fromString(text("sdate"), Qt::ISODate);
    if (o.contains(QStringLiteral("edate")))
        c.edate = QDate::fromString(text("edate"), Qt::ISODate);
    // From here on, fields are assigned whether or not the key is present, so an absent key sets
    // them to empty, false or zero rather than keeping a default.
    c.billnum = text("billnum");
    c.kh = dualBox(o.value(QStringLiteral("kh")));
    c.gys = dualBox(o.value(QStringLiteral("gys")));
    c.goods = dualBox(o.value(QStringLiteral("goods")));
    c.hy = dualBox(o.value(QStringLiteral("hy")));
    c.spec = text("spec");
    c.ck = pickBox(o.value(QStringLiteral("ck")));
    c.bank = pickBox(o.value(QStringLiteral("bank")));
    c.yg = pickBox(o.value(QStringLiteral("yg")));
    c.bm = pickBox(o.value(QStringLiteral("bm")));
    // sh is the integer value of ShState; an absent key gives 0.
    c.sh = Reports::ShState(o.value(QStringLiteral("sh")).toInt());
    c.czy = text("czy");
    c.entmen = text("entmen");
    const QJsonArray lists = o.value(QStringLiteral("lists")).toArray();
    // Array index i sets list i; lists past the array's end are not touched.
    for (int i = 0; i < lists.size(); ++i)
        c.SetList(size_t(i), lists.at(i).toInt());
    const QJsonObject checks = o.value(QStringLiteral("checks")).toObject();
    // Only the named checks are assigned; the other entries of c.checks are left as they are.
    for (auto it = checks.begin(); it != checks.end(); ++it)
        c.checks[it.key()] = it.value().toBool();
    const QJsonObject picks = o.value(QStringLiteral("picks")).toObject();
    for (auto it = picks.begin(); it != picks.end(); ++it)
        c.picks[it.key()] = pickBox(it.value());
    const QJsonObject quan = o.value(QStringLiteral("quan")).toObject();
    // An absent quan object gives op None and value 0.
    c.quan.op = quanOp(quan.value(QStringLiteral("op")).toString());
    c.quan.value = quan.value(QStringLiteral("value")).toDouble();
    c.quickFind = o.value(QStringLiteral("quickFind")).toString();
    return c;
}

void TestReportCases::initTestCase()
{
    // Done once before any row, so FindReport and the report SQL work in every row.
    RegisterAllReports();
    Engine::InstallSqlFunctions();
}

void TestReportCases::runCase_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("seed");
    // Grouped by seed, so that each seed is loaded once.
    std::multimap<QString, QString> bySeed;
    // Recursive search for every case.json under cases; each row carries the case's folder, not
    // the file.
    QDirIterator it(kRoot + QStringLiteral("/cases"), {QStringLiteral("case.json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QJsonObject c = readJson(file);
        // A case without a seed key is grouped under the empty string, which sorts first; useSeed
        // then gives it an empty database.
        bySeed.emplace(c.value(QStringLiteral("seed")).toString(), QFileInfo(file).path());
    }
    for (const auto& [seed, dir] : bySeed) {
        // The row name is the case folder relative to cases, which keeps row names distinct.
        const QString name = QDir(kRoot + QStringLiteral("/cases")).relativeFilePath(dir);
        QTest::newRow(qPrintable(name)) << dir << seed;
    }
}

void TestReportCases::useSeed(const QString& seed)
{
    // Same seed as the previous row: the database and the bill map are kept, so cases of one seed
    // share any changes earlier cases made.
    if (m_db && m_seed == seed)
        return;
    // The old database is released before the new one is made.
    m_db.reset();
    m_bills.clear();
    m_db = std::make_unique<TestDb>();
    m_seed = seed;
    // An empty seed gives a fresh database with no fixtures and no bill names.
    if (seed.isEmpty())
        return;
    const QJsonObject doc = readJson(kRoot + QLatin1Char('/') + seed);
    // Each result object may carry ok, name and billnum; only results with a name add a
    // placeholder, and a repeated name keeps the last bill number.
    const std::vector<QJsonObject> results = Fixture::Run(m_db->dm->ADOConnMain, doc);
    for (const QJsonObject& r : results) {
        // A seed whose bill was refused would give other rows than its
        // cases were worked out from.
        if (!r.value(QStringLiteral("ok")).toBool())
            throw std::runtime_error(seed.toStdString() + ": " +
                                     QJsonDocument(r).toJson(QJsonDocument::Compact).toStdString());
        if (r.contains(QStringLiteral("name")))
            m_bills[r.value(QStringLiteral("name")).toString()] =
                r.value(QStringLiteral("billnum")).toString();
    }
}

void TestReportCases::runCase()
{
    QFETCH(QString, dir);
    QFETCH(QString, seed);
    try {
        // useSeed throws, and QFAIL has to run in the test function itself, so the exception is
        // caught here and turned into a test failure.
        useSeed(seed);
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
    const QJsonObject c = readJson(dir + QStringLiteral("/case.json"));
    // Replaces each {fixture name} with its bill number. It is used for both the conditions and
    // the expected cells; a placeholder with no entry stays as typed.
    auto names = [this](QString s) {
        for (const auto& [name, billnum] : m_bills)
            s.replace(QLatin1Char('{') + name + QLatin1Char('}'), billnum);
        return s;
    };
    const QDate serverDate =
        QDate::fromString(c.value(QStringLiteral("serverDate")).toString(), Qt::ISODate);
    Reports::ReportRequest req;
    // The default key is the name of the case folder's parent, which is the report key folder; a
    // report entry in case.json overrides it.
    req.key = QFileInfo(QFileInfo(dir).path()).fileName();
    if (c.contains(QStringLiteral("report")))
        req.key = c.value(QStringLiteral("report")).toString();
    // An absent grouping reads as -1.
    req.grouping = c.value(QStringLiteral("grouping")).toInt(-1);
    req.serverDate = serverDate;
    req.conds = conditionsOf(c.value(QStringLiteral("conditions")).toObject(), serverDate, names);
    const Reports::ReportDef* def = Reports::FindReport(req.key);
    QVERIFY2(def, qPrintable(QStringLiteral("no report ") + req.key));

    // The refusal a case expects instead of rows.
    const QString refused = c.value(QStringLiteral("refused")).toString();
    auto rows = std::make_unique<DataSet>();
    try {
        // ReportRefused means the report declined the conditions. Its text must equal refused
        // exactly, and an unexpected refusal fails against an empty refused with both texts shown.
        Reports::OpenReport(*rows, m_db->dm->ADOConnMain, req);
    } catch (const Reports::ReportRefused& r) {
        QCOMPARE(r.text, refused);
        return;
    }
    QVERIFY2(refused.isEmpty(), "the report ran where a refusal was expected");
    // The footer as the window first shows it (count and totals read before
    // the rows are) must be the rows' own.
    {
        // The count and the sums are read before FetchAll. Total fields that the rows lack are
        // skipped.
        const int shownCount = rows->RecordCount();
        std::vector<std::pair<QString, double>> shown;
        for (const QString& f : rows->TotalFields())
            if (rows->FieldIndex(f) >= 0)
                shown.emplace_back(f, rows->Sum(f));
        rows->FetchAll();
        QCOMPARE(rows->RecordCount(), shownCount);
        for (const auto& [f, total] : shown) {
            double sum = 0;
            for (int r = 0; r < rows->RecordCount(); ++r)
                sum += rows->Value(r, f).toDouble();
            // Relative tolerance: a sum of 1000 allows a difference of about 0.001, and a sum of 0
            // allows 1e-6.
            QVERIFY2(
                std::abs(sum - total) <= 1e-6 * (1 + std::abs(sum)),
                qPrintable(
                    QStringLiteral("total of %1: shown %2, rows %3").arg(f).arg(total).arg(sum)));
        }
    }

    // Drill-downs from named rows: into a report, or finally into a bill.
    QStringList billFields;
    QVariantList billValues;
    // Each step drills from the given row of the current rows. Reaching a bill ends the walk and
    // ignores later steps. A drill into a report replaces req and rows, so the next step and the
    // CSV work on that report.
    for (const QJsonValue& step : c.value(QStringLiteral("drill")).toArray()) {
        const int row = step.toObject().value(QStringLiteral("row")).toInt();
        // Looked up again because req.key changes after each report drill.
        def = Reports::FindReport(req.key);
        const int grouping = Reports::GroupingOf(*def, req);
        const Reports::BillRef bill = Reports::DrillToBill(*def, grouping, *rows, row);
        if (!bill.code.isEmpty()) {
            billFields = {QStringLiteral("code"), QStringLiteral("billnum")};
            // A bill is compared as a single row with code and billnum columns.
            billValues = {bill.code, bill.billnum};
            break;
        }
        const Reports::DrillTarget t =
            Reports::DrillToReport(*def, grouping, req.conds, *rows, row);
        QVERIFY2(t.ok, "the row drills into nothing");
        req.key = t.key;
        req.conds = t.conds;
        req.grouping = -1;
        rows = std::make_unique<DataSet>();
        Reports::OpenReport(*rows, m_db->dm->ADOConnMain, req);
    }

    QFile f(dir + QStringLiteral("/expected.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    // Trailing blank lines are dropped. The first line names the fields to compare, which may be
    // any subset of the rows' fields in any order.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QVERIFY(!lines.isEmpty());
    const QStringList fields = csvFields(lines.takeFirst());
    // Once a bill is reached, every row reads from the two bill values, and a field other than
    // code or billnum gives an invalid QVariant. Otherwise a field the rows lack records a
    // failure.
    auto actual = [&](int row, const QString& field) -> QVariant {
        if (!billFields.isEmpty())
            return billValues.value(billFields.indexOf(field));
        if (rows->FieldIndex(field) < 0)
            QTest::qFail(qPrintable(QStringLiteral("no field ") + field), __FILE__, __LINE__);
        return rows->Value(row, field);
    };
    // The number of expected lines must equal the row count, or 1 for a bill.
    const int count = billFields.isEmpty() ? rows->RecordCount() : 1;
    QCOMPARE(count, int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList want = csvFields(lines.at(r));
        QCOMPARE(want.size(), fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            // Expected cells pass through names too, so {fixture} in the CSV stands for that bill
            // number.
            const QString w = names(want.at(i)).trimmed();
            const QVariant a = actual(r, fields.at(i));
            const QString where =
                QStringLiteral("row %1, %2: expected \"%3\", got \"%4\"")
                    .arg(r + 1)
                    .arg(fields.at(i), w, a.isNull() ? QStringLiteral("NULL") : a.toString());
            if (w.isEmpty() && a.isNull())
                continue; // an empty field matches NULL
            bool isNum = false;
            const double wn = w.toDouble(&isNum);
            // A numeric expected cell sets its tolerance from its decimals. For 12.50 there are 2
            // decimals and the tolerance is 0.005 plus 1e-9, so 12.496 passes and 12.494 fails;
            // for 7 the tolerance is 0.5.
            if (isNum && !w.isEmpty()) {
                // Within half a unit of the expected figure's last decimal.
                const int dot = w.indexOf(QLatin1Char('.'));
                const int decimals = dot < 0 ? 0 : int(w.size()) - dot - 1;
                const double tol = 0.5 * std::pow(10.0, -decimals) + 1e-9;
                bool ok = false;
                const double an = a.toString().trimmed().toDouble(&ok);
                QVERIFY2(ok && std::abs(an - wn) <= tol, qPrintable(where));
            } else {
                QString at = a.toString().trimmed();
                // Dates compare in yyyy-MM-dd form; other values compare as trimmed text.
                if (a.typeId() == QMetaType::QDate)
                    at = a.toDate().toString(Qt::ISODate);
                QVERIFY2(at == w, qPrintable(where));
            }
        }
    }
}

void TestReportCases::cleanupTestCase()
{
    // Drops the last seed's database after all rows.
    m_db.reset();
}

QTEST_GUILESS_MAIN(TestReportCases)
#include "tst_reportcases.moc"
