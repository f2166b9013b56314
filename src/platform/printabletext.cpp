/*
 * Drops control characters (both C0 and C1 ranges) from text and turns tabs into spaces; text
 * without any is returned as it is, with no copy.
 */
#include "platform/printabletext.h"

#include <algorithm>

namespace shop {

namespace {

bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

QString printableText(const QString& text) {
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\t')
            out += u' ';
        else if (!isControl(c))
            out += c;
    }
    return out;
}

} // namespace shop
