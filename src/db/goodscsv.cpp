#include "db/goodscsv.h"

#include "db/csv.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace shop::db {

namespace {

// goods.g_type: goods and service items. Service items never run out: the service window
// stores this stock whatever is typed.
constexpr int kGoodType = 1;
constexpr int kServiceType = 2;
constexpr double kServiceStock = 999999;

enum class Kind { Text, Number, Price, Ratio, Type, YesNo, Day };

struct Column {
    const char* name;
    Kind kind;
    int maxLength = 0; // text: at most this many characters
};

// The goods columns as the entry, edit and service windows check them, in export order.
const Column kColumns[] = {
    {"barcode", Kind::Text, 30}, {"goods_no", Kind::Text, 30},   {"name", Kind::Text, 50},
    {"g_type", Kind::Type},      {"class_name", Kind::Text, 50}, {"price", Kind::Price},
    {"price2", Kind::Price},     {"costprice", Kind::Price},     {"amount", Kind::Number},
    {"sold", Kind::Number},      {"addup_rate", Kind::Ratio},    {"ifdis", Kind::YesNo},
    {"hide", Kind::YesNo},       {"guige", Kind::Text, 20},      {"unit", Kind::Text, 20},
    {"in_date", Kind::Day},      {"remark", Kind::Text, 100},
};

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
    for (const QChar c : text)
        if (c == QChar::ReplacementCharacter || (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') ||
            c.unicode() == 0x7f)
            return true;
    return false;
}

Cell checkCell(const Column& column, const QString& raw) {
    const QString name = QLatin1String(column.name);
    if (column.kind == Kind::Text) {
        if (column.maxLength > 0 && raw.size() > column.maxLength)
            return {{}, QStringLiteral("%1 超过%2个字符").arg(name).arg(column.maxLength)};
        if (unprintable(raw))
            return {{}, QStringLiteral("%1 含有无法显示的字符").arg(name)};
        return {raw, {}};
    }
    const QString text = raw.trimmed();
    if (column.kind == Kind::Day) {
        const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid())
            return {{}, QStringLiteral("%1 不是 yyyy-MM-dd 格式的日期：\"%2\"").arg(name, raw)};
        return {day.toString(QStringLiteral("yyyy-MM-dd")), {}};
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

QString lineProblem(int line, const QString& text) {
    return QStringLiteral("第%1行: %2").arg(line).arg(text);
}

// One item of the file, checked: the columns it fills and their values.
struct Item {
    QStringList names;
    QVariantList values;
    bool service = false;
    QString category;
};

void setValue(Item& item, const QString& name, const QVariant& value) {
    const qsizetype at = item.names.indexOf(name);
    if (at >= 0) {
        item.values[at] = value;
        return;
    }
    item.names.append(name);
    item.values.append(value);
}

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
    QString error;
    if (!parseCsv(decodeText(bytes), records, &error)) {
        result.problems.append(error);
        return result;
    }
    if (records.empty()) {
        result.problems.append(QStringLiteral("第1行: 文件是空的，缺少标题行"));
        return result;
    }
    // The header: known columns, each once, barcode among them.
    std::vector<const Column*> columns;
    const CsvRecord& header = records.front();
    int barcodeAt = -1;
    for (const QString& title : header.fields) {
        const Column* column = columnNamed(title.trimmed());
        if (!column)
            result.problems.append(lineProblem(header.line, QStringLiteral("未知的列名 \"%1\"").arg(title)));
        else if (std::find(columns.begin(), columns.end(), column) != columns.end())
            result.problems.append(lineProblem(header.line, QStringLiteral("列名重复 \"%1\"").arg(title)));
        else if (column == &kColumns[0])
            barcodeAt = int(columns.size());
        columns.push_back(column);
    }
    if (barcodeAt < 0)
        result.problems.append(lineProblem(header.line, QStringLiteral("缺少 barcode 列")));
    if (!result.problems.isEmpty())
        return result;

    // Every line, before anything is written. Empty cells keep the column's default.
    const QSet<QString> shopCodes = texts(connection, QStringLiteral("select barcode from goods"));
    QHash<QString, int> fileCodes; // barcode -> line
    std::vector<Item> items;
    for (size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.fields.size() == 1 && record.fields.first().trimmed().isEmpty())
            continue; // a blank line
        if (record.fields.size() != qsizetype(columns.size())) {
            result.problems.append(lineProblem(
                record.line, QStringLiteral("有%1个值，标题行有%2列").arg(record.fields.size()).arg(columns.size())));
            continue;
        }
        Item item;
        QStringList errors;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString& raw = record.fields[qsizetype(c)];
            if (int(c) == barcodeAt || (columns[c]->kind != Kind::Text && raw.trimmed().isEmpty()))
                continue;
            const Cell cell = checkCell(*columns[c], raw);
            if (!cell.error.isEmpty())
                errors.append(cell.error);
            else
                setValue(item, QLatin1String(columns[c]->name), cell.value);
        }
        const QString code = record.fields[barcodeAt].trimmed();
        const Cell codeCell = checkCell(kColumns[0], code);
        if (code.isEmpty())
            errors.append(QStringLiteral("条码是空的"));
        else if (!codeCell.error.isEmpty())
            errors.append(codeCell.error);
        else if (const auto twin = fileCodes.constFind(code); twin != fileCodes.cend())
            errors.append(QStringLiteral("条码 %1 与第%2行重复").arg(code).arg(twin.value()));
        else if (shopCodes.contains(code))
            errors.append(QStringLiteral("条码 %1 已存在").arg(code));
        if (!code.isEmpty() && !fileCodes.contains(code))
            fileCodes.insert(code, record.line);
        if (!errors.isEmpty()) {
            result.problems.append(lineProblem(record.line, errors.join(QStringLiteral("；"))));
            continue;
        }
        setValue(item, QStringLiteral("barcode"), code);
        const qsizetype type = item.names.indexOf(QStringLiteral("g_type"));
        item.service = type >= 0 && item.values[type].toInt() == kServiceType;
        if (item.service)
            setValue(item, QStringLiteral("amount"), kServiceStock);
        if (!item.names.contains(QStringLiteral("in_date")))
            setValue(item, QStringLiteral("in_date"), today.toString(QStringLiteral("yyyy-MM-dd")));
        if (const qsizetype at = item.names.indexOf(QStringLiteral("class_name")); at >= 0)
            item.category = item.values[at].toString();
        items.push_back(std::move(item));
    }
    if (!result.problems.isEmpty())
        return result;

    Transaction transaction(connection);
    // Categories the shop does not list yet, under the goods or the services as their first
    // item is one.
    QSet<QString> categories = texts(connection, QStringLiteral("select class_name from g_class"));
    Query addCategory(connection);
    addCategory.setSql(QStringLiteral("insert into g_class(class_name,c_type) values(:n,:t)"));
    for (const Item& item : items) {
        if (item.category.isEmpty() || categories.contains(item.category))
            continue;
        categories.insert(item.category);
        addCategory.bind(QStringLiteral("n"), item.category);
        addCategory.bind(QStringLiteral("t"), item.service ? 1 : 0);
        addCategory.exec();
        ++result.categoriesAdded;
    }
    // One statement per set of filled columns, kept prepared.
    QHash<QString, std::shared_ptr<Query>> inserts;
    for (const Item& item : items) {
        const QString key = item.names.join(u',');
        std::shared_ptr<Query>& insert = inserts[key];
        if (!insert) {
            QStringList params;
            for (int i = 0; i < item.names.size(); ++i)
                params.append(QStringLiteral(":v%1").arg(i));
            insert = std::make_shared<Query>(connection);
            insert->setSql(QStringLiteral("insert into goods(%1) values(%2)").arg(key, params.join(u',')));
        }
        for (int i = 0; i < item.values.size(); ++i)
            insert->bind(QStringLiteral("v%1").arg(i), item.values[i]);
        insert->exec();
    }
    transaction.commit();
    result.ok = true;
    result.imported = int(items.size());
    return result;
}

QByteArray exportGoods(Connection& connection) {
    QStringList names;
    for (const Column& c : kColumns)
        names.append(QLatin1String(c.name));
    QString text = csvLine(names);
    Query q(connection);
    q.setSql(QStringLiteral("select %1 from goods order by goods_id").arg(names.join(u',')));
    q.open();
    QStringList cells;
    for (; !q.eof(); q.next()) {
        cells.clear();
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells.append(QString());
            else if (v.typeId() == QMetaType::Double)
                cells.append(QString::number(v.toDouble(), 'g', 15));
            else
                cells.append(v.toString());
        }
        text += csvLine(cells);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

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
