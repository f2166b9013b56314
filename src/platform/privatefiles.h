// Rights on the files that hold the shop's data (the database, its backups and the partial files
// behind them): members' telephones and balances and the cashiers' passwords are in them, so they
// are for the shop's own accounts only. The owner and the shop folder's group may read and write
// them (a till and a console run by two accounts of one group share the shop); nobody else may.
#pragma once

#include <QString>

#include <sys/types.h>

namespace shop {

constexpr mode_t kPrivateFileMode = 0660;

// Creates the empty file `path` with kPrivateFileMode, whatever the umask, in the group of its
// folder when this account may use that group. False when the file exists already or cannot be
// made.
bool createPrivateFile(const QString& path);

// Takes every right of other users off the existing file `path`, by name (no descriptor of it is
// opened); the owner's and the group's stay. Files of another owner are left as they are.
void closeToOthers(const QString& path);

// Makes the files created in `folder` take the folder's group (the set-group-ID bit on the
// folder), so that the logs the engine keeps beside the shop file are open to the same accounts
// as the file itself, whichever program created them. Left as it is when this account may not.
void shareFolderWithGroup(const QString& folder);

} // namespace shop
