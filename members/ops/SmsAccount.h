#pragma once

#include <QString>

// The SMS account of this PC: section SMS of LogStp.ini. The password must
// be replayed to the gateway, so it is kept scrambled, never in the clear;
// a value that does not unscramble was written by hand or by an older
// build and is read as typed, then stored scrambled at the next successful
// login. The gateway addresses are entered in the file by hand and never
// written here.
namespace Members {

struct SmsAccount
{
    QString user;
    QString password;
    QString gateways;             // WGIP;WGIP1;WGIP2
    bool passwordInClear = false; // the stored value did not unscramble
};

SmsAccount ReadSmsAccount();
// After a successful login: stores the name and the scrambled password when
// either differs from what was read, or when the password was in the clear.
void RememberSmsLogin(const SmsAccount& read, const QString& user, const QString& password);

// The stored form of the password, and back: the text itself when it is
// not a scramble this program wrote (`inClear` then set).
QString StoredSmsPassword(const QString& password);
QString ReadableSmsPassword(const QString& stored, bool* inClear = nullptr);

} // namespace Members
