/*
 * Opens the till's shop database and wraps its one connection for the rest of the program. The
 * open runs with a write probe on a worker thread and is handed back through a future. The
 * constructor then tops up the schema and starts a detached network probe, whose answer is read
 * later through a shared future. Discount tiers, seller accounts and stored passwords are each
 * read by a fresh db::Query on the same connection.
 */
#include "till/startup/tdm.h"

#include "cloud/cloudconfig.h"
#include "cloud/netprobe.h"
#include "db/messages.h"
#include "db/schema.h"
#include "db/shopsetup.h"
#include "platform/shopfolder.h"

#include <QFileInfo>

#include <thread>

namespace shop::till {

// Runs both halves back to back, so the caller waits here for the open to finish.
std::unique_ptr<TDM> TDM::DataModuleCreate() {
    return DataModuleCreate(startOpening());
}

// The existence check runs on the calling thread, and a missing file gives a default-constructed,
// invalid future. The lambda takes its own copy of the path.
TDM::Opening TDM::startOpening() {
    if (!QFileInfo::exists(datFilePath()))
        return {};
    return std::async(std::launch::async,
                      [path = datFilePath()] { return db::openShopDatabase(path, db::WriteCheck::Probe); });
}

// get() rethrows any DbError raised on the opening thread, so this catch covers a refused open as
// well as a failure in the constructor's schema top-up.
std::unique_ptr<TDM> TDM::DataModuleCreate(Opening opening) {
    if (!opening.valid()) {
        ShowNotice(QStringLiteral("数据库文件不存在"));
        return nullptr;
    }
    try {
        return std::make_unique<TDM>(opening.get());
    } catch (const db::DbError& e) {
        ShowError(e.message());
        return nullptr;
    }
}

// Members are built in declaration order, and the five queries come before connection_. That is
// why they take *connection from the parameter and not from connection_, which is still empty at
// that point.
TDM::TDM(std::unique_ptr<db::Connection> connection, bool probeNetwork)
    : ZQuery(*connection), memQuery(*connection), goodsQuery(*connection), tempQuery(*connection),
      tmpQuery(*connection), connection_(std::move(connection)) {
    topUpSchema();
    if (probeNetwork)
        startOnlineCheck();
}

TDM::~TDM() = default;

void TDM::topUpSchema() {
    // `send` comes without a default: the orders already in the file keep it empty, so that the
    // resend of unsent orders does not take the whole history for unsent.
    for (const db::TillColumn& c : db::kTillColumns)
        db::CheckField(*connection_, QString::fromUtf16(c.table), QString::fromUtf16(c.column),
                       QString::fromUtf16(c.defaultText), QString::fromUtf16(c.type));
    // Runs after the column checks, so the columns of kTillColumns are in place before the index
    // is made.
    db::indexOrderSendFlag(*connection_);
}

// Reloads the cloud configuration on each call and blocks for up to its connect time-out.
bool TDM::CheckOnline() {
    const cloud::CloudConfig config = cloud::CloudConfig::load();
    return cloud::probeConnection(config.probeUrl, config.connectTimeoutSeconds);
}

void TDM::startOnlineCheck() {
    // The thread gets its own copy of what it needs and is not waited for at the end: a probe
    // still waiting for the network never holds up closing the till.
    const cloud::CloudConfig config = cloud::CloudConfig::load();
    std::packaged_task<bool()> probe([url = config.probeUrl, timeout = config.connectTimeoutSeconds] {
        return cloud::probeConnection(url, timeout);
    });
    // Made shared so that the const NetOnline can call get() any number of times.
    online_ = probe.get_future().share();
    std::thread(std::move(probe)).detach();
}

// An invalid future, from a module made without a probe, gives false without waiting. Otherwise
// get() blocks until the probe thread has returned.
bool TDM::NetOnline() const {
    return online_.valid() && online_.get();
}

// Each row becomes an int pair, in rowid order. An empty table gives an empty list.
std::vector<DiscountTier> TDM::discountTiers() {
    std::vector<DiscountTier> tiers;
    db::Query q(*connection_);
    q.setSql(QStringLiteral("select jifen,discount_rate from discount order by rowid"));
    q.open();
    for (; !q.eof(); q.next())
        tiers.push_back(DiscountTier{q.value(0).toInt(), q.value(1).toInt()});
    return tiers;
}

// The comparison is strict, so an account whose admin equals belowAdmin is left out. The limit is
// bound, not pasted into the text.
std::vector<SellerAccount> TDM::sellers(int belowAdmin) {
    std::vector<SellerAccount> list;
    db::Query q(*connection_);
    q.setSql(QStringLiteral("select seller,pass,admin from seller where admin<:a order by rowid"));
    q.bind(QStringLiteral("a"), belowAdmin);
    q.open();
    for (; !q.eof(); q.next())
        list.push_back(SellerAccount{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt()});
    return list;
}

// The name is bound and matched exactly, so quotes or other characters in it are taken literally.
QString TDM::storedPassword(const QString& name) {
    return connection_->scalar(QStringLiteral("select pass from seller where seller=:s"), {{QStringLiteral("s"), name}})
        .toString();
}

} // namespace shop::till
