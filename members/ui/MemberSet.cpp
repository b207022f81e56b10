/*
 * Builds two dialogs on TBaseModZlAddfrm. The settings dialog loads Members::ReadMemberSettings
 * into its controls when it is constructed. It writes them back through
 * Members::SaveMemberSettings, either on save or after the reset button fills in the defaults, and
 * a failed save keeps the dialog open with the library's message. The batch form only lays out its
 * named boxes in rows.
 */
#include "MemberSet.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "MasterForms.h"
#include "MemberFind.h"
#include "MemberSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TZ_MemberSetfrm::TZ_MemberSetfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberSetfrm"));
    setWindowTitle(QStringLiteral("会员设置"));
    ModKey = QStringLiteral("memberset");
    ModName = QStringLiteral("会员资料");
    resize(420, 240);
    // The repeat-add checkbox of the base dialog has no use here, since a successful save()
    // accepts and closes the dialog.
    cb1->hide();
    MrMemberType = new QComboBox(fieldsPanel);
    MrMemberType->setObjectName(QStringLiteral("MrMemberType"));
    MrMemberType->installEventFilter(this);
    Ishymastywy = new QCheckBox(QStringLiteral("会有开卡时必须选择业务员"), fieldsPanel);
    Ishymastywy->setObjectName(QStringLiteral("Ishymastywy"));
    IsHyMastZL = new QCheckBox(QStringLiteral("会员开卡时必须录入姓名和电话"), fieldsPanel);
    IsHyMastZL->setObjectName(QStringLiteral("IsHyMastZL"));
    IsHyZKNoJF = new QCheckBox(QStringLiteral("消费折扣低于原价"), fieldsPanel);
    IsHyZKNoJF->setObjectName(QStringLiteral("IsHyZKNoJF"));
    HyzkNojflu = new QLineEdit(fieldsPanel);
    HyzkNojflu->setObjectName(QStringLiteral("HyzkNojflu"));
    // The share box takes at most three digits, so it never holds a sign or a decimal point; empty
    // text reads as 0 in save().
    HyzkNojflu->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), this));
    HyzkNojflu->setFixedWidth(60);
    btdefault = new QPushButton(QStringLiteral("恢复默认"), buttonBar);
    btdefault->setObjectName(QStringLiteral("btdefault"));
    btdefault->setAutoDefault(false);
    btdefault->resize(75, 25);
    btdefault->move(10, 8);

    auto* g = new QGridLayout(fieldsPanel);
    g->addWidget(new QLabel(QStringLiteral("开卡时默认会员类型："), fieldsPanel), 0, 0);
    g->addWidget(MrMemberType, 0, 1, 1, 2);
    g->addWidget(Ishymastywy, 1, 0, 1, 3);
    g->addWidget(IsHyMastZL, 2, 0, 1, 3);
    g->addWidget(IsHyZKNoJF, 3, 0);
    g->addWidget(HyzkNojflu, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("% 时不积分"), fieldsPanel), 3, 2);
    g->setRowStretch(4, 1);

    connect(IsHyZKNoJF, &QCheckBox::toggled, HyzkNojflu, &QWidget::setEnabled);
    // The reset applies the defaults, picks the first type entry (which save() treats as no type),
    // clears the share and then saves at once. On success save() has already accepted, so the
    // dialog closes behind the message.
    OnClick(btdefault, this, [this] {
        const Members::MemberSettings d = Members::DefaultMemberSettings();
        MrMemberType->setCurrentIndex(0);
        Ishymastywy->setChecked(d.mustSalesman);
        IsHyMastZL->setChecked(d.mustPersonData);
        IsHyZKNoJF->setChecked(d.noPointsBelowShare);
        HyzkNojflu->clear();
        if (save())
            ShowInfo(QStringLiteral("恢复默认完成！"));
    });

    FillCardTypeList(MrMemberType);
    const Members::MemberSettings s = Members::ReadMemberSettings();
    // A stored type that is no longer in the list makes findData return -1, which falls back to
    // the first entry; a typeId of 0 goes there directly.
    const int i = s.typeId > 0 ? MrMemberType->findData(s.typeId) : 0;
    MrMemberType->setCurrentIndex(i >= 0 ? i : 0);
    Ishymastywy->setChecked(s.mustSalesman);
    IsHyMastZL->setChecked(s.mustPersonData);
    IsHyZKNoJF->setChecked(s.noPointsBelowShare);
    // The share is shown only while the rule is on. With the rule off, the box starts empty and
    // disabled and stays that way until the checkbox toggles.
    HyzkNojflu->setText(s.noPointsBelowShare ? QString::number(s.share) : QString());
    HyzkNojflu->setEnabled(s.noPointsBelowShare);
}

// Swallowing Backspace keeps the combo's current item; every other key, and every other watched
// widget, goes to the base filter.
bool TZ_MemberSetfrm::eventFilter(QObject* watched, QEvent* e)
{
    // Backspace does not clear the type list.
    if (watched == MrMemberType && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Backspace)
        return true;
    return TBaseModZlAddfrm::eventFilter(watched, e);
}

bool TZ_MemberSetfrm::save()
{
    Members::MemberSettings s;
    // Index 0 counts as no type, so typeName and typeId keep the MemberSettings defaults.
    if (MrMemberType->currentIndex() > 0) {
        s.typeName = MrMemberType->currentText();
        s.typeId = MrMemberType->currentData().toInt();
    }
    s.mustSalesman = Ishymastywy->isChecked();
    s.mustPersonData = IsHyMastZL->isChecked();
    s.noPointsBelowShare = IsHyZKNoJF->isChecked();
    s.share = HyzkNojflu->text().trimmed().toInt();
    const Engine::Outcome r = Members::SaveMemberSettings(s);
    if (!r.ok) {
        ShowInfo(r.message);
        // The share box takes the focus only when the rule is on with a share of 0 or empty; any
        // other refusal leaves the focus where it was.
        if (s.noPointsBelowShare && s.share <= 0)
            HyzkNojflu->setFocus();
        return false;
    }
    accept();
    return true;
}

void TZ_MemberSetfrm::onSave()
{
    save();
}

void ShowMemberSet()
{
    TZ_MemberSetfrm f;
    ExecDialog(f);
}

TZ_MemberPLAddfrm::TZ_MemberPLAddfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberPLAddfrm"));
    setWindowTitle(QStringLiteral("批量制卡"));
    resize(440, 330);
    cb1->hide();
    Btadd->setText(QStringLiteral("制卡"));
    auto* type = new QComboBox(fieldsPanel);
    type->setObjectName(QStringLiteral("Membertype"));
    FillCardTypeList(type);
    auto* state = new QComboBox(fieldsPanel);
    state->setObjectName(QStringLiteral("ztname"));
    state->addItems({QStringLiteral("未使用"), QStringLiteral("正常")});
    auto* from = new QDateEdit(QDate::currentDate(), fieldsPanel);
    from->setObjectName(QStringLiteral("YxSdate"));
    // The start date is fixed at today; only the end date can be changed.
    from->setEnabled(false);
    auto* to = new QDateEdit(QDate::currentDate(), fieldsPanel);
    to->setObjectName(QStringLiteral("YxEdate"));
    auto* rows = new FieldRows(fieldsPanel);
    QLineEdit* uses = rows->Box("CsSum");
    uses->setText(QStringLiteral("0"));
    rows->Row("会员卡类型：", type, "卡状态*：", state);
    rows->Row("有效期：", from, "至：", to);
    rows->Row("可用次数：", uses, "初始积分：", rows->Box("Jfsum"));
    rows->Row("初始金额：", rows->Box("Czsum"), "初始密码：", rows->Box("CardPsw"));
    rows->Row("前缀：", rows->Box("qz"), "后缀：", rows->Box("hz"));
    rows->Row("开始号*：", rows->Box("ksh"), "递增*：", rows->Box("dz"));
    rows->Row("数量*：", rows->Box("sl"));
}

void ShowMemberPLAdd()
{
    TZ_MemberPLAddfrm f;
    ExecDialog(f);
}
