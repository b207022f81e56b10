#include "CategoryForms.h"
#include "DataSet.h"
#include "DialogExec.h"
#include "KhForms.h"
#include "MasterOps.h"
#include "MasterTree.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SortOps.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The category trees: codes, refusals, the rename that carries the name to
// the records, and the dialog and picker the lists open.
class TestCategories : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void factoryRows();
    void codesNeverCollide();
    void addCodes_data();
    void addCodes();
    void addRefusals_data();
    void addRefusals();
    void renameRefusals_data();
    void renameRefusals();
    void renameCarriesNameToOwnRecordsOnly();
    void renameRolledBackWholeWhenCascadeFails();
    void deleteOfGoneCategoryIsDone();

    void listAddsAndRenamesThroughDialog();
    void listRefusesRootEditAndDeletedCategory();
    void continuousAddStopsAtTheLimit();
    void pickerReturnsCategoryAndChecksAddRight();
    void customerDialogPicksCategory();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

namespace {

QSqlDatabase mainDb()
{
    return DmFrm->ADOConnMain;
}

int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(mainDb(), sql, b).toInt();
}

QString add(const QString& parent, const QString& name, const QString& mod = "KH")
{
    const SortOutcome o = AddSort(mod, parent, name);
    if (!o.done)
        qWarning("AddSort refused: %s", qPrintable(o.message));
    return o.sortnum;
}

// A category row written directly, for shapes the dialog cannot reach fast.
void sortRow(const QString& num, const QString& fnum, int cj, const QString& name = {})
{
    MustExec(mainDb(),
             QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES "
                            "('KH',?,?,?,?)"),
             {num, name.isEmpty() ? QStringLiteral("类") + num : name, fnum, cj});
}

void addKh(const QString& code, const QString& sort, const QString& sortname, int stop = 0)
{
    MustExec(mainDb(),
             QStringLiteral("INSERT INTO Z_Kh (khnum, khname, khsortnum, khsortname, isstop) "
                            "VALUES (?,?,?,?,?)"),
             {code, code, sort, sortname, stop});
}

} // namespace

void TestCategories::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
}

void TestCategories::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

void TestCategories::factoryRows()
{
    QSqlQuery q = RunQuery(mainDb(), QStringLiteral("SELECT Modname, Sortname, Fnum, ismr FROM "
                                                    "Z_Sort WHERE Sortnum='00' ORDER BY Autoid"));
    QStringList roots;
    while (q.next()) {
        QCOMPARE(q.value(2).toString(), QStringLiteral("0"));
        QCOMPARE(q.value(3).toInt(), 1);
        roots << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
    }
    QCOMPARE(roots, (QStringList{"GS:全部商品", "KH:全部客户", "GYS:全部供应商"}));
    QCOMPARE(ScalarOn(mainDb(), QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum='0001'"))
                 .toString(),
             QStringLiteral("现金"));
    // The province, prefecture and county lists the partner dialogs offer.
    const QSqlDatabase cf = DmFrm->ADOConnConfig;
    QCOMPARE(ScalarOn(cf, QStringLiteral("SELECT COUNT(*) FROM City WHERE Citynum LIKE '__0000'"))
                 .toInt(),
             34);
    QCOMPARE(
        ScalarOn(cf, QStringLiteral("SELECT city FROM City WHERE Citynum='440300'")).toString(),
        QStringLiteral("深圳市"));
    QVERIFY(ScalarOn(cf, QStringLiteral("SELECT COUNT(*) FROM City WHERE Citynum LIKE '4403%' "
                                        "AND Citynum NOT LIKE '%00'"))
                .toInt() > 3);
}

void TestCategories::codesNeverCollide()
{
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum) VALUES "
                                   "('KH','0001','甲','00')")));
    // Another operator's row with the same code, or a sibling of the same name.
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum) VALUES "
                                    "('KH','0001','乙','00')")));
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum) VALUES "
                                    "('KH','0002','甲','00')")));
    // The same code in another tree, and expense categories without codes.
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum) VALUES "
                                   "('GS','0001','甲','00')")));
    QVERIFY(
        ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortname) VALUES ('FARE','差旅')")));
    QVERIFY(
        ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortname) VALUES ('FARE','运费')")));
    QVERIFY(
        !ExecSql(QStringLiteral("INSERT INTO Z_Sort (Modname, Sortname) VALUES ('FARE','运费')")));
}

void TestCategories::addCodes_data()
{
    // Steps: "+parent/name" adds a category, "-code" deletes one; the last
    // add's code is compared.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("code");
    QTest::newRow("first under the root") << QStringList{"+00/甲"} << "0001";
    QTest::newRow("second under the root") << QStringList{"+00/甲", "+00/乙"} << "0002";
    QTest::newRow("first child below the root")
        << QStringList{"+00/甲", "+00/乙", "+0002/丙"} << "0002001";
    QTest::newRow("grandchild") << QStringList{"+00/甲", "+0001/乙", "+0001001/丙"} << "0001001001";
    QTest::newRow("last added deleted: not given again")
        << QStringList{"+00/甲", "+00/乙", "+00/丙", "-0003", "+00/丁"} << "0004";
    QTest::newRow("middle one deleted")
        << QStringList{"+00/甲", "+00/乙", "+00/丙", "-0002", "+00/丁"} << "0004";
    QTest::newRow("every child deleted: the mark holds")
        << QStringList{"+00/甲", "+0001/乙", "-0001001", "+0001/丙"} << "0001002";
    QTest::newRow("same name under another parent")
        << QStringList{"+00/甲", "+00/乙", "+0001/丙", "+0002/丙"} << "0002001";
}

void TestCategories::addCodes()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, code);
    QString last;
    for (const QString& s : steps) {
        if (s.startsWith(QLatin1Char('-'))) {
            QVERIFY(DeleteSort(QStringLiteral("KH"), s.mid(1)).done);
            continue;
        }
        const QStringList parts = s.mid(1).split(QLatin1Char('/'));
        last = add(parts.at(0), parts.at(1));
        QVERIFY(!last.isEmpty());
    }
    QCOMPARE(last, code);
    QCOMPARE(
        count(QStringLiteral("SELECT Cj FROM Z_Sort WHERE Modname='KH' AND Sortnum=?"), {code}),
        1 + int(code.size() - 1) / 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='新增类别' AND "
                                  "Modname='客户资料'")),
             int(std::count_if(steps.begin(), steps.end(),
                               [](const QString& s) { return s.startsWith('+'); })));
}

void TestCategories::addRefusals_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("empty name") << "00"
                                << "  " << QStringLiteral("必须输入分类名称！");
    QTest::newRow("sibling of the same name")
        << "00"
        << " 批发 " << QStringLiteral("同级类别名称重复，请重新录入！");
    QTest::newRow("level 10 takes no child")
        << "L10"
        << "新" << QStringLiteral("分类层级已达到10级上限，无法再建立下级分类！");
    QTest::newRow("suffix 999 is the last")
        << "0002"
        << "新" << QStringLiteral("分类数据溢出，无法继续建立！");
    QTest::newRow("200 children") << "0003"
                                  << "新" << QStringLiteral("每个分类最多建立200个下级类别！");
    QTest::newRow("parent deleted meanwhile")
        << "0009"
        << "新"
        << QStringLiteral("所选类别已被其他用户删除，无法添加下级类别！\r\r"
                          "请点击：“刷新”按钮后重新选择！");
}

void TestCategories::addRefusals()
{
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    sortRow("0001", "00", 2, QStringLiteral("批发"));
    sortRow("0002", "00", 2);
    sortRow("0002999", "0002", 3);
    sortRow("0003", "00", 2);
    for (int i = 1; i <= 200; ++i)
        sortRow(QStringLiteral("0003%1").arg(i, 3, 10, QLatin1Char('0')), "0003", 3);
    // A chain down to level 10.
    QString code = QStringLiteral("0004");
    sortRow(code, "00", 2);
    for (int level = 3; level <= 10; ++level) {
        sortRow(code + QStringLiteral("001"), code, level);
        code += QStringLiteral("001");
    }
    if (parent == QLatin1String("L10"))
        parent = code;
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM Z_Sort"));
    const SortOutcome o = AddSort(QStringLiteral("KH"), parent, name);
    QVERIFY(!o.done);
    QCOMPARE(o.message, refusal);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Sort")), before);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 0);
}

void TestCategories::renameRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("root") << "00"
                          << "全部客户"
                          << "所有" << QStringLiteral("根节点不能修改！");
    QTest::newRow("empty") << "0001"
                           << "甲"
                           << " " << QStringLiteral("必须输入分类名称！");
    QTest::newRow("to a sibling's name")
        << "0001"
        << "甲"
        << "乙" << QStringLiteral("同级类别名称重复，请重新录入！");
    QTest::newRow("renamed by another operator")
        << "0001"
        << "甲旧"
        << "丁" << QStringLiteral("所选类别已被其他用户修改或删除！");
    QTest::newRow("deleted by another operator")
        << "0009"
        << "甲"
        << "丁" << QStringLiteral("所选类别已被其他用户修改或删除！");
    QTest::newRow("to its child's name") << "0001"
                                         << "甲"
                                         << "丙" << QString();
    QTest::newRow("unchanged") << "0001"
                               << "甲"
                               << "甲" << QString();
}

void TestCategories::renameRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, loaded);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    add("00", QStringLiteral("甲"));
    add("00", QStringLiteral("乙"));
    add("0001", QStringLiteral("丙"));
    const SortOutcome o = RenameSort(QStringLiteral("KH"), code, loaded, name);
    QCOMPARE(o.message, refusal);
    QCOMPARE(o.done, refusal.isEmpty());
    QCOMPARE(ScalarOn(mainDb(), QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname='KH' "
                                               "AND Sortnum='0001'"))
                 .toString(),
             o.done ? name.trimmed() : QStringLiteral("甲"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='编辑类别'")),
             o.done ? 1 : 0);
}

void TestCategories::renameCarriesNameToOwnRecordsOnly()
{
    add("00", QStringLiteral("华东"));
    add("0001", QStringLiteral("上海"));
    addKh(QStringLiteral("C1"), QStringLiteral("0001"), QStringLiteral("华东"));
    addKh(QStringLiteral("C2"), QStringLiteral("0001"), QStringLiteral("华东"), 1);
    addKh(QStringLiteral("C3"), QStringLiteral("0001001"), QStringLiteral("上海"));
    QVERIFY(RenameSort(QStringLiteral("KH"), QStringLiteral("0001"), QStringLiteral("华东"),
                       QStringLiteral("华东区"))
                .done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khsortname='华东区'")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khsortname='上海'")), 1);
}

void TestCategories::renameRolledBackWholeWhenCascadeFails()
{
    add("00", QStringLiteral("华东"));
    addKh(QStringLiteral("C1"), QStringLiteral("0001"), QStringLiteral("华东"));
    // The cascade's statement fails: a trigger refuses every change of Z_Kh.
    if (db->backend() == Backend::PostgreSQL) {
        MustExec(mainDb(), QStringLiteral("CREATE FUNCTION refuse_kh() RETURNS trigger AS $$ "
                                          "BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                          "LANGUAGE plpgsql"));
        MustExec(mainDb(), QStringLiteral("CREATE TRIGGER refuse_kh BEFORE UPDATE ON Z_Kh "
                                          "FOR EACH ROW EXECUTE FUNCTION refuse_kh()"));
    } else {
        MustExec(mainDb(), QStringLiteral("CREATE TRIGGER refuse_kh BEFORE UPDATE ON Z_Kh "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    QVERIFY_THROWS_EXCEPTION(DbError, RenameSort(QStringLiteral("KH"), QStringLiteral("0001"),
                                                 QStringLiteral("华东"), QStringLiteral("华东区")));
    QCOMPARE(ScalarOn(mainDb(), QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname='KH' "
                                               "AND Sortnum='0001'"))
                 .toString(),
             QStringLiteral("华东"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE khsortname='华东'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='编辑类别'")), 0);

    // The list shows the failure and keeps its tree as it was.
    QPointer<TZ_khfrm> list = OpenKhList();
    list->categoryTree->setCurrentItem(FindCategoryNode(list->categoryTree, "0001"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_Sortfrm&>(d);
        f.sortName->setText(QStringLiteral("华东区"));
        f.Btadd->click();
        return 0;
    });
    list->btEditlb->click();
    QCOMPARE(ui->texts(QStringLiteral("info")).size() + ui->texts(QStringLiteral("error")).size(),
             1);
    QCOMPARE(FindCategoryNode(list->categoryTree, "0001")->text(0), QStringLiteral("华东"));
    list->close();
}

void TestCategories::deleteOfGoneCategoryIsDone()
{
    add("00", QStringLiteral("甲"));
    QVERIFY(DeleteSort(QStringLiteral("KH"), QStringLiteral("0001")).done);
    QVERIFY(DeleteSort(QStringLiteral("KH"), QStringLiteral("0001")).done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype='删除类别'")), 1);
}

void TestCategories::listAddsAndRenamesThroughDialog()
{
    add("00", QStringLiteral("华东"));
    addKh(QStringLiteral("C1"), QStringLiteral("0001"), QStringLiteral("华东"));
    QPointer<TZ_khfrm> list = OpenKhList();
    QTreeWidget* tree = list->categoryTree;
    tree->setCurrentItem(FindCategoryNode(tree, "0001"));
    QStringList titles;
    SetDialogRunner([&titles](QDialog& d) {
        auto& f = static_cast<TZ_Sortfrm&>(d);
        titles << f.windowTitle() + QLatin1Char('|') + f.parentLabel->text();
        if (!f.cb1->isHidden()) {
            // Two at once with continuous add.
            f.cb1->setChecked(true);
            f.sortName->setText(QStringLiteral("上海"));
            f.Btadd->click();
            f.sortName->setText(QStringLiteral("江苏"));
            f.Btadd->click();
            return 1;
        }
        f.sortName->setText(QStringLiteral("华东区"));
        f.Btadd->click();
        return 1;
    });
    list->Baddlb->click();
    QTreeWidgetItem* east = FindCategoryNode(tree, "0001");
    QCOMPARE(east->childCount(), 2);
    QCOMPARE(FindCategoryNode(tree, "0001002")->text(0), QStringLiteral("江苏"));

    tree->setCurrentItem(east);
    list->btEditlb->click();
    QCOMPARE(titles, (QStringList{"客户类别管理-新增|上级类别：华东",
                                  "客户类别管理-编辑|上级类别：全部客户"}));
    QCOMPARE(FindCategoryNode(tree, "0001")->text(0), QStringLiteral("华东区"));
    QCOMPARE(list->ADOQuery1->Value(0, QStringLiteral("khsortname")).toString(),
             QStringLiteral("华东区"));
    list->close();
}

void TestCategories::listRefusesRootEditAndDeletedCategory()
{
    add("00", QStringLiteral("甲"));
    QPointer<TZ_khfrm> list = OpenKhList();
    int opened = 0;
    SetDialogRunner([&opened](QDialog&) {
        ++opened;
        return 0;
    });
    list->btEditlb->click(); // the root is selected
    QCOMPARE(ui->lastInfo(), QStringLiteral("根节点不能修改！"));
    QTreeWidgetItem* n = FindCategoryNode(list->categoryTree, "0001");
    list->categoryTree->setCurrentItem(n);
    MustExec(mainDb(), QStringLiteral("DELETE FROM Z_Sort WHERE Modname='KH' AND Sortnum='0001'"));
    list->Baddlb->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("所选类别:“甲”已被其他用户删除，无法添加下级类别！\r\r"
                                            "请点击：“刷新”按钮后重新选择！"));
    list->btEditlb->click();
    QVERIFY(ui->lastInfo().startsWith(QStringLiteral("所选类别:“甲”已被其他用户删除，无法修改！")));
    QCOMPARE(opened, 0);
    list->close();
}

void TestCategories::continuousAddStopsAtTheLimit()
{
    sortRow("0001", "00", 2);
    for (int i = 1; i <= 198; ++i)
        sortRow(QStringLiteral("0001%1").arg(i, 3, 10, QLatin1Char('0')), "0001", 3);
    bool stillOpen = true;
    SetDialogRunner([&stillOpen](QDialog& d) {
        auto& f = static_cast<TZ_Sortfrm&>(d);
        f.cb1->setChecked(true);
        f.sortName->setText(QStringLiteral("第199"));
        f.Btadd->click();
        f.sortName->setText(QStringLiteral("第200"));
        f.Btadd->click();
        stillOpen = f.result() == 0;
        return f.result();
    });
    QCOMPARE(EditSort(EditKind::Add, QStringLiteral("KH"), QStringLiteral("00"),
                      QStringLiteral("0001"), QStringLiteral("客户资料"), nullptr),
             QStringLiteral("0001200"));
    QVERIFY(!stillOpen);
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("每个分类最多建立200个下级类别,该类别已建立200个，无法继续添加！"));
}

void TestCategories::pickerReturnsCategoryAndChecksAddRight()
{
    add("00", QStringLiteral("甲"));
    add("0001", QStringLiteral("乙"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_Sortfrm&>(d);
        f.tree->setCurrentItem(FindCategoryNode(f.tree, "0001001"));
        f.Btsel->click();
        return 1;
    });
    QString name, code;
    SelectSort(QStringLiteral("KH"), name, code);
    QCOMPARE(name, QStringLiteral("乙"));
    QCOMPARE(code, QStringLiteral("0001001"));

    // Adding from a picker needs the right the list asks for.
    LoginOperatorWithoutAdd(QStringLiteral("kh"));
    int editOpened = 0;
    SetDialogRunner([&editOpened](QDialog& d) {
        if (auto* f = qobject_cast<TSel_Sortfrm*>(&d)) {
            f->Btadd->click();
            f->Btclose->click();
            return 0;
        }
        if (auto* f = qobject_cast<TSel_khfrm*>(&d)) {
            f->Btaddlb->click();
            f->Btclose->click();
            return 0;
        }
        ++editOpened;
        return 0;
    });
    SelectSort(QStringLiteral("KH"), name, code);
    QVERIFY(code.isEmpty());
    SelectKh(0, name, code);
    QCOMPARE(editOpened, 0);
    QCOMPARE(ui->texts(), (QStringList{"您无权操作该功能！", "您无权操作该功能！"}));
}

void TestCategories::customerDialogPicksCategory()
{
    add("00", QStringLiteral("华东"));
    SetDialogRunner([](QDialog& d) {
        if (auto* sel = qobject_cast<TSel_Sortfrm*>(&d)) {
            sel->tree->setCurrentItem(FindCategoryNode(sel->tree, "0001"));
            sel->Btsel->click();
            return 1;
        }
        auto& f = static_cast<TZ_khAddfrm&>(d);
        f.sortButton->click();
        f.name->setText(QStringLiteral("新客户"));
        f.Btadd->click();
        return 1;
    });
    const qint64 id =
        EditKh(EditKind::Add, 0, QStringLiteral("客户资料"), QStringLiteral("00"), QString(), true);
    const QVariantMap row = ReadMasterRow(KhKind(), id);
    QCOMPARE(row.value("khsortnum").toString(), QStringLiteral("0001"));
    QCOMPARE(row.value("khsortname").toString(), QStringLiteral("华东"));
}

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
