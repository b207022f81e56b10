/*
 * Qt Test suite that drives the shared base list, edit, picker and search forms through their demo
 * subclasses and checks rights refusals, key paths, menus, printing, export, layout saving and
 * widget placement. Each test function runs between init, which builds a fresh scripted UI and
 * test database, clears stored grid designs and fills the demo table with three rows, and cleanup,
 * which tears these down again. Dialogs are intercepted with SetDialogRunner lambdas that return 0
 * at once, and messages the forms show are read back from ScriptedUi. ScriptedUi's saveFileAnswer
 * supplies the path a save-file prompt returns; leaving it empty makes the prompt come back with
 * no file.
 */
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
#include <QToolButton>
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
    void listWithoutRightsCodeStillRefuses();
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
    void everyButtonHasAPicture();

private:
    // Both are recreated for every test function by init and released by cleanup, which resets db
    // before ui.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    void operatorWith(const QString& column, const QString& mark);
};

void TestBaseForms::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    ClearGridDesigns();
    // Three demo rows are needed: the picker tests choose rows 1 and 2 and expect codes C00002 and
    // C00003.
    MakeDemoTable(DmFrm->ADOConnMain, 3);
}

void TestBaseForms::cleanup()
{
    // Runs pending deleteLater deletions now, so widgets whose deletion was deferred are destroyed
    // while the database and scripted UI still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the test's dialog lambda; several capture locals by reference, which would dangle if a
    // later dialog called them.
    SetDialogRunner({});
    ClearGridDesigns();
    db.reset();
    ui.reset();
}

// Logs in as the operator "czy1" whose rights row for "demo" holds `mark`
// in `column` and "√" everywhere else.
void TestBaseForms::operatorWith(const QString& column, const QString& mark)
{
    // The order must match the column list of the INSERT below, because the rights values are
    // bound by position after the user name and module.
    static const QStringList columns = {"IsRun",   "Isadd", "IsEdit", "Isdel",    "Isfind",
                                        "IsPrint", "IsOut", "IsIn",   "IsTabrow", "Issh"};
    // QVERIFY returns only from this helper on failure; the calling test goes on and fails later
    // on its own checks.
    QVERIFY(columns.contains(column));
    ExecSql(
        QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, Isstop) "
                       "VALUES ('czy1', '', '操作员', 1, 0)"));
    // Example: operatorWith("IsPrint", "ㄨ") binds czy1, demo, then five "√", one "ㄨ" and four "√".
    Binds b{QStringLiteral("czy1"), QStringLiteral("demo")};
    for (const QString& c : columns)
        b << (c == column ? mark : QStringLiteral("√"));
    QVERIFY(
        ExecSql(QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit, "
                               "Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                b));
    // The base forms check rights for the logged-in user, so switching the globals makes every
    // later check read czy1's row.
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
}

void TestBaseForms::listToolbarRights_data()
{
    struct Row
    {
        const char* name;
        const char* button;
        const char* right;
        const char* hook; // the derived list's hook behind the button; empty: the base's own work
    };
    const Row rows[] = {
        {"新增", "Badd", "Isadd", "add"},
        {"新增类别", "Baddlb", "Isadd", "addCategory"},
        {"修改", "Bedit", "IsEdit", "edit"},
        {"修改类别", "btEditlb", "IsEdit", "editCategory"},
        {"删除", "Bdel", "Isdel", "delete"},
        {"删除类别", "btdellb", "Isdel", "deleteCategory"},
        {"导入", "btin", "IsIn", "import"},
        {"禁用", "isstop", "IsEdit", "deactivate"},
        {"反禁用", "Fisstop", "IsEdit", "reactivate"},
        {"表格列", "Btal", "IsTabrow", ""},
        {"打印", "Bprint", "IsPrint", ""},
        {"导出", "Bout", "IsOut", ""},
    };
    // One data row per toolbar button; the Chinese label becomes the row's data tag.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("hook");
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.button) << QString::fromLatin1(r.right)
                              << QString::fromLatin1(r.hook);
}

// The demonstration list has no rights code of its own: the base checks the
// right of every button before the list's hook runs.
void TestBaseForms::listToolbarRights()
{
    QFETCH(QString, button);
    QFETCH(QString, right);
    QFETCH(QString, hook);
    // Only the right under test is refused; all other rights of czy1's row stay granted.
    operatorWith(right, QStringLiteral("ㄨ"));
    int dialogs = 0;
    // Counts any dialog and dismisses it at once; a refused button must open none.
    SetDialogRunner([&](QDialog&) {
        ++dialogs;
        return 0;
    });
    // Gives a would-be export a real target so the later check proves no file was written before
    // the refusal.
    ui->saveFileAnswer = QDir(db->root).filePath(QStringLiteral("x.xlsx"));
    DemoListfrm list;
    auto* b = list.findChild<QAbstractButton*>(button);
    QVERIFY(b);
    b->click();
    // Exactly one refusal message, with no second prompt after it.
    QCOMPARE(ui->texts(), QStringList{QStringLiteral("您无权操作该功能！")});
    QCOMPARE(dialogs, 0);
    QCOMPARE(list.hooks, QStringList());
    QVERIFY(!QFileInfo::exists(ui->saveFileAnswer));
    // Another right of the same row lets its button through.
    ui->clear();
    // Bflash needs no right, and for the Isadd rows Bedit is used because Badd would be refused;
    // so two hooks run, refresh and one record hook.
    list.Bflash->click();
    (right == QLatin1String("Isadd") ? list.Bedit : list.Badd)->click();
    QCOMPARE(ui->texts(), QStringList());
    QCOMPARE(list.hooks.size(), 2);
    // With the right granted, the button's own hook runs after the check.
    if (!hook.isEmpty()) {
        // The UPDATE has no WHERE and grants the column on every row of Sys_UserMod, czy1's
        // included.
        ExecSql(QStringLiteral("UPDATE Sys_UserMod SET ") + right + QStringLiteral(" = ?"),
                {QStringLiteral("√")});
        list.hooks.clear();
        b->click();
        QCOMPARE(ui->texts(), QStringList());
        QCOMPARE(list.hooks, QStringList{hook});
    }
}

// A list whose author wrote no rights code at all, only a hook, still refuses
// an operator whose rights row holds "ㄨ", by the button, its key and its
// context-menu item alike.
void TestBaseForms::listWithoutRightsCodeStillRefuses()
{
    // Overrides only onAdd; every rights check it meets comes from TbaseMdizlfrm.
    class BareList : public TbaseMdizlfrm
    {
    public:
        BareList() : TbaseMdizlfrm(QStringLiteral("demo"), QStringLiteral("演示资料")) {}
        int ran = 0;

    protected:
        void onAdd() override { ++ran; }
    };
    operatorWith(QStringLiteral("Isadd"), QStringLiteral("ㄨ"));
    BareList list;
    list.show();
    // The window must be exposed before the key click so the F1 shortcut can reach it.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.Badd->click();
    list.grid->setFocus();
    QTest::keyClick(list.grid, Qt::Key_F1);
    list.GridMenu->actions().at(0)->trigger();
    QCOMPARE(list.ran, 0);
    // One refusal per path: button, F1 and the grid menu's first action.
    QCOMPARE(ui->texts(), QStringList(3, QStringLiteral("您无权操作该功能！")));
    // An operator with the right gets through to the hook.
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    ui->clear();
    list.Badd->click();
    QCOMPARE(list.ran, 1);
    QCOMPARE(ui->texts(), QStringList());
}

void TestBaseForms::listKeysRunButtons()
{
    DemoListfrm list;
    list.show();
    // F1 and F2 are the window's shortcuts: they reach the active window.
    QVERIFY(QTest::qWaitForWindowActive(&list));
    list.grid->setFocus();
    QTest::keyClick(list.grid, Qt::Key_F1);
    QTest::keyClick(list.grid, Qt::Key_F2);
    QCOMPARE(list.hooks, (QStringList{"add", "edit"}));
    // The hint text lists the two window shortcuts in the same order as the hooks they ran.
    QCOMPARE(list.keyHint->text(), QStringLiteral("F1:新增,F2:修改"));
    // The grid's menu runs the record buttons, the tree's menu the category
    // buttons.
    list.hooks.clear();
    // Triggers every action of the grid menu, then the tree menu, so the expected list follows the
    // action order of both menus.
    for (QMenu* menu : {list.GridMenu, list.TreeMenu})
        for (QAction* a : menu->actions())
            a->trigger();
    QCOMPARE(list.hooks, (QStringList{"add", "edit", "delete", "addCategory", "editCategory",
                                      "deleteCategory"}));
    // The buttons without a right run their hooks at once.
    list.hooks.clear();
    for (QAbstractButton* b : QList<QAbstractButton*>{list.Bflash, list.Bfind, list.btfindgo})
        b->click();
    QCOMPARE(list.hooks, (QStringList{"refresh", "find", "quickFind"}));
}

void TestBaseForms::listColumnDialogReappliesLayout()
{
    DemoListfrm list;
    // Pre-set to 1 so the test can see the column dialog's save reset it to 0.
    list.IsColChanged = 1;
    SetDialogRunner([](QDialog& d) {
        // The cast assumes the only dialog Btal opens is the table settings form.
        auto& dlg = static_cast<TOth_TableSetFrm&>(d);
        QAbstractItemModel* m = dlg.grid->model();
        const int caption = dlg.grid->ColumnByField(QStringLiteral("Colname"));
        // Row 1 of the settings grid is the list's Name field, as the check below shows; its
        // caption is renamed before saving.
        m->setData(m->index(1, caption), QStringLiteral("品名"), Qt::EditRole);
        dlg.Btsave->click();
        return 0;
    });
    list.Btal->click();
    QCOMPARE(list.grid->Column(list.grid->ColumnByField(QStringLiteral("Name"))).Title,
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
    // An empty message means no info is expected; logRows is the number of export entries expected
    // in Sys_logs.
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
    // Empty rows remove every demo record so print and export meet a grid with no data.
    if (empty)
        ExecSql(QStringLiteral("DELETE FROM T_Demo"));
    QString previewTitle;
    // The header title is read while the preview runs, because print state is shared and is reset
    // once printing ends.
    SetDialogRunner([&](QDialog& d) {
        if (qobject_cast<QPrintPreviewDialog*>(&d))
            previewTitle = Printdbgrid().PageHeaderCenter;
        return 0;
    });
    // Pre-set so the print case can show that printing clears it afterwards.
    Printdbgrid().BeforeGridText = QStringLiteral("日期范围:2013-01-01至2013-01-31");
    // Without chooseFile the answer stays empty, which the "export cancelled" row takes as a
    // cancelled prompt: no message, no log row.
    if (chooseFile)
        ui->saveFileAnswer = QDir(db->root).filePath(QStringLiteral("list.xlsx"));
    DemoListfrm list;
    list.findChild<QAbstractButton*>(button)->click();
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
    // Printdbgrid is shared across tests; clearing Grid keeps it from pointing at this list once
    // the list is destroyed at scope end.
    Printdbgrid().Grid = nullptr;
}

void TestBaseForms::listSavesLayoutOnCloseUnderItsKey_data()
{
    struct Row
    {
        const char* name;
        const char* key;
        DemoLayoutSave save;
        bool started;
        const char* savedType; // empty: nothing is saved
        const char* savedKey;
    };
    // Example: the customer list "kh" saves under "khqc" while IsSysStat is 0 and under "kh" once
    // it is 1; the "demo" row saves nothing.
    const Row rows[] = {
        {"customers before start", "kh", DemoLayoutSave::UntilStarted, false, "zl", "khqc"},
        {"customers after start", "kh", DemoLayoutSave::UntilStarted, true, "zl", "kh"},
        {"suppliers before start", "gys", DemoLayoutSave::UntilStarted, false, "zl", "gysqc"},
        {"goods", "goods", DemoLayoutSave::Zl, false, "zl", "goods"},
        {"opening stock", "qcgoods", DemoLayoutSave::Qc, true, "qc", "qcgoods"},
        {"other lists save nothing", "demo", DemoLayoutSave::Nothing, true, "", ""},
    };
    QTest::addColumn<QString>("key");
    QTest::addColumn<DemoLayoutSave>("save");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("savedType");
    QTest::addColumn<QString>("savedKey");
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.key) << r.save << r.started
                              << QString::fromLatin1(r.savedType)
                              << QString::fromLatin1(r.savedKey);
}

void TestBaseForms::listSavesLayoutOnCloseUnderItsKey()
{
    QFETCH(QString, key);
    QFETCH(DemoLayoutSave, save);
    QFETCH(bool, started);
    QFETCH(QString, savedType);
    QFETCH(QString, savedKey);
    // The started flag is written to the system options and posted so the list reads it when it
    // builds its layout key.
    DmFrm->ADOSys.Set(Opt::IsSysStat, started ? 1 : 0);
    QVERIFY(DmFrm->ADOSys.Post());
    // With nothing saved, the check looks under type zl and the list's own key, where the stored
    // width must still be 140 rather than the 222 set here.
    const QString type = savedType.isEmpty() ? QStringLiteral("zl") : savedType;
    const QString layoutKey = savedKey.isEmpty() ? key : savedKey;
    // Built with new and only closed, never deleted here.
    auto* list = new DemoListfrm(key, type, save);
    QCOMPARE(list->IsColChanged, 0); // building the columns is no change
    // Widening column 1 by hand is the change that marks the layout dirty.
    list->grid->horizontalHeader()->resizeSection(1, 222);
    QCOMPARE(list->IsColChanged, 1);
    // Closing is what writes the layout, under the type and key chosen from the row.
    list->close();
    QCOMPARE(Stored(type, layoutKey, 0, "Name", "Colwidth").toInt(),
             savedType.isEmpty() ? 140 : 222);
}

void TestBaseForms::listShowSizeAndTitleSort()
{
    PubState.ChildWidth = 901;
    PubState.ChildHeight = 576;
    for (bool childSize : {true, false}) {
        auto* list = new DemoListfrm(QStringLiteral("demo"), QStringLiteral("zl"),
                                     DemoLayoutSave::Nothing, childSize);
        list->resize(500, 300);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        // With childSize the list ignores the 500×300 resize and shows at the global child size
        // 901×576.
        QCOMPARE(list->size(), childSize ? QSize(901, 576) : QSize(500, 300));
        QVERIFY(list->grid->TitleSort());
        list->close();
    }
    DemoSelfrm sel;
    QVERIFY(sel.grid->TitleSort());
}

void TestBaseForms::listResizePlacesTitleParts()
{
    DemoListfrm list;
    // zdnum is shown so the title panel's resize code positions it.
    list.zdnum->show();
    list.resize(800, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const int w = list.titlePanel->width();
    // Example: in a 780-wide panel zdnum sits at 660, Qfind at (390, 10), and btfindgo 3 pixels
    // right of Qfind's right edge at y 8.
    QCOMPARE(list.zdnum->x(), w - 120);
    QCOMPARE(list.Qfind->pos(), QPoint(w / 2, 10));
    QCOMPARE(list.btfindgo->pos(), QPoint(list.Qfind->x() + list.Qfind->width() + 3, 8));
    QCOMPARE(list.titleLabel->pos(), QPoint(15, 6));
    QCOMPARE(list.keyHint->x(), 15);
    QCOMPARE(list.statusText->x() + list.statusText->width(), list.statusBar->width() - 15);
    QVERIFY(list.Bsee->isHidden());
}

void TestBaseForms::editDialogKeysAndButtons()
{
    DemoAddfrm dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.code->setFocus();
    // Return moves focus from the code field to the name field instead of closing the dialog.
    QTest::keyClick(dlg.code, Qt::Key_Return);
    QVERIFY(dlg.name->hasFocus());
    // Buttons are right-aligned: Btclose's right edge 10 pixels from the bar's right, Btadd's
    // right edge 5 pixels left of Btclose.
    QCOMPARE(dlg.Btclose->x() + dlg.Btclose->width(), dlg.buttonBar->width() - 10);
    QCOMPARE(dlg.Btadd->x() + dlg.Btadd->width(), dlg.Btclose->x() - 5);
    QCOMPARE(dlg.cb1->text(), QStringLiteral("连续新增"));
    QTest::keyClick(dlg.name, Qt::Key_Escape);
    QVERIFY(!dlg.isVisible());
    // Escape closes without confirming, so IsOk stays 0.
    QCOMPARE(dlg.IsOk, 0);
    DemoAddfrm other;
    other.show();
    // Saving once through Btadd keeps the dialog open; only Btclose hides it.
    other.Btadd->click();
    QCOMPARE(other.saved, 1);
    QVERIFY(other.isVisible());
    other.Btclose->click();
    QVERIFY(!other.isVisible());
}

void TestBaseForms::pickerKeyPathAndCancel()
{
    {
        DemoSelfrm sel;
        sel.show();
        QVERIFY(QTest::qWaitForWindowActive(&sel));
        // The picker opens on the first search type with the cursor in the search text.
        QCOMPARE(sel.Findtype->currentIndex(), 0);
        QVERIFY(sel.Findtj->hasFocus());
        sel.Findtj->setText(QStringLiteral("abc"));
        // Changing the search type clears the text already typed.
        sel.Findtype->setCurrentIndex(1);
        QVERIFY(sel.Findtj->text().isEmpty());
        sel.Findtype->setFocus();
        // Return walks the focus from search type to search text to the grid, and Return on the
        // grid picks the current row.
        QTest::keyClick(sel.Findtype, Qt::Key_Return);
        QVERIFY(sel.Findtj->hasFocus());
        QTest::keyClick(sel.Findtj, Qt::Key_Return);
        QVERIFY(sel.grid->hasFocus());
        // Rows are counted from 0, so record 1 is the second demo row, code C00002.
        sel.grid->SetCurrentRecord(1);
        QTest::keyClick(sel.grid, Qt::Key_Return);
        QCOMPARE(sel.IsOk, 1);
        QCOMPARE(sel.ResultText, QStringLiteral("C00002"));
    }
    {
        // A double click on a row chooses it too.
        DemoSelfrm sel;
        sel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sel));
        const QRect cell = sel.grid->visualRect(sel.grid->model()->index(2, 1));
        // A single click first makes row 2 current, so the double click picks the third row,
        // C00003.
        QTest::mouseClick(sel.grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(sel.grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(sel.IsOk, 1);
        QCOMPARE(sel.ResultText, QStringLiteral("C00003"));
    }
    // Both the Close button and Escape cancel, leaving IsOk 0 and no result text.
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
    // Btaddlb's visibility decides where the left-hand chain of buttons starts.
    sel.Btaddlb->setVisible(withCategory);
    sel.BtMore->show();
    sel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sel));
    const int w = sel.buttonBar->width();
    // All five buttons share the top offset 5.
    for (QPushButton* b : {sel.Btsel, sel.Btadd, sel.Btclose, sel.Btaddlb, sel.BtMore})
        QCOMPARE(b->y(), 5);
    // Right-hand chain from the right: Btclose 10 from the edge, then Btsel and BtMore each 6
    // pixels further left; example with w 600 and a 75-wide Btclose: Btclose.x is 515.
    QCOMPARE(sel.Btclose->x() + sel.Btclose->width(), w - 10);
    QCOMPARE(sel.Btsel->x() + sel.Btsel->width(), sel.Btclose->x() - 6);
    QCOMPARE(sel.BtMore->x() + sel.BtMore->width(), sel.Btsel->x() - 6);
    // Left-hand chain starts at 10 with Btaddlb when it is visible, otherwise with Btadd.
    if (withCategory) {
        QCOMPARE(sel.Btaddlb->x(), 10);
        QCOMPARE(sel.Btadd->x(), sel.Btaddlb->x() + sel.Btaddlb->width() + 6);
    } else {
        QCOMPARE(sel.Btadd->x(), 10);
    }
}

void TestBaseForms::searchDatesOperatorsAndClear()
{
    // A second user makes the operator combo hold a blank entry, Admin and czy1.
    ExecSql(
        QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, Isstop) "
                       "VALUES ('czy1', '', '操作员', 1, 0)"));
    DemoFindfrm f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QDate today = QDate::currentDate();
    // Business dates start at the first day of the current month and at today.
    QCOMPARE(f.sdate->text(), today.toString(QStringLiteral("yyyy-MM-01")));
    QCOMPARE(f.edate->text(), today.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(f.czy->count(), 3);
    QCOMPARE(f.czy->itemText(0), QString());
    QCOMPARE(f.czy->itemText(1), QStringLiteral("Admin"));
    QCOMPARE(f.czy->itemText(2), QStringLiteral("czy1"));
    // Btclose sits 90 pixels from the bar's right edge and Btent 170.
    QCOMPARE(f.Btclose->x(), f.buttonBar->width() - 90);
    QCOMPARE(f.Btent->x(), f.buttonBar->width() - 170);
    QCOMPARE(f.sindate->displayText(), DemoFindfrm::EmptyDate());

    // Entry dates: digits only, Backspace empties the whole date.
    f.sindate->setFocus();
    f.sindate->setCursorPosition(0);
    // The letter is rejected and the digits fill the date mask, giving 2013-09-01.
    QTest::keyClicks(f.sindate, QStringLiteral("2013a0901"));
    QCOMPARE(f.sindate->displayText(), QStringLiteral("2013-09-01"));
    // One Backspace empties the whole entry date back to the empty mask.
    QTest::keyClick(f.sindate, Qt::Key_Backspace);
    QCOMPARE(f.sindate->displayText(), DemoFindfrm::EmptyDate());
    // Business dates keep their date.
    f.edate->setFocus();
    // With the cursor at the end, Backspace on a business date leaves the full date in place.
    f.edate->end(false);
    QTest::keyClick(f.edate, Qt::Key_Backspace);
    QCOMPARE(f.edate->text(), today.toString(QStringLiteral("yyyy-MM-dd")));

    f.sdate->setText(QStringLiteral("2000-01-01"));
    f.entmen->setText(QStringLiteral("张三"));
    f.czy->setCurrentIndex(2);
    f.eindate->setText(QStringLiteral("2013-09-30"));
    // Clear restores the defaults: start date back to the month's first day, text empty, operator
    // index 0, entry date empty.
    f.btclear->click();
    QCOMPARE(f.sdate->text(), today.toString(QStringLiteral("yyyy-MM-01")));
    QVERIFY(f.entmen->text().isEmpty());
    QCOMPARE(f.czy->currentIndex(), 0);
    QCOMPARE(f.eindate->displayText(), DemoFindfrm::EmptyDate());

    // Only the operator is chosen; the result is the bare placeholder condition "Czy = ?", with no
    // clause for the default business dates.
    f.czy->setCurrentIndex(1);
    f.Btent->click();
    QCOMPARE(f.ResultText, QStringLiteral("Czy = ?"));
    DemoFindfrm g;
    g.show();
    // A second form closed with Btclose reports no confirmation.
    g.Btclose->click();
    QCOMPARE(g.IsOk, 0);
}

// The buttons of the base forms carry pictures of the shipped icon set (a
// missing file would leave them bare).
void TestBaseForms::everyButtonHasAPicture()
{
    DemoListfrm list;
    DemoSelfrm sel;
    DemoFindfrm find;
    DemoAddfrm add;
    // Only direct children of these five bars are checked; buttons nested deeper are not counted.
    const QList<QWidget*> bars{list.toolBar, list.titlePanel, sel.buttonBar, find.buttonBar,
                               add.buttonBar};
    int buttons = 0;
    for (QWidget* bar : bars)
        for (QAbstractButton* b : bar->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            // Check boxes carry no picture and are skipped.
            if (qobject_cast<QCheckBox*>(b))
                continue;
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            ++buttons;
        }
    // The total of 28 counts every checked button across the five bars, so adding or removing a
    // button changes it.
    QCOMPARE(buttons, 18 + 5 + 3 + 2);
}

QTEST_MAIN(TestBaseForms)
#include "tst_baseforms.moc"
