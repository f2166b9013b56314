#include "console/maintenance/printplugin.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace shop::console {

QString printPluginPath(const QString& folder) {
    return QDir(folder).absoluteFilePath(QStringLiteral("printC.so"));
}

PluginPrint PrintTestFile(const QString& folder, const QString& file, QString* error) {
    const QString path = printPluginPath(folder);
    if (!QFileInfo(path).isFile())
        return PluginPrint::NoPlugin;
    // By its full path: a library of that name elsewhere on the system is never taken instead.
    QLibrary library(path);
    const auto open = reinterpret_cast<OpenPrintFormProc>(library.resolve("OpenPrintForm"));
    if (!open) {
        if (error)
            *error = library.errorString();
        library.unload();
        return PluginPrint::Unusable;
    }
    const QString absolute = QFileInfo(file).absoluteFilePath();
    open(reinterpret_cast<const char16_t*>(absolute.utf16()));
    library.unload();
    return PluginPrint::Printed;
}

} // namespace shop::console
