/*
 * Reads and writes this PC's SMS account in section SMS of the LogStp file. The password is stored
 * through ScrambleText. On reading, a value counts as a scramble only if it survives an unscramble
 * and scramble round trip. RememberSmsLogin rewrites the name and password only when something
 * changed or the stored password was in the clear.
 */
#include "SmsAccount.h"

#include "IniFile.h"
#include "SysPub.h"

#include <QStringList>
#include <stdexcept>

namespace Members {

namespace {
const QString kSection = QStringLiteral("SMS");
}

QString StoredSmsPassword(const QString& password)
{
    return ScrambleText(password);
}

QString ReadableSmsPassword(const QString& stored, bool* inClear)
{
    if (inClear)
        *inClear = false;
    // An empty value is returned as is and counts as scrambled, so it never forces a rewrite.
    if (stored.isEmpty())
        return stored;
    // A scramble is an even run of hexadecimal pairs that scrambles back to
    // itself; anything else was typed into the file.
    if (stored.size() % 2 == 0) {
        try {
            const QString plain = UnscrambleText(stored);
            if (ScrambleText(plain) == stored)
                return plain;
        } catch (const std::invalid_argument&) {
        }
    }
    if (inClear)
        *inClear = true;
    return stored;
}

SmsAccount ReadSmsAccount()
{
    const IniFile ini = LogStp();
    SmsAccount a;
    a.user = ini.ReadString(kSection, QStringLiteral("Username"));
    a.password = ReadableSmsPassword(ini.ReadString(kSection, QStringLiteral("UserPsd")),
                                     &a.passwordInClear);
    QStringList gateways;
    // The join always yields exactly two separators, so unset keys keep their slot: only WGIP and
    // WGIP2 set gives "a;;b".
    for (const char* key : {"WGIP", "WGIP1", "WGIP2"})
        gateways << ini.ReadString(kSection, QLatin1String(key));
    a.gateways = gateways.join(QLatin1Char(';'));
    return a;
}

void RememberSmsLogin(const SmsAccount& read, const QString& user, const QString& password)
{
    if (user.trimmed() == read.user && password == read.password && !read.passwordInClear)
        return;
    IniFile ini = LogStp();
    ini.WriteString(kSection, QStringLiteral("Username"), user.trimmed());
    ini.WriteString(kSection, QStringLiteral("UserPsd"), StoredSmsPassword(password));
}

} // namespace Members
