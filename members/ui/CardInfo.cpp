/*
 * Builds the read-only card panel shared by the card dialogs, plus small helpers for money boxes
 * and the settlement-account picker. Query looks the typed number up in Z_Member after
 * CheckCardExpiry, keeps the record and trimmed card number, and fills every box. Later calls all
 * read that kept state: State, StateRefusal, CheckStillQueried and Row. Clear drops it again. A
 * double click in the number box only emits PickRequested; the owning dialog chooses what to do,
 * usually PickCard followed by Query.
 */
#include "CardInfo.h"

#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "Members.h"
#include "PlaceForms.h"
#include "SelectMember.h"
#include "SysPub.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

QString AmountText(double v)
{
    // RoundDian cuts to two decimals first. Then 'g' with 15 significant digits prints the value
    // without trailing zeros, so 310.00 shows as "310" and 309.50 as "309.5".
    return QString::number(RoundDian(v, 2), 'g', 15);
}

void OnBankButton(QPushButton* button, QWidget* caller, QString* banknum, QLineEdit* nameBox)
{
    OnClick(button, caller, [caller, banknum, nameBox] {
        // The picker is titled with the caller's window title. An empty code means nothing was
        // chosen, and both `banknum` and the name box keep their old values.
        const QString code = SelectBank(caller->windowTitle());
        if (code.isEmpty())
            return;
        *banknum = code;
        // The shown name is read back from Z_Bank by the chosen code and trimmed; `banknum` holds
        // the code.
        nameBox->setText(ScalarOn(DmFrm->ADOConnMain,
                                  QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum = ?"),
                                  {code})
                             .toString()
                             .trimmed());
    });
}

QLineEdit* ShownBox(QWidget* parent, const char* object)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(object));
    b->setReadOnly(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLineEdit* EntryBox(QWidget* parent, const char* object, const QString& text)
{
    auto* b = new QLineEdit(text, parent);
    b->setObjectName(QLatin1String(object));
    return b;
}

double AmountIn(const QLineEdit* box)
{
    return FixNumText(box->text()).toDouble();
}

namespace {
// Label-box pairs, two to a row.
void addPairs(QGroupBox* box, const std::vector<std::pair<const char*, QWidget*>>& pairs)
{
    auto* g = new QGridLayout(box);
    int n = 0;
    for (const auto& [label, w] : pairs) {
        // Pair n goes to row n/2, and to columns 0–1 when n is even or 2–3 when odd. Pairs 0 and 1
        // share row 0; pair 2 starts row 1. The 15 holder pairs therefore fill 8 rows, and the
        // last row has one pair.
        g->addWidget(new QLabel(QString::fromUtf8(label), box), n / 2, (n % 2) * 2, Qt::AlignRight);
        g->addWidget(w, n / 2, (n % 2) * 2 + 1);
        ++n;
    }
}
} // namespace

CardInfoPanel::CardInfoPanel(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    // This row must stay the first item of the outer layout: the card-operation dialog fetches
    // itemAt(0) to append its operation label.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("会员卡号*："), this));
    Cardnum = new QLineEdit(this);
    Cardnum->setObjectName(QStringLiteral("Cardnum"));
    Cardnum->setToolTip(QStringLiteral("双击选择会员"));
    // The filter turns double clicks in the number box into PickRequested; see eventFilter.
    Cardnum->installEventFilter(this);
    top->addWidget(Cardnum, 1);
    btquery = new QPushButton(QStringLiteral("查询"), this);
    btquery->setObjectName(QStringLiteral("btquery"));
    btquery->setAutoDefault(false);
    top->addWidget(btquery);
    typeLabel = new ElidedLabel(this);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    typeLabel->SetName(QStringLiteral("卡类型："), QString());
    top->addWidget(typeLabel, 1);
    v->addLayout(top);

    auto* person = new QGroupBox(QStringLiteral("会员信息"), this);
    Hyname = ShownBox(person, "Hyname");
    sex = ShownBox(person, "sex");
    zjnum = ShownBox(person, "zjnum");
    Phone = ShownBox(person, "Phone");
    tel = ShownBox(person, "tel");
    gzdw = ShownBox(person, "gzdw");
    Hyadd = ShownBox(person, "Hyadd");
    email = ShownBox(person, "email");
    srfw = ShownBox(person, "srfw");
    Linkkhname = ShownBox(person, "Linkkhname");
    qq = ShownBox(person, "qq");
    rem = ShownBox(person, "rem");
    Colum1 = ShownBox(person, "Colum1");
    Colum2 = ShownBox(person, "Colum2");
    Colum3 = ShownBox(person, "Colum3");
    addPairs(person, {{"会员姓名：", Hyname},
                      {"性    别：", sex},
                      {"证件号：", zjnum},
                      {"手机：", Phone},
                      {"固定电话：", tel},
                      {"工作单位：", gzdw},
                      {"住址：", Hyadd},
                      {"Email：", email},
                      {"收入范围：", srfw},
                      {"关联客户：", Linkkhname},
                      {"QQ/MSN：", qq},
                      {"备注：", rem},
                      {"自定义1：", Colum1},
                      {"自定义2：", Colum2},
                      {"自定义3：", Colum3}});
    v->addWidget(person);

    auto* state = new QGroupBox(QStringLiteral("卡状态"), this);
    Cardzt = ShownBox(state, "Cardzt");
    Nowjfsum = ShownBox(state, "Nowjfsum");
    Nowczsum = ShownBox(state, "Nowczsum");
    fkdate = ShownBox(state, "fkdate");
    yxdate = ShownBox(state, "yxdate");
    Nowcssum = ShownBox(state, "Nowcssum");
    addPairs(state, {{"卡状态：", Cardzt},
                     {"当前积分：", Nowjfsum},
                     {"当前储值：", Nowczsum},
                     {"发卡日期：", fkdate},
                     {"有效期：", yxdate},
                     {" 可用次数：", Nowcssum}});
    v->addWidget(state);
}

bool CardInfoPanel::eventFilter(QObject* watched, QEvent* e)
{
    // A disabled number box does not react, so a dialog that fixed the card cannot re-pick it.
    // Returning true consumes the double click, so the line edit never sees it.
    if (watched == Cardnum && e->type() == QEvent::MouseButtonDblClick && Cardnum->isEnabled()) {
        emit PickRequested();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void CardInfoPanel::Clear()
{
    // Clearing m_queried and m_card makes CheckStillQueried refuse until the next successful
    // Query.
    m_queried = false;
    m_card.clear();
    m_row = QSqlRecord();
    for (QLineEdit* b : {Hyname, sex,    zjnum,      Phone,    tel,    gzdw,   Hyadd,
                         email,  srfw,   Linkkhname, qq,       rem,    Colum1, Colum2,
                         Colum3, Cardzt, Nowjfsum,   Nowczsum, fkdate, yxdate, Nowcssum})
        b->clear();
    typeLabel->SetName(QStringLiteral("卡类型："), QString());
}

int CardInfoPanel::State() const
{
    // With no card queried, the empty record gives an invalid value, so the state reads as 0.
    return m_row.value(QStringLiteral("Ztnum")).toInt();
}

QString CardInfoPanel::StateRefusal(const QString& operation) const
{
    return QStringLiteral("当前卡状态为：\" ") + Cardzt->text() + QStringLiteral(" \"无法执行") +
           operation + QStringLiteral("！");
}

void CardInfoPanel::CheckStillQueried() const
{
    if (!m_queried)
        Refuse(QStringLiteral("请执行卡信息查询操作后再进行处理！"));
    // The box is compared trimmed with the number kept by Query. Added spaces therefore pass,
    // while any other edit of the number is refused.
    if (Cardnum->text().trimmed() != m_card) {
        Cardnum->setFocus();
        Refuse(QStringLiteral("会员卡号被修改请重新执行查询操作！ "));
    }
}

bool CardInfoPanel::PickCard()
{
    QString name, cardnum;
    // Kind 0 is passed to the member picker. An empty number means no choice, and the box is left
    // untouched.
    SelectMember(0, name, cardnum);
    if (cardnum.isEmpty())
        return false;
    Cardnum->setText(cardnum);
    return true;
}

void CardInfoPanel::Query()
{
    const QString card = Cardnum->text().trimmed();
    if (card.isEmpty())
        Refuse(QStringLiteral("请输入卡号或选择会员后再点击查询按钮！"));
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // The expiry check runs before the SELECT, so the row read below already shows whatever that
    // check changed on the card.
    Engine::Members::CheckCardExpiry(db, card);
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT * FROM Z_Member WHERE Cardnum = ?"), {card});
    if (!q.next()) {
        // The panel is emptied before the refusal, so no data from an earlier card stays next to
        // the unknown number.
        Clear();
        Cardnum->setFocus();
        Refuse(QStringLiteral("无此卡号会员！请重新录入！"));
    }
    m_row = q.record();
    auto v = [this](const char* f) { return m_row.value(QLatin1String(f)).toString().trimmed(); };
    // m_card is taken from the row, not from the box; CheckStillQueried compares against it.
    m_card = v("Cardnum");
    m_queried = true;
    typeLabel->SetName(QStringLiteral("卡类型："), v("Membertype"));
    const std::pair<QLineEdit*, const char*> texts[] = {
        {Hyname, "Hyname"}, {sex, "sex"},       {zjnum, "zjnum"},
        {Phone, "Phone"},   {tel, "tel"},       {gzdw, "gzdw"},
        {Hyadd, "Hyadd"},   {email, "email"},   {srfw, "srfw"},
        {qq, "qq"},         {rem, "rem"},       {Colum1, "Colum1"},
        {Colum2, "Colum2"}, {Colum3, "Colum3"}, {Linkkhname, "Linkkhname"},
        {Cardzt, "ztname"}};
    for (const auto& [b, f] : texts)
        b->setText(v(f));
    Nowjfsum->setText(FormatDian(m_row.value(QStringLiteral("Jfsum")).toDouble(), 2));
    Nowczsum->setText(FormatDian(m_row.value(QStringLiteral("Czsum")).toDouble(), 2));
    const QDate cr = StoredDate(m_row.value(QStringLiteral("crdate")));
    fkdate->setText(cr.isValid() ? cr.toString(Qt::ISODate) : QString());
    const QDate end = StoredDate(m_row.value(QStringLiteral("YxEdate")));
    // The end date is shown only when IsYxq is non-zero and the stored date is valid. The count of
    // uses below likewise appears only when IsYxcs is non-zero.
    yxdate->setText(m_row.value(QStringLiteral("IsYxq")).toInt() != 0 && end.isValid()
                        ? end.toString(Qt::ISODate)
                        : QString());
    Nowcssum->setText(m_row.value(QStringLiteral("IsYxcs")).toInt() != 0
                          ? FixNumText(m_row.value(QStringLiteral("CsSum")).toString())
                          : QString());
    QPalette pal = Cardzt->palette();
    // State 1 is drawn in black; any other state in red.
    pal.setColor(QPalette::Text, State() == 1 ? Qt::black : Qt::red);
    Cardzt->setPalette(pal);
}
