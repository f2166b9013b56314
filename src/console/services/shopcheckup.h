// The shop check-up "店铺体检": how long the shop has traded, its goods, service items and
// members with the slow and the small spenders among them, its takings and profit per month,
// the size of the shop file and of the backup folder. Steps of bound statements on indexes,
// run one after the other on a connection of the caller's (the window runs them on a thread);
// each step says which texts it fills. A text whose statement gives nothing keeps its initial
// text.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace shop::console {

enum class CheckupText {
    DaysCaption,      // 已营业n天
    FirstDay,         // 营业日期从…开始
    GoodsCaption,     // 商品数量n种。
    GoodsBelow10,     // 其中，n种销量低于10：
    GoodsBelow100,    // n种销量低于100：
    ServicesCaption,  // 服务项目n项。
    ServicesBelow10,  // 其中，n种销量低于10：
    ServicesBelow100, // n种销量低于100：
    MembersCaption,   // 会员总数n。
    MembersBelow100,  // 其中，n位消费金额低于100：
    MembersBelow1000, // n位消费金额低于1000：
    NewMembers,       // 本月新增会员n位,累计消费x。
    SalesCaption,     // 累计销售额x。
    MonthlySales,     // 月均销售额x。
    MonthlyProfit,    // 月均利润额x。
    ProfitRate,       // 整体利润率x%。
    DatabaseCaption,  // 数据库x M。
    DatabaseSize,     // 数据库文件大小x M。
    BackupSize,       // 备份文件夹大小x M。
    Count
};

// The text a panel shows before the check-up fills it.
QString initialCheckupText(CheckupText text);

// Where the check-up looks besides the database.
struct CheckupPlace {
    QString databaseFile;
    QString backupFolder;
    QDate today;
};

// What one step found: the texts it fills, and whether "一键优化" is offered (only the last step
// says).
struct CheckupFill {
    QList<std::pair<CheckupText, QString>> texts;
    std::optional<bool> optimize;
};

struct CheckupStep {
    std::function<CheckupFill(db::Connection&, const CheckupPlace&)> run;
    int pauseMs;  // after its texts are shown, so that the owner sees the check-up advance
    int progress; // the bar after the pause; -1 leaves it
};

// The steps, top to bottom.
const std::vector<CheckupStep>& checkupSteps();

// A backup folder above this many bytes offers "一键优化".
inline constexpr qint64 kOptimizeAboveBytes = 100LL * 1024 * 1024;

// Sizes as the check-up writes them: megabytes with two decimals and thousands separated
// ("1,234.56M").
QString megabytesText(qint64 bytes);
// The total size of the files directly in `folder`; nothing when the folder does not exist.
std::optional<qint64> folderBytes(const QString& folder);

// The lists behind the "查看" buttons.
enum class CheckupList {
    GoodsBelow10,
    GoodsBelow100,
    ServicesBelow10,
    ServicesBelow100,
    MembersBelow100,
    MembersBelow1000
};
struct CheckupRows {
    QStringList fields; // barcode, name, sold; or card_id, name, xiaofei
    std::vector<QVariantList> rows;
};
CheckupRows checkupList(db::Connection& connection, CheckupList list);

// "一键优化": writes today's copy of the open database into the backup folder (through the
// engine, beside and renamed), and only once it is whole deletes every other file directly in
// the folder (copies other programs are writing right now, "*.part…", are left to them). False
// with `error` saying why when the copy failed or was stopped by `stop` (nothing is deleted
// then), or when a file could not be deleted. `afterCopy` runs between the copy and the
// deletions (tests).
bool optimizeBackups(db::Connection& connection, const QString& folder, const QDate& today, QString* error,
                     const std::atomic<bool>* stop = nullptr, const std::function<void()>& afterCopy = {});

} // namespace shop::console
