// How a grid shows one field, and what its one-line footer shows under a column. Pages declare
// these once, as a table of their grid.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

namespace shop::console {

struct GridColumn {
    QString field;
    QString title;
    int width = 80;
    // A display format such as "￥#0.00" or "0.0" (displayformat.h); empty shows the value.
    QString format = {};
    // Shown as a check box: ticked for -1 (yes), and -1 is stored when ticked.
    bool checkBox = false;
    // Clicking the title sorts the loaded rows by this column.
    bool sortable = true;
    bool readOnly = false;
    // Texts for the values 0, 1, 2, … (a level shown by its name); empty shows the value.
    QStringList valueTexts = {};
};

struct FooterItem {
    enum class Kind {
        Text,      // `text` as it is ("合计:")
        Count,     // the number of rows shown, through `format` ("会员数:#")
        Sum,       // the sum of the column's values in the rows shown, through `format`
        Statement, // the first value of `sql` (params bound), through `format`
    };
    QString field; // the column it stands under
    Kind kind = Kind::Text;
    QString text = {};
    QString format = {};
    QString sql = {};
    db::Params params = {};
};

} // namespace shop::console
