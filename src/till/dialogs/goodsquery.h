// The goods query window's search: by barcode, then article number, then name, either exactly
// (without regard to letter case) or as a part of them. Hidden goods never show. The typed text
// is bound to the statement, so quotes and "%" in it are looked for as they stand.
//
// A search that finds a large part of the shop is read a page at a time, so that its first rows
// show at once; the number of rows it finds is counted on the side (GoodsCounter).
#pragma once

#include "db/connection.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace shop::till {

// One row of the query grid.
struct QueriedGoods {
    qint64 goodsId = 0;
    QString barcode;
    QString goodsNo;
    QString name;
    QString guige;     // size or pack (规格)
    QString className; // category
    double amount = 0; // in stock
    double sold = 0;
    double price2 = 0; // member price
    double price = 0;
    bool ifdis = false;   // -1 in the table
    bool ifaddup = false; // -1 in the table
    QString inDate;       // as stored
};

// One search, read in pages on `query` (the data module's goods query). The first of the three
// lookups that finds a row decides; its rows come in the table's order, each page going on after
// the last row read. No statement stays open between pages: an open read would keep the other
// program from writing for as long as the cashier looks at the list.
class GoodsSearch {
public:
    // Text that is blank once trimmed finds nothing; otherwise it is looked for as typed.
    GoodsSearch(db::Query& query, const QString& typed, bool fuzzy);

    // The next `rows` rows at most (the first call finds which lookup decides). Throws
    // db::DbError.
    std::vector<QueriedGoods> nextPage(int rows);
    // Every row has been read.
    bool atEnd() const { return atEnd_; }

    // The statement that counts every row of the deciding lookup, and its parameters; only once
    // the first page has been read and found rows.
    QString countSql() const;
    db::Params countParams() const;

private:
    db::Query& query_;
    QString value_;
    QStringList conditions_;
    int deciding_ = -1; // index into conditions_, once known
    qint64 after_ = 0;  // goods_id of the last row read
    bool atEnd_ = false;
};

// Counts the rows of searches on a connection and a thread of its own, so that the window never
// waits for a count over the whole goods table. Only the answer to the latest count is given;
// asking again, or the counter's end, stops a count still running.
class GoodsCounter : public QObject {
    Q_OBJECT
public:
    // `path` and `key` open the shop file, once, when the first count is asked for.
    GoodsCounter(QString path, QByteArray key, QObject* parent = nullptr);
    ~GoodsCounter() override;

    void count(const QString& sql, const db::Params& params);
    // Stops the count running, if any: no answer comes for it.
    void cancel();

signals:
    void counted(qint64 rows);
    void failed(const QString& message);

private:
    struct Job {
        quint64 number;
        QString sql;
        db::Params params;
        bool released = false; // may start
    };
    void run();
    void interruptLocked();
    // While the file is locked by a writer: waits as long as any statement does, unless the count
    // is no longer wanted.
    static int onBusy(void* self, int tries);

    const QString path_;
    const QByteArray key_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    quint64 latest_ = 0;
    bool stopping_ = false;
    sqlite3* counting_ = nullptr; // while a count runs on it
    quint64 running_ = 0;         // the number of that count
    std::thread worker_;
};

} // namespace shop::till
