// The console's main window for the benchmarks that work it: on the shop folder given with
// --home, the shipped administrator logged in through a recording seam, offline, shown
// (offscreen) at a desktop's size.
#pragma once

#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/loginform.h"
#include "console/shell/mainform.h"
#include "db/shopsetup.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace shop::bench {

struct BenchConsole {
    ui::RecordingSeam seam;
    console::CloudCalls offline{console::offlineTransport(), QString(), QString()};
    std::unique_ptr<console::TDM> dm;
    console::ConsoleSession session;
    std::unique_ptr<console::TmainForm> form;

    // Opens the shop and logs in; false (with the reason on standard error) when it could not.
    bool open(int width = 1280, int height = 800) {
        seam.modals.push_back([](QDialog& dialog) {
            auto& login = dynamic_cast<console::TloginForm&>(dialog);
            login.UserCbx->setCurrentIndex(0);
            login.Edit1->setText(QString::fromUtf16(db::kInitialAdminPassword));
            login.loginBtn->click();
            return dialog.result();
        });
        dm = console::TDM::DataModuleCreate(offline);
        if (!dm) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(datFilePath()));
            return false;
        }
        form = std::make_unique<console::TmainForm>(*dm, session, offline);
        if (!form->FormCreate()) {
            std::fprintf(stderr, "login failed\n");
            return false;
        }
        form->resize(width, height);
        form->show();
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return true;
    }
};

} // namespace shop::bench
