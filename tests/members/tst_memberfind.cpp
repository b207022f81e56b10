// The advanced member search as a clerk fills it: the boxes typed, the
// lists chosen by keys, "查询" clicked; the conditions it hands back are run
// as the member list runs them.
#include "Clerk.h"
#include "DialogExec.h"
#include "Dm.h"
#include "MemberFind.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
void addType(const QString& name)
{
    MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Z_Membertype (Membertype) VALUES (?)"),
             {name});
}
// Reads back the Autoid the table gave the type named `name`, so the cards below can refer to
// types by their names.
int typeId(const QString& name)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT Autoid FROM Z_Membertype WHERE Membertype=?"), {name})
        .toInt();
}
// Each card's phone is "139" followed by its card number, so the "phone" row finds A03 by typing
// "139A03"; an empty `jshyname` leaves the card without an introducer.
void addCard(const QString& card, const QString& name, const QString& sex, int type,
             const QString& czy, const QString& jshyname = {})
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Member (Cardnum, Hyname, sex, Membertypenum, czy,"
                            " jshyname, Phone) VALUES (?,?,?,?,?,?,?)"),
             {card, name, sex, type, czy, jshyname, QStringLiteral("139") + card});
}
// Builds the search's SQL and its binds, runs them on the main connection and collects the trimmed
// card numbers in the order the query returns them; the expected lists in `search_data` depend on
// that order.
QStringList run(const Members::MemberSearch& s)
{
    const SqlWithBinds q = Members::MemberSearchSql(s);
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList got;
    while (r.next())
        got << r.value(QStringLiteral("Cardnum")).toString().trimmed();
    return got;
}
// Chooses the item of a list by keys: focus it, Home, then Down.
void chooseByKeys(QComboBox* c, int index)
{
    c->setFocus();
    // Home first, so whatever the list showed before does not shift the count; index 0 stays on
    // the first item, and index n presses Down n times after it.
    Clerk::Key(Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        Clerk::Key(Qt::Key_Down);
}
} // namespace

class TestMemberFind : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void search_data();
    void search();
    void closedWithoutSearchGivesNothing();
    void clearEmptiesEveryCondition();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

// Four cards: A01 and B01 of type 1, A02 and A03 of type 10, with A02 and B01 entered by 王五 and
// A02 introduced by 张三.
void TestMemberFind::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    // The second operator the operator list can offer besides Admin.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username) VALUES ('王五')"));
    // Ten types, so that type 1 and type 10 both exist.
    for (int i = 1; i <= 10; ++i)
        addType(QStringLiteral("类型%1").arg(i));
    const int t1 = typeId(QStringLiteral("类型1"));
    const int t10 = typeId(QStringLiteral("类型10"));
    addCard(QStringLiteral("A01"), QStringLiteral("张三"), QStringLiteral("男"), t1,
            QStringLiteral("Admin"));
    addCard(QStringLiteral("A02"), QStringLiteral("李四"), QStringLiteral("女"), t10,
            QStringLiteral("王五"), QStringLiteral("张三"));
    addCard(QStringLiteral("A03"), QStringLiteral("王二"), QStringLiteral("男"), t10,
            QStringLiteral("Admin"));
    addCard(QStringLiteral("B01"), QStringLiteral("张三"), QStringLiteral("女"), t1,
            QStringLiteral("王五"));
}

// Dialog handlers and the runner are cleared before the database is dropped, so no handler left by
// a failed row answers the next test's dialog.
void TestMemberFind::cleanup()
{
    Clerk::ResetDialogs();
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

void TestMemberFind::search_data()
{
    // Boxes typed: object name → text; lists chosen by position.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("typeItem"); // 0 none; 1 the first type, 10 the tenth
    // Position in the sex list: with name 张三, item 2 leaves only B01, the 女 one of the two cards
    // with that name.
    QTest::addColumn<int>("sexItem");
    // Item 2 keeps A02 and B01, the two cards entered by 王五.
    QTest::addColumn<int>("czyItem");
    QTest::addColumn<QStringList>("cards");
    QTest::newRow("nothing filled: every card in card order")
        << QStringList{} << 0 << 0 << 0 << QStringList{"A01", "A02", "A03", "B01"};
    // The bound is inclusive and compares card numbers as text: "A02" keeps A02, A03 and B01.
    QTest::newRow("only the first bound: open above")
        << QStringList{"sHynum", "A02"} << 0 << 0 << 0 << QStringList{"A02", "A03", "B01"};
    QTest::newRow("only the second bound: open below")
        << QStringList{"eHynum", "A02"} << 0 << 0 << 0 << QStringList{"A01", "A02"};
    QTest::newRow("both bounds, blanks trimmed") << QStringList{"sHynum", " A02 ", "eHynum", "A03"}
                                                 << 0 << 0 << 0 << QStringList{"A02", "A03"};
    // A search that matched type numbers by prefix would let type 1 catch type 10's cards too;
    // here type 1 gives only A01 and B01.
    QTest::newRow("type 1 is not type 10")
        << QStringList{} << 1 << 0 << 0 << QStringList{"A01", "B01"};
    QTest::newRow("type 10") << QStringList{} << 10 << 0 << 0 << QStringList{"A02", "A03"};
    QTest::newRow("name and sex") << QStringList{"Hyname", "张三"} << 0 << 2 << 0
                                  << QStringList{"B01"};
    QTest::newRow("operator") << QStringList{} << 0 << 0 << 2 << QStringList{"A02", "B01"};
    QTest::newRow("introducer") << QStringList{"jsr", "张三"} << 0 << 0 << 0 << QStringList{"A02"};
    QTest::newRow("phone") << QStringList{"Phone", "139A03"} << 0 << 0 << 0 << QStringList{"A03"};
    // The quote is passed as a bound value, so it is matched as a name, and no card has that name.
    QTest::newRow("a quote is a character, not SQL")
        << QStringList{"Hyname", "' OR '1'='1"} << 0 << 0 << 0 << QStringList{};
}

void TestMemberFind::search()
{
    QFETCH(QStringList, typed);
    QFETCH(int, typeItem);
    QFETCH(int, sexItem);
    QFETCH(int, czyItem);
    QFETCH(QStringList, cards);
    QString title;
    // Runs when `FindHyWhere` opens its dialog; it fills the dialog as a clerk would and clicks
    // "查询", which closes it with the conditions.
    Clerk::OnNextDialog([&](QDialog& d) {
        title = d.windowTitle();
        // `typed` alternates object name and text; a trailing name without text is skipped.
        for (int i = 0; i + 1 < typed.size(); i += 2)
            Clerk::TypeInto(d.findChild<QLineEdit*>(typed[i]), typed[i + 1]);
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("Membertype")), typeItem);
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("sex")), sexItem);
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("czy")), czyItem);
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btent")));
    });
    const std::optional<Members::MemberSearch> s = FindHyWhere(QStringLiteral("Member"));
    QCOMPARE(title, QStringLiteral(" 会员高级查询"));
    QVERIFY(s.has_value());
    QCOMPARE(run(*s), cards);
    // Only the search dialog may open; any other dialog counts as a failure.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

void TestMemberFind::closedWithoutSearchGivesNothing()
{
    // Text typed before "Btclose" is thrown away: the search returns no conditions at all, rather
    // than empty ones.
    Clerk::OnNextDialog([](QDialog& d) {
        Clerk::TypeInto(d.findChild<QLineEdit*>(QStringLiteral("sHynum")), QStringLiteral("A"));
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    QVERIFY(!FindHyWhere(QStringLiteral("Member")).has_value());
}

void TestMemberFind::clearEmptiesEveryCondition()
{
    Clerk::OnNextDialog([](QDialog& d) {
        Clerk::TypeInto(d.findChild<QLineEdit*>(QStringLiteral("sHynum")), QStringLiteral("A02"));
        Clerk::TypeInto(d.findChild<QLineEdit*>(QStringLiteral("whcd")), QStringLiteral("本科"));
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("Membertype")), 1);
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("sex")), 1);
        chooseByKeys(d.findChild<QComboBox*>(QStringLiteral("czy")), 1);
        // The clear button resets the typed boxes and the chosen lists, so the search that follows
        // carries no condition.
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("btclear")));
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btent")));
    });
    const std::optional<Members::MemberSearch> s = FindHyWhere(QStringLiteral("Member"));
    QVERIFY(s.has_value());
    QCOMPARE(run(*s).size(), 4);
    // No condition is left, so no bind value remains, and all four cards are returned.
    QCOMPARE(Members::MemberSearchWhere(*s).binds.size(), 0);
}

QTEST_MAIN(TestMemberFind)
#include "tst_memberfind.moc"
