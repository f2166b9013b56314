// "会员同步到云端" on the member page and "上报库存" on the goods page, pressed as the owner
// presses them, against the cloud on loopback that keeps the rows by their ids: every row
// arrives, a second press replaces rather than adds, a refused document stops the upload, a shop
// without id or without cloud.ini is told why, and the till writing members meanwhile is neither
// held up nor loses a row.
#include "console/goods/goodspage.h"
#include "console/goods/uploadgoods.h"
#include "console/members/memberpage.h"
#include "console/members/uploadmembers.h"
#include "console/members/uploadprogress.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "support/consolefixture.h"
#include "support/consolepages.h"
#include "support/fakecloud.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace shop;
using namespace shop::console;

namespace {

const std::string kMembers = QString::fromUtf16(kMemberUploadPath).toStdString();
const std::string kGoods = QString::fromUtf16(kGoodsUploadPath).toStdString();
const QString kShop = QStringLiteral("S'1001");

class UploadButtons : public ::testing::Test {
protected:
    UploadButtons() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)).toUTC());
        cloud.keepRows(kMembers, QStringLiteral("card_id"));
        cloud.keepRows(kGoods, QStringLiteral("goods_id"));
        cloud.configure(console.shop.folder());
        // The shop's own rows only, under the id the cloud gave it on an earlier start.
        db().exec(QStringLiteral("delete from member"));
        db().exec(QStringLiteral("delete from goods"));
        db().exec(QStringLiteral("update shop_info set shopid=:s"), {{QStringLiteral("s"), kShop}});
    }
    ~UploadButtons() override { Clock::setFixed({}); }

    db::Connection& db() { return console.shop.db(); }

    void addMembers(int from, int n) {
        db::Transaction t(db());
        for (int i = from; i < from + n; ++i)
            db().exec(QStringLiteral("insert into member(card_id,name,tel) values(:c,:n,'13800000000')"),
                      {{QStringLiteral("c"), QStringLiteral("C%1").arg(i, 5, 10, QChar(u'0'))},
                       {QStringLiteral("n"), QStringLiteral("会员%1").arg(i)}});
        t.commit();
    }

    void start() {
        console.startAsAdmin();
        ASSERT_EQ(console.dm->ShopId, kShop);
        console.seam.clear();
    }

    MemberPage* memberPage() {
        test::pressRibbon(*console.form, QStringLiteral("会员浏览"));
        return console.form->memberSheet;
    }

    // Clicks `button`; the progress window it opens is shown and left to run to its end.
    void press(QPushButton* button) {
        console.seam.modals.push_back([this](QDialog& dialog) {
            auto& window = dynamic_cast<UploadProgress&>(dialog);
            titles << window.windowTitle();
            test::showModal(window);
            EXPECT_TRUE(test::waitUntil([&] { return !window.isVisible(); }, 60000));
            return window.result();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(console.seam.modals.empty()) << "no progress window";
    }

    test::FakeCloud cloud;
    test::LoopbackTransport transport;
    test::ConsoleFixture console;
    QStringList titles;
};

TEST_F(UploadButtons, MemberButtonSendsEveryMemberAndASecondPressReplaces) {
    addMembers(0, 2500);
    start();
    MemberPage* page = memberPage();
    ASSERT_NE(page, nullptr);
    press(page->cloudBtn);
    EXPECT_EQ(titles, QStringList{QStringLiteral("会员同步到云端")});
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("会员信息已上报到云数据库")});
    EXPECT_EQ(cloud.documents(kMembers), 3);
    auto kept = cloud.rows(kMembers, kShop);
    ASSERT_EQ(kept.size(), 2500u);
    EXPECT_EQ(kept[QStringLiteral("C02499")].value(QStringLiteral("name")).toString(), QStringLiteral("会员2499"));

    db().exec(QStringLiteral("update member set name='改名' where card_id='C00007'"));
    console.seam.clear();
    press(page->cloudBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("会员信息已上报到云数据库")});
    EXPECT_EQ(cloud.documents(kMembers), 6);
    kept = cloud.rows(kMembers, kShop);
    EXPECT_EQ(kept.size(), 2500u);
    EXPECT_EQ(kept[QStringLiteral("C00007")].value(QStringLiteral("name")).toString(), QStringLiteral("改名"));
}

TEST_F(UploadButtons, GoodsButtonSendsGoodsAndServicesDatedTodayAndASecondPressReplaces) {
    db().exec(QStringLiteral("insert into goods(goods_id,barcode,name,price,amount,addup_rate,hide,in_date) values"
                             "(7,'690','可乐',2.5,10,1.5,0,'2020-01-01'),(8,'S1','洗车',30,0,0,-1,null)"));
    start();
    test::pressRibbon(*console.form, QStringLiteral("商品浏览"));
    Goodsbrwsheet* page = console.form->Goodsbrwsheet_;
    ASSERT_NE(page, nullptr);
    press(page->reportBtn);
    EXPECT_EQ(titles, QStringList{QStringLiteral("上报库存")});
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("商品库存信息已上报到云数据库")});
    auto kept = cloud.rows(kGoods, kShop);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[QStringLiteral("7")].value(QStringLiteral("amount")).toString(), QStringLiteral("10"));
    EXPECT_EQ(kept[QStringLiteral("7")].value(QStringLiteral("ifaddup")).toString(), QStringLiteral("-1"));
    EXPECT_EQ(kept[QStringLiteral("7")].value(QStringLiteral("in_date")).toString(), QStringLiteral("2026-12-12"));
    EXPECT_EQ(kept[QStringLiteral("8")].value(QStringLiteral("hide")).toString(), QStringLiteral("-1"));

    // Sold meanwhile, uploaded the next day: the item's row is replaced, not added.
    db().exec(QStringLiteral("update goods set amount=4 where goods_id=7"));
    Clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(9, 0)).toUTC());
    console.seam.clear();
    press(page->reportBtn);
    kept = cloud.rows(kGoods, kShop);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[QStringLiteral("7")].value(QStringLiteral("amount")).toString(), QStringLiteral("4"));
    EXPECT_EQ(kept[QStringLiteral("7")].value(QStringLiteral("in_date")).toString(), QStringLiteral("2026-12-13"));
}

TEST_F(UploadButtons, ARefusedDocumentStopsTheUploadAndSaysHowFarItGot) {
    addMembers(0, 2500);
    cloud.refuseDocument(kMembers, 2);
    start();
    press(memberPage()->cloudBtn);
    EXPECT_EQ(console.seam.texts(),
              QStringList{QStringLiteral("会员信息上报失败：云端未接受，已上报1000条，共2500条。")});
    EXPECT_EQ(console.seam.messages.value(0).kind, ui::MessageKind::Error);
    EXPECT_EQ(cloud.documents(kMembers), 2); // the third batch never went
    EXPECT_EQ(cloud.rows(kMembers, kShop).size(), 1000u);
}

TEST_F(UploadButtons, AShopWithoutIdOrWithoutCloudIniIsTold) {
    addMembers(0, 3);
    start();
    MemberPage* page = memberPage();

    // Without an id the document names no shop and the cloud files nothing under it.
    console.dm->ShopId.clear();
    press(page->cloudBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("会员信息上报失败：云端未接受，已上报0条，共3条。")});
    ASSERT_EQ(cloud.documents(kMembers), 1);
    EXPECT_TRUE(cloud.requests()
                    .filter(QString::fromStdString(kMembers))
                    .value(0)
                    .contains(QStringLiteral(R"({"shopid":"","rows":[)")));

    // Without cloud.ini the console works offline: nothing leaves the shop.
    console.dm->ShopId = kShop;
    ASSERT_TRUE(QFile::remove(console.shop.folder() + QStringLiteral("cloud.ini")));
    console.seam.clear();
    press(page->cloudBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("会员信息上报失败：无法连接云端，已上报0条，共3条。")});
    EXPECT_EQ(cloud.documents(kMembers), 1);
}

// The till keeps registering members on its own connection while the console uploads: neither
// waits on the other, the upload sends the members of the moment it began, and the next press
// sends the rest.
TEST_F(UploadButtons, TheTillWritingMembersMeanwhileIsNotHeldUpAndLosesNothing) {
    addMembers(0, 5000);
    start();
    MemberPage* page = memberPage();
    std::atomic_bool stop{false};
    std::atomic_int written{0};
    QString writerError;
    std::thread till([&] {
        try {
            auto connection = db::Connection::open(db().path(), db::databasePassword());
            for (int i = 0; !stop.load() || i < 200; ++i) {
                db::Transaction t(*connection);
                connection->exec(QStringLiteral("insert into member(card_id,name) values(:c,'新会员')"),
                                 {{QStringLiteral("c"), QStringLiteral("T%1").arg(i, 5, 10, QChar(u'0'))}});
                t.commit();
                ++written;
            }
        } catch (const db::DbError& e) {
            writerError = e.message();
        }
    });
    ASSERT_TRUE(test::waitUntil([&] { return written.load() >= 20; }));
    press(page->cloudBtn);
    stop = true;
    till.join();
    EXPECT_EQ(writerError, QString());
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("会员信息已上报到云数据库")});
    const auto first = cloud.rows(kMembers, kShop);
    EXPECT_GE(first.size(), 5020u);
    for (const auto& [card, row] : first)
        EXPECT_EQ(
            db().scalar(QStringLiteral("select count(*) from member where card_id=:c"), {{QStringLiteral("c"), card}})
                .toInt(),
            1)
            << card.toStdString();

    console.seam.clear();
    press(page->cloudBtn);
    EXPECT_EQ(qint64(cloud.rows(kMembers, kShop).size()),
              db().scalar(QStringLiteral("select count(*) from member")).toLongLong());
    EXPECT_EQ(written.load(),
              db().scalar(QStringLiteral("select count(*) from member where card_id like 'T%'")).toInt());
}

} // namespace
