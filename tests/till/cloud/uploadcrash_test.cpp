// A till killed around the upload of a sale: in a forked child the sale is written with `send` 0
// and offered to the fake cloud API (which runs in the parent); the child dies with SIGKILL right
// after the commit, or right after the accepted upload marked it sent. At the next start every
// order is in the shop file, sent once (-1), and at the cloud once.
#include "cloud/http.h"
#include "cloud/orderupload.h"
#include "db/shopsetup.h"
#include "fakes/fakecloudapi.h"
#include "support/cloudini.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/settle/orderrecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;
using namespace shop::till;

namespace {

enum class KillAt { AfterCommit, AfterAcceptedUpload };

TEST(UploadCrash, EveryOrderIsThereAndSentOnceAfterAKill) {
    for (const KillAt at : {KillAt::AfterCommit, KillAt::AfterAcceptedUpload}) {
        SCOPED_TRACE(int(at));
        test::TempShop shop;
        const QString path = shop.path(QStringLiteral("dat.db"));
        // The child is forked before the fake cloud's server threads start (a lock one of them held at the fork would
        // stay locked in the child for ever). The child waits on the pipe until the fake listens and cloud.ini names
        // it. The HTTP library is loaded before the fork against a closed port, not by the child.
        cloud::HttpGet(QStringLiteral("http://127.0.0.1:1/"));
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[1]);
            char go = 0;
            if (read(ready[0], &go, 1) != 1)
                _exit(6);
            auto connection = db::openShopDatabase(path);
            OrderRecorder recorder(*connection, ShopRules::load(*connection));
            Sale sale;
            sale.lines.push_back(test::saleLine({QStringLiteral("6901"), QStringLiteral("毛巾"), 25}));
            sale.payable = 25;
            sale.cashier = QStringLiteral("收银员");
            PreparedOrder written;
            const RecordResult recorded = recorder.settle(
                sale, [](const PreparedOrder&) { return 0; }, &written);
            if (!recorded.ok)
                _exit(3);
            if (at == KillAt::AfterAcceptedUpload) {
                cloud::OrderFields fields;
                fields.orderId = written.orderId;
                if (cloud::uploadOrder(cloud::CloudApi(cloud::CloudConfig::load()), fields, QStringLiteral("S01")) !=
                    cloud::UploadResult::Accepted)
                    _exit(4);
                cloud::markOrderSent(*connection, written.orderId);
            }
            raise(SIGKILL);
            _exit(5);
        }
        close(ready[0]);
        fake::FakeCloudApi api;
        test::writeCloudIni({.api = api.base(), .connectTimeout = 1, .timeout = 2});
        EXPECT_EQ(write(ready[1], "g", 1), 1);
        close(ready[1]);
        // A child that hangs fails the test.
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 600 && !ended; ++i) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                usleep(50000);
        }
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "the child did not get to its end";
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);

        // The next start.
        shop.reopen();
        ASSERT_EQ(shop.db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1);
        const QString id = shop.db().scalar(QStringLiteral("select order_id from orderlist")).toString();
        EXPECT_EQ(shop.db().scalar(QStringLiteral("select send from orderlist")).toInt(),
                  at == KillAt::AfterCommit ? 0 : -1);
        const cloud::ResendResult resent =
            cloud::resendUnsentOrders(shop.db(), cloud::CloudApi(cloud::CloudConfig::load()), QStringLiteral("S01"));
        EXPECT_EQ(resent.accepted, at == KillAt::AfterCommit ? 1 : 0);
        EXPECT_EQ(shop.db().scalar(QStringLiteral("select send from orderlist")).toInt(), -1);
        EXPECT_EQ(api.count(QStringLiteral("/common/order/add")), 1);
        ASSERT_EQ(api.orders().size(), 1u);
        EXPECT_EQ(api.orders().begin()->first, id);
    }
}

} // namespace
