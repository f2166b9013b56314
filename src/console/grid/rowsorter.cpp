/*
 * Sorts a list of dataset row numbers by one field. Each row is classified once as empty, number
 * or text, and text gets a collation key from the Chinese collator. A stable sort over these
 * entries is then copied back into the list. GridModel calls sortRows both when rebuilding and
 * when sorting by a column.
 */
#include "console/grid/rowsorter.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace shop::console {

QCollator chineseCollator() {
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Numeric mode compares runs of digits by their value, so item2 sorts before item10.
    collator.setNumericMode(true);
    return collator;
}

void sortRows(const Dataset& dataset, int field, bool ascending, std::vector<int>& rows) {
    // An unknown field, or fewer than two rows, leaves rows untouched.
    if (field < 0 || field >= dataset.fields().size() || rows.size() < 2)
        return;
    // A rank per row: empty, then numbers, then text, as the engine orders mixed columns.
    enum Rank : unsigned char { Empty, Number, Text };
    struct Entry {
        int row;
        Rank rank;
        double number;
        std::optional<QCollatorSortKey> key;
    };
    std::vector<Entry> entries;
    entries.reserve(rows.size());
    const QCollator collator = chineseCollator();
    for (const int row : rows) {
        Entry e{row, Empty, 0.0, std::nullopt};
        if (dataset.isNullAt(row, field)) {
            e.rank = Empty;
        } else if (dataset.isNumber(row, field)) {
            e.rank = Number;
            e.number = dataset.number(row, field);
        } else {
            e.rank = Text;
            e.key.emplace(collator.sortKey(dataset.value(row, field).toString()));
        }
        entries.push_back(std::move(e));
    }
    auto less = [](const Entry& a, const Entry& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.rank == Number)
            return a.number < b.number;
        if (a.rank == Text)
            return a.key->compare(*b.key) < 0;
        return false;
    };
    if (ascending)
        std::stable_sort(entries.begin(), entries.end(), less);
    else
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) { return less(b, a); });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = entries[i].row;
}

} // namespace shop::console
