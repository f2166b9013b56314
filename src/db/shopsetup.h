// Setting up a shop folder: the new database with its delivered rows, the backup folder and
// the files the programs expect beside it.
#pragma once

#include "db/connection.h"

#include <QString>

#include <functional>

namespace shop::db {

// The accounts a new database is delivered with. The login windows name these passwords.
inline constexpr char16_t kInitialAdminName[] = u"admin";
inline constexpr char16_t kInitialAdminPassword[] = u"8888";
inline constexpr char16_t kInitialCashierName[] = u"收银员";
inline constexpr char16_t kInitialCashierPassword[] = u"888";

// Fills a freshly created database with the rows every installation starts with.
void insertDeliveredRows(Connection& connection);

struct SetupResult {
    bool ok = false;
    QString message;
};

// Creates `folder` when missing, then dat.db with the whole layout and the delivered rows, the
// backup folder, an empty held-sales list and the shipped templates. Refuses when dat.db
// already exists. With `demo`, adds a small believable shop.
SetupResult initShopFolder(const QString& folder, bool demo);

enum class WriteCheck {
    Skip,  // reading is all the caller needs to be sure of
    Probe, // the caller records sales: a file it cannot write is refused at once
};

// Opens the shop's database with the program's key, brings an older layout up to date and keeps
// the file in write-ahead-log mode (copies read one moment of it while sales go on).
// Refuses (DbError, the file left exactly as it was) a file that holds no shop (empty, or
// without the shop's tables), a file of a newer layout than this program's, and, when asked to
// probe, a file that cannot be written (read-only, or no journal can be made beside it).
// `beforeUpgrade`, when given, sees the file as it was found, just before anything is written.
std::unique_ptr<Connection> openShopDatabase(const QString& datPath, WriteCheck check = WriteCheck::Skip,
                                             const std::function<void(Connection&)>& beforeUpgrade = {});

} // namespace shop::db
