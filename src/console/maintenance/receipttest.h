// "小票打印测试": a receipt of two lines written to "output.txt" in the shop folder as the till
// writes its receipts (GB18030, the drawer's pulse as raw bytes), then printed.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shop::console {

// "output.txt" in `folder`.
QString testReceiptPath(const QString& folder);

// The sixteen text lines of the test receipt for the cashier `loginUser` at `now`.
QStringList testReceiptLines(const QString& loginUser, const QDateTime& now);
// The file's bytes: the text lines in GB18030, each ended by CR LF, then the drawer's pulse
// (ESC p 0 60 255) as it is, on a line of its own.
QByteArray testReceiptBytes(const QString& loginUser, const QDateTime& now);

// Replaces "output.txt" in `folder` (written beside and renamed). False when it could not be written.
bool writeTestReceipt(const QString& folder, const QString& loginUser, const QDateTime& now);

} // namespace shop::console
