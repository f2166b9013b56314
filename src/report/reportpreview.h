// The preview of a prepared report: Qt's print preview (zoom, page set-up, pages, print) with
// the report's name as its title, a button that saves the report as PDF and, where asked, a find
// box. Shown through the window seam; the report is prepared whole before it opens.
#pragma once

#include "report/preparedreport.h"

#include <QPrintPreviewDialog>

class QLineEdit;
class QPrintPreviewWidget;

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

    // Adds the find box "查找：" to the toolbar: Enter there goes to the first page from the one on
    // show that holds its text (any letter case), and Enter again to the next, round to the start.
    void addFind();
    QLineEdit* findEdit = nullptr;
    // The page (from 0) of the next match after page `after`; -1 when no page holds `text`.
    int nextPageWith(const QString& text, int after) const;
    void findNext();
    QPrintPreviewWidget* pages() const;

private:
    PreparedReport report_;
    QString lastFind_;
};

// Shows the preview as a modal window, with the find box when `find` is set.
void showReportPreview(PreparedReport report, QWidget* parent, bool find = false);

} // namespace shop::report
