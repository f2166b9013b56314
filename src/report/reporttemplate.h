// A printed report's template: the page, and bands of text, lines, pictures and barcodes that
// the layout repeats for the rows of named datasets. Kept as UTF-8 XML; loading checks every
// element and attribute and names the file and line of the first fault, and saving writes one
// canonical form (the form of the shipped files), so a file loads and saves to its own bytes.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace shop::report {

struct ReportItem {
    enum class Kind { Text, Line, Picture, Barcode };
    enum class Frame { None, Solid, Dotted };
    Kind kind = Kind::Text;
    QRectF rect;  // mm from the band's top left; a line runs from the top left to the bottom right
    QString text; // text: literals with [expressions]; barcode: its data
    QString font = QStringLiteral("WenQuanYi Zen Hei");
    double size = 10; // points
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    Frame frame = Frame::None;
    QString frameColor = QStringLiteral("#000000");
    QString format;
    QString name;                                    // picture: the picture's name
    QString barcodeType = QStringLiteral("code128"); // code128 or ean13
    bool showText = true;
    int line = 0; // where it stands in the file
};

struct ReportBand {
    enum class Kind {
        ReportTitle,
        PageHeader,
        ColumnHeader,
        GroupHeader,
        MasterData,
        DetailData,
        GroupFooter,
        ReportSummary,
        PageFooter
    };
    Kind kind = Kind::MasterData;
    double height = 0; // mm
    bool stretch = false;
    QString dataset;
    QString master;
    QString link;      // "detailField=masterField"
    QString condition; // group header: the expression whose value starts a new group
    int columns = 1;
    double columnWidth = 0;
    double columnGap = 0;
    std::vector<ReportItem> items;
    int line = 0;
};

struct ReportPage {
    double width = 210;
    double height = 297;
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct ReportTemplate {
    QString name;
    ReportPage page;
    std::vector<ReportBand> bands;
};

struct TemplateError {
    QString file;
    int line = 0;
    QString item;
    QString reason;
    // "file 第N行：reason（item）"
    QString message() const;
};

// Reads a template; on a fault returns none and fills `error`.
std::optional<ReportTemplate> parseTemplate(const QByteArray& xml, const QString& file, TemplateError& error);
std::optional<ReportTemplate> loadTemplate(const QString& path, TemplateError& error);
QByteArray saveTemplate(const ReportTemplate& report);

// The shop folder's copy of a template file, or the shipped one when the folder has none.
QString templatePath(const QString& file);

QString bandKindName(ReportBand::Kind kind);

} // namespace shop::report
