#include "console/shell/readerlink.h"

#include "db/dberror.h"
#include "db/textscramble.h"

namespace shop::console {

QString ReaderLink::run(const std::function<void(db::Connection&)>& work) {
    const std::lock_guard guard(lock_);
    try {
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

} // namespace shop::console
