// The members whose birthday falls on a day, by the everyday calendar or, for those who keep a
// lunar birthday, by the lunar one; and the birthday SMS made for each of them.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <vector>

namespace shop::till {

struct BirthdayMember {
    QString cardId;
    QString name;
    QString tel;
    double jifen = 0; // addup − exchange
    QString buyTimes;
    QString birthday;
    int lunar = 0; // -1 lunar
    QString fromdate;
    QString enddate;
};

// The day's birthday texts: the everyday one and the lunar one ("8月15日"); the lunar one is
// empty when the calendar cannot give it.
struct BirthdayTexts {
    QString solar;
    QString lunar;
};
BirthdayTexts birthdayTexts(const QDate& day);

// True when `member` has a birthday on the day of `texts`. An empty text matches nobody.
bool bornOn(const BirthdayMember& member, const BirthdayTexts& texts);

// The members born on the day of `texts`, by birthday.
std::vector<BirthdayMember> birthdayMembers(db::Connection& connection, const BirthdayTexts& texts);
// The statement birthdayMembers runs (query plans, benchmark).
QString birthdayStatement();

// The SMS text for one member: "[会员名]" and "[店名]" filled in.
QString birthdaySms(const QString& memo, const QString& memberName, const QString& shopName);
// Only telephones of exactly 11 characters get an SMS.
bool smsTelephone(const QString& tel);

// "生日短信.txt" in the shop folder: its text (UTF-8, or GB18030 when not UTF-8), empty when there
// is none; and saving it (UTF-8, written beside and renamed). False when it could not be written.
QString birthdaySmsFile();
QString loadBirthdaySms();
bool saveBirthdaySms(const QString& text);

} // namespace shop::till
