// The value-added services window opened from the ribbon of a console on a temporary shop, with
// one sale of a known item, for the tests of its pages.
#pragma once

#include "console/grid/datagrid.h"
#include "console/grid/gridmodel.h"
#include "console/services/zengzhiform.h"
#include "platform/clock.h"
#include "support/consolefixture.h"

#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace shop::test {

using namespace shop::console;

class ServicesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
        db::Connection& c = console.shop.db();
        c.exec(QStringLiteral("delete from services"));
        c.exec(QStringLiteral("delete from order_detail"));
        c.exec(QStringLiteral("delete from orderlist"));
        c.exec(QStringLiteral("insert into goods(goods_id,barcode,name,costprice) values(9001,'T1','测试毛巾',1)"));
        c.exec(QStringLiteral("insert into orderlist(order_id,order_date,total_money) values('w1','2026-03-09 "
                              "10:00:00',12)"));
        c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal) "
                              "values('w1',9001,'T1',3,12)"));
    }

    // Presses "增值服务" on the ribbon; `drive` runs while the window is up. Unless `waitAfter`
    // is false, the window's threads are waited for before it goes.
    void openWindow(const std::function<void(Tzengzhifrm&)>& drive, bool waitAfter = true) {
        console.startAsAdmin();
        bool opened = false;
        console.seam.modals.push_back([&](QDialog& dialog) {
            auto* form = dynamic_cast<Tzengzhifrm*>(&dialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return 0;
            opened = true;
            test::showModal(*form);
            drive(*form);
            if (waitAfter)
                waitIdle(*form);
            return 0;
        });
        QToolButton* button = console.form->ribbon->button(QStringLiteral("增值服务"));
        ASSERT_NE(button, nullptr);
        console.form->ribbon->setCurrentIndex(console.form->ribbon->count() - 1);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(opened);
    }

    static void waitIdle(Tzengzhifrm& form) {
        for (int i = 0; i < 1500 && !form.idle(); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(form.idle());
        QTest::qWait(1);
    }

    // The figures grid's rows as "label|value…".
    static QStringList gridRows(DataGrid* grid) {
        QStringList rows;
        const GridModel& m = grid->model();
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c)
                cells.append(m.displayText(r, c));
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    QVariant isuse(const QString& name) {
        return console.shop.db().scalar(QStringLiteral("select isuse from services where sername=:n"),
                                        {{QStringLiteral("n"), name}});
    }

    test::ConsoleFixture console;
};

} // namespace shop::test
