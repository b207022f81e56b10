// The SMS centre driven as a clerk drives it, on a scripted SMS driver: the
// login with each answer of the gateway and the account kept in LogStp.ini,
// the text composed from its three boxes, each recipient's status, the log
// rows with each recipient's own kind, and the refusals.
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "GridDesignsAll.h"
#include "IniFile.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "Sms.h"
#include "SmsAccount.h"
#include "SmsCenter.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>

using namespace Members;

namespace {
// Answers the login with `login`, each number from a table of codes (0 for
// numbers not listed) and records what was sent.
class ScriptedSms : public SmsDriver
{
public:
    // The code SkInit returns for every login, whatever the account; a test sets it before logging
    // in.
    int login = 0;
    // Answers by the phone as handed over; numbers not listed answer 0, the empty number included.
    std::map<QString, int> codes;
    // Each send as "phone|text", in call order.
    QStringList sent;
    // Counts SkLogout calls, to check when the centre logs out.
    int logouts = 0;
    int SkInit(const QString&, const QString&, const QString&) override { return login; }
    int SkMultiSend(const QString& phone, const QString& text) override
    {
        sent << phone + QLatin1Char('|') + text;
        const auto it = codes.find(phone);
        return it == codes.end() ? 0 : it->second;
    }
    QString SkSwapUserInfo() override { return QStringLiteral("余额：12条"); }
    void SkLogout() override { ++logouts; }
};

// Reads one integer from a scalar query on the current TestDb's main connection.
int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}
} // namespace

class TestSmsCenter : public QObject
{
    Q_OBJECT
private slots:
    // The grid designs are registered once, before any window is built.
    void initTestCase() { RegisterAllGridDesigns(); }
    void init();
    void cleanup();
    void login_data();
    void login();
    void loginKeepsTheAccountScrambled();
    void refusals_data();
    void refusals();
    void sendingComposesStatusesAndLogs();
    void addsRecipientsFromThePickers();
    void addsSeveralPartnersAtOnce_data();
    void addsSeveralPartnersAtOnce();
    void userInfoAndAgreement();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    // Non-owning: the installed driver owns the object, and this pointer is kept only to script
    // answers and read what was sent.
    ScriptedSms* sms = nullptr;
    std::unique_ptr<TZ_MemberSMSfrm> open();
    void logIn(TZ_MemberSMSfrm& f);
};

void TestSmsCenter::init()
{
    // Runs before every test: a fresh scripted UI and database, Admin as the operator written to
    // each log row, a new driver, and one row of each kind of recipient.
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    auto d = std::make_unique<ScriptedSms>();
    // The pointer is taken before the move hands ownership to InstallSmsDriver.
    sms = d.get();
    InstallSmsDriver(std::move(d));
    const QSqlDatabase c = DmFrm->ADOConnMain;
    MustExec(c, QStringLiteral("INSERT INTO Z_Membertype (Membertype) VALUES ('金卡')"));
    MustExec(c, QStringLiteral("INSERT INTO Z_Member (Cardnum, Hyname, Phone, Membertypenum, "
                               "Ztnum, ztname, IsStop) VALUES ('M1', '张会员', '13800000001', 1, "
                               "1, '正常', 0)"));
    // The customer has an empty phone, so every sending meets a recipient without a number.
    MustExec(c, QStringLiteral("INSERT INTO Z_Kh (khnum, khname, Phone, khsortnum, isstop) "
                               "VALUES ('K1', '乙客户', '', '00', 0)"));
    // The supplier's number is the one a test scripts to fail with 7020.
    MustExec(c, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, Phone, gyssortnum, isstop) "
                               "VALUES ('S1', '甲供应商', '13900000002', '00', 0)"));
    MustExec(c, QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, Phone, isstop) VALUES "
                               "('Y1', '张三', '13700000003', 0)"));
}

void TestSmsCenter::cleanup()
{
    Clerk::ResetDialogs();
    // Uninstalling releases the driver, so sms is cleared with it rather than left pointing at it.
    InstallSmsDriver(nullptr);
    sms = nullptr;
    db.reset();
    ui.reset();
}

std::unique_ptr<TZ_MemberSMSfrm> TestSmsCenter::open()
{
    auto f = std::make_unique<TZ_MemberSMSfrm>();
    // Returns null when the window can't be shown, so each caller checks it with QVERIFY.
    if (!Clerk::Show(f.get()))
        return nullptr;
    return f;
}

void TestSmsCenter::logIn(TZ_MemberSMSfrm& f)
{
    // The outcome comes from sms->login, set by the test beforehand; the typed account is what
    // gets stored on success.
    Clerk::TypeInto(f.Username, QStringLiteral("shop"));
    Clerk::TypeInto(f.UserPsd, QStringLiteral("pw"));
    Clerk::Click(f.btlogin);
}

void TestSmsCenter::login_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("button");
    // Each gateway code gives its state text and the button's caption; only 0 logs in and turns
    // the button into 退出登录.
    QTest::newRow("logged in") << 0 << "状态：登录成功"
                               << "退出登录";
    QTest::newRow("wrong password") << 7011 << "状态：登录失败,密码错误"
                                    << "登录";
    QTest::newRow("no such account") << 7010 << "状态：登录失败,无此用户"
                                     << "登录";
    QTest::newRow("no connection") << 12 << "状态：登录失败,无网络"
                                   << "登录";
}

void TestSmsCenter::login()
{
    QFETCH(int, code);
    QFETCH(QString, state);
    QFETCH(QString, button);
    sms->login = code;
    auto f = open();
    QVERIFY(f);
    QCOMPARE(f->lbzt->text(), QStringLiteral("状态：未登录"));
    logIn(*f);
    QCOMPARE(f->lbzt->text(), state);
    QCOMPARE(f->btlogin->text(), button);
    QCOMPARE(f->LoggedIn(), code == 0);
    if (code == 0) {
        // Logging out again, then closing, calls the logout once.
        Clerk::Click(f->btlogin);
        QCOMPARE(f->lbzt->text(), QStringLiteral("状态：未登录"));
        QCOMPARE(sms->logouts, 1);
        Clerk::Click(f->btlogin);
        Clerk::Click(f->Btclose);
        // The first click on 退出登录 logs out once; logging in again and closing the window logs out
        // a second time, so closing while logged in calls SkLogout.
        QCOMPARE(sms->logouts, 2);
    }
}

void TestSmsCenter::loginKeepsTheAccountScrambled()
{
    // An older build kept the password as typed.
    IniFile ini = LogStp();
    ini.WriteString(QStringLiteral("SMS"), QStringLiteral("Username"), QStringLiteral("shop"));
    ini.WriteString(QStringLiteral("SMS"), QStringLiteral("UserPsd"), QStringLiteral("pw"));
    {
        sms->login = 7011; // a failed login writes nothing
        // The block ends this form's life before the stored values are read below.
        auto f = open();
        QVERIFY(f);
        // A password kept plain in the file is still read into the box.
        QCOMPARE(f->UserPsd->text(), QStringLiteral("pw"));
        Clerk::Click(f->btlogin);
        // The failed login left the stored password as it was.
        QCOMPARE(ini.ReadString(QStringLiteral("SMS"), QStringLiteral("UserPsd")),
                 QStringLiteral("pw"));
        sms->login = 0; // the same account, now stored scrambled
        Clerk::Click(f->btlogin);
        QVERIFY(f->LoggedIn());
    }
    const QString stored = ini.ReadString(QStringLiteral("SMS"), QStringLiteral("UserPsd"));
    // After the successful login the stored password no longer equals the typed one, and
    // UnscrambleText gives it back.
    QVERIFY(stored != QStringLiteral("pw"));
    QCOMPARE(UnscrambleText(stored), QStringLiteral("pw"));
    {
        // A new name and password are written at the next login.
        auto f = open();
        QVERIFY(f);
        // The stored scrambled password is unscrambled back into the box.
        QCOMPARE(f->UserPsd->text(), QStringLiteral("pw"));
        Clerk::TypeInto(f->Username, QStringLiteral("  branch "));
        Clerk::TypeInto(f->UserPsd, QStringLiteral("新密码1"));
        Clerk::Click(f->btlogin);
    }
    // The name is stored trimmed: "  branch " becomes "branch".
    QCOMPARE(ini.ReadString(QStringLiteral("SMS"), QStringLiteral("Username")),
             QStringLiteral("branch"));
    // ReadSmsAccount unscrambles what was stored and gives the typed password back.
    QCOMPARE(ReadSmsAccount().password, QStringLiteral("新密码1"));
    QVERIFY(!QFile::exists(ini.path()) ||
            !QFile(ini.path()).readAll().contains(QStringLiteral("新密码1").toUtf8()));
}

void TestSmsCenter::refusals_data()
{
    QTest::addColumn<bool>("logIn");
    QTest::addColumn<bool>("recipient");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("message");
    // Each row breaks one condition only: no login, no recipient, or content of spaces, which
    // counts as blank.
    QTest::newRow("not logged in") << false << true << "你好"
                                   << "请先登录短信中心，然后再试！";
    QTest::newRow("no recipient") << true << false << "你好"
                                  << "请选择发送的手机号码！";
    QTest::newRow("blank content") << true << true << "   "
                                   << "短信内容不能为空！";
}

void TestSmsCenter::refusals()
{
    QFETCH(bool, logIn);
    QFETCH(bool, recipient);
    QFETCH(QString, content);
    QFETCH(QString, message);
    auto f = open();
    QVERIFY(f);
    if (logIn)
        this->logIn(*f);
    if (recipient)
        QVERIFY(f->AddRecipient(0, QStringLiteral("M1"))); // set-up
    Clerk::TypeInto(f->nr, content);
    Clerk::Click(f->btsend);
    QCOMPARE(ui->lastInfo(), message);
    // A refusal sends nothing and logs nothing.
    QVERIFY(sms->sent.isEmpty());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_SMs")), 0);
}

void TestSmsCenter::sendingComposesStatusesAndLogs()
{
    // S1's number fails with 7020; every other number answers 0.
    sms->codes[QStringLiteral("13900000002")] = 7020;
    auto f = open();
    QVERIFY(f);
    logIn(*f);
    // Set-up: a member, a customer without a number, a supplier whose
    // account is short of money, an employee.
    QVERIFY(f->AddRecipient(0, QStringLiteral("M1")));
    QVERIFY(f->AddRecipient(1, QStringLiteral("K1")));
    QVERIFY(f->AddRecipient(2, QStringLiteral("S1")));
    QVERIFY(f->AddRecipient(3, QStringLiteral("Y1")));
    // An unknown code adds nothing and returns false.
    QVERIFY(!f->AddRecipient(3, QStringLiteral("gone")));
    Clerk::TypeInto(f->qz, QStringLiteral(" 【本店】 "));
    Clerk::TypeInto(f->nr, QStringLiteral(" 周末会员日 "));
    Clerk::TypeInto(f->hz, QStringLiteral(""));
    Clerk::Click(f->btsend);
    // The prefix and content are trimmed and the empty suffix is dropped, then they are joined
    // with a comma.
    const QString text = QStringLiteral("【本店】,周末会员日");
    // Recipients are sent in the order added; K1's empty number is still handed to the driver, as
    // "|" plus the text.
    QCOMPARE(sms->sent,
             (QStringList{QStringLiteral("13800000001|") + text, QStringLiteral("|") + text,
                          QStringLiteral("13900000002|") + text,
                          QStringLiteral("13700000003|") + text}));
    // One failure among the sends gives the partial-failure message.
    QCOMPARE(ui->lastInfo(), QStringLiteral("短信群发完成,部分短信发送失败！请查看列表发送状态栏"));
    // The scripted driver answers an empty number with 0 like any other;
    // the outbox answers -2, tested with the layer.
    const QStringList statuses{"成功", "成功", "失败(费用不足)", "成功"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(Clerk::CellText(f->DBGridEh1, i, QStringLiteral("zt")), statuses[i]);
    // Each log row carries its own recipient's kind; the failed one has none.
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT stype, stypenum, xmnum, sms, czy FROM B_SMs "
                                          "ORDER BY Autoid"));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1/%2/%3/%4/%5")
                    .arg(q.value(0).toString(), q.value(1).toString(),
                         q.value(2).toString().trimmed(), q.value(3).toString(),
                         q.value(4).toString());
    // Three rows: the supplier's failure is not logged, and the customer's success is logged with
    // kind 1 though its number is empty. Each row's operator is the Username set in init.
    QCOMPARE(rows, (QStringList{QStringLiteral("会员/0/M1/") + text + QStringLiteral("/Admin"),
                                QStringLiteral("客户/1/K1/") + text + QStringLiteral("/Admin"),
                                QStringLiteral("员工/3/Y1/") + text + QStringLiteral("/Admin")}));
    // The log page shows them, newest first.
    QCOMPARE(f->Log->RecordCount(), 3);
    // Newest first: row 0 is the employee, the last one logged.
    QCOMPARE(f->Log->Value(0, QStringLiteral("xmnum")).toString().trimmed(), QStringLiteral("Y1"));

    // Sending again sends every row again, and every success is logged again.
    sms->codes.clear();
    Clerk::Click(f->btsend);
    QCOMPARE(sms->sent.size(), 8);
    QCOMPARE(ui->lastInfo(), QStringLiteral("短信群发完成"));
    // Four new rows join the first three, since every send now succeeds; the supplier's status
    // turns to 成功.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM B_SMs")), 7);
    QCOMPARE(Clerk::CellText(f->DBGridEh1, 2, QStringLiteral("zt")), QStringLiteral("成功"));

    // "删除" takes the current row away, "清空" all of them.
    QVERIFY(Clerk::ClickCell(f->DBGridEh1, 1, QStringLiteral("xm")));
    Clerk::Click(f->btdel);
    QCOMPARE(f->Recipients->RecordCount(), 3);
    QCOMPARE(f->Recipients->Value(1, QStringLiteral("xmNum")).toString(), QStringLiteral("S1"));
    Clerk::Click(f->btclear);
    QCOMPARE(f->Recipients->RecordCount(), 0);
}

void TestSmsCenter::addsRecipientsFromThePickers()
{
    auto f = open();
    QVERIFY(f);
    // Members ticked in the member picker and taken with "多选加入".
    QCOMPARE(f->stype->currentText(), QStringLiteral("会员"));
    // The handler answers the picker that btadd opens; the member grid's tick column is IsSel,
    // while the other pickers use Sel.
    Clerk::OnNextDialog([](QDialog& d) {
        auto* grid = d.findChild<DbGrid*>(QStringLiteral("DBGridEh1"));
        // Falls back to the first grid when none carries that name.
        if (!grid)
            grid = d.findChild<DbGrid*>();
        QVERIFY(grid);
        QVERIFY(Clerk::ClickCell(grid, 0, QStringLiteral("IsSel")));
        // Space ticks the current cell.
        Clerk::Key(Qt::Key_Space);
        auto* more = d.findChild<QPushButton*>(QStringLiteral("BtMore"));
        QVERIFY(more && more->isVisible());
        Clerk::Click(more);
    });
    Clerk::Click(f->btadd);
    // No dialog appeared besides the picker the handler answered.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
    QCOMPARE(f->Recipients->RecordCount(), 1);
    QCOMPARE(f->Recipients->Value(0, QStringLiteral("stype")).toString(), QStringLiteral("会员"));
    QCOMPARE(f->Recipients->Value(0, QStringLiteral("xm")).toString(), QStringLiteral("张会员"));
    QCOMPARE(f->Recipients->Value(0, QStringLiteral("phone")).toString(),
             QStringLiteral("13800000001"));
    // A new recipient starts as 未发送.
    QCOMPARE(f->Recipients->Value(0, QStringLiteral("zt")).toString(), QStringLiteral("未发送"));
}

void TestSmsCenter::addsSeveralPartnersAtOnce_data()
{
    QTest::addColumn<int>("kind"); // the type box's entry
    QTest::addColumn<QStringList>("names");
    QTest::newRow("customers") << 1 << QStringList{"乙客户", "丙客户"};
    QTest::newRow("suppliers") << 2 << QStringList{"甲供应商", "丁供应商"};
    QTest::newRow("employees") << 3 << QStringList{"张三", "李四"};
}

// The customer, supplier and employee pickers show their tick column when
// the SMS centre opens them, and "多选加入" takes every ticked row.
void TestSmsCenter::addsSeveralPartnersAtOnce()
{
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    const QSqlDatabase c = DmFrm->ADOConnMain;
    MustExec(c, QStringLiteral("INSERT INTO Z_Kh (khnum, khname, Phone, khsortnum, isstop) "
                               "VALUES ('K2', '丙客户', '13600000004', '00', 0)"));
    MustExec(c, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, Phone, gyssortnum, isstop) "
                               "VALUES ('S2', '丁供应商', '13500000005', '00', 0)"));
    MustExec(c, QStringLiteral("INSERT INTO Z_Yg (ygnum, ygname, Phone, isstop) VALUES "
                               "('Y2', '李四', '13400000006', 0)"));
    auto f = open();
    QVERIFY(f);
    // Down arrows from index 0 pick the kind: 1 customers, 2 suppliers, 3 employees.
    QVERIFY(Clerk::TabTo(f->stype));
    for (int k = 0; k < kind; ++k)
        Clerk::Key(Qt::Key_Down);
    QCOMPARE(f->stype->currentIndex(), kind);
    // Set inside the handler and checked after the click, since a failed QVERIFY inside the lambda
    // only returns from the lambda.
    bool shown = false;
    Clerk::OnNextDialog([&shown](QDialog& d) {
        auto* grid = d.findChild<DbGrid*>(QStringLiteral("DBGridEh1"));
        if (!grid)
            grid = d.findChild<DbGrid*>();
        QVERIFY(grid);
        QVERIFY(grid->model()->rowCount() >= 2);
        shown = Clerk::ClickCell(grid, 0, QStringLiteral("Sel"));
        QVERIFY(shown);
        Clerk::Key(Qt::Key_Space);
        QVERIFY(Clerk::ClickCell(grid, 1, QStringLiteral("Sel")));
        Clerk::Key(Qt::Key_Space);
        auto* more = d.findChild<QPushButton*>(QStringLiteral("BtMore"));
        QVERIFY(more && more->isVisible());
        Clerk::Click(more);
    });
    Clerk::Click(f->btadd);
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
    QVERIFY(shown);
    QCOMPARE(f->Recipients->RecordCount(), 2);
    QStringList got;
    for (int r = 0; r < 2; ++r) {
        // Each added row takes the type box's index as its kind number.
        QCOMPARE(f->Recipients->Value(r, QStringLiteral("stypenum")).toInt(), kind);
        got << f->Recipients->Value(r, QStringLiteral("xm")).toString();
    }
    // Both lists are sorted, since the picker's row order is not part of the check.
    got.sort();
    names.sort();
    QCOMPARE(got, names);
    // Nothing is written by the ticks.
    QCOMPARE(ScalarOn(c, QStringLiteral("SELECT COUNT(*) FROM Z_Kh WHERE Sel = 1")).toInt() +
                 ScalarOn(c, QStringLiteral("SELECT COUNT(*) FROM Z_Gys WHERE Sel = 1")).toInt() +
                 ScalarOn(c, QStringLiteral("SELECT COUNT(*) FROM Z_Yg WHERE Sel = 1")).toInt(),
             0);
}

void TestSmsCenter::userInfoAndAgreement()
{
    auto f = open();
    QVERIFY(f);
    // Before login the info label refuses with a message instead of opening a dialog.
    Clerk::Click(f->lbinfo);
    QCOMPARE(ui->lastInfo(), QStringLiteral("请先登录短信平台后再查询！"));
    logIn(*f);
    QString info;
    Clerk::OnNextDialog([&info](QDialog& d) {
        // The dialog's title and its Memo1 text, where Memo1 shows the answer of SkSwapUserInfo.
        info = d.windowTitle() + QLatin1Char('|') +
               d.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    Clerk::Click(f->lbinfo);
    QCOMPARE(info, QStringLiteral("短信平台用户信息|余额：12条"));
    QString terms;
    Clerk::OnNextDialog([&terms](QDialog& d) {
        terms = d.windowTitle();
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    // lbsm opens the agreement dialog, which its Btclose closes.
    Clerk::Click(f->lbsm);
    QCOMPARE(terms, QStringLiteral("短信平台用户协议"));
    // Neither label opened a dialog that the handlers didn't answer.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

QTEST_MAIN(TestSmsCenter)
#include "tst_smscenter.moc"
