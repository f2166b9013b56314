// The optional receipt printing plug-in "printC.so" of the shop folder. A shop whose receipt
// printer needs its own driver puts the plug-in there; it exports
//
//     extern "C" void OpenPrintForm(const char16_t* path);
//
// which prints the text file `path` (UTF-16, ended by a NUL) on the receipt printer.
#pragma once

#include <QString>

extern "C" {
using OpenPrintFormProc = void (*)(const char16_t* path);
}

namespace shop::console {

// "printC.so" in `folder`.
QString printPluginPath(const QString& folder);

enum class PluginPrint {
    NoPlugin, // no plug-in in the folder
    Printed,  // OpenPrintForm was called
    Unusable, // the plug-in did not load or lacks OpenPrintForm: `error` says why
};

// Loads the plug-in of `folder` by its full path, hands `file` to its OpenPrintForm and unloads it.
PluginPrint PrintTestFile(const QString& folder, const QString& file, QString* error = nullptr);

} // namespace shop::console
