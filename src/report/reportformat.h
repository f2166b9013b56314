// Number formats of report texts: "￥#0.00" and "0.0" (literal text around digits, "0" always
// shown, "#" when needed, "," thousands), and the printf-like "%.2f" (two decimals), "%.2n"
// (thousands separators) and "%2.2m" (money: "￥" and thousands separators).
#pragma once

#include <QString>
#include <QVariant>

namespace shop::report {

// `value` written with `format`; text that is no number, and an empty format, as it is.
QString formatReportValue(const QVariant& value, const QString& format);

} // namespace shop::report
