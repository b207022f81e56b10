// The warehouse bill windows driven as a clerk drives them: the header by
// keyboard, goods by the picker, cells typed and left, save, approve (the
// stock of each warehouse touched), delete refused while approved,
// unapprove, previous and the dispatcher; then each bill's own behaviour.
#include "Base.h"
#include "BillDispatch.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "GoodsForms.h"
#include "PickerForms.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"
#include "WarehouseBills.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
bool act(const std::function<void()>& f)
{
    return RunAction(f);
}

// The goods picker answers with the goods of that code.
void pickGoodsWith(const QString& code)
{
    SetDialogRunner([code](QDialog& d) {
        auto* f = qobject_cast<TSel_goodsfrm*>(&d);
        if (!f)
            return 0;
        for (int i = 0; i < f->ADOQuery1->RecordCount(); ++i)
            if (f->ADOQuery1->Value(i, QStringLiteral("Goodsnum")).toString() == code) {
                f->grid->SetCurrentRecord(i);
                f->Btsel->click();
                return 1;
            }
        return 0;
    });
}

// What the cell editor does, then leaving the cell.
void typeInto(TBasemdibillywfrm* f, int row, const char* field, const QVariant& v)
{
    f->ADOList->SetValue(row, QLatin1String(field), v);
    act([&] { f->CellLeft(row, QString::fromLatin1(field).toLower()); });
}

// A header box typed by keyboard and left with Tab.
void typeBox(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    // Each character as the keyboard (or an input method) delivers it.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Tab);
}

// The lines that name goods (the window keeps an empty one to type into).
int filledLines(TBasemdibillywfrm* f)
{
    int n = 0;
    for (int r = 0; r < f->ADOList->RecordCount(); ++r)
        if (!f->ADOList->Value(r, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty())
            ++n;
    return n;
}

// A line of goods in the main warehouse, in their base unit, as the
// engine's callers give it.
QVariantMap mainWarehouseLine(const char* goods, const char* units, double quan, double price)
{
    return {{"Goodsnum", goods},  {"Cknum", "CK1"},          {"Units", units},
            {"Fzsf", 1},          {"Quantity", quan},        {"Price", price},
            {"UnitPrice", price}, {"Unitsum", quan * price}, {"BasicQuan", quan},
            {"BasicPrice", price}};
}

TBasemdibillywfrm* open(const QString& code)
{
    OpenBillByType(code, QString(), false);
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TBasemdibillywfrm*>(w); f && f->Spec().code == code) {
            // The clerk's window has the keyboard.
            QApplication::setActiveWindow(f->window());
            if (!QTest::qWaitForWindowActive(f->window()))
                return nullptr;
            return f;
        }
    return nullptr;
}
} // namespace

class TestWarehouseWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mainRoad_data();
    void mainRoad();
    void transferSubtypeColumns();
    void materialReturnColours();
    void otherInPartners();
    void stockTakingKeys();
    void priceAdjustmentOfStockGone();
    void assemblyMainGrid();
    void roadByKeyboard_data();
    void roadByKeyboard();
    void assemblyByKeyboard_data();
    void assemblyByKeyboard();
    void pickedWarehouseLeavesALineToTypeInto_data();
    void pickedWarehouseLeavesALineToTypeInto();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    void exec(const char* sql) { QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(sql)), sql); }
    double stock(const char* goods, const char* ck)
    {
        return num(QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM V_Stock WHERE "
                                  "Goodsnum = ? AND Cknum = ?"),
                   {QLatin1String(goods), QLatin1String(ck)});
    }
    // The bill window opened from the dispatcher inside a main window's
    // area of this size, shown and active.
    TBasemdibillywfrm* openInArea(const QString& code, QSize size);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<QMdiArea> area;
};

void TestWarehouseWindows::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterWarehouseGridDesigns();
    RegisterWarehouseBillWindows();
}

void TestWarehouseWindows::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    for (const char* s : {
             "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = "
             "'2024-01-01', IsEntmenisOne = 1 WHERE Autoid = 1",
             "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Py, Hstypenum, Isstop) VALUES "
             "('A1', '螺丝', '个', 'LS', 0, 0)",
             "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('A1', 0, "
             "'个', 1)",
             "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('A1', 1, "
             "'箱', 12)",
             "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Py, Hstypenum, Isstop) VALUES "
             "('A2', '扳手', '把', 'BS', 0, 0)",
             "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('A2', 0, "
             "'把', 1)",
             "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓库', 0, 0)",
             "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK2', '门市仓库', 0, 0)",
             "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK9', '旧仓', 0, 1)",
             "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP1', '甲供应商', 'JGYS', "
             "0)",
             "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
             "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH2', '丁客户', 'DKH', 0)",
         })
        exec(s);
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    DmFrm->ADOSysCF.Set(WsOpt::Mrcknum, QString());
    QVERIFY(DmFrm->ADOSysCF.Post());
    // 100 screws at 2 and 50 spanners at 10 in the main warehouse.
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-02"}, {"GysNum", "SP1"}, {"InBilltypenum", 0}},
                    {mainWarehouseLine("A1", "个", 100, 2), mainWarehouseLine("A2", "把", 50, 10)}};
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    QVERIFY(Engine::SaveBill(db(), in, who).ok);
    QVERIFY(Engine::ApproveBill(db(), QStringLiteral("CGRK"), in.billnum, who).ok);
}

void TestWarehouseWindows::cleanup()
{
    QVERIFY2(Clerk::UnexpectedDialogs().isEmpty(), "a dialog came that the test did not expect");
    Clerk::ResetDialogs();
    SetDialogRunner({});
    if (area) {
        for (QMdiSubWindow* sub : area->subWindowList()) {
            if (auto* f = qobject_cast<TBasemdibillfrm*>(sub->widget()))
                f->IsModified = 0;
            sub->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMdiArea(nullptr);
        area.reset();
    }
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

struct Road
{
    QString code;
    int subtype = 0;
    const char* ck = "总仓库"; // typed into the header warehouse; nullptr: none
    const char* goods = "A1";
    const char* field = "Quantity"; // the cell typed after the pick
    double value = 5;
    // Stock after the approval: A1 in CK1, A1 in CK2, A2 in CK1.
    double a1ck1, a1ck2, a2ck1;
};
Q_DECLARE_METATYPE(Road)

void TestWarehouseWindows::mainRoad_data()
{
    QTest::addColumn<Road>("r");
    QTest::newRow("仓库调拨单") << Road{"CKDB", 0, "总仓库", "A1", "Quantity", 5, 95, 5, 50};
    QTest::newRow("其他出库单") << Road{"QTCK", 1, "总仓库", "A1", "Quantity", 3, 97, 0, 50};
    QTest::newRow("库存盘点单") << Road{"CKPD", 0, "总仓库", "A1", "PdQuan", 98, 98, 0, 50};
    QTest::newRow("商品调价单") << Road{"SPTJ", 0, "总仓库", "A1", "NewPrice", 3, 100, 0, 50};
    QTest::newRow("其他入库单") << Road{"QTRK", 1, "总仓库", "A2", "Quantity", 2, 100, 0, 52};
    QTest::newRow("产品入库单") << Road{"CPRK", 0, "总仓库", "A2", "Quantity", 5, 100, 0, 55};
    QTest::newRow("生产领料单") << Road{"SCLL", 0, "总仓库", "A1", "Quantity", 4, 96, 0, 50};
}

void TestWarehouseWindows::mainRoad()
{
    QFETCH(Road, r);
    auto* f = open(r.code);
    QVERIFY(f);
    QCOMPARE(f->BillMode, BillMode::Add);
    f->billtype->setCurrentIndex(r.subtype);
    typeBox(f->ckname, QString::fromUtf8(r.ck));
    QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    if (auto* d = qobject_cast<TBill_CKDBfrm*>(f)) {
        // A stopped warehouse typed finds nothing: the picker comes with
        // the text, and closed without a choice the box stays empty; the
        // shop's own warehouse is found.
        Clerk::PressButton(QStringLiteral("取消(&C)"));
        typeBox(d->InCkname, QStringLiteral("旧仓"));
        QCOMPARE(d->CurInCknum, QString());
        QCOMPARE(d->InCkname->text(), QString());
        typeBox(d->InCkname, QStringLiteral("门市仓库"));
        QCOMPARE(d->CurInCknum, QStringLiteral("CK2"));
    }
    pickGoodsWith(QLatin1String(r.goods));
    QVERIFY2(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }),
             qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    typeInto(f, 0, r.field, r.value);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(r.code), qPrintable(ui->lastInfo()));
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(stock("A1", "CK1"), r.a1ck1);
    QCOMPARE(stock("A1", "CK2"), r.a1ck2);
    QCOMPARE(stock("A2", "CK1"), r.a2ck1);
    if (r.code == QLatin1String("SPTJ"))
        QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'A1' AND Cknum = 'CK1'"), 300.0);
    ui->answer(1);
    QVERIFY(!act([&] { f->BdelClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已审核，无法删除！"));
    ui->answer(1);
    QVERIFY2(act([&] { f->BfshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillIsSh, 0);
    QCOMPARE(stock("A1", "CK1"), 100.0);
    QCOMPARE(stock("A2", "CK1"), 50.0);
    // Previous from a new bill is this one; the dispatcher shows it too.
    QVERIFY(act([&] { f->BaddClick(); }));
    QVERIFY2(act([&] { f->BtupClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, n);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->billtype->count() > 0 ? f->billtype->currentIndex() : 0, r.subtype);
    // The finder finds it from a new bill.
    QVERIFY(act([&] { f->BaddClick(); }));
    SetDialogRunner([](QDialog& d) {
        auto* find = qobject_cast<TBill_findfrm*>(&d);
        if (!find)
            return 0;
        find->sdate->setDate(QDate(2000, 1, 1));
        find->edate->setDate(QDate::currentDate().addYears(1));
        find->btfind->click();
        find->grid->SetCurrentRecord(0);
        find->btent->click();
        return find->result();
    });
    QVERIFY2(act([&] { f->BfindClick(); }), qPrintable(ui->lastInfo()));
    SetDialogRunner({});
    QCOMPARE(f->CurBillnum, n);
    OpenBillByType(r.code, n, true);
    QCOMPARE(f->CurBillnum, n);
    QVERIFY(!f->Bedit->isEnabled());
    ui->answer(1);
    OpenBillByType(r.code, n, false);
    QVERIFY2(act([&] { f->BdelClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM ") + f->HeadTable() +
                     QStringLiteral(" WHERE Billnum = ?"),
                 {n}),
             0.0);
}

// "异价调拨" shows the in-side; a typed in-price revalues the arrival.
void TestWarehouseWindows::transferSubtypeColumns()
{
    auto* f = static_cast<TBill_CKDBfrm*>(open(QStringLiteral("CKDB")));
    QVERIFY(f);
    const int in = f->DBGridEh1->ColumnByField(QStringLiteral("inprice"));
    QVERIFY(in >= 0);
    QVERIFY(!f->DBGridEh1->ColumnVisible(in));
    f->billtype->setCurrentIndex(1);
    QVERIFY(f->DBGridEh1->ColumnVisible(in));
    typeBox(f->ckname, QStringLiteral("CK1"));
    typeBox(f->InCkname, QStringLiteral("CK2"));
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    // The in-side starts as the out-side: the stock cost.
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("InPrice")).toDouble(), 2.0);
    typeInto(f, 0, "Quantity", 10);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("InUnitsum")).toDouble(), 20.0);
    typeInto(f, 0, "InPrice", 2.5);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("InUnitsum")).toDouble(), 25.0);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT InTotsum FROM B_CKDB"), 25.0);
    QCOMPARE(num("SELECT TotSum FROM B_CKDB"), 20.0);
    // The same warehouse twice is refused.
    QVERIFY(act([&] { f->BeditClick(); }));
    typeBox(f->InCkname, QStringLiteral("总仓库"));
    QVERIFY(!act([&] { f->BsaveClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("调出仓库和调入仓库不能为同一仓库！"));
}

// "生产退料" takes typed prices and shows red; "生产领料" does not.
void TestWarehouseWindows::materialReturnColours()
{
    auto* f = static_cast<TBill_CKMakeOutfrm*>(open(QStringLiteral("SCLL")));
    QVERIFY(f);
    auto priceCol = [&] {
        return f->DBGridEh1->Column(f->DBGridEh1->ColumnByField(QStringLiteral("price")));
    };
    QVERIFY(priceCol().ReadOnly);
    QVERIFY(!f->btSeldd->isEnabled());
    QVERIFY(
        !f->DBGridEh1->ColumnVisible(f->DBGridEh1->ColumnByField(QStringLiteral("oldbillnum"))));
    f->billtype->setCurrentIndex(1);
    QVERIFY(!priceCol().ReadOnly);
    QVERIFY(f->btSeldd->isEnabled());
    f->NewLine();
    QCOMPARE(f->DBGridEh1->RowColorsOf(0).text, QColor(Qt::red));
    // Back to an issue: the lines go (an empty one stays to type into), the
    // colour too.
    f->billtype->setCurrentIndex(0);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(f->ADOList->Value(0, QStringLiteral("Goodsnum")).toString().isEmpty());
    f->NewLine();
    QVERIFY(!f->DBGridEh1->RowColorsOf(0).text.isValid());
    f->billtype->setCurrentIndex(1);
    QVERIFY(f->DBGridEh1->ColumnVisible(f->DBGridEh1->ColumnByField(QStringLiteral("oldbillnum"))));
}

// A supplier or a customer, never both; a typed partner drops copied lines.
void TestWarehouseWindows::otherInPartners()
{
    auto* f = open(QStringLiteral("QTRK"));
    QVERIFY(f);
    QVERIFY(f->Gysname->isVisibleTo(f) && f->khname->isVisibleTo(f));
    // No partner: the source button says what is missing.
    f->billtype->setCurrentIndex(3);
    QVERIFY(f->btSeldd->isEnabled());
    QVERIFY(!act([&] { f->btSelddClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("必须选择一个供应商或客户！"));
    typeBox(f->khname, QStringLiteral("YKH"));
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    typeBox(f->Gysname, QStringLiteral("JGYS"));
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    QCOMPARE(f->CurKhnum, QString());
    QCOMPARE(f->khname->text(), QString());
    typeBox(f->ckname, QStringLiteral("总仓库"));
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    f->ADOList->SetValue(1, QStringLiteral("OldbillNum"), QStringLiteral("QTCK202401050001"));
    f->ADOList->SetValue(1, QStringLiteral("OldbillRow"), 1);
    // A typed supplier that is nobody opens the picker; closed without a
    // choice, the bill keeps its supplier and lines.
    typeBox(f->Gysname, QStringLiteral("无此供应商"));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    // The supplier emptied changes the partner: the copied line goes.
    typeBox(f->Gysname, QString());
    QCOMPARE(filledLines(f), 1);
    QCOMPARE(f->CurGysnum, QString());
    // Leaving sub-type 3 keeps the lines but not their links.
    typeBox(f->khname, QStringLiteral("DKH"));
    f->ADOList->SetValue(0, QStringLiteral("OldbillNum"), QStringLiteral("QTCK202401050001"));
    f->billtype->setCurrentIndex(1);
    QCOMPARE(filledLines(f), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), QString());
    QVERIFY(!f->btSeldd->isEnabled());
}

// The counted price of a loss cannot be typed; the goods picker wants the
// warehouse; the save wants it too.
void TestWarehouseWindows::stockTakingKeys()
{
    auto* f = open(QStringLiteral("CKPD"));
    QVERIFY(f);
    QVERIFY(!act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("请先选择仓库"));
    typeBox(f->ckname, QStringLiteral("总仓库"));
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 100.0);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("PdQuan")).toDouble(), 100.0);
    typeInto(f, 0, "PdQuan", 97);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("MoreUnitsum")).toDouble(), -6.0);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("PdPrice")).toDouble(), 2.0);
    // A key typed into the loss line's counted price is swallowed.
    f->DBGridEh1->setFocus();
    f->DBGridEh1->setCurrentIndex(
        f->DBGridEh1->model()->index(0, f->DBGridEh1->ColumnByField(QStringLiteral("pdprice"))));
    ui->clear();
    QTest::keyClick(f->DBGridEh1, Qt::Key_5);
    QCOMPARE(ui->lastInfo(), QStringLiteral("盘亏时商品盘点单价取库存价格，不能修改！"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("PdPrice")).toDouble(), 2.0);
    // Counted as booked: offered for deletion; No keeps the bill unsaved.
    typeInto(f, 0, "PdQuan", 100);
    ui->answer(0);
    QVERIFY(!act([&] { f->BsaveClick(); }));
    QCOMPARE(num("SELECT COUNT(*) FROM B_CkPD"), 0.0);
    QCOMPARE(f->ADOList->RecordCount(), 1);
}

// A price adjustment line filled from the stock whose goods have all gone
// out by the time the clerk saves: the save looks at the stock as it is
// now, not at the quantity the line took, and offers the line for deletion;
// No keeps the bill unsaved.
void TestWarehouseWindows::priceAdjustmentOfStockGone()
{
    auto* f = open(QStringLiteral("SPTJ"));
    QVERIFY(f);
    typeBox(f->ckname, QStringLiteral("总仓库"));
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 100.0);
    typeInto(f, 0, "NewPrice", 3);
    // Another operator issues all 100 screws meanwhile.
    Engine::Bill out{
        QStringLiteral("QTCK"),
        {},
        {{"Billdate", "2024-01-03"}, {"Othbilltypenum", 0}, {"Othbilltype", "其他出库"}},
        {mainWarehouseLine("A1", "个", 100, 2)}};
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    QVERIFY(Engine::SaveAndApproveBill(db(), out, who).ok);
    ui->clear();
    ui->answer(2);
    QVERIFY(!act([&] { f->BsaveClick(); }));
    QCOMPARE(ui->texts(QStringLiteral("msgbox")),
             QStringList{QStringLiteral(
                 "第1行商品：\"螺丝\" ,库存数量为零不能执行调价，是否删除该明细！？")});
    QCOMPARE(num("SELECT COUNT(*) FROM B_CKTJ"), 0.0);
    QCOMPARE(filledLines(f), 1);
}

// The main grid holds one line; a disassembly is priced from stock, an
// assembly at its components' total when saved.
void TestWarehouseWindows::assemblyMainGrid()
{
    auto* f = static_cast<TBill_CkZZCXFrm*>(open(QStringLiteral("ZZCX")));
    QVERIFY(f && f->DBGridEh2);
    QVERIFY(!f->btBar->isVisibleTo(f));
    QCOMPARE(f->gridCaption2->text(), QStringLiteral("组装商品（入库）"));
    // Column set-up wants one of the two grids clicked first.
    QVERIFY(!act([&] { f->BtalClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("请点击一个表格后再设置表格列！"));
    pickGoodsWith(QStringLiteral("A2"));
    QVERIFY(act([&] { f->DBGridMainEditButtonClick(QStringLiteral("goodsnum")); }));
    pickGoodsWith(QStringLiteral("A2"));
    QVERIFY(act([&] { f->DBGridMainEditButtonClick(QStringLiteral("goodsnum")); }));
    QCOMPARE(f->ADOList2->RecordCount(), 1);
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Price")).toDouble(), 0.0);
    f->ADOList2->SetValue(0, QStringLiteral("Ckname"), QStringLiteral("总仓库"));
    act([&] { f->MainCellLeft(0, QStringLiteral("ckname")); });
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Cknum")).toString(), QStringLiteral("CK1"));
    f->ADOList2->SetValue(0, QStringLiteral("Quantity"), 2);
    act([&] { f->MainCellLeft(0, QStringLiteral("quantity")); });
    // Components: 4 screws at 2 from the main warehouse.
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }));
    f->ADOList->SetValue(0, QStringLiteral("Ckname"), QStringLiteral("总仓库"));
    act([&] { f->CellLeft(0, QStringLiteral("ckname")); });
    typeInto(f, 0, "Quantity", 4);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), 8.0);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Unitsum")).toDouble(), 8.0);
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Price")).toDouble(), 4.0);
    QCOMPARE(num("SELECT InTotSum FROM B_CkZZCX"), 8.0);
    QCOMPARE(num("SELECT OutTotSum FROM B_CkZZCX"), 8.0);
    QCOMPARE(num("SELECT Rownum FROM B_CKZZCXList WHERE Tabtype = 1"), 1.0);
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(stock("A1", "CK1"), 96.0);
    QCOMPARE(stock("A2", "CK1"), 52.0);
    // Reloaded, each grid holds its own lines.
    const QString n = f->CurBillnum;
    OpenBillByType(QStringLiteral("ZZCX"), n, true);
    QCOMPARE(f->ADOList2->RecordCount(), 1);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Goodsnum")).toString(), QStringLiteral("A2"));
    // A disassembly: its main line costs what the stock does.
    QVERIFY(act([&] { f->BaddClick(); }));
    f->billtype->setCurrentIndex(1);
    QCOMPARE(f->gridCaption2->text(), QStringLiteral("分拆商品（出库）"));
    pickGoodsWith(QStringLiteral("A1"));
    QVERIFY(act([&] { f->DBGridMainEditButtonClick(QStringLiteral("goodsnum")); }));
    f->ADOList2->SetValue(0, QStringLiteral("Ckname"), QStringLiteral("CK1"));
    act([&] { f->MainCellLeft(0, QStringLiteral("ckname")); });
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Price")).toDouble(), 2.0);
}

// ---------------------------------------------------------------- by keyboard

TBasemdibillywfrm* TestWarehouseWindows::openInArea(const QString& code, QSize size)
{
    area = std::make_unique<QMdiArea>();
    area->resize(size);
    area->show();
    if (!QTest::qWaitForWindowExposed(area.get()))
        return nullptr;
    SetMdiArea(area.get());
    OpenBillByType(code, QString(), false);
    auto* sub = area->activeSubWindow();
    auto* f = sub ? qobject_cast<TBasemdibillywfrm*>(sub->widget()) : nullptr;
    if (!f || !Clerk::Show(f))
        return nullptr;
    return f;
}

namespace {
// The two sizes a shop's screen has: 1,024 x 768 and 1,600 x 1,000, less
// the main window's menu, tool bar and status bar.
const QSize kSmall(1024, 768 - 80);
const QSize kLarge(1600, 1000 - 80);

struct KeyRoad
{
    QString code;
    QString ck;     // typed into the header warehouse
    QString inCk;   // a transfer's in-warehouse
    QString field;  // typed on each line after the pick
    QString v1, v2; // for A1 and A2
    // Stock after the approval.
    double a1ck1, a1ck2, a2ck1;
    double a1value = -1; // the stock value of A1 in CK1 when checked
};
} // namespace
Q_DECLARE_METATYPE(KeyRoad)

void TestWarehouseWindows::roadByKeyboard_data()
{
    QTest::addColumn<KeyRoad>("r");
    QTest::addColumn<QSize>("size");
    const QList<QPair<const char*, KeyRoad>> roads = {
        {"仓库调拨单", {"CKDB", "总仓库", "门市", "Quantity", "5", "2", 95, 5, 48}},
        {"商品调价单", {"SPTJ", "CK1", {}, "NewPrice", "3", "12", 100, 0, 50, 300}},
        {"产品入库单", {"CPRK", "总仓库", {}, "Quantity", "3", "5", 103, 0, 55}},
        {"生产领料单", {"SCLL", "总仓库", {}, "Quantity", "4", "1", 96, 0, 49}},
        {"其他入库单", {"QTRK", "总仓库", {}, "Quantity", "2", "2", 102, 0, 52}},
        {"其他出库单", {"QTCK", "总仓库", {}, "Quantity", "3", "1", 97, 0, 49}},
        {"库存盘点单", {"CKPD", "总仓库", {}, "PdQuan", "98", "49", 98, 0, 49}},
    };
    for (const auto& [name, road] : roads) {
        QTest::addRow("%s 1024x768", name) << road << kSmall;
        QTest::addRow("%s 1600x1000", name) << road << kLarge;
    }
}

// A whole warehouse bill by keyboard: the header warehouse (and a
// transfer's in-warehouse) typed, goods by Enter in the empty goods cell and
// the picker, the line's figure typed, a second line by Down, a wrong third
// line removed with Ctrl+Delete, Ctrl+S, F9; then lines, stock and value.
void TestWarehouseWindows::roadByKeyboard()
{
    QFETCH(KeyRoad, r);
    QFETCH(QSize, size);
    TBasemdibillywfrm* f = openInArea(r.code, size);
    QVERIFY(f);
    auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
    QVERIFY(sub && area->viewport()->rect().contains(sub->geometry()));
    DbGrid* g = f->DBGridEh1;
    const int rowHeight = g->verticalHeader()->defaultSectionSize();
    QVERIFY2(g->viewport()->height() >= 12 * rowHeight,
             qPrintable(QStringLiteral("%1 lines").arg(g->viewport()->height() / rowHeight)));
    if (r.code == QLatin1String("QTCK")) {
        // The customer's box comes before the warehouse's.
        QVERIFY(Clerk::TabTo(f->khname));
        Clerk::Type(QStringLiteral("YKH"));
        Clerk::Enter();
        QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    }
    QVERIFY(Clerk::TabTo(f->ckname));
    Clerk::Type(r.ck);
    Clerk::Enter();
    QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    if (auto* d = qobject_cast<TBill_CKDBfrm*>(f)) {
        // Part of a name: the picker comes with it as its filter.
        QCOMPARE(Clerk::Focused(), d->InCkname);
        QString filter;
        Clerk::OnNextDialog([&filter](QDialog& dlg) {
            if (auto* find = dlg.findChild<QLineEdit*>(QStringLiteral("Findtj")))
                filter = find->text();
            Clerk::Enter();
            Clerk::Enter();
        });
        Clerk::Type(r.inCk);
        Clerk::Enter();
        QCOMPARE(filter, r.inCk);
        QCOMPARE(d->CurInCknum, QStringLiteral("CK2"));
        QCOMPARE(d->InCkname->text(), QStringLiteral("门市仓库"));
    }
    QVERIFY(Clerk::TabTo(g));
    QCOMPARE(Clerk::CurrentField(g).toLower(), QStringLiteral("goodsnum"));
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"), {{r.field, r.v1}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"), {{r.field, r.v2}}));
    Clerk::Key(Qt::Key_Down);
    QCOMPARE(f->ADOList->RecordCount(), 3);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1")));
    QCOMPARE(Clerk::CellText(g, 2, QStringLiteral("Goodsnum")), QStringLiteral("A1"));
    // The third line was wrong.
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(r.code), qPrintable(ui->lastInfo()));
    const QString lines = f->HeadTable() + QStringLiteral("List");
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Billnum = ?").arg(lines), {n}), 2.0);
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(stock("A1", "CK1"), r.a1ck1);
    QCOMPARE(stock("A1", "CK2"), r.a1ck2);
    QCOMPARE(stock("A2", "CK1"), r.a2ck1);
    if (r.a1value >= 0)
        QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'A1' AND Cknum = 'CK1'"),
                 r.a1value);
}

void TestWarehouseWindows::assemblyByKeyboard_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x768") << kSmall;
    QTest::newRow("1600x1000") << kLarge;
}

// An assembly by keyboard: the main goods, its warehouse and quantity in
// the upper grid, Enter from its last cell into the components, two
// components of which one is removed again, Ctrl+S, F9.
void TestWarehouseWindows::assemblyByKeyboard()
{
    QFETCH(QSize, size);
    auto* f = qobject_cast<TBill_CkZZCXFrm*>(openInArea(QStringLiteral("ZZCX"), size));
    QVERIFY(f);
    DbGrid* main = f->DBGridEh2;
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::TabTo(main));
    // Enter in the empty main grid: the goods picker.
    Clerk::PickByTyping(QStringLiteral("A2"));
    Clerk::Enter();
    QCOMPARE(Clerk::CellText(main, 0, QStringLiteral("Goodsnum")), QStringLiteral("A2"));
    QVERIFY(Clerk::EnterTo(main, QStringLiteral("Ckname")));
    Clerk::Type(QStringLiteral("总仓库"));
    Clerk::Enter();
    QVERIFY(Clerk::EnterTo(main, QStringLiteral("Quantity")));
    Clerk::Type(QStringLiteral("2"));
    Clerk::Enter();
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Cknum")).toString(), QStringLiteral("CK1"));
    QCOMPARE(f->ADOList2->Value(0, QStringLiteral("Quantity")).toDouble(), 2.0);
    for (int i = 0; i < 20 && !g->hasFocus(); ++i)
        Clerk::Enter();
    QVERIFY(g->hasFocus());
    QCOMPARE(f->ADOList2->RecordCount(), 1);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"),
                              {{QStringLiteral("Ckname"), QStringLiteral("总仓库")},
                               {QStringLiteral("Quantity"), QStringLiteral("4")}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"),
                              {{QStringLiteral("Ckname"), QStringLiteral("总仓库")},
                               {QStringLiteral("Quantity"), QStringLiteral("9")}}));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), 8.0);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    QVERIFY2(f->CurBillnum.startsWith(QStringLiteral("ZZCX")), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT InTotSum FROM B_CkZZCX"), 8.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_CKZZCXList WHERE Tabtype = 2"), 1.0);
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(stock("A1", "CK1"), 96.0);
    QCOMPARE(stock("A2", "CK1"), 52.0);
}

void TestWarehouseWindows::pickedWarehouseLeavesALineToTypeInto_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("first"); // a warehouse typed before the picker's, or none
    QTest::newRow("transfer") << "CKDB" << QString();
    QTest::newRow("stock-taking") << "CKPD" << QString();
    QTest::newRow("price adjustment") << "SPTJ" << QString();
    QTest::newRow("stock-taking, another warehouse picked") << "CKPD" << QStringLiteral("门市仓库");
    QTest::newRow("price adjustment, another warehouse picked")
        << "SPTJ" << QStringLiteral("门市仓库");
}

// The bills whose lines belong to the header warehouse: picking it (or
// another one, which takes the old lines away) leaves one empty line with
// its goods cell current, so the goods code typed next lands in it.
void TestWarehouseWindows::pickedWarehouseLeavesALineToTypeInto()
{
    QFETCH(QString, code);
    QFETCH(QString, first);
    TBasemdibillywfrm* f = openInArea(code, kLarge);
    QVERIFY(f);
    DbGrid* g = f->DBGridEh1;
    if (!first.isEmpty()) {
        QVERIFY(Clerk::TabTo(f->ckname));
        Clerk::Type(first);
        Clerk::Enter();
        QCOMPARE(f->CurCknum, QStringLiteral("CK2"));
        QVERIFY(Clerk::TabTo(g));
        QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2")));
        QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")), QStringLiteral("A2"));
    }
    // The warehouse by its picker button.
    Clerk::PickByTyping(QStringLiteral("总仓库"));
    Clerk::Click(f->Selck);
    QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")).isEmpty());
    QVERIFY(Clerk::TabTo(g));
    QCOMPARE(Clerk::CurrentField(g).toLower(), QStringLiteral("goodsnum"));
    Clerk::Type(QStringLiteral("A1"));
    Clerk::Enter();
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsname")), QStringLiteral("螺丝"));
}

QTEST_MAIN(TestWarehouseWindows)
#include "tst_warehousewindows.moc"
