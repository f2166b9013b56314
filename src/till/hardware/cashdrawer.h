// Opening the cash drawer: through the receipt printer's driver, which opens the drawer when it
// prints (the drawer page of "blank.rpt": the shop's logo and QR picture, or nothing), or with the
// drawer pulse sent straight to the parallel port.
#pragma once

#include "report/preparedreport.h"
#include "till/tillsettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QPrinter;

namespace shop::till {

struct DrawerRoute {
    enum class Kind {
        Driver, // a blank page to the printer `target`
        Port,   // the pulse to the device `target`
        Nothing // no printer to print through: the drawer stays shut, nothing is said
    };
    Kind kind = Kind::Nothing;
    QString target;

    bool operator==(const DrawerRoute&) const = default;
};

// How the drawer is opened with these settings: through the driver when `printC` is on or a
// printer other than direct printing is chosen (the system's default printer `defaultPrinter`
// when none is named or direct printing is), as long as that printer is among `installed`;
// otherwise through the port of `print`.
DrawerRoute drawerRoute(const TillSettings& settings, const QStringList& installed, const QString& defaultPrinter);

// ESC p 0 60 255 to `device`, opened for writing without creating it and without waiting on it.
// Empty when it went; otherwise the system's reason.
QString sendDrawerPulse(const QString& device);

// One short blank page of the till's `paper` on `printer`. False when the job did not start.
bool printBlankPage(QPrinter& printer, int paper);

// The drawer page laid out from the template at `path`: its pictures "logo" and "qrcode" filled
// from `logo` and `qrcode` (null images when the files are missing), and a picture that is
// missing shrunk to nothing with the room it took. As wide as the till's `paper`, the template's
// items centred on it, and as long as what it holds, at least a centimetre. None when the
// template does not load; `error` then says where.
std::optional<report::PreparedReport> prepareDrawerPage(const QString& path, int paper, const QImage& logo,
                                                        const QImage& qrcode, QString& error);

// Prints the drawer page of the settings (the shop folder's "blank.rpt", or the shipped one) on
// `printer` without a dialog. A template that does not load still opens the drawer with a blank
// page and its fault is returned; the job not starting returns why. Empty when all went well.
QString printDrawerPage(QPrinter& printer, const TillSettings& settings);

// The drawer by the settings: empty when it opened (or there is nothing to open it with),
// otherwise what the cashier is told.
QString OpenCashDrawer(const TillSettings& settings);

} // namespace shop::till
