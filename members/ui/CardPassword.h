#pragma once

// The two card-password dialogs: "密码设置" for a card being issued, and
// "会员密码录入" before an operation that needs the member's password.

#include "Base.h"

class QLineEdit;

// Asks for a new card's password twice. True when confirmed, with the
// typed password in `password` (empty when the operator confirmed an empty
// one); false, and `password` empty, when the dialog was closed. The
// password is hashed where it is stored, never kept as typed.
bool SetCardPassword(const QString& callerName, QString& password);

// Asks for the card's password: true when the operator typed the card's
// password (Enter), false on Escape or when the card does not exist
// ("未找到会员信息！"). A wrong password says "密码错误！" and asks again.
// `typed` receives what was typed, so that the operation that follows can
// test it again inside its own transaction. Callers ask only when the card
// has a password (CardHasPassword).
bool CheckCardPassword(const QString& cardnum, QString* typed = nullptr);

// Whether the card has a password to ask for.
bool CardHasPassword(const QString& cardnum);

class TSetCardPswfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSetCardPswfrm(QWidget* parent = nullptr);
    QLineEdit *psw, *psw2; // "密    码：", "确认密码："
    QString Password;
    void Confirm(); // "确认"
};

class TCheckCardPswfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TCheckCardPswfrm(const QString& cardnum, QWidget* parent = nullptr);
    QLineEdit* psw; // "请输入会员卡密码："
    QString Typed;
    void Confirm(); // Enter

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString m_cardnum;
};
