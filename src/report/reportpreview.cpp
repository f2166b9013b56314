#include "report/reportpreview.h"

#include "db/messages.h"
#include "platform/uiseam.h"

#include <QAction>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QToolBar>

namespace shop::report {

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent)
    : QPrintPreviewDialog(parent), report_(std::move(report)) {
    setWindowTitle(report_.name);
    const ReportPage& p = report_.page;
    printer()->setPageLayout(QPageLayout(QPageSize(QSizeF(p.width, p.height), QPageSize::Millimeter),
                                         p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer()->setFullPage(true);
    connect(this, &QPrintPreviewDialog::paintRequested, this, &ReportPreview::print);
    if (QToolBar* bar = findChild<QToolBar*>()) {
        QAction* save = bar->addAction(QStringLiteral("保存为PDF"));
        save->setObjectName(QStringLiteral("savePdfAction"));
        connect(save, &QAction::triggered, this, &ReportPreview::saveAsPdf);
    }
}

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
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    const QString error = writePdf(report_, path);
    if (!error.isEmpty())
        ShowError(error, this);
}

void showReportPreview(PreparedReport report, QWidget* parent) {
    ReportPreview preview(std::move(report), parent);
    ui::execModal(preview);
}

} // namespace shop::report
