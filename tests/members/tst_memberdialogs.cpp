// The member windows driven as a clerk drives them: the card-type editor
// with its rule editors, the points dialog (adjustment, redemption, the
// redeemable goods), and a member's sales delivery and return with the
// card's label, member prices, stored value and password.
#include "Base.h"
#include "BillDispatch.h"
#include "BillShop.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "GridDesignsAll.h"
#include "JfEdit.h"
#include "MemberOps.h"
#include "MemberTypeEdit.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"
#include "Watchdog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// Drives the member windows the way a clerk would and checks both what the windows show and what
// they write to the database. Before each test, init builds a fresh TestDb and ScriptedUi and
// seeds one shop. It gives goods A1 sale and member prices in a category, adds customer KH2 with
// no card, sets the default warehouse CK1 and stocks 100 of A1 through an approved purchase bill.
// Dialogs are answered by handlers queued with Clerk::OnNextDialog before the call that opens
// them. ScriptedUi answers message boxes as set beforehand by answer() and records every text
// shown. cleanup fails the test if any dialog came that no handler took, then tears the fixture
// down so the next test starts empty.
class TestMemberDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests, so the SQL functions, grid designs and bill windows registered
    // here are shared by every test.
    void initTestCase();
    // Runs before every test; each test gets its own database, so ids and counts checked later
    // start from this seeded state alone.
    void init();
    // Runs after every test, even a failed one, and owns the order in which windows, the MDI area,
    // the UI and the database go away.
    void cleanup();
    void cardTypeRefusals_data();
    void cardTypeRefusals();
    void cardTypeWithTiers();
    void cardTypeCancelledWritesNothing();
    void cardTypeInUseKeepsItsName();
    void pointsAdjustment();
    void redemptionByDialog();
    void redeemableGoodsList();
    void memberDeliveryByKeyboard();
    void passwordDialogGivesTheWindowBack();
    void memberPriceQuestion_data();
    void memberPriceQuestion();
    void cancelForgetsTheCard();
    void accountBoxTakesTyping_data();
    void accountBoxTakesTyping();
    void returnRefundedToCard();
    void deliveryAtBothSizes_data();
    void deliveryAtBothSizes();

private:
    // Every helper below reads and writes through this one connection, so SQL checks see exactly
    // what the windows and library calls wrote.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // QVERIFY2 returns only from this helper, so the caller keeps running after a failed
    // statement; the test is still marked failed, with the SQL text as the message.
    void exec(const QString& sql, const Binds& b = {})
    {
        QVERIFY2(ExecSqlOn(db(), sql, b), qPrintable(sql));
    }
    // A card type by the library; its Autoid.
    int type(const QVariantMap& cols);
    // Finds a descendant of w by object name and type; returns null when nothing matches, and the
    // Clerk calls that follow then get that null.
    template <class T> static T* child(QWidget& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
    // Fills in a new stored-value type and its single tier but leaves the main dialog open, so the
    // caller decides whether to save, untick or cancel.
    static void typeWithOneBonusTier(QDialog& d, const QString& name);
    // Fresh per test in init and dropped last in cleanup, after every window that might still use
    // the connection is gone.
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    // Created only by the tests that need real MDI sub-windows; cleanup detaches it with
    // SetMdiArea(nullptr) before destroying it.
    std::unique_ptr<QMdiArea> area;
};

void TestMemberDialogs::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterAllGridDesigns();
    RegisterTradeBillWindows();
}

void TestMemberDialogs::init()
{
    // The Pause object lives until init returns, so it covers all of the seeding and the bill
    // approval below.
    Watchdog::Pause pause;
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    // The same user name is passed as the acting user to the library calls, such as SaveCardType
    // in type().
    PubState.Username = QStringLiteral("Admin");
    SeedBillShop(db());
    // SeedBillShop reports failure through QTest, so the rest of the setup is skipped instead of
    // running on a half-seeded database.
    if (QTest::currentTestFailed())
        return;
    // 螺丝 in the category 五金, at 10 (8 to members) and 100 a box.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsFStock = 0 WHERE Autoid = 1",
        "INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES ('GS', '01', '五金', "
        "'00', 1)",
        "UPDATE Z_Goods SET GoodsSortnum = '01', GoodsSortname = '五金' WHERE Goodsnum = 'A1'",
        "UPDATE Z_GoodsUnits SET xsPrice = 10, VipPrice = 8 WHERE Goodsnum = 'A1' AND "
        "Unitstypenum = 0",
        "UPDATE Z_GoodsUnits SET xsPrice = 100 WHERE Goodsnum = 'A1' AND Unitstypenum = 1",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH2', '丙客户', 'BKH', 0)",
    };
    // Each statement goes through exec, so a failed one fails the test and names its SQL.
    for (const char* s : setup)
        exec(QString::fromUtf8(s));
    QVERIFY(DmFrm->OpenOptions());
    // CK1, named 总仓, becomes the default warehouse; the bills later type 总仓 into their warehouse
    // box, and the redemption test expects CK1 on its record.
    DmFrm->ADOSysCF.Set(WsOpt::Mrcknum, QStringLiteral("CK1"));
    DmFrm->ADOSysCF.Set(WsOpt::Mrckname, QStringLiteral("总仓"));
    QVERIFY(DmFrm->ADOSysCF.Post());
    // Stock: 100 screws.
    Engine::Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    // 100 pieces at 2 with Rebate 100: 100 × 2 = Unitsum 200, with no discount. These 100 are the
    // stock the redemption test later draws 4 from, leaving 96.
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-02"}, {"GysNum", "SP1"}, {"InBilltypenum", 0}},
                    {{{"Goodsnum", "A1"},
                      {"Units", "个"},
                      {"Fzsf", 1},
                      {"Cknum", "CK1"},
                      {"Quantity", 100},
                      {"Price", 2},
                      {"BasicQuan", 100},
                      {"BasicPrice", 2},
                      {"Unitsum", 200},
                      {"Rebate", 100}}}};
    // The purchase must be saved before it is approved, since approval takes in.billnum.
    const Engine::Outcome o = Engine::SaveBill(db(), in, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    // Only the approved purchase counts toward stock, as the V_Stock check in redemptionByDialog
    // relies on.
    QVERIFY(Engine::ApproveBill(db(), QStringLiteral("CGRK"), in.billnum, who).ok);
}

void TestMemberDialogs::cleanup()
{
    // Clerk records dialogs that arrived with no queued handler; any such dialog fails the test
    // here, before the state is reset.
    QVERIFY2(Clerk::UnexpectedDialogs().isEmpty(), "a dialog came that the test did not expect");
    // Clears Clerk's dialog state so a handler left over from this test cannot answer a dialog in
    // the next one.
    Clerk::ResetDialogs();
    SetDialogRunner({});
    // Bill windows are closed before the MDI area is detached and destroyed, so no sub-window
    // outlives its area.
    CloseBillWindows();
    SetMdiArea(nullptr);
    area.reset();
    // Destroys widgets queued with deleteLater while the scripted UI and the database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui.reset();
    t.reset();
}

// Saves a card type straight through the library with empty extra arguments. The Autoid comes from
// parsing o.billnum, so a refusal, or a billnum that is not a number, gives 0; a refusal also logs
// its message.
int TestMemberDialogs::type(const QVariantMap& cols)
{
    const Members::Outcome o = Members::SaveCardType(db(), cols, {}, {}, QStringLiteral("Admin"));
    if (!o.ok)
        qWarning() << o.message;
    return o.ok ? o.billnum.toInt() : 0;
}

// ---------------------------------------------------------------- card types

void TestMemberDialogs::cardTypeRefusals_data()
{
    // Each row gives a name, the buttons to click, "box=text" entries, the exact refusal text and
    // the object name expected to hold focus afterwards.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("ticks");   // check boxes and radios clicked
    QTest::addColumn<QStringList>("entries"); // "box=text"
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus"); // the box the refusal points to
    // An empty name with only the points feature ticked.
    QTest::newRow("no name") << QString() << QStringList{"ISjf"} << QStringList{}
                             << "必须录入会员卡类型名称！"
                             << "Membertype";
    // 金卡 is the type this test seeds first, so the name collides; the discount rate 90 is valid,
    // so only the name is refused.
    QTest::newRow("name taken") << "金卡" << QStringList{"IsZK"} << QStringList{"ZkLusum=90"}
                                << "会员卡类型名称重复，请重新录入！"
                                << "Membertype";
    // A new name with no feature ticked; no focus is expected, so the focus check is skipped for
    // this row.
    QTest::newRow("no feature") << "新卡" << QStringList{} << QStringList{}
                                << "选择至少一种会员卡功能类型！" << QString();
    // Points by amount with points given but no amount; focus goes to the amount box JFJeSum.
    QTest::newRow("points by amount without amount")
        << "新卡" << QStringList{"ISjf"} << QStringList{"JfJeFen=1"}
        << "按消费金额积分时必须录入消费金额值"
        << "JFJeSum";
    // Points per purchase ticked without JFCSFen, the points per purchase.
    QTest::newRow("per purchase without points")
        << "新卡" << QStringList{"ISjf", "IsJfcs"} << QStringList{}
        << "按消费次数积分时必须录入积分值"
        << "JFCSFen";
    // JFCSFen is given this time, so the one entry still missing is the upgrade threshold JfUpfen.
    QTest::newRow("upgrade without threshold")
        << "新卡" << QStringList{"ISjf", "IsJfcs", "IsJFAutoup"} << QStringList{"JFCSFen=1"}
        << "按积分自动升级卡时必须录入升级分值"
        << "JfUpfen";
    // 100.01 is the smallest step above 100 at two decimals, so the upper limit is tested right at
    // its edge.
    QTest::newRow("rate above 100")
        << "新卡" << QStringList{"IsZK"} << QStringList{"ZkLusum=100.01"}
        << "折扣率不能大于100,不能等于0"
        << "ZkLusum";
    // A rate of exactly 0 gets the same refusal text as one above 100.
    QTest::newRow("rate 0") << "新卡" << QStringList{"IsZK"} << QStringList{"ZkLusum=0"}
                            << "折扣率不能大于100,不能等于0"
                            << "ZkLusum";
    // 87.5 is a valid rate, so the refusal comes only from the validity period having no days.
    QTest::newRow("validity without days")
        << "新卡" << QStringList{"IsZK", "IsYxq"} << QStringList{"ZkLusum=87.5"}
        << "使用有效期时必须录入有效天数"
        << "CardYxq";
    // Points per purchase and the top-up points are both given, so only the top-up amount CZJFSum
    // is missing.
    QTest::newRow("top-up points without amount")
        << "新卡" << QStringList{"ISjf", "IsJfcs", "IsCZ", "IsCzjf"}
        << QStringList{"JFCSFen=1", "CzJFFen=1"} << "储值赠送积分时必须录入储值金额"
        << "CZJFSum";
}

// Each row opens the add dialog, enters its data, presses save, records where focus went and
// whether the dialog stayed open, then closes it.
void TestMemberDialogs::cardTypeRefusals()
{
    QFETCH(QString, name);
    QFETCH(QStringList, ticks);
    QFETCH(QStringList, entries);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    // Seeds 金卡 so the "name taken" row collides, and so the table holds exactly one type that no
    // refusal may add to.
    QVERIFY(type({{"Membertype", "金卡"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 95}}));
    QString focused;
    bool open = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        // The name is typed even when empty, which clears the box for the "no name" row.
        Clerk::TypeInto(child<QLineEdit>(d, "Membertype"), name);
        for (const QString& tick : ticks)
            Clerk::Click(d.findChild<QAbstractButton*>(tick));
        for (const QString& e : entries)
            Clerk::TypeInto(child<QLineEdit>(d, qPrintable(e.section(QLatin1Char('='), 0, 0))),
                            e.section(QLatin1Char('='), 1));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
        // Focus is read right after the refused save and before Btclose can move it.
        if (QWidget* f = QApplication::focusWidget())
            focused = f->objectName();
        // A refused save must leave the dialog open; this is read before the close below.
        open = d.isVisible();
        Clerk::Click(child<QPushButton>(d, "Btclose"));
    });
    // An empty return means the dialog closed without saving a type.
    QCOMPARE(ShowMemberTypeEdit(QStringLiteral("add"), {}), QString());
    QCOMPARE(ui->lastInfo(), refusal);
    QVERIFY(open);
    if (!focus.isEmpty())
        QCOMPARE(focused, focus);
    // Still only the seeded 金卡, so no refused row wrote a type.
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Membertype"), 1.0);
}

void TestMemberDialogs::cardTypeWithTiers()
{
    // The tree is passed to the editor, which adds the new type as a child of its top node, as
    // checked below.
    QTreeWidget tree;
    // The item is owned by the tree; the pointer itself is not needed.
    auto* top = new QTreeWidgetItem(&tree, {QStringLiteral("所有类型")});
    Q_UNUSED(top);
    Clerk::OnNextDialog([&](QDialog& d) {
        Clerk::TypeInto(child<QLineEdit>(d, "Membertype"), QStringLiteral("储值卡"));
        Clerk::Click(child<QCheckBox>(d, "IsCZ"));
        Clerk::Click(child<QCheckBox>(d, "IsCZZS"));
        Clerk::TypeInto(child<QLineEdit>(d, "MrCZsum"), QStringLiteral("500"));
        // Two tiers, the second typed with a refused minus sign.
        Clerk::OnNextDialog([](QDialog& tiers) {
            auto* g = tiers.findChild<DbGrid*>();
            // Row 0 gets 100 with bonus 10; row 1 gets -500 with bonus 80. The stored 500 for the
            // bonus-80 row shows the minus sign was dropped.
            for (int i = 0; i < 2; ++i) {
                Clerk::Click(child<QPushButton>(tiers, "btAdd"));
                Clerk::ClickCell(g, i, QStringLiteral("czsum"));
                Clerk::Type(i == 0 ? QStringLiteral("100") : QStringLiteral("-500"));
                Clerk::Enter();
                Clerk::ClickCell(g, i, QStringLiteral("zssum"));
                Clerk::Type(i == 0 ? QStringLiteral("10") : QStringLiteral("80"));
                Clerk::Enter();
            }
            Clerk::Click(child<QPushButton>(tiers, "Btadd"));
        });
        Clerk::Click(child<QPushButton>(d, "btCZFA"));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    // An empty id means no save; the last info text is then printed as the failure message.
    const QString id = ShowMemberTypeEdit(QStringLiteral("add"), {}, &tree);
    QVERIFY2(!id.isEmpty(), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT IsCZZS FROM Z_Membertype WHERE Autoid = ?", {id.toInt()}), 1.0);
    QCOMPARE(num("SELECT MrCzSum FROM Z_Membertype WHERE Autoid = ?", {id.toInt()}), 500.0);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberCZFA WHERE Membertypenum = ?", {id.toInt()}), 2.0);
    QCOMPARE(num("SELECT czsum FROM Z_MemberCZFA WHERE zssum = 80"), 500.0);
    // 600 reaches the 500 tier, and 600 + 80 = 680. Only that tier's bonus is added; adding the
    // 100 tier's 10 as well would give 690.
    QCOMPARE(Members::StoredValueFor(db(), id.toInt(), 600), 680.0);
    // The type's node under the top node, named with its features.
    QCOMPARE(tree.topLevelItem(0)->childCount(), 1);
    // The node shows the type's name with its features in brackets, and carries the Autoid in
    // Qt::UserRole.
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("储值卡(储值)"));
    QCOMPARE(tree.topLevelItem(0)->child(0)->data(0, Qt::UserRole).toString(), id);

    // Edited: the tier editor writes at its "保存退出"; a row without an
    // amount is named by its position.
    Clerk::OnNextDialog([&](QDialog& d) {
        // One new empty row is added and saved straight away, so the editor refuses it by its row
        // number, 3.
        Clerk::OnNextDialog([](QDialog& tiers) {
            auto* g = tiers.findChild<DbGrid*>();
            Clerk::Click(child<QPushButton>(tiers, "btAdd"));
            Clerk::Click(child<QPushButton>(tiers, "Btadd"));
            Q_UNUSED(g);
            // Refused: the third row has no amount; drop it and keep two.
            Clerk::Click(child<QPushButton>(tiers, "btDel"));
            // Two stored tiers plus the added row make three; after two deletions one is left,
            // which Btadd then writes, giving the count of 1 below.
            Clerk::Click(child<QPushButton>(tiers, "btDel"));
            Clerk::Click(child<QPushButton>(tiers, "Btadd"));
        });
        Clerk::Click(child<QPushButton>(d, "btCZFA"));
        // The type dialog itself is closed without saving, so its return is empty, yet the tiers
        // written by the tier editor remain.
        Clerk::Click(child<QPushButton>(d, "Btclose"));
    });
    QCOMPARE(ShowMemberTypeEdit(QStringLiteral("edit"), id), QString());
    QVERIFY(ui->texts().contains(QStringLiteral("第3行数据，必须录入储值金额!!")));
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberCZFA WHERE Membertypenum = ?", {id.toInt()}), 1.0);
}

// A new stored-value card type named `name` with one bonus tier (100)
// entered in the tier editor, as the clerk types it.
void TestMemberDialogs::typeWithOneBonusTier(QDialog& d, const QString& name)
{
    // Both stored value and its bonus scheme are ticked, since the tier editor is reached through
    // the bonus scheme.
    Clerk::TypeInto(child<QLineEdit>(d, "Membertype"), name);
    Clerk::Click(child<QCheckBox>(d, "IsCZ"));
    Clerk::Click(child<QCheckBox>(d, "IsCZZS"));
    // Queued before btCZFA opens the tier editor; it adds one row with 100 and saves.
    Clerk::OnNextDialog([](QDialog& tiers) {
        Clerk::Click(child<QPushButton>(tiers, "btAdd"));
        Clerk::ClickCell(tiers.findChild<DbGrid*>(), 0, QStringLiteral("czsum"));
        Clerk::Type(QStringLiteral("100"));
        Clerk::Enter();
        Clerk::Click(child<QPushButton>(tiers, "Btadd"));
    });
    Clerk::Click(child<QPushButton>(d, "btCZFA"));
}

void TestMemberDialogs::cardTypeCancelledWritesNothing()
{
    // Tiers entered, then the bonus scheme cleared: saved without tiers.
    Clerk::OnNextDialog([&](QDialog& d) {
        typeWithOneBonusTier(d, QStringLiteral("甲卡"));
        // A second click unticks the bonus scheme after its tier was entered, so the type is saved
        // with no tiers.
        Clerk::Click(child<QCheckBox>(d, "IsCZZS"));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    QVERIFY(!ShowMemberTypeEdit(QStringLiteral("add"), {}).isEmpty());
    // The tier entered for 甲卡 was not written, because the scheme was unticked before the save.
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberCZFA"), 0.0);
    // Cancelled after tiers were entered: nothing at all.
    Clerk::OnNextDialog([&](QDialog& d) {
        typeWithOneBonusTier(d, QStringLiteral("乙卡"));
        // Escape closes the type dialog without saving.
        Clerk::Key(Qt::Key_Escape);
    });
    QCOMPARE(ShowMemberTypeEdit(QStringLiteral("add"), {}), QString());
    // Only 甲卡 exists; neither 乙卡 nor its tier reached the database.
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Membertype"), 1.0);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberCZFA"), 0.0);
}

void TestMemberDialogs::cardTypeInUseKeepsItsName()
{
    const int used = type({{"Membertype", "金卡"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 95}});
    const int free = type({{"Membertype", "银卡"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 98}});
    // A card of type "used" makes that type in use, which locks its name box.
    QVERIFY(Members::IssueCard(db(), {{"Cardnum", "C9"}, {"Membertypenum", used}}, {}, {},
                               QStringLiteral("Admin"))
                .ok);
    bool nameEnabled = true;
    Clerk::OnNextDialog([&](QDialog& d) {
        // Read as the dialog opens, before anything is typed.
        nameEnabled = child<QLineEdit>(d, "Membertype")->isEnabled();
        Clerk::TypeInto(child<QLineEdit>(d, "ZkLusum"), QStringLiteral("90"));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    // An edit that saves returns "g"; the add mode returns the new Autoid instead.
    QCOMPARE(ShowMemberTypeEdit(QStringLiteral("edit"), QString::number(used)),
             QStringLiteral("g"));
    QVERIFY(!nameEnabled);
    QCOMPARE(num("SELECT ZKluSum FROM Z_Membertype WHERE Autoid = ?", {used}), 90.0);
    // A free type is renamed, and may not upgrade to itself.
    Clerk::OnNextDialog([&](QDialog& d) {
        nameEnabled = child<QLineEdit>(d, "Membertype")->isEnabled();
        Clerk::TypeInto(child<QLineEdit>(d, "Membertype"), QStringLiteral("白银卡"));
        Clerk::Click(child<QCheckBox>(d, "ISjf"));
        Clerk::Click(child<QRadioButton>(d, "IsJfcs"));
        Clerk::TypeInto(child<QLineEdit>(d, "JFCSFen"), QStringLiteral("2"));
        Clerk::Click(child<QCheckBox>(d, "IsJFAutoup"));
        Clerk::TypeInto(child<QLineEdit>(d, "JfUpfen"), QStringLiteral("100"));
        // 银卡 is the name "free" had until this save, so picking it makes the type upgrade to
        // itself, which is refused.
        child<QComboBox>(d, "JfUpMembertype")->setCurrentText(QStringLiteral("银卡"));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
        // 金卡 is the "used" type, so the second save goes through and stores that type's Autoid.
        child<QComboBox>(d, "JfUpMembertype")->setCurrentText(QStringLiteral("金卡"));
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    QCOMPARE(ShowMemberTypeEdit(QStringLiteral("edit"), QString::number(free)),
             QStringLiteral("g"));
    QVERIFY(nameEnabled);
    QVERIFY(ui->texts().contains(QStringLiteral("按积分自动升级类型不能为自身类型！")));
    QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT Membertype FROM Z_Membertype WHERE Autoid = ?"),
                      {free})
                 .toString(),
             QStringLiteral("白银卡"));
    // The upgrade target is saved by Autoid, not by name.
    QCOMPARE(num("SELECT JfUpMembertypeId FROM Z_Membertype WHERE Autoid = ?", {free}),
             double(used));
}

// ---------------------------------------------------------------- points

void TestMemberDialogs::pointsAdjustment()
{
    // One point per purchase, so the card can hold points.
    const int id = type({{"Membertype", "积分卡"}, {"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 1}});
    // A discount-only type; its card C2 is used to reach the no-points refusal.
    const int noPoints =
        type({{"Membertype", "折扣卡"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 95}});
    QVERIFY(Members::IssueCard(db(), {{"Cardnum", "C1"}, {"Membertypenum", id}, {"Hyname", "张三"}},
                               {}, {}, QStringLiteral("Admin"))
                .ok);
    QVERIFY(Members::IssueCard(db(), {{"Cardnum", "C2"}, {"Membertypenum", noPoints}}, {}, {},
                               QStringLiteral("Admin"))
                .ok);
    // C1 starts with 40 points, the base for the figures below.
    QVERIFY(Members::AdjustPoints(db(), QStringLiteral("C1"), 40, {}, QStringLiteral("Admin")).ok);
    bool confirmEnabled = true;
    QString after;
    Clerk::OnNextDialog([&](QDialog& d) {
        // A card whose type has no points: refused at the query.
        Clerk::TypeInto(child<QLineEdit>(d, "Cardnum"), QStringLiteral("C2"), true);
        // After C2 is looked up, the confirm button is disabled because its type has no points.
        confirmEnabled = child<QPushButton>(d, "Btadd")->isEnabled();
        Clerk::TypeInto(child<QLineEdit>(d, "Cardnum"), QStringLiteral("C1"), true);
        // Down then Enter selects the next entry in tztype; the -10 preview shows it is the entry
        // that subtracts.
        Clerk::Click(child<QComboBox>(d, "tztype"));
        Clerk::Key(Qt::Key_Down);
        Clerk::Enter();
        Clerk::TypeInto(child<QLineEdit>(d, "EditJfSum"), QStringLiteral("50"));
        // The preview is read before saving: 40 − 50 = -10.
        after = child<QLabel>(d, "NewJfsum")->text();
        // Refused, because the balance would go below 0; the dialog stays for the next entry.
        Clerk::Click(child<QPushButton>(d, "Btadd"));
        // 40 − 15 = 25, the balance named in the confirmation and stored afterwards.
        Clerk::TypeInto(child<QLineEdit>(d, "EditJfSum"), QStringLiteral("15"));
        Clerk::TypeInto(child<QLineEdit>(d, "Nowrem"), QStringLiteral("补录"));
        // Set before the click, so the confirmation box that the save raises gets answer 1.
        ui->answer(1);
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    ShowJfEdit();
    QVERIFY(!confirmEnabled);
    QVERIFY(ui->texts().contains(
        QStringLiteral("当前会员卡类型为：\" 折扣卡 \" 无积分功能！ 无法完成操作！")));
    QCOMPARE(after, QStringLiteral("-10"));
    QVERIFY(ui->texts().contains(QStringLiteral("调整后积分不能小于0！")));
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).value(0),
             QStringLiteral("确认执行积分调整操作吗？\r\r会员卡号：C1,会员姓名：张三\r\r调整积分："
                            "-15,调整后积分：25"));
    QCOMPARE(ui->lastInfo(), QStringLiteral("执行完成！"));
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), 25.0);
    // The remark is saved as the fixed "积分调整。" prefix followed by the clerk's note, on the
    // B_Member row whose Cztypenum is jfdel.
    QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT Rem FROM B_Member WHERE Cztypenum = 'jfdel'"))
                 .toString(),
             QStringLiteral("积分调整。补录"));
}

void TestMemberDialogs::redemptionByDialog()
{
    const int id = type({{"Membertype", "积分卡"}, {"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 1}});
    // The card gets the password 123, which the redemption asks for below.
    QVERIFY(Members::IssueCard(db(), {{"Cardnum", "C1"}, {"Membertypenum", id}}, {},
                               QStringLiteral("123"), QStringLiteral("Admin"))
                .ok);
    QVERIFY(Members::AdjustPoints(db(), QStringLiteral("C1"), 100, {}, QStringLiteral("Admin")).ok);
    // The Autoid of A1's piece unit 个, used to register that unit as redeemable.
    const qint64 unit =
        ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Units = '个'"))
            .toLongLong();
    // The piece unit costs 20 points, so n pieces need n × 20 points.
    QVERIFY(Members::SaveRedeemableGoods(db(), {{0, unit, 20}}, QStringLiteral("Admin")).ok);
    Clerk::OnNextDialog([&](QDialog& d) {
        // Clicks the tab bar first, then selects page 1 directly.
        Clerk::Click(child<QTabWidget>(d, "PageControl1")->tabBar());
        child<QTabWidget>(d, "PageControl1")->setCurrentIndex(1);
        Clerk::TypeInto(child<QLineEdit>(d, "Cardnum"), QStringLiteral("C1"), true);
        Clerk::PickRow(0);
        Clerk::Click(child<QPushButton>(d, "btAddDh"));
        // The same goods again is refused.
        Clerk::PickRow(0);
        // Picking the same row again is refused with 所选商品已存在.
        Clerk::Click(child<QPushButton>(d, "btAddDh"));
        auto* g = child<DbGrid>(d, "dhGrid");
        Clerk::ClickCell(g, 0, QStringLiteral("quantity"));
        // 6 × 20 = 120 is more than the card's 100, so the save below is refused with both figures
        // in the message.
        Clerk::Type(QStringLiteral("6"));
        Clerk::Enter();
        // 6 x 20 is more than the card's 100.
        Clerk::Click(child<QPushButton>(d, "Btadd"));
        Clerk::ClickCell(g, 0, QStringLiteral("quantity"));
        // 4 × 20 = 80 fits, leaving 100 − 80 = 20 points.
        Clerk::Type(QStringLiteral("4"));
        Clerk::Enter();
        // Confirms the redemption question that the save raises before the password dialog opens.
        ui->answer(1);
        // Queued before the save that opens the password dialog; it types 123 into the dialog's
        // only line edit.
        Clerk::OnNextDialog([](QDialog& psw) {
            Clerk::TypeInto(psw.findChild<QLineEdit*>(), QStringLiteral("123"), true);
        });
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    ShowJfEdit();
    QVERIFY(ui->texts().contains(QStringLiteral("所选商品已存在")));
    QVERIFY(ui->texts().contains(QStringLiteral(
        "兑换商品所需积分超出客户当前积分！\r\r当前积分：100,兑换商品所需积分：120")));
    QCOMPARE(ui->lastInfo(), QStringLiteral("积分兑换完成！"));
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), 20.0);
    QCOMPARE(num("SELECT Quantity FROM B_MemberJFDH WHERE Cardnum = 'C1'"), 4.0);
    QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT Cknum FROM B_MemberJFDH")).toString(),
             QStringLiteral("CK1"));
    // The 4 redeemed pieces leave the default warehouse CK1: 100 − 4 = 96.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A1' AND Cknum = 'CK1'"), 96.0);
}

void TestMemberDialogs::redeemableGoodsList()
{
    Clerk::OnNextDialog([&](QDialog& d) {
        // Page 2 holds the list of redeemable goods.
        child<QTabWidget>(d, "PageControl1")->setCurrentIndex(2);
        // Both units ticked in the unit picker.
        Clerk::OnNextDialog([](QDialog& p) {
            auto* g = p.findChild<DbGrid*>();
            // The picker's grid fills after the dialog shows, so the test waits for A1's two units
            // before ticking them.
            QVERIFY(QTest::qWaitFor([g] { return g->model()->rowCount() >= 2; }));
            // Sel is set in the data set itself rather than by clicking the cells.
            for (int r = 0; r < 2; ++r)
                g->dataSet()->SetValue(r, QStringLiteral("Sel"), 1);
            Clerk::Click(p.findChild<QPushButton*>(QStringLiteral("BtMore")));
        });
        Clerk::Click(child<QPushButton>(d, "btAddGoods"));
        auto* g = child<DbGrid>(d, "goodsGrid");
        // Saving with a row without points is refused by its position.
        Clerk::ClickCell(g, 0, QStringLiteral("jfSum"));
        Clerk::Type(QStringLiteral("20"));
        Clerk::Enter();
        // Row 2 has no points yet, so this save is refused by its position.
        Clerk::Click(child<QPushButton>(d, "Btadd"));
        Clerk::ClickCell(g, 1, QStringLiteral("jfSum"));
        Clerk::Type(QStringLiteral("200"));
        Clerk::Enter();
        // With both rows filled, the second save writes both units.
        Clerk::Click(child<QPushButton>(d, "Btadd"));
    });
    ShowJfEdit();
    QVERIFY(ui->texts().contains(QStringLiteral("第2行商品，无兑换积分，请重新录入！")));
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberDhGoods"), 2.0);
    QCOMPARE(num("SELECT JfSum FROM Z_MemberDhGoods WHERE Units = '箱'"), 200.0);
    // A stored row is deleted at once; closing with an unsaved change asks.
    Clerk::OnNextDialog([&](QDialog& d) {
        child<QTabWidget>(d, "PageControl1")->setCurrentIndex(2);
        auto* g = child<DbGrid>(d, "goodsGrid");
        // Selects row 1, the box unit 箱, which btDelGoods then deletes.
        Clerk::ClickCell(g, 1, QStringLiteral("goodsname"));
        // Confirms the delete question; the row leaves the database right away, as the count of 1
        // shows.
        ui->answer(1);
        Clerk::Click(child<QPushButton>(d, "btDelGoods"));
        Clerk::ClickCell(g, 0, QStringLiteral("jfSum"));
        // An unsaved change to row 0, so closing asks whether to save.
        Clerk::Type(QStringLiteral("30"));
        Clerk::Enter();
        ui->answer(2); // No: close and drop the change
        Clerk::Click(child<QPushButton>(d, "Btclose"));
    });
    ShowJfEdit();
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberDhGoods"), 1.0);
    // Row 0 keeps its stored 20, since the change to 30 was dropped.
    QCOMPARE(num("SELECT JfSum FROM Z_MemberDhGoods"), 20.0);
    QVERIFY(ui->texts(QStringLiteral("msgbox"))
                .contains(QStringLiteral("兑换商品列表数据变动未保存！是否保存？")));
}

// ---------------------------------------------------------------- sales bills

namespace {
// A stored-value card with a 90 per cent member rate, 100 on it and the
// password "123", for the customer KH1.
void memberCard(TestMemberDialogs*, const QSqlDatabase& db, int typeId)
{
    // 100 received and 100 credited into account BK1, so the card holds 100, shown later as
    // 储值余额：100.00.
    Members::Money m;
    m.received = 100;
    m.credited = 100;
    m.banknum = QStringLiteral("BK1");
    m.bankname = QStringLiteral("基本户");
    const Members::Outcome o =
        Members::IssueCard(db,
                           {{"Cardnum", "C1"},
                            {"Membertypenum", typeId},
                            {"Hyname", "张三"},
                            {"Linkkhnum", "KH1"},
                            {"Linkkhname", "乙客户"}},
                           m, QStringLiteral("123"), QStringLiteral("Admin"));
    // QVERIFY2 returns only from this helper; the calling test goes on but is marked failed.
    QVERIFY2(o.ok, qPrintable(o.message));
}
} // namespace

void TestMemberDialogs::memberDeliveryByKeyboard()
{
    // Stored value, a member rate of 90 and 5 points per purchase on one type.
    const int id = type({{"Membertype", "会员卡"},
                         {"IsCZ", 1},
                         {"IsZK", 1},
                         {"IsZKlu", 1},
                         {"ZKluSum", 90},
                         {"IsJf", 1},
                         {"IsJfcs", 1},
                         {"JFCSFen", 5}});
    memberCard(this, db(), id);
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    // A new delivery opens with focus in the customer name box.
    QCOMPARE(Clerk::Focused(), f->khname);
    // YKH and Enter select KH1, whose linked card C1 fills the label and enables payment from the
    // card.
    Clerk::Type(QStringLiteral("YKH"));
    Clerk::Enter();
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    QVERIFY(f->Czsumlab->isVisible());
    QCOMPARE(f->Czsumlab->text(), QStringLiteral("会员卡号：C1,储值余额：100.00,状态：正常"));
    QVERIFY(f->IsCzGet->isEnabled());
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    // Paid from the card: the account box says so.
    QVERIFY(Clerk::TabTo(f->sfksum));
    // Ctrl+A selects the box's contents, so 45 replaces rather than adds to them.
    Clerk::Key(Qt::Key_A, Qt::ControlModifier);
    Clerk::Type(QStringLiteral("45"));
    QVERIFY(Clerk::TabTo(f->IsCzGet));
    // Space ticks IsCzGet; the account box then reads 储值结算 and is locked.
    Clerk::Key(Qt::Key_Space);
    QCOMPARE(f->bankname->text(), QStringLiteral("储值结算"));
    QVERIFY(!f->bankname->isEnabled());
    QVERIFY(Clerk::TabTo(g));
    // Goods from the picker take the member rate.
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"), {{QStringLiteral("Quantity"), "5"}}));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebate")).toDouble(), 90.0);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), 45.0);
    // A wrong password, then Escape: the save is refused.
    Clerk::OnNextDialog([](QDialog&) {
        Clerk::Type(QStringLiteral("999"));
        Clerk::Enter();
        Clerk::Key(Qt::Key_Escape);
    });
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    // QTRY waits until the refusal text appears.
    QTRY_VERIFY(ui->texts().contains(QStringLiteral("会员卡密码错误！无法保存单据！")));
    // The refused save leaves the bill in add mode.
    QCOMPARE(f->BillMode, BillMode::Add);
    QVERIFY(ui->texts().contains(QStringLiteral("密码错误！")));
    QCOMPARE(ui->lastInfo(), QStringLiteral("会员卡密码错误！无法保存单据！"));
    // The right one: saved with the card.
    Clerk::OnNextDialog([](QDialog&) {
        Clerk::Type(QStringLiteral("123"));
        Clerk::Enter();
    });
    // The second save gets the right password and goes through.
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    QCOMPARE(num("SELECT IsHy FROM B_GoodsOut WHERE Billnum = ?", {n}), 1.0);
    QCOMPARE(num("SELECT IsCzGet FROM B_GoodsOut WHERE Billnum = ?", {n}), 1.0);
    QCOMPARE(num("SELECT Czgetsum FROM B_GoodsOut WHERE Billnum = ?", {n}), 45.0);
    // After saving, the label shows only the card number.
    QCOMPARE(f->Czsumlab->text(), QStringLiteral("会员卡号：C1"));
    // Approved: the card pays, no receipt bill, points earned.
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    // 100 − 45 = 55 left on the card.
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'C1'"), 55.0);
    // JFCSFen is 5 points per purchase, and this is the card's one purchase.
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), 5.0);
    // Paid from the card, so no receipt bill is linked and the customer's receivable stays 0.
    QCOMPARE(
        ScalarOn(db(), QStringLiteral("SELECT BillGetNum FROM B_GoodsOut WHERE Billnum = ?"), {n})
            .toString()
            .trimmed(),
        QString());
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH1'"), 0.0);
    // Shown again: the stored-value card.
    f->OpenBill(n, 1);
    QVERIFY(f->IsCzGet->isChecked());
    QVERIFY(!f->IsCzGet->isEnabled());
    QCOMPARE(f->Czsumlab->text(), QStringLiteral("储值结算卡号：C1"));
}

// The card password asked by its own modal dialog, as in the program (not
// the tests' dialog runner): after the password and Enter the delivery is
// saved and its window stays, active, with the keyboard in it; the Enter
// keys that follow move through the bill and close nothing.
void TestMemberDialogs::passwordDialogGivesTheWindowBack()
{
    // Stored value only, with no discount, so the line's price 9 is used as typed.
    const int id = type({{"Membertype", "会员卡"}, {"IsCZ", 1}});
    memberCard(this, db(), id);
    // 1024 × 688 is the same size as the first row of deliveryAtBothSizes.
    area = std::make_unique<QMdiArea>();
    area->resize(1024, 688);
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    SetMdiArea(area.get());
    OpenBillByType(QStringLiteral("XSCK"), QString(), false);
    QMdiSubWindow* sub = area->activeSubWindow();
    QVERIFY(sub);
    // OpenBillByType shows the bill in the area's active sub-window; the widget must be a
    // SalesMemberBill.
    auto* f = qobject_cast<SalesMemberBill*>(sub->widget());
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    Clerk::TypeInto(f->khname, QStringLiteral("YKH"), true);
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    QVERIFY(Clerk::TabTo(f->sfksum));
    Clerk::Key(Qt::Key_A, Qt::ControlModifier);
    Clerk::Type(QStringLiteral("45"));
    QVERIFY(Clerk::TabTo(f->IsCzGet));
    Clerk::Key(Qt::Key_Space);
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    // Five at price 9: 5 × 9 = 45, the amount entered as received.
    QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("A1"),
                              {{QStringLiteral("Quantity"), "5"}, {QStringLiteral("Price"), "9"}}));
    // The program's own modal loop: the password typed into the dialog that
    // has the keyboard, then Enter.
    SetDialogRunner({});
    // Filled in by the timer with the title of the dialog it answered.
    QString asked;
    // The password dialog blocks in its own loop, so a 20 ms timer keeps polling from inside that
    // loop.
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        QWidget* d = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        // Acts only once a modal widget is active and holds the keyboard focus; before that, the
        // tick does nothing.
        if (!d || !focus || !d->isAncestorOf(focus))
            return;
        // Stopped before typing, so the password is entered exactly once.
        answer.stop();
        asked = d->windowTitle();
        QTest::keyClicks(focus, QStringLiteral("123"));
        QTest::keyClick(focus, Qt::Key_Return);
    });
    answer.start();
    // The save opens the modal password dialog, and the timer answers it.
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(asked, QStringLiteral("会员密码录入"));
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    QVERIFY2(f->CurBillnum.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    // Lets events posted as the dialog closes run before the window is checked.
    QTest::qWait(50);
    QVERIFY(area->subWindowList().contains(sub));
    QVERIFY(sub->isVisible() && f->isVisible());
    QCOMPARE(area->activeSubWindow(), sub);
    // Activation comes back asynchronously, so QTRY waits for it.
    QTRY_COMPARE(QApplication::activeWindow(), area.get());
    QCOMPARE(QApplication::focusWidget(), f->DBGridEh1);
    // Three Enters move through the bill; the checks after them show the window is still open.
    for (int i = 0; i < 3; ++i)
        Clerk::Enter();
    QVERIFY(area->subWindowList().contains(sub));
    QVERIFY(f->isVisible());
}

void TestMemberDialogs::memberPriceQuestion_data()
{
    // Answer 1 takes member prices, giving rate 90; answer 0 keeps rate 100.
    QTest::addColumn<int>("answer");
    QTest::addColumn<double>("rebate");
    QTest::newRow("OK: member prices") << 1 << 90.0;
    QTest::newRow("Cancel: default prices") << 0 << 100.0;
}

void TestMemberDialogs::memberPriceQuestion()
{
    QFETCH(int, answer);
    QFETCH(double, rebate);
    // Rate 90 with stored value, so the card's customer triggers the price question.
    const int id =
        type({{"Membertype", "会员卡"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 90}, {"IsCZ", 1}});
    memberCard(this, db(), id);
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    // Lines first, for a customer without a card.
    Clerk::Type(QStringLiteral("BKH"));
    Clerk::Enter();
    QVERIFY(!f->Czsumlab->isVisible());
    QVERIFY(!f->IsCzGet->isEnabled());
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    QVERIFY(
        Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("A1"), {{QStringLiteral("Quantity"), "2"}}));
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebate")).toDouble(), 100.0);
    // The member customer: asked.
    ui->answer(answer);
    Clerk::TypeInto(f->khname, QStringLiteral("YKH"));
    Clerk::Tab();
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));
    QCOMPARE(ui->texts(QStringLiteral("msgbox")),
             QStringList{QStringLiteral("该客户为会员客户，是否调用折扣价格?")});
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebate")).toDouble(), rebate);
    // Two A1 at 10: 2 × 10 × rebate / 100, so 18 at rate 90 and 20 at rate 100.
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Unitsum")).toDouble(), rebate / 100 * 20);
    // Back to the customer without a card: default prices again.
    Clerk::TypeInto(f->khname, QStringLiteral("BKH"));
    Clerk::Tab();
    // Switching back to the customer with no card resets the rate to 100.
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Rebate")).toDouble(), 100.0);
    QVERIFY(!f->Czsumlab->isVisible());
    // Only the first question was shown; going back to KH2 asks nothing.
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).size(), 1);
}

// "取消" of an edit keeps the bill and its card; "取消" of a new bill
// leaves no card behind in the emptied window.
void TestMemberDialogs::cancelForgetsTheCard()
{
    const int id = type({{"Membertype", "会员卡"}, {"IsCZ", 1}});
    memberCard(this, db(), id);
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    // QVERIFY and QCOMPARE inside this lambda return only from the lambda, not from the test.
    auto memberBill = [&] {
        QCOMPARE(Clerk::Focused(), f->khname);
        Clerk::Type(QStringLiteral("YKH"));
        Clerk::Enter();
        QVERIFY(f->Czsumlab->isVisible());
        Clerk::Type(QStringLiteral("总仓"));
        Clerk::Enter();
        QVERIFY(Clerk::TabTo(f->sfksum));
        Clerk::Key(Qt::Key_A, Qt::ControlModifier);
        // 10 paid from the card against one A1, whose sale price is 10.
        Clerk::Type(QStringLiteral("10"));
        QVERIFY(Clerk::TabTo(f->IsCzGet));
        Clerk::Key(Qt::Key_Space);
        QVERIFY(f->IsCzGet->isChecked());
        QVERIFY(Clerk::TabTo(g));
        QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"), {{QStringLiteral("Quantity"), "1"}}));
    };
    memberBill();
    // Queued before Ctrl+S opens the password dialog; it types 123 and Enter.
    Clerk::OnNextDialog([](QDialog&) {
        Clerk::Type(QStringLiteral("123"));
        Clerk::Enter();
    });
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    // Edit, then cancel: the bill stays, and so does its card.
    Clerk::Key(Qt::Key_F2);
    QTRY_COMPARE(f->BillMode, BillMode::Edit);
    Clerk::Click(f->Bqx);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    QCOMPARE(f->CurBillnum, n);
    // The cancelled edit keeps the card that the saved bill carries.
    QCOMPARE(f->Member().cardnum, QStringLiteral("C1"));
    QVERIFY(f->Czsumlab->isVisible());
    QVERIFY(f->IsCzGet->isChecked());
    // A new bill paid from the card, dropped with "取消" and "否".
    Clerk::Key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Add);
    memberBill();
    // Answers 2 to the save question raised by cancelling the changed new bill, so the bill is
    // dropped unsaved.
    ui->answer(2);
    Clerk::Click(f->Bqx);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    QVERIFY(
        ui->texts(QStringLiteral("msgdlg")).contains(QStringLiteral("数据已修改，是否保存数据？")));
    QVERIFY(f->CurBillnum.isEmpty());
    // Every member field of the window is reset, not just the label.
    QCOMPARE(f->Member().member, 0);
    QVERIFY(f->Member().cardnum.isEmpty());
    QCOMPARE(f->Member().state, 0);
    QVERIFY(!f->Czsumlab->isVisible());
    QVERIFY(!f->IsCzGet->isChecked());
    QVERIFY(!f->IsCzGet->isEnabled());
    QVERIFY(f->bankname->text().isEmpty());
    // Only the first delivery was saved; the dropped one wrote nothing.
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut"), 1.0);
    // The next bill, for a customer without a card, is offered none.
    Clerk::Key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Add);
    Clerk::Type(QStringLiteral("BKH"));
    Clerk::Enter();
    QVERIFY(!f->Czsumlab->isVisible());
    QVERIFY(!f->IsCzGet->isEnabled());
    // With no card, the account picker selbank is shown again.
    QVERIFY(f->selbank->isVisible());
}

void TestMemberDialogs::accountBoxTakesTyping_data()
{
    // The route by which the window reaches the next new or edited delivery.
    QTest::addColumn<QString>("road");
    QTest::newRow("前单 to a delivery paid in cash, Ctrl+N") << "new";
    QTest::newRow("前单 to a delivery paid in cash, F2") << "edit";
    QTest::newRow("a new bill paid from the card dropped, Ctrl+N") << "dropped";
}

// Whatever bill the window showed before, a new or edited delivery takes
// the settlement account typed into its box.
void TestMemberDialogs::accountBoxTakesTyping()
{
    QFETCH(QString, road);
    const int id = type({{"Membertype", "会员卡"}, {"IsCZ", 1}});
    memberCard(this, db(), id);
    // A second account, BK2, for the typing checked at the end.
    exec(QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) "
                        "VALUES ('BK2', '备用金', 0, 0, 0)"));
    TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    DbGrid* g = f->DBGridEh1;
    // A delivery to 丙客户, who has no card, 10 received in cash into 基本户.
    QCOMPARE(Clerk::Focused(), f->khname);
    Clerk::Type(QStringLiteral("BKH"));
    Clerk::Enter();
    Clerk::Type(QStringLiteral("总仓"));
    Clerk::Enter();
    Clerk::TypeInto(f->sfksum, QStringLiteral("10"));
    // Typing BK1 into the account box sets CurBanknum and shows the name 基本户.
    Clerk::TypeInto(f->bankname, QStringLiteral("BK1"), true);
    QCOMPARE(f->CurBanknum, QStringLiteral("BK1"));
    QVERIFY(Clerk::TabTo(g));
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A1"), {{QStringLiteral("Quantity"), "1"}}));
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("XSCK")), qPrintable(ui->lastInfo()));
    Clerk::Key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Add);
    // Pays a new bill from the card, which fills the account box with 储值结算, then drops it with 取消
    // and answer 2.
    if (road == QLatin1String("dropped")) {
        // To 乙客户, paid from the card, then "取消" and "否".
        Clerk::Type(QStringLiteral("YKH"));
        Clerk::Enter();
        Clerk::TypeInto(f->sfksum, QStringLiteral("10"));
        QVERIFY(Clerk::TabTo(f->IsCzGet));
        Clerk::Key(Qt::Key_Space);
        QCOMPARE(f->bankname->text(), QStringLiteral("储值结算"));
        ui->answer(2);
        Clerk::Click(f->Bqx);
        QTRY_COMPARE(f->BillMode, BillMode::Browse);
        QVERIFY(f->CurBillnum.isEmpty());
    } else {
        // Btup shows the previous bill, the saved cash delivery, in browse mode with its account
        // 基本户.
        Clerk::Click(f->Btup);
        QTRY_COMPARE(f->CurBillnum, n);
        QCOMPARE(f->BillMode, BillMode::Browse);
        QCOMPARE(f->bankname->text(), QStringLiteral("基本户"));
    }
    // The edit route works on the loaded cash bill; the other routes start a new bill.
    if (road == QLatin1String("edit")) {
        Clerk::Key(Qt::Key_F2);
        QTRY_COMPARE(f->BillMode, BillMode::Edit);
    } else {
        Clerk::Key(Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(f->BillMode, BillMode::Add);
    }
    // BK2 typed into the box must select 备用金, whether the box last held 基本户 or 储值结算.
    Clerk::TypeInto(f->bankname, QStringLiteral("BK2"), true);
    QCOMPARE(f->bankname->text(), QStringLiteral("备用金"));
    QCOMPARE(f->CurBanknum, QStringLiteral("BK2"));
}

void TestMemberDialogs::returnRefundedToCard()
{
    const int id =
        type({{"Membertype", "会员卡"}, {"IsCZ", 1}, {"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 5}});
    memberCard(this, db(), id);
    // An expired card of another customer is shown in red and cannot be used.
    QVERIFY(Members::IssueCard(db(),
                               {{"Cardnum", "C2"},
                                {"Membertypenum", id},
                                {"Linkkhnum", "KH2"},
                                {"YxSdate", "2020-01-01"},
                                {"YxEdate", "2020-12-31"}},
                               {}, {}, QStringLiteral("Admin"))
                .ok);
    // IsYxq and YxEdate are set directly in Z_Member so the card counts as expired.
    exec(QStringLiteral("UPDATE Z_Member SET IsYxq = 1, YxEdate = '2020-12-31' WHERE Cardnum = "
                        "'C2'"));
    TBill_GoodsOutBackfrm* f = ShowBillGoodsOutBack(QStringLiteral("test"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    // The return window does not open with focus in the customer box, so the test tabs there.
    QVERIFY(Clerk::TabTo(f->khname));
    Clerk::Type(QStringLiteral("BKH"));
    Clerk::Enter();
    // An expired card is named with its state, and paying from the card stays disabled.
    QCOMPARE(f->Czsumlab->text(), QStringLiteral("会员卡号：C2,状态：过期"));
    QVERIFY(!f->IsCzGet->isEnabled());
    // Z_Member is read for C2's Ztnum, which must be 5 at this point.
    QCOMPARE(num("SELECT Ztnum FROM Z_Member WHERE Cardnum = 'C2'"), 5.0);
    // Switching to KH1 brings up card C1, which is valid, so the box is enabled.
    Clerk::TypeInto(f->khname, QStringLiteral("YKH"));
    Clerk::Tab();
    QVERIFY(f->IsCzGet->isEnabled());
    Clerk::TypeInto(f->ckname, QStringLiteral("总仓"));
    Clerk::Tab();
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    QVERIFY(
        Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("A1"), {{QStringLiteral("Quantity"), "2"}}));
    // Ticking the box fills the account with 储值结算, as for a delivery.
    Clerk::Click(f->IsCzGet);
    QCOMPARE(f->bankname->text(), QStringLiteral("储值结算"));
    // Two A1 at 10: 2 × 10 = 20 refunded to the card.
    Clerk::TypeInto(f->sfksum, QStringLiteral("20"));
    // No password is asked for a refund.
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(QStringLiteral("XSTH")), qPrintable(ui->lastInfo()));
    // F9 approves the return; approval puts the refund on the card.
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    // 100 + 20 = 120 on C1.
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'C1'"), 120.0);
    // The refund is logged in B_Member as a czadd row carrying the return's bill number.
    QCOMPARE(num("SELECT CzSum FROM B_Member WHERE Billnum = ? AND Cztypenum = 'czadd'", {n}),
             20.0);
    QCOMPARE(
        ScalarOn(db(), QStringLiteral("SELECT Cardnum FROM B_GoodsOutBack WHERE Billnum = ?"), {n})
            .toString(),
        QStringLiteral("C1"));
}

void TestMemberDialogs::deliveryAtBothSizes_data()
{
    QTest::addColumn<QSize>("size");
    // Two area sizes; each row repeats the check for a delivery and for a return.
    QTest::newRow("1024x768") << QSize(1024, 768 - 80);
    QTest::newRow("1600x1000") << QSize(1600, 1000 - 80);
}

void TestMemberDialogs::deliveryAtBothSizes()
{
    QFETCH(QSize, size);
    const int id = type({{"Membertype", "会员卡"}, {"IsCZ", 1}});
    memberCard(this, db(), id);
    area = std::make_unique<QMdiArea>();
    area->resize(size);
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
    SetMdiArea(area.get());
    // XSCK opens a delivery and XSTH a return; both must cast to SalesMemberBill.
    for (const char* code : {"XSCK", "XSTH"}) {
        OpenBillByType(QString::fromLatin1(code), QString(), false);
        auto* f = qobject_cast<SalesMemberBill*>(area->activeSubWindow()->widget());
        QVERIFY(f);
        QVERIFY(Clerk::Show(f));
        Clerk::TypeInto(f->khname, QStringLiteral("YKH"));
        Clerk::Tab();
        // The card's label and box are whole inside the header.
        QVERIFY(f->Czsumlab->isVisible());
        // Mapped into the bill widget's own coordinates, so the check is against f->rect().
        const QRect label(f->Czsumlab->mapTo(f, QPoint(0, 0)), f->Czsumlab->size());
        const QRect box(f->IsCzGet->mapTo(f, QPoint(0, 0)), f->IsCzGet->size());
        QVERIFY(f->rect().contains(box));
        // The label passes if it is wide enough for its text or lies wholly inside the bill.
        QVERIFY(f->Czsumlab->width() >= f->Czsumlab->sizeHint().width() ||
                f->rect().contains(label));
        // Set to 0 before the next bill opens and before cleanup closes the windows.
        f->IsModified = 0;
    }
}

// QTEST_MAIN creates the application and runs each slot in turn, with init before and cleanup
// after every test function and every data row.
QTEST_MAIN(TestMemberDialogs)
#include "tst_memberdialogs.moc"
