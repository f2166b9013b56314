/*
 * Puts Qt's print preview dialog around a prepared report that it holds by value. The dialog's
 * paintRequested signal drives print, which paints each page through paintPage at the printer's
 * resolution, so the preview and real printing share one drawing path. The toolbar action writes
 * the same report through writePdf. The optional find box keeps the last searched text in
 * lastFind_: Enter with a new text searches from the page on show, and Enter with the same text
 * moves past it. showReportPreview builds the dialog, adds the find box when asked and runs it
 * modally.
 */
#include "report/reportpreview.h"

#include "db/messages.h"
#include "platform/uiseam.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace shop::report {

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent)
    : QPrintPreviewDialog(parent), report_(std::move(report)) {
    setWindowTitle(report_.name);
    const ReportPage& p = report_.page;
    // Zero margins here, together with setFullPage, make the item millimetres count from the
    // paper's edge.
    printer()->setPageLayout(QPageLayout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter),
                                         p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer()->setFullPage(true);
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::print);
    // The button is added to the dialog's own toolbar; without a toolbar there is no save button.
    if (QToolBar* bar = findChild<QToolBar*>()) {
        QAction* save = bar->addAction(QStringLiteral("保存为PDF"));
        save->setObjectName(QStringLiteral("savePdfAction"));
        connect(save, &QAction::triggered, this, &ReportPreview::saveAsPdf);
    }
}

// Pages after the first are preceded by newPage; when the painter cannot begin, nothing is
// painted.
void ReportPreview::print(QPrinter* printer) {
    QPainter painter;
    if (!painter.begin(printer))
        return;
    for (int i = 0; i < int(report_.pages.size()); ++i) {
        if (i > 0)
            printer->newPage();
        paintPage(report_, i, painter, printer->resolution());
    }
}

void ReportPreview::saveAsPdf() {
    QString path = ui::seam().saveFileName(this, QStringLiteral("保存为PDF"), report_.name + QStringLiteral(".pdf"),
                                           QStringLiteral("PDF文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    // The check ignores letter case: "Report" becomes "Report.pdf", while "a.PDF" is kept as it
    // is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QString error = writePdf(report_, path);
    if (!error.isEmpty())
        ShowError(error, this);
}

QPrintPreviewWidget* ReportPreview::pages() const {
    return findChild<QPrintPreviewWidget*>();
}

// A second call adds nothing because findEdit is already set, and nothing is added when no toolbar
// is found.
void ReportPreview::addFind() {
    QToolBar* bar = findChild<QToolBar*>();
    if (!bar || findEdit)
        return;
    bar->addSeparator();
    bar->addWidget(new QLabel(QStringLiteral("查找："), bar));
    findEdit = new QLineEdit(bar);
    findEdit->setObjectName(QStringLiteral("findEdit"));
    findEdit->setClearButtonEnabled(true);
    findEdit->setMaximumWidth(180);
    bar->addWidget(findEdit);
    connect(findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
}

// Only text items match, so barcode data is never found. Every page is visited once, starting
// after `after` and wrapping round, with `after` itself last: with 5 pages and after 3, the order
// is 4, 0, 1, 2, 3.
int ReportPreview::nextPageWith(const QString& text, int after) const {
    const int count = int(report_.pages.size());
    if (text.isEmpty() || count == 0)
        return -1;
    for (int step = 1; step <= count; ++step) {
        // The added count keeps the index non-negative: after -2, count 5, step 1 gives (-1 % 5 +
        // 5) % 5 = 4.
        const int page = ((after + step) % count + count) % count;
        for (const PlacedItem& placed : report_.pages[size_t(page)].items)
            if (placed.item.kind == ReportItem::Kind::Text && placed.item.text.contains(text, Qt::CaseInsensitive))
                return page;
    }
    return -1;
}

void ReportPreview::findNext() {
    const QString text = findEdit ? findEdit->text().trimmed() : QString();
    QPrintPreviewWidget* view = pages();
    if (text.isEmpty() || !view)
        return;
    // A new text is looked for from the page on show; the same one again from the next page.
    const int current = view->currentPage() - 1;
    // With page index 2 on show, a new text passes 1, so the search starts at page 2; the same
    // text passes 2 and starts at page 3.
    const int page = nextPageWith(text, text == lastFind_ ? current : current - 1);
    lastFind_ = text;
    if (page < 0) {
        ShowNotice(QStringLiteral("没有找到“%1”").arg(text), this);
        return;
    }
    // Back to the view's numbering from 1.
    view->setCurrentPage(page + 1);
}

// The dialog lives on the stack, so it and its copy of the report end when the modal run returns.
void showReportPreview(PreparedReport report, QWidget* parent, bool find) {
    ReportPreview preview(std::move(report), parent);
    if (find)
        preview.addFind();
    ui::execModal(preview);
}

} // namespace shop::report
