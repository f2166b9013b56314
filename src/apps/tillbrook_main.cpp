// Tillbrook, the cashier program.
//   tillbrook [--home DIR]
#include "db/messages.h"
#include "platform/shopfolder.h"
#include "till/mainform.h"
#include "till/startup/loginform.h"
#include "till/startup/singleinstance.h"
#include "till/startup/tdm.h"
#include "till/tillsettings.h"
#include "till/tillstyle.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <malloc.h>

using namespace shop;
using namespace shop::till;

int main(int argc, char** argv) {
    // The single-instance lock and the opening of the shop file come before the window system:
    // the file's key derivation is the longest step of the start, and runs on a thread of its
    // own while the connection to the display, the style and the login's look are set up.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    initAppPath(arguments);
    QCoreApplication::setApplicationName(QStringLiteral("tillbrook"));
    SingleInstance instance;
    const bool alone = instance.acquire();
    TDM::Opening opening;
    if (alone)
        opening = TDM::startOpening();

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("收银台"));
    QApplication::setQuitOnLastWindowClosed(false);
    applyTillStyle(app, TillSettings::load(IniFile(TillSettings::filePath())).color);
    if (!alone) {
        ShowNotice(QStringLiteral("已有前台在运行!"));
        return 0;
    }

    TloginForm::prepareLook();
    std::unique_ptr<TDM> dm = TDM::DataModuleCreate(std::move(opening));
    if (!dm)
        return 1;

    TillSession session;
    TmainForm window(*dm, session);
    if (!window.FormCreate())
        return 0;
    window.show();
    // Give back what the start-up needed and no longer does, once the window has been painted.
    QTimer::singleShot(0, [] { malloc_trim(0); });
    return app.exec();
}
