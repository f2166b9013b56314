// The till and the console on one shop file at the same time.
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/settle/orderrecorder.h"
#include "till/shopgoods.h"
#include "till/shoprules.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace shop;

TEST(SharedFile, ALongReadInTheConsoleNeverHoldsUpASaleAndSeesTheFileAsItBegan) {
    test::TempShop shop;
    Clock::setFixed(QDateTime(QDate(2025, 6, 30), QTime(10, 0)).toUTC());
    const qint64 towel =
        test::addGoods(shop.db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾"), .price = 12.5});
    test::addMember(shop.db(), QStringLiteral("M1"), 100);
    // A history large enough that reading it takes many pages.
    shop.db().execScript(
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<30000) "
                       "insert into orderlist(order_id,order_date,total_money,seller) "
                       "select 'H'||i, datetime('2024-01-01', '+'||(i/100)||' days'), i%50, '收银员' from n"));
    shop.db().execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));

    ui::RecordingSeam seam;
    console::CloudCalls offline(console::offlineTransport(), QString(), QString());
    auto consoleDm = console::TDM::DataModuleCreate(offline);
    ASSERT_TRUE(consoleDm);
    db::Connection& reader = consoleDm->connection();
    EXPECT_EQ(reader.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    // The console reads the orders, a statistics page at its slowest: one read, half done.
    std::optional<db::ReadTransaction> read(std::in_place, reader);
    db::Query orders(reader);
    orders.setSql(QStringLiteral("select order_id, total_money from orderlist order by rowid"));
    orders.open();
    int seen = 0;
    for (; seen < 15000 && !orders.eof(); orders.next())
        ++seen;
    ASSERT_EQ(seen, 15000);

    // Meanwhile the till settles a sale paid from the card, without waiting a moment for a lock.
    auto till = db::openShopDatabase(datFilePath(), db::WriteCheck::Probe);
    till->setBusyTimeout(0);
    till::Sale sale;
    sale.lines = {test::saleLine({QStringLiteral("6902"), QStringLiteral("毛巾"), 12.5, 2, -1, QString::number(towel),
                                  QStringLiteral("10"), 4})};
    sale.payable = 25;
    sale.cardText = QStringLiteral("M1");
    sale.member = till::SaleMember{QStringLiteral("M1"), 100, false};
    sale.card = 25;
    sale.cashier = QStringLiteral("收银员");
    QElapsedTimer clock;
    clock.start();
    till::OrderRecorder recorder(*till, till::ShopRules::load(*till));
    const till::RecordResult result = recorder.settle(sale);
    const qint64 settleMs = clock.elapsed();
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_LT(settleMs, 1000);
    EXPECT_EQ(till->scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 30001);

    // The console's read goes on with the file as it was when it began.
    for (; !orders.eof(); orders.next())
        ++seen;
    EXPECT_EQ(seen, 30000);
    EXPECT_EQ(reader.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 30000);
    EXPECT_DOUBLE_EQ(reader.scalar(QStringLiteral("select balance from member where card_id='M1'")).toDouble(), 100);
    orders.close();
    read.reset();

    // Its next read sees the sale.
    EXPECT_EQ(reader.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 30001);
    EXPECT_DOUBLE_EQ(reader.scalar(QStringLiteral("select balance from member where card_id='M1'")).toDouble(), 75);
    EXPECT_TRUE(seam.messages.isEmpty());
}

TEST(SharedFile, AnExistingShopIsSwitchedToTheWriteAheadLogWhenTheConsoleOpensIt) {
    test::TempShop shop;
    // A shop from before the write-ahead log.
    shop.db().scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    ASSERT_EQ(shop.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    ui::RecordingSeam seam;
    console::CloudCalls offline(console::offlineTransport(), QString(), QString());
    auto dm = console::TDM::DataModuleCreate(offline);
    ASSERT_TRUE(dm);
    EXPECT_EQ(dm->connection().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}
