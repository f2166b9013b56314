#include "console/members/memberreader.h"

#include "db/dberror.h"
#include "db/textscramble.h"

namespace shop::console {

MemberReader::MemberReader(QString path) : link_(std::make_shared<Link>()) {
    link_->path = std::move(path);
}

MemberReader::~MemberReader() = default;

QString MemberReader::runOn(Link& link, const std::function<void(db::Connection&)>& work) {
    const std::lock_guard guard(link.lock);
    try {
        if (!link.connection)
            link.connection = db::Connection::open(link.path, db::databasePassword());
        work(*link.connection);
    } catch (const db::DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

} // namespace shop::console
