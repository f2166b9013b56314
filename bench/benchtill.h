// The till's main window for the benchmarks that work it: on a shop folder, the cashier logged
// in through a recording seam, shown and active (offscreen).
#pragma once

#include "db/shopsetup.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "till/mainform.h"
#include "till/startup/loginform.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

namespace shop::bench {

struct BenchTill {
    std::unique_ptr<ui::RecordingSeam> seam;
    std::unique_ptr<till::TDM> dm;
    till::TillSession session;
    std::unique_ptr<till::TmainForm> form;

    // Opens the shop in `home` (offline) and its window. Empty when that worked, else why not.
    QString openTill(const QString& home) {
        setAppPath(home);
        seam = std::make_unique<ui::RecordingSeam>();
        dm = std::make_unique<till::TDM>(db::openShopDatabase(home + QStringLiteral("/dat.db")), false);
        seam->modals.push_back([](QDialog& dialog) {
            auto& login = dynamic_cast<till::TloginForm&>(dialog);
            login.Edit1->setText(QString::fromUtf16(db::kInitialCashierPassword));
            login.loginBtn->click();
            return dialog.result();
        });
        form = std::make_unique<till::TmainForm>(*dm, session);
        if (!form->FormCreate())
            return QStringLiteral("the cashier could not log in");
        form->show();
        QApplication::setActiveWindow(form.get());
        if (!QTest::qWaitForWindowActive(form.get()))
            return QStringLiteral("the window did not become active");
        return {};
    }
};

// Takes "NAME VALUE" out of the command line for each of `names`: their values by name. The
// other arguments (the benchmark library's own), after the program's name, stay in `rest`.
inline std::map<QString, QString> takeOptions(int argc, char** argv, const QStringList& names,
                                              std::vector<char*>& rest) {
    std::map<QString, QString> values;
    rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (names.contains(arg) && i + 1 < argc)
            values[arg] = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    return values;
}

} // namespace shop::bench
