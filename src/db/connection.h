// The one connection to the shop's encrypted database file, prepared queries with named
// parameters, and the transaction guard. Everything that reaches SQLite goes through here.
#pragma once

#include "db/dberror.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace shop::db {

// Values bound to a statement's named parameters. Keys are the names without the leading ':'.
using Params = QVariantMap;

class StatementCache;
struct StatementNames;

class Connection {
public:
    enum class Mode { OpenExisting, CreateIfMissing };

    // Opens `path` and sets `key` on it before anything else touches the file. Throws DbError
    // when the file is missing (OpenExisting), cannot be opened, or the key does not fit. A file
    // that CreateIfMissing makes is open to its owner and the folder's group only (privatefiles.h).
    static std::unique_ptr<Connection> open(const QString& path, const QByteArray& key,
                                            Mode mode = Mode::OpenExisting);
    ~Connection();

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Runs one statement that returns no rows.
    void exec(const QString& sql, const Params& params = {});
    // Runs several statements without parameters (schema scripts).
    void execScript(const QString& sql);
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;

    // How long a statement waits for the other program's lock before it gives up.
    static constexpr int kBusyTimeoutMs = 10000;
    // How long a statement waits quietly before the wait observer hears of it.
    static constexpr int kWaitNoticeMs = 200;
    void setBusyTimeout(int ms) { busyTimeoutMs_ = ms; }
    int busyTimeout() const { return busyTimeoutMs_; }

    // Told `true` when a statement has waited kWaitNoticeMs for another program's lock and
    // still waits, and `false` once that wait is over, however it ended. It runs on the
    // connection's thread in the middle of the statement: it may paint, but must neither use
    // this connection nor process events.
    using WaitObserver = std::function<void(bool waiting)>;
    void setWaitObserver(WaitObserver observer) { waitObserver_ = std::move(observer); }

    // Makes sure that this connection can write the file: it is not read-only and the journal
    // can be created beside it. Nothing in the file changes. Throws DbError when it cannot;
    // when another program is writing right now the file is evidently writable and nothing is
    // tried.
    void probeWritable();

private:
    friend class Query;
    friend class Transaction;
    friend class ReadTransaction;

    class EngineCall;

    Connection(sqlite3* db, QString path);
    static int onBusy(void* self, int count);
    int busy(int count);
    // After each call into the engine: ends a wait the observer was told about.
    void endWait();

    sqlite3* db_;
    QString path_;
    // Statements a query let go of, kept prepared for the next query with the same text.
    std::shared_ptr<StatementCache> statements_;
    int busyTimeoutMs_ = kBusyTimeoutMs;
    WaitObserver waitObserver_;
    QElapsedTimer waitClock_;
    bool waitShown_ = false;
};

class Query;

// One result row copied out of a statement, with access by column name.
class Row {
public:
    Row() = default;
    QVariant value(const QString& column) const;
    QVariant value(int index) const { return values_.value(index); }
    int size() const { return values_.size(); }

private:
    friend class Query;
    std::shared_ptr<const StatementNames> names_;
    QVariantList values_;
};

// A prepared statement with named parameters (":name") and a cursor over its rows.
// `open()` runs the statement and stands on the first row; `value()` reads the current row by
// column name (without regard to letter case, as the windows name their fields).
//
// The statement comes from the connection's own store when another query with the same text let
// go of it, and goes back there when this one is done with it, so a statement that is run again
// and again (a scan, a lookup, a scalar) is prepared once per connection. Its parameters and
// columns are looked up by name once, when it is first prepared.
class Query {
public:
    explicit Query(Connection& connection);
    ~Query();

    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Connection& connection() const { return connection_; }

    // Replaces the statement text. The prepared statement is kept when the text is the same.
    void setSql(const QString& sql);
    const QString& sql() const { return sql_; }

    void bind(const QString& name, const QVariant& value);
    void bindAll(const Params& params);

    // Runs the statement and positions on the first row (eof() when there is none).
    void open();
    // Runs the statement to its end; for statements without rows.
    void exec();
    void close();

    bool isOpen() const { return open_; }
    bool eof() const { return eof_; }
    void next();

    int columnCount() const;
    QString columnName(int index) const;
    int columnIndex(const QString& name) const;
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    // The current row's value read as the engine holds it, without a QVariant: for the reads that
    // run once per row or per key press. NULL reads as 0 or an empty text.
    qint64 int64Value(int index) const;
    double doubleValue(int index) const;
    QString textValue(int index) const;
    bool isNull(int index) const;
    Row row() const;

    // Reads every remaining row.
    std::vector<Row> fetchAll();

    // The statement standing on the current row, for readers that copy the engine's values
    // themselves (the console's grids, a hundred thousand rows at a time); null at the end.
    sqlite3_stmt* statement() const { return open_ && !eof_ ? stmt_ : nullptr; }

private:
    void prepare();
    // Gives the statement back to the connection's store (or finalizes it).
    void release();
    void step();
    void bindPending();

    Connection& connection_;
    std::shared_ptr<StatementCache> statements_;
    QString sql_;
    sqlite3_stmt* stmt_ = nullptr;
    std::shared_ptr<const StatementNames> names_;
    // Bound values by parameter name (without ':'), in the order they were bound.
    std::vector<std::pair<QString, QVariant>> pending_;
    bool open_ = false;
    bool eof_ = true;
};

// An explicit transaction: rolled back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

// Several reads that see the file as of one moment and take its shared lock once, instead of
// once per statement: a deferred transaction, ended when the guard goes. Nothing is done when a
// transaction is open already. Never hold one while waiting for a person: it keeps the other
// program from writing.
class ReadTransaction {
public:
    explicit ReadTransaction(Connection& connection);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Connection& connection_;
    bool began_;
};

} // namespace shop::db
