// A page's reads and file work away from the window: each runs on a thread of its own, through
// a connection of its own to the shop's file (opened on first use, one piece of work at a time),
// and its answer is handed back on the window's thread. The till writes meanwhile (write-ahead
// log) and the window keeps taking keys. Whatever is still running when the page goes is waited
// for and its answer dropped.
#pragma once

#include "console/shell/background.h"
#include "console/shell/readerlink.h"
#include "db/connection.h"

#include <QString>

#include <functional>
#include <memory>

namespace shop::console {

class PageReader {
public:
    // `path`: the shop's dat.db.
    explicit PageReader(QString path);
    ~PageReader();

    // Runs `work` on the reader's connection; `done` gets its value, or null and the engine's
    // message when it failed.
    template <class T>
    void read(std::function<T(db::Connection&)> work, std::function<void(std::shared_ptr<T>, QString)> done) {
        auto link = link_;
        calls_.run<std::shared_ptr<Answer<T>>>(
            [link, work = std::move(work)] {
                auto answer = std::make_shared<Answer<T>>();
                answer->error = link->run([&](db::Connection& c) { answer->value = std::make_shared<T>(work(c)); });
                return answer;
            },
            [done = std::move(done)](std::shared_ptr<Answer<T>> answer) {
                done(std::move(answer->value), answer->error);
            });
    }

    // Reads still running (tests wait for them).
    int pending() const { return calls_.pending(); }

private:
    template <class T> struct Answer {
        std::shared_ptr<T> value;
        QString error;
    };
    std::shared_ptr<ReaderLink> link_;
    BackgroundCalls calls_;
};

} // namespace shop::console
