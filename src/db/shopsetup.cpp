#include "db/shopsetup.h"

#include "db/backupfiles.h"
#include "db/demoshop.h"
#include "db/schema.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/privatefiles.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace shop::db {

namespace {

QString text(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Files that ship with the programs (templates, pictures) are copied from the resources into a
// new shop folder; a file the shop already has is kept.
void copyShippedFiles(const QString& folder) {
    QDirIterator it(QStringLiteral(":/shipped"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = source.mid(QStringLiteral(":/shipped/").size());
        const QString target = QDir(folder).filePath(relative);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile in(source);
        if (in.open(QIODevice::ReadOnly))
            writeFileAtomically(target, in.readAll());
    }
}

// The shop file keeps a write-ahead log, so that a copy of it (DatabaseCopy) reads one moment of
// the file while the till goes on recording sales, and neither waits for the other. The mode is
// kept in the file; a file that cannot be switched just now (the other program holds it, a
// folder without write access) keeps its journal and works as before.
void useWriteAheadLog(Connection& connection) {
    try {
        connection.scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
    } catch (const DbError&) {
    }
}

} // namespace

void insertDeliveredRows(Connection& c) {
    c.exec(QStringLiteral("insert into shop_info(shop_name,print_title,welcome_str,shopid,fendian) "
                          "values('','','','',0)"));
    const QDate today = Clock::today();
    c.exec(QStringLiteral("insert into setting(mindis,zeromsg,needpsw,viewpsw,add_rate,low_warning,autorun,"
                          "discount_policy,holidaydouble,holidayfrom,holidayto,birthdouble,backup_every,manjian,man,"
                          "jian,manjianex,alldiscount,allzhekou,alldiscountex,disdis,scurrency) values(70,-1,0,:viewpsw,"
                          "1,5,0,0,0,:from,:to,0,0,0,100,10,0,0,10,0,0,'￥')"),
           {{QStringLiteral("viewpsw"), ShowStr(QString())},
            {QStringLiteral("from"), QDate(today.year(), 10, 1)},
            {QStringLiteral("to"), QDate(today.year(), 10, 7)}});

    // Points tiers, in table order: the last tier a member reaches gives the discount.
    const int tiers[][2] = {{1000, 98}, {3000, 95}, {6000, 92}, {10000, 88}};
    for (const auto& tier : tiers)
        c.exec(QStringLiteral("insert into discount(jifen,discount_rate) values(:j,:r)"),
               {{QStringLiteral("j"), tier[0]}, {QStringLiteral("r"), tier[1]}});

    const std::pair<const char16_t*, int> levels[] = {
        {u"普通卡", 100}, {u"银卡", 95}, {u"金卡", 90}, {u"钻石卡", 85}};
    for (const auto& [name, rate] : levels)
        c.exec(QStringLiteral("insert into mtype(mtype,mrate) values(:m,:r)"),
               {{QStringLiteral("m"), text(name)}, {QStringLiteral("r"), rate}});

    c.exec(QStringLiteral("insert into seller(seller,pass,admin) values(:s,:p,2)"),
           {{QStringLiteral("s"), text(kInitialAdminName)},
            {QStringLiteral("p"), ShowStr(text(kInitialAdminPassword))}});
    c.exec(QStringLiteral("insert into seller(seller,pass,admin) values(:s,:p,0)"),
           {{QStringLiteral("s"), text(kInitialCashierName)},
            {QStringLiteral("p"), ShowStr(text(kInitialCashierPassword))}});
}

std::unique_ptr<Connection> openShopDatabase(const QString& datPath, WriteCheck check,
                                             const std::function<void(Connection&)>& beforeUpgrade) {
    auto connection = Connection::open(datPath, databasePassword());
    const QString file = QDir::toNativeSeparators(datPath);

    // Nothing below is written before the file has shown that it is a shop of a layout this
    // program knows.
    const int version = schemaVersion(*connection);
    if (version > kSchemaVersion)
        throw DbError(
            QStringLiteral("数据库文件 %1 的版本（%2）比本程序能处理的版本（%3）新，已由更新版本的程序使用过。"
                           "为免损坏数据，本程序不打开它，文件没有改动。\n请把本程序更新到最新版本。")
                .arg(file)
                .arg(version)
                .arg(kSchemaVersion));
    const QStringList missing = missingShopTables(*connection);
    if (missing.size() == shopTables().size())
        throw DbError(QStringLiteral("数据库文件 %1 中没有店铺数据：文件是空的，或不是本系统的店铺数据库。"
                                     "本程序不打开它，文件没有改动。\n请管理员用“数据库备份”文件夹中的备份恢复 dat.db；"
                                     "新店铺请用 shopdb init 建立。")
                          .arg(file));
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("数据库文件 %1 缺少店铺数据表：%2。文件可能已损坏，本程序不打开它，文件没有改动。"
                                     "\n请管理员用“数据库备份”文件夹中的备份恢复 dat.db。")
                          .arg(file, missing.join(QStringLiteral("、"))));

    if (check == WriteCheck::Probe) {
        try {
            connection->probeWritable();
        } catch (const DbError& e) {
            const int code = e.code() & 0xff;
            if (code != SQLITE_READONLY && code != SQLITE_CANTOPEN && code != SQLITE_PERM && code != SQLITE_AUTH)
                throw;
            throw DbError::engine(
                e.code(), e.engineText(),
                QStringLiteral("无法写入数据库文件 %1：文件是只读的，或店铺文件夹中不能建立数据库的临时文件，"
                               "销售无法保存。\n请检查 dat.db 和店铺文件夹是否允许本程序写入，然后重新启动程序。")
                    .arg(file));
        }
    }
    if (beforeUpgrade)
        beforeUpgrade(*connection);
    upgradeSchema(*connection);
    useWriteAheadLog(*connection);
    // A shop made before its files were kept from other users loses their access now.
    for (const char* suffix : {"", "-wal", "-shm"})
        closeToOthers(datPath + QLatin1String(suffix));
    return connection;
}

SetupResult initShopFolder(const QString& folder, bool demo) {
    SetupResult result;
    if (!QDir().mkpath(folder)) {
        result.message = QStringLiteral("无法创建店铺文件夹 %1").arg(folder);
        return result;
    }
    setAppPath(folder);
    shareFolderWithGroup(folder);
    const QString dat = datFilePath();
    if (QFileInfo::exists(dat)) {
        result.message = QStringLiteral("%1 已经存在，不会覆盖。").arg(dat);
        return result;
    }

    // The database is built under another name and renamed into place when it is complete, so a
    // failed set-up never leaves a half-made dat.db behind.
    const QString partial = dat + QStringLiteral(".new");
    QFile::remove(partial);
    try {
        auto connection = Connection::open(partial, databasePassword(), Connection::Mode::CreateIfMissing);
        createSchema(*connection);
        {
            Transaction transaction(*connection);
            insertDeliveredRows(*connection);
            transaction.commit();
        }
        if (demo)
            addDemoShop(*connection);
    } catch (const DbError& e) {
        QFile::remove(partial);
        result.message = e.message();
        return result;
    }
    if (!QFile::rename(partial, dat)) {
        QFile::remove(partial);
        result.message = QStringLiteral("无法写入 %1").arg(dat);
        return result;
    }

    QDir().mkpath(backupFolder());
    shareFolderWithGroup(backupFolder());
    const QString hlist = AppPath() + QStringLiteral("hlist.xml");
    if (!QFileInfo::exists(hlist))
        writeFileAtomically(hlist, QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hlist/>\n"));
    copyShippedFiles(AppPath());
    result.ok = true;
    return result;
}

} // namespace shop::db
