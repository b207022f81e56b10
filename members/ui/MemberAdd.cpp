/*
 * Runs the member-card dialog, which either issues a new card with its payment or edits the
 * personal details of an existing Z_Member row. The constructor lays out labelled boxes, wires
 * picker buttons that fill read-only name boxes together with the hidden codes behind them, and
 * fills the card-type list. TypeChanged applies the chosen type's flags (stored value, bonus,
 * validity period, use count) to the money and validity fields, and ReceivedChanged recomputes the
 * stored value from the amount received. onSave checks the input, then passes person() plus the
 * card data to Members::IssueCard or Members::EditCard. ShowMemberAdd runs the dialog and returns
 * the card number last saved.
 */
#include "MemberAdd.h"

#include "CardInfo.h"
#include "CardPassword.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "KhForms.h"
#include "MasterForms.h"
#include "MemberOps.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SelectMember.h"
#include "SysPub.h"
#include "WordForms.h"
#include "YgForms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace {

QLineEdit* box(QWidget* parent, const char* object)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(object));
    return b;
}

// The "..." picker button neither takes focus nor becomes the default button, so Tab moves between
// the boxes and Enter never opens a picker.
QPushButton* dots(QWidget* parent, const char* object)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(object));
    b->setFixedWidth(26);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Puts the box and its button side by side in one row; the box takes all the spare width.
QWidget* withButton(QWidget* parent, QLineEdit* b, QPushButton* button)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(b, 1);
    h->addWidget(button);
    return w;
}

// Backspace or Delete in a read-only name box empties it.
class ClearOnBackspace : public QObject
{
public:
    using QObject::QObject;
    // Only Backspace and Delete key presses are consumed, and the box is cleared for them; every
    // other event goes on to the box, which, being read-only, ignores typing.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Backspace || k == Qt::Key_Delete) {
                static_cast<QLineEdit*>(watched)->clear();
                return true;
            }
        }
        return false;
    }
};

// A read-only name box: Backspace empties it, and the code behind an
// empty box is forgotten.
void readOnlyName(QLineEdit* b, QString* code)
{
    // The connection holds `code` for as long as the box exists, so it must point at something
    // that lives at least that long; every caller passes a member of this form. Any clear, whether
    // by key or by program (as in clearForNext), also forgets the code.
    b->setReadOnly(true);
    b->installEventFilter(new ClearOnBackspace(b));
    QObject::connect(b, &QLineEdit::textChanged, b, [code](const QString& t) {
        if (t.isEmpty())
            code->clear();
    });
}

// The birthday validator lets partial input such as "1990-5" through; it does not parse as an ISO
// date, so it yields an empty string and the field is left out of the save.
QString dateText(const QLineEdit* b)
{
    const QDate d = QDate::fromString(b->text(), Qt::ISODate);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

} // namespace

TZ_MemberAddfrm::TZ_MemberAddfrm(EditKind mode, const QString& cardnum, const QString& typeMarker,
                                 QWidget* parent)
    : TBaseModZlAddfrm(parent), m_mode(mode), m_cardnum(cardnum.trimmed())
{
    setObjectName(QStringLiteral("TZ_MemberAddfrm"));
    ModKey = QStringLiteral("member");
    ModName = QStringLiteral("会员资料");
    auto* g = new QGridLayout(fieldsPanel);
    int row = 0;
    // Each call fills one grid row: a right-aligned label in column 0 and the widget in column 1.
    // When there is no second pair, the widget spans columns 1 to 3.
    auto pair = [&](const char* label, QWidget* w, const char* label2 = nullptr,
                    QWidget* w2 = nullptr) {
        g->addWidget(new QLabel(QString::fromUtf8(label), fieldsPanel), row, 0, Qt::AlignRight);
        g->addWidget(w, row, 1, 1, w2 ? 1 : 3);
        if (w2) {
            g->addWidget(new QLabel(QString::fromUtf8(label2), fieldsPanel), row, 2,
                         Qt::AlignRight);
            g->addWidget(w2, row, 3);
        }
        ++row;
    };
    Cardnum = box(fieldsPanel, "Cardnum");
    Membertype = new QComboBox(fieldsPanel);
    Membertype->setObjectName(QStringLiteral("Membertype"));
    Hyname = box(fieldsPanel, "Hyname");
    sex = new QComboBox(fieldsPanel);
    sex->setObjectName(QStringLiteral("sex"));
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    zjnum = box(fieldsPanel, "zjnum");
    Phone = box(fieldsPanel, "Phone");
    tel = box(fieldsPanel, "tel");
    gzdw = box(fieldsPanel, "gzdw");
    Hyadd = box(fieldsPanel, "Hyadd");
    email = box(fieldsPanel, "email");
    srfw = box(fieldsPanel, "srfw");
    Likes = box(fieldsPanel, "Likes");
    Minzu = box(fieldsPanel, "Minzu");
    jiguan = box(fieldsPanel, "jiguan");
    whcd = box(fieldsPanel, "whcd");
    Glbirdate = box(fieldsPanel, "Glbirdate");
    Ylbirdate = box(fieldsPanel, "Ylbirdate");
    Linkkhname = box(fieldsPanel, "Linkkhname");
    jshyname = box(fieldsPanel, "jshyname");
    qq = box(fieldsPanel, "qq");
    ygname = box(fieldsPanel, "ygname");
    rem = box(fieldsPanel, "rem");
    Colum1 = box(fieldsPanel, "Colum1");
    Colum2 = box(fieldsPanel, "Colum2");
    Colum3 = box(fieldsPanel, "Colum3");
    YxSdate = box(fieldsPanel, "YxSdate");
    YxSdate->setReadOnly(true);
    YxEdate = new QDateEdit(fieldsPanel);
    YxEdate->setObjectName(QStringLiteral("YxEdate"));
    YxEdate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    YxEdate->setCalendarPopup(true);
    CsSum = box(fieldsPanel, "CsSum");
    // The use count accepts digits only. It stays hidden, but onSave still normalises it and sends
    // it when the type counts uses.
    CsSum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), CsSum));
    CsSum->hide();
    // The pattern accepts each prefix of yyyy-MM-dd, so a date can be typed character by
    // character; dateText decides later whether the result is a real date.
    for (QLineEdit* d : {Glbirdate, Ylbirdate})
        d->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,4}(-\\d{0,2}(-\\d{0,2})?)?")), d));
    ygButton = dots(fieldsPanel, "ygButton");
    khButton = dots(fieldsPanel, "khButton");
    jshyButton = dots(fieldsPanel, "jshyButton");
    // The salesperson, linked customer and referrer boxes are filled only by their pickers, and
    // each has its code kept beside it in a member.
    readOnlyName(ygname, &m_ygnum);
    readOnlyName(Linkkhname, &m_khnum);
    readOnlyName(jshyname, &m_jshynum);

    // Adds a picker that offers the word list of the given kind and type number. The box changes
    // only when a word was actually chosen.
    auto wordButton = [&](QLineEdit* b, const char* kind, const char* typenum) {
        QPushButton* btn = dots(fieldsPanel, "wordButton");
        const QString k = QString::fromUtf8(kind), t = QLatin1String(typenum);
        OnClick(btn, this, [this, b, k, t] {
            QString word;
            SelectWord(windowTitle(), k, t, word);
            if (!word.isEmpty())
                b->setText(word);
        });
        return withButton(fieldsPanel, b, btn);
    };

    pair("会员卡号*：", Cardnum, "会员卡类型：", Membertype);
    pair("会员姓名：", Hyname, "性别：", sex);
    pair("证件号：", zjnum, "手机：", Phone);
    pair("固定电话：", tel, "工作单位：", gzdw);
    pair("住址：", Hyadd, "Email：", email);
    pair("收入范围：", wordButton(srfw, "收入范围", "18"), "爱好：", Likes);
    pair("民族：", wordButton(Minzu, "民族", "08"), "籍贯：", wordButton(jiguan, "籍贯", "09"));
    pair("文化程度：", wordButton(whcd, "学历", "06"), "QQ/MSN：", qq);
    pair("公历生日：", Glbirdate, "农历生日：", Ylbirdate);
    pair("关联客户：", withButton(fieldsPanel, Linkkhname, khButton), "会员介绍人：",
         withButton(fieldsPanel, jshyname, jshyButton));
    pair("业务员：", withButton(fieldsPanel, ygname, ygButton), "备注：", rem);
    pair("自定义1：", Colum1, "自定义2：", Colum2);
    pair("自定义3：", Colum3);
    pair("卡有效期：", YxSdate, "截止至：", YxEdate);

    moneyPanel = new QGroupBox(QStringLiteral("收款信息"), fieldsPanel);
    moneyPanel->setObjectName(QStringLiteral("GroupBox2"));
    GetSum = box(moneyPanel, "GetSum");
    bankname = box(moneyPanel, "bankname");
    CzSum = box(moneyPanel, "CzSum");
    bankButton = dots(moneyPanel, "bankButton");
    readOnlyName(bankname, &m_banknum);
    // Both amounts accept money only and start at "0", so AmountIn reads a number even when
    // nothing is typed.
    for (QLineEdit* m : {GetSum, CzSum}) {
        m->setValidator(MoneyValidator(m));
        m->setText(QStringLiteral("0"));
    }
    auto* mg = new QGridLayout(moneyPanel);
    mg->addWidget(new QLabel(QStringLiteral("收款金额："), moneyPanel), 0, 0);
    mg->addWidget(GetSum, 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("收款账户："), moneyPanel), 0, 2);
    mg->addWidget(withButton(moneyPanel, bankname, bankButton), 0, 3);
    auto* czLabel = new QLabel(QStringLiteral("储值金额："), moneyPanel);
    czLabel->setObjectName(QStringLiteral("CzSumLabel"));
    mg->addWidget(czLabel, 1, 0);
    mg->addWidget(CzSum, 1, 1);
    g->addWidget(moneyPanel, row++, 0, 1, 4);

    // The picker gives only the salesperson code, so the name shown is looked up in Z_Yg.
    OnClick(ygButton, this, [this] {
        QString code;
        SelectYg(0, windowTitle(), code);
        if (code.isEmpty())
            return;
        m_ygnum = code;
        ygname->setText(ScalarOn(DmFrm->ADOConnMain,
                                 QStringLiteral("SELECT ygname FROM Z_Yg WHERE ygnum = ?"), {code})
                            .toString()
                            .trimmed());
    });
    // Refuses a customer already linked to a different card. In Add mode m_cardnum is empty, so a
    // link to any card with a non-empty number blocks the choice.
    OnClick(khButton, this, [this] {
        QString name, code;
        SelectKh(0, name, code);
        if (code.isEmpty())
            return;
        const QString other = ScalarOn(DmFrm->ADOConnMain,
                                       QStringLiteral("SELECT Cardnum FROM Z_Member WHERE "
                                                      "Linkkhnum = ? AND Cardnum <> ?"),
                                       {code, m_cardnum})
                                  .toString()
                                  .trimmed();
        if (!other.isEmpty()) {
            ShowInfo(QStringLiteral("所选客户已关联其他会员卡,请选择其他客户！！\r\r关联卡号：") +
                     other);
            return;
        }
        m_khnum = code;
        Linkkhname->setText(name);
    });
    OnClick(jshyButton, this, [this] {
        QString name, card;
        SelectMember(0, name, card);
        if (card.isEmpty())
            return;
        m_jshynum = card;
        jshyname->setText(name);
    });
    OnBankButton(bankButton, this, &m_banknum, bankname);
    // A change of card type reapplies that type's rules, and each manual edit of the amount
    // received recomputes the stored value. Both run through RunAction.
    connect(Membertype, &QComboBox::currentIndexChanged, this,
            [this] { RunAction([this] { TypeChanged(); }); });
    connect(GetSum, &QLineEdit::textEdited, this,
            [this] { RunAction([this] { ReceivedChanged(); }); });
    // Each amount box is normalised by FixNumText when editing ends.
    for (QLineEdit* m : {GetSum, CzSum, CsSum})
        connect(m, &QLineEdit::editingFinished, m, [m] { m->setText(FixNumText(m->text())); });

    // The card types: an empty first entry, then each in Autoid order.
    {
        // Signals are blocked while the list fills, so adding items does not run TypeChanged once
        // per row. The empty entry carries 0, which means "no type" and is refused by onSave.
        const QSignalBlocker b(Membertype);
        Membertype->addItem(QString(), 0);
        QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                               QStringLiteral("SELECT Autoid, Membertype FROM Z_Membertype ORDER "
                                              "BY Autoid"));
        while (q.next())
            Membertype->addItem(q.value(1).toString().trimmed(), q.value(0).toLongLong());
    }
    // The test is i > 0 because findData gives -1 for an unknown id and index 0 is the empty
    // entry; neither counts as a match, and neither changes the selection.
    auto selectType = [this](qint64 id) {
        const int i = Membertype->findData(id);
        if (i > 0)
            Membertype->setCurrentIndex(i);
        return i > 0;
    };

    const QString base = QStringLiteral("会员信息管理");
    if (mode == EditKind::Add) {
        setWindowTitle(base + QStringLiteral("-新增"));
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
        // Called directly because the list is still on its empty entry and no signal has fired:
        // with id 0 it sets every flag off and zeroes the amounts.
        TypeChanged();
        // The workstation's default account, while it exists.
        WsOptions& ws = DmFrm->ADOSysCF;
        // A saved default account is used only if Z_Bank still has a row matching both its number
        // and its name. Otherwise both options are blanked and posted, so the stale account is not
        // tried again.
        if (ws.IsOpen() && !ws.Text(WsOpt::MrBanknum).isEmpty()) {
            if (HasRow(DmFrm->ADOConnMain,
                       QStringLiteral("SELECT 1 FROM Z_Bank WHERE Banknum = ? AND Bankname = ?"),
                       {ws.Text(WsOpt::MrBanknum), ws.Text(WsOpt::MrBankname)})) {
                m_banknum = ws.Text(WsOpt::MrBanknum);
                bankname->setText(ws.Text(WsOpt::MrBankname));
            } else {
                ws.Set(WsOpt::MrBanknum, QString());
                ws.Set(WsOpt::MrBankname, QString());
                ws.Post();
            }
        }
        // The type named by the caller, else the options' default; either
        // applies its rules at once.
        const qint64 callerType = typeMarker == QLatin1String("Main") ? 0 : typeMarker.toLongLong();
        if (callerType == 0 || !selectType(callerType)) {
            AcctOptions& acct = DmFrm->ADOSys;
            const QString mr = acct.IsOpen() ? acct.Text(Opt::MrMemberTypenum) : QString();
            // An empty default leaves the list on its empty entry. A default naming a type that no
            // longer exists is cleared from the options.
            if (!mr.isEmpty() && !selectType(mr.toLongLong())) {
                acct.Set(Opt::MrMemberType, QString());
                acct.Set(Opt::MrMemberTypenum, QString());
                acct.Post();
            }
        }
    } else {
        setWindowTitle(base + QStringLiteral("-编辑"));
        Btadd->setText(QStringLiteral("保存"));
        Btclose->setText(QStringLiteral("退出"));
        cb1->hide();
        Cardnum->setEnabled(false);
        QSqlQuery q =
            RunQuery(DmFrm->ADOConnMain, QStringLiteral("SELECT * FROM Z_Member WHERE Cardnum = ?"),
                     {m_cardnum});
        if (!q.next())
            Refuse(QStringLiteral("该会员数据之前已被其他用户修改或删除，无法修改保存！\r\r请退出"
                                  "编辑窗体,并“刷新”数据后重新选择！"));
        const QSqlRecord r = q.record();
        auto v = [&r](const char* f) { return r.value(QLatin1String(f)).toString().trimmed(); };
        Cardnum->setText(v("Cardnum"));
        {
            // Blocked so that TypeChanged does not overwrite the stored validity dates, use count
            // and amounts with the type's fresh proposals.
            const QSignalBlocker b(Membertype);
            selectType(r.value(QStringLiteral("Membertypenum")).toLongLong());
        }
        sex->setCurrentIndex(v("sex") == QStringLiteral("女") ? 1 : 0);
        const std::pair<QLineEdit*, const char*> texts[] = {
            {Hyname, "Hyname"}, {zjnum, "zjnum"}, {Phone, "Phone"},   {tel, "tel"},
            {gzdw, "gzdw"},     {Hyadd, "Hyadd"}, {email, "email"},   {srfw, "srfw"},
            {Likes, "Likes"},   {Minzu, "Minzu"}, {jiguan, "jiguan"}, {whcd, "whcd"},
            {qq, "qq"},         {rem, "rem"},     {Colum1, "Colum1"}, {Colum2, "Colum2"},
            {Colum3, "Colum3"}, {CsSum, "CsSum"}};
        for (const auto& [b, f] : texts)
            b->setText(v(f));
        for (const auto& [b, f] :
             {std::pair{Glbirdate, "Glbirdate"}, {Ylbirdate, "Ylbirdate"}, {YxSdate, "YxSdate"}}) {
            // Dates that StoredDate cannot turn into a valid date show as empty boxes.
            const QDate d = StoredDate(r.value(QLatin1String(f)));
            b->setText(d.isValid() ? d.toString(Qt::ISODate) : QString());
        }
        if (const QDate d = StoredDate(r.value(QStringLiteral("YxEdate"))); d.isValid())
            YxEdate->setDate(d);
        m_ygnum = v("ygnum");
        ygname->setText(v("ygname"));
        m_khnum = v("Linkkhnum");
        Linkkhname->setText(v("Linkkhname"));
        m_jshynum = v("Jshynum");
        jshyname->setText(v("jshyname"));
        // In Edit mode only personal details can change. The type, validity end, use count and
        // payment are locked or hidden, and person() carries none of them.
        Membertype->setEnabled(false);
        YxEdate->setEnabled(false);
        CsSum->setEnabled(false);
        moneyPanel->hide();
    }
    resize(560, mode == EditKind::Add ? 560 : 440);
    Cardnum->setFocus();
}

// Gives 0 for the empty entry. The stored data is a qint64, but it is read back as an int here.
int TZ_MemberAddfrm::typeId() const
{
    return Membertype->currentData().toInt();
}

// With id 0, or with no matching row, the record stays empty and every flag and number reads as
// off or 0. The CardYxq and CardYxcs values are read only when their flag, and so a found row, is
// set.
void TZ_MemberAddfrm::TypeChanged()
{
    const int id = typeId();
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"), {id});
    const bool found = id != 0 && q.next();
    const QSqlRecord t = found ? q.record() : QSqlRecord();
    auto flag = [&](const char* f) { return found && t.value(QLatin1String(f)).toInt() != 0; };
    auto num = [&](const char* f) { return found ? t.value(QLatin1String(f)).toDouble() : 0.0; };
    m_cz = flag("IsCZ");
    m_bonus = flag("IsCZZS");
    m_yxq = flag("IsYxq");
    m_yxcs = flag("IsYxcs");
    // Proposes XSsum as the amount received. A stored-value type with a non-zero MrCzSum replaces
    // it: for example XSsum 50 with MrCzSum 200 ends at 200, and then ReceivedChanged may derive
    // the credit.
    GetSum->setText(num("XSsum") != 0 ? AmountText(num("XSsum")) : QStringLiteral("0"));
    CzSum->setVisible(m_cz);
    if (auto* l = moneyPanel->findChild<QLabel*>(QStringLiteral("CzSumLabel")))
        l->setVisible(m_cz);
    if (m_cz) {
        if (num("MrCzSum") != 0)
            GetSum->setText(AmountText(num("MrCzSum")));
        ReceivedChanged();
    } else {
        CzSum->setText(QStringLiteral("0"));
    }
    // The validity period runs from the server's date, not the workstation's. With CardYxq 365,
    // the end date proposed is 365 days after today, and the user may still change it.
    if (m_yxq) {
        const QDate today = QDate::fromString(GetServerDate(), Qt::ISODate);
        YxSdate->setText(today.toString(Qt::ISODate));
        YxEdate->setDate(today.addDays(t.value(QStringLiteral("CardYxq")).toInt()));
    } else {
        YxSdate->clear();
    }
    YxEdate->setEnabled(m_yxq);
    CsSum->setText(m_yxcs ? t.value(QStringLiteral("CardYxcs")).toString() : QStringLiteral("0"));
}

// The credit is derived only for stored-value types that also grant a bonus. For any other type,
// CzSum keeps whatever was typed or set by TypeChanged.
void TZ_MemberAddfrm::ReceivedChanged()
{
    if (!m_cz || !m_bonus)
        return;
    const double v = Members::StoredValueFor(DmFrm->ADOConnMain, typeId(), AmountIn(GetSum));
    CzSum->setText(AmountText(v));
}

// Collects the fields that both save paths write: the names as shown, plus the codes kept behind
// the read-only boxes.
QVariantMap TZ_MemberAddfrm::person() const
{
    QVariantMap p;
    const std::pair<const char*, const QLineEdit*> texts[] = {
        {"Hyname", Hyname}, {"zjnum", zjnum},   {"Phone", Phone},           {"tel", tel},
        {"gzdw", gzdw},     {"Hyadd", Hyadd},   {"email", email},           {"srfw", srfw},
        {"Likes", Likes},   {"Minzu", Minzu},   {"jiguan", jiguan},         {"whcd", whcd},
        {"qq", qq},         {"rem", rem},       {"Colum1", Colum1},         {"Colum2", Colum2},
        {"Colum3", Colum3}, {"ygname", ygname}, {"Linkkhname", Linkkhname}, {"jshyname", jshyname}};
    for (const auto& [f, b] : texts)
        p.insert(QLatin1String(f), b->text().trimmed());
    p.insert(QStringLiteral("sex"), sex->currentText());
    p.insert(QStringLiteral("ygnum"), m_ygnum);
    p.insert(QStringLiteral("Linkkhnum"), m_khnum);
    p.insert(QStringLiteral("Jshynum"), m_jshynum);
    // A birthday is written only when its box holds a date.
    for (const auto& [f, b] : {std::pair{"Glbirdate", Glbirdate}, {"Ylbirdate", Ylbirdate}})
        if (const QString d = dateText(b); !d.isEmpty())
            p.insert(QLatin1String(f), d);
    return p;
}

void TZ_MemberAddfrm::onSave()
{
    // Normalised again here so the values read below have the same form whether or not
    // editingFinished fired.
    for (QLineEdit* m : {GetSum, CzSum, CsSum})
        m->setText(FixNumText(m->text()));
    // Shows the message, moves focus to the box at fault and throws SilentAbort, which ends onSave
    // at once.
    auto stop = [](QWidget* focus, const QString& text) {
        ShowInfo(text);
        focus->setFocus();
        throw SilentAbort();
    };
    const QString card = Cardnum->text().trimmed();
    if (card.isEmpty())
        stop(Cardnum, QStringLiteral("必须录入会员卡卡号！"));
    if (typeId() == 0)
        stop(Membertype, QStringLiteral("必须选择一个会员卡类型！"));
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const QString user = PubState.Username;
    // Editing skips the options and duplicate checks below. When the failure message starts with
    // "所选客户" the dialog stays open so another customer can be picked; any other failure closes it
    // with reject.
    if (m_mode == EditKind::Edit) {
        const Members::Outcome o = Members::EditCard(db, m_cardnum, person(), user);
        if (!o.ok) {
            ShowInfo(o.message);
            if (o.message.startsWith(QStringLiteral("所选客户")))
                return;
            reject();
            return;
        }
        SavedCardnum = m_cardnum;
        IsOk = 1;
        accept();
        return;
    }
    AcctOptions& acct = DmFrm->ADOSys;
    // These account options apply only when issuing a card.
    if (acct.IsOpen() && acct.Bool(Opt::IsHyMastZL)) {
        if (Hyname->text().trimmed().isEmpty())
            stop(Hyname, QStringLiteral("会员设置：必须录入会员姓名！"));
        if (Phone->text().trimmed().isEmpty() && tel->text().trimmed().isEmpty())
            stop(Phone, QStringLiteral("会员设置：必须录入会员手机或电话！"));
    }
    if (acct.IsOpen() && acct.Bool(Opt::Ishymastywy) && m_ygnum.isEmpty())
        stop(ygname, QStringLiteral("会员设置：开卡时必须选择业务员！"));
    if (HasRow(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Cardnum = ?"), {card}))
        stop(Cardnum, QStringLiteral("会员卡号已存在，请重新录入！"));
    if (m_yxq && QDate::fromString(YxSdate->text(), Qt::ISODate) > YxEdate->date())
        stop(YxEdate, QStringLiteral("卡有效期截至日期不能小于起始日期！"));
    const double received = AmountIn(GetSum), credited = m_cz ? AmountIn(CzSum) : 0;
    // Any non-zero amount received needs a settlement account when the option demands one, and
    // only then.
    if (received != 0 && m_banknum.isEmpty() && acct.IsOpen() && acct.Bool(Opt::IsMustSelZh))
        stop(bankname, QStringLiteral("存在收款，必须选择结算账户！"));
    // Crediting stored value with nothing received must be confirmed. Any answer other than 1
    // returns and leaves the dialog open, with nothing saved.
    if (m_cz && credited != 0 && received == 0 &&
        MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("储值金额：") + CzSum->text() +
                   QStringLiteral(",收款金额为：0,是否继续保存？？ "),
               QStringLiteral("储值提示")) != 1)
        return;
    QString password;
    // A password is asked for each card issued, including every card in continuous entry.
    SetCardPassword(windowTitle(), password);
    QVariantMap c = person();
    c.insert(QStringLiteral("Cardnum"), card);
    c.insert(QStringLiteral("Membertypenum"), typeId());
    // Validity dates and the use count are sent only when the type uses them, so other types leave
    // those columns to IssueCard.
    if (m_yxq) {
        c.insert(QStringLiteral("YxSdate"), YxSdate->text());
        c.insert(QStringLiteral("YxEdate"), YxEdate->date().toString(Qt::ISODate));
    }
    if (m_yxcs)
        c.insert(QStringLiteral("CsSum"), CsSum->text());
    const Members::Money money{received, credited, m_banknum, bankname->text().trimmed()};
    const Members::Outcome o = Members::IssueCard(db, c, money, password, user);
    if (!o.ok) {
        ShowInfo(o.message);
        // A rejected customer link puts focus back on the customer box; any other failure puts it
        // on the card number.
        if (o.message.startsWith(QStringLiteral("所选客户")))
            Linkkhname->setFocus();
        else
            Cardnum->setFocus();
        return;
    }
    SavedCardnum = card;
    IsOk = 1;
    // With continuous entry ticked, the form clears for the next card and stays open; SavedCardnum
    // then holds the most recent card.
    if (cb1->isChecked()) {
        clearForNext();
        return;
    }
    accept();
}

// Clearing the salesperson, customer and referrer boxes also forgets their codes through
// readOnlyName. The settlement account and its box are left as they are, so they carry over to the
// next card.
void TZ_MemberAddfrm::clearForNext()
{
    for (QLineEdit* b : {Cardnum,  Hyname, zjnum,  Phone,  tel,    gzdw,      Hyadd,     email,
                         srfw,     Likes,  Minzu,  jiguan, whcd,   Glbirdate, Ylbirdate, Linkkhname,
                         jshyname, qq,     ygname, rem,    Colum1, Colum2,    Colum3})
        b->clear();
    TypeChanged(); // the type stays; its proposals come again
    Cardnum->setFocus();
}

// Returns SavedCardnum as the last successful save left it, whether that save was an edit, a
// single issue or the last card of continuous entry.
QString ShowMemberAdd(EditKind mode, const QString& cardnum, const QString& typeMarker)
{
    TZ_MemberAddfrm f(mode, cardnum, typeMarker);
    ExecDialog(f);
    return f.SavedCardnum;
}
