/*
 * Decides where and how a receipt or day report file is printed. ReceiptPrinter holds the till's
 * settings and folder, and printTextFile chooses by the printer name. The direct-printing name
 * gives NoPrinter. The PDF name, when no printer of that name is installed, writes a PDF in the
 * folder. Otherwise the named printer or the system default is used. painterFor picks the page
 * look, and printFileOn and printFileToPdf read the lines and return a PrintOutcome.
 * PrintReceiptFile and printReceiptToPdf do the same without any settings.
 */
#include "till/receipt/receiptprinter.h"

#include "till/receipt/dayreportpage.h"
#include "till/receipt/receiptfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstdio>
#include <functional>

namespace shop::till {

namespace {

PrintOutcome outcome(PrintOutcome::Result result, const QString& message = {}) {
    return PrintOutcome{result, message};
}

} // namespace

QString directPrinterName() {
    return QStringLiteral("无驱动直接打印");
}

QString pdfPrinterName() {
    return QStringLiteral("打印到PDF文件");
}

QString parallelPortDevice(int print) {
    // A negative number is treated as 0, so -1 gives /dev/lp0 and 2 gives /dev/lp2.
    return QStringLiteral("/dev/lp%1").arg(std::max(0, print));
}

bool isPrinterInstalled(const QString& name) {
    // An empty name is never installed.
    return !name.isEmpty() && QPrinterInfo::availablePrinterNames().contains(name);
}

namespace {

using PagePainter = std::function<bool(QPrinter&, const QStringList&)>;

PagePainter painterFor(PrintLook look, const ReceiptPictures& pictures, int paper) {
    if (look == PrintLook::DayReport)
        return [](QPrinter& printer, const QStringList& lines) { return paintDayReport(printer, lines); };
    // The pictures and paper are copied into the painter, so it does not depend on the caller's
    // arguments.
    return [pictures, paper](QPrinter& printer, const QStringList& lines) {
        return paintReceipt(printer, lines, pictures, paper);
    };
}

PrintOutcome printFileOn(const QString& printerName, const QString& file, const PagePainter& paint) {
    // The printer is checked before the file is read, so a missing printer is reported even when
    // the receipt file is missing too.
    if (!isPrinterInstalled(printerName))
        return outcome(PrintOutcome::Result::NoPrinter);
    QStringList lines;
    if (!readReceiptLines(file, lines))
        return outcome(PrintOutcome::Result::NoReceipt);
    QPrinter printer(QPrinterInfo::printerInfo(printerName), QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("小票"));
    if (!paint(printer, lines))
        return outcome(PrintOutcome::Result::Failed, QStringLiteral("打印机%1无法打印").arg(printerName));
    return outcome(PrintOutcome::Result::Printed);
}

PrintOutcome printFileToPdf(const QString& file, const QString& pdfPath, const PagePainter& paint) {
    QStringList lines;
    if (!readReceiptLines(file, lines))
        return outcome(PrintOutcome::Result::NoReceipt);
    // Written beside the old file and renamed into place, so a reader never sees half a PDF.
    const QString partial = pdfPath + QStringLiteral(".part");
    // A partial file left by an earlier failed run is removed first.
    QFile::remove(partial);
    bool painted = false;
    {
        // The printer goes out of scope before the partial file is checked and renamed.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
        printer.setDocName(QStringLiteral("小票"));
        painted = paint(printer, lines);
    }
    // If painting fails, no file appears, or the rename fails, the partial file is removed and the
    // message names the target path.
    if (!painted || !QFileInfo::exists(partial) ||
        std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(pdfPath).constData()) != 0) {
        QFile::remove(partial);
        return outcome(PrintOutcome::Result::Failed, QStringLiteral("无法写入文件%1").arg(pdfPath));
    }
    return outcome(PrintOutcome::Result::Printed);
}

} // namespace

PrintOutcome PrintReceiptFile(const QString& printerName, const QString& receiptFile, const ReceiptPictures& pictures,
                              int paper) {
    return printFileOn(printerName, receiptFile, painterFor(PrintLook::Receipt, pictures, paper));
}

PrintOutcome printReceiptToPdf(const QString& receiptFile, const QString& pdfPath, const ReceiptPictures& pictures,
                               int paper) {
    return printFileToPdf(receiptFile, pdfPath, painterFor(PrintLook::Receipt, pictures, paper));
}

ReceiptPrinter::ReceiptPrinter(const TillSettings& settings, QString folder)
    : settings_(settings), folder_(std::move(folder)),
      receiptFile_(receiptFilePath(folder_)), pictures_{settings.logo, settings.qrcode} {}

QString ReceiptPrinter::pdfFile() const {
    return QDir(folder_).filePath(QStringLiteral("output.pdf"));
}

PrintOutcome ReceiptPrinter::printSale() {
    // With dayin set, the receipt file is not read and nothing is printed.
    if (settings_.dayin)
        return outcome(PrintOutcome::Result::PrintingOff);
    return printFile(receiptFile_);
}

PrintOutcome ReceiptPrinter::printFile(const QString& receiptFile) {
    return printTextFile(receiptFile, PrintLook::Receipt, QStringLiteral("output.pdf"));
}

PrintOutcome ReceiptPrinter::printTextFile(const QString& file, PrintLook look, const QString& pdfName) {
    const QString& name = settings_.printer;
    // Direct printing is no driver's printer: the receipt is not printed (the drawer still opens
    // through the port).
    if (name == directPrinterName())
        return outcome(PrintOutcome::Result::NoPrinter);
    const PagePainter paint = painterFor(look, pictures_, settings_.paper);
    // The PDF name goes to a file only when no printer by that name is installed; if one is, the
    // job goes to it.
    if (name == pdfPrinterName() && !isPrinterInstalled(name))
        return printFileToPdf(file, QDir(folder_).filePath(pdfName), paint);
    // No printer chosen: the system's default printer.
    const QString printer = name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
    return printFileOn(printer, file, paint);
}

PrintOutcome ReceiptPrinter::printLast(QString* notice) {
    if (!QFileInfo::exists(receiptFile_)) {
        if (notice)
            *notice = QStringLiteral("还没有上一单小票");
        return outcome(PrintOutcome::Result::NoReceipt);
    }
    const PrintOutcome result = settings_.dayin ? outcome(PrintOutcome::Result::PrintingOff) : printFile(receiptFile_);
    // Every result except Failed sets the "printed" notice, PrintingOff and NoPrinter included.
    // Failed passes on its own message.
    if (notice)
        *notice = result.result == PrintOutcome::Result::Failed ? result.message : QStringLiteral("已打印上一单小票");
    return result;
}

} // namespace shop::till
