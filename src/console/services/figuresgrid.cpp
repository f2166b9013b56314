/*
 * Builds a statement that hands a chart's rows back to a dataset as bound parameters, and picks
 * whole-number ticks for a value axis from the smallest and largest values.
 */
#include "console/services/figuresgrid.h"

#include <cmath>

namespace shop::console {

FiguresStatement figuresStatement(const QStringList& fields, const QList<QVariantList>& rows) {
    // One SELECT per row joined by UNION ALL (the engine of the file names no VALUES columns);
    // without rows, a row of nulls that WHERE takes away again.
    FiguresStatement statement;
    QStringList selects;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < fields.size(); ++c) {
            // Example: 2 rows and fields label,value give "select :r0c0 as label,:r0c1 as value
            // union all select :r1c0 as label,:r1c1 as value" with four parameters.
            const QString name = QStringLiteral("r%1c%2").arg(r).arg(c);
            cells.append(QStringLiteral(":%1 as %2").arg(name, fields[c]));
            statement.params.insert(name, rows[r].value(c));
        }
        selects.append(QStringLiteral("select ") + cells.join(u','));
    }
    if (selects.isEmpty()) {
        QStringList cells;
        for (const QString& field : fields)
            cells.append(QStringLiteral("null as ") + field);
        selects.append(QStringLiteral("select ") + cells.join(u',') + QStringLiteral(" where 0"));
    }
    statement.sql = selects.join(QStringLiteral(" union all "));
    return statement;
}

AxisTicks wholeNumberTicks(double smallest, double largest) {
    AxisTicks ticks;
    // Example: values 3 to 47 give low 0 and high 47; the span 47 gives raw 4.7 and power 1,
    // factor 5 is the first at least 4.7, so the step is 5 and the ticks run from 0 to 50.
    const double low = std::floor(std::min(0.0, smallest));
    // low + 1 keeps the span at least 1 when every value is 0.
    const double high = std::ceil(std::max({0.0, largest, low + 1}));
    double step = 1;
    const double span = high - low;
    if (span > 10) {
        const double raw = span / 10;
        const double power = std::pow(10.0, std::floor(std::log10(raw)));
        for (double factor : {1.0, 2.0, 5.0, 10.0}) {
            step = factor * power;
            if (step >= raw)
                break;
        }
        // Rounded and at least 1, so ticks stay on whole numbers.
        step = std::max(1.0, std::round(step));
    }
    ticks.step = step;
    ticks.low = std::floor(low / step) * step;
    ticks.high = std::ceil(high / step) * step;
    return ticks;
}

} // namespace shop::console
