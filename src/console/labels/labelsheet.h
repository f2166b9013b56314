// Labels waiting to be printed (the `barcode` table, one row per label) and the label sheets
// they print on: three layouts of the A4 page, each a shipped template.
#pragma once

#include "db/connection.h"
#include "report/preparedreport.h"

#include <QString>

#include <optional>
#include <vector>

namespace shop::console {

// Adds `count` labels of one code in one transaction. Nothing for a count of 0 or less.
void addLabels(db::Connection& connection, const QString& code, const QString& name, double price, int count);
// Labels for a goods row: its stock rounded to a whole number, halves to even.
int labelsForStock(double stock);

// "条码打印模板1.rpt" … for the layouts 1 (4×11 of 48×24 mm), 2 (5×15 of 38×18) and 3 (6×19 of 30×14).
QString labelTemplateFile(int layout);

struct PreparedLabels {
    std::optional<report::PreparedReport> report;
    QString error;
};
// The waiting labels laid out on sheets of `layout`.
PreparedLabels prepareLabels(db::Connection& connection, int layout);

// One label to print: the code under its bars, the name and the price above them.
struct LabelRow {
    QString code;
    QString name;
    double price = 0;
};
// `labels` laid out on sheets of `layout`, in their order.
PreparedLabels prepareLabelSheets(const std::vector<LabelRow>& labels, int layout);

} // namespace shop::console
