/*
 * Hashes and verifies passwords with libsodium's crypto_pwhash string functions. HashPassword
 * throws on failure and TryHashPassword turns that throw into false. VerifyPassword accepts either
 * an Argon2id hash string or a plain-text value. Two process-wide atomic flags, set only by the
 * test hooks, switch hashing to minimum limits or make it fail.
 */
#include "Password.h"

#include <QByteArray>
#include <atomic>
#include <sodium.h>

namespace {
bool sodiumReady()
{
    // Initialised once, on the first call, thread-safely as a function-local static. A failed
    // sodium_init is cached and never retried.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::atomic<bool> g_light{false};
std::atomic<bool> g_fail{false};
} // namespace

void UseLightPasswordHashing()
{
    g_light.store(true);
}

void FailPasswordHashingForTests(bool fail)
{
    g_fail.store(fail);
}

QString PasswordHashFailedText()
{
    return QStringLiteral("密码加密失败，密码未保存！请稍后再试或联系系统管理员。");
}

PasswordHashError::PasswordHashError() : std::runtime_error(PasswordHashFailedText().toStdString())
{
}

QString HashPassword(const QString& password)
{
    if (g_fail.load() || !sodiumReady())
        throw PasswordHashError();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a login takes a fraction of a second. The limits
    // are kept in the hash string, so verifying costs what hashing did.
    const bool light = g_light.load();
    const auto ops = light ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = light ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), ops, mem) != 0)
        throw PasswordHashError();
    // crypto_pwhash_str writes a NUL-terminated ASCII string, so reading it as Latin-1 keeps every
    // byte.
    return QString::fromLatin1(out);
}

bool TryHashPassword(const QString& password, QString* hash)
{
    try {
        *hash = HashPassword(password);
        return true;
    } catch (const PasswordHashError&) {
        return false;
    }
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2id$"));
}

bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    // A stored plain value matches only on exact equality. A match sets needsRehash; a mismatch
    // leaves it false.
    if (!IsPasswordHash(stored)) {
        const bool ok = stored == typed;
        if (ok && needsRehash)
            *needsRehash = true;
        return ok;
    }
    if (!sodiumReady())
        return false;
    const QByteArray h = stored.toLatin1();
    const QByteArray pw = typed.toUtf8();
    // The cost limits are read back from the stored string, so a hash made with light limits still
    // verifies. The function returns 0 only on a match.
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}
