// A connection of its own to the shop's file for the reads a page makes away from the window:
// opened on first use, one piece of work at a time. The page and the work still running share it,
// so it outlives whichever ends first.
#pragma once

#include "db/connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace shop::console {

class ReaderLink {
public:
    // `path`: the shop's dat.db.
    explicit ReaderLink(QString path) : path_(std::move(path)) {}

    // Runs `work` on the connection; returns the failure's message, empty when none.
    QString run(const std::function<void(db::Connection&)>& work);

private:
    QString path_;
    std::mutex lock_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace shop::console
