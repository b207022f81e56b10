// The purchase receipt and sales delivery windows driven as an operator
// drives them: header look-ups, goods by picker and by typed bar code, the
// line recomputation, save, approve, unapprove, delete, browsing, the state
// refusals, the dispatcher, and two operators on one bill.
#include "Base.h"
#include "BillDispatch.h"
#include "BillShop.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "GoodsForms.h"
#include "GridDesignsAll.h"
#include "GysForms.h"
#include "PickerForms.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <functional>

class TestTradeBills : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receiptMainRoad();
    void lineRecompute_data();
    void lineRecompute();
    void deliveryMainRoad();
    void deactivatedNeverReachABill();
    void anotherSupplierDropsCopiedLines();
    void receiptsFromAnOrderRaiseItsCounters();
    void previousAndNext();
    void stateRefusals_data();
    void stateRefusals();
    void makerApprovingOwnBill();
    void approveFromAddModeApprovesThatBill();
    void dispatcherOpensOnlyExistingWindows();
    void openingAnotherBillAsksFirst_data();
    void openingAnotherBillAsksFirst();
    void twoOperatorsOnOneBill();
    // By keys and clicks on the shown window.
    void newBillOffersALineToTypeInto();
    void linesAddedAndRemovedByKeyboard();
    void linesAddedAndRemovedByMenu();
    void enterMovesOnAndLooksUpTypedGoods();
    void pickerLeavesNoEditorOpen();
    void emptyLastLineIsNotSaved();
    void receiptByKeyboardAlone();
    void toolbarFollowsEachState();
    void deliveryByKeyboardAlone();
    void codeTypedAfterLinesChangedLooksItsGoodsUp_data();
    void codeTypedAfterLinesChangedLooksItsGoodsUp();
    void typedNamesOpenThePicker();
    void untouchedBillClosesWithoutAQuestion();
    void declinedSaveKeepsTheWindowInFront();
    void billWindowFillsTheAreaWithTwelveLines();
    void lineWithoutCodeIsRefusedAtSave_data();
    void goodsPickerTakesTyping_data();
    void goodsPickerTakesTyping();
    void lineWithoutCodeIsRefusedAtSave();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    void exec(const QString& sql, const Binds& b = {})
    {
        QVERIFY2(ExecSqlOn(db(), sql, b), qPrintable(sql));
    }
    void reloadOptions() { QVERIFY(DmFrm->OpenOptions()); }
    // Runs a handler as a button does; false when it ended early.
    static bool act(const std::function<void()>& f) { return RunAction(f); }
    // The goods picker answers with the goods of that code.
    static void pickGoodsWith(const QString& code);
    // A new receipt with supplier, one picked line and the given quantity.
    TBill_GoodsInFrm* newReceipt(double quan, double price);
    QString savedReceipt(double quan, double price);
    // A new delivery, shown, its customer 乙客户 and warehouse 总仓 typed,
    // the cursor in the lines; null when a step failed.
    TBill_GoodsOutfrm* deliveryByKeys();
    void typeInto(TBasemdibillywfrm* f, int row, const char* field, const QVariant& v);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

void TestTradeBills::initTestCase()
{
    Engine::InstallSqlFunctions();
    // The pickers' designed columns (the goods picker's tick column).
    RegisterAllGridDesigns();
    RegisterTradeBillWindows();
}

void TestTradeBills::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    SeedBillShop(db());
    if (QTest::currentTestFailed())
        return;
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsMustSelZh = 1 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Hstype, Isstop) "
        "VALUES ('A2', '扳手', '把', '6902', 'BS', 0, '移动加权平均', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice, xsPrice) "
        "VALUES ('A2', 0, '把', 1, '6902', 10, 30)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Isstop) "
        "VALUES ('A3', '停用品', '个', '6903', 'TY', 0, 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar) "
        "VALUES ('A3', 0, '个', 1, '6903')",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK9', '旧仓', 0, 1)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP9', '停供应商', 'TGYS', 1)",
        "INSERT INTO Z_Bm (bmnum, bmname, isstop) VALUES ('BM1', '采购部', 0)",
        "INSERT INTO Z_Yg (ygnum, ygname, bmnum, bmname, isstop) VALUES ('YG1', '王五', 'BM1', "
        "'采购部', 0)",
    };
    for (const char* s : setup)
        exec(QString::fromUtf8(s));
    reloadOptions();
    DmFrm->ADOSysCF.Set(WsOpt::SetInPricenum, 3);
    QVERIFY(DmFrm->ADOSysCF.Post());
}

void TestTradeBills::cleanup()
{
    QVERIFY2(Clerk::UnexpectedDialogs().isEmpty(), "a dialog came that the test did not expect");
    Clerk::ResetDialogs();
    SetDialogRunner({});
    CloseBillWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui.reset();
    t.reset();
}

void TestTradeBills::pickGoodsWith(const QString& code)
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

TBill_GoodsOutfrm* TestTradeBills::deliveryByKeys()
{
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    if (!f || !Clerk::Show(f))
        return nullptr;
    Clerk::Type(QStringLiteral("YKH"));
    Clerk::Enter();
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    if (f->CurCknum != QLatin1String("CK1") || !Clerk::TabTo(f->DBGridEh1))
        return nullptr;
    return f;
}

void TestTradeBills::typeInto(TBasemdibillywfrm* f, int row, const char* field, const QVariant& v)
{
    // What the grid's cell editor does, then leaving the cell.
    f->ADOList->SetValue(row, QLatin1String(field), v);
    act([&] { f->CellLeft(row, QString::fromLatin1(field).toLower()); });
}

TBill_GoodsInFrm* TestTradeBills::newReceipt(double quan, double price)
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    if (!f)
        return nullptr;
    f->Gysname->setText(QStringLiteral("JGYS"));
    f->LookupPending = 1;
    f->LookupExit(f->Gysname);
    f->ckname->setText(QStringLiteral("总仓"));
    f->LookupPending = 1;
    f->LookupExit(f->ckname);
    pickGoodsWith(QStringLiteral("A2"));
    act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("Goodsnum")); });
    typeInto(f, 0, "Quantity", quan);
    typeInto(f, 0, "Price", price);
    return f;
}

QString TestTradeBills::savedReceipt(double quan, double price)
{
    TBill_GoodsInFrm* f = newReceipt(quan, price);
    if (!f || !act([&] { f->BsaveClick(); })) {
        qWarning() << ui->lastInfo();
        return {};
    }
    return f->CurBillnum;
}

void TestTradeBills::receiptMainRoad()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(f->ztlab->text(), QStringLiteral("[新增]"));
    QCOMPARE(f->Billnum->text(), QStringLiteral("自动编号"));
    QCOMPARE(f->billtype->currentText(), QStringLiteral("采购入库"));
    f->BillDate->setDate(QDate(2024, 1, 5));
    // The supplier by its pinyin code; the contact comes along.
    f->Gysname->setText(QStringLiteral("JGYS"));
    f->LookupPending = 1;
    f->LookupExit(f->Gysname);
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    QCOMPARE(f->lxmode->text(), QStringLiteral("张三  555"));
    f->ckname->setText(QStringLiteral("CK1"));
    f->LookupPending = 1;
    f->LookupExit(f->ckname);
    QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    // An employee brings the department.
    f->ygname->setText(QStringLiteral("王五"));
    f->LookupPending = 1;
    f->LookupExit(f->ygname);
    QCOMPARE(f->bmname->text(), QStringLiteral("采购部"));

    // Goods by the picker: the reference purchase price, the header warehouse.
    pickGoodsWith(QStringLiteral("A2"));
    QVERIFY2(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }),
             qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Goodsname")).toString(), QStringLiteral("扳手"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Cknum")).toString(), QStringLiteral("CK1"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Price")).toDouble(), 10.0);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), 10.0);
    typeInto(f, 0, "Quantity", 4);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), 40.0);

    // A carton's bar code typed into the goods cell: the carton unit.
    const int row = f->NewLine();
    typeInto(f, row, "Goodsnum", QStringLiteral("6909"));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Goodsnum")).toString(), QStringLiteral("A1"));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Units")).toString(), QStringLiteral("箱"));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Fzsf")).toDouble(), 12.0);
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Price")).toDouble(), 20.0);
    typeInto(f, row, "Quantity", 2);
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("BasicQuan")).toDouble(), 24.0);
    QCOMPARE(f->Calc->TotalSum(), 80.0);

    // Automatic payment: the total less the discount; the account typed.
    f->yhsum->setText(QStringLiteral("5"));
    QVERIFY2(act([&] { f->btPayClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->sfksum->text(), QStringLiteral("75.00"));
    f->bankname->setText(QStringLiteral("基本户"));
    f->LookupPending = 1;
    f->LookupExit(f->bankname);
    QCOMPARE(f->CurBanknum, QStringLiteral("BK1"));

    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QVERIFY(n.startsWith(QStringLiteral("CGRK")));
    QCOMPARE(f->Billnum->text(), n);
    QCOMPARE(f->BillMode, BillMode::Browse);
    QVERIFY(f->Bedit->isVisibleTo(f) && f->Bedit->isEnabled());
    QVERIFY(f->Bdel->isEnabled() && f->bsh->isEnabled());
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsInList WHERE Billnum = ?", {n}), 2.0);
    QCOMPARE(num("SELECT TotSum FROM B_GoodsIn WHERE Billnum = ?", {n}), 80.0);
    QCOMPARE(num("SELECT PaySum FROM B_GoodsIn WHERE Billnum = ?", {n}), 75.0);
    QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT Ygnum FROM B_GoodsIn WHERE Billnum = ?"), {n})
                 .toString(),
             QStringLiteral("YG1"));
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '新增'"), 1.0);

    // Approve: stock, the payable, the generated payment.
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillIsSh, 1);
    QVERIFY(f->shimg->isVisibleTo(f));
    QVERIFY(f->Bfsh->isVisibleTo(f) && f->Bfsh->isEnabled());
    QCOMPARE(f->Entmen->text(), QStringLiteral("Admin"));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A1' AND Cknum = 'CK1'"), 24.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"), 4.0);
    const QString pay =
        ScalarOn(db(), QStringLiteral("SELECT BillPayNum FROM B_GoodsIn WHERE Billnum = ?"), {n})
            .toString();
    QVERIFY(pay.startsWith(QStringLiteral("CGFK")));
    QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP1'"), 0.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 925.0);
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '审核'"), 1.0);

    // Delete is refused while approved, whatever the window offers.
    ui->answer(1);
    QVERIFY(!act([&] { f->BdelClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已审核，无法删除！"));

    // Unapprove: the payment and the stock go.
    ui->answer(1);
    QVERIFY2(act([&] { f->BfshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillIsSh, 0);
    QVERIFY(f->bsh->isVisibleTo(f));
    QCOMPARE(num("SELECT COUNT(*) FROM B_Pay WHERE Billnum = ?", {pay}), 0.0);
    QCOMPARE(num("SELECT COALESCE(SUM(Quantity), 0) FROM V_Stock WHERE Goodsnum = 'A1'"), 0.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 1000.0);

    // Edit and save again, then delete.
    QVERIFY2(act([&] { f->BeditClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillMode, BillMode::Edit);
    typeInto(f, 0, "Quantity", 5);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT TotSum FROM B_GoodsIn WHERE Billnum = ?", {n}), 90.0);
    ui->answer(1);
    QVERIFY2(act([&] { f->BdelClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn WHERE Billnum = ?", {n}), 0.0);
    QCOMPARE(f->Billnum->text(), QStringLiteral("自动编号"));
    QVERIFY(!f->Bedit->isEnabled());
}

void TestTradeBills::lineRecompute_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<double>("unitsum");
    QTest::addColumn<double>("rebatesum");
    QTest::addColumn<double>("taxsum");
    // One line of 4 pieces at 10.
    QTest::newRow("rebate 90") << "rebate" << QVariant(90) << "" << 36.0 << 4.0 << 0.0;
    QTest::newRow("rebate 0 refused")
        << "rebate" << QVariant(0) << "折扣率必需在 100% 至  0%之间！" << 40.0 << 0.0 << 0.0;
    QTest::newRow("rebate 120 refused")
        << "rebate" << QVariant(120) << "折扣率必需在 100% 至  0%之间！" << 40.0 << 0.0 << 0.0;
    QTest::newRow("tax 13") << "tax" << QVariant(13) << "" << 45.2 << 0.0 << 5.2;
    QTest::newRow("negative tax") << "tax" << QVariant(-1) << "税率不能小于0%！" << 40.0 << 0.0
                                  << 0.0;
    QTest::newRow("negative quantity")
        << "quantity" << QVariant(-2) << "数量不能小于0！" << 10.0 << 0.0 << 0.0;
    QTest::newRow("negative price")
        << "price" << QVariant(-3) << "单价不能小于0！" << 0.0 << 0.0 << 0.0;
    QTest::newRow("amount gives the price")
        << "unitsum" << QVariant(50) << "" << 50.0 << 0.0 << 0.0;
    QTest::newRow("basic quantity") << "basicquan" << QVariant(6) << "" << 60.0 << 0.0 << 0.0;
    // Fields typed one after the other: the rebate comes off before the tax
    // is added, whichever was typed first.
    QTest::newRow("tax 13, then rebate 90")
        << "tax,rebate" << QVariant(QVariantList{13, 90}) << "" << 40.68 << 4.0 << 4.68;
    QTest::newRow("rebate 90, then tax 13")
        << "rebate,tax" << QVariant(QVariantList{90, 13}) << "" << 40.68 << 4.0 << 4.68;
}

void TestTradeBills::lineRecompute()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    QFETCH(double, unitsum);
    QFETCH(double, rebatesum);
    QFETCH(double, taxsum);
    TBill_GoodsInFrm* f = newReceipt(4, 10);
    QVERIFY(f);
    ui->clear();
    const QStringList fields = field.split(QLatin1Char(','));
    const QVariantList values =
        value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    for (qsizetype i = 0; i < fields.size(); ++i)
        typeInto(f, 0, qPrintable(fields[i]), values.value(i));
    QCOMPARE(ui->lastInfo(), message);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), unitsum);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebatesum")).toDouble(), rebatesum);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Taxsum")).toDouble(), taxsum);

    // The whole-bill rebate goes into every line; out of range it is refused.
    ui->clear();
    f->AllRebate->setText(QStringLiteral("120"));
    QVERIFY2(act([&] { f->AllRebateExit(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(ui->lastInfo(), QStringLiteral("整单折扣必需在0~100之间！"));
    QCOMPARE(f->AllRebate->text(), QStringLiteral("100"));
    f->AllRebate->setText(QStringLiteral("50"));
    QVERIFY2(act([&] { f->AllRebateExit(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebate")).toDouble(), 50.0);
    // A newly picked line takes the whole-bill rebate too.
    pickGoodsWith(QStringLiteral("A1"));
    const int row = f->NewLine();
    f->DBGridEh1->SetCurrentRecord(row);
    QVERIFY2(act([&] { f->DBGridEh1EditButtonClick(QStringLiteral("goodsnum")); }),
             qPrintable(ui->lastInfo()));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Rebate")).toDouble(), 50.0);
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Unitsum")).toDouble(), 1.0);
}

void TestTradeBills::deliveryMainRoad()
{
    // Stock to sell: a receipt of 10 at 10, approved.
    const QString in = savedReceipt(10, 10);
    QVERIFY(!in.isEmpty());
    QVERIFY(
        Engine::ApproveBill(db(), QStringLiteral("CGRK"), in, {QStringLiteral("Admin"), {}}).ok);
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(!f->IsCzGet->isVisibleTo(f));
    QCOMPARE(f->btSeldd->text(), QStringLiteral("调用订单"));
    f->khname->setText(QStringLiteral("乙客户"));
    f->LookupPending = 1;
    f->LookupExit(f->khname);
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    f->ckname->setText(QStringLiteral("总仓"));
    f->LookupPending = 1;
    f->LookupExit(f->ckname);
    // Typed by bar code: the reference sales price.
    const int row = f->NewLine();
    typeInto(f, row, "Goodsnum", QStringLiteral("6902"));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Price")).toDouble(), 30.0);
    typeInto(f, row, "Quantity", 3);
    typeInto(f, row, "Rebate", 90);
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Unitsum")).toDouble(), 81.0);
    f->sfksum->setText(QStringLiteral("50"));
    f->bankname->setText(QStringLiteral("BK1"));
    f->LookupPending = 1;
    f->LookupExit(f->bankname);
    // Approving a new bill saves it first.
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QVERIFY(n.startsWith(QStringLiteral("XSCK")));
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"), 7.0);
    QCOMPARE(num("SELECT CbPrice FROM B_GoodsOutList WHERE Billnum = ?", {n}), 10.0);
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH1'"), 31.0);
    const QString get =
        ScalarOn(db(), QStringLiteral("SELECT BillGetNum FROM B_GoodsOut WHERE Billnum = ?"), {n})
            .toString();
    QVERIFY(get.startsWith(QStringLiteral("XSSK")));
    QCOMPARE(num("SELECT GetSum FROM B_Get WHERE Billnum = ?", {get}), 50.0);
    // No member yet.
    QCOMPARE(num("SELECT IsHy + IsCzGet + Czgetsum FROM B_GoodsOut WHERE Billnum = ?", {n}), 0.0);
    // Unapprove puts the stock back.
    ui->answer(1);
    QVERIFY2(act([&] { f->BfshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"), 10.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Get WHERE Billnum = ?", {get}), 0.0);
}

void TestTradeBills::deactivatedNeverReachABill()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    struct Case
    {
        QLineEdit* box;
        const char* text;
        QString* code;
    };
    for (const Case& c :
         {Case{f->Gysname, "SP9", &f->CurGysnum}, Case{f->Gysname, "停供应商", &f->CurGysnum},
          Case{f->ckname, "CK9", &f->CurCknum}}) {
        // Nothing active of that code or name: the picker of active records
        // opens with the text as its filter; closed without a choice, the
        // bill has none and the box keeps what was typed.
        QString filter;
        SetDialogRunner([&filter](QDialog& d) {
            d.show();
            if (auto* find = d.findChild<QLineEdit*>(QStringLiteral("Findtj")))
                filter = find->text();
            return int(QDialog::Rejected);
        });
        c.box->setText(QString::fromUtf8(c.text));
        f->LookupPending = 1;
        f->LookupExit(c.box);
        SetDialogRunner({});
        QVERIFY2(c.code->isEmpty(), c.text);
        QCOMPARE(filter, QString::fromUtf8(c.text));
        QCOMPARE(c.box->text(), QString::fromUtf8(c.text));
    }
    for (const char* typed : {"A3", "6903", "停用品"}) {
        const int row = f->NewLine();
        typeInto(f, row, "Goodsnum", QString::fromUtf8(typed));
        QVERIFY2(f->ADOList->Value(row, QStringLiteral("Goodsnum")).toString().isEmpty(), typed);
    }
}

void TestTradeBills::anotherSupplierDropsCopiedLines()
{
    exec(QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, isstop) VALUES ('SP2', '丙', 0)"));
    TBill_GoodsInFrm* f = newReceipt(1, 1);
    QVERIFY(f);
    const int copied = f->NewLine();
    f->SetLineGoods(copied, QStringLiteral("A1"));
    f->ADOList->SetValue(copied, QStringLiteral("OldbillNum"), QStringLiteral("CGDD001"));
    auto pickSupplier = [](const QString& code) {
        SetDialogRunner([code](QDialog& d) {
            auto* s = qobject_cast<TSel_gysfrm*>(&d);
            if (!s)
                return 0;
            for (int i = 0; i < s->ADOQuery1->RecordCount(); ++i)
                if (s->ADOQuery1->Value(i, QStringLiteral("gysnum")).toString() == code) {
                    s->grid->SetCurrentRecord(i);
                    s->Btsel->click();
                    return 1;
                }
            return 0;
        });
    };
    // The same supplier again changes nothing.
    pickSupplier(QStringLiteral("SP1"));
    QVERIFY(act([&] { f->SelgysClick(); }));
    QCOMPARE(f->GysChanged, 0);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    // Another one: the line copied from an order goes, the typed one stays.
    pickSupplier(QStringLiteral("SP2"));
    QVERIFY(act([&] { f->SelgysClick(); }));
    QCOMPARE(f->CurGysnum, QStringLiteral("SP2"));
    QCOMPARE(f->Gysname->text(), QStringLiteral("丙"));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Goodsnum")).toString(), QStringLiteral("A2"));
    // On the consignment sub-type every line is copied, so all go; the
    // empty line to type into stays.
    f->billtype->setCurrentIndex(1);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(f->ADOList->Value(0, QStringLiteral("Goodsnum")).toString().isEmpty());
    QVERIFY(!f->ckname->isEnabled());
    QCOMPARE(f->btSeldd->text(), QStringLiteral("调用受托"));
}

// Receipts made in the window from an order's open lines: each takes what is
// still open, the approval raises the order line's counter, a fully
// received order is offered no more, and an unapproval gives the quantity
// back.
void TestTradeBills::receiptsFromAnOrderRaiseItsCounters()
{
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    Engine::Bill po{QStringLiteral("CGDD"),
                    {},
                    {{"Billdate", "2024-01-03"}, {"GysNum", "SP1"}},
                    {{{"Goodsnum", "A2"},
                      {"Units", "把"},
                      {"BasicUnits", "把"},
                      {"Fzsf", 1},
                      {"Quantity", 10},
                      {"Price", 10},
                      {"UnitPrice", 10},
                      {"Rebate", 100},
                      {"Tax", 0},
                      {"Unitsum", 100},
                      {"BasicQuan", 10},
                      {"BasicPrice", 10}}}};
    const Engine::Outcome saved = Engine::SaveBill(db(), po, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QVERIFY(Engine::ApproveBill(db(), QStringLiteral("CGDD"), po.billnum, who).ok);
    auto overQuan = [&] {
        return num(QStringLiteral("SELECT OverQuan FROM B_GoodsInDDList WHERE Billnum = ?"),
                   {po.billnum});
    };

    struct Step
    {
        double offered; // open quantity the picker offers (0: the order is not offered)
        double received;
        double overAfter;
    };
    const Step steps[] = {{10, 4, 4}, {6, 6, 10}, {0, 0, 10}};
    QStringList receipts;
    for (const Step& step : steps) {
        // The open window takes the next receipt as a new bill.
        TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
        QVERIFY(f);
        if (f->BillMode != BillMode::Add)
            QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
        f->BillDate->setDate(QDate(2024, 1, 5));
        f->Gysname->setText(QStringLiteral("甲供应商"));
        f->LookupPending = 1;
        f->LookupExit(f->Gysname);
        f->ckname->setText(QStringLiteral("CK1"));
        f->LookupPending = 1;
        f->LookupExit(f->ckname);
        int offeredBills = -1;
        SetDialogRunner([&](QDialog& d) {
            auto* sel = qobject_cast<TSel_Oldbillfrm*>(&d);
            if (!sel)
                return 0;
            // The list starts at this year's first day; the order is older.
            sel->sdate->setDate(QDate(2024, 1, 1));
            sel->Find();
            offeredBills = sel->AdoMain->RecordCount();
            if (offeredBills == 0)
                return 0;
            sel->TickAll(true);
            sel->Confirm();
            return 1;
        });
        QVERIFY2(act([&] { f->btSelddClick(); }), qPrintable(ui->lastInfo()));
        if (step.offered == 0) {
            QCOMPARE(offeredBills, 0);
            // Only the empty line to type into.
            QCOMPARE(f->ADOList->RecordCount(), 1);
            QVERIFY(f->ADOList->Value(0, QStringLiteral("Goodsnum")).toString().isEmpty());
            break;
        }
        QCOMPARE(offeredBills, 1);
        QCOMPARE(f->ADOList->RecordCount(), 1);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), step.offered);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), po.billnum);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("Price")).toDouble(), 10.0);
        typeInto(f, 0, "Quantity", step.received);
        QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
        QCOMPARE(f->BillIsSh, 1);
        QCOMPARE(overQuan(), step.overAfter);
        receipts << f->CurBillnum;
    }
    // Unapproving the second receipt gives its quantity back to the order.
    QVERIFY(Engine::UnapproveBill(db(), QStringLiteral("CGRK"), receipts.at(1), who).ok);
    QCOMPARE(overQuan(), 4.0);
}

void TestTradeBills::previousAndNext()
{
    const QString a = savedReceipt(1, 1);
    const QString b = savedReceipt(2, 1);
    QVERIFY(!a.isEmpty() && !b.isEmpty() && a != b);
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
    // From a new bill both buttons show the newest.
    QVERIFY2(act([&] { f->BtupClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, b);
    QCOMPARE(f->BillMode, BillMode::Browse);
    QVERIFY2(act([&] { f->BtupClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, a);
    QVERIFY(!act([&] { f->BtupClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("当前单据为首单！"));
    QCOMPARE(f->CurBillnum, a);
    QVERIFY2(act([&] { f->BtdownClick(); }), qPrintable(ui->lastInfo()));
    QVERIFY(!act([&] { f->BtdownClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("当前单据为末单！"));
    // The own-bills rule: an operator sees only his own bills.
    exec(QStringLiteral("UPDATE B_GoodsIn SET Czy = 'czy1' WHERE Billnum = ?"), {a});
    exec(QStringLiteral("UPDATE Sys_Setup SET isczySeeOwnBill = 1"));
    reloadOptions();
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
    QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
    QVERIFY2(act([&] { f->BtdownClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, a);
    QVERIFY(!act([&] { f->BtdownClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("当前单据为末单！"));
    // An administrator sees all.
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    QVERIFY2(act([&] { f->BtdownClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, b);
}

void TestTradeBills::stateRefusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("not started") << "UPDATE Sys_Setup SET IsSysStat = 0"
                                 << "open"
                                 << "帐套尚未启用，无法录入业务单据！";
    QTest::newRow("carried over: new") << "UPDATE Sys_Setup SET Issysover = 1"
                                       << "add"
                                       << "该账套已结转，不能继续添加数据!";
    QTest::newRow("carried over: unapprove") << "UPDATE Sys_Setup SET Issysover = 1"
                                             << "unapprove"
                                             << "该账套已结转，无法反审核!";
    QTest::newRow("closed month: unapprove") << "UPDATE B_GoodsIn SET IsSetAcc = 1"
                                             << "unapprove"
                                             << "该单据所在期间已结账，无法反审核!";
    QTest::newRow("closed period: save")
        << "UPDATE Sys_Setup SET NowDate = '2024-02-01'"
        << "save"
        << "当前业务期间：2024-02\r\r当前单据日期：2024-01-15 早于当前业务期间，无法保存！";
    QTest::newRow("closed period: approve")
        << "UPDATE Sys_Setup SET NowDate = '2024-02-01'"
        << "approve"
        << "当前业务期间：2024-02\r\r当前单据日期：2024-01-15 早于当前业务期间，无法审核！";
}

void TestTradeBills::stateRefusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, action);
    QFETCH(QString, message);
    // An approved bill for the unapprovals; the window opened before the
    // other client changed the account set.
    const QString n = savedReceipt(1, 1);
    QVERIFY(Engine::ApproveBill(db(), QStringLiteral("CGRK"), n, {QStringLiteral("Admin"), {}}).ok);
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    exec(setup);
    ui->clear();
    if (action == QLatin1String("open")) {
        f->BcloseClick();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ShowBillGoodsIn(QStringLiteral("test")));
    } else if (action == QLatin1String("add")) {
        QVERIFY(!act([&] { f->BaddClick(); }));
    } else if (action == QLatin1String("approve")) {
        // A bill of the month closed after it was saved.
        const QString draft = savedReceipt(1, 1);
        exec(QStringLiteral("UPDATE B_GoodsIn SET Billdate = '2024-01-15' WHERE Billnum = ?"),
             {draft});
        f->OpenBill(draft, 1);
        ui->clear();
        QVERIFY(!act([&] { f->bshClick(); }));
        QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {draft}), 0.0);
    } else if (action == QLatin1String("unapprove")) {
        f->OpenBill(n, 1);
        ui->answer(1);
        QVERIFY(!act([&] { f->BfshClick(); }));
        QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {n}), 1.0);
    } else {
        QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
        f = newReceipt(1, 1);
        f->BillDate->setDate(QDate(2024, 1, 15));
        QVERIFY(!act([&] { f->BsaveClick(); }));
        QCOMPARE(f->BillMode, BillMode::Add);
    }
    QCOMPARE(ui->lastInfo(), message);
}

void TestTradeBills::makerApprovingOwnBill()
{
    exec(QStringLiteral("UPDATE Sys_Setup SET IsEntmenisOne = 0"));
    reloadOptions();
    TBill_GoodsInFrm* f = newReceipt(1, 1);
    QVERIFY(!act([&] { f->bshClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("制单人和审核人不能为同一人！请点击保存按钮！"));
    QCOMPARE(f->BillMode, BillMode::Add);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    QVERIFY(!act([&] { f->bshClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("无法审核：制单人和审核人不能为同一人！"));
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {f->CurBillnum}), 0.0);
    // Another operator approves it.
    PubState.Username = QStringLiteral("czy2");
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->Entmen->text(), QStringLiteral("czy2"));
    PubState.Username = QStringLiteral("Admin");
}

void TestTradeBills::approveFromAddModeApprovesThatBill()
{
    // Even with a new bill after every save, the approval works on the
    // bill just saved and leaves it shown.
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 1);
    QVERIFY(DmFrm->ADOSysCF.Post());
    TBill_GoodsInFrm* f = newReceipt(2, 3);
    QVERIFY2(act([&] { f->bshClick(); }), qPrintable(ui->lastInfo()));
    QVERIFY(!f->CurBillnum.isEmpty());
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {f->CurBillnum}), 1.0);
    // A plain save is followed by a new bill.
    QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
    f = newReceipt(1, 1);
    QVERIFY2(act([&] { f->BsaveClick(); }), qPrintable(ui->lastInfo()));
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(f->Billnum->text(), QStringLiteral("自动编号"));
}

void TestTradeBills::dispatcherOpensOnlyExistingWindows()
{
    const QString n = savedReceipt(1, 1);
    QVERIFY(BillWindowExists(QStringLiteral("CGRK")));
    QVERIFY(BillWindowExists(QStringLiteral("XSCK")));
    for (const char* none : {"cgrk", "HYJS", "ZZZZ"})
        QVERIFY2(!BillWindowExists(QString::fromLatin1(none)), none);
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
    // View only: a read-only browse of an unapproved bill.
    QVERIFY2(act([&] { OpenBillByType(QStringLiteral("CGRK"), n, true); }),
             qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, n);
    QVERIFY(!f->Bedit->isEnabled() && !f->bsh->isEnabled() && !f->Bdel->isEnabled());
    QVERIFY(f->DBGridEh1->GridReadOnly());
    // Normal: the unapproved state.
    QVERIFY2(act([&] { OpenBillByType(QStringLiteral("CGRK"), n, false); }),
             qPrintable(ui->lastInfo()));
    QVERIFY(f->Bedit->isEnabled() && f->bsh->isEnabled());
    // Without the right to run the window: view only; and the new-bill
    // checks of the open window are skipped.
    QVERIFY2(act([&] { f->BaddClick(); }), qPrintable(ui->lastInfo()));
    LoginOperatorWithoutAdd(QStringLiteral("CGRK"));
    exec(QStringLiteral("UPDATE Sys_UserMod SET IsRun = 'ㄨ' WHERE Username = 'czy1' AND "
                        "Modtype = 'CGRK'"));
    QVERIFY2(act([&] { OpenBillByType(QStringLiteral("CGRK"), n, false); }),
             qPrintable(ui->lastInfo()));
    QCOMPARE(f->CurBillnum, n);
    QVERIFY(!f->Bedit->isEnabled());
    // Unknown or lower-case codes open nothing.
    f->BcloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(act([&] { OpenBillByType(QStringLiteral("cgrk"), n, false); }),
             qPrintable(ui->lastInfo()));
    QVERIFY2(act([&] { OpenBillByType(QStringLiteral("HYJS"), n, false); }),
             qPrintable(ui->lastInfo()));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TBasemdibillfrm*>(w) || !w->isVisible());
}

void TestTradeBills::openingAnotherBillAsksFirst_data()
{
    QTest::addColumn<int>("answer"); // 1 yes, 2 no, 0 cancel
    QTest::addColumn<bool>("saveRefused");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<int>("receipts"); // stored afterwards
    QTest::newRow("yes saves, then opens") << 1 << false << true << 2;
    QTest::newRow("no drops the changes") << 2 << false << true << 1;
    QTest::newRow("cancel keeps the window") << 0 << false << false << 1;
    QTest::newRow("a refused save keeps the window") << 1 << true << false << 1;
}

// A window holding a new bill with unsaved changes is asked before the
// dispatcher loads another bill into it.
void TestTradeBills::openingAnotherBillAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, saveRefused);
    QFETCH(bool, opened);
    QFETCH(int, receipts);
    const QString n = savedReceipt(2, 5);
    QVERIFY(!n.isEmpty());
    QVERIFY2(act([] { ShowBillGoodsIn(QStringLiteral("test"))->BaddClick(); }),
             qPrintable(ui->lastInfo()));
    TBill_GoodsInFrm* f = newReceipt(3, 4);
    QVERIFY(f && f->IsModified == 1);
    if (saveRefused) {
        f->Gysname->clear();
        f->CurGysnum.clear();
    }
    ui->clear();
    ui->answer(answer);
    QCOMPARE(act([&] { OpenBillByType(QStringLiteral("CGRK"), n, false); }), opened);
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")),
             QStringList{QStringLiteral("数据已修改，是否保存数据？")});
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn"), double(receipts));
    if (opened) {
        QCOMPARE(f->CurBillnum, n);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 2.0);
    } else {
        QCOMPARE(f->BillMode, BillMode::Add);
        QCOMPARE(f->IsModified, 1);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 3.0);
    }
    // An unchanged window is not asked.
    if (opened) {
        ui->clear();
        QVERIFY(act([&] { OpenBillByType(QStringLiteral("CGRK"), n, true); }));
        QVERIFY(ui->texts(QStringLiteral("msgdlg")).isEmpty());
    }
}

void TestTradeBills::twoOperatorsOnOneBill()
{
    const QString n = savedReceipt(2, 5);
    QVERIFY(!n.isEmpty());
    QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    const Engine::Actor them{QStringLiteral("czy2"),
                             [](const QString&, const QString&) { return true; }};
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"), n, 1);
    QVERIFY(f);
    QCOMPARE(f->CurBillnum, n);

    // Edited in this window while another saves a change: refused.
    QVERIFY2(act([&] { f->BeditClick(); }), qPrintable(ui->lastInfo()));
    Engine::Bill theirs{QStringLiteral("CGRK"), n, {}, {}};
    theirs.header = {{"Billdate", "2024-01-05"},
                     {"InBilltype", "采购入库"},
                     {"InBilltypenum", 0},
                     {"GysNum", "SP1"}};
    theirs.lines = {{{"Goodsnum", "A2"},
                     {"Cknum", "CK1"},
                     {"Units", "把"},
                     {"BasicUnits", "把"},
                     {"Rebate", 100},
                     {"Quantity", 7},
                     {"Price", 5},
                     {"Unitsum", 35},
                     {"BasicQuan", 7},
                     {"Fzsf", 1}}};
    QVERIFY(Engine::SaveBill(other, theirs, them).ok);
    typeInto(f, 0, "Quantity", 3);
    QVERIFY(!act([&] { f->BsaveClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该数据之前已被其他用户修改或删除，无法修改保存！"));
    QCOMPARE(num("SELECT TotSum FROM B_GoodsIn WHERE Billnum = ?", {n}), 35.0);

    // Approved meanwhile: the save is refused and the bill shows approved.
    f->OpenBill(n, 1);
    QVERIFY2(act([&] { f->BeditClick(); }), qPrintable(ui->lastInfo()));
    const Engine::Outcome approved = Engine::ApproveBill(other, QStringLiteral("CGRK"), n, them);
    QVERIFY2(approved.ok, qPrintable(approved.message));
    QVERIFY(!act([&] { f->BsaveClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已被其他用户审核,无法修改保存！"));
    QCOMPARE(f->BillIsSh, 1);

    // Approving what another approved a moment ago: refused, no log row.
    f->OpenBill(n, 1);
    QVERIFY(Engine::UnapproveBill(other, QStringLiteral("CGRK"), n, them).ok);
    f->OpenBill(n, 1);
    QCOMPARE(f->BillIsSh, 0);
    QVERIFY(Engine::ApproveBill(other, QStringLiteral("CGRK"), n, them).ok);
    const double logs = num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '审核'");
    QVERIFY(!act([&] { f->bshClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
    QCOMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '审核'"), logs);

    // Unapproved by the other: the second unapproval is refused.
    QVERIFY(Engine::UnapproveBill(other, QStringLiteral("CGRK"), n, them).ok);
    ui->answer(1);
    QVERIFY(!act([&] { f->BfshClick(); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已被其他用户反审核！无法再次反审核！"));
    QCOMPARE(f->BillIsSh, 0);

    // Deleted by the other: edit is refused and the window empties.
    ui->answer(1);
    QVERIFY(Engine::DeleteBill(other, QStringLiteral("CGRK"), n, them).ok);
    QVERIFY(!act([&] { f->BeditClick(); }));
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("该单据已被其他用户删除，无法修改！请选择其他单据处理！"));
    QCOMPARE(f->Billnum->text(), QStringLiteral("自动编号"));
}

// ---------------------------------------------------------------- by keys and clicks

namespace {
int cellColumn(DbGrid* g, const char* field)
{
    return g->ColumnByField(QLatin1String(field));
}
bool atCell(DbGrid* g, int row, const char* field)
{
    return g->currentIndex().row() == row && g->currentIndex().column() == cellColumn(g, field);
}
} // namespace

void TestTradeBills::newBillOffersALineToTypeInto()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    // One empty line, the cursor in its goods cell.
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(atCell(g, 0, "Goodsnum"));
    QCOMPARE(f->IsModified, 0);
    QCOMPARE(Clerk::ContextMenuItems(g, 0, QStringLiteral("Goodsnum")),
             QStringList({QStringLiteral("新增明细"), QStringLiteral("删除明细")}));
    // Cancelled: a read-only grid has no menu.
    QVERIFY(
        Clerk::ChooseFromContextMenu(g, 0, QStringLiteral("Goodsnum"), QStringLiteral("新增明细")));
    Clerk::Click(f->Bqx);
    QCOMPARE(f->BillMode, BillMode::Browse);
    QVERIFY(Clerk::ContextMenuItems(g, 0, QStringLiteral("Goodsnum")).isEmpty());
    // A new bill again has its line.
    Clerk::Click(f->Badd);
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(atCell(g, 0, "Goodsnum"));
}

void TestTradeBills::linesAddedAndRemovedByKeyboard()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsnum")));
    // Down and Insert on an empty last line add nothing.
    Clerk::Key(Qt::Key_Down);
    Clerk::Key(Qt::Key_Insert);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // Enter in the empty goods cell: the picker.
    Clerk::PickByTyping(QStringLiteral("A2"));
    Clerk::Enter();
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")), QStringLiteral("A2"));
    // Down on a filled last line appends a line, in its goods cell.
    Clerk::Key(Qt::Key_Down);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QVERIFY(atCell(g, 1, "Goodsnum"));
    Clerk::PickByTyping(QStringLiteral("A1"));
    Clerk::Enter();
    QCOMPARE(Clerk::CellText(g, 1, QStringLiteral("Goodsnum")), QStringLiteral("A1"));
    // Insert adds a line after the filled ones.
    Clerk::Key(Qt::Key_Insert);
    QCOMPARE(f->ADOList->RecordCount(), 3);
    QVERIFY(atCell(g, 2, "Goodsnum"));
    // Ctrl+Delete on an empty line deletes it without a question.
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QVERIFY(ui->texts(QStringLiteral("msgbox")).isEmpty());
    // On a filled line it asks; cancel keeps the line, OK deletes it.
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsname")));
    Clerk::Answer(*ui, 0);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(ui->texts(QStringLiteral("msgbox")),
             QStringList{QStringLiteral("确认删除第1行明细吗？")});
    QCOMPARE(f->ADOList->RecordCount(), 2);
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")), QStringLiteral("A1"));
    QCOMPARE(f->IsModified, 1);
    // Deleting the last line leaves an empty one to type into.
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")).isEmpty());
    QVERIFY(atCell(g, 0, "Goodsnum"));
}

void TestTradeBills::linesAddedAndRemovedByMenu()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    Clerk::PickByTyping(QStringLiteral("A2"));
    QVERIFY(Clerk::DoubleClickCell(g, 0, QStringLiteral("Goodsnum")));
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")), QStringLiteral("A2"));
    QVERIFY(Clerk::ChooseFromContextMenu(g, 0, QStringLiteral("Goodsname"),
                                         QStringLiteral("新增明细")));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QVERIFY(atCell(g, 1, "Goodsnum"));
    Clerk::Answer(*ui, 1);
    QVERIFY(Clerk::ChooseFromContextMenu(g, 0, QStringLiteral("Goodsname"),
                                         QStringLiteral("删除明细")));
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QVERIFY(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")).isEmpty());
}

// Enter commits the cell and goes to the next editable one; a code typed
// into the goods cell is looked up as Enter leaves it; from the line's last
// editable cell Enter goes to the next line's goods cell, appending one.
void TestTradeBills::enterMovesOnAndLooksUpTypedGoods()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    Clerk::TypeInto(f->Gysname, QStringLiteral("JGYS"), true);
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsnum")));
    Clerk::Type(QStringLiteral("A2"));
    Clerk::Enter();
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsname")), QStringLiteral("扳手"));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Price")).toDouble(), 10.0);
    const QString next = Clerk::CurrentField(g);
    QVERIFY2(next.compare(QLatin1String("Goodsnum"), Qt::CaseInsensitive) != 0, qPrintable(next));
    QVERIFY(g->CellEditable(g->currentIndex().column()));
    // Walk to the quantity and type it: the next number lands in the next cell.
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Quantity")));
    Clerk::Type(QStringLiteral("3"));
    Clerk::Enter();
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 3.0);
    QVERIFY(!atCell(g, 0, "Quantity"));
    Clerk::Type(QStringLiteral("12"));
    Clerk::Enter();
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 3.0);
    // Enter through the rest of the line reaches the next line's goods cell.
    for (int i = 0; i < 30 && g->CurrentRecord() == 0; ++i)
        Clerk::Enter();
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QVERIFY(atCell(g, 1, "Goodsnum"));
}

// The clerk had a cell editor open on line 1 when the picker added lines:
// no editor is left to take the keys, the cursor is on the first line added.
void TestTradeBills::pickerLeavesNoEditorOpen()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsnum")));
    Clerk::PickByTyping(QStringLiteral("A1"));
    Clerk::Enter(); // line 1: A1
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsnum")));
    Clerk::Key(Qt::Key_Down);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    // A double click on line 2's goods cell opens its editor and the
    // picker, where several goods are ticked.
    Clerk::OnNextDialog([](QDialog& d) {
        DbGrid* list = d.findChild<DbGrid*>();
        QVERIFY(list);
        for (int row : {0, 1}) {
            QVERIFY(Clerk::ClickCell(list, row, QStringLiteral("Sel")));
            Clerk::Key(Qt::Key_Space);
        }
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("BtMore"))
                Clerk::Click(b);
    });
    QVERIFY(Clerk::DoubleClickCell(g, 1, QStringLiteral("Goodsnum")));
    QVERIFY(!g->IsEditing());
    QCOMPARE(f->ADOList->RecordCount(), 3);
    QCOMPARE(QSet<QString>({Clerk::CellText(g, 1, QStringLiteral("Goodsnum")),
                            Clerk::CellText(g, 2, QStringLiteral("Goodsnum"))}),
             QSet<QString>({QStringLiteral("A1"), QStringLiteral("A2")}));
    QCOMPARE(g->CurrentRecord(), 1);
    // What is typed now goes into the current line, never line 1's goods.
    QVERIFY(Clerk::ClickCell(g, 2, QStringLiteral("Quantity")));
    Clerk::Type(QStringLiteral("9"));
    Clerk::Enter();
    QCOMPARE(Clerk::CellText(g, 0, QStringLiteral("Goodsnum")), QStringLiteral("A1"));
    QCOMPARE(f->ADOList->Value(2, QStringLiteral("Quantity")).toDouble(), 9.0);
}

void TestTradeBills::emptyLastLineIsNotSaved()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    Clerk::TypeInto(f->Gysname, QStringLiteral("JGYS"), true);
    Clerk::TypeInto(f->ckname, QStringLiteral("总仓"), true);
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Goodsnum")));
    Clerk::PickByTyping(QStringLiteral("A2"));
    Clerk::Enter();
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Quantity")));
    Clerk::Type(QStringLiteral("2"));
    Clerk::Enter();
    Clerk::Key(Qt::Key_Insert);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    Clerk::Click(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsInList WHERE Billnum = ?", {f->CurBillnum}), 1.0);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // Editing it shows the empty line again.
    Clerk::Click(f->Bedit);
    QCOMPARE(f->BillMode, BillMode::Edit);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QVERIFY(atCell(g, 1, "Goodsnum"));
    // A refused save keeps the line to type into.
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Quantity")));
    Clerk::Type(QStringLiteral("0"));
    Clerk::Enter();
    Clerk::Click(f->Bsave);
    QCOMPARE(f->BillMode, BillMode::Edit);
    QVERIFY(ui->lastInfo().contains(QStringLiteral("数量必须大于")));
    QCOMPARE(f->ADOList->RecordCount(), 2);
}

// A whole receipt by keyboard: supplier and warehouse by typed code, goods by
// Enter in the empty goods cell and the picker, quantities and prices typed,
// a second line by Down, a wrong line removed, save and approve by their keys.
void TestTradeBills::receiptByKeyboardAlone()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    QCOMPARE(Clerk::Focused(), f->Gysname);
    Clerk::Type(QStringLiteral("SP1"));
    Clerk::Enter();
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    QCOMPARE(Clerk::Focused(), f->ckname);
    Clerk::Type(QStringLiteral("CK1"));
    Clerk::Enter();
    QCOMPARE(f->ckname->text(), QStringLiteral("总仓"));
    QVERIFY(Clerk::TabTo(g));
    QVERIFY(atCell(g, 0, "Goodsnum"));
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("4")},
                               {QStringLiteral("Price"), QStringLiteral("12")}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(atCell(g, 1, "Goodsnum"));
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"),
                              {{QStringLiteral("Quantity"), QStringLiteral("2")},
                               {QStringLiteral("Price"), QStringLiteral("3")}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("7")}}));
    QCOMPARE(f->ADOList->RecordCount(), 3);
    // The wrong third line goes.
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QCOMPARE(g->FooterValue(g->ColumnByField(QStringLiteral("Unitsum"))).toDouble(), 54.0);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("CGRK")), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsInList WHERE Billnum = ?", {n}), 2.0);
    QCOMPARE(num("SELECT TotSum FROM B_GoodsIn WHERE Billnum = ?", {n}), 54.0);
    QCOMPARE(num("SELECT Quantity FROM B_GoodsInList WHERE Billnum = ? AND Rownum = 1", {n}), 4.0);
    QCOMPARE(num("SELECT Price FROM B_GoodsInList WHERE Billnum = ? AND Rownum = 2", {n}), 3.0);
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {n}), 1.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"), 4.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A1' AND Cknum = 'CK1'"), 2.0);
    QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP1'"), 54.0);
}

// The toolbar, the boxes and the lines as a clerk sees them: each button
// hidden (H), enabled (E) or disabled (D), the boxes and the lines open for
// typing (E) or not (D), the mode label and the approved stamp.
QString windowState(TBasemdibillywfrm* f)
{
    auto b = [f](QWidget* w) {
        return !w->isVisibleTo(f) ? QStringLiteral("H")
               : w->isEnabled()   ? QStringLiteral("E")
                                  : QStringLiteral("D");
    };
    auto on = [](bool e) { return e ? QStringLiteral("E") : QStringLiteral("D"); };
    return QStringList{QStringLiteral("新增") + b(f->Badd),
                       QStringLiteral("修改") + b(f->Bedit),
                       QStringLiteral("保存") + b(f->Bsave),
                       QStringLiteral("删除") + b(f->Bdel),
                       QStringLiteral("取消") + b(f->Bqx),
                       QStringLiteral("审核") + b(f->bsh),
                       QStringLiteral("反审核") + b(f->Bfsh),
                       QStringLiteral("打印") + b(f->Bprint),
                       QStringLiteral("参考价") + b(f->btre),
                       QStringLiteral("框") +
                           on(f->Panel5->isEnabled() && f->BillDate->isEnabled()),
                       QStringLiteral("行") + on(!f->DBGridEh1->GridReadOnly()),
                       f->ztlab->text(),
                       f->shimg->isVisibleTo(f) ? QStringLiteral("已审核") : QStringLiteral("-")}
        .join(QLatin1Char(' '));
}

void TestTradeBills::toolbarFollowsEachState()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    const QString add = QStringLiteral(
        "新增D 修改H 保存E 删除D 取消E 审核E 反审核H 打印D 参考价E 框E 行E [新增] -");
    const QString browse = QStringLiteral(
        "新增E 修改E 保存H 删除E 取消D 审核E 反审核H 打印E 参考价D 框D 行D [浏览] -");
    QCOMPARE(windowState(f), add);
    Clerk::Type(QStringLiteral("SP1"));
    Clerk::Enter();
    Clerk::Type(QStringLiteral("CK1"));
    Clerk::Enter();
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("4")}}));
    struct Step
    {
        const char* what;
        std::function<void()> keys;
        QString expected;
    };
    const Step steps[] = {
        {"saved", [] { Clerk::Key(Qt::Key_S, Qt::ControlModifier); }, browse},
        {"edit", [] { Clerk::Key(Qt::Key_F2); },
         QStringLiteral(
             "新增D 修改H 保存E 删除D 取消E 审核E 反审核H 打印D 参考价E 框E 行E [编辑] -")},
        {"edit cancelled", [f] { Clerk::Click(f->Bqx); }, browse},
        {"approved", [] { Clerk::Key(Qt::Key_F9); },
         QStringLiteral(
             "新增E 修改D 保存H 删除D 取消D 审核H 反审核E 打印E 参考价D 框D 行D [浏览] 已审核")},
        {"unapproved",
         [this] {
             Clerk::Answer(*ui, 1);
             Clerk::Key(Qt::Key_F9, Qt::ShiftModifier);
         },
         browse},
        {"new", [] { Clerk::Key(Qt::Key_N, Qt::ControlModifier); }, add},
        {"new cancelled", [f] { Clerk::Click(f->Bqx); },
         QStringLiteral(
             "新增E 修改D 保存H 删除D 取消D 审核D 反审核H 打印E 参考价D 框D 行D [浏览] -")},
    };
    for (const Step& s : steps) {
        s.keys();
        QTRY_VERIFY2_WITH_TIMEOUT(
            windowState(f) == s.expected,
            qPrintable(QStringLiteral("after %1: %2 (%3)")
                           .arg(QLatin1String(s.what), windowState(f), ui->lastInfo())),
            2000);
    }
    // Opened to be looked at only: nothing can be changed.
    const QString n =
        ScalarOn(db(), QStringLiteral("SELECT MAX(Billnum) FROM B_GoodsIn")).toString();
    QVERIFY(!n.isEmpty());
    ShowBillGoodsIn(QStringLiteral("test"), n, 2);
    QTRY_COMPARE(f->CurBillnum, n);
    QCOMPARE(windowState(f),
             QStringLiteral(
                 "新增E 修改D 保存H 删除D 取消D 审核D 反审核H 打印E 参考价D 框D 行D [浏览] -"));
}

void TestTradeBills::deliveryByKeyboardAlone()
{
    const QString in = savedReceipt(10, 10);
    QVERIFY(!in.isEmpty());
    QVERIFY(
        Engine::ApproveBill(db(), QStringLiteral("CGRK"), in, {QStringLiteral("Admin"), {}}).ok);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TBasemdibillfrm*>(w))
            b->close();
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    QCOMPARE(Clerk::Focused(), f->khname);
    Clerk::Type(QStringLiteral("YKH"));
    Clerk::Enter();
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    QVERIFY(Clerk::TabTo(g));
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("3")}}));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Price")).toDouble(), 30.0);
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("9")}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("1")},
                               {QStringLiteral("Price"), QStringLiteral("25")}}));
    // The second line was wrong.
    QVERIFY(Clerk::ClickCell(g, 1, QStringLiteral("Goodsname")));
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOutList WHERE Billnum = ?", {n}), 2.0);
    QCOMPARE(num("SELECT TotSum FROM B_GoodsOut WHERE Billnum = ?", {n}), 115.0);
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"), 6.0);
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH1'"), 115.0);
    QCOMPARE(num("SELECT CbPrice FROM B_GoodsOutList WHERE Billnum = ? AND Rownum = 1", {n}), 10.0);
}

namespace {
// A line as the clerk reads it: code, name, specification, unit, quantity.
QString shownLine(DbGrid* g, int row)
{
    QStringList cells;
    for (const char* f : {"Goodsnum", "Goodsname", "Spec", "Units"})
        cells << Clerk::CellText(g, row, QLatin1String(f));
    // The quantity as a number: the cell shows it with the quantity decimals.
    cells << QString::number(Clerk::CellText(g, row, QStringLiteral("Quantity")).toDouble());
    return cells.join(QLatin1Char(' '));
}
} // namespace

void TestTradeBills::codeTypedAfterLinesChangedLooksItsGoodsUp_data()
{
    // Steps, separated by ";": "click N field" (line N, from 1), "delete"
    // (Ctrl+Delete, answered OK), "up", "down", "insert" (the Insert key),
    // "type CODE" (typed into the cell, then Enter), "keys CODE" (typed, the
    // cell left open), "save" (Ctrl+S).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("lines");
    const QString g9 = QStringLiteral("GS00009 巧克力 100g 块 1"),
                  g2 = QStringLiteral("GS00002 可乐 330ml 罐 2"),
                  g3 = QStringLiteral("GS00003 橙汁 1L 瓶 3");
    // A typed code fills its line afresh: one of the goods.
    const QString g5 = QStringLiteral("GS00005 纯牛奶 250ml 盒 1");
    QTest::newRow("third deleted from its amount, up, first deleted")
        << "click 3 Unitsum; delete; up; delete; type GS00005" << QStringList{g5};
    QTest::newRow("first deleted from its code cell")
        << "click 1 Goodsnum; delete; type GS00005" << QStringList{g5, g3};
    QTest::newRow("first deleted from its amount")
        << "click 1 Unitsum; delete; type GS00005" << QStringList{g5, g3};
    QTest::newRow("first and second deleted from their code cells")
        << "click 1 Goodsnum; delete; delete; type GS00005" << QStringList{g5};
    QTest::newRow("second deleted, the first overtyped")
        << "click 2 Goodsnum; delete; up; type GS00005" << QStringList{g5, g3};
    QTest::newRow("last deleted, up to the first")
        << "click 3 Goodsnum; delete; up; type GS00005" << QStringList{g5, g2};
    QTest::newRow("a line inserted, the first overtyped")
        << "click 1 Goodsnum; insert; up; up; up; type GS00005" << QStringList{g5, g2, g3};
    QTest::newRow("a line inserted, the first deleted, overtyped")
        << "click 2 Goodsnum; insert; click 1 Goodsnum; delete; type GS00005"
        << QStringList{g5, g3};
    QTest::newRow("a line inserted, then the first deleted from the new line")
        << "click 3 Goodsnum; insert; click 1 Goodsnum; delete; down; type GS00005"
        << QStringList{g2, g5};
    // The save's own flush looks the code up, with the lines as they are.
    QTest::newRow("first deleted from its code cell, saved straight after typing")
        << "click 1 Goodsnum; delete; keys GS00005; save" << QStringList{g5, g3};
    QTest::newRow("first and second deleted, saved straight after typing")
        << "click 1 Goodsnum; delete; delete; keys GS00005; save" << QStringList{g5};
    QTest::newRow("a line inserted, the first deleted, saved straight after typing")
        << "click 2 Goodsnum; insert; click 1 Goodsnum; delete; keys GS00005; save"
        << QStringList{g5, g3};
}

// Lines deleted or added before a code is typed over a line's code: the
// line shows the typed goods with its name, specification and unit, and
// the bill saves the lines as they are shown, also when Ctrl+S comes
// straight after the code.
void TestTradeBills::codeTypedAfterLinesChangedLooksItsGoodsUp()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, lines);
    const char* goods[] = {
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Units, Hstypenum, Isstop) "
        "VALUES ('GS00009', '巧克力', '100g', '块', 0, 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Units, Hstypenum, Isstop) "
        "VALUES ('GS00002', '可乐', '330ml', '罐', 0, 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Units, Hstypenum, Isstop) "
        "VALUES ('GS00003', '橙汁', '1L', '瓶', 0, 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Units, Hstypenum, Isstop) "
        "VALUES ('GS00005', '纯牛奶', '250ml', '盒', 0, 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, xsPrice) "
        "VALUES ('GS00009', 0, '块', 1, 13.9)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, xsPrice) "
        "VALUES ('GS00002', 0, '罐', 1, 3.5)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, xsPrice) "
        "VALUES ('GS00003', 0, '瓶', 1, 9.9)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, xsPrice) "
        "VALUES ('GS00005', 0, '盒', 1, 3.8)",
    };
    for (const char* s : goods)
        exec(QString::fromUtf8(s));
    TBill_GoodsOutfrm* f = deliveryByKeys();
    QVERIFY(f);
    DbGrid* g = f->DBGridEh1;
    const char* codes[] = {"GS00009", "GS00002", "GS00003"};
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            Clerk::Key(Qt::Key_Down);
        QVERIFY(Clerk::LineByKeys(g, QLatin1String(codes[i]),
                                  {{QStringLiteral("Quantity"), QString::number(i + 1)}}));
    }
    QCOMPARE(f->ADOList->RecordCount(), 3);

    for (const QString& step : steps.split(QLatin1Char(';'))) {
        const QStringList w = step.trimmed().split(QLatin1Char(' '));
        const QString& verb = w.at(0);
        if (verb == QLatin1String("click")) {
            QVERIFY2(Clerk::ClickCell(g, w.at(1).toInt() - 1, w.at(2)), qPrintable(step));
        } else if (verb == QLatin1String("delete")) {
            Clerk::Answer(*ui, 1);
            Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
        } else if (verb == QLatin1String("up")) {
            Clerk::Key(Qt::Key_Up);
        } else if (verb == QLatin1String("down")) {
            Clerk::Key(Qt::Key_Down);
        } else if (verb == QLatin1String("insert")) {
            Clerk::Key(Qt::Key_Insert);
        } else if (verb == QLatin1String("type")) {
            Clerk::Type(w.at(1));
            Clerk::Enter();
        } else if (verb == QLatin1String("keys")) {
            Clerk::Type(w.at(1));
        } else if (verb == QLatin1String("save")) {
            Clerk::Key(Qt::Key_S, Qt::ControlModifier);
            QTRY_VERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
    // The empty line the clerk was given is not a line of the bill.
    QStringList shown;
    for (int r = 0; r < f->ADOList->RecordCount(); ++r)
        if (!Clerk::CellText(g, r, QStringLiteral("Goodsnum")).isEmpty())
            shown << shownLine(g, r);
    QCOMPARE(shown, lines);

    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    QVERIFY2(f->CurBillnum.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    QSqlQuery q(db());
    QVERIFY(q.prepare(QStringLiteral(
        "SELECT l.Goodsnum, g.Goodsname, g.spec, l.Units, l.Quantity FROM B_GoodsOutList l "
        "JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum WHERE l.Billnum = ? ORDER BY l.Rownum")));
    q.addBindValue(f->CurBillnum);
    QVERIFY(q.exec());
    QStringList saved;
    while (q.next())
        saved << QStringList{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                             q.value(2).toString().trimmed(), q.value(3).toString().trimmed(),
                             QString::number(q.value(4).toDouble())}
                     .join(QLatin1Char(' '));
    QCOMPARE(saved, lines);
}

// Part of a name that matches no supplier opens the picker with the text as
// its filter; nothing is thrown away without a word. Clearing the supplier
// clears the contact it filled.
void TestTradeBills::typedNamesOpenThePicker()
{
    DmFrm->ADOSysCF.Set(WsOpt::IsAutoLxman, 1);
    QVERIFY(DmFrm->ADOSysCF.Post());
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    QString filter;
    Clerk::OnNextDialog([&filter](QDialog& d) {
        if (auto* find = d.findChild<QLineEdit*>(QStringLiteral("Findtj")))
            filter = find->text();
        Clerk::Enter(); // to the list
        Clerk::Enter(); // its first row
    });
    Clerk::Type(QStringLiteral("甲供"));
    Clerk::Tab();
    QCOMPARE(filter, QStringLiteral("甲供"));
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    QCOMPARE(f->lxmode->text(), QStringLiteral("张三  555"));
    // A picker closed without a choice: the box shows the supplier the
    // bill still has.
    Clerk::PressButton(QStringLiteral("取消(&C)"));
    Clerk::TypeInto(f->Gysname, QStringLiteral("无此供应商"));
    Clerk::Tab();
    QCOMPARE(f->CurGysnum, QStringLiteral("SP1"));
    QCOMPARE(f->Gysname->text(), QStringLiteral("甲供应商"));
    // Emptied: the supplier and its contact go.
    Clerk::TypeInto(f->Gysname, QString());
    Clerk::Tab();
    QVERIFY(f->CurGysnum.isEmpty());
    QVERIFY(f->lxmode->text().isEmpty());
}

void TestTradeBills::untouchedBillClosesWithoutAQuestion()
{
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    QPointer<TBill_GoodsInFrm> alive(f);
    Clerk::Click(f->DBGridEh1->viewport());
    Clerk::Click(f->Gysname);
    Clerk::Tab();
    Clerk::Click(f->Bclose);
    QTRY_VERIFY(!alive || !alive->isVisible());
    QVERIFY(ui->texts(QStringLiteral("msgdlg")).isEmpty());
}

// "取消" on a changed new bill, then "否": the window stays in front of the
// navigation page, empty, in browse state.
void TestTradeBills::declinedSaveKeepsTheWindowInFront()
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    SetMdiArea(&area);
    auto* nav = new QWidget;
    nav->setWindowTitle(QStringLiteral("导航图"));
    nav->setFocusPolicy(Qt::StrongFocus);
    auto* navBox = new QLineEdit(nav);
    Q_UNUSED(navBox);
    AddMdiChild(nav);
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
    QVERIFY(sub);
    QCOMPARE(area.activeSubWindow(), sub);
    Clerk::Type(QStringLiteral("SP1"));
    Clerk::Enter();
    QCOMPARE(f->IsModified, 1);
    Clerk::Answer(*ui, 2); // 否
    Clerk::Click(f->Bqx);
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")),
             QStringList{QStringLiteral("数据已修改，是否保存数据？")});
    QCOMPARE(f->BillMode, BillMode::Browse);
    QVERIFY(f->Gysname->text().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(area.activeSubWindow(), sub);
    QVERIFY(sub->isVisible());
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMdiArea(nullptr);
}

// Opened in the main window's area, a bill window fills it and shows at
// least twelve lines.
void TestTradeBills::billWindowFillsTheAreaWithTwelveLines()
{
    for (const QSize size : {QSize(1024, 768 - 80), QSize(1600, 1000 - 80)}) {
        QMdiArea area;
        area.resize(size);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        SetMdiArea(&area);
        TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("test"));
        QVERIFY(f);
        QVERIFY(Clerk::Show(f));
        auto* sub = qobject_cast<QMdiSubWindow*>(f->parentWidget());
        QVERIFY(sub);
        QCOMPARE(sub->geometry(), area.contentsRect().translated(-area.contentsRect().topLeft()));
        DbGrid* g = f->DBGridEh1;
        const int rowHeight = g->verticalHeader()->defaultSectionSize();
        QVERIFY2(g->viewport()->height() >= 12 * rowHeight,
                 qPrintable(QStringLiteral("%1 rows").arg(g->viewport()->height() / rowHeight)));
        f->IsModified = 0;
        f->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetMdiArea(nullptr);
    }
}

void TestTradeBills::lineWithoutCodeIsRefusedAtSave_data()
{
    QTest::addColumn<QString>("quantity"); // typed before the code, empty: none
    QTest::newRow("just picked") << QString();
    QTest::newRow("with a quantity") << QStringLiteral("3");
}

// A code typed over a picked line's code that matches nothing empties the
// code and leaves the rest of the line: the save refuses the line and the
// window keeps it as it is.
void TestTradeBills::lineWithoutCodeIsRefusedAtSave()
{
    QFETCH(QString, quantity);
    TBill_GoodsOutfrm* f = deliveryByKeys();
    QVERIFY(f);
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"),
                              {{QStringLiteral("Quantity"), QStringLiteral("2")}}));
    Clerk::Key(Qt::Key_Down);
    QList<QPair<QString, QString>> cells;
    if (!quantity.isEmpty())
        cells << qMakePair(QStringLiteral("Quantity"), quantity);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"), cells));
    QVERIFY(Clerk::ClickCell(g, 1, QStringLiteral("Goodsnum")));
    Clerk::Type(QStringLiteral("20"));
    Clerk::Enter();
    QVERIFY(Clerk::CellText(g, 1, QStringLiteral("Goodsnum")).isEmpty());
    QCOMPARE(Clerk::CellText(g, 1, QStringLiteral("Goodsname")), QStringLiteral("扳手"));
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(ui->lastInfo(), QStringLiteral("无法保存单据！\r\r第2行商品明细无编码或名称！！"));
    QCOMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QCOMPARE(Clerk::CellText(g, 1, QStringLiteral("Goodsname")), QStringLiteral("扳手"));
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut"), 0.0);
}

void TestTradeBills::goodsPickerTakesTyping_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("held"); // Enter held down: the key repeats into the picker
    QTest::newRow("Enter in the empty goods cell") << "enter" << false;
    QTest::newRow("Enter past the line's last cell, held") << "line end" << true;
    QTest::newRow("Enter in the empty goods cell, held") << "enter" << true;
    QTest::newRow("double click on the goods cell") << "double click" << false;
}

namespace {
// The repeat of an Enter key held down, as the window system sends it: to
// the window, which hands it to its focused widget.
void repeatedEnter()
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(Clerk::Focused()->window()->windowHandle(), &press);
    QCoreApplication::processEvents();
}
} // namespace

// However the goods picker opens, what the clerk types goes into its
// filter box: "BS" finds 扳手, not the first goods listed. An Enter held
// down as the picker opens does not move on in it.
void TestTradeBills::goodsPickerTakesTyping()
{
    QFETCH(QString, how);
    QFETCH(bool, held);
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    Clerk::Type(QStringLiteral("YKH"));
    Clerk::Enter();
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    QVERIFY(Clerk::TabTo(g));
    int row = 0;
    if (how == QLatin1String("line end")) {
        QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("2")}}));
        for (int i = 0; i < 30 && g->CurrentRecord() == 0; ++i)
            Clerk::Enter();
        row = 1;
        QCOMPARE(f->ADOList->RecordCount(), 2);
    }
    QString focus;
    Clerk::OnNextDialog([&focus, held](QDialog&) {
        if (held)
            repeatedEnter();
        QWidget* w = QApplication::focusWidget();
        focus = w ? w->objectName() : QString();
        Clerk::Type(QStringLiteral("BS"));
        Clerk::Enter();
        Clerk::Enter();
    });
    // A held key's first press is no repeat; its repeats follow.
    if (how == QLatin1String("double click"))
        QVERIFY(Clerk::DoubleClickCell(g, 0, QStringLiteral("Goodsnum")));
    else
        Clerk::Enter();
    QCOMPARE(focus, QStringLiteral("Findtj"));
    QCOMPARE(f->ADOList->Value(row, QStringLiteral("Goodsnum")).toString(), QStringLiteral("A2"));
}

QTEST_MAIN(TestTradeBills)
#include "tst_tradebills.moc"
