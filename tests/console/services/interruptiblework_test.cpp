// Reads run for a window on threads of their own: results come back on the window's thread, a
// cancel interrupts a statement that would run for ever, and the owner going away waits for
// nothing longer than that interruption and hands nothing back.
#include "console/services/interruptiblework.h"
#include "support/shopfixture.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace shop;
using namespace shop::console;

namespace {

// A statement that only an interruption ends.
const QString kEndless =
    QStringLiteral("with recursive n(x) as (select 1 union all select x+1 from n) select count(*) from n");

// Lets the event loop run between polls, for at most 1000 × 10 ms, so results queued to the main
// thread can be delivered. On timeout it returns quietly; callers assert afterwards.
void waitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i)
        QTest::qWait(10);
}

TEST(InterruptibleWork, HandsTheResultBackOnTheOwnersThread) {
    test::TempShop shop;
    InterruptibleWork work(shop.path(QStringLiteral("dat.db")));
    std::optional<int> tables;
    QThread* handedOn = nullptr;
    // run takes the work, then what to do with its result, then what to do with an error.
    work.run<int>(
        [](db::Connection& c, const InterruptibleWork::StopFlag&) {
            // The work itself never runs on the application's main thread.
            EXPECT_NE(QThread::currentThread(), qApp->thread());
            return c.scalar(QStringLiteral("select count(*) from sqlite_master where type='table'")).toInt();
        },
        [&](int n) {
            tables = n;
            handedOn = QThread::currentThread();
        },
        [](const QString& error) { ADD_FAILURE() << error.toStdString(); });
    // pending() reaches zero only once the result has been handed back.
    waitFor([&] { return work.pending() == 0; });
    ASSERT_TRUE(tables.has_value());
    EXPECT_GT(*tables, 10);
    EXPECT_EQ(handedOn, qApp->thread());
}

TEST(InterruptibleWork, AFailureIsToldInWords) {
    test::TempShop shop;
    // A missing file never reaches the work; only the failure callback runs, with this message.
    InterruptibleWork work(shop.path(QStringLiteral("missing.db")));
    QString told;
    work.run<int>([](db::Connection&, const InterruptibleWork::StopFlag&) { return 1; },
                  [](int) { ADD_FAILURE() << "no file, no result"; }, [&](const QString& error) { told = error; });
    waitFor([&] { return work.pending() == 0; });
    EXPECT_EQ(told, QStringLiteral("数据库文件不存在"));
}

TEST(InterruptibleWork, CancelInterruptsAStatementAndDropsItsResult) {
    test::TempShop shop;
    InterruptibleWork work(shop.path(QStringLiteral("dat.db")));
    std::atomic<bool> started{false};
    bool told = false;
    work.run<int>(
        [&](db::Connection& c, const InterruptibleWork::StopFlag&) {
            // Atomic because it is set on the worker thread and read on this one.
            started = true;
            return c.scalar(kEndless).toInt();
        },
        [&](int) { told = true; }, [&](const QString&) { told = true; });
    waitFor([&] { return started.load(); });
    // A little more time so the cancel lands while the endless statement is running.
    QTest::qWait(50);
    work.cancel();
    waitFor([&] { return work.pending() == 0; });
    EXPECT_EQ(work.pending(), 0);
    // Neither callback runs for cancelled work.
    EXPECT_FALSE(told);
}

TEST(InterruptibleWork, TheOwnerGoingAwayStopsWhatRunsAndHandsNothingBack) {
    test::TempShop shop;
    auto work = std::make_unique<InterruptibleWork>(shop.path(QStringLiteral("dat.db")));
    std::atomic<int> started{0};
    bool told = false;
    // Three endless statements run at once on the work's threads.
    for (int i = 0; i < 3; ++i)
        work->run<int>(
            [&](db::Connection& c, const InterruptibleWork::StopFlag&) {
                ++started;
                return c.scalar(kEndless).toInt();
            },
            [&](int) { told = true; }, [&](const QString&) { told = true; });
    waitFor([&] { return started.load() == 3; });
    work.reset(); // would never return without the interruption
    // Events are processed after the destruction to show that nothing was queued back.
    QTest::qWait(50);
    EXPECT_FALSE(told);
}

} // namespace
