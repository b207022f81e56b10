/*
 * Tests supplier master data on a fresh database for each test: the save, delete and deactivate
 * rules through SaveMaster, DeleteMaster and DeactivateMaster, then the list window, the add
 * dialog, the picker and the search. init creates a ScriptedUi and a TestDb and logs in as Admin.
 * cleanup tears them down in reverse order once deferred deletes have run. Helpers insert rows
 * straight into the tables and read results back with Count and ScalarOn, so only the code under
 * test writes Sys_logs rows. Dialog tests install a lambda with SetDialogRunner that plays the
 * user's part, and its return value stands in for the dialog result.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "GysForms.h"
#include "MasterFixture.h"
#include "MasterOps.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The supplier list, its dialog, picker and search, and the work beneath.
class TestSuppliers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveRefusals_data();
    void saveRefusals();
    void staleEditIsRefused();
    void codeChangeCarriesToGoodsAndLockedByBills();
    void deleteRefusals_data();
    void deleteRefusals();
    void deactivatedStillBlocksItsCategory();

    void listDeletesAndDeactivatesWithRefusals();
    void dialogAddsWithAutomaticCodeAndRootCategory();
    void dialogHidesOpeningsOnceStarted();
    void pickerLeavesOutDeactivatedAndChecksAddRight();
    void searchWithOnlyUpperBound();

private:
    // Both fields are rebuilt in init and dropped in cleanup, so no rows or scripted answers carry
    // over between tests.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

namespace {
// Inserts a supplier with raw SQL, bypassing SaveMaster, so it writes no log row; the log counts
// in the tests depend on that. The balance goes into both gysbal and YfSum, YufSum is the literal
// 0, and py is left empty. It returns the Autoid found by code, so the codes within a test must be
// unique.
qint64 addGys(const QString& code, const QString& name, const QString& sort = "00", double bal = 0,
              int stop = 0)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, py, GysSortnum, gysbal, YfSum,"
                            " YufSum, isstop) VALUES (?,?,?,?,?,?,0,?)"),
             {code, name, QString(), sort, bal, bal, stop});
    return ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT Autoid FROM Z_Gys WHERE gysnum=?"),
                    {code})
        .toLongLong();
}
// An unapproved purchase bill naming the supplier.
void billNaming(const QString& gysnum)
{
    // Always uses the same bill number, and each test calls this at most once. IsSh is 0, which
    // makes the bill unapproved.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO B_GoodsIn (Billnum, Billdate, GysNum, Banknum, IsSh) "
                            "VALUES ('CG202401010001','2024-01-01',?,'',0)"),
             {gysnum});
}
using MasterFixture::Count;
// Runs a list query with its binds and returns the gysnum values in result order, trimmed so that
// column padding does not affect the comparisons.
QStringList codesOf(const SqlWithBinds& q)
{
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList got;
    while (r.next())
        got << r.value(QStringLiteral("gysnum")).toString().trimmed();
    return got;
}
} // namespace

void TestSuppliers::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestSuppliers::cleanup()
{
    // Deleted windows are destroyed here, while the database and the scripted UI they may touch
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clears the runner so that a lambda capturing locals of the finished test is never called
    // again.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

// Each row is checked against one seeded supplier, S1 named 长江五金. The lower-case "s1" is refused
// as a taken code even though the same name is accepted, so the code check ignores case and runs
// before the name question. A matching name without acceptance returns the SameName question, and
// with acceptance the row is saved.
void TestSuppliers::saveRefusals_data()
{
    struct Row
    {
        const char* name;
        const char* code;
        const char* gysname;
        bool accepted;
        SaveOutcome::Kind kind;
        const char* message;
    };
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("gysname");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const Row rows[] = {
        {"blank code", "  ", "新供应商", false, SaveOutcome::NoCode, "必须输入供应商编码！"},
        {"blank name", "S9", "   ", false, SaveOutcome::NoName, "必须输入供应商名称！"},
        {"code taken, other case", "s1", "新供应商", true, SaveOutcome::CodeTaken,
         "供应商编号已存在，请重新输入！"},
        {"same name asks", "S9", "长江五金", false, SaveOutcome::SameName,
         "资料中已存在同名的供应商，是否继续保存？"},
        {"same name accepted", "S9", "长江五金", true, SaveOutcome::Saved, ""},
    };
    // The kind is stored as an int because the column is declared as int.
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromUtf8(r.code) << QString::fromUtf8(r.gysname)
                              << r.accepted << int(r.kind) << QString::fromUtf8(r.message);
}

void TestSuppliers::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, gysname);
    QFETCH(bool, accepted);
    QFETCH(int, kind);
    QFETCH(QString, message);
    addGys(QStringLiteral("S1"), QStringLiteral("长江五金"));
    SaveRequest r;
    r.code = code;
    r.name = gysname;
    r.sameNameAccepted = accepted;
    const SaveOutcome o = SaveMaster(GysKind(), r);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.message, message);
    // Only Saved adds a second supplier and exactly one log row under the supplier module name.
    // Every refusal leaves the table and the log untouched.
    const bool saved = kind == SaveOutcome::Saved;
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Gys")), saved ? 2 : 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Modname='供应商资料'")),
             saved ? 1 : 0);
}

// An edit carries r.loaded, the row as it was read before editing. Any change made meanwhile on
// another connection makes the save Stale.
void TestSuppliers::staleEditIsRefused()
{
    const qint64 id = addGys(QStringLiteral("S1"), QStringLiteral("甲"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(GysKind(), id);
    r.code = QStringLiteral("S1");
    r.name = QStringLiteral("甲二");
    r.values = {{"tel", "123"}};
    // Another operator changes the telephone meanwhile, on their own
    // connection.
    QSqlDatabase other = db->SecondConnection(QStringLiteral("other-operator"));
    MustExec(other, QStringLiteral("UPDATE Z_Gys SET tel='999' WHERE Autoid=?"), {id});
    const SaveOutcome o = SaveMaster(GysKind(), r);
    QCOMPARE(int(o.kind), int(SaveOutcome::Stale));
    QCOMPARE(o.message, GysKind().msgStale);
    // The refused save changed nothing: the other operator's telephone and the old name are both
    // still there.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Gys WHERE tel='999' AND gysname='甲'")),
             1);
    MustExec(other, QStringLiteral("DELETE FROM Z_Gys WHERE Autoid=?"), {id});
    // With the row deleted and no snapshot at all, the save is still Stale, and no attempt in this
    // test leaves a log row.
    r.loaded = {};
    QCOMPARE(int(SaveMaster(GysKind(), r).kind), int(SaveOutcome::Stale));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 0);
}

// A code change is carried into Z_Goods.Mrgysnum. Once an unapproved bill names the new code, any
// further code change is refused as Stale and nothing is touched.
void TestSuppliers::codeChangeCarriesToGoodsAndLockedByBills()
{
    const qint64 id = addGys(QStringLiteral("S1"), QStringLiteral("甲"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Mrgysnum) VALUES "
                            "('G1','螺丝','S1')"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(GysKind(), id);
    r.code = QStringLiteral("S2");
    r.name = QStringLiteral("甲");
    QCOMPARE(int(SaveMaster(GysKind(), r).kind), int(SaveOutcome::Saved));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Goods WHERE Mrgysnum='S2'")), 1);

    billNaming(QStringLiteral("S2"));
    // The snapshot is reread after the first save, so the Stale result below can come only from
    // the bill and not from an outdated snapshot.
    r.loaded = ReadMasterRow(GysKind(), id);
    r.code = QStringLiteral("S3");
    QCOMPARE(int(SaveMaster(GysKind(), r).kind), int(SaveOutcome::Stale));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Gys WHERE gysnum='S2'")), 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Goods WHERE Mrgysnum='S2'")), 1);
}

// Any non-zero balance refuses a delete, whether positive (0.01) or negative (-0.01). When a bill
// also exists, the balance message wins, so the balance is checked first. A bill alone gives its
// own message, which suggests deactivating instead.
void TestSuppliers::deleteRefusals_data()
{
    QTest::addColumn<double>("bal");
    QTest::addColumn<bool>("inBill");
    QTest::addColumn<QString>("refusal");
    const QString balance = QStringLiteral("该供应商存在往来余额！不能删除！");
    QTest::newRow("payable 0.01, no bill") << 0.01 << false << balance;
    QTest::newRow("advance -0.01 and a bill: balance first") << -0.01 << true << balance;
    QTest::newRow("in an unapproved purchase bill")
        << 0.0 << true
        << QStringLiteral("该供应商存在业务记录，无法删除！可通过禁用方式，使其不再显示！");
    QTest::newRow("free") << 0.0 << false << QString();
}

void TestSuppliers::deleteRefusals()
{
    QFETCH(double, bal);
    QFETCH(bool, inBill);
    QFETCH(QString, refusal);
    // bal becomes both gysbal and YfSum through addGys.
    const qint64 id = addGys(QStringLiteral("S1"), QStringLiteral("甲"), QStringLiteral("00"), bal);
    if (inBill)
        billNaming(QStringLiteral("S1"));
    const ActionOutcome o = DeleteMaster(GysKind(), id);
    // The delete is done exactly when no refusal is expected. It then removes the row and writes
    // one delete log row.
    QCOMPARE(o.done, refusal.isEmpty());
    QCOMPARE(o.message, refusal);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Gys")), o.done ? 0 : 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='删除' AND "
                                  "Modname='供应商资料'")),
             o.done ? 1 : 0);
}

// Category 01 sits under root 00 at level 1. A deactivated supplier is gone from that category's
// list, yet it still stops the category from being deleted.
void TestSuppliers::deactivatedStillBlocksItsCategory()
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES "
                            "('GYS','01','五金','00',1)"));
    const qint64 id = addGys(QStringLiteral("S1"), QStringLiteral("甲"), QStringLiteral("01"));
    QVERIFY(DeactivateMaster(GysKind(), id).done);
    // A second deactivation of the same row is refused with the kind's stale message.
    QCOMPARE(DeactivateMaster(GysKind(), id).message, GysKind().msgStopStale);
    QCOMPARE(codesOf(MasterListSql(GysKind(), QStringLiteral("01"), {})), QStringList{});
    QCOMPARE(DeleteMasterCategory(GysKind(), QStringLiteral("01")).message,
             QStringLiteral("该类别中包含供应商资料，必须删除所有包含的供应商信息后才能删除！"));
}

// S1 carries a balance of 5 and cannot be deleted; S2 and S3 are free. The grid is assumed to list
// S1, S2, S3 in that order.
void TestSuppliers::listDeletesAndDeactivatesWithRefusals()
{
    addGys(QStringLiteral("S1"), QStringLiteral("甲"), QStringLiteral("00"), 5);
    addGys(QStringLiteral("S2"), QStringLiteral("乙"));
    addGys(QStringLiteral("S3"), QStringLiteral("丙"));
    QPointer<TZ_Gysfrm> list = OpenGysList();
    QCOMPARE(list->windowTitle(), QStringLiteral("供应商资料"));
    QCOMPARE(list->statusText->text(), QStringLiteral("全部供应商 ：共 3 位供应商"));
    list->grid->SetCurrentRecord(0);
    // Queues the Yes answer before the click, so the confirmation box is answered when it opens.
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确认删除供应商  \" 甲 \" 吗？"));
    // The delete was confirmed and then refused by the balance rule.
    QCOMPARE(ui->lastInfo(), QStringLiteral("该供应商存在往来余额！不能删除！"));
    // Row 1 is S2. Deleting it leaves S1 and S3, so S3 moves to row 1 for the deactivation below.
    list->grid->SetCurrentRecord(1);
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    list->grid->SetCurrentRecord(1);
    ui->answer(1);
    list->isstop->click();
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确定要禁用供应商：“丙”吗？"));
    // Deactivating hides S3 from the list. Count here reads the isstop value itself, which must be
    // 1.
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QCOMPARE(Count(QStringLiteral("SELECT isstop FROM Z_Gys WHERE gysnum='S3'")), 1);
    list->close();
}

// The dialog opens in category 01, which is checked by its name. Typing a prefix into the emptied
// code field must leave automatic numbering on, and the saved code is the prefix upper-cased plus
// five digits starting at 1 ("sp" becomes SP00001). The name is trimmed before saving.
void TestSuppliers::dialogAddsWithAutomaticCodeAndRootCategory()
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES "
                            "('GYS','01','五金','00',1)"));
    // Returning 0 ends the dialog as cancelled, so any failed check shows up as the id assertion
    // failing.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_GysAddfrm&>(d);
        if (f.sortName->text() != QStringLiteral("五金"))
            return 0;
        f.code->setText(QString());
        QTest::keyClicks(f.code, QStringLiteral("sp"));
        if (!f.zdnum->isChecked())
            return 0;
        f.name->setText(QStringLiteral("  新供应商 "));
        // Typing the tree's root saves the supplier without a category.
        f.sortName->setText(QStringLiteral("全部供应商"));
        f.Btadd->click();
        return 1;
    });
    const qint64 id =
        EditGys(EditKind::Add, 0, QStringLiteral("供应商资料"), QStringLiteral("01"), false);
    QVERIFY(id > 0);
    const QVariantMap row = ReadMasterRow(GysKind(), id);
    QCOMPARE(row.value("gysnum").toString().trimmed(), QStringLiteral("SP00001"));
    QCOMPARE(row.value("gysname").toString().trimmed(), QStringLiteral("新供应商"));
    // Typing the root's name stores category 00 and its name 未分类 rather than any tree node.
    QCOMPARE(row.value("gyssortnum").toString().trimmed(), QStringLiteral("00"));
    QCOMPARE(row.value("gyssortname").toString().trimmed(), QStringLiteral("未分类"));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Rem=?"),
                   {QStringLiteral("新增供应商：新供应商")}),
             1);
}

// Once the books are started, the opening-balance group is hidden. A value typed into its hidden
// field is not saved, and all six opening and running balance columns stay 0.
void TestSuppliers::dialogHidesOpeningsOnceStarted()
{
    MasterFixture::SetStarted(true);
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_GysAddfrm&>(d);
        if (f.opening.group->isVisibleTo(&f))
            return 0;
        f.code->setText(QStringLiteral("S7"));
        f.name->setText(QStringLiteral("某供应商"));
        f.opening.first->setText(QStringLiteral("50"));
        f.Btadd->click();
        return 1;
    });
    QVERIFY(EditGys(EditKind::Add, 0, QStringLiteral("供应商资料"), QStringLiteral("00"), false));
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Qcyf, Qcyuf, QcGysBal, YfSum, YufSum, gysbal "
                                          "FROM Z_Gys WHERE gysnum='S7'"));
    QVERIFY(q.next());
    for (int i = 0; i < 6; ++i)
        QCOMPARE(q.value(i).toDouble(), 0.0);
}

// S2 is deactivated, and the operator lacks the add right on "gys". Any dialog other than the
// picker is counted as an edit dialog and cancelled, so editOpened stays 0 only if Btadd opened
// nothing.
void TestSuppliers::pickerLeavesOutDeactivatedAndChecksAddRight()
{
    addGys(QStringLiteral("S1"), QStringLiteral("甲"));
    addGys(QStringLiteral("S2"), QStringLiteral("甲停"), QStringLiteral("00"), 0, 1);
    MasterFixture::OperatorWithoutAdd(QStringLiteral("gys"));
    int editOpened = 0;
    int listed = -1, found = -1;
    SetDialogRunner([&](QDialog& d) {
        auto* sel = qobject_cast<TSel_gysfrm*>(&d);
        if (!sel) {
            ++editOpened;
            return 0;
        }
        // The list holds only S1 at first because deactivated suppliers are left out.
        listed = sel->ADOQuery1->RecordCount();
        sel->Findtj->setText(QStringLiteral("甲"));
        // The search text matches both names, but only S1 is found because the filter still
        // excludes S2.
        found = sel->ADOQuery1->RecordCount();
        sel->Btadd->click(); // refused: no add right on "gys"
        sel->grid->SetCurrentRecord(0);
        sel->Btsel->click();
        return 1;
    });
    // SelectGys writes the chosen supplier's name and code into these two strings.
    QString name, code;
    SelectGys(0, name, code);
    QCOMPARE(listed, 1);
    QCOMPARE(found, 1);
    QCOMPARE(code, QStringLiteral("S1"));
    QCOMPARE(name, QStringLiteral("甲"));
    QCOMPARE(editOpened, 0);
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
}

// Only the upper code bound is given (S2), so the search keeps S1 and S2 and drops S3.
void TestSuppliers::searchWithOnlyUpperBound()
{
    addGys(QStringLiteral("S1"), QStringLiteral("甲"));
    addGys(QStringLiteral("S2"), QStringLiteral("乙"), QStringLiteral("00"), 0, 1);
    addGys(QStringLiteral("S3"), QStringLiteral("丙"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TFindGj_gysfrm&>(d);
        f.ecode->setText(QStringLiteral("S2"));
        f.Btent->click();
        return 1;
    });
    // Deactivated suppliers are found by the search.
    QCOMPARE(codesOf(FindGysWhere(QStringLiteral("gys"))), (QStringList{"S1", "S2"}));
}

QTEST_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
