// What the statistics pages share: the cashier list, and the rows of a read put into a grid's
// dataset with the money columns' empty values shown as 0.
#pragma once

#include "console/stats/salesstatements.h"

#include <QStringList>

class QComboBox;

namespace shop::console {

class Dataset;

// "所有收银员" and then `names`, the first entry chosen.
void fillCashiers(QComboBox& box, const QStringList& names);
// The cashier chosen in `box`: empty for all of them.
QString chosenCashier(const QComboBox& box);
// Puts `table` into `dataset`, an empty value of a field in `moneyFields` becoming 0.
void showRows(Dataset& dataset, StatTable table, const QStringList& moneyFields);

} // namespace shop::console
