// The line grids of the funds bills as a clerk works them: lines added and
// deleted by the context menu and the keys, the current line after a save
// dropped lines before it, and an item picked for a filled line. Keys and
// clicks on the shown windows; set-up only is done by code.
#include "BillLines.h"
#include "BillShop.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "FundsBills.h"
#include "PostedBill.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

using TestLines::line;

class TestFundsLineGrid : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void linesAddedAndRemovedByMenuAndKeys_data();
    void linesAddedAndRemovedByMenuAndKeys();
    void linesDroppedBySaveLeaveTheCursorOnItsLine_data();
    void linesDroppedBySaveLeaveTheCursorOnItsLine();
    void itemPickedForTheCurrentLine_data();
    void itemPickedForTheCurrentLine();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    void exec(const char* sql) { QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(sql)), sql); }
    // The bill's window, shown and active, its partner typed when it has
    // one; null when a step failed.
    TBasemdibillcwfrm* openBill(const QString& code, const QString& partner);
    // Lines by Enter on a new line (a click into the empty grid, or Down
    // from the filled last line): the picker opens and chooses. Source
    // bills: every one ticked at once; items: the first row, `lines` times.
    void pickLines(DbGrid* grid, bool sources, int lines);
    void typeAmount(DbGrid* grid, int row, const QString& field, const QString& text);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

void TestFundsLineGrid::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterFundsGridDesigns();
    RegisterFundsBillWindows();
}

void TestFundsLineGrid::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    SeedBillShop(db());
    if (QTest::currentTestFailed())
        return;
    // A bill may go without a settlement account.
    exec("UPDATE Sys_Setup SET IsMustSelZh = 0 WHERE Autoid = 1");
    QVERIFY(DmFrm->OpenOptions());
    exec("INSERT INTO Z_Fare (Sortnum, Sortname, Farename, py) VALUES ('', '', '运输费', 'YSF')");
    exec("INSERT INTO Z_Fare (Sortnum, Sortname, Farename, py) VALUES ('', '', '房租', 'FZ')");
    exec("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (0, '收入', '租金', "
         "'ZJ')");
    exec("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (0, '收入', '利息', "
         "'LX')");
    exec("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (1, '支出', '罚款', "
         "'FK')");
    exec("INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (1, '支出', '捐赠', "
         "'JZ')");
    // 甲供应商's receipts open by 100, 100, 100 and 50; 乙客户's deliveries
    // by 100, 100, 100 and 118.80, and two advances of 30.
    for (double quan : {10.0, 10.0, 10.0, 5.0})
        QVERIFY(!PostApprovedBill(db(), QStringLiteral("CGRK"),
                                  {{"GysNum", "SP1"}, {"InBilltypenum", 0}},
                                  {line("A1", quan, 10, "CK1")})
                     .isEmpty());
    for (double price : {25.0, 25.0, 25.0, 118.8})
        QVERIFY(!PostApprovedBill(db(), QStringLiteral("XSCK"),
                                  {{"KhNum", "KH1"}, {"OutBilltypenum", 0}},
                                  {line("A1", price == 25.0 ? 4 : 1, price, "CK1")})
                     .isEmpty());
    for (int i = 0; i < 2; ++i)
        QVERIFY(!PostApprovedBill(
                     db(), QStringLiteral("XSSK"),
                     {{"KhNum", "KH1"}, {"GetTypenum", 1}, {"GetSum", 30}, {"Banknum", "BK1"}}, {})
                     .isEmpty());
}

void TestFundsLineGrid::cleanup()
{
    CloseBillWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clerk::ResetDialogs();
    ui.reset();
    t.reset();
}

TBasemdibillcwfrm* TestFundsLineGrid::openBill(const QString& code, const QString& partner)
{
    TBasemdibillcwfrm* f = ShowFundsBill(code, QStringLiteral("test"));
    if (!f || !Clerk::Show(f))
        return nullptr;
    if (!partner.isEmpty()) {
        QLineEdit* box = f->SupplierSide() ? f->Gysname : f->khname;
        Clerk::TypeInto(box, partner, true);
        if (f->PartnerCode().isEmpty())
            return nullptr;
    }
    return f;
}

void TestFundsLineGrid::pickLines(DbGrid* grid, bool sources, int lines)
{
    for (int i = 0; i < lines; ++i) {
        const int before = grid->model()->rowCount();
        if (sources)
            Clerk::OnNextDialog([](QDialog& d) {
                auto* p = qobject_cast<TSel_headbillfrm*>(&d);
                QVERIFY(p);
                Clerk::Click(p->Allsel);
                Clerk::Click(p->Btsel);
            });
        else
            Clerk::PickRow(0);
        if (grid->model()->rowCount() == 0)
            Clerk::Click(grid->viewport());
        else
            Clerk::Key(Qt::Key_Down);
        Clerk::Enter();
        QVERIFY2(grid->model()->rowCount() > before, qPrintable(ui->lastInfo()));
        if (sources)
            return;
    }
}

void TestFundsLineGrid::typeAmount(DbGrid* grid, int row, const QString& field, const QString& text)
{
    QVERIFY(Clerk::ClickCell(grid, row, field));
    Clerk::Type(text);
    Clerk::Enter();
}

// ---------------------------------------------------------------- the menu and the keys

void TestFundsLineGrid::linesAddedAndRemovedByMenuAndKeys_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("key");    // the column a line's source or item shows in
    QTest::addColumn<QString>("amount"); // the column of its amount
    QTest::newRow("payment") << "CGFK"
                             << "JGYS"
                             << "DBGridEh1"
                             << "Oldbillnum"
                             << "ThisPay";
    QTest::newRow("receipt") << "XSSK"
                             << "YKH"
                             << "DBGridEh1"
                             << "Oldbillnum"
                             << "ThisGet";
    QTest::newRow("write-off, the dues") << "ZJHX"
                                         << "YKH"
                                         << "DBGridEh1"
                                         << "Oldbillnum"
                                         << "ThisHx";
    QTest::newRow("write-off, the advances") << "ZJHX"
                                             << "YKH"
                                             << "DBGridMain"
                                             << "Oldbillnum"
                                             << "ThisHx";
    QTest::newRow("expense") << "FARE" << QString() << "DBGridEh1"
                             << "Fareitems"
                             << "Unitsum";
    QTest::newRow("other receipt") << "QTSK" << QString() << "DBGridEh1"
                                   << "Getitems"
                                   << "Unitsum";
    QTest::newRow("other payment") << "QTFK" << QString() << "DBGridEh1"
                                   << "Payitems"
                                   << "Unitsum";
}

// The right-click menu offers "新增明细" and "删除明细"; Insert and the
// menu add a line, Ctrl+Delete and the menu delete the current one after
// the question, a line without its source or item without one; a new line
// waits until the last one has its source or item.
void TestFundsLineGrid::linesAddedAndRemovedByMenuAndKeys()
{
    QFETCH(QString, code);
    QFETCH(QString, partner);
    QFETCH(QString, grid);
    QFETCH(QString, key);
    QFETCH(QString, amount);
    TBasemdibillcwfrm* f = openBill(code, partner);
    QVERIFY(f);
    auto* g = f->findChild<DbGrid*>(grid);
    QVERIFY(g);
    pickLines(g, key == QLatin1String("Oldbillnum"), 2);
    const int n = g->model()->rowCount();
    QVERIFY2(n >= 2, qPrintable(ui->lastInfo()));
    QCOMPARE(Clerk::ContextMenuItems(g, 0, amount),
             (QStringList{QStringLiteral("新增明细"), QStringLiteral("删除明细")}));
    // The keyboard comes back to the window from the closed menu, as the
    // window manager gives it back.
    QVERIFY(Clerk::Show(f));

    QVERIFY(Clerk::ClickCell(g, n - 1, amount));
    Clerk::Key(Qt::Key_Insert);
    QCOMPARE(g->model()->rowCount(), n + 1);
    QCOMPARE(g->currentIndex().row(), n);
    QCOMPARE(Clerk::CurrentField(g).toLower(), key.toLower());
    // The new line has no source or item yet: no second one.
    Clerk::Key(Qt::Key_Insert);
    Clerk::Key(Qt::Key_Down);
    QCOMPARE(g->model()->rowCount(), n + 1);
    // It goes without a question.
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(g->model()->rowCount(), n);
    QVERIFY(ui->texts(QStringLiteral("msgbox")).isEmpty());

    // A filled line asks; cancel keeps it, OK deletes it.
    Clerk::Answer(*ui, 0);
    QVERIFY(Clerk::ChooseFromContextMenu(g, 0, amount, QStringLiteral("删除明细")));
    QCOMPARE(ui->texts(QStringLiteral("msgbox")),
             QStringList{QStringLiteral("确认删除第1行明细吗？")});
    QCOMPARE(g->model()->rowCount(), n);
    QVERIFY(Clerk::Show(f));
    const QString second = Clerk::CellText(g, 1, key);
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(g->model()->rowCount(), n - 1);
    QCOMPARE(Clerk::CellText(g, 0, key), second);

    QVERIFY(Clerk::ChooseFromContextMenu(g, 0, amount, QStringLiteral("新增明细")));
    QCOMPARE(g->model()->rowCount(), n);
    QVERIFY(Clerk::CellText(g, n - 1, key).isEmpty());
    QCOMPARE(g->currentIndex().row(), n - 1);
}

// ---------------------------------------------------------------- the current line

void TestFundsLineGrid::linesDroppedBySaveLeaveTheCursorOnItsLine_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("amount"); // the amount box
    QTest::addColumn<QString>("field");  // the lines' amount
    QTest::addColumn<QString>("then");   // after typing: "down", or "save" (Ctrl+S)
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("lines"); // the amounts shown, or saved
    const QString pay = QStringLiteral("本次付款额不能大于未付款金额！");
    const QString get = QStringLiteral("本次收款额不能大于未收款金额！");
    // The last source line is open by 50 (payment) or 118.80 (receipt):
    // 200 is too much.
    QTest::newRow("payment, Down") << "CGFK"
                                   << "JGYS"
                                   << "30"
                                   << "ThisPay"
                                   << "down" << pay << QStringList{"0", "30", "0", "0"};
    QTest::newRow("receipt, Down") << "XSSK"
                                   << "YKH"
                                   << "30"
                                   << "ThisGet"
                                   << "down" << get << QStringList{"0", "30", "0", "0"};
    QTest::newRow("expense, Down") << "FARE" << QString() << QString() << "Unitsum"
                                   << "down" << QString() << QStringList{"0", "30", "200", "0"};
    QTest::newRow("other receipt, Down")
        << "QTSK" << QString() << QString() << "Unitsum"
        << "down" << QString() << QStringList{"0", "30", "200", "0"};
    QTest::newRow("other payment, Down")
        << "QTFK" << QString() << QString() << "Unitsum"
        << "down" << QString() << QStringList{"0", "30", "200", "0"};
    QTest::newRow("payment, saved at once") << "CGFK"
                                            << "JGYS"
                                            << "30"
                                            << "ThisPay"
                                            << "save" << pay << QStringList{"30"};
    QTest::newRow("receipt, saved at once") << "XSSK"
                                            << "YKH"
                                            << "30"
                                            << "ThisGet"
                                            << "save" << get << QStringList{"30"};
    QTest::newRow("expense, saved at once") << "FARE" << QString() << QString() << "Unitsum"
                                            << "save" << QString() << QStringList{"30", "200"};
}

// Four lines, the first two at 0, the cursor on the last one's amount;
// Ctrl+S, 是 to dropping the first, 否 to the second: the save ends with
// the cursor on the line it was on. Typed into there, 200 is that line's
// amount: checked against what is open as the cell is left (by Down, which
// adds a line after it, or by Ctrl+S straight after typing), and saved.
void TestFundsLineGrid::linesDroppedBySaveLeaveTheCursorOnItsLine()
{
    QFETCH(QString, code);
    QFETCH(QString, partner);
    QFETCH(QString, amount);
    QFETCH(QString, field);
    QFETCH(QString, then);
    QFETCH(QString, refusal);
    QFETCH(QStringList, lines);
    TBasemdibillcwfrm* f = openBill(code, partner);
    QVERIFY(f);
    if (!amount.isEmpty())
        Clerk::TypeInto(f->sfksum, amount);
    DbGrid* g = f->DBGridEh1;
    pickLines(g, field != QLatin1String("Unitsum"), 4);
    QCOMPARE(g->model()->rowCount(), 4);
    typeAmount(g, 2, field, QStringLiteral("30"));
    typeAmount(g, 3, field, QStringLiteral("20"));
    // Enter went on to 备注: back to the amount.
    QVERIFY(Clerk::ClickCell(g, 3, field));

    Clerk::Answer(*ui, 1);
    Clerk::Answer(*ui, 0);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(ui->answers.size(), 0);
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(g->model()->rowCount(), 3);
    QCOMPARE(g->currentIndex().row(), 2);
    ui->clear();

    Clerk::Type(QStringLiteral("200"));
    if (then == QLatin1String("down")) {
        Clerk::Key(Qt::Key_Down);
        QCOMPARE(ui->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        QStringList shown;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            shown << QString::number(g->dataSet()->Value(r, field).toDouble());
        QCOMPARE(shown, lines);
        QCOMPARE(g->currentIndex().row(), 3);
        return;
    }
    for (int i = 0; i < 3; ++i)
        Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    QCOMPARE(ui->texts().value(0), refusal);
    QStringList saved;
    QSqlQuery q(db());
    QVERIFY(q.prepare(QStringLiteral("SELECT %1 FROM B_%2 WHERE Billnum = ? ORDER BY Rownum")
                          .arg(field, f->Spec().listStem)));
    q.addBindValue(f->CurBillnum);
    QVERIFY(q.exec());
    while (q.next())
        saved << QString::number(q.value(0).toDouble());
    QCOMPARE(saved, lines);
    // A saved bill's lines are only looked at.
    QVERIFY(Clerk::ContextMenuItems(g, 0, field).isEmpty());
    QVERIFY(Clerk::Show(f));
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(g->model()->rowCount(), lines.size());
}

// ---------------------------------------------------------------- items

void TestFundsLineGrid::itemPickedForTheCurrentLine_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<QString>("items"); // the picker's items
    QTest::newRow("expense") << "FARE"
                             << "Fareitems"
                             << "Fareitemsnum"
                             << "SELECT Autoid, Farename FROM Z_Fare";
    QTest::newRow("other receipt")
        << "QTSK"
        << "Getitems"
        << "Getitemsnum"
        << "SELECT Autoid, OthIoname FROM Z_OthIO WHERE Othiotypenum = 0";
    QTest::newRow("other payment")
        << "QTFK"
        << "Payitems"
        << "Payitemsnum"
        << "SELECT Autoid, OthIoname FROM Z_OthIO WHERE Othiotypenum = 1";
}

// "…" on a filled line, or a double-click on its item, gives that line the
// item chosen; the other lines stay as they are and no line is added.
void TestFundsLineGrid::itemPickedForTheCurrentLine()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QFETCH(QString, itemCode);
    QFETCH(QString, items);
    QMap<QString, QString> ids; // item name → its code
    QSqlQuery q(db());
    QVERIFY(q.exec(items));
    while (q.next())
        ids.insert(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
    QCOMPARE(ids.size(), 2);
    TBasemdibillcwfrm* f = openBill(code, QString());
    QVERIFY(f);
    DbGrid* g = f->DBGridEh1;
    pickLines(g, false, 2);
    QCOMPARE(g->model()->rowCount(), 2);
    typeAmount(g, 0, QStringLiteral("Unitsum"), QStringLiteral("10"));
    typeAmount(g, 1, QStringLiteral("Unitsum"), QStringLiteral("20"));
    const QString first = Clerk::CellText(g, 0, key);
    QVERIFY(ids.contains(first));
    QString other;
    for (const QString& name : ids.keys())
        if (name != first)
            other = name;
    auto shown = [&] {
        QStringList l;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            l << QStringLiteral("%1 %2 %3")
                     .arg(Clerk::CellText(g, r, key), g->dataSet()->Value(r, itemCode).toString(),
                          QString::number(
                              g->dataSet()->Value(r, QStringLiteral("Unitsum")).toDouble()));
        return l;
    };

    QVERIFY(Clerk::ClickCell(g, 0, key));
    const QModelIndex cell = g->currentIndex();
    Clerk::PickRow(1);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->EditButtonRect(cell).center());
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
    QCOMPARE(shown(), (QStringList{other + QLatin1Char(' ') + ids.value(other) + " 10",
                                   first + QLatin1Char(' ') + ids.value(first) + " 20"}));

    Clerk::PickRow(1);
    QVERIFY(Clerk::DoubleClickCell(g, 1, key));
    QCOMPARE(shown(), (QStringList{other + QLatin1Char(' ') + ids.value(other) + " 10",
                                   other + QLatin1Char(' ') + ids.value(other) + " 20"}));
}

QTEST_MAIN(TestFundsLineGrid)
#include "tst_fundslinegrid.moc"
