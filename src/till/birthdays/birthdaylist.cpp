/*
 * Finds the members born on a given day and builds their birthday SMS. birthdayTexts gives the
 * day's solar and lunar texts, and birthdayMembers matches them against the member table in one
 * query. bornOn applies the same rule to a member already loaded. The SMS template lives in a text
 * file in the shop folder, read by loadBirthdaySms and written by saveBirthdaySms.
 */
#include "till/birthdays/birthdaylist.h"

#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "till/member/lunar.h"

#include <QFileInfo>

namespace shop::till {

BirthdayTexts birthdayTexts(const QDate& day) {
    return {solarDayText(day), lunarDayText(day)};
}

bool bornOn(const BirthdayMember& member, const BirthdayTexts& texts) {
    // A member's lunar field picks the text to compare: -1 the lunar one, 0 the solar one. Any
    // other value gives an empty text, so bornOn is false, just as neither condition of the query
    // matches such a row.
    const QString& text = member.lunar == -1 ? texts.lunar : member.lunar == 0 ? texts.solar : QString();
    return !text.isEmpty() && member.birthday == text;
}

QString birthdayStatement() {
    return QStringLiteral("select *,(addup-exchange) as jifen from member where (birthday=:solar and lunar=0) or "
                          "(birthday=:lunar and lunar=-1) order by birthday");
}

std::vector<BirthdayMember> birthdayMembers(db::Connection& connection, const BirthdayTexts& texts) {
    db::Query q(connection);
    q.setSql(birthdayStatement());
    // An empty solar text is bound as NULL as well, so it matches no row.
    q.bind(QStringLiteral("solar"), texts.solar.isEmpty() ? QVariant() : QVariant(texts.solar));
    // No lunar date: NULL equals no birthday, not the members whose birthday was left empty.
    q.bind(QStringLiteral("lunar"), texts.lunar.isEmpty() ? QVariant() : QVariant(texts.lunar));
    q.open();
    std::vector<BirthdayMember> members;
    for (; !q.eof(); q.next()) {
        BirthdayMember m;
        m.cardId = q.value(QStringLiteral("card_id")).toString();
        m.name = q.value(QStringLiteral("name")).toString();
        m.tel = q.value(QStringLiteral("tel")).toString();
        m.jifen = q.value(QStringLiteral("jifen")).toDouble();
        m.buyTimes = q.value(QStringLiteral("buy_times")).toString();
        m.birthday = q.value(QStringLiteral("birthday")).toString();
        m.lunar = q.value(QStringLiteral("lunar")).toInt();
        m.fromdate = q.value(QStringLiteral("fromdate")).toString();
        m.enddate = q.value(QStringLiteral("enddate")).toString();
        members.push_back(m);
    }
    return members;
}

QString birthdaySms(const QString& memo, const QString& memberName, const QString& shopName) {
    QString text = memo;
    text.replace(QStringLiteral("[会员名]"), memberName);
    text.replace(QStringLiteral("[店名]"), shopName);
    return text;
}

bool smsTelephone(const QString& tel) {
    // Only the length is checked: any 11 characters pass.
    return tel.size() == 11;
}

QString birthdaySmsFile() {
    return AppPath() + QStringLiteral("生日短信.txt");
}

QString loadBirthdaySms() {
    QString text;
    // Without the file the text stays empty.
    if (QFileInfo::exists(birthdaySmsFile()))
        readTextFile(birthdaySmsFile(), text);
    return text;
}

bool saveBirthdaySms(const QString& text) {
    return writeFileAtomically(birthdaySmsFile(), text.toUtf8());
}

} // namespace shop::till
