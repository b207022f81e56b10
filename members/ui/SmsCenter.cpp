/*
 * Builds and runs the SMS centre: a send page with login, recipient list and message fields, and a
 * log page listing B_SMs newest first. Every platform call goes through Members::CurrentSmsDriver,
 * and m_loggedIn records whether SkLogout is still owed; done and the destructor both call logout,
 * which clears the flag, so it runs once. Recipients live in an in-memory data set shaped by
 * kRecipientFields: AddClick fills it through the pickers and AddRecipient, and SendClick hands
 * its rows to Members::SendSms and writes each outcome back. One small text-window helper serves
 * both the agreement and the account-info pages.
 */
#include "SmsCenter.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "GysForms.h"
#include "KhForms.h"
#include "PubState.h"
#include "SelectMember.h"
#include "Sms.h"
#include "SysPubUi.h"
#include "YgForms.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Column order of the recipient set; AddRecipient's AppendRow passes its values in this same
// order, so the two must change together. stypenum holds the kind index; ztnum and fsdate stay
// empty until SendClick writes them.
const QString kRecipientFields[] = {QStringLiteral("stype"), QStringLiteral("stypenum"),
                                    QStringLiteral("xmNum"), QStringLiteral("xm"),
                                    QStringLiteral("phone"), QStringLiteral("zt"),
                                    QStringLiteral("ztnum"), QStringLiteral("fsdate")};

// Where each kind of recipient is read from; table and column names are
// fixed here.
struct RecipientSource
{
    // Binds the code as its only parameter and returns code, name and phone as columns 0, 1 and 2,
    // which AddRecipient reads by position.
    const char* sql;
    const char* nameCol;
};
// Indexed by kind, the stype combo's index: 0 Z_Member, 1 Z_Kh, 2 Z_Gys, 3 Z_Yg, the same order as
// the pickers opened in AddClick.
const RecipientSource kSources[] = {
    {"SELECT Cardnum, Hyname, Phone FROM Z_Member WHERE Cardnum = ?", "Hyname"},
    {"SELECT khnum, khname, Phone FROM Z_Kh WHERE khnum = ?", "khname"},
    {"SELECT gysnum, gysname, Phone FROM Z_Gys WHERE gysnum = ?", "gysname"},
    {"SELECT ygnum, ygname, Phone FROM Z_Yg WHERE ygnum = ?", "ygname"},
};

// Callers pass red for logged out or failed and blue for success.
void setState(QLabel* l, const QString& text, const char* colour)
{
    l->setText(text);
    l->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
}

// A flat, underlined blue button that looks like a hyperlink; with autoDefault off it never
// becomes the button Enter presses.
QPushButton* link(QWidget* parent, const char* object, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(object));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline"));
    return b;
}

QPushButton* plainButton(QWidget* parent, const char* object, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(object));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Registers the two layouts the constructor loads by index: design 0 the send log, design 1 the
// recipient list. Column keys follow each set's field names, xmnum in B_SMs and xmNum in the
// recipient set.
void RegisterSmsGridDesigns()
{
    RegisterGridDesign({QStringLiteral("member"),
                        QStringLiteral("会员"),
                        QStringLiteral("sms"),
                        QStringLiteral("短信中心"),
                        0,
                        QStringLiteral("发送记录"),
                        true,
                        {{"Indate", "发送时间", 130},
                         {"stype", "类型", 60},
                         {"xmnum", "编号", 90},
                         {"xm", "姓名", 90},
                         {"Phone", "手机号", 100},
                         {"sms", "短信内容", 300},
                         {"czy", "操作员", 70}}});
    RegisterGridDesign({QStringLiteral("member"),
                        QStringLiteral("会员"),
                        QStringLiteral("sms"),
                        QStringLiteral("短信中心"),
                        1,
                        QStringLiteral("发送对象"),
                        true,
                        {{"stype", "类型", 50},
                         {"xmNum", "编号", 80},
                         {"xm", "姓名", 80},
                         {"phone", "手机号", 100, true, true},
                         {"zt", "发送状态", 170}}});
}

TZ_MemberSMSfrm::TZ_MemberSMSfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberSMSfrm"));
    setWindowTitle(QStringLiteral("短信中心"));
    ModKey = QStringLiteral("sms");
    ModName = QStringLiteral("短信中心");
    resize(640, 660);
    Btadd->hide();
    cb1->hide();
    Btclose->setText(QStringLiteral("关闭"));
    // Placed by hand at the left of the button bar, outside any layout.
    bthelp = plainButton(buttonBar, "bthelp", "帮助");
    bthelp->resize(75, 25);
    bthelp->move(10, 8);

    tabs = new QTabWidget(fieldsPanel);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto* outer = new QVBoxLayout(fieldsPanel);
    outer->addWidget(tabs);
    auto* sendPage = new QWidget;
    auto* logPage = new QWidget;
    tabs->addTab(sendPage, QStringLiteral("  发送短信 "));
    tabs->addTab(logPage, QStringLiteral("  发送记录  "));

    // Login.
    auto* login = new QGroupBox(QStringLiteral("短信平台登录"), sendPage);
    Username = new QLineEdit(login);
    Username->setObjectName(QStringLiteral("Username"));
    UserPsd = new QLineEdit(login);
    UserPsd->setObjectName(QStringLiteral("UserPsd"));
    UserPsd->setEchoMode(QLineEdit::Password);
    UserPsd->setStyleSheet(QStringLiteral("lineedit-password-character: 35")); // "#"
    lbzt = new QLabel(login);
    lbzt->setObjectName(QStringLiteral("lbzt"));
    btlogin = plainButton(login, "btlogin", "登录");
    lbreg = link(login, "lbreg", "短信平台注册");
    lbsm = link(login, "lbsm", "短信发送说明");
    lbinfo = link(login, "lbinfo", "用户信息查询");
    auto* lg = new QGridLayout(login);
    lg->addWidget(new QLabel(QStringLiteral("登录名："), login), 0, 0);
    lg->addWidget(Username, 0, 1);
    lg->addWidget(new QLabel(QStringLiteral("密码："), login), 0, 2);
    lg->addWidget(UserPsd, 0, 3);
    lg->addWidget(btlogin, 0, 4);
    lg->addWidget(lbzt, 1, 0, 1, 2);
    auto* links = new QHBoxLayout;
    links->addWidget(lbreg);
    links->addWidget(lbsm);
    links->addWidget(lbinfo);
    lg->addLayout(links, 1, 2, 1, 3);

    // Recipients.
    auto* who = new QGroupBox(QStringLiteral("发送对象"), sendPage);
    stype = new QComboBox(who);
    stype->setObjectName(QStringLiteral("stype"));
    // Four kinds, in the same order as kSources, so the current index doubles as the lookup key.
    for (int k = 0; k < 4; ++k)
        stype->addItem(Members::SmsKindName(k));
    btadd = plainButton(who, "btadd", "添加");
    btdel = plainButton(who, "btdel", "删除");
    btclear = plainButton(who, "btclear", "清空");
    Recipients = new DataSet(this);
    QStringList fields;
    for (const QString& f : kRecipientFields)
        fields << f;
    Recipients->OpenMemory(fields);
    DBGridEh1 = new DbGrid(who);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetDataSet(Recipients);
    DBGridEh1->setMinimumHeight(150);
    LoadGridCols(DBGridEh1, QStringLiteral("member"), QStringLiteral("sms"), true, 1);
    auto* wg = new QGridLayout(who);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("类型："), who));
    bar->addWidget(stype);
    bar->addWidget(btadd);
    bar->addWidget(btdel);
    bar->addWidget(btclear);
    bar->addStretch(1);
    wg->addLayout(bar, 0, 0);
    wg->addWidget(DBGridEh1, 1, 0);

    // Content.
    auto* what = new QGroupBox(QStringLiteral("短信内容"), sendPage);
    qz = new QLineEdit(what);
    qz->setObjectName(QStringLiteral("qz"));
    nr = new QPlainTextEdit(what);
    nr->setObjectName(QStringLiteral("nr"));
    nr->setTabChangesFocus(true);
    nr->setFixedHeight(60);
    hz = new QLineEdit(what);
    hz->setObjectName(QStringLiteral("hz"));
    note = new QLabel(what);
    note->setObjectName(QStringLiteral("note"));
    note->setText(QStringLiteral("说明：每条收费0.08元，每条短信的最大长度为65字符，\n"
                                 "      包括字母、数字、标点符号和汉字。超过最大长度\n"
                                 "      将拆分为多条发送，并按实际发送条数收费！"));
    btsend = plainButton(what, "btsend", "发送短信");
    auto* cg = new QGridLayout(what);
    cg->addWidget(new QLabel(QStringLiteral("短信前缀："), what), 0, 0);
    cg->addWidget(qz, 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("短信内容*："), what), 1, 0);
    cg->addWidget(nr, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("短信后缀："), what), 2, 0);
    cg->addWidget(hz, 2, 1);
    cg->addWidget(note, 3, 1);
    cg->addWidget(btsend, 3, 2);

    auto* sv = new QVBoxLayout(sendPage);
    sv->addWidget(login);
    sv->addWidget(who, 1);
    sv->addWidget(what);

    // The log.
    Log = new DataSet(this);
    DBGridEh2 = new DbGrid(logPage);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->SetDataSet(Log);
    LoadGridCols(DBGridEh2, QStringLiteral("member"), QStringLiteral("sms"), true, 0);
    auto* lv = new QVBoxLayout(logPage);
    lv->addWidget(DBGridEh2);

    OnClick(btlogin, this, [this] { LoginClick(); });
    OnClick(btadd, this, [this] { AddClick(); });
    // Removes the current row only when it lies inside the set; with no row selected the click
    // does nothing.
    OnClick(btdel, this, [this] {
        const int row = DBGridEh1->CurrentRecord();
        if (row >= 0 && row < Recipients->RecordCount())
            Recipients->RemoveRow(row);
    });
    OnClick(btclear, this, [this] {
        // Removes from the end, so each index stays valid as the count shrinks.
        while (Recipients->RecordCount() > 0)
            Recipients->RemoveRow(Recipients->RecordCount() - 1);
    });
    OnClick(btsend, this, [this] { SendClick(); });
    OnClick(lbsm, this, [] { ShowSmsAgreement(); });
    OnClick(lbinfo, this, [this] { InfoClick(); });
    OnClick(lbreg, this, [] {
        QDesktopServices::openUrl(QUrl(QString::fromLatin1(Members::kSmsRegistrationUrl)));
    });
    OnClick(bthelp, this, [] { OpenHelpTopic(QStringLiteral("htm/短信中心.htm")); });

    // Opening: the account of this PC, the state, the log.
    m_read = Members::ReadSmsAccount();
    Username->setText(m_read.user);
    UserPsd->setText(m_read.password);
    // The dialog opens logged out even when stored credentials fill the boxes; logging in always
    // takes a click.
    setState(lbzt, QStringLiteral("状态：未登录"), "red");
    reloadLog();
    tabs->setCurrentIndex(0);
    Username->setFocus();
}

// Covers a dialog destroyed without passing through done; after done the flag is already clear and
// this call does nothing.
TZ_MemberSMSfrm::~TZ_MemberSMSfrm()
{
    logout();
}

void TZ_MemberSMSfrm::reloadLog()
{
    Log->Open(DmFrm->ADOConnMain, QStringLiteral("SELECT * FROM B_SMs ORDER BY Autoid DESC"));
}

void TZ_MemberSMSfrm::logout()
{
    if (!m_loggedIn)
        return;
    Members::CurrentSmsDriver().SkLogout();
    m_loggedIn = false;
}

// Logs out on every accept or reject before the base class finishes closing.
void TZ_MemberSMSfrm::done(int r)
{
    logout();
    TBaseModZlAddfrm::done(r);
}

// One button toggles: when logged in it logs out and restores the login look and state.
void TZ_MemberSMSfrm::LoginClick()
{
    if (m_loggedIn) {
        logout();
        btlogin->setText(QStringLiteral("登录"));
        btlogin->setStyleSheet(QStringLiteral("color: blue"));
        setState(lbzt, QStringLiteral("状态：未登录"), "red");
        return;
    }
    if (Username->text().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("请输入短信平台登录用户名！"));
        Username->setFocus();
        return;
    }
    if (UserPsd->text().isEmpty()) {
        ShowInfo(QStringLiteral("请输入短信平台登录密码！"));
        UserPsd->setFocus();
        return;
    }
    ShowWait(QStringLiteral("正在登录，请稍后......"), WaitAnim::Busy);
    // 0 is treated as success; 7011 and 7010 get the wrong-password and no-such-user messages, and
    // every other code the no-network message.
    const int r = Members::CurrentSmsDriver().SkInit(m_read.gateways, Username->text().trimmed(),
                                                     UserPsd->text());
    if (r == 0) {
        m_loggedIn = true;
        btlogin->setText(QStringLiteral("退出登录"));
        btlogin->setStyleSheet(QStringLiteral("color: red"));
        setState(lbzt, QStringLiteral("状态：登录成功"), "blue");
        // Credentials are stored only after a successful login, then reread so m_read matches what
        // was stored.
        Members::RememberSmsLogin(m_read, Username->text(), UserPsd->text());
        m_read = Members::ReadSmsAccount();
        return;
    }
    if (r == 7011) {
        setState(lbzt, QStringLiteral("状态：登录失败,密码错误"), "red");
    } else if (r == 7010) {
        setState(lbzt, QStringLiteral("状态：登录失败,无此用户"), "red");
    } else {
        btlogin->setText(QStringLiteral("登录"));
        btlogin->setStyleSheet(QStringLiteral("color: blue"));
        setState(lbzt, QStringLiteral("状态：登录失败,无网络"), "red");
    }
}

// Looks the code up in its kind's table and appends one row. Returns false for a kind outside 0 to
// 3, a blank code, or a code with no row. An empty name is taken from the table; code and phone
// always come from it, trimmed. Codes already listed are not checked, so adding one twice gives
// two rows.
bool TZ_MemberSMSfrm::AddRecipient(int kind, const QString& code, const QString& name)
{
    if (kind < 0 || kind > 3 || code.trimmed().isEmpty())
        return false;
    const RecipientSource& s = kSources[kind];
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain, QLatin1String(s.sql), {code.trimmed()});
    if (!q.next())
        return false;
    // The status starts as 未发送 and the result and send time start empty.
    Recipients->AppendRow({Members::SmsKindName(kind), kind, q.value(0).toString().trimmed(),
                           name.isEmpty() ? q.value(1).toString().trimmed() : name,
                           q.value(2).toString().trimmed(), QStringLiteral("未发送"), QVariant(),
                           QVariant()});
    return true;
}

// Each picker opens in multi mode, so a pick can come back as one code in `code` or as ticked
// codes in PubState.SelCodes; both are added.
void TZ_MemberSMSfrm::AddClick()
{
    const int kind = stype->currentIndex();
    QString name, code;
    // Cleared first, so codes left by an earlier picker are not added again.
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    switch (kind) {
    case 0:
        SelectMember(1, name, code);
        break;
    case 1:
        SelectKh(1, name, code);
        break;
    case 2:
        SelectGys(1, name, code);
        break;
    default:
        // The employee picker gets the window title in the name slot, so `name` stays empty and
        // AddRecipient reads the employee's name from Z_Yg.
        SelectYg(1, windowTitle(), code);
        break;
    }
    if (!code.isEmpty())
        AddRecipient(kind, code, name);
    // Copied and cleared before adding, so the shared list is empty again once this dialog is done
    // with it.
    const QStringList picked = PubState.SelCodes;
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    for (const QString& c : picked)
        AddRecipient(kind, c);
}

void TZ_MemberSMSfrm::SendClick()
{
    if (!m_loggedIn) {
        ShowInfo(QStringLiteral("请先登录短信中心，然后再试！"));
        return;
    }
    // Commits any cell still being edited in the recipient grid before its rows are read.
    DBGridEh1->PostEdit();
    if (Recipients->RecordCount() == 0) {
        ShowInfo(QStringLiteral("请选择发送的手机号码！"));
        return;
    }
    if (nr->toPlainText().trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("短信内容不能为空！"));
        nr->setFocus();
        return;
    }
    // Only the content must be non-blank; prefix and suffix may be empty.
    const QString text = Members::ComposeSmsText(qz->text(), nr->toPlainText(), hz->text());
    ShowWait(QStringLiteral("正在发送短信，请稍后...."), WaitAnim::Book);
    std::vector<Members::SmsRecipient> to;
    // Rows are copied in grid order, so entry i of `to` matches row i of Recipients when results
    // are written back.
    for (int i = 0; i < Recipients->RecordCount(); ++i) {
        Members::SmsRecipient r;
        r.kind = Recipients->Value(i, QStringLiteral("stypenum")).toInt();
        r.code = Recipients->Value(i, QStringLiteral("xmNum")).toString();
        r.name = Recipients->Value(i, QStringLiteral("xm")).toString();
        r.phone = Recipients->Value(i, QStringLiteral("phone")).toString();
        to.push_back(r);
    }
    // SendSms fills each entry's result, status and sentAt; a return above 0 selects the
    // partial-failure message. The log is reread afterwards so the log page shows the new sends.
    const int failed = Members::SendSms(DmFrm->ADOConnMain, Members::CurrentSmsDriver(), to, text,
                                        PubState.Username);
    for (int i = 0; i < int(to.size()); ++i) {
        Recipients->SetValue(i, QStringLiteral("ztnum"), to[size_t(i)].result);
        Recipients->SetValue(i, QStringLiteral("zt"), to[size_t(i)].status);
        Recipients->SetValue(i, QStringLiteral("fsdate"), to[size_t(i)].sentAt);
    }
    reloadLog();
    ShowInfo(failed > 0 ? QStringLiteral("短信群发完成,部分短信发送失败！请查看列表发送状态栏")
                        : QStringLiteral("短信群发完成"));
}

void TZ_MemberSMSfrm::InfoClick()
{
    if (!m_loggedIn) {
        ShowInfo(QStringLiteral("请先登录短信平台后再查询！"));
        return;
    }
    ShowWait(QStringLiteral("正在查询,请稍后......"), WaitAnim::Busy);
    // The account text from the driver is shown as plain text, not HTML.
    ShowSmsUserInfo(Members::CurrentSmsDriver().SkSwapUserInfo());
}

void ShowSmsCenter()
{
    TZ_MemberSMSfrm f;
    ExecDialog(f);
}

namespace {
// A modal text window with one close button. With html set, the text is rendered in a browser;
// otherwise it goes into a read-only plain box, so any markup shows as typed.
void showText(const char* object, const QString& title, const QString& text, bool html)
{
    QDialog d;
    d.setObjectName(QLatin1String(object));
    d.setWindowTitle(title);
    d.resize(520, 420);
    auto* v = new QVBoxLayout(&d);
    if (html) {
        auto* b = new QTextBrowser(&d);
        b->setObjectName(QStringLiteral("Memo1"));
        b->setHtml(text);
        v->addWidget(b);
    } else {
        auto* m = new QPlainTextEdit(&d);
        m->setObjectName(QStringLiteral("Memo1"));
        m->setReadOnly(true);
        m->setPlainText(text);
        v->addWidget(m);
    }
    auto* close = new QPushButton(QStringLiteral("关闭"), &d);
    close->setObjectName(QStringLiteral("Btclose"));
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
    v->addWidget(close, 0, Qt::AlignRight);
    ExecDialog(d);
}
} // namespace

void ShowSmsAgreement()
{
    showText("TZ_SmsAgreementfrm", QStringLiteral("短信平台用户协议"),
             QStringLiteral(
                 "<h3>短信平台使用规则</h3><ol>"
                 "<li>不得发送违反国家法律法规的信息。</li>"
                 "<li>不得发送骚扰、恐吓、诽谤他人的信息。</li>"
                 "<li>不得发送诈骗、赌博、色情等违法犯罪信息。</li>"
                 "<li>不得发送危害国家安全、社会稳定的信息。</li>"
                 "<li>不得向未同意接收的号码发送商业广告等垃圾短信。</li>"
                 "<li>对违反以上规则的账户，平台有权停止服务，并配合公安机关调查取证。</li></ol>"
                 "<h3>收费说明</h3><p>每条短信收费0.08元；每条短信的最大长度为65个字符，"
                 "包括字母、数字、标点符号和汉字。超过最大长度的短信将拆分为多条发送，"
                 "并按实际发送条数收费。</p>"),
             true);
}

void ShowSmsUserInfo(const QString& text)
{
    showText("TZ_SmsUserInfofrm", QStringLiteral("短信平台用户信息"), text, false);
}
