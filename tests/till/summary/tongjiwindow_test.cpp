// The daily summary window on the real till, opened by F4 and worked from the keyboard.
#include "../side/sidewindow.h"
#include "summaryorders.h"

#include "platform/textcodec.h"
#include "till/dialogs/textgrid.h"
#include "till/receipt/receiptprinter.h"
#include "till/summary/tongjiform.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace shop;
using namespace shop::till;
using test::addOrder;

namespace {

// Tests the daily summary dialog on a running till, opened with F4 and worked by keys and clicks.
// The fixture seeds a fixed set of orders, opens the dialog and hands it to a driving lambda. Its
// helpers read the dialog's figures as the texts of its eight total fields and its grid rows, or
// read the text printout back from disk. Each test checks what the dialog shows, then what it
// wrote, sent or posted through the recording cloud and message seams once the dialog has closed.
class SummaryWindow : public test::SideWindow {
protected:
    // Two cashiers' orders of today (30 June 2025) and one of yesterday, in place of any before.
    void orders() {
        // The goods and orders of earlier tests are cleared, and O'Neil is deleted before being
        // re-added, so the insert below cannot clash when one test calls this more than once.
        for (const char* sql : {"delete from order_detail", "delete from orderlist", "delete from goods",
                                "delete from seller where seller='O''Neil'"})
            db().exec(QString::fromUtf8(sql));
        // Every line of every seeded order is for this one towel, so the goods grid holds a single
        // row.
        const qint64 towel = test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("毛巾")});
        // The doubled quote is SQL escaping, so the stored name is O'Neil, which also exercises
        // quoting in the dialog's own queries.
        db().exec(QStringLiteral("insert into seller(seller,pass,admin) values('O''Neil','',0)"));
        // Yesterday's order is large (99, 9 towels) so that any leak into today's figures would
        // show at once.
        addOrder(db(), {.id = QStringLiteral("50629180000"),
                        .date = QStringLiteral("2025-06-29 18:00:00"),
                        .total = 99,
                        .cash = 99,
                        .lines = {{towel, 9, 99}}});
        addOrder(db(), {.id = QStringLiteral("50630090000"),
                        .date = QStringLiteral("2025-06-30 09:00:00"),
                        .total = 25,
                        .cash = 25,
                        .lines = {{towel, 2, 25}}});
        // The yinlian and weixin fields are both 40 while the total is 40, so the shown yinlian
        // and weixin totals each read 40.
        addOrder(db(), {.id = QStringLiteral("50630093000"),
                        .date = QStringLiteral("2025-06-30 09:30:00"),
                        .seller = QStringLiteral("O'Neil"),
                        .total = 40,
                        .yinlian = 40,
                        .weixin = 40,
                        .lines = {{towel, 3, 40}}});
        // A return: negative total, cash and amount, made by the default cashier.
        addOrder(db(), {.id = QStringLiteral("50630094000"),
                        .date = QStringLiteral("2025-06-30 09:40:00"),
                        .total = -10,
                        .cash = -10,
                        .lines = {{towel, -1, -10}}});
    }
    // Order: order count, goods count, sales, cash, card, yinlian, weixin, zhifb; the tests
    // compare whole lists or slices such as mid(0, 4).
    static QStringList totals(const TtongjiForm& t) {
        return {t.countEdit->text(), t.goodscountEdit->text(), t.moneyEdit->text(), t.xianjinEdit->text(),
                t.kafuEdit->text(),  t.yinlianEdit->text(),    t.wxpayEdt->text(),  t.zfbpayEdt->text()};
    }
    static QStringList row(const TextGrid& grid, int r) {
        QStringList texts;
        for (int c = 0; c < grid.gridModel().columnCount(); ++c)
            texts.append(grid.gridModel().text(r, c));
        return texts;
    }
    // F4 is pressed on the till; open then passes the TtongjiForm that appears to drive.
    void openSummary(std::function<void(TtongjiForm&)> drive) {
        open<TtongjiForm>([this] { press(Qt::Key_F4); }, std::move(drive));
    }
    // Returns an empty list when no printout file was written, which lets tests compare a value()
    // at an index without crashing.
    QStringList printedLines() {
        QFile file(till.shop.path(QStringLiteral("日统计.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        // Equal counts mean no bare LF appears anywhere in the file.
        EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')); // every line ends with CR LF
        // The file is decoded from GB18030, and empty lines are dropped, so indexes count only
        // lines with text.
        return fromGb18030(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST_F(SummaryWindow, TodayAtFirstThenEnterAnywhereQueriesTheChosenCashierAndDay) {
    orders();
    startSide();
    openSummary([this](TtongjiForm& t) {
        EXPECT_EQ(t.windowTitle(), QStringLiteral("日统计表"));
        // The date starts on the till's today, 30 June 2025.
        EXPECT_EQ(t.ritongjidate->date(), QDate(2025, 6, 30));
        QStringList cashiers;
        for (int i = 0; i < t.sellerCbx->count(); ++i)
            cashiers.append(t.sellerCbx->itemText(i));
        // The first entry stands for all cashiers; the others follow the seller table, with O'Neil
        // last.
        EXPECT_EQ(cashiers,
                  (QStringList{QStringLiteral("所有收银员"), QStringLiteral("收银员"), QStringLiteral("O'Neil")}));
        // Every cashier's orders of today; the return counts with its sign.
        EXPECT_EQ(totals(t),
                  (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("￥55.00"),
                               QStringLiteral("￥15.00"), QStringLiteral("￥0.00"), QStringLiteral("￥40.00"),
                               QStringLiteral("￥40.00"), QStringLiteral("￥0.00")}));
        // Rows are today's 25, 40 and -10 orders by time; the totals above are 25+40-10 = 55,
        // goods 2+3-1 = 4 and cash 25-10 = 15, with yesterday's 99 left out.
        ASSERT_EQ(t.orderGrid->gridModel().rowCount(), 3);
        // Zero amounts show as empty cells in the grid, while the total fields show ￥0.00.
        EXPECT_EQ(row(*t.orderGrid, 1),
                  (QStringList{QStringLiteral("50630093000"), QStringLiteral("￥40.00"), QString(),
                               QStringLiteral("￥40.00"), QStringLiteral("￥40.00"), QString(), QString(), QString(),
                               QString(), QStringLiteral("O'Neil")}));
        // Row numbers in the vertical header start at 1.
        EXPECT_EQ(t.orderGrid->gridModel().headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
        EXPECT_EQ(row(*t.goodsGrid, 0), (QStringList{QStringLiteral("6901"), QStringLiteral("毛巾"), QString(),
                                                     QStringLiteral("4"), QStringLiteral("￥55.00")}));
        // No placeholder text appears while rows are shown.
        EXPECT_EQ(t.orderGrid->shownEmptyText(), QString());

        // One cashier, whose name has a quote: Enter in the date field.
        t.sellerCbx->setCurrentIndex(2);
        QTest::keyClick(t.ritongjidate, Qt::Key_Return);
        // Only O'Neil's 40 order: 1 order, 3 towels, ￥40.00, no cash.
        EXPECT_EQ(totals(t).mid(0, 4), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("￥40.00"),
                                                    QStringLiteral("￥0.00")}));

        // A day without orders: Enter on a button queries, it does not press the button.
        t.ritongjidate->setDate(QDate(2025, 6, 28));
        t.sBitBtn1->setFocus();
        QTest::keyClick(t.sBitBtn1, Qt::Key_Return);
        // No printout file exists, which proves the print button was not pressed.
        EXPECT_FALSE(QFileInfo::exists(till.shop.path(QStringLiteral("日统计.txt"))));
        // With no orders, the count field is left empty, yet the other figures read zero.
        EXPECT_EQ(totals(t), (QStringList{QString(), QStringLiteral("0"), QStringLiteral("￥0.00"),
                                          QStringLiteral("￥0.00"), QStringLiteral("￥0.00"), QStringLiteral("￥0.00"),
                                          QStringLiteral("￥0.00"), QStringLiteral("￥0.00")}));
        EXPECT_EQ(t.orderGrid->shownEmptyText(), QStringLiteral("无数据"));
        EXPECT_EQ(t.goodsGrid->shownEmptyText(), QStringLiteral("无数据"));
        // The cashier shown is the one chosen for the last query, kept even when that query finds
        // nothing.
        EXPECT_EQ(t.shown().cashierText, QStringLiteral("O'Neil"));

        // Escape works from any field and rejects the dialog.
        QTest::keyClick(t.sellerCbx, Qt::Key_Escape);
        EXPECT_EQ(t.result(), QDialog::Rejected);
        EXPECT_FALSE(t.isVisible());
    });
    // The whole run raises no message box.
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

TEST_F(SummaryWindow, PrintoutNamesTheFiguresShownAndPrintsTheDayReportToItsOwnPdf) {
    orders();
    startSide("printer=打印到PDF文件\n");
    openSummary([this](TtongjiForm& t) {
        // Cashier 1 is 收银员; Enter queries their today: the 25 and -10 orders, so 2 orders, 1
        // towel, ￥15.00.
        t.sellerCbx->setCurrentIndex(1);
        QTest::keyClick(t.sellerCbx, Qt::Key_Return);
        // Changed but not queried: the printout is of the figures on the screen.
        t.sellerCbx->setCurrentIndex(2);
        t.ritongjidate->setDate(QDate(2025, 6, 29));
        QTest::mouseClick(t.sBitBtn1, Qt::LeftButton);
        const QStringList lines = printedLines();
        // The printout starts with the ESC @ printer reset; the date and time lines follow, then
        // the figures.
        ASSERT_EQ(lines.size(), 21);
        EXPECT_EQ(lines[0], QStringLiteral("\x1b@"));
        EXPECT_EQ(lines[3], QStringLiteral("打印日期:2025-06-30"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^打印时间:\\d\\d:\\d\\d:\\d\\d$")).match(lines[4]).hasMatch());
        EXPECT_EQ(lines.mid(5, 9),
                  (QStringList{QStringLiteral("收银员:收银员"), QString(32, u'-'), QStringLiteral("本日销售单数：2"),
                               QStringLiteral("销售商品数量：1"), QStringLiteral("  本日销售额：￥15.00"),
                               QStringLiteral("    收来现金：￥15.00"), QStringLiteral("    银联支付：￥0.00"),
                               QStringLiteral("  充值卡支付：￥0.00"), QStringLiteral(" ")}));
    });
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
    const QString pdf = till.shop.path(QStringLiteral("日统计.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // The day report goes to its own 日统计.pdf, not to a shared output file.
    EXPECT_FALSE(QFileInfo::exists(till.shop.path(QStringLiteral("output.pdf"))));
    const QString text = test::pdfText(pdf);
    for (const char* expected : {"日小结", "打印日期:2025-06-30", "收银员:收银员", "本日销售额：￥15.00", "签字："})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC)))
            << expected << '\n'
            << text.toStdString();
    // The report's page is 58 mm wide (164 points) and only as long as its 21 lines.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                                             .match(QString::fromUtf8(info.readAllStandardOutput()));
    ASSERT_TRUE(size.hasMatch());
    // 58 mm is 58 / 25.4 * 72, about 164.4 points.
    EXPECT_NEAR(size.captured(1).toDouble(), 58 / 25.4 * 72, 1.0);
    // The height must lie between 60 mm (about 170 points) and 150 mm (about 425 points), so the
    // page fits its lines rather than a full sheet.
    EXPECT_GT(size.captured(2).toDouble(), 60 / 25.4 * 72);
    EXPECT_LT(size.captured(2).toDouble(), 150 / 25.4 * 72);
}

// dayin=1 in the settings stops the PDF while the text file is still written.
TEST_F(SummaryWindow, PrintingSwitchedOffWritesTheFileOnly) {
    startSide("printer=打印到PDF文件\ndayin=1\n");
    openSummary([](TtongjiForm& t) { QTest::mouseClick(t.sBitBtn1, Qt::LeftButton); });
    // Index 7 is the order-count line; no orders were seeded here, so the empty count field leaves
    // it ending at the colon.
    EXPECT_EQ(printedLines().value(7), QStringLiteral("本日销售单数："));
    EXPECT_FALSE(QFileInfo::exists(till.shop.path(QStringLiteral("日统计.pdf"))));
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

// The button is usable only when the cloud reports SMS on; a message goes out only when dx=1 is
// also set.
TEST_F(SummaryWindow, SmsToTheOwnerOnlyWithSmsOnAndTheSetting) {
    const struct {
        const char* what;
        bool smsOn;
        const char* ini;
        bool sends;
    } cases[] = {
        {"SMS off", false, "dx=1\nmobile=13800138000\n", false},
        {"no SMS notices set", true, "mobile=13800138000\n", false},
        {"SMS on and set", true, "dx=1\nmobile=13800138000\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The till form and the cloud recorder are rebuilt for each case, so nothing sent in one
        // case is counted in the next.
        till.form.reset();
        cloud = std::make_shared<test::RecordingCloudCalls>();
        cloud->sms = c.smsOn;
        orders();
        startSide(c.ini);
        openSummary([&](TtongjiForm& t) {
            EXPECT_EQ(t.sBitBtn2->isEnabled(), c.smsOn);
            EXPECT_EQ(t.sBitBtn2->toolTip(), c.smsOn ? QString() : QStringLiteral("短信功能未启动"));
            t.sBitBtn2->click();
            if (c.sends) {
                ASSERT_TRUE(messagesShown());
            }
        });
        if (!c.sends) {
            EXPECT_TRUE(cloud->sent().empty());
            EXPECT_TRUE(till.seam.messages.isEmpty());
            continue;
        }
        ASSERT_EQ(cloud->sent().size(), 1u);
        EXPECT_EQ(cloud->sent()[0].first, QStringLiteral("13800138000"));
        // The text uses the all-cashier figures for today: 3 orders, 4 towels, ￥55.00.
        EXPECT_TRUE(cloud->sent()[0].second.startsWith(
            QStringLiteral("日统计通知:累计销售单数:3,卖出商品数量:4销售额:￥55.00(06月30日")))
            << cloud->sent()[0].second.toStdString();
        EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("已发短信通知:发送成功")});
    }
}

// Every case except a successful post ends in one message; only the wrong-day case and success are
// notices, the rest show the same error.
TEST_F(SummaryWindow, DayEndReportOnlyForTodayAndSaysWhenItFailed) {
    const QString failed = QStringLiteral("日结推送失败!");
    const struct {
        const char* what;
        const char* shopId;
        // A value of 1 leaves services without a 微信日结 row; any other value is stored as that row's
        // isuse, and the cases show -1 letting the post go ahead while 0 does not.
        int isuse; // the "微信日结" switch; 0: no row
        bool online;
        const char* answer;
        bool yesterday;
        QString said;
        bool posts;
    } cases[] = {
        {"another day", "S01", -1, true, R"({"success":"true"})", true, QStringLiteral("只能对当天进行日记推送!"),
         false},
        {"no shop id", "", -1, true, R"({"success":"true"})", false, failed, false},
        {"switch off", "S01", 0, true, R"({"success":"true"})", false, failed, false},
        {"no switch", "S01", 1, true, R"({"success":"true"})", false, failed, false},
        {"offline", "S01", -1, false, R"({"success":"true"})", false, failed, false},
        {"refused", "S01", -1, true, R"({"success":"false"})", false, failed, true},
        {"no answer", "S01", -1, true, "", false, failed, true},
        {"sent", "S01", -1, true, R"({"success":"true"})", false, QStringLiteral("日结推送成功!"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        till.form.reset();
        cloud = std::make_shared<test::RecordingCloudCalls>();
        cloud->online = c.online;
        cloud->answer = QString::fromUtf8(c.answer);
        // Emptied each round, because the insert below would otherwise pile up 微信日结 rows across
        // cases.
        db().exec(QStringLiteral("delete from services"));
        orders();
        db().exec(QStringLiteral("update shop_info set shopid=:id,shop_name='悦然'"),
                  {{QStringLiteral("id"), QString::fromUtf8(c.shopId)}});
        if (c.isuse != 1)
            db().exec(QStringLiteral("insert into services(sername,isuse) values('微信日结',:u)"),
                      {{QStringLiteral("u"), c.isuse}});
        startSide();
        openSummary([&](TtongjiForm& t) {
            // Querying another day before pressing is what makes the dialog refuse the day-end
            // report.
            if (c.yesterday) {
                t.ritongjidate->setDate(QDate(2025, 6, 29));
                QTest::keyClick(t.ritongjidate, Qt::Key_Return);
            }
            t.sBitBtn3->click();
            ASSERT_TRUE(messagesShown());
        });
        ASSERT_EQ(till.seam.texts(), QStringList{c.said});
        EXPECT_EQ(till.seam.messages[0].kind, c.said == failed ? ui::MessageKind::Error : ui::MessageKind::Notice);
        // A failed answer, whether refused or empty, still counts as one post; the checks that
        // fail earlier send nothing.
        ASSERT_EQ(cloud->posts().size(), c.posts ? 1u : 0u);
        if (c.posts) {
            EXPECT_EQ(cloud->posts()[0].first, QStringLiteral("/wx/msg/day"));
            // The figures are today's for all cashiers: sale 55, number 3, amount 4, cash 15, bank
            // 40 from yinlian alone, and back 1 for the single negative order.
            EXPECT_EQ(QString::fromUtf8(cloud->posts()[0].second),
                      QStringLiteral("{\"shopid\":\"S01\",\"shopname\":\"悦然\",\"sale\":\"55\",\"number\":\"3\","
                                     "\"amount\":\"4\",\"cash\":\"15\",\"bank\":\"40\",\"card\":\"0\",\"seller\":"
                                     "\"收银员\",\"back\":\"1\"}"));
        }
    }
}

} // namespace
