/*
 * Imports goods and service items from CSV bytes into the goods table, and exports that table back
 * as CSV, checking each column by fixed rules. importGoods maps the header onto the fixed kColumns
 * list and checks every data line into an Item that records which columns it fills. It writes
 * nothing unless every line passes; then, in one transaction, it adds missing categories and
 * inserts the items. runGoodsFile drives either direction for a command line, turning failures
 * into exit code 1 and messages.
 */
#include "db/goodscsv.h"

#include "db/csv.h"
#include "db/csvtable.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QHash>
#include <QSet>


#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

namespace shop::db {

namespace {

// goods.g_type: goods and service items. Service items never run out: the service window
// stores this stock whatever is typed.
constexpr int kGoodType = 1;
// A g_type of 2 marks a service item, whose amount the import sets to kServiceStock even when the
// file gives one.
constexpr int kServiceType = 2;
constexpr double kServiceStock = 999999;

// Text is checked by length and printable characters; Number and Price as finite doubles, with
// Price not negative; Ratio, Type and YesNo as integers; Day as a date csvDay accepts.
enum class Kind { Text, Number, Price, Ratio, Type, YesNo, Day };

struct Column {
    const char* name;
    Kind kind;
    int maxLength = 0; // text: at most this many characters
};

// The goods columns as the entry, edit and service windows check them, in export order.
constexpr Column kColumns[] = {
    {"barcode", Kind::Text, 30}, {"goods_no", Kind::Text, 30},   {"name", Kind::Text, 50},
    {"g_type", Kind::Type},      {"class_name", Kind::Text, 50}, {"price", Kind::Price},
    {"price2", Kind::Price},     {"costprice", Kind::Price},     {"amount", Kind::Number},
    {"sold", Kind::Number},      {"addup_rate", Kind::Ratio},    {"ifdis", Kind::YesNo},
    {"hide", Kind::YesNo},       {"guige", Kind::Text, 20},      {"unit", Kind::Text, 20},
    {"in_date", Kind::Day},      {"remark", Kind::Text, 100},
};

// Header titles match case-insensitively, so BARCODE finds the barcode column; an unknown title
// gives nullptr.
const Column* columnNamed(const QString& title) {
    for (const Column& c : kColumns)
        if (title.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A cell's value to store, or why it is refused.
struct Cell {
    QVariant value;
    QString error;
};

// Text that cannot be shown: control characters other than tabs and line breaks, and what a
// damaged file decodes to.
bool unprintable(const QString& text) {
    // Tabs, carriage returns and line feeds pass. U+FFFD, the other control characters below 0x20
    // and DEL make the text refused.
    for (const QChar c : text)
        if (c == QChar::ReplacementCharacter || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
            c.unicode() == 0x7f)
            return true;
    return false;
}

Cell checkCell(const Column& column, const QString& raw) {
    const QString name = QLatin1String(column.name);
    // Text is kept untrimmed and may be empty. The limit counts UTF-16 code units, so a character
    // outside the BMP counts twice.
    if (column.kind == Kind::Text) {
        if (column.maxLength > 0 && raw.size() > column.maxLength)
            return {{}, QStringLiteral("%1 超过%2个字符").arg(name).arg(column.maxLength)};
        if (unprintable(raw))
            return {{}, QStringLiteral("%1 含有无法显示的字符").arg(name)};
        return {raw, {}};
    }
    const QString text = raw.trimmed();
    if (column.kind == Kind::Day) {
        if (!csvDay(text).isValid())
            return {{}, QStringLiteral("%1 不是 yyyy-MM-dd 格式的日期：\"%2\"").arg(name, raw)};
        return {text, {}};
    }
    if (column.kind == Kind::Number || column.kind == Kind::Price) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return {{}, QStringLiteral("%1 不是数字：\"%2\"").arg(name, raw)};
        if (column.kind == Kind::Price && v < 0)
            return {{}, QStringLiteral("%1 不能小于0：\"%2\"").arg(name, raw)};
        return {v, {}};
    }
    // Ratio, Type and YesNo must be whole numbers: 1.5 or 1e3 fail toLongLong and are refused as
    // not integers.
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return {{}, QStringLiteral("%1 不是整数：\"%2\"").arg(name, raw)};
    switch (column.kind) {
    case Kind::Ratio:
        if (v < 0)
            return {{}, QStringLiteral("%1 不能小于0：\"%2\"").arg(name, raw)};
        break;
    case Kind::Type:
        if (v != kGoodType && v != kServiceType)
            return {{}, QStringLiteral("g_type 只能是 1（商品）或 2（服务）：\"%1\"").arg(raw)};
        break;
    case Kind::YesNo:
        if (v != -1 && v != 0)
            return {{}, QStringLiteral("%1 只能是 -1 或 0：\"%2\"").arg(name, raw)};
        break;
    default:
        break;
    }
    return {v, {}};
}

constexpr int kColumnCount = int(std::size(kColumns));
// Where the columns the import fills itself stand in kColumns.
constexpr int kBarcode = 0, kType = 3, kCategory = 4, kAmount = 8, kInDate = 15;
// Guards the fixed positions above, so reordering kColumns without updating them stops the build
// instead of filling the wrong column.
static_assert(std::string_view(kColumns[kBarcode].name) == "barcode" &&
              std::string_view(kColumns[kType].name) == "g_type" &&
              std::string_view(kColumns[kCategory].name) == "class_name" &&
              std::string_view(kColumns[kAmount].name) == "amount" &&
              std::string_view(kColumns[kInDate].name) == "in_date");

// One item of the file, checked: the value of each column it fills (bit i of `filled` for
// kColumns[i]).
struct Item {
    std::array<QVariant, kColumnCount> values;
    // Bit i stands for kColumns[i]; the 17 columns fit in 32 bits, and the mask is handed to the
    // writer along with the values.
    quint32 filled = 0;
    bool service = false;
    QString category;

    void set(int column, const QVariant& value) {
        values[size_t(column)] = value;
        filled |= 1u << column;
    }
    bool has(int column) const { return filled & (1u << column); }
};

QSet<QString> texts(Connection& connection, const QString& sql) {
    QSet<QString> out;
    Query q(connection);
    q.setSql(sql);
    q.open();
    for (; !q.eof(); q.next())
        out.insert(q.value(0).toString());
    return out;
}

} // namespace

GoodsImport importGoods(Connection& connection, const QByteArray& bytes, const QDate& today) {
    GoodsImport result;
    std::vector<CsvRecord> records;
    // When readCsvTable fails, the import stops here, before any line is checked or anything is
    // written.
    if (!readCsvTable(bytes, records, result.problems))
        return result;
    // The header: known columns, each once, barcode among them.
    std::vector<const Column*> columns;
    const CsvRecord& header = records.front();
    int barcodeAt = -1;
    // Every title is pushed, even unknown or repeated ones, so columns[i] stays aligned with field
    // i. Any header problem stops the import before the lines are read.
    for (const QString& title : header.fields) {
        const Column* column = columnNamed(title.trimmed());
        if (!column)
            result.problems.append(lineProblem(header.line, QStringLiteral("未知的列名 \"%1\"").arg(title)));
        else if (std::find(columns.begin(), columns.end(), column) != columns.end())
            result.problems.append(lineProblem(header.line, QStringLiteral("列名重复 \"%1\"").arg(title)));
        else if (column == &kColumns[kBarcode])
            barcodeAt = int(columns.size());
        columns.push_back(column);
    }
    if (barcodeAt < 0)
        result.problems.append(lineProblem(header.line, QStringLiteral("缺少 barcode 列")));
    if (!result.problems.isEmpty())
        return result;

    // Every line, before anything is written. Empty cells keep the column's default.
    const QSet<QString> shopCodes = texts(connection, QStringLiteral("select barcode from goods"));
    // Barcodes already in the shop are held in a set, and those of the file are mapped to their
    // first line, so each duplicate check is one lookup.
    QHash<QString, int> fileCodes; // barcode -> line
    std::vector<Item> items;
    items.reserve(records.size());
    fileCodes.reserve(qsizetype(records.size()));
    const QString todayText = today.toString(QStringLiteral("yyyy-MM-dd"));
    // Record 0 is the header. isDataRecord decides which of the others to check and is given the
    // problem list.
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (!isDataRecord(record, qsizetype(columns.size()), result.problems))
            continue;
        Item item;
        QStringList errors;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString& raw = record.fields[qsizetype(c)];
            // The barcode is checked separately below. Blank non-text cells stay unfilled, so the
            // table's default applies, while a blank text cell stores an empty string.
            if (int(c) == barcodeAt || (columns[c]->kind != Kind::Text && raw.trimmed().isEmpty()))
                continue;
            const Cell cell = checkCell(*columns[c], raw);
            if (!cell.error.isEmpty())
                errors.append(cell.error);
            else
                item.set(int(columns[c] - kColumns), cell.value);
        }
        // Unlike other text, the barcode is trimmed before it is checked and stored, so " 690 "
        // and "690" are the same code.
        const QString code = record.fields[barcodeAt].trimmed();
        const Cell codeCell = checkCell(kColumns[kBarcode], code);
        // Only the first fitting complaint is given, in this order: empty, too long or
        // unprintable, repeated in the file, already in the shop.
        if (code.isEmpty())
            errors.append(QStringLiteral("条码是空的"));
        else if (!codeCell.error.isEmpty())
            errors.append(codeCell.error);
        else if (const auto twin = fileCodes.constFind(code); twin != fileCodes.cend())
            errors.append(QStringLiteral("条码 %1 与第%2行重复").arg(code).arg(twin.value()));
        else if (shopCodes.contains(code))
            errors.append(QStringLiteral("条码 %1 已存在").arg(code));
        // Even a refused line records its code, so a later line with the same code is reported
        // against the first line that used it.
        if (!code.isEmpty() && !fileCodes.contains(code))
            fileCodes.insert(code, record.line);
        if (!errors.isEmpty()) {
            result.problems.append(lineProblem(record.line, errors.join(QStringLiteral("；"))));
            continue;
        }
        item.set(kBarcode, code);
        // A service item's stock is forced to kServiceStock, and a missing in_date becomes today
        // as yyyy-MM-dd.
        item.service = item.has(kType) && item.values[kType].toInt() == kServiceType;
        if (item.service)
            item.set(kAmount, kServiceStock);
        if (!item.has(kInDate))
            item.set(kInDate, todayText);
        if (item.has(kCategory))
            item.category = item.values[kCategory].toString();
        items.push_back(std::move(item));
    }
    // A refused line anywhere stops the whole import, so a file is taken in full or not at all.
    if (!result.problems.isEmpty())
        return result;

    Transaction transaction(connection);
    // Categories the shop does not list yet, under the goods or the services as their first
    // item is one.
    QSet<QString> categories = texts(connection, QStringLiteral("select class_name from g_class"));
    Query addCategory(connection);
    addCategory.setSql(QStringLiteral("insert into g_class(class_name,c_type) values(:n,:t)"));
    // Names already listed are skipped whatever their c_type. A new name gets c_type 1 if the
    // first item naming it is a service, and 0 otherwise.
    for (const Item& item : items) {
        if (item.category.isEmpty() || categories.contains(item.category))
            continue;
        categories.insert(item.category);
        addCategory.bind(QStringLiteral("n"), item.category);
        addCategory.bind(QStringLiteral("t"), item.service ? 1 : 0);
        addCategory.exec();
        ++result.categoriesAdded;
    }
    TableInserter writer(connection, QStringLiteral("goods"));
    // Reused for each item: the first n pointers are that item's filled values in kColumns order,
    // the same order in which the lambda lists their names.
    std::array<const QVariant*, kColumnCount> values{};
    for (const Item& item : items) {
        int n = 0;
        for (int c = 0; c < kColumnCount; ++c)
            if (item.has(c))
                values[size_t(n++)] = &item.values[size_t(c)];
        // The writer receives the item's mask, a function listing the filled columns' names, and
        // the values, all in kColumns order.
        writer.insert(
            item.filled,
            [&item] {
                QStringList names;
                for (int c = 0; c < kColumnCount; ++c)
                    if (item.has(c))
                        names.append(QLatin1String(kColumns[c].name));
                return names;
            },
            std::span(values.data(), size_t(n)));
    }
    transaction.commit();
    result.ok = true;
    result.imported = int(items.size());
    return result;
}

// Exports every kColumns column in that order, using the same names the import's header accepts.
QByteArray exportGoods(Connection& connection) {
    QStringList names;
    for (const Column& c : kColumns)
        names.append(QLatin1String(c.name));
    return exportCsvTable(connection, names, QStringLiteral("goods"), QStringLiteral("goods_id"));
}

// Any command other than export is taken as an import from path. A failed import reports every
// problem, then a line saying nothing was imported, with exit code 1.
GoodsFileOutcome runGoodsFile(Connection& connection, const QString& command, const QString& path, const QDate& today) {
    GoodsFileOutcome outcome;
    if (command == QLatin1String("export")) {
        if (!writeFileAtomically(path, exportGoods(connection))) {
            outcome.exitCode = 1;
            outcome.errors.append(QStringLiteral("无法写入文件 %1").arg(path));
        }
        return outcome;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome.exitCode = 1;
        outcome.errors.append(QStringLiteral("无法读取文件 %1").arg(path));
        return outcome;
    }
    const GoodsImport result = importGoods(connection, file.readAll(), today);
    if (!result.ok) {
        outcome.exitCode = 1;
        outcome.errors = result.problems;
        outcome.errors.append(QStringLiteral("没有导入任何商品"));
        return outcome;
    }
    outcome.output.append(
        QStringLiteral("已导入 %1 个商品和服务项目，新增 %2 个类别").arg(result.imported).arg(result.categoriesAdded));
    return outcome;
}

} // namespace shop::db
