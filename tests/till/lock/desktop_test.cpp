// Where the till sits on the desktop: the floating icon, the way to the tray, the help window
// and the help that greets a till which has never printed a receipt.
#include "../side/sidewindow.h"

#include "platform/inifile.h"
#include "till/desktop/topform.h"
#include "till/desktop/trayanimate.h"
#include "till/help/helpform.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

using namespace shop;
using namespace shop::till;

namespace {

using Desktop = test::SideWindow;

// Closing the till hides it behind a small always-on-top icon. Double-clicking the icon brings the
// till back, and the icon's place is saved to and read from the settings.
TEST_F(Desktop, TheFloatingIconStandsInForTheClosedTillAndKeepsItsPlace) {
    startSide();
    TtopForm& icon = *form().topForm();
    EXPECT_FALSE(icon.isVisible());
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    // With no saved place, the icon stands 50 from the right edge and 50 from the top; on a
    // 1920-wide screen that is (1870, 50).
    EXPECT_EQ(icon.pos(), QPoint(screenWidth - 50, 50));
    EXPECT_EQ(icon.size(), QSize(48, 48));
    const Qt::WindowFlags flags = icon.windowFlags();
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    // The Tool window type is what keeps the icon off the task bar.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool); // no task-bar entry
    EXPECT_EQ(icon.picture->toolTip(), QStringLiteral("双击显示收银窗口，快捷键：F9"));
    // Only the picture's coloured pixels: its black corners are cut away.
    EXPECT_FALSE(icon.mask().isEmpty());
    EXPECT_FALSE(icon.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(icon.mask().contains(QPoint(24, 24)));
    QStringList entries;
    for (QAction* action : icon.menu()->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{QStringLiteral("显示收银窗口"), QStringLiteral("退出")}));

    // Closing the till hides it behind the icon.
    EXPECT_FALSE(form().close());
    EXPECT_FALSE(form().isVisible());
    EXPECT_TRUE(icon.isVisible());
    // Dragged elsewhere and double-clicked: the till is back, the place kept.
    icon.move(300, 200);
    QTest::mouseDClick(&icon, Qt::LeftButton, {}, QPoint(24, 24));
    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(icon.isVisible());
    IniFile ini(TillSettings::filePath());
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("top"), -1), 200);
    // The place the icon was moved to is written back under cash as top=200 and left=300.
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("left"), -1), 300);

    // A till whose settings hold a place puts its icon there.
    till.form.reset();
    // Settings text with top=120 and left=330 places the icon at (330, 120).
    startSide("top=120\nleft=330\n");
    EXPECT_EQ(form().topForm()->pos(), QPoint(330, 120));

    // "退出" of the icon's menu ends the till even without a tray.
    EXPECT_FALSE(form().close());
    // Action 1 is the second entry, the exit entry, which sets canexit and hides the till.
    form().topForm()->menu()->actions().at(1)->trigger();
    EXPECT_TRUE(form().canexit);
    EXPECT_FALSE(form().isVisible());
}

// A known tray icon rectangle is returned as it is. Otherwise a 32-square is centred across the
// panel's thickness at its far end. For example, a bottom panel from 760 to 800 gives y = 760 +
// (40 - 32) / 2 = 764 and x = 1280 - 32 = 1248.
TEST(TrayAnimate, TheTraysPlaceOrASquareAtTheFarEndOfThePanel) {
    const QRect screen(0, 0, 1280, 800);
    const struct {
        const char* what;
        QRect icon;
        QRect available;
        std::optional<QRect> tray;
    } cases[] = {
        {"the tray icon's own place", QRect(1200, 770, 24, 24), QRect(0, 0, 1280, 760), QRect(1200, 770, 24, 24)},
        {"panel at the bottom", QRect(), QRect(0, 0, 1280, 760), QRect(1248, 764, 32, 32)},
        {"panel at the top", QRect(), QRect(0, 40, 1280, 760), QRect(1248, 4, 32, 32)},
        {"panel at the right", QRect(), QRect(0, 0, 1220, 800), QRect(1234, 768, 32, 32)},
        {"panel at the left", QRect(), QRect(60, 0, 1220, 800), QRect(14, 768, 32, 32)},
        {"no panel", QRect(), QRect(0, 0, 1280, 800), std::nullopt},
    };
    // A full-screen available area means there is no panel, so no rectangle is returned.
    for (const auto& c : cases)
        EXPECT_EQ(trayRect(c.icon, screen, c.available), c.tray) << c.what;
}

// The help window must be at least 497 by 361 with every label inside it. Its key texts follow the
// settings as they are at each opening.
TEST_F(Desktop, HelpShowsThisTillsKeysReadAtEachOpening) {
    startSide();
    auto keysOf = [](ThelpForm& help) {
        EXPECT_EQ(help.windowTitle(), QStringLiteral("帮助"));
        EXPECT_GE(help.width(), 497);
        EXPECT_GE(help.height(), 361);
        // Nothing cut off: every label lies inside the window.
        for (const QLabel* label : help.findChildren<QLabel*>())
            EXPECT_TRUE(help.rect().contains(label->geometry())) << label->text().toStdString();
        return help.shownKeys();
    };
    open<ThelpForm>([this] { press(Qt::Key_F1); },
                    [&](ThelpForm& help) {
                        const QStringList keys = keysOf(help);
                        // The first three keys are shown as a settings key followed by its F-key.
                        ASSERT_EQ(keys.size(), 15);
                        EXPECT_EQ(keys.mid(0, 3), (QStringList{QStringLiteral("* 或F7"), QStringLiteral("- 或F6"),
                                                               QStringLiteral("+ 或F8")}));
                        EXPECT_EQ(keys.mid(8, 2), (QStringList{QStringLiteral("F1"), QStringLiteral("F2")}));
                        EXPECT_EQ(keys.last(), QStringLiteral("F9"));
                        QTest::keyClick(&help, Qt::Key_Escape);
                        // Escape closes help with Accepted, not Rejected.
                        EXPECT_EQ(help.result(), QDialog::Accepted);
                    });
    IniFile ini(TillSettings::filePath());
    ini.writeString(QStringLiteral("cash"), QStringLiteral("shuliang"), QStringLiteral("×"));
    // The settings are changed while the till runs; the next opening must show × and Q.
    ini.writeString(QStringLiteral("cash"), QStringLiteral("jifen"), QStringLiteral("Q"));
    // The toolbar action is found by its object name.
    QAction* tool = form().toolBar->findChild<QAction*>(QStringLiteral("快捷键F1"));
    ASSERT_NE(tool, nullptr);
    open<ThelpForm>(
        [tool] { tool->trigger(); },
        [&](ThelpForm& help) {
            EXPECT_EQ(keysOf(help).mid(0, 3),
                      (QStringList{QStringLiteral("× 或F7"), QStringLiteral("- 或F6"), QStringLiteral("Q 或F8")}));
            QTest::keyClick(&help, Qt::Key_Return);
            EXPECT_EQ(help.result(), QDialog::Accepted);
        });
}

TEST_F(Desktop, TheHelpGreetsATillThatNeverPrintedAReceiptOnce) {
    // Run twice: once with no receipt file and once with an empty one. Help may greet only the
    // till with no receipt file.
    for (const bool printedBefore : {false, true}) {
        SCOPED_TRACE(printedBefore);
        till.form.reset();
        // The receipt file is removed first so the first round starts without one; the second
        // round creates it empty.
        QFile::remove(till.shop.path(QStringLiteral("output.txt")));
        if (printedBefore) {
            QFile receipt(till.shop.path(QStringLiteral("output.txt")));
            ASSERT_TRUE(receipt.open(QIODevice::WriteOnly));
        }
        startSide();
        // Not at once: a second after the window was made, and only once.
        EXPECT_TRUE(till.seam.modalTitles.isEmpty());
        QTest::qWait(2500);
        EXPECT_EQ(till.seam.modalTitles, printedBefore ? QStringList() : QStringList{QStringLiteral("帮助")});
        // The timer has stopped, so help is not shown a second time.
        EXPECT_FALSE(form().startupTimer->isActive());
    }
}

} // namespace
