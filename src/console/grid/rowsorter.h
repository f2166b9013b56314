// Ordering a dataset's rows by one field, as a click on a grid's title does: numbers as
// numbers, text in the Chinese order of ICU's collation (pinyin), empty values first. Text is
// turned into collation keys once per row, so a hundred thousand names sort in a fraction of
// the time that comparing them pairwise would take.
#pragma once

#include "console/grid/dataset.h"

#include <QCollator>

#include <vector>

namespace shop::console {

// The collation every grid sorts text by.
QCollator chineseCollator();

// Sorts `rows` (dataset rows) by `field`, stable, ascending or descending.
void sortRows(const Dataset& dataset, int field, bool ascending, std::vector<int>& rows);

} // namespace shop::console
