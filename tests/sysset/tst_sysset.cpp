/*
 * Qt Test cases that drive the system-setup operations and their forms against a TestDb created
 * for each case: opening balances, starting the account set, the option dialog and its restore,
 * the reminders, and the table and layout designer. init builds a ScriptedUi and a TestDb and logs
 * in as the administrator with UserMod 0. cleanup flushes deferred deletes, clears the dialog
 * runner and drops both objects. Cases seed rows with MustExec, then call the operations directly
 * or click the forms, and check the result with count, num and ScalarOn on DmFrm's main and config
 * connections. asOperator replaces the administrator with a restricted user, so it must come after
 * any setup that needs full rights.
 */
#include "AcctState.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysSetForms.h"
#include "SysSetOps.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Options, opening balances, the start of the account set, the reminders
// and the table designer.
class TestSysSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingNetOfSupplierAndCustomer_data();
    void openingNetOfSupplierAndCustomer();
    void openingOfGoneRowAndAfterStartRefused();
    void openingListsTreeAndQuickFind();
    void openingListEditWritesRowAndDisabledAfterStart();

    void startCopiesOpeningsAndMarksStarted();
    void startFailureLeavesOpeningPhase_data();
    void startFailureLeavesOpeningPhase();
    void startDialogSaysSuccessOnlyAfterCommit();

    void restoreDefaultsChangesExactlyTheListedColumns_data();
    void restoreDefaultsChangesExactlyTheListedColumns();
    void restoreAndSaveNeedTheEditRight();
    void dialogApproveOnSaveAndTypedDefaults();

    void remindersListOverdueRows();
    void stopOrderChecksRightStateAndLogs();

    void designerBuildsAndAddsColumns();
    void designerFailedStatementMarksNothing();
    void designerRefusals_data();
    void designerRefusals();
    void layoutRenumberAndCopy();

private:
    // Created in init and reset in cleanup, so each case gets its own database and its own
    // scripted answers.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    // Reads the first column of a scalar query on the main connection as int. It serves both
    // COUNT(*) and single flag columns such as Isstop or IsStat.
    static int count(const QString& sql, const Binds& b = {});
    // Like count but as double. Balance checks wrap columns in COALESCE so an unset balance reads
    // as 0.
    static double num(const QString& sql, const Binds& b = {});
    // Adds user czy1 with Usermod 1 and one Sys_UserMod row for modtype. Every right in that row
    // is √ except IsEdit, which takes isEdit, and the user then becomes current. The cases pass √
    // to grant editing and ㄨ to withhold it.
    void asOperator(const QString& modtype, const QString& isEdit);
    // Seeds two suppliers in sorts 01 and 02, an active customer KH01, a stopped customer KH02 and
    // one bank account ZH01. The opening-balance and start cases rely on these codes.
    void addPartners();
};

int TestSysSet::count(const QString& sql, const Binds& b)
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}

double TestSysSet::num(const QString& sql, const Binds& b)
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toDouble();
}

// PubState is shared global state that asOperator and some cases change, so each case starts again
// as Admin with UserMod 0.
void TestSysSet::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestSysSet::cleanup()
{
    // Destroys objects queued with deleteLater before db and ui are reset, so they go while the
    // connections still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops any dialog runner a case installed so it cannot answer dialogs in the next case.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

void TestSysSet::asOperator(const QString& modtype, const QString& isEdit)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                            "Isstop) VALUES ('czy1', '', '操作员', 1, 0)"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit, "
                            "Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) VALUES "
                            "('czy1', ?, '√','√',?,'√','√','√','√','√','√','√')"),
             {modtype, isEdit});
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
}

void TestSysSet::addPartners()
{
    const QSqlDatabase m = DmFrm->ADOConnMain;
    MustExec(m, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, GysSortnum) VALUES "
                               "('GYS01', '甲供应商', '01'), ('GYS02', '乙供应商', '02')"));
    MustExec(m, QStringLiteral("INSERT INTO Z_Kh (khnum, khname, khsortnum, isstop) VALUES "
                               "('KH01', '甲客户', '01', 0), ('KH02', '停用客户', '01', 1)"));
    MustExec(m, QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname) VALUES ('ZH01', '基本户')"));
}

// ------------------------------------------------------------ opening balances

void TestSysSet::openingNetOfSupplierAndCustomer_data()
{
    // Each row holds the kind, the two opening amounts and the expected net, which is first minus
    // second. For example 1000 − 300 = 700, and 300 − 1000 = −700 shows that a negative net is
    // kept. 1234.5678 − 34.5678 checks that the decimals cancel to exactly 1200.
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("net");
    QTest::newRow("supplier owed more than prepaid")
        << int(OpeningKind::Gys) << 1000.0 << 300.0 << 700.0;
    QTest::newRow("supplier prepaid more than owed")
        << int(OpeningKind::Gys) << 300.0 << 1000.0 << -700.0;
    QTest::newRow("customer with decimals")
        << int(OpeningKind::Kh) << 1234.5678 << 34.5678 << 1200.0;
    QTest::newRow("customer cleared") << int(OpeningKind::Kh) << 0.0 << 0.0 << 0.0;
}

void TestSysSet::openingNetOfSupplierAndCustomer()
{
    QFETCH(int, kind);
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, net);
    addPartners();
    const bool gys = OpeningKind(kind) == OpeningKind::Gys;
    const QString code = gys ? QStringLiteral("GYS01") : QStringLiteral("KH01");
    // Only the entered amounts and the net are written. The code picks the supplier or customer
    // row from the kind.
    const OpeningOutcome o = SaveOpeningBalance(OpeningKind(kind), code, first, second);
    QVERIFY2(o.saved, qPrintable(o.message));
    QCOMPARE(o.net, net);
    // Columns 0–2 are first, second and net in that order for both kinds, so the checks below are
    // the same for both.
    const QString sql =
        gys ? QStringLiteral("SELECT Qcyf, Qcyuf, QcGysBal FROM Z_Gys WHERE gysnum=?")
            : QStringLiteral("SELECT Qcys, Qcyus, Qckhbal FROM Z_Kh WHERE khnum=?");
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain, sql, {code});
    QVERIFY(q.next());
    // Stored values are compared within 1e-6 instead of exactly, so that rounding by the back end
    // does not fail the case.
    QVERIFY(qAbs(q.value(0).toDouble() - first) < 1e-6);
    QVERIFY(qAbs(q.value(1).toDouble() - second) < 1e-6);
    QVERIFY(qAbs(q.value(2).toDouble() - net) < 1e-6);
    // The running balances wait for the start.
    QCOMPARE(num(gys ? QStringLiteral("SELECT COALESCE(gysbal,0) FROM Z_Gys WHERE gysnum=?")
                     : QStringLiteral("SELECT COALESCE(khbal,0) FROM Z_Kh WHERE khnum=?"),
                 {code}),
             0.0);
}

void TestSysSet::openingOfGoneRowAndAfterStartRefused()
{
    addPartners();
    // Bank takes a single amount. NONE matches no account, so the save is refused with that kind's
    // own gone message.
    OpeningOutcome o = SaveOpeningBalance(OpeningKind::Bank, QStringLiteral("NONE"), 5);
    QVERIFY(!o.saved);
    QCOMPARE(o.message, OpeningGoneMessage(OpeningKind::Bank));

    // After the start, the customer opening is refused and Qcys stays at its unset value.
    QVERIFY(StartAccountSet(QDate(2026, 3, 1)).started);
    o = SaveOpeningBalance(OpeningKind::Kh, QStringLiteral("KH01"), 100, 0);
    QVERIFY(!o.saved);
    QCOMPARE(num(QStringLiteral("SELECT COALESCE(Qcys,0) FROM Z_Kh WHERE khnum='KH01'")), 0.0);
}

void TestSysSet::openingListsTreeAndQuickFind()
{
    addPartners();
    // Lists the codes for one kind, sort node and find text. Column 1 of every kind's list holds
    // the code, so that column is read and trimmed.
    auto codes = [](OpeningKind k, const QString& sort, const QString& find) {
        const SqlWithBinds s = OpeningListSql(k, sort, find);
        QSqlQuery q = RunQuery(DmFrm->ADOConnMain, s.sql, s.binds);
        QStringList out;
        while (q.next())
            out << q.value(1).toString().trimmed();
        return out;
    };
    // A deactivated customer is left out under the tree but found by the
    // quick find.
    QCOMPARE(codes(OpeningKind::Kh, QStringLiteral("00"), {}), QStringList{"KH01"});
    QCOMPARE(codes(OpeningKind::Kh, QStringLiteral("01"), {}), QStringList{"KH01"});
    QCOMPARE(codes(OpeningKind::Kh, QStringLiteral("00"), QStringLiteral("停用")),
             QStringList{"KH02"});
    // Sort 02 narrows the suppliers to GYS02 alone.
    QCOMPARE(codes(OpeningKind::Gys, QStringLiteral("02"), {}), QStringList{"GYS02"});
    // A find text of % matches nothing, so it is not treated as a LIKE wildcard.
    QCOMPARE(codes(OpeningKind::Gys, QStringLiteral("00"), QStringLiteral("%")), QStringList{});
    // 0001 is not inserted by this case, so it comes with the test database. The bank list ignores
    // the sort and find arguments here and orders by code.
    QCOMPARE(codes(OpeningKind::Bank, {}, {}), (QStringList{"0001", "ZH01"}));
}

void TestSysSet::openingListEditWritesRowAndDisabledAfterStart()
{
    addPartners();
    TQc_listfrm* list = OpenQcGys(QStringLiteral("test"));
    list->show();
    int row = -1;
    // Finds the grid row of GYS01 by scanning the query; if there are several matches, the last
    // one wins.
    for (int r = 0; r < list->ADOQuery1->RecordCount(); ++r)
        if (list->ADOQuery1->Value(r, QStringLiteral("gysnum")).toString() == "GYS01")
            row = r;
    QVERIFY(row >= 0);
    list->grid->SetCurrentRecord(row);
    // The runner handles only the edit form: it types 1000 and 300 and checks that the net field
    // already shows 700. Only then does it press Btadd and return 1. Any other dialog, or a wrong
    // net, returns 0 without saving, so the checks below fail.
    SetDialogRunner([](QDialog& d) {
        auto* f = qobject_cast<TQc_EditFrm*>(&d);
        if (!f)
            return 0;
        f->first->setText(QStringLiteral("1000"));
        f->second->setText(QStringLiteral("300"));
        if (f->net->text() != QLatin1String("700"))
            return 0;
        f->Btadd->click();
        return 1;
    });
    list->Bedit->click();
    // Both the grid's in-memory row and the table must show the new net of 700.
    QCOMPARE(list->ADOQuery1->Value(row, QStringLiteral("QcGysBal")).toDouble(), 700.0);
    QCOMPARE(num(QStringLiteral("SELECT QcGysBal FROM Z_Gys WHERE gysnum='GYS01'")), 700.0);
    // The list is closed and then deleted at once, so no second list is alive when the bank list
    // opens.
    list->close();
    delete list;

    QVERIFY(StartAccountSet(QDate(2026, 3, 1)).started);
    TQc_listfrm* after = OpenQcBank(QStringLiteral("test"));
    // Once the set is started, the bank list opens read-only and its edit button is disabled.
    QVERIFY(!after->Bedit->isEnabled());
    QVERIFY(after->grid->GridReadOnly());
    delete after;
}

// -------------------------------------------------------------------- start

void TestSysSet::startCopiesOpeningsAndMarksStarted()
{
    addPartners();
    QVERIFY(SaveOpeningBalance(OpeningKind::Gys, QStringLiteral("GYS01"), 1000, 300).saved);
    QVERIFY(SaveOpeningBalance(OpeningKind::Kh, QStringLiteral("KH01"), 0, 0).saved);
    // KH01 keeps Qcys and Qcyus at 0 while its net is forced to 500. The start must take Qckhbal
    // itself rather than recompute it from the two amounts.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Z_Kh SET Qckhbal=500 WHERE khnum='KH01'")); // copied as is
    QVERIFY(SaveOpeningBalance(OpeningKind::Bank, QStringLiteral("ZH01"), 2500.5).saved);
    // One opening stock row: 10 units at 2.5 for a total of 25.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, FirQuantity, "
                            "FirPrice, FirSum) VALUES ('SP01', 'CK01', '', 10, 2.5, 25)"));
    // Live rows of an earlier attempt are replaced, not added to.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity) VALUES "
                            "('OLD', 'CK01', '', 99)"));
    // The progress callback receives the step numbers, and a successful start reports steps 1 to 8
    // once each, in order.
    QList<int> steps;
    const StartOutcome o = StartAccountSet(QDate(2026, 3, 17), [&](int s) { steps << s; });
    QVERIFY2(o.started, qPrintable(o.message));
    QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    // GYS01's opening amounts move to the running sums: 1000 owed, 300 prepaid and a balance of
    // 700. GYS02 had no opening, so it ends at 0.
    QCOMPARE(num(QStringLiteral("SELECT YfSum FROM Z_Gys WHERE gysnum='GYS01'")), 1000.0);
    QCOMPARE(num(QStringLiteral("SELECT YufSum FROM Z_Gys WHERE gysnum='GYS01'")), 300.0);
    QCOMPARE(num(QStringLiteral("SELECT gysbal FROM Z_Gys WHERE gysnum='GYS01'")), 700.0);
    QCOMPARE(num(QStringLiteral("SELECT gysbal FROM Z_Gys WHERE gysnum='GYS02'")), 0.0);
    QCOMPARE(num(QStringLiteral("SELECT YsSum FROM Z_Kh WHERE khnum='KH01'")), 0.0);
    // khbal is 500 even though YsSum is 0, which confirms the stored net was copied.
    QCOMPARE(num(QStringLiteral("SELECT khbal FROM Z_Kh WHERE khnum='KH01'")), 500.0);
    QCOMPARE(num(QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum='ZH01'")), 2500.5);
    // Only the SP01 row remains in V_Stock, so the OLD row was removed, and its Allsum of 25 is
    // the FirSum of the opening row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM V_Stock")), 1);
    QCOMPARE(num(QStringLiteral("SELECT Allsum FROM V_Stock WHERE Goodsnum='SP01'")), 25.0);

    const AccountSetState s = ReadAccountSetState(DmFrm->ADOConnMain);
    QVERIFY(s.started);
    // The start date of 2026-03-17 is stored as 2026-03-01: both dates go to the first of the
    // month.
    QCOMPARE(s.statDate, QDate(2026, 3, 1));
    QCOMPARE(s.nowDate, QDate(2026, 3, 1));
    // Mons is cast to text and only its first 10 characters are compared, so any time part is
    // ignored.
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT CAST(Mons AS TEXT) FROM V_MonOverGoods"))
                 .toString()
                 .left(10),
             QStringLiteral("2026-03-01"));
    // The client's copy follows, and a second start is refused.
    QVERIFY(IsSysStarted());
    // Starting a set that has already started is refused, whatever the date.
    QVERIFY(!StartAccountSet(QDate(2026, 4, 1)).started);
}

void TestSysSet::startFailureLeavesOpeningPhase_data()
{
    // Steps start at 1, so with 0 the callback never throws; instead a renamed table makes a
    // statement fail. With 7 or 8, the callback throws after that step is reported.
    QTest::addColumn<int>("failAtStep"); // 0: a statement of the start fails
    QTest::newRow("statement fails midway") << 0;
    QTest::newRow("failure after the balances") << 7;
    QTest::newRow("failure after the state, before commit") << 8;
}

void TestSysSet::startFailureLeavesOpeningPhase()
{
    QFETCH(int, failAtStep);
    addPartners();
    QVERIFY(SaveOpeningBalance(OpeningKind::Gys, QStringLiteral("GYS01"), 1000, 300).saved);
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, FirQuantity, "
                            "FirPrice, FirSum) VALUES ('SP01', 'CK01', '', 10, 2.5, 25)"));
    // The rename is not undone because the database is discarded in cleanup.
    if (failAtStep == 0)
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("ALTER TABLE V_MonOverGoodsFz RENAME TO V_MonOverGoodsFzX"));
    bool threw = false;
    try {
        // The outcome is ignored: each row must end in an exception, whether from the callback or
        // from the failing statement.
        StartAccountSet(QDate(2026, 3, 1), [&](int s) {
            if (s == failAtStep)
                throw std::runtime_error("injected");
        });
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
    // Every write of the start is rolled back: the set is not started, has no start date, has no
    // live stock or month rows, and the supplier balance is unset.
    const AccountSetState s = ReadAccountSetState(DmFrm->ADOConnMain);
    QVERIFY(!s.started);
    QVERIFY(!s.statDate.isValid());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM V_Stock")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM V_MonOverGoods")), 0);
    QCOMPARE(num(QStringLiteral("SELECT COALESCE(gysbal,0) FROM Z_Gys WHERE gysnum='GYS01'")), 0.0);
    // Opening data can still be entered.
    QVERIFY(SaveOpeningBalance(OpeningKind::Gys, QStringLiteral("GYS01"), 10, 0).saved);
}

void TestSysSet::startDialogSaysSuccessOnlyAfterCommit()
{
    addPartners();
    // Cancelled: nothing happens.
    {
        TQc_Statrfrm f;
        // Answering 0 to the question stops the start before anything is written.
        ui->answer(0);
        f.stat->click();
        QVERIFY(!f.Started);
        QVERIFY(!ReadAccountSetState(DmFrm->ADOConnMain).started);
    }
    // Failed: shown, the dialog stays, no success text.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("ALTER TABLE V_StockFz RENAME TO V_StockFzX"));
    {
        ui->clear();
        TQc_Statrfrm f;
        ui->answer(1);
        f.stat->click();
        QVERIFY(!f.Started);
        QVERIFY(
            !ui->texts().contains(QStringLiteral("账套启用成功！系统将自动关闭！请重新登陆！")));
        QVERIFY(!ReadAccountSetState(DmFrm->ADOConnMain).started);
    }
    // The table is restored so the third form can start the set.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("ALTER TABLE V_StockFzX RENAME TO V_StockFz"));
    {
        ui->clear();
        TQc_Statrfrm f;
        // The 20th is picked to show that the start moves it to the 1st of November. The first
        // message box names the month 2025-11.
        f.Statdate->setDate(QDate(2025, 11, 20));
        ui->answer(1);
        f.stat->click();
        QVERIFY(f.Started);
        QCOMPARE(ui->lastInfo(), QStringLiteral("账套启用成功！系统将自动关闭！请重新登陆！"));
        QVERIFY(ui->texts(QStringLiteral("msgbox")).first().contains(QStringLiteral("2025-11")));
        QCOMPARE(ReadAccountSetState(DmFrm->ADOConnMain).nowDate, QDate(2025, 11, 1));
    }
}

// ------------------------------------------------------------------ options

namespace {
// Every column of both option rows as text, by name.
QMap<QString, QString> optionRows()
{
    // Keys are table.column with the column lowercased, and values are trimmed text, so rows from
    // both connections compare in one map.
    QMap<QString, QString> out;
    auto read = [&out](const QSqlDatabase& db, const QString& table) {
        // Both option tables are read at the row with Autoid 1.
        QSqlQuery q = RunQuery(db, QStringLiteral("SELECT * FROM %1 WHERE Autoid=1").arg(table));
        q.next();
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            out.insert(table + QLatin1Char('.') + r.fieldName(i).toLower(),
                       q.value(i).toString().trimmed());
    };
    // Sys_Setup lives on the main connection and Sys_SetupCF on the config connection.
    read(DmFrm->ADOConnMain, QStringLiteral("Sys_Setup"));
    read(DmFrm->ADOConnConfig, QStringLiteral("Sys_SetupCF"));
    return out;
}

// Every option set away from its restored value (and the kept ones to
// something recognisable).
void scrambleOptions()
{
    QString error;
    OptionEdits e;
    // Every account-set default is flipped: nonzero becomes 0 and 0 becomes 1. The restore must
    // then change each of these columns.
    for (const auto& [c, v] : SysOptionDefaults().acct)
        e.acct.push_back({c, v.toInt() ? 0 : 1});
    // Workstation defaults that are strings become X. Other values become 0 if the default is 1
    // and 1 otherwise, so every one differs from its default.
    for (const auto& [c, v] : SysOptionDefaults().ws) {
        QVariant other;
        switch (v.typeId()) {
        case QMetaType::QString:
            other = QStringLiteral("X");
            break;
        default:
            other = v.toInt() == 1 ? 0 : 1;
        }
        e.ws.push_back({c, other});
    }
    // These columns are not in either defaults list. The restore case expects them to keep these
    // values, for example groupname.
    e.acct.push_back({Opt::Groupname, QStringLiteral("公司")});
    e.acct.push_back({Opt::IsCzyContSeeCkj, 1});
    e.ws.push_back({WsOpt::IsSaveflashAdd, 1});
    e.ws.push_back({WsOpt::IsMustShowDian, 1});
    e.ws.push_back({WsOpt::IsOutBackUpHint, 0});
    e.ws.push_back({WsOpt::MrImes, QStringLiteral("拼音")});
    // QVERIFY2 returns only from this helper, so a failed save still lets the calling case go on
    // with rows that were not scrambled.
    QVERIFY2(SaveSysOptions(e, false, {}, &error), qPrintable(error));
}
} // namespace

void TestSysSet::restoreDefaultsChangesExactlyTheListedColumns_data()
{
    QTest::addColumn<bool>("isOperator");
    QTest::newRow("administrator") << false;
    QTest::newRow("operator") << true;
}

void TestSysSet::restoreDefaultsChangesExactlyTheListedColumns()
{
    QFETCH(bool, isOperator);
    scrambleOptions();
    const QMap<QString, QString> before = optionRows();
    // The snapshot is taken before switching users, so the operator case compares against the same
    // scrambled rows.
    if (isOperator)
        asOperator(QStringLiteral("syssetup"), QStringLiteral("√"));

    TSys_setupfrm f;
    // An unsaved edit of the dialog is not written by the restore.
    f.Groupname->setText(QStringLiteral("未保存"));
    // The answer is queued before the click so the restore's confirmation is accepted.
    ui->answer(1);
    f.btmr->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("恢复默认参数完成！"));

    // An administrator restores every column in both lists. An operator changes only the
    // workstation columns in Sys_SetupCF.
    QSet<QString> expected;
    if (!isOperator)
        for (const auto& [c, v] : SysOptionDefaults().acct)
            expected
                << QStringLiteral("Sys_Setup.") +
                       QString::fromLatin1(OptionTable<Opt>::Columns[size_t(c)].name).toLower();
    for (const auto& [c, v] : SysOptionDefaults().ws)
        expected << QStringLiteral("Sys_SetupCF.") +
                        QString::fromLatin1(OptionTable<WsOpt>::Columns[size_t(c)].name).toLower();
    const QMap<QString, QString> after = optionRows();
    QSet<QString> changed;
    // Because scrambleOptions moved every listed column away from its default, the changed set
    // must equal the expected set exactly. That means no listed column was skipped and no other
    // column, including groupname, was touched.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            changed << it.key();
    QCOMPARE(changed, expected);
    // Sample defaults: a tax rate of 13. The unsaved 未保存 typed into Groupname was not written, so
    // groupname keeps 公司.
    QCOMPARE(after.value("Sys_SetupCF.settaxrate").toDouble(), 13.0);
    QCOMPARE(after.value("Sys_SetupCF.setinprice"), QStringLiteral("无"));
    QCOMPARE(after.value("Sys_Setup.groupname"), QStringLiteral("公司"));
    // The restore also refreshes PubState, whose SumDian ends at 2.
    QCOMPARE(PubState.SumDian, 2);
    QVERIFY(!f.IsSaveAndSh->isChecked() || isOperator);
}

void TestSysSet::restoreAndSaveNeedTheEditRight()
{
    scrambleOptions();
    const QMap<QString, QString> before = optionRows();
    // The user has the syssetup module but no edit right, so each button shows the same no-right
    // message once. Neither option row changes.
    asOperator(QStringLiteral("syssetup"), QStringLiteral("ㄨ"));
    TSys_setupfrm f;
    ui->answer(1);
    f.btmr->click();
    f.Btent->click();
    QCOMPARE(ui->texts(), (QStringList{"您无权操作该功能！", "您无权操作该功能！"}));
    QCOMPARE(optionRows(), before);
    // Groupname, a Sys_Setup column, is locked for this user, and so is IsFstock. SetTaxrate, a
    // Sys_SetupCF column, stays editable.
    QVERIFY(!f.Groupname->isEnabled());
    QVERIFY(!f.IsFstock->isEnabled());
    QVERIFY(f.SetTaxrate->isEnabled());
}

void TestSysSet::dialogApproveOnSaveAndTypedDefaults()
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Ck (cknum, ckname) VALUES ('CK01', '主仓库')"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname) VALUES ('ZH01', '基本户')"));
    // The form shows IsEntmenisOne checked and disabled although the row holds 0, so IsSaveAndSH
    // forces it on. Unchecking IsSaveAndSh enables the box and keeps it checked.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Sys_Setup SET IsSaveAndSH=1, IsEntmenisOne=0 WHERE Autoid=1"));
    DmFrm->ADOSys.Cancel();
    TSys_setupfrm f;
    QVERIFY(f.IsEntmenisOne->isChecked());
    QVERIFY(!f.IsEntmenisOne->isEnabled());
    f.IsSaveAndSh->setChecked(false);
    QVERIFY(f.IsEntmenisOne->isEnabled());
    QVERIFY(f.IsEntmenisOne->isChecked());

    // Typed into the boxes and saved without leaving them.
    f.Mrckname->setFocus();
    QTest::keyClicks(f.Mrckname, QStringLiteral("CK01"));
    QTest::keyClicks(f.Mrbankname, QStringLiteral("NOACCOUNT"));
    f.Btent->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("保存成功！"));
    QCOMPARE(DmFrm->ADOSysCF.Text(WsOpt::Mrcknum), QStringLiteral("CK01"));
    QCOMPARE(DmFrm->ADOSysCF.Text(WsOpt::Mrckname), QStringLiteral("主仓库"));
    QCOMPARE(DmFrm->ADOSysCF.Text(WsOpt::MrBanknum), QString());
    QCOMPARE(DmFrm->ADOSysCF.Text(WsOpt::MrBankname), QString());
    // One successful save writes one log row of its type.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='帐套参数设置'")),
             1);
}

// ---------------------------------------------------------------- reminders

namespace {
// Adds an order header dated 10 days before its due date. Purchase orders use DhDate and GysNum,
// sales orders use fhDate and Khnum, and the partner is always P1. One list row of SP01 carries
// quantity, the amount done so far and Unitsum 100.
void addOrder(const QString& table, const QString& number, const QDate& due, int issh, int stop,
              double quantity, double over)
{
    const bool in = table == QLatin1String("B_GoodsInDD");
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO %1 (Billnum, Billdate, %2, IsSh, Isstop, %3) "
                            "VALUES (?, ?, ?, ?, ?, 'P1')")
                 .arg(table, in ? QStringLiteral("DhDate") : QStringLiteral("fhDate"),
                      in ? QStringLiteral("GysNum") : QStringLiteral("Khnum")),
             {number, due.addDays(-10), due, issh, stop});
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO %1List (Billnum, Rownum, Goodsnum, Quantity, OverQuan, "
                            "Unitsum) VALUES (?, 1, 'SP01', ?, ?, 100)")
                 .arg(table),
             {number, quantity, over});
}

QStringList remindRows(RemindTab tab, const QDate& today, const QString& col)
{
    // Returns the named column of the reminder query for one tab as trimmed text, in the query's
    // row order.
    const SqlWithBinds s = RemindSql(tab, today);
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain, s.sql, s.binds);
    QStringList out;
    while (q.next())
        out << q.value(q.record().indexOf(col)).toString().trimmed();
    return out;
}
} // namespace

void TestSysSet::remindersListOverdueRows()
{
    const QDate today(2026, 5, 10);
    // CGDD1 is one day overdue, with 5 ordered and 2 received, so it is listed with cqdate 1 and
    // NoQuan 5 − 2 = 3. CGDD2 is due today, so it is not overdue yet. CGDD3 is fully received and
    // CGDD4 is not approved, so both are left out.
    addOrder(QStringLiteral("B_GoodsInDD"), QStringLiteral("CGDD1"), today.addDays(-1), 1, 0, 5, 2);
    addOrder(QStringLiteral("B_GoodsInDD"), QStringLiteral("CGDD2"), today, 1, 0, 5,
             0); // due today
    addOrder(QStringLiteral("B_GoodsInDD"), QStringLiteral("CGDD3"), today.addDays(-3), 1, 0, 5,
             5); // all received
    addOrder(QStringLiteral("B_GoodsInDD"), QStringLiteral("CGDD4"), today.addDays(-3), 0, 0, 5,
             0); // not approved
    addOrder(QStringLiteral("B_GoodsOutDD"), QStringLiteral("XSDD1"), today.addDays(-4), 1, 0, 5,
             0);
    QCOMPARE(remindRows(RemindTab::InOrders, today, QStringLiteral("billnum")),
             QStringList{"CGDD1"});
    QCOMPARE(remindRows(RemindTab::InOrders, today, QStringLiteral("cqdate")), QStringList{"1"});
    QCOMPARE(remindRows(RemindTab::InOrders, today, QStringLiteral("NoQuan")).first().toDouble(),
             3.0);
    // The sales order is 4 days past its fhDate.
    QCOMPARE(remindRows(RemindTab::OutOrders, today, QStringLiteral("cqdate")), QStringList{"4"});

    // Stock: per warehouse; no stock row is not "below the minimum", a row of 0 is.
    const QSqlDatabase m = DmFrm->ADOConnMain;
    // SP01 has a maximum of 10. SP02 and SP03 both have a minimum of 5; SP02 has no stock row and
    // SP03 has a row of 0.
    MustExec(m, QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Maxstock, Minstock) "
                               "VALUES ('SP01', '上限', 10, 0), ('SP02', '下限无库存', 0, 5), "
                               "('SP03', '下限零库存', 0, 5)"));
    MustExec(m, QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity) VALUES "
                               "('SP01', 'CK01', '', 11), ('SP01', 'CK02', '', 12), "
                               "('SP03', 'CK01', '', 0)"));
    // SP01 exceeds 10 in both warehouses, 11 and 12, so it appears once per warehouse.
    QCOMPARE(remindRows(RemindTab::StockUp, today, QStringLiteral("Cknum")),
             (QStringList{"CK01", "CK02"}));
    QCOMPARE(remindRows(RemindTab::StockDown, today, QStringLiteral("Goodsnum")),
             QStringList{"SP03"});

    // A delivery covered by receipts, write-offs and its discount is not listed.
    MustExec(m, QStringLiteral("INSERT INTO B_GoodsOut (Billnum, Billdate, KhNum, Banknum, IsSh, "
                               "GetDay, TotSum, YhSum) VALUES "
                               "('XSCK1', '2026-04-01', 'K1', '', 1, '2026-05-01', 100, 10), "
                               "('XSCK2', '2026-04-01', 'K1', '', 1, '2026-05-01', 100, 0)"));
    MustExec(m, QStringLiteral("INSERT INTO B_GetList (Billnum, Rownum, Oldbillnum, ThisGet) "
                               "VALUES ('XSSK1', 1, 'XSCK1', 60), ('XSSK1', 2, 'XSCK2', 60)"));
    MustExec(m, QStringLiteral("INSERT INTO B_ZjHxList (Billnum, Rownum, Oldbillnum, ThisHx) "
                               "VALUES ('ZJHX1', 1, 'XSCK1', 30)"));
    QCOMPARE(remindRows(RemindTab::OutBills, today, QStringLiteral("billnum")),
             QStringList{"XSCK2"});
    QCOMPARE(remindRows(RemindTab::OutBills, today, QStringLiteral("NoGet")).first().toDouble(),
             40.0);

    // The window: no bill windows yet, so "查看单据" stays disabled.
    TOth_Remindfrm* w = OpenRemind(QStringLiteral("test"));
    // On an order tab, the stop button shows and "查看单据" is disabled. On the stock tab the stop
    // button is hidden.
    w->tab1->setCurrentIndex(int(RemindTab::InOrders));
    QVERIFY(!w->btsee->isEnabled());
    QVERIFY(!w->btover->isHidden());
    w->tab1->setCurrentIndex(int(RemindTab::StockUp));
    QVERIFY(w->btover->isHidden());
    delete w;
}

void TestSysSet::stopOrderChecksRightStateAndLogs()
{
    const QDate today(2026, 5, 10);
    addOrder(QStringLiteral("B_GoodsInDD"), QStringLiteral("CGDD1"), today.addDays(-1), 1, 0, 5, 0);
    addOrder(QStringLiteral("B_GoodsOutDD"), QStringLiteral("XSDD1"), today.addDays(-1), 0, 0, 5,
             0);

    // Stopping an approved order sets Isstop to 1, writes one log row with Modtype 3 naming the
    // bill, and drops the order from the reminder.
    ActionOutcome o = StopOrder(RemindTab::InOrders, QStringLiteral("CGDD1"));
    QVERIFY2(o.done, qPrintable(o.message));
    QCOMPARE(count(QStringLiteral("SELECT Isstop FROM B_GoodsInDD WHERE Billnum='CGDD1'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='终止订单' AND "
                                  "Modname='采购订单' AND Rem='单号：CGDD1' AND Modtype=3")),
             1);
    QVERIFY(remindRows(RemindTab::InOrders, today, QStringLiteral("billnum")).isEmpty());

    // Stopped already, not approved (another operator), gone.
    QVERIFY(!StopOrder(RemindTab::InOrders, QStringLiteral("CGDD1")).done);
    o = StopOrder(RemindTab::OutOrders, QStringLiteral("XSDD1"));
    QVERIFY(!o.done);
    QVERIFY(!o.message.isEmpty());
    QVERIFY(!StopOrder(RemindTab::OutOrders, QStringLiteral("NONE")).done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='终止订单'")), 1);

    // The window asks first and needs the order's edit right.
    addOrder(QStringLiteral("B_GoodsOutDD"), QStringLiteral("XSDD2"), today.addDays(-1), 1, 0, 5,
             0);
    // XSDD1 is unapproved, so the tab lists only XSDD2. The operator has no edit right on XSDD, so
    // confirming still ends with the no-right message and the order stays active.
    asOperator(QStringLiteral("XSDD"), QStringLiteral("ㄨ"));
    TOth_Remindfrm* w = OpenRemind(QStringLiteral("test"));
    w->tab1->setCurrentIndex(int(RemindTab::OutOrders));
    QCOMPARE(w->ADOfind->RecordCount(), 1);
    ui->clear();
    ui->answer(1);
    w->btover->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
    QCOMPARE(count(QStringLiteral("SELECT Isstop FROM B_GoodsOutDD WHERE Billnum='XSDD2'")), 0);
    // Changing PubState back makes the same open window act as the administrator. The confirmation
    // question then names the order, and the stop succeeds.
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    ui->clear();
    ui->answer(1);
    w->btover->click();
    QCOMPARE(ui->texts(QStringLiteral("msgbox")),
             QStringList{"确定要终止销售订单：XSDD2的执行吗？"});
    QCOMPARE(ui->lastInfo(), QStringLiteral("订单已终止执行！"));
    QCOMPARE(w->ADOfind->RecordCount(), 1); // listed until the tab is shown again
    delete w;
}

// ----------------------------------------------------------------- designer

namespace {
QStringList columnsOf(const QString& table)
{
    QStringList out;
    // Unquoted, as the rest of the program names tables.
    QSqlRecord r = DmFrm->ADOConnMain.record(table);
    if (r.isEmpty()) // the PostgreSQL driver looks the name up as given
        r = DmFrm->ADOConnMain.record(table.toLower());
    // Names are lowercased so the comparisons hold whatever case the back end reports.
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i).toLower();
    return out;
}
} // namespace

void TestSysSet::designerBuildsAndAddsColumns()
{
    // Two columns are defined. The build creates the table with both and marks both rows of
    // Sys_TabCol with IsStat 1.
    QVERIFY(AddDesignTable(QStringLiteral("Ext_Note"), QStringLiteral("备忘"), {}).done);
    QVERIFY(AddDesignColumn(QStringLiteral("Ext_Note"), QStringLiteral("Title"),
                            QStringLiteral("标题"), QStringLiteral("DvStr100"))
                .done);
    QVERIFY(AddDesignColumn(QStringLiteral("Ext_Note"), QStringLiteral("Amount"),
                            QStringLiteral("金额"), QStringLiteral("Dvmoney"))
                .done);
    ActionOutcome o = BuildDesignTable(QStringLiteral("Ext_Note"));
    QVERIFY2(o.done, qPrintable(o.message));
    QCOMPARE(columnsOf(QStringLiteral("Ext_Note")), (QStringList{"title", "amount"}));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_TabCol WHERE Tabname='Ext_Note' AND "
                                  "IsStat=1")),
             2);

    // A second run adds only the new column.
    QVERIFY(AddDesignColumn(QStringLiteral("Ext_Note"), QStringLiteral("Done"),
                            QStringLiteral("完成"), QStringLiteral("DvBit"))
                .done);
    o = BuildDesignTable(QStringLiteral("Ext_Note"));
    QVERIFY2(o.done, qPrintable(o.message));
    QCOMPARE(columnsOf(QStringLiteral("Ext_Note")), (QStringList{"title", "amount", "done"}));

    // Dropping a created column drops it from the table too.
    const qint64 id =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Autoid FROM Sys_TabCol WHERE Colkey='Amount'"))
            .toLongLong();
    QVERIFY(DropDesignColumn(id).done);
    QCOMPARE(columnsOf(QStringLiteral("Ext_Note")), (QStringList{"title", "done"}));

    // The definition of a view comes from the back end's catalogue.
    QVERIFY(ObjectDefinition(QStringLiteral("Q_BillAllList"))
                .contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
}

void TestSysSet::designerFailedStatementMarksNothing()
{
    // A definition with one Dvint column.
    QVERIFY(AddDesignTable(QStringLiteral("Ext_Clash"), {}, {}).done);
    QVERIFY(AddDesignColumn(QStringLiteral("Ext_Clash"), QStringLiteral("A"), {},
                            QStringLiteral("Dvint"))
                .done);
    // The table exists already: CREATE TABLE fails.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("CREATE TABLE Ext_Clash (Other INTEGER)"));
    bool failed = false;
    // A failing CREATE TABLE surfaces as a DbError thrown from the build rather than as a refused
    // outcome.
    try {
        BuildDesignTable(QStringLiteral("Ext_Clash"));
    } catch (const DbError&) {
        failed = true;
    }
    QVERIFY(failed);
    // Neither the table nor its column is marked as built, and the existing table keeps only its
    // own column.
    QCOMPARE(count(QStringLiteral("SELECT IsStat FROM Sys_Table WHERE Tabname='Ext_Clash'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_TabCol WHERE Tabname='Ext_Clash' AND "
                                  "IsStat=1")),
             0);
    QCOMPARE(columnsOf(QStringLiteral("Ext_Clash")), QStringList{"other"});
}

void TestSysSet::designerRefusals_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("asOperator");
    // An empty column runs only the table-name check. A named column adds a fresh table first and
    // then checks the column's name or type.
    QTest::newRow("empty table name") << ""
                                      << ""
                                      << "" << false;
    QTest::newRow("table name with SQL") << "T1; DROP TABLE Sys_Users"
                                         << ""
                                         << "" << false;
    QTest::newRow("table name starting with a digit") << "1abc"
                                                      << ""
                                                      << "" << false;
    QTest::newRow("existing table") << "Sys_Users"
                                    << ""
                                    << "" << false;
    QTest::newRow("column name with a quote") << "Ext_Ok"
                                              << "a\"b"
                                              << "Dvint" << false;
    QTest::newRow("unknown type") << "Ext_Ok"
                                  << "Col1"
                                  << "varchar(10)" << false;
    // An operator who holds devpCol with the edit right is still refused when adding a table.
    QTest::newRow("operator") << "Ext_Op"
                              << ""
                              << "" << true;
}

void TestSysSet::designerRefusals()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, type);
    QFETCH(bool, asOperator);
    // Baseline count, so each refusal can show that no table row was added.
    const int tables = count(QStringLiteral("SELECT COUNT(*) FROM Sys_Table"));
    if (asOperator) {
        // this-> is needed because the bool fetched above hides the member function of the same
        // name.
        this->asOperator(QStringLiteral("devpCol"), QStringLiteral("√"));
        QVERIFY(!RunAction([&] { AddDesignTable(table, {}, {}); }));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Table")), tables);
        return;
    }
    if (column.isEmpty()) {
        const ActionOutcome o = AddDesignTable(table, {}, {});
        QVERIFY(!o.done);
        QVERIFY(!o.message.isEmpty());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Table")), tables);
        return;
    }
    // The table itself is valid, so only the column add may fail, and it must leave no row in
    // Sys_TabCol.
    QVERIFY(AddDesignTable(table, {}, {}).done);
    const ActionOutcome o = AddDesignColumn(table, column, {}, type);
    QVERIFY(!o.done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_TabCol WHERE Tabname=?"), {table}), 0);
}

void TestSysSet::layoutRenumberAndCopy()
{
    const QSqlDatabase c = DmFrm->ADOConnConfig;
    QList<qint64> ids;
    // Rows are inserted with Colnum 3, 1, 2, 5, 4. Each Autoid is read with MAX right after its
    // insert, so ids keeps the insertion order.
    for (int n : {3, 1, 2, 5, 4}) {
        MustExec(c,
                 QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Modname, Billtype, Billname, "
                                "Tabtype, Tabname, Colkey, Colname, Colnum) VALUES "
                                "('zz', '测试', 'k1', '窗口', 0, '列表', ?, ?, ?)"),
                 {QStringLiteral("c%1").arg(n), QStringLiteral("列%1").arg(n), n});
        ids << ScalarOn(c, QStringLiteral("SELECT MAX(Autoid) FROM Sys_DevpTabCol")).toLongLong();
    }
    // Renumbering gives each row its position in ids, 1 to 5, whatever Colnum it had.
    QVERIFY(RenumberLayoutRows(ids).done);
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(ScalarOn(c, QStringLiteral("SELECT Colnum FROM Sys_DevpTabCol WHERE Autoid=?"),
                          {ids[i]})
                     .toInt(),
                 i + 1);

    // With that text as the new value, the copy is refused with the shown message.
    QCOMPARE(CopyLayoutRows(QStringLiteral("zz"), QStringLiteral("k1"), QStringLiteral("billtype"),
                            QStringLiteral("新单据类型名称"))
                 .message,
             QStringLiteral("必须录入新数据内容"));
    // Copying billtype k1 to k2 creates 5 rows whose Billname and Tabname are empty.
    QVERIFY(CopyLayoutRows(QStringLiteral("zz"), QStringLiteral("k1"), QStringLiteral("billtype"),
                           QStringLiteral("k2"))
                .done);
    QCOMPARE(ScalarOn(c, QStringLiteral("SELECT COUNT(*) FROM Sys_DevpTabCol WHERE Billtype='k2' "
                                        "AND COALESCE(Billname,'')='' AND COALESCE(Tabname,'')=''"))
                 .toInt(),
             5);
    // A field name that is not a plain column name is refused. Setting colwidth to 120 on all five
    // ids makes the minimum over k1 equal 120.
    QCOMPARE(SetLayoutField(ids, QStringLiteral("colwidth; DROP"), QStringLiteral("1")).message,
             QStringLiteral("必须选择修改字段"));
    QVERIFY(SetLayoutField(ids, QStringLiteral("colwidth"), QStringLiteral("120")).done);
    QCOMPARE(ScalarOn(c, QStringLiteral("SELECT MIN(Colwidth) FROM Sys_DevpTabCol WHERE "
                                        "Billtype='k1'"))
                 .toInt(),
             120);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestSysSet)
#include "tst_sysset.moc"
