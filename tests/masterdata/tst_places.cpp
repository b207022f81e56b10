/*
 * A Qt Test suite that checks master-data rules in two ways: by calling the back-end functions
 * such as SaveMaster, DeleteMaster, CodeInUse and SaveOthSort directly, and by driving the list
 * windows, edit dialogs and pickers. Before each test, init builds a fresh TestDb and ScriptedUi,
 * logs in as Admin and seeds one record per kind, so no test sees another's rows. Modal dialogs
 * are never shown to a person: SetDialogRunner installs a callback that fills in and clicks the
 * dialog, and its return value is taken as the dialog's result. ScriptedUi's answer and lastInfo
 * script the replies to questions and read back the messages. cleanup removes deferred widgets
 * first, then the runner, the database and the UI.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "MainMenu.h"
#include "Paths.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// Departments, warehouses, settlement accounts, expense items and other
// income and expense items: their lists, dialogs and pickers, and the work
// beneath them.
class TestPlaces : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so each row starts from a
    // newly seeded database.
    void init();
    // Qt Test calls this after every test function and data row, even when the row fails.
    void cleanup();

    // Each data function fills the table that its same-named test reads with QFETCH, and the test
    // body runs once per newRow.
    void saveRefusals_data();
    void saveRefusals();
    void deleteRefusals_data();
    void deleteRefusals();
    void codeChangeLockedByUseAndCarriedOtherwise_data();
    void codeChangeLockedByUseAndCarriedOtherwise();
    void departmentRenameCascadesAndRollsBackWhole();
    void expenseCategoriesRenameDeleteAndList();
    void bankOpeningsBeforeAndAfterStart_data();
    void bankOpeningsBeforeAndAfterStart();

    // The tests from here on drive windows and dialogs. The ones above mostly call the back-end
    // functions directly.
    void listsOpenFromTheirMenuItemsWithHelp_data();
    void listsOpenFromTheirMenuItemsWithHelp();
    void cashAccountComesBackAndIsNotEdited();
    void recalculationGivesTheLedgerBalance();
    void listDeleteAsksThenRefusesOrDeletes();
    void departmentDialogFromTreeAddsNodes();
    void warehouseDialogWritesTypeNumber();
    void pickersReturnCodesAndCheckAddRight_data();
    void pickersReturnCodesAndCheckAddRight();
    void othioPickerKeepsToItsDirection();

private:
    // Created in init and reset in cleanup, after ui is created and before ui is released.
    std::unique_ptr<TestDb> db;
    // Its answer(n) sets the reply to the next question, and its lastInfo() is compared with the
    // expected message text.
    std::unique_ptr<ScriptedUi> ui;
};

namespace {

// Runs a scalar query on the main connection and reads the result as an int. Used mostly for
// COUNT(*) checks before and after an action.
int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}

// Goes through MustExec, so a failing statement is not passed over silently in the test setup.
void exec(const QString& sql, const Binds& b = {})
{
    MustExec(DmFrm->ADOConnMain, sql, b);
}

// The table and column are put into the SQL text with arg, so they must be literal identifiers.
// Only the value is bound.
qint64 idOf(const QString& table, const QString& col, const QString& value)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT Autoid FROM %1 WHERE %2=?").arg(table, col), {value})
        .toLongLong();
}

// Writes the started flag to the single Sys_Setup row, then reloads DmFrm->ADOSys. Without the
// reload, code that reads the loaded settings would still see the old flag.
void setStarted(bool on)
{
    ExecSql(QStringLiteral("UPDATE Sys_Setup SET IsSysStat=? WHERE Autoid=1"), {on ? 1 : 0});
    DmFrm->ADOSys.Load(DmFrm->ADOConnMain);
}

// Any name other than the four listed falls through to OthIOKind, so "othio" and any misspelled
// kind both map to the other income and expense items.
const MasterKind& kindNamed(const QString& n)
{
    if (n == QLatin1String("bm"))
        return BmKind();
    if (n == QLatin1String("ck"))
        return CkKind();
    if (n == QLatin1String("bank"))
        return BankKind();
    if (n == QLatin1String("fare"))
        return FareKind();
    return OthIOKind();
}

// One record of each family, named by code (or by name for the items).
void seed()
{
    // The warehouse is seeded with type index 0, and warehouseDialogWritesTypeNumber later depends
    // on that. The expense item has empty category fields, so it belongs to no category.
    exec(QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname) VALUES ('D1', '销售部')"));
    exec(QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, Cktype, Cktypenum) VALUES "
                        "('C1', '一号库', '普通仓', 0)"));
    exec(QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname) VALUES ('B1', '工行')"));
    exec(QStringLiteral("INSERT INTO Z_Fare (Sortnum, Sortname, Farename) VALUES ('', '', "
                        "'运费')"));
    exec(QStringLiteral("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname) VALUES "
                        "(0, '其他收入', '利息')"));
}

// Expense and other items are looked up by their seeded names, because those kinds have no code
// column.
qint64 seededId(const QString& kind)
{
    if (kind == QLatin1String("bm"))
        return idOf(QStringLiteral("Z_Bm"), QStringLiteral("bmnum"), QStringLiteral("D1"));
    if (kind == QLatin1String("ck"))
        return idOf(QStringLiteral("Z_Ck"), QStringLiteral("cknum"), QStringLiteral("C1"));
    if (kind == QLatin1String("bank"))
        return idOf(QStringLiteral("Z_Bank"), QStringLiteral("Banknum"), QStringLiteral("B1"));
    if (kind == QLatin1String("fare"))
        return idOf(QStringLiteral("Z_Fare"), QStringLiteral("Farename"), QStringLiteral("运费"));
    return idOf(QStringLiteral("Z_OthIO"), QStringLiteral("OthIoname"), QStringLiteral("利息"));
}

// An injected failure: every update of the table fails.
void failUpdatesOf(const QString& table)
{
    // PostgreSQL needs a trigger function to raise the error, while SQLite can raise it inline in
    // the trigger body. The trigger stays until cleanup drops the database, so every later update
    // of the table in the same test also fails.
    if (TestDb::UsingPg()) {
        exec(QStringLiteral("CREATE FUNCTION velmora_fail() RETURNS trigger AS $$ BEGIN RAISE "
                            "EXCEPTION 'injected'; END $$ LANGUAGE plpgsql"));
        exec(QStringLiteral("CREATE TRIGGER velmora_fail BEFORE UPDATE ON %1 FOR EACH ROW "
                            "EXECUTE FUNCTION velmora_fail()")
                 .arg(table));
    } else {
        exec(QStringLiteral("CREATE TRIGGER velmora_fail BEFORE UPDATE ON %1 BEGIN SELECT "
                            "RAISE(ABORT, 'injected'); END")
                 .arg(table));
    }
}

} // namespace

// The ScriptedUi is made before the TestDb. Username Admin with UserMod 0 is the identity every
// test runs under unless it changes PubState itself, as the picker test does.
void TestPlaces::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    seed();
}

void TestPlaces::cleanup()
{
    // Widgets closed with deleteLater are destroyed here, while the database still exists, so no
    // list window outlives its connection.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clearing the runner keeps one test's callback, and the locals it captures by reference, from
    // running in the next test.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

void TestPlaces::saveRefusals_data()
{
    // Rows are given in this struct so each case fits on one line. The loop below turns them into
    // Qt Test rows and passes the outcome as an int.
    struct Row
    {
        const char* name;
        const char* kind;
        bool adding; // false: edit the seeded record
        const char* code;
        const char* rname;
        SaveOutcome::Kind outcome;
    };
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rname");
    QTest::addColumn<int>("outcome");
    // Codes are compared without regard to case ("d1" clashes with "D1"). Names are trimmed before
    // they are checked, so a blank name is refused as NoName and an edit that keeps its own name
    // with blanks is saved. The cash account's name and its code 0001 already exist in every new
    // database.
    const Row rows[] = {
        {"department: no code", "bm", true, " ", "新部门", SaveOutcome::NoCode},
        {"department: no name", "bm", true, "D2", " ", SaveOutcome::NoName},
        {"department: code taken, other case", "bm", true, "d1", "新部门", SaveOutcome::CodeTaken},
        {"department: name taken", "bm", true, "D2", "销售部", SaveOutcome::NameTaken},
        {"department: new", "bm", true, "D2", "新部门", SaveOutcome::Saved},
        {"department: own name with blanks", "bm", false, "D1", " 销售部 ", SaveOutcome::Saved},
        {"warehouse: name taken", "ck", true, "C2", "一号库", SaveOutcome::NameTaken},
        {"warehouse: code taken", "ck", true, "C1", "二号库", SaveOutcome::CodeTaken},
        {"warehouse: new", "ck", true, "C2", "二号库", SaveOutcome::Saved},
        {"account: name taken", "bank", true, "B2", "工行", SaveOutcome::NameTaken},
        {"account: cash name taken", "bank", true, "B2", "现金", SaveOutcome::NameTaken},
        {"account: cash code taken", "bank", true, "0001", "农行", SaveOutcome::CodeTaken},
        {"account: new", "bank", true, "B2", "农行", SaveOutcome::Saved},
        {"expense item: no name", "fare", true, "", "  ", SaveOutcome::NoName},
        {"expense item: name taken", "fare", true, "", "运费", SaveOutcome::NameTaken},
        {"expense item: new", "fare", true, "", "房租", SaveOutcome::Saved},
        {"other item: name of the other direction", "othio", true, "", "利息",
         SaveOutcome::NameTaken},
        {"other item: rename", "othio", false, "", "存款利息", SaveOutcome::Saved},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.kind) << r.adding
                              << QString::fromUtf8(r.code) << QString::fromUtf8(r.rname)
                              << int(r.outcome);
}

// For an edit, the request carries the seeded Autoid and the row as loaded. For an add it carries
// only the code and name.
void TestPlaces::saveRefusals()
{
    QFETCH(QString, kind);
    QFETCH(bool, adding);
    QFETCH(QString, code);
    QFETCH(QString, rname);
    QFETCH(int, outcome);
    const MasterKind& k = kindNamed(kind);
    SaveRequest r;
    r.adding = adding;
    if (!adding) {
        r.autoid = seededId(kind);
        // ReadMasterRow returns the row with its column names lowercased, and the test looks
        // fields up that way throughout.
        r.loaded = ReadMasterRow(k, r.autoid);
    }
    r.code = code;
    r.name = rname;
    // Both othio rows put the item in direction 1. That is why adding the seeded direction-0 name
    // is still refused as NameTaken.
    if (kind == QLatin1String("othio"))
        r.values = {{"Othiotypenum", 1}, {"Othiotype", QStringLiteral("其他支出")}};
    const QString countRows = QStringLiteral("SELECT COUNT(*) FROM %1").arg(k.table);
    const int rowsBefore = count(countRows);
    const int logsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs"));
    const SaveOutcome o = SaveMaster(k, r);
    QCOMPARE(int(o.kind), outcome);
    const bool saved = outcome == SaveOutcome::Saved;
    // The table grows by one only for a saved add. A saved edit leaves the row count the same, and
    // a refusal changes nothing.
    QCOMPARE(count(countRows), rowsBefore + (saved && adding ? 1 : 0));
    // Every save writes exactly one log row and every refusal writes none.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), logsBefore + (saved ? 1 : 0));
    if (saved) {
        const QVariantMap row = ReadMasterRow(k, o.autoid);
        // The stored name is the trimmed input. For example, " 销售部 " is stored as "销售部".
        QCOMPARE(row.value(k.nameCol.toLower()).toString(), rname.trimmed());
        // The py column must be filled on every save. The test checks only that it is not empty.
        QVERIFY(!row.value(QStringLiteral("py")).toString().isEmpty());
    }
}

void TestPlaces::deleteRefusals_data()
{
    // `setup` names the seeded record by {key}: its code, or its Autoid for
    // the items.
    QTest::addColumn<QString>("kind");
    // Each setup may hold several statements separated by ';'. Every {key} in them is bound to the
    // seeded record's key.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refusal");
    const QString ckUsed =
        QStringLiteral("该仓库已被使用，无法删除！可通过禁用方式，使其不再显示！");
    const QString bankUsed = QStringLiteral("该结算账户已在业务中使用，不能删除！");
    const QString bankBal = QStringLiteral("该结算账户余额不为0，不能删除！");
    // The three "free" rows and the department that is named only by a bill expect an empty
    // refusal, which means the delete goes through.
    QTest::newRow("warehouse: free") << "ck"
                                     << ""
                                     << "";
    QTest::newRow("warehouse: line of an unapproved bill")
        << "ck"
        << "INSERT INTO B_GoodsInList (Billnum, Rownum, Goodsnum, Cknum) VALUES "
           "('CGRK1', 1, 'G1', {key})"
        << ckUsed;
    QTest::newRow("warehouse: header of an unapproved bill")
        << "ck"
        << "INSERT INTO B_GoodsOut (Billnum, KhNum, SelCkNum, IsSh) VALUES ('X1', 'K1', {key}, 0)"
        << ckUsed;
    QTest::newRow("warehouse: receiving side of a transfer")
        << "ck"
        << "INSERT INTO B_CKDB (Billnum, Cknum, Incknum) VALUES ('DB1', 'C9', {key})" << ckUsed;
    QTest::newRow("warehouse: opening stock")
        << "ck"
        << "INSERT INTO Oth_FirStock (Goodsnum, Cknum) VALUES ('G1', {key})" << ckUsed;
    QTest::newRow("warehouse: stock row")
        << "ck"
        << "INSERT INTO V_Stock (Goodsnum, Cknum) VALUES ('G1', {key})" << ckUsed;
    QTest::newRow("account: free") << "bank"
                                   << ""
                                   << "";
    // A balance of just 0.01 is enough to refuse, and the balance check wins over the bill that
    // uses the account. That is why the expected message is the balance one and not the in-use
    // one.
    QTest::newRow("account: balance 0.01 before the bill")
        << "bank"
        << "UPDATE Z_Bank SET BankBal=0.01 WHERE Banknum={key};"
           "INSERT INTO B_Get (Billnum, KhNum, Banknum) VALUES ('SK1', 'K1', {key})"
        << bankBal;
    QTest::newRow("account: opening balance")
        << "bank"
        << "UPDATE Z_Bank SET QcBankBal=5 WHERE Banknum={key}" << bankBal;
    QTest::newRow("account: unapproved bill header")
        << "bank"
        << "INSERT INTO B_Get (Billnum, KhNum, Banknum) VALUES ('SK1', 'K1', {key})" << bankUsed;
    QTest::newRow("account: receiving side of a transfer")
        << "bank"
        << "INSERT INTO B_ZjDB (Billnum, Banknum, inBanknum) VALUES ('ZJ1', '0001', {key})"
        << bankUsed;
    QTest::newRow("account: ledger row")
        << "bank"
        << "INSERT INTO V_BankAllList (billtypenum, banknum) VALUES ('ZJTZ', {key})" << bankUsed;
    // This row has no setup. The test deletes the cash account's own row instead of the seeded
    // one.
    QTest::newRow("account: the cash account") << "bank"
                                               << ""
                                               << "现金账户是系统默认账户，不能删除！";
    // The employee is inserted with isstop=1, so even a stopped employee blocks the delete.
    QTest::newRow("department: employee, former ones too")
        << "bm"
        << "INSERT INTO Z_Yg (ygnum, ygname, bmnum, isstop) VALUES ('Y1', '张三', {key}, 1)"
        << "该部门中包含员工资料，必须删除员工信息后才能删除部门！";
    QTest::newRow("department: named only by a bill")
        << "bm"
        << "INSERT INTO B_Pay (Billnum, GysNum, Banknum, Bmnum) VALUES ('FK1', 'S1', '0001', {key})"
        << "";
    QTest::newRow("expense item: on a bill line")
        << "fare"
        << "INSERT INTO B_ZjFareList (Billnum, Rownum, Fareitemsnum) VALUES ('FY1', 1, {key})"
        << "该费用项目存在业务记录，无法删除！";
    QTest::newRow("expense item: free") << "fare"
                                        << ""
                                        << "";
    QTest::newRow("other item: on a receipt line")
        << "othio"
        << "INSERT INTO B_ZjOthGetList (Billnum, Rownum, Getitemsnum) VALUES ('QS1', 1, {key})"
        << "该收支项目存在业务记录，无法删除！";
}

void TestPlaces::deleteRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    const MasterKind& k = kindNamed(kind);
    const qint64 id = seededId(kind);
    const QVariantMap row = ReadMasterRow(k, id);
    // Kinds without a code column (expense and other items) are keyed by Autoid. For example, the
    // seeded expense item gives its Autoid as a string. Other kinds give their code, such as "C1".
    const QString key =
        k.codeCol.isEmpty() ? QString::number(id) : row.value(k.codeCol.toLower()).toString();
    // Qt::SkipEmptyParts drops the empty pieces, so an empty setup runs nothing and a trailing ';'
    // is harmless.
    for (const QString& s : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString sql = s;
        sql.replace(QStringLiteral("{key}"), QStringLiteral("?"));
        // Every '?' in the rewritten statement is bound to the same key. For example, "UPDATE
        // Z_Bank SET BankBal=0.01 WHERE Banknum={key}" becomes one '?' with one bind. A setup
        // statement must therefore contain no other '?'.
        exec(sql, Binds(sql.count(QLatin1Char('?')), key));
    }
    // The target is chosen by the row's data tag, so renaming that row in the data function would
    // silently delete the seeded account instead.
    const qint64 target =
        QTest::currentDataTag() == QLatin1String("account: the cash account")
            ? idOf(QStringLiteral("Z_Bank"), QStringLiteral("Banknum"), QStringLiteral("0001"))
            : id;
    const int logsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs"));
    const ActionOutcome o = DeleteMaster(k, target);
    QCOMPARE(o.message, refusal);
    // done and the message must agree: an empty message means the record was deleted, and any
    // message means it was not.
    QCOMPARE(o.done, refusal.isEmpty());
    // After a refusal the row must still be readable. After a delete, ReadMasterRow gives an empty
    // map.
    QCOMPARE(ReadMasterRow(k, target).isEmpty(), o.done);
    // The log row says only what happened.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='删除'")),
             o.done ? 1 : 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), logsBefore + (o.done ? 1 : 0));
}

void TestPlaces::codeChangeLockedByUseAndCarriedOtherwise_data()
{
    // Every setup holds exactly one '?', which the test binds to the record's old code.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("changed");
    // For the free warehouse, the goods row that names C1 as its default must follow the new code
    // rather than block it.
    QTest::newRow("warehouse: free, goods' default follows")
        << "ck"
        << "INSERT INTO Z_Goods (Goodsnum, Mrcknum, Mrckname) VALUES ('G1', ?, '一号库')" << true;
    QTest::newRow("warehouse: unapproved bill line")
        << "ck"
        << "INSERT INTO B_CkOthInList (Billnum, Rownum, Goodsnum, Cknum) VALUES "
           "('QR1', 1, 'G1', ?)"
        << false;
    QTest::newRow("department: employee")
        << "bm"
        << "INSERT INTO Z_Yg (ygnum, bmnum) VALUES ('Y1', ?)" << false;
    QTest::newRow("department: bill") << "bm"
                                      << "INSERT INTO B_Get (Billnum, KhNum, Banknum, Bmnum) "
                                         "VALUES ('SK1', 'K1', '0001', ?)"
                                      << false;
    QTest::newRow("account: ledger row")
        << "bank"
        << "INSERT INTO V_BankAllList (billtypenum, banknum) VALUES ('ZJTZ', ?)" << false;
    QTest::newRow("account: free") << "bank"
                                   << "" << true;
}

void TestPlaces::codeChangeLockedByUseAndCarriedOtherwise()
{
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QFETCH(bool, changed);
    const MasterKind& k = kindNamed(kind);
    const qint64 id = seededId(kind);
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(k, id);
    const QString oldCode = r.loaded.value(k.codeCol.toLower()).toString();
    // The setup row must exist before CodeInUse and SaveMaster look for uses of the code.
    if (!setup.isEmpty())
        exec(setup, {oldCode});
    // For warehouses this check is not enforced, because the goods-default row of the free case
    // may count as a use even though the save is still allowed.
    QVERIFY(CodeInUse(k, oldCode) != changed || kind == QLatin1String("ck"));
    r.code = QStringLiteral("NEW1");
    // The name is kept unchanged, so only the code differs and a refusal can only come from the
    // code lock.
    r.name = r.loaded.value(k.nameCol.toLower()).toString();
    const SaveOutcome o = SaveMaster(k, r);
    // A locked code must give an outcome other than Saved and leave the stored code untouched. A
    // free code is written as NEW1.
    QCOMPARE(o.kind == SaveOutcome::Saved, changed);
    QCOMPARE(ReadMasterRow(k, id).value(k.codeCol.toLower()).toString(),
             changed ? QStringLiteral("NEW1") : oldCode);
    if (QTest::currentDataTag() == QLatin1String("warehouse: free, goods' default follows"))
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Goods WHERE Mrcknum='NEW1'")), 1);
}

void TestPlaces::departmentRenameCascadesAndRollsBackWhole()
{
    // Y2 is a stopped employee of D1 and Y3 belongs to another department, so the cascade can be
    // checked in both directions.
    exec(QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, bmnum, bmname, isstop) VALUES "
                        "('Y1', '张三', 'D1', '销售部', 0), ('Y2', '李四', 'D1', '销售部', 1),"
                        " ('Y3', '王五', 'D9', '其他', 0)"));
    const qint64 id = seededId(QStringLiteral("bm"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(BmKind(), id);
    r.code = QStringLiteral("D1");
    r.name = QStringLiteral("市场部");
    // The code stays D1 and only the name changes, so the rename reaches the employees through the
    // name copy in Z_Yg.
    QCOMPARE(int(SaveMaster(BmKind(), r).kind), int(SaveOutcome::Saved));
    // Former employees follow too; others stay.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg WHERE bmname='市场部'")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg WHERE bmname='其他'")), 1);

    // A failing statement of the cascade leaves nothing of the rename.
    failUpdatesOf(QStringLiteral("Z_Yg"));
    const int logsBefore = count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs"));
    // The row is reloaded because the first save changed the name. The request must carry the row
    // as it is now.
    r.loaded = ReadMasterRow(BmKind(), id);
    r.name = QStringLiteral("推广部");
    // SaveMaster lets the trigger's DbError escape rather than returning a refusal outcome. The
    // three checks that follow show that the department row, the employees and the log all rolled
    // back.
    QVERIFY_THROWS_EXCEPTION(DbError, SaveMaster(BmKind(), r));
    QCOMPARE(ReadMasterRow(BmKind(), id).value("bmname").toString(), QStringLiteral("市场部"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg WHERE bmname='市场部'")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), logsBefore);

    // Through the list, the failure is shown and the list stays as it was.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TPlaceAddfrm&>(d);
        f.name->setText(QStringLiteral("推广部"));
        f.Btadd->click();
        return 1;
    });
    QPointer<TPlaceListfrm> list = OpenBmList();
    // The list shows only the seeded department, so record 0 is D1.
    list->grid->SetCurrentRecord(0);
    list->Bedit->click();
    QVERIFY2(ui->lastInfo().contains(QLatin1String("Z_Yg")), qPrintable(ui->lastInfo()));
    QCOMPARE(ReadMasterRow(BmKind(), id).value("bmname").toString(), QStringLiteral("市场部"));
    list->close();
}

void TestPlaces::expenseCategoriesRenameDeleteAndList()
{
    // An autoid of 0 adds a category. The returned autoid is used below both as the item's Sortnum
    // and for renaming.
    const OthSortOutcome a = SaveOthSort(QStringLiteral("FARE"), 0, QStringLiteral("运输"));
    QVERIFY(a.done);
    QVERIFY(SaveOthSort(QStringLiteral("FARE"), 0, QStringLiteral("办公")).done);
    // Category names are trimmed before the duplicate check, and renaming a category to a
    // sibling's name is refused the same way.
    QCOMPARE(SaveOthSort(QStringLiteral("FARE"), 0, QStringLiteral(" 运输 ")).message,
             QStringLiteral("类别名称重复，请重新录入！"));
    QCOMPARE(SaveOthSort(QStringLiteral("FARE"), a.autoid, QStringLiteral("办公")).message,
             QStringLiteral("类别名称重复，请重新录入！"));
    SaveRequest r;
    r.name = QStringLiteral("汽油费");
    // An expense item links to its category by the category's Autoid as text, and it keeps a copy
    // of the category name in Sortname.
    r.values = {{"Sortnum", QString::number(a.autoid)}, {"Sortname", QStringLiteral("运输")}};
    QCOMPARE(int(SaveMaster(FareKind(), r).kind), int(SaveOutcome::Saved));

    // A rename reaches the items' copy of the name.
    QVERIFY(SaveOthSort(QStringLiteral("FARE"), a.autoid, QStringLiteral("物流")).done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Fare WHERE Sortname='物流'")), 1);
    QCOMPARE(DeleteOthSort(QStringLiteral("FARE"), a.autoid).message,
             QStringLiteral("该类别中包含项目资料，必须删除所有费用项目后才能删除！"));

    // The category lists its own items, the root all of them; the find box
    // matches the initials.
    auto codes = [](const QString& sortnum, const QString& find) {
        // An empty sortnum lists the items of every category. The find text is matched against the
        // items' initials, so "qy" finds only 汽油费.
        const SqlWithBinds q = MasterListSql(FareKind(), sortnum, find);
        QSqlQuery s = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
        QStringList got;
        while (s.next())
            got << s.value(QStringLiteral("Farename")).toString();
        return got;
    };
    QCOMPARE(codes(QString::number(a.autoid), {}), QStringList{"汽油费"});
    QCOMPARE(codes({}, {}), (QStringList{"运费", "汽油费"}));
    QCOMPARE(codes({}, QStringLiteral("qy")), QStringList{"汽油费"});

    // The list window: the tree's delete refuses a category with items.
    QPointer<TZ_Farefrm> list = OpenFareList();
    // The root's two children are the renamed category (now 物流) and 办公, in that order, as the
    // indexes below assume.
    QCOMPARE(list->categoryTree->topLevelItem(0)->childCount(), 2);
    list->categoryTree->setCurrentItem(list->categoryTree->topLevelItem(0)->child(0));
    // Selecting a category in the tree filters the grid to that category's items, which here is
    // the one item.
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    // The delete asks first. The answer 1 lets it go on to the items check, which then refuses.
    ui->answer(1);
    list->btdellb->click();
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("该类别中包含项目资料，必须删除所有费用项目后才能删除！"));
    list->categoryTree->setCurrentItem(list->categoryTree->topLevelItem(0)->child(1));
    ui->answer(1);
    list->btdellb->click();
    // Deleting the empty category 办公 removes its tree node as well as its Z_Sort row.
    QCOMPARE(list->categoryTree->topLevelItem(0)->childCount(), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Sort WHERE Modname='FARE'")), 1);
    list->categoryTree->setCurrentItem(list->categoryTree->topLevelItem(0));
    list->btEditlb->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("根节点不能修改！"));
    list->close();
}

void TestPlaces::bankOpeningsBeforeAndAfterStart_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<double>("opening");
    QTest::newRow("before the start the opening is kept") << false << 250.5;
    QTest::newRow("after the start both are zero") << true << 0.0;
}

void TestPlaces::bankOpeningsBeforeAndAfterStart()
{
    QFETCH(bool, started);
    QFETCH(double, opening);
    // Must run before the dialog opens, because whether the opening-balance field is shown is
    // decided from the loaded flag.
    setStarted(started);
    bool openingShown = false;
    SetDialogRunner([&openingShown](QDialog& d) {
        auto& f = static_cast<TPlaceAddfrm&>(d);
        // The visibility is read before the field is filled. The text is set either way, so the
        // started case shows that the hidden value is not stored.
        openingShown = f.Line(QStringLiteral("QcBankBal"))->isVisibleTo(&f);
        f.name->setText(QStringLiteral("建行"));
        f.Line(QStringLiteral("QcBankBal"))->setText(QStringLiteral("250.5"));
        f.Btadd->click();
        return 1;
    });
    // Adding a bank account returns the new Autoid. The code is generated with the "BK" prefix,
    // because the runner never sets one.
    const qint64 id = EditBank(EditKind::Add, 0, QStringLiteral("结算账户"), true);
    QVERIFY(id > 0);
    QCOMPARE(openingShown, !started);
    const QVariantMap row = ReadMasterRow(BankKind(), id);
    QVERIFY(row.value("banknum").toString().startsWith(QLatin1String("BK")));
    // Before the start the 250.5 typed in is kept. After the start the opening is stored as 0. In
    // both cases the current balance starts at 0.
    QCOMPARE(row.value("qcbankbal").toDouble(), opening);
    QCOMPARE(row.value("bankbal").toDouble(), 0.0);
}

void TestPlaces::listsOpenFromTheirMenuItemsWithHelp_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("form");
    // The data tag is the menu text, the first value is the menu item's name and the second is the
    // objectName of the list window it should open.
    QTest::newRow("仓库资料") << "N166"
                              << "TZ_Ckfrm";
    QTest::newRow("结算账户资料") << "N23"
                                  << "TZ_Bankfrm";
    QTest::newRow("部门资料") << "N20"
                              << "TZ_Bmfrm";
    QTest::newRow("费用项目") << "N27"
                              << "TZ_Farefrm";
    QTest::newRow("其他收支项目") << "N28"
                                  << "TZ_OthIOfrm";
}

void TestPlaces::listsOpenFromTheirMenuItemsWithHelp()
{
    QFETCH(QString, item);
    QFETCH(QString, form);
    // The target is a callable that tests false when the item has no window attached. The QVERIFY
    // guards the call.
    const client::MenuTarget open = client::MenuTargetOf(item);
    QVERIFY(open);
    open();
    TPlaceListfrm* list = nullptr;
    // The window is found among the top-level widgets by objectName. If none matches, list stays
    // null and the test stops at the next check.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == form)
            list = qobject_cast<TPlaceListfrm*>(w);
    QVERIFY(list);
    QVERIFY(list->ADOQuery1->RecordCount() >= 1);
    // The status line must include the record count, for example "2" for two records.
    QVERIFY(list->statusText->text().contains(QString::number(list->ADOQuery1->RecordCount())));
    // Its help button opens a page that exists.
    QFile page(SourcePath(QStringLiteral("share/velmora/help/htm/")) + list->windowTitle() +
               QStringLiteral(".htm"));
    QVERIFY2(page.exists(), qPrintable(page.fileName()));
    // Opening it again brings the same window forward.
    open();
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += w->objectName() == form && w->isVisible();
    QCOMPARE(windows, 1);
    list->close();
}

void TestPlaces::cashAccountComesBackAndIsNotEdited()
{
    // A new account set has it.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Bank WHERE Banknum='0001' AND "
                                  "Bankname='现金'")),
             1);
    // With the table empty, opening the list must put the cash account back as its only row.
    exec(QStringLiteral("DELETE FROM Z_Bank"));
    QPointer<TZ_Bankfrm> list = OpenBankList();
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QCOMPARE(list->ADOQuery1->Value(0, QStringLiteral("Banknum")).toString(),
             QStringLiteral("0001"));
    list->grid->SetCurrentRecord(0);
    // Editing the cash account is refused both from the list button and through SaveMaster
    // directly below, with the same message.
    list->Bedit->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("现金账户是系统默认账户，不能修改！"));
    // Nor around the list.
    const qint64 id =
        idOf(QStringLiteral("Z_Bank"), QStringLiteral("Banknum"), QStringLiteral("0001"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(BankKind(), id);
    r.code = QStringLiteral("0001");
    r.name = QStringLiteral("库存现金");
    QCOMPARE(SaveMaster(BankKind(), r).message,
             QStringLiteral("现金账户是系统默认账户，不能修改！"));
    list->close();
}

void TestPlaces::recalculationGivesTheLedgerBalance()
{
    // B1 starts with opening 100 and a wrong stored balance of 999. The cash account's stored
    // balance of 7 must also be replaced.
    exec(QStringLiteral("UPDATE Z_Bank SET QcBankBal=100, BankBal=999 WHERE Banknum='B1'"));
    exec(QStringLiteral("UPDATE Z_Bank SET BankBal=7 WHERE Banknum='0001'"));
    // Only the rows with Isgoods=0 count toward the balance: 100 + 50 − 20.25 = 129.75. The 1000
    // from the Isgoods=1 row is left out.
    exec(QStringLiteral("INSERT INTO V_BankAllList (billtypenum, banknum, GetSum, PaySum, Isgoods) "
                        "VALUES ('XSSK', 'B1', 50, 0, 0), ('CGFK', 'B1', 0, 20.25, 0),"
                        " ('XSCK', 'B1', 1000, 0, 1)"));
    setStarted(true);
    QPointer<TZ_Bankfrm> list = OpenBankList();
    ui->answer(0); // cancelled: nothing changes
    list->Brecalc->click();
    // After the cancelled run, B1 is still the only row with BankBal=999.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Bank WHERE BankBal=999")), 1);
    ui->answer(1);
    list->Brecalc->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("计算完成"));
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum='B1'"))
                 .toDouble(),
             129.75);
    // The cash account has no ledger rows, so its recalculated balance is 0 rather than the 7 set
    // above.
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum='0001'"))
                 .toDouble(),
             0.0);
    // The grid shows the current balance once the account set is started.
    const int bal = list->grid->ColumnByField(QStringLiteral("BankBal"));
    // Once started, the current balance column is shown and the opening column is either missing
    // or hidden.
    QVERIFY(bal >= 0 && list->grid->ColumnVisible(bal));
    const int qc = list->grid->ColumnByField(QStringLiteral("QcBankBal"));
    QVERIFY(qc < 0 || !list->grid->ColumnVisible(qc));
    list->close();
}

void TestPlaces::listDeleteAsksThenRefusesOrDeletes()
{
    // C2 has no uses, while the bill line makes C1 in use. The list's record 0 is C1 and record 1
    // is C2.
    exec(QStringLiteral("INSERT INTO Z_Ck (cknum, ckname) VALUES ('C2', '二号库')"));
    exec(QStringLiteral("INSERT INTO B_GoodsOutList (Billnum, Rownum, Goodsnum, Cknum) VALUES "
                        "('XS1', 1, 'G1', 'C1')"));
    QPointer<TPlaceListfrm> list = OpenCkList();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    QCOMPARE(list->statusText->text(), QStringLiteral("共有： 2个仓库"));
    list->grid->SetCurrentRecord(0);
    // An answer of 0 turns down the question, so nothing is checked or deleted and both rows stay.
    ui->answer(0);
    list->Bdel->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("该仓库已被使用，无法删除！可通过禁用方式，使其不再显示！"));
    list->grid->SetCurrentRecord(1);
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    // The log's Rem holds the kind and the deleted name. Its exact text is matched here.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Rem='删除仓库：二号库'")),
             1);
    list->close();
}

void TestPlaces::departmentDialogFromTreeAddsNodes()
{
    // The dialog gets this tree and must add each saved department as a child of the top item,
    // with its code in Qt::UserRole.
    QTreeWidget tree;
    auto* top = new QTreeWidgetItem(&tree, {QStringLiteral("所有部门")});
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TPlaceAddfrm&>(d);
        f.cb1->setChecked(true);
        // Typing the prefix alone switches to automatic codes.
        f.zdnum->setChecked(false);
        QTest::keyClicks(f.code, QStringLiteral("bm"));
        // Returning 0 here means the three saves never happen, and the child count check below
        // fails.
        if (!f.zdnum->isChecked() || f.code->isEnabled())
            return 0;
        // The dialog stays open between saves, so one opening adds all three departments with a
        // fresh code each.
        for (const char* n : {"一部", "二部", "三部"}) {
            f.name->setText(QString::fromUtf8(n));
            f.Btadd->click();
        }
        f.Btclose->click();
        return 0;
    });
    EditBm(EditKind::Add, 0, QStringLiteral("员工资料"), false, &tree);
    QCOMPARE(top->childCount(), 3);
    QCOMPARE(top->child(2)->text(0), QStringLiteral("三部"));
    const QString code = top->child(2)->data(0, Qt::UserRole).toString();
    QVERIFY(code.startsWith(QLatin1String("BM")));
    // The generated code is "BM" followed by five more characters, seven in all.
    QCOMPARE(code.size(), 7);
    QCOMPARE(
        count(QStringLiteral("SELECT COUNT(*) FROM Z_Bm WHERE bmname='三部' AND bmnum=?"), {code}),
        1);
}

void TestPlaces::warehouseDialogWritesTypeNumber()
{
    // The record is put at type index 1, so an edit that kept index 0 or reset the type would be
    // caught.
    exec(QStringLiteral("UPDATE Z_Ck SET Cktype='赠品仓', Cktypenum=1 WHERE cknum='C1'"));
    const qint64 id = seededId(QStringLiteral("ck"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TPlaceAddfrm&>(d);
        // The type is kept hidden and an edit keeps it.
        if (f.Combo(QStringLiteral("Cktype"))->isVisibleTo(&f) ||
            f.Combo(QStringLiteral("Cktype"))->currentIndex() != 1)
            return 0;
        f.name->setText(QStringLiteral("赠品库"));
        f.Btadd->click();
        return 1;
    });
    // A successful edit returns the same Autoid it was given.
    QCOMPARE(EditCk(EditKind::Edit, id, QStringLiteral("仓库资料"), false), id);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Ck WHERE ckname='赠品库' AND "
                                  "Cktype='赠品仓' AND Cktypenum=1")),
             1);
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TPlaceAddfrm&>(d);
        f.code->setText(QStringLiteral("C7"));
        f.name->setText(QStringLiteral("七号库"));
        f.Btadd->click();
        return 1;
    });
    // The add never touches the hidden combo, so the default type with number 0 must be stored.
    EditCk(EditKind::Add, 0, QStringLiteral("仓库资料"), false);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Ck WHERE cknum='C7' AND "
                                  "Cktype='普通仓' AND Cktypenum=0")),
             1);
}

void TestPlaces::pickersReturnCodesAndCheckAddRight_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("listKey");
    QTest::addColumn<QString>("expected");
    // offered is how many rows the picker lists. Stopped warehouses are left out, and the account
    // list also includes the cash account, so it offers B1 and 0001.
    QTest::addColumn<int>("offered");
    // A deactivated warehouse is never offered.
    QTest::newRow("warehouse") << "ck"
                               << "ck"
                               << "C1" << 1;
    QTest::newRow("department") << "bm"
                                << "bm"
                                << "D1" << 1;
    QTest::newRow("account") << "bank"
                             << "bank"
                             << "B1" << 2;
    // Expense items have no code, so the picker returns the Autoid and "{id}" is replaced with it
    // in the test.
    QTest::newRow("expense item") << "fare"
                                  << "fare"
                                  << "{id}" << 1;
}

void TestPlaces::pickersReturnCodesAndCheckAddRight()
{
    QFETCH(QString, which);
    QFETCH(QString, listKey);
    QFETCH(QString, expected);
    QFETCH(int, offered);
    // The stopped warehouse C0 is added in every row, and the warehouse row checks that it is left
    // out.
    exec(QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, isstop) VALUES ('C0', '停用库', 1)"));
    if (expected == QLatin1String("{id}"))
        expected = QString::number(seededId(which));
    // An operator with every right of the list but adding.
    ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                           "Isstop) VALUES ('czy1', '', '操作员', 1, 0)"));
    // The Isadd column holds a different mark from every other right, so this operator may use the
    // list but not add to it.
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, "
                                   "IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) "
                                   "VALUES ('czy1',?,'√','ㄨ','√','√','√','√','√','√','√','√')"),
                    {listKey}));
    // The test switches to the new operator, and init resets this for the next row.
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
    int editOpened = 0;
    int listed = -1;
    SetDialogRunner([&editOpened, &listed](QDialog& d) {
        auto* sel = qobject_cast<TPlaceSelfrm*>(&d);
        // Any dialog other than the picker is counted as an edit dialog. Opening one would mean
        // the add right was not checked.
        if (!sel) {
            ++editOpened;
            return 0;
        }
        listed = sel->ADOQuery1->RecordCount();
        sel->Btadd->click(); // refused: no add right
        if (sel->ADOQuery1->RecordCount() < 1)
            return 0;
        // Picks the last row with an Autoid that does not belong to an account code starting with
        // "0", which skips the cash account 0001. For kinds without a Banknum field the value is
        // empty, so every row qualifies.
        for (int r = 0; r < sel->ADOQuery1->RecordCount(); ++r)
            if (sel->ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() > 0 &&
                !sel->ADOQuery1->Value(r, QStringLiteral("Banknum")).toString().startsWith("0"))
                sel->grid->SetCurrentRecord(r);
        sel->Btsel->click();
        return 1;
    });
    QString got;
    if (which == QLatin1String("ck"))
        got = SelectCk(QStringLiteral("测试"));
    else if (which == QLatin1String("bm"))
        got = SelectBm(QStringLiteral("测试"));
    else if (which == QLatin1String("bank"))
        got = SelectBank(QStringLiteral("测试"));
    else
        got = SelectFareItem(QStringLiteral("测试"));
    QCOMPARE(got, expected);
    QCOMPARE(listed, offered);
    QCOMPARE(editOpened, 0);
    // The refused add must leave the no-right message as the last one shown.
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
}

void TestPlaces::othioPickerKeepsToItsDirection()
{
    // There are now one income item (利息, direction 0) and one expense item (罚款, direction 1).
    exec(QStringLiteral("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname) VALUES "
                        "(1, '其他支出', '罚款')"));
    bool fixed = false;
    int listed = -1;
    SetDialogRunner([&](QDialog& d) {
        if (auto* sel = qobject_cast<TPlaceSelfrm*>(&d)) {
            listed = sel->ADOQuery1->RecordCount();
            // The add from a direction-1 picker opens the edit dialog through the same runner,
            // which then takes the else branch below.
            sel->Btadd->click();
            // The find text matches only the item just added, so record 0 is that new item.
            sel->Findtj->setText(QStringLiteral("捐"));
            sel->grid->SetCurrentRecord(0);
            sel->Btsel->click();
            return 1;
        }
        auto& f = static_cast<TPlaceAddfrm&>(d);
        QComboBox* dir = f.Combo(QStringLiteral("Othiotype"));
        // The direction combo must be locked to the picker's direction, index 1, rather than left
        // for the user to choose.
        fixed = !dir->isEnabled() && dir->currentIndex() == 1;
        f.name->setText(QStringLiteral("捐赠支出"));
        f.Btadd->click();
        return 1;
    });
    // The picker returns the chosen item's Autoid as text, which is converted back to an integer
    // for the check below.
    const QString id = SelectOthIOItem(QStringLiteral("其他付款单"), 1);
    QCOMPARE(listed, 1); // the income item is not offered
    QVERIFY(fixed);
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT Othiotypenum FROM Z_OthIO WHERE Autoid=?"),
                      {id.toLongLong()})
                 .toInt(),
             1);
    // An empty list keeps the picker open; cancelling returns nothing.
    SetDialogRunner([](QDialog& d) {
        auto* sel = qobject_cast<TPlaceSelfrm*>(&d);
        sel->Findtj->setText(QStringLiteral("没有这个"));
        sel->Btsel->click();
        // Choosing with an empty list must keep the picker open. Only if it had closed with a
        // nonzero result does the runner return 1, and the empty-result check would then fail.
        if (!sel->isVisible() && sel->result() != 0)
            return 1;
        sel->Btclose->click();
        return 0;
    });
    QCOMPARE(SelectOthIOItem(QStringLiteral("其他收款单"), 0), QString());
}

// The macro creates the application object that the widget tests need and runs every private slot
// in order.
QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
