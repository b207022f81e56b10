/*
 * Checks MasterLookup's typed lookup and lookup by stored code against a small database filled
 * once in initTestCase. find_data lists one row per case, and find runs FindByCode or FindTyped on
 * it and compares the Found result. Every row shares the connection DmFrm->ADOConnMain and the
 * fixture records, so each case depends on which records exist and on the order the Z_Gys rows
 * went in. An empty expected code means nothing may be found.
 */
#include "Dm.h"
#include "MasterLookup.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QtTest>

using MasterLookup::Deactivated;
using MasterLookup::Initials;
using MasterLookup::Kind;

// Registering the three enums lets QTest store them as data columns and lets QFETCH read them back
// in find.
Q_DECLARE_METATYPE(MasterLookup::Kind)
Q_DECLARE_METATYPE(MasterLookup::Deactivated)
Q_DECLARE_METATYPE(MasterLookup::Initials)

// Finding a supplier, customer, warehouse, account, employee or department
// from a typed text or a stored code, with and without deactivated records.
class TestMasterLookup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void find_data();
    void find();

private:
    // Created in initTestCase after ui and released in cleanupTestCase before it.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

void TestMasterLookup::initTestCase()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    // The current user name is set before any lookup runs.
    PubState.Username = QStringLiteral("Admin");
    const QSqlDatabase c = DmFrm->ADOConnMain;
    // Each Binds list fills the ? placeholders in order, and every statement runs on the main
    // connection.
    auto exec = [&](const char* sql, const Binds& b) { MustExec(c, QString::fromUtf8(sql), b); };
    // Rows are entered in this order: the first one entered wins a tie.
    for (const Binds& b : std::initializer_list<Binds>{
             {"G1", "华联", "HL", 0, "", ""},
             {"G2", "旧供", "JG", 1, "", ""},
             {"G3", "同名", "TM", 1, "", ""},
             {"G4", "同名", "TM", 0, "", ""},
             {"G5", "G1", "", 0, "", ""},
         })
        exec("INSERT INTO Z_Gys (gysnum, gysname, py, isstop, lxman, tel) VALUES (?,?,?,?,?,?)", b);
    // The contact and phone given here come back from a customer lookup joined as "王五  123", with
    // two spaces between them.
    exec("INSERT INTO Z_Kh (khnum, khname, py, isstop, lxman, tel) VALUES (?,?,?,?,?,?)",
         {"K1", "张三商行", "ZSSH", 0, "王五", "123"});
    // This warehouse has initials stored, yet typing them must not find it.
    exec("INSERT INTO Z_Ck (cknum, ckname, py, isstop, Cktype, Cktypenum) VALUES (?,?,?,?,?,?)",
         {"C1", "一号库", "YHK", 0, "普通仓", 0});
    exec("INSERT INTO Z_Ck (cknum, ckname, py, isstop, Cktype, Cktypenum) VALUES (?,?,?,?,?,?)",
         {"C2", "停用库", "TYK", 1, "普通仓", 0});
    exec("INSERT INTO Z_Bank (Banknum, Bankname, isstop) VALUES (?,?,?)", {"B1", "工行", 0});
    exec("INSERT INTO Z_Bank (Banknum, Bankname, isstop) VALUES (?,?,?)", {"B2", "旧账户", 1});
    exec("INSERT INTO Z_Bm (bmnum, bmname, isstop) VALUES (?,?,?)", {"D1", "销售部", 0});
    exec("INSERT INTO Z_Bm (bmnum, bmname, isstop) VALUES (?,?,?)", {"D2", "停用部", 1});
    exec("INSERT INTO Z_Yg (ygnum, ygname, bmnum, bmname, isstop) VALUES (?,?,?,?,?)",
         {"Y1", "李四", "D1", "销售部", 0});
}

void TestMasterLookup::cleanupTestCase()
{
    // Released in the reverse order of creation.
    db.reset();
    ui.reset();
}

void TestMasterLookup::find_data()
{
    QTest::addColumn<bool>("byCode");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Deactivated>("deactivated");
    QTest::addColumn<Initials>("initials");
    QTest::addColumn<QString>("code"); // empty: nothing found
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extra"); // partners: contact; employees: department

    // Short names keep each row on one line; Skip and Ignore are the strict settings, Match the
    // permissive ones.
    const auto skip = Deactivated::Skip, match = Deactivated::Match;
    const auto noPy = Initials::Ignore, py = Initials::Match;
    auto row = [](const char* tag, bool byCode, Kind k, const char* text, Deactivated d, Initials i,
                  const char* code, const char* name, const char* extra = "") {
        QTest::newRow(tag) << byCode << k << QString::fromUtf8(text) << d << i
                           << QString::fromUtf8(code) << QString::fromUtf8(name)
                           << QString::fromUtf8(extra);
    };
    // Typed text: code, name or (partners, when asked) initials.
    row("supplier by code", false, Kind::Gys, "G1", skip, py, "G1", "华联");
    row("code without regard to case", false, Kind::Gys, "g1", skip, py, "G1", "华联");
    row("supplier by name, blanks trimmed", false, Kind::Gys, " 华联 ", skip, py, "G1", "华联");
    row("supplier by initials", false, Kind::Gys, "HL", skip, py, "G1", "华联");
    // The same initials that find G1 when asked for find nothing when they are ignored.
    row("initials not asked for", false, Kind::Gys, "HL", skip, noPy, "", "");
    row("deactivated skipped", false, Kind::Gys, "G2", skip, py, "", "");
    row("deactivated by name skipped", false, Kind::Gys, "旧供", skip, noPy, "", "");
    row("deactivated matched", false, Kind::Gys, "旧供", match, noPy, "G2", "旧供");
    // G3 and G4 share a name and initials; G3 is deactivated, so skipping it leaves G4 even though
    // G3 went in first.
    row("same name: first active", false, Kind::Gys, "同名", skip, py, "G4", "同名");
    row("same name: first entered", false, Kind::Gys, "同名", match, py, "G3", "同名");
    // G5's name is "G1", but G1 went in earlier and its code also matches, so G1 wins.
    row("a code that is another's name: first entered", false, Kind::Gys, "G1", match, py, "G1",
        "华联");
    row("empty text", false, Kind::Gys, "  ", match, py, "", "");
    // A quote in the text must simply match nothing, like any other unknown text.
    row("quote in the text", false, Kind::Gys, "' OR 1=1 --", match, py, "", "");
    row("customer with contact", false, Kind::Kh, "ZSSH", skip, py, "K1", "张三商行", "王五  123");
    row("warehouse by name", false, Kind::Ck, "一号库", skip, noPy, "C1", "一号库");
    // Warehouses are never matched by initials, even when initials are asked for.
    row("warehouse has no initials", false, Kind::Ck, "YHK", skip, py, "", "");
    row("warehouse deactivated skipped", false, Kind::Ck, "停用库", skip, noPy, "", "");
    row("warehouse deactivated matched", false, Kind::Ck, "C2", match, noPy, "C2", "停用库");
    row("account by name", false, Kind::Bank, "工行", skip, noPy, "B1", "工行");
    row("account deactivated skipped", false, Kind::Bank, "B2", skip, noPy, "", "");
    row("employee with department", false, Kind::Yg, "李四", skip, noPy, "Y1", "李四", "销售部");
    row("department by code", false, Kind::Bm, "D1", skip, noPy, "D1", "销售部");
    row("department deactivated skipped", false, Kind::Bm, "停用部", skip, noPy, "", "");
    // A stored code: only the code counts.
    row("code: supplier", true, Kind::Gys, "G1", skip, noPy, "G1", "华联");
    // By code, a supplier's name finds nothing, even when deactivated records are allowed.
    row("code: a name is no code", true, Kind::Gys, "华联", match, noPy, "", "");
    row("code: deactivated skipped", true, Kind::Gys, "G2", skip, noPy, "", "");
    row("code: deactivated matched", true, Kind::Gys, "G2", match, noPy, "G2", "旧供");
    // A deactivated account is still resolved from its stored code when Match is given.
    row("code: account kept while deactivated", true, Kind::Bank, "B2", match, noPy, "B2",
        "旧账户");
    row("code: employee with department", true, Kind::Yg, "Y1", skip, noPy, "Y1", "李四", "销售部");
    row("code: empty", true, Kind::Ck, "", match, noPy, "", "");
}

void TestMasterLookup::find()
{
    QFETCH(bool, byCode);
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(Deactivated, deactivated);
    QFETCH(Initials, initials);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, extra);
    const QSqlDatabase c = DmFrm->ADOConnMain;
    const MasterLookup::Found f =
        byCode ? MasterLookup::FindByCode(c, kind, text, deactivated)
               : MasterLookup::FindTyped(c, kind, text, deactivated, initials);
    // ok must be true exactly when a code is expected, so an empty code checks both "not found"
    // and empty fields.
    QCOMPARE(f.ok, !code.isEmpty());
    QCOMPARE(f.code, code);
    QCOMPARE(f.name, name);
    // The extra column is compared only for employees (department) and for suppliers and customers
    // (contact); for other kinds it is not checked.
    if (kind == Kind::Yg)
        QCOMPARE(f.bmname, extra);
    else if (kind == Kind::Gys || kind == Kind::Kh)
        QCOMPARE(f.contact, extra);
}

// Runs the tests under a QCoreApplication, with no widgets.
QTEST_GUILESS_MAIN(TestMasterLookup)
#include "tst_masterlookup.moc"
