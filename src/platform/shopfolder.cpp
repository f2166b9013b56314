/*
 * Holds the program's base folder in one process-wide string, made absolute and ended by '/', so
 * that file names are appended to it as they are (datFilePath). AppPath is empty until initAppPath
 * or setAppPath has set it.
 */
#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace shop {

namespace {
QString& appPathStorage() {
    static QString path;
    return path;
}

// Also before the application object exists (the till looks for its shop file first thing).
QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QStringList initAppPath(const QStringList& arguments) {
    QStringList rest;
    QString home;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // A --home with nothing after it is not taken as an option and goes back to the caller in
        // `rest`; when --home is given twice, the last one wins.
        if (arg == QLatin1String("--home") && i + 1 < arguments.size()) {
            home = arguments.at(++i);
        } else if (arg.startsWith(QLatin1String("--home="))) {
            home = arg.mid(7);
        } else {
            rest.append(arg);
        }
    }
    setAppPath(home.isEmpty() ? executableFolder() : home);
    return rest;
}

void setAppPath(const QString& folder) {
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith(u'/'))
        path.append(u'/');
    appPathStorage() = path;
}

const QString& AppPath() {
    return appPathStorage();
}

QString datFilePath() {
    return AppPath() + QStringLiteral("dat.db");
}

} // namespace shop
