// The rows a chart or list was drawn from, shown in a data grid beneath it: the dataset reads
// them back from a statement of bound parameters, so the grid (and its .xlsx export)
// holds exactly what was drawn, without touching a table.
#pragma once

#include "db/connection.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace shop::console {

struct FiguresStatement {
    QString sql;
    db::Params params;
};

// A statement returning `rows` with columns named `fields` (each row as long as `fields`; at
// most a few hundred rows).
FiguresStatement figuresStatement(const QStringList& fields, const QList<QVariantList>& rows);

// Value-axis ticks on whole numbers: step 1 up to about ten ticks, else a round step (1, 2 or 5
// times a power of ten); the range starts at 0 or below the smallest (negative) value.
struct AxisTicks {
    double low = 0;
    double high = 1;
    double step = 1;
};
AxisTicks wholeNumberTicks(double smallest, double largest);

} // namespace shop::console
