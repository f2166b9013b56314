#include "console/stats/statsreader.h"

#include "db/messages.h"
#include "db/textscramble.h"

namespace shop::console {

StatsReader::StatsReader(QString path, QWidget* owner) : link_(std::make_shared<Link>()), owner_(owner) {
    link_->path = std::move(path);
}

StatsReader::~StatsReader() = default;

void StatsReader::runOn(Link& link, const std::function<void(db::Connection&)>& work, QString& error) {
    const std::lock_guard guard(link.lock);
    try {
        if (!link.connection)
            link.connection = db::Connection::open(link.path, db::databasePassword());
        work(*link.connection);
    } catch (const db::DbError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
}

void StatsReader::showError(const QString& message) {
    ShowError(QStringLiteral("统计数据读取失败：") + message, owner_.data());
}

} // namespace shop::console
