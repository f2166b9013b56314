// The encryption key of an existing shop file, derived from the program's password and the salt
// that the file begins with, the way the engine derives it for files of our format
// (PBKDF2-HMAC-SHA1, 64,000 rounds, a 32-byte key), only in a fraction of the time. The engine
// takes the result as a raw key and skips its own derivation, which is most of what opening the
// file costs.
#pragma once

#include <QByteArray>
#include <QString>

struct sqlite3;

namespace shop::db {

struct FileKeyFormat {
    static constexpr int kSaltBytes = 16;
    static constexpr int kRounds = 64000;
    static constexpr int kKeyBytes = 32;
};

// PBKDF2-HMAC-SHA1 of `password` and `salt` over `rounds`, `length` bytes long. The 20-byte
// blocks of the key are computed side by side, one thread each.
QByteArray pbkdf2HmacSha1(const QByteArray& password, const QByteArray& salt, int rounds, int length);

// The key to give the engine for the file that `db` has just opened (before sqlite3_key), with
// `password`: the raw key ("x'…'", 64 hex digits) for a file that holds a salt, else `password`
// itself (a new or empty file, or an empty password), so that the engine deals with it as before.
//
// The salt is read through the engine's own descriptor of the file. Opening the file a second
// time would not do: closing any descriptor of a file drops every lock the process holds on it,
// the shared lock of each open connection included, and the next program to close the shop would
// then delete the write-ahead log under this one.
//
// Keys are remembered per password and salt, so a program that opens the shop again derives
// nothing; a file replaced by another (a restore) has its own salt and gets its own key.
QByteArray keyForOpenFile(sqlite3* db, const QByteArray& password);

} // namespace shop::db
