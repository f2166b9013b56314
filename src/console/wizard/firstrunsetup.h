// The rules of a shop's first-run setup, without windows: the trades offered, the receipt
// printers offered and the one chosen at first, the checks of the typed names, the two writes
// (the shop's name; the receipt title with the till's printer choice) and the shop's profile for
// the cloud's WeChat notices.
#pragma once

#include "cloud/cloudapi.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace shop::db {
class Connection;
}

namespace shop::console {

// The trades a shop picks from, in the order offered.
QStringList shopTypes();

// The first printer entry: printing off.
QString noPrinterEntry();
// The till's printer that writes PDF files into the shop folder.
QString pdfPrinterEntry();

struct PrinterChoices {
    QStringList entries;
    int selected = 0;
};

// "尚未安装打印机", the installed printers, the till's PDF printer. When the till prints
// (`printingOff` false) on a printer of its own choice, that printer is chosen at first (added
// before the PDF printer when it is not installed now, e.g. the direct printer or a printer
// taken away), so going through the setup again never switches printing off; otherwise the
// first entry.
PrinterChoices printerChoices(const QStringList& installed, bool printingOff, const QString& tillPrinter);

// The till's settings file, section "cash" (the till reads nothing else).
QString tillSettingsPath();
QString tillSettingsSection();

// What the till's settings file says about printing now.
struct TillPrinting {
    bool printingOff = false;
    QString printer;
};
TillPrinting readTillPrinting(const QString& settingsPath);

// Longest shop name and receipt title, as the shop settings page takes them.
inline constexpr int kMaxNameLength = 32;

// Why `text` cannot be stored as the shop's name or receipt title (`what` names the box), or
// nothing: at most 32 characters, no control characters, and only characters a receipt printer
// has (the two-byte GB18030 range: no emoji or rare characters). Quotes are characters like any
// other.
std::optional<QString> checkShopText(const QString& what, const QString& text);

// "update shop_info set shop_name=:shopname" (the row is made first when the file has none).
// The engine's message when it failed; the file is then as it was.
std::optional<QString> saveShopName(db::Connection& connection, const QString& name);

// The receipt title into shop_info and the printer choice into the till's settings file:
// "尚未安装打印机" writes dayin 1 and keeps the printer; any other entry writes dayin 0 and its
// name. Both or neither: a failure leaves the file and the settings as they were, and says why.
std::optional<QString> saveReceiptSetup(db::Connection& connection, const QString& settingsPath, const QString& title,
                                        const QString& printerEntry);

// The shop's profile is sent only for a shop with an id and a name.
bool sendsProfile(const QString& shopId, const QString& shopName);
// "shopid", "shopname", "tel" (empty), "industry" ("服务业"), "industry_type", in this order.
cloud::Fields shopProfile(const QString& shopId, const QString& shopName, const QString& shopType);
inline constexpr char16_t kShopProfilePath[] = u"/wx/msg/shop_info";

// The page with the code the owner scans to receive the shop's notices.
QString qrPageAddress(const QString& apiBase, const QString& shopId);

} // namespace shop::console
