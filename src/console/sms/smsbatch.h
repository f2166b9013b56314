// Sending one message to many numbers through the open gateway session, a batch at a time, so
// that a send of thousands shows its progress, can be cancelled between batches and stops at
// the first batch the gateway leaves unanswered. Every batch is in the send's journal before it
// goes out and carries the send's key and its number, so that a batch asked again after a crash
// or a silence is answered by the gateway from its first answer instead of going out twice.
// Runs on a worker thread.
#pragma once

#include "console/sms/smsjournal.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace shop::console {

// The most numbers one call to the gateway carries.
inline constexpr int kSmsBatchSize = 100;

struct SmsBatchResult {
    // The first answered batch's code that was not 0, else 0; -1 when no batch was answered
    // and the gateway stayed silent.
    int code = 0;
    QStringList accepted;
    QStringList refused;
    // Numbers not known to have gone (in no answered batch), in order.
    QStringList unsent;
    int sent = 0; // numbers in answered batches
    bool cancelled = false;
    bool noAnswer = false;      // a batch got no answer: the send is paused, its journal kept
    bool journalFailed = false; // the journal could not be written: nothing more went out
    // Not sent: an earlier send of `earlierAccount` is still in the journal.
    bool earlierUnfinished = false;
    QString earlierAccount;
};

// The points of a send, for the tests that kill the program at each.
enum class SmsSendStep {
    BatchSynced,   // a batch's line is on disk, the batch not yet out
    BatchPosted,   // the gateway answered, the answer not yet in the journal
    BatchRecorded, // the answer is in the journal
    LogWritten,    // the send's log entry is in place, the journal not yet removed
};
using SmsStepHook = std::function<void(SmsSendStep)>;

// Goes on with `send` (new, its journal begun, or read back from its journal): first the
// batches the journal holds without an answer are asked again under their key and number, then,
// unless `onlyUnanswered`, the numbers in no batch go in new batches. `progress(sent, all)`
// after each batch; `cancel` is looked at before each new batch but the first of the call.
SmsBatchResult continueSmsSend(SmsSend& send, SmsJournal& journal, bool onlyUnanswered, const std::atomic_bool& cancel,
                               const std::function<void(int sent, int all)>& progress = {},
                               const SmsStepHook& step = {});

// What the send has done so far, from its answered batches.
SmsBatchResult smsSendResult(const SmsSend& send);

// Ends `send`: its one log entry at `logPath` (not written again when the log already holds
// it, as after a crash between the two steps), then the journal removed. False when the log
// could not be written (the journal is then kept).
bool finishSmsSend(const SmsSend& send, SmsJournal& journal, const QString& logPath, const SmsStepHook& step = {});

} // namespace shop::console
