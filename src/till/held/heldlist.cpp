/*
 * Reads and writes the held-sale list as XML. parseHeldList walks the document with a streaming
 * reader, turning each item directly under the root into a HeldEntry and noting the first fault.
 * heldListBytes writes the entries back, known attributes in kNames order followed by the unknown
 * ones kept from reading, under the root name that was read.
 */
#include "till/held/heldlist.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace shop::till::held {

namespace {

// The attributes this till writes, in the order it writes them.
const char16_t* const kNames[] = {u"no",    u"date",   u"sum",      u"by",       u"card_id",
                                  u"jifen", u"zhekou", u"ismember", u"sales_id", u"sales_no"};

// Accepts "-1", "1" or "true" in any case; anything else, including a missing attribute, is false.
// heldListBytes writes -1 or 0.
bool readFlag(QStringView text) {
    return text == u"-1" || text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0;
}

HeldEntry entryFrom(const QXmlStreamAttributes& attributes) {
    HeldEntry e;
    auto get = [&](const char16_t* name) { return attributes.value(QString::fromUtf16(name)).toString(); };
    e.no = get(u"no");
    e.date = get(u"date");
    e.sum = get(u"sum");
    e.by = get(u"by");
    e.cardId = get(u"card_id");
    e.jifen = get(u"jifen");
    e.zhekou = get(u"zhekou");
    e.ismember = readFlag(attributes.value(QStringLiteral("ismember")));
    // Without the attribute, salesId keeps its default "-1" instead of becoming empty.
    if (attributes.hasAttribute(QStringLiteral("sales_id")))
        e.salesId = get(u"sales_id");
    e.salesNo = get(u"sales_no");
    // Each attribute whose qualified name is not in kNames is kept, in its order, so rewriting the
    // list keeps it.
    for (const QXmlStreamAttribute& a : attributes) {
        bool ours = false;
        for (const char16_t* name : kNames)
            ours = ours || a.qualifiedName() == QStringView(name);
        if (!ours)
            e.others.append(a);
    }
    return e;
}

} // namespace

bool usableSerial(const QString& no) {
    static const QRegularExpression plain(QStringLiteral("^[0-9A-Za-z]{1,40}$"));
    return plain.match(no).hasMatch();
}

HeldListFile parseHeldList(const QByteArray& bytes) {
    HeldListFile list;
    list.exists = true;
    QXmlStreamReader xml(bytes);
    // depth counts open elements: 1 is the root and 2 its children; items nested deeper are
    // ignored.
    int depth = 0;
    bool sawRoot = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 1) {
                sawRoot = true;
                list.rootName = xml.qualifiedName().toString();
            } else if (depth == 2 && xml.name() == u"item") {
                HeldEntry entry = entryFrom(xml.attributes());
                // An item without a usable serial is left out, since its serial would name a
                // basket file. Reading goes on, and only the first such item's message is kept.
                if (usableSerial(entry.no)) {
                    list.entries.push_back(std::move(entry));
                } else if (!list.damaged) {
                    list.damaged = true;
                    list.fault = entry.no.isEmpty() ? QStringLiteral("有挂单条目缺少流水号")
                                                    : QStringLiteral("有挂单条目的流水号无效：%1").arg(entry.no);
                }
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    // A reader error replaces any earlier message with the line and reason; the entries read
    // before it are kept.
    if (xml.hasError()) {
        list.damaged = true;
        list.fault = QStringLiteral("第%1行：%2").arg(xml.lineNumber()).arg(xml.errorString());
    } else if (!sawRoot) {
        list.damaged = true;
        list.fault = QStringLiteral("文件中没有挂单列表");
    }
    return list;
}

HeldListFile readHeldList(const QString& path) {
    QFile file(path);
    // A missing file is not damage: exists and damaged stay false and the list is empty.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        HeldListFile list;
        list.exists = true;
        list.damaged = true;
        list.fault = file.errorString();
        return list;
    }
    return parseHeldList(file.readAll());
}

QByteArray heldListBytes(const HeldListFile& list) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(list.rootName.isEmpty() ? QStringLiteral("hlist") : list.rootName);
    for (const HeldEntry& e : list.entries) {
        xml.writeStartElement(QStringLiteral("item"));
        // values must stay in the same order as kNames, since attribute i takes its name from
        // kNames[i].
        const QString values[] = {
            e.no,      e.date,   e.sum,    e.by,
            e.cardId,  e.jifen,  e.zhekou, e.ismember ? QStringLiteral("-1") : QStringLiteral("0"),
            e.salesId, e.salesNo};
        for (size_t i = 0; i < std::size(kNames); ++i)
            xml.writeAttribute(QString::fromUtf16(kNames[i]), values[i]);
        for (const QXmlStreamAttribute& a : e.others)
            xml.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

} // namespace shop::till::held
