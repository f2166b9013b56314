/*
 * Helpers shared by the statistics pages: filling and reading the cashier box, putting read rows
 * into a grid, and running a report through the reader so its preview opens over the window.
 */
#include "console/stats/statsview.h"

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"
#include "db/messages.h"
#include "report/reportpreview.h"

#include <QComboBox>

namespace shop::console {

// Entry 0 always means all cashiers, so the real names start at index 1.
void fillCashiers(QComboBox& box, const QStringList& names) {
    box.clear();
    box.addItem(allCashiersText());
    box.addItems(names);
    box.setCurrentIndex(0);
}

// Index 0, or -1 for an empty box, gives the empty string that means every cashier.
QString chosenCashier(const QComboBox& box) {
    return box.currentIndex() <= 0 ? QString() : box.currentText();
}

// Fields not present in the table are skipped. Only null values in the money columns become 0.0;
// other columns keep their nulls.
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

// Only the kind is captured for the answer, which decides whether the preview is searchable. A
// report that failed shows its error instead of a preview. Refused barcodes give a warning, but
// the preview still opens.
void runReport(StatsReader& reader, QWidget* owner, const ReportRequest& request) {
    reader.read<PreparedShopReport>([request](db::Connection& c) { return prepareShopReport(c, request); },
                                    [owner, kind = request.kind](PreparedShopReport prepared) {
                                        if (!prepared.report) {
                                            ShowError(prepared.error, owner);
                                            return;
                                        }
                                        if (!prepared.report->refusedCodes.isEmpty())
                                            ShowWarning(QStringLiteral("以下条码无法打印成条形码：") +
                                                            prepared.report->refusedCodes.join(QStringLiteral("、")),
                                                        owner);
                                        // The sales record runs long: it can be searched.
                                        report::showReportPreview(std::move(*prepared.report), owner,
                                                                  kind == ShopReport::SalesRecord);
                                    });
}

} // namespace shop::console
