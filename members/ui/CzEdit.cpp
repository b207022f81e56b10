/*
 * Runs the stored-value dialog, whose two tabs share one card panel and one remark box. Tab 0 is a
 * top-up and tab 1 a correction. TabChanged swaps the panels and the save caption, and onSave
 * picks the save by the same index. A card must be queried first: QueryCard loads its row, refuses
 * a card whose state is not 1 or whose type lacks IsCZ, and caches the type and its IsCZZS bonus
 * flag for ReceivedChanged. Each save confirms with the operator, then calls Members::TopUp or
 * Members::AdjustStoredValue, and sets IsOk only on success.
 */
#include "CzEdit.h"

#include "CardInfo.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MasterForms.h"
#include "MemberOps.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SelectMember.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QVBoxLayout>

TZ_MemberCzEditfrm::TZ_MemberCzEditfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberCzEditfrm"));
    setWindowTitle(QStringLiteral("会员卡储值操作"));
    ModKey = QStringLiteral("z_memberczedit");
    ModName = QStringLiteral("储值管理");
    cb1->hide();
    Btclose->setText(QStringLiteral("关闭"));
    bthelp = new QPushButton(QStringLiteral("帮助"), buttonBar);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    // The help button sits at the left of the button bar, level with Btadd.
    bthelp->move(10, Btadd->y());
    bthelp->setAutoDefault(false);
    OnClick(bthelp, this, [] { OpenHelpTopic(QStringLiteral("htm/储值管理.htm")); });

    auto* v = new QVBoxLayout(fieldsPanel);
    tabs = new QTabBar(fieldsPanel);
    tabs->setObjectName(QStringLiteral("TabControl1"));
    tabs->addTab(QStringLiteral("会员储值"));
    tabs->addTab(QStringLiteral("储值调整"));
    tabs->setFocusPolicy(Qt::NoFocus);
    v->addWidget(tabs);
    card = new CardInfoPanel(fieldsPanel);
    v->addWidget(card);

    topUpPanel = new QGroupBox(QStringLiteral("会员储值"), fieldsPanel);
    topUpPanel->setObjectName(QStringLiteral("topUpPanel"));
    GetSum = EntryBox(topUpPanel, "GetSum", QStringLiteral("0"));
    bankname = ShownBox(topUpPanel, "bankname");
    bankButton = new QPushButton(QStringLiteral("..."), topUpPanel);
    bankButton->setObjectName(QStringLiteral("bankButton"));
    bankButton->setFixedWidth(26);
    bankButton->setAutoDefault(false);
    CzSum = EntryBox(topUpPanel, "CzSum", QStringLiteral("0"));
    // Both money boxes take only what MoneyValidator allows.
    for (QLineEdit* m : {GetSum, CzSum})
        m->setValidator(MoneyValidator(m));
    auto* tg = new QGridLayout(topUpPanel);
    tg->addWidget(new QLabel(QStringLiteral("收款金额："), topUpPanel), 0, 0);
    tg->addWidget(GetSum, 0, 1);
    tg->addWidget(new QLabel(QStringLiteral("收款账户："), topUpPanel), 0, 2);
    tg->addWidget(SideBySide(topUpPanel, bankname, bankButton), 0, 3);
    tg->addWidget(new QLabel(QStringLiteral("储值金额*："), topUpPanel), 1, 0);
    tg->addWidget(CzSum, 1, 1);
    v->addWidget(topUpPanel);

    adjustPanel = new QGroupBox(QStringLiteral("储值调整"), fieldsPanel);
    adjustPanel->setObjectName(QStringLiteral("adjustPanel"));
    EditCzSum = EntryBox(adjustPanel, "EditCzSum", QStringLiteral("0"));
    // The adjustment amount is digits only, up to ten, so it has no sign or decimals; tztype gives
    // the direction.
    EditCzSum->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,10}")), EditCzSum));
    tztype = new QComboBox(adjustPanel);
    tztype->setObjectName(QStringLiteral("tztype"));
    tztype->addItems({QStringLiteral("储值增加"), QStringLiteral("储值减少")});
    NewCzsum = ShownBox(adjustPanel, "NewCzsum");
    auto* ag = new QGridLayout(adjustPanel);
    ag->addWidget(new QLabel(QStringLiteral("调整金额*："), adjustPanel), 0, 0);
    ag->addWidget(EditCzSum, 0, 1);
    ag->addWidget(tztype, 0, 2);
    ag->addWidget(new QLabel(QStringLiteral("调整后储值："), adjustPanel), 1, 0);
    ag->addWidget(NewCzsum, 1, 1);
    v->addWidget(adjustPanel);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(new QLabel(QStringLiteral("备注："), fieldsPanel));
    Nowrem = EntryBox(fieldsPanel, "Nowrem");
    remarkRow->addWidget(Nowrem, 1);
    v->addLayout(remarkRow);
    v->addStretch();

    connect(tabs, &QTabBar::currentChanged, this, [this] { TabChanged(); });
    connect(card->Cardnum, &QLineEdit::returnPressed, this,
            [this] { RunAction([this] { QueryCard(); }); });
    connect(card, &CardInfoPanel::PickRequested, this, [this] {
        RunAction([this] {
            // A card picked from the list is queried straight away.
            if (card->PickCard())
                QueryCard();
        });
    });
    OnClick(card->btquery, this, [this] { QueryCard(); });
    OnBankButton(bankButton, this, &m_banknum, bankname);
    // Typing the received amount recomputes the credited amount, but only when the card type has
    // the bonus flag (see ReceivedChanged).
    connect(GetSum, &QLineEdit::textChanged, this,
            [this] { RunAction([this] { ReceivedChanged(); }); });
    connect(EditCzSum, &QLineEdit::textChanged, this, [this] { AdjustChanged(); });
    connect(tztype, &QComboBox::currentIndexChanged, this, [this] { AdjustChanged(); });
    for (QLineEdit* m : {GetSum, CzSum, EditCzSum})
        connect(m, &QLineEdit::editingFinished, m, [m] { m->setText(FixNumText(m->text())); });
    // Called once here so that only the top-up panel shows at the start.
    TabChanged();
    resize(600, 560);
    card->Cardnum->setFocus();
}

bool TZ_MemberCzEditfrm::topUp() const
{
    return tabs->currentIndex() == 0;
}

void TZ_MemberCzEditfrm::TabChanged()
{
    topUpPanel->setVisible(topUp());
    adjustPanel->setVisible(!topUp());
    Btadd->setText(topUp() ? QStringLiteral("确认储值") : QStringLiteral("确认调整"));
}

void TZ_MemberCzEditfrm::QueryCard()
{
    // Flags and the type are reset before each query, so a card refused below keeps no settings
    // from the card queried before it.
    m_cz = m_bonus = false;
    m_type = 0;
    Btadd->setEnabled(true);
    card->Query();
    // The refusal text names the operation of the current tab.
    if (card->State() != 1) {
        Btadd->setEnabled(false);
        ShowInfo(card->StateRefusal(topUp() ? QStringLiteral("会员储值")
                                            : QStringLiteral("储值金额调整")));
        return;
    }
    m_type = card->Row().value(QStringLiteral("Membertypenum")).toInt();
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"), {m_type});
    // A missing type row leaves both flags false, so the card is refused as having no stored-value
    // function.
    const bool found = q.next();
    m_cz = found && q.value(QStringLiteral("IsCZ")).toInt() != 0;
    m_bonus = found && q.value(QStringLiteral("IsCZZS")).toInt() != 0;
    if (!m_cz) {
        Btadd->setEnabled(false);
        ShowInfo(QStringLiteral("当前会员卡类型为：\" ") +
                 card->Row().value(QStringLiteral("Membertype")).toString().trimmed() +
                 QStringLiteral(" \" 无储值功能！ 无法完成操作！"));
        return;
    }
    // The type's default amount, when non-zero, is put into the received box. That text change
    // runs ReceivedChanged, which can work now because m_cz and m_bonus are already set.
    if (const double mr = q.value(QStringLiteral("MrCzSum")).toDouble(); mr != 0)
        GetSum->setText(AmountText(mr));
    // The correction amount is reset and its preview refreshed for the new card.
    EditCzSum->setText(QStringLiteral("0"));
    AdjustChanged();
}

void TZ_MemberCzEditfrm::ReceivedChanged()
{
    // Without the bonus flag, CzSum keeps whatever the operator typed.
    if (!m_cz || !m_bonus)
        return;
    CzSum->setText(
        AmountText(Members::StoredValueFor(DmFrm->ADOConnMain, m_type, AmountIn(GetSum))));
}

void TZ_MemberCzEditfrm::AdjustChanged()
{
    // Example: Czsum 100 and 30 typed with "储值减少" previews 70, and with "储值增加" previews 130. An
    // empty box previews the current 100. A negative result is shown in red.
    const double now = card->Row().value(QStringLiteral("Czsum")).toDouble();
    const double change = AmountIn(EditCzSum);
    const double result = tztype->currentIndex() == 0 ? now + change : now - change;
    NewCzsum->setText(FormatDian(EditCzSum->text().trimmed().isEmpty() ? now : result, 2));
    QPalette pal = NewCzsum->palette();
    pal.setColor(QPalette::Text, result < 0 ? Qt::red : Qt::black);
    NewCzsum->setPalette(pal);
}

void TZ_MemberCzEditfrm::onSave()
{
    card->CheckStillQueried();
    if (topUp())
        saveTopUp();
    else
        saveAdjustment();
}

void TZ_MemberCzEditfrm::saveTopUp()
{
    // The boxes are normalised here too, since pressing save may come before editingFinished has
    // run.
    for (QLineEdit* m : {GetSum, CzSum})
        m->setText(FixNumText(m->text()));
    const double received = AmountIn(GetSum), credited = AmountIn(CzSum);
    // Each refusal is treated as ending the save; the steps after it assume Refuse does not
    // return.
    if (credited == 0) {
        CzSum->setFocus();
        Refuse(QStringLiteral("储值金额不能为0！"));
    }
    AcctOptions& acct = DmFrm->ADOSys;
    // An account is demanded only when money was received, none was picked, the options are open
    // and IsMustSelZh is set.
    if (received != 0 && m_banknum.isEmpty() && acct.IsOpen() && acct.Bool(Opt::IsMustSelZh)) {
        bankname->setFocus();
        Refuse(QStringLiteral("存在收款，必须选择结算账户！"));
    }
    // Zero received money is allowed after an answer of 1; any other answer returns focus to the
    // received box.
    if (received == 0 &&
        MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("收款金额为0，是否继续保存？"), QStringLiteral("提示信息")) != 1) {
        GetSum->setFocus();
        return;
    }
    const QString name = card->Row().value(QStringLiteral("Hyname")).toString().trimmed();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认执行储值操作吗？\r\r会员卡号：") + card->Card() +
                   QStringLiteral(",会员姓名：") + name + QStringLiteral("\r\r收款金额：") +
                   GetSum->text() + QStringLiteral(",储值金额：") + CzSum->text(),
               QStringLiteral("确认信息")) != 1)
        return;
    // The payment carries the received and credited amounts and the chosen account's number and
    // name.
    const Members::Outcome o =
        Members::TopUp(DmFrm->ADOConnMain, card->Card(),
                       {received, credited, m_banknum, bankname->text().trimmed()},
                       Nowrem->text().trimmed(), PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    // IsOk is set only after TopUp reported success.
    IsOk = 1;
    ShowInfo(QStringLiteral("执行完成！"));
    accept();
}

void TZ_MemberCzEditfrm::saveAdjustment()
{
    EditCzSum->setText(FixNumText(EditCzSum->text()));
    const double change = AmountIn(EditCzSum);
    if (change == 0) {
        EditCzSum->setFocus();
        Refuse(QStringLiteral("调整金额不能为0！"));
    }
    const double now = card->Row().value(QStringLiteral("Czsum")).toDouble();
    // Example: stored 10.00, change 10 with "储值减少" gives -10 and a result of 0, which is accepted.
    // A change of 11 gives -1, which is refused below.
    const double signedAmount = tztype->currentIndex() == 0 ? change : -change;
    // Rounded to two places so small floating-point errors do not make an exact zero look
    // negative.
    const double result = RoundDian(now + signedAmount, 2);
    if (result < 0) {
        EditCzSum->setFocus();
        Refuse(QStringLiteral("调整后金额不能小于0！"));
    }
    const QString name = card->Row().value(QStringLiteral("Hyname")).toString().trimmed();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认执行储值调整操作吗？\r\r会员卡号：") + card->Card() +
                   QStringLiteral(",会员姓名：") + name + QStringLiteral("\r\r调整储值金额：") +
                   AmountText(signedAmount) + QStringLiteral(",调整后储值金额：") +
                   AmountText(result),
               QStringLiteral("确认信息")) != 1)
        return;
    // The signed amount is passed, so the direction is carried in its sign.
    const Members::Outcome o =
        Members::AdjustStoredValue(DmFrm->ADOConnMain, card->Card(), signedAmount,
                                   Nowrem->text().trimmed(), PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    IsOk = 1;
    ShowInfo(QStringLiteral("执行完成！"));
    accept();
}

// Runs the stored-value dialog modally; it needs no arguments and returns nothing.
void ShowCzEdit()
{
    TZ_MemberCzEditfrm f;
    ExecDialog(f);
}
