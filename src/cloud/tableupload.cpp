#include "cloud/tableupload.h"

#include "cloud/cloudapi.h"

#include "db/dberror.h"
#include "db/textscramble.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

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
        return value.toString();
    }
}

QString uploadDateText(const QVariant& value) {
    const QString text = uploadText(value);
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        time = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : text;
    }
    return time.time() == QTime(0, 0) ? time.toString(QStringLiteral("yyyy-MM-dd"))
                                      : time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {

bool accepted(const QString& answer) {
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonValue success = document.object().value(QStringLiteral("success"));
    return success.isBool() ? success.toBool() : success.toString() == QStringLiteral("true");
}

} // namespace

UploadOutcome runTableUpload(const QString& databasePath, const TableUpload& upload, const UploadPost& post,
                             const std::atomic_bool& cancel,
                             const std::function<void(qint64 sent, qint64 all)>& progress) {
    UploadOutcome outcome;
    try {
        auto connection = db::Connection::open(databasePath, db::databasePassword());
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
        while (first || !query.eof()) {
            if (!first && cancel.load()) {
                outcome.kind = UploadOutcome::Kind::Cancelled;
                return outcome;
            }
            first = false;
            QByteArray body;
            body.reserve(lastSize + 64); // about the size of the last document
            body += '{' + upload.head + "\"rows\":[";
            int rows = 0;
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
            outcome.sent += rows;
            if (progress)
                progress(outcome.sent, outcome.all);
        }
    } catch (const db::DbError& e) {
        outcome.kind = UploadOutcome::Kind::ReadFailed;
        outcome.error = e.message();
    }
    return outcome;
}

} // namespace shop::cloud
