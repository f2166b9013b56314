// A day at the counter, compressed: a till selling (cash and card, with its after-sale copies), the
// console recharging cards and opening and closing a page's reader, and shopdb reading and backing
// up, all at once in their own processes for a hundred rounds each, at random. Afterwards every
// sale the till was told was recorded is in the file once, stock and sold follow the lines, each
// card's balance is its recharges less its card payments to the cent, and the file is whole.
#include "console/members/recharge.h"
#include "console/shell/pagereader.h"
#include "db/backupfiles.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "programs.h"
#include "support/consolepages.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "support/testchild.h"
#include "till/settle/latestbackupworker.h"
#include "till/settle/orderrecorder.h"
#include "till/shopgoods.h"
#include "till/shoprules.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <sys/wait.h>

using namespace shop;

namespace {

// Each child works this many rounds, and the parent runs shopdb at least this many times.
constexpr int kRounds = 100;
constexpr int kGoods = 8;
constexpr int kMembers = 12;

// Zero-padded to two digits: card(3) is "SOAK03".
QString card(int i) {
    return QStringLiteral("SOAK%1").arg(i, 2, 10, QLatin1Char('0'));
}

// barcode(7) is "690007"; every code starts with 69000, which is what the final stock query
// selects on.
QString barcode(int i) {
    return QStringLiteral("69000%1").arg(i);
}

// Rounds to the nearest cent, so a total such as 7.95 that a double holds as 7.9499999 still
// counts as 795.
qint64 cents(double yuan) {
    return std::llround(yuan * 100);
}

// Opened, appended to and closed on each call, so every line written before a child ends is on
// disk for the parent to read.
void appendLine(const QString& path, const QString& line) {
    QFile log(path);
    if (log.open(QIODevice::Append))
        log.write((line + u'\n').toUtf8());
}

// A missing log gives an empty list, which then fails the parent's line-count assertions.
QStringList logLines(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Sleeps 0 to 14 ms, because bounded's upper end is exclusive, so the three programs interleave
// differently from round to round.
void nap(QRandomGenerator& random) {
    QThread::msleep(random.bounded(15));
}

// The till: one connection for the whole day, a sale a round, a copy after some of them.
void sellAllDay(QRandomGenerator& random) {
    auto connection = db::openShopDatabase(datFilePath(), db::WriteCheck::Probe);
    till::OrderRecorder recorder(*connection, till::ShopRules::load(*connection));
    till::LatestBackupWorker copies(datFilePath());
    // With no start delay a copy begins at once and overlaps the sales that follow it.
    copies.setStartDelay(std::chrono::milliseconds(0));
    const QString log = AppPath() + QStringLiteral("soak-orders.log");
    for (int round = 0; round < kRounds; ++round) {
        const int goods = int(random.bounded(kGoods));
        // bounded(3) gives 0 to 2, so the quantity is 1, 2 or 3.
        const double quantity = 1 + random.bounded(3);
        const double price = connection->scalar(QStringLiteral("select price from goods where barcode=:b"),
                                                {{QStringLiteral("b"), barcode(goods)}})
                                 .toDouble();
        const QString goodsId = connection->scalar(QStringLiteral("select goods_id from goods where barcode=:b"),
                                                   {{QStringLiteral("b"), barcode(goods)}})
                                    .toString();
        till::Sale sale;
        sale.lines = {test::saleLine({barcode(goods), QStringLiteral("商品"), price, quantity, -1, goodsId})};
        // For example, goods 2 costs 1.25 + 2 × 0.7 = 2.65, so three of them make 7.95.
        sale.payable = price * quantity;
        sale.cashier = QStringLiteral("收银员");
        QString member;
        // Half the rounds try a card. The card pays the whole sale only when its balance covers
        // it; otherwise the member is cleared, so the log line carries no card and the final check
        // does not count its amount.
        if (random.bounded(2) == 0) {
            member = card(int(random.bounded(kMembers)));
            const double balance = connection->scalar(QStringLiteral("select balance from member where card_id=:c"),
                                                      {{QStringLiteral("c"), member}})
                                       .toDouble();
            if (balance >= sale.payable) {
                sale.cardText = member;
                sale.member = till::SaleMember{member, 100, false};
                sale.card = sale.payable;
            } else {
                member.clear();
            }
        }
        const till::RecordResult result = recorder.settle(sale);
        // An ASSERT in a void function returns from it, which ends this child's day with a failure
        // the parent sees in its exit status.
        ASSERT_TRUE(result.ok) << result.message.toStdString();
        // Logged only after settle reported success, so the log holds exactly the sales the till
        // was told were recorded: order id, card, and card payment in cents.
        appendLine(log, result.orderId + u'\t' + member + u'\t' + QString::number(cents(sale.card)));
        // Every fourth round, 0, 4 and so on up to 96, makes 25 copies during the day.
        if (round % 4 == 0)
            copies.copyTo(db::latestBackupPath());
        nap(random);
    }
    // Waits for the last copy so that the process does not end in the middle of one.
    while (copies.isCopying())
        QThread::msleep(10);
}

// The console: its connection for the day, a recharge a round, and a page that reads and goes.
void rechargeAllDay(QRandomGenerator& random) {
    auto connection = db::openShopDatabase(datFilePath());
    const QString log = AppPath() + QStringLiteral("soak-recharges.log");
    for (int round = 0; round < kRounds; ++round) {
        const QString member = card(int(random.bounded(kMembers)));
        // amount / 100 is logged and later compared with the recharge history in cents: 25000 logs
        // 250, that is 2.50.
        const console::MoneyUnits amount = (1 + random.bounded(500)) * 100; // 0.01 to 5.00
        ASSERT_TRUE(console::rechargeCard(*connection, member, amount, QStringLiteral("admin"), Clock::now().date(),
                                          QString()));
        appendLine(log, member + u'\t' + QString::number(amount / 100));
        {
            // A reader opened and destroyed each round; it must answer its one read without an
            // error within 60 s before it goes out of scope.
            console::PageReader page(datFilePath());
            page.read<qint64>(
                [](db::Connection& c) { return c.scalar(QStringLiteral("select count(*) from member")).toLongLong(); },
                [](std::shared_ptr<qint64>, QString error) { EXPECT_TRUE(error.isEmpty()) << error.toStdString(); });
            ASSERT_TRUE(test::waitUntil([&] { return page.pending() == 0; }, 60000));
        }
        nap(random);
    }
}

} // namespace

TEST(TwoProgramsSoakChild, WorksItsDay) {
    const QString role = test::childSetting("SHOP_SOAK_ROLE");
    // Run directly this test does nothing; the parent starts it as a child with the role, folder
    // and seed in its settings.
    if (role.isEmpty())
        GTEST_SKIP() << "started by TwoProgramsSoak";
    setAppPath(test::childSetting("SHOP_SOAK_HOME"));
    QRandomGenerator random(test::childSetting("SHOP_SOAK_SEED").toUInt());
    // Any role other than "till" recharges.
    if (role == u"till")
        sellAllDay(random);
    else
        rechargeAllDay(random);
}

// About 45 s: a hundred rounds of three programs, each round a process start for shopdb.
TEST(TwoProgramsSoak, ATillTheConsoleAndShopdbAtOnceLoseNothing) {
    test::TempShop shop;
    std::map<QString, double> stock;
    for (int i = 0; i < kGoods; ++i) {
        test::addGoods(shop.db(), {.barcode = barcode(i), .name = QStringLiteral("商品%1").arg(i),
                                   .price = 1.25 + i * 0.7, .stock = 1000});
        stock[barcode(i)] = 1000;
    }
    for (int i = 0; i < kMembers; ++i)
        test::addMember(shop.db(), card(i), 20);
    // Closed before the children start, so that the fixture holds no connection to the file during
    // the day.
    shop.close();

    // A new seed each run; SCOPED_TRACE prints it on a failure. The two children get seed and seed
    // + 1.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(seed);
    std::vector<pid_t> children;
    for (const QString& role : {QStringLiteral("till"), QStringLiteral("console")}) {
        const pid_t child = test::startTestChild(QStringLiteral("TwoProgramsSoakChild.WorksItsDay"),
                                                 {{QStringLiteral("SHOP_SOAK_ROLE"), role},
                                                  {QStringLiteral("SHOP_SOAK_HOME"), shop.folder()},
                                                  {QStringLiteral("SHOP_SOAK_SEED"), QString::number(seed + children.size())}});
        ASSERT_GT(child, 0);
        children.push_back(child);
    }
    // On any early return, such as a failed ASSERT, kills and reaps the children that are still
    // running.
    const auto stopChildren = qScopeGuard([&] {
        for (const pid_t child : children)
            if (::waitpid(child, nullptr, WNOHANG) == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
    });
    // shopdb meanwhile, each run a process that opens, reads or copies, and closes.
    QRandomGenerator random(seed);
    std::map<pid_t, int> ended; // exit statuses
    // Records a child's status the moment it is reaped with WNOHANG, so that a reaped pid is never
    // waited for again and its status is kept for the final check.
    const auto running = [&] {
        bool any = false;
        for (const pid_t child : children) {
            int status = 0;
            if (ended.count(child))
                continue;
            if (::waitpid(child, &status, WNOHANG) == child)
                ended[child] = status;
            else
                any = true;
        }
        return any;
    };
    // At least kRounds runs, and more for as long as either child is still at work, so shopdb
    // overlaps the whole day.
    for (int round = 0; round < kRounds || running(); ++round) {
        QStringList arguments{QStringLiteral("--home"), shop.folder()};
        // One run in three backs up the file; the others read members through sql.
        if (random.bounded(3) == 0)
            arguments << QStringLiteral("backup") << shop.path(QStringLiteral("soak.sBAK"));
        else
            arguments << QStringLiteral("sql") << QStringLiteral("select count(*), total(balance) from member");
        const test::ProcessResult r = test::runProgram(QStringLiteral(SHOPDB_EXE), arguments);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QThread::msleep(random.bounded(15));
    }
    int failures = 0;
    for (const pid_t child : children) {
        // Uses the status recorded while reaping, or waits for a child not yet reaped; anything
        // but a normal exit with code 0 counts as a failure.
        int status = ended.count(child) ? ended[child] : 0;
        if (!ended.count(child))
            ::waitpid(child, &status, 0);
        failures += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(failures, 0) << "a child's day failed (its output is above)";

    shop.reopen();
    db::Connection& c = shop.db();
    EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    // Every sale once.
    const QStringList orders = logLines(shop.path(QStringLiteral("soak-orders.log")));
    // The till's log and the orders table both hold 100 sales, and each logged order id appears
    // exactly once.
    ASSERT_EQ(orders.size(), kRounds);
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), kRounds);
    std::map<QString, qint64> cardPaid;
    for (const QString& line : orders) {
        const QStringList f = line.split(u'\t');
        EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from orderlist where order_id=:o"),
                           {{QStringLiteral("o"), f[0]}})
                      .toInt(),
                  1)
            << f[0].toStdString();
        // Only lines that name a card add their card payment to that card's total.
        if (!f[1].isEmpty())
            cardPaid[f[1]] += f[2].toLongLong();
    }
    // Stock and sold follow the lines.
    db::Query goods(c);
    // total() gives 0.0 for goods without lines, so each goods must have 1000 less its sold
    // quantity in stock, and sold equal to its lines.
    goods.setSql(QStringLiteral("select g.barcode, g.amount, g.sold, (select total(d.amount) from order_detail d "
                                "where d.goods_id=g.goods_id) from goods g where g.barcode like '69000%'"));
    for (goods.open(); !goods.eof(); goods.next()) {
        const QString code = goods.value(0).toString();
        EXPECT_DOUBLE_EQ(goods.value(1).toDouble(), stock[code] - goods.value(3).toDouble()) << code.toStdString();
        EXPECT_DOUBLE_EQ(goods.value(2).toDouble(), goods.value(3).toDouble()) << code.toStdString();
    }
    // Each balance is its recharges less its card payments, as the file and the programs' logs say.
    std::map<QString, qint64> recharged;
    const QStringList recharges = logLines(shop.path(QStringLiteral("soak-recharges.log")));
    ASSERT_EQ(recharges.size(), kRounds);
    for (const QString& line : recharges)
        recharged[line.section(u'\t', 0, 0)] += line.section(u'\t', 1, 1).toLongLong();
    for (int i = 0; i < kMembers; ++i) {
        const db::Params p{{QStringLiteral("c"), card(i)}};
        const qint64 balance = cents(c.scalar(QStringLiteral("select balance from member where card_id=:c"), p).toDouble());
        const qint64 history =
            cents(c.scalar(QStringLiteral("select total(recharge) from recharge_his where card_id=:c"), p).toDouble());
        // Total money less cash, bank card, WeChat and Alipay leaves the part paid by card.
        const qint64 paid = cents(c.scalar(QStringLiteral("select total(total_money-cash-yinlian-weixin-zhifb) "
                                                          "from orderlist where card_id=:c"),
                                           p)
                                      .toDouble());
        EXPECT_EQ(history, recharged[card(i)]) << card(i).toStdString();
        EXPECT_EQ(paid, cardPaid[card(i)]) << card(i).toStdString();
        // For example, recharges of 350 cents and card payments of 795 leave 2000 + 350 - 795 =
        // 1555.
        EXPECT_EQ(balance, 2000 + history - paid) << card(i).toStdString();
    }
}
