// Who is using the console: set once by the login and kept until the program ends.
#pragma once

#include <QStringList>

namespace shop::console {

struct ConsoleSession {
    bool LoggedIn = false;
    QString LoginUser;
    // The user has full back-office rights (level 2).
    bool FullRights = false;
};

// The rights levels of `seller.admin`, shown by these texts everywhere.
inline constexpr int kFrontDesk = 0;
inline constexpr int kPartialRights = 1;
inline constexpr int kFullRights = 2;
QStringList rightsTexts();

} // namespace shop::console
