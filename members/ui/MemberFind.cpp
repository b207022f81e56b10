/*
 * Builds the advanced member search dialog and turns what its boxes hold into a
 * Members::MemberSearch. The constructor hides the base form's date and entry panels and lays the
 * member fields out in FieldRows pairs. It wires each "..." button to a picker (member, word book
 * or staff) that writes into its box. FillTypes must run before the dialog is shown, so that the
 * card-type list has entries. onSearch copies Conditions() into Result and sets IsOk; FindHyWhere
 * reads both after the dialog closes and returns the conditions or nothing.
 */
#include "MemberFind.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MasterForms.h"
#include "SelectMember.h"
#include "WordForms.h"
#include "YgForms.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A narrow "..." button beside a box. It is not auto-default, so pressing Enter in the dialog does
// not fire a picker.
QPushButton* pickButton(QWidget* parent, const char* object)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setObjectName(QLatin1String(object));
    b->setAutoDefault(false);
    b->setFixedWidth(24);
    return b;
}

} // namespace

TFindGj_Hyfrm::TFindGj_Hyfrm(QWidget* parent) : TBaseModFindGjfrm(parent)
{
    setObjectName(QStringLiteral("TFindGj_Hyfrm"));
    setWindowTitle(QStringLiteral(" 会员高级查询"));
    resize(476, 420);
    // Cards have no business date, entry date or approver to search by; the
    // operator list stays, among the member's boxes.
    dateRangePanel->hide();
    entryPanel->hide();
    auto* boxes = new FieldRows(fieldsPanel);
    // The card-number boxes take the chosen card's number, the introducer
    // box its holder's name.
    auto pickMember = [](bool wantName) {
        QString name, card;
        // SelectMember fills both the holder's name and the card number; the lambda returns only
        // the one it was asked for.
        SelectMember(0, name, card);
        return wantName ? name : card;
    };
    // CodeRange gives the from and to boxes of the card-number range; both of their pickers put in
    // the chosen card's number.
    std::tie(sHynum, eHynum) = boxes->CodeRange("会员卡号：", "sHynum", "eHynum",
                                                [pickMember] { return pickMember(false); });
    Hyname = boxes->Box("Hyname");
    Phone = boxes->Box("Phone");
    sex = new QComboBox(fieldsPanel);
    sex->setObjectName(QStringLiteral("sex"));
    // The empty first entry lets the search start with no sex chosen; Conditions reads
    // currentText, so it then passes an empty string.
    sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女")});
    Membertype = new QComboBox(fieldsPanel);
    Membertype->setObjectName(QStringLiteral("Membertype"));
    minzu = boxes->Box("minzu");
    jiguan = boxes->Box("jiguan");
    whcd = boxes->Box("whcd");
    srfw = boxes->Box("srfw");
    jsr = boxes->Box("jsr");
    ygname = boxes->Box("ygname");
    boxes->Row("会员姓名：", Hyname, "电    话：", Phone);
    boxes->Row("性    别：", sex, "会员卡类型：", Membertype);

    // A word-book box: its button puts the chosen word in, when one is.
    auto wordBox = [this](QLineEdit* box, const char* button, const char* kind,
                          const char* typenum) {
        // The lambda captures kind and typenum as pointers to string literals, which stay valid
        // for the program's whole run.
        QPushButton* b = pickButton(fieldsPanel, button);
        OnClick(b, this, [this, box, kind, typenum] {
            QString w;
            // The word-book type code is passed as it stands; w stays empty when nothing was
            // picked, and then the box keeps its text.
            SelectWord(windowTitle(), QString::fromUtf8(kind), QLatin1String(typenum), w);
            if (!w.isEmpty())
                box->setText(w);
            box->setFocus();
        });
        return SideBySide(fieldsPanel, box, b);
    };
    boxes->Row("民    族：", wordBox(minzu, "Selminzu", "民族", "08"), "籍    贯：",
               wordBox(jiguan, "Seljiguan", "籍贯", "09"));
    boxes->Row("文化程度：", wordBox(whcd, "Selwhcd", "学历", "06"), "收入范围：",
               wordBox(srfw, "Selsrfw", "收入范围", "18"));

    QPushButton* selJsr = pickButton(fieldsPanel, "Seljsr");
    OnClick(selJsr, this, [this, pickMember] {
        // The introducer box takes the holder's name, not the card number.
        const QString n = pickMember(true);
        if (!n.isEmpty())
            jsr->setText(n);
        jsr->setFocus();
    });
    QPushButton* selYg = pickButton(fieldsPanel, "Selyg");
    OnClick(selYg, this, [this] {
        QString code;
        // SelectYg returns the staff code. The box shows the name looked up in Z_Yg with the code
        // bound as a parameter, trimmed.
        SelectYg(0, windowTitle(), code);
        if (code.isEmpty())
            return;
        ygname->setText(ScalarOn(DmFrm->ADOConnMain,
                                 QStringLiteral("SELECT ygname FROM Z_Yg WHERE ygnum=?"), {code})
                            .toString()
                            .trimmed());
        ygname->setFocus();
        ygname->selectAll();
    });
    boxes->Row("介 绍 人：", SideBySide(fieldsPanel, jsr, selJsr), "业 务 员：",
               SideBySide(fieldsPanel, ygname, selYg));
    // czy comes from the base form and is moved into the fields panel so that it sits in the
    // member rows.
    czy->setParent(fieldsPanel);
    boxes->Row("操 作 员：", czy);

    connect(btclear, &QPushButton::clicked, this, [this, boxes] {
        boxes->Clear();
        // Clearing the boxes does not touch the combos, so each one is reset to its first entry,
        // or to -1 when it has no items.
        for (QComboBox* c : {sex, Membertype, czy})
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
    });
    sHynum->setFocus();
}

// Each call rebuilds the list from scratch, so repeated calls do not duplicate the entries.
void FillCardTypeList(QComboBox* list)
{
    list->clear();
    // The empty first item carries data 0, the same value Conditions sends for "no type".
    list->addItem(QString(), 0);
    QSqlQuery q =
        OpenSql(QStringLiteral("SELECT Autoid, Membertype FROM Z_Membertype ORDER BY Autoid"));
    while (q.next())
        list->addItem(q.value(1).toString().trimmed(), q.value(0).toInt());
}

void TFindGj_Hyfrm::FillTypes()
{
    FillCardTypeList(Membertype);
}

Members::MemberSearch TFindGj_Hyfrm::Conditions() const
{
    Members::MemberSearch s;
    s.fromCard = sHynum->text();
    s.toCard = eHynum->text();
    s.name = Hyname->text();
    s.phone = Phone->text();
    s.sex = sex->currentText();
    // Index 0 is the blank item. For example, picking the second item sends its Autoid, while the
    // blank item sends 0 without reading its data.
    s.typeId = Membertype->currentIndex() > 0 ? Membertype->currentData().toInt() : 0;
    s.minzu = minzu->text();
    s.jiguan = jiguan->text();
    s.whcd = whcd->text();
    s.srfw = srfw->text();
    s.introducer = jsr->text();
    s.salesman = ygname->text();
    s.czy = czy->currentText();
    return s;
}

void TFindGj_Hyfrm::onSearch()
{
    // Result is stored before accept(), so it is set by the time FindHyWhere reads it.
    Result = Conditions();
    IsOk = 1;
    accept();
}

std::optional<Members::MemberSearch> FindHyWhere(const QString& callFrom)
{
    // The dialog lives on the stack for this call only; FillTypes fills the card-type list before
    // the dialog is shown.
    TFindGj_Hyfrm f;
    f.CallFrom = callFrom;
    f.FillTypes();
    ExecDialog(f);
    // IsOk is set only by onSearch in this class; when it is 0, the caller gets nullopt and Result
    // is ignored.
    if (!f.IsOk)
        return std::nullopt;
    return f.Result;
}
