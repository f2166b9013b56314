/*
 * Keeps a registry of every live link and one process-wide gate. `run` takes the gate shared and
 * then the link's own lock, opening the connection lazily. A Pause takes the gate alone, which
 * waits for running work to release it, and then closes the connection of each registered link.
 * Work started during a pause blocks on the gate until the Pause is destroyed.
 */
#include "console/shell/readerlink.h"

#include "db/dberror.h"
#include "db/textscramble.h"

#include <set>
#include <shared_mutex>

namespace shop::console {

namespace {

// Work on any link holds the gate shared; a pause holds it alone.
std::shared_mutex& gate() {
    static std::shared_mutex g;
    return g;
}

std::mutex linksLock;
std::set<ReaderLink*>& links() {
    static std::set<ReaderLink*> all;
    return all;
}

} // namespace

ReaderLink::ReaderLink(QString path) : path_(std::move(path)) {
    const std::lock_guard guard(linksLock);
    links().insert(this);
}

ReaderLink::~ReaderLink() {
    const std::lock_guard guard(linksLock);
    links().erase(this);
}

QString ReaderLink::run(const std::function<void(db::Connection&)>& work) {
    // The gate comes before the link's own lock, the same order Pause uses: it takes the gate,
    // then each link's lock inside closeConnection.
    const std::shared_lock open(gate());
    const std::lock_guard guard(lock_);
    try {
        // A connection closed by a Pause is null again, so the first work after the pause reopens
        // it here.
        if (!connection_)
            connection_ = db::Connection::open(path_, db::databasePassword());
        work(*connection_);
    } catch (const db::DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

void ReaderLink::closeConnection() {
    const std::lock_guard guard(lock_);
    connection_.reset();
}

ReaderLink::Pause::Pause() {
    gate().lock();
    // The registry lock is held while closing, so no link can remove itself from the set while the
    // loop visits it.
    const std::lock_guard guard(linksLock);
    for (ReaderLink* link : links())
        link->closeConnection();
}

ReaderLink::Pause::~Pause() {
    gate().unlock();
}

} // namespace shop::console
