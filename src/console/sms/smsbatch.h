// Sending one message to many numbers through the open gateway session, a batch at a time, so
// that a send of thousands shows its progress, can be cancelled between batches and stops at
// the first batch the gateway leaves unanswered. Runs on a worker thread.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace shop::console {

// The most numbers one call to the gateway carries.
inline constexpr int kSmsBatchSize = 100;

struct SmsBatchResult {
    // The first batch's code that was not 0, else 0; -1 when the gateway never answered.
    int code = 0;
    QStringList accepted;
    QStringList refused;
    // Numbers that were not handed to the gateway (cancelled or no answer), in order.
    QStringList unsent;
    int sent = 0; // numbers handed over in answered batches
    bool cancelled = false;
    bool noAnswer = false;
};

// Sends `message` to `numbers` (valid, each once). `progress(sent, all)` after each batch;
// `cancel` is looked at before each batch but the first.
SmsBatchResult sendInBatches(const QStringList& numbers, const QString& message, const std::atomic_bool& cancel,
                             const std::function<void(int sent, int all)>& progress = {});

} // namespace shop::console
