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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tillbrook"));
    QApplication::setApplicationDisplayName(QStringLiteral("收银台"));
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    initAppPath(QApplication::arguments().mid(1));
    applyTillStyle(app,
                   IniFile(TillSettings::filePath()).readInteger(QStringLiteral("cash"), QStringLiteral("color"), 0));

    SingleInstance instance;
    if (!instance.acquire()) {
        ShowNotice(QStringLiteral("已有前台在运行!"));
        return 0;
    }

    // The shop file opens on a thread of its own while the login's look is made ready.
    TDM::Opening opening = TDM::startOpening();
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
