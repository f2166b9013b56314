/*
 * Writes a GridModel's shown content to an xlsx workbook with libxlsxwriter: a bold title row,
 * then one sheet row per view row in the model's order, then a footer row. Cell values are read
 * from the model's dataset by field index; texts and value-text columns use the model's
 * displayText. The workbook is first written to path plus .part and renamed over path only when
 * every write and the close succeeded. Any failure deletes the partial file and returns a message.
 */
#include "console/grid/xlsxexport.h"

#include "console/grid/displayformat.h"
#include "console/grid/footer.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <cstdio>

namespace shop::console {

namespace {

QString libraryError(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

} // namespace

QString exportXlsx(const GridModel& model, const QList<FooterItem>& footer, const QString& path,
                   const QString& sheetName) {
    const QString partial = path + QStringLiteral(".part");
    // A leftover .part file is removed so the new workbook starts empty.
    QFile::remove(partial);
    const QByteArray file = QFile::encodeName(partial);
    lxw_workbook* workbook = workbook_new(file.constData());
    if (!workbook)
        return QStringLiteral("无法建立文件 %1").arg(path);
    // Excel allows at most 31 characters in a sheet name, so longer names are cut.
    const QByteArray sheetTitle = sheetName.left(31).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, sheetTitle.constData());

    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    // One format per distinct display format, made once.
    QHash<QString, lxw_format*> formats;
    // Display formats are translated to spreadsheet codes, and columns with the same code share
    // one lxw_format; a display format with no code gives nullptr, the default format.
    auto numberFormat = [&](const QString& display) -> lxw_format* {
        const QString code = spreadsheetFormat(display);
        if (code.isEmpty())
            return nullptr;
        auto it = formats.find(code);
        if (it == formats.end()) {
            lxw_format* f = workbook_add_format(workbook);
            format_set_num_format(f, code.toUtf8().constData());
            it = formats.insert(code, f);
        }
        return *it;
    };

    const Dataset& dataset = model.dataset();
    const QList<GridColumn>& columns = model.columns();
    lxw_error error = LXW_NO_ERROR;
    // Stops at the first library error; every later write is skipped and the error is reported
    // after closing.
    for (int c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
        error = worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), bold);
        // width/7 becomes the column width, never below 8: e.g. a width of 150 gives about 21.4,
        // and 40 gives 8.
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(8.0, columns[c].width / 7.0), nullptr);
    }
    std::vector<lxw_format*> columnFormats;
    std::vector<int> fields;
    for (const GridColumn& c : columns) {
        columnFormats.push_back(numberFormat(c.format));
        fields.push_back(dataset.isOpen() ? dataset.fieldIndex(c.field) : -1);
    }
    const int rows = model.rowCount();
    for (int r = 0; r < rows && error == LXW_NO_ERROR; ++r) {
        const int row = model.datasetRow(r);
        const lxw_row_t sheetRow = lxw_row_t(r + 1);
        for (int c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
            const int field = fields[size_t(c)];
            // Empty cells and columns without a field stay blank rather than holding empty
            // strings.
            if (field < 0 || dataset.isNullAt(row, field))
                continue;
            const GridColumn& column = columns[c];
            if (column.checkBox) {
                const char* text = dataset.number(row, field) == -1 ? "是" : "否";
                error = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), text, nullptr);
            } else if (dataset.isNumber(row, field) && column.valueTexts.isEmpty()) {
                error = worksheet_write_number(sheet, sheetRow, lxw_col_t(c), dataset.number(row, field),
                                               columnFormats[size_t(c)]);
            } else {
                error = worksheet_write_string(sheet, sheetRow, lxw_col_t(c),
                                               model.displayText(r, c).toUtf8().constData(), nullptr);
            }
        }
    }
    // The footer goes right below the last data row; with no rows it lands in row 1, under the
    // titles.
    const lxw_row_t footerRow = lxw_row_t(rows + 1);
    for (const FooterItem& item : footer) {
        const int c = model.columnOf(item.field);
        if (c < 0 || error != LXW_NO_ERROR)
            continue;
        if (item.kind == FooterItem::Kind::Text) {
            error = worksheet_write_string(sheet, footerRow, lxw_col_t(c), item.text.toUtf8().constData(), bold);
            continue;
        }
        const std::optional<double> value = footerValue(model, item);
        if (!value)
            continue;
        // Each numeric footer item gets its own bold format, using the item's format or else the
        // column's.
        lxw_format* f = workbook_add_format(workbook);
        format_set_bold(f);
        const QString code = spreadsheetFormat(item.format.isEmpty() ? columns[c].format : item.format);
        if (!code.isEmpty())
            format_set_num_format(f, code.toUtf8().constData());
        error = worksheet_write_number(sheet, footerRow, lxw_col_t(c), *value, f);
    }
    // The workbook is closed even after an error so it is freed; an earlier write error takes
    // precedence over the close result.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(partial);
        return QStringLiteral("导出失败：%1").arg(libraryError(error));
    }
    // rename() replaces the old file in one step: it is never missing or half written.
    if (std::rename(file.constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        return QStringLiteral("无法写入文件 %1").arg(path);
    }
    return {};
}

} // namespace shop::console
