#include "till/dialogs/goodsquery.h"

#include "db/filekey.h"
#include "db/sqlroutines.h"

#include <QFile>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>

namespace shop::till {

namespace {

const QString kColumns = QStringLiteral("select goods_id,barcode,goods_no,name,guige,class_name,amount,sold,price2,"
                                        "price,ifdis,ifaddup,in_date from goods where hide=0 and ");

QueriedGoods queried(const db::Query& q) {
    QueriedGoods g;
    g.goodsId = q.value(0).toLongLong();
    g.barcode = q.value(1).toString();
    g.goodsNo = q.value(2).toString();
    g.name = q.value(3).toString();
    g.guige = q.value(4).toString();
    g.className = q.value(5).toString();
    g.amount = q.value(6).toDouble();
    g.sold = q.value(7).toDouble();
    g.price2 = q.value(8).toDouble();
    g.price = q.value(9).toDouble();
    g.ifdis = q.value(10).toInt() == -1;
    g.ifaddup = q.value(11).toInt() == -1;
    g.inDate = q.value(12).toString();
    return g;
}

struct CountFailed {
    int code;
    QString text; // the engine's
};

[[noreturn]] void failWith(sqlite3* db, int rc) {
    throw CountFailed{rc, QString::fromUtf8(sqlite3_errmsg(db))};
}

// The counter's own connection to the shop file. It is made here rather than as a db::Connection
// so that its every wait for a locked file, the first one included, goes through `busy`, which
// gives up as soon as the count is no longer wanted.
sqlite3* openForCounting(const QString& path, const QByteArray& key, int (*busy)(void*, int), void* context) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray fileKey = db::keyForOpenFile(db, key);
        rc = sqlite3_key(db, fileKey.constData(), int(fileKey.size()));
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(db, busy, context);
    if (rc != SQLITE_OK) {
        const CountFailed failed{rc,
                                 db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc))};
        sqlite3_close(db);
        throw failed;
    }
    return db;
}

// The statement's one number, its named parameters bound as text.
qint64 countRows(sqlite3* db, const QString& sql, const db::Params& params) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(prepared, &sqlite3_finalize);
    if (rc != SQLITE_OK)
        failWith(db, rc);
    for (auto it = params.begin(); it != params.end(); ++it) {
        const int index = sqlite3_bind_parameter_index(statement.get(), (u':' + it.key()).toUtf8().constData());
        const QByteArray value = it.value().toString().toUtf8();
        if (index > 0 && (rc = sqlite3_bind_text(statement.get(), index, value.constData(), int(value.size()),
                                                 SQLITE_TRANSIENT)) != SQLITE_OK)
            failWith(db, rc);
    }
    rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW)
        failWith(db, rc);
    return sqlite3_column_int64(statement.get(), 0);
}

} // namespace

GoodsSearch::GoodsSearch(db::Query& query, const QString& typed, bool fuzzy)
    : query_(query), value_(fuzzy ? db::containsPattern(typed) : typed),
      conditions_(
          fuzzy
              ? QStringList{QStringLiteral("barcode like :t escape '\\'"),
                            QStringLiteral("goods_no like :t escape '\\'"), QStringLiteral("name like :t escape '\\'")}
              : QStringList{QStringLiteral("barcode=:t COLLATE NOCASE"), QStringLiteral("goods_no=:t COLLATE NOCASE"),
                            QStringLiteral("name=:t COLLATE NOCASE")}),
      atEnd_(typed.trimmed().isEmpty()) {}

std::vector<QueriedGoods> GoodsSearch::nextPage(int rows) {
    std::vector<QueriedGoods> page;
    if (atEnd_ || rows <= 0)
        return page;
    // The goods id orders the rows as the table holds them, which is the order in which the
    // lookups without it return them, and lets each page start where the last one ended.
    const auto read = [&](int condition) {
        // Closed however the read ends: an open statement would hold the file's read lock.
        const std::unique_ptr<db::Query, void (*)(db::Query*)> closing(&query_, [](db::Query* q) { q->close(); });
        db::OpenSql(query_,
                    kColumns + conditions_[condition] +
                        QStringLiteral(" and goods_id>:after order by goods_id limit :n"),
                    {{QStringLiteral("t"), value_}, {QStringLiteral("after"), after_}, {QStringLiteral("n"), rows}});
        for (; !query_.eof(); query_.next())
            page.push_back(queried(query_));
    };
    if (deciding_ >= 0) {
        read(deciding_);
    } else {
        for (int condition = 0; condition < conditions_.size() && page.empty(); ++condition) {
            read(condition);
            if (!page.empty())
                deciding_ = condition;
        }
    }
    if (int(page.size()) < rows)
        atEnd_ = true;
    if (!page.empty())
        after_ = page.back().goodsId;
    return page;
}

QString GoodsSearch::countSql() const {
    return deciding_ < 0 ? QString()
                         : QStringLiteral("select count(*) from goods where hide=0 and ") + conditions_[deciding_];
}

db::Params GoodsSearch::countParams() const {
    return {{QStringLiteral("t"), value_}};
}

GoodsCounter::GoodsCounter(QString path, QByteArray key, QObject* parent)
    : QObject(parent), path_(std::move(path)), key_(std::move(key)) {}

GoodsCounter::~GoodsCounter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        job_.reset();
        interruptLocked();
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void GoodsCounter::count(const QString& sql, const db::Params& params) {
    {
        const std::lock_guard lock(mutex_);
        job_ = Job{++latest_, sql, params};
        interruptLocked();
    }
    // The count starts once the window has handled what is waiting (the first screen of rows is
    // painted first), so that the scan of the whole table does not compete with it.
    QTimer::singleShot(0, this, [this] {
        const std::lock_guard lock(mutex_);
        if (!job_)
            return;
        job_->released = true;
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
        wake_.notify_all();
    });
}

void GoodsCounter::cancel() {
    const std::lock_guard lock(mutex_);
    ++latest_;
    job_.reset();
    interruptLocked();
}

void GoodsCounter::interruptLocked() {
    if (counting_)
        sqlite3_interrupt(counting_);
}

int GoodsCounter::onBusy(void* self, int tries) {
    constexpr int kPauseMs = 20;
    auto* counter = static_cast<GoodsCounter*>(self);
    {
        const std::lock_guard lock(counter->mutex_);
        if (counter->stopping_ || counter->running_ != counter->latest_)
            return 0;
    }
    if (tries * kPauseMs >= db::Connection::kBusyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    return 1;
}

void GoodsCounter::run() {
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> connection(nullptr, &sqlite3_close_v2);
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || (job_ && job_->released); });
            if (stopping_)
                return;
            job = std::move(*job_);
            job_.reset();
            running_ = job.number;
        }
        std::optional<qint64> rows;
        QString error;
        try {
            if (!connection)
                connection.reset(openForCounting(path_, key_, &GoodsCounter::onBusy, this));
            {
                const std::lock_guard lock(mutex_);
                if (stopping_ || job.number != latest_)
                    continue;
                counting_ = connection.get();
            }
            rows = countRows(connection.get(), job.sql, job.params);
        } catch (const CountFailed& failed) {
            if ((failed.code & 0xff) != SQLITE_INTERRUPT)
                error = QStringLiteral("无法统计符合查询要求的商品数：%1").arg(failed.text);
        }
        const std::lock_guard lock(mutex_);
        counting_ = nullptr;
        if (stopping_ || job.number != latest_ || (!rows && error.isEmpty()))
            continue;
        // Delivered on the window's thread, unless another count was asked for meanwhile. Posted
        // under the lock, so that the counter cannot be going at the same time.
        QMetaObject::invokeMethod(
            this,
            [this, number = job.number, rows, error] {
                {
                    const std::lock_guard lock(mutex_);
                    if (number != latest_)
                        return;
                }
                if (rows)
                    emit counted(*rows);
                else
                    emit failed(error);
            },
            Qt::QueuedConnection);
    }
}

} // namespace shop::till
