/*
 * Writes and removes the desktop autostart entry that starts the till on the shop folder.
 * forThisShop gathers the user's configuration folder, the till program beside this executable and
 * the shop folder. entryText builds the Exec line by quoting each argument with execArgument and
 * then escaping the whole value with stringValue. enable writes that text into the "autostart"
 * subfolder and disable deletes it; both use entryPath, so they always act on the same file.
 */
#include "console/maintenance/autostart.h"

#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace shop::console {

namespace {

const QString kEntryName = QStringLiteral("cash register");

// A string value of a desktop entry: backslashes and control characters escaped.
QString stringValue(const QString& text) {
    // Backslash is doubled first, and each character is handled once, so escapes added here are
    // never escaped again. For example, a tab becomes the two characters "\t".
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString execArgument(const QString& argument) {
    // Any of these characters in an argument makes the whole argument quoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted as "" so that it stays one argument instead of vanishing.
    bool quote = argument.isEmpty();
    QString inner;
    for (QChar c : argument) {
        if (reserved.contains(c))
            quote = true;
        // These four stay literal inside double quotes only when preceded by a backslash.
        // stringValue then doubles that backslash again, so one "\" in a path ends up as four in
        // the file.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            inner += u'\\';
        inner += c;
        // A doubled '%' keeps a path character from being read as a field code such as %f. For
        // example, "/srv/shop 5%" becomes "/srv/shop 5%%" inside quotes.
        if (c == u'%')
            inner += u'%';
    }
    return quote ? u'"' + inner + u'"' : inner;
}

AutoStart::AutoStart(QString configHome, QString tillProgram, QString shopFolder)
    : configHome_(std::move(configHome)), tillProgram_(std::move(tillProgram)), shopFolder_(std::move(shopFolder)) {}

AutoStart AutoStart::forThisShop() {
    QString folder = AppPath();
    // The size check keeps the root "/" intact while "/srv/shop/" becomes "/srv/shop".
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return AutoStart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/tillbrook"), folder);
}

QString AutoStart::entryPath() const {
    return QDir(configHome_).filePath(QStringLiteral("autostart/") + kEntryName + QStringLiteral(".desktop"));
}

QString AutoStart::entryText() const {
    const QString exec = execArgument(tillProgram_) + QStringLiteral(" --home ") + execArgument(shopFolder_);
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + kEntryName + QStringLiteral("\nExec=") +
           stringValue(exec) + u'\n';
}

bool AutoStart::enable() const {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QDir(configHome_).filePath(QStringLiteral("autostart"))))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entryText().toUtf8());
    // A failed write shows up here, and the old entry is then left as it was.
    return file.commit();
}

bool AutoStart::disable() const {
    QFile file(entryPath());
    // A missing entry already counts as disabled.
    return !file.exists() || file.remove();
}

} // namespace shop::console
