/*
 * Writes the settings window's keys into its section of the till's settings file and checks the
 * shortcut labels before that write. writeSettingsWindowKeys puts all its writes between
 * beginBatch and commitBatch, and reloads the file if the commit fails. writeSettingNow opens its
 * own file object for each key it writes.
 */
#include "till/settings/settingsfile.h"

#include <QDir>

namespace shop::till {

bool shortcutLabelsClash(const TillSettings& s) {
    const QString a = s.dazhe.trimmed();
    const QString b = s.jifen.trimmed();
    const QString c = s.shuliang.trimmed();
    // Labels are compared after trimming, so "F9 " and "F9" clash; two or three empty labels clash
    // as well.
    return a == b || a == c || b == c;
}

bool writeSettingsWindowKeys(IniFile& ini, const TillSettings& s) {
    const QString section = QString::fromUtf16(TillSettings::kSection);
    auto text = [&](const char* key, const QString& value) {
        ini.writeString(section, QString::fromLatin1(key), value);
    };
    auto number = [&](const char* key, int value) { ini.writeInteger(section, QString::fromLatin1(key), value); };
    auto flag = [&](const char* key, bool value) { ini.writeBool(section, QString::fromLatin1(key), value); };

    // Nothing reaches the file until commitBatch, so either every key below is written or none is.
    ini.beginBatch();
    text("dazhe", s.dazhe.trimmed());
    number("dazheK", s.dazheK);
    text("jifen", s.jifen.trimmed());
    number("jifenK", s.jifenK);
    text("shuliang", s.shuliang.trimmed());
    number("shuliangK", s.shuliangK);
    flag("dayin", s.dayin);
    flag("beijing", s.beijing);
    flag("maxform", s.maxform);
    flag("guxian", s.guxian);
    number("com", s.com);
    number("color", s.color);
    flag("bigtitle", s.bigtitle);
    flag("onlyhotkey", s.onlyhotkey);
    flag("mohu", s.mohu);
    flag("yinlian", s.yinlian);
    flag("showIco", s.showIco);
    flag("dx", s.dx);
    number("morethan", s.morethan);
    text("mobile", s.mobile);
    flag("payRemind", s.payRemind);
    flag("opt1", s.opt1);
    flag("opt2", s.opt2);
    flag("opt3", s.opt3);
    text("printer", s.printer);
    if (ini.commitBatch())
        return true;
    ini.reload(); // the file stayed as it was: so does what this object holds
    return false;
}

bool writeSettingNow(const QString& key, const QString& value) {
    IniFile ini(TillSettings::filePath());
    // Each call opens the file again, so it writes to what is on disk at that moment.
    return ini.writeString(QString::fromUtf16(TillSettings::kSection), key, value);
}

QString settingsNotWrittenMessage() {
    // The path is shown with the platform's native separators.
    return QStringLiteral("设置文件%1无法写入，设置没有保存。请检查磁盘空间和文件权限。")
        .arg(QDir::toNativeSeparators(TillSettings::filePath()));
}

} // namespace shop::till
