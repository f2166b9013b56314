#include "db/connection.h"

#include "db/filekey.h"
#include "platform/privatefiles.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <list>
#include <mutex>
#include <optional>

namespace shop::db {

namespace {

QString engineMessage(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

[[noreturn]] void fail(sqlite3* db, int rc) {
    throw DbError::engine(rc, engineMessage(db));
}

// Binds one value; yes/no values become -1 and 0 as the shop's tables store them, dates the
// text that SQLite's date functions read.
void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDate:
            rc = sqlite3_bind_text(stmt, index, value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8(),
                                   -1, SQLITE_TRANSIENT);
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_text(stmt, index,
                                   value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8(), -1,
                                   SQLITE_TRANSIENT);
            break;
        case QMetaType::QTime:
            rc = sqlite3_bind_text(stmt, index, value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8(), -1,
                                   SQLITE_TRANSIENT);
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(db, rc);
}

QVariant columnValue(sqlite3_stmt* stmt, int index) {
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, index));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)),
                                          sqlite3_column_bytes(stmt, index)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, index)),
                                   sqlite3_column_bytes(stmt, index)));
    default:
        return QVariant();
    }
}

// A parameter's name as the callers give it, without the ':' the statement writes.
QString parameterKey(const QString& name) {
    return name.startsWith(u':') ? name.mid(1) : name;
}

// A statement whose columns may change when the tables do ("select *", "t.*"): its column names
// are read when it is prepared, so it is not kept for later queries.
bool expandsColumns(const QString& sql) {
    for (qsizetype i = sql.indexOf(u'*'); i >= 0; i = sql.indexOf(u'*', i + 1)) {
        qsizetype before = i - 1;
        while (before >= 0 && sql.at(before).isSpace())
            --before;
        if (before < 0 || sql.at(before) != u'(')
            return true;
    }
    return false;
}

} // namespace

// What a statement is asked for by name, looked up once when it is prepared.
struct StatementNames {
    QHash<QString, int> columns;      // as the engine names them
    QHash<QString, int> lowerColumns; // in lower case, for fields named in another case
    QHash<QString, int> parameters;   // without the ':'
    int parameterCount = 0;

    explicit StatementNames(sqlite3_stmt* stmt) {
        const int count = sqlite3_column_count(stmt);
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
            // The first of two equal names wins, as a dataset's field lookup does.
            if (!columns.contains(name))
                columns.insert(name, i);
            if (!lowerColumns.contains(name.toLower()))
                lowerColumns.insert(name.toLower(), i);
        }
        parameterCount = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= parameterCount; ++i)
            if (const char* name = sqlite3_bind_parameter_name(stmt, i))
                parameters.insert(parameterKey(QString::fromUtf8(name)), i);
    }

    int column(const QString& name) const {
        if (const auto it = columns.constFind(name); it != columns.constEnd())
            return *it;
        return lowerColumns.value(name.toLower(), -1);
    }
};

// Statements that queries of one connection let go of, by their text, ready to run again. Shared
// with the queries, so that a query which outlives its connection finalizes its own statement.
class StatementCache {
public:
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        std::shared_ptr<const StatementNames> names;
    };

    std::optional<Entry> take(const QString& sql) {
        const std::lock_guard guard(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == sql) {
                Entry entry = it->second;
                entries_.erase(it);
                return entry;
            }
        return std::nullopt;
    }

    void give(const QString& sql, Entry entry) {
        sqlite3_reset(entry.stmt);
        sqlite3_clear_bindings(entry.stmt);
        std::unique_lock guard(mutex_);
        if (closed_ || expandsColumns(sql) || kept(sql)) {
            guard.unlock();
            sqlite3_finalize(entry.stmt);
            return;
        }
        entries_.emplace_front(sql, std::move(entry));
        if (entries_.size() <= kStatements)
            return;
        sqlite3_stmt* oldest = entries_.back().second.stmt;
        entries_.pop_back();
        guard.unlock();
        sqlite3_finalize(oldest);
    }

    // Finalizes every statement kept; later ones are finalized as they are given back.
    void close() {
        const std::lock_guard guard(mutex_);
        for (auto& [sql, entry] : entries_)
            sqlite3_finalize(entry.stmt);
        entries_.clear();
        closed_ = true;
    }

private:
    // A connection's statements that run again and again: the till's lookups, a page's reads.
    static constexpr size_t kStatements = 64;

    bool kept(const QString& sql) const {
        return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == sql; });
    }

    std::mutex mutex_;
    std::list<std::pair<QString, Entry>> entries_; // the most recently given back first
    bool closed_ = false;
};

// Around each call into the engine that may wait for another program's lock: when the wait
// observer was told of a wait, it hears that the wait is over once the call returns.
class Connection::EngineCall {
public:
    explicit EngineCall(Connection& connection) : connection_(connection) {}
    ~EngineCall() { connection_.endWait(); }
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;

private:
    Connection& connection_;
};

std::unique_ptr<Connection> Connection::open(const QString& path, const QByteArray& key, Mode mode) {
    if (mode == Mode::OpenExisting && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("数据库文件不存在"), SQLITE_CANTOPEN);

    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (mode == Mode::CreateIfMissing) {
        flags |= SQLITE_OPEN_CREATE;
        // A new file is the shop's own from its first byte; the engine keeps its rights for the
        // logs beside it.
        if (!QFileInfo::exists(path))
            createPrivateFile(path);
    }
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? engineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DbError::engine(rc, message);
    }
    std::unique_ptr<Connection> connection(new Connection(db, path));
    // The key of a file that holds its salt is derived here, far quicker than by the engine
    // (filekey.h); a new file gets the password.
    const QByteArray fileKey = keyForOpenFile(db, key);
    rc = sqlite3_key(db, fileKey.constData(), int(fileKey.size()));
    if (rc != SQLITE_OK)
        fail(db, rc);
    sqlite3_busy_handler(db, &Connection::onBusy, connection.get());
    sqlite3_extended_result_codes(db, 1);

    // The key is only tried when the first page is read; read it now so that a wrong key or a
    // damaged file is reported here, in words, rather than by the first window that opens a table.
    connection->execScript(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return connection;
}

Connection::Connection(sqlite3* db, QString path)
    : db_(db), path_(std::move(path)), statements_(std::make_shared<StatementCache>()) {}

int Connection::onBusy(void* self, int count) {
    return static_cast<Connection*>(self)->busy(count);
}

int Connection::busy(int count) {
    if (count == 0)
        waitClock_.start();
    const qint64 waited = waitClock_.elapsed();
    if (waited >= busyTimeoutMs_)
        return 0; // the statement gives up with SQLITE_BUSY
    if (!waitShown_ && waited >= kWaitNoticeMs) {
        waitShown_ = true;
        if (waitObserver_)
            waitObserver_(true);
    }
    // Short naps at first, so that a lock held for a moment costs a moment.
    static constexpr int kNaps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50};
    qint64 nap = count < int(std::size(kNaps)) ? kNaps[count] : 50;
    nap = std::min(nap, busyTimeoutMs_ - waited);
    if (!waitShown_)
        nap = std::min(nap, kWaitNoticeMs - waited);
    sqlite3_sleep(int(std::max<qint64>(1, nap)));
    return 1;
}

void Connection::endWait() {
    if (!waitShown_)
        return;
    waitShown_ = false;
    if (waitObserver_)
        waitObserver_(false);
}

void Connection::probeWritable() {
    // A program that holds the write lock for longer than this is writing the file, which is
    // then writable; the probe does not keep the till from starting meanwhile.
    constexpr int kProbeWaitMs = 1000;
    const int timeout = busyTimeoutMs_;
    busyTimeoutMs_ = std::min(timeout, kProbeWaitMs);
    int rc = SQLITE_OK;
    {
        EngineCall call(*this);
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    }
    busyTimeoutMs_ = timeout;
    if ((rc & 0xff) == SQLITE_BUSY)
        return;
    if (rc != SQLITE_OK)
        fail(db_, rc);
    // Writing the layout version with the value it has makes the engine journal the first
    // page, which creates the journal beside the file; the roll-back leaves the file as it was.
    try {
        // The number comes from the file itself, never from typed text.
        const int version = scalar(QStringLiteral("PRAGMA user_version")).toInt();
        execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
    } catch (const DbError&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Connection::~Connection() {
    statements_->close();
    // Statements still held by queries would keep the file busy; sqlite3_close_v2 waits for them.
    sqlite3_close_v2(db_);
}

void Connection::exec(const QString& sql, const Params& params) {
    Query query(*this);
    query.setSql(sql);
    query.bindAll(params);
    query.exec();
}

void Connection::execScript(const QString& sql) {
    char* error = nullptr;
    int rc = SQLITE_OK;
    {
        EngineCall call(*this);
        rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error);
    }
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : engineMessage(db_);
        sqlite3_free(error);
        throw DbError::engine(rc, message);
    }
}

QVariant Connection::scalar(const QString& sql, const Params& params) {
    Query query(*this);
    query.setSql(sql);
    query.bindAll(params);
    query.open();
    return query.eof() ? QVariant() : query.value(0);
}

qint64 Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

bool Connection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

QVariant Row::value(const QString& column) const {
    if (!names_)
        return {};
    const int index = names_->column(column);
    return index < 0 ? QVariant() : values_.value(index);
}

Query::Query(Connection& connection) : connection_(connection), statements_(connection.statements_) {}

Query::~Query() {
    release();
}

void Query::release() {
    if (!stmt_)
        return;
    statements_->give(sql_, {stmt_, names_});
    stmt_ = nullptr;
    names_.reset();
}

void Query::setSql(const QString& sql) {
    close();
    pending_.clear();
    if (sql == sql_ && stmt_)
        return;
    release();
    sql_ = sql;
}

void Query::bind(const QString& name, const QVariant& value) {
    QString key = parameterKey(name);
    for (auto& [bound, old] : pending_)
        if (bound == key) {
            old = value;
            return;
        }
    pending_.emplace_back(std::move(key), value);
}

void Query::bindAll(const Params& params) {
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        bind(it.key(), it.value());
}

void Query::prepare() {
    if (stmt_)
        return;
    if (auto kept = statements_->take(sql_)) {
        stmt_ = kept->stmt;
        names_ = std::move(kept->names);
        return;
    }
    const QByteArray text = sql_.toUtf8();
    const char* tail = nullptr;
    int rc = SQLITE_OK;
    {
        Connection::EngineCall call(connection_);
        rc = sqlite3_prepare_v2(connection_.handle(), text.constData(), int(text.size()), &stmt_, &tail);
    }
    if (rc != SQLITE_OK) {
        stmt_ = nullptr;
        fail(connection_.handle(), rc);
    }
    if (!stmt_)
        throw DbError(QStringLiteral("SQL 语句为空"), SQLITE_MISUSE);
    names_ = std::make_shared<const StatementNames>(stmt_);
}

void Query::bindPending() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    const int count = names_->parameterCount;
    // Small statements have a handful of parameters; the flags stay on the stack for them.
    std::array<bool, 16> few{};
    std::vector<bool> many(count >= int(few.size()) ? size_t(count) + 1 : 0);
    const auto mark = [&](int i) {
        if (many.empty())
            few[size_t(i)] = true;
        else
            many[size_t(i)] = true;
    };
    const auto marked = [&](int i) { return many.empty() ? few[size_t(i)] : bool(many[size_t(i)]); };
    for (const auto& [name, value] : pending_) {
        const int index = names_->parameters.value(name, 0);
        if (index == 0)
            throw DbError(QStringLiteral("语句中没有参数 :%1").arg(name), SQLITE_RANGE);
        bindValue(connection_.handle(), stmt_, index, value);
        mark(index);
    }
    for (int i = 1; i <= count; ++i) {
        if (marked(i))
            continue;
        const char* name = sqlite3_bind_parameter_name(stmt_, i);
        throw DbError(QStringLiteral("参数 %1 没有值").arg(name ? QString::fromUtf8(name) : QString::number(i)),
                      SQLITE_RANGE);
    }
}

void Query::open() {
    close();
    prepare();
    bindPending();
    open_ = true;
    eof_ = false;
    step();
}

void Query::exec() {
    open();
    while (!eof_)
        step();
    close();
}

void Query::step() {
    int rc = SQLITE_OK;
    {
        Connection::EngineCall call(connection_);
        rc = sqlite3_step(stmt_);
    }
    if (rc == SQLITE_ROW)
        return;
    eof_ = true;
    if (rc != SQLITE_DONE) {
        const QString message = engineMessage(connection_.handle());
        sqlite3_reset(stmt_);
        open_ = false;
        throw DbError::engine(rc, message);
    }
}

void Query::close() {
    if (stmt_)
        sqlite3_reset(stmt_);
    open_ = false;
    eof_ = true;
}

void Query::next() {
    if (!eof_)
        step();
}

int Query::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString Query::columnName(int index) const {
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(stmt_, index)) : QString();
}

int Query::columnIndex(const QString& name) const {
    return names_ ? names_->column(name) : -1;
}

QVariant Query::value(const QString& column) const {
    const int index = columnIndex(column);
    if (index < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(column));
    return value(index);
}

QVariant Query::value(int index) const {
    if (!open_ || eof_)
        return {};
    return columnValue(stmt_, index);
}

qint64 Query::int64Value(int index) const {
    return open_ && !eof_ ? sqlite3_column_int64(stmt_, index) : 0;
}

double Query::doubleValue(int index) const {
    return open_ && !eof_ ? sqlite3_column_double(stmt_, index) : 0;
}

QString Query::textValue(int index) const {
    if (!open_ || eof_)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index)) : QString();
}

bool Query::isNull(int index) const {
    return !open_ || eof_ || sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

Row Query::row() const {
    Row row;
    row.names_ = names_;
    const int count = columnCount();
    row.values_.reserve(count);
    for (int i = 0; i < count; ++i)
        row.values_.append(value(i));
    return row;
}

std::vector<Row> Query::fetchAll() {
    std::vector<Row> rows;
    while (!eof_) {
        rows.push_back(row());
        step();
    }
    return rows;
}

Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.execScript(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction() {
    if (!done_ && connection_.inTransaction()) {
        Connection::EngineCall call(connection_);
        sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    connection_.execScript(QStringLiteral("COMMIT"));
    done_ = true;
}

ReadTransaction::ReadTransaction(Connection& connection)
    : connection_(connection), began_(!connection.inTransaction()) {
    if (began_)
        connection_.execScript(QStringLiteral("BEGIN"));
}

ReadTransaction::~ReadTransaction() {
    // Nothing was written: ending it only gives the shared lock back.
    if (began_ && connection_.inTransaction()) {
        Connection::EngineCall call(connection_);
        sqlite3_exec(connection_.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
}

} // namespace shop::db
