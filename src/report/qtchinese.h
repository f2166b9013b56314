// Qt's own Chinese texts (qtbase_zh_CN from the system's Qt translations), so that the standard
// buttons and the print preview and print dialogs read "取消", "打印", … like the rest of the
// program.
#pragma once

class QCoreApplication;
class QTranslator;

namespace shop::report {

// Loads and installs the translation on `app`; the translator (parented to `app`), or null when
// the system has no such file (the texts stay English then).
QTranslator* installQtChinese(QCoreApplication& app);

} // namespace shop::report
