// Reads back a workbook the console wrote: the cells of its first sheet, with their types and
// number formats, straight from the .xlsx (a zip of XML parts), for tests.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace shop::test {

struct XlsxCell {
    QVariant value;       // double for numbers, QString for texts
    QString numberFormat; // the cell's format code; empty for the general format
};

class XlsxSheet {
public:
    // Reads `path`; ok() is false when it is not a readable workbook.
    explicit XlsxSheet(const QString& path);
    bool ok() const { return ok_; }
    // Cell by its reference ("A1", "C12"); an empty cell when there is none.
    XlsxCell cell(const QString& reference) const { return cells_.value(reference); }
    int rowCount() const { return rows_; }

private:
    bool ok_ = false;
    int rows_ = 0;
    QMap<QString, XlsxCell> cells_;
};

} // namespace shop::test
