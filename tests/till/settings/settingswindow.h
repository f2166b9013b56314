// The till window with a pseudo-terminal for its pole display, and the settings window opened
// from the tool bar's "设置" and driven while it is up.
#pragma once

#include "../salewindow.h"
#include "support/pseudoterminal.h"
#include "till/settings/settingform.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QToolBar>

#include <functional>

namespace shop::test {

inline std::string rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class SettingsWindow : public SaleWindow {
protected:
    void SetUp() override { ASSERT_TRUE(pty.ok()); }

    // Starts the till with these lines of its settings file (each ending in a line break).
    void startWith(const QByteArray& ini) { start(ini.constData()); }
    // The settings file's lines that put the pole display on the pseudo-terminal.
    QByteArray displayOnPty() const { return "guxian=1\ncomdev=" + pty.path().toUtf8() + '\n'; }

    // Clicks "设置" in the tool bar; `drive` works the settings window while it is up (shown and
    // active). Returns how the window closed.
    int openSettings(const std::function<void(till::TsettingForm&)>& drive) {
        int result = -1;
        till.seam.modals.push_back([&](QDialog& dialog) {
            auto* window = dynamic_cast<till::TsettingForm*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.windowTitle().toStdString();
            if (!window)
                return int(QDialog::Rejected);
            window->show();
            QApplication::setActiveWindow(window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            drive(*window);
            result = window->isVisible() ? -1 : window->result();
            return window->result();
        });
        QAction* tool = form().toolBar->findChild<QAction*>(QStringLiteral("设置"));
        EXPECT_NE(tool, nullptr);
        if (tool)
            QTest::mouseClick(form().toolBar->widgetForAction(tool), Qt::LeftButton);
        EXPECT_TRUE(till.seam.modals.empty()) << "the settings window did not open";
        till.seam.modals.clear();
        return result;
    }

    // The key as the cashier presses it in `widget`.
    static void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        widget->setFocus();
        QTest::keyClick(widget, key, modifiers);
    }

    // Runs the event loop until `done` holds, at most `ms` milliseconds; whether it came to hold.
    static bool waitFor(const std::function<bool()>& done, int ms = 3000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    // What the display's port received within `ms` milliseconds, while the till's timers run.
    QByteArray displayBytes(qsizetype count, int ms) {
        QByteArray bytes;
        QElapsedTimer clock;
        clock.start();
        while (bytes.size() < count && clock.elapsed() < ms) {
            QTest::qWait(10);
            bytes += pty.read(0);
        }
        return bytes;
    }

    PseudoTerminal pty;
};

} // namespace shop::test
