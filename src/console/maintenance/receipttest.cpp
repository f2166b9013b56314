/*
 * Builds the test receipt in a 32-column layout, encodes it in GB18030 followed by the drawer
 * pulse, and writes it atomically to the till's receipt file path. The text lines are fixed apart
 * from the cashier and the current date and time.
 */
#include "console/maintenance/receipttest.h"

#include "platform/textcodec.h"
#include "till/receipt/receiptfile.h"

#include <QDir>

namespace shop::console {

namespace {

constexpr int kWidth = 32;

QString padded(const QString& text, int width) {
    // Shorter text is padded with spaces and longer text is not cut. For example, "ab" at width 9
    // becomes "ab" plus seven spaces, while a ten-character name pushes the rest of the line
    // right.
    return text.leftJustified(width, u' ', false);
}

} // namespace

QString testReceiptPath(const QString& folder) {
    return till::receiptFilePath(folder);
}

QStringList testReceiptLines(const QString& loginUser, const QDateTime& now) {
    const QString title = QStringLiteral("购物清单");
    const QString rule(kWidth, u'-');
    // size() counts characters, not printed width. The four-character title gets (32 - 4) / 2 = 14
    // leading spaces.
    return {
        QString((kWidth - title.size()) / 2, u' ') + title,
        rule,
        QStringLiteral("收银员:") + padded(loginUser, 9) + QStringLiteral("单号:90101093012"),
        QStringLiteral("日期:") + now.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("    时间:") +
            now.time().toString(QStringLiteral("hh:mm:ss")),
        rule,
        QStringLiteral("商品名称     数量   单价    金额"),
        QStringLiteral("测试打印"),
        QStringLiteral("               1   66.00   66.00"),
        QStringLiteral("测试打印2"),
        QStringLiteral("               2   10.00   20.00"),
        rule,
        QStringLiteral("应收:") + padded(QStringLiteral("86.00"), 12) + QStringLiteral("实收:86.00"),
        QStringLiteral("现金100.00"),
        QStringLiteral("找零:14.00"),
        QStringLiteral("销售:"),
        QStringLiteral(" "),
    };
}

QByteArray testReceiptBytes(const QString& loginUser, const QDateTime& now) {
    // The pulse bytes follow the encoded lines as they are, and the final CR LF ends the pulse's
    // line.
    return toGb18030Lines(testReceiptLines(loginUser, now)) + till::drawerPulse() + "\r\n";
}

bool writeTestReceipt(const QString& folder, const QString& loginUser, const QDateTime& now) {
    // False means the file could not be written; callers then do not print.
    return writeFileAtomically(testReceiptPath(folder), testReceiptBytes(loginUser, now));
}

} // namespace shop::console
