/*
 * Provides the two card-password dialogs and the free functions that run them. SetCardPassword
 * runs TSetCardPswfrm, which accepts a password typed the same way twice, or an empty one after a
 * confirmation box, and leaves it in Password. CheckCardPassword runs TCheckCardPswfrm, which
 * looks up the card and compares the typed text through Members::CheckCardPassword, leaving the
 * text in Typed. Each dialog sets IsOk to 1 only just before accept(), and the wrappers read their
 * result from IsOk alone. CardHasPassword reads the stored CardPsw so callers can skip asking.
 */
#include "CardPassword.h"

#include <QApplication>

#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "MemberOps.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A masked line edit carrying the given object name.
QLineEdit* passwordBox(QWidget* parent, const char* object)
{
    auto* b = new QLineEdit(parent);
    b->setObjectName(QLatin1String(object));
    b->setEchoMode(QLineEdit::Password);
    return b;
}
} // namespace

TSetCardPswfrm::TSetCardPswfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSetCardPswfrm"));
    setWindowTitle(QStringLiteral("密码设置"));
    psw = passwordBox(this, "Edit1");
    psw2 = passwordBox(this, "Edit2");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("密    码："), psw);
    form->addRow(QStringLiteral("确认密码："), psw2);
    auto* ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("Btok"));
    auto* close = new QPushButton(QStringLiteral("取消"), this);
    close->setObjectName(QStringLiteral("Btclose"));
    // With auto-default off, Enter in a box presses neither button; the returnPressed connections
    // below decide what Enter does.
    ok->setAutoDefault(false);
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { RunAction([this] { Confirm(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the first box moves on; in the second it confirms.
    connect(psw, &QLineEdit::returnPressed, psw2, qOverload<>(&QWidget::setFocus));
    connect(psw2, &QLineEdit::returnPressed, this, [this] { RunAction([this] { Confirm(); }); });
    resize(300, 130);
    psw->setFocus();
}

void TSetCardPswfrm::Confirm()
{
    // Only both boxes empty counts as an empty password, and it needs an answer of 1 (OK) to go
    // on. One empty box and one filled box fall to the mismatch branch.
    if (psw->text().isEmpty() && psw2->text().isEmpty()) {
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, QStringLiteral("确认卡密码为空吗？"),
                   QStringLiteral("提示信息")) != 1)
            return;
    } else if (psw->text() != psw2->text()) {
        ShowInfo(QStringLiteral("两次输入的密码不一致，请重新录入！"));
        // Both boxes are cleared so the operator retypes the pair from the first box.
        psw->clear();
        psw2->clear();
        psw->setFocus();
        return;
    }
    // This may be empty when the operator confirmed an empty password.
    Password = psw->text();
    IsOk = 1;
    accept();
}

bool SetCardPassword(const QString& callerName, QString& password)
{
    // Cleared first, so a closed dialog leaves it empty.
    password.clear();
    TSetCardPswfrm f;
    f.CallFrom = callerName;
    ExecDialog(f);
    // IsOk stays 0 unless Confirm reached accept().
    if (!f.IsOk)
        return false;
    password = f.Password;
    return true;
}

TCheckCardPswfrm::TCheckCardPswfrm(const QString& cardnum, QWidget* parent)
    : TBaseModfrm(parent), m_cardnum(cardnum)
{
    setObjectName(QStringLiteral("TCheckCardPswfrm"));
    setWindowTitle(QStringLiteral("会员密码录入"));
    psw = passwordBox(this, "Edit1");
    auto* v = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("(回车键确认,Esc键关闭)"), this);
    hint->setObjectName(QStringLiteral("Label2"));
    v->addWidget(hint);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("请输入会员卡密码："), psw);
    v->addLayout(form);
    resize(320, 90);
    psw->setFocus();
}

void TCheckCardPswfrm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        RunAction([this] { Confirm(); });
        return;
    }
    TBaseModfrm::keyPressEvent(e); // Escape rejects
}

void TCheckCardPswfrm::Confirm()
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // A missing card closes the dialog at once with no retry; a wrong password below keeps the
    // dialog open for another try.
    if (!HasRow(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Cardnum = ?"), {m_cardnum})) {
        ShowInfo(QStringLiteral("未找到会员信息！"));
        reject();
        return;
    }
    if (!Members::CheckCardPassword(db, m_cardnum, psw->text())) {
        ShowInfo(QStringLiteral("密码错误！"));
        psw->clear();
        psw->setFocus();
        return;
    }
    // What was typed is kept for the caller, who may test it again.
    Typed = psw->text();
    IsOk = 1;
    accept();
}

bool CheckCardPassword(const QString& cardnum, QString* typed)
{
    // Asked in the middle of a save: afterwards the window that asked has
    // the keyboard again, where it had it. Closing a modal dialog leaves no
    // window active by itself, and the keys that follow (the clerk's next
    // Enter) would go to whatever window the desktop picks.
    const QPointer<QWidget> from = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    // The number is trimmed before the lookup, and the dialog is parented to the window that was
    // active.
    TCheckCardPswfrm f(cardnum.trimmed(), from);
    ExecDialog(f);
    // The QPointers become null if the window or widget was deleted while the dialog ran, so only
    // a surviving, visible window is reactivated.
    if (from && from->isVisible()) {
        from->activateWindow();
        if (focus && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (typed)
        *typed = f.IsOk ? f.Typed : QString();
    return f.IsOk != 0;
}

bool CardHasPassword(const QString& cardnum)
{
    // A CardPsw of only spaces counts as no password.
    return !ScalarOn(DmFrm->ADOConnMain,
                     QStringLiteral("SELECT CardPsw FROM Z_Member WHERE Cardnum = ?"),
                     {cardnum.trimmed()})
                .toString()
                .trimmed()
                .isEmpty();
}
