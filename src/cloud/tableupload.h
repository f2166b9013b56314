// Copies a whole table to the cloud API: read on a connection of its own in one read
// transaction, in table order, and posted a batch of rows at a time, each batch a whole JSON
// document {"shopid":…, …, "rows":[…]}. The first batch the cloud does not take ends the upload.
// Runs on a worker thread.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace shop::cloud {

// The most rows one request carries.
inline constexpr int kUploadBatchRows = 1000;

// A value as the upload's text: null gives "", a number its shortest text of at most 15
// significant digits ("12.5", "100", 0.1+0.2 gives "0.3"), text as it is.
QString uploadText(const QVariant& value);
// A date-time column's value: "yyyy-MM-dd", with " hh:mm:ss" unless it is midnight. Text that is
// no date stays as it is.
QString uploadDateText(const QVariant& value);

// The same texts written straight from column `column` of the row `row` stands on into `out`, as
// JSON strings, without a QVariant or a QString in between for the usual values.
void appendUploadText(QByteArray& out, const db::Query& row, int column);
void appendUploadDate(QByteArray& out, const db::Query& row, int column);

struct TableUpload {
    QString url;
    // The rows in table order (ordered by rowid) and their number.
    QString select;
    QString count;
    // The document's members before "rows", written as `"shopid":"…",` and so on.
    QByteArray head;
    // Writes one row's object from the query standing on it.
    std::function<void(QByteArray& out, const db::Query& row)> writeRow;
};

struct UploadOutcome {
    enum class Kind {
        Done,         // every batch accepted
        NoConnection, // a batch got no answer (no network, time-out)
        Refused,      // an answer that is not JSON or whose "success" is not "true"
        Cancelled,
        ReadFailed, // the table could not be read (`error` says why)
    };
    Kind kind = Kind::Done;
    qint64 sent = 0; // rows in accepted batches
    qint64 all = 0;
    QString error;
};

// Posts `body` to `url`; the answer's text, empty when none came.
using UploadPost = std::function<QString(const QString& url, const QByteArray& body)>;

// Uploads the table of `upload` from the shop file at `databasePath`. `progress(sent, all)`
// after each accepted batch; `cancel` is looked at between batches.
UploadOutcome runTableUpload(const QString& databasePath, const TableUpload& upload, const UploadPost& post,
                             const std::atomic_bool& cancel,
                             const std::function<void(qint64 sent, qint64 all)>& progress = {});

} // namespace shop::cloud
