/*
 * Works out a grid footer's texts. footerTexts() places each item under the model column its field
 * names and formats the number footerValue() gives for it. Counts and sums read through the model,
 * so they cover only its shown rows, while statements run on the dataset's connection.
 */
#include "console/grid/footer.h"

#include "console/grid/displayformat.h"

namespace shop::console {

std::optional<double> footerValue(const GridModel& model, const FooterItem& item) {
    const Dataset& dataset = model.dataset();
    switch (item.kind) {
    case FooterItem::Kind::Text:
        return std::nullopt;
    case FooterItem::Kind::Count:
        return double(model.rowCount());
    case FooterItem::Kind::Sum: {
        // A closed dataset or an unknown field gives no sum, not 0.
        const int field = dataset.isOpen() ? dataset.fieldIndex(item.field) : -1;
        if (field < 0)
            return std::nullopt;
        double sum = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            sum += dataset.number(model.datasetRow(row), field);
        return sum;
    }
    case FooterItem::Kind::Statement:
        try {
            return dataset.connection().scalar(item.sql, item.params).toDouble();
        } catch (const db::DbError&) {
            // A failing statement shows an empty cell instead of raising the error.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QStringList footerTexts(const GridModel& model, const QList<FooterItem>& items) {
    QStringList texts(model.columnCount());
    for (const FooterItem& item : items) {
        const int column = model.columnOf(item.field);
        // Items whose field has no column are skipped.
        if (column < 0)
            continue;
        if (item.kind == FooterItem::Kind::Text) {
            texts[column] = item.text;
            continue;
        }
        const std::optional<double> value = footerValue(model, item);
        // The item's own format wins over the column's. A later item under the same column
        // overwrites an earlier one.
        const QString format = item.format.isEmpty() ? model.columns()[column].format : item.format;
        texts[column] = value ? formatNumber(*value, format) : QString();
    }
    return texts;
}

} // namespace shop::console
