// Writing the held-sale files so that a till killed at any moment leaves each file either as it
// was or wholly replaced: the new bytes go to a file beside it, reach the disk, and are renamed
// over the old one.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace shop::till::held {

// Replaces `path` with `bytes`. False, with the reason in `error`, when that could not be done;
// the old file is then untouched.
bool replaceFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Deletes `path`; a file that is not there counts as deleted.
bool deleteFile(const QString& path, QString* error = nullptr);
// Copies `from` to `to` byte for byte (a new file; an existing one is replaced).
bool copyFile(const QString& from, const QString& to, QString* error = nullptr);

// Called right before and right after each change the functions above make to the disk (a
// write, a sync, a rename, a deletion). Crash tests stop the program there; empty: nothing.
void setChangeObserver(std::function<void()> observer);

} // namespace shop::till::held
