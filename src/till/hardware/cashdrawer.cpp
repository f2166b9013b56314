/*
 * Opens the cash drawer by one of two routes chosen in drawerRoute: printing a page through an
 * installed printer's driver, or writing the drawer pulse to a device file. On the driver route,
 * the drawer template is loaded and its logo and QR pictures are filled in. Pictures with no image
 * are shrunk away, the items are centred on the roll width and the page is sized to its bands
 * before painting. If the template fails, a blank page is printed instead. OpenCashDrawer ties
 * these steps together and returns the text for the cashier, which is empty on success.
 */
#include "till/hardware/cashdrawer.h"

#include "report/reportdata.h"
#include "report/reporttemplate.h"
#include "till/receipt/receiptfile.h"
#include "till/receipt/receiptpage.h"
#include "till/receipt/receiptprinter.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace shop::till {

namespace {

// The page the driver prints to open the drawer: the roll's width, a centimetre long.
constexpr qreal kBlankPageMm = 10;

qreal pageWidthMm(int paper) {
    // Paper that is not a roll uses 210 mm, the A4 width.
    return isRollPaper(paper) ? paperWidthMm(paper) : 210;
}

void setPage(QPrinter& printer, const QSizeF& mm) {
    printer.setPageSize(QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // A full page with zero margins puts the painter's origin at the paper's edge, where the
    // laid-out item positions start.
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("钱箱"));
}

// Leaves out the pictures that have nothing to show, and the room they took in their band: a band
// left empty takes no room at all, one with other items keeps what they need.
void shrinkMissingPictures(report::ReportTemplate& page, const report::ReportData& data) {
    for (report::ReportBand& band : page.bands) {
        double removed = 0;
        std::erase_if(band.items, [&](const report::ReportItem& item) {
            // A picture stays only when data holds a non-null image under its exact name. Pictures
            // other than logo and qrcode are never given one, so they are always removed.
            if (item.kind != report::ReportItem::Kind::Picture || !data.pictures.value(item.name).isNull())
                return false;
            removed += item.rect.height();
            return true;
        });
        if (removed <= 0)
            continue;
        double needed = 0;
        for (const report::ReportItem& item : band.items)
            needed = std::max(needed, item.rect.bottom());
        // Example: a 30 mm band loses a 20 mm picture, and its last remaining item ends at 8 mm,
        // so the height becomes max(8, 30 - 20) = 10. A band with no items left becomes 0.
        band.height = band.items.empty() ? 0 : std::max(needed, band.height - removed);
    }
}

} // namespace

DrawerRoute drawerRoute(const TillSettings& settings, const QStringList& installed, const QString& defaultPrinter) {
    const bool direct = settings.printer == directPrinterName();
    // Examples: with printC on and no printer named, the default printer is used; a named printer
    // "X" that is not installed gives Nothing; with printC off and direct printing chosen, the
    // pulse goes to the port.
    if (settings.printC || !direct) {
        const QString name = settings.printer.isEmpty() || direct ? defaultPrinter : settings.printer;
        if (!name.isEmpty() && installed.contains(name))
            return {DrawerRoute::Kind::Driver, name};
        return {};
    }
    return {DrawerRoute::Kind::Port, parallelPortDevice(settings.print)};
}

QString sendDrawerPulse(const QString& device) {
    // O_NONBLOCK keeps an absent or busy port from stalling the till. O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal. Without O_CREAT, a missing device fails
    // instead of being created as a file.
    const int fd = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray pulse = drawerPulse();
    qsizetype sent = 0;
    QString reason;
    // write may take only part of the pulse, so the loop continues from where the last write
    // stopped.
    while (sent < pulse.size()) {
        const ssize_t n = ::write(fd, pulse.constData() + sent, size_t(pulse.size() - sent));
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write of 0 bytes is reported as EIO, so the loop cannot spin forever.
            reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            break;
        }
    }
    // The descriptor is closed on every path; a close error is reported only when the writes gave
    // none.
    if (::close(fd) != 0 && reason.isEmpty())
        reason = QString::fromLocal8Bit(std::strerror(errno));
    return reason;
}

bool printBlankPage(QPrinter& printer, int paper) {
    setPage(printer, QSizeF(pageWidthMm(paper), kBlankPageMm));
    QPainter painter;
    // Beginning and ending the painter with nothing drawn emits the single blank page.
    if (!painter.begin(&printer))
        return false;
    return painter.end();
}

std::optional<report::PreparedReport> prepareDrawerPage(const QString& path, int paper, const QImage& logo,
                                                        const QImage& qrcode, QString& error) {
    report::TemplateError fault;
    std::optional<report::ReportTemplate> page = report::loadTemplate(path, fault);
    if (!page) {
        error = fault.message();
        return std::nullopt;
    }
    report::ReportData data;
    // Picture names in any letter case, as the template's author wrote them.
    for (const report::ReportBand& band : page->bands)
        for (const report::ReportItem& item : band.items) {
            if (item.kind != report::ReportItem::Kind::Picture)
                continue;
            // The picture is stored under the item's own spelling, because that is the key
            // shrinkMissingPictures looks up.
            if (item.name.compare(QStringLiteral("logo"), Qt::CaseInsensitive) == 0)
                data.pictures.insert(item.name, logo);
            else if (item.name.compare(QStringLiteral("qrcode"), Qt::CaseInsensitive) == 0)
                data.pictures.insert(item.name, qrcode);
        }
    // Missing pictures are dropped first, so the band heights summed below already exclude the
    // room they took.
    shrinkMissingPictures(*page, data);

    // The roll is as wide as it is and has no page length: the items are centred across it and
    // the page is as long as the bands (one page, whatever the template said).
    report::ReportPage& p = page->page;
    const qreal width = pageWidthMm(paper);
    // Example: an 80 mm roll and a 58 mm wide portrait template shift every item 11 mm to the
    // right. For a landscape template, its height counts as its width.
    const qreal shift = (width - (p.landscape ? p.height : p.width)) / 2;
    for (report::ReportBand& band : page->bands)
        for (report::ReportItem& item : band.items)
            item.rect.translate(shift, 0);
    // The page length is the top and bottom margins plus every band's height, and never less than
    // the 10 mm of the blank page.
    qreal length = p.top + p.bottom;
    for (const report::ReportBand& band : page->bands)
        length += band.height;
    p.landscape = false;
    p.width = width;
    p.height = std::max(kBlankPageMm, length);

    std::optional<report::PreparedReport> prepared = report::prepareReport(*page, data, path, fault);
    if (!prepared)
        error = fault.message();
    return prepared;
}

QString printDrawerPage(QPrinter& printer, const TillSettings& settings) {
    const QString path = report::templatePath(QStringLiteral("blank.rpt"));
    QString fault;
    const std::optional<report::PreparedReport> page = prepareDrawerPage(
        path, settings.paper, loadReceiptPicture(settings.logo), loadReceiptPicture(settings.qrcode), fault);
    if (!page) {
        // The drawer still opens: a blank page, and the cashier hears what is wrong with the file.
        if (!printBlankPage(printer, settings.paper))
            return QStringLiteral("无法打开钱箱：打印机%1无法打印").arg(printer.printerName());
        return QStringLiteral("钱箱模板有误：") + fault;
    }
    // The job's page is set to the prepared page's size before the painter begins, so painting
    // starts on a page of the laid-out dimensions.
    setPage(printer, QSizeF(page->page.width, page->page.height));
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("无法打开钱箱：打印机%1无法打印").arg(printer.printerName());
    for (int i = 0; i < int(page->pages.size()); ++i) {
        // Every page after the first needs newPage, so a prepared report with several pages prints
        // them all.
        if (i > 0)
            printer.newPage();
        report::paintPage(*page, i, painter, printer.resolution());
    }
    painter.end();
    return {};
}

QString OpenCashDrawer(const TillSettings& settings) {
    const DrawerRoute route =
        drawerRoute(settings, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    switch (route.kind) {
    case DrawerRoute::Kind::Nothing:
        return {};
    case DrawerRoute::Kind::Driver: {
        QPrinter printer(QPrinterInfo::printerInfo(route.target), QPrinter::HighResolution);
        return printDrawerPage(printer, settings);
    }
    case DrawerRoute::Kind::Port: {
        const QString reason = sendDrawerPulse(route.target);
        if (reason.isEmpty())
            return {};
        // The message names the device and gives the system's reason in brackets.
        return QStringLiteral("无法打开钱箱：%1（%2）").arg(route.target, reason);
    }
    }
    return {};
}

} // namespace shop::till
