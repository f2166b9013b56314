/*
 * Builds the reader on its own connection path and shows a failed read over the owner window, with
 * a fixed prefix.
 */
#include "console/stats/statsreader.h"

#include "db/messages.h"

namespace shop::console {

StatsReader::StatsReader(QString path, QWidget* owner)
    : owner_(owner), reader_(std::move(path)) {}

StatsReader::~StatsReader() = default;

void StatsReader::showError(const QString& message) {
    ShowError(QStringLiteral("统计数据读取失败：") + message, owner_.data());
}

} // namespace shop::console
