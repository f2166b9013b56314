/*
 * Holds the first-run setup's rules apart from any window: the lists the wizard offers, the check
 * of a typed name or title, and the two saves. saveShopName and saveReceiptSetup each run inside a
 * db::Transaction and first make sure shop_info has a row. saveReceiptSetup also writes the till's
 * settings file before committing, and puts the file back when the commit throws. The rest builds
 * the values sent to the cloud and the code page's address.
 */
#include "console/wizard/firstrunsetup.h"

#include "db/connection.h"
#include "db/dberror.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QUrl>

namespace shop::console {

namespace {

const QString kDayin = QStringLiteral("dayin");
const QString kPrinter = QStringLiteral("printer");

bool isControl(char32_t c) {
    // C0 controls below 0x20, DEL, and the C1 range 0x80 to 0x9F.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Put back what the till's settings file held before a write whose transaction then failed.
bool restoreFile(const QString& path, bool existed, const QByteArray& bytes) {
    // A file that was not there before is removed again; one that was gets its old bytes back
    // whole.
    if (!existed)
        return !QFile::exists(path) || QFile::remove(path);
    return writeFileAtomically(path, bytes);
}

} // namespace

QStringList shopTypes() {
    return {
        QStringLiteral("美容美发"), QStringLiteral("健身会所"), QStringLiteral("洗浴足疗"), QStringLiteral("KTV"),
        QStringLiteral("保健按摩"), QStringLiteral("汽修装潢"), QStringLiteral("汽车租赁"), QStringLiteral("洗车"),
        QStringLiteral("旅行社"),   QStringLiteral("儿童乐园"), QStringLiteral("文印店"),   QStringLiteral("家电维修"),
        QStringLiteral("教育培训"), QStringLiteral("干洗店"),   QStringLiteral("家政"),     QStringLiteral("其他")};
}

QString noPrinterEntry() {
    return QStringLiteral("尚未安装打印机");
}

QString pdfPrinterEntry() {
    return QStringLiteral("打印到PDF文件");
}

PrinterChoices printerChoices(const QStringList& installed, bool printingOff, const QString& tillPrinter) {
    PrinterChoices choices;
    choices.entries.append(noPrinterEntry());
    for (const QString& name : installed) {
        // Blank names, duplicates and a printer named like the PDF entry are skipped, so the PDF
        // entry appears once and last.
        if (!name.isEmpty() && !choices.entries.contains(name) && name != pdfPrinterEntry())
            choices.entries.append(name);
    }
    // The till's own printer is added when it is not installed now, so it can still be the one
    // chosen.
    if (!printingOff && !tillPrinter.isEmpty() && tillPrinter != noPrinterEntry() && tillPrinter != pdfPrinterEntry() &&
        !choices.entries.contains(tillPrinter))
        choices.entries.append(tillPrinter);
    choices.entries.append(pdfPrinterEntry());
    // Example: installed A and B, printing on, till printer C gives entries none, A, B, C, PDF
    // with selected 3; with printing off, selected stays 0.
    if (!printingOff && !tillPrinter.isEmpty() && tillPrinter != noPrinterEntry())
        choices.selected = int(choices.entries.indexOf(tillPrinter));
    return choices;
}

QString tillSettingsPath() {
    return AppPath() + QStringLiteral("tillbrook.ini");
}

QString tillSettingsSection() {
    return QStringLiteral("cash");
}

TillPrinting readTillPrinting(const QString& settingsPath) {
    const IniFile ini(settingsPath);
    return {ini.readBool(tillSettingsSection(), kDayin, false), ini.readString(tillSettingsSection(), kPrinter)};
}

std::optional<QString> checkShopText(const QString& what, const QString& text) {
    // Counted in code points, so an emoji made of two UTF-16 units counts as one character.
    const QList<uint> codes = text.toUcs4();
    if (codes.size() > kMaxNameLength)
        return QStringLiteral("%1最多%2个字，现在有%3个字，请删短一些。")
            .arg(what)
            .arg(kMaxNameLength)
            .arg(codes.size());
    for (const uint code : codes) {
        const auto c = char32_t(code);
        if (isControl(c))
            return QStringLiteral("%1不能含有换行、制表符等控制字符，请删除后再试。").arg(what);
        const QString one = QString::fromUcs4(&c, 1);
        // A character taking more than two bytes in GB18030 is one of its four-byte sequences,
        // which the header's rule rejects.
        if (toGb18030(one).size() > 2)
            return QStringLiteral("%1中的“%2”无法在小票和收银台上显示（不支持表情符号和生僻字），请删除后再试。")
                .arg(what, one);
    }
    return std::nullopt;
}

namespace {

void ensureShopRow(db::Connection& connection) {
    // Inserts one blank row when the table is empty, because the updates that follow have no where
    // clause and would otherwise change nothing.
    if (connection.scalar(QStringLiteral("select count(*) from shop_info")).toLongLong() == 0)
        connection.exec(QStringLiteral("insert into shop_info(shop_name,print_title,welcome_str,shopid,fendian) "
                                       "values('','','','',0)"));
}

} // namespace

std::optional<QString> saveShopName(db::Connection& connection, const QString& name) {
    try {
        db::Transaction transaction(connection);
        ensureShopRow(connection);
        connection.exec(QStringLiteral("update shop_info set shop_name=:shopname"),
                        {{QStringLiteral("shopname"), name}});
        transaction.commit();
    } catch (const db::DbError& e) {
        return QStringLiteral("店铺名称没有保存：") + e.message();
    }
    return std::nullopt;
}

std::optional<QString> saveReceiptSetup(db::Connection& connection, const QString& settingsPath, const QString& title,
                                        const QString& printerEntry) {
    // The old file is read before anything changes, so a later failure can put it back; when it
    // cannot be read, nothing is written at all.
    QFile old(settingsPath);
    const bool existed = old.exists();
    QByteArray oldBytes;
    if (existed) {
        if (!old.open(QIODevice::ReadOnly))
            return QStringLiteral("无法读取收银台设置文件“%1”，请检查文件的权限。").arg(settingsPath);
        oldBytes = old.readAll();
        old.close();
    }
    bool fileWritten = false;
    try {
        db::Transaction transaction(connection);
        ensureShopRow(connection);
        connection.exec(QStringLiteral("update shop_info set print_title=:print_title"),
                        {{QStringLiteral("print_title"), title}});
        IniFile ini(settingsPath);
        ini.beginBatch();
        // Printing off writes dayin true and leaves the stored printer alone, so readTillPrinting
        // still returns that printer.
        const bool printingOff = printerEntry == noPrinterEntry();
        ini.writeBool(tillSettingsSection(), kDayin, printingOff);
        if (!printingOff)
            ini.writeString(tillSettingsSection(), kPrinter, printerEntry);
        // Returning here happens before commit, so the title update is not committed.
        if (!ini.commitBatch())
            return QStringLiteral("无法写入收银台设置文件“%1”，请检查文件夹的权限。小票标题和打印机都没有改动。")
                .arg(settingsPath);
        // Set only once the file is written, so the catch below restores the file only when this
        // write took place.
        fileWritten = true;
        transaction.commit();
    } catch (const db::DbError& e) {
        if (fileWritten && !restoreFile(settingsPath, existed, oldBytes))
            return QStringLiteral("小票标题没有保存：") + e.message() +
                   QStringLiteral("\n收银台设置文件“%1”已写入新的打印机，但无法改回，请在收银台设置中检查打印机。")
                       .arg(settingsPath);
        return QStringLiteral("小票标题没有保存：") + e.message();
    }
    return std::nullopt;
}

bool sendsProfile(const QString& shopId, const QString& shopName) {
    return !shopId.isEmpty() && !shopName.isEmpty();
}

cloud::Fields shopProfile(const QString& shopId, const QString& shopName, const QString& shopType) {
    return {{QStringLiteral("shopid"), shopId},
            {QStringLiteral("shopname"), shopName},
            {QStringLiteral("tel"), QString()},
            {QStringLiteral("industry"), QStringLiteral("服务业")},
            {QStringLiteral("industry_type"), shopType}};
}

QString qrPageAddress(const QString& apiBase, const QString& shopId) {
    QString base = apiBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    // Trailing slashes are dropped and the id is percent-encoded: base "api//" with id "a b" gives
    // "api/getqrcode.php?shopid=a%20b".
    return base + QStringLiteral("/getqrcode.php?shopid=") + QString::fromLatin1(QUrl::toPercentEncoding(shopId));
}

} // namespace shop::console
