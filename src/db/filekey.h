// The encryption key of an existing shop file, derived from the program's password and the salt
// that the file begins with, the way the engine derives it for files of our format
// (PBKDF2-HMAC-SHA1, 64,000 rounds, a 32-byte key), only in a fraction of the time. The engine
// takes the result as a raw key and skips its own derivation, which is most of what opening the
// file costs.
#pragma once

#include <QByteArray>
#include <QString>

namespace shop::db {

struct FileKeyFormat {
    static constexpr int kSaltBytes = 16;
    static constexpr int kRounds = 64000;
    static constexpr int kKeyBytes = 32;
};

// PBKDF2-HMAC-SHA1 of `password` and `salt` over `rounds`, `length` bytes long. The 20-byte
// blocks of the key are computed side by side, one thread each.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int rounds, int length);

// The key to give the engine for the file at `path` opened with `password`: the raw key
// ("x'…'", 64 hex digits) for a file that holds a salt, else `password` itself (a file that does
// not exist yet, an empty one, or an empty password), so that the engine deals with it as before.
QByteArray keyForFile(const QString& path, const QByteArray& password);

} // namespace shop::db
