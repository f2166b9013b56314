// The preview of a prepared report: Qt's print preview (zoom, page set-up, pages, print) with
// the report's name as its title and a button that saves the report as PDF. Shown through the
// window seam; the report is prepared whole before it opens.
#pragma once

#include "report/preparedreport.h"

#include <QPrintPreviewDialog>

namespace shop::report {

class ReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreview(PreparedReport report, QWidget* parent = nullptr);

    const PreparedReport& report() const { return report_; }
    // Asks for a file (through the seam) and writes the PDF there; problems are shown.
    void saveAsPdf();
    // Prints every page on `printer` at its resolution.
    void print(QPrinter* printer);

private:
    PreparedReport report_;
};

// Shows the preview as a modal window.
void showReportPreview(PreparedReport report, QWidget* parent);

} // namespace shop::report
