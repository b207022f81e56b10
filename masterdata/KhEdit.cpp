/*
 * Builds and runs the add and edit dialog for kh records on top of MasterAddFrm. The constructor
 * lays out the fields and wires the pick buttons for the category and word lists. It also chains
 * three combo boxes, so that choosing a province loads its prefectures and a prefecture its
 * counties, all read by loadCities from the City table of the configuration connection. In edit
 * mode it then fills each box from the loaded record. gather turns the boxes back into the save
 * request's values, clearForNext empties them between entries, and EditKh runs the dialog and
 * returns SavedAutoid.
 */
#include "KhForms.h"

#include "CategoryForms.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "PubState.h"
#include "SysPub.h"
#include "WordForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {
// A box with its "..." button beside it.
QWidget* withButton(QLineEdit* edit, QPushButton*& button, const char* object)
{
    // The row takes the edit's old parent and the edit moves into it, so the caller places the
    // returned row where the edit would have gone. The button is kept out of tab focus and off
    // autoDefault, so Enter in the dialog does not press it.
    auto* row = new QWidget(edit->parentWidget());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(1);
    edit->setParent(row);
    h->addWidget(edit, 1);
    button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(QLatin1String(object));
    button->setAutoDefault(false);
    button->setFixedWidth(24);
    button->setFocusPolicy(Qt::NoFocus);
    h->addWidget(button);
    return row;
}
} // namespace

TZ_khAddfrm::TZ_khAddfrm(EditKind mode, qint64 autoid, const QString& sortnum,
                         const QString& sortname, bool autoNumber, QWidget* parent)
    : MasterAddFrm(KhKind(), mode, autoid, parent), m_sortnum(sortnum.trimmed())
{
    setObjectName(QStringLiteral("TZ_khAddfrm"));
    auto* g = new QGridLayout(fieldsPanel);
    auto box = MakeBox;
    sortName = box(fieldsPanel, "khsortname");
    grade = new QComboBox(fieldsPanel);
    grade->setObjectName(QStringLiteral("Grade"));
    grade->addItems(KhGrades());
    area = box(fieldsPanel, "Area");
    hytype = box(fieldsPanel, "Hytype");
    lxman = box(fieldsPanel, "lxman");
    tel = box(fieldsPanel, "tel");
    fax = box(fieldsPanel, "fax");
    phone = box(fieldsPanel, "phone");
    address = box(fieldsPanel, "address");
    post = box(fieldsPanel, "post");
    qq = box(fieldsPanel, "QQ");
    email = box(fieldsPanel, "email");
    bankname = box(fieldsPanel, "Bankname");
    banknum = box(fieldsPanel, "banknum");
    xysum = box(fieldsPanel, "xysum");
    jsday = box(fieldsPanel, "JsDay");
    rem = box(fieldsPanel, "rem");
    shengfen = new QComboBox(fieldsPanel);
    shengfen->setObjectName(QStringLiteral("shengfen"));
    diqu = new QComboBox(fieldsPanel);
    diqu->setObjectName(QStringLiteral("diqu"));
    xianshi = new QComboBox(fieldsPanel);
    xianshi->setObjectName(QStringLiteral("xianshi"));
    xysum->setValidator(MoneyValidator(this));
    // The pattern accepts an optional sign and digits, including an empty box, which gather later
    // turns into 0.
    jsday->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[+-]?\\d*$")), this));

    FieldRows rows(fieldsPanel, g);
    QWidget* codeRow = SideBySide(fieldsPanel, code, zdnum);
    rows.Row("客户编码*", codeRow, "客户类别*", withButton(sortName, sortButton, "btsort"));
    rows.Wide("客户名称*", name);
    rows.Row("客户等级", grade, "区域", withButton(area, areaButton, "btarea"));
    rows.Row("行业", withButton(hytype, hytypeButton, "bthytype"), "联系人", lxman);
    rows.Row("电话", tel, "传真", fax);
    rows.Row("手机", phone, "邮编", post);
    rows.Wide("地址", address);
    rows.Row("QQ\\Msn号", qq, "E-mail", email);
    rows.Row("开户银行", withButton(bankname, bankButton, "btbank"), "银行账号", banknum);
    rows.Row("信誉额度 (元)", xysum, "结算期限 (天)", jsday);
    rows.Row("省份", shengfen, "地区", diqu);
    rows.Row("县市", xianshi);
    rows.Wide("备注", rem);
    opening = MakeOpeningBoxes(fieldsPanel, {"期初应收", "期初预收", "应收余额"},
                               {"Qcys", "Qcyus", "Qckhbal"});
    rows.Span(opening.group);
    rows.Span(stateLabel);
    // The opening-balance boxes show only while m_started is false, and the dialog is 530 high
    // with them and 467 without.
    opening.group->setVisible(!m_started);
    // Rows a little closer than the style's default, so that the dialog's
    // least height fits the height it is given.
    g->setVerticalSpacing(2);
    resize(560, m_started ? 467 : 530);

    // Province, prefecture, county from the PC's configuration database.
    loadCities(shengfen, QStringLiteral("Citynum LIKE ?"), {QStringLiteral("__0000")});
    // Changing the province drops the prefecture codes and both lower lists first, so no county
    // list stays from another province. The query keeps codes with the province's first two
    // characters that end in 00 but not 000: for 120000 it takes 120100 and leaves out 120000 and
    // 120101. The blank item loads nothing.
    connect(shengfen, &QComboBox::activated, this, [this](int i) {
        m_prefectureCodes.clear();
        diqu->clear();
        xianshi->clear();
        if (i > 0 && i - 1 < m_provinceCodes.size())
            loadCities(diqu,
                       QStringLiteral("Citynum LIKE ? AND Citynum LIKE ? AND Citynum NOT LIKE ?"),
                       {m_provinceCodes.at(i - 1).left(2) + QStringLiteral("%"),
                        QStringLiteral("%00"), QStringLiteral("%000")});
    });
    // Counties share the prefecture's first four characters and do not end in 00: for 120100 the
    // query takes 120102 but not 120100 itself.
    connect(diqu, &QComboBox::activated, this, [this](int i) {
        xianshi->clear();
        if (i > 0 && i - 1 < m_prefectureCodes.size())
            loadCities(
                xianshi, QStringLiteral("Citynum LIKE ? AND Citynum NOT LIKE ?"),
                {m_prefectureCodes.at(i - 1).left(4) + QStringLiteral("%"), QStringLiteral("%00")});
    });

    connect(xysum, &QLineEdit::editingFinished, this,
            [this] { xysum->setText(FixNumText(xysum->text())); });
    connect(jsday, &QLineEdit::editingFinished, this,
            [this] { jsday->setText(FixNumText(jsday->text())); });
    // An empty code from SelectSort means nothing was picked, and the current category stays. Code
    // 00 always shows the fixed label rather than the returned name.
    connect(sortButton, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            QString n, c;
            SelectSort(QStringLiteral("KH"), n, c);
            if (c.isEmpty())
                return;
            m_sortnum = c;
            sortName->setText(c == QLatin1String("00") ? QStringLiteral("未分类") : n);
            sortName->setFocus();
        });
    });
    // Builds one click slot per box. The picker is given this dialog's objectName, the list title
    // and its type number. An empty pick leaves the text as it was but still returns focus to the
    // box.
    auto word = [this](QLineEdit* target, const char* kind, const char* typenum) {
        return [this, target, kind, typenum] {
            RunAction([&] {
                QString w;
                SelectWord(objectName(), QString::fromUtf8(kind), QLatin1String(typenum), w);
                if (!w.isEmpty())
                    target->setText(w);
                target->setFocus();
            });
        };
    };
    connect(areaButton, &QPushButton::clicked, this, word(area, "区域", "02"));
    connect(hytypeButton, &QPushButton::clicked, this, word(hytype, "行业", "03"));
    connect(bankButton, &QPushButton::clicked, this, word(bankname, "开户行", "11"));
    // Clearing the category box puts the record back in category 00 with its label, so no empty
    // category code is saved.
    connect(sortName, &QLineEdit::editingFinished, this, [this] {
        if (sortName->text().trimmed().isEmpty()) {
            m_sortnum = QStringLiteral("00");
            sortName->setText(QStringLiteral("未分类"));
        }
    });

    setMode(QStringLiteral("客户资料管理"), autoNumber);
    // For a new record, SortNameOf gets the sort code as passed, and only afterwards is an empty
    // code replaced by 00.
    if (mode == EditKind::Add) {
        sortName->setText(SortNameOf(m_kind.sortMod, m_sortnum, sortname));
        if (m_sortnum.isEmpty())
            m_sortnum = QStringLiteral("00");
        return;
    }
    auto v = [this](const char* c) { return loaded(QLatin1String(c)); };
    m_sortnum = v("khsortnum");
    sortName->setText(SortNameOf(m_kind.sortMod, m_sortnum, v("khsortname")));
    // The stored grade number is clamped into the combo's range: with four grades, a stored 7
    // shows the last one and -1 the first.
    grade->setCurrentIndex(qBound(0, v("Gradenum").toInt(), int(KhGrades().size()) - 1));
    area->setText(v("Area"));
    hytype->setText(v("Hytype"));
    lxman->setText(v("lxman"));
    tel->setText(v("tel"));
    fax->setText(v("fax"));
    phone->setText(v("phone"));
    address->setText(v("address"));
    post->setText(v("post"));
    qq->setText(v("QQ"));
    email->setText(v("email"));
    bankname->setText(v("Bankname"));
    banknum->setText(v("banknum"));
    xysum->setText(FixNumText(v("xysum")));
    jsday->setText(v("JsDay"));
    rem->setText(v("rem"));
    for (auto [box, col] :
         {std::pair{shengfen, "shengfen"}, {diqu, "diqu"}, {xianshi, "xianshi"}}) {
        // The boxes are made editable so setCurrentText can show a stored name that is not among
        // the items; the lower lists stay empty until a province is chosen.
        box->setEditable(true);
        box->setCurrentText(v(col));
    }
    if (!m_started) {
        opening.first->setText(FixNumText(v("Qcys")));
        opening.second->setText(FixNumText(v("Qcyus")));
        opening.balance->setText(FixNumText(v("Qckhbal")));
    }
}

void TZ_khAddfrm::loadCities(QComboBox* target, const QString& where, const Binds& binds)
{
    // Only the province and prefecture boxes keep codes, since only they feed a lower list; the
    // county box gets names alone.
    QStringList* codes = target == shengfen ? &m_provinceCodes
                         : target == diqu   ? &m_prefectureCodes
                                            : nullptr;
    target->clear();
    target->addItem(QString());
    if (codes)
        codes->clear();
    try {
        QSqlQuery q = RunQuery(DmFrm->ADOConnConfig,
                               QStringLiteral("SELECT Citynum, city FROM City WHERE ") + where +
                                   QStringLiteral(" ORDER BY id"),
                               binds);
        // Names and codes are appended in the same loop, which keeps the two lists parallel.
        while (q.next()) {
            target->addItem(q.value(1).toString().trimmed());
            if (codes)
                *codes << q.value(0).toString().trimmed();
        }
    } catch (const DbError&) {
        // A configuration database without the city rows leaves the lists
        // empty; the boxes still take typed names.
    }
}

void TZ_khAddfrm::clearForNext()
{
    // Code and category are left alone, so consecutive entries keep the chosen category. Number
    // boxes go back to 0 rather than empty.
    for (QLineEdit* e : {name, area, hytype, lxman, tel, fax, phone, address, post, qq, email,
                         bankname, banknum, rem})
        e->clear();
    for (QLineEdit* e : {opening.first, opening.second, opening.balance, xysum, jsday})
        e->setText(QStringLiteral("0"));
    grade->setCurrentIndex(0);
    // Index 0 is the blank province item. The lower lists are emptied outright, since they depend
    // on a province.
    shengfen->setCurrentIndex(0);
    diqu->clear();
    xianshi->clear();
}

bool TZ_khAddfrm::gather(SaveRequest& r)
{
    opening.Exit();
    // Blank credit and day boxes are written back as 0, so the form shows the values that are
    // saved.
    if (xysum->text().trimmed().isEmpty())
        xysum->setText(QStringLiteral("0"));
    if (jsday->text().trimmed().isEmpty())
        jsday->setText(QStringLiteral("0"));
    r.values = QVariantMap{
        {"khsortnum", m_sortnum.isEmpty() ? QStringLiteral("00") : m_sortnum},
        {"khsortname", sortName->text().trimmed()},
        {"Gradenum", grade->currentIndex()},
        {"Grade", grade->currentText()},
        {"Area", area->text().trimmed()},
        {"Hytype", hytype->text().trimmed()},
        {"lxman", lxman->text().trimmed()},
        {"tel", tel->text().trimmed()},
        {"fax", fax->text().trimmed()},
        {"phone", phone->text().trimmed()},
        {"address", address->text().trimmed()},
        {"post", post->text().trimmed()},
        {"email", email->text().trimmed()},
        {"QQ", qq->text().trimmed()},
        {"Bankname", bankname->text().trimmed()},
        {"banknum", banknum->text().trimmed()},
        {"shengfen", shengfen->currentText().trimmed()},
        {"diqu", diqu->currentText().trimmed()},
        {"xianshi", xianshi->currentText().trimmed()},
        {"xysum", xysum->text().toDouble()},
        {"JsDay", jsday->text().toInt()},
        {"rem", rem->text().trimmed()},
        {"Qcys", opening.first->text().toDouble()},
        {"Qcyus", opening.second->text().toDouble()},
        {"Qckhbal", opening.balance->text().toDouble()},
    };
    // gather refuses nothing; it always returns true.
    return true;
}

qint64 EditKh(EditKind mode, qint64 autoid, const QString& callerName, const QString& sortnum,
              const QString& sortname, bool autoNumber)
{
    // CallFrom is set before the modal run, and SavedAutoid is read once the dialog has closed.
    TZ_khAddfrm f(mode, autoid, sortnum, sortname, autoNumber);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedAutoid;
}
