/*
 * Turns a held sale's basket lines into a JSON document and back. basketFileBytes writes one
 * object per line under a header of format tag, version and serial. parseBasketFile checks that
 * header, then each line, and rejects the whole file at the first bad part, so a recall gets
 * either every line or none.
 */
#include "till/held/heldbasket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace shop::till::held {

namespace {

const QString kFormat = QStringLiteral("tillbrook-held-basket");

// Lets each rejection in parseBasketFile set the optional reason and return in one statement; the
// nullopt converts to an empty optional.
std::nullopt_t failed(QString* fault, const QString& why) {
    if (fault)
        *fault = why;
    return std::nullopt;
}

} // namespace

QByteArray basketFileBytes(const QString& serial, const std::vector<BasketLine>& lines) {
    QJsonArray rows;
    for (const BasketLine& line : lines) {
        QJsonArray subs;
        for (const QString& sub : line.subs)
            subs.append(sub);
        QJsonObject row{{QStringLiteral("barcode"), line.caption},
                        {QStringLiteral("subs"), subs},
                        {QStringLiteral("mark"), int(line.mark)}};
        // The receipt key is written only for lines taken back from a receipt; on reading, a
        // missing key gives an empty srcOrderId.
        if (!line.srcOrderId.isEmpty())
            row.insert(QStringLiteral("receipt"), line.srcOrderId);
        rows.append(row);
    }
    const QJsonObject document{{QStringLiteral("format"), kFormat},
                               {QStringLiteral("version"), kBasketFileVersion},
                               {QStringLiteral("serial"), serial},
                               {QStringLiteral("lines"), rows}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

std::optional<std::vector<BasketLine>> parseBasketFile(const QByteArray& bytes, QString* fault) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return failed(fault, QStringLiteral("内容不完整或已损坏（%1）").arg(error.errorString()));
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != kFormat)
        return failed(fault, QStringLiteral("不是挂单文件"));
    // A missing or non-numeric version reads as 0 and is refused, as is any version above the one
    // this till writes.
    const int version = root.value(QStringLiteral("version")).toInt(0);
    if (version < 1 || version > kBasketFileVersion)
        return failed(fault, QStringLiteral("文件版本（%1）不是本程序能读取的版本").arg(version));
    const QJsonValue rowsValue = root.value(QStringLiteral("lines"));
    if (!rowsValue.isArray())
        return failed(fault, QStringLiteral("文件中没有商品行"));
    std::vector<BasketLine> lines;
    for (const QJsonValue& value : rowsValue.toArray()) {
        const QJsonObject row = value.toObject();
        const QJsonArray subs = row.value(QStringLiteral("subs")).toArray();
        const QJsonValue mark = row.value(QStringLiteral("mark"));
        const QJsonValue barcode = row.value(QStringLiteral("barcode"));
        // The sub-value count must equal the size of a default BasketLine's subs, and the mark
        // must be a number from 0 to LineMark::Special. A row that is not an object reads as empty
        // and fails the barcode test. Rows are counted from 1: a bad row after two accepted ones
        // is reported as row 3.
        if (!barcode.isString() || subs.size() != qsizetype(BasketLine{}.subs.size()) || !mark.isDouble() ||
            mark.toInt(-1) < 0 || mark.toInt(-1) > int(LineMark::Special))
            return failed(fault, QStringLiteral("第%1个商品行不完整").arg(lines.size() + 1));
        BasketLine line;
        line.caption = barcode.toString();
        for (qsizetype i = 0; i < subs.size(); ++i) {
            if (!subs[i].isString())
                return failed(fault, QStringLiteral("第%1个商品行不完整").arg(lines.size() + 1));
            line.subs[size_t(i)] = subs[i].toString();
        }
        line.mark = LineMark(mark.toInt());
        line.srcOrderId = row.value(QStringLiteral("receipt")).toString();
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace shop::till::held
