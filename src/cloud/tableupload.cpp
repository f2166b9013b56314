/*
 * Turns SQLite column values into the text form the cloud upload expects and drives a batched
 * upload of one table. uploadText and uploadDateText define the formats from a QVariant.
 * appendUploadText and appendUploadDate write the same JSON strings by reading the sqlite3
 * statement directly, falling back to the QVariant path outside their fast cases. runTableUpload
 * opens its own connection and holds one read transaction so the row count and the rows agree. It
 * builds each document from TableUpload's head and writeRow and stops at the first batch that is
 * unanswered or not accepted.
 */
#include "cloud/tableupload.h"

#include "cloud/cloudapi.h"

#include "db/dberror.h"
#include "db/textscramble.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUtf8StringView>

#include <sqlite3.h>

#include <cstdio>

namespace shop::cloud {

QString uploadText(const QVariant& value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    default:
        // Every other type, text and dates included, uses QVariant's own conversion.
        return value.toString();
    }
}

QString uploadDateText(const QVariant& value) {
    const QString text = uploadText(value);
    // Three forms are tried in turn: an ISO date-time, then "yyyy-MM-dd HH:mm:ss", then a day
    // alone; text that matches none is returned unchanged.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : text;
    }
    // A time of exactly 00:00:00 is dropped, so a stored midnight and a plain day upload the same
    // text.
    return time.time() == QTime(0, 0) ? time.toString(QStringLiteral("yyyy-MM-dd"))
                                      : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

// The view points into SQLite's own buffer and is valid only while the statement stays on this
// row; a NULL column gives an empty view.
QByteArrayView columnBytes(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {text, text ? sqlite3_column_bytes(stmt, column) : 0};
}

// Returns -1 at the first non-digit, which makes the QDate and QTime checks fail; for example "07"
// gives 7 and "0a" gives -1.
int digits(QByteArrayView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "yyyy-MM-dd" of a real day at the start of `text`.
bool startsWithDay(QByteArrayView text) {
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    // Checks for a real calendar day, so month 13 or the 30th of February fails.
    return QDate::isValid(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
}

// " HH:mm:ss" of a real time at `from`.
bool timeAt(QByteArrayView text, qsizetype from) {
    // The time must end the text exactly, at from + 9 bytes, so fractions or zones after the
    // seconds fail here.
    if (text.size() != from + 9 || text[from] != ' ' || text[from + 3] != ':' || text[from + 6] != ':')
        return false;
    return QTime::isValid(digits(text, from + 1, 2), digits(text, from + 4, 2), digits(text, from + 7, 2));
}

bool accepted(const QString& answer) {
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonValue success = document.object().value(QStringLiteral("success"));
    // success may be a JSON boolean or the string "true"; any other value, a missing member or a
    // document that is not an object counts as refused.
    return success.isBool() ? success.toBool() : success.toString() == QStringLiteral("true");
}

} // namespace

void appendUploadText(QByteArray& out, const db::Query& row, int column) {
    sqlite3_stmt* stmt = row.statement();
    // Without a statement the column cannot be read, and an empty string is written.
    if (!stmt) {
        appendJsonString(out, QString());
        return;
    }
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        out += "\"\"";
        return;
    case SQLITE_INTEGER:
        // Integers are quoted as well, so every uploaded value is a JSON string.
        out += '"' + QByteArray::number(sqlite3_column_int64(stmt, column)) + '"';
        return;
    case SQLITE_FLOAT: {
        // As QString::number(value, 'g', 15) writes it.
        char text[40];
        // At most 15 significant digits plus sign and exponent, which stays well inside the
        // 40-byte buffer.
        const int n = std::snprintf(text, sizeof text, "%.15g", sqlite3_column_double(stmt, column));
        out += '"';
        out.append(text, n);
        out += '"';
        return;
    }
    default: {
        const QByteArrayView bytes = columnBytes(stmt, column);
        // TEXT and BLOB columns land here. Valid UTF-8 bytes are escaped straight into out;
        // anything else goes through the QVariant conversion.
        if (QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
            appendJsonUtf8(out, bytes.data(), bytes.size());
        else // read as the text view reads it, bad bytes replaced
            appendJsonString(out, uploadText(row.value(column)));
    }
    }
}

void appendUploadDate(QByteArray& out, const db::Query& row, int column) {
    sqlite3_stmt* stmt = row.statement();
    if (stmt && sqlite3_column_type(stmt, column) == SQLITE_TEXT) {
        // The two forms the shop stores: a day, or a day and a time (midnight: the day alone).
        const QByteArrayView text = columnBytes(stmt, column);
        // The fast path takes only exactly 10 bytes, or 19 bytes with a valid time after the day;
        // anything else, such as ISO text with a 'T', reaches uploadDateText.
        if (startsWithDay(text) && (text.size() == 10 || timeAt(text, 10))) {
            // For example, a 19-byte value ending " 00:00:00" is written as its first 10 bytes,
            // while one ending " 08:30:00" is written whole.
            const bool midnight = text.size() == 10 || text.sliced(10) == QByteArrayView(" 00:00:00");
            appendJsonUtf8(out, text.data(), midnight ? 10 : text.size());
            return;
        }
    }
    if (stmt && sqlite3_column_type(stmt, column) == SQLITE_NULL) {
        out += "\"\"";
        return;
    }
    // Numbers, other text forms and the case without a statement are converted through
    // uploadDateText.
    appendJsonString(out, uploadDateText(row.value(column)));
}

UploadOutcome runTableUpload(const QString& databasePath, const TableUpload& upload, const UploadPost& post,
                             const std::atomic_bool& cancel,
                             const std::function<void(qint64 sent, qint64 all)>& progress) {
    UploadOutcome outcome;
    try {
        auto connection = db::Connection::open(databasePath, db::databasePassword());
        // The snapshot keeps the count and the select consistent even while other connections
        // write.
        const db::ReadTransaction snapshot(*connection);
        outcome.all = connection->scalar(upload.count).toLongLong();
        // The window shows how many go before the first document is answered.
        if (progress)
            progress(0, outcome.all);
        db::Query query(*connection);
        query.setSql(upload.select);
        query.open();
        bool first = true;
        qsizetype lastSize = 0;
        // first forces one document even for an empty table, so the cloud always receives at least
        // a document with an empty rows array.
        while (first || !query.eof()) {
            // Cancel is looked at only between batches and never before the first; a batch already
            // posted always gets its answer.
            if (!first && cancel.load()) {
                outcome.kind = UploadOutcome::Kind::Cancelled;
                return outcome;
            }
            first = false;
            QByteArray body;
            body.reserve(lastSize + 64); // about the size of the last document
            body += '{' + upload.head + "\"rows\":[";
            int rows = 0;
            // query.next() runs after each written row, leaving the query on the first row of the
            // next batch; 2500 rows give batches of 1000, 1000 and 500.
            for (; rows < kUploadBatchRows && !query.eof(); ++rows, query.next()) {
                if (rows > 0)
                    body += ',';
                upload.writeRow(body, query);
            }
            body += "]}";
            lastSize = body.size();
            const QString answer = post(upload.url, body);
            if (answer.isEmpty()) {
                outcome.kind = UploadOutcome::Kind::NoConnection;
                return outcome;
            }
            if (!accepted(answer)) {
                outcome.kind = UploadOutcome::Kind::Refused;
                return outcome;
            }
            // sent counts only rows in accepted batches, so on an early return it holds the number
            // the cloud has taken.
            outcome.sent += rows;
            if (progress)
                progress(outcome.sent, outcome.all);
        }
    } catch (const db::DbError& e) {
        // A read error at any point, even after some batches were accepted, ends the upload with
        // the message kept and sent unchanged.
        outcome.kind = UploadOutcome::Kind::ReadFailed;
        outcome.error = e.message();
    }
    return outcome;
}

} // namespace shop::cloud
