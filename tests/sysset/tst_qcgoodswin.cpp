/*
 * Drives the opening-stock list and its dialogs as a clerk would, with real key and mouse events,
 * and checks both the widgets and the stored rows. For each test, init starts a watchdog, a
 * scripted UI and a fresh database loaded with the fixture world. It also installs a dialog runner
 * that records each dialog's object name and hands the dialog the next queued step. A step works
 * the dialog and returns the value that the opening code receives as its result. Tests queue their
 * steps, act on the list that openList gives them, then assert through num, ScalarOn and the
 * list's query. cleanup tears down in reverse order, so the watchdog still covers teardown.
 */
#include "AcctState.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "Fixture.h"
#include "PubState.h"
#include "QcGoodsForms.h"
#include "QcWorld.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <thread>

// The opening-stock windows as a clerk uses them: keys and clicks on the
// shown widgets, every dialog driven through its buttons, under a watchdog
// that fails a frozen test.
class TestQcGoodsWin : public QObject
{
    Q_OBJECT
private slots:
    // Runs once per run, before any test creates its TestDb, so the database engine already has
    // the custom SQL functions.
    void initTestCase();
    void init();
    void cleanup();

    // Each slot from here is one clerk scenario and starts from the fixture world that init loads.
    void listAddsAverageGoodsByKeyboard();
    void serialGoodsThroughTheirDialog();
    void layersThroughBatchListAndEntry();
    void batchEntryRefusalsAndDelete();
    void unitsDialogTotalsAndPropagation();
    void pickerMultiSelectAndListDelete();
    void readOnlyOnceStarted();
    // QtTest runs statusLineKeepsApart once for each row this adds, fetching the row's width and
    // shown text.
    void statusLineKeepsApart_data();
    void statusLineKeepsApart();

private:
    // A new database for each test, reset in cleanup only after every leftover list has been
    // deleted.
    std::unique_ptr<TestDb> db;
    // Records info messages and message-box texts, read back through lastInfo and texts. Answers
    // the next question with the value given to answer, which must be set before the click that
    // asks.
    std::unique_ptr<ScriptedUi> ui;
    // Dialogs in the order they open: each gets the next step.
    QList<std::function<int(QDialog&)>> steps;
    // Holds the object name of every dialog the runner was handed, including those run with no
    // step left, so a test can check which dialogs opened and in what order.
    QStringList opened;
    TQc_goodsfrm* openList(const QString& ckname);
};

namespace {

// Fails the run when one test takes far longer than it can (a modal loop
// nobody ends, an endless wait).
class Watchdog
{
public:
    // The thread polls every 100 ms for at most 1200 rounds, about 120 seconds. It then ends the
    // whole process, because a GUI thread stuck in a modal loop cannot fail its own test.
    Watchdog()
        : m_thread([this] {
              // Checking m_done on every round means the destructor's join waits at most about 100
              // ms.
              for (int i = 0; i < 1200 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done)
                  qFatal("watchdog: the test froze");
          })
    {
    }
    ~Watchdog()
    {
        // Set before join, so the thread leaves its loop; without it, join would wait the full
        // time and then hit qFatal.
        m_done = true;
        m_thread.join();
    }

private:
    // Atomic because the test thread writes it and the watchdog thread reads it.
    std::atomic<bool> m_done{false};
    // Declared after m_done: members start in declaration order, so m_done is initialised before
    // the thread begins reading it.
    std::thread m_thread;
};

// Created first in init and destroyed last in cleanup, so a hang in setup or teardown is caught
// too.
std::unique_ptr<Watchdog> g_dog;

void key(QWidget* w, Qt::Key k)
{
    QTest::keyClick(w, k);
}

// Types into the widget, the keys after the first into the widget that
// has the focus then (a grid's cell editor opens on the first key).
void type(QWidget* w, const QString& text)
{
    // Focus goes to w first so that a focus-sensitive widget, such as a grid, reacts to the first
    // key as the clerk's key.
    w->setFocus();
    bool first = true;
    for (const QChar c : text) {
        // Example: typing "ls" into a grid. The 'l' goes to the grid and opens a cell editor,
        // which takes the focus, so the 's' goes to that editor. With no focus widget, keys fall
        // back to w.
        QWidget* target = first || !QApplication::focusWidget() ? w : QApplication::focusWidget();
        QTest::keyClicks(target, QString(c));
        QCoreApplication::processEvents(); // an editor opened by the key takes the focus
        first = false;
    }
}

// A failed check returns from click only and records the failure; the caller carries on, and its
// later checks show the effect.
void click(QAbstractButton* b)
{
    QVERIFY(b->isVisible() && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// A window must be active for QTest key events to reach it. The check fails if activation does not
// happen within qWaitForWindowActive's timeout.
void showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Reads the first value of a query on the main connection as a double, for assertions on the
// stored opening stock.
double num(const QString& sql)
{
    return ScalarOn(DmFrm->ADOConnMain, sql).toDouble();
}

} // namespace

void TestQcGoodsWin::initTestCase()
{
    Engine::InstallSqlFunctions();
}

// Per-test setup: the user globals are set before the fixture loads and before any window opens.
void TestQcGoodsWin::init()
{
    g_dog = std::make_unique<Watchdog>();
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    // Loads the fixture world that every test relies on: warehouses C1 (一号库) and C2 (二号库), and the
    // goods used below, such as A1, S1, F1, B1 and B2.
    Fixture::LoadWorld(DmFrm->ADOConnMain, QJsonDocument::fromJson(kQcWorld).object());
    steps.clear();
    opened.clear();
    // Replaces modal execution: the dialog is shown and activated like a real one, but the step,
    // not an event loop, decides when it ends.
    SetDialogRunner([this](QDialog& d) {
        opened << d.objectName();
        if (steps.isEmpty())
            return 0;
        // Captured before showActive, which changes the active window.
        QWidget* before = QApplication::activeWindow();
        showActive(&d);
        const int r = steps.takeFirst()(d);
        // Hidden so that later key events reach the window underneath or the next dialog; the
        // step's value goes back to the code that opened the dialog.
        d.hide();
        // The window under the dialog is the active one again, as when a
        // modal dialog closes.
        if (before)
            QApplication::setActiveWindow(before);
        return r;
    });
}

void TestQcGoodsWin::cleanup()
{
    // A list left open by a failed test goes with its account set.
    QList<TQc_goodsfrm*> lists;
    // Lists are gathered first and deleted afterwards, outside the loop over top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<TQc_goodsfrm*>(w))
            lists << l;
    qDeleteAll(lists);
    // The runner's lambda captures this and the step queue; clearing it before teardown stops any
    // later dialog from running a step.
    SetDialogRunner({});
    // Objects queued with deleteLater are destroyed now, while the database and the scripted UI
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db.reset();
    ui.reset();
    g_dog.reset();
}

// Opens the list, shows and activates it, then resizes it to 640×400 and back, so each test also
// exercises the small layout. With a name given, presses Down from the tree's root item until a
// warehouse of that name is current. Pressing stops after as many keys as the root has children,
// so an unknown name ends on the last warehouse. An empty name leaves the root, "全部仓库", selected.
TQc_goodsfrm* TestQcGoodsWin::openList(const QString& ckname)
{
    TQc_goodsfrm* list = OpenQcGoods(QStringLiteral("test"));
    showActive(list);
    // Both sizes: the window's own and a small one.
    const QSize own = list->size();
    list->resize(640, 400);
    QCoreApplication::processEvents();
    list->resize(own);
    if (!ckname.isEmpty()) {
        list->categoryTree->setFocus();
        // Warehouses are the children of the tree's first top-level item.
        const QTreeWidgetItem* root = list->categoryTree->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i) {
            key(list->categoryTree, Qt::Key_Down);
            if (list->categoryTree->currentItem()->text(0) == ckname)
                break;
        }
    }
    return list;
}

void TestQcGoodsWin::listAddsAverageGoodsByKeyboard()
{
    TQc_goodsfrm* list = openList({});
    // At "全部仓库" nothing can be added.
    click(list->Badd);
    QCOMPARE(ui->lastInfo(), QStringLiteral("请在左侧选择一个仓库后再添加期初数据！"));
    QCOMPARE(list->categoryTree->currentItem()->text(0), QStringLiteral("全部仓库"));
    // One Down moves from the root to the first warehouse, C1.
    key(list->categoryTree, Qt::Key_Down);
    QCOMPARE(list->Cknum(), QStringLiteral("C1"));

    // The picker: the find text by keyboard, Enter to the grid, Enter chooses.
    steps << [](QDialog& d) {
        auto& p = static_cast<TQc_Selgoodsfrm&>(d);
        p.Findtj->setFocus();
        type(p.Findtj, QStringLiteral("ls"));
        if (p.ADOQuery1->RecordCount() != 1)
            return 0;
        // Enter in the find field moves to the grid, and Enter in the grid chooses the row and
        // sets the picker's result.
        key(p.Findtj, Qt::Key_Return);
        key(p.grid, Qt::Key_Return);
        return p.result();
    };
    // The entry: quantity, Enter, price; the amount follows; a refusal
    // first (no price), then the save.
    steps << [this](QDialog& d) {
        auto& e = static_cast<TQc_GoodsPJAddfrm&>(d);
        e.quantity->setFocus();
        e.quantity->selectAll();
        type(e.quantity, QStringLiteral("3"));
        key(e.quantity, Qt::Key_Return);
        if (QApplication::focusWidget() != e.price)
            return 0;
        click(e.Btadd);
        if (ui->lastInfo() != QcText::NoPrice || QApplication::focusWidget() != e.price)
            return 0;
        e.price->selectAll();
        type(e.price, QStringLiteral("10.5x")); // the x is not taken
        // 3 × 10.5 = 31.5, computed as the price is typed.
        if (e.amount->text() != QLatin1String("31.5"))
            return 0;
        click(e.Btadd);
        return e.result();
    };
    click(list->Badd);
    // Exactly these two dialogs opened, the picker first.
    QCOMPARE(opened, (QStringList{"TQc_Selgoodsfrm", "TQc_GoodsPJAddfrm"}));
    QVERIFY(steps.isEmpty());
    QCOMPARE(num("SELECT FirSum FROM Oth_FirStock WHERE Goodsnum='A1' AND Cknum='C1'"), 31.5);
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    QCOMPARE(list->ADOQuery1->Value(0, "Firsum").toDouble(), 31.5);
    // The count line names the selected warehouse and its single row.
    QVERIFY(list->statusText->text().endsWith(QStringLiteral("一号库：共有期初数据1条")));

    // Added again from the picker: the picker no longer offers it; an
    // appended row left unsaved is gone after 刷新.
    steps << [](QDialog& d) {
        // A1 now has a row in C1, so "ls" finds nothing; any other outcome returns -1.
        auto& p = static_cast<TQc_Selgoodsfrm&>(d);
        type(p.Findtj, QStringLiteral("ls"));
        return p.ADOQuery1->RecordCount() == 0 ? 0 : -1;
    };
    click(list->Badd);
    steps << [](QDialog& d) {
        auto& p = static_cast<TQc_Selgoodsfrm&>(d);
        // The apostrophe checks that a quote in the find text still finds the goods.
        type(p.Findtj, QStringLiteral("O'N"));
        key(p.Findtj, Qt::Key_Return);
        key(p.grid, Qt::Key_Return);
        return 1;
    };
    // Comma expression: clicks Btclose, then returns 0. The chosen goods stays appended to the
    // list without being saved.
    steps << [](QDialog& d) { return static_cast<TQc_GoodsPJAddfrm&>(d).Btclose->click(), 0; };
    click(list->Badd);
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    // 刷新 reloads from the database, so the unsaved appended row is dropped and the count goes from
    // 2 back to 1.
    click(list->Bflash);
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    delete list;
}

void TestQcGoodsWin::serialGoodsThroughTheirDialog()
{
    // S1 is stored in C1 with quantity 1, price 100 and one serial number, OLD.
    QVERIFY(SaveQcGoodsAvg(DmFrm->ADOConnMain,
                           {"S1", "C1", "1", "100", "", QList<QcSerial>{{"OLD", ""}}})
                .done);
    TQc_goodsfrm* list = openList(QStringLiteral("一号库"));
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    // Cancelled: the quantity and the stored numbers stay.
    steps << [](QDialog& d) {
        auto& e = static_cast<TQc_GoodsPJAddfrm&>(d);
        e.quantity->setFocus();
        // A key in the quantity does not type; it opens the serial dialog, and the quantity shows
        // only what that dialog confirms.
        key(e.quantity, Qt::Key_5); // opens the serial dialog
        if (e.quantity->text() != QLatin1String("1"))
            return 0;
        click(e.Btadd);
        return e.result();
    };
    // Closes the serial dialog without confirming, so the quantity stays 1 and the stored serial
    // count stays 1.
    steps << [](QDialog& d) { return static_cast<TQc_LockNumfrm&>(d).Btclose->click(), 0; };
    list->grid->setFocus();
    // F2 on the grid opens the entry dialog for the current row.
    key(list->grid, Qt::Key_F2);
    QCOMPARE(opened, (QStringList{"TQc_GoodsPJAddfrm", "TQc_LockNumfrm"}));
    QCOMPARE(ReadQcSerials(DmFrm->ADOConnMain, "S1", "C1").size(), 1);

    // Confirmed with two numbers typed in the grid; an empty row refused first.
    steps << [](QDialog& d) {
        auto& e = static_cast<TQc_GoodsPJAddfrm&>(d);
        e.quantity->setFocus();
        key(e.quantity, Qt::Key_A);
        // After the serial dialog confirms two numbers, the quantity is 2 and the amount is 2 ×
        // 100 = 200.
        if (e.quantity->text() != QLatin1String("2") || e.amount->text() != QLatin1String("200"))
            return 0;
        click(e.Btadd);
        return e.result();
    };
    steps << [this](QDialog& d) {
        auto& s = static_cast<TQc_LockNumfrm&>(d);
        // The added row is left empty, so saving is refused with a message naming row 2.
        click(s.btAddRow);
        click(s.Btadd);
        if (ui->lastInfo() != QStringLiteral("第2行未填写序列号无法保存！"))
            return 0;
        // The new row's number: a click on its cell, F2, typed, Enter.
        QTest::mouseClick(s.grid->viewport(), Qt::LeftButton, {},
                          s.grid->visualRect(s.grid->model()->index(1, 1)).center());
        key(s.grid, Qt::Key_F2);
        QCoreApplication::processEvents();
        // The apostrophe checks that a quoted serial number is stored as typed.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SN'2"));
        key(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        if (s.rows->Value(1, "Locknum").toString() != QStringLiteral("SN'2"))
            return 0;
        click(s.Btadd);
        return s.result();
    };
    key(list->grid, Qt::Key_F2);
    const QList<QcSerial> stored = ReadQcSerials(DmFrm->ADOConnMain, "S1", "C1");
    QCOMPARE(stored.size(), 2);
    // The new number follows OLD, in second place.
    QCOMPARE(stored[1].locknum, QStringLiteral("SN'2"));
    QCOMPARE(list->ADOQuery1->Value(0, "Firquantity").toDouble(), 2.0);
    delete list;
}

void TestQcGoodsWin::layersThroughBatchListAndEntry()
{
    // F1 starts with one layer, dated 2025-11-03, of 10 at 2, an amount of 20.
    QVERIFY(SaveQcGoodsBatch(DmFrm->ADOConnMain,
                             [] {
                                 QcBatchInput in;
                                 in.goods = "F1";
                                 in.cknum = "C1";
                                 in.inDate = QDate(2025, 11, 3);
                                 in.quantity = "10";
                                 in.price = "2";
                                 return in;
                             }())
                .done);
    TQc_goodsfrm* list = openList(QStringLiteral("一号库"));
    // The batch list; "连续新增" adds two layers, Enter in the amount saves.
    steps << [this](QDialog& d) {
        auto& b = static_cast<TQc_GoodsOthHsAddfrm&>(d);
        // For this goods the batch list shows the existing layer, with its second column titled
        // 入库日期.
        if (b.rows->RecordCount() != 1 || b.grid->Column(1).Title != QStringLiteral("入库日期"))
            return 0;
        // The entry dialog opens from inside this step, when btAddItem is clicked, so its step
        // must be queued ahead of anything else.
        steps.prepend([](QDialog& d2) {
            auto& in = static_cast<TQc_GoodsOthHsINfrm&>(d2);
            // cb1 keeps the entry dialog open after each save, so one dialog adds both layers.
            click(in.cb1);
            for (const char* q : {"10", "5"}) {
                in.quantity->setFocus();
                in.quantity->selectAll();
                type(in.quantity, QString::fromLatin1(q));
                key(in.quantity, Qt::Key_Return);
                in.price->selectAll();
                type(in.price, QStringLiteral("3"));
                key(in.price, Qt::Key_Return);
                key(in.amount, Qt::Key_Return); // saves
            }
            return in.result() == QDialog::Accepted ? -1 : 1;
        });
        click(b.btAddItem);
        // Two layers were added to the existing one, and the grid's current record is the last
        // one, at index 2.
        if (b.rows->RecordCount() != 3 || b.grid->CurrentRecord() != 2)
            return 0;
        // Footer of column 2: 10 + 10 + 5 = 25.
        if (b.grid->FooterValue(2) != QStringLiteral("25.00"))
            return 0;
        click(b.Btclose);
        return b.result();
    };
    list->grid->setFocus();
    key(list->grid, Qt::Key_F2);
    QCOMPARE(opened, (QStringList{"TQc_GoodsOthHsAddfrm", "TQc_GoodsOthHsINfrm"}));
    QCOMPARE(num("SELECT FirQuantity FROM Oth_FirStock WHERE Goodsnum='F1'"), 25.0);
    // Amounts 20 + 30 + 15 = 65; the average price checked next is 65 / 25 = 2.6.
    QCOMPARE(num("SELECT FirSum FROM Oth_FirStock WHERE Goodsnum='F1'"), 65.0);
    QCOMPARE(list->ADOQuery1->Value(0, "Firquantity").toDouble(), 25.0);
    QCOMPARE(list->ADOQuery1->Value(0, "Firprice").toDouble(), 2.6);
    delete list;
}

void TestQcGoodsWin::batchEntryRefusalsAndDelete()
{
    // B2 starts with batch M1, made on 2025-12-01, 2 at 3.
    QVERIFY(SaveQcGoodsBatch(DmFrm->ADOConnMain,
                             [] {
                                 QcBatchInput in;
                                 in.goods = "B2";
                                 in.cknum = "C1";
                                 in.batch = "M1";
                                 in.makeDate = QDate(2025, 12, 1);
                                 in.quantity = "2";
                                 in.price = "3";
                                 return in;
                             }())
                .done);
    TQc_goodsfrm* list = openList(QStringLiteral("一号库"));
    steps << [this](QDialog& d) {
        auto& b = static_cast<TQc_GoodsOthHsAddfrm&>(d);
        // For batch goods the second column of the batch list is 批号.
        if (b.grid->Column(1).Title != QStringLiteral("批号"))
            return 0;
        steps.prepend([this](QDialog& d2) {
            auto& in = static_cast<TQc_GoodsOthHsINfrm&>(d2);
            type(in.Batchnum, QStringLiteral("M1"));
            key(in.Batchnum, Qt::Key_Return);
            type(in.quantity, QStringLiteral("1"));
            key(in.quantity, Qt::Key_Return);
            type(in.price, QStringLiteral("4"));
            click(in.Btadd);
            // The first save is refused because no make date is given yet.
            if (ui->lastInfo() != QcText::NeedsMakeDate)
                return 0;
            in.MakeDate->setDate(QDate(2026, 1, 2)); // from the calendar
            click(in.Btadd);
            // With a date set, saving is refused again because batch M1 exists, and the focus goes
            // back to the batch number.
            if (ui->lastInfo() != QcText::BatchTaken || QApplication::focusWidget() != in.Batchnum)
                return 0;
            // The typed "b" lands after the existing text, giving "M1b", which the stored batch
            // checked below confirms.
            type(in.Batchnum, QStringLiteral("b"));
            in.MakeDate->setFocus();
            key(in.MakeDate, Qt::Key_Return); // saves
            return in.result();
        });
        click(b.btAddItem);
        if (b.rows->RecordCount() != 2)
            return 0;
        // Delete the first batch: asked, then gone.
        b.grid->SetCurrentRecord(0);
        ui->answer(1);
        click(b.btDelItem);
        if (b.rows->RecordCount() != 1)
            return 0;
        click(b.Btclose);
        return 1;
    };
    list->grid->setFocus();
    key(list->grid, Qt::Key_F2);
    // The delete question named batch M1.
    QVERIFY(ui->texts("msgbox").last().contains(QStringLiteral("确定要删除批号为：M1 的数据吗？")));
    // Only the new batch remains, with the make date chosen in the entry dialog.
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain, "SELECT Batchnum FROM Oth_FirStock WHERE Goodsnum='B2'")
                 .toString(),
             QStringLiteral("M1b"));
    QCOMPARE(StoredDate(ScalarOn(DmFrm->ADOConnMain,
                                 "SELECT MakeDate FROM Oth_FirStock WHERE Goodsnum='B2'")),
             QDate(2026, 1, 2));
    delete list;
}

void TestQcGoodsWin::unitsDialogTotalsAndPropagation()
{
    // The arithmetic: 2 箱 at 120 and 5 个 at 10 give 29 at 10, 290.
    QcUnitRows rows = LoadQcUnits(DmFrm->ADOConnMain, "A1");
    // Row 1 is the 箱 unit; row 2 has no unit.
    QCOMPARE(rows[1].units, QStringLiteral("箱"));
    QVERIFY(rows[2].units.isEmpty());
    rows[1].quan = 2;
    rows[1].price = 120;
    RecalcQcUnit(rows[1], true);
    rows[0].quan = 5;
    rows[0].price = 10;
    RecalcQcUnit(rows[0], true);
    QcUnitTotals t = QcUnitsTotal(rows);
    // The figures give 2 × 12 + 5 = 29 base units, an amount of 2 × 120 + 5 × 10 = 290, and a
    // price of 290 / 29 = 10.
    QCOMPARE(t.quantity, 29.0);
    QCOMPARE(t.amount, 290.0);
    QCOMPARE(t.price, 10.0);
    // The exact rate: 2.5 at a base price of 10 is 25, not 20.
    rows[1].fzsf = 2.5;
    PropagateQcUnitPrice(rows, 10);
    QCOMPARE(rows[1].price, 25.0);
    // The amount follows the new price: 2 × 25 = 50.
    QCOMPARE(rows[1].sums, 50.0);

    // The dialog by keyboard, with the propagation on.
    DmFrm->ADOSysCF.Set(WsOpt::bit1, 1);
    QVERIFY(DmFrm->ADOSysCF.Post());
    // A1 gets a stored row in C1 (1 at 1) so that F2 on the list opens its entry dialog.
    QVERIFY(SaveQcGoodsAvg(DmFrm->ADOConnMain, {"A1", "C1", "1", "1", "", {}}).done);
    TQc_goodsfrm* list = openList(QStringLiteral("一号库"));
    steps << [](QDialog& d) {
        auto& e = static_cast<TQc_GoodsPJAddfrm&>(d);
        e.quantity->selectAll();
        type(e.quantity, QStringLiteral("7"));
        // The first units dialog is closed by the next queued step; the second is filled cell by
        // cell by the step after that.
        click(e.btFzUnits);
        // Cancelled: the caller keeps its values.
        if (e.quantity->text() != QLatin1String("7"))
            return 0;
        click(e.btFzUnits);
        if (e.quantity->text() != QLatin1String("29") || e.amount->text() != QLatin1String("290") ||
            e.price->text() != QLatin1String("10"))
            return 0;
        click(e.Btadd);
        return e.result();
    };
    steps << [](QDialog& d) { return static_cast<TQc_FzUnitsInFrm&>(d).Btclose->click(), 0; };
    steps << [](QDialog& d) {
        auto& u = static_cast<TQc_FzUnitsInFrm&>(d);
        // F2 on the cell, the figure typed, Enter.
        auto cell = [&](int row, int col, const QString& text) {
            u.grid->setFocus();
            u.grid->setCurrentIndex(u.grid->model()->index(row, col));
            QTest::keyClick(u.grid, Qt::Key_F2);
            QCoreApplication::processEvents();
            QWidget* editor = QApplication::focusWidget();
            if (!editor || editor == u.grid)
                return;
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        // A row without a unit takes nothing.
        cell(2, 3, QStringLiteral("9"));
        if (u.rows->Value(2, "fzQuan").toDouble() != 0)
            return 0;
        cell(1, 3, QStringLiteral("2"));
        cell(0, 3, QStringLiteral("5"));
        // With propagation on, a base price of 10 gives the box 12 × 10 = 120. The totals are then
        // 29 and 290, formatted with the global decimal settings.
        cell(0, 4, QStringLiteral("10")); // the box follows at 12 × 10
        if (u.rows->Value(1, "Price").toDouble() != 120 ||
            u.totalQuan->text() != FormatDian(29, PubState.QuanDian) ||
            u.totalSum->text() != FormatDian(290, PubState.SumDian))
            return 0;
        click(u.Btadd);
        return 1;
    };
    list->grid->setFocus();
    key(list->grid, Qt::Key_F2);
    QVERIFY(steps.isEmpty());
    // The figures from the units dialog reached the entry and were saved.
    QCOMPARE(num("SELECT FirQuantity FROM Oth_FirStock WHERE Goodsnum='A1'"), 29.0);
    delete list;
}

void TestQcGoodsWin::pickerMultiSelectAndListDelete()
{
    // The list starts on 二号库 (C2), which has no stored rows.
    TQc_goodsfrm* list = openList(QStringLiteral("二号库"));
    steps << [](QDialog& d) {
        auto& p = static_cast<TQc_Selgoodsfrm&>(d);
        // Find by brand: nothing has one.
        p.Findtype->setCurrentIndex(2);
        type(p.Findtj, QStringLiteral("x"));
        if (p.ADOQuery1->RecordCount() != 0)
            return 0;
        p.Findtype->setCurrentIndex(0);
        click(p.CbAllSel);
        // All goods offered are chosen at once and appended to the list unsaved, giving the 6 rows
        // checked below.
        click(p.BtMore);
        return 1;
    };
    click(list->Badd);
    QCOMPARE(list->ADOQuery1->RecordCount(), 6);
    // Deleting a goods that was only appended writes nothing; a saved one
    // is removed with its rows.
    QVERIFY(SaveQcGoodsBatch(DmFrm->ADOConnMain,
                             [] {
                                 QcBatchInput in;
                                 in.goods = "B1";
                                 in.cknum = "C2";
                                 in.batch = "P1";
                                 in.quantity = "1";
                                 in.price = "1";
                                 return in;
                             }())
                .done);
    click(list->Bflash);
    key(list->categoryTree, Qt::Key_Down);
    key(list->categoryTree, Qt::Key_Down);
    // After the refresh and the two Down presses, the list shows only the one stored row.
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    // Yes to the delete question, so the stored row goes and the table is left empty.
    ui->answer(1);
    click(list->Bdel);
    QCOMPARE(list->ADOQuery1->RecordCount(), 0);
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_FirStock"), 0.0);
    delete list;
}

void TestQcGoodsWin::readOnlyOnceStarted()
{
    QVERIFY(
        SaveQcGoodsAvg(DmFrm->ADOConnMain, {"S1", "C1", "1", "5", "", QList<QcSerial>{{"N", ""}}})
            .done);
    QVERIFY(SaveQcGoodsBatch(DmFrm->ADOConnMain,
                             [] {
                                 QcBatchInput in;
                                 in.goods = "B1";
                                 in.cknum = "C1";
                                 in.batch = "P1";
                                 in.quantity = "1";
                                 in.price = "1";
                                 return in;
                             }())
                .done);
    // Starting the account set from 2026-01-01 makes the opening data read-only.
    QVERIFY(StartAccountSetOn(DmFrm->ADOConnMain, QDate(2026, 1, 1)).started);
    TQc_goodsfrm* list = openList(QStringLiteral("一号库"));
    QVERIFY(!list->Badd->isEnabled());
    QVERIFY(!list->Bdel->isEnabled());
    // Editing stays enabled so that the rows can still be opened for viewing; the grid itself
    // refuses input.
    QVERIFY(list->Bedit->isEnabled());
    QVERIFY(list->grid->GridReadOnly());
    // Steps capture this flag by reference; each QVERIFY after F2 checks what its step saw.
    bool checked = false;
    steps << [&](QDialog& d) {
        auto& b = static_cast<TQc_GoodsOthHsAddfrm&>(d);
        checked = !b.btAddItem->isEnabled() && !b.btEditItem->isEnabled() &&
                  !b.btDelItem->isEnabled() && b.rows->RecordCount() == 1;
        return 0;
    };
    // Record 0 opens the batch list, whose add, edit and delete buttons must all be disabled.
    list->grid->SetCurrentRecord(0);
    key(list->grid, Qt::Key_F2);
    QVERIFY(checked);
    steps << [&](QDialog& d) {
        auto& e = static_cast<TQc_GoodsPJAddfrm&>(d);
        checked = !e.Btadd->isEnabled();
        // Queued while the queue is empty, so it serves the serial dialog that btLocknum opens.
        steps << [&](QDialog& d2) {
            auto& s = static_cast<TQc_LockNumfrm&>(d2);
            checked = checked && !s.Btadd->isEnabled() && !s.btAddRow->isEnabled() &&
                      s.rows->RecordCount() == 1;
            return 0;
        };
        click(e.btLocknum);
        return 0;
    };
    // Record 1 opens the entry dialog for the serial goods, whose save is disabled; its serial
    // dialog must show the one stored number read-only.
    list->grid->SetCurrentRecord(1);
    key(list->grid, Qt::Key_F2);
    QVERIFY(checked);
    delete list;
}

void TestQcGoodsWin::statusLineKeepsApart_data()
{
    // A width of 0 keeps the window's own size. Shown is the expected text: when it differs from
    // the label's whole text, it names the part after "…" that must stay visible.
    QTest::addColumn<int>("width"); // 0: the window's own size
    QTest::addColumn<QString>("shown");
    const QString hint =
        QStringLiteral("*期初库存数据添加完成后需要编辑才能保存，数量为0的数据不保存");
    const QString count = QStringLiteral("    全部仓库：共有期初数据0条");
    QTest::newRow("own size") << 0 << hint + count;
    QTest::newRow("wide") << 1600 << hint + count;
    // The hint is shortened, the count stays whole.
    QTest::newRow("small") << 600 << QStringLiteral("…") + count;
    // The hint and the warehouse's name down to "…", and the key hint
    // shortened beside them: the count still has room.
    QTest::newRow("narrow") << 250 << QStringLiteral("…    …：共有期初数据0条");
}

// The status line's key hint on the left and its count line on the right
// stay apart at any width of the window: the count line is shortened where
// its room ends, its count kept while there is room for it, and the whole
// line is its tooltip.
void TestQcGoodsWin::statusLineKeepsApart()
{
    QFETCH(int, width);
    QFETCH(QString, shown);
    TQc_goodsfrm* list = openList({});
    if (width > 0)
        list->resize(width, list->height());
    // Waits until the status bar has taken the window's new width, since the layout follows the
    // resize later.
    QTRY_COMPARE(list->statusBar->width(), list->width());
    QLabel* hint = list->keyHint;
    QLabel* count = list->statusText;
    // The text as the label draws it, possibly shortened with "…".
    const QString drawn = Clerk::ShownText(count);
    // What each draws: its text's width from its side of the label.
    const int countLeft =
        count->geometry().right() + 1 - QFontMetrics(count->font()).horizontalAdvance(drawn);
    const int hintRight =
        hint->x() + QFontMetrics(hint->font()).horizontalAdvance(Clerk::ShownText(hint));
    // Strictly less, so texts that touch also fail.
    QVERIFY2(hintRight < countLeft,
             qPrintable(QStringLiteral("\"%1\" ends at %2, \"%3\" starts at %4")
                            .arg(Clerk::ShownText(hint))
                            .arg(hintRight)
                            .arg(drawn)
                            .arg(countLeft)));
    QVERIFY2(countLeft >= count->x(), "the count line is drawn past its label's left edge");
    // Both labels keep a 15-pixel margin from the status bar's ends.
    QCOMPARE(hint->x(), 15);
    QCOMPARE(count->geometry().right() + 1, list->statusBar->width() - 15);
    // When the environment variable is set, the status bar is saved as an image named after the
    // width.
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        list->statusBar->grab().save(qEnvironmentVariable("VELMORA_SHOTS") +
                                     QStringLiteral("/opening-status-%1.png").arg(width));
    const QString whole = count->text();
    // When the whole line fits, it is drawn unchanged and has no tooltip.
    if (shown == whole) {
        QCOMPARE(drawn, whole);
        QCOMPARE(Clerk::ShownToolTip(count), QString());
    } else {
        // The start of the line, then "…", then what the row names after it.
        const qsizetype dots = shown.indexOf(QChar(0x2026));
        const QString start = drawn.left(drawn.indexOf(QChar(0x2026)));
        QVERIFY2(drawn.contains(QChar(0x2026)) && whole.startsWith(start) &&
                     drawn.endsWith(shown.mid(dots + 1)),
                 qPrintable(drawn));
        // When the line is shortened, its tooltip holds the whole line.
        QCOMPARE(Clerk::ShownToolTip(count), whole);
    }
    delete list;
}

// Creates the application object that the widgets need and runs every slot, with init and cleanup
// around each one.
QTEST_MAIN(TestQcGoodsWin)
#include "tst_qcgoodswin.moc"
