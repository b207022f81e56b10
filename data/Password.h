#pragma once

#include <QString>

// Passwords are kept as Argon2id hash strings and only ever verified.
QString HashPassword(const QString& password);
bool IsPasswordHash(const QString& stored);
// True when `typed` matches `stored`. A stored value that is not a hash is
// compared as plain text (the old rule); `needsRehash` then tells the caller
// to replace it with HashPassword(typed).
bool VerifyPassword(const QString& stored, const QString& typed, bool* needsRehash = nullptr);
// The tests make and check hundreds of passwords: from this call on, hashes
// use the smallest limits the algorithm allows. Never called by the program.
void UseLightPasswordHashing();
