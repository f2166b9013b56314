/*
 * Holds rows in memory from a table (editable, keyed by rowid), from a query (read-only) or from
 * given rows. Cells live in large blocks, and texts are copied into blocks of their own.
 * `setTable`, `setQuery` and `setRows` choose the source; `open` clears everything and fills it
 * through `load`. Opening then applies the filter to `visible_`, makes the first visible row
 * current, and signals `reset` and `currentChanged`. Calculated fields follow the stored ones and
 * are recomputed per row. `edit`/`insert`, `setField` and `post`/`cancel`/`remove` change the
 * current row and write it back to the table. `reading` builds a copy on another connection, and
 * `take` adopts that copy's rows.
 */
#include "console/grid/dataset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace shop::console {

namespace {
// Cells use SQLite's own type codes, with this one marking NULL.
constexpr quint8 kNull = SQLITE_NULL;
} // namespace

Dataset::Dataset(db::Connection& connection, QString name, QObject* parent)
    : QObject(parent), connection_(connection), name_(std::move(name)) {}

Dataset::~Dataset() = default;

// Only chooses the source: the rows are read by `open` or `ensureOpen`, and `setQuery` works the
// same way.
void Dataset::setTable(const QString& table, const QString& orderBy) {
    close();
    table_ = table;
    orderBy_ = orderBy;
    given_.reset();
    sql_.clear();
    params_.clear();
}

void Dataset::setQuery(const QString& sql, const db::Params& params) {
    close();
    table_.clear();
    orderBy_.clear();
    given_.reset();
    sql_ = sql;
    params_ = params;
}

void Dataset::setRows(const QStringList& fields, const std::vector<QVariantList>& rows) {
    close();
    table_.clear();
    orderBy_.clear();
    sql_.clear();
    params_.clear();
    // Given rows are held through a shared pointer to const, so copies made by `reading` share
    // them.
    given_ = std::make_shared<const std::pair<QStringList, std::vector<QVariantList>>>(fields, rows);
    open();
}

// Adopts another open view's rows and calculations, and its query and parameters. If the other is
// closed, this view stays closed but keeps the other's query.
void Dataset::takeRows(Dataset& other) {
    close();
    table_.clear();
    orderBy_.clear();
    given_.reset();
    sql_ = other.sql_;
    params_ = other.params_;
    if (!other.isOpen())
        return;
    swapRowsWith(other);
    other.close();
    state_ = State::Browse;
    applyFilter();
    current_ = visible_.empty() ? -1 : visible_.front();
    emit reset();
    emit currentChanged(current_);
}

void Dataset::addCalculated(const QString& field, CalculationFactory factory) {
    calculated_.emplace_back(field, std::move(factory));
}

void Dataset::open() {
    openWith([this] { load(); });
}

// If `fill` throws, the view is left closed and the exception passes on. On success, the current
// row is the first visible one; `reset` is emitted before `currentChanged`.
void Dataset::openWith(const std::function<void()>& fill) {
    close();
    try {
        fill();
    } catch (...) {
        close();
        throw;
    }
    state_ = State::Browse;
    applyFilter();
    current_ = visible_.empty() ? -1 : visible_.front();
    emit reset();
    emit currentChanged(current_);
}

void Dataset::ensureOpen() {
    if (!isOpen())
        open();
}

// Frees all row and text memory. The source, filter and calculated fields survive, and `reset` is
// emitted only when the view was open.
void Dataset::close() {
    const bool wasOpen = isOpen();
    state_ = State::Inactive;
    fields_.clear();
    fieldIndexes_.clear();
    calculations_.clear();
    storedFields_ = 0;
    rows_.clear();
    rows_.shrink_to_fit();
    cellBlocks_.clear();
    nextCell_ = nullptr;
    cellsLeft_ = 0;
    textBlocks_.clear();
    nextText_ = nullptr;
    textLeft_ = 0;
    rowids_.clear();
    rowids_.shrink_to_fit();
    visible_.clear();
    current_ = -1;
    saved_.clear();
    touched_.clear();
    if (wasOpen)
        emit reset();
}

void Dataset::refresh() {
    // An editable view remembers its current record by rowid, any other view by position;
    // `keepCurrent` looks for it again after the reread.
    const qint64 currentId = current_ >= 0 && isEditable() ? rowids_[size_t(current_)] : 0;
    const int currentRow = current_;
    open();
    keepCurrent(currentId, currentRow);
}

Dataset::Reading Dataset::reading() const {
    // The settings are captured by value, so the function can run on a worker with its own
    // connection and open the copy there.
    return [name = name_, table = table_, orderBy = orderBy_, sql = sql_, params = params_, given = given_,
            calculated = calculated_, counters = counterFields_](db::Connection& connection) {
        auto copy = std::make_unique<Dataset>(connection, name);
        copy->table_ = table;
        copy->orderBy_ = orderBy;
        copy->sql_ = sql;
        copy->params_ = params;
        copy->given_ = given;
        copy->calculated_ = calculated;
        copy->counterFields_ = counters;
        copy->open();
        // Made on the worker's thread, handed to the window's: it belongs to neither.
        copy->moveToThread(nullptr);
        return copy;
    };
}

// Trades the read rows, their fields and the blocks holding their cells with another view;
// the caller closes the other view afterwards.
void Dataset::swapRowsWith(Dataset& other) {
    fields_.swap(other.fields_);
    fieldIndexes_.swap(other.fieldIndexes_);
    // Copied rather than swapped, since the other view is closed straight after.
    storedFields_ = other.storedFields_;
    calculations_.swap(other.calculations_);
    rows_.swap(other.rows_);
    cellBlocks_.swap(other.cellBlocks_);
    std::swap(nextCell_, other.nextCell_);
    std::swap(cellsLeft_, other.cellsLeft_);
    textBlocks_.swap(other.textBlocks_);
    std::swap(nextText_, other.nextText_);
    std::swap(textLeft_, other.textLeft_);
    rowids_.swap(other.rowids_);
}

// Takes the rows of a copy made by `reading`, keeping the current record as `refresh` does, then
// empties the copy.
void Dataset::take(Dataset& copy) {
    const qint64 currentId = current_ >= 0 && isEditable() ? rowids_[size_t(current_)] : 0;
    const int currentRow = current_;
    openWith([&] { swapRowsWith(copy); });
    copy.close();
    keepCurrent(currentId, currentRow);
}

// For example, if editable rowid 57 now sits at row 3, row 3 becomes current; if it is gone, the
// first visible row does. A read-only view keeps the old position while it is still in range;
// otherwise the row chosen by `openWith` stays current.
void Dataset::keepCurrent(qint64 currentId, int currentRow) {
    if (isEditable() && currentId != 0) {
        const auto it = std::find(rowids_.begin(), rowids_.end(), currentId);
        setCurrent(it == rowids_.end() ? (visible_.empty() ? -1 : visible_.front()) : int(it - rowids_.begin()));
    } else if (currentRow >= 0 && currentRow < rowCount()) {
        setCurrent(currentRow);
    }
}

void Dataset::load() {
    if (given_) {
        fields_ = given_->first;
        storedFields_ = int(fields_.size());
        // Inserting from last to first makes the earliest of any names that match
        // case-insensitively win.
        for (int i = int(fields_.size()) - 1; i >= 0; --i)
            fieldIndexes_.insert(fields_[i].toLower(), i);
        for (const QVariantList& values : given_->second) {
            // Given rows get the rowids 1, 2, 3… in order.
            rowids_.push_back(qint64(rowids_.size() + 1));
            newRow();
            const int row = rowCount() - 1;
            // Values beyond the fields are dropped, and missing ones stay NULL.
            for (int i = 0; i < storedFields_ && i < values.size(); ++i)
                store(row, i, values[i]);
        }
        return;
    }
    db::Query query(connection_);
    // An editable view reads rowid as an extra first column, which is kept in `rowids_` but never
    // becomes a field.
    if (isEditable()) {
        // The table's name and order are the program's own constants, never typed text.
        QString sql = QStringLiteral("select rowid as shop_rowid_, * from %1").arg(table_);
        sql += orderBy_.isEmpty() ? QStringLiteral(" order by rowid") : QStringLiteral(" order by ") + orderBy_;
        query.setSql(sql);
    } else {
        query.setSql(sql_);
        query.bindAll(params_);
    }
    query.open();
    const int first = isEditable() ? 1 : 0;
    const int columns = query.columnCount();
    for (int i = first; i < columns; ++i)
        fields_.append(query.columnName(i));
    storedFields_ = int(fields_.size());
    // Calculated fields come after the stored ones, at `storedFields_ + i`, which is the order
    // `calculate` relies on.
    for (const auto& [field, calculation] : calculated_)
        fields_.append(field);
    for (int i = int(fields_.size()) - 1; i >= 0; --i)
        fieldIndexes_.insert(fields_[i].toLower(), i);
    calculations_.clear();
    for (const auto& [field, factory] : calculated_)
        calculations_.push_back(factory(*this));

    for (; !query.eof(); query.next()) {
        sqlite3_stmt* stmt = query.statement();
        rowids_.push_back(first ? sqlite3_column_int64(stmt, 0) : qint64(rowids_.size() + 1));
        Cell* row = newRow();
        for (int i = first; i < columns; ++i) {
            // `i - first` skips the rowid column, so cell 0 is the first real field.
            Cell& c = row[i - first];
            // One call into the statement per cell; the value's own functions take no lock.
            sqlite3_value* v = sqlite3_column_value(stmt, i);
            switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER:
                c.integer = sqlite3_value_int64(v);
                c.type = SQLITE_INTEGER;
                break;
            case SQLITE_FLOAT:
                c.real = sqlite3_value_double(v);
                c.type = SQLITE_FLOAT;
                break;
            case SQLITE_TEXT:
                // The text is copied because SQLite's pointer is valid only until the next step.
                c.text = keepText(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
                c.length = quint32(sqlite3_value_bytes(v));
                c.type = SQLITE_TEXT;
                break;
            case SQLITE_BLOB:
                c.text = keepText(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
                c.length = quint32(sqlite3_value_bytes(v));
                c.type = SQLITE_BLOB;
                break;
            default:
                break; // newRow() left it NULL
            }
        }
    }
    query.close();
    // Calculations run after every row is read, so one may look at any row.
    if (!calculated_.empty()) {
        for (int row = 0; row < rowCount(); ++row)
            calculate(row);
    }
}

Dataset::Cell* Dataset::newRow() {
    // Blocks hold 1024 rows each; for example, 14 fields give 14,336 cells. A width of at least 1
    // gives even a view with no fields a distinct pointer per row. Blocks never move, so row
    // pointers stay valid until `close`.
    const size_t width = size_t(std::max<qsizetype>(1, fields_.size()));
    if (cellsLeft_ < width) {
        constexpr size_t kRowsPerBlock = 1024;
        cellBlocks_.push_back(std::make_unique<Cell[]>(kRowsPerBlock * width));
        nextCell_ = cellBlocks_.back().get();
        cellsLeft_ = kRowsPerBlock * width;
    }
    Cell* row = nextCell_;
    nextCell_ += width;
    cellsLeft_ -= width;
    // Every new cell starts as NULL with no text.
    for (size_t i = 0; i < width; ++i) {
        row[i].integer = 0;
        row[i].length = 0;
        row[i].type = kNull;
    }
    rows_.push_back(row);
    return row;
}

// Blocks are 1 MiB, and an empty text returns nullptr with length 0. A text over 256 KiB, such as
// 300,000 bytes, gets its own block. A shorter one is taken from the current block, or from a new
// block when it does not fit (1,000 bytes with 800 left abandons the 800).
const char* Dataset::keepText(const char* bytes, int length) {
    constexpr size_t kBlockBytes = 1 << 20;
    const size_t size = size_t(std::max(0, length));
    if (size == 0)
        return nullptr;
    if (size > kBlockBytes / 4) {
        // A long text (a picture, a long remark) gets a block of its own.
        textBlocks_.push_back(std::make_unique<char[]>(size));
        std::memcpy(textBlocks_.back().get(), bytes, size);
        return textBlocks_.back().get();
    }
    if (size > textLeft_) {
        textBlocks_.push_back(std::make_unique<char[]>(kBlockBytes));
        nextText_ = textBlocks_.back().get();
        textLeft_ = kBlockBytes;
    }
    char* out = nextText_;
    std::memcpy(out, bytes, size);
    nextText_ += size;
    textLeft_ -= size;
    return out;
}

void Dataset::store(int row, int field, const QVariant& value) {
    Cell& c = cell(row, field);
    // Invalid and null values both become NULL.
    if (!value.isValid() || value.isNull()) {
        c.integer = 0;
        c.type = kNull;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // True is stored as -1, false as 0.
        c.integer = value.toBool() ? -1 : 0;
        c.type = SQLITE_INTEGER;
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        c.integer = value.toLongLong();
        c.type = SQLITE_INTEGER;
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        c.real = value.toDouble();
        c.type = SQLITE_FLOAT;
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        c.text = keepText(bytes.constData(), int(bytes.size()));
        c.length = quint32(bytes.size());
        c.type = SQLITE_BLOB;
        return;
    }
    default: {
        // Every other type is stored as its string form in UTF-8.
        const QByteArray bytes = value.toString().toUtf8();
        c.text = keepText(bytes.constData(), int(bytes.size()));
        c.length = quint32(bytes.size());
        c.type = SQLITE_TEXT;
        return;
    }
    }
}

// Clearing each field first means a calculation never sees its own old value.
void Dataset::calculate(int row) {
    for (size_t i = 0; i < calculations_.size(); ++i) {
        const int field = storedFields_ + int(i);
        store(row, field, QVariant());
        store(row, field, calculations_[i](*this, row));
    }
}

int Dataset::fieldIndex(const QString& field) const {
    // Lookup ignores letter case; an unknown name gives -1.
    const auto it = fieldIndexes_.constFind(field.toLower());
    return it == fieldIndexes_.constEnd() ? -1 : *it;
}

QVariant Dataset::value(int row, int field) const {
    // Out-of-range rows or fields give an invalid `QVariant`; integers come back as `qint64`.
    if (row < 0 || row >= rowCount() || field < 0 || field >= fields_.size())
        return {};
    const Cell& c = cell(row, field);
    switch (c.type) {
    case SQLITE_INTEGER:
        return QVariant(c.integer);
    case SQLITE_FLOAT:
        return QVariant(c.real);
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(c.text, qsizetype(c.length)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(c.text, qsizetype(c.length)));
    default:
        return {};
    }
}

QVariant Dataset::value(int row, const QString& field) const {
    return value(row, fieldIndex(field));
}

double Dataset::number(int row, int field, bool* isNull) const {
    // Unlike `value`, this does no range check. NULL, blobs and texts that do not read as a number
    // give 0, and `isNull` is true only for NULL.
    const Cell& c = cell(row, field);
    if (isNull)
        *isNull = c.type == kNull;
    switch (c.type) {
    case SQLITE_INTEGER:
        return double(c.integer);
    case SQLITE_FLOAT:
        return c.real;
    case SQLITE_TEXT: {
        // What SQLite's own arithmetic makes of a text: its leading number.
        const QByteArray text = QByteArray::fromRawData(c.text, qsizetype(c.length));
        bool ok = false;
        // Surrounding blanks are trimmed first, so " 12.5 " gives 12.5.
        const double v = text.trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    default:
        return 0.0;
    }
}

bool Dataset::isNumber(int row, int field) const {
    const quint8 type = cell(row, field).type;
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

bool Dataset::isNullAt(int row, int field) const {
    return cell(row, field).type == kNull;
}

// The filter is kept while closed and applied at the next open. When open, the current row stays
// if still visible, otherwise the first visible row becomes current.
void Dataset::setFilter(Filter filter) {
    filter_ = std::move(filter);
    if (!isOpen())
        return;
    applyFilter();
    emit reset();
    // `visible_` is ascending, which is what `binary_search` needs.
    if (current_ >= 0 && !std::binary_search(visible_.begin(), visible_.end(), current_))
        setCurrent(visible_.empty() ? -1 : visible_.front());
}

void Dataset::applyFilter() {
    visible_.clear();
    visible_.reserve(size_t(rowCount()));
    for (int row = 0; row < rowCount(); ++row) {
        if (!filter_ || filter_(*this, row))
            visible_.push_back(row);
    }
}

// Any out-of-range row becomes -1. Leaving a row that is being edited or inserted drops its
// unposted change.
void Dataset::setCurrent(int row) {
    if (row < -1 || row >= rowCount())
        row = -1;
    if (row == current_)
        return;
    if (state_ == State::Edit || state_ == State::Insert)
        cancel();
    current_ = row;
    emit currentChanged(current_);
}

void Dataset::requireCurrent() const {
    if (!isEditable())
        throw db::DbError(QStringLiteral("数据集 %1 是只读的。").arg(name_));
    if (current_ < 0)
        throw db::DbError(QStringLiteral("没有选中的记录。"));
}

void Dataset::edit() {
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    requireCurrent();
    saved_.clear();
    // The snapshot covers every field, calculated ones included, so `cancel` can restore them all.
    // A second call while editing changes nothing.
    for (int f = 0; f < fields_.size(); ++f)
        saved_.push_back(value(current_, f));
    touched_.assign(size_t(fields_.size()), false);
    state_ = State::Edit;
}

void Dataset::insert() {
    if (!isEditable())
        throw db::DbError(QStringLiteral("数据集 %1 是只读的。").arg(name_));
    if (state_ == State::Edit || state_ == State::Insert)
        cancel();
    // The new row has rowid 0 until posted. It is appended as visible whatever the filter says,
    // which keeps `visible_` ascending.
    rowids_.push_back(0);
    newRow();
    touched_.assign(size_t(fields_.size()), false);
    saved_.clear();
    current_ = rowCount() - 1;
    visible_.push_back(current_);
    state_ = State::Insert;
    emit reset();
    emit currentChanged(current_);
}

void Dataset::setField(const QString& field, const QVariant& value) {
    // The first `setField` starts editing by itself.
    if (state_ != State::Edit && state_ != State::Insert)
        edit();
    const int index = fieldIndex(field);
    // Calculated fields are refused like unknown ones.
    if (index < 0 || index >= storedFields_)
        throw db::DbError(QStringLiteral("字段 %1 不存在").arg(field));
    store(current_, index, value);
    touched_[size_t(index)] = true;
    emit rowChanged(current_);
}

void Dataset::post() {
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    db::Params params;
    QStringList names;
    // Only fields set since `edit` or `insert` are written.
    for (int f = 0; f < storedFields_; ++f) {
        if (!touched_[size_t(f)])
            continue;
        names.append(fields_[f]);
        params.insert(QStringLiteral("v%1").arg(f), value(current_, f));
    }
    // Field names come from the table itself; values are bound.
    auto quoted = [](const QString& name) { return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    if (state_ == State::Insert) {
        QStringList columns, values;
        for (int f = 0; f < storedFields_; ++f) {
            if (!touched_[size_t(f)])
                continue;
            columns.append(quoted(fields_[f]));
            values.append(QStringLiteral(":v%1").arg(f));
        }
        const QString sql =
            columns.isEmpty()
                ? QStringLiteral("insert into %1 default values").arg(table_)
                : QStringLiteral("insert into %1(%2) values(%3)").arg(table_, columns.join(u','), values.join(u','));
        connection_.exec(sql, params);
        rowids_[size_t(current_)] = connection_.lastInsertRowId();
        // Columns left out take the table's defaults: read the row back as stored.
        db::Query back(connection_);
        back.setSql(QStringLiteral("select * from %1 where rowid=:r").arg(table_));
        back.bind(QStringLiteral("r"), rowids_[size_t(current_)]);
        back.open();
        for (int f = 0; f < storedFields_ && !back.eof(); ++f)
            store(current_, f, back.value(f));
    } else if (!names.isEmpty()) {
        QStringList sets;
        bool counted = false;
        for (int f = 0; f < storedFields_; ++f) {
            if (!touched_[size_t(f)])
                continue;
            // For example, if the old value was 10, the new one is 12, and the table now holds 15,
            // the result is 15 + (12 − 10) = 17. The row is then read back to show 17.
            if (counterFields_.contains(fields_[f], Qt::CaseInsensitive)) {
                // new − old, both read as numbers (empty as 0), added to what is stored now.
                const QString name = quoted(fields_[f]);
                sets.append(name +
                            QStringLiteral("=coalesce(%1,0)+(coalesce(:v%2,0)-coalesce(:o%2,0))").arg(name).arg(f));
                params.insert(QStringLiteral("v%1").arg(f), number(current_, f));
                params.insert(QStringLiteral("o%1").arg(f), saved_[size_t(f)].toDouble());
                counted = true;
            } else {
                sets.append(quoted(fields_[f]) + QStringLiteral("=:v%1").arg(f));
            }
        }
        // The rowid parameter's name cannot meet the v or o names.
        params.insert(QStringLiteral("shop_rowid"), rowids_[size_t(current_)]);
        connection_.exec(QStringLiteral("update %1 set %2 where rowid=:shop_rowid").arg(table_, sets.join(u',')),
                         params);
        if (counted) {
            db::Query back(connection_);
            back.setSql(QStringLiteral("select * from %1 where rowid=:r").arg(table_));
            back.bind(QStringLiteral("r"), rowids_[size_t(current_)]);
            back.open();
            for (int f = 0; f < storedFields_ && !back.eof(); ++f)
                store(current_, f, back.value(f));
        }
    }
    // Calculations are redone with the posted values.
    calculate(current_);
    state_ = State::Browse;
    saved_.clear();
    touched_.clear();
    emit rowChanged(current_);
}

void Dataset::cancel() {
    // Drops the appended row; its cells stay in their block until `close`. The last visible row
    // becomes current.
    if (state_ == State::Insert) {
        state_ = State::Browse;
        rowids_.pop_back();
        rows_.pop_back();
        applyFilter();
        current_ = visible_.empty() ? -1 : visible_.back();
        touched_.clear();
        emit reset();
        emit currentChanged(current_);
        return;
    }
    if (state_ != State::Edit)
        return;
    // An edit gets back every value from the snapshot.
    for (int f = 0; f < int(saved_.size()); ++f)
        store(current_, f, saved_[size_t(f)]);
    state_ = State::Browse;
    saved_.clear();
    touched_.clear();
    emit rowChanged(current_);
}

// An unposted insert is only cancelled; it never reaches the table.
void Dataset::remove() {
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    requireCurrent();
    if (state_ == State::Edit)
        cancel();
    connection_.exec(QStringLiteral("delete from %1 where rowid=:r").arg(table_),
                     {{QStringLiteral("r"), rowids_[size_t(current_)]}});
    const int removed = current_;
    rowids_.erase(rowids_.begin() + removed);
    rows_.erase(rows_.begin() + removed);
    applyFilter();
    current_ = -1;
    if (!visible_.empty()) {
        // The row that took the removed one's place becomes current, or else the last visible row.
        // For example, removing row 2 of rows 0–4 makes the old row 3, now row 2, current.
        const auto next = std::lower_bound(visible_.begin(), visible_.end(), removed);
        current_ = next == visible_.end() ? visible_.back() : *next;
    }
    emit reset();
    emit currentChanged(current_);
}

} // namespace shop::console
