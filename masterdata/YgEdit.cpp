/*
 * Provides the employee add/edit dialog, the employee leave dialog, and their entry functions
 * EditYg and SetYgLeave. TZ_ygAddfrm builds on MasterAddFrm with YgKind(). Its constructor lays
 * out the fields and, on an edit, fills them from the loaded row; gather collects them into the
 * SaveRequest values. departmentExit and the "..." button keep m_bmnum in step with the department
 * box. The photo is held as JPEG bytes in m_photo, and SetPhoto updates those bytes, the preview
 * and the photo buttons together. TZ_ygStopfrm takes a leaving date and reason and passes them to
 * SetYgLeaveOp.
 */
#include "YgForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "Oth_PhotoSee.h"
#include "PlaceForms.h"
#include "SysPub.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// This text is shown in the photo label whenever no picture is displayed.
const QString kNoPicture = QStringLiteral("无图像");

// A date box: "yyyy-MM-dd", blank in its empty mask "    -  -  ".
QLineEdit* dateBox(QWidget* parent, const char* object)
{
    QLineEdit* e = MakeBox(parent, object);
    e->setInputMask(QStringLiteral("9999-99-99"));
    return e;
}

// A box counts as empty when, once its separators are removed, only spaces remain. This covers
// both "--" and the full blank mask.
bool dateEmpty(const QLineEdit* e)
{
    QString digits = e->text();
    digits.remove(QLatin1Char('-'));
    return digits.trimmed().isEmpty();
}

// A null value gives empty text. A QDate is used as it is; any other value is cut to its first ten
// characters (the yyyy-MM-dd part) and parsed. Text that does not parse also gives empty.
QString dateText(const QVariant& v)
{
    if (v.isNull())
        return {};
    const QDate d = v.typeId() == QMetaType::QDate
                        ? v.toDate()
                        : QDate::fromString(v.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// The name of a department, invalid when it is gone.
QVariant bmNameOf(const QString& bmnum)
{
    // The name is trimmed when found. A missing department returns the invalid QVariant unchanged,
    // so callers can tell "gone" apart from an empty name.
    const QVariant n = ScalarOn(DmFrm->ADOConnMain,
                                QStringLiteral("SELECT bmname FROM Z_Bm WHERE bmnum=?"), {bmnum});
    return n.isValid() ? QVariant(n.toString().trimmed()) : n;
}

} // namespace

TZ_ygAddfrm::TZ_ygAddfrm(EditKind mode, qint64 autoid, const QString& bmnum,
                         const QString& proposedBmname, bool autoNumber, QWidget* parent)
    : MasterAddFrm(YgKind(), mode, autoid, parent), m_proposedBmname(proposedBmname.trimmed())
{
    setObjectName(QStringLiteral("TZ_ygAddfrm"));
    auto box = MakeBox;
    bmname = box(fieldsPanel, "bmname");
    selBm = new QPushButton(QStringLiteral("..."), fieldsPanel);
    selBm->setFixedWidth(28);
    sex = new QComboBox(fieldsPanel);
    sex->setObjectName(QStringLiteral("sex"));
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    hyzk = new QComboBox(fieldsPanel);
    hyzk->setObjectName(QStringLiteral("HYZK"));
    hyzk->addItems({QStringLiteral("已婚"), QStringLiteral("未婚")});
    zzmm = new QComboBox(fieldsPanel);
    zzmm->setObjectName(QStringLiteral("ZZmm"));
    zzmm->addItems(
        {QString(), QStringLiteral("党员"), QStringLiteral("团员"), QStringLiteral("群众")});
    birthday = dateBox(fieldsPanel, "birthday");
    workday = dateBox(fieldsPanel, "Workday");
    jg = box(fieldsPanel, "Jg");
    sfznum = box(fieldsPanel, "sfznum");
    address = box(fieldsPanel, "Address");
    phone = box(fieldsPanel, "Phone");
    zhiwu = box(fieldsPanel, "zhiwu");
    xueli = box(fieldsPanel, "Xueli");
    zhuanye = box(fieldsPanel, "Zhuanye");
    minzu = box(fieldsPanel, "Minzu");
    school = box(fieldsPanel, "school");
    qq = box(fieldsPanel, "qq");
    email = box(fieldsPanel, "Email");
    basicgz = box(fieldsPanel, "basicgz");
    khbank = box(fieldsPanel, "Khbank");
    khbanknum = box(fieldsPanel, "Khbanknum");
    lytype = box(fieldsPanel, "Lytype");
    rem = box(fieldsPanel, "Rem");
    // The salary box accepts only what MoneyValidator allows.
    basicgz->setValidator(MoneyValidator(this));

    auto* g = new QGridLayout(fieldsPanel);
    FieldRows rows(fieldsPanel, g);
    QWidget* codeRow = SideBySide(fieldsPanel, code, zdnum);
    QWidget* bmRow = SideBySide(fieldsPanel, bmname, selBm);
    rows.Row("员工编码*", codeRow, "姓名*", name);
    rows.Row("所属部门", bmRow, "性别*", sex);
    rows.Row("出生年月", birthday, "入职日期", workday);
    rows.Row("籍贯", jg, "身份证号", sfznum);
    rows.Row("住址", address, "电话", phone);
    rows.Row("职务", zhiwu, "学历", xueli);
    rows.Row("专业", zhuanye, "民族", minzu);
    rows.Row("婚姻状况", hyzk, "政治面貌", zzmm);
    rows.Row("毕业院校", school, "QQ/MSN号", qq);
    rows.Row("E-mail", email, "基本工资", basicgz);
    rows.Row("开户银行", khbank, "银行账号", khbanknum);
    rows.Row("聘用形式", lytype, "备注", rem);
    // The row count is taken before the state label is added, so the photo group spans exactly the
    // field rows.
    const int row = rows.NextRow();
    rows.Span(stateLabel);

    auto* photoGroup = new QGroupBox(QStringLiteral("照片"), fieldsPanel);
    auto* pv = new QVBoxLayout(photoGroup);
    photo = new QLabel(kNoPicture, photoGroup);
    photo->setObjectName(QStringLiteral("Image1"));
    photo->setAlignment(Qt::AlignCenter);
    photo->setFixedSize(120, 150);
    photo->setFrameShape(QFrame::Box);
    pv->addWidget(photo);
    auto* pb = new QHBoxLayout;
    photoAdd = new QPushButton(QStringLiteral("添加"), photoGroup);
    photoDel = new QPushButton(QStringLiteral("删除"), photoGroup);
    photoZoom = new QPushButton(QStringLiteral("放大"), photoGroup);
    for (QPushButton* b : {photoAdd, photoDel, photoZoom})
        pb->addWidget(b);
    pv->addLayout(pb);
    pv->addStretch();
    // The photo group sits in column 4, to the right of both label-field pairs, and spans from row
    // 0 across `row` rows.
    g->addWidget(photoGroup, 0, 4, row, 1);
    resize(700, 470);

    // A picked department sets both the code and the name shown from Z_Bm. Focus then returns to
    // the department box.
    connect(selBm, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            const QString c = SelectBm(windowTitle());
            if (!c.isEmpty()) {
                m_bmnum = c;
                bmname->setText(bmNameOf(c).toString());
            }
            bmname->setFocus();
        });
    });
    // Leaving the department box turns a typed code or name into a known department, or clears it.
    connect(bmname, &QLineEdit::editingFinished, this,
            [this] { RunAction([this] { departmentExit(); }); });
    connect(basicgz, &QLineEdit::editingFinished, this,
            [this] { basicgz->setText(FixNumText(basicgz->text())); });
    connect(photoAdd, &QPushButton::clicked, this, [this] { RunAction([this] { addPhoto(); }); });
    // Deleting stores empty bytes, which the save writes as a null photo.
    connect(photoDel, &QPushButton::clicked, this, [this] { SetPhoto({}); });
    connect(photoZoom, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            // With no photo stored, the zoom is refused instead of opening an empty viewer.
            if (m_photo.isEmpty())
                Refuse(QStringLiteral(" 无图像"));
            ShowPhoto(QImage::fromData(m_photo));
        });
    });

    // Only an add takes the department from the caller; an edit takes it from the loaded row
    // below.
    if (mode == EditKind::Add)
        m_bmnum = bmnum.trimmed();
    setMode(QStringLiteral("员工资料"), autoNumber);
    if (mode == EditKind::Add) {
        // A new employee's joining date defaults to the server's date. The return skips the
        // loading of the row that follows.
        workday->setText(GetServerDate());
        return;
    }
    auto v = [this](const char* c) { return loaded(QLatin1String(c)); };
    m_bmnum = v("bmnum");
    const QVariant dept = bmNameOf(m_bmnum);
    // The current name in Z_Bm is preferred. The name stored on the employee row is shown only
    // when the department no longer exists.
    bmname->setText(dept.isValid() ? dept.toString() : v("bmname"));
    // findText returns -1 for a value not in the list, and qMax turns that into the first item. An
    // unknown stored sex therefore shows as "男".
    sex->setCurrentIndex(qMax(0, sex->findText(v("sex"))));
    hyzk->setCurrentIndex(qMax(0, hyzk->findText(v("HYZK"))));
    zzmm->setCurrentIndex(qMax(0, zzmm->findText(v("ZZmm"))));
    birthday->setText(dateText(m_loaded.value(QStringLiteral("birthday"))));
    workday->setText(dateText(m_loaded.value(QStringLiteral("workday"))));
    const std::pair<QLineEdit*, const char*> fields[] = {
        {minzu, "Minzu"},     {jg, "Jg"},
        {sfznum, "sfznum"},   {address, "Address"},
        {phone, "Phone"},     {qq, "qq"},
        {email, "Email"},     {xueli, "Xueli"},
        {zhuanye, "Zhuanye"}, {school, "school"},
        {zhiwu, "zhiwu"},     {lytype, "Lytype"},
        {khbank, "Khbank"},   {khbanknum, "Khbanknum"},
        {rem, "Rem"}};
    for (const auto& [e, col] : fields)
        e->setText(v(col));
    basicgz->setText(FixNumText(v("basicgz")));
    // The photo bytes come from the loaded row. Empty or undecodable bytes show "无图像".
    SetPhoto(m_loaded.value(QStringLiteral("photo")).toByteArray());
}

void TZ_ygAddfrm::SetPhoto(const QByteArray& jpeg)
{
    // The bytes are kept even when they do not decode. The delete and zoom buttons follow whether
    // bytes exist, not whether the image decoded.
    m_photo = jpeg;
    const QImage img = QImage::fromData(jpeg);
    if (jpeg.isEmpty() || img.isNull()) {
        photo->setPixmap({});
        photo->setText(kNoPicture);
    } else {
        // The preview is scaled to the label's size, keeping the aspect ratio.
        photo->setPixmap(QPixmap::fromImage(
            img.scaled(photo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    photoDel->setEnabled(!jpeg.isEmpty());
    photoZoom->setEnabled(!jpeg.isEmpty());
}

void TZ_ygAddfrm::addPhoto()
{
    const QString path =
        AskOpenFile(QStringLiteral("选择照片"), QString(),
                    QStringLiteral("All (*.jpg *.jpeg);;JPG  File (*.jpg);;JPEG File (*.jpeg)"));
    if (path.isEmpty())
        return;
    QFile f(path);
    QByteArray data;
    // An unreadable file leaves the data empty. The reader then returns a null image, and the file
    // is refused.
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    QBuffer in(&data);
    QImageReader reader(&in);
    // The format is detected from the file's content, not its extension, and is taken before the
    // image is read.
    const QByteArray format = reader.format();
    const QImage img = reader.read();
    if (img.isNull())
        Refuse(QStringLiteral("图片读取失败！"));
    // The picture is kept as JPEG; a JPEG file is kept as it is.
    if (format != "jpeg") {
        data.clear();
        QBuffer out(&data);
        out.open(QIODevice::WriteOnly);
        // A non-JPEG picture is re-encoded as JPG into the same buffer, replacing the file's
        // bytes.
        img.save(&out, "JPG");
    }
    SetPhoto(data);
}

// Resolves the box text against both the code and the name, taking the first match by Autoid.
// Typing a department's code replaces it with that department's name. Empty text or no match
// clears both the box and m_bmnum, so an unknown name typed freely is dropped.
void TZ_ygAddfrm::departmentExit()
{
    const QString text = bmname->text().trimmed();
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT bmnum, bmname FROM Z_Bm WHERE bmnum=? OR "
                                          "bmname=? ORDER BY Autoid"),
                           {text, text});
    if (!text.isEmpty() && q.next()) {
        m_bmnum = q.value(0).toString().trimmed();
        bmname->setText(q.value(1).toString().trimmed());
    } else {
        m_bmnum.clear();
        bmname->clear();
    }
}

// Clears the personal fields for the next employee. Sex, marital status and the department code
// are kept.
void TZ_ygAddfrm::clearForNext()
{
    for (QLineEdit* e : {name, jg, sfznum, address, phone, zhiwu, xueli, zhuanye, minzu, school, qq,
                         email, khbank, khbanknum, lytype, rem, birthday})
        e->clear();
    SetPhoto({});
    // The next joining date is the local date, whereas the first add used the server's date.
    workday->setText(QDate::currentDate().toString(Qt::ISODate));
    const QVariant dept = m_bmnum.isEmpty() ? QVariant() : bmNameOf(m_bmnum);
    // A department that still exists shows its current name. A set code whose department is gone
    // falls back to the name the caller proposed. No code gives an empty box.
    bmname->setText(dept.isValid()      ? dept.toString()
                    : m_bmnum.isEmpty() ? QString()
                                        : m_proposedBmname);
    basicgz->setText(QStringLiteral("0"));
    zzmm->setCurrentIndex(0);
}

bool TZ_ygAddfrm::gather(SaveRequest& r)
{
    // Resolving the department first makes m_bmnum and the name in the box agree before they are
    // saved.
    departmentExit();
    // The salary is stored as a number. An empty photo is stored as a null of byte-array type, so
    // the Photo column is set to null instead of to empty bytes.
    QVariantMap v{
        {"bmnum", m_bmnum},
        {"bmname", bmname->text().trimmed()},
        {"sex", sex->currentText()},
        {"zhiwu", zhiwu->text().trimmed()},
        {"sfznum", sfznum->text().trimmed()},
        {"Xueli", xueli->text().trimmed()},
        {"Zhuanye", zhuanye->text().trimmed()},
        {"HYZK", hyzk->currentText()},
        {"ZZmm", zzmm->currentText()},
        {"Minzu", minzu->text().trimmed()},
        {"Jg", jg->text().trimmed()},
        {"Address", address->text().trimmed()},
        {"Phone", phone->text().trimmed()},
        {"qq", qq->text().trimmed()},
        {"Email", email->text().trimmed()},
        {"Lytype", lytype->text().trimmed()},
        {"school", school->text().trimmed()},
        {"basicgz", basicgz->text().toDouble()},
        {"Khbank", khbank->text().trimmed()},
        {"Khbanknum", khbanknum->text().trimmed()},
        {"Photo",
         m_photo.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(m_photo)},
        {"Rem", rem->text().trimmed()},
    };
    // A date left at its empty mask is not written: kept on an edit, empty
    // on an add. A date that is not a date is refused.
    for (auto [e, col] : {std::pair{birthday, "birthday"}, {workday, "Workday"}}) {
        // A blank date is skipped, so its column is left out of the values altogether.
        if (dateEmpty(e))
            continue;
        const QDate d = QDate::fromString(e->text(), Qt::ISODate);
        if (!d.isValid()) {
            ShowInfo(QStringLiteral("日期“%1”无效，请重新输入！").arg(e->text()));
            e->setFocus();
            return false;
        }
        // The column key comes from the pair list: "birthday" and "Workday".
        v.insert(QLatin1String(col), d);
    }
    r.values = v;
    return true;
}

qint64 EditYg(EditKind mode, qint64 autoid, const QString& callerName, const QString& bmnum,
              const QString& bmname, bool autoNumber)
{
    // The dialog lives only for the modal run. The result is the Autoid from its last save, as
    // recorded by the base class.
    TZ_ygAddfrm f(mode, autoid, bmnum, bmname, autoNumber);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedAutoid;
}

TZ_ygStopfrm::TZ_ygStopfrm(qint64 autoid, QWidget* parent) : TBaseModfrm(parent), m_autoid(autoid)
{
    setObjectName(QStringLiteral("TZ_ygStopfrm"));
    setWindowTitle(QStringLiteral("员工离职管理"));
    auto* g = new QGridLayout(this);
    employee = MakeBox(this, "ygname");
    employee->setReadOnly(true);
    stopDay = MakeBox(this, "StopDay");
    stopDay->setInputMask(QStringLiteral("9999-99-99"));
    stopWhy = MakeBox(this, "StopWhy");
    g->addWidget(new QLabel(QStringLiteral("员工"), this), 0, 0);
    g->addWidget(employee, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("离职日期"), this), 1, 0);
    g->addWidget(stopDay, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("离职原因"), this), 2, 0);
    g->addWidget(stopWhy, 2, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    Btsave = new QPushButton(QStringLiteral("保存"), this);
    Btclose = new QPushButton(QStringLiteral("取消"), this);
    bar->addWidget(Btsave);
    bar->addWidget(Btclose);
    g->addLayout(bar, 3, 0, 1, 2);
    resize(360, 150);
    // The employee's row is read once, only to show "name/department" in the read-only box.
    const QVariantMap row = ReadMasterRow(YgKind(), autoid);
    employee->setText(row.value(QStringLiteral("ygname")).toString().trimmed() +
                      QStringLiteral("/") +
                      row.value(QStringLiteral("bmname")).toString().trimmed());
    // The leaving date defaults to the local date.
    stopDay->setText(QDate::currentDate().toString(Qt::ISODate));
    connect(Btsave, &QPushButton::clicked, this, [this] { RunAction([this] { save(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
}

void TZ_ygStopfrm::save()
{
    // A blank date is allowed and is passed on as an empty string. A date that is filled in must
    // parse.
    const bool noDay = dateEmpty(stopDay);
    if (!noDay && !QDate::fromString(stopDay->text(), Qt::ISODate).isValid()) {
        stopDay->setFocus();
        Refuse(QStringLiteral("日期“%1”无效，请重新输入！").arg(stopDay->text()));
    }
    // Any answer other than 1 from the box cancels without saving.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确定保存该员工离职信息吗？"), QStringLiteral("离职确认")) != 1)
        return;
    const ActionOutcome o =
        SetYgLeaveOp(m_autoid, noDay ? QString() : stopDay->text(), stopWhy->text());
    // When SetYgLeaveOp fails, its message is shown and the dialog closes as rejected, so
    // SetYgLeave returns false.
    if (!o.done) {
        ShowInfo(o.message);
        reject();
        return;
    }
    IsOk = 1;
    accept();
}

// The result is true only when the leave was saved.
bool SetYgLeave(qint64 autoid, const QString& callerName)
{
    TZ_ygStopfrm f(autoid);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.IsOk != 0;
}
