/*
 * Reads an .xlsx back for tests without a spreadsheet library. unzip inflates the archive's parts
 * with zlib. The constructor then reads the shared strings, the cell styles' number formats and
 * the cells of xl/worksheets/sheet1.xml with QXmlStreamReader. Each cell keeps a double, or a text
 * for shared, str and inline strings, and its style's format code. ok_ is set only after the sheet
 * has been read; an unreadable file or one without that sheet leaves an empty sheet that is not
 * ok.
 */
#include "support/xlsxreader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstring>

namespace shop::test {

namespace {

// read32 and read16 copy bytes starting at `at` into an integer in host byte order; the caller
// must keep that range inside b.
quint32 read32(const QByteArray& b, qsizetype at) {
    quint32 v;
    std::memcpy(&v, b.constData() + at, 4);
    return v;
}
quint16 read16(const QByteArray& b, qsizetype at) {
    quint16 v;
    std::memcpy(&v, b.constData() + at, 2);
    return v;
}

// The parts of a zip file by name, inflated.
QHash<QString, QByteArray> unzip(const QByteArray& zip) {
    QHash<QString, QByteArray> parts;
    // The search runs from the end, so the last such marker counts; without one no parts are
    // returned.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return parts;
    // The marker's record gives the number of entries and where the first fixed-size record
    // starts; the loop also stops once a record's 46 bytes would run past the end.
    const quint16 entries = read16(zip, end + 10);
    qsizetype at = read32(zip, end + 16);
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const quint16 method = read16(zip, at + 10);
        const quint32 compressed = read32(zip, at + 20);
        const quint32 size = read32(zip, at + 24);
        const quint16 nameLength = read16(zip, at + 28);
        const quint16 extra = read16(zip, at + 30);
        const quint16 comment = read16(zip, at + 32);
        const quint32 local = read32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Steps over the record and its variable name, extra and comment fields to reach the next
        // record.
        at += 46 + nameLength + extra + comment;

        // The data starts after the local record's 30 fixed bytes and its own name and extra
        // lengths, which are read here because they may differ from the central record's.
        const qsizetype data = local + 30 + read16(zip, local + 26) + read16(zip, local + 28);
        const QByteArray raw = zip.mid(data, compressed);
        // Method 0 parts are stored as they are and need no inflating.
        if (method == 0) {
            parts.insert(name, raw);
            continue;
        }
        // The output is sized from the stated size, and inflating is done in one Z_FINISH call; a
        // part that does not end cleanly is left out of the result.
        QByteArray out(qsizetype(size), Qt::Uninitialized);
        z_stream stream{};
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
        stream.avail_in = uInt(raw.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        // Negative window bits make zlib read raw deflate data with no zlib header.
        inflateInit2(&stream, -MAX_WBITS);
        const int rc = inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        if (rc == Z_STREAM_END)
            parts.insert(name, out);
    }
    return parts;
}

} // namespace

XlsxSheet::XlsxSheet(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QHash<QString, QByteArray> parts = unzip(file.readAll());
    if (!parts.contains(QStringLiteral("xl/worksheets/sheet1.xml")))
        return;

    QStringList shared;
    // Each si starts a new string and every t inside it, rich-text runs included, is appended, so
    // a list index is the number a shared-string cell holds. A missing part gives an empty reader
    // and an empty list.
    QXmlStreamReader s(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!s.atEnd()) {
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == QLatin1String("si"))
            shared.append(QString());
        else if (s.isStartElement() && s.name() == QLatin1String("t") && !shared.isEmpty())
            shared.last() += s.readElementText();
    }

    // Style index -> format code.
    QHash<int, QString> codes;
    // Only xf elements inside cellXfs are counted, so an index into styleFormats is a cell's s
    // attribute. Codes are filled as the file is read, so numFmt entries must come before cellXfs;
    // built-in ids have no entry and map to an empty code.
    QStringList styleFormats;
    QXmlStreamReader st(parts.value(QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == QLatin1String("numFmt"))
            codes.insert(st.attributes().value(QLatin1String("numFmtId")).toInt(),
                         st.attributes().value(QLatin1String("formatCode")).toString());
        else if (st.isStartElement() && st.name() == QLatin1String("cellXfs"))
            inCellXfs = true;
        else if (st.isEndElement() && st.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        else if (inCellXfs && st.isStartElement() && st.name() == QLatin1String("xf"))
            styleFormats.append(codes.value(st.attributes().value(QLatin1String("numFmtId")).toInt()));
    }

    QXmlStreamReader x(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != QLatin1String("c"))
            continue;
        const QString reference = x.attributes().value(QLatin1String("r")).toString();
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        // A cell without s reads as style 0.
        const int style = x.attributes().value(QLatin1String("s")).toInt();
        XlsxCell cell;
        cell.numberFormat = styleFormats.value(style);
        // Reads the cell's children up to its end tag. A v is read by the type: s looks the text
        // up in the shared strings, str is kept as text, and anything else is parsed as a number.
        // An inline string's t supplies the text.
        while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("v")) {
                const QString v = x.readElementText();
                if (type == QLatin1String("s"))
                    cell.value = shared.value(v.toInt());
                else if (type == QLatin1String("str"))
                    cell.value = v;
                else
                    cell.value = v.toDouble();
            } else if (x.isStartElement() && x.name() == QLatin1String("t")) {
                cell.value = x.readElementText();
            }
        }
        // rows_ is the largest row number seen in any reference, for example 12 for C12; rows with
        // no cells in the file add nothing.
        static const QRegularExpression digits(QStringLiteral("(\\d+)$"));
        rows_ = std::max(rows_, digits.match(reference).captured(1).toInt());
        cells_.insert(reference, cell);
    }
    ok_ = true;
}

} // namespace shop::test
