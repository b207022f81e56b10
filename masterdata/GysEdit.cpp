/*
 * Builds the supplier add/edit dialog on MasterAddFrm. The constructor creates the boxes and lays
 * them out in three groups plus the opening balances. It fills them from the given category when
 * adding, or from the loaded row when editing. clearForNext resets the boxes for the next add, and
 * gather turns them into the column map of a save request. EditGys runs the dialog and returns the
 * Autoid the base recorded.
 */
#include "GysForms.h"

#include "DialogExec.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Root node name of the supplier tree; typing it into the category box means no category, as "00".
const QString kRoot = QStringLiteral("全部供应商");
} // namespace

TZ_GysAddfrm::TZ_GysAddfrm(EditKind mode, qint64 autoid, const QString& sortnum, bool autoNumber,
                           QWidget* parent)
    : MasterAddFrm(GysKind(), mode, autoid, parent), m_sortnum(sortnum.trimmed())
{
    setObjectName(QStringLiteral("TZ_GysAddfrm"));
    auto box = MakeBox;
    sortName = box(fieldsPanel, "Gyssortname");
    lxman = box(fieldsPanel, "lxman");
    tel = box(fieldsPanel, "tel");
    address = box(fieldsPanel, "Address");
    fax = box(fieldsPanel, "fax");
    post = box(fieldsPanel, "post");
    phone = box(fieldsPanel, "phone");
    email = box(fieldsPanel, "email");
    bankname = box(fieldsPanel, "bankname");
    http = box(fieldsPanel, "http");
    banknum = box(fieldsPanel, "banknum");
    xysum = box(fieldsPanel, "xysum");
    jsday = box(fieldsPanel, "JsDay");
    rem = box(fieldsPanel, "rem");
    xysum->setValidator(MoneyValidator(this));
    // Accepts an optional sign followed by digits, so an empty box passes and is turned into "0"
    // by gather.
    jsday->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[+-]?\\d*$")), this));
    opening = MakeOpeningBoxes(fieldsPanel, {"期初应付款", "期初预付款", "应付余额"},
                               {"Qcyf", "Qcyuf", "QcGysBal"});

    auto* v = new QVBoxLayout(fieldsPanel);
    auto group = [&](const char* title) {
        auto* g = new QGroupBox(QString::fromUtf8(title), fieldsPanel);
        v->addWidget(g);
        return FieldRows(g);
    };
    FieldRows basic = group("基本资料");
    basic.Row("供应商编码*", SideBySide(fieldsPanel, code, zdnum), "供应商类别*", sortName);
    basic.Wide("供应商名称*", name);
    FieldRows aux = group("辅助信息");
    aux.Row("联系人", lxman, "电话", tel);
    aux.Wide("地址", address);
    aux.Row("传真", fax, "邮编", post);
    aux.Row("手机", phone, "E-mail", email);
    FieldRows other = group("其他资料");
    other.Row("开户银行", bankname, "网址", http);
    other.Row("银行账号", banknum, "信誉额度 (元)", xysum);
    other.Row("结算期限 (天)", jsday);
    other.Wide("备注", rem);
    v->addWidget(opening.group);
    v->addWidget(stateLabel);
    // Once the account set is started the openings are the start's.
    opening.group->setVisible(!m_started);
    // The opening-balance group is hidden and disabled once the account set is started, and the
    // dialog is made shorter to match.
    opening.group->setEnabled(!m_started);
    resize(560, m_started ? 408 : 470);

    // Both numeric boxes are rewritten with FixNumText when editing finishes.
    connect(xysum, &QLineEdit::editingFinished, this,
            [this] { xysum->setText(FixNumText(xysum->text())); });
    connect(jsday, &QLineEdit::editingFinished, this,
            [this] { jsday->setText(FixNumText(jsday->text())); });

    setMode(QStringLiteral("供应商管理"), autoNumber);
    // Adding: an empty category becomes "00", its name falls back to "未分类", and no stored row is
    // read.
    if (mode == EditKind::Add) {
        if (m_sortnum.isEmpty())
            m_sortnum = QStringLiteral("00");
        sortName->setText(SortNameOf(m_kind.sortMod, m_sortnum, QStringLiteral("未分类")));
        return;
    }
    // Editing: every box, the category code and the category name come from the row loaded by the
    // base.
    auto val = [this](const char* c) { return loaded(QLatin1String(c)); };
    m_sortnum = val("GysSortnum");
    sortName->setText(SortNameOf(m_kind.sortMod, m_sortnum, val("Gyssortname")));
    const std::pair<QLineEdit*, const char*> fields[] = {
        {lxman, "lxman"},       {tel, "tel"},         {fax, "fax"},     {phone, "phone"},
        {address, "Address"},   {post, "post"},       {email, "email"}, {http, "http"},
        {bankname, "bankname"}, {banknum, "banknum"}, {jsday, "JsDay"}, {rem, "rem"}};
    for (const auto& [e, col] : fields)
        e->setText(val(col));
    xysum->setText(FixNumText(val("xysum")));
    // Stored openings are shown only before the start, matching the group's visibility.
    if (!m_started) {
        opening.first->setText(FixNumText(val("Qcyf")));
        opening.second->setText(FixNumText(val("Qcyuf")));
        opening.balance->setText(FixNumText(val("QcGysBal")));
    }
}

void TZ_GysAddfrm::clearForNext()
{
    // The code and category boxes are not cleared, so the next add stays in the same category.
    for (QLineEdit* e :
         {name, lxman, tel, address, fax, post, phone, email, bankname, http, banknum, rem})
        e->clear();
    // Numeric boxes are reset to "0" rather than emptied.
    for (QLineEdit* e : {opening.first, opening.second, opening.balance, xysum, jsday})
        e->setText(QStringLiteral("0"));
}

bool TZ_GysAddfrm::gather(SaveRequest& r)
{
    opening.Exit();
    // Empty credit limit or settlement days are saved as 0.
    if (xysum->text().trimmed().isEmpty())
        xysum->setText(QStringLiteral("0"));
    if (jsday->text().trimmed().isEmpty())
        jsday->setText(QStringLiteral("0"));
    // An empty category box, or the tree's root, saves the supplier without
    // a category; otherwise the category keeps its own name, so that code and
    // name never disagree.
    const QString typed = sortName->text().trimmed();
    // Example: with m_sortnum "0102" and the box showing "全部供应商", sortnum becomes "00", and the
    // name is then looked up for "00".
    QString sortnum = m_sortnum.isEmpty() ? QStringLiteral("00") : m_sortnum;
    if (typed.isEmpty() || typed == kRoot)
        sortnum = QStringLiteral("00");
    const QString sortname = SortNameOf(m_kind.sortMod, sortnum, typed);
    r.values = QVariantMap{
        {"GysSortnum", sortnum},
        {"Gyssortname", sortname},
        {"lxman", lxman->text().trimmed()},
        {"tel", tel->text().trimmed()},
        {"fax", fax->text().trimmed()},
        {"phone", phone->text().trimmed()},
        {"Address", address->text().trimmed()},
        {"post", post->text().trimmed()},
        {"email", email->text().trimmed()},
        {"http", http->text().trimmed()},
        {"bankname", bankname->text().trimmed()},
        {"banknum", banknum->text().trimmed()},
        {"xysum", xysum->text().toDouble()},
        {"JsDay", jsday->text().toInt()},
        {"rem", rem->text().trimmed()},
        {"Qcyf", opening.first->text().toDouble()},
        {"Qcyuf", opening.second->text().toDouble()},
        {"QcGysBal", opening.balance->text().toDouble()},
    };
    // The map is always filled, and no check here ever refuses the save.
    return true;
}

// SavedAutoid is 0 when nothing was saved.
qint64 EditGys(EditKind mode, qint64 autoid, const QString& callerName, const QString& sortnum,
               bool autoNumber)
{
    TZ_GysAddfrm f(mode, autoid, sortnum, autoNumber);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedAutoid;
}
