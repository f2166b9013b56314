// Every test runs with a real QApplication on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>

#include <gtest/gtest.h>

namespace {

// Qt's plugins without the print-support ones: the tests print to PDF, which needs none, and the
// system's printing plugin brings the printing libraries and their threads into every test that
// makes a printer (on some desktops LeakSanitizer's scan at exit then crashes on their
// thread-local storage). The folder mirrors Qt's own with links, made anew when Qt's changed.
QString pluginsWithoutPrintSupport() {
    const QString own = QStringLiteral(SHOP_TEST_PLUGIN_DIR);
    QDir().mkpath(own);
    const QDir qt(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& kind : qt.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (kind == u"printsupport")
            continue;
        const QString link = own + u'/' + kind;
        if (QFile::symLinkTarget(link) != qt.filePath(kind)) {
            QFile::remove(link);
            QFile::link(qt.filePath(kind), link); // another test process may have made it meanwhile
        }
    }
    return own;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setLibraryPaths({pluginsWithoutPrintSupport()});
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
