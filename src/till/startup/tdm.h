// The till's data module: the one connection to the shop database, the named queries every
// window of the till works through, and the values read once at start-up.
#pragma once

#include "db/connection.h"

#include <QString>

#include <future>
#include <memory>
#include <vector>

namespace shop::till {

struct DiscountTier {
    int jifen = 0;
    int discountRate = 100;
};

struct SellerAccount {
    QString name;
    QString pass; // scrambled
    int admin = 0;
};

class TDM {
public:
    // Opens AppPath() + "dat.db": when the file is missing, shows "数据库文件不存在" and returns
    // nothing (the program then ends before any window opens). Otherwise opens the file with
    // the program's key, makes sure it can write it, tops up the columns the till needs and
    // starts the network probe. A file that is refused (no shop in it, a newer layout, read-only,
    // a wrong key, damaged) is shown in an error box, left as it was, and nothing is returned.
    static std::unique_ptr<TDM> DataModuleCreate();
    // The same in two halves, so that the start-up does other work while the file opens: the
    // file is opened and brought up to date on a thread of its own (the key derivation of the
    // encrypted file is the longest step of the start), then the module is made, or the refusal
    // shown, on the window's thread. An invalid Opening means that dat.db does not exist.
    using Opening = std::future<std::unique_ptr<db::Connection>>;
    static Opening startOpening();
    static std::unique_ptr<TDM> DataModuleCreate(Opening opening);
    // Opens an already open connection's module (tests); `probeNetwork` false keeps it offline.
    explicit TDM(std::unique_ptr<db::Connection> connection, bool probeNetwork = true);
    ~TDM();

    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    db::Connection& connection() { return *connection_; }

    // Adds orderlist.send, weixin and zhifb when the file lacks them (db::kTillColumns).
    void topUpSchema();
    // The till's online check: the cloud probe address answers within a few seconds.
    static bool CheckOnline();
    // The answer of CheckOnline, run once in the background from the module's creation so that
    // the login never waits for the network. Asking before the probe has ended waits for it (at
    // most its time-out); false when the module was made without a probe.
    bool NetOnline() const;

    std::vector<DiscountTier> discountTiers();
    // Accounts whose rights level is below `belowAdmin`, in table order.
    std::vector<SellerAccount> sellers(int belowAdmin);
    // The stored (scrambled) password of `name`, empty when there is no such account.
    QString storedPassword(const QString& name);

    // General work: lookups, the settlement.
    db::Query ZQuery;
    // Member lookups of the card field and its picker grid.
    db::Query memQuery;
    // Goods lists of the goods picker grid.
    db::Query goodsQuery;
    // Special-price lookups.
    db::Query tempQuery;
    // Time-window price lookups.
    db::Query tmpQuery;

private:
    void startOnlineCheck();

    std::unique_ptr<db::Connection> connection_;
    std::shared_future<bool> online_;
};

} // namespace shop::till
