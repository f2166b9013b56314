// The texts of a grid's one-line footer, worked out from the rows a grid shows.
#pragma once

#include "console/grid/gridcolumn.h"
#include "console/grid/gridmodel.h"

#include <QStringList>

namespace shop::console {

// One text per column of `model` (empty where no item stands). Sums and counts cover the rows
// the model shows, so a filter changes them; statements run on the dataset's connection and a
// failing one shows nothing.
QStringList footerTexts(const GridModel& model, const QList<FooterItem>& items);

// The number a footer item stands for (counts, sums and statement values); none for text.
std::optional<double> footerValue(const GridModel& model, const FooterItem& item);

} // namespace shop::console
