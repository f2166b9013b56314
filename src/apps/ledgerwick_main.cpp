// Ledgerwick, the owner's console.
//   ledgerwick [--home DIR]
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/mainform.h"
#include "platform/shopfolder.h"
#include "report/qtchinese.h"

#include <QApplication>
#include <QLocale>

#include <malloc.h>

using namespace shop;
using namespace shop::console;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ledgerwick"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvana会员管理系统"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    report::installQtChinese(app);
    initAppPath(QApplication::arguments().mid(1));

    CloudCalls cloud = CloudCalls::forShop();
    std::unique_ptr<TDM> dm = TDM::DataModuleCreate(cloud);
    // If the data module cannot be created, the program ends with 1 before any window exists.
    if (!dm)
        return 1;

    ConsoleSession session;
    int result = 0;
    {
        TmainForm window(*dm, session, cloud);
        // A FormCreate that returns false ends the program with 0, not as an error.
        if (!window.FormCreate())
            return 0;
        window.show();
        // Returns freed heap pages to the system before the event loop starts.
        malloc_trim(0);
        result = app.exec();
    }
    return result;
}
