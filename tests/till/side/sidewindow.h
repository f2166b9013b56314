// The real till window for the side windows' tests: opens a side window by its key as a
// cashier does and drives it through the seam, with a stand-in for the SMS gateway and the
// cloud API.
#pragma once

#include "../salewindow.h"
#include "sidehelpers.h"

#include <QDialog>
#include <QTest>

#include <functional>
#include <memory>

namespace shop::test {

class SideWindow : public SaleWindow {
protected:
    // Starts the till as SaleWindow does, with the stand-in cloud.
    void startSide(const char* ini = "", const char* settingSql = nullptr) {
        start(ini, settingSql);
        form().setCloudCalls(cloud);
    }
    // A key pressed where the focus is in the main window.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = focused() ? focused() : form().barcodeinputEdit;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Runs `openIt`; the window of type `Window` it opens is shown, made active and handed to
    // `drive`, whose result closes it.
    template <typename Window> void open(const std::function<void()>& openIt, std::function<void(Window&)> drive) {
        till.seam.modals.push_back([drive](QDialog& dialog) {
            auto* window = dynamic_cast<Window*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.windowTitle().toStdString();
            if (window) {
                dialog.show();
                QApplication::setActiveWindow(&dialog);
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
                drive(*window);
            }
            return dialog.result();
        });
        openIt();
        EXPECT_TRUE(till.seam.modals.empty()) << "the window did not open";
        till.seam.modals.clear();
        // The desktop gives the till the keyboard back when the window has gone.
        if (form().isVisible()) {
            QApplication::setActiveWindow(&form());
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
        }
    }
    // Waits until the seam has shown `count` messages (work done off the window's thread).
    bool messagesShown(int count = 1) {
        return QTest::qWaitFor([&] { return till.seam.messages.size() >= count; }, 10000);
    }

    std::shared_ptr<RecordingCloudCalls> cloud = std::make_shared<RecordingCloudCalls>();
};

} // namespace shop::test
