// The HTTP client and the cloud API's envelope against the fake cloud API on loopback: what each
// kind of answer (or none) gives the caller, within the time-outs, and what goes over the wire.
#include "cloud/cloudapi.h"
#include "cloud/http.h"
#include "fakes/fakecloudapi.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <thread>

using namespace shop;
using namespace shop::cloud;
using fake::Answer;

namespace {

// The API path every case below is answered on.
const QString kPath = QStringLiteral("/wx/msg/order");

class HttpClient : public ::testing::Test {
protected:
    // The one-second time-outs here set the bounds the elapsed-time checks allow for.
    HttpClient() { test::writeCloudIni({.api = api.base(), .connectTimeout = 1, .timeout = 1}); }

    test::TempShop shop;
    fake::FakeCloudApi api;
};

TEST_F(HttpClient, EachAnswerGivesTheCallerWhatItMeans) {
    struct Case {
        const char* name;
        Answer answer;
        QString postText;           // HttpPost's result
        HttpReply::Outcome outcome; // the reply's outcome
        bool success;               // CloudAnswer::success()
    };
    // HttpPost gives the body only for a 2xx answer: a 500 with a success body, or a 404, gives an
    // empty string and Refused. success() holds only for "true" as a string or JSON true inside an
    // object, so 1, an array or garbage are answered but not successes.
    const Case cases[] = {
        {"success as a string", Answer::json(R"({"success":"true","msg":"好"})"),
         QStringLiteral(R"({"success":"true","msg":"好"})"), HttpReply::Outcome::Answered, true},
        {"success as JSON true", Answer::json(R"({"success":true})"), QStringLiteral(R"({"success":true})"),
         HttpReply::Outcome::Answered, true},
        {"refusal", Answer::json(R"({"success":"false","msg":"no"})"),
         QStringLiteral(R"({"success":"false","msg":"no"})"), HttpReply::Outcome::Answered, false},
        {"success 1 is not true", Answer::json(R"({"success":1})"), QStringLiteral(R"({"success":1})"),
         HttpReply::Outcome::Answered, false},
        {"empty answer", Answer::json(""), QString(), HttpReply::Outcome::Answered, false},
        {"garbage", Answer::json("<html>busy</html>"), QStringLiteral("<html>busy</html>"),
         HttpReply::Outcome::Answered, false},
        {"a JSON array", Answer::json(R"([{"success":"true"}])"), QStringLiteral(R"([{"success":"true"}])"),
         HttpReply::Outcome::Answered, false},
        {"500 with a success body", Answer::json(R"({"success":"true"})", 500), QString(), HttpReply::Outcome::Refused,
         false},
        {"404", Answer::json("", 404), QString(), HttpReply::Outcome::Refused, false},
        {"stall past the time-out", Answer::stall(5000), QString(), HttpReply::Outcome::NoAnswer, false},
        {"dropped mid-answer", Answer::drop(), QString(), HttpReply::Outcome::NoAnswer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued twice because each answer is used once: the first by HttpPost, the second by
        // CloudApi::post.
        api.answerOnce(kPath, c.answer);
        api.answerOnce(kPath, c.answer);
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(HttpPost(api.base() + kPath, QStringLiteral("{}")), c.postText);
        const CloudAnswer answer =
            CloudApi(CloudConfig::load()).post(kPath, {{QStringLiteral("a"), QStringLiteral("1")}});
        // Two calls, each back within the one-second time-out.
        EXPECT_LT(timer.elapsed(), 3500);
        EXPECT_EQ(answer.outcome, c.outcome);
        EXPECT_EQ(answer.success(), c.success);
        // Only a reply that never came counts as unanswered; a refusal is still an answer.
        EXPECT_EQ(answer.answered(), c.outcome != HttpReply::Outcome::NoAnswer);
    }
}

TEST_F(HttpClient, NoServerAndBadAddressesGiveNothing) {
    // Listening and then closing leaves a local port with no listener, so a connection to it gets
    // no answer; the reserved .invalid domain never resolves.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closed = probe.serverPort();
    probe.close();
    const struct {
        QString url;
        HttpReply::Outcome outcome;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/x").arg(closed), HttpReply::Outcome::NoAnswer},
        {QStringLiteral("ftp://127.0.0.1:%1/x").arg(api.port()), HttpReply::Outcome::BadAddress},
        {QStringLiteral("file:///etc/passwd"), HttpReply::Outcome::BadAddress},
        {QStringLiteral("not an address"), HttpReply::Outcome::BadAddress},
        {QStringLiteral("https://api.shop.invalid/x"), HttpReply::Outcome::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        HttpRequest request;
        request.url = c.url;
        EXPECT_EQ(httpRequest(request, HttpLimits::forApi(CloudConfig::load())).outcome, c.outcome);
        EXPECT_TRUE(HttpPost(c.url, QStringLiteral("{}")).isEmpty());
        EXPECT_TRUE(HttpGet(c.url).isEmpty());
    }
}

TEST_F(HttpClient, ALargeAnswerArrivesWholeAndChineseGoesBothWays) {
    QByteArray large = R"({"success":"true","text":")";
    // Repeats a non-ASCII word and a digit until the body passes 200 KiB; the byte comparison
    // shows the answer arrived whole and undamaged.
    for (int i = 0; large.size() < 200 * 1024; ++i)
        large += "会员" + QByteArray::number(i % 10);
    large += R"("})";
    api.answerOnce(kPath, Answer::json(large));
    EXPECT_EQ(HttpPost(api.base() + kPath, QStringLiteral(R"({"shopname":"悦然生活馆"})")).toUtf8(), large);
    const fake::Request sent = api.requests(kPath).back();
    EXPECT_EQ(sent.body, QStringLiteral(R"({"shopname":"悦然生活馆"})").toUtf8());
    // As it is: no content type, the program's own agent.
    EXPECT_TRUE(sent.contentType.isEmpty());
    EXPECT_EQ(sent.agent, "Lornbeckapp");
}

TEST_F(HttpClient, ABodyKeepsItsMembersInOrderAndEveryValueIsText) {
    // The fields keep their order on the wire. 12.5 becomes fen "1250", and the quote, backslash
    // and newline in auth_code arrive unchanged; an empty card_id is still sent as an empty
    // string.
    const Fields fields = {{QStringLiteral("product"), QStringLiteral("悦然的微信支付订单")},
                           {QStringLiteral("price"), fenText(12.5)},
                           {QStringLiteral("auth_code"), QStringLiteral("13\"4\\5\n")},
                           {QStringLiteral("shopid"), QStringLiteral("S1")},
                           {QStringLiteral("card_id"), QString()}};
    CloudApi(CloudConfig::load()).post(kPath, fields);
    const fake::Request sent = api.requests(kPath).back();
    EXPECT_EQ(sent.memberNames(),
              (QStringList{QStringLiteral("product"), QStringLiteral("price"), QStringLiteral("auth_code"),
                           QStringLiteral("shopid"), QStringLiteral("card_id")}));
    EXPECT_EQ(sent.field(QStringLiteral("price")), QStringLiteral("1250"));
    EXPECT_EQ(sent.field(QStringLiteral("auth_code")), QStringLiteral("13\"4\\5\n"));
    EXPECT_EQ(sent.field(QStringLiteral("card_id")), QString());
    EXPECT_EQ(sent.field(QStringLiteral("product")), QStringLiteral("悦然的微信支付订单"));
}

// Rounded to the cent first: 0.1 + 0.2 gives 0.3 and 30, 19.999999999 gives 20 and 2000, 1e-9
// gives 0, and -0.001 gives "0" with no minus sign.
TEST(CloudMoneyText, RoundedToTheCentThenShortest) {
    const struct {
        double value;
        const char* decimal;
        const char* fen;
    } cases[] = {
        {12.5, "12.5", "1250"},   {25, "25", "2500"},           {0.29, "0.29", "29"},
        {0.1 + 0.2, "0.3", "30"}, {-3.2, "-3.2", "-320"},       {0, "0", "0"},
        {1e-9, "0", "0"},         {19.999999999, "20", "2000"}, {1234567.89, "1234567.89", "123456789"},
        {-0.001, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(c.value), QLatin1String(c.decimal)) << c.value;
        EXPECT_EQ(fenText(c.value), QLatin1String(c.fen)) << c.value;
    }
}

// Only "1", as text or as a number, counts as online; "true", an empty body, a 503 and a stall
// past the time-out do not.
TEST_F(HttpClient, TheConsolesNetworkCheckWantsOne) {
    const struct {
        Answer answer;
        bool online;
    } cases[] = {
        {Answer::json(R"({"success":"1"})"), true},       {Answer::json(R"({"success":1})"), true},
        {Answer::json(R"({"success":"true"})"), false},   {Answer::json(""), false},
        {Answer::json(R"({"success":"1"})", 503), false}, {Answer::stall(4000), false},
    };
    for (const auto& c : cases) {
        api.answerOnce(QStringLiteral("/common/shop/check_network"), c.answer);
        EXPECT_EQ(CheckNetwork(), c.online);
    }
    EXPECT_EQ(api.requests(QStringLiteral("/common/shop/check_network")).back().method, QStringLiteral("GET"));
}

TEST(HttpsClient, TrustsTheConfiguredAuthorityOnly) {
    test::TempShop shop;
    // A fake API over TLS. Without the authority the handshake fails and the server logs no
    // request; once the authority is in cloud.ini, a scheme written in capitals works as well.
    fake::FakeCloudApi secure(true);
    const QString https = QStringLiteral("https://127.0.0.1:%1%2").arg(secure.port()).arg(kPath);
    const QString upper = QStringLiteral("HTTPS://127.0.0.1:%1%2").arg(secure.port()).arg(kPath);
    const QString plain = QStringLiteral("http://127.0.0.1:%1%2").arg(secure.port()).arg(kPath);

    test::writeCloudIni({.api = secure.base()});
    EXPECT_TRUE(HttpPost(https, QStringLiteral("{}")).isEmpty()) << "an unknown authority is not trusted";
    EXPECT_EQ(secure.count(kPath), 0);

    test::writeCloudIni({.api = secure.base(), .ca = fake::caCertificate()});
    EXPECT_EQ(HttpPost(https, QStringLiteral("{}")), QStringLiteral(R"({"success":"true"})"));
    EXPECT_EQ(HttpPost(upper, QStringLiteral("{}")), QStringLiteral(R"({"success":"true"})"));
    EXPECT_EQ(secure.count(kPath), 2);
    // Plain HTTP to a TLS port gets no answer it can read.
    EXPECT_TRUE(HttpPost(plain, QStringLiteral("{}")).isEmpty());
}

TEST_F(HttpClient, ADownloadReplacesTheFileOnlyWhenWhole) {
    const QString target = shop.path(QStringLiteral("qrcode.jpg"));
    // A fresh download must start with the JPEG marker. A 404 or a dropped answer afterwards
    // leaves the old file at its old size and no ".part" file; a refused connection to port 1
    // creates neither file.
    ASSERT_TRUE(DownloadFile(api.base() + fake::memberQrPath(QStringLiteral("C01")), target));
    QFile first(target);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_TRUE(first.readAll().startsWith("\xFF\xD8")); // a JPEG
    first.close();
    const qint64 size = QFileInfo(target).size();

    api.answerOnce(QStringLiteral("/missing"), Answer::json("not found", 404));
    EXPECT_FALSE(DownloadFile(api.base() + QStringLiteral("/missing"), target));
    api.answerOnce(QStringLiteral("/broken"), Answer::drop());
    EXPECT_FALSE(DownloadFile(api.base() + QStringLiteral("/broken"), target));
    EXPECT_EQ(QFileInfo(target).size(), size) << "the old file stays";
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));

    const QString none = shop.path(QStringLiteral("none.jpg"));
    EXPECT_FALSE(DownloadFile(QStringLiteral("http://127.0.0.1:1/x"), none));
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_FALSE(QFile::exists(none + QStringLiteral(".part")));
}

TEST_F(HttpClient, TheStopFlagEndsAStalledRequestAtOnce) {
    // The answer stalls 10 s against a 30 s total, and the flag is set after 200 ms; Stopped well
    // under 2.5 s shows the stop cut the wait short.
    api.answerOnce(kPath, Answer::stall(10000));
    std::atomic<bool> stop{false};
    HttpLimits limits = HttpLimits::forApi(CloudConfig::load());
    limits.totalSeconds = 30;
    limits.stop = &stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
    });
    QElapsedTimer timer;
    timer.start();
    HttpRequest request;
    request.method = "POST";
    request.url = api.base() + kPath;
    EXPECT_EQ(httpRequest(request, limits).outcome, HttpReply::Outcome::Stopped);
    // The library looks at the flag at least once a second while it waits.
    EXPECT_LT(timer.elapsed(), 2500);
    stopper.join();
}

TEST_F(HttpClient, RequestsSharingADeadlineGetWhatIsLeft) {
    // answer rather than answerOnce, so every request stalls. endingIn(1) sets one deadline a
    // second away, shared by both requests; the second gets only what is left, so both are done in
    // under 1.6 s even though totalSeconds is 10.
    api.answer(kPath, Answer::stall(3000));
    HttpLimits limits = HttpLimits::forApi(CloudConfig::load());
    limits.totalSeconds = 10;
    limits.endingIn(1);
    QElapsedTimer timer;
    timer.start();
    HttpRequest request;
    request.method = "POST";
    request.url = api.base() + kPath;
    EXPECT_EQ(httpRequest(request, limits).outcome, HttpReply::Outcome::NoAnswer);
    EXPECT_EQ(httpRequest(request, limits).outcome, HttpReply::Outcome::NoAnswer);
    EXPECT_LT(timer.elapsed(), 1600) << "both within the one shared second";
}

} // namespace
