#include "DialogExec.h"
#include "GridPrint.h"
#include "Oth_TableSet.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "tst_baseforms_demo.h"
#include "tst_gridfixture.h"

#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace gridtest;
using namespace demo;

class TestBaseForms : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listToolbarRights_data();
    void listToolbarRights();
    void listKeysRunButtons();
    void listColumnDialogReappliesLayout();
    void listPrintAndExport_data();
    void listPrintAndExport();
    void listSavesLayoutOnCloseUnderItsKey_data();
    void listSavesLayoutOnCloseUnderItsKey();
    void listShowSizeAndTitleSort();
    void listResizePlacesTitleParts();

    void editDialogKeysAndButtons();
    void pickerKeyPathAndCancel();
    void pickerButtonPlaces_data();
    void pickerButtonPlaces();
    void searchDatesOperatorsAndClear();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    void operatorWith(const QString& column, const QString& mark);
};

void TestBaseForms::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    ClearGridDesigns();
    MakeDemoTable(DmFrm->ADOConnMain, 3);
}

void TestBaseForms::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogRunner({});
    ClearGridDesigns();
    db.reset();
    ui.reset();
}

// Logs in as the operator "czy1" whose rights row for "demo" holds `mark`
// in `column` and "√" everywhere else.
void TestBaseForms::operatorWith(const QString& column, const QString& mark)
{
    static const QStringList columns = {"IsRun",   "Isadd", "IsEdit", "Isdel",    "Isfind",
                                        "IsPrint", "IsOut", "IsIn",   "IsTabrow", "Issh"};
    QVERIFY(columns.contains(column));
    ExecSql(
        QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, Isstop) "
                       "VALUES ('czy1', '', '操作员', 1, 0)"));
    Binds b{QStringLiteral("czy1"), QStringLiteral("demo")};
    for (const QString& c : columns)
        b << (c == column ? mark : QStringLiteral("√"));
    QVERIFY(
        ExecSql(QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit, "
                               "Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                b));
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
}

void TestBaseForms::listToolbarRights_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("right");
    QTest::newRow("新增") << "Badd"
                          << "Isadd";
    QTest::newRow("新增类别") << "Baddlb"
                              << "Isadd";
    QTest::newRow("修改") << "Bedit"
                          << "IsEdit";
    QTest::newRow("修改类别") << "btEditlb"
                              << "IsEdit";
    QTest::newRow("删除") << "Bdel"
                          << "Isdel";
    QTest::newRow("删除类别") << "btdellb"
                              << "Isdel";
    QTest::newRow("导入") << "btin"
                          << "IsIn";
    QTest::newRow("禁用") << "isstop"
                          << "IsEdit";
    QTest::newRow("反禁用") << "Fisstop"
                            << "IsEdit";
    QTest::newRow("表格列") << "Btal"
                            << "IsTabrow";
    QTest::newRow("打印") << "Bprint"
                          << "IsPrint";
    QTest::newRow("导出") << "Bout"
                          << "IsOut";
}

void TestBaseForms::listToolbarRights()
{
    QFETCH(QString, button);
    QFETCH(QString, right);
    operatorWith(right, QStringLiteral("ㄨ"));
    int dialogs = 0;
    SetDialogRunner([&](QDialog&) {
        ++dialogs;
        return 0;
    });
    ui->saveFileAnswer = QDir(db->root).filePath(QStringLiteral("x.xlsx"));
    DemoListfrm list;
    auto* b = list.findChild<QPushButton*>(button);
    QVERIFY(b);
    b->click();
    QCOMPARE(ui->texts(), QStringList{QStringLiteral("您无权操作该功能！")});
    QCOMPARE(dialogs, 0);
    QCOMPARE(list.added + list.edited, 0);
    QVERIFY(!QFileInfo::exists(ui->saveFileAnswer));
    // Another right of the same row lets its button through.
    ui->clear();
    list.Bflash->click();
    (right == QLatin1String("Isadd") ? list.Bedit : list.Badd)->click();
    QCOMPARE(ui->texts(), QStringList());
    QCOMPARE(list.added + list.edited, 1);
}

void TestBaseForms::listKeysRunButtons()
{
    DemoListfrm list;
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.DBGridEh1->setFocus();
    QTest::keyClick(list.DBGridEh1, Qt::Key_F1);
    QTest::keyClick(list.DBGridEh1, Qt::Key_F2);
    QCOMPARE(list.added, 1);
    QCOMPARE(list.edited, 1);
    QCOMPARE(list.bar1->text(), QStringLiteral("F1:新增,F2:修改"));
    // The context menus run the same buttons.
    list.GridMenu->actions().at(0)->trigger();
    list.TreeMenu->actions().at(1)->trigger();
    QCOMPARE(list.added, 2);
    QCOMPARE(list.edited, 2);
}

void TestBaseForms::listColumnDialogReappliesLayout()
{
    DemoListfrm list;
    list.IsColChanged = 1;
    SetDialogRunner([](QDialog& d) {
        auto& dlg = static_cast<TOth_TableSetFrm&>(d);
        QAbstractItemModel* m = dlg.DBGridEh1->model();
        const int caption = dlg.DBGridEh1->ColumnByField(QStringLiteral("Colname"));
        m->setData(m->index(1, caption), QStringLiteral("品名"), Qt::EditRole);
        dlg.Btsave->click();
        return 0;
    });
    list.Btal->click();
    QCOMPARE(list.DBGridEh1->Column(list.DBGridEh1->ColumnByField(QStringLiteral("Name"))).Title,
             QStringLiteral("品名"));
    QCOMPARE(list.IsColChanged, 0);
}

void TestBaseForms::listPrintAndExport_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("logRows");
    QTest::newRow("print") << "Bprint" << false << false << "" << 0;
    QTest::newRow("print empty") << "Bprint" << true << false << "无数据，无法打印！" << 0;
    QTest::newRow("export") << "Bout" << false << true << "导出完成！" << 1;
    QTest::newRow("export cancelled") << "Bout" << false << false << "" << 0;
    QTest::newRow("export empty") << "Bout" << true << true << "表格中无数据，无法导出！" << 0;
}

void TestBaseForms::listPrintAndExport()
{
    QFETCH(QString, button);
    QFETCH(bool, empty);
    QFETCH(bool, chooseFile);
    QFETCH(QString, message);
    QFETCH(int, logRows);
    if (empty)
        ExecSql(QStringLiteral("DELETE FROM T_Demo"));
    QString previewTitle;
    SetDialogRunner([&](QDialog& d) {
        if (qobject_cast<QPrintPreviewDialog*>(&d))
            previewTitle = Printdbgrid().PageHeaderCenter;
        return 0;
    });
    Printdbgrid().BeforeGridText = QStringLiteral("日期范围:2013-01-01至2013-01-31");
    if (chooseFile)
        ui->saveFileAnswer = QDir(db->root).filePath(QStringLiteral("list.xlsx"));
    DemoListfrm list;
    list.findChild<QPushButton*>(button)->click();
    QCOMPARE(ui->lastInfo(), message);
    if (button == QLatin1String("Bprint") && !empty) {
        QCOMPARE(previewTitle, QStringLiteral("演示资料"));
        QVERIFY(Printdbgrid().BeforeGridText.isEmpty());
    }
    QCOMPARE(
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = ? AND Modname = ?"),
                 {QStringLiteral("导出"), QStringLiteral("演示资料")})
            .toInt(),
        logRows);
    Printdbgrid().Grid = nullptr;
}

void TestBaseForms::listSavesLayoutOnCloseUnderItsKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("savedType");
    QTest::addColumn<QString>("savedKey");
    QTest::newRow("customers before start") << "kh" << false << "zl"
                                            << "khqc";
    QTest::newRow("customers after start") << "kh" << true << "zl"
                                           << "kh";
    QTest::newRow("suppliers before start") << "gys" << false << "zl"
                                            << "gysqc";
    QTest::newRow("goods") << "goods" << false << "zl"
                           << "goods";
    QTest::newRow("opening stock") << "qcgoods" << true << "qc"
                                   << "qcgoods";
    QTest::newRow("other lists save nothing") << "demo" << true << ""
                                              << "";
}

void TestBaseForms::listSavesLayoutOnCloseUnderItsKey()
{
    QFETCH(QString, key);
    QFETCH(bool, started);
    QFETCH(QString, savedType);
    QFETCH(QString, savedKey);
    DmFrm->ADOSys.Set(Opt::IsSysStat, started ? 1 : 0);
    QVERIFY(DmFrm->ADOSys.Post());
    const QString type = savedType.isEmpty() ? QStringLiteral("zl") : savedType;
    const QString layoutKey = savedKey.isEmpty() ? key : savedKey;
    auto* list = new DemoListfrm(layoutKey, type);
    list->ModKey = key;
    QCOMPARE(list->IsColChanged, 0); // building the columns is no change
    list->DBGridEh1->horizontalHeader()->resizeSection(1, 222);
    QCOMPARE(list->IsColChanged, 1);
    list->close();
    QCOMPARE(Stored(type, layoutKey, 0, "Name", "Colwidth").toInt(),
             savedType.isEmpty() ? 140 : 222);
}

void TestBaseForms::listShowSizeAndTitleSort()
{
    PubState.ChildWidth = 901;
    PubState.ChildHeight = 576;
    for (const char* key : {"goods", "demo"}) {
        auto* list = new DemoListfrm(QLatin1String(key));
        list->resize(500, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QCOMPARE(list->size(), key == QLatin1String("goods") ? QSize(901, 576) : QSize(500, 300));
        QVERIFY(list->DBGridEh1->TitleSort());
        list->close();
    }
    DemoSelfrm sel;
    QVERIFY(sel.DBGridEh1->TitleSort());
}

void TestBaseForms::listResizePlacesTitleParts()
{
    DemoListfrm list;
    list.zdnum->show();
    list.resize(800, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const int w = list.Topname->width();
    QCOMPARE(list.zdnum->x(), w - 120);
    QCOMPARE(list.Qfind->pos(), QPoint(w / 2, 10));
    QCOMPARE(list.btfindgo->pos(), QPoint(list.Qfind->x() + list.Qfind->width() + 3, 8));
    QCOMPARE(list.Label1->pos(), QPoint(15, 6));
    QCOMPARE(list.bar1->x(), 15);
    QCOMPARE(list.bar3->x() + list.bar3->width(), list.Panelbar->width() - 15);
    QVERIFY(list.Bsee->isHidden());
}

void TestBaseForms::editDialogKeysAndButtons()
{
    DemoAddfrm dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.code->setFocus();
    QTest::keyClick(dlg.code, Qt::Key_Return);
    QVERIFY(dlg.name->hasFocus());
    QCOMPARE(dlg.Btclose->x() + dlg.Btclose->width(), dlg.Panel2->width() - 10);
    QCOMPARE(dlg.Btadd->x() + dlg.Btadd->width(), dlg.Btclose->x() - 5);
    QCOMPARE(dlg.cb1->text(), QStringLiteral("连续新增"));
    QTest::keyClick(dlg.name, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(dlg.IsOk, 0);
    DemoAddfrm other;
    other.show();
    other.Btclose->click();
    QVERIFY(!other.isVisible());
}

void TestBaseForms::pickerKeyPathAndCancel()
{
    {
        DemoSelfrm sel;
        sel.show();
        QVERIFY(QTest::qWaitForWindowActive(&sel));
        QCOMPARE(sel.Findtype->currentIndex(), 0);
        QVERIFY(sel.Findtj->hasFocus());
        sel.Findtj->setText(QStringLiteral("abc"));
        sel.Findtype->setCurrentIndex(1);
        QVERIFY(sel.Findtj->text().isEmpty());
        sel.Findtype->setFocus();
        QTest::keyClick(sel.Findtype, Qt::Key_Return);
        QVERIFY(sel.Findtj->hasFocus());
        QTest::keyClick(sel.Findtj, Qt::Key_Return);
        QVERIFY(sel.DBGridEh1->hasFocus());
        sel.DBGridEh1->SetCurrentRecord(1);
        QTest::keyClick(sel.DBGridEh1, Qt::Key_Return);
        QCOMPARE(sel.IsOk, 1);
        QCOMPARE(sel.ResultText, QStringLiteral("C00002"));
    }
    for (bool escape : {false, true}) {
        DemoSelfrm sel;
        sel.show();
        QVERIFY(QTest::qWaitForWindowActive(&sel));
        if (escape)
            QTest::keyClick(&sel, Qt::Key_Escape);
        else
            sel.Btclose->click();
        QVERIFY(!sel.isVisible());
        QCOMPARE(sel.IsOk, 0);
        QVERIFY(sel.ResultText.isEmpty());
    }
}

void TestBaseForms::pickerButtonPlaces_data()
{
    QTest::addColumn<bool>("withCategory");
    QTest::newRow("with 新增类别") << true;
    QTest::newRow("without") << false;
}

void TestBaseForms::pickerButtonPlaces()
{
    QFETCH(bool, withCategory);
    DemoSelfrm sel;
    sel.Btaddlb->setVisible(withCategory);
    sel.BtMore->show();
    sel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sel));
    const int w = sel.Panel3->width();
    for (QPushButton* b : {sel.Btsel, sel.Btadd, sel.Btclose, sel.Btaddlb, sel.BtMore})
        QCOMPARE(b->y(), 5);
    QCOMPARE(sel.Btclose->x() + sel.Btclose->width(), w - 10);
    QCOMPARE(sel.Btsel->x() + sel.Btsel->width(), sel.Btclose->x() - 6);
    QCOMPARE(sel.BtMore->x() + sel.BtMore->width(), sel.Btsel->x() - 6);
    if (withCategory) {
        QCOMPARE(sel.Btaddlb->x(), 10);
        QCOMPARE(sel.Btadd->x(), sel.Btaddlb->x() + sel.Btaddlb->width() + 6);
    } else {
        QCOMPARE(sel.Btadd->x(), 10);
    }
}

void TestBaseForms::searchDatesOperatorsAndClear()
{
    ExecSql(
        QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, Isstop) "
                       "VALUES ('czy1', '', '操作员', 1, 0)"));
    DemoFindfrm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QDate today = QDate::currentDate();
    QCOMPARE(f.sdate->text(), today.toString(QStringLiteral("yyyy-MM-01")));
    QCOMPARE(f.edate->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(f.czy->count(), 3);
    QCOMPARE(f.czy->itemText(0), QString());
    QCOMPARE(f.czy->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(f.czy->itemText(2), QStringLiteral("czy1"));
    QCOMPARE(f.Btclose->x(), f.Panel2->width() - 90);
    QCOMPARE(f.Btent->x(), f.Panel2->width() - 170);
    QCOMPARE(f.sindate->displayText(), DemoFindfrm::EmptyDate());

    // Entry dates: digits only, Backspace empties the whole date.
    f.sindate->setFocus();
    f.sindate->setCursorPosition(0);
    QTest::keyClicks(f.sindate, QStringLiteral("2013a0901"));
    QCOMPARE(f.sindate->displayText(), QStringLiteral("2013-09-01"));
    QTest::keyClick(f.sindate, Qt::Key_Backspace);
    QCOMPARE(f.sindate->displayText(), DemoFindfrm::EmptyDate());
    // Business dates keep their date.
    f.edate->setFocus();
    f.edate->end(false);
    QTest::keyClick(f.edate, Qt::Key_Backspace);
    QCOMPARE(f.edate->text(), today.toString(QStringLiteral("yyyy-MM-dd")));

    f.sdate->setText(QStringLiteral("2000-01-01"));
    f.entmen->setText(QStringLiteral("张三"));
    f.czy->setCurrentIndex(2);
    f.eindate->setText(QStringLiteral("2013-09-30"));
    f.btclear->click();
    QCOMPARE(f.sdate->text(), today.toString(QStringLiteral("yyyy-MM-01")));
    QVERIFY(f.entmen->text().isEmpty());
    QCOMPARE(f.czy->currentIndex(), 0);
    QCOMPARE(f.eindate->displayText(), DemoFindfrm::EmptyDate());

    f.czy->setCurrentIndex(1);
    f.Btent->click();
    QCOMPARE(f.ResultText, QStringLiteral("Czy = ?"));
    DemoFindfrm g;
    g.show();
    g.Btclose->click();
    QCOMPARE(g.IsOk, 0);
}

QTEST_MAIN(TestBaseForms)
#include "tst_baseforms.moc"
