#pragma once

#include <QString>

#include <stdexcept>

// Passwords are kept as Argon2id hash strings and only ever verified.
// Throws PasswordHashError when the library cannot start or cannot hash:
// an empty stored password means "no password", so a failure must never
// be stored.
QString HashPassword(const QString& password);
class PasswordHashError : public std::runtime_error
{
public:
    PasswordHashError();
};
// What the operator is told when a password could not be hashed.
QString PasswordHashFailedText();
// For replacing an old-rule password that was just shown to be right: its
// hash in `hash`, or false when hashing failed and the stored value stays.
bool TryHashPassword(const QString& password, QString* hash);
bool IsPasswordHash(const QString& stored);
// True when `typed` matches `stored`. A stored value that is not a hash is
// compared as plain text (the old rule); `needsRehash` then tells the caller
// to replace it with HashPassword(typed).
bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash = nullptr);
// The tests make and check hundreds of passwords: from this call on, hashes
// use the smallest limits the algorithm allows. Never called by the program.
void UseLightPasswordHashing();
// The tests make hashing fail from this call on (true) or work again
// (false). Never called by the program.
void FailPasswordHashingForTests(bool fail);
