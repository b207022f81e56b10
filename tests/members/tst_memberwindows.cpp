// The member windows driven as a clerk drives them: the member list (tree,
// quick find, details and history, disable and "反禁用", delete refused),
// issuing a card and the card operations from it, the card operations from
// the main menu, the stored-value dialog and the member picker.
#include "CardInfo.h"
#include "CardOp.h"
#include "CardPassword.h"
#include "Clerk.h"
#include "CzEdit.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "MemberAdd.h"
#include "MemberList.h"
#include "MemberOps.h"
#include "Members.h"
#include "Password.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SelectMember.h"
#include "TestDb.h"
#include "Watchdog.h"
#include "Z_StopZl.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Hash of "123", made once in initTestCase and written into A001's CardPsw by every init, so each
// slot avoids hashing again.
QString g_hash123;

// The two sizes a shop's screen has, less the main window's bars.
const QSize kSmall(1024, 768 - 80);
const QSize kLarge(1600, 1000 - 80);

// Clicks the centre of the item's visual rectangle in the viewport, so the item must be on screen
// for the click to reach it.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

QTreeWidgetItem* nodeNamed(QTreeWidget* tree, const QString& caption)
{
    // findItems matches column 0 exactly and searches child items too. The first match is
    // returned, or nullptr when no item has that caption.
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The card numbers the list shows, in order.
QStringList listed(const TZ_Memberfrm* f)
{
    // Reads the rows of ADOQuery1 in the order the grid holds them. This order is what the list
    // comparisons check.
    QStringList out;
    for (int r = 0; r < f->ADOQuery1->RecordCount(); ++r)
        out << f->ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString();
    return out;
}

// The row of a card clicked in the list.
bool clickCard(TZ_Memberfrm* f, const QString& card)
{
    // Clicks the Cardnum cell of the first row holding card. It returns false when the card is not
    // listed, so QVERIFY(clickCard(...)) also checks that the card is present.
    for (int r = 0; r < f->ADOQuery1->RecordCount(); ++r)
        if (f->ADOQuery1->Value(r, QStringLiteral("Cardnum")).toString() == card)
            return Clerk::ClickCell(f->grid, r, QStringLiteral("Cardnum"));
    return false;
}

// An entry of the card-operation menu, chosen with the mouse.
void chooseCardOp(TZ_Memberfrm* f, const QString& caption)
{
    // SpeedButton1 pops up CardOpMenu. After the menu is exposed, the action whose text equals
    // caption is clicked at its centre. QFAIL here ends only this helper, but it still marks the
    // slot as failed.
    Clerk::Click(f->SpeedButton1);
    QMenu* menu = f->CardOpMenu;
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (QAction* a : menu->actions())
        if (a->text() == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no entry ") + caption));
}

// The card-password dialog: `typed` and Enter (then Escape, when the
// password was wrong and the dialog stays).
void answerPassword(const QString& typed)
{
    // Each call queues one handler. Two calls in a row therefore answer two password dialogs in
    // turn, as the card-change slot does with a wrong and then a right password.
    Clerk::OnNextDialog([typed](QDialog& d) {
        Clerk::Type(typed);
        Clerk::Enter();
        if (d.isVisible())
            Clerk::Key(Qt::Key_Escape);
    });
}

} // namespace

// Every slot starts from the types, tiers and five cards that init writes, and cleanup tears down
// windows and dialogs before the database goes.
class TestMemberWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listAtBothSizes_data();
    void listAtBothSizes();
    void quickFindFollowsTheTree_data();
    void quickFindFollowsTheTree();
    void disableAndReactivate();
    void deleteRefusedOnceIssued_data();
    void deleteRefusedOnceIssued();
    void issueFromTheList();
    void issueProposesStoredValue_data();
    void issueProposesStoredValue();
    void issueRefusesATakenNumber();
    void editLeavesNumberTypeAndMoney();
    void lostThenBackFromTheList();
    void changeCardWrongThenRightPassword();
    void takeBackFromTheList();
    void renewFromTheMenu_data();
    void renewFromTheMenu();
    void passwordChangeNeedsTheOldOne();
    void topUpAndAdjust();
    void topUpRefusals_data();
    void topUpRefusals();
    void pickerFindsAndExpires();
    void pickerMultiSelect();

private:
    // All helpers use DmFrm's main connection, the one the windows themselves read and write.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // COUNT and money columns come back as doubles, which is why they are compared with values
    // such as 1.0 or 110.0.
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // Trimmed, so spaces around a stored value do not affect the comparison.
    QString text(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toString().trimmed();
    }
    void exec(const QString& sql, const Binds& b = {}) { MustExec(db(), sql, b); }
    TZ_Memberfrm* openList(QSize size = kSmall);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<QMdiArea> area;
    // Autoids of 金卡 and 普通卡, read in init and used as Membertypenum when issuing cards and opening
    // the add dialog.
    qint64 gold = 0, plain = 0;
};

// Light hashing is switched on before the single hash of "123" is made, so that hash and any made
// later in the run use the same hashing. Grid designs for the member and stop windows are
// registered once for the run.
void TestMemberWindows::initTestCase()
{
    UseLightPasswordHashing();
    g_hash123 = HashPassword(QStringLiteral("123"));
    RegisterMemberGridDesigns();
    RegisterStopZlGridDesigns();
}

void TestMemberWindows::init()
{
    // Pauses the watchdog for the whole of init, while the database is built and the cards are
    // issued.
    Watchdog::Pause pause;
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    // The options must open before any type or card is written; a failure stops the slot here.
    QVERIFY(DmFrm->OpenOptions());
    // 金卡: stored value with the bonus tiers 100 -> 10 and 500 -> 80, and
    // points; 普通卡: a discount and a validity of 365 days.
    exec(QStringLiteral("INSERT INTO Z_Membertype (Membertype, XSsum, IsJf, IsJfje, Jfjesum, "
                        "JfjeFen, IsCZ, MrCzSum, IsCzjf, Czjfsum, CzjfFen, IsCZZS, IsZK, IsZKlu, "
                        "ZKluSum, IsYxq, CardYxq, IsYxcs, CardYxcs) VALUES ('金卡', 0, 1, 1, 10, "
                        "1, 1, 0, 1, 10, 1, 1, 0, 0, 0, 0, 0, 0, 0)"));
    // 普通卡 has the discount and a validity of 365 days, but no stored value and no points. Its
    // cards therefore get no stored value and later refuse a top-up.
    exec(QStringLiteral("INSERT INTO Z_Membertype (Membertype, XSsum, IsJf, IsCZ, IsCZZS, IsZK, "
                        "IsZKlu, ZKluSum, IsYxq, CardYxq, IsYxcs, CardYxcs) VALUES ('普通卡', 20, "
                        "0, 0, 0, 1, 1, 95, 1, 365, 0, 0)"));
    gold = num(QStringLiteral("SELECT Autoid FROM Z_Membertype WHERE Membertype = '金卡'"));
    plain = num(QStringLiteral("SELECT Autoid FROM Z_Membertype WHERE Membertype = '普通卡'"));
    // The gold tiers: receiving 100 adds 10 and receiving 500 adds 80. The add-dialog cases show
    // that only the highest tier reached counts: 300 stores 310 and 499 stores 509.
    for (const auto& [cz, zs] : {std::pair{100, 10}, std::pair{500, 80}})
        exec(QStringLiteral("INSERT INTO Z_MemberCZFA (Membertypenum, czsum, zssum) VALUES (?, ?, "
                            "?)"),
             {gold, cz, zs});
    // A001 issued with a password and 100 received (110 stored); A002
    // issued without; B001 due to expire; D001 disabled and past its end;
    // N001 written without any ledger row.
    auto issue = [&](const char* card, const char* name, qint64 type, double received,
                     const char* password, const char* phone, const char* tel) {
        // Only gold cards get a stored value, from StoredValueFor; plain cards store 0 whatever is
        // received. Every issue uses account 0001 (现金), an empty password and the clerk Admin.
        const Members::Outcome o = Members::IssueCard(
            db(),
            {{"Cardnum", card},
             {"Membertypenum", type},
             {"Hyname", name},
             {"Phone", phone},
             {"tel", tel}},
            {received, type == gold ? Members::StoredValueFor(db(), int(type), received) : 0,
             QStringLiteral("0001"), QStringLiteral("现金")},
            QLatin1String(password), QStringLiteral("Admin"));
        QVERIFY2(o.ok, qPrintable(o.message));
    };
    // A001 receives 100, so the first tier makes its stored value 110.
    issue("A001", "张三", gold, 100, "", "13900000001", "");
    // The password "123", hashed once for the whole run.
    exec(QStringLiteral("UPDATE Z_Member SET CardPsw = ? WHERE Cardnum = 'A001'"), {g_hash123});
    issue("A002", "李四", gold, 0, "", "138", "0571");
    // B001 is a plain card with 20 received and no stored value. Its end is set to yesterday, so
    // the first opening of the list already shows it as expired.
    issue("B001", "王五", plain, 20, "", "", "");
    exec(QStringLiteral("UPDATE Z_Member SET YxEdate = ? WHERE Cardnum = 'B001'"),
         {QDate::currentDate().addDays(-1)});
    // D001 is written straight into Z_Member with no ledger rows: disabled, with validity on and
    // an end three days past.
    exec(QStringLiteral("INSERT INTO Z_Member (Cardnum, Membertypenum, Membertype, Ztnum, ztname, "
                        "Hyname, Py, IsYxq, YxEdate, IsStop, CardPsw) VALUES ('D001', ?, '普通卡', "
                        "6, '禁用', '赵六', 'ZL', 1, ?, 0, '')"),
         {plain, QDate::currentDate().addDays(-3)});
    // N001 has no validity and no ledger rows, which makes it the one card the delete slot can
    // remove.
    exec(QStringLiteral("INSERT INTO Z_Member (Cardnum, Membertypenum, Membertype, Ztnum, ztname, "
                        "Hyname, Py, IsYxq, IsStop, CardPsw) VALUES ('N001', ?, '普通卡', 1, "
                        "'正常', '钱七', 'QQ', 0, 0, '')"),
         {plain});
    // Clears Clerk's dialog state after seeding, before the slot body queues its own handlers.
    Clerk::ResetDialogs();
}

void TestMemberWindows::cleanup()
{
    // Any dialog that opened without a queued handler fails the slot and is named in the message.
    QVERIFY2(Clerk::UnexpectedDialogs().isEmpty(),
             qPrintable(Clerk::UnexpectedDialogs().join(QLatin1Char(','))));
    // A card-operation menu can still be open after a slot, so every top-level QMenu is closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w))
            w->close();
    if (area)
        area->closeAllSubWindows();
    // Windows closed above are deleted later by Qt. Flushing those deletions here destroys them
    // while the MDI area and the database still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    area.reset();
    SetMdiArea(nullptr);
    SetDialogRunner({});
    t.reset();
    ui.reset();
}

// Builds a fresh MDI area of the given size, shows it and registers it before the list is opened
// through RunAction. It returns nullptr if the area is never exposed or the list fails to show, so
// each caller checks the result with QVERIFY.
TZ_Memberfrm* TestMemberWindows::openList(QSize size)
{
    area = std::make_unique<QMdiArea>();
    area->resize(size);
    area->show();
    if (!QTest::qWaitForWindowExposed(area.get()))
        return nullptr;
    SetMdiArea(area.get());
    TZ_Memberfrm* f = nullptr;
    RunAction([&] { f = OpenMembers(); });
    if (!f || !Clerk::Show(f))
        return nullptr;
    return f;
}

void TestMemberWindows::listAtBothSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1024x768") << kSmall;
    QTest::newRow("1600x1000") << kLarge;
}

void TestMemberWindows::listAtBothSizes()
{
    QFETCH(QSize, size);
    TZ_Memberfrm* f = openList(size);
    QVERIFY(f);
    // The tree names each type with its features; the root lists every
    // card but the disabled one, and B001 shows as expired at once.
    QTreeWidgetItem* root = f->categoryTree->topLevelItem(0);
    // The root is the first top-level item, and its children follow the order in which init
    // inserted the types.
    QCOMPARE(root->text(0), QStringLiteral("会员卡类型"));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("金卡(积分,储值)"));
    QCOMPARE(root->child(1)->text(0), QStringLiteral("普通卡(折扣)"));
    // D001 is missing because it is disabled. B001 is listed although it is expired.
    QCOMPARE(listed(f), (QStringList{"A001", "A002", "B001", "N001"}));
    QCOMPARE(text(QStringLiteral("SELECT ztname FROM Z_Member WHERE Cardnum = 'B001'")),
             QStringLiteral("过期"));
    QVERIFY(f->grid->isVisible() && f->pages->isVisible());
    // At both sizes the grid keeps a usable area next to the pages.
    QVERIFY(f->grid->width() > 300 && f->grid->height() > 100);

    // The details of the card clicked, then its history page.
    QVERIFY(clickCard(f, QStringLiteral("A001")));
    // A001: 110 stored, 100 received plus the 10 of the first tier. The stored total is 110 and
    // the received total 100.
    QCOMPARE(f->lbcz->text(), QStringLiteral("110.00"));
    QCOMPARE(f->lbczall->text(), QStringLiteral("110.00"));
    QCOMPARE(f->lbskall->text(), QStringLiteral("100.00"));
    QCOMPARE(f->lbzt->text(), QStringLiteral("正常"));
    // Clicks the second tab through its tab bar, as a mouse would.
    QTest::mouseClick(f->pages->tabBar(), Qt::LeftButton, {},
                      f->pages->tabBar()->tabRect(1).center());
    QCOMPARE(f->pages->currentIndex(), 1);
    QStringList codes;
    for (int r = 0; r < f->ADOHistory->RecordCount(); ++r)
        codes << f->ADOHistory->Value(r, QStringLiteral("Cztypenum")).toString();
    // A001's history in order: the opening, the stored value, the money received and the points of
    // the receipt. These are the four B_Member rows that later slots count.
    QCOMPARE(codes, (QStringList{"kk", "czadd", "sk", "jfadd"}));
    // Another card: the page follows.
    QVERIFY(clickCard(f, QStringLiteral("B001")));
    QCOMPARE(f->lbzt->text(), QStringLiteral("过期"));
    // The plain type has no stored value and no points, so B001 has only its opening and its
    // receipt.
    QCOMPARE(f->ADOHistory->RecordCount(), 2); // kk, sk
}

void TestMemberWindows::quickFindFollowsTheTree_data()
{
    // node is the tree caption clicked before typing, typed goes into Qfind, and cards is the list
    // expected after the find.
    QTest::addColumn<QString>("node"); // empty: the root
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("root by name") << ""
                                  << "李" << QStringList{"A002"};
    // "00" matches inside card numbers, so every listed card is found.
    QTest::newRow("root by number") << ""
                                    << "00" << QStringList{"A001", "A002", "B001", "N001"};
    // Lowercase "qq" finds N001, whose mnemonic is stored as "ZL"-style capitals "QQ", so the
    // mnemonic match ignores case.
    QTest::newRow("root by mnemonic") << ""
                                      << "qq" << QStringList{"N001"};
    QTest::newRow("type node") << "普通卡(折扣)"
                               << "00" << QStringList{"B001", "N001"};
    // 张三 holds gold card A001, so the find under the plain node finds nothing.
    QTest::newRow("type node, other type's card") << "普通卡(折扣)"
                                                  << "张" << QStringList{};
    QTest::newRow("disabled card not found") << ""
                                             << "赵六" << QStringList{};
    // "%" is matched as a plain character rather than a wildcard, so no card matches.
    QTest::newRow("percent matches itself") << ""
                                            << "%" << QStringList{};
}

void TestMemberWindows::quickFindFollowsTheTree()
{
    QFETCH(QString, node);
    QFETCH(QString, typed);
    QFETCH(QStringList, cards);
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    if (!node.isEmpty())
        clickItem(f->categoryTree, nodeNamed(f->categoryTree, node));
    Clerk::TypeInto(f->Qfind, typed, true);
    QCOMPARE(listed(f), cards);
    // Emptying the box lists the node again.
    Clerk::TypeInto(f->Qfind, QString());
    // Backspace on the box just emptied makes the list show the whole node again: 4 cards at the
    // root, or B001 and N001 under the plain node.
    Clerk::Key(Qt::Key_Backspace);
    QCOMPARE(listed(f).size(), node.isEmpty() ? 4 : 2);
}

void TestMemberWindows::disableAndReactivate()
{
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    QVERIFY(clickCard(f, QStringLiteral("A002")));
    // The yes answer is scripted before the click that asks the question.
    ui->answer(1);
    Clerk::Click(f->isstop);
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确定要禁用会员卡：“A002会员姓名:李四”吗？"));
    // A002 leaves the list once it is disabled, and exactly one 会员卡禁用 log row names it.
    QCOMPARE(listed(f), (QStringList{"A001", "B001", "N001"}));
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '会员卡禁用' AND "
                                "Rem = '会员：A002'")),
             1.0);
    // "反禁用" both: A002 comes back normal, D001 (past its end) expired.
    Clerk::OnNextDialog([this](QDialog& d) {
        auto& s = static_cast<TZ_StopZlfrm&>(d);
        // The stop dialog lists both disabled cards, A002 and D001. Btall selects both and Btadd
        // re-enables them after the scripted yes.
        QCOMPARE(s.ADOQuery1->RecordCount(), 2);
        Clerk::Click(s.Btall);
        ui->answer(1);
        Clerk::Click(s.Btadd);
    });
    Clerk::Click(f->Fisstop);
    // The list now holds D001 as well. D001 gets status number 5, the same one the expired B001
    // gets, because its end has passed.
    QCOMPARE(listed(f), (QStringList{"A001", "A002", "B001", "D001", "N001"}));
    QCOMPARE(text(QStringLiteral("SELECT ztname FROM Z_Member WHERE Cardnum = 'A002'")),
             QStringLiteral("正常"));
    QCOMPARE(num(QStringLiteral("SELECT Ztnum FROM Z_Member WHERE Cardnum = 'D001'")), 5.0);
}

void TestMemberWindows::deleteRefusedOnceIssued_data()
{
    // A card ending in "*" is clicked in the list and then deleted from the table behind the
    // list's back.
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message"); // empty: deleted
    QTest::newRow("issued card") << "A001"
                                 << "该会员卡已有操作信息，不能删除！";
    QTest::newRow("card without rows") << "N001"
                                       << "";
    QTest::newRow("deleted meanwhile") << "N001*"
                                       << "该会员信息已被其他用户删除或修改，请点击刷新后重试！";
}

void TestMemberWindows::deleteRefusedOnceIssued()
{
    QFETCH(QString, card);
    QFETCH(QString, message);
    const bool gone = card.endsWith(QLatin1Char('*'));
    card.remove(QLatin1Char('*'));
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    QVERIFY(clickCard(f, card));
    // The row is deleted in the table only, so the list still shows the card when Bdel is clicked.
    if (gone)
        exec(QStringLiteral("DELETE FROM Z_Member WHERE Cardnum = ?"), {card});
    ui->answer(1);
    Clerk::Click(f->Bdel);
    // The confirmation quotes the card number in every case, including the card that is already
    // gone.
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确认会员 \" ") + card + QStringLiteral(" \" 吗？"));
    const bool exists =
        num(QStringLiteral("SELECT COUNT(*) FROM Z_Member WHERE Cardnum = ?"), {card}) > 0;
    // A card that is deleted is gone from both the table and the list, and one 删除会员 log row is
    // written. A refusal shows its message, and the row is still there unless the slot deleted it
    // first.
    if (message.isEmpty()) {
        QVERIFY(!exists);
        QVERIFY(!listed(f).contains(card));
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '删除会员'")),
                 1.0);
    } else {
        QCOMPARE(ui->lastInfo(), message);
        QCOMPARE(exists, !gone);
    }
}

void TestMemberWindows::issueFromTheList()
{
    // The workstation's default account is proposed.
    DmFrm->ADOSysCF.Set(WsOpt::MrBanknum, QStringLiteral("0001"));
    // The workstation's default account is posted before the list opens, so the add dialog can
    // propose 现金.
    DmFrm->ADOSysCF.Set(WsOpt::MrBankname, QStringLiteral("现金"));
    QVERIFY(DmFrm->ADOSysCF.Post());
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    // Clicking the gold node makes the add dialog propose 金卡 with its rules.
    clickItem(f->categoryTree, nodeNamed(f->categoryTree, QStringLiteral("金卡(积分,储值)")));
    QStringList seen;
    Clerk::OnNextDialog([&seen](QDialog& d) {
        auto& a = static_cast<TZ_MemberAddfrm&>(d);
        // The type of the tree's node is proposed, with its rules.
        seen << a.windowTitle() << a.Membertype->currentText() << a.GetSum->text()
             << QString::number(a.CzSum->isVisibleTo(&a)) << a.bankname->text();
        // Expected so far: the add title, 金卡, an empty received sum shown as "0", a visible
        // stored-value box (the gold type stores value) and the default account.
        Clerk::TypeInto(a.Cardnum, QStringLiteral("A100"));
        Clerk::TypeInto(a.Hyname, QStringLiteral("孙八"));
        // 300 received reaches only the first tier (300 < 500), so leaving the box with Tab
        // proposes 300 + 10 = 310.
        Clerk::TypeInto(a.GetSum, QStringLiteral("300"));
        Clerk::Tab();
        seen << a.CzSum->text();
        Clerk::Click(a.Btadd);
    });
    // The password twice, then Enter.
    Clerk::OnNextDialog([](QDialog&) {
        // The password dialog that follows Btadd: "88" typed twice, with Tab between the boxes.
        Clerk::Type(QStringLiteral("88"));
        Clerk::Tab();
        Clerk::Type(QStringLiteral("88"));
        Clerk::Enter();
    });
    Clerk::Click(f->Badd);
    QCOMPARE(seen, (QStringList{"会员信息管理-新增", "金卡", "0", "1", "现金", "310"}));
    // The card, its ledger (opening, stored value with the bonus, money
    // received, points of the receipt) and the list on the new card.
    QCOMPARE(num(QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'A100'")), 310.0);
    QCOMPARE(num(QStringLiteral("SELECT SkAllSum FROM Z_Member WHERE Cardnum = 'A100'")), 300.0);
    // The stored password is an argon2id hash, yet CheckCardPassword still accepts "88".
    QVERIFY(text(QStringLiteral("SELECT CardPsw FROM Z_Member WHERE Cardnum = 'A100'"))
                .startsWith(QStringLiteral("$argon2id")));
    QCOMPARE(text(QStringLiteral("SELECT Membertype FROM Z_Member WHERE Cardnum = 'A100'")),
             QStringLiteral("金卡"));
    // Four ledger rows, the same as A001's seeded history.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A100'")), 4.0);
    // After the issue the list moves to the new card and shows its stored value.
    QCOMPARE(f->CurrentCard(), QStringLiteral("A100"));
    QCOMPARE(f->lbcz->text(), QStringLiteral("310.00"));
    QVERIFY(Members::CheckCardPassword(db(), QStringLiteral("A100"), QStringLiteral("88")));
}

void TestMemberWindows::issueProposesStoredValue_data()
{
    // received is typed into GetSum, and proposed is the CzSum text that follows: the amount plus
    // the bonus of the highest tier reached.
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("below every tier") << "99"
                                      << "99";
    QTest::newRow("first tier") << "100"
                                << "110";
    // 499 stays below the second tier and gets only the first tier's 10: 499 + 10 = 509.
    QTest::newRow("just below the second") << "499"
                                           << "509";
    QTest::newRow("second tier") << "500"
                                 << "580";
    // An empty received box counts as 0 and proposes 0.
    QTest::newRow("empty counts as 0") << ""
                                       << "0";
}

void TestMemberWindows::issueProposesStoredValue()
{
    QFETCH(QString, received);
    QFETCH(QString, proposed);
    QString seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& a = static_cast<TZ_MemberAddfrm&>(d);
        Clerk::TypeInto(a.GetSum, received);
        if (received.isEmpty())
            Clerk::Key(Qt::Key_Backspace);
        seen = a.CzSum->text();
    });
    RunAction([&] { ShowMemberAdd(EditKind::Add, QString(), QString::number(gold)); });
    QCOMPARE(seen, proposed);
    // The handler never clicks Btadd, so only the five seeded cards exist.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM Z_Member")), 5.0);
}

void TestMemberWindows::issueRefusesATakenNumber()
{
    QStringList seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& a = static_cast<TZ_MemberAddfrm&>(d);
        // Btadd with no card number is refused first.
        Clerk::Click(a.Btadd);
        seen << ui->lastInfo();
        Clerk::TypeInto(a.Cardnum, QStringLiteral("A001"));
        Clerk::Click(a.Btadd);
        // A001 is taken: refused, and the dialog stays open ("1").
        seen << ui->lastInfo() << QString::number(a.isVisible());
        // A stored value without money received asks first; cancelled.
        Clerk::TypeInto(a.Cardnum, QStringLiteral("A200"));
        // A stored value of 50 with nothing received asks before saving. Answer 0 cancels, and the
        // dialog stays open.
        Clerk::TypeInto(a.CzSum, QStringLiteral("50"));
        ui->answer(0);
        Clerk::Click(a.Btadd);
        seen << ui->texts(QStringLiteral("msgbox")).value(0) << QString::number(a.isVisible());
    });
    RunAction([&] { ShowMemberAdd(EditKind::Add, QString(), QString::number(gold)); });
    // The question quotes the stored and received sums. A200 is never written.
    QCOMPARE(seen, (QStringList{"必须录入会员卡卡号！", "会员卡号已存在，请重新录入！", "1",
                                "储值金额：50,收款金额为：0,是否继续保存？？ ", "1"}));
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM Z_Member WHERE Cardnum = 'A200'")), 0.0);
}

void TestMemberWindows::editLeavesNumberTypeAndMoney()
{
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    // The birthday is written straight into the table after the list opens, and the edit dialog
    // then shows it.
    exec(QStringLiteral("UPDATE Z_Member SET Glbirdate = '1990-05-01' WHERE Cardnum = 'A001'"));
    QVERIFY(clickCard(f, QStringLiteral("A001")));
    QStringList seen;
    Clerk::OnNextDialog([&seen](QDialog& d) {
        auto& a = static_cast<TZ_MemberAddfrm&>(d);
        // When editing, the card number and type are disabled and the money panel is hidden.
        seen << a.windowTitle() << QString::number(a.Cardnum->isEnabled())
             << QString::number(a.Membertype->isEnabled())
             << QString::number(a.moneyPanel->isVisibleTo(&a)) << a.Glbirdate->text();
        Clerk::TypeInto(a.Hyname, QStringLiteral("张三丰"));
        // A blanked birthday keeps the stored one.
        Clerk::TypeInto(a.Glbirdate, QString());
        Clerk::Key(Qt::Key_Backspace);
        Clerk::Click(a.Btadd);
    });
    // F2 opens the edit dialog for the current card in the list.
    Clerk::Key(Qt::Key_F2);
    QCOMPARE(seen, (QStringList{"会员信息管理-编辑", "0", "0", "0", "1990-05-01"}));
    QCOMPARE(text(QStringLiteral("SELECT Hyname FROM Z_Member WHERE Cardnum = 'A001'")),
             QStringLiteral("张三丰"));
    // The blanked birthday kept the stored date, and the stored value and the four ledger rows are
    // untouched.
    QCOMPARE(StoredDate(ScalarOn(db(), QStringLiteral("SELECT Glbirdate FROM Z_Member WHERE "
                                                      "Cardnum = 'A001'"))),
             QDate(1990, 5, 1));
    QCOMPARE(num(QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'A001'")), 110.0);
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A001'")), 4.0);
    // The grid's current row shows the new name without a new click.
    QCOMPARE(f->ADOQuery1->Value(f->grid->CurrentRecord(), QStringLiteral("Hyname")).toString(),
             QStringLiteral("张三丰"));
}

void TestMemberWindows::lostThenBackFromTheList()
{
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    QVERIFY(clickCard(f, QStringLiteral("A001")));
    Clerk::OnNextDialog([this](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        QCOMPARE(op.card->Cardnum->text(), QStringLiteral("A001"));
        // The operation dialog opens on the current card with its number locked.
        QVERIFY(!op.card->Cardnum->isEnabled());
        QCOMPARE(op.card->Hyname->text(), QStringLiteral("张三"));
        Clerk::TypeInto(op.Nowrem, QStringLiteral("丢在车上"));
        ui->answer(1);
        Clerk::Click(op.Btadd);
    });
    // A001 has the password "123", so after the confirmed Btadd a password dialog follows; its
    // handler is queued after the operation dialog's.
    answerPassword(QStringLiteral("123"));
    chooseCardOp(f, QStringLiteral("会员卡挂失"));
    QCOMPARE(ui->lastInfo(), QStringLiteral("执行完成！"));
    QCOMPARE(text(QStringLiteral("SELECT ztname FROM Z_Member WHERE Cardnum = 'A001'")),
             QStringLiteral("挂失"));
    // The remark typed in the dialog is stored on the loss's gs ledger row.
    QCOMPARE(text(QStringLiteral("SELECT Rem FROM B_Member WHERE Cardnum = 'A001' AND Cztypenum "
                                 "= 'gs'")),
             QStringLiteral("丢在车上"));
    QCOMPARE(f->lbzt->text(), QStringLiteral("挂失"));
    // A lost card is refused by the menu, without a dialog ...
    for (const char* entry : {"会员卡挂失", "会员换卡", "会员续卡", "会员退卡"}) {
        // Each of these four operations is refused by the menu itself with the lost status; no
        // dialog opens, or cleanup would report one.
        chooseCardOp(f, QString::fromUtf8(entry));
        QVERIFY2(ui->lastInfo().startsWith(QStringLiteral("当前卡状态为：\" 挂失 \"，无法执行")),
                 qPrintable(ui->lastInfo()));
    }
    // ... and brought back without a password.
    Clerk::OnNextDialog([this](QDialog& d) {
        // Only the operation dialog is answered here; unlocking a card asks for no password.
        ui->answer(1);
        Clerk::Click(static_cast<TZ_MemberEditfrm&>(d).Btadd);
    });
    chooseCardOp(f, QStringLiteral("会员卡解挂"));
    QCOMPARE(text(QStringLiteral("SELECT ztname FROM Z_Member WHERE Cardnum = 'A001'")),
             QStringLiteral("正常"));
}

void TestMemberWindows::changeCardWrongThenRightPassword()
{
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    QVERIFY(clickCard(f, QStringLiteral("A001")));
    QStringList seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        // A002 is already a card, so the new number is refused before any password is asked.
        Clerk::TypeInto(op.NewCardnum, QStringLiteral("A002"));
        Clerk::Click(op.Btadd);
        seen << ui->lastInfo();
        Clerk::TypeInto(op.NewCardnum, QStringLiteral("A009"));
        ui->answer(1);
        // After the confirmation, the first queued password "000" is wrong: an error message
        // appears and the operation dialog stays open.
        Clerk::Click(op.Btadd); // a wrong password, then Escape
        seen << ui->lastInfo() << QString::number(op.isVisible());
        ui->answer(1);
        Clerk::Click(op.Btadd);
    });
    // Queued in order: "000" answers the first password dialog and "123" the second.
    answerPassword(QStringLiteral("000"));
    answerPassword(QStringLiteral("123"));
    chooseCardOp(f, QStringLiteral("会员换卡"));
    QCOMPARE(seen, (QStringList{"新卡卡号已被使用请重新录入！",
                                "会员卡密码错误！无法执行操作！\r\r如确认会员为本人，可重置密码后"
                                "再试！",
                                "1"}));
    // The password dialog shows its own 密码错误！ text as well.
    QVERIFY(ui->texts().contains(QStringLiteral("密码错误！")));
    // None of A001's ledger rows remain under A001. A009 holds five: the four seeded rows plus the
    // change itself.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A001'")), 0.0);
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A009'")), 5.0);
    QCOMPARE(f->CurrentCard(), QStringLiteral("A009"));
}

void TestMemberWindows::takeBackFromTheList()
{
    TZ_Memberfrm* f = openList();
    QVERIFY(f);
    QVERIFY(clickCard(f, QStringLiteral("A002")));
    QStringList seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        // When taking a card back, the sum label reads as a refund and the stored-value box is
        // hidden.
        seen << op.getSumLabel->text() << QString::number(op.CzSum->isVisibleTo(&op));
        Clerk::TypeInto(op.GetSum, QStringLiteral("0"));
        ui->answer(1);
        // A002 was issued without a password, so no password handler is queued and none is asked.
        Clerk::Click(op.Btadd); // no password: none is asked
    });
    chooseCardOp(f, QStringLiteral("会员退卡"));
    QCOMPARE(seen, (QStringList{"退款金额：", "0"}));
    QVERIFY(!listed(f).contains(QStringLiteral("A002")));
    // The card is renamed A002-T and holds two ledger rows. The refund of 0 leaves no row in
    // V_BankAllList.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A002-T'")), 2.0);
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM V_BankAllList WHERE Cardnum = 'A002-T'")),
             0.0);
}

void TestMemberWindows::renewFromTheMenu_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("message");
    // "+N" means the end after the renewal must equal the old end plus N days. An empty end is not
    // checked.
    QTest::addColumn<QString>("end"); // the end date after, from the old one
    QTest::addColumn<double>("uses"); // B001's uses left after (3 before, 5 typed)
    // B001 renewed by 30 days: its uses grow from 3 to 3 + 5 = 8.
    QTest::newRow("expired card renewed") << "B001"
                                          << "30"
                                          << "执行完成！"
                                          << "+30" << 8.0;
    // A002 has no validity, so the renewal is refused and B001's uses stay 3.
    QTest::newRow("no validity") << "A002"
                                 << "30"
                                 << "该卡没有有效期限制"
                                 << "" << 3.0;
    // Zero days are refused. The end is compared with +0, that is unchanged, and the status stays
    // expired.
    QTest::newRow("zero days") << "B001"
                               << "0"
                               << "续卡天数不能为0！"
                               << "+0" << 3.0;
    // An unknown card fails its query, so the handler stops before typing days.
    QTest::newRow("unknown card") << "Z999"
                                  << "30"
                                  << "无此卡号会员！请重新录入！"
                                  << "" << 3.0;
}

void TestMemberWindows::renewFromTheMenu()
{
    QFETCH(QString, card);
    QFETCH(QString, days);
    QFETCH(QString, message);
    QFETCH(QString, end);
    QFETCH(double, uses);
    // B001 counts its uses; A002 does not, and its count box stays shut.
    exec(QStringLiteral("UPDATE Z_Member SET IsYxcs = 1, CsSum = 3 WHERE Cardnum = 'B001'"));
    // ExpireDueCards marks B001 expired, since its end was yesterday, before the dialog opens. The
    // renewal therefore starts from an expired card.
    Engine::Members::ExpireDueCards(db());
    // Read before the renewal. For Z999 there is no row, and this date is never compared.
    const QDate before = StoredDate(
        ScalarOn(db(), QStringLiteral("SELECT YxEdate FROM Z_Member WHERE Cardnum = ?"), {card}));
    bool done = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        Clerk::TypeInto(op.card->Cardnum, card, true);
        // Queried is false when the number found no member, and then nothing else is typed or
        // clicked.
        if (!op.card->Queried())
            return;
        Clerk::TypeInto(op.XkDays, days);
        // The uses box is enabled only for B001, the one card counting uses.
        QCOMPARE(op.XkCs->isEnabled(), card == QLatin1String("B001"));
        if (op.XkCs->isEnabled()) {
            Clerk::TypeInto(op.XkCs, QStringLiteral("5"));
            // The preview adds the 5 typed to the 3 left: 8.
            QCOMPARE(op.NewCs->text(), QStringLiteral("8"));
        }
        // The new end previewed is the old end plus 30 days in ISO form.
        if (end == QLatin1String("+30"))
            QCOMPARE(op.NewYxdate->text(), before.addDays(30).toString(Qt::ISODate));
        ui->answer(1);
        Clerk::Click(op.Btadd);
    });
    // The operation is opened without a card, so the number is typed in the dialog. done is true
    // only when the renewal completes.
    RunAction([&] { done = ShowCardOp(QStringLiteral("xk"), QString(), 2); });
    QCOMPARE(ui->lastInfo(), message);
    QCOMPARE(done, message == QStringLiteral("执行完成！"));
    if (end.startsWith(QLatin1Char('+'))) {
        const QDate after = StoredDate(ScalarOn(
            db(), QStringLiteral("SELECT YxEdate FROM Z_Member WHERE Cardnum = ?"), {card}));
        QCOMPARE(after, before.addDays(end.mid(1).toInt()));
        // A renewed card is back to status 1, while a refused one keeps the expired status 5.
        QCOMPARE(num(QStringLiteral("SELECT Ztnum FROM Z_Member WHERE Cardnum = ?"), {card}),
                 done ? 1.0 : 5.0);
    }
    QCOMPARE(num(QStringLiteral("SELECT CsSum FROM Z_Member WHERE Cardnum = 'B001'")), uses);
}

void TestMemberWindows::passwordChangeNeedsTheOldOne()
{
    QStringList seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        Clerk::TypeInto(op.card->Cardnum, QStringLiteral("A001"), true);
        Clerk::TypeInto(op.OldPsw, QStringLiteral("999"));
        Clerk::TypeInto(op.NewPsw, QStringLiteral("456"));
        Clerk::TypeInto(op.NewPsw2, QStringLiteral("456"));
        Clerk::Click(op.Btadd);
        seen << ui->lastInfo();
        // With the wrong old password refused, the right one is typed next. Then the new boxes
        // disagree, the save is refused and NewPsw is emptied ("").
        Clerk::TypeInto(op.OldPsw, QStringLiteral("123"));
        Clerk::TypeInto(op.NewPsw2, QStringLiteral("457"));
        Clerk::Click(op.Btadd);
        seen << ui->lastInfo() << op.NewPsw->text();
        Clerk::TypeInto(op.NewPsw, QStringLiteral("456"));
        Clerk::TypeInto(op.NewPsw2, QStringLiteral("456"));
        ui->answer(1);
        Clerk::Click(op.Btadd);
    });
    // psdedit opens without a card; the number is typed and queried inside the dialog.
    RunAction([] { ShowCardOp(QStringLiteral("psdedit"), QString(), 2); });
    QCOMPARE(seen,
             (QStringList{"原密码错误！请重新录入！", "两次录入的新密码不一致，请重新录入！", ""}));
    QCOMPARE(ui->lastInfo(), QStringLiteral("执行完成！"));
    QVERIFY(Members::CheckCardPassword(db(), QStringLiteral("A001"), QStringLiteral("456")));
    QVERIFY(!Members::CheckCardPassword(db(), QStringLiteral("A001"), QStringLiteral("123")));
    // The reset to empty asks once; afterwards no password is asked.
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& op = static_cast<TZ_MemberEditfrm&>(d);
        // The reset to empty asks for no old password, so that box is hidden.
        QVERIFY(!op.OldPsw->isVisible());
        Clerk::TypeInto(op.card->Cardnum, QStringLiteral("A001"), true);
        ui->answer(1);
        ui->answer(1);
        Clerk::Click(op.Btadd);
    });
    RunAction([] { ShowCardOp(QStringLiteral("psdcz"), QString(), 2); });
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确认将会员卡密码置为空吗？"));
    // After the reset A001 has no password, so later card operations ask for none.
    QVERIFY(!CardHasPassword(QStringLiteral("A001")));
}

void TestMemberWindows::topUpAndAdjust()
{
    QStringList seen;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& cz = static_cast<TZ_MemberCzEditfrm&>(d);
        Clerk::TypeInto(cz.card->Cardnum, QStringLiteral("A002"), true);
        // 500 received reaches the second tier, so the stored value proposed is 500 + 80 = 580.
        Clerk::TypeInto(cz.GetSum, QStringLiteral("500"));
        seen << cz.CzSum->text();
        // Money received needs an account: refused, then one picked.
        Clerk::Click(cz.Btadd);
        seen << ui->lastInfo();
        // PickRow(0) scripts the account picker that bankButton opens, choosing its first row, 现金.
        Clerk::PickRow(0);
        Clerk::Click(cz.bankButton);
        seen << cz.bankname->text();
        ui->answer(1);
        Clerk::Click(cz.Btadd);
    });
    RunAction([] { ShowCzEdit(); });
    QCOMPARE(seen, (QStringList{"580", "存在收款，必须选择结算账户！", "现金"}));
    QCOMPARE(ui->lastInfo(), QStringLiteral("执行完成！"));
    // The stored value is 580 and the received total 500. The points of the receipt are 500 / 10 =
    // 50.
    QCOMPARE(num(QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'A002'")), 580.0);
    QCOMPARE(num(QStringLiteral("SELECT SkAllSum FROM Z_Member WHERE Cardnum = 'A002'")), 500.0);
    // Points of the receipt: 1 per 10 received.
    QCOMPARE(num(QStringLiteral("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'A002'")), 50.0);

    // Down by one more than the balance is refused; by the balance, done.
    seen.clear();
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& cz = static_cast<TZ_MemberCzEditfrm&>(d);
        // The second tab adjusts a balance, and the button text changes to 确认调整.
        QTest::mouseClick(cz.tabs, Qt::LeftButton, {}, cz.tabs->tabRect(1).center());
        seen << cz.Btadd->text();
        Clerk::TypeInto(cz.card->Cardnum, QStringLiteral("A002"), true);
        cz.tztype->setFocus();
        // Down in the adjustment type list chooses the lowering kind, recorded in the ledger as
        // czdel.
        Clerk::Key(Qt::Key_Down);
        Clerk::TypeInto(cz.EditCzSum, QStringLiteral("581"));
        // 580 − 581 previews −1.00, which Btadd refuses. 580 brings the balance to exactly 0.
        seen << cz.NewCzsum->text();
        Clerk::Click(cz.Btadd);
        seen << ui->lastInfo();
        Clerk::TypeInto(cz.EditCzSum, QStringLiteral("580"));
        ui->answer(1);
        Clerk::Click(cz.Btadd);
    });
    RunAction([] { ShowCzEdit(); });
    QCOMPARE(seen, (QStringList{"确认调整", "-1.00", "调整后金额不能小于0！"}));
    QCOMPARE(num(QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'A002'")), 0.0);
    QCOMPARE(text(QStringLiteral("SELECT Cztypenum FROM B_Member WHERE Cardnum = 'A002' ORDER BY "
                                 "Autoid DESC")),
             QStringLiteral("czdel"));
}

void TestMemberWindows::topUpRefusals_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("message");
    // enabled is whether Btadd stays enabled after the query. Only the unknown card leaves it
    // enabled.
    QTest::addColumn<bool>("enabled");
    QTest::newRow("expired card") << "B001"
                                  << "当前卡状态为：\" 过期 \"无法执行会员储值！" << false;
    QTest::newRow("type without stored value")
        << "N001"
        << "当前会员卡类型为：\" 普通卡 \" 无储值功能！ 无法完成操作！" << false;
    QTest::newRow("unknown card") << "X1"
                                  << "无此卡号会员！请重新录入！" << true;
}

void TestMemberWindows::topUpRefusals()
{
    QFETCH(QString, card);
    QFETCH(QString, message);
    QFETCH(bool, enabled);
    bool buttonEnabled = true;
    QString afterChange;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& cz = static_cast<TZ_MemberCzEditfrm&>(d);
        Clerk::TypeInto(cz.card->Cardnum, card, true);
        // Read right after the query, before the number is changed.
        buttonEnabled = cz.Btadd->isEnabled();
        // A number changed after the query asks for a new one.
        if (enabled)
            return;
        // A001 is queried properly, then the number is edited to A002 without a new query. Btadd
        // then asks for the query to be run again.
        Clerk::TypeInto(cz.card->Cardnum, QStringLiteral("A001"), true);
        Clerk::TypeInto(cz.card->Cardnum, QStringLiteral("A002"));
        Clerk::Click(cz.Btadd);
        afterChange = ui->lastInfo();
    });
    RunAction([] { ShowCzEdit(); });
    // The refusal may not be the last message, so any message shown so far is searched.
    QVERIFY(ui->texts().contains(message));
    QCOMPARE(buttonEnabled, enabled);
    if (!enabled)
        QCOMPARE(afterChange, QStringLiteral("会员卡号被修改请重新执行查询操作！ "));
}

void TestMemberWindows::pickerFindsAndExpires()
{
    QString name, card;
    QStringList seen;
    // By telephone: the mobile and the fixed number are one text.
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& p = static_cast<TSel_memberfrm&>(d);
        // Before any filter the picker lists all five cards, the disabled D001 among them.
        seen << QString::number(p.ADOQuery1->RecordCount());
        // Two Down presses in the find kind choose the telephone search. A002's mobile "138" and
        // fixed "0571" read as "1380571", so "1380" finds only A002.
        p.Findtype->setFocus();
        Clerk::Key(Qt::Key_Down);
        Clerk::Key(Qt::Key_Down);
        Clerk::TypeInto(p.Findtj, QStringLiteral("1380"));
        seen << QString::number(p.ADOQuery1->RecordCount());
        Clerk::Enter();
        Clerk::Enter();
    });
    // Mode 0 picks one member and returns its name and card number through the two references.
    RunAction([&] { SelectMember(0, name, card); });
    QCOMPARE(seen, (QStringList{"5", "1"}));
    QCOMPARE(card, QStringLiteral("A002"));
    QCOMPARE(name, QStringLiteral("李四"));
    // A card past its end is expired when it is chosen.
    Clerk::OnNextDialog([](QDialog& d) {
        auto& p = static_cast<TSel_memberfrm&>(d);
        Clerk::TypeInto(p.Findtj, QStringLiteral("王五"));
        Clerk::Enter();
        Clerk::Enter();
    });
    RunAction([&] { SelectMember(0, name, card); });
    QCOMPARE(card, QStringLiteral("B001"));
    // No list was opened in this slot, so B001 was still normal until chosen. Choosing it gives it
    // status 5.
    QCOMPARE(num(QStringLiteral("SELECT Ztnum FROM Z_Member WHERE Cardnum = 'B001'")), 5.0);
    // Cancelled: nothing.
    Clerk::PressButton(QStringLiteral("取消"));
    // The picker is cancelled through its 取消 button. Both references come back empty, replacing
    // the B001 chosen before.
    RunAction([&] { SelectMember(0, name, card); });
    QVERIFY(card.isEmpty() && name.isEmpty());
}

void TestMemberWindows::pickerMultiSelect()
{
    QString name, card;
    Clerk::OnNextDialog([](QDialog& d) {
        auto& p = static_cast<TSel_memberfrm&>(d);
        // Mode 1 shows BtMore for selecting several members.
        QVERIFY(p.BtMore->isVisible());
        // Rows 0 and 2 are A001 and B001. Clicking each IsSel cell and pressing Space ticks it.
        QVERIFY(Clerk::ClickCell(p.grid, 0, QStringLiteral("IsSel")));
        Clerk::Key(Qt::Key_Space);
        QVERIFY(Clerk::ClickCell(p.grid, 2, QStringLiteral("IsSel")));
        Clerk::Key(Qt::Key_Space);
        Clerk::Click(p.BtMore);
    });
    RunAction([&] { SelectMember(1, name, card); });
    QVERIFY(card.isEmpty());
    // The several cards chosen go to PubState.SelCodes and SelCodeCount, while the card reference
    // stays empty.
    QCOMPARE(PubState.SelCodes, (QStringList{"A001", "B001"}));
    QCOMPARE(PubState.SelCodeCount, 2);
    // Nothing is written by the ticks.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM Z_Member WHERE IsSel = 1")), 0.0);
}

QTEST_MAIN(TestMemberWindows)
#include "tst_memberwindows.moc"
