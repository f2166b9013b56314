// The birthday reminder: who has a birthday on a day by either calendar, through the index on
// birthdays; the window opened by F2 and by the menu; the birthday SMS.
#include "../side/sidewindow.h"

#include "db/schema.h"
#include "platform/textcodec.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "till/birthdays/birthdaylist.h"
#include "till/birthdays/birthremindform.h"
#include "till/dialogs/textgrid.h"

#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeZone>
#include <QToolButton>

using namespace shop;
using namespace shop::till;

namespace {

// A member to add: card, birthday text, lunar flag (0 solar, -1 lunar in these tests) and a
// telephone that defaults to eleven digits.
struct Born {
    const char* card;
    const char* birthday;
    int lunar;
    const char* tel = "13800138000";
};

// The name is the card prefixed with 会员, which the SMS expectation reads as 会员A; addup 30 and
// exchange 5 are what the window shows as 25.0 points.
void addBorn(db::Connection& c, const Born& b) {
    test::addMember(c, {.card = QString::fromUtf8(b.card),
                        .name = QStringLiteral("会员") + QString::fromUtf8(b.card),
                        .tel = QString::fromUtf8(b.tel),
                        .birthday = QString::fromUtf8(b.birthday),
                        .lunar = b.lunar,
                        .addup = 30,
                        .exchange = 5});
}

// Card ids in the order returned, so a test checks both who is found and in what order.
QStringList cards(const std::vector<BirthdayMember>& members) {
    QStringList out;
    for (const BirthdayMember& m : members)
        out.append(m.cardId);
    return out;
}

// birthdayTexts gives a day's solar and lunar month-day texts; the cases include a leap month's
// first day and 1 January, whose lunar date is 12月2日.
TEST(BirthdayList, TodayAndTomorrowByEitherCalendar) {
    const struct {
        QDate day;
        const char* solar;
        const char* lunar;
    } texts[] = {
        {QDate(2024, 9, 17), "9月17日", "8月15日"}, // the Mid-Autumn festival
        {QDate(2023, 3, 22), "3月22日", "2月1日"},  // the first day of a leap second month
        {QDate(2025, 1, 1), "1月1日", "12月2日"},   // the day after 31 December
    };
    for (const auto& t : texts) {
        const BirthdayTexts got = birthdayTexts(t.day);
        EXPECT_EQ(got.solar, QString::fromUtf8(t.solar));
        EXPECT_EQ(got.lunar, QString::fromUtf8(t.lunar));
    }

    test::TempShop shop;
    // The list also holds near misses that must not be found: ZERO's leading zero, EMPTY's empty
    // text, ODD's lunar flag of 1, and S0815, whose text is a lunar date but whose flag is solar.
    const Born born[] = {
        {"S0917", "9月17日", 0}, {"L0815", "8月15日", -1}, {"S0815", "8月15日", 0},  {"ZERO", "09月17日", 0},
        {"EMPTY", "", -1},       {"S0918", "9月18日", 0},  {"L0816", "8月16日", -1}, {"L0201", "2月1日", -1},
        {"S0101", "1月1日", 0},  {"L1202", "12月2日", -1}, {"ODD", "9月17日", 1},
    };
    for (const Born& b : born)
        addBorn(shop.db(), b);
    const struct {
        QDate day;
        QStringList cards;
    } days[] = {
        {QDate(2024, 9, 17), {QStringLiteral("L0815"), QStringLiteral("S0917")}},
        {QDate(2024, 9, 18), {QStringLiteral("L0816"), QStringLiteral("S0918")}},
        {QDate(2023, 3, 22), {QStringLiteral("L0201")}},
        // By the birthday's text: "12月2日" comes before "1月1日".
        {QDate(2025, 1, 1), {QStringLiteral("L1202"), QStringLiteral("S0101")}},
    };
    // Results come sorted by birthday text, so on 17 September the lunar 8月15日 member is listed
    // before the solar 9月17日 one.
    for (const auto& d : days)
        EXPECT_EQ(cards(birthdayMembers(shop.db(), birthdayTexts(d.day))), d.cards) << d.day.toString().toStdString();

    // Without a lunar date nobody is taken for a lunar birthday, not even an empty one.
    EXPECT_EQ(cards(birthdayMembers(shop.db(), {QStringLiteral("9月17日"), QString()})),
              QStringList{QStringLiteral("S0917")});
    // bornOn checked on its own: a lunar member with an empty birthday does not match an empty
    // lunar text.
    BirthdayMember empty;
    empty.lunar = -1;
    EXPECT_FALSE(bornOn(empty, {QStringLiteral("9月17日"), QString()}));

    // The plan must name the member_birthday index and contain no SCAN step, so the lookup does
    // not read the whole member table.
    const QStringList plan = test::queryPlan(shop.db(), birthdayStatement());
    ASSERT_FALSE(plan.isEmpty());
    for (const QString& step : plan)
        EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN"))) << step.toStdString();
    EXPECT_TRUE(plan.join(u' ').contains(QStringLiteral("member_birthday"))) << plan.join(u'\n').toStdString();
}

TEST(BirthdayList, AFileOfTheLastLayoutGetsTheIndex) {
    test::TempShop shop;
    // Drops the index and marks the file as layout 2; the upgrade is expected to report
    // kSchemaVersion - 2 and to create the index again.
    shop.db().execScript(QStringLiteral("DROP INDEX member_birthday; PRAGMA user_version = 2"));
    EXPECT_EQ(db::upgradeSchema(shop.db()), db::kSchemaVersion - 2);
    EXPECT_EQ(shop.db()
                  .scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and "
                                         "name='member_birthday'"))
                  .toInt(),
              1);
}

TEST(BirthdayList, TheSmsNamesTheMemberAndTheShop) {
    // Every [会员名] is replaced, not only the first, and [店名] takes the shop name.
    EXPECT_EQ(birthdaySms(QStringLiteral("[会员名]您好，[店名]祝[会员名]生日快乐！"), QStringLiteral("王芳"),
                          QStringLiteral("悦然")),
              QStringLiteral("王芳您好，悦然祝王芳生日快乐！"));
    // Only eleven-digit numbers are taken as SMS telephones; ten and twelve digits are refused.
    EXPECT_TRUE(smsTelephone(QStringLiteral("13800138000")));
    EXPECT_FALSE(smsTelephone(QStringLiteral("1380013800")));
    EXPECT_FALSE(smsTelephone(QStringLiteral("138001380001")));
}

class BirthdayWindow : public test::SideWindow {
protected:
    // Fixes the clock at 10:00 UTC+8 on the given day, stored as UTC.
    void at(const QDate& day) { Clock::setFixed(QDateTime(day, QTime(10, 0), QTimeZone(8 * 3600)).toUTC()); }
    // One column's texts from the grid's model, top to bottom.
    static QStringList column(const TextGrid& grid, int c) {
        QStringList out;
        for (int r = 0; r < grid.gridModel().rowCount(); ++r)
            out.append(grid.gridModel().text(r, c));
        return out;
    }
};

TEST_F(BirthdayWindow, TodaysAndTomorrowsMembersOnTheirTabsByF2AndByTheMenu) {
    at(QDate(2024, 9, 17));
    for (const Born& b : {Born{"S0917", "9月17日", 0}, Born{"L0815", "8月15日", -1}, Born{"S0918", "9月18日", 0},
                          Born{"L0816", "8月16日", -1}})
        addBorn(db(), b);
    // A name longer than its column's designed width.
    db().exec(QStringLiteral("update member set name='欧阳慕容司马上官皇甫' where card_id='S0917'"));
    startSide();
    // status1 is restored after the first opening, so the second opening shows that the menu sets
    // the message again.
    const QString before = form().status1->text();
    auto check = [&](TbirthRemindForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("会员生日提醒"));
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(w.pages->tabText(0), QStringLiteral("今天过生日的会员"));
        EXPECT_EQ(w.pages->tabText(1), QStringLiteral("明天过生日的会员"));
        EXPECT_EQ(column(*w.todayGrid, 0), (QStringList{QStringLiteral("L0815"), QStringLiteral("S0917")}));
        EXPECT_EQ(column(*w.tomorrowGrid, 0), (QStringList{QStringLiteral("L0816"), QStringLiteral("S0918")}));
        // Points, the lunar box, tomorrow's rows in light blue.
        EXPECT_EQ(column(*w.todayGrid, 3), (QStringList{QStringLiteral("25.0"), QStringLiteral("25.0")}));
        const QModelIndex lunar = w.todayGrid->gridModel().index(0, 6);
        EXPECT_EQ(lunar.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_EQ(w.todayGrid->gridModel().index(1, 6).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        EXPECT_FALSE(w.todayGrid->gridModel().index(0, 0).data(Qt::BackgroundRole).isValid());
        EXPECT_EQ(w.tomorrowGrid->gridModel().index(1, 0).data(Qt::BackgroundRole).value<QColor>(),
                  QColor(QStringLiteral("#A6CAF0")));
        // The card's dates as days; the designed widths, wider where a text needs it.
        EXPECT_EQ(column(*w.todayGrid, 8), (QStringList{QStringLiteral("2030-12-31"), QStringLiteral("2030-12-31")}));
        const int widths[] = {80, 100, 100, 65, 65, 80, 40, 90, 90};
        const QFontMetrics metrics(w.todayGrid->font());
        // Column 6 holds the check box and is left out of the text check; each other column must
        // be at least its designed width and wider than every text in it.
        for (int c = 0; c < 9; ++c) {
            EXPECT_GE(w.todayGrid->columnWidth(c), widths[c]) << c;
            for (int r = 0; r < w.todayGrid->gridModel().rowCount() && c != 6; ++r)
                EXPECT_GT(w.todayGrid->columnWidth(c), metrics.horizontalAdvance(column(*w.todayGrid, c)[r]))
                    << r << "," << c;
        }
        // Column 1 holds the long name and widens past its designed 100, while column 2 stays at
        // exactly 100.
        EXPECT_GT(w.todayGrid->columnWidth(1), widths[1]);
        EXPECT_EQ(w.todayGrid->columnWidth(2), widths[2]);
        // Escape closes the window as rejected.
        QTest::keyClick(w.okBtn, Qt::Key_Escape);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    };
    open<TbirthRemindForm>([this] { press(Qt::Key_F2); }, check);
    EXPECT_EQ(form().status1->text(), QStringLiteral("今明日2位会员过生日"));
    form().status1->setText(before);
    open<TbirthRemindForm>(
        [this] {
            for (QAction* action : form().mainMenu->actions())
                if (action->text() == QStringLiteral("生日提醒 F2"))
                    action->trigger();
        },
        check);
    EXPECT_EQ(form().status1->text(), QStringLiteral("今明日2位会员过生日"));
}

TEST_F(BirthdayWindow, TomorrowOfTheLastDayOfTheYearAndNoBirthdayToday) {
    at(QDate(2024, 12, 31));
    // Tomorrow's lunar date is 12月2日. L1201's text is today's lunar date but its flag is solar, so
    // today's grid stays empty and status1 is left as it was.
    for (const Born& b : {Born{"S0101", "1月1日", 0}, Born{"L1202", "12月2日", -1}, Born{"L1201", "12月1日", 0}})
        addBorn(db(), b);
    startSide();
    const QString before = form().status1->text();
    open<TbirthRemindForm>(
        [this] { press(Qt::Key_F2); },
        [&](TbirthRemindForm& w) {
            EXPECT_EQ(w.todayGrid->gridModel().rowCount(), 0);
            EXPECT_EQ(column(*w.tomorrowGrid, 0), (QStringList{QStringLiteral("L1202"), QStringLiteral("S0101")}));
            // OK closes the window as accepted.
            w.okBtn->click();
            EXPECT_EQ(w.result(), QDialog::Accepted);
        });
    EXPECT_EQ(form().status1->text(), before);
}

TEST_F(BirthdayWindow, TheSmsTextIsKeptAndSentToTodaysMembersWithATelephone) {
    at(QDate(2024, 9, 17));
    // C's seven-digit number is not an SMS telephone, so C is skipped when sending; D's number is
    // later put in failingTels.
    addBorn(db(), {"A", "9月17日", 0, "13800000001"});
    addBorn(db(), {"B", "8月15日", -1, "13800000002"});
    addBorn(db(), {"C", "9月17日", 0, "8888888"});
    addBorn(db(), {"D", "9月17日", 0, "13800000004"});
    db().exec(QStringLiteral("update shop_info set shop_name='悦然生活馆'"));
    // An older text file in the 8-bit code page.
    QFile file(till.shop.path(QStringLiteral("生日短信.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(toGb18030(QStringLiteral("亲爱的[会员名]")));
    file.close();

    cloud->sms = false;
    startSide();
    open<TbirthRemindForm>([this] { press(Qt::Key_F2); },
                           [&](TbirthRemindForm& w) {
                               EXPECT_EQ(w.smsMemo->toPlainText(), QStringLiteral("亲爱的[会员名]"));
                               w.smsMemo->setFocus();
                               w.smsMemo->moveCursor(QTextCursor::End);
                               w.smsMemo->insertPlainText(QStringLiteral("，[店名]祝您生日快乐！"));
                               // Leaving the memo keeps the text, as UTF-8.
                               w.okBtn->setFocus();
                               QFile kept(till.shop.path(QStringLiteral("生日短信.txt")));
                               EXPECT_TRUE(kept.open(QIODevice::ReadOnly));
                               EXPECT_EQ(QString::fromUtf8(kept.readAll()),
                                         QStringLiteral("亲爱的[会员名]，[店名]祝您生日快乐！"));
                               // SMS off: said once, nothing sent.
                               w.sendBtn->click();
                               // With SMS off, the send shows one message and sends nothing.
                               EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("请先登录，然后再发短信")});
                               EXPECT_TRUE(cloud->sent().empty());

                               till.seam.clear();
                               cloud->sms = true;
                               cloud->failingTels = {QStringLiteral("13800000004")};
                               w.sendBtn->click();
                               ASSERT_TRUE(messagesShown());
                           });
    // Three sends in the window's order: B, then A, then D. sent[1] has the placeholders filled
    // with 会员A and the shop name, and the one message counts the 2 that went through and gives the
    // status of D's failure.
    const auto sent = cloud->sent();
    // In the order shown: by birthday text, the lunar 8月15日 first.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].first, QStringLiteral("13800000002"));
    EXPECT_EQ(sent[1],
              std::make_pair(QStringLiteral("13800000001"), QStringLiteral("亲爱的会员A，悦然生活馆祝您生日快乐！")));
    EXPECT_EQ(sent[2].first, QStringLiteral("13800000004"));
    EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("已发送生日短信2条\n发送返回状态码：7001,数据校验错误")});
}

} // namespace
