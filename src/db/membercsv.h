// A shop's member list in and out as a CSV file: the header row names member columns
// (card_id required, any others in any order), every value is checked as the member entry
// window checks it, and the whole file goes in in one transaction or not at all.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QStringList>

namespace shop::db {

struct MemberImport {
    bool ok = false;
    int imported = 0;
    // Every problem found, one a line: "第N行: …" (N the line of the file).
    QStringList problems;
};

// Reads UTF-8 (with or without a byte-order mark) or, when the bytes are not valid UTF-8,
// GB18030. Checks the whole file first; stores nothing when any line is refused.
MemberImport importMembers(Connection& connection, const QByteArray& bytes);

// Every member with every column, a header row first; UTF-8 with a byte-order mark.
QByteArray exportMembers(Connection& connection);

} // namespace shop::db
