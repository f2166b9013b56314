// The layout of the shop database: creating a new file, bringing an older one up to date, and
// the column top-up both programs run at start-up.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

namespace shop::db {

// The layout version this build writes into PRAGMA user_version.
inline constexpr int kSchemaVersion = 6;

// Columns that the till adds to an older file at every start, in this order, each only when
// missing: "ALTER TABLE table add column type[ DEFAULT d]". The layout's own top-up leaves them
// to it, so that the orders of an older file keep an empty `send` (neither sent nor unsent).
struct TillColumn {
    const char16_t* table;
    const char16_t* column;
    const char16_t* defaultText; // none when empty
    const char16_t* type;
};
inline constexpr TillColumn kTillColumns[] = {
    {u"orderlist", u"send", u"", u"smallint"},
    {u"orderlist", u"weixin", u"0", u"double"},
    {u"orderlist", u"zhifb", u"0", u"double"},
};
// The index of the orders' sent flag, made once the flag exists.
void indexOrderSendFlag(Connection& connection);

// The tables without which a file holds no shop (both programs read them from the start), and
// those of them that a file lacks.
QStringList shopTables();
QStringList missingShopTables(Connection& connection);

// The console creates these two tables with exactly these statements when a file lacks them.
QString servicesCreateStatement();
QString goodsPriceCreateStatement();

// Creates every table, index and trigger of an empty file and sets the layout version.
void createSchema(Connection& connection);

// Brings a file of an older layout (user_version below kSchemaVersion) up to date without
// touching its data. Each step runs in its own transaction. Returns the steps taken.
int upgradeSchema(Connection& connection);

int schemaVersion(Connection& connection);
bool tableExists(Connection& connection, const QString& table);
QStringList columnNames(Connection& connection, const QString& table);

// Adds `column` to `table` when the table has no column of exactly that name (letter case
// counts): "ALTER TABLE t add c type[ DEFAULT d]". A column of the same name in another letter
// case makes the engine refuse the ALTER, and that error is thrown. Returns true when a column
// was added.
bool CheckField(Connection& connection, const QString& table, const QString& column, const QString& defaultText,
                const QString& type);

} // namespace shop::db
