#include "KhForms.h"

#include "MasterDialog.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "PubState.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

const QString kAuto = QStringLiteral("自动编码");

QLineEdit* box(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    return e;
}

QString sortNameOf(const QString& sortnum, const QString& fallback)
{
    if (sortnum.trimmed().isEmpty() || sortnum.trimmed() == QLatin1String("00"))
        return QStringLiteral("未分类");
    const QVariant n = ScalarOn(DmFrm->ADOConnMain,
                                QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname='KH' "
                                               "AND Sortnum=?"),
                                {sortnum.trimmed()});
    return n.isValid() ? n.toString().trimmed() : fallback;
}

} // namespace

TZ_khAddfrm::TZ_khAddfrm(EditKind mode, qint64 autoid, const QString& sortnum,
                         const QString& sortname, bool autoNumber, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_mode(mode), m_autoid(autoid), m_sortnum(sortnum.trimmed())
{
    setObjectName(QStringLiteral("TZ_khAddfrm"));
    m_started = DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    auto* g = new QGridLayout(fieldsPanel);
    code = box(fieldsPanel, "khnum");
    zdnum = new QCheckBox(kAuto, fieldsPanel);
    zdnum->setObjectName(QStringLiteral("zdnum"));
    sortName = box(fieldsPanel, "khsortname");
    name = box(fieldsPanel, "khname");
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
    auto* money = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")), this);
    xysum->setValidator(money);
    jsday->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[+-]?\\d*$")), this));

    int row = 0;
    auto pair = [&](const char* l1, QWidget* w1, const char* l2, QWidget* w2) {
        g->addWidget(new QLabel(QString::fromUtf8(l1), fieldsPanel), row, 0);
        g->addWidget(w1, row, 1);
        if (w2) {
            g->addWidget(new QLabel(QString::fromUtf8(l2), fieldsPanel), row, 2);
            g->addWidget(w2, row, 3);
        }
        ++row;
    };
    auto* codeRow = new QWidget(fieldsPanel);
    auto* cl = new QHBoxLayout(codeRow);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(code);
    cl->addWidget(zdnum);
    pair("客户编码*", codeRow, "客户类别*", sortName);
    g->addWidget(new QLabel(QStringLiteral("客户名称*"), fieldsPanel), row, 0);
    g->addWidget(name, row++, 1, 1, 3);
    pair("客户等级", grade, "区域", area);
    pair("行业", hytype, "联系人", lxman);
    pair("电话", tel, "传真", fax);
    pair("手机", phone, "邮编", post);
    g->addWidget(new QLabel(QStringLiteral("地址"), fieldsPanel), row, 0);
    g->addWidget(address, row++, 1, 1, 3);
    pair("QQ\\Msn号", qq, "E-mail", email);
    pair("开户银行", bankname, "银行账号", banknum);
    pair("信誉额度 (元)", xysum, "结算期限 (天)", jsday);
    pair("省份", shengfen, "地区", diqu);
    pair("县市", xianshi, "", nullptr);
    g->addWidget(new QLabel(QStringLiteral("备注"), fieldsPanel), row, 0);
    g->addWidget(rem, row++, 1, 1, 3);
    openingGroup = new QGroupBox(QStringLiteral("期初数据"), fieldsPanel);
    auto* og = new QHBoxLayout(openingGroup);
    qcys = box(openingGroup, "Qcys");
    qcyus = box(openingGroup, "Qcyus");
    qckhbal = box(openingGroup, "Qckhbal");
    qckhbal->setReadOnly(true);
    qcys->setValidator(money);
    qcyus->setValidator(money);
    og->addWidget(new QLabel(QStringLiteral("期初应收"), openingGroup));
    og->addWidget(qcys);
    og->addWidget(new QLabel(QStringLiteral("期初预收"), openingGroup));
    og->addWidget(qcyus);
    og->addWidget(new QLabel(QStringLiteral("应收余额"), openingGroup));
    og->addWidget(qckhbal);
    g->addWidget(openingGroup, row++, 0, 1, 4);
    stateLabel = new QLabel(fieldsPanel);
    stateLabel->setObjectName(QStringLiteral("lbstate"));
    g->addWidget(stateLabel, row++, 0, 1, 4);
    openingGroup->setVisible(!m_started);
    resize(560, m_started ? 467 : 530);

    // Province, prefecture, county from the PC's configuration database.
    loadCities(shengfen, QStringLiteral("Citynum LIKE ?"), {QStringLiteral("__0000")});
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
    connect(diqu, &QComboBox::activated, this, [this](int i) {
        xianshi->clear();
        if (i > 0 && i - 1 < m_prefectureCodes.size())
            loadCities(
                xianshi, QStringLiteral("Citynum LIKE ? AND Citynum NOT LIKE ?"),
                {m_prefectureCodes.at(i - 1).left(4) + QStringLiteral("%"), QStringLiteral("%00")});
    });

    connect(zdnum, &QCheckBox::toggled, this, [this] { applyAutoCode(); });
    WatchCodePrefix(code, zdnum, KhKind().prefix);
    connect(qcys, &QLineEdit::editingFinished, this, [this] { openingExit(); });
    connect(qcyus, &QLineEdit::editingFinished, this, [this] { openingExit(); });
    connect(xysum, &QLineEdit::editingFinished, this,
            [this] { xysum->setText(FixNumText(xysum->text())); });
    connect(jsday, &QLineEdit::editingFinished, this,
            [this] { jsday->setText(FixNumText(jsday->text())); });
    connect(sortName, &QLineEdit::editingFinished, this, [this] {
        if (sortName->text().trimmed().isEmpty()) {
            m_sortnum = QStringLiteral("00");
            sortName->setText(QStringLiteral("未分类"));
        }
    });

    setWindowTitle(QStringLiteral("客户资料管理") +
                   (mode == EditKind::Add ? QStringLiteral("-新增") : QStringLiteral("-编辑")));
    if (mode == EditKind::Add) {
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
        stateLabel->setText(QStringLiteral("状态：新增"));
        sortName->setText(sortNameOf(m_sortnum, sortname));
        if (m_sortnum.isEmpty())
            m_sortnum = QStringLiteral("00");
        clearForNext();
        zdnum->setChecked(autoNumber);
        applyAutoCode();
    } else {
        Btadd->setText(QStringLiteral("保存"));
        Btclose->setText(QStringLiteral("退出"));
        cb1->hide();
        zdnum->hide();
        stateLabel->setText(QStringLiteral("状态：编辑"));
        m_loaded = ReadMasterRow(KhKind(), autoid);
        auto v = [this](const char* c) {
            return m_loaded.value(QString::fromLatin1(c).toLower()).toString().trimmed();
        };
        code->setText(v("khnum"));
        name->setText(v("khname"));
        m_sortnum = v("khsortnum");
        sortName->setText(sortNameOf(m_sortnum, v("khsortname")));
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
        shengfen->setEditText(v("shengfen"));
        shengfen->setEditable(true);
        shengfen->setCurrentText(v("shengfen"));
        diqu->setEditable(true);
        diqu->setCurrentText(v("diqu"));
        xianshi->setEditable(true);
        xianshi->setCurrentText(v("xianshi"));
        if (!m_started) {
            qcys->setText(FixNumText(v("Qcys")));
            qcyus->setText(FixNumText(v("Qcyus")));
            qckhbal->setText(FixNumText(v("Qckhbal")));
        }
        // A code of the automatic series, or one a bill already names,
        // stays as it is.
        code->setEnabled(CodeEditable(KhKind(), v("khnum")));
    }
}

void TZ_khAddfrm::loadCities(QComboBox* target, const QString& where, const Binds& binds)
{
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

void TZ_khAddfrm::applyAutoCode()
{
    ApplyAutoCode(code, zdnum, name);
}

void TZ_khAddfrm::openingExit()
{
    if (qcys->text().trimmed().isEmpty())
        qcys->setText(QStringLiteral("0"));
    if (qcyus->text().trimmed().isEmpty())
        qcyus->setText(QStringLiteral("0"));
    qckhbal->setText(QString::number(qcys->text().toDouble() - qcyus->text().toDouble(), 'g', 15));
}

void TZ_khAddfrm::clearForNext()
{
    for (QLineEdit* e : {name, area, hytype, lxman, tel, fax, phone, address, post, qq, email,
                         bankname, banknum, rem})
        e->clear();
    for (QLineEdit* e : {qcys, qcyus, qckhbal, xysum, jsday})
        e->setText(QStringLiteral("0"));
    grade->setCurrentIndex(0);
    shengfen->setCurrentIndex(0);
    diqu->clear();
    xianshi->clear();
}

void TZ_khAddfrm::onSave()
{
    openingExit();
    if (xysum->text().trimmed().isEmpty())
        xysum->setText(QStringLiteral("0"));
    if (jsday->text().trimmed().isEmpty())
        jsday->setText(QStringLiteral("0"));
    SaveRequest r;
    r.adding = m_mode == EditKind::Add;
    r.autoid = m_autoid;
    r.loaded = m_loaded;
    r.autoCode = r.adding && zdnum->isChecked();
    r.code = r.autoCode ? QString() : code->text();
    if (!r.adding && !code->isEnabled())
        r.code = m_loaded.value(QStringLiteral("khnum")).toString();
    r.name = name->text();
    const int gi = grade->currentIndex();
    r.values = QVariantMap{
        {"khsortnum", m_sortnum.isEmpty() ? QStringLiteral("00") : m_sortnum},
        {"khsortname", sortName->text().trimmed()},
        {"Gradenum", gi},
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
        {"Qcys", qcys->text().toDouble()},
        {"Qcyus", qcyus->text().toDouble()},
        {"Qckhbal", qckhbal->text().toDouble()},
    };
    const SaveOutcome o = SaveFromDialog(KhKind(), r, code, name, this);
    if (o.kind != SaveOutcome::Saved)
        return;
    SavedAutoid = o.autoid;
    IsOk = 1;
    if (r.adding && cb1->isChecked()) {
        clearForNext();
        applyAutoCode();
        return;
    }
    accept();
}

qint64 EditKh(EditKind mode, qint64 autoid, const QString& callerName, const QString& sortnum,
              const QString& sortname, bool autoNumber)
{
    TZ_khAddfrm f(mode, autoid, sortnum, sortname, autoNumber);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedAutoid;
}
