// The list of held sales, "hlist.xml" in the shop folder: one `item` element per held sale under
// a root element, in the order of holding (newest last), every value an attribute.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamAttributes>

#include <vector>

namespace shop::till::held {

struct HeldEntry {
    QString no;     // the serial: 11 digits, also the basket file's name
    QString date;   // "yyyy-MM-dd hh:mm"
    QString sum;    // the basket total as shown
    QString by;     // the cashier
    QString cardId; // the card field as typed
    QString jifen;  // the member's points as shown
    QString zhekou; // the member's discount as shown
    bool ismember = false;
    QString salesId = QStringLiteral("-1"); // "-1": no sales person
    QString salesNo;                        // the sales-person field as typed
    // Attributes of the item that this till does not write, kept as they were.
    QXmlStreamAttributes others;

    bool operator==(const HeldEntry&) const = default;
};

struct HeldListFile {
    QString rootName = QStringLiteral("hlist");
    std::vector<HeldEntry> entries; // in the file's order
    bool exists = false;
    // The file is not a whole list (not XML, cut short, an item without a usable serial); the
    // entries read up to the fault are in `entries`.
    bool damaged = false;
    QString fault; // what was wrong, for the message
};

// Reads the list from `bytes`.
HeldListFile parseHeldList(const QByteArray& bytes);
// Reads the file; a missing file is an empty list.
HeldListFile readHeldList(const QString& path);
// The document for `list`: UTF-8 XML, the root element's name kept.
QByteArray heldListBytes(const HeldListFile& list);

// A serial that can name a basket file: letters and digits only.
bool usableSerial(const QString& no);

} // namespace shop::till::held
