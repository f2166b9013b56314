// What the statistics pages share: the cashier list, and the rows of a read put into a grid's
// dataset with the money columns' empty values shown as 0.
#pragma once

#include "console/stats/salesstatements.h"
#include "console/stats/shopreports.h"

#include <QStringList>

class QComboBox;

namespace shop::console {

class Dataset;
class StatsReader;

// "所有收银员" and then `names`, the first entry chosen.
void fillCashiers(QComboBox& box, const QStringList& names);
// The cashier chosen in `box`: empty for all of them.
QString chosenCashier(const QComboBox& box);
// Puts `table` into `dataset`, an empty value of a field in `moneyFields` becoming 0.
void showRows(Dataset& dataset, StatTable table, const QStringList& moneyFields);
// Prepares the report away from the window and opens its preview over `owner`; a template
// that does not load is named in a message instead.
void runReport(StatsReader& reader, QWidget* owner, const ReportRequest& request);

} // namespace shop::console
