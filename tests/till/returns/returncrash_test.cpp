// A till killed in the middle of settling a return leaves all of it or nothing: the negative
// lines, the receipt they name, the restocked goods, the member's points. The settlement runs in
// a forked child that kills itself with SIGKILL before the k-th statement it runs.
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/returns/returnslookup.h"
#include "till/settle/orderrecorder.h"
#include "till/shopgoods.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <array>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;
using namespace shop::till;

namespace {

int killAt = 0;
int counted = 0;

int onStatement(unsigned, void*, void*, void*) {
    if (++counted == killAt)
        raise(SIGKILL);
    return 0;
}

using Totals = std::array<double, 6>;
Totals totals(db::Connection& c) {
    auto v = [&](const char* sql) { return c.scalar(QString::fromUtf8(sql)).toDouble(); };
    return {v("select count(*) from orderlist"),
            v("select count(*) from order_detail"),
            v("select count(*) from order_detail where src_order_id is not null"),
            v("select addup from member"),
            v("select total(amount) from goods"),
            v("select total(amount) from sales")};
}

class ReturnCrash : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2025, 5, 1), QTime(10, 0)).toUTC());
        shop.db().exec(QStringLiteral("update setting set holidaydouble=-1,holidayfrom='2025-05-01',"
                                      "holidayto='2025-05-01'"));
        test::addMember(shop.db(), QStringLiteral("M1"), 0);
        salesId = test::addSalesPerson(shop.db(), QStringLiteral("小王"));
        for (int i = 0; i < 2; ++i)
            goods[i] = test::addGoods(
                shop.db(),
                {.barcode = QStringLiteral("690%1").arg(i), .name = QStringLiteral("商品%1").arg(i), .addupRate = 5});
        Sale sold;
        for (int i = 0; i < 2; ++i)
            sold.lines.push_back(test::saleLine({QStringLiteral("690%1").arg(i), QStringLiteral("商品%1").arg(i), 10, 3,
                                                 -1, QString::number(goods[i]), QStringLiteral("5")}));
        sold.payable = 60;
        sold.cashier = QStringLiteral("收银员");
        sold.cardText = QStringLiteral("M1");
        sold.member = SaleMember{QStringLiteral("M1"), 100, false};
        sold.salesId = salesId;
        const RecordResult result = OrderRecorder(shop.db(), ShopRules::load(shop.db())).settle(sold);
        ASSERT_TRUE(result.ok);
        receipt = result.orderId;
        Clock::setFixed(QDateTime(QDate(2025, 5, 3), QTime(10, 0)).toUTC());
    }

    // Two pieces of each item back, onto the member, credited back from the sales person.
    Sale refund() {
        Sale s;
        std::optional<LoadedReceipt> loaded = ReturnsLookup(shop.db()).loadReceipt(receipt, {});
        for (ReturnRow& row : loaded->rows) {
            changeReturnQuantity(row, QStringLiteral("2"));
            row.checked = true;
        }
        s.lines = returnBasketLines(loaded->rows);
        s.payable = -40;
        s.cashier = QStringLiteral("收银员");
        s.cardText = QStringLiteral("M1");
        s.member = SaleMember{QStringLiteral("M1"), 100, false};
        s.salesId = salesId;
        return s;
    }

    std::pair<int, bool> runChild(db::Connection& till, const Sale& sale, int k) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            sqlite3_trace_v2(till.handle(), SQLITE_TRACE_STMT, onStatement, nullptr);
            killAt = k;
            counted = 0;
            const bool ok = OrderRecorder(till, ShopRules::load(till)).settle(sale).ok;
            _exit(ok ? std::min(counted, 200) : 201);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            return {k, true};
        EXPECT_LE(WEXITSTATUS(status), 200) << "the child's settlement failed";
        return {WEXITSTATUS(status), false};
    }

    test::TempShop shop;
    qint64 salesId = 0;
    qint64 goods[2] = {};
    QString receipt;
};

} // namespace

TEST_F(ReturnCrash, KilledBeforeAnyStatementStoresAllOfTheReturnOrNothing) {
    auto till = db::openShopDatabase(datFilePath());
    const Sale sale = refund();
    ASSERT_EQ(sale.lines.size(), 2u);
    const Totals start = totals(shop.db());
    const auto [points, killed] = runChild(*till, sale, 0);
    ASSERT_FALSE(killed);
    ASSERT_GT(points, 5);
    const Totals whole = totals(shop.db());
    // What a whole return changes: an order, two lines naming the receipt, 4 pieces back in
    // stock, the points earned twice over on the holiday taken off, the takings.
    EXPECT_EQ(whole[0] - start[0], 1);
    EXPECT_EQ(whole[1] - start[1], 2);
    EXPECT_EQ(whole[2] - start[2], 2);
    EXPECT_DOUBLE_EQ(whole[3] - start[3], -16);
    EXPECT_DOUBLE_EQ(whole[4] - start[4], 4);
    EXPECT_DOUBLE_EQ(whole[5] - start[5], -40);

    // The same return again would take back more than was sold; each kill before the commit
    // leaves nothing, so a later run still fits.
    shop.db().exec(QStringLiteral("delete from order_detail where src_order_id is not null"));
    shop.db().exec(QStringLiteral("delete from orderlist where total_money<0"));
    shop.db().exec(QStringLiteral("update member set addup=:a"), {{QStringLiteral("a"), start[3]}});
    shop.db().exec(QStringLiteral("update goods set amount=amount-2"));
    shop.db().exec(QStringLiteral("update sales set amount=amount+40"));
    ASSERT_EQ(totals(shop.db()), start);

    int nothing = 0, all = 0;
    for (int k = 1; k <= points + 1; ++k) {
        SCOPED_TRACE(k);
        const auto [passed, wasKilled] = runChild(*till, sale, k);
        const Totals after = totals(shop.db());
        if (after == start) {
            EXPECT_TRUE(wasKilled) << "a return that got through stored nothing";
            ++nothing;
        } else {
            EXPECT_EQ(after, whole) << "a half-stored return, after " << passed << " statements";
            ++all;
            break;
        }
    }
    EXPECT_GT(nothing, 3);
    EXPECT_EQ(all, 1);
}
