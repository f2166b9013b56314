/*
 * Reads the till's settings from an INI file into a TillSettings value and writes the main
 * window's placement back. load reads each key through small helpers that supply a fallback and
 * bring numbers into range, so every field holds a usable value whatever the file holds, and keys
 * that are left out keep the struct's own defaults. savePlacement writes five keys and reports
 * whether all of them were written.
 */
#include "till/tillsettings.h"

#include "platform/shopfolder.h"

#include <algorithm>
#include <limits>

namespace shop::till {

namespace {

// Window places and sizes as a desktop can hold them (X11 keeps them in 16 bits).
constexpr int kMinCoordinate = -32768;
constexpr int kMaxCoordinate = 32767;
constexpr int kMaxWindowSize = 32767;
// Empty lines fed after a receipt, and serial ports (COM1 is 0).
constexpr int kMaxFeedLines = 20;
constexpr int kMaxSerialPort = 255;

// Built from kSection on each call, so load and savePlacement always use the same section name.
const QString section() {
    return QString::fromUtf16(TillSettings::kSection);
}
} // namespace

QString TillSettings::filePath() {
    return AppPath() + QStringLiteral("tillbrook.ini");
}

// Surrounding spaces are ignored: " 109 " gives 109, while "abc", "-1" and "300" all give 255.
int keyCodeFromText(const QString& text) {
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return ok && code >= 0 && code <= 255 ? code : 255;
}

TillSettings TillSettings::load(const IniFile& ini) {
    const QString s = section();
    TillSettings t;
    auto str = [&](const char* key, const QString& fallback) {
        return ini.readString(s, QString::fromLatin1(key), fallback);
    };
    // A number outside [lowest, highest] is taken as the nearest end.
    auto num = [&](const char* key, int fallback, int lowest, int highest) {
        // For example, a width of 0 becomes 1 and one of 40000 becomes 32767.
        return std::clamp(ini.readInteger(s, QString::fromLatin1(key), fallback), lowest, highest);
    };
    // A place on the desktop; nothing when the key is missing or not a number.
    auto coordinate = [&](const char* key) -> std::optional<int> {
        const QString name = QString::fromLatin1(key);
        // The lowest int is the fallback, so getting it back means the key gave no number; any
        // other value is clamped, -40000 becoming -32768.
        constexpr int unreadable = std::numeric_limits<int>::min();
        const int value = ini.readInteger(s, name, unreadable);
        if (value == unreadable)
            return std::nullopt;
        return std::clamp(value, kMinCoordinate, kMaxCoordinate);
    };
    auto flag = [&](const char* key, bool fallback) { return ini.readBool(s, QString::fromLatin1(key), fallback); };

    t.dazhe = str("dazhe", t.dazhe);
    // The fallback is text too, matching the struct's 109, so a missing key gives 109 while a key
    // that is present but unreadable gives 255.
    t.dazheK = keyCodeFromText(str("dazheK", QStringLiteral("109")));
    t.jifen = str("jifen", t.jifen);
    t.jifenK = keyCodeFromText(str("jifenK", QStringLiteral("107")));
    t.shuliang = str("shuliang", t.shuliang);
    t.shuliangK = keyCodeFromText(str("shuliangK", QStringLiteral("106")));
    t.onlyhotkey = flag("onlyhotkey", false);

    t.dayin = flag("dayin", false);
    t.printer = str("printer", QString());
    t.printC = flag("printC", false);
    t.print = num("print", 0, 0, 2); // LPT1 to LPT3
    t.paper = num("paper", 0, 0, 2); // 58 mm, 75 mm, A4
    t.bianju = num("bianju", 3, 0, kMaxFeedLines);
    t.bigtitle = flag("bigtitle", false);
    t.logo = str("logo", QString());
    t.qrcode = str("QRcode", QString());

    t.guxian = flag("guxian", false);
    t.com = num("com", 0, 0, kMaxSerialPort);
    t.comdev = str("comdev", QString());

    t.yinlian = flag("yinlian", false);
    t.mohu = flag("mohu", false);
    t.opt1 = flag("opt1", false);
    t.opt2 = flag("opt2", false);
    t.opt3 = flag("opt3", false);

    t.dx = flag("dx", false);
    t.morethan = num("morethan", 100, 0, 10000);
    t.mobile = str("mobile", QString());
    t.payRemind = flag("payRemind", false);

    t.showIco = flag("showIco", true);
    t.maxform = flag("maxform", false);
    t.beijing = flag("beijing", false);
    t.pic = str("pic", QString());
    t.color = num("color", 0, 0, 255);
    t.maximized = flag("maximized", false);
    t.width = num("width", 990, 1, kMaxWindowSize);
    t.height = num("Height", 700, 1, kMaxWindowSize);
    t.top1 = coordinate("top1");
    t.left1 = coordinate("left1");
    // The icon's top always gets a number, 50 when the key is missing, while its left stays empty.
    t.iconTop = coordinate("top").value_or(50);
    t.iconLeft = coordinate("left");
    return t;
}

bool TillSettings::savePlacement(IniFile& ini, bool maximized, const QRect& normalGeometry) {
    const QString s = section();
    // Each write sits on the left of && so it still runs after an earlier one failed; the result
    // is true only when all five writes succeed.
    bool ok = ini.writeBool(s, QStringLiteral("maximized"), maximized);
    ok = ini.writeInteger(s, QStringLiteral("Height"), normalGeometry.height()) && ok;
    ok = ini.writeInteger(s, QStringLiteral("Width"), normalGeometry.width()) && ok;
    ok = ini.writeInteger(s, QStringLiteral("Top1"), normalGeometry.top()) && ok;
    ok = ini.writeInteger(s, QStringLiteral("Left1"), normalGeometry.left()) && ok;
    return ok;
}

} // namespace shop::till
