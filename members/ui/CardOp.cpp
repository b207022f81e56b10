/*
 * Runs the member-card operation dialog, one dialog per mode code. The mode picks the operation
 * name and save caption from kModes, the panels to show, the card states that allow saving, and
 * the Members:: call made by onSave. The card is read through the embedded CardInfoPanel, either
 * at once when the caller passes it (source 1) or when the user enters or picks it. Each query
 * refills the cached holder name, password, limits and end date that onSave and RenewChanged use.
 * onSave first checks that the shown card is still the queried one. It then validates per mode,
 * asks for confirmation and, where needed, the card password. On success it stores the outcome's
 * bill number and accepts; ShowCardOp runs the dialog and returns that result.
 */
#include "CardOp.h"

#include "CardInfo.h"
#include "CardPassword.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MasterForms.h"
#include "MemberOps.h"
#include "Members.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SelectMember.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

struct ModeInfo
{
    const char* mode;
    const char* name;   // the operation's name
    const char* button; // the save button's caption
};
// cz, czedit, jfdh and jfedit get a title and caption here, but onSave does nothing for them.
const ModeInfo kModes[] = {
    {"gs", "挂失处理", "确认挂失"},         {"jg", "解挂处理", "确认解挂"},
    {"hk", "换卡操作", "确认换卡"},         {"tk", "退卡操作", "确认退卡"},
    {"xk", "续卡操作", "确认续卡"},         {"psdedit", "密码修改", "确认修改"},
    {"psdcz", "密码重置", "确认重置"},      {"cz", "储值操作", "确认储值"},
    {"czedit", "储值金额调整", "确认调整"}, {"jfdh", "积分兑换", "确认兑换"},
    {"jfedit", "积分调整", "确认调整"},
};

const ModeInfo* modeInfo(const QString& mode)
{
    // This is a linear search over the table. An unknown mode gives nullptr, which leaves the
    // operation name and save caption empty.
    for (const ModeInfo& m : kModes)
        if (mode == QLatin1String(m.mode))
            return &m;
    return nullptr;
}

// Label-box pairs, two to a row.
class Rows
{
public:
    // Rows uses the same two-pairs-a-row grid as the card panel. It also remembers each widget's
    // label, so a mode can rename or hide it.
    explicit Rows(QWidget* panel) : m_panel(panel), m_grid(new QGridLayout(panel)) {}
    void Add(const char* label, QWidget* w)
    {
        const int r = m_n / 2, c = (m_n % 2) * 2;
        auto* l = new QLabel(QString::fromUtf8(label), m_panel);
        m_grid->addWidget(l, r, c, Qt::AlignRight);
        m_grid->addWidget(w, r, c + 1);
        m_labels.insert(w, l);
        ++m_n;
    }
    QLabel* LabelOf(QWidget* w) const { return m_labels.value(w); }

private:
    QWidget* m_panel;
    QGridLayout* m_grid;
    int m_n = 0;
    QHash<QWidget*, QLabel*> m_labels;
};

const QString kConfirmTitle = QStringLiteral("确认信息");

} // namespace

TZ_MemberEditfrm::TZ_MemberEditfrm(const QString& mode, const QString& cardnum, int source,
                                   QWidget* parent)
    : TBaseModZlAddfrm(parent), m_mode(mode), m_source(source)
{
    setObjectName(QStringLiteral("TZ_MemberEditfrm"));
    ModKey = QStringLiteral("z_memberedit");
    ModName = QStringLiteral("状态管理");
    const ModeInfo* info = modeInfo(mode);
    m_opName = info ? QString::fromUtf8(info->name) : QString();
    // Mode cz gets the fixed suffix "-储值"; every other mode gets "-" plus its operation name.
    setWindowTitle(QStringLiteral("会员日常操作") + (mode == QLatin1String("cz")
                                                         ? QStringLiteral("-储值")
                                                         : QStringLiteral("-") + m_opName));
    cb1->hide();
    Btadd->setText(info ? QString::fromUtf8(info->button) : QString());
    Btclose->setText(QStringLiteral("关闭"));
    bthelp = new QPushButton(QStringLiteral("帮助"), buttonBar);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    // The help button is placed by hand on the button bar, at the save button's height.
    bthelp->move(10, Btadd->y());
    bthelp->setAutoDefault(false);
    OnClick(bthelp, this, [] { OpenHelpTopic(QStringLiteral("htm/卡状态管理.htm")); });

    auto* v = new QVBoxLayout(fieldsPanel);
    card = new CardInfoPanel(fieldsPanel);
    v->addWidget(card);
    opLabel = new QLabel(m_opName, fieldsPanel);
    opLabel->setObjectName(QStringLiteral("opLabel"));
    QFont f = opLabel->font();
    f.setBold(true);
    opLabel->setFont(f);
    // This relies on the card panel's first layout item being its top row. If that item is not a
    // box layout, the label is never added.
    if (auto* top = qobject_cast<QBoxLayout*>(card->layout()->itemAt(0)->layout()))
        top->addWidget(opLabel);

    remarkPanel = new QGroupBox(QStringLiteral("备注信息"), fieldsPanel);
    remarkPanel->setObjectName(QStringLiteral("remarkPanel"));
    Rows remark(remarkPanel);
    Nowrem = EntryBox(remarkPanel, "Nowrem");
    remark.Add("备注：", Nowrem);
    v->addWidget(remarkPanel);

    newCardPanel = new QGroupBox(QStringLiteral("新卡信息"), fieldsPanel);
    newCardPanel->setObjectName(QStringLiteral("newCardPanel"));
    Rows fresh(newCardPanel);
    NewCardnum = EntryBox(newCardPanel, "NewCardnum");
    fresh.Add("新卡号：", NewCardnum);
    v->addWidget(newCardPanel);

    moneyPanel = new QGroupBox(QStringLiteral("会员卡储值"), fieldsPanel);
    moneyPanel->setObjectName(QStringLiteral("moneyPanel"));
    Rows money(moneyPanel);
    GetSum = EntryBox(moneyPanel, "GetSum");
    GetSum->setValidator(MoneyValidator(GetSum));
    GetSum->setText(QStringLiteral("0"));
    bankname = ShownBox(moneyPanel, "bankname");
    bankButton = new QPushButton(QStringLiteral("..."), moneyPanel);
    bankButton->setObjectName(QStringLiteral("bankButton"));
    bankButton->setFixedWidth(26);
    bankButton->setAutoDefault(false);
    CzSum = EntryBox(moneyPanel, "CzSum");
    CzSum->setValidator(MoneyValidator(CzSum));
    CzSum->setText(QStringLiteral("0"));
    money.Add("收款金额：", GetSum);
    QWidget* bankRow = SideBySide(moneyPanel, bankname, bankButton);
    money.Add("收款账户：", bankRow);
    money.Add("储值金额：", CzSum);
    getSumLabel = money.LabelOf(GetSum);
    bankLabel = money.LabelOf(bankRow);
    v->addWidget(moneyPanel);

    renewPanel = new QGroupBox(QStringLiteral("续卡信息"), fieldsPanel);
    renewPanel->setObjectName(QStringLiteral("renewPanel"));
    Rows renew(renewPanel);
    XkDays = EntryBox(renewPanel, "XkDays");
    NewYxdate = ShownBox(renewPanel, "NewYxdate");
    XkCs = EntryBox(renewPanel, "XkCs");
    NewCs = ShownBox(renewPanel, "NewCs");
    // Each box accepts at most six digits, so days and counts stay in 0–999999.
    for (QLineEdit* d : {XkDays, XkCs})
        d->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), d));
    renew.Add("续卡天数：", XkDays);
    renew.Add("有效期至：", NewYxdate);
    renew.Add("续卡次数：", XkCs);
    renew.Add("可用次数：", NewCs);
    v->addWidget(renewPanel);

    passwordPanel = new QGroupBox(QStringLiteral("密码修改"), fieldsPanel);
    passwordPanel->setObjectName(QStringLiteral("passwordPanel"));
    Rows pw(passwordPanel);
    OldPsw = EntryBox(passwordPanel, "OldPsw");
    NewPsw = EntryBox(passwordPanel, "NewPsw");
    NewPsw2 = EntryBox(passwordPanel, "NewPsw2");
    for (QLineEdit* p : {OldPsw, NewPsw, NewPsw2}) {
        p->setEchoMode(QLineEdit::Password);
        p->installEventFilter(this);
        // Enter in a password box queries the card only if no card has been queried yet. After
        // that, Enter does nothing here.
        connect(p, &QLineEdit::returnPressed, this, [this] {
            if (!card->Queried())
                RunAction([this] { QueryCard(); });
        });
    }
    pw.Add("原密码*：", OldPsw);
    pw.Add("新密码*：", NewPsw);
    pw.Add("确认新密码*：", NewPsw2);
    v->addWidget(passwordPanel);
    v->addStretch();

    // The panels of the mode.
    for (QGroupBox* p : {remarkPanel, newCardPanel, moneyPanel, renewPanel, passwordPanel})
        p->hide();
    if (mode == QLatin1String("gs") || mode == QLatin1String("jg"))
        remarkPanel->show();
    else if (mode == QLatin1String("hk"))
        newCardPanel->show();
    else if (mode == QLatin1String("tk")) {
        moneyPanel->show();
        getSumLabel->setText(QStringLiteral("退款金额："));
        bankLabel->setText(QStringLiteral("退款账户："));
        CzSum->hide();
        money.LabelOf(CzSum)->hide();
    } else if (mode == QLatin1String("xk")) {
        moneyPanel->setTitle(QStringLiteral("收款信息"));
        moneyPanel->show();
        CzSum->hide();
        money.LabelOf(CzSum)->hide();
        renewPanel->show();
    } else if (mode == QLatin1String("psdedit") || mode == QLatin1String("psdcz")) {
        passwordPanel->show();
        if (mode == QLatin1String("psdcz")) {
            OldPsw->hide();
            pw.LabelOf(OldPsw)->hide();
        }
    } else {
        moneyPanel->show();
    }

    // Enter and the double-click pick go through RunAction, while the query button goes through
    // OnClick.
    connect(card->Cardnum, &QLineEdit::returnPressed, this,
            [this] { RunAction([this] { QueryCard(); }); });
    connect(card, &CardInfoPanel::PickRequested, this,
            [this] { RunAction([this] { pickCard(); }); });
    OnClick(card->btquery, this, [this] { QueryCard(); });
    OnBankButton(bankButton, this, &m_banknum, bankname);
    connect(XkDays, &QLineEdit::textChanged, this, [this] { RenewChanged(); });
    connect(XkCs, &QLineEdit::textChanged, this, [this] { RenewChanged(); });
    for (QLineEdit* m : {GetSum, CzSum, XkDays, XkCs})
        connect(m, &QLineEdit::editingFinished, m, [m] { m->setText(FixNumText(m->text())); });
    resize(600, mode == QLatin1String("xk") ? 600 : 540);

    // Source 1 fixes the card: the number box and query button are disabled and the card is
    // queried at once. Otherwise the user must type or pick a card first.
    if (source == 1) {
        card->Cardnum->setText(cardnum.trimmed());
        card->Cardnum->setEnabled(false);
        card->btquery->setEnabled(false);
        QueryCard();
    } else {
        card->Cardnum->setFocus();
    }
}

bool TZ_MemberEditfrm::eventFilter(QObject* watched, QEvent* e)
{
    // Double clicks on the password boxes open the member picker only when the dialog was opened
    // with source 2.
    if (e->type() == QEvent::MouseButtonDblClick && m_source == 2 &&
        (watched == OldPsw || watched == NewPsw || watched == NewPsw2)) {
        RunAction([this] { pickCard(); });
        return true;
    }
    return TBaseModZlAddfrm::eventFilter(watched, e);
}

void TZ_MemberEditfrm::pickCard()
{
    if (card->PickCard())
        QueryCard();
}

void TZ_MemberEditfrm::QueryCard()
{
    // The renewal results are cleared before the query, so a refused query leaves none from the
    // previous card.
    NewYxdate->clear();
    NewCs->clear();
    card->Query();
    const QSqlRecord& r = card->Row();
    m_name = r.value(QStringLiteral("Hyname")).toString().trimmed();
    m_storedPsw = r.value(QStringLiteral("CardPsw")).toString().trimmed();
    m_yxq = r.value(QStringLiteral("IsYxq")).toInt() != 0;
    m_yxcs = r.value(QStringLiteral("IsYxcs")).toInt() != 0;
    m_cs = r.value(QStringLiteral("CsSum")).toDouble();
    m_end = StoredDate(r.value(QStringLiteral("YxEdate")));
    // Save is re-enabled before the state test, so a refusal for one card does not carry over to
    // the next.
    Btadd->setEnabled(true);
    // For a renewal, the days box is enabled only when the card has an end date. The count box is
    // enabled only when it counts uses.
    if (m_mode == QLatin1String("xk")) {
        XkDays->setEnabled(m_yxq);
        XkCs->setEnabled(m_yxcs);
        RenewChanged();
    }
    const int state = card->State();
    bool ok = true;
    // gs, cz, hk and tk need state 1; xk accepts 1 or 5; jg needs 2. The password modes accept any
    // state. A refused state disables save and shows the panel's refusal text.
    if (m_mode == QLatin1String("gs") || m_mode == QLatin1String("cz") ||
        m_mode == QLatin1String("hk") || m_mode == QLatin1String("tk"))
        ok = state == 1;
    else if (m_mode == QLatin1String("xk"))
        ok = state == 1 || state == 5;
    else if (m_mode == QLatin1String("jg"))
        ok = state == 2;
    if (!ok) {
        Btadd->setEnabled(false);
        ShowInfo(card->StateRefusal(m_opName));
    }
}

void TZ_MemberEditfrm::RenewChanged()
{
    const QString days = XkDays->text().trimmed();
    // The new end date is the card's end date plus the typed days. It stays blank when no days are
    // typed or the card has no valid end date.
    NewYxdate->setText(days.isEmpty() || !m_end.isValid()
                           ? QString()
                           : m_end.addDays(days.toInt()).toString(Qt::ISODate));
    // The new count is the current CsSum plus the typed renewal count: 3 plus "5" shows "8". An
    // empty box adds 0.
    NewCs->setText(FixNumText(QString::number(m_cs + XkCs->text().toDouble())));
}

bool TZ_MemberEditfrm::askPassword(QString& typed)
{
    typed.clear();
    // A card without a stored password needs no prompt, and `typed` stays empty for the operation
    // call.
    if (m_storedPsw.isEmpty())
        return true;
    if (CheckCardPassword(card->Card(), &typed))
        return true;
    ShowInfo(
        QStringLiteral("会员卡密码错误！无法执行操作！\r\r如确认会员为本人，可重置密码后再试！"));
    return false;
}

void TZ_MemberEditfrm::onSave()
{
    // Saving starts by checking that the shown card is still the queried one, before any box is
    // read.
    card->CheckStillQueried();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const QString user = PubState.Username;
    const QString cardnum = card->Card();
    const QString who =
        QStringLiteral("会员卡号：") + cardnum + QStringLiteral(",会员姓名：") + m_name;
    auto confirm = [](const QString& op, const QString& rest) {
        return MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
                      QStringLiteral("确认执行 \" ") + op + QStringLiteral(" \" 操作吗？\r\r") +
                          rest,
                      kConfirmTitle) == 1;
    };
    // An account is demanded only when the amount is non-zero, none was picked, the system options
    // are open and IsMustSelZh is set. The account name box then gets focus before the refusal.
    auto mustAccount = [&](const QString& text) {
        AcctOptions& acct = DmFrm->ADOSys;
        if (FixNumText(GetSum->text()).toDouble() != 0 && m_banknum.isEmpty() && acct.IsOpen() &&
            acct.Bool(Opt::IsMustSelZh)) {
            bankname->setFocus();
            Refuse(text);
        }
    };
    // The receipt is built once from the normalized GetSum, the picked account code and its shown
    // name. Only tk and xk pass it on.
    const Members::Money money{FixNumText(GetSum->text()).toDouble(), 0, m_banknum,
                               bankname->text().trimmed()};
    Members::Outcome o;
    QString typed;
    if (m_mode == QLatin1String("gs")) {
        // The user confirms first; the password prompt follows, and cancelling either one ends the
        // save without changes.
        if (!confirm(QStringLiteral("挂失"), who) || !askPassword(typed))
            return;
        o = Members::ReportLost(db, cardnum, Nowrem->text().trimmed(), typed, user);
    } else if (m_mode == QLatin1String("jg")) {
        if (!confirm(QStringLiteral("解挂"), who))
            return;
        o = Members::Recover(db, cardnum, Nowrem->text().trimmed(), user);
    } else if (m_mode == QLatin1String("hk")) {
        const QString fresh = NewCardnum->text().trimmed();
        auto refuse = [this](const char* text) {
            NewCardnum->setFocus();
            Refuse(QString::fromUtf8(text));
        };
        // The new number is checked in order: not empty, then different from the old card, then
        // unused in Z_Member. Each refusal focuses the new-number box.
        if (fresh.isEmpty())
            refuse("请录入新卡卡号！");
        if (fresh == cardnum)
            refuse("新卡卡号不能与原卡卡号相同！");
        if (HasRow(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Cardnum = ?"), {fresh}))
            refuse("新卡卡号已被使用请重新录入！");
        if (!confirm(QStringLiteral("换卡"), QStringLiteral("会员卡号：") + cardnum +
                                                 QStringLiteral(",会员姓名：") + m_name +
                                                 QStringLiteral("\r\r新卡卡号：") + fresh) ||
            !askPassword(typed))
            return;
        o = Members::ChangeCard(db, cardnum, fresh, typed, user);
    } else if (m_mode == QLatin1String("tk")) {
        // The refund amount is normalized in its box before the account rule reads it.
        GetSum->setText(FixNumText(GetSum->text()));
        mustAccount(QStringLiteral("存在退卡，必须选择结算账户！"));
        if (!confirm(QStringLiteral("退卡"), QStringLiteral("会员卡号：") + cardnum +
                                                 QStringLiteral(",会员信息将被删除")) ||
            !askPassword(typed))
            return;
        o = Members::TakeBack(db, cardnum, money, typed, user);
    } else if (m_mode == QLatin1String("xk")) {
        for (QLineEdit* b : {XkDays, XkCs, GetSum})
            b->setText(FixNumText(b->text()));
        // A card without an end date cannot be renewed, so save is disabled before the refusal.
        if (!m_yxq) {
            Btadd->setEnabled(false);
            Refuse(QStringLiteral("该卡没有有效期限制"));
        }
        if (XkDays->text().toInt() == 0) {
            XkDays->setFocus();
            Refuse(QStringLiteral("续卡天数不能为0！"));
        }
        mustAccount(QStringLiteral("存在收款，必须选择结算账户！"));
        if (!confirm(QStringLiteral("续卡"),
                     who + QStringLiteral("\r\r续卡天数：") + XkDays->text() +
                         QStringLiteral(",有效截止日期：") + NewYxdate->text()))
            return;
        // The renewal count is sent only for cards that count uses; other cards get 0 whatever the
        // box holds.
        o = Members::Renew(db, cardnum, XkDays->text().toInt(), m_yxcs ? XkCs->text().toInt() : 0,
                           money, user);
    } else if (m_mode == QLatin1String("psdedit") || m_mode == QLatin1String("psdcz")) {
        const bool edit = m_mode == QLatin1String("psdedit");
        // Only psdedit checks the old password, against the stored one from the query; psdcz skips
        // it.
        if (edit && !Engine::Members::CardPasswordMatches(m_storedPsw, OldPsw->text()))
            Refuse(QStringLiteral("原密码错误！请重新录入！"));
        // Mismatched new passwords clear both boxes, so the user must type the pair again.
        if (NewPsw->text() != NewPsw2->text()) {
            NewPsw->clear();
            NewPsw2->clear();
            NewPsw->setFocus();
            Refuse(QStringLiteral("两次录入的新密码不一致，请重新录入！"));
        }
        if (!confirm(m_opName, who))
            return;
        // An empty new password needs a second confirmation. Cancelling it keeps the dialog open,
        // with focus in the new password box.
        if (NewPsw->text().isEmpty() && MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
                                               QStringLiteral("确认将会员卡密码置为空吗？"),
                                               QStringLiteral("空密码提示")) != 1) {
            NewPsw->setFocus();
            return;
        }
        o = edit ? Members::ChangePassword(db, cardnum, OldPsw->text(), NewPsw->text(), user)
                 : Members::ResetPassword(db, cardnum, NewPsw->text(), user);
    } else {
        return; // stored value and points have dialogs of their own
    }
    // A failed outcome shows its message and leaves the dialog open for another try. A successful
    // one stores the bill number, sets IsOk and closes the dialog.
    if (!o.ok) {
        ShowInfo(o.message);
        return;
    }
    ResultCard = o.billnum;
    ShowInfo(QStringLiteral("执行完成！"));
    IsOk = 1;
    accept();
}

bool ShowCardOp(const QString& mode, const QString& cardnum, int source, QString* resultCard)
{
    TZ_MemberEditfrm f(mode, cardnum, source);
    ExecDialog(f);
    // The caller gets the result card only when the dialog succeeded; otherwise it gets an empty
    // string.
    if (resultCard)
        *resultCard = f.IsOk ? f.ResultCard : QString();
    return f.IsOk != 0;
}
