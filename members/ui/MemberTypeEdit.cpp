/*
 * Edits a card type and its rule lists. TZ_Membertypefrm loads a stored type or starts blank, and
 * followChecks enables only the groups the checkboxes allow. On save it gathers the boxes into a
 * field map, which Members::SaveCardType stores together with the tiers and rates the editor
 * holds. Both rule grids use TZ_MemberFAfrm over an in-memory DataSet: for an existing type the
 * Show functions load and save the table rows at once, while for a new type they only trade rows
 * with the editor's held vectors. TZ_MemberGoodsFAfrm edits points per goods unit directly.
 */
#include "MemberTypeEdit.h"

#include "CategoryForms.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MemberGridColumns.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Restricts a line edit to the number input handled by NumKeyPress and FixNumText. The filter is
// parented to the box, so it is destroyed with it.
class NumBoxFilter : public QObject
{
public:
    NumBoxFilter(QLineEdit* box, int type, int decimals)
        : QObject(box), m_type(type), m_decimals(decimals)
    {
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* box = static_cast<QLineEdit*>(o);
        // Leaving the box rewrites its text in normalised form, and the event still reaches the
        // box.
        if (e->type() == QEvent::FocusOut) {
            box->setText(FixNumText(box->text().trimmed()));
            return false;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Shortcuts (Ctrl+A, Ctrl+C ...) are the box's own.
        if (k->text().isEmpty() || k->text().at(0) < QLatin1Char(' ') ||
            (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        QChar c = k->text().at(0);
        // The key is swallowed only when c is null after NumKeyPress; otherwise the printable key
        // reaches the box as usual.
        NumKeyPress(box, c, m_type, m_decimals);
        return c.isNull();
    }

private:
    int m_type, m_decimals;
};

// The box's trimmed text in normalised form, which is the value gather() and onSave() use.
QString num(const QLineEdit* box)
{
    return FixNumText(box->text().trimmed());
}

// The features of a type as its tree node names them.
QString nodeCaption(const QString& name, bool jf, bool cz, bool zk)
{
    QStringList f;
    if (jf)
        f << QStringLiteral("积分");
    if (cz)
        f << QStringLiteral("储值");
    if (zk)
        f << QStringLiteral("折扣");
    return name + QLatin1Char('(') + f.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Keys refused in the whole-number columns of the rule grids.
bool refusedAmountKey(const QString& text)
{
    // Refusing these keys keeps exponents, signs and decimal points out of the cells, so a typed
    // amount is a plain whole number.
    return text == QLatin1String("E") || text == QLatin1String("e") || text == QLatin1String("-") ||
           text == QLatin1String(".");
}

// A whole non-negative number from what a cell holds (empty is 0).
double wholeOf(const QVariant& v)
{
    // Text that does not parse gives 0; e.g. "12.7" gives 12, while "-3" and "" give 0.
    const double d = v.toString().trimmed().toDouble();
    return d > 0 ? std::floor(d) : 0.0;
}

} // namespace

void MakeMemberNumBox(QLineEdit* box, int inputType, int decimals)
{
    // The filter's static cast to QLineEdit holds because the filter is only installed here, on
    // the box it is built for.
    box->installEventFilter(new NumBoxFilter(box, inputType, decimals));
}

void AddMemberHelpButton(TBaseModZlAddfrm* dialog, const QString& topic)
{
    auto* help = new QPushButton(QStringLiteral("帮助"), dialog->buttonBar);
    help->setObjectName(QStringLiteral("bthelp"));
    help->setAutoDefault(false);
    help->resize(75, 25);
    help->move(10, 8);
    // The topic is captured by value, so the button keeps working after the caller's string is
    // gone.
    QObject::connect(help, &QPushButton::clicked, dialog, [topic] { OpenHelpTopic(topic); });
}

// ---------------------------------------------------------------- the type editor

TZ_Membertypefrm::TZ_Membertypefrm(bool add, int autoid, QTreeWidget* tree, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_add(add), m_id(autoid), m_tree(tree)
{
    setObjectName(QStringLiteral("TZ_Membertypefrm"));
    ModKey = QStringLiteral("membertype");
    ModName = QStringLiteral("会员卡类型");
    // The order matters: fillTargets needs the combo that buildUi creates, and loadType (run only
    // when editing) matches the stored target against the ids fillTargets collects.
    buildUi();
    fillTargets();
    // "连续新增" has nothing to repeat here: the dialog closes after a save.
    cb1->hide();
    AddMemberHelpButton(this, QStringLiteral("会员卡类型"));
    if (m_add) {
        setWindowTitle(QStringLiteral("会员卡类型-新增"));
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
    } else {
        setWindowTitle(QStringLiteral("会员卡类型-编辑"));
        Btadd->setText(QStringLiteral("保存"));
        Btclose->setText(QStringLiteral("退出"));
        loadType();
    }
    // When editing, loadType's setChecked calls already run followChecks through the toggled
    // signals. A new type changes no checkbox, so the enables are set here once.
    followChecks();
    Membertype->setFocus();
}

void TZ_Membertypefrm::buildUi()
{
    auto* v = new QVBoxLayout(fieldsPanel);
    // The lambdas build widgets without a parent; each is reparented when its layout is installed
    // on fieldsPanel or a group box. Number boxes start at "0".
    auto line = [](const char* name) {
        auto* e = new QLineEdit(QStringLiteral("0"));
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(90);
        return e;
    };
    auto check = [](const char* name, const char* text) {
        auto* c = new QCheckBox(QString::fromUtf8(text));
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    auto radio = [](const char* name, const char* text) {
        auto* r = new QRadioButton(QString::fromUtf8(text));
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    auto button = [](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto label = [](const char* text) { return new QLabel(QString::fromUtf8(text)); };

    // Name and price.
    auto* top = new QGridLayout;
    Membertype = new QLineEdit;
    Membertype->setObjectName(QStringLiteral("Membertype"));
    Membertype->setMaxLength(50);
    xsSum = line("xsSum");
    top->addWidget(label("会员卡类型名称*"), 0, 0);
    top->addWidget(Membertype, 0, 1);
    top->addWidget(label("会员卡售价"), 0, 2);
    top->addWidget(xsSum, 0, 3);
    ISjf = check("ISjf", "含有积分");
    IsCZ = check("IsCZ", "含有储值");
    IsZK = check("IsZK", "含有折扣");
    auto* features = new QHBoxLayout;
    features->addWidget(ISjf);
    features->addWidget(IsCZ);
    features->addWidget(IsZK);
    features->addStretch();
    top->addLayout(features, 1, 0, 1, 4);
    v->addLayout(top);

    // Points.
    jfGroup = new QGroupBox(QStringLiteral("积分设置"));
    jfGroup->setObjectName(QStringLiteral("jfGroup"));
    auto* jg = new QGridLayout(jfGroup);
    IsJfje = radio("IsJfje", "按消费金额积分");
    JFJeSum = line("JFJeSum");
    JfJeFen = line("JfJeFen");
    jg->addWidget(IsJfje, 0, 0);
    jg->addWidget(label("每消费"), 0, 1);
    jg->addWidget(JFJeSum, 0, 2);
    jg->addWidget(label("元积"), 0, 3);
    jg->addWidget(JfJeFen, 0, 4);
    jg->addWidget(label("分"), 0, 5);
    IsJfcs = radio("IsJfcs", "按消费次数积分");
    JFCSFen = line("JFCSFen");
    jg->addWidget(IsJfcs, 1, 0);
    jg->addWidget(label("每消费一次积"), 1, 1);
    jg->addWidget(JFCSFen, 1, 2);
    jg->addWidget(label("分"), 1, 3);
    IsJfGoods = radio("IsJfGoods", "按单一商品设置积分");
    btGoodsFA = button("btGoodsFA", "设置单一商品积分");
    jg->addWidget(IsJfGoods, 2, 0);
    jg->addWidget(btGoodsFA, 2, 1, 1, 3);
    IsJFGoodsSort = radio("IsJFGoodsSort", "按商品类别设置积分");
    btGSFA = button("btGSFA", "设置商品类别积分");
    jg->addWidget(IsJFGoodsSort, 3, 0);
    jg->addWidget(btGSFA, 3, 1, 1, 3);
    // Checking the first radio leaves exactly one points rule chosen from the start.
    IsJfje->setChecked(true);
    IsJFAutoup = check("IsJFAutoup", "按积分自动升级");
    // Index 0 is accumulated points and index 1 is current points, which is why loadType bounds
    // the stored value to 0..1.
    JfUptype = new QComboBox;
    JfUptype->setObjectName(QStringLiteral("JfUptype"));
    JfUptype->addItems({QStringLiteral("累计积分"), QStringLiteral("当前积分")});
    JfUpfen = line("JfUpfen");
    JfUpMembertype = new QComboBox;
    JfUpMembertype->setObjectName(QStringLiteral("JfUpMembertype"));
    JfUpMembertype->setMinimumWidth(120);
    auto* up = new QHBoxLayout;
    up->addWidget(IsJFAutoup);
    up->addWidget(JfUptype);
    up->addWidget(label("大于："));
    up->addWidget(JfUpfen);
    up->addWidget(label("自动升级为："));
    up->addWidget(JfUpMembertype);
    up->addStretch();
    v->addWidget(jfGroup);
    v->addLayout(up);

    // Stored value.
    czGroup = new QGroupBox(QStringLiteral("储值设置"));
    czGroup->setObjectName(QStringLiteral("czGroup"));
    auto* cg = new QGridLayout(czGroup);
    MrCZsum = line("MrCZsum");
    cg->addWidget(label("默认收款金额"), 0, 0);
    cg->addWidget(MrCZsum, 0, 1);
    IsCzjf = check("IsCzjf", "收款赠送积分");
    CZJFSum = line("CZJFSum");
    CzJFFen = line("CzJFFen");
    cg->addWidget(IsCzjf, 1, 0);
    cg->addWidget(label("每收款"), 1, 1);
    cg->addWidget(CZJFSum, 1, 2);
    cg->addWidget(label("元积"), 1, 3);
    cg->addWidget(CzJFFen, 1, 4);
    cg->addWidget(label("分"), 1, 5);
    IsCZZS = check("IsCZZS", "使用储值赠送金额方案");
    btCZFA = button("btCZFA", "设置储值赠送金额方案");
    cg->addWidget(IsCZZS, 2, 0);
    cg->addWidget(btCZFA, 2, 1, 1, 3);
    v->addWidget(czGroup);

    // Member prices.
    zkGroup = new QGroupBox(QStringLiteral("折扣设置"));
    zkGroup->setObjectName(QStringLiteral("zkGroup"));
    auto* zg = new QGridLayout(zkGroup);
    IsZKlu = radio("IsZKlu", "按固定折扣率");
    ZkLusum = line("ZkLusum");
    zg->addWidget(IsZKlu, 0, 0);
    zg->addWidget(label("折扣率%"), 0, 1);
    zg->addWidget(ZkLusum, 0, 2);
    IsZkGoodsPrice = radio("IsZkGoodsPrice", "按商品参考价格");
    ZKGoodsPrice = new QComboBox;
    ZKGoodsPrice->setObjectName(QStringLiteral("ZKGoodsPrice"));
    // Six entries, indexed 0 to 5; the index is what is stored as ZKGoodsPricenum.
    ZKGoodsPrice->addItems({QStringLiteral("会员参考价"), QStringLiteral("批发参考价"),
                            QStringLiteral("销售参考价"), QStringLiteral("一级客户价"),
                            QStringLiteral("二级客户价"), QStringLiteral("三级客户价")});
    zg->addWidget(IsZkGoodsPrice, 1, 0);
    zg->addWidget(ZKGoodsPrice, 1, 1, 1, 2);
    IsZKlu->setChecked(true);
    v->addWidget(zkGroup);

    // Validity.
    auto* val = new QHBoxLayout;
    IsYxq = check("IsYxq", "卡有效期");
    CardYxq = line("CardYxq");
    IsYxcs = check("IsYxcs", "有效次数");
    CardYxCS = line("CardYxCS");
    val->addWidget(IsYxq);
    val->addWidget(CardYxq);
    val->addWidget(label("天"));
    val->addWidget(IsYxcs);
    val->addWidget(CardYxCS);
    val->addStretch();
    // The usage-count option is hidden, yet its check and box are still loaded and gathered.
    IsYxcs->hide();
    CardYxCS->hide();
    v->addLayout(val);
    v->addStretch();

    // Counts and point values get no decimals; the price, the default amount and the discount rate
    // get two.
    for (QLineEdit* e : {JFJeSum, JfJeFen, JFCSFen, CZJFSum, CzJFFen, CardYxq, CardYxCS, JfUpfen})
        MakeMemberNumBox(e, 2, 0);
    for (QLineEdit* e : {xsSum, MrCZsum, ZkLusum})
        MakeMemberNumBox(e, 4, 2);

    // Backspace changes nothing in the target list.
    JfUpMembertype->installEventFilter(this);
    // Every toggle reruns followChecks. A radio switch fires twice (one off, one on), which is
    // harmless because followChecks only reads the current state.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             ISjf, IsCZ, IsZK, IsJfje, IsJfcs, IsJfGoods, IsJFGoodsSort, IsJFAutoup, IsCzjf, IsCZZS,
             IsZKlu, IsZkGoodsPrice, IsYxq, IsYxcs})
        connect(b, &QAbstractButton::toggled, this, [this] { followChecks(); });
    OnClick(btCZFA, this, [this] { btCZFAClick(); });
    OnClick(btGSFA, this, [this] { btGSFAClick(); });
    OnClick(btGoodsFA, this, [this] { btGoodsFAClick(); });
    resize(620, 560);
}

void TZ_Membertypefrm::fillTargets()
{
    // Entry 0 is empty and maps to id 0, meaning no upgrade target. Entry i pairs with
    // m_targetIds[i], so both must be filled together. The type being edited is listed as well.
    JfUpMembertype->clear();
    m_targetIds.clear();
    JfUpMembertype->addItem(QString());
    m_targetIds.push_back(0);
    DataSet q;
    q.Open(MainDb(), QStringLiteral("SELECT Autoid, Membertype FROM Z_Membertype ORDER BY Autoid"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        JfUpMembertype->addItem(q.Value(i, QStringLiteral("Membertype")).toString());
        m_targetIds.push_back(q.Value(i, QStringLiteral("Autoid")).toInt());
    }
}

void TZ_Membertypefrm::loadType()
{
    // A type that a member already uses keeps its name, because the name box is disabled.
    if (HasRow(MainDb(), QStringLiteral("SELECT 1 FROM Z_Member WHERE Membertypenum = ?"), {m_id}))
        Membertype->setEnabled(false);
    DataSet q;
    q.Open(MainDb(), QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"), {m_id});
    // With no stored row, the boxes keep the blank-form values.
    if (q.RecordCount() == 0)
        return;
    auto val = [&](const char* f) { return q.Value(0, QString::fromLatin1(f)); };
    auto on = [&](const char* f) { return val(f).toInt() != 0; };
    // Counts are shown without decimals and rounded by QString::number; e.g. 12.6 shows as 13.
    auto whole = [&](const char* f) { return QString::number(val(f).toDouble(), 'f', 0); };
    auto amount = [&](const char* f) { return FormatDian(val(f).toDouble(), 2); };
    m_oldName = val("Membertype").toString().trimmed();
    Membertype->setText(m_oldName);
    xsSum->setText(amount("XSsum"));
    ISjf->setChecked(on("IsJf"));
    IsJfje->setChecked(on("IsJfje"));
    IsJfcs->setChecked(on("IsJfcs"));
    IsJfGoods->setChecked(on("IsJfGoods"));
    IsJFGoodsSort->setChecked(on("IsJfGoodssort"));
    JFJeSum->setText(whole("Jfjesum"));
    JfJeFen->setText(whole("JfjeFen"));
    JFCSFen->setText(whole("JFCSFen"));
    IsJFAutoup->setChecked(on("IsJFAutoup"));
    // Out-of-range stored indexes are clamped to the combo's items rather than leaving the combo
    // without a selection.
    JfUptype->setCurrentIndex(qBound(0, val("JfUptype").toInt(), 1));
    JfUpfen->setText(whole("JfupFen"));
    const int target = val("JfUpMembertypeId").toInt();
    // Without a matching id, the combo stays on entry 0, the empty no-target entry that
    // fillTargets made current.
    for (size_t i = 0; i < m_targetIds.size(); ++i)
        if (m_targetIds[i] == target)
            JfUpMembertype->setCurrentIndex(int(i));
    IsCZ->setChecked(on("IsCZ"));
    MrCZsum->setText(amount("MrCzSum"));
    IsCzjf->setChecked(on("IsCzjf"));
    CZJFSum->setText(whole("Czjfsum"));
    CzJFFen->setText(whole("CzjfFen"));
    IsCZZS->setChecked(on("IsCZZS"));
    IsZK->setChecked(on("IsZK"));
    // One of the two discount radios is always checked; a type without the goods-price flag falls
    // back to the fixed rate.
    if (on("IsZkGoodsPrice"))
        IsZkGoodsPrice->setChecked(true);
    else
        IsZKlu->setChecked(true);
    ZkLusum->setText(amount("ZKluSum"));
    ZKGoodsPrice->setCurrentIndex(qBound(0, val("ZKGoodsPricenum").toInt(), 5));
    IsYxq->setChecked(on("IsYxq"));
    CardYxq->setText(whole("CardYxq"));
    IsYxcs->setChecked(on("IsYxcs"));
    CardYxCS->setText(whole("CardYxcs"));
}

void TZ_Membertypefrm::followChecks()
{
    const bool jf = ISjf->isChecked(), cz = IsCZ->isChecked(), zk = IsZK->isChecked();
    jfGroup->setEnabled(jf);
    // Switching points off also clears auto-upgrade, so a type without points never keeps an
    // upgrade rule.
    if (!jf)
        IsJFAutoup->setChecked(false);
    IsJFAutoup->setEnabled(jf);
    const bool up = jf && IsJFAutoup->isChecked();
    JfUptype->setEnabled(up);
    JfUpfen->setEnabled(up);
    JfUpMembertype->setEnabled(up);
    btGoodsFA->setEnabled(IsJfGoods->isChecked());
    btGSFA->setEnabled(IsJFGoodsSort->isChecked());
    czGroup->setEnabled(cz);
    // Bonus points on a deposit need points as well as stored value. With points off, IsCzjf and
    // its boxes stay disabled even inside an enabled stored-value group.
    IsCzjf->setEnabled(jf);
    CZJFSum->setEnabled(jf && IsCzjf->isChecked());
    CzJFFen->setEnabled(jf && IsCzjf->isChecked());
    btCZFA->setEnabled(IsCZZS->isChecked());
    zkGroup->setEnabled(zk);
    ZKGoodsPrice->setEnabled(zk && IsZkGoodsPrice->isChecked());
    CardYxq->setEnabled(IsYxq->isChecked());
    CardYxCS->setEnabled(IsYxcs->isChecked());
}

QVariantMap TZ_Membertypefrm::gather() const
{
    auto flag = [](const QAbstractButton* b) { return b->isChecked() ? 1 : 0; };
    // The upgrade target is sent both as a name and as an id, read from m_targetIds by the combo
    // index; index 0 sends an empty name and id 0.
    const int target = JfUpMembertype->currentIndex();
    // A new type is sent with Autoid 0, and checkboxes and radios become 1 or 0. The discount rate
    // alone is passed as typed (only trimmed), matching onSave, which leaves that box
    // unnormalised.
    return {
        {"Autoid", m_add ? 0 : m_id},
        {"Membertype", Membertype->text().trimmed()},
        {"XSsum", num(xsSum)},
        {"IsJf", flag(ISjf)},
        {"IsJfje", flag(IsJfje)},
        {"Jfjesum", num(JFJeSum)},
        {"JfjeFen", num(JfJeFen)},
        {"IsJfcs", flag(IsJfcs)},
        {"JFCSFen", num(JFCSFen)},
        {"IsJfGoods", flag(IsJfGoods)},
        {"IsJfGoodssort", flag(IsJFGoodsSort)},
        {"IsJFAutoup", flag(IsJFAutoup)},
        {"JfUptype", JfUptype->currentIndex()},
        {"JfupFen", num(JfUpfen)},
        {"JfUpMembertype", target > 0 ? JfUpMembertype->currentText() : QString()},
        {"JfUpMembertypeId", target > 0 ? m_targetIds[size_t(target)] : 0},
        {"IsCZ", flag(IsCZ)},
        {"MrCzSum", num(MrCZsum)},
        {"IsCzjf", flag(IsCzjf)},
        {"Czjfsum", num(CZJFSum)},
        {"CzjfFen", num(CzJFFen)},
        {"IsCZZS", flag(IsCZZS)},
        {"IsZK", flag(IsZK)},
        {"IsZKlu", flag(IsZKlu)},
        {"ZKluSum", ZkLusum->text().trimmed()},
        {"IsZkGoodsPrice", flag(IsZkGoodsPrice)},
        {"ZKGoodsPricenum", ZKGoodsPrice->currentIndex()},
        {"IsYxq", flag(IsYxq)},
        {"CardYxq", num(CardYxq)},
        {"IsYxcs", flag(IsYxcs)},
        {"CardYxcs", num(CardYxCS)},
    };
}

// The box a refusal is about takes the focus.
void TZ_Membertypefrm::focusFor(const QString& refusal)
{
    // Entries are tried in order, and only the first whose text appears in the refusal counts;
    // e.g. 必须录入会员卡类型名称！ matches the first entry and focuses the name box.
    const std::pair<const char*, QWidget*> boxes[] = {
        {"会员卡类型名称", Membertype},
        {"按消费金额积分时必须录入消费金额值", JFJeSum},
        {"按消费金额积分时必须录入积分值", JfJeFen},
        {"按消费次数积分时必须录入积分值", JFCSFen},
        {"升级分值", JfUpfen},
        {"选择升级的卡类型", JfUpMembertype},
        {"储值赠送积分时必须录入储值金额", CZJFSum},
        {"储值赠送积分时必须录入积分值", CzJFFen},
        {"折扣", ZkLusum},
        {"有效天数", CardYxq},
        {"有效次数", CardYxCS},
    };
    for (const auto& [text, box] : boxes)
        if (refusal.contains(QString::fromUtf8(text))) {
            // A disabled or hidden box is left alone, such as CardYxCS, which buildUi hides; the
            // search still stops at the first match.
            if (box->isEnabled() && box->isVisible())
                box->setFocus();
            return;
        }
}

// Validation stops at the first refusal: refuse shows the message, moves the focus and throws
// SilentAbort, so nothing after it runs and accept() is not reached.
void TZ_Membertypefrm::onSave()
{
    // The boxes as they would read when left.
    for (QLineEdit* e : {xsSum, JFJeSum, JfJeFen, JFCSFen, CZJFSum, CzJFFen, ZkLusum, CardYxq,
                         CardYxCS, JfUpfen, MrCZsum})
        if (e != ZkLusum)
            e->setText(num(e));
    const QString name = Membertype->text().trimmed();
    auto refuse = [this](const QString& text) {
        ShowInfo(text);
        focusFor(text);
        throw SilentAbort();
    };
    if (name.isEmpty())
        refuse(QStringLiteral("必须录入会员卡类型名称！"));
    // The name is checked first, as the operator reads the dialog; the
    // library checks everything again inside its transaction.
    if ((m_add || name != m_oldName) &&
        HasRow(MainDb(), QStringLiteral("SELECT 1 FROM Z_Membertype WHERE Membertype = ?"), {name}))
        refuse(QStringLiteral("会员卡类型名称重复，请重新录入！"));
    // The held tiers and rates go along with the field map. For a new type, they are the only copy
    // of the rows the rule dialogs returned.
    const QVariantMap type = gather();
    const Members::Outcome o =
        Members::SaveCardType(MainDb(), type, m_tiers, m_rates, PubState.Username);
    if (!o.ok)
        refuse(o.message);
    // billnum carries the saved type's Autoid, which the new tree node and Result both use.
    const int id = o.billnum.toInt();
    // The tree is patched, not refilled. A new type adds a child of the first top-level item
    // carrying its id as text and selects it; an edit renames whichever node is current.
    if (m_tree) {
        const QString caption = nodeCaption(Membertype->text().trimmed(), ISjf->isChecked(),
                                            IsCZ->isChecked(), IsZK->isChecked());
        if (m_add) {
            if (QTreeWidgetItem* top = m_tree->topLevelItem(0)) {
                auto* node = new QTreeWidgetItem(top, {caption});
                node->setData(0, Qt::UserRole, QString::number(id));
                top->setExpanded(true);
                m_tree->setCurrentItem(node);
            }
        } else if (QTreeWidgetItem* node = m_tree->currentItem()) {
            node->setText(0, caption);
        }
    }
    // Result is the new id for an add and "g" for an edit; ShowMemberTypeEdit returns it to the
    // caller.
    Result = m_add ? QString::number(id) : QStringLiteral("g");
    IsOk = 1;
    accept();
}

void TZ_Membertypefrm::btCZFAClick()
{
    // m_tiers is passed by reference: the rule dialog replaces it when the rows are kept, and for
    // an existing type it has already saved them.
    ShowMemberCZFA(m_add, m_id, m_tiers);
}

void TZ_Membertypefrm::btGSFAClick()
{
    ShowMemberGSFA(m_add, m_id, m_rates);
}

void TZ_Membertypefrm::btGoodsFAClick()
{
    ShowMemberGoodsFA();
}

QString ShowMemberTypeEdit(const QString& mode, const QString& autoid, QTreeWidget* tree)
{
    // Any mode other than "add" (compared ignoring case) opens the editor on an existing type; an
    // autoid that is not a number gives 0.
    const bool add = mode.compare(QLatin1String("add"), Qt::CaseInsensitive) == 0;
    TZ_Membertypefrm f(add, autoid.trimmed().toInt(), tree);
    ExecDialog(f);
    return f.Result;
}

// ---------------------------------------------------------------- the rule grids

TZ_MemberFAfrm::TZ_MemberFAfrm(bool sorts, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_sorts(sorts)
{
    // One class serves both rule lists; sorts picks the columns, the object name and the title.
    setObjectName(sorts ? QStringLiteral("TZ_MemberGoodsSortFAfrm")
                        : QStringLiteral("TZ_MemberCZFAfrm"));
    setWindowTitle(sorts ? QStringLiteral("商品类别积分方案") : QStringLiteral("储值赠送方案"));
    cb1->hide();
    Btadd->setText(QStringLiteral("保存退出"));
    Btclose->setText(QStringLiteral("取消"));
    auto* v = new QVBoxLayout(fieldsPanel);
    auto* bar = new QHBoxLayout;
    btAdd = new QPushButton(QStringLiteral("添加"));
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btDel = new QPushButton(QStringLiteral("删除"));
    btDel->setObjectName(QStringLiteral("btDel"));
    for (QPushButton* b : {btAdd, btDel}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    v->addLayout(bar);
    rows = new DataSet(this);
    grid = new DbGrid;
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    v->addWidget(grid);
    if (sorts) {
        // Field order matters because the Show functions read rows back by index: tiers as czsum,
        // zssum, rem at 0, 1 and 2, and rates as GoodsSortnum, jfsum, rem at 0, 2 and 3.
        rows->OpenMemory({QStringLiteral("GoodsSortnum"), QStringLiteral("GoodsSort"),
                          QStringLiteral("jfsum"), QStringLiteral("rem")});
        grid->SetDataSet(rows);
        grid->ClearColumns();
        grid->AddColumn(MemberRowNumberCol());
        grid->AddColumn(MemberGridCol("GoodsSort", "商品类别", 160, false, true));
        grid->AddColumn(MemberGridCol("jfsum", "每个商品积分值", 110, true));
        grid->AddColumn(MemberGridCol("rem", "备注", 180, true));
    } else {
        rows->OpenMemory({QStringLiteral("czsum"), QStringLiteral("zssum"), QStringLiteral("rem")});
        grid->SetDataSet(rows);
        grid->ClearColumns();
        grid->AddColumn(MemberRowNumberCol());
        grid->AddColumn(MemberGridCol("czsum", "收款金额", 100, true));
        grid->AddColumn(MemberGridCol("zssum", "赠送储值金额", 110, true));
        grid->AddColumn(MemberGridCol("rem", "备注", 180, true));
    }
    grid->installEventFilter(this);
    // The grid's edit button adds a row the same way btAdd does, wrapped in RunAction.
    connect(grid, &DbGrid::EditButtonClick, this,
            [this](int) { RunAction([this] { btAddClick(); }); });
    OnClick(btAdd, this, [this] { btAddClick(); });
    OnClick(btDel, this, [this] { btDelClick(); });
    resize(480, 360);
}

void TZ_MemberFAfrm::btAddClick()
{
    if (!m_sorts) {
        // A tier row starts with both amounts at 0 and the cursor on the deposit amount; onSave
        // refuses the row until that amount is filled.
        const int row = rows->AppendRow();
        rows->SetValue(row, QStringLiteral("czsum"), 0);
        rows->SetValue(row, QStringLiteral("zssum"), 0);
        grid->SetCurrentCell(row, QStringLiteral("czsum"));
        grid->setFocus();
        return;
    }
    QString name, code;
    // SelectSort fills name and code from the GS sorts; an empty code (nothing chosen) adds no
    // row.
    SelectSort(QStringLiteral("GS"), name, code);
    if (code.trimmed().isEmpty())
        return;
    const int row = rows->AppendRow();
    rows->SetValue(row, QStringLiteral("GoodsSortnum"), code.trimmed());
    rows->SetValue(row, QStringLiteral("GoodsSort"), name.trimmed());
    rows->SetValue(row, QStringLiteral("jfsum"), 0);
    grid->SetCurrentCell(row, QStringLiteral("jfsum"));
    grid->setFocus();
}

void TZ_MemberFAfrm::btDelClick()
{
    const int row = grid->CurrentRecord();
    if (rows->RecordCount() == 0 || row < 0)
        return;
    // Any open cell edit is cancelled before the row is removed.
    grid->CancelEdit();
    rows->RemoveRow(row);
}

bool TZ_MemberFAfrm::eventFilter(QObject* o, QEvent* e)
{
    if (o == grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int c = grid->currentIndex().column();
        // Column names are compared in lowercase; a column out of range gives no field and no
        // filtering.
        const QString field =
            c >= 0 && c < grid->ColumnCount() ? grid->Column(c).FieldName.toLower() : QString();
        const bool amount = field == QLatin1String("czsum") || field == QLatin1String("zssum") ||
                            field == QLatin1String("jfsum");
        if (amount && refusedAmountKey(k->text()))
            return true;
        // A category row is chosen, never typed.
        if (m_sorts && field == QLatin1String("jfsum") && grid->CurrentRecord() >= 0 &&
            rows->Value(grid->CurrentRecord(), QStringLiteral("GoodsSortnum"))
                .toString()
                .isEmpty() &&
            !k->text().isEmpty())
            return true;
    }
    return TBaseModZlAddfrm::eventFilter(o, e);
}

void TZ_MemberFAfrm::onSave()
{
    // The open edit is posted first, so the value being typed is checked and kept too.
    grid->PostEdit();
    const QString amount = m_sorts ? QStringLiteral("jfsum") : QStringLiteral("czsum");
    for (int i = 0; i < rows->RecordCount(); ++i) {
        // Every numeric field is floored in place to a whole non-negative number; e.g. a jfsum of
        // 0.5 becomes 0, and that row is then refused.
        for (const QString& f : rows->Fields())
            if (f != QLatin1String("rem") && f != QLatin1String("GoodsSort") &&
                f != QLatin1String("GoodsSortnum"))
                rows->SetValue(i, f, wholeOf(rows->Value(i, f)));
        if (rows->Value(i, amount).toDouble() == 0) {
            grid->SetCurrentCell(i, amount);
            // The refusal names the row 1-based and leaves the cursor on its amount cell; zssum
            // may stay 0.
            Refuse(m_sorts ? QStringLiteral("第%1行数据，必须录入积分值!!").arg(i + 1)
                           : QStringLiteral("第%1行数据，必须录入储值金额!!").arg(i + 1));
        }
    }
    // Kept tells the Show functions to take the rows; cancelling leaves it false.
    Kept = true;
    accept();
}

bool ShowMemberCZFA(bool add, int typeId, std::vector<Members::BonusTier>& held)
{
    TZ_MemberFAfrm f(false);
    // A new type has no stored rows yet, so the grid starts from the held copy; an existing type
    // starts from Z_MemberCZFA in Autoid order.
    if (add) {
        for (const Members::BonusTier& t : held)
            f.rows->AppendRow({t.czsum, t.zssum, t.rem});
    } else {
        DataSet q;
        q.Open(MainDb(),
               QStringLiteral("SELECT czsum, zssum, rem FROM Z_MemberCZFA WHERE Membertypenum = ? "
                              "ORDER BY Autoid"),
               {typeId});
        for (int i = 0; i < q.RecordCount(); ++i)
            f.rows->AppendRow({q.Value(i, 0), q.Value(i, 1), q.Value(i, 2)});
    }
    ExecDialog(f);
    if (!f.Kept)
        return false;
    std::vector<Members::BonusTier> tiers;
    for (int i = 0; i < f.rows->RecordCount(); ++i)
        tiers.push_back({f.rows->Value(i, 0).toDouble(), f.rows->Value(i, 1).toDouble(),
                         f.rows->Value(i, 2).toString()});
    // Only an existing type is saved here, and a failed save shows the message and leaves held
    // unchanged. For a new type, the rows wait in held until SaveCardType.
    if (!add) {
        const Members::Outcome o = Members::SaveBonusTiers(MainDb(), typeId, tiers);
        if (!o.ok) {
            ShowInfo(o.message);
            return false;
        }
    }
    held = std::move(tiers);
    return true;
}

bool ShowMemberGSFA(bool add, int typeId, std::vector<Members::SortRate>& held)
{
    TZ_MemberFAfrm f(true);
    // Held rates keep only the code, so the category name is looked up again for display; the name
    // is not carried back into SortRate.
    auto sortName = [](const QString& code) {
        return ScalarOn(MainDb(),
                        QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname = 'GS' AND "
                                       "Sortnum = ?"),
                        {code})
            .toString();
    };
    if (add) {
        for (const Members::SortRate& r : held)
            f.rows->AppendRow({r.sortnum, sortName(r.sortnum), r.jfsum, r.rem});
    } else {
        DataSet q;
        q.Open(MainDb(),
               QStringLiteral("SELECT GoodsSortnum, GoodsSort, jfsum, rem FROM Z_MemberGSFA WHERE "
                              "Membertypenum = ? ORDER BY Autoid"),
               {typeId});
        for (int i = 0; i < q.RecordCount(); ++i)
            f.rows->AppendRow({q.Value(i, 0), q.Value(i, 1), q.Value(i, 2), q.Value(i, 3)});
    }
    ExecDialog(f);
    if (!f.Kept)
        return false;
    std::vector<Members::SortRate> rates;
    for (int i = 0; i < f.rows->RecordCount(); ++i)
        rates.push_back({f.rows->Value(i, 0).toString(), f.rows->Value(i, 2).toDouble(),
                         f.rows->Value(i, 3).toString()});
    if (!add) {
        const Members::Outcome o = Members::SaveSortRates(MainDb(), typeId, rates);
        if (!o.ok) {
            ShowInfo(o.message);
            return false;
        }
    }
    held = std::move(rates);
    return true;
}

// ---------------------------------------------------------------- points per goods unit

TZ_MemberGoodsFAfrm::TZ_MemberGoodsFAfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberGoodsFAfrm"));
    setWindowTitle(QStringLiteral("方案添加"));
    cb1->hide();
    Btadd->setText(QStringLiteral("确定"));
    Btclose->setText(QStringLiteral("取消"));
    auto* v = new QVBoxLayout(fieldsPanel);
    rows = new DataSet(this);
    grid = new DbGrid;
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    v->addWidget(grid);
    // The rows are goods units joined with their goods, leaving out stopped goods, in goods and
    // unit-type order; only JfSum is editable.
    rows->Open(MainDb(), QStringLiteral("SELECT u.Autoid, u.Goodsnum, g.Goodsname, g.Spec, "
                                        "g.GoodsSortname AS GoodsSort, u.Units, u.JfSum FROM "
                                        "Z_GoodsUnits u LEFT JOIN Z_Goods g ON g.Goodsnum = "
                                        "u.Goodsnum WHERE g.Isstop = 0 ORDER BY u.Goodsnum, "
                                        "u.Unitstypenum"));
    rows->FetchAll();
    grid->SetDataSet(rows);
    grid->ClearColumns();
    grid->AddColumn(MemberRowNumberCol());
    grid->AddColumn(MemberGridCol("Goodsnum", "商品编码", 90, false));
    grid->AddColumn(MemberGridCol("Goodsname", "商品名称", 140, false));
    grid->AddColumn(MemberGridCol("Spec", "规格型号", 90, false));
    grid->AddColumn(MemberGridCol("GoodsSort", "类别", 80, false));
    grid->AddColumn(MemberGridCol("Units", "单位", 50, false));
    grid->AddColumn(MemberGridCol("JfSum", "每个积分值", 80, true));
    grid->installEventFilter(this);
    resize(640, 420);
}

// Pairs each changed row's unit Autoid with its points floored to a whole number; e.g. 3.8 gives
// 3, and an unchanged grid gives an empty list.
std::vector<std::pair<qint64, double>> TZ_MemberGoodsFAfrm::Changes() const
{
    std::vector<std::pair<qint64, double>> out;
    for (int row : rows->ChangedRows())
        out.emplace_back(rows->Value(row, QStringLiteral("Autoid")).toLongLong(),
                         wholeOf(rows->Value(row, QStringLiteral("JfSum"))));
    return out;
}

bool TZ_MemberGoodsFAfrm::eventFilter(QObject* o, QEvent* e)
{
    // The key filter applies to every column, though only JfSum is editable.
    if (o == grid && e->type() == QEvent::KeyPress &&
        refusedAmountKey(static_cast<QKeyEvent*>(e)->text()))
        return true;
    return TBaseModZlAddfrm::eventFilter(o, e);
}

void TZ_MemberGoodsFAfrm::onSave()
{
    grid->PostEdit();
    const Members::Outcome o = Members::SaveGoodsUnitPoints(MainDb(), Changes());
    if (!o.ok)
        Refuse(o.message);
    // m_saved stops closeEvent from asking again about changes already saved.
    m_saved = true;
    accept();
}

void TZ_MemberGoodsFAfrm::closeEvent(QCloseEvent* e)
{
    grid->PostEdit();
    // Unsaved changes are offered for saving: OK (1) saves them, and a failure only shows the
    // message. Either way, the close goes on.
    if (!m_saved && !Changes().empty() &&
        MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, QStringLiteral("数据被修改是否保存？"),
               QStringLiteral("数据变动提示")) == 1) {
        const Members::Outcome o = Members::SaveGoodsUnitPoints(MainDb(), Changes());
        if (!o.ok)
            ShowInfo(o.message);
    }
    // Set before closing, so a second close event does not ask again.
    m_saved = true;
    TBaseModZlAddfrm::closeEvent(e);
}

void ShowMemberGoodsFA()
{
    TZ_MemberGoodsFAfrm f;
    ExecDialog(f);
}
