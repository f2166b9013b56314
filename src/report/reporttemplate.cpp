/*
 * Reads and writes report templates as XML: a report element holding an optional page element and
 * any number of band elements, each of which holds text, line, picture or barcode items. Reader
 * walks the bytes with QXmlStreamReader and checks each element's attributes against that
 * element's allowed list through the nested Attributes helper. It stops at the first fault, which
 * fail records in the caller's TemplateError together with the reader's line number. saveTemplate
 * writes the same shape back and leaves out attributes that equal a default ReportItem's value or
 * are empty. templatePath prefers a file in the application folder over the shipped resource of
 * the same name.
 */
#include "report/reporttemplate.h"

#include "platform/shopfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <vector>

namespace shop::report {

namespace {

// Pairs each band kind with its XML name; readBand maps names to kinds, while bandKindName and
// saveTemplate map kinds to names.
struct KindName {
    ReportBand::Kind kind;
    const char16_t* name;
};
constexpr std::array<KindName, 9> kBandKinds{{
    {ReportBand::Kind::ReportTitle, u"reportTitle"},
    {ReportBand::Kind::PageHeader, u"pageHeader"},
    {ReportBand::Kind::ColumnHeader, u"columnHeader"},
    {ReportBand::Kind::GroupHeader, u"groupHeader"},
    {ReportBand::Kind::MasterData, u"masterData"},
    {ReportBand::Kind::DetailData, u"detailData"},
    {ReportBand::Kind::GroupFooter, u"groupFooter"},
    {ReportBand::Kind::ReportSummary, u"reportSummary"},
    {ReportBand::Kind::PageFooter, u"pageFooter"},
}};

struct ItemTag {
    ReportItem::Kind kind;
    const char16_t* tag;
};
constexpr std::array<ItemTag, 4> kItemTags{{
    {ReportItem::Kind::Text, u"text"},
    {ReportItem::Kind::Line, u"line"},
    {ReportItem::Kind::Picture, u"picture"},
    {ReportItem::Kind::Barcode, u"barcode"},
}};

// Gives an empty string for a kind that is not in kItemTags.
QString tagOf(ReportItem::Kind kind) {
    for (const ItemTag& t : kItemTags)
        if (t.kind == kind)
            return QString::fromUtf16(t.tag);
    return {};
}

// Ten significant digits in 'g' form, so 210 is written as "210" and 0.1 as "0.1", with no
// trailing zeros.
QString number(double value) {
    return QString::number(value, 'g', 10);
}

// Checks only the horizontal bits, centre before right; any other value is saved as "left".
QString alignName(Qt::Alignment align) {
    if (align & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (align & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString frameName(ReportItem::Frame frame) {
    switch (frame) {
    case ReportItem::Frame::Solid:
        return QStringLiteral("solid");
    case ReportItem::Frame::Dotted:
        return QStringLiteral("dotted");
    case ReportItem::Frame::None:
        break;
    }
    return QStringLiteral("none");
}

// Used once per parse: it is built over the bytes and read is called, and each fault goes into the
// caller's TemplateError, whose file name is set here.
class Reader {
public:
    Reader(const QByteArray& xml, const QString& file, TemplateError& error) : xml_(xml), error_(error) {
        error_.file = file;
    }

    // The document's first element must be report. The loop ends at the end of report or at a
    // parse error, since readNextStartElement returns false in both cases; the hasError check
    // tells the two apart.
    std::optional<ReportTemplate> read() {
        if (!xml_.readNextStartElement())
            return fail(QStringLiteral("不是报表模板文件"), {});
        if (xml_.name() != u"report")
            return fail(QStringLiteral("未知的元素"), xml_.name().toString());
        ReportTemplate report;
        Attributes a(*this, {u"name"});
        report.name = a.text(u"name");
        if (!a.ok())
            return std::nullopt;
        bool pageSeen = false;
        while (xml_.readNextStartElement()) {
            // A second page element does not match here and falls to the unknown-element fault.
            if (xml_.name() == u"page" && !pageSeen) {
                pageSeen = true;
                if (!readPage(report.page))
                    return std::nullopt;
            } else if (xml_.name() == u"band") {
                ReportBand band;
                if (!readBand(band))
                    return std::nullopt;
                report.bands.push_back(std::move(band));
            } else {
                return fail(QStringLiteral("未知的元素"), xml_.name().toString());
            }
        }
        if (xml_.hasError())
            return fail(QStringLiteral("文件格式错误：") + xml_.errorString(), {});
        return report;
    }

private:
    // The attributes of the current element, each read once; any other attribute is a fault.
    class Attributes {
    public:
        // Every attribute is checked against the allowed list before any value is read; the first
        // unknown one is reported and ok_ becomes false.
        Attributes(Reader& r, const std::vector<const char16_t*>& allowed) : r_(r) {
            QSet<QString> names;
            for (const char16_t* name : allowed)
                names.insert(QString::fromUtf16(name));
            for (const QXmlStreamAttribute& a : r_.xml_.attributes()) {
                if (!names.contains(a.name().toString())) {
                    r_.fail(QStringLiteral("未知的属性"), r_.xml_.name().toString() + u'.' + a.name().toString());
                    ok_ = false;
                    return;
                }
            }
        }
        bool ok() const { return ok_; }
        bool has(const char16_t* name) const { return r_.xml_.attributes().hasAttribute(QString::fromUtf16(name)); }
        // An absent attribute gives the fallback, while one that is present but empty gives an
        // empty string.
        QString text(const char16_t* name, const QString& fallback = {}) const {
            return has(name) ? r_.xml_.attributes().value(QString::fromUtf16(name)).toString() : fallback;
        }
        // A value must parse and lie in 0..10000. "-5" is flagged but still returned, while "abc"
        // is flagged and gives the fallback; in both cases ok() turns false and the caller stops.
        double real(const char16_t* name, double fallback) {
            if (!has(name))
                return fallback;
            bool ok = false;
            const double v = text(name).toDouble(&ok);
            if (!ok || v < 0 || v > 10000)
                bad(name);
            return ok ? v : fallback;
        }
        // Only the exact words "true" and "false" are accepted; "TRUE" is flagged and read as
        // false.
        bool flag(const char16_t* name, bool fallback) {
            if (!has(name))
                return fallback;
            const QString v = text(name);
            if (v != u"true" && v != u"false")
                bad(name);
            return v == u"true";
        }
        // Matching is exact and case-sensitive; an unmatched word is flagged and the fallback is
        // returned.
        template <class T>
        T choice(const char16_t* name, std::initializer_list<std::pair<const char16_t*, T>> options, T fallback) {
            if (!has(name))
                return fallback;
            const QString v = text(name);
            for (const auto& [word, value] : options)
                if (v == QString::fromUtf16(word))
                    return value;
            bad(name);
            return fallback;
        }
        // Only the first bad value of an element is reported, because ok_ gates the call, and fail
        // itself keeps only the reader's first fault.
        void bad(const char16_t* name) {
            if (ok_)
                r_.fail(QStringLiteral("属性的值不正确"),
                        r_.xml_.name().toString() + u'.' + QString::fromUtf16(name) + u'=' + text(name));
            ok_ = false;
        }

    private:
        Reader& r_;
        bool ok_ = true;
    };

    // Only the first fault is kept, since later calls find reason already set. Returning nullopt_t
    // lets read write `return fail(...)` for its optional result.
    std::nullopt_t fail(const QString& reason, const QString& item) {
        if (error_.reason.isEmpty()) {
            error_.line = int(xml_.lineNumber());
            error_.reason = reason;
            error_.item = item;
        }
        return std::nullopt;
    }

    // Absent sizes keep the page's current values, and absent orientation means portrait.
    bool readPage(ReportPage& page) {
        Attributes a(*this, {u"width", u"height", u"orientation", u"left", u"top", u"right", u"bottom"});
        page.width = a.real(u"width", page.width);
        page.height = a.real(u"height", page.height);
        page.landscape = a.choice<bool>(u"orientation", {{u"portrait", false}, {u"landscape", true}}, false);
        page.left = a.real(u"left", page.left);
        page.top = a.real(u"top", page.top);
        page.right = a.real(u"right", page.right);
        page.bottom = a.real(u"bottom", page.bottom);
        if (!a.ok())
            return false;
        // The printable area must be at least 10 mm each way: a width of 40 with margins of 15 and
        // 15 leaves 10 and passes, while 15 and 16 leave 9 and fail.
        if (page.width - page.left - page.right < 10 || page.height - page.top - page.bottom < 10) {
            fail(QStringLiteral("页面太小"), QStringLiteral("page"));
            return false;
        }
        // A page must be empty; this also consumes the page's end element.
        return noChildren();
    }

    // readNextStartElement returns false at the element's own end, so true means a child exists. A
    // parse error also ends up here as true and is reported by read's hasError check.
    bool noChildren() {
        if (xml_.readNextStartElement()) {
            fail(QStringLiteral("未知的元素"), xml_.name().toString());
            return false;
        }
        return true;
    }

    bool readBand(ReportBand& band) {
        // The line is taken before the attributes are read, so it points at the band's start tag.
        band.line = int(xml_.lineNumber());
        Attributes a(*this, {u"kind", u"height", u"stretch", u"dataset", u"master", u"link", u"condition", u"columns",
                             u"columnWidth", u"columnGap"});
        if (!a.ok())
            return false;
        const QString kind = a.text(u"kind");
        bool known = false;
        // An absent kind reads as an empty string, matches no name and is reported as
        // "band.kind=".
        for (const KindName& k : kBandKinds) {
            if (kind == QString::fromUtf16(k.name)) {
                band.kind = k.kind;
                known = true;
            }
        }
        if (!known) {
            fail(QStringLiteral("未知的区域类型"), QStringLiteral("band.kind=") + kind);
            return false;
        }
        band.height = a.real(u"height", 0);
        band.stretch = a.flag(u"stretch", false);
        band.dataset = a.text(u"dataset");
        band.master = a.text(u"master");
        band.link = a.text(u"link");
        band.condition = a.text(u"condition");
        // Columns are read as a real and truncated: "2.7" becomes 2. The 1..50 range is checked
        // below, after ok().
        band.columns = int(a.real(u"columns", 1));
        band.columnWidth = a.real(u"columnWidth", 0);
        band.columnGap = a.real(u"columnGap", 0);
        if (!a.ok())
            return false;
        const bool needsData = band.kind == ReportBand::Kind::MasterData || band.kind == ReportBand::Kind::DetailData;
        if (needsData && band.dataset.isEmpty()) {
            fail(QStringLiteral("数据区域没有数据集"), QStringLiteral("band.dataset"));
            return false;
        }
        // A detail band needs a master and a link containing '='; nothing else in the link is
        // checked here.
        if (band.kind == ReportBand::Kind::DetailData && (band.master.isEmpty() || !band.link.contains(u'='))) {
            fail(QStringLiteral("明细区域缺少主数据集或关联"), QStringLiteral("band.link"));
            return false;
        }
        if (band.columns < 1 || band.columns > 50) {
            fail(QStringLiteral("属性的值不正确"), QStringLiteral("band.columns"));
            return false;
        }
        // Each child must be an item; readItem consumes the item's end element, so the loop
        // resumes at the next sibling.
        while (xml_.readNextStartElement()) {
            ReportItem item;
            if (!readItem(item))
                return false;
            band.items.push_back(std::move(item));
        }
        return !xml_.hasError();
    }

    // The tag decides the kind and the allowed attributes, and a line allows only x, y, w and h.
    // Every field is then read for every kind, but an attribute that is not allowed never gets
    // this far, so such fields keep their fallbacks.
    bool readItem(ReportItem& item) {
        item.line = int(xml_.lineNumber());
        bool known = false;
        for (const ItemTag& t : kItemTags) {
            if (xml_.name() == QString::fromUtf16(t.tag)) {
                item.kind = t.kind;
                known = true;
            }
        }
        if (!known) {
            fail(QStringLiteral("未知的元素"), xml_.name().toString());
            return false;
        }
        std::vector<const char16_t*> allowed = {u"x", u"y", u"w", u"h"};
        switch (item.kind) {
        case ReportItem::Kind::Text:
            allowed = {u"x",    u"y",     u"w",    u"h",     u"font",       u"size",
                       u"bold", u"align", u"wrap", u"frame", u"frameColor", u"format"};
            break;
        case ReportItem::Kind::Picture:
            allowed = {u"x", u"y", u"w", u"h", u"name"};
            break;
        case ReportItem::Kind::Barcode:
            allowed = {u"x", u"y", u"w", u"h", u"type", u"data", u"showText", u"size"};
            break;
        case ReportItem::Kind::Line:
            break;
        }
        Attributes a(*this, allowed);
        if (!a.ok())
            return false;
        // The rectangle is in millimetres; each side defaults to 0 and must lie within 0..10000.
        item.rect = QRectF(a.real(u"x", 0), a.real(u"y", 0), a.real(u"w", 0), a.real(u"h", 0));
        item.font = a.text(u"font", item.font);
        item.size = a.real(u"size", item.size);
        item.bold = a.flag(u"bold", false);
        item.align = a.choice<Qt::Alignment>(
            u"align", {{u"left", Qt::AlignLeft}, {u"center", Qt::AlignHCenter}, {u"right", Qt::AlignRight}},
            Qt::AlignLeft);
        item.wrap = a.flag(u"wrap", false);
        item.frame = a.choice<ReportItem::Frame>(u"frame",
                                                 {{u"none", ReportItem::Frame::None},
                                                  {u"solid", ReportItem::Frame::Solid},
                                                  {u"dotted", ReportItem::Frame::Dotted}},
                                                 ReportItem::Frame::None);
        item.frameColor = a.text(u"frameColor", item.frameColor);
        item.format = a.text(u"format");
        item.name = a.text(u"name");
        item.barcodeType =
            a.choice<QString>(u"type", {{u"code128", QStringLiteral("code128")}, {u"ean13", QStringLiteral("ean13")}},
                              QStringLiteral("code128"));
        // Barcode text is shown unless showText="false" is given.
        item.showText = a.flag(u"showText", true);
        // Barcode data goes into item.text, the same field that holds a text item's content.
        if (item.kind == ReportItem::Kind::Barcode)
            item.text = a.text(u"data");
        if (!a.ok())
            return false;
        if (item.kind == ReportItem::Kind::Text) {
            // Reads up to the text element's end; any child element is an error instead of being
            // skipped.
            item.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml_.hasError()) {
                fail(QStringLiteral("文本中不能有元素"), QStringLiteral("text"));
                return false;
            }
            return true;
        }
        return noChildren();
    }

    QXmlStreamReader xml_;
    TemplateError& error_;
};

} // namespace

// Only the file name is shown, without its folder, followed by the line, the reason and, when set,
// the item in full-width brackets.
QString TemplateError::message() const {
    QString text = QFileInfo(file).fileName() + QStringLiteral(" 第%1行：").arg(line) + reason;
    if (!item.isEmpty())
        text += QStringLiteral("（") + item + QStringLiteral("）");
    return text;
}

QString bandKindName(ReportBand::Kind kind) {
    for (const KindName& k : kBandKinds)
        if (k.kind == kind)
            return QString::fromUtf16(k.name);
    return {};
}

std::optional<ReportTemplate> parseTemplate(const QByteArray& xml, const QString& file, TemplateError& error) {
    // The error is reset first because fail records only while reason is empty, so a fault left
    // from an earlier parse would otherwise hide this one.
    error = TemplateError{};
    return Reader(xml, file, error).read();
}

std::optional<ReportTemplate> loadTemplate(const QString& path, TemplateError& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = TemplateError{path, 0, {}, QStringLiteral("无法打开报表模板")};
        return std::nullopt;
    }
    return parseTemplate(file.readAll(), path, error);
}

// Page sizes and margins are always written, and orientation only when landscape. A band's height
// is always written, and the columns, columnWidth and columnGap trio only when columns is not 1.
QByteArray saveTemplate(const ReportTemplate& report) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("name"), report.name);
    const ReportPage& p = report.page;
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), number(p.width));
    w.writeAttribute(QStringLiteral("height"), number(p.height));
    if (p.landscape)
        w.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
    w.writeAttribute(QStringLiteral("left"), number(p.left));
    w.writeAttribute(QStringLiteral("top"), number(p.top));
    w.writeAttribute(QStringLiteral("right"), number(p.right));
    w.writeAttribute(QStringLiteral("bottom"), number(p.bottom));
    w.writeEndElement();
    // A default item that text and barcode attributes are compared against, so values equal to its
    // defaults are left out.
    const ReportItem plain;
    for (const ReportBand& band : report.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("kind"), bandKindName(band.kind));
        w.writeAttribute(QStringLiteral("height"), number(band.height));
        if (band.stretch)
            w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
        const std::pair<const char*, const QString*> texts[] = {
            {"dataset", &band.dataset}, {"master", &band.master}, {"link", &band.link}, {"condition", &band.condition}};
        for (const auto& [name, value] : texts)
            if (!value->isEmpty())
                w.writeAttribute(QString::fromLatin1(name), *value);
        if (band.columns != 1) {
            w.writeAttribute(QStringLiteral("columns"), QString::number(band.columns));
            w.writeAttribute(QStringLiteral("columnWidth"), number(band.columnWidth));
            w.writeAttribute(QStringLiteral("columnGap"), number(band.columnGap));
        }
        for (const ReportItem& item : band.items) {
            w.writeStartElement(tagOf(item.kind));
            w.writeAttribute(QStringLiteral("x"), number(item.rect.x()));
            w.writeAttribute(QStringLiteral("y"), number(item.rect.y()));
            w.writeAttribute(QStringLiteral("w"), number(item.rect.width()));
            w.writeAttribute(QStringLiteral("h"), number(item.rect.height()));
            switch (item.kind) {
            case ReportItem::Kind::Text:
                if (item.font != plain.font)
                    w.writeAttribute(QStringLiteral("font"), item.font);
                if (item.size != plain.size)
                    w.writeAttribute(QStringLiteral("size"), number(item.size));
                if (item.bold)
                    w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
                if (item.align != plain.align)
                    w.writeAttribute(QStringLiteral("align"), alignName(item.align));
                if (item.wrap)
                    w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
                if (item.frame != plain.frame)
                    w.writeAttribute(QStringLiteral("frame"), frameName(item.frame));
                if (item.frameColor != plain.frameColor)
                    w.writeAttribute(QStringLiteral("frameColor"), item.frameColor);
                if (!item.format.isEmpty())
                    w.writeAttribute(QStringLiteral("format"), item.format);
                // writeCharacters escapes the text, so characters such as '<' survive the round
                // trip.
                w.writeCharacters(item.text);
                break;
            case ReportItem::Kind::Picture:
                w.writeAttribute(QStringLiteral("name"), item.name);
                break;
            // Type and data are always written; size only when it differs from the default.
            case ReportItem::Kind::Barcode:
                w.writeAttribute(QStringLiteral("type"), item.barcodeType);
                w.writeAttribute(QStringLiteral("data"), item.text);
                if (!item.showText)
                    w.writeAttribute(QStringLiteral("showText"), QStringLiteral("false"));
                if (item.size != plain.size)
                    w.writeAttribute(QStringLiteral("size"), number(item.size));
                break;
            case ReportItem::Kind::Line:
                break;
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// A file at AppPath() + file takes precedence; otherwise the same name under the ":/shipped/"
// resource prefix is returned, without checking that it exists.
QString templatePath(const QString& file) {
    const QString own = AppPath() + file;
    return QFile::exists(own) ? own : QStringLiteral(":/shipped/") + file;
}

} // namespace shop::report
