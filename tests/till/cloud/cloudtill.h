// The real till window linked to the fake cloud API and SMS gateway on loopback, driven with real
// keys through the window's key filter: a sale rung up at the card and barcode fields, paid in
// cash or by another means, and the modal windows on the way answered as a cashier would.
#pragma once

#include "db/shopsetup.h"
#include "fakes/fakecloudapi.h"
#include "fakes/fakesmsgateway.h"
#include "support/cloudini.h"
#include "till/salewindow.h"
#include "till/startup/tdm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace shop::test {

class CloudTill : public SaleWindow {
protected:
    CloudTill() {
        writeCloudIni({.api = api.base(), .sms = gateway.address(), .connectTimeout = 1, .timeout = 2});
        db().exec(QStringLiteral("update shop_info set shopid='S01', shop_name='悦然生活馆'"));
        gateway.addAccount(QStringLiteral("shop01"), QStringLiteral("pw"));
    }

    // The data module again, this time checking the network as the till does at its start.
    void goOnline() {
        till.dm = std::make_unique<till::TDM>(db::openShopDatabase(till.shop.path(QStringLiteral("dat.db"))), true);
    }
    // Switches the named cloud services on ("微信支付", "微信会员", "微信订单", "云备份").
    void switchOn(const QStringList& services) {
        for (const QString& name : services)
            db().exec(QStringLiteral("insert into services(sername,isuse) values(:n,-1)"),
                      {{QStringLiteral("n"), name}});
    }
    void smsAccount() { db().exec(QStringLiteral("insert into dx(user,pass) values('shop01','pw')")); }

    // Keys on whatever has the focus, as the keyboard sends them.
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }
    // Chinese text as the input method hands it to the focused field, one committed word at a time.
    void typeChinese(const QString& text) {
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            QInputMethodEvent event;
            event.setCommitString(word);
            QApplication::sendEvent(focused(), &event);
        }
    }

    // From the card field (the first focus): the member's card or none, the goods, and Enter in
    // the empty barcode field on to the cash field.
    void ringUp(const QStringList& barcodes, const QString& card = {}) {
        ASSERT_EQ(focused(), form().cardNoEdit);
        type(card);
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), form().barcodeinputEdit);
        for (const QString& code : barcodes) {
            type(code);
            press(Qt::Key_Return);
        }
        press(Qt::Key_Return);
        if (focused() == form().salesEdit)
            press(Qt::Key_Return);
        ASSERT_EQ(focused(), form().receivemoneyEdit);
    }
    // Cash handed over and the settlement: Enter in the cash field, Enter on "结算打印".
    void payCash(const QString& cash) {
        type(cash);
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), form().printBtn);
        press(Qt::Key_Return);
    }
    // No cash: the other payment takes the payable. The chooser opens on entering the field.
    void payOther() {
        type(QStringLiteral("0"));
        press(Qt::Key_Return);
    }

    // The next modal window of type W, shown and driven by `keys`; Escape closes it when the keys
    // have not.
    template <typename W> void whenWindowOpens(std::function<void(W&)> keys) {
        till.seam.modals.push_back([this, keys](QDialog& dialog) {
            auto* window = dynamic_cast<W*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.objectName().toStdString();
            if (!window)
                return int(QDialog::Rejected);
            window->show();
            QApplication::setActiveWindow(window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(window));
            keys(*window);
            if (window->isVisible())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QApplication::setActiveWindow(&form());
            EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
            return window->result();
        });
    }

    int orders() { return db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
    QVariant lastOrder(const char* column) {
        return db().scalar(
            QStringLiteral("select %1 from orderlist order by rowid desc limit 1").arg(QLatin1String(column)));
    }

    // Runs the window's events until `done` or `ms` have passed.
    static bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    fake::FakeCloudApi api;
    fake::FakeSmsGateway gateway;
};

} // namespace shop::test
