/*
 * Drives a send batch by batch against the gateway, recording each step in the journal.
 * continueSmsSend first re-posts journaled batches that have no answer. It then cuts the numbers
 * in no batch yet into new batches, each journaled before it is posted and again after its answer.
 * smsSendResult derives its totals from the send alone, so a send read back from the journal sums
 * up the same way. finishSmsSend writes the log entry and then removes the journal.
 */
#include "console/sms/smsbatch.h"

#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "console/sms/smsrules.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace shop::console {

namespace {

QStringList numbersIn(const char* buffer, int length) {
    static const QRegularExpression breaks(QStringLiteral("[\r\n;,]+"));
    // Answer buffers are GB18030 text; numbers are split on runs of line breaks, semicolons or
    // commas, with empty pieces dropped.
    return fromGb18030(QByteArray(buffer, length)).split(breaks, Qt::SkipEmptyParts);
}

void reached(const SmsStepHook& step, SmsSendStep point) {
    if (step)
        step(point);
}

// Hands one batch to the gateway under the send's key; false when no answer came.
bool post(const SmsSend& send, SmsJournalBatch& batch, const QByteArray& text) {
    const QByteArray mobiles = toGb18030(batch.mobiles.join(QStringLiteral("\r\n")));
    // Room for every number of the batch in either buffer.
    int acceptedLength = int(mobiles.size()) * 2 + 16;
    int refusedLength = acceptedLength;
    std::vector<char> accepted(size_t(acceptedLength), '\0');
    std::vector<char> refused(size_t(refusedLength), '\0');
    const int code =
        cloud::SkMultiSendBatch(send.key.toUtf8().constData(), batch.number, 101, mobiles.constData(), text.constData(),
                                accepted.data(), refused.data(), &acceptedLength, &refusedLength);
    // Only the no-answer code leaves the batch unanswered; any other code, error or not, is stored
    // as its answer.
    if (code == cloud::kSmsNoAnswer)
        return false;
    batch.answered = true;
    batch.code = code;
    batch.accepted = numbersIn(accepted.data(), acceptedLength);
    batch.refused = numbersIn(refused.data(), refusedLength);
    return true;
}

// Posts `batch` and writes its answer down; false when the send cannot go on.
bool runBatch(SmsSend& send, SmsJournalBatch& batch, SmsJournal& journal, const QByteArray& text,
              SmsBatchResult& result, const SmsStepHook& step) {
    if (!post(send, batch, text)) {
        result.noAnswer = true;
        return false;
    }
    reached(step, SmsSendStep::BatchPosted);
    // If the answer cannot be journaled, the send stops so that nothing further goes out
    // unrecorded.
    if (!journal.batchAnswered(batch)) {
        result.journalFailed = true;
        return false;
    }
    reached(step, SmsSendStep::BatchRecorded);
    return true;
}

} // namespace

SmsBatchResult smsSendResult(const SmsSend& send) {
    SmsBatchResult result;
    bool anyAnswered = false;
    QStringList inAnswered;
    for (const SmsJournalBatch& b : send.batches) {
        if (!b.answered)
            continue;
        // The first nonzero code wins. With batches but none answered, the code becomes the
        // no-answer value; with no batches it stays 0.
        if (result.code == 0)
            result.code = b.code;
        anyAnswered = true;
        result.accepted << b.accepted;
        result.refused << b.refused;
        result.sent += int(b.mobiles.size());
        inAnswered << b.mobiles;
    }
    if (!anyAnswered && !send.batches.empty())
        result.code = cloud::kSmsNoAnswer;
    if (inAnswered.size() == send.numbers.size()) {
        result.unsent.clear();
    } else {
        const QSet<QString> gone(inAnswered.begin(), inAnswered.end());
        for (const QString& n : send.numbers)
            if (!gone.contains(n))
                result.unsent << n;
    }
    return result;
}

SmsBatchResult continueSmsSend(SmsSend& send, SmsJournal& journal, bool onlyUnanswered, const std::atomic_bool& cancel,
                               const std::function<void(int sent, int all)>& progress, const SmsStepHook& step) {
    const QByteArray text = toGb18030(send.message);
    const int all = int(send.numbers.size());
    SmsBatchResult flags;
    bool goOn = true;
    // Batches that went out (or may have) without an answer: asked again, never sent anew.
    for (SmsJournalBatch& batch : send.batches) {
        if (batch.answered)
            continue;
        if (!runBatch(send, batch, journal, text, flags, step)) {
            goOn = false;
            break;
        }
        if (progress)
            progress(send.answeredCount(), all);
    }
    bool first = true;
    // The first pass skips the cancel check, so each call posts at least one new batch.
    // onlyUnanswered ends the call after the re-asked batches.
    while (goOn && !onlyUnanswered && send.handedOver() < all) {
        if (!first && cancel.load()) {
            flags.cancelled = true;
            break;
        }
        first = false;
        SmsJournalBatch batch;
        // Numbers continue from the last batch (after 1..3 comes 4), so a resumed send never
        // reuses a number under this key.
        batch.number = send.batches.empty() ? 1 : send.batches.back().number + 1;
        batch.mobiles = send.numbers.mid(send.handedOver(), kSmsBatchSize);
        if (!journal.batchStarting(batch)) {
            flags.journalFailed = true;
            break;
        }
        reached(step, SmsSendStep::BatchSynced);
        // The batch is pushed only after its line is on disk, and runBatch fills the stored copy
        // so its answer lands in send.batches.
        send.batches.push_back(batch);
        if (!runBatch(send, send.batches.back(), journal, text, flags, step))
            break;
        if (progress)
            progress(send.answeredCount(), all);
    }
    SmsBatchResult result = smsSendResult(send);
    result.cancelled = flags.cancelled;
    result.noAnswer = flags.noAnswer;
    result.journalFailed = flags.journalFailed;
    return result;
}

bool finishSmsSend(const SmsSend& send, SmsJournal& journal, const QString& logPath, const SmsStepHook& step) {
    const SmsBatchResult result = smsSendResult(send);
    const QStringList entry = consoleSmsEntry(send.time, send.account, send.message, sendStatusText(result.code),
                                              result.accepted, result.refused + send.invalid);
    // After a crash between the log and the journal's removal the entry is there already.
    QString log;
    // The entry counts as logged only when all its lines appear together in the log, followed by a
    // line break.
    const bool logged = QFile::exists(logPath) && readTextFile(logPath, log) && log.contains(entry.join(u'\n') + u'\n');
    if (!logged && !cloud::prependSmsLog(logPath, entry))
        return false;
    reached(step, SmsSendStep::LogWritten);
    // The journal goes only after the log entry is in place, so a crash in between repeats just
    // this check.
    return journal.remove();
}

} // namespace shop::console
