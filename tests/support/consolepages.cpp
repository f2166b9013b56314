/*
 * Test helpers that drive the console's widgets with simulated mouse clicks and read its grid back
 * as text. pressRibbon finds a button by its label, selects the ribbon tab whose page contains it
 * so the button is shown, and then clicks it. waitUntil keeps the event loop turning so queued
 * reads and signals can finish. gridLines and clickGridLine read cells through the grid's model,
 * and clickGridLine maps a model index to a point in the view. Failures go through gtest, and a
 * failed ASSERT returns from the helper early.
 */
#include "support/consolepages.h"

#include "console/shell/ribbon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace shop::test {

void pressRibbon(console::TmainForm& form, const QString& text) {
    QToolButton* button = form.ribbon->button(text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    // There is no break here, so the loop clicks every tab whose page is an ancestor of the
    // button, not only the first one found.
    for (int i = 0; i < form.ribbon->count(); ++i) {
        if (form.ribbon->widget(i)->isAncestorOf(button))
            QTest::mouseClick(form.ribbon->tabBar(), Qt::LeftButton, {}, form.ribbon->tabBar()->tabRect(i).center());
    }
    // A button on a page that is not shown would not get the click, so visibility is checked only
    // after the tab switch.
    ASSERT_TRUE(button->isVisible()) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // `done` is tested before the clock, so it runs at least once even when timeoutMs is 0.
    // Between tests the loop processes events for up to 20 ms and then sleeps 5 ms.
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    // One more round of events after success, so that work queued by whatever made `done` true
    // runs before the test goes on.
    QCoreApplication::processEvents();
    return true;
}

QStringList gridLines(const console::DataGrid& grid) {
    QStringList out;
    const console::GridModel& m = grid.model();
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells.append(m.displayText(r, c));
        out.append(cells.join(u'|'));
    }
    return out;
}

void clickGridLine(console::DataGrid& grid, const QString& text) {
    QTableView* view = grid.view();
    const console::GridModel& m = grid.model();
    for (int r = 0; r < m.rowCount(); ++r) {
        // Only the first column is compared, and the first matching line is the one clicked.
        if (m.displayText(r, 0) == text) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m.index(r, 0)).center());
            return;
        }
    }
    ADD_FAILURE() << "no line " << text.toStdString();
}

} // namespace shop::test
