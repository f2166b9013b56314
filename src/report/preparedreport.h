// A report laid out: pages of positioned items (in mm from the page's top left), painted on
// demand on any painter (preview, printer, PDF, picture). Never page images: a 200-page
// report costs its texts, and PDF text stays text.
#pragma once

#include "report/reportdata.h"
#include "report/reporttemplate.h"

#include <QImage>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace shop::report {

struct Bars;

struct PlacedItem {
    ReportItem item; // the template's item with its text worked out and its rect on the page
    QImage picture;
    // A barcode's bars; none when its value prints no bars (not encodable as its type, or too
    // wide for its box at a label printer's 203 dpi).
    std::shared_ptr<const Bars> bars;
};

struct PreparedPage {
    std::vector<PlacedItem> items;
};

struct PreparedReport {
    QString name;
    ReportPage page;
    std::vector<PreparedPage> pages;
    // Barcode values that print no bars (not encodable as their type, or too wide to scan).
    QStringList refusedCodes;
};

// Lays `report` out over `data`. A dataset, field or expression the data does not have fails
// with the template's file, line and item; nothing is prepared then.
std::optional<PreparedReport> prepareReport(const ReportTemplate& report, const ReportData& data, const QString& file,
                                            TemplateError& error);

// Paints page `index` at `dpi` dots per inch with the page's top left at the painter's origin.
void paintPage(const PreparedReport& report, int index, QPainter& painter, double dpi);

// Writes the report as PDF: beside `path` first, renamed in when complete. An error text, empty
// on success.
QString writePdf(const PreparedReport& report, const QString& path);

} // namespace shop::report
