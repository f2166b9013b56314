/*
 * Runs the shop check-up's statements and file checks and formats what they find. Each step
 * function runs one or two bound queries on the caller's connection, or looks at a file or folder.
 * It returns a CheckupFill of text ids with ready texts, and only backupSize sets whether
 * optimizing is offered. checkupSteps orders the steps with a pause and a progress value each.
 * kMemberSpending is shared by smallSpenders and checkupList, so the counts and the lists behind
 * them use the same per-member sums. optimizeBackups writes today's copy first and deletes the
 * other files only after the copy is done.
 */
#include "console/services/shopcheckup.h"

#include "db/databasecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace shop::console {

namespace {

using Texts = QList<std::pair<CheckupText, QString>>;

// The g_type values of the goods table. They are bound into the queries and also pick the goods or
// the services text ids.
constexpr int kGoods = 1;
constexpr int kServices = 2;

// Two decimals, without "-0.00" for an amount that rounds to nothing.
QString money(double value) {
    // Rounds to cents before the sign can show, so -0.004 gives -0.0 cents, which equals 0 and
    // prints "0.00". 12.3456 gives 1234.56, rounded to 1235, printed as "12.35".
    const double cents = std::round(value * 100.0);
    return QString::number(cents == 0 ? 0.0 : cents / 100.0, 'f', 2);
}

// The first column of the first row as an integer. A null result, as from a sum over no rows,
// converts to 0.
qint64 count(db::Connection& c, const QString& sql, const db::Params& params = {}) {
    return c.scalar(sql, params).toLongLong();
}

// The days with orders, found by stepping through the date index a day at a time (one search per
// day instead of reading every order): their number and the first of them.
const QString kTradingDays = QStringLiteral(
    "with recursive days(day) as ("
    " select (select date(order_date) from orderlist where order_date is not null and date(order_date) is not null"
    " order by order_date limit 1)"
    " union all"
    " select (select date(o.order_date) from orderlist o where o.order_date >= date(days.day,'+1 day')"
    " and date(o.order_date) is not null order by o.order_date limit 1)"
    " from days where days.day is not null)"
    " select count(day), min(day) from days");

// What each member with a card number spent, to the cent, members without orders with 0. The
// orders are found by the card index that compares as member.card_id does, without regard to
// letter case.
const QString kMemberSpending =
    QStringLiteral("select t.card_id as card_id,t.name as name,round(sum(ifnull(t1.total_money,0)),2) as xiaofei "
                   "from member t left join orderlist t1 on t.card_id=t1.card_id where t.card_id <> '' "
                   "group by t.rowid");

// The recursive query ends with one null row, which count(day) skips: orders on 3 distinct days
// give 3. With 0 days FirstDay is not filled and keeps its initial text.
CheckupFill tradingDays(db::Connection& c, const CheckupPlace&) {
    db::Query q(c);
    q.setSql(kTradingDays);
    q.open();
    CheckupFill fill;
    const qint64 days = q.value(0).toLongLong();
    fill.texts.append({CheckupText::DaysCaption, QStringLiteral("已营业%1天").arg(days)});
    if (days > 0)
        fill.texts.append({CheckupText::FirstDay, QStringLiteral("营业日期从%1开始").arg(q.value(1).toString())});
    return fill;
}

// One caption text whose id and wording follow the type. count(goods_id) counts only rows with an
// id.
CheckupFill itemCount(db::Connection& c, int type) {
    const qint64 n = count(c, QStringLiteral("select count(goods_id) from goods where g_type=:type"),
                           {{QStringLiteral("type"), type}});
    return {{{type == kGoods ? CheckupText::GoodsCaption : CheckupText::ServicesCaption,
              type == kGoods ? QStringLiteral("商品数量%1种。").arg(n) : QStringLiteral("服务项目%1项。").arg(n)}},
            {}};
}

// Each comparison is 1 or 0, so the sums count items under each limit. ifnull turns the null sum
// over no rows into 0. Items below 10 are also counted below 100, and a null sold counts in
// neither. A zero count adds no text, so that panel keeps its initial text.
CheckupFill slowItems(db::Connection& c, int type) {
    db::Query q(c);
    q.setSql(QStringLiteral("select ifnull(sum(sold < 10),0),ifnull(sum(sold < 100),0) from goods where g_type=:type"));
    q.bind(QStringLiteral("type"), type);
    q.open();
    const qint64 below10 = q.value(0).toLongLong();
    const qint64 below100 = q.value(1).toLongLong();
    CheckupFill fill;
    if (below10 > 0)
        fill.texts.append({type == kGoods ? CheckupText::GoodsBelow10 : CheckupText::ServicesBelow10,
                           QStringLiteral("其中，%1种销量低于10：").arg(below10)});
    if (below100 > 0)
        fill.texts.append({type == kGoods ? CheckupText::GoodsBelow100 : CheckupText::ServicesBelow100,
                           QStringLiteral("%1种销量低于100：").arg(below100)});
    return fill;
}

// Counts only members whose card_id is not null.
CheckupFill memberCount(db::Connection& c, const CheckupPlace&) {
    const qint64 n = count(c, QStringLiteral("select count(card_id) from member"));
    return {{{CheckupText::MembersCaption, QStringLiteral("会员总数%1。").arg(n)}}, {}};
}

// Members without orders have a sum of 0, so they count below both limits. Members with an empty
// card_id are left out by kMemberSpending.
CheckupFill smallSpenders(db::Connection& c, const CheckupPlace&) {
    db::Query q(c);
    q.setSql(QStringLiteral("select ifnull(sum(xiaofei < 100),0),ifnull(sum(xiaofei < 1000),0) from (") +
             kMemberSpending + u')');
    q.open();
    const qint64 below100 = q.value(0).toLongLong();
    const qint64 below1000 = q.value(1).toLongLong();
    CheckupFill fill;
    if (below100 > 0)
        fill.texts.append({CheckupText::MembersBelow100, QStringLiteral("其中，%1位消费金额低于100：").arg(below100)});
    if (below1000 > 0)
        fill.texts.append({CheckupText::MembersBelow1000, QStringLiteral("%1位消费金额低于1000：").arg(below1000)});
    return fill;
}

// The ISO text of day 1 of place.today's month compares as text with date(fromdate), so only
// members from that day on count. With no such member the sum is null, converts to 0, and prints
// "0.00".
CheckupFill newMembers(db::Connection& c, const CheckupPlace& place) {
    const db::Params first{
        {QStringLiteral("first"), QDate(place.today.year(), place.today.month(), 1).toString(Qt::ISODate)}};
    const qint64 n =
        count(c, QStringLiteral("select count(card_id) from member where date(fromdate) >= :first"), first);
    const double spent =
        c.scalar(QStringLiteral("select sum(ifnull(t1.total_money,0)) from member t left join orderlist t1 "
                                "on t.card_id=t1.card_id where t.card_id <> '' and date(t.fromdate) >= :first"),
                 first)
            .toDouble();
    return {{{CheckupText::NewMembers, QStringLiteral("本月新增会员%1位,累计消费%2。").arg(n).arg(money(spent))}}, {}};
}

// total is null only when orderlist has no rows, and then SalesCaption is not filled. The monthly
// and rate texts are always filled.
CheckupFill takings(db::Connection& c, const CheckupPlace& place) {
    db::Query q(c);
    q.setSql(QStringLiteral("select sum(ifnull(total_money,0)),sum(ifnull(total_cost,0)) from orderlist"));
    q.open();
    const QVariant total = q.value(0);
    const double sales = total.toDouble();
    const double profit = sales - q.value(1).toDouble();
    // The statement is closed before the connection runs the next one.
    q.close();
    // Months of business: from the month of the first order to this month, both counted.
    const QDate first = QDate::fromString(
        c.scalar(QStringLiteral("select date(order_date) from orderlist where order_date is not null and "
                                "date(order_date) is not null order by order_date limit 1"))
            .toString(),
        Qt::ISODate);
    // The first order one November and today in the February after give 1*12 + 2 - 11 + 1 = 4
    // months. max keeps the divisor at 1 or more when the first date lies after today, and an
    // unreadable date also leaves 1.
    int months = 1;
    if (first.isValid())
        months = std::max(1, (place.today.year() - first.year()) * 12 + place.today.month() - first.month() + 1);
    CheckupFill fill;
    if (!total.isNull())
        fill.texts.append({CheckupText::SalesCaption, QStringLiteral("累计销售额%1。").arg(money(sales))});
    fill.texts.append({CheckupText::MonthlySales, QStringLiteral("月均销售额%1。").arg(money(sales / months))});
    fill.texts.append({CheckupText::MonthlyProfit, QStringLiteral("月均利润额%1。").arg(money(profit / months))});
    // Without takings there is no rate to speak of: 0.00%.
    const double rate = std::round(sales * 100.0) == 0 ? 0.0 : profit / sales * 100.0;
    fill.texts.append({CheckupText::ProfitRate, QStringLiteral("整体利润率%1%。").arg(money(rate))});
    return fill;
}

// When the path is not a file, the empty fill leaves both database texts at their initial text.
// When it is, both texts carry the same size text.
CheckupFill databaseSize(db::Connection&, const CheckupPlace& place) {
    const QFileInfo file(place.databaseFile);
    if (!file.isFile())
        return {};
    const QString size = megabytesText(file.size());
    return {{{CheckupText::DatabaseCaption, QStringLiteral("数据库%1。").arg(size)},
             {CheckupText::DatabaseSize, QStringLiteral("数据库文件大小%1。").arg(size)}},
            {}};
}

// A missing folder fills nothing but still answers the optimize question with no. Otherwise
// optimizing is offered only strictly above kOptimizeAboveBytes.
CheckupFill backupSize(db::Connection&, const CheckupPlace& place) {
    const std::optional<qint64> bytes = folderBytes(place.backupFolder);
    if (!bytes)
        return {{}, false};
    return {{{CheckupText::BackupSize, QStringLiteral("备份文件夹大小%1。").arg(megabytesText(*bytes))}},
            *bytes > kOptimizeAboveBytes};
}

// A copy another program is writing beside its target (and the files the engine keeps beside it).
bool isPartialCopy(const QString& name) {
    // The suffixes compare case-sensitively, so ".PART" is not matched.
    for (const char* suffix : {".part", ".part-journal", ".part-wal", ".part-shm"})
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

} // namespace

// Goods and services share the "below" texts. Count gives an empty string, and so does any value
// not listed.
QString initialCheckupText(CheckupText text) {
    switch (text) {
    case CheckupText::DaysCaption:
        return QStringLiteral("已营业0天");
    case CheckupText::FirstDay:
        return QStringLiteral("营业日期从2015-01-01开始");
    case CheckupText::GoodsCaption:
        return QStringLiteral("商品数量0种。");
    case CheckupText::GoodsBelow10:
    case CheckupText::ServicesBelow10:
        return QStringLiteral("其中，0种销量低于10：");
    case CheckupText::GoodsBelow100:
    case CheckupText::ServicesBelow100:
        return QStringLiteral("0种销量低于100：");
    case CheckupText::ServicesCaption:
        return QStringLiteral("服务项目0项。");
    case CheckupText::MembersCaption:
        return QStringLiteral("会员总数0。");
    case CheckupText::MembersBelow100:
        return QStringLiteral("其中，0位消费金额低于100：");
    case CheckupText::MembersBelow1000:
        return QStringLiteral("0位消费金额低于1000：");
    case CheckupText::NewMembers:
        return QStringLiteral("本月新增会员0位,累计消费0.00。");
    case CheckupText::SalesCaption:
        return QStringLiteral("累计销售额0.00。");
    case CheckupText::MonthlySales:
        return QStringLiteral("月均销售额0.00。");
    case CheckupText::MonthlyProfit:
        return QStringLiteral("月均利润额0.00。");
    case CheckupText::ProfitRate:
        return QStringLiteral("整体利润率0.00%。");
    case CheckupText::DatabaseCaption:
        return QStringLiteral("数据库0.00M。");
    case CheckupText::DatabaseSize:
        return QStringLiteral("数据库文件大小0.00M。");
    case CheckupText::BackupSize:
        return QStringLiteral("备份文件夹大小0.00M。");
    case CheckupText::Count:
        break;
    }
    return {};
}

const std::vector<CheckupStep>& checkupSteps() {
    // Built once on first call. The progress values rise from 10 to 100 in this order, and entries
    // with -1 change only the texts. The lambdas fix the type so that the two item functions fit
    // the shared signature.
    static const std::vector<CheckupStep> steps{
        {tradingDays, 0, 10},
        {[](db::Connection& c, const CheckupPlace&) { return itemCount(c, kGoods); }, 400, 25},
        {[](db::Connection& c, const CheckupPlace&) { return slowItems(c, kGoods); }, 300, 45},
        {[](db::Connection& c, const CheckupPlace&) { return itemCount(c, kServices); }, 200, 55},
        {[](db::Connection& c, const CheckupPlace&) { return slowItems(c, kServices); }, 0, -1},
        {memberCount, 300, 65},
        {smallSpenders, 200, 75},
        {newMembers, 150, 85},
        {takings, 0, -1},
        {databaseSize, 0, -1},
        {backupSize, 100, 100},
    };
    return steps;
}

QString megabytesText(qint64 bytes) {
    // The US English locale gives comma grouping and a dot for decimals. 1572864 bytes is 1.5 MiB
    // and prints "1.50M".
    static const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    return grouped.toString(double(bytes) / 1048576.0, 'f', 2) + u'M';
}

std::optional<qint64> folderBytes(const QString& folder) {
    const QDir dir(folder);
    // An empty path is refused before QDir could stand for the current folder. An existing folder
    // with no files gives 0.
    if (folder.isEmpty() || !dir.exists())
        return std::nullopt;
    qint64 total = 0;
    // Only files directly inside are summed, hidden and system ones included. Subfolders are not
    // entered.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        total += file.size();
    return total;
}

// fields names the three values of each row. Member lists bind the limit 100 or 1000 against the
// per-member sum. Item lists bind the type and the limit 10 or 100 and come in goods_id order.
CheckupRows checkupList(db::Connection& connection, CheckupList list) {
    CheckupRows result;
    db::Query q(connection);
    const bool members = list == CheckupList::MembersBelow100 || list == CheckupList::MembersBelow1000;
    if (members) {
        result.fields = {QStringLiteral("card_id"), QStringLiteral("name"), QStringLiteral("xiaofei")};
        q.setSql(QStringLiteral("select card_id,name,xiaofei from (") + kMemberSpending +
                 QStringLiteral(") where xiaofei < :limit"));
        q.bind(QStringLiteral("limit"), list == CheckupList::MembersBelow100 ? 100 : 1000);
    } else {
        result.fields = {QStringLiteral("barcode"), QStringLiteral("name"), QStringLiteral("sold")};
        q.setSql(QStringLiteral("select barcode,name,sold from goods where g_type=:type and sold < :limit "
                                "order by goods_id"));
        const bool goods = list == CheckupList::GoodsBelow10 || list == CheckupList::GoodsBelow100;
        q.bind(QStringLiteral("type"), goods ? kGoods : kServices);
        q.bind(QStringLiteral("limit"),
               list == CheckupList::GoodsBelow10 || list == CheckupList::ServicesBelow10 ? 10 : 100);
    }
    for (q.open(); !q.eof(); q.next())
        result.rows.push_back({q.value(0), q.value(1), q.value(2)});
    return result;
}

bool optimizeBackups(db::Connection& connection, const QString& folder, const QDate& today, QString* error,
                     const std::atomic<bool>* stop, const std::function<void()>& afterCopy) {
    QString dir = folder;
    // The trailing slash lets the file name be appended directly.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("无法创建备份文件夹%1").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // The name depends only on the date, so a second run on the same day writes to the same
    // target.
    const QString target = dir + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".nBAK");
    db::DatabaseCopy copy(connection, target);
    // In steps, so that closing the window stops a large copy soon.
    copy.setPagesPerStep(1024);
    copy.setStopFlag(stop);
    // A stop or a failure returns here, before anything is deleted.
    if (copy.run() != db::DatabaseCopy::Result::Done) {
        if (error)
            *error = QStringLiteral("今天的备份没有写好，原有备份都已保留：%1").arg(copy.error());
        return false;
    }
    if (afterCopy)
        afterCopy();
    QStringList kept;
    // The target and partial copies are skipped by absolute path and by name. Every other file
    // directly in the folder, hidden ones included, is removed.
    for (const QFileInfo& file : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (file.absoluteFilePath() == QFileInfo(target).absoluteFilePath() || isPartialCopy(file.fileName()))
            continue;
        // A failed removal does not stop the loop. The names are collected and reported together.
        if (!QFile::remove(file.absoluteFilePath()))
            kept.append(file.fileName());
    }
    if (!kept.isEmpty()) {
        if (error)
            *error = QStringLiteral("今天的备份已写好，但以下文件无法删除：%1").arg(kept.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

} // namespace shop::console
