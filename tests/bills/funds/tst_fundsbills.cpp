// The ten funds bill windows driven as a clerk drives them: boxes and grid
// cells reached by a click, everything typed with the keyboard, pickers
// answered with keys, the toolbar clicked. Set-up only is done by code.
#include "BillDispatch.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "FundsBills.h"
#include "PlaceForms.h"
#include "PostedBill.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Types a text key by key, Chinese included (QTest::keyClicks takes
// Latin-1 only).
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Keys go where the keyboard is, as a clerk presses them. (The shared
// clerk helper of the window tests takes these over once it is on main;
// its names are used here for that.)
namespace Clerk {

QWidget* Focused()
{
    QWidget* w = QApplication::focusWidget();
    return w ? w : QApplication::activeWindow();
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(Focused(), key, modifiers);
    // An editor hands its text over on the next turn of the event loop.
    QCoreApplication::processEvents();
}

// Each key to the widget that has the keyboard at that moment: the first
// key typed into a grid cell opens its editor, which takes the rest.
void Type(const QString& text)
{
    for (const QChar c : text)
        typeText(Focused(), QString(c));
}

void Enter()
{
    Key(Qt::Key_Return);
}

void Tab()
{
    Key(Qt::Key_Tab);
}

// The widgets the last TabTo went through (for its failure message).
QString Walked;

// Tab from box to box until `w` (or its editor) has the keyboard, Shift+Tab
// when the box comes before the one that has it, as a clerk goes.
bool TabTo(QWidget* w)
{
    Walked.clear();
    // Forward when `w` comes after the focus before the chain comes round
    // to the window again.
    bool back = false;
    if (QWidget* from = QApplication::focusWidget()) {
        back = true;
        for (QWidget* x = from->nextInFocusChain(); x && x != from->window();
             x = x->nextInFocusChain()) {
            if (x == w) {
                back = false;
                break;
            }
        }
    }
    QWidget* last = nullptr;
    int same = 0;
    for (int i = 0; i < 60 && same < 5; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f == w || (f && w->isAncestorOf(f)))
            return true;
        same = f == last ? same + 1 : 0;
        last = f;
        Walked += (f ? f->objectName() : QStringLiteral("-")) + QLatin1Char(' ');
        Key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    }
    return false;
}

// The arrow keys along the current line until the cell of `field`.
bool ArrowTo(DbGrid* grid, const QString& field)
{
    const int target = grid->ColumnByField(field);
    for (int i = 0; i < 40 && target >= 0; ++i) {
        const int col = grid->currentIndex().column();
        if (col == target)
            return true;
        Key(col < target ? Qt::Key_Right : Qt::Key_Left);
    }
    return false;
}

// The toolbar's commands. The bill toolbar has no keys of its own until the
// clerk's-day work lands them (Ctrl+S, F9, ...); till then the one click of
// a keyboard road.
void Command(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace Clerk

QVariantMap goodsLine(double quan, double price)
{
    return {{"Goodsnum", "A1"},    {"Units", "个"},           {"BasicUnits", "个"},
            {"Fzsf", 1},           {"Quantity", quan},        {"Price", price},
            {"UnitPrice", price},  {"Unitsum", quan * price}, {"BasicQuan", quan},
            {"BasicPrice", price}, {"Cknum", "CK1"}};
}

} // namespace

class TestFundsBills : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void paymentRoad();
    void receiptRefundRoad();
    void writeOffRoad();
    void headerOnlyRoad_data();
    void headerOnlyRoad();
    void overdrawnAccountRefusedInAWarningBox();
    void overdrawingUnapprovalRefusedInAWarningBox();
    void itemBillRoad_data();
    void itemBillRoad();
    void saveRefusals_data();
    void saveRefusals();
    void pickerTicksAndSkips();
    void keyFilterInTheCell();
    void partnerChangeDropsLines();
    void generatedBillRefusedBeforeTheQuestion();
    void headerOnlyExceptions();
    void keyboardRoad_data();
    void keyboardRoad();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString post(const QString& code, const QVariantMap& header, const std::vector<QVariantMap>& l)
    {
        return PostApprovedBill(db(), code, header, l);
    }
    void showActive(QWidget* w);
    // A click into a box, the text typed, Tab to leave it.
    void typeBox(QLineEdit* box, const QString& text);
    void clickCell(DbGrid* grid, int row, const QString& field);
    void clickEmptyGrid(DbGrid* grid);
    // Types into the current cell and presses Enter.
    void typeCell(DbGrid* grid, const QString& text);
    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The source-bill picker answers by keys: Space on each row given,
    // then "确定(&Z)" by its key.
    void pickRows(QList<int> rows, QString* shownCount = nullptr);
    // An item picker answers with the first row.
    void pickFirstItem();
    // Enter in an empty grid opens the source-bill picker, answered by keys.
    void enterPicking(DbGrid* grid, QList<int> rows, QString* shownCount = nullptr)
    {
        pickRows(rows, shownCount);
        clickEmptyGrid(grid);
        QTest::keyClick(grid, Qt::Key_Return);
    }

    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    QString m_receipt, m_delivery, m_return;
};

void TestFundsBills::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterFundsGridDesigns();
    RegisterFundsBillWindows();
}

void TestFundsBills::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsEntmenisOne = 1, IsMustSelZh = 0 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Py, Hstypenum, Isstop) VALUES ('A1', "
        "'螺丝', '个', 'LS', 0, 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('A1', 0, '个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP1', '甲供应商', 'JGYS', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP2', '丁供应商', 'DGYS', 0)",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) VALUES ('BK1', "
        "'基本户', 1000, 1000, 0)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) VALUES ('BK2', "
        "'备用金', 0, 0, 0)",
        "INSERT INTO Z_Fare (Sortnum, Sortname, Farename, py) VALUES ('', '', '运输费', 'YSF')",
        "INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (0, '收入', '租金', "
        "'ZJ')",
        "INSERT INTO Z_OthIO (Othiotypenum, Othiotype, OthIoname, py) VALUES (1, '支出', '罚款', "
        "'FK')",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    QVERIFY(DmFrm->ADOSysCF.Post());
    PubState.SumDian = 2;
    m_receipt = post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {goodsLine(10, 10)});
    m_return = post("CGTH", {{"GysNum", "SP1"}}, {goodsLine(1, 10)});
    m_delivery = post("XSCK", {{"KhNum", "KH1"}, {"OutBilltypenum", 0}}, {goodsLine(4, 25)});
    QVERIFY(!m_receipt.isEmpty() && !m_return.isEmpty() && !m_delivery.isEmpty());
}

void TestFundsBills::cleanup()
{
    SetDialogRunner({});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TBasemdibillfrm*>(w)) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            f->IsModified = 0;
            w->close();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui.reset();
    t.reset();
}

void TestFundsBills::showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

void TestFundsBills::typeBox(QLineEdit* box, const QString& text)
{
    QApplication::setActiveWindow(box->window());
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

void TestFundsBills::clickCell(DbGrid* grid, int row, const QString& field)
{
    // A picker that was open had the keyboard: the bill's window takes it
    // back, as the window manager gives it back when the picker closes.
    QApplication::setActiveWindow(grid->window());
    const int col = grid->ColumnByField(field);
    QVERIFY2(col >= 0, qPrintable(field));
    const QModelIndex i = grid->model()->index(row, col);
    grid->scrollTo(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
}

void TestFundsBills::clickEmptyGrid(DbGrid* grid)
{
    QApplication::setActiveWindow(grid->window());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->viewport()->width() / 2, grid->viewport()->height() - 5));
    grid->setFocus(); // a click on no cell leaves the focus where a click puts it
}

// The keys go where the keyboard is: the cell's editor once typing opened
// it, else the grid.
static QWidget* keyTarget(DbGrid* grid)
{
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return grid;
}

void TestFundsBills::typeCell(DbGrid* grid, const QString& text)
{
    for (const QChar c : text)
        typeText(keyTarget(grid), QString(c));
    QTest::keyClick(keyTarget(grid), Qt::Key_Return);
    // The editor hands its text over on the next turn of the event loop.
    QCoreApplication::processEvents();
}

void TestFundsBills::pickRows(QList<int> rows, QString* shownCount)
{
    SetDialogRunner([rows, shownCount](QDialog& d) {
        auto* f = qobject_cast<TSel_headbillfrm*>(&d);
        if (!f)
            return 0;
        f->show();
        QApplication::setActiveWindow(f);
        if (shownCount)
            *shownCount = f->Label1->text();
        for (int r : rows) {
            f->DBGridEh1->SetCurrentRecord(r);
            QTest::keyClick(f->DBGridEh1, Qt::Key_Space);
        }
        QTest::keyClick(f->Btsel, Qt::Key_Space); // "确定(&Z)"
        return 1;
    });
}

void TestFundsBills::pickFirstItem()
{
    SetDialogRunner([](QDialog& d) {
        auto* sel = qobject_cast<TPlaceSelfrm*>(&d);
        if (!sel || sel->ADOQuery1->RecordCount() == 0)
            return 0;
        sel->grid->SetCurrentRecord(0);
        QTest::mouseClick(sel->Btsel, Qt::LeftButton);
        return 1;
    });
}

// ---------------------------------------------------------------- payment

void TestFundsBills::paymentRoad()
{
    TBill_ZJpayfrm* f = ShowBillZjPay(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    QCOMPARE(f->billtype->currentText(), QStringLiteral("应付款"));
    typeBox(f->Gysname, QStringLiteral("JGYS"));
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    typeBox(f->bankname, QStringLiteral("基本户"));
    // Enter in the empty grid opens the picker; both open bills are taken.
    QString count;
    enterPicking(f->DBGridEh1, {0, 1}, &count);
    QCOMPARE(count, QStringLiteral("供应商：甲供应商 共有：2条应付单据"));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Oldbillnum")).toString(), m_receipt);
    QCOMPARE(f->ADOList->Value(1, QStringLiteral("NoPay")).toDouble(), -10.0);
    // Too much is refused when the cell is left, and the cell goes to 0.
    clickCell(f->DBGridEh1, 0, QStringLiteral("ThisPay"));
    typeCell(f->DBGridEh1, QStringLiteral("120"));
    clickCell(f->DBGridEh1, 1, QStringLiteral("ThisPay"));
    QCOMPARE(ui->lastInfo(), QStringLiteral("本次付款额不能大于未付款金额！"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("ThisPay")).toDouble(), 0.0);
    // "合计" fills every line with what is open; the discount comes off.
    typeBox(f->yhsum, QStringLiteral("5"));
    click(f->btsk);
    QCOMPARE(f->sfksum->text(), QStringLiteral("85"));
    QCOMPARE(f->ADOList->Value(1, QStringLiteral("ThisPay")).toDouble(), -10.0);
    click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QCOMPARE(num("SELECT COUNT(*) FROM B_PayList WHERE Billnum = ?", {n}), 2.0);
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT PaySum FROM V_BankAllList WHERE Billnum = ?", {n}), 85.0);
    QCOMPARE(num("SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP1'"), 0.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 915.0);
    // The receipt it settles keeps approved; the payment itself goes back.
    QCOMPARE(Engine::UnapproveBill(db(), "CGRK", m_receipt, {QStringLiteral("Admin"), {}}).message,
             QStringLiteral("该采购单已执行付款操作，无法反审核！"));
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 1000.0);
    ui->answer(1);
    click(f->Bdel);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Pay WHERE Billnum = ?", {n}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_PayList WHERE Billnum = ?", {n}), 0.0);
}

// ---------------------------------------------------------------- receipt

void TestFundsBills::receiptRefundRoad()
{
    const QString advance =
        post("XSSK", {{"KhNum", "KH1"}, {"GetTypenum", 1}, {"GetSum", 50}, {"Banknum", "BK1"}}, {});
    TBill_ZjGetfrm* f = ShowBillZjGet(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    // The type box by keys: down twice to "预收退款".
    QTest::mouseClick(f->billtype, Qt::LeftButton);
    QTest::keyClick(f->billtype, Qt::Key_Escape);
    QTest::keyClick(f->billtype, Qt::Key_Down);
    QTest::keyClick(f->billtype, Qt::Key_Down);
    QCOMPARE(f->billtype->currentText(), QStringLiteral("预收退款"));
    QVERIFY(!f->yhsum->isEnabled());
    typeBox(f->khname, QStringLiteral("YKH"));
    typeBox(f->bankname, QStringLiteral("BK1"));
    enterPicking(f->DBGridEh1, {0});
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Oldbillnum")).toString(), advance);
    typeBox(f->sfksum, QStringLiteral("30"));
    click(f->btft);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("ThisGet")).toDouble(), 30.0);
    click(f->bsh); // saves first, then approves
    QCOMPARE(f->BillIsSh, 1);
    const QString n = f->CurBillnum;
    QCOMPARE(num("SELECT PaySum FROM V_BankAllList WHERE Billnum = ?", {n}), 30.0);
    QCOMPARE(num("SELECT YusSum FROM Z_Kh WHERE Khnum = 'KH1'"), 20.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 1020.0);
    // The advance is kept approved by its refund.
    QCOMPARE(Engine::UnapproveBill(db(), "XSSK", advance, {QStringLiteral("Admin"), {}}).message,
             QStringLiteral("该预收款已执行预收退款操作，无法反审核！"));
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(num("SELECT YusSum FROM Z_Kh WHERE Khnum = 'KH1'"), 50.0);
}

// ---------------------------------------------------------------- write-off

void TestFundsBills::writeOffRoad()
{
    const QString a1 =
        post("XSSK", {{"KhNum", "KH1"}, {"GetTypenum", 1}, {"GetSum", 30}, {"Banknum", "BK1"}}, {});
    const QString back = post("XSTH", {{"KhNum", "KH1"}}, {goodsLine(1, 25)});
    TBill_ZjHxFrm* f = ShowBillZjHx(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    QCOMPARE(f->billtype->currentText(), QStringLiteral("预收冲应收"));
    QVERIFY(!f->Gysname->isEnabled());
    typeBox(f->khname, QStringLiteral("乙客户"));
    // The advances above.
    enterPicking(f->DBGridMain, {0});
    QCOMPARE(f->AdoListMain->RecordCount(), 1);
    QCOMPARE(f->AdoListMain->Value(0, QStringLiteral("Oldbillnum")).toString(), a1);
    // The dues below: the return's negative row is coloured and not taken.
    bool coloured = false;
    SetDialogRunner([&](QDialog& d) {
        auto* p = qobject_cast<TSel_headbillfrm*>(&d);
        if (!p)
            return 0;
        p->show();
        for (int r = 0; r < p->ADOQuery1->RecordCount(); ++r)
            if (p->ADOQuery1->Value(r, QStringLiteral("oldbillnum")).toString() == back)
                coloured = p->DBGridEh1->RowColorsOf(r).background.isValid();
        QTest::mouseClick(p->Allsel, Qt::LeftButton);
        QTest::mouseClick(p->Btsel, Qt::LeftButton);
        return 1;
    });
    clickEmptyGrid(f->DBGridEh1);
    QTest::keyClick(f->DBGridEh1, Qt::Key_Return);
    QVERIFY(coloured);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Oldbillnum")).toString(), m_delivery);
    click(f->btfp);
    QCOMPARE(f->AdoListMain->Value(0, QStringLiteral("ThisHx")).toDouble(), 30.0);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("ThisHx")).toDouble(), 30.0);
    click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QCOMPARE(num("SELECT HxSum FROM B_ZjHx WHERE Billnum = ?", {n}), 30.0);
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT IsYu FROM V_BankAllList WHERE Billnum = ?", {n}), 2.0);
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH1'"), 100.0 - 25 - 30);
    QCOMPARE(num("SELECT YusSum FROM Z_Kh WHERE Khnum = 'KH1'"), 0.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 1030.0);
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(num("SELECT YusSum FROM Z_Kh WHERE Khnum = 'KH1'"), 30.0);
}

// ---------------------------------------------------------------- header-only bills

void TestFundsBills::headerOnlyRoad_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partner"); // typed into the partner box, if any
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("inBank");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("balanceSql");
    QTest::addColumn<double>("approved");
    QTest::addColumn<double>("unapproved");
    QTest::newRow("transfer") << "ZJDB" << QString() << "基本户"
                              << "备用金" << 0 << "200"
                              << "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK2'" << 200.0 << 0.0;
    QTest::newRow("account down") << "ZJTZ" << QString() << "基本户" << QString() << 1 << "15.5"
                                  << "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'" << 984.5
                                  << 1000.0;
    QTest::newRow("payables up") << "YFTZ"
                                 << "JGYS" << QString() << QString() << 0 << "12.25"
                                 << "SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP1'" << 102.25
                                 << 90.0;
    QTest::newRow("receivables down")
        << "YSTZ"
        << "YKH" << QString() << QString() << 1 << "40"
        << "SELECT KhBal FROM Z_Kh WHERE Khnum = 'KH1'" << 60.0 << 100.0;
}

void TestFundsBills::headerOnlyRoad()
{
    QFETCH(QString, code);
    QFETCH(QString, partner);
    QFETCH(QString, bank);
    QFETCH(QString, inBank);
    QFETCH(int, type);
    QFETCH(QString, amount);
    QFETCH(QString, balanceSql);
    QFETCH(double, approved);
    QFETCH(double, unapproved);
    TBasemdibillcwfrm* f = ShowFundsBill(code, QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    QCOMPARE(f->size(), QSize(639, 385));
    if (type > 0) {
        QTest::mouseClick(f->billtype, Qt::LeftButton);
        QTest::keyClick(f->billtype, Qt::Key_Escape);
        for (int i = 0; i < type; ++i)
            QTest::keyClick(f->billtype, Qt::Key_Down);
    }
    if (!partner.isEmpty())
        typeBox(f->FundsSpec().partner == FundsBillSpec::Partner::Supplier ? f->Gysname : f->khname,
                partner);
    if (!bank.isEmpty())
        typeBox(f->bankname, bank);
    if (!inBank.isEmpty())
        typeBox(f->inbankname, inBank);
    typeBox(f->sfksum, amount);
    click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num(balanceSql), approved);
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(num(balanceSql), unapproved);
    const QString n = f->CurBillnum;
    ui->answer(1);
    click(f->Bdel);
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM ") + f->HeadTable() +
                     QStringLiteral(" WHERE Billnum = ?"),
                 {n}),
             0.0);
}

// Money that would take an account below 0, which the account set does not
// allow: the approval is refused in the warning box, nothing is approved.
void TestFundsBills::overdrawnAccountRefusedInAWarningBox()
{
    TBasemdibillcwfrm* f = ShowFundsBill(QStringLiteral("ZJDB"), QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    typeBox(f->bankname, QStringLiteral("备用金"));
    typeBox(f->inbankname, QStringLiteral("基本户"));
    typeBox(f->sfksum, QStringLiteral("200"));
    click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    ui->clear();
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(ui->calls.size(), 1);
    const ScriptedUi::Call box = ui->calls.at(0);
    QCOMPARE(box.kind, QStringLiteral("msgbox"));
    QCOMPARE(box.text2, QStringLiteral("警告信息"));
    QCOMPARE(box.icon, int(MsgIcon::Warning));
    QCOMPARE(box.a, int(MsgButtons::Ok));
    QCOMPARE(box.text, QStringLiteral("账户余额不足，无法完成单据支付，系统禁止账户余额小于0 ！！"
                                      "\r\r账户：BK2 / 备用金\r\r账户余额:0，本次支出：200"));
    QCOMPARE(num(QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK2'")), 0.0);
}

// Undoing money that came into an account and has been spent since would
// take the account below 0: the unapproval is refused in the same warning
// box as such an approval, and the bill stays approved.
void TestFundsBills::overdrawingUnapprovalRefusedInAWarningBox()
{
    TBasemdibillcwfrm* f = ShowFundsBill(QStringLiteral("ZJDB"), QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    typeBox(f->bankname, QStringLiteral("基本户"));
    typeBox(f->inbankname, QStringLiteral("备用金"));
    typeBox(f->sfksum, QStringLiteral("200"));
    click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 1);
    // 150 of the 200 spent from 备用金 meanwhile.
    QVERIFY(!post("FARE", {{"Banknum", "BK2"}}, {{{"Fareitems", "运输费"}, {"Unitsum", 150}}})
                 .isEmpty());
    ui->clear();
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(ui->calls.size(), 2);
    QCOMPARE(ui->calls.at(0).text2, QStringLiteral("反审核提示"));
    const ScriptedUi::Call box = ui->calls.at(1);
    QCOMPARE(box.kind, QStringLiteral("msgbox"));
    QCOMPARE(box.text2, QStringLiteral("警告信息"));
    QCOMPARE(box.icon, int(MsgIcon::Warning));
    QCOMPARE(box.a, int(MsgButtons::Ok));
    QCOMPARE(box.text, QStringLiteral("账户余额不足，无法完成单据支付，系统禁止账户余额小于0 ！！"
                                      "\r\r账户：BK2 / 备用金\r\r账户余额:50，本次支出：200"));
    QCOMPARE(num(QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK2'")), 50.0);
}

// ---------------------------------------------------------------- item bills

void TestFundsBills::itemBillRoad_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("balanceSql");
    QTest::addColumn<double>("approved");
    QTest::newRow("expense") << "FARE" << 0 << QString()
                             << "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'" << 970.0;
    QTest::newRow("other receipt settled at once")
        << "QTSK" << 0 << "YKH"
        << "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'" << 1030.0;
    QTest::newRow("other payable to a supplier")
        << "QTFK" << 1 << "JGYS"
        << "SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP1'" << 120.0;
}

void TestFundsBills::itemBillRoad()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(QString, partner);
    QFETCH(QString, balanceSql);
    QFETCH(double, approved);
    TBasemdibillcwfrm* f = ShowFundsBill(code, QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    if (type > 0) {
        QTest::mouseClick(f->billtype, Qt::LeftButton);
        QTest::keyClick(f->billtype, Qt::Key_Escape);
        QTest::keyClick(f->billtype, Qt::Key_Down);
        // A partner debt moves no account.
        QVERIFY(!f->bankname->isEnabled());
    }
    if (!partner.isEmpty())
        typeBox(f->FundsSpec().partner == FundsBillSpec::Partner::Supplier ? f->Gysname : f->khname,
                partner);
    if (type == 0)
        typeBox(f->bankname, QStringLiteral("基本户"));
    // Enter in the empty grid: a line and the item picker; then the amount.
    pickFirstItem();
    clickEmptyGrid(f->DBGridEh1);
    QTest::keyClick(f->DBGridEh1, Qt::Key_Return);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(!f->ADOList->Value(0, f->Calc->Rules().keyField).toString().isEmpty());
    clickCell(f->DBGridEh1, 0, QStringLiteral("Unitsum"));
    typeCell(f->DBGridEh1, QStringLiteral("30"));
    // Down on the last line gives a new line; without an item no third.
    QTest::keyClick(f->DBGridEh1, Qt::Key_Down);
    QTest::keyClick(f->DBGridEh1, Qt::Key_Down);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    click(f->Bsave); // the line without an item goes silently
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    click(f->bsh);
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num(balanceSql), approved);
    ui->answer(1);
    click(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
}

// ---------------------------------------------------------------- refusals

void TestFundsBills::saveRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("payment without an amount") << "CGFK"
                                               << "JGYS"
                                               << ""
                                               << "付款金额不能为0！";
    QTest::newRow("receipt of 0") << "XSSK"
                                  << "YKH"
                                  << "0"
                                  << "收款金额不能为0！";
    QTest::newRow("payment without lines") << "CGFK"
                                           << "JGYS"
                                           << "5"
                                           << "无明细数据，无法保存单据！";
    QTest::newRow("an amount typed as text") << "CGFK"
                                             << "JGYS"
                                             << "5元"
                                             << "金额必须是数字！";
    QTest::newRow("a transfer without accounts") << "ZJDB"
                                                 << ""
                                                 << "5"
                                                 << "必须选择转出账户！";
    QTest::newRow("a write-off without lines") << "ZJHX"
                                               << "乙客户"
                                               << ""
                                               << "无预收单据明细，无法保存！";
}

void TestFundsBills::saveRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, partner);
    QFETCH(QString, amount);
    QFETCH(QString, refusal);
    TBasemdibillcwfrm* f = ShowFundsBill(code, QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    if (!partner.isEmpty())
        typeBox(f->SupplierSide() ? f->Gysname : f->khname, partner);
    if (f->sfksum->isVisible())
        typeBox(f->sfksum, amount);
    const int before = int(num(QStringLiteral("SELECT COUNT(*) FROM ") + f->HeadTable()));
    click(f->Bsave);
    QCOMPARE(ui->lastInfo(), refusal);
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(int(num(QStringLiteral("SELECT COUNT(*) FROM ") + f->HeadTable())), before);
}

// ---------------------------------------------------------------- picker

void TestFundsBills::pickerTicksAndSkips()
{
    TBill_ZJpayfrm* f = ShowBillZjPay(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    typeBox(f->Gysname, QStringLiteral("甲供应商"));
    enterPicking(f->DBGridEh1, {0});
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // All ticked: the bill already on the payment is not taken again.
    SetDialogRunner([](QDialog& d) {
        auto* p = qobject_cast<TSel_headbillfrm*>(&d);
        if (!p)
            return 0;
        p->show();
        QTest::mouseClick(p->Allsel, Qt::LeftButton);
        QTest::mouseClick(p->Btsel, Qt::LeftButton);
        return 1;
    });
    click(f->btre);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    // "查看单据" on nothing, and a supplier without open bills.
    TSel_headbillfrm none(*f->Calc, QStringLiteral("SP2"), QStringLiteral("丁供应商"),
                          QStringLiteral("CGFK"), Engine::OpenMode::YFK);
    QCOMPARE(none.Label1->text(), QStringLiteral("供应商：丁供应商 无应付单据"));
    QVERIFY(!none.btSeebill->isEnabled());
    QVERIFY(RunAction([&] { none.btSeebillClick(); }) == false);
    QCOMPARE(ui->lastInfo(), QStringLiteral("无数据！"));
    // The opening row has no bill behind it.
    QVERIFY(ExecSqlOn(db(), "UPDATE Z_Gys SET Qcyf = 7 WHERE Gysnum = 'SP2'"));
    TSel_headbillfrm opening(*f->Calc, QStringLiteral("SP2"), QStringLiteral("丁供应商"),
                             QStringLiteral("CGFK"), Engine::OpenMode::YFK);
    QCOMPARE(opening.ADOQuery1->RecordCount(), 1);
    QVERIFY(!RunAction([&] { opening.btSeebillClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("期初数据无源单！"));
    // The advance modes offer no "查看单据".
    TSel_headbillfrm adv(*f->Calc, QStringLiteral("KH1"), QStringLiteral("乙客户"),
                         QStringLiteral("XSSK"), Engine::OpenMode::YUSK);
    QVERIFY(adv.btSeebill->isHidden());
    QCOMPARE(adv.Label1->text(), QStringLiteral("客户：乙客户 无预收单据"));
    // A long name is shortened in the count, and the picker keeps its size.
    adv.show();
    QVERIFY(QTest::qWaitForWindowExposed(&adv));
    TSel_headbillfrm longName(*f->Calc, QStringLiteral("KH1"),
                              QStringLiteral("乙客户\"华东\"有限公司").repeated(40),
                              QStringLiteral("XSSK"), Engine::OpenMode::YUSK);
    longName.show();
    QVERIFY(QTest::qWaitForWindowExposed(&longName));
    QCOMPARE(longName.size(), adv.size());
    QVERIFY2(longName.Label1->ShownText().startsWith(QStringLiteral("客户：乙客户")) &&
                 longName.Label1->ShownText().endsWith(QStringLiteral("… 无预收单据")),
             qPrintable(longName.Label1->ShownText()));
    // The tooltip is rich text that shows the name as typed.
    QTextDocument tip;
    tip.setHtml(longName.Label1->toolTip());
    QCOMPARE(tip.toPlainText(), longName.Label1->text());
}

// ---------------------------------------------------------------- keys

void TestFundsBills::keyFilterInTheCell()
{
    TBill_ZJpayfrm* f = ShowBillZjPay(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    typeBox(f->Gysname, QStringLiteral("JGYS"));
    enterPicking(f->DBGridEh1, {0});
    clickCell(f->DBGridEh1, 0, QStringLiteral("ThisPay"));
    // "3e0.5.5": the exponent and the second point never get in.
    typeCell(f->DBGridEh1, QStringLiteral("3e0.5.5"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("ThisPay")).toString(), QStringLiteral("30.55"));
    // The minus sign flips the amount being typed.
    clickCell(f->DBGridEh1, 0, QStringLiteral("ThisPay"));
    QTest::keyClick(f->DBGridEh1, Qt::Key_F2);
    QWidget* ed = keyTarget(f->DBGridEh1);
    QVERIFY(qobject_cast<QLineEdit*>(ed));
    QTest::keyClick(ed, Qt::Key_Minus);
    QCOMPARE(qobject_cast<QLineEdit*>(ed)->text(), QStringLiteral("-30.55"));
    QTest::keyClick(ed, Qt::Key_Minus);
    QCOMPARE(qobject_cast<QLineEdit*>(ed)->text(), QStringLiteral("30.55"));
    QTest::keyClick(ed, Qt::Key_Escape);
}

void TestFundsBills::partnerChangeDropsLines()
{
    TBill_ZjGetfrm* f = ShowBillZjGet(QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    typeBox(f->khname, QStringLiteral("YKH"));
    enterPicking(f->DBGridEh1, {0});
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // A typed name that finds nothing opens the picker on that text; closed
    // without a choice, the bill keeps its customer and its lines.
    typeBox(f->khname, QStringLiteral("无此客户"));
    QCOMPARE(f->khname->text(), QStringLiteral("乙客户"));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // An emptied box is a change.
    typeBox(f->khname, QString());
    QCOMPARE(f->khname->text(), QString());
    QCOMPARE(f->ADOList->RecordCount(), 0);
}

void TestFundsBills::generatedBillRefusedBeforeTheQuestion()
{
    const QString r =
        post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}, {"PaySum", 20}, {"Banknum", "BK1"}},
             {goodsLine(2, 10)});
    const QString gen =
        ScalarOn(db(), "SELECT BillPayNum FROM B_GoodsIn WHERE Billnum = ?", {r}).toString();
    TBill_ZJpayfrm* f = ShowBillZjPay(QStringLiteral("test"), gen, 1);
    QVERIFY(f);
    showActive(f);
    QCOMPARE(f->CurBillnum, gen);
    click(f->Bfsh);
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单由其他单据自动生成无法反审核！"));
    QVERIFY(ui->texts(QStringLiteral("msgbox")).isEmpty());
    // Previous and next pass generated bills by.
    click(f->Badd);
    click(f->Btup);
    QCOMPARE(ui->lastInfo(), QStringLiteral("当前单据体无单据！"));
}

void TestFundsBills::headerOnlyExceptions()
{
    // The workstation's default account: taken by an expense, never by a
    // transfer.
    DmFrm->ADOSysCF.Set(WsOpt::MrBanknum, QStringLiteral("BK1"));
    DmFrm->ADOSysCF.Set(WsOpt::MrBankname, QStringLiteral("基本户"));
    QVERIFY(DmFrm->ADOSysCF.Post());
    TBasemdibillcwfrm* fare = ShowFundsBill(QStringLiteral("FARE"), QStringLiteral("test"));
    QVERIFY(fare);
    QCOMPARE(fare->bankname->text(), QStringLiteral("基本户"));
    TBasemdibillcwfrm* db1 = ShowFundsBill(QStringLiteral("ZJDB"), QStringLiteral("test"));
    QVERIFY(db1);
    QCOMPARE(db1->bankname->text(), QString());
    QCOMPARE(db1->size(), QSize(639, 385));
    // An account adjustment of 0 keeps its account: the amount is refused
    // by its own rule, not by emptying the account.
    TBasemdibillcwfrm* tz = ShowFundsBill(QStringLiteral("ZJTZ"), QStringLiteral("test"));
    QVERIFY(tz);
    showActive(tz);
    typeBox(tz->bankname, QStringLiteral("基本户"));
    typeBox(tz->sfksum, QStringLiteral("0"));
    click(tz->Bsave);
    QCOMPARE(ui->lastInfo(), QStringLiteral("必须录入调整金额！"));
    QCOMPARE(tz->bankname->text(), QStringLiteral("基本户"));
    // The adjustment's direction can be changed again on edit.
    typeBox(tz->sfksum, QStringLiteral("5"));
    click(tz->Bsave);
    QCOMPARE(tz->BillMode, BillMode::Browse);
    click(tz->Bedit);
    QVERIFY(tz->billtype->isEnabled());
    // The payables adjustment takes no sign.
    TBasemdibillcwfrm* yf = ShowFundsBill(QStringLiteral("YFTZ"), QStringLiteral("test"));
    QVERIFY(yf);
    showActive(yf);
    typeBox(yf->sfksum, QStringLiteral("-1.23456"));
    QCOMPARE(yf->sfksum->text(), QStringLiteral("1.2345"));
}

// ---------------------------------------------------------------- by keys alone

// Every window's road with the keyboard alone: boxes reached by Tab, types
// by the arrow keys, pickers answered by Space, the arrows and Enter, the
// amounts typed into their cells; saved, approved (the balance it moves),
// unapproved and deleted.
void TestFundsBills::keyboardRoad_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("type");        // Down presses in the type box
    QTest::addColumn<QString>("partner"); // typed into the partner box
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("inBank");
    QTest::addColumn<QString>("amount"); // the amount box; empty: the lines' sum
    QTest::addColumn<QString>("lines");  // "source", "item" or none
    QTest::addColumn<QString>("line");   // typed into the first line's amount
    QTest::addColumn<QString>("balanceSql");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("approved");
    const QString bk1 = QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'");
    const QString sp1 = QStringLiteral("SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP1'");
    const QString kh1 = QStringLiteral("SELECT KhBal FROM Z_Kh WHERE Khnum = 'KH1'");
    QTest::newRow("payment") << "CGFK" << 0 << "JGYS"
                             << "基本户" << QString() << "60"
                             << "source"
                             << "60" << sp1 << 90.0 << 30.0;
    QTest::newRow("receipt") << "XSSK" << 0 << "YKH"
                             << "基本户" << QString() << "40"
                             << "source"
                             << "40" << kh1 << 100.0 << 60.0;
    QTest::newRow("write-off") << "ZJHX" << 0 << "YKH" << QString() << QString() << QString()
                               << "source"
                               << "30" << kh1 << 70.0 << 70.0;
    QTest::newRow("transfer") << "ZJDB" << 0 << QString() << "基本户"
                              << "备用金"
                              << "200" << QString() << QString() << bk1 << 1000.0 << 800.0;
    QTest::newRow("account adjustment")
        << "ZJTZ" << 1 << QString() << "基本户" << QString() << "15.5" << QString() << QString()
        << bk1 << 1000.0 << 984.5;
    QTest::newRow("expense") << "FARE" << 0 << QString() << "基本户" << QString() << QString()
                             << "item"
                             << "30" << bk1 << 1000.0 << 970.0;
    QTest::newRow("other receipt") << "QTSK" << 0 << "YKH"
                                   << "基本户" << QString() << QString() << "item"
                                   << "30" << bk1 << 1000.0 << 1030.0;
    QTest::newRow("other payable")
        << "QTFK" << 1 << "JGYS" << QString() << QString() << QString() << "item"
        << "30" << sp1 << 90.0 << 120.0;
    QTest::newRow("payables adjustment")
        << "YFTZ" << 0 << "JGYS" << QString() << QString() << "12.25" << QString() << QString()
        << sp1 << 90.0 << 102.25;
    QTest::newRow("receivables adjustment")
        << "YSTZ" << 1 << "YKH" << QString() << QString() << "40" << QString() << QString() << kh1
        << 100.0 << 60.0;
}

void TestFundsBills::keyboardRoad()
{
    QFETCH(QString, code);
    QFETCH(int, type);
    QFETCH(QString, partner);
    QFETCH(QString, bank);
    QFETCH(QString, inBank);
    QFETCH(QString, amount);
    QFETCH(QString, lines);
    QFETCH(QString, line);
    QFETCH(QString, balanceSql);
    QFETCH(double, before);
    QFETCH(double, approved);
    if (code == QLatin1String("ZJHX")) // an advance for the write-off to use
        QVERIFY(!post("XSSK",
                      {{"KhNum", "KH1"}, {"GetTypenum", 1}, {"GetSum", 30}, {"Banknum", "BK1"}}, {})
                     .isEmpty());
    TBasemdibillcwfrm* f = ShowFundsBill(code, QStringLiteral("test"));
    QVERIFY(f);
    showActive(f);
    if (type > 0) {
        QVERIFY2(Clerk::TabTo(f->billtype), qPrintable(Clerk::Walked));
        for (int i = 0; i < type; ++i)
            Clerk::Key(Qt::Key_Down);
    }
    if (!partner.isEmpty()) {
        QVERIFY2(Clerk::TabTo(f->SupplierSide() ? f->Gysname : f->khname),
                 qPrintable(Clerk::Walked));
        Clerk::Type(partner);
        Clerk::Tab();
    }
    if (!bank.isEmpty()) {
        QVERIFY2(Clerk::TabTo(f->bankname), qPrintable(Clerk::Walked));
        Clerk::Type(bank);
        Clerk::Tab();
    }
    if (!inBank.isEmpty()) {
        QVERIFY2(Clerk::TabTo(f->inbankname), qPrintable(Clerk::Walked));
        Clerk::Type(inBank);
        Clerk::Tab();
    }
    if (!amount.isEmpty()) {
        QVERIFY2(Clerk::TabTo(f->sfksum), qPrintable(Clerk::Walked));
        Clerk::Key(Qt::Key_A, Qt::ControlModifier);
        Clerk::Type(amount);
        Clerk::Tab();
    }
    // A picker answered by keys: Space ticks the first bill and Enter takes
    // it; an item picker takes its first row with Enter.
    SetDialogRunner([](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        if (!QTest::qWaitForWindowActive(&d))
            return 0;
        if (qobject_cast<TSel_headbillfrm*>(&d)) {
            Clerk::Key(Qt::Key_Space);
            Clerk::Enter();
        } else {
            for (int i = 0; i < 3 && d.isVisible(); ++i)
                Clerk::Enter();
        }
        return d.result();
    });
    // Enter in an empty grid: a line and its picker; then the amount.
    auto fillFrom = [&](DbGrid* grid, const QString& field) {
        QVERIFY2(Clerk::TabTo(grid), qPrintable(Clerk::Walked));
        Clerk::Enter();
        QApplication::setActiveWindow(f);
        QVERIFY(grid->model()->rowCount() > 0);
        QVERIFY(Clerk::ArrowTo(grid, field));
        Clerk::Type(line);
        Clerk::Enter();
        QCOMPARE(grid->dataSet()->Value(0, field).toString(), line);
    };
    auto* hx = qobject_cast<TBill_ZjHxFrm*>(f);
    if (hx) {
        fillFrom(hx->DBGridMain, QStringLiteral("ThisHx"));
        fillFrom(f->DBGridEh1, QStringLiteral("ThisHx"));
    } else if (lines == QLatin1String("source")) {
        fillFrom(f->DBGridEh1, code == QLatin1String("CGFK") ? QStringLiteral("ThisPay")
                                                             : QStringLiteral("ThisGet"));
    } else if (lines == QLatin1String("item")) {
        fillFrom(f->DBGridEh1, QStringLiteral("Unitsum"));
    }
    SetDialogRunner({});
    if (!lines.isEmpty())
        QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(num(balanceSql), before);
    Clerk::Command(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    Clerk::Command(f->bsh);
    QVERIFY2(f->BillIsSh == 1, qPrintable(ui->lastInfo()));
    QCOMPARE(num(balanceSql), approved);
    ui->answer(1);
    Clerk::Command(f->Bfsh);
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(num(balanceSql), before);
    ui->answer(1);
    Clerk::Command(f->Bdel);
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM ") + f->HeadTable() +
                     QStringLiteral(" WHERE Billnum = ?"),
                 {n}),
             0.0);
}

QTEST_MAIN(TestFundsBills)
#include "tst_fundsbills.moc"
