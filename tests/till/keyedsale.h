// The sale window keyed in as a cashier does, for the held-sale, return, cash box and handover
// tests: real key presses on the focused field (through the window's key filter), the side
// windows answered through the seam while they are shown.
#pragma once

#include "salewindow.h"
#include "till/settle/orderrecorder.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>

#include <functional>

namespace shop::test {

class KeyedSale : public SaleWindow {
protected:
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), key, modifiers);
    }

    // A code typed into the barcode field and Enter (from the card field, Home first).
    void ringUp(const QString& code) {
        if (focused() != form().barcodeinputEdit) {
            form().barcodeinputEdit->setFocus();
            ASSERT_EQ(focused(), form().barcodeinputEdit);
        }
        type(code);
        press(Qt::Key_Return);
    }
    // Home, the card number and Enter.
    void keyCard(const QString& card) {
        press(Qt::Key_Home);
        ASSERT_EQ(focused(), form().cardNoEdit);
        type(card);
        press(Qt::Key_Return);
    }
    // The sales-person field: the code and Enter.
    void keySalesPerson(const QString& code) {
        form().salesEdit->setFocus();
        type(code);
        press(Qt::Key_Return);
    }
    // Enter in the empty barcode field, then `cash` and Enter in the cash field, then Page
    // Down. True when an order was stored.
    bool settleWithCash(const QString& cash) {
        const int before = orders();
        form().barcodeinputEdit->setFocus();
        press(Qt::Key_Return);
        if (focused() == form().salesEdit)
            press(Qt::Key_Return);
        form().receivemoneyEdit->setFocus();
        type(cash);
        press(Qt::Key_Return);
        press(Qt::Key_PageDown);
        return orders() == before + 1;
    }
    int orders() { return db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
    QString lastOrderId() {
        return db().scalar(QStringLiteral("select order_id from orderlist order by rowid desc limit 1")).toString();
    }

    // Runs `open` (a key, a tool button) and hands the window it opens to `drive`, shown and
    // active, as the cashier sees it. Fails when no window of that kind opened.
    template <typename Window> void whenOpened(const std::function<void()>& open, std::function<void(Window&)> drive) {
        bool opened = false;
        till.seam.modals.push_back([&opened, drive](QDialog& dialog) {
            auto* window = dynamic_cast<Window*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.windowTitle().toStdString();
            if (!window)
                return int(QDialog::Rejected);
            opened = true;
            dialog.show();
            QApplication::setActiveWindow(&dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            drive(*window);
            dialog.hide();
            return dialog.result();
        });
        open();
        EXPECT_TRUE(opened) << "the window did not open";
        till.seam.modals.clear();
        QApplication::setActiveWindow(&form());
    }
    // A tool button of the main window, clicked.
    void clickTool(const QString& text) {
        QAction* tool = form().toolBar->findChild<QAction*>(text);
        ASSERT_NE(tool, nullptr) << text.toStdString();
        QTest::mouseClick(form().toolBar->widgetForAction(tool), Qt::LeftButton);
    }
};

} // namespace shop::test
