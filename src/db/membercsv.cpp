/*
 * Imports and exports the member table as CSV. A fixed list of column rules gives each known
 * column a kind and, for text, a length limit. The import matches header titles to rules and
 * checks every data cell with check(). It refuses the whole file if the header or any row has a
 * problem. Card numbers must be non-empty, unique within the file regardless of letter case, and
 * not already in the member table. Only when every row passes are the rows inserted inside one
 * transaction through TableInserter; the export writes the same columns.
 */
#include "db/membercsv.h"

#include "db/csv.h"
#include "db/csvtable.h"
#include "platform/textcodec.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>


namespace shop::db {

namespace {

// Text cells keep their surrounding spaces; every other kind is trimmed before parsing.
enum class Kind { Text, Whole, Number, YesNo, Date, Birthday, Discount };

struct ColumnRule {
    const char* name;
    Kind kind;
    int maxLength = 0; // text: at most this many characters (0: any)
};

// The member columns as the entry and edit windows check them.
const ColumnRule kColumns[] = {
    {"card_id", Kind::Text, 20},     {"name", Kind::Text, 30},  {"tel", Kind::Text, 30},
    {"email", Kind::Text, 30},       {"addr", Kind::Text, 50},  {"birthday", Kind::Birthday},
    {"lunar", Kind::YesNo},          {"mtype", Kind::Text, 20}, {"discount", Kind::Discount},
    {"status", Kind::YesNo},         {"fromdate", Kind::Date},  {"enddate", Kind::Date},
    {"cardtype", Kind::YesNo},       {"count", Kind::Whole},    {"count_spent", Kind::Whole},
    {"addup", Kind::Number},         {"exchange", Kind::Whole}, {"buy_times", Kind::Whole},
    {"totalrecharge", Kind::Number}, {"balance", Kind::Number}, {"remark", Kind::Text, 100},
};

// A linear, case-insensitive search that returns a pointer into the static kColumns array, or null
// for an unknown title.
const ColumnRule* ruleOf(const QString& name) {
    for (const ColumnRule& rule : kColumns)
        if (name.compare(QLatin1String(rule.name), Qt::CaseInsensitive) == 0)
            return &rule;
    return nullptr;
}

// The value to store, or an error text.
struct Checked {
    QVariant value;
    QString error;
};

// Parses one cell by its column's kind and returns either the value to bind or an error naming the
// column and the raw text. For example, a discount of 0 or 101 is refused, while 100 passes.
Checked check(const ColumnRule& rule, const QString& raw) {
    const QString text = rule.kind == Kind::Text ? raw : raw.trimmed();
    const QString column = QLatin1String(rule.name);
    switch (rule.kind) {
    case Kind::Text:
        if (rule.maxLength > 0 && text.size() > rule.maxLength)
            return {{}, QStringLiteral("%1 超过%2个字符").arg(column).arg(rule.maxLength)};
        return {text, {}};
    case Kind::Whole:
    case Kind::YesNo:
    case Kind::Discount: {
        bool ok = false;
        // Whole, YesNo and Discount all go through integer parsing first, so "1.5" is reported as
        // not an integer before any range test.
        const qint64 v = text.toLongLong(&ok);
        if (!ok)
            return {{}, QStringLiteral("%1 不是整数：\"%2\"").arg(column, raw)};
        if (rule.kind == Kind::YesNo && v != -1 && v != 0)
            return {{}, QStringLiteral("%1 只能是 -1 或 0：\"%2\"").arg(column, raw)};
        if (rule.kind == Kind::Discount && (v < 1 || v > 100))
            return {{}, QStringLiteral("折扣须在1到100之间：\"%1\"").arg(raw)};
        return {v, {}};
    }
    case Kind::Number: {
        bool ok = false;
        // The finiteness test turns away infinite or NaN results even when the text parses.
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {{}, QStringLiteral("%1 不是数字：\"%2\"").arg(column, raw)};
        return {v, {}};
    }
    case Kind::Date: {
        // A bare day is stored with a midnight time appended, so it has the same form as a
        // day-and-time value, which is stored unchanged.
        if (csvDay(text).isValid())
            return {text + QStringLiteral(" 00:00:00"), {}};
        if (isCsvDayAndTime(text))
            return {text, {}};
        return {{}, QStringLiteral("%1 不是 yyyy-MM-dd 格式的日期：\"%2\"").arg(column, raw)};
    }
    case Kind::Birthday: {
        // Leading zeros are accepted and dropped: "03月08日" is stored as "3月8日". The day is only
        // checked to lie in 1 to 31, whatever the month.
        static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})月(\\d{1,2})日$"));
        const auto m = pattern.match(text);
        const int month = m.hasMatch() ? m.captured(1).toInt() : 0;
        const int day = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return {{}, QStringLiteral("生日应写作 3月8日：\"%1\"").arg(raw)};
        return {QString::number(month) + u'月' + QString::number(day) + u'日', {}};
    }
    }
    return {};
}

} // namespace

MemberImport importMembers(Connection& connection, const QByteArray& bytes) {
    MemberImport result;
    std::vector<CsvRecord> records;
    if (!readCsvTable(bytes, records, result.problems))
        return result;
    // The header: known columns, each once, card_id among them.
    std::vector<const ColumnRule*> columns;
    // The first record is the header; each title is matched after trimming.
    const CsvRecord& header = records.front();
    QSet<QString> seen;
    int cardColumn = -1;
    for (const QString& title : header.fields) {
        const ColumnRule* rule = ruleOf(title.trimmed());
        if (!rule) {
            result.problems.append(lineProblem(header.line, QStringLiteral("未知的列名 \"%1\"").arg(title)));
        } else if (seen.contains(QLatin1String(rule->name))) {
            result.problems.append(lineProblem(header.line, QStringLiteral("列名重复 \"%1\"").arg(title)));
        } else {
            seen.insert(QLatin1String(rule->name));
            if (QLatin1String(rule->name) == QLatin1String("card_id"))
                cardColumn = int(columns.size());
        }
        // The rule is pushed even when it is null or a duplicate, so that the index c always
        // matches field c of every record. The problems found here return before any null rule is
        // used.
        columns.push_back(rule);
    }
    if (cardColumn < 0)
        result.problems.append(lineProblem(header.line, QStringLiteral("缺少 card_id 列")));
    if (!result.problems.isEmpty())
        return result;

    // Every row, before anything is written. Empty cells keep the column's default.
    struct Row {
        QStringList names;
        QVariantList values;
        // Every column must be known and distinct, so there are at most 21 columns and the shift
        // below stays within 64 bits.
        quint64 filled = 0; // bit c for the file's column c
    };
    std::vector<Row> rows;
    QHash<QString, int> cardsInFile; // upper-cased card -> line
    Query exists(connection);
    exists.setSql(QStringLiteral("select 1 from member where card_id=:c"));
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (!isDataRecord(record, qsizetype(columns.size()), result.problems))
            continue;
        Row row;
        QStringList errors;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString& raw = record.fields[qsizetype(c)];
            // An empty number, date or birthday keeps the column's default; empty text is stored.
            if (raw.trimmed().isEmpty() && int(c) != cardColumn && columns[c]->kind != Kind::Text)
                continue;
            const Checked checked = check(*columns[c], raw);
            if (!checked.error.isEmpty()) {
                errors.append(checked.error);
                continue;
            }
            row.names.append(QLatin1String(columns[c]->name));
            row.values.append(checked.value);
            row.filled |= quint64(1) << c;
        }
        const QString card = record.fields[cardColumn].trimmed();
        if (card.isEmpty()) {
            errors.append(QStringLiteral("卡号是空的"));
        } else {
            const QString key = card.toUpper();
            // Keys are upper-cased, so "ab1" and "AB1" clash, just as member.card_id compares
            // under NOCASE.
            if (cardsInFile.contains(key)) {
                errors.append(QStringLiteral("卡号 %1 与第%2行重复").arg(card).arg(cardsInFile.value(key)));
            } else {
                cardsInFile.insert(key, record.line);
                // One prepared query is rebound for each row rather than built anew.
                exists.bind(QStringLiteral("c"), card);
                exists.open();
                if (!exists.eof())
                    errors.append(QStringLiteral("卡号 %1 已存在").arg(card));
                exists.close();
            }
            // The card number is stored trimmed.
            const int at = int(row.names.indexOf(QStringLiteral("card_id")));
            if (at >= 0)
                row.values[at] = card;
        }
        if (!errors.isEmpty())
            result.problems.append(lineProblem(record.line, errors.join(QStringLiteral("；"))));
        else
            rows.push_back(std::move(row));
    }
    if (!result.problems.isEmpty())
        return result;

    // One statement per set of filled columns, kept prepared.
    Transaction transaction(connection);
    TableInserter inserter(connection, QStringLiteral("member"));
    std::vector<const QVariant*> values;
    for (const Row& row : rows) {
        values.clear();
        for (const QVariant& v : row.values)
            values.push_back(&v);
        // row.filled selects which prepared statement is used; the value pointers point into
        // row.values, which outlives the call.
        inserter.insert(
            row.filled, [&row] { return row.names; }, values);
    }
    transaction.commit();
    result.ok = true;
    result.imported = int(rows.size());
    return result;
}

QByteArray exportMembers(Connection& connection) {
    QStringList names;
    for (const ColumnRule& rule : kColumns)
        names.append(QLatin1String(rule.name));
    // The header and column order come from kColumns, and rows are read in rowid order.
    return exportCsvTable(connection, names, QStringLiteral("member"), QStringLiteral("rowid"));
}

} // namespace shop::db
