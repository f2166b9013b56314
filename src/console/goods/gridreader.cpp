/*
 * Runs a goods grid's catalogue read as a background call and hands the answer back on the
 * window's thread. read numbers each request and records it as the target's latest; the worker
 * fills the shop's low-stock threshold into a copy of the filter and opens a Dataset through the
 * shared ReaderLink. On completion an overtaken answer is dropped, a failure shows its message,
 * and otherwise the rows move into the target.
 */
#include "console/goods/gridreader.h"

#include "console/grid/dataset.h"
#include "db/messages.h"

#include <QCoreApplication>
#include <QThread>

namespace shop::console {

struct GoodsGridReader::Answer {
    std::unique_ptr<Dataset> rows;
    double lowWarning = 0;
    QString error;
};

GoodsGridReader::GoodsGridReader(QString path, QWidget* owner)
    : link_(std::make_shared<ReaderLink>(std::move(path))), owner_(owner) {}

GoodsGridReader::~GoodsGridReader() = default;

void GoodsGridReader::read(Dataset& target, const CatalogueFilter& filter,
                           std::function<void(std::optional<double> lowWarning)> done) {
    // The counter is shared by all targets, but latest_ is keyed by the target's address, so one
    // grid's requests never overtake another's.
    const int request = ++requests_;
    latest_[&target] = request;
    QThread* window = QThread::currentThread();
    // The worker captures its own copy of the link and the filter, and never touches this reader's
    // members.
    auto link = link_;
    calls_.run<std::shared_ptr<Answer>>(
        [link, filter, window] {
            auto answer = std::make_shared<Answer>();
            answer->error = link->run([&](db::Connection& c) {
                CatalogueFilter f = filter;
                f.lowWarning = GoodsCatalog(c).lowWarning();
                answer->lowWarning = f.lowWarning;
                const auto [sql, params] = catalogueSelect(f);
                answer->rows = std::make_unique<Dataset>(c, QStringLiteral("goodsRead"));
                answer->rows->setQuery(sql, params);
                answer->rows->open();
            });
            // Any error message discards rows made before the failure, so a null rows is what
            // marks a failed read.
            if (!answer->error.isEmpty())
                answer->rows.reset();
            // Its rows are taken over, and it is destroyed, on the window's thread.
            if (answer->rows)
                answer->rows->moveToThread(window);
            return answer;
        },
        [this, &target, request, done = std::move(done)](std::shared_ptr<Answer> answer) {
            // An overtaken answer returns without calling done.
            if (latest_.value(&target) != request)
                return;
            if (!answer->rows) {
                ShowError(answer->error, owner_.data());
                done(std::nullopt);
                return;
            }
            target.takeRows(*answer->rows);
            done(answer->lowWarning);
        });
}

} // namespace shop::console
