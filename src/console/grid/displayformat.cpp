/*
 * Turns the grids' display formats into text. split() cuts a format into a literal prefix, a
 * number part and a literal suffix. formatNumber() reads the number part's digit counts and writes
 * the rounded value with padding and separators. formatValue() sends a cell value there, or to a
 * date form, or shows it as it is. spreadsheetFormat() reuses the same split to quote the literal
 * parts, and nothing is kept between calls.
 */
#include "console/grid/displayformat.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace shop::console {

namespace {

bool isNumberChar(QChar c) {
    return c == u'#' || c == u'0' || c == u'.' || c == u',';
}

struct Pattern {
    QString prefix;
    QString number;
    QString suffix;
};

// Literal text may also be quoted ("..." or '...'); quotes are dropped.
Pattern split(const QString& format) {
    Pattern p;
    // Only the first run of number characters is the number part, so "会员数:#" gives prefix "会员数:"
    // and number "#". Anything after that run, number characters included, goes to the suffix.
    int part = 0; // 0 prefix, 1 number, 2 suffix
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (part == 0 ? p.prefix : p.suffix).append(c);
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            // A quote right after the number part ends it. Text inside quotes is always literal,
            // even "#" or "0".
            if (part == 1)
                part = 2;
            continue;
        }
        if (part < 2 && isNumberChar(c)) {
            part = 1;
            p.number.append(c);
            continue;
        }
        if (part == 1)
            part = 2;
        (part == 0 ? p.prefix : p.suffix).append(c);
    }
    return p;
}

// Twelve significant digits: a sum of many amounts shows what they add up to, not the last
// bits of the floating-point arithmetic.
QString plainNumber(double value) {
    // Whole values below 1e15 are written as integers, so 3.0 shows "3". Twelve significant digits
    // turn 0.1 + 0.2 into "0.3".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    if (std::fabs(value) >= 1e12)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', 12);
}

} // namespace

QString formatNumber(double value, const QString& format) {
    if (!std::isfinite(value))
        return {};
    const Pattern p = split(format);
    if (p.number.isEmpty())
        return p.prefix + plainNumber(value) + p.suffix;

    const qsizetype point = p.number.indexOf(u'.');
    const QString whole = point < 0 ? p.number : p.number.left(point);
    const QString fraction = point < 0 ? QString() : p.number.mid(point + 1);
    // "#,##0.0#" gives at most 2 decimals, at least 1 decimal, at least 1 whole digit, and
    // thousands separators.
    const int maxDecimals = int(fraction.count(u'0') + fraction.count(u'#'));
    const int minDecimals = int(fraction.count(u'0'));
    const int minWholeDigits = int(whole.count(u'0'));
    const bool thousands = whole.contains(u',');

    // Rounded half away from zero, as a cashier reads 12.345.
    const double scale = std::pow(10.0, maxDecimals);
    // The factor nudges the scaled value up by one part in 10^15. A value stored just below a
    // half, such as 12.345, then still rounds up to 12.35.
    const double rounded = std::round(std::fabs(value) * scale * (1 + 1e-15)) / scale;
    QString digits = QString::number(rounded, 'f', maxDecimals);
    QString wholeDigits = digits;
    QString decimals;
    if (maxDecimals > 0) {
        wholeDigits = digits.left(digits.indexOf(u'.'));
        decimals = digits.mid(digits.indexOf(u'.') + 1);
        // Trailing zeros beyond the required decimals are dropped, so 3.5 with "0.0#" shows "3.5",
        // not "3.50".
        while (decimals.size() > minDecimals && decimals.endsWith(u'0'))
            decimals.chop(1);
    }
    // A lone zero whole part goes when the pattern requires no whole digit, so 0.5 with "#.00"
    // shows ".50".
    if (wholeDigits == QLatin1String("0") && minWholeDigits == 0)
        wholeDigits.clear();
    while (wholeDigits.size() < minWholeDigits)
        wholeDigits.prepend(u'0');
    if (thousands) {
        // 1234567 gets commas inserted at 4, then at 1, giving 1,234,567.
        for (qsizetype i = wholeDigits.size() - 3; i > 0; i -= 3)
            wholeDigits.insert(i, u',');
    }
    QString number = wholeDigits;
    if (!decimals.isEmpty())
        number += u'.' + decimals;
    // Zero through "#" leaves nothing at all, so a bare 0 is written instead.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // The minus stands before the prefix, as in "-￥12.00". It is only written when the rounded
    // value is not zero, so -0.004 with "0.00" shows "0.00".
    const bool negative = value < 0 && rounded != 0;
    return (negative ? QStringLiteral("-") : QString()) + p.prefix + number + p.suffix;
}

QString formatValue(const QVariant& value, const QString& format) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return formatNumber(value.toDouble(), format);
    default:
        break;
    }
    const QString text = value.toString();
    if (format.isEmpty())
        return text;
    if (format.startsWith(QStringLiteral("yyyy"))) {
        // A stored date or date and time, shown in the format's date form.
        const QDateTime when = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The value is first tried as date and time, then as a date alone. A value that is neither
        // is shown as stored.
        const QDate day = when.isValid() ? when.date() : QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        return day.isValid() ? (when.isValid() ? when.toString(format) : day.toString(format)) : text;
    }
    bool ok = false;
    // Texts holding numbers are read with '.' as the decimal point whatever the locale. Only then
    // do they go through the format.
    const double number = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok ? formatNumber(number, format) : text;
}

QString spreadsheetFormat(const QString& format) {
    if (format.isEmpty())
        return {};
    const Pattern p = split(format);
    auto quoted = [](const QString& text) {
        if (text.isEmpty())
            return QString();
        QString inner = text;
        inner.replace(u'"', QStringLiteral("\"\""));
        return u'"' + inner + u'"';
    };
    // An empty number part becomes General, and quotes inside literals are doubled. "￥#0.00" gives
    // "￥" in quotes followed by #0.00.
    return quoted(p.prefix) + (p.number.isEmpty() ? QStringLiteral("General") : p.number) + quoted(p.suffix);
}

} // namespace shop::console
