// The member page reads the member table away from the window. A read held at its first row
// (its snapshot taken, the worker's connection busy) shows the page "reading" while the window
// goes on: the event loop turns, keys reach the search box, the till records a card payment on
// its own connection. An answer overtaken by a newer request (a re-read, "刷新" after a search)
// is dropped, and the grid ends up with the rows of the latest read.
#include "db/shopsetup.h"
#include "memberwindow.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "till/shopgoods.h"
#include "tillpayment.h"

#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>

using namespace shop;
using namespace shop::console;
using shop::test::MemberPageWindow;

namespace {

constexpr int kBalanceColumn = 9;

// Holds every read of the whole member table made away from the window's thread at its first
// row while closed.
struct ReadGate {
    std::mutex lock;
    std::condition_variable opened;
    bool closed = false;
    int held = 0;

    void close() {
        const std::lock_guard guard(lock);
        closed = true;
    }
    void open() {
        {
            const std::lock_guard guard(lock);
            closed = false;
        }
        opened.notify_all();
    }
    int waiting() {
        const std::lock_guard guard(lock);
        return held;
    }
};

ReadGate gate;

int onRow(unsigned, void*, void* statement, void*) {
    if (!QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).contains("from member order by rowid"))
        return 0;
    std::unique_lock guard(gate.lock);
    ++gate.held;
    gate.opened.wait(guard, [] { return !gate.closed; });
    --gate.held;
    return 0;
}

// Run by SQLite for every connection opened in the process while the test runs.
int watchWorkers(sqlite3* db, const char**, const sqlite3_api_routines*) {
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        sqlite3_trace_v2(db, SQLITE_TRACE_ROW, onRow, nullptr);
    return SQLITE_OK;
}

using Entry = void (*)();

class MemberPageReading : public MemberPageWindow {
protected:
    void SetUp() override {
        sqlite3_auto_extension(reinterpret_cast<Entry>(&watchWorkers));
        MemberPageWindow::SetUp();
    }
    void TearDown() override {
        gate.open();
        if (page)
            settle();
        sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(&watchWorkers));
    }

    QString balanceShown(const QString& card) const {
        const GridModel& m = page->memberGrid->model();
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.displayText(r, 0) == card)
                return m.displayText(r, kBalanceColumn);
        return {};
    }
};

} // namespace

TEST_F(MemberPageReading, WindowGoesOnWhileTheRowsAreReadAndOnlyTheLatestAnswerIsShown) {
    test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾"), .price = 30});
    db().exec(QStringLiteral("update member set balance=50"));
    openPage();
    ASSERT_EQ(balanceShown(QStringLiteral("C3")), QStringLiteral("￥50.00"));
    EXPECT_FALSE(page->readingLabel->isVisible());

    // Read A: held at its first row with C3 at 100.
    db().exec(QStringLiteral("update member set balance=100 where card_id='C3'"));
    gate.close();
    QTest::mouseClick(page->refreshBtn, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return gate.waiting() == 1; }, 30000));
    EXPECT_TRUE(page->isReading());
    EXPECT_TRUE(page->readingLabel->isVisible());
    EXPECT_EQ(page->readingLabel->text(), QStringLiteral("正在读取…"));
    EXPECT_FALSE(page->memberGrid->isEnabled());
    EXPECT_FALSE(page->deleteBtn->isEnabled());
    EXPECT_EQ(page->memberGrid->cursor().shape(), Qt::BusyCursor);

    // The event loop turns and the search box takes keys; the search waits behind the read.
    bool turned = false;
    QTimer::singleShot(0, page, [&] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return turned; }, 5000));
    type(page->memqryEdit, QStringLiteral("王五"));
    EXPECT_EQ(page->memqryEdit->text(), QStringLiteral("王五"));
    QTest::keyClick(page->memqryEdit, Qt::Key_Return);

    // The till takes 30 from the card on its own connection meanwhile, without waiting.
    auto till = db::openShopDatabase(datFilePath());
    ASSERT_TRUE(test::tillPaysByCard(*till, QStringLiteral("C3"), 30).ok);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select balance from member where card_id='C3'")).toDouble(), 70);

    // "刷新" again (read B): it clears the search; A's rows and the search's answer come too late.
    QStringList seen;
    QObject::connect(&page->memberGrid->model(), &QAbstractItemModel::modelReset, page,
                     [&] { seen.append(balanceShown(QStringLiteral("C3"))); });
    QTest::mouseClick(page->refreshBtn, Qt::LeftButton);
    EXPECT_EQ(page->memqryEdit->text(), QString());
    gate.open();
    settle();
    EXPECT_FALSE(seen.contains(QStringLiteral("￥100.00"))) << seen.join(u',').toStdString();
    EXPECT_FALSE(page->isReading());
    EXPECT_FALSE(page->readingLabel->isVisible());
    EXPECT_TRUE(page->memberGrid->isEnabled());
    EXPECT_EQ(cards(), QStringList({QStringLiteral("A0101"), QStringLiteral("B'2"), QStringLiteral("C3")}));
    EXPECT_EQ(balanceShown(QStringLiteral("C3")), QStringLiteral("￥70.00"));
    EXPECT_EQ(page->memberGrid->footerTexts()[1], QStringLiteral("会员数:3"));
}

TEST_F(MemberPageReading, ASearchOvertakenByAnotherIsDropped) {
    openPage();
    gate.close();
    QTest::mouseClick(page->refreshBtn, Qt::LeftButton); // holds the worker
    ASSERT_TRUE(QTest::qWaitFor([] { return gate.waiting() == 1; }, 30000));
    type(page->memqryEdit, QStringLiteral("张三"));
    QTest::keyClick(page->memqryEdit, Qt::Key_Return);
    type(page->memqryEdit, QStringLiteral("王五"));
    QTest::keyClick(page->memqryEdit, Qt::Key_Return);
    // Whichever search the worker answers first, the grid never shows the first one's card.
    QList<QStringList> seen;
    QObject::connect(&page->memberGrid->model(), &QAbstractItemModel::modelReset, page, [&] { seen.append(cards()); });
    gate.open();
    settle();
    EXPECT_FALSE(seen.contains(QStringList{QStringLiteral("A0101")}));
    EXPECT_EQ(cards(), QStringList{QStringLiteral("C3")});
}
