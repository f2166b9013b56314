// The console on a small shop of members, with the member page open, driven as the owner
// drives it: ribbon clicks, clicks on the grid, keys typed into the focused box.
#pragma once

#include "console/grid/datagrid.h"
#include "console/members/memberpage.h"
#include "console/members/memberrecords.h"
#include "platform/clock.h"
#include "support/consolefixture.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace shop::test {

class MemberPageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)).toUTC());
        addCard(QStringLiteral("A0101"), QStringLiteral("张三"), QStringLiteral("13900000001"));
        addCard(QStringLiteral("B'2"), QStringLiteral("a0101"), QStringLiteral("139%"));
        addCard(QStringLiteral("C3"), QStringLiteral("王五"), QStringLiteral("13900000003"));
        console.startAsAdmin();
        console.seam.clear();
    }

    db::Connection& db() { return console.shop.db(); }
    QVariant value(const QString& sql) { return db().scalar(sql); }

    void addCard(const QString& id, const QString& name, const QString& tel) {
        console::NewCard c;
        c.cardId = id;
        c.name = name;
        c.tel = tel;
        c.enddate = QDate(2027, 12, 31);
        console::insertCard(db(), c, QDate(2026, 1, 5));
    }

    // Clicks a ribbon button: its tab first, then the button.
    void press(const QString& text) {
        console::TmainForm& form = *console.form;
        QToolButton* button = form.ribbon->button(text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        for (int i = 0; i < form.ribbon->count(); ++i)
            if (form.ribbon->widget(i)->isAncestorOf(button))
                QTest::mouseClick(form.ribbon->tabBar(), Qt::LeftButton, {},
                                  form.ribbon->tabBar()->tabRect(i).center());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    console::MemberPage* openPage() {
        press(QStringLiteral("会员浏览"));
        page = console.form->memberSheet;
        if (page)
            settle();
        return page;
    }

    // Lets the page's work away from the window (reads, searches, imports, exports) finish and
    // its answers be shown.
    void settle() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return page->pendingWork() == 0; }, 30000)) << "the page's reads hang";
    }

    // The card numbers the grid shows, in order.
    QStringList cards() const {
        QStringList out;
        const console::GridModel& m = page->memberGrid->model();
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.displayText(r, 0));
        return out;
    }

    QRect cellRect(const QString& card, int column) const {
        const console::GridModel& m = page->memberGrid->model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.displayText(r, 0) == card)
                return page->memberGrid->view()->visualRect(m.index(r, column));
        ADD_FAILURE() << "no line " << card.toStdString();
        return {};
    }

    void clickCell(const QString& card, int column) {
        QTest::mouseClick(page->memberGrid->view()->viewport(), Qt::LeftButton, {}, cellRect(card, column).center());
    }

    // A double click as the mouse makes it: a click, then the second press.
    void doubleClickCell(const QString& card, int column) {
        clickCell(card, column);
        QTest::mouseDClick(page->memberGrid->view()->viewport(), Qt::LeftButton, {}, cellRect(card, column).center());
    }

    void clickTitle(int column) {
        QHeaderView* header = page->memberGrid->view()->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }

    void type(QWidget* box, const QString& text) {
        box->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(box)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        typeText(box, text);
    }

    ConsoleFixture console{false};
    console::MemberPage* page = nullptr;
};

} // namespace shop::test
