/*
 * Turns comma-separated text into records and records back into text, and checks the values an
 * import reads from them. readCsvTable decodes the file's bytes, then parseCsv walks the text one
 * character at a time, keeping for each record the line it starts on. Callers then test each
 * record against the header's width with isDataRecord, read days and times with the fixed-shape
 * readers, and gather refused lines through lineProblem. refusedLines shortens that list for a
 * message box.
 */
#include "db/csv.h"

#include "platform/textcodec.h"

namespace shop::db {

// Outside quotes, a comma ends a field and CR, LF or CR LF ends a record. Inside quotes, only a
// quote matters: a doubled quote adds one quote and a single quote closes the field. `line` also
// counts line breaks inside quoted fields, so a record that follows a multi-line field gets its
// true starting line. Example: `a,"x""y"` followed by LF gives the fields "a" and `x"y`.
bool parseCsv(const QString& text, std::vector<CsvRecord>& records, QString* error) {
    records.clear();
    CsvRecord record;
    QString field;
    int line = 1;
    record.line = 1;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field was quoted (only separators may follow)
    bool any = false;       // the record has begun
    auto endField = [&] {
        record.fields.append(field);
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        records.push_back(std::move(record));
        record = CsvRecord{};
        any = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field.append(c);
            }
            continue;
        }
        // The record's line is taken from its first character, even when that character opens a
        // quote.
        if (!any) {
            record.line = line;
            any = true;
        }
        if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one break, and a lone CR ends a record as well.
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
            ++line;
        } else if (c == u'"') {
            // A quote may only open a field. `ab"c` fails here, and `"a"b` fails in the branch
            // below, because only a separator may follow a closing quote.
            if (!field.isEmpty() || wasQuoted) {
                if (error)
                    *error = QStringLiteral("第%1行: 引号位置不正确").arg(line);
                return false;
            }
            quoted = true;
        } else {
            if (wasQuoted) {
                if (error)
                    *error = QStringLiteral("第%1行: 引号后面只能是逗号或换行").arg(line);
                return false;
            }
            field.append(c);
        }
    }
    // An unclosed quote is reported at the line where its record began, not at the end of the
    // text.
    if (quoted) {
        if (error)
            *error = QStringLiteral("第%1行: 引号没有结束").arg(record.line);
        return false;
    }
    // A last record without a final line break is still stored. Text that ends in a break leaves
    // `any` false, so no empty record is added. Empty text gives no records and no error.
    if (any)
        endRecord();
    return true;
}

QString csvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields) {
        // Inner quotes are doubled, so `a"b` is written as `"a""b"`. Leading or trailing spaces
        // also cause quoting.
        if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r') || f.startsWith(u' ') ||
            f.endsWith(u' '))
            out.append(u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"');
        else
            out.append(f);
    }
    return out.join(u',') + QStringLiteral("\r\n");
}

bool readCsvTable(const QByteArray& bytes, std::vector<CsvRecord>& records, QStringList& problems) {
    QString error;
    if (!parseCsv(decodeText(bytes), records, &error)) {
        problems.append(error);
        return false;
    }
    // parseCsv accepts empty text, so the missing header row has to be caught here.
    if (records.empty()) {
        problems.append(QStringLiteral("第1行: 文件是空的，缺少标题行"));
        return false;
    }
    return true;
}

namespace {

// The number written by the `count` digits at `from`, or -1 when one is not a digit.
int digitsAt(QStringView text, int from, int count) {
    int value = 0;
    // There is no bounds check, so callers must first make sure the text is long enough.
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

QDate csvDay(QStringView text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-')
        return {};
    const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    // Text with the right shape can still name a day the calendar lacks, such as the 31st of a
    // 30-day month. QDate then returns an invalid date, which callers must test.
    return QDate(year, month, day); // invalid for a day the calendar lacks
}

bool isCsvDayAndTime(QStringView text) {
    if (text.size() != 19 || text[10] != u' ' || text[13] != u':' || text[16] != u':' ||
        !csvDay(text.first(10)).isValid())
        return false;
    const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    // Seconds run only from 0 to 59, so a leap second is refused.
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

QString lineProblem(int line, const QString& text) {
    return QStringLiteral("第%1行: %2").arg(line).arg(text);
}

bool isDataRecord(const CsvRecord& record, qsizetype columns, QStringList& problems) {
    // A record whose only field is blank or whitespace is passed over without a problem, even when
    // the header has exactly one column.
    if (record.fields.size() == 1 && record.fields.first().trimmed().isEmpty())
        return false;
    if (record.fields.size() != columns) {
        problems.append(
            lineProblem(record.line, QStringLiteral("有%1个值，标题行有%2列").arg(record.fields.size()).arg(columns)));
        return false;
    }
    return true;
}

QString refusedLines(const QStringList& problems, int shown) {
    // Example: with 25 problems and shown 20, the first 20 lines are joined and a note counts the
    // other 5.
    if (problems.size() <= shown)
        return problems.join(u'\n');
    return problems.mid(0, shown).join(u'\n') + QStringLiteral("\n……另有 %1 处").arg(problems.size() - shown);
}

} // namespace shop::db
