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
    explicit ReaderLink(QString path);
    ~ReaderLink();
    ReaderLink(const ReaderLink&) = delete;
    ReaderLink& operator=(const ReaderLink&) = delete;

    // Runs `work` on the connection; returns the failure's message, empty when none.
    QString run(const std::function<void(db::Connection&)>& work);

    // While a Pause lives, no page of this program holds the shop file open: work that runs is
    // waited for, every link's connection is closed, and work begun meanwhile waits for the end
    // of the pause (a restore needs the file to itself). Never made on a thread whose work a
    // link runs.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

private:
    void closeConnection();

    QString path_;
    std::mutex lock_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace shop::console
