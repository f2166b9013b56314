#include "console/sms/smsbatch.h"

#include "cloud/sms.h"
#include "platform/textcodec.h"

#include <QRegularExpression>

#include <vector>

namespace shop::console {

namespace {

QStringList numbersIn(const char* buffer, int length) {
    static const QRegularExpression breaks(QStringLiteral("[\r\n;,]+"));
    return fromGb18030(QByteArray(buffer, length)).split(breaks, Qt::SkipEmptyParts);
}

} // namespace

SmsBatchResult sendInBatches(const QStringList& numbers, const QString& message, const std::atomic_bool& cancel,
                             const std::function<void(int sent, int all)>& progress) {
    SmsBatchResult result;
    const QByteArray text = toGb18030(message);
    const int all = int(numbers.size());
    int next = 0;
    while (next < all) {
        if (next > 0 && cancel.load()) {
            result.cancelled = true;
            break;
        }
        const QStringList batch = numbers.mid(next, kSmsBatchSize);
        const QByteArray mobiles = toGb18030(batch.join(QStringLiteral("\r\n")));
        // Room for every number of the batch in either buffer.
        int acceptedLength = int(mobiles.size()) * 2 + 16;
        int refusedLength = acceptedLength;
        std::vector<char> accepted(size_t(acceptedLength), '\0');
        std::vector<char> refused(size_t(refusedLength), '\0');
        const int code = cloud::SkMultiSend(101, "", "", mobiles.constData(), text.constData(), accepted.data(),
                                            refused.data(), &acceptedLength, &refusedLength);
        if (code == cloud::kSmsNoAnswer) {
            result.noAnswer = true;
            if (next == 0)
                result.code = code;
            break;
        }
        if (result.code == 0)
            result.code = code;
        result.accepted << numbersIn(accepted.data(), acceptedLength);
        result.refused << numbersIn(refused.data(), refusedLength);
        next += int(batch.size());
        result.sent = next;
        if (progress)
            progress(next, all);
    }
    result.unsent = numbers.mid(next);
    return result;
}

} // namespace shop::console
