#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "KhForms.h"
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

// The customer list, its dialog and picker, and the work beneath them.
class TestCustomers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saveRefusals_data();
    void saveRefusals();
    void automaticCodeAfterHandTypedCode_data();
    void automaticCodeAfterHandTypedCode();
    void balancesOnAddBeforeAndAfterStart_data();
    void balancesOnAddBeforeAndAfterStart();
    void editOfChangedOrDeletedRowIsStale();
    void codeChangeCarriesToMembersAndLockedByBills();
    void deleteRefusals_data();
    void deleteRefusals();
    void deactivateHidesAndLogs();
    void listQueryEscapesLikeAndFollowsCategory_data();
    void listQueryEscapesLikeAndFollowsCategory();
    void categoryDeleteRefusals();

    void listDeleteAsksThenRefusesOrDeletes();
    void dialogAddsWithAutomaticCode();
    void dialogHeightBeforeAndAfterStart_data();
    void dialogHeightBeforeAndAfterStart();
    void pickerLeavesOutDeactivatedAndChecksAddRight();
    void searchWithOneBoundIsOpen();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    qint64 addKh(const QString& code, const QString& name, const QString& sort = "00",
                 double bal = 0, int stop = 0);
};

void TestCustomers::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestCustomers::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

qint64 TestCustomers::addKh(const QString& code, const QString& name, const QString& sort,
                            double bal, int stop)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Kh (khnum, khname, py, khsortnum, khbal, YsSum, YusSum,"
                            " isstop) VALUES (?,?,?,?,?,?,0,?)"),
             {code, name, QString(), sort, bal, bal, stop});
    return ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT Autoid FROM Z_Kh WHERE khnum=?"),
                    {code})
        .toLongLong();
}

namespace {
using MasterFixture::Count;
} // namespace

void TestCustomers::saveRefusals_data()
{
    struct Row
    {
        const char* name;
        const char* code;
        const char* khname;
        bool accepted;
        SaveOutcome::Kind kind;
    };
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("khname");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("kind");
    const Row rows[] = {
        {"empty code", "  ", "新客户", false, SaveOutcome::NoCode},
        {"empty name", "C9", "  ", false, SaveOutcome::NoName},
        {"code taken", "C1", "新客户", false, SaveOutcome::CodeTaken},
        {"code taken in other case", "c1", "新客户", true, SaveOutcome::CodeTaken},
        {"same name asks", "C9", "长城商行", false, SaveOutcome::SameName},
        {"same name accepted", "C9", "长城商行", true, SaveOutcome::Saved},
        {"new code and name", "C9", "新客户", false, SaveOutcome::Saved},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromUtf8(r.code) << QString::fromUtf8(r.khname)
                              << r.accepted << int(r.kind);
}

void TestCustomers::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, khname);
    QFETCH(bool, accepted);
    QFETCH(int, kind);
    addKh(QStringLiteral("C1"), QStringLiteral("长城商行"));
    SaveRequest r;
    r.code = code;
    r.name = khname;
    r.sameNameAccepted = accepted;
    const int logsBefore = Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs"));
    const SaveOutcome o = SaveMaster(KhKind(), r);
    QCOMPARE(int(o.kind), kind);
    const bool saved = kind == SaveOutcome::Saved;
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh")), saved ? 2 : 1);
    // A refused save leaves no log row.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), logsBefore + (saved ? 1 : 0));
}

void TestCustomers::automaticCodeAfterHandTypedCode_data()
{
    QTest::addColumn<QStringList>("codes"); // in the order they were added
    QTest::addColumn<QString>("next");
    QTest::newRow("series continues") << QStringList{"KH00001", "KH00002"} << "KH00003";
    QTest::newRow("typed code last") << QStringList{"KH00007", "KHA12"} << "KH00003";
    QTest::newRow("typed code holds the next number")
        << QStringList{"KH00003", "KHA12"} << "KH00004";
    QTest::newRow("typed code in other case")
        << QStringList{"KH00001", "kh00002", "kha"} << "KH00004";
}

void TestCustomers::automaticCodeAfterHandTypedCode()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, next);
    for (const QString& c : codes)
        addKh(c, QStringLiteral("客户") + c);
    SaveRequest r;
    r.autoCode = true;
    r.name = QStringLiteral("丙");
    const SaveOutcome o = SaveMaster(KhKind(), r);
    QCOMPARE(int(o.kind), int(SaveOutcome::Saved));
    QCOMPARE(o.code, next);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khnum=?"), {o.code}), 1);
}

void TestCustomers::balancesOnAddBeforeAndAfterStart_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<double>("qcys");
    QTest::newRow("before the start keeps the openings") << false << 120.5;
    QTest::newRow("after the start all six are zero") << true << 0.0;
}

void TestCustomers::balancesOnAddBeforeAndAfterStart()
{
    QFETCH(bool, started);
    QFETCH(double, qcys);
    MasterFixture::SetStarted(started);
    SaveRequest r;
    r.code = QStringLiteral("C5");
    r.name = QStringLiteral("某客户");
    r.values = {{"Qcys", 120.5}, {"Qcyus", 20.0}, {"Qckhbal", 100.5}};
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Saved));
    QSqlQuery q =
        RunQuery(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Qcys, YsSum, YusSum, khbal FROM Z_Kh WHERE khnum='C5'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), qcys);
    QCOMPARE(q.value(1).toDouble(), 0.0);
    QCOMPARE(q.value(2).toDouble(), 0.0);
    QCOMPARE(q.value(3).toDouble(), 0.0);
}

void TestCustomers::editOfChangedOrDeletedRowIsStale()
{
    const qint64 id = addKh(QStringLiteral("C1"), QStringLiteral("甲"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(KhKind(), id);
    r.code = QStringLiteral("C1");
    r.name = QStringLiteral("甲二");
    // Another operator renames it meanwhile.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDATE Z_Kh SET khname='别人改的' WHERE Autoid=?"),
             {id});
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Stale));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khname='别人改的'")), 1);
    r.loaded = ReadMasterRow(KhKind(), id);
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Saved));
    MustExec(DmFrm->ADOConnMain, QStringLiteral("DELETE FROM Z_Kh WHERE Autoid=?"), {id});
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Stale));
}

void TestCustomers::codeChangeCarriesToMembersAndLockedByBills()
{
    const qint64 id = addKh(QStringLiteral("C1"), QStringLiteral("甲"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Member (Cardnum, Linkkhnum) VALUES ('M1','C1')"));
    SaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(KhKind(), id);
    r.code = QStringLiteral("C2");
    r.name = QStringLiteral("甲");
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Saved));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Member WHERE Linkkhnum='C2'")), 1);

    // Once a bill names it, the code stays.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO B_ZjYSKEdit (Billnum, Billdate, KhNum, IsSh) VALUES "
                            "('YSTZ202401010001','2024-01-01','C2',0)"));
    r.loaded = ReadMasterRow(KhKind(), id);
    r.code = QStringLiteral("C3");
    QCOMPARE(int(SaveMaster(KhKind(), r).kind), int(SaveOutcome::Stale));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khnum='C2'")), 1);
}

void TestCustomers::deleteRefusals_data()
{
    QTest::addColumn<double>("bal");
    QTest::addColumn<bool>("inBill");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("receivable 0.01")
        << 0.01 << false << QStringLiteral("该客户存在往来余额！不能删除！");
    QTest::newRow("advance -0.01, balance first")
        << -0.01 << true << QStringLiteral("该客户存在往来余额！不能删除！");
    QTest::newRow("in an unapproved bill")
        << 0.0 << true
        << QStringLiteral("该客户存在业务记录，无法删除！可通过禁用方式，使其不再显示！");
    QTest::newRow("free") << 0.0 << false << QString();
}

void TestCustomers::deleteRefusals()
{
    QFETCH(double, bal);
    QFETCH(bool, inBill);
    QFETCH(QString, refusal);
    const qint64 id = addKh(QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("00"), bal);
    if (inBill)
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("INSERT INTO B_ZjYSKEdit (Billnum, Billdate, KhNum, IsSh) VALUES "
                                "('YSTZ202401010001','2024-01-01','C1',0)"));
    const ActionOutcome o = DeleteMaster(KhKind(), id);
    QCOMPARE(o.done, refusal.isEmpty());
    QCOMPARE(o.message, refusal);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh")), o.done ? 0 : 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='删除'")),
             o.done ? 1 : 0);
}

void TestCustomers::deactivateHidesAndLogs()
{
    const qint64 id = addKh(QStringLiteral("C1"), QStringLiteral("甲"));
    QVERIFY(DeactivateMaster(KhKind(), id).done);
    QVERIFY(!DeactivateMaster(KhKind(), id).done); // already deactivated by someone else
    const SqlWithBinds q = MasterListSql(KhKind(), QStringLiteral("00"), {});
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM (") +
                       q.sql.section(QStringLiteral(" ORDER BY"), 0, 0) + QStringLiteral(") x"),
                   q.binds),
             0);
}

void TestCustomers::listQueryEscapesLikeAndFollowsCategory_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("root lists all active") << "00"
                                           << "" << QStringList{"C1", "C2", "C3"};
    QTest::newRow("category takes its sub-categories") << "01"
                                                       << "" << QStringList{"C1", "C2"};
    QTest::newRow("sub-category alone") << "0101"
                                        << "" << QStringList{"C2"};
    QTest::newRow("percent matches only itself") << "00"
                                                 << "%" << QStringList{"C3"};
    QTest::newRow("underscore matches only itself") << "00"
                                                    << "_" << QStringList{};
    QTest::newRow("name, any case of code") << "00"
                                            << "c2" << QStringList{"C2"};
}

void TestCustomers::listQueryEscapesLikeAndFollowsCategory()
{
    QFETCH(QString, sort);
    QFETCH(QString, find);
    QFETCH(QStringList, codes);
    addKh(QStringLiteral("C1"), QStringLiteral("甲商行"), QStringLiteral("01"));
    addKh(QStringLiteral("C2"), QStringLiteral("乙商行"), QStringLiteral("0101"));
    addKh(QStringLiteral("C3"), QStringLiteral("百分之百%"), QStringLiteral("02"));
    addKh(QStringLiteral("C4"), QStringLiteral("停用的"), QStringLiteral("01"), 0, 1);
    const SqlWithBinds q = MasterListSql(KhKind(), sort, find);
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList got;
    while (r.next())
        got << r.value(QStringLiteral("khnum")).toString().trimmed();
    QCOMPARE(got, codes);
}

void TestCustomers::categoryDeleteRefusals()
{
    auto sortRow = [](const char* num, const char* fnum) {
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES "
                                "('KH',?,?,?,1)"),
                 {QString::fromLatin1(num), QStringLiteral("类") + QLatin1String(num),
                  QString::fromLatin1(fnum)});
    };
    sortRow("01", "00");
    sortRow("0101", "01");
    sortRow("02", "00");
    addKh(QStringLiteral("C1"), QStringLiteral("停用的"), QStringLiteral("02"), 0, 1);
    QCOMPARE(DeleteMasterCategory(KhKind(), QStringLiteral("00")).message,
             QStringLiteral("根节点不能修改！"));
    QCOMPARE(DeleteMasterCategory(KhKind(), QStringLiteral("01")).message,
             QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除！"));
    QCOMPARE(DeleteMasterCategory(KhKind(), QStringLiteral("02")).message,
             QStringLiteral("该类别中包含客户资料，必须删除所有包含的客户信息后才能删除！"));
    QVERIFY(DeleteMasterCategory(KhKind(), QStringLiteral("0101")).done);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Sort WHERE Modname='KH'")), 3);
}

void TestCustomers::listDeleteAsksThenRefusesOrDeletes()
{
    addKh(QStringLiteral("C1"), QStringLiteral("甲"), QStringLiteral("00"), 5);
    addKh(QStringLiteral("C2"), QStringLiteral("乙"));
    QPointer<TZ_khfrm> list = OpenKhList();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    QCOMPARE(list->statusText->text(), QStringLiteral("全部客户 ：共 2 位客户"));
    list->grid->SetCurrentRecord(0);
    ui->answer(0); // cancel
    list->Bdel->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("该客户存在往来余额！不能删除！"));
    list->grid->SetCurrentRecord(1);
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    list->close();
}

void TestCustomers::dialogAddsWithAutomaticCode()
{
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_khAddfrm&>(d);
        f.code->setText(QString());
        QTest::keyClicks(f.code, QStringLiteral("kh"));
        if (!f.zdnum->isChecked())
            return 0;
        f.name->setText(QStringLiteral("新客户"));
        f.Btadd->click();
        return 1;
    });
    const qint64 id = EditKh(EditKind::Add, 0, QStringLiteral("客户资料"), QStringLiteral("00"),
                             QString(), false);
    QVERIFY(id > 0);
    const QVariantMap row = ReadMasterRow(KhKind(), id);
    QCOMPARE(row.value("khnum").toString().trimmed(), QStringLiteral("KH00001"));
    QCOMPARE(row.value("khsortname").toString().trimmed(), QStringLiteral("未分类"));
    QCOMPARE(row.value("grade").toString().trimmed(), QStringLiteral("零售客户"));
}

void TestCustomers::dialogHeightBeforeAndAfterStart_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<int>("height");
    QTest::newRow("before the start, with the openings") << false << 530;
    QTest::newRow("after the start, without them") << true << 467;
}

// The dialog has the height it is given: its layout fits in it.
void TestCustomers::dialogHeightBeforeAndAfterStart()
{
    QFETCH(bool, started);
    QFETCH(int, height);
    MasterFixture::SetStarted(started);
    int shown = 0, least = 0;
    SetDialogRunner([&](QDialog& d) {
        d.show();
        QCoreApplication::processEvents();
        shown = d.height();
        least = d.minimumSizeHint().height();
        return 0;
    });
    EditKh(EditKind::Add, 0, QStringLiteral("客户资料"), QStringLiteral("00"), QString(), false);
    QVERIFY2(least <= height, qPrintable(QString::number(least)));
    QCOMPARE(shown, height);
}

void TestCustomers::pickerLeavesOutDeactivatedAndChecksAddRight()
{
    addKh(QStringLiteral("C1"), QStringLiteral("甲"));
    addKh(QStringLiteral("C2"), QStringLiteral("甲停"), QStringLiteral("00"), 0, 1);
    MasterFixture::OperatorWithoutAdd(QStringLiteral("kh"));
    int editOpened = 0;
    SetDialogRunner([&editOpened](QDialog& d) {
        auto* sel = qobject_cast<TSel_khfrm*>(&d);
        if (!sel) {
            ++editOpened;
            return 0;
        }
        sel->Findtj->setText(QStringLiteral("甲"));
        if (sel->ADOQuery1->RecordCount() != 1)
            return 0;
        sel->Btadd->click(); // refused: no add right
        sel->grid->SetCurrentRecord(0);
        sel->Btsel->click();
        return 1;
    });
    QString name, code;
    SelectKh(0, name, code);
    QCOMPARE(code, QStringLiteral("C1"));
    QCOMPARE(name, QStringLiteral("甲"));
    QCOMPARE(editOpened, 0);
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
}

void TestCustomers::searchWithOneBoundIsOpen()
{
    addKh(QStringLiteral("C1"), QStringLiteral("甲"));
    addKh(QStringLiteral("C2"), QStringLiteral("乙"), QStringLiteral("00"), 0, 1);
    addKh(QStringLiteral("C3"), QStringLiteral("丙"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TFindGj_Khfrm&>(d);
        f.scode->setText(QStringLiteral("C2"));
        f.Btent->click();
        return 1;
    });
    const SqlWithBinds q = FindKhWhere(QStringLiteral("Kh"));
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList got;
    while (r.next())
        got << r.value(QStringLiteral("khnum")).toString().trimmed();
    // Deactivated customers are found by the search.
    QCOMPARE(got, (QStringList{"C2", "C3"}));
}

QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
