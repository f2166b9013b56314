/*
 * Keeps the waiting labels in the barcode table and turns them into printable sheets. addLabels
 * inserts rows, prepareLabels reads them back in insertion order, and prepareLabelSheets takes
 * rows from memory. Both feed the same three-column dataset into prepareSheets, which loads the
 * layout's template and prepares the report. Template errors come back as text in PreparedLabels,
 * not as exceptions.
 */
#include "console/labels/labelsheet.h"

#include "console/stats/shopreports.h"

#include <cmath>

namespace shop::console {

void addLabels(db::Connection& connection, const QString& code, const QString& name, double price, int count) {
    if (count <= 0)
        return;
    // The transaction makes a count all or nothing: if any insert throws, commit is never reached.
    db::Transaction transaction(connection);
    db::Query insert(connection);
    insert.setSql(
        QStringLiteral("insert into barcode(goods_No,goods_Name,price) values(:goods_No,:goods_Name,:price)"));
    for (int i = 0; i < count; ++i) {
        // The values are bound again before each exec, one row per label; e.g. a count of 3
        // inserts three identical rows.
        insert.bindAll({{QStringLiteral("goods_No"), code},
                        {QStringLiteral("goods_Name"), name},
                        {QStringLiteral("price"), price}});
        insert.exec();
    }
    transaction.commit();
}

int labelsForStock(double stock) {
    if (!std::isfinite(stock) || stock <= 0)
        return 0;
    // Capped at a million so the conversion to int stays in range; e.g. 2.5 gives 2, while NaN,
    // infinity, 0 or -3 give 0.
    return int(std::nearbyint(std::min(stock, 1e6))); // the default rounding mode: halves to even
}

QString labelTemplateFile(int layout) {
    return QStringLiteral("条码打印模板%1.rpt").arg(layout);
}

namespace {

// The sheet's one dataset, "barcode", as the label table's columns.
PreparedLabels prepareSheets(report::ReportDataset labels, int layout) {
    PreparedLabels out;
    // The template file carries the layout's number, so an unknown layout fails here as a template
    // error.
    const QString path = reportTemplatePath(labelTemplateFile(layout));
    report::TemplateError error;
    const auto sheet = report::loadTemplate(path, error);
    if (!sheet) {
        out.error = QStringLiteral("标签模板有误：") + error.message();
        return out;
    }
    report::ReportData data;
    data.add(std::move(labels));
    out.report = report::prepareReport(*sheet, data, path, error);
    if (!out.report)
        out.error = QStringLiteral("标签模板有误：") + error.message();
    else
        out.report->name = QStringLiteral("条码打印");
    return out;
}

report::ReportDataset labelDataset() {
    return {QStringLiteral("barcode"),
            {QStringLiteral("goods_No"), QStringLiteral("goods_Name"), QStringLiteral("price")},
            {}};
}

} // namespace

PreparedLabels prepareLabels(db::Connection& connection, int layout) {
    report::ReportDataset labels = labelDataset();
    {
        // The read transaction ends with this block, before the template work starts.
        db::ReadTransaction snapshot(connection);
        db::Query query(connection);
        // Ordering by rowid prints the labels in the order they were added.
        query.setSql(QStringLiteral("select goods_No,goods_Name,price from barcode order by rowid"));
        query.open();
        for (; !query.eof(); query.next())
            labels.rows.push_back({query.value(0), query.value(1), query.value(2)});
    }
    return prepareSheets(std::move(labels), layout);
}

PreparedLabels prepareLabelSheets(const std::vector<LabelRow>& rows, int layout) {
    report::ReportDataset labels = labelDataset();
    labels.rows.reserve(rows.size());
    for (const LabelRow& row : rows)
        labels.rows.push_back({row.code, row.name, row.price});
    return prepareSheets(std::move(labels), layout);
}

} // namespace shop::console
