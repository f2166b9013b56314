/*
 * Turns report values into text. When there is no value, a given format still prints zero. Numbers
 * take the printf-like form when the whole format matches it, otherwise the first digit pattern in
 * the format with the text around it. Both ways end in fixed, which rounds and inserts separators.
 */
#include "report/reportformat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace shop::report {

namespace {

QString fixed(double value, int decimals, bool thousands) {
    // Half away from zero, as a person rounds 12.345.
    const double scale = std::pow(10.0, decimals);
    // Rounding the magnitude sends halves away from zero: 2.5 with no decimals gives 3, and -2.5
    // gives -3.
    double rounded = std::round(std::fabs(value) * scale) / scale * (value < 0 ? -1 : 1);
    if (rounded == 0)
        rounded = 0; // no "-0.00"
    const QString text = QString::number(rounded, 'f', decimals);
    if (!thousands)
        return text;
    const bool negative = text.startsWith(u'-');
    const qsizetype point = text.indexOf(u'.');
    QString whole = text.mid(negative ? 1 : 0, (point < 0 ? text.size() : point) - (negative ? 1 : 0));
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + (point < 0 ? QString() : text.mid(point));
}

} // namespace

QString formatReportValue(const QVariant& value, const QString& format) {
    if (value.isNull() || !value.isValid())
        return format.isEmpty() ? QString() : formatReportValue(0.0, format);
    if (format.isEmpty())
        return value.toString();
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber)
        return value.toString();

    static const QRegularExpression printfForm(QStringLiteral("^%(\\d*)\\.(\\d+)([fnm])$"));
    // The width before the point is matched but not used: "%8.2m" and "%.2m" both give "￥1,234.50"
    // for 1234.5.
    const QRegularExpressionMatch m = printfForm.match(format);
    if (m.hasMatch()) {
        const int decimals = m.captured(2).toInt();
        const QChar kind = m.captured(3).at(0);
        if (kind == u'f')
            return fixed(number, decimals, false);
        if (kind == u'n')
            return fixed(number, decimals, true);
        return QStringLiteral("￥") + fixed(number, decimals, true);
    }

    // Literal text, then the digit pattern, then literal text.
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A point or comma counts only inside the pattern, so in "No.0.00" the first point stays
        // literal.
        const bool digit = c == u'0' || c == u'#' || (start >= 0 && (c == u'.' || c == u','));
        if (digit && start < 0)
            start = i;
        if (digit)
            end = i + 1;
        else if (start >= 0)
            break;
    }
    if (start < 0)
        return format + value.toString();
    const QString pattern = format.mid(start, end - start);
    const qsizetype point = pattern.indexOf(u'.');
    // The decimals are the characters after the point: "￥#,##0.00" gives two, with thousands
    // separators. The integer digits of the pattern are not counted.
    const int decimals = point < 0 ? 0 : int(pattern.size() - point - 1);
    return format.left(start) + fixed(number, decimals, pattern.contains(u',')) + format.mid(end);
}

} // namespace shop::report
