/*
 * Runs a search on the page's own reader thread and copies the rows of its result into the page's
 * dataset on the window's side. Each call takes a new number from latest_, and a reply carrying an
 * older number is dropped.
 */
#include "console/shell/viewreader.h"

#include "db/messages.h"

#include <QLabel>
#include <QWidget>

namespace shop::console {

ViewReader::ViewReader(Dataset& view, QLabel* reading, QWidget* owner)
    : view_(view), reading_(reading), owner_(owner), reader_(view.connection().path()) {
    reading_->setVisible(false);
}

void ViewReader::search(std::vector<Statement> statements, std::function<void()> shown) {
    // With searches 1 and 2 in flight, reply 1 finds latest_ at 2 and returns early, so the label
    // stays up until reply 2 arrives.
    const int request = ++latest_;
    reading_->setVisible(true);
    reader_.read<std::unique_ptr<Dataset>>(
        [name = view_.name(), statements = std::move(statements)](db::Connection& c) {
            std::unique_ptr<Dataset> copy;
            // Each statement builds a fresh Dataset, so when none finds rows, the last one's empty
            // result is what comes back.
            for (const auto& [sql, params] : statements) {
                copy = std::make_unique<Dataset>(c, name);
                copy->setQuery(sql, params);
                copy->open();
                if (copy->rowCount() > 0)
                    break;
            }
            // Made on the worker's thread, handed to the window's: it belongs to neither.
            if (copy)
                copy->moveToThread(nullptr);
            return copy;
        },
        [this, request, shown = std::move(shown)](std::shared_ptr<std::unique_ptr<Dataset>> copy, QString error) {
            if (request != latest_)
                return; // a newer search is on its way
            reading_->setVisible(false);
            if (copy && *copy)
                view_.takeRows(**copy);
            else if (!error.isEmpty())
                ShowError(error, owner_);
            if (shown)
                shown();
        });
}

} // namespace shop::console
