// Reads the goods page's grids away from the window: on a thread of its own, through a
// connection of its own to the shop's file (opened on first use), so that a catalogue of a few
// hundred thousand items neither freezes the window nor holds up the till. The rows are handed
// back on the window's thread without being copied. Each grid shows only its latest request's
// answer: one still running for an older request is dropped when it ends. A read that fails
// shows its message and leaves the grid as it was.
#pragma once

#include "console/goods/goodscatalog.h"
#include "console/shell/background.h"
#include "console/shell/readerlink.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace shop::console {

class Dataset;

class GoodsGridReader {
public:
    // `path`: the shop's dat.db; messages are shown over `owner`.
    GoodsGridReader(QString path, QWidget* owner);
    ~GoodsGridReader();

    // Reads the items `filter` lists (the shop's low-stock threshold read with them) into
    // `target`, then calls `done` with the threshold; with nothing when the read failed (its
    // message shown, `target` as it was). Nothing happens for an answer that a newer request
    // for the same target has overtaken.
    void read(Dataset& target, const CatalogueFilter& filter,
              std::function<void(std::optional<double> lowWarning)> done);

    // Reads still running (tests and benchmarks wait for them).
    int pending() const { return calls_.pending(); }

private:
    struct Answer;

    std::shared_ptr<ReaderLink> link_;
    QPointer<QWidget> owner_;
    QHash<const Dataset*, int> latest_;
    int requests_ = 0;
    BackgroundCalls calls_;
};

} // namespace shop::console
