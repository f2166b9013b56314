// The member and stock upload against the fake cloud on loopback: the values' texts, the exact
// documents, batches of 1,000 in table order, a batch the cloud does not take (refused, empty,
// not JSON, stalled) ending the upload, cancel between batches, and a shop without cloud.ini.
#include "cloud/cloudconfig.h"
#include "cloud/http.h"
#include "console/goods/uploadgoods.h"
#include "console/members/uploadmembers.h"
#include "console/members/uploadprogress.h"
#include "console/shell/cloudcalls.h"
#include "fakes/fakecloudapi.h"
#include "platform/clock.h"
#include "platform/recordingseam.h"
#include "support/cloudini.h"
#include "support/consolefixture.h"
#include "support/shopfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace shop;
using namespace shop::console;

namespace {

const QString kMembers = QString::fromUtf16(kMemberUploadPath);
const QString kGoods = QString::fromUtf16(kGoodsUploadPath);

// The progress window closes itself when the upload ends.
void waitClosed(QDialog& dialog) {
    // Polls through the event loop until the dialog is hidden, and fails the test if that takes
    // longer than 15000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 15000);
}

// Polls the label until its text equals `text`, for up to 5000 ms, so a cancel click only lands
// once the window shows the expected progress.
void waitShows(const QLabel& label, const QString& text) {
    QTRY_COMPARE_WITH_TIMEOUT(label.text(), text, 5000);
}

TEST(UploadValues, Texts) {
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {QVariant(), QString()},
        {QVariant(12.5), QStringLiteral("12.5")},
        {QVariant(100.0), QStringLiteral("100")},
        {QVariant(0.1 + 0.2), QStringLiteral("0.3")},
        {QVariant(qint64(1234567890123)), QStringLiteral("1234567890123")},
        {QVariant(-3.75), QStringLiteral("-3.75")},
        {QVariant(QStringLiteral("00123")), QStringLiteral("00123")},
    };
    // Each case's expected text is streamed as the failure note, so a mismatch names the case.
    for (const auto& c : cases)
        EXPECT_EQ(cloud::uploadText(c.value), c.text) << c.text.toStdString();
    // A midnight time is cut to the date, a date without time stays as it is, and a 'T' between
    // date and time becomes a space. A text that is not a date passes through unchanged, and null
    // stays null.
    const struct {
        QString stored, text;
    } dates[] = {
        {QStringLiteral("2024-03-08 00:00:00"), QStringLiteral("2024-03-08")},
        {QStringLiteral("2024-03-08"), QStringLiteral("2024-03-08")},
        {QStringLiteral("2024-03-08 18:05:09"), QStringLiteral("2024-03-08 18:05:09")},
        {QStringLiteral("2024-03-08T18:05:09"), QStringLiteral("2024-03-08 18:05:09")},
        {QStringLiteral("不是日期"), QStringLiteral("不是日期")},
        {QString(), QString()},
    };
    // A null stored text is passed as an empty QVariant rather than a QVariant holding a null
    // QString, so the last case checks the null path of uploadDateText.
    for (const auto& d : dates)
        EXPECT_EQ(cloud::uploadDateText(d.stored.isNull() ? QVariant() : QVariant(d.stored)), d.text);
}

// Each test gets a temporary shop, a fake cloud on loopback and a recording seam that answers
// modals and records messages. The destructor clears the fixed clock so later tests see the real
// one.
class Upload : public ::testing::Test {
protected:
    Upload() {
        // Points cloud.ini at the fake's base address with connect and request timeouts of 1, so a
        // stalled answer ends as a failed request within the test.
        test::writeCloudIni({.api = cloudApi.base(), .connectTimeout = 1, .timeout = 1});
        // Both upload paths answer success by default; tests that need another answer queue it
        // with answerOnce.
        cloudApi.answer(kMembers, fake::Answer::success());
        cloudApi.answer(kGoods, fake::Answer::success());
        // The fixed clock makes the goods document's in_date deterministic.
        Clock::setFixed(QDateTime(QDate(2024, 3, 8), QTime(10, 0)).toUTC());
    }
    ~Upload() override { Clock::setFixed({}); }

    // Inserts n members in one transaction with card ids zero-padded to five digits (i = 42 gives
    // "C00042"), so text order matches insertion order, which the batch test checks.
    void addMembers(int n) {
        db::Transaction t(shop.db());
        for (int i = 0; i < n; ++i)
            shop.db().exec(QStringLiteral("insert into member(card_id,name,tel) values(:c,:n,'13800000000')"),
                           {{QStringLiteral("c"), QStringLiteral("C%1").arg(i, 5, 10, QChar(u'0'))},
                            {QStringLiteral("n"), QStringLiteral("会员%1").arg(i)}});
        t.commit();
    }
    // Wraps cloud::HttpPost as the UploadPost callback, turning the UTF-8 body into a QString; the
    // offline test passes transportPost(cloudTransport()) instead.
    cloud::UploadPost post() {
        return [](const QString& url, const QByteArray& body) { return cloud::HttpPost(url, QString::fromUtf8(body)); };
    }
    // Presses the button's function with the progress window answered by the seam: it is shown
    // and left to run, or cancelled once `cancelAfter` requests arrived and it shows `shown`.
    void runMembers(int cancelAfter = -1, const QString& shown = {}) {
        // The handler is queued before uploadMembers runs because the seam calls it when the
        // progress window opens; it returns the window's result as the modal's result.
        seam.modals.push_back([this, cancelAfter, shown](QDialog& dialog) {
            auto& window = dynamic_cast<UploadProgress&>(dialog);
            test::showModal(window);
            if (cancelAfter >= 0) {
                // Waits until that many documents reached the fake, so the cancel click falls
                // after the first batch was sent.
                EXPECT_TRUE(cloudApi.waitFor(kMembers, cancelAfter));
                waitShows(*window.progressText, shown);
                QTest::mouseClick(window.cancelBtn, Qt::LeftButton);
            }
            waitClosed(window);
            return window.result();
        });
        // The parent is null, the fake's base is the address and "S01" is the shop id sent in
        // every document.
        uploadMembers(nullptr, shop.db().path(), cloudApi.base(), QStringLiteral("S01"), post());
    }

    test::TempShop shop;
    fake::FakeCloudApi cloudApi;
    ui::RecordingSeam seam;
};

// The row covers a quote, a backslash, a newline and a tab that must be escaped, and a null email
// that is sent as "". It also covers a midnight enddate cut to its date and 0.30000000000000004
// sent as "0.3". The expected body fixes the key order, with name before card_id, and every value
// is a JSON string.
TEST_F(Upload, MemberDocumentIsExact) {
    shop.db().exec(QStringLiteral(
        "insert into member(card_id,name,tel,email,addr,birthday,lunar,mtype,discount,enddate,remark,status,buy_times,"
        "exchange,totalrecharge,balance,addup) values('A1','王\"小\\二','13800000001',null,'路\n1号','1990-05-06',0,"
        "'金卡',95,'2025-12-31 00:00:00','x\ty',-1,3,20,500.5,12.5,0.30000000000000004)"));
    runMembers();
    ASSERT_EQ(cloudApi.count(kMembers), 1);
    EXPECT_EQ(cloudApi.requests(kMembers)[0].body,
              QByteArray(R"({"shopid":"S01","rows":[{"name":"王\"小\\二","card_id":"A1","tel":"13800000001",)"
                         R"("email":"","addr":"路\n1号","birthday":"1990-05-06","lunar":"0","mtype":"金卡",)"
                         R"("discount":"95","enddate":"2025-12-31","remark":"x\ty","status":"-1","buy_times":"3",)"
                         R"("exchange":"20","totalrecharge":"500.5","balance":"12.5","addup":"0.3"}]})"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("会员信息已上报到云数据库")});
    EXPECT_EQ(seam.modalTitles, QStringList{QStringLiteral("会员同步到云端")});
}

// The column addup_rate is sent under the key ifaddup: 1.5 gives "-1", while 0 and null give "0".
// A null or empty text becomes "", but price2 null gives "" and 0 gives "0". Every in_date is the
// clock's day, whatever the table held. An empty shop id still sends "shopid":"" and fendian is
// "0".
TEST_F(Upload, GoodsDocumentIsExactAndDatedByTheClock) {
    shop.db().exec(QStringLiteral(
        "insert into goods(goods_id,barcode,goods_no,name,costprice,price,guige,amount,class_name,price2,sold,"
        "addup_rate,ifdis,hide,in_date) "
        "values(7,'690','G7','可乐',1.2,2.5,'330ml',10,'饮料',2,3,1.5,-1,0,'2020-01-01'),"
        "(8,'691',null,'服务',0,100,null,0,null,null,0,0,0,-1,null),(9,'692','','水',0,1,'',0,'',0,0,null,0,0,null)"));
    // No cancel is needed here, so the handler works on the plain QDialog without casting to
    // UploadProgress.
    seam.modals.push_back([](QDialog& dialog) {
        test::showModal(dialog);
        waitClosed(dialog);
        return dialog.result();
    });
    uploadGoods(nullptr, shop.db().path(), cloudApi.base(), QString(), post());
    ASSERT_EQ(cloudApi.count(kGoods), 1);
    EXPECT_EQ(cloudApi.requests(kGoods)[0].body,
              QByteArray(R"({"shopid":"","fendian":"0","rows":[)"
                         R"({"goods_id":"7","barcode":"690","goods_no":"G7","name":"可乐","costprice":"1.2",)"
                         R"("price":"2.5","guige":"330ml","amount":"10","class_name":"饮料","price2":"2","sold":"3",)"
                         R"("ifaddup":"-1","ifdis":"-1","hide":"0","in_date":"2024-03-08"},)"
                         R"({"goods_id":"8","barcode":"691","goods_no":"","name":"服务","costprice":"0",)"
                         R"("price":"100","guige":"","amount":"0","class_name":"","price2":"","sold":"0",)"
                         R"("ifaddup":"0","ifdis":"0","hide":"-1","in_date":"2024-03-08"},)"
                         R"({"goods_id":"9","barcode":"692","goods_no":"","name":"水","costprice":"0",)"
                         R"("price":"1","guige":"","amount":"0","class_name":"","price2":"0","sold":"0",)"
                         R"("ifaddup":"0","ifdis":"0","hide":"0","in_date":"2024-03-08"}]})"));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("商品库存信息已上报到云数据库")});
}

// With no members the upload still posts exactly one document, whose rows array is empty, and
// reports success.
TEST_F(Upload, AnEmptyTablePostsNoRowsOnce) {
    runMembers();
    ASSERT_EQ(cloudApi.count(kMembers), 1);
    EXPECT_EQ(cloudApi.requests(kMembers)[0].body, QByteArray(R"({"shopid":"S01","rows":[]})"));
    EXPECT_EQ(seam.lastText(), QStringLiteral("会员信息已上报到云数据库"));
}

// 2500 members go as three documents of 1000, 1000 and 500 rows. `next` runs across all documents,
// so card ids must continue C00000 to C02499 without gaps or repeats across batch boundaries.
TEST_F(Upload, ThousandsGoInBatchesInTableOrder) {
    addMembers(2500);
    runMembers();
    const auto requests = cloudApi.requests(kMembers);
    ASSERT_EQ(requests.size(), 3u);
    int next = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        const QJsonArray rows = requests[i].json().value(QStringLiteral("rows")).toArray();
        EXPECT_EQ(rows.size(), i < 2 ? 1000 : 500);
        for (const QJsonValue& row : rows)
            EXPECT_EQ(row.toObject().value(QStringLiteral("card_id")).toString(),
                      QStringLiteral("C%1").arg(next++, 5, 10, QChar(u'0')));
    }
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("会员信息已上报到云数据库")});
}

// The first batch is answered with success and the second with the case's answer. A refusal or a
// body that is not JSON gives the not-accepted message. An HTTP 500 even with a success body, an
// empty body or a stall gives the cannot-connect message. Each message reports 1000 of 2500 sent.
TEST_F(Upload, ABatchNotTakenEndsTheUpload) {
    const struct {
        fake::Answer answer;
        QString text;
    } cases[] = {
        {fake::Answer::failure(), QStringLiteral("会员信息上报失败：云端未接受，已上报1000条，共2500条。")},
        {fake::Answer::json("not json"), QStringLiteral("会员信息上报失败：云端未接受，已上报1000条，共2500条。")},
        {fake::Answer::json(R"({"success":"true"})", 500),
         QStringLiteral("会员信息上报失败：无法连接云端，已上报1000条，共2500条。")},
        {fake::Answer::json(""), QStringLiteral("会员信息上报失败：无法连接云端，已上报1000条，共2500条。")},
        {fake::Answer::stall(2500), QStringLiteral("会员信息上报失败：无法连接云端，已上报1000条，共2500条。")},
    };
    addMembers(2500);
    for (const auto& c : cases) {
        // The reset runs per case: requests and seam are cleared, success is restored as the
        // default, then two one-time answers are queued in order, so the second document gets
        // c.answer.
        cloudApi.clear();
        seam.clear();
        cloudApi.answer(kMembers, fake::Answer::success());
        cloudApi.answerOnce(kMembers, fake::Answer::success());
        cloudApi.answerOnce(kMembers, c.answer);
        runMembers();
        EXPECT_EQ(cloudApi.count(kMembers), 2) << c.text.toStdString(); // batch 3 never posted
        EXPECT_EQ(seam.texts(), QStringList{c.text});
        // The failure is shown as an error message, not as information.
        EXPECT_EQ(seam.messages.value(0).kind, ui::MessageKind::Error);
    }
}

// The stalled first document gives time to click cancel. The batch already sent still counts: the
// message reports 1000 of 2500 and no second document is posted.
TEST_F(Upload, CancelStopsBetweenBatches) {
    addMembers(2500);
    cloudApi.answerOnce(kMembers, fake::Answer::stall(500));
    // While the first document waits for its answer, the window already says how many go.
    runMembers(1, QStringLiteral("正在上报：0/2500"));
    EXPECT_EQ(cloudApi.count(kMembers), 1);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("已取消上报，已上报1000条，共2500条。")});
}

// With cloud.ini removed and the real transport used, nothing reaches the fake, and the message
// uses the cannot-connect wording with 0 of 3 sent.
TEST_F(Upload, AShopWithoutCloudIniIsOffline) {
    QFile::remove(cloud::CloudConfig::filePath());
    addMembers(3);
    seam.modals.push_back([](QDialog& dialog) {
        test::showModal(dialog);
        waitClosed(dialog);
        return dialog.result();
    });
    uploadMembers(nullptr, shop.db().path(), QStringLiteral("https://api.shop.invalid"), QStringLiteral("S01"),
                  transportPost(cloudTransport()));
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("会员信息上报失败：无法连接云端，已上报0条，共3条。")});
    EXPECT_EQ(cloudApi.count(kMembers), 0);
}

} // namespace
