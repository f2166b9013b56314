// Reads the statistics away from the window: on a thread of its own, through a connection of
// its own to the shop's file (opened once, on first use), the result handed back on the
// window's thread. Only the latest request's answer is shown; an older one still running is
// dropped when it ends. A read that fails shows its message and leaves the page as it was.
#pragma once

#include "console/shell/pagereader.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace shop::console {

class StatsReader {
public:
    // `path`: the shop's dat.db; messages are shown over `owner`.
    StatsReader(QString path, QWidget* owner);
    ~StatsReader();

    template <class T> void read(std::function<T(db::Connection&)> work, std::function<void(T)> done) {
        const int request = ++latest_;
        reader_.read<T>(std::move(work),
                        [this, request, done = std::move(done)](std::shared_ptr<T> value, const QString& error) {
                            if (request != latest_)
                                return;
                            if (value)
                                done(std::move(*value));
                            else
                                showError(error);
                        });
    }

    // Reads still running (tests wait for them).
    int pending() const { return reader_.pending(); }

private:
    void showError(const QString& message);

    QPointer<QWidget> owner_;
    int latest_ = 0;
    PageReader reader_;
};

} // namespace shop::console
