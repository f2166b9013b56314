#include "till/hardware/cashdrawer.h"

#include "till/receipt/receiptfile.h"
#include "till/receipt/receiptpage.h"
#include "till/receipt/receiptprinter.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace shop::till {

namespace {

// The page the driver prints to open the drawer: the roll's width, a centimetre long.
constexpr qreal kBlankPageMm = 10;

} // namespace

DrawerRoute drawerRoute(const TillSettings& settings, const QStringList& installed, const QString& defaultPrinter) {
    const bool direct = settings.printer == directPrinterName();
    if (settings.printC || !direct) {
        const QString name = settings.printer.isEmpty() || direct ? defaultPrinter : settings.printer;
        if (!name.isEmpty() && installed.contains(name))
            return {DrawerRoute::Kind::Driver, name};
        return {};
    }
    return {DrawerRoute::Kind::Port, parallelPortDevice(settings.print)};
}

QString sendDrawerPulse(const QString& device) {
    const int fd = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const QByteArray pulse = drawerPulse();
    qsizetype sent = 0;
    QString reason;
    while (sent < pulse.size()) {
        const ssize_t n = ::write(fd, pulse.constData() + sent, size_t(pulse.size() - sent));
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            reason = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            break;
        }
    }
    if (::close(fd) != 0 && reason.isEmpty())
        reason = QString::fromLocal8Bit(std::strerror(errno));
    return reason;
}

bool printBlankPage(QPrinter& printer, int paper) {
    const QSizeF size = isRollPaper(paper) ? QSizeF(paperWidthMm(paper), kBlankPageMm) : QSizeF(210, kBlankPageMm);
    printer.setPageSize(QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("钱箱"));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    return painter.end();
}

QString OpenCashDrawer(const TillSettings& settings) {
    const DrawerRoute route =
        drawerRoute(settings, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    switch (route.kind) {
    case DrawerRoute::Kind::Nothing:
        return {};
    case DrawerRoute::Kind::Driver: {
        QPrinter printer(QPrinterInfo::printerInfo(route.target), QPrinter::HighResolution);
        if (!printBlankPage(printer, settings.paper))
            return QStringLiteral("无法打开钱箱：打印机%1无法打印").arg(route.target);
        return {};
    }
    case DrawerRoute::Kind::Port: {
        const QString reason = sendDrawerPulse(route.target);
        if (reason.isEmpty())
            return {};
        return QStringLiteral("无法打开钱箱：%1（%2）").arg(route.target, reason);
    }
    }
    return {};
}

} // namespace shop::till
