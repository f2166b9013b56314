#include "console/stats/statsview.h"

#include "console/grid/dataset.h"

#include <QComboBox>

namespace shop::console {

void fillCashiers(QComboBox& box, const QStringList& names) {
    box.clear();
    box.addItem(allCashiersText());
    box.addItems(names);
    box.setCurrentIndex(0);
}

QString chosenCashier(const QComboBox& box) {
    return box.currentIndex() <= 0 ? QString() : box.currentText();
}

void showRows(Dataset& dataset, StatTable table, const QStringList& moneyFields) {
    for (const QString& field : moneyFields) {
        const qsizetype column = table.fields.indexOf(field);
        if (column < 0)
            continue;
        for (QVariantList& row : table.rows)
            if (row[column].isNull())
                row[column] = 0.0;
    }
    dataset.setRows(table.fields, table.rows);
}

} // namespace shop::console
