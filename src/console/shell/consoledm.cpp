/*
 * Opens the shop database and builds the console's data module around it. DataModuleCreate checks
 * that the file exists and opens it through db::openShopDatabase, with a callback that shows the
 * upgrade notice for an old layout. It then hands the connection to the TDM constructor; any
 * DbError is shown and yields null. The constructor binds every view and query to the one
 * connection, names their tables, and adds the filters and calculated fields. In order, it then
 * creates missing tables, opens the small views, asks the cloud about the network and reads the
 * shop id from the first shop_info row.
 */
#include "console/shell/consoledm.h"

#include "console/shell/cloudcalls.h"
#include "console/shell/dbupdateform.h"
#include "db/messages.h"
#include "db/schema.h"
#include "db/shopsetup.h"
#include "db/sqlroutines.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"

#include <QFileInfo>

namespace shop::console {

std::unique_ptr<TDM> TDM::DataModuleCreate(CloudCalls& cloud) {
    const QString dat = datFilePath();
    if (!QFileInfo::exists(dat)) {
        ShowError(QStringLiteral("数据库文件不存在"));
        return nullptr;
    }
    // Declared outside the try so the notice stays on screen through the open and upgrade until
    // this function returns. On failure it is reset first, so the error box does not stand beside
    // it.
    std::unique_ptr<TdbupdateForm> notice;
    try {
        auto connection = db::openShopDatabase(dat, db::WriteCheck::Skip, [&](db::Connection& c) {
            // An older file is brought up to date now: say so while it happens.
            if (!hasCurrentLayout(c) || db::schemaVersion(c) < db::kSchemaVersion) {
                notice = std::make_unique<TdbupdateForm>();
                notice->showOnce();
            }
        });
        auto dm = std::make_unique<TDM>(std::move(connection), &cloud);
        return dm;
    } catch (const db::DbError& e) {
        notice.reset();
        ShowError(e.message());
        return nullptr;
    }
}

TDM::TDM(std::unique_ptr<db::Connection> connection, CloudCalls* cloud)
    : shopInfo(*connection, QStringLiteral("shopInfo")), seller(*connection, QStringLiteral("seller")),
      memberTbl(*connection, QStringLiteral("memberTbl")), g_classTbl(*connection, QStringLiteral("g_classTbl")),
      settingTbl(*connection, QStringLiteral("settingTbl")), discountTbl(*connection, QStringLiteral("discountTbl")),
      salesTbl(*connection, QStringLiteral("salesTbl")), yidongTbl(*connection, QStringLiteral("yidongTbl")),
      mtypeTbl(*connection, QStringLiteral("mtypeTbl")), goods1tbl(*connection, QStringLiteral("goods1tbl")),
      goods2Tbl(*connection, QStringLiteral("goods2Tbl")), barcodeTable(*connection, QStringLiteral("barcodeTable")),
      ZQuery(*connection), goodsQuery(*connection), priceQry(*connection), tempQuery(*connection), dayQry(*connection),
      monthQry(*connection), reportQuery(*connection), orderdetailQuery(*connection), kucunQry(*connection),
      leibieQuery(*connection), connection_(std::move(connection)) {
    // The sales period starts as the current month to date: on the 17th, from the 1st to the 17th.
    const QDate today = Clock::today();
    benyueFrom = QDate(today.year(), today.month(), 1);
    benyueTo = today;

    shopInfo.setTable(QStringLiteral("shop_info"));
    seller.setTable(QStringLiteral("seller"));
    memberTbl.setTable(QStringLiteral("member"));
    // The factory runs once per dataset, so the field positions are looked up once. When addup or
    // exchange is absent, each row's value is empty rather than a number.
    memberTbl.addCalculated(QStringLiteral("jfremain"), [](const Dataset& d) -> Dataset::Calculation {
        const int addup = d.fieldIndex(QStringLiteral("addup")), exchange = d.fieldIndex(QStringLiteral("exchange"));
        return [addup, exchange](const Dataset& d, int row) -> QVariant {
            if (addup < 0 || exchange < 0)
                return {};
            return jfremain(d.number(row, addup), d.number(row, exchange));
        };
    });
    g_classTbl.setTable(QStringLiteral("g_class"));
    settingTbl.setTable(QStringLiteral("setting"));
    discountTbl.setTable(QStringLiteral("discount"));
    salesTbl.setTable(QStringLiteral("sales"));
    // Each row's value runs a query on ZQuery against the current benyueFrom and benyueTo.
    // Changing the period therefore changes what the field shows on the next read.
    salesTbl.addCalculated(QStringLiteral("benyue"), [this](const Dataset& d) -> Dataset::Calculation {
        const int id = d.fieldIndex(QStringLiteral("sales_id"));
        return [this, id](const Dataset& d, int row) -> QVariant { return benyue(d.value(row, id).toLongLong()); };
    });
    yidongTbl.setTable(QStringLiteral("goodschange"));
    mtypeTbl.setTable(QStringLiteral("mtype"));
    goods1tbl.setTable(QStringLiteral("goods"));
    // goods1tbl and goods2Tbl read the same goods table and split it by g_type 1 and 2. Both leave
    // out rows whose hide is non-zero.
    goods1tbl.setFilter([](const Dataset& d, int row) {
        return d.value(row, QStringLiteral("g_type")).toInt() == 1 && d.value(row, QStringLiteral("hide")).toInt() == 0;
    });
    goods2Tbl.setTable(QStringLiteral("goods"));
    goods2Tbl.setFilter([](const Dataset& d, int row) {
        return d.value(row, QStringLiteral("g_type")).toInt() == 2 && d.value(row, QStringLiteral("hide")).toInt() == 0;
    });
    barcodeTable.setTable(QStringLiteral("barcode"));

    // Order matters: missing tables are created before any view opens, and ShopId is read only
    // after opendatabase has opened shopInfo.
    const QStringList errors = updateDatabase();
    if (!errors.isEmpty())
        ShowError(errors.join(u'\n'));
    opendatabase();
    // With a null cloud the module stays offline and sends no request.
    NetOnline = cloud && cloud->CheckNetwork();
    // An empty shop_info leaves ShopId empty, which is also what makes the main window ask the
    // cloud for an id.
    ShopId = shopInfo.rowCount() > 0 ? shopInfo.value(0, QStringLiteral("shopid")).toString() : QString();
}

TDM::~TDM() = default;

bool TDM::hasCurrentLayout(db::Connection& connection) {
    try {
        // Any error from this probe counts as an older layout, not only a missing column.
        connection.scalar(QStringLiteral("select fendian from shop_info limit 1"));
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

QStringList TDM::updateDatabase() {
    QStringList errors;
    const std::pair<const char16_t*, QString> tables[] = {
        {u"services", db::servicesCreateStatement()},
        {u"goods_price", db::goodsPriceCreateStatement()},
    };
    for (const auto& [table, statement] : tables) {
        const QString name = QString::fromUtf16(table);
        try {
            // A row in SQLite's catalogue with this tbl_name means the table already exists, so
            // its create statement is skipped.
            db::OpenSql(tempQuery, QStringLiteral("select * from sqlite_master where tbl_name=:t"),
                        {{QStringLiteral("t"), name}});
            const bool exists = !tempQuery.eof();
            // Closed on both paths, so tempQuery is free for the next table and for its other
            // users.
            tempQuery.close();
            if (!exists)
                connection_->execScript(statement);
        } catch (const db::DbError& e) {
            tempQuery.close();
            errors.append(QStringLiteral("无法建立数据表 %1：%2").arg(name, e.message()));
        }
    }
    return errors;
}

void TDM::opendatabase() {
    // Only these six open at start-up; the remaining views wait for their pages.
    for (Dataset* d : {&shopInfo, &seller, &g_classTbl, &mtypeTbl, &settingTbl, &discountTbl})
        d->ensureOpen();
}

double TDM::benyue(qint64 salesId) {
    // total() gives 0.0 when no order matches, so a seller with no orders in the period shows 0.
    // The upper bound is the day after benyueTo with <, so for a period ending on the 17th, orders
    // dated before the 18th count.
    db::OpenSql(
        ZQuery,
        QStringLiteral("select total(total_money) as sum1 from orderlist where sales_id=:id and "
                       "order_date>=:from and order_date<:next"),
        {{QStringLiteral("id"), salesId},
         {QStringLiteral("from"), benyueFrom.toString(QStringLiteral("yyyy-MM-dd"))},
         {QStringLiteral("next"), benyueTo.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}});
    const double sum = ZQuery.value(0).toDouble();
    ZQuery.close();
    return sum;
}

} // namespace shop::console
