// The journal of a send to many numbers, "dxsend.journal" beside the SMS log: it makes a send go
// out at most once even when the console dies or the gateway stops answering halfway. It holds
// the send's key, time, account, message and numbers, then for each batch a line written and
// synced before the batch goes out and a line with the gateway's answer once it came. A send
// that ends writes its one log entry and then removes the journal; a journal found at the next
// login is a send that did not end. UTF-8, one record a line; a line cut short by a crash is
// not read.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace shop::console {

// AppPath() + "dxsend.journal".
QString smsJournalPath();

struct SmsJournalBatch {
    int number = 0;      // 1, 2, … within the send
    QStringList mobiles; // the numbers it carries
    bool answered = false;
    int code = 0;
    QStringList accepted;
    QStringList refused;
};

// One send as its journal holds it.
struct SmsSend {
    QString key; // the gateway answers a batch asked again under this key from its first answer
    QDateTime time;
    QString account;
    QString message;
    QStringList numbers; // the valid ones, each once, in box order
    QStringList invalid; // lines not sent, for the log
    std::vector<SmsJournalBatch> batches;

    // Numbers handed to batches so far, and those in no batch yet.
    int handedOver() const;
    QStringList remaining() const;
    // Numbers of answered batches.
    int answeredCount() const;
    bool allAnswered() const;
};

// A new send with a fresh key, timed now by the program's clock.
SmsSend newSmsSend(const QString& account, const QString& message, const QStringList& numbers,
                   const QStringList& invalid);

class SmsJournal {
public:
    explicit SmsJournal(QString path) : path_(std::move(path)) {}

    const QString& path() const { return path_; }
    // Writes the send's head (written beside and renamed, synced). False when it could not be.
    bool begin(const SmsSend& send);
    // The batch about to go out, appended and synced before it does.
    bool batchStarting(const SmsJournalBatch& batch);
    // The gateway's answer to a batch, appended and synced.
    bool batchAnswered(const SmsJournalBatch& batch);
    // The send the journal holds; nothing when there is none or it holds no whole head.
    std::optional<SmsSend> read() const;
    bool remove();

private:
    bool append(const QByteArray& line);
    QString path_;
};

} // namespace shop::console
