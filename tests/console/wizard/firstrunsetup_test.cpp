// The first-run setup's rules without its window: printers offered, names checked, the two writes
// (both or neither), the profile and the code page's address.
#include "console/wizard/firstrunsetup.h"
#include "console/wizard/qrpage.h"
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "support/shopfixture.h"
#include "till/receipt/receiptprinter.h"
#include "till/tillsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

using namespace Qt::Literals::StringLiterals;

// Joins five shop_info columns with '|' so the whole row is compared at once. SQL concatenation
// with a null gives null, so an expected text such as name + "||||0" also shows the other columns
// hold empty text, not null.
QString shopInfoRow(db::Connection& c) {
    return c
        .scalar(QStringLiteral("select shop_name||'|'||print_title||'|'||welcome_str||'|'||shopid||'|'||fendian "
                               "from shop_info"))
        .toString();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// The wizard's settings path, section and PDF printer name must equal the till's own, so what the
// wizard writes is what the till reads.
TEST(FirstRunSetup, TheTillReadsTheFileAndThePdfPrinterTheWizardWrites) {
    test::TempShop shop;
    EXPECT_EQ(tillSettingsPath(), till::TillSettings::filePath());
    EXPECT_EQ(tillSettingsSection(), QString::fromUtf16(till::TillSettings::kSection));
    EXPECT_EQ(pdfPrinterEntry(), till::pdfPrinterName());
}

// Entries always begin with the no-printer entry and end with the PDF entry. A remembered printer
// that is not installed is inserted after the installed ones ("Gone" lands at index 1). Duplicates
// and a system-listed PDF printer appear once.
TEST(FirstRunSetup, PrintersOfferedAndTheOneChosenAtFirst) {
    const QString none = noPrinterEntry();
    const QString pdf = pdfPrinterEntry();
    const QString direct = QStringLiteral("无驱动直接打印");
    struct Case {
        QStringList installed;
        bool printingOff;
        QString tillPrinter;
        QStringList entries;
        int selected;
    };
    const Case cases[] = {
        // A new till (no settings yet): the first entry.
        {{}, false, {}, {none, pdf}, 0},
        {{u"XP-58"_s, u"Office"_s}, false, {}, {none, u"XP-58"_s, u"Office"_s, pdf}, 0},
        // The till prints on an installed printer: that one, so a second run keeps printing on.
        {{u"XP-58"_s, u"Office"_s}, false, u"Office"_s, {none, u"XP-58"_s, u"Office"_s, pdf}, 2},
        {{u"XP-58"_s}, false, pdf, {none, u"XP-58"_s, pdf}, 2},
        // ... on a printer not installed now, or the direct printer: kept as a choice.
        {{u"XP-58"_s}, false, direct, {none, u"XP-58"_s, direct, pdf}, 2},
        {{}, false, u"Gone"_s, {none, u"Gone"_s, pdf}, 1},
        // Printing switched off: the first entry, whatever printer is remembered.
        {{u"XP-58"_s}, true, u"XP-58"_s, {none, u"XP-58"_s, pdf}, 0},
        // A system that lists the PDF printer itself shows it once, at the end.
        {{pdf, u"XP-58"_s, u"XP-58"_s}, false, {}, {none, u"XP-58"_s, pdf}, 0},
    };
    // The till printer is streamed as the failure note, since it tells most cases apart.
    for (const Case& c : cases) {
        const PrinterChoices got = printerChoices(c.installed, c.printingOff, c.tillPrinter);
        EXPECT_EQ(got.entries, c.entries) << c.tillPrinter.toStdString();
        EXPECT_EQ(got.selected, c.selected) << c.tillPrinter.toStdString();
    }
}

// checkShopText returns nullopt to accept a text. Empty text, quotes and SQL-like text, exactly 32
// characters, currency signs and a percent sign all pass. Refusals give a message naming the
// field: 33 characters gives both counts, a newline or tab is refused as a control character, and
// a character outside the Basic Multilingual Plane is quoted in the message.
TEST(FirstRunSetup, NamesAndTitlesAreCheckedWithAClearMessage) {
    const QString what = QStringLiteral("店铺名称");
    const QString accepted[] = {
        QString(),          u"悦然生活馆"_s, u"O'Brien \"美发\"; drop table x;--"_s,
        QString(32, u'店'), u"Café ￥ €"_s,  u"100% 满意"_s,
    };
    for (const QString& text : accepted)
        EXPECT_EQ(checkShopText(what, text), std::nullopt) << text.toStdString();

    struct Refused {
        QString text;
        QString message;
    };
    const Refused refused[] = {
        {QString(33, u'店'), u"店铺名称最多32个字，现在有33个字，请删短一些。"_s},
        {u"美发\n店"_s, u"店铺名称不能含有换行、制表符等控制字符，请删除后再试。"_s},
        {u"美发\t店"_s, u"店铺名称不能含有换行、制表符等控制字符，请删除后再试。"_s},
        {u"美发😀店"_s, u"店铺名称中的“😀”无法在小票和收银台上显示（不支持表情符号和生僻字），请删除后再试。"_s},
        {u"𠀀记"_s, u"店铺名称中的“𠀀”无法在小票和收银台上显示（不支持表情符号和生僻字），请删除后再试。"_s},
    };
    // The streamed text names the case that failed.
    for (const Refused& r : refused)
        EXPECT_EQ(checkShopText(what, r.text), r.message) << r.text.toStdString();
    // An emoji is one character of the 32, not two.
    EXPECT_EQ(checkShopText(what, QString(31, u'店') + u"😀"_s).value_or(QString()).contains(u"😀"), true);
}

// Quotes in the name are stored as typed. When shop_info has no row, saveShopName inserts one,
// leaving the other columns empty and fendian 0.
TEST(FirstRunSetup, TheNameIsStoredBoundAndARowIsMadeWhenTheFileHasNone) {
    test::TempShop shop;
    db::Connection& c = shop.db();
    const QString name = u"O'Brien \"美发\" 店"_s;
    EXPECT_EQ(saveShopName(c, name), std::nullopt);
    EXPECT_EQ(shopInfoRow(c), name + u"||||0"_s);
    c.exec(u"delete from shop_info"_s);
    EXPECT_EQ(saveShopName(c, u"悦然"_s), std::nullopt);
    EXPECT_EQ(c.scalar(u"select count(*) from shop_info"_s).toInt(), 1);
    EXPECT_EQ(shopInfoRow(c), u"悦然||||0"_s);
}

// Each case rewrites the same file first, so no case sees another's result. The no-printer entry
// turns printing off but keeps XP-58 as the printer. guxian, com and the [other] section survive,
// and the title is stored with its quotes.
TEST(FirstRunSetup, ThePrinterChoiceIsWrittenAndTheOtherKeysKept) {
    test::TempShop shop;
    db::Connection& c = shop.db();
    const QString path = tillSettingsPath();
    struct Case {
        QString entry;
        bool printingOff;
        QString printer;
    };
    const Case cases[] = {
        // "尚未安装打印机" switches printing off and keeps the printer the till had.
        {noPrinterEntry(), true, u"XP-58"_s},
        {pdfPrinterEntry(), false, pdfPrinterEntry()},
        {u"Office Laser"_s, false, u"Office Laser"_s},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(writeFileAtomically(path, "[Cash]\nPrinter=XP-58\nDayin=0\nguxian=1\ncom=2\n[other]\nx=1\n"));
        EXPECT_EQ(saveReceiptSetup(c, path, u"欢迎光临 '悦然'"_s, k.entry), std::nullopt);
        const till::TillSettings s = till::TillSettings::load(IniFile(path));
        EXPECT_EQ(s.dayin, k.printingOff) << k.entry.toStdString();
        EXPECT_EQ(s.printer, k.printer) << k.entry.toStdString();
        EXPECT_TRUE(s.guxian);
        EXPECT_EQ(s.com, 2);
        EXPECT_EQ(IniFile(path).readString(u"other"_s, u"x"_s), u"1"_s);
        EXPECT_EQ(c.scalar(u"select print_title from shop_info"_s).toString(), u"欢迎光临 '悦然'"_s);
    }
    // A till without a settings file yet gets one.
    QFile::remove(path);
    // Without a settings file, saveReceiptSetup creates one that readTillPrinting reads back with
    // the PDF printer and printing on.
    EXPECT_EQ(saveReceiptSetup(c, path, u"T"_s, pdfPrinterEntry()), std::nullopt);
    EXPECT_EQ(readTillPrinting(path).printer, pdfPrinterEntry());
    EXPECT_FALSE(readTillPrinting(path).printingOff);
}

// In each fault the title stays "旧标题". An unwritable file gives a message about the file and
// creates nothing. An aborted statement gives the title prefix plus the trigger's text and leaves
// the file as it was, or absent.
TEST(FirstRunSetup, AFailedWriteLeavesTheTitleAndTheSettingsFileAsTheyWere) {
    enum class Fault { FileCannotBeWritten, StatementAborts, NoFileAndStatementAborts };
    for (const Fault fault : {Fault::FileCannotBeWritten, Fault::StatementAborts, Fault::NoFileAndStatementAborts}) {
        test::TempShop shop;
        db::Connection& c = shop.db();
        c.exec(u"update shop_info set print_title='旧标题'"_s);
        QString path = tillSettingsPath();
        const QByteArray old = "[cash]\nprinter=XP-58\ndayin=0\n";
        if (fault == Fault::FileCannotBeWritten) {
            // A folder that is not there: the file cannot be written.
            path = shop.folder() + u"missing/tillbrook.ini"_s;
        } else if (fault == Fault::StatementAborts) {
            ASSERT_TRUE(writeFileAtomically(path, old));
        }
        // The trigger makes any update of print_title abort with its own text, which the failure
        // message must carry.
        if (fault != Fault::FileCannotBeWritten)
            c.exec(u"create trigger refuse before update of print_title on shop_info "
                   u"begin select raise(abort,'标题被锁定'); end"_s);
        const std::optional<QString> failure = saveReceiptSetup(c, path, u"新标题"_s, pdfPrinterEntry());
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(c.scalar(u"select print_title from shop_info"_s).toString(), u"旧标题"_s);
        if (fault == Fault::FileCannotBeWritten) {
            EXPECT_TRUE(failure->contains(u"无法写入收银台设置文件"_s)) << failure->toStdString();
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            EXPECT_TRUE(failure->startsWith(u"小票标题没有保存："_s)) << failure->toStdString();
            EXPECT_TRUE(failure->contains(u"标题被锁定"_s)) << failure->toStdString();
            EXPECT_EQ(fileBytes(path), fault == Fault::StatementAborts ? old : QByteArray("<none>"));
        }
        // The pattern matches any name containing ".ini", so a leftover file next to the settings
        // file also fails the check; only the case that wrote the file beforehand keeps
        // tillbrook.ini.
        EXPECT_EQ(QDir(shop.folder()).entryList({u"*.ini*"_s}, QDir::Files),
                  fault == Fault::StatementAborts ? QStringList{u"tillbrook.ini"_s} : QStringList{});
    }
}

// A profile is sent only with both an id and a name. The envelope escapes quotes and sends an
// empty tel as "". qrPageAddress joins a base with or without a trailing slash and percent-encodes
// the shop id: space as %20, & as %26, = as %3D, # as %23 and 中 as its UTF-8 bytes.
TEST(FirstRunSetup, ProfileAndCodePageAddress) {
    EXPECT_FALSE(sendsProfile(QString(), u"悦然"_s));
    EXPECT_FALSE(sendsProfile(u"S1"_s, QString()));
    EXPECT_TRUE(sendsProfile(u"S1"_s, u"悦然"_s));
    EXPECT_EQ(
        cloud::envelope(shopProfile(u"S1"_s, u"悦然 \"生活\""_s, QString())),
        QByteArray(R"({"shopid":"S1","shopname":"悦然 \"生活\"","tel":"","industry":"服务业","industry_type":""})"));
    EXPECT_EQ(qrPageAddress(u"http://api.test/"_s, u"S1001"_s), u"http://api.test/getqrcode.php?shopid=S1001"_s);
    EXPECT_EQ(qrPageAddress(u"http://api.test"_s, u"S 1&id=2#中"_s),
              u"http://api.test/getqrcode.php?shopid=S%201%26id%3D2%23%E4%B8%AD"_s);
}

// Tag and attribute names match in any case, and values may be double-quoted, single-quoted or
// bare. An img without src is skipped, the repeated "/qr/1.png" is listed once, and imgx is not an
// img tag.
TEST(FirstRunSetup, PicturesAPageNames) {
    const QString html = uR"(<p><IMG class="c" SRC="/qr/1.png"><img src='b.gif' alt=x><img src=c.jpg>
        <img alt="no source"><img src="/qr/1.png"><imgx src="d.png"></p>)"_s;
    EXPECT_EQ(pictureSources(html), (QStringList{u"/qr/1.png"_s, u"b.gif"_s, u"c.jpg"_s}));
}
