/*
 * Keeps one send's progress in a line-based file so the send can be read back after a crash. begin
 * writes the head: key, time, account, message, numbers, invalid numbers, then a head marker. Each
 * batch then appends a batch line before it goes out and an answer line after, both synced to
 * disk. read rebuilds the SmsSend from these lines.
 */
#include "console/sms/smsjournal.h"

#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QUuid>

#include <unistd.h>

namespace shop::console {

namespace {

// Fields are tab-separated; texts are percent-encoded so that no tab or line break is in them,
// lists are joined by ',' after encoding.
QByteArray encoded(const QString& text) {
    return text.toUtf8().toPercentEncoding();
}

QString decoded(const QByteArray& field) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

QByteArray encodedList(const QStringList& list) {
    QByteArray out;
    for (const QString& item : list) {
        // A comma precedes every item but the first, even when the first item encoded to nothing,
        // so empty items keep their places.
        if (!out.isEmpty() || &item != &list.front())
            out += ',';
        out += encoded(item);
    }
    return out;
}

QStringList decodedList(const QByteArray& field) {
    QStringList out;
    // An empty field is an empty list; split would otherwise give one empty item.
    if (field.isEmpty())
        return out;
    for (const QByteArray& item : field.split(','))
        out << decoded(item);
    return out;
}

QByteArray line(std::initializer_list<QByteArray> fields) {
    QByteArray out;
    for (const QByteArray& f : fields) {
        if (!out.isEmpty())
            out += '\t';
        out += f;
    }
    return out + '\n';
}

} // namespace

QString smsJournalPath() {
    return AppPath() + QStringLiteral("dxsend.journal");
}

// Batches hold consecutive slices of numbers from the start, so their summed size is the index of
// the first number in no batch, which remaining relies on.
int SmsSend::handedOver() const {
    int n = 0;
    for (const SmsJournalBatch& b : batches)
        n += int(b.mobiles.size());
    return n;
}

QStringList SmsSend::remaining() const {
    return numbers.mid(handedOver());
}

int SmsSend::answeredCount() const {
    int n = 0;
    for (const SmsJournalBatch& b : batches)
        if (b.answered)
            n += int(b.mobiles.size());
    return n;
}

bool SmsSend::allAnswered() const {
    for (const SmsJournalBatch& b : batches)
        if (!b.answered)
            return false;
    return true;
}

SmsSend newSmsSend(const QString& account, const QString& message, const QStringList& numbers,
                   const QStringList& invalid) {
    SmsSend send;
    send.key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    send.time = Clock::now();
    send.account = account;
    send.message = message;
    send.numbers = numbers;
    send.invalid = invalid;
    return send;
}

bool SmsJournal::begin(const SmsSend& send) {
    const QByteArray head =
        line({"key", encoded(send.key)}) + line({"time", send.time.toUTC().toString(Qt::ISODateWithMs).toUtf8()}) +
        line({"account", encoded(send.account)}) + line({"message", encoded(send.message)}) +
        line({"numbers", encodedList(send.numbers)}) + line({"invalid", encodedList(send.invalid)}) + line({"head"});
    return writeFileAtomically(path_, head);
}

bool SmsJournal::append(const QByteArray& text) {
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (file.write(text) != text.size() || !file.flush())
        return false;
    // The line is flushed and data-synced before true is returned, and a batch is posted only
    // after its line succeeds.
    return ::fdatasync(file.handle()) == 0;
}

bool SmsJournal::batchStarting(const SmsJournalBatch& batch) {
    return append(line({"batch", QByteArray::number(batch.number), encodedList(batch.mobiles)}));
}

bool SmsJournal::batchAnswered(const SmsJournalBatch& batch) {
    return append(line({"answer", QByteArray::number(batch.number), QByteArray::number(batch.code),
                        encodedList(batch.accepted), encodedList(batch.refused)}));
}

std::optional<SmsSend> SmsJournal::read() const {
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A line without its line break was being written when the program died.
    bytes.truncate(bytes.lastIndexOf('\n') + 1);
    SmsSend send;
    bool head = false;
    // The empty piece after the final break and any unknown line match no kind and are skipped.
    // Batch and answer lines before the head marker are ignored.
    for (const QByteArray& raw : bytes.split('\n')) {
        const QList<QByteArray> f = raw.split('\t');
        const QByteArray& kind = f[0];
        if (kind == "key" && f.size() == 2)
            send.key = decoded(f[1]);
        else if (kind == "time" && f.size() == 2)
            send.time = QDateTime::fromString(QString::fromUtf8(f[1]), Qt::ISODateWithMs).toLocalTime();
        else if (kind == "account" && f.size() == 2)
            send.account = decoded(f[1]);
        else if (kind == "message" && f.size() == 2)
            send.message = decoded(f[1]);
        else if (kind == "numbers" && f.size() == 2)
            send.numbers = decodedList(f[1]);
        else if (kind == "invalid" && f.size() == 2)
            send.invalid = decodedList(f[1]);
        else if (kind == "head")
            head = true;
        else if (kind == "batch" && f.size() == 3 && head)
            send.batches.push_back({f[1].toInt(), decodedList(f[2]), false, 0, {}, {}});
        else if (kind == "answer" && f.size() == 5 && head) {
            for (SmsJournalBatch& b : send.batches)
                if (b.number == f[1].toInt() && !b.answered) {
                    b.answered = true;
                    b.code = f[2].toInt();
                    b.accepted = decodedList(f[3]);
                    b.refused = decodedList(f[4]);
                }
        }
    }
    // Without the head marker, a key or a valid time, read reports no journal.
    if (!head || send.key.isEmpty() || !send.time.isValid())
        return std::nullopt;
    return send;
}

bool SmsJournal::remove() {
    // A missing file counts as removed, so removing twice still succeeds.
    return !QFile::exists(path_) || QFile::remove(path_);
}

} // namespace shop::console
