// The receipt template as the template window edits it: the window's own starting template, the
// preview (the receipt the template prints for a sample sale) and saving the file.
#pragma once

#include <QDateTime>
#include <QString>

namespace shop::till {

// The template the window starts from when the shop folder has no "打印模板.txt" (21 lines).
QString editorDefaultTemplate();

// "打印模板.txt" of `folder` (UTF-8, or GB18030 when older), or the window's default when there is none.
QString templateForEditing(const QString& folder);

// What the preview shows about the shop, the cashier and the moment.
struct PreviewContext {
    QString title;     // the receipt title
    QString welcome;   // the welcome line
    QString cashier;   // the cashier logged in
    QString extraText; // "小票自定义.txt", each line followed by a line break
    QDateTime now;     // local time
};

// The receipt `templateText` prints for the sample sale: two goods lines ("商品示例" 1 × 15.00 and
// "商品示例2" 1 × 10.00), payable 25.00, cash 30.00, change 5.00, card "0001", 25 points earned
// and 350 to redeem. Rendered as a real receipt is, without the large title and the feed at the end.
QString previewReceipt(const QString& templateText, const PreviewContext& context);

// Writes `templateText` (each line ending in a line break, UTF-8) as "打印模板.txt" in `folder`,
// beside the old file and then renamed over it. False when it could not be written: the old file
// is then as it was.
bool saveReceiptTemplate(const QString& folder, const QString& templateText);

} // namespace shop::till
