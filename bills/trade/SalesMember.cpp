// The member card in the sales delivery and the sales return windows: the
// card looked up when the customer is picked or the bill edited, its label
// and the stored-value box, member prices on the delivery's lines, the
// save's re-checks with the card's password, and the card shown again when
// a bill is loaded. The money and points of the card are the engine's.
#include "TradeBills.h"

#include "CardPassword.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Members.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The card balance is always shown with two decimals.
QString money(double v)
{
    return FormatDian(v, 2);
}

} // namespace

// Adds the stored-value box and the card label to Panel5's grid on a new row below the existing
// ones; the label spans to the last column. MemberReset leaves both hidden until a card is found.
SalesMemberBill::SalesMemberBill(GoodsBillSpec spec, const QString& storedValueCaption,
                                 QWidget* parent)
    : TBasemdibillywfrm(std::move(spec), parent)
{
    IsCzGet = new QCheckBox(storedValueCaption, Panel5);
    IsCzGet->setObjectName(QStringLiteral("IsCzGet"));
    Czsumlab = new QLabel(QStringLiteral("所选客户为会员,储值余额："), Panel5);
    Czsumlab->setObjectName(QStringLiteral("Czsumlab"));
    Czsumlab->setTextFormat(Qt::PlainText); // the card's number
    const int row = boxLayout->rowCount();
    boxLayout->addWidget(IsCzGet, row, 1);
    boxLayout->addWidget(Czsumlab, row, 2, 1, -1);
    // The box follows the account box on the clerk's way through the header.
    setTabOrder(bankname, IsCzGet);
    connect(IsCzGet, &QCheckBox::clicked, this, [this] { RunAction([this] { IsCzGetClick(); }); });
    MemberReset();
}

// Only the XSCK window counts as the delivery; the return window takes every other branch.
bool SalesMemberBill::delivery() const
{
    return Spec().code == QLatin1String("XSCK");
}

// Clears the card and both passwords. If the box was ticked, the click handler runs after the
// untick, so the account box gets its default account back.
void SalesMemberBill::MemberReset()
{
    m_member = {};
    m_cardPsw.clear();
    m_typedPsw.clear();
    Czsumlab->hide();
    const bool was = IsCzGet->isChecked();
    IsCzGet->setChecked(false);
    IsCzGet->setEnabled(false);
    IsCzGet->setVisible(false);
    if (was)
        IsCzGetClick();
}

// A cancel that leaves no bill in the window leaves no card either: the
// next bill starts without the last customer's prices, box or password.
void SalesMemberBill::Cancelled()
{
    // A window still holding a bill keeps its card.
    if (!CurBillnum.trimmed().isEmpty())
        return;
    MemberReset();
    // Unticking the box put the default account back; the emptied window
    // shows none until the next bill.
    bankname->clear();
    CurBanknum.clear();
}

// Paying by card shows 储值结算 in the greyed account box, hides the account picker and clears the
// account number, so no bank account goes with the bill.
void SalesMemberBill::IsCzGetClick()
{
    if (IsCzGet->isChecked()) {
        bankname->setText(QStringLiteral("储值结算"));
        bankname->setEnabled(false);
        selbank->hide();
        CurBanknum.clear();
        return;
    }
    // Only the stored-value text is cleared, so an account the clerk typed stays.
    if (bankname->text() == QLatin1String("储值结算"))
        bankname->clear();
    // Greyed only while the card pays: a browsed bill's header is greyed
    // as a whole, and a new or edited bill finds the box usable.
    bankname->setEnabled(true);
    selbank->setVisible(true);
    ApplyDefaultAccount();
}

// The label of a card: blue when the bill may use it, red otherwise.
void SalesMemberBill::showCard(double czsum, bool usable)
{
    Czsumlab->setText(usable ? QStringLiteral("会员卡号：") + m_member.cardnum +
                                   QStringLiteral(",储值余额：") + money(czsum) +
                                   QStringLiteral(",状态：") + m_member.stateName
                             : QStringLiteral("会员卡号：") + m_member.cardnum +
                                   QStringLiteral(",状态：") + m_member.stateName);
    Czsumlab->setStyleSheet(usable ? QStringLiteral("color: blue") : QStringLiteral("color: red"));
    Czsumlab->show();
}

// Reads the card linked to the current customer and uses the first row. The Linkkhnum <> ''
// condition means an empty customer number finds no card.
void SalesMemberBill::MemberLookup(bool picked)
{
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT Cardnum, Ztnum, ztname, Czsum FROM Z_Member WHERE Linkkhnum = ? "
                          "AND Linkkhnum <> ''"),
           {CurKhnum});
    // MemberReset and the assignments below would lose the flag. It is restored afterwards,
    // because it decides whether lines must go back to default prices.
    const bool applied = m_member.pricesApplied;
    if (q.RecordCount() == 0) {
        MemberReset();
    } else {
        m_member.member = 1;
        m_member.cardnum = q.Value(0, QStringLiteral("Cardnum")).toString().trimmed();
        bool expired = false;
        RunInTransaction(MainDb(), [&] {
            expired = Engine::Members::CheckCardExpiry(MainDb(), m_member.cardnum);
        });
        // An expired card overrides the stored state.
        if (expired) {
            m_member.state = Engine::Members::Expired;
            m_member.stateName = QStringLiteral("过期");
        } else {
            m_member.state = q.Value(0, QStringLiteral("Ztnum")).toInt();
            m_member.stateName = q.Value(0, QStringLiteral("ztname")).toString().trimmed();
        }
        const double czsum = q.Value(0, QStringLiteral("Czsum")).toDouble();
        IsCzGet->setVisible(true);
        if (m_member.state == Engine::Members::Normal) {
            // On the return the box is always usable for a normal card. On the delivery it needs a
            // balance other than 0, and a ticked box with a zero balance is unticked through the
            // click handler.
            IsCzGet->setEnabled(!delivery() || czsum != 0);
            if (!IsCzGet->isEnabled() && IsCzGet->isChecked()) {
                IsCzGet->setChecked(false);
                IsCzGetClick();
            }
            showCard(czsum, true);
        } else {
            // A card in any other state counts as no member, so MemberHeader saves IsHy 0 and no
            // card number.
            m_member.member = 0;
            showCard(czsum, false);
            const bool was = IsCzGet->isChecked();
            IsCzGet->setChecked(false);
            IsCzGet->setEnabled(false);
            if (was)
                IsCzGetClick();
        }
    }
    m_member.pricesApplied = applied;
    // The empty line the grid keeps to type into is no line of the bill.
    bool lines = false;
    for (int row = 0; row < ADOList->RecordCount() && !lines; ++row)
        lines = !ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty();
    // The question is asked only after a customer pick on a delivery with at least one real line
    // and Subtype() 0.
    if (!picked || !delivery() || !lines || Subtype() != 0)
        return;
    if (m_member.member == 1 && m_member.state == Engine::Members::Normal) {
        // An answer of 1 applies member prices. Any other answer sets lines back to default
        // prices, but only if member prices had been applied.
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
                   QStringLiteral("该客户为会员客户，是否调用折扣价格?"),
                   QStringLiteral("会员折扣提示")) == 1)
            ApplyMemberPrices();
        else if (m_member.pricesApplied)
            ApplyDefaultPrices();
    } else if (m_member.pricesApplied) {
        ApplyDefaultPrices();
    }
}

// The card is looked up again only when the customer actually changed.
void SalesMemberBill::PartnerPicked()
{
    TBasemdibillywfrm::PartnerPicked();
    if (KhChanged)
        MemberLookup(true);
}

// The customer's default sales price for the line's goods and unit, under the price option chosen
// in the settings.
double SalesMemberBill::defaultPrice(int row) const
{
    return Engine::GetDefaultPrice(
        MainDb(), QStringLiteral("OUT"), CurKhnum,
        ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed(),
        ADOList->Value(row, QStringLiteral("Units")).toString().trimmed(),
        DmFrm->ADOSysCF.Int(WsOpt::SetOutPricenum));
}

// For kind 0 the member value is a rebate on the default price. Otherwise it is the price itself,
// with the bill-wide rebate. Lines without a member price (value 0) keep their price, and the flag
// is set only if some line changed.
void SalesMemberBill::ApplyMemberPrices()
{
    const double allRebate = FixNumText(AllRebate->text().trimmed()).toDouble();
    for (int row = 0; row < ADOList->RecordCount(); ++row) {
        const QString goods = ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
        if (goods.isEmpty())
            continue;
        const QString units = ADOList->Value(row, QStringLiteral("Units")).toString().trimmed();
        const Engine::Members::MemberPrice p =
            Engine::Members::GetMemberPrice(MainDb(), CurKhnum, goods, units);
        if (p.value == 0)
            continue;
        if (p.kind == 0) {
            ADOList->SetValue(row, QStringLiteral("Price"), defaultPrice(row));
            ADOList->SetValue(row, QStringLiteral("Rebate"), p.value);
        } else {
            ADOList->SetValue(row, QStringLiteral("Rebate"), allRebate);
            ADOList->SetValue(row, QStringLiteral("Price"), p.value);
        }
        RecalcLine(row);
        m_member.pricesApplied = true;
        IsModified = 1;
    }
}

// Every real line gets its default price and the bill-wide rebate back, whatever it carried
// before.
void SalesMemberBill::ApplyDefaultPrices()
{
    const double allRebate = FixNumText(AllRebate->text().trimmed()).toDouble();
    for (int row = 0; row < ADOList->RecordCount(); ++row) {
        if (ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty())
            continue;
        ADOList->SetValue(row, QStringLiteral("Price"), defaultPrice(row));
        ADOList->SetValue(row, QStringLiteral("Rebate"), allRebate);
        RecalcLine(row);
        IsModified = 1;
    }
    m_member.pricesApplied = false;
}

// Goods chosen in the picker get the member price of the customer's card.
void SalesMemberBill::MemberLinePrice(int row)
{
    if (!delivery() || Subtype() != 0 || m_member.member != 1 ||
        m_member.state != Engine::Members::Normal || CurKhnum.isEmpty())
        return;
    const QString goods = ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    const QString units = ADOList->Value(row, QStringLiteral("Units")).toString().trimmed();
    const Engine::Members::MemberPrice p =
        Engine::Members::GetMemberPrice(MainDb(), CurKhnum, goods, units);
    if (p.value == 0)
        return;
    ADOList->SetValue(row, QStringLiteral("Rebate"), p.value);
    m_member.pricesApplied = true;
    if (p.kind == 1) {
        ADOList->SetValue(row, QStringLiteral("Rebate"),
                          FixNumText(AllRebate->text().trimmed()).toDouble());
        ADOList->SetValue(row, QStringLiteral("Price"), p.value);
    }
    RecalcLine(row);
}

// A bill paid by card takes the card from its own header and counts it as normal without reading
// the card. Other bills look up the customer's current card. An approved bill leaves the box
// disabled.
void SalesMemberBill::MemberLoaded(const QSqlRecord& head)
{
    m_member = {};
    m_cardPsw.clear();
    m_typedPsw.clear();
    const bool approved = head.value(QStringLiteral("IsSh")).toInt() != 0;
    if (head.value(QStringLiteral("IsCzGet")).toInt() != 0) {
        m_member.member = 1;
        m_member.cardnum = head.value(QStringLiteral("Cardnum")).toString().trimmed();
        m_member.state = Engine::Members::Normal;
        IsCzGet->setVisible(true);
        IsCzGet->setChecked(true);
        IsCzGet->setEnabled(!approved);
        IsCzGetClick();
        Czsumlab->setStyleSheet(QStringLiteral("color: blue"));
        // The caption names the card as the one that paid (delivery) or was refunded (return) only
        // once the bill is approved.
        Czsumlab->setText((approved ? (delivery() ? QStringLiteral("储值结算卡号：")
                                                  : QStringLiteral("储值退款卡号："))
                                    : QStringLiteral("会员卡号：")) +
                          m_member.cardnum);
        Czsumlab->show();
        return;
    }
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT Cardnum, Ztnum, ztname FROM Z_Member WHERE Linkkhnum = ? AND "
                          "Linkkhnum <> ''"),
           {CurKhnum});
    if (q.RecordCount() == 0) {
        MemberReset();
    } else {
        m_member.member = 1;
        m_member.cardnum = q.Value(0, QStringLiteral("Cardnum")).toString().trimmed();
        m_member.state = q.Value(0, QStringLiteral("Ztnum")).toInt();
        m_member.stateName = q.Value(0, QStringLiteral("ztname")).toString().trimmed();
        IsCzGet->setVisible(true);
        IsCzGet->setChecked(false);
        IsCzGet->setEnabled(!approved);
        if (approved) {
            Czsumlab->hide();
        } else {
            Czsumlab->setStyleSheet(QStringLiteral("color: blue"));
            Czsumlab->setText(QStringLiteral("会员卡号：") + m_member.cardnum);
            Czsumlab->show();
        }
    }
    // Not reached for bills paid by card: there IsCzGetClick has already greyed the account box.
    bankname->setEnabled(true);
    selbank->setVisible(true);
}

// Reads the card again by its number at save time, since its state or balance may have changed
// since the lookup. The card pays only when the box is ticked and the amount in sfksum is not 0.
void SalesMemberBill::MemberSaveChecks()
{
    // Cleared first, so a password typed for an earlier save never goes with this bill.
    m_typedPsw.clear();
    const double amount = FixNumText(sfksum->text().trimmed()).toDouble();
    const bool stored = IsCzGet->isChecked() && amount != 0;
    if (m_member.member != 1) {
        if (IsCzGet->isChecked() && amount != 0) {
            MemberReset();
            Refuse(QStringLiteral("该客户会员卡信息已变更，请重新设置收款方式！"));
        }
        return;
    }
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT Ztnum, ztname, Czsum, CardPsw FROM Z_Member WHERE Cardnum = ?"),
           {m_member.cardnum});
    if (q.RecordCount() == 0) {
        MemberReset();
        if (stored) {
            IsCzGetClick();
            Refuse(QStringLiteral("该客户会员卡信息已变更，请重新设置收款方式！"));
        }
        return;
    }
    const int state = q.Value(0, QStringLiteral("Ztnum")).toInt();
    const QString name = q.Value(0, QStringLiteral("ztname")).toString().trimmed();
    const double czsum = q.Value(0, QStringLiteral("Czsum")).toDouble();
    if (state != Engine::Members::Normal) {
        if (stored) {
            m_member.member = 0;
            m_member.stateName = name;
            IsCzGet->setChecked(false);
            IsCzGet->setEnabled(false);
            IsCzGetClick();
            if (!delivery())
                m_member.cardnum.clear();
            showCard(0, false);
            Refuse(delivery()
                       ? QStringLiteral("该客户会员卡状态非正常，无法使用储值结算！")
                       : QStringLiteral("该客户会员卡状态非正常，无法退款到会员卡储值余额！"));
        }
        // A card that is no longer normal is dropped even when the bill does not pay by card.
        MemberReset();
        return;
    }
    m_member.state = state;
    m_member.stateName = name;
    // Example: a balance of 50 and an amount of 80 on a delivery refuses the save; a return is
    // never limited by the balance.
    if (delivery() && stored && amount > czsum) {
        showCard(czsum, true);
        Refuse(QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！"));
    }
    m_cardPsw = q.Value(0, QStringLiteral("CardPsw")).toString();
    // The member types the card's password; the engine tests it again.
    if (delivery() && stored && !m_cardPsw.isEmpty() &&
        !CheckCardPassword(m_member.cardnum, &m_typedPsw))
        Refuse(QStringLiteral("会员卡密码错误！无法保存单据！"));
}

// A bill is recorded as a member's only for a normal card. Czgetsum is the amount taken from the
// card, and 0 unless the card pays.
void SalesMemberBill::MemberHeader(QVariantMap& header)
{
    const double amount = FixNumText(sfksum->text().trimmed()).toDouble();
    const bool member = m_member.member == 1 && m_member.state == Engine::Members::Normal;
    const bool stored = member && IsCzGet->isChecked() && amount != 0;
    header.insert(QStringLiteral("IsHy"), member ? 1 : 0);
    header.insert(QStringLiteral("Cardnum"), member ? m_member.cardnum : QString());
    header.insert(QStringLiteral("IsCzGet"), stored ? 1 : 0);
    header.insert(QStringLiteral("Czgetsum"), stored ? amount : 0.0);
}

// Hands the password typed during the checks to the engine, which tests it again.
Engine::Bill SalesMemberBill::GatherBill()
{
    Engine::Bill b = TBasemdibillywfrm::GatherBill();
    b.cardPassword = m_typedPsw;
    return b;
}
