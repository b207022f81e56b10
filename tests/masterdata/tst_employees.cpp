/*
 * Exercises employee master data at two levels: the plain operations (SaveMaster, SetYgLeaveOp,
 * DeleteMaster) checked against the database, and the windows built on them (list, department
 * tree, add/edit dialog, picker) driven from code. Before every test, init builds a fresh
 * ScriptedUi and TestDb and logs in as Admin with UserMod 0. Rows are seeded with raw SQL through
 * addYg and addBm. Modal dialogs go through the lambda given to SetDialogRunner, which casts the
 * QDialog to the form it expects, fills widgets, clicks buttons and returns the exec result. The
 * ScriptedUi supplies message-box answers queued with answer() and records the texts shown.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "MasterFixture.h"
#include "MasterOps.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "YgForms.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The employee list with its departments, the dialog, the leaving, the
// picker, and the work beneath them.
class TestEmployees : public QObject
{
    Q_OBJECT
private slots:
    // Builds the scripted UI before the test database and sets the operator; cleanup tears them
    // down in the reverse order.
    void init();
    void cleanup();

    void saveRefusals_data();
    void saveRefusals();
    void leaveRecordsDayAndReasonOnce();
    void deleteRefusedWhileABillNamesIt();

    void listLeavePathHidesTheEmployee();
    void listFollowsDepartmentsAndRefusesAGoneOne();
    void dialogDepartmentBoxTakesCodeOrName_data();
    void dialogDepartmentBoxTakesCodeOrName();
    void dialogKeepsBirthdayAndPhoto();
    void pickerLeavesOutLeaversAndChecksAddRight();

private:
    // A fresh database per test, so rows seeded by one test never reach the next.
    std::unique_ptr<TestDb> db;
    // Answers message boxes from a queue filled by answer() and records their texts for texts()
    // and lastInfo().
    std::unique_ptr<ScriptedUi> ui;
};

namespace {
// Inserts straight into Z_Yg, bypassing SaveMaster's checks and the log, with empty py and bmname
// and Phone set to "138" followed by the code (Y1 gives "138Y1", which the picker test searches
// for). Returns the Autoid looked up by code, so codes must be unique within a test.
qint64 addYg(const QString& code, const QString& name, const QString& bmnum = {}, int stop = 0)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, py, bmnum, bmname, Phone, isstop)"
                            " VALUES (?,?,'',?,'',?,?)"),
             {code, name, bmnum, QStringLiteral("138") + code, stop});
    return ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT Autoid FROM Z_Yg WHERE ygnum=?"),
                    {code})
        .toLongLong();
}
// Adds an active department (isstop 0) with only code and name filled.
void addBm(const QString& code, const QString& name)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Bm (bmnum, bmname, isstop) VALUES (?,?,0)"),
             {code, name});
}
using MasterFixture::Count;
// Builds a small single-colour picture and encodes it as JPG in memory, giving photo bytes that
// must come back byte for byte after a dialog save.
QByteArray jpeg(const QColor& c)
{
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(c);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}
} // namespace

void TestEmployees::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    // Each test starts as Admin with UserMod 0; a test that needs an operator with fewer rights
    // sets that up itself.
    PubState.UserMod = 0;
}

void TestEmployees::cleanup()
{
    // Runs pending deleteLater deletions now, while the database still exists, so objects queued
    // by closed windows are gone before db is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clears the runner so a lambda that captured the finished test's locals by reference cannot
    // be called by the next test.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

// Each row gives the code and name to save, the expected SaveOutcome kind as an int, and the
// expected message; every row runs against one seeded employee, Y1 李四.
void TestEmployees::saveRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("ygname");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    // A code of one blank space counts as no code, so the code is trimmed before the check.
    QTest::newRow("blank code") << " "
                                << "张三" << int(SaveOutcome::NoCode) << "必须输入员工编码！";
    QTest::newRow("blank name") << "Y9"
                                << "  " << int(SaveOutcome::NoName) << "必须输入员工名称！";
    // Lowercase "y1" collides with the stored "Y1": the code check ignores case.
    QTest::newRow("code taken") << "y1"
                                << "张三" << int(SaveOutcome::CodeTaken)
                                << "员工编号已存在，请重新输入！";
    // A free code with an existing name yields the SameName question instead of saving; the caller
    // has to confirm before a second save.
    QTest::newRow("same name asks")
        << "Y9"
        << "李四" << int(SaveOutcome::SameName) << "资料中已存在同名的员工，是否继续保存？";
    QTest::newRow("saved") << "Y9"
                           << "张三" << int(SaveOutcome::Saved) << "";
}

// The row count proves that every refusal, the same-name question included, writes nothing: the
// table keeps just the seeded row unless the outcome is Saved.
void TestEmployees::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, ygname);
    QFETCH(int, kind);
    QFETCH(QString, message);
    addYg(QStringLiteral("Y1"), QStringLiteral("李四"));
    SaveRequest r;
    r.code = code;
    r.name = ygname;
    const SaveOutcome o = SaveMaster(YgKind(), r);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.message, message);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg")),
             kind == SaveOutcome::Saved ? 2 : 1);
}

// One leave sets isstop to 1, stores the day and the trimmed reason ("  回老家 " becomes "回老家"), and
// writes a single log with Edittype 离职 and Rem "员工：" plus the name.
void TestEmployees::leaveRecordsDayAndReasonOnce()
{
    const qint64 id = addYg(QStringLiteral("Y1"), QStringLiteral("张三"));
    const ActionOutcome o =
        SetYgLeaveOp(id, QStringLiteral("2024-03-31"), QStringLiteral("  回老家 "));
    QVERIFY(o.done);
    const QVariantMap row = ReadMasterRow(YgKind(), id);
    QCOMPARE(row.value("isstop").toInt(), 1);
    QCOMPARE(row.value("stopday").toString().left(10), QStringLiteral("2024-03-31"));
    QCOMPARE(row.value("stopwhy").toString(), QStringLiteral("回老家"));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='离职' AND "
                                  "Rem='员工：张三'")),
             1);
    // Left already (another operator was quicker), or gone: refused, no log.
    const QString refusal =
        QStringLiteral("数据保存失败，可能被其他用户修改或删除，请“刷新”数据后再试！");
    QCOMPARE(SetYgLeaveOp(id, QStringLiteral("2024-04-01"), {}).message, refusal);
    QCOMPARE(SetYgLeaveOp(id + 100, QStringLiteral("2024-04-01"), {}).message, refusal);
    // Counted over the whole log table, so neither refusal wrote a log of any type.
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 1);
}

// A purchase bill naming Ygnum Y1 blocks deletion of Y1, while Y2, which no bill names, is deleted
// and logged under its name.
void TestEmployees::deleteRefusedWhileABillNamesIt()
{
    const qint64 used = addYg(QStringLiteral("Y1"), QStringLiteral("张三"));
    const qint64 free = addYg(QStringLiteral("Y2"), QStringLiteral("李四"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO B_GoodsIn (Billnum, Billdate, GysNum, Banknum, Ygnum, "
                            "IsSh) VALUES ('CG202401010001','2024-01-01','S1','','Y1',0)"));
    QCOMPARE(DeleteMaster(YgKind(), used).message,
             QStringLiteral("该员工存在业务记录，无法删除！可通过禁用方式，使其不再显示！"));
    QVERIFY(DeleteMaster(YgKind(), free).done);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg")), 1);
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Rem='员工：李四'")), 1);
}

// The runner stands in for the leave dialog: it counts openings, types a reason and clicks save;
// returning 1 reports acceptance.
void TestEmployees::listLeavePathHidesTheEmployee()
{
    QPointer<TZ_Ygfrm> list = OpenYgList();
    int opened = 0;
    SetDialogRunner([&opened](QDialog& d) {
        ++opened;
        auto& f = static_cast<TZ_ygStopfrm&>(d);
        f.stopWhy->setText(QStringLiteral("合同到期"));
        f.Btsave->click();
        return 1;
    });
    // On an empty list nothing happens.
    list->isstop->click();
    QCOMPARE(opened, 0);
    addYg(QStringLiteral("Y1"), QStringLiteral("张三"));
    addYg(QStringLiteral("Y2"), QStringLiteral("李四"));
    // The employees are inserted behind the open list's back, so the refresh button has to re-read
    // them before a row can be chosen.
    list->Bflash->click();
    QCOMPARE(list->isstop->text(), QStringLiteral("离职"));
    list->grid->SetCurrentRecord(0);
    ui->answer(0); // cancelled at the question
    list->isstop->click();
    // The leave dialog had opened and the reason was entered, but the cancelled confirmation wrote
    // nothing and both rows stay listed.
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    ui->answer(1);
    list->isstop->click();
    // Two openings for two clicks on a filled list: the dialog opens before the confirmation
    // question is asked.
    QCOMPARE(opened, 2);
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确定保存该员工离职信息吗？"));
    // A leaver drops out of the list at once, and the status line counts the employees that
    // remain.
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QCOMPARE(list->statusText->text(), QStringLiteral("所有部门共： 1 名员工"));
    QCOMPARE(Count(QStringLiteral("SELECT COUNT(*) FROM Z_Yg WHERE isstop=1 AND "
                                  "StopWhy='合同到期'")),
             1);
    list->close();
}

// Y3 has left, so it is counted under no department and is absent from the list; the tree root
// shows both active employees.
void TestEmployees::listFollowsDepartmentsAndRefusesAGoneOne()
{
    addBm(QStringLiteral("B1"), QStringLiteral("销售部"));
    addBm(QStringLiteral("B2"), QStringLiteral("仓储部"));
    addYg(QStringLiteral("Y1"), QStringLiteral("张三"), QStringLiteral("B1"));
    addYg(QStringLiteral("Y2"), QStringLiteral("李四"), QStringLiteral("B2"));
    addYg(QStringLiteral("Y3"), QStringLiteral("王五"), QStringLiteral("B1"), 1);
    QPointer<TZ_Ygfrm> list = OpenYgList();
    QTreeWidgetItem* root = list->categoryTree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("所有部门"));
    // One child per department row in Z_Bm.
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    // The first child is expected to be 销售部; selecting it narrows the grid to that department's
    // active employees, leaving Y1 alone since Y3 has left.
    list->categoryTree->setCurrentItem(root->child(0));
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QCOMPARE(list->ADOQuery1->Value(0, "ygnum").toString().trimmed(), QStringLiteral("Y1"));
    QCOMPARE(list->statusText->text(), QStringLiteral("销售部共： 1 名员工"));
    // Another operator deletes 仓储部: selecting it says so and keeps the grid.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("DELETE FROM Z_Bm WHERE bmnum='B2'"));
    list->categoryTree->setCurrentItem(root->child(1));
    // The tree still holds the deleted department's item; selecting it reports the deletion
    // through an info box and does not reload the grid.
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("所选部门:“仓储部”已被其他用户删除！请点击：“刷新”后重新选择！"));
    QCOMPARE(list->ADOQuery1->Value(0, "ygnum").toString().trimmed(), QStringLiteral("Y1"));
    list->close();
}

// The department box accepts either a code or a name: "B2" resolves to 仓储部, "销售部" resolves to code
// B1, and an unknown name leaves both stored columns empty rather than keeping the typed text.
void TestEmployees::dialogDepartmentBoxTakesCodeOrName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("bmnum");
    QTest::addColumn<QString>("bmname");
    QTest::newRow("code") << "B2"
                          << "B2"
                          << "仓储部";
    QTest::newRow("name") << "销售部"
                          << "B1"
                          << "销售部";
    QTest::newRow("no such department") << "财务部"
                                        << ""
                                        << "";
}

void TestEmployees::dialogDepartmentBoxTakesCodeOrName()
{
    QFETCH(QString, typed);
    QFETCH(QString, bmnum);
    QFETCH(QString, bmname);
    addBm(QStringLiteral("B1"), QStringLiteral("销售部"));
    addBm(QStringLiteral("B2"), QStringLiteral("仓储部"));
    // The runner first checks that the dialog came up with the department passed to EditYg;
    // returning 0 otherwise cancels, so EditYg returns no positive id and the QVERIFY fails.
    SetDialogRunner([&typed](QDialog& d) {
        auto& f = static_cast<TZ_ygAddfrm&>(d);
        // Proposed by the list's selected department.
        if (f.bmname->text() != QStringLiteral("销售部"))
            return 0;
        f.code->setText(QStringLiteral("Y5"));
        f.name->setText(QStringLiteral("赵六"));
        f.bmname->setText(typed);
        f.Btadd->click();
        return 1;
    });
    // EditYg in Add mode returns the Autoid of the new row; the B1 code and name passed here are
    // what the runner expects to find in the dialog.
    const qint64 id = EditYg(EditKind::Add, 0, QStringLiteral("员工资料"), QStringLiteral("B1"),
                             QStringLiteral("销售部"), false);
    QVERIFY(id > 0);
    const QVariantMap row = ReadMasterRow(YgKind(), id);
    QCOMPARE(row.value("bmnum").toString().trimmed(), bmnum);
    QCOMPARE(row.value("bmname").toString().trimmed(), bmname);
    // Birthday and photo were never filled in, so both are stored as NULL.
    QCOMPARE(row.value("birthday").isNull(), true);
    QVERIFY(row.value("photo").isNull());
}

void TestEmployees::dialogKeepsBirthdayAndPhoto()
{
    const qint64 id = addYg(QStringLiteral("Y1"), QStringLiteral("张三"));
    const QByteArray red = jpeg(Qt::red);
    // The birthday and photo are written with raw SQL, so the edit dialog has to load them itself.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Z_Yg SET birthday=?, Photo=? WHERE Autoid=?"),
             {QDate(1990, 5, 17), red, id});
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_ygAddfrm&>(d);
        // Before touching anything, the runner checks that the dialog loaded the date in
        // yyyy-MM-dd form, holds the photo bytes, and enabled the zoom button because a picture is
        // present.
        if (f.birthday->text() != QLatin1String("1990-05-17") || f.Photo().isEmpty() ||
            !f.photoZoom->isEnabled())
            return 0;
        f.birthday->clear(); // back to the empty mask: the stored date stays
        f.name->setText(QStringLiteral("张三丰"));
        f.Btadd->click();
        return 1;
    });
    QVERIFY(EditYg(EditKind::Edit, id, QStringLiteral("员工资料"), {}, {}, false));
    QVariantMap row = ReadMasterRow(YgKind(), id);
    QCOMPARE(row.value("ygname").toString().trimmed(), QStringLiteral("张三丰"));
    QCOMPARE(row.value("birthday").toString().left(10), QStringLiteral("1990-05-17"));
    // The photo comes back byte for byte, so an edit that leaves the picture alone does not
    // re-encode it.
    QCOMPARE(row.value("photo").toByteArray(), red);

    // The picture removed: a null Photo.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_ygAddfrm&>(d);
        // photoDel empties the picture in the dialog; the save then writes NULL rather than empty
        // bytes.
        f.photoDel->click();
        f.Btadd->click();
        return 1;
    });
    QVERIFY(EditYg(EditKind::Edit, id, QStringLiteral("员工资料"), {}, {}, false));
    row = ReadMasterRow(YgKind(), id);
    QVERIFY(row.value("photo").isNull());
}

// Y2 张三丰 has left, so each filter step below is expected to list Y1 alone, even the "张三" filter
// that would match both names.
void TestEmployees::pickerLeavesOutLeaversAndChecksAddRight()
{
    addBm(QStringLiteral("B1"), QStringLiteral("销售部"));
    addYg(QStringLiteral("Y1"), QStringLiteral("张三"), QStringLiteral("B1"));
    addYg(QStringLiteral("Y2"), QStringLiteral("张三丰"), QStringLiteral("B1"), 1);
    // Sets up an operator without the add right on "yg"; the picker's add button is then expected
    // to refuse.
    MasterFixture::OperatorWithoutAdd(QStringLiteral("yg"));
    int editOpened = 0;
    QList<int> counts;
    SetDialogRunner([&](QDialog& d) {
        // Any dialog other than the picker is counted and cancelled, so editOpened shows whether
        // the refused add still opened the edit form.
        auto* sel = qobject_cast<TSel_ygfrm*>(&d);
        if (!sel) {
            ++editOpened;
            return 0;
        }
        // The picker shows active employees only: one row from the start.
        counts << sel->ADOQuery1->RecordCount();
        sel->Findtj->setText(QStringLiteral("张三"));
        counts << sel->ADOQuery1->RecordCount();
        sel->Findtype->setCurrentIndex(2); // 按联系方式: the telephone the dialog keeps
        // "138Y1" is the phone addYg stored for Y1, found when searching by contact.
        sel->Findtj->setText(QStringLiteral("138Y1"));
        counts << sel->ADOQuery1->RecordCount();
        sel->Btadd->click(); // refused: no add right on "yg"
        sel->grid->SetCurrentRecord(0);
        sel->Btsel->click();
        return 1;
    });
    QString code;
    // SelectYg writes the chosen employee's code into code.
    SelectYg(0, QStringLiteral("测试"), code);
    QCOMPARE(counts, (QList<int>{1, 1, 1}));
    QCOMPARE(code, QStringLiteral("Y1"));
    QCOMPARE(editOpened, 0);
    // The refusal leaves its text as the last info message.
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
}

QTEST_MAIN(TestEmployees)
#include "tst_employees.moc"
