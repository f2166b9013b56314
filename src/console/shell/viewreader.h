// A page's grid filled by a search read away from the window: the statements run on the page's
// reader (a connection and a thread of its own), the first that finds rows is shown, "正在读取…"
// shows meanwhile, and only the latest search is shown when several overtake each other.
#pragma once

#include "console/grid/dataset.h"
#include "console/shell/pagereader.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QWidget;

namespace shop::console {

class ViewReader {
public:
    using Statement = std::pair<QString, db::Params>;

    // `view`: the page's dataset; `reading`: the label shown while a search runs (hidden now);
    // `owner`: the page, for the messages.
    ViewReader(Dataset& view, QLabel* reading, QWidget* owner);

    // Reads `statements` in order until one finds rows (the last one is shown when none does);
    // `shown` runs once its rows are in the view, or after the failure was shown.
    void search(std::vector<Statement> statements, std::function<void()> shown = {});

    // Searches still running (tests wait for them).
    int pending() const { return reader_.pending(); }

private:
    Dataset& view_;
    QLabel* reading_;
    QWidget* owner_;
    PageReader reader_;
    int latest_ = 0;
};

} // namespace shop::console
