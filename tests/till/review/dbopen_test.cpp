// Opening the shop file, from the till's start and from shopdb: a file that holds no shop, of a
// newer layout, read-only or not a database is refused with a message in Chinese and left
// exactly as it was; an older file's orders keep an empty sent flag; the engine's failures reach
// the cashier in Chinese with the engine's text kept; a wait for another program's lock shows.
#include "db/schema.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "programs.h"
#include "support/faultyfiles.h"
#include "till/salewindow.h"
#include "till/settle/orderrecorder.h"
#include "till/startup/tdm.h"

#include <QCursor>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

using namespace shop;
using namespace shop::till;
using test::FaultyFiles;

namespace {

// The exact text status1 must show while a sale waits for another program's write lock.
// PaintRecorder::firstWaiting looks for it among the recorded paints, and the lock test checks
// that status1 no longer holds it once the wait is over.
const QString kWaiting = QStringLiteral("正在等待数据库（其他程序正在使用）…");

// Every file under a folder, with its bytes.
using Snapshot = std::map<QString, QByteArray>;

// Walks the folder and its subfolders, hidden and system files included, and keys each file's
// bytes by its path relative to the folder. A file that a refused open leaves behind therefore
// shows up as a new name, and a rewritten one shows up as different bytes.
Snapshot snapshot(const QString& folder) {
    Snapshot files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened is reported with its path, and its entry is still recorded.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        files[QDir(folder).relativeFilePath(path)] = file.readAll();
    }
    return files;
}

// Compares the name lists first to catch files that were added or removed. std::map keeps both
// lists sorted, so equal folders give equal lists. Then each earlier file's bytes are compared;
// `what` says which step changed the folder.
void expectUnchanged(const Snapshot& before, const QString& folder, const std::string& what) {
    const Snapshot after = snapshot(folder);
    QStringList namesBefore, namesAfter;
    for (const auto& [name, bytes] : before)
        namesBefore.append(name);
    for (const auto& [name, bytes] : after)
        namesAfter.append(name);
    EXPECT_EQ(namesAfter, namesBefore) << what;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << what << ": " << name.toStdString() << " changed";
    }
}

test::ProcessResult shopdb(const QString& home, const QStringList& args) {
    // Runs the shopdb program with --home pointing at the shop folder, followed by the subcommand
    // and its arguments. The exit code and both output streams come back for checking.
    return test::runProgram(QStringLiteral(SHOPDB_EXE), QStringList{QStringLiteral("--home"), home} + args);
}

// The network probe of the till's start-up is refused at once on this machine.
void quickOfflineProbe(const QString& folder) {
    // The file goes into the shop folder the till reads, with a 1-second connect timeout, so
    // start-up's network check cannot hold up these tests.
    QFile ini(QDir(folder).filePath(QStringLiteral("cloud.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[cloud]\nprobe=http://127.0.0.1:9/\nconnect_timeout=1\n");
}

// Makes the file one from before the till's own columns: `orderlist` without send, weixin and
// zhifb, holding `oldOrders` orders, with the layout version `version`.
void makeOrdersOlder(db::Connection& c, int version, int oldOrders) {
    // Rebuilds orderlist in one transaction: the narrower table is created, the original is
    // dropped and the new one is renamed into its place. Any orders already in orderlist are
    // dropped with it, which is why each pass of the window test starts again from `oldOrders`
    // orders.
    c.execScript(QStringLiteral(
        "BEGIN;"
        "CREATE TABLE orderlist_old(order_id text NOT NULL UNIQUE, order_date datetime, card_id text, seller text,"
        " sales_id integer DEFAULT -1, total_money real DEFAULT 0, total_cost real DEFAULT 0, cash real DEFAULT 0,"
        " yinlian real DEFAULT 0);"
        "DROP TABLE orderlist;"
        "ALTER TABLE orderlist_old RENAME TO orderlist;"
        "COMMIT;"));
    // Order i gets the id pattern filled with i+1, so i=0 gives "90501100000". The day in the date
    // is '0' followed by i+1, and the total equals the cash, so each old order was paid fully in
    // cash.
    for (int i = 0; i < oldOrders; ++i)
        c.exec(QStringLiteral("insert into orderlist(order_id,order_date,seller,total_money,cash) "
                              "values(:id,'2019-05-0' || :n || ' 10:00:00','收银员',12.5,12.5)"),
               {{QStringLiteral("id"), QStringLiteral("9050%1100000").arg(i + 1)}, {QStringLiteral("n"), i + 1}});
    // Set after the commit; this is the layout number the open checks. 0 marks the file as older,
    // and kSchemaVersion + 1 as newer than the till.
    c.execScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// ---- Files the till refuses at its start ----------------------------------------------------

struct RefusedFile {
    // Label of the row, used by SCOPED_TRACE and in the expectUnchanged messages.
    const char* what;
    std::function<void(const QString& dat)> spoil; // turns a new shop's dat.db into the file
    FaultyFiles::Fault fault;                      // what the file system does meanwhile
    const char* says;                              // part of the message
    // When null, only `says` is checked. When set, the message must end with a newline and this
    // text in full-width brackets.
    const char* engineText;                        // the engine's text kept in brackets, if any
    // The two file system rows leave dat.db untouched, so without the fault shopdb would have
    // nothing to refuse.
    bool shopdbRefuses;                            // shopdb sql (no file system fault) refuses it too
};

// Opens `dat` with the shop's password and hands the connection to `work`. The connection lives
// only for this call, so the file is not held open when the till opens it. The row that removes
// dat.db first passes CreateIfMissing, because OpenExisting needs the file to be there.
void withConnection(const QString& dat, const std::function<void(db::Connection&)>& work,
                    db::Connection::Mode mode = db::Connection::Mode::OpenExisting) {
    auto c = db::Connection::open(dat, db::databasePassword(), mode);
    work(*c);
}

// Each row runs on a freshly made shop in the test below. Between them the rows cover missing
// tables, layouts the till cannot take, file system faults during the open, and a file that is not
// a database.
const RefusedFile kRefusedFiles[] = {
    {"an emptied dat.db",
     [](const QString& dat) {
         QFile file(dat);
         // Opening with Truncate and closing again leaves a zero-byte dat.db.
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
     },
     FaultyFiles::Fault::None, "中没有店铺数据", nullptr, true},
    {"an encrypted file without the shop's tables",
     [](const QString& dat) {
         // The old file is removed so the connection creates a new encrypted database that holds
         // only an unrelated table.
         QFile::remove(dat);
         withConnection(
             dat, [](db::Connection& c) { c.execScript(QStringLiteral("create table notes(x text);")); },
             db::Connection::Mode::CreateIfMissing);
     },
     FaultyFiles::Fault::None, "中没有店铺数据", nullptr, true},
    {"a shop without its accounts table",
     [](const QString& dat) {
         // With one table gone the rest of the shop is still there; the message must name the
         // missing table.
         withConnection(dat, [](db::Connection& c) { c.execScript(QStringLiteral("drop table seller")); });
     },
     FaultyFiles::Fault::None, "缺少店铺数据表：seller", nullptr, true},
    {"the next layout, whose orders lack the till's columns",
     [](const QString& dat) {
         // The orders look older, but the layout number is one past the till's. The row expects
         // the update message, so the number decides, not the columns.
         withConnection(dat, [](db::Connection& c) { makeOrdersOlder(c, db::kSchemaVersion + 1, 2); });
     },
     FaultyFiles::Fault::None, "请把本程序更新到最新版本", nullptr, true},
    {"layout 999",
     [](const QString& dat) {
         withConnection(dat, [](db::Connection& c) { c.execScript(QStringLiteral("PRAGMA user_version = 999")); });
     },
     FaultyFiles::Fault::None, "的版本（999）比本程序能处理的版本", nullptr, true},
    {"a write-protected dat.db", [](const QString&) {}, FaultyFiles::Fault::ReadOnlyFile, "无法写入数据库文件",
     "attempt to write a readonly database", false},
    {"a shop folder where no journal can be made", [](const QString&) {}, FaultyFiles::Fault::NoJournal,
     "无法写入数据库文件", "unable to open database file", false},
    {"a file that is not a database",
     [](const QString& dat) {
         QFile file(dat);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
         // 8192 bytes of one repeated value: not empty and with no database header. The engine
         // reports it as encrypted or not a database.
         file.write(QByteArray(8192, '\x5a'));
     },
     FaultyFiles::Fault::None, "密码不对，或文件不是本系统的数据库", "file is encrypted or is not a database", true},
};

// For each row: make a shop, spoil it and snapshot it. Then start the till with the row's fault
// and expect no data module, exactly one error message and no modal window. The folder must be
// byte-for-byte as before, and for rows shopdb also refuses, so must shopdb's exit and output.
TEST(DbOpen, FileTheTillCannotUseIsRefusedWithAMessageAndLeftAsItWas) {
    for (const RefusedFile& row : kRefusedFiles) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(db::initShopFolder(dir.path(), false).ok);
        quickOfflineProbe(dir.path());
        const QString dat = dir.filePath(QStringLiteral("dat.db"));
        row.spoil(dat);
        // The snapshot is taken after the spoiling and after cloud.ini is written, so only what
        // the till or shopdb does afterwards counts as a change.
        const Snapshot before = snapshot(dir.path());

        {
            // The braces end the fault and the recording seam before the folder is read again and
            // before shopdb runs.
            FaultyFiles files;
            files.set(row.fault);
            ui::RecordingSeam seam;
            // A null data module is how the till's start reports that the file was refused.
            EXPECT_EQ(TDM::DataModuleCreate(), nullptr);
            EXPECT_EQ(seam.messages.size(), 1);
            const ui::RecordingSeam::Message shown = seam.messages.value(0);
            EXPECT_EQ(shown.kind, ui::MessageKind::Error);
            EXPECT_TRUE(shown.text.contains(QString::fromUtf8(row.says))) << shown.text.toStdString();
            if (row.engineText) {
                EXPECT_TRUE(shown.text.endsWith(QStringLiteral("\n（%1）").arg(QString::fromUtf8(row.engineText))))
                    << shown.text.toStdString();
            }
            EXPECT_TRUE(seam.modalTitles.isEmpty()); // no login: the till ends before any window
        }
        expectUnchanged(before, dir.path(), std::string(row.what) + ", after the till");

        if (row.shopdbRefuses) {
            // "select 1" reads no shop table, so exit code 1 can only come from refusing the file
            // at its open.
            const test::ProcessResult sql = shopdb(dir.path(), {QStringLiteral("sql"), QStringLiteral("select 1")});
            EXPECT_EQ(sql.exitCode, 1);
            EXPECT_TRUE(sql.out.isEmpty()) << sql.out.toStdString();
            EXPECT_TRUE(sql.err.contains(QString::fromUtf8(row.says))) << sql.err.toStdString();
            expectUnchanged(before, dir.path(), std::string(row.what) + ", after shopdb sql");
        }
    }
}

// The first table checks the start of the explanation for the codes a cashier meets most.
// SQLITE_IOERR_WRITE is an extended code, and code() must keep it unchanged. The loop then checks
// each primary code from SQLITE_ERROR to SQLITE_NOTADB for the exact form: explanation, newline,
// engine text in full-width brackets.
TEST(DbOpen, EveryEngineErrorIsSaidInChineseWithTheEnginesTextKept) {
    // Those the cashier meets most, then every other primary result code.
    const struct {
        int code;
        const char* says;
    } known[] = {
        {SQLITE_CORRUPT, "数据库文件已损坏"},         {SQLITE_BUSY, "数据库正被其他程序"},
        {SQLITE_CANTOPEN, "无法打开数据库文件"},      {SQLITE_FULL, "磁盘已满"},
        {SQLITE_IOERR_WRITE, "读写数据库文件时出错"}, {SQLITE_READONLY, "数据库文件是只读的"},
        {SQLITE_NOTADB, "无法打开数据库：密码不对"},
    };
    for (const auto& k : known) {
        // sqlite3_errstr gives the engine's own English text for the code, which the message must
        // keep as it is.
        const QString engine = QString::fromUtf8(sqlite3_errstr(k.code));
        const db::DbError e = db::DbError::engine(k.code, engine);
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(k.says))) << e.message().toStdString();
        EXPECT_EQ(e.code(), k.code);
        EXPECT_EQ(e.engineText(), engine);
    }
    for (int code = SQLITE_ERROR; code <= SQLITE_NOTADB; ++code) {
        const QString engine = QString::fromUtf8(sqlite3_errstr(code));
        const db::DbError e = db::DbError::engine(code, engine);
        const QString explanation = db::engineErrorExplanation(code);
        EXPECT_EQ(e.message(), explanation + QStringLiteral("\n（%1）").arg(engine)) << code;
        EXPECT_TRUE(explanation.contains(QStringLiteral("请")) || explanation.contains(QStringLiteral("没有保存")))
            << code << " " << explanation.toStdString();                        // says what to do
        EXPECT_FALSE(explanation.contains(QStringLiteral("错误代码"))) << code; // no code is left unexplained
    }
}

// ---- On the real till window ----------------------------------------------------------------

class DbOpenWindow : public test::SaleWindow {
protected:
    QString datPath() const { return till.shop.path(QStringLiteral("dat.db")); }
    // Counts every order row. The tests compare it before and after a sale to tell whether the
    // sale was stored.
    int orderCount() { return db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }

    // Rings up `code`, moves on to paying with Enter, types the cash and Enter, then Page Down
    // on "结算打印", as a cashier does.
    void sellForCash(const QString& code, const QString& cash) {
        // An ASSERT here returns only from this helper, so a focus that did not move ends the sale
        // early while the calling test goes on and reports the counts.
        scan(code);
        QTest::keyClick(form().barcodeinputEdit, Qt::Key_Return);
        ASSERT_EQ(focused(), form().receivemoneyEdit);
        QTest::keyClicks(form().receivemoneyEdit, cash);
        QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
        ASSERT_EQ(focused(), form().printBtn);
        // Page Down on the print button settles the sale. In the lock test, the write that waits
        // happens inside this key press.
        QTest::keyClick(form().printBtn, Qt::Key_PageDown);
    }
};

// What status1 showed each time it was painted, and whether the wait cursor was up.
class PaintRecorder : public QObject {
public:
    struct Paint {
        QString text;
        bool waitCursor;
        // Milliseconds since the recorder was made or last restarted.
        qint64 atMs;
    };
    explicit PaintRecorder(QLabel* label) : label_(label) {
        // Filters the label's own events; the clock starts with the recorder.
        label->installEventFilter(this);
        clock.start();
    }
    void restart() {
        // Clears the old paints and restarts the clock, so atMs counts from the start of the next
        // sale.
        paints.clear();
        clock.start();
    }
    // Returns the earliest paint that showed kWaiting, or nothing if status1 never showed it.
    std::optional<Paint> firstWaiting() const {
        for (const Paint& p : paints)
            if (p.text == kWaiting)
                return p;
        return std::nullopt;
    }
    std::vector<Paint> paints;
    QElapsedTimer clock;

protected:
    // Records status1's text and whether the wait cursor was up at each paint of the label.
    // Returning false lets the paint go on as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint) {
            // Null when no override cursor is set, which counts as no wait cursor.
            const QCursor* cursor = QGuiApplication::overrideCursor();
            paints.push_back({label_->text(), cursor && cursor->shape() == Qt::WaitCursor, clock.elapsed()});
        }
        return false;
    }

private:
    QLabel* label_;
};

// Two passes over the same till. The form goes first, the layout is rewritten through the till's
// connection, and then the data module is dropped, so DataModuleCreate reopens the older file.
// Dropping orderlist also removes the order sold in the earlier pass.
TEST_F(DbOpenWindow, OlderFileKeepsItsOrdersNeitherSentNorUnsentAndNewOrdersSayWhichTheyAre) {
    const struct {
        const char* what;
        bool shopdbFirst; // shopdb sql brings the layout up before the till starts
    } rows[] = {{"the till opens the older file first", false}, {"shopdb sql opens it first", true}};
    test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("矿泉水"), .price = 10});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        till.form.reset();
        makeOrdersOlder(db(), 0, 3);
        till.dm.reset();
        // shopdb raises the layout number to kSchemaVersion but adds no `send`. The till must then
        // add its columns even though the number is already current.
        if (row.shopdbFirst) {
            const test::ProcessResult sql =
                shopdb(till.shop.folder(), {QStringLiteral("sql"), QStringLiteral("select count(*) from orderlist")});
            ASSERT_EQ(sql.exitCode, 0) << sql.err.toStdString();
            EXPECT_EQ(sql.out, QStringLiteral("3\n"));
            withConnection(datPath(), [](db::Connection& c) {
                EXPECT_EQ(db::schemaVersion(c), db::kSchemaVersion);
                EXPECT_FALSE(db::columnNames(c, QStringLiteral("orderlist")).contains(QStringLiteral("send")));
            });
        }
        quickOfflineProbe(till.shop.folder());
        till.dm = TDM::DataModuleCreate();
        ASSERT_NE(till.dm, nullptr) << till.seam.lastText().toStdString();

        // The till's columns, at the end in their order, `send` without a default.
        db::Query info(db());
        info.setSql(QStringLiteral("PRAGMA table_info(orderlist)"));
        info.open();
        QStringList added;
        for (; !info.eof(); info.next()) {
            const QString name = info.value(QStringLiteral("name")).toString();
            const QVariant dflt = info.value(QStringLiteral("dflt_value"));
            added.append(name + u' ' + info.value(QStringLiteral("type")).toString() + u' ' +
                         (dflt.isNull() ? QStringLiteral("-") : dflt.toString()));
        }
        ASSERT_GE(added.size(), 3);
        EXPECT_EQ(added.mid(added.size() - 3),
                  (QStringList{QStringLiteral("send smallint -"), QStringLiteral("weixin double 0"),
                               QStringLiteral("zhifb double 0")}));
        // The three old orders must come through with a null `send` and zero in both new payment
        // columns.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist where send is null and weixin=0 and "
                                             "zhifb=0"))
                      .toInt(),
                  3);

        start();
        sellForCash(QStringLiteral("6901"), QStringLiteral("20"));
        EXPECT_TRUE(till.seam.texts().isEmpty()) << till.seam.lastText().toStdString();
        EXPECT_EQ(orderCount(), 4);
        // Only the new order is waiting for the upload; the history is left alone.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist where send=0")).toInt(), 1);
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist where send is null")).toInt(), 3);
        // The object named orderlist_send must exist in sqlite_master after the till's open.
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from sqlite_master where name='orderlist_send'")).toInt(),
                  1);
    }
}

enum class Trouble { LockReleasedSoon, LockHeldPastTheTimeOut, DiskFull, DiskFails };

TEST_F(DbOpenWindow, SaleThatCannotBeStoredNowSaysWhyInChineseAndStaysForAnotherTry) {
    // The till's connection goes through a file system that can fail when told.
    FaultyFiles files;
    // The till's connection is opened here, after `files`, so its file access goes through the
    // fault layer. `files` is declared first so that it outlives the connection until the resets
    // at the end.
    till.dm = std::make_unique<TDM>(db::openShopDatabase(datPath()), false);
    test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("矿泉水"), .price = 10});
    start();
    PaintRecorder status(form().status1);
    // A second connection on the same file, used only to take and drop the write lock.
    auto other = db::Connection::open(datPath(), db::databasePassword()); // the console, say

    const struct {
        const char* what;
        Trouble trouble;
        const char* says; // empty: the sale is stored after the wait
        // The engine text the message must end with, in full-width brackets.
        const char* engineText;
    } rows[] = {
        {"the console holds the write lock for 0.7 s", Trouble::LockReleasedSoon, "", ""},
        {"the console holds it past the time-out", Trouble::LockHeldPastTheTimeOut, "正被其他程序",
         "database is locked"},
        {"the disk is full", Trouble::DiskFull, "磁盘已满", "database or disk is full"},
        {"the disk fails", Trouble::DiskFails, "读写数据库文件时出错", "disk I/O error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = orderCount();
        till.seam.clear();
        // Started only for LockReleasedSoon; joinable() later tells whether it has to be joined.
        std::thread release;
        const bool locked = row.trouble == Trouble::LockReleasedSoon || row.trouble == Trouble::LockHeldPastTheTimeOut;
        if (locked)
            other->execScript(QStringLiteral("BEGIN IMMEDIATE"));
        if (row.trouble == Trouble::LockReleasedSoon)
            release = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                other->execScript(QStringLiteral("ROLLBACK"));
            });
        if (row.trouble == Trouble::LockHeldPastTheTimeOut)
            db().setBusyTimeout(1500);
        if (row.trouble == Trouble::DiskFull)
            files.set(FaultyFiles::Fault::FailWrites, SQLITE_FULL);
        if (row.trouble == Trouble::DiskFails)
            files.set(FaultyFiles::Fault::FailWrites, SQLITE_IOERR_WRITE);

        status.restart();
        sellForCash(QStringLiteral("6901"), QStringLiteral("20"));

        // The thread is joined, the lock released and the faults cleared before any check, so the
        // retry below meets no trouble.
        if (release.joinable())
            release.join();
        if (row.trouble == Trouble::LockHeldPastTheTimeOut)
            other->execScript(QStringLiteral("ROLLBACK"));
        files.set(FaultyFiles::Fault::None);
        db().setBusyTimeout(db::Connection::kBusyTimeoutMs);

        // While the lock was waited for, the window said so at once, with the wait cursor; after
        // the wait both are gone.
        const std::optional<PaintRecorder::Paint> waiting = status.firstWaiting();
        EXPECT_EQ(waiting.has_value(), locked);
        if (waiting) {
            EXPECT_TRUE(waiting->waitCursor);
            // The notice must be painted within kWaitNoticeMs plus 500 ms of the sale's start.
            EXPECT_LT(waiting->atMs, db::Connection::kWaitNoticeMs + 500);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_NE(form().status1->text(), kWaiting);

        // An empty `says` means the wait ended in time: the order is stored and the basket
        // emptied, and there is nothing to retry.
        if (QString::fromUtf8(row.says).isEmpty()) {
            EXPECT_TRUE(till.seam.texts().isEmpty()) << till.seam.lastText().toStdString();
            EXPECT_EQ(orderCount(), before + 1);
            EXPECT_TRUE(form().basket().isEmpty());
            continue;
        }
        ASSERT_EQ(till.seam.messages.size(), 1);
        const QString shown = till.seam.messages.first().text;
        EXPECT_EQ(till.seam.messages.first().kind, ui::MessageKind::Error);
        // saleNotStoredMessage with an empty argument gives the opening every such message shares.
        EXPECT_TRUE(shown.startsWith(saleNotStoredMessage(QString()))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(row.says))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\n（%1）").arg(QString::fromUtf8(row.engineText))))
            << shown.toStdString();
        EXPECT_EQ(orderCount(), before);
        // The basket keeps its one item, so the same sale can be tried again.
        ASSERT_EQ(form().basket().size(), 1);

        // Once the trouble is over, Page Down again settles the same basket.
        till.seam.clear();
        // Focus stays wherever the failure left it; Page Down there settles the kept basket.
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), Qt::Key_PageDown);
        EXPECT_TRUE(till.seam.texts().isEmpty()) << till.seam.lastText().toStdString();
        EXPECT_EQ(orderCount(), before + 1);
        EXPECT_TRUE(form().basket().isEmpty());
    }
    // The till's connection goes before the file system it was opened through.
    till.form.reset();
    till.dm.reset();
}

TEST_F(DbOpenWindow, DamagedFileIsSaidInChineseWhenAScanReadsIt) {
    test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("矿泉水"), .price = 10});
    // Root page of the goods table, numbered from 1. The write below goes into the middle of that
    // page: with rootpage 3 and pageSize 4096 the offset is (3-1)*4096+2048 = 10240.
    const int page = db().scalar(QStringLiteral("select rootpage from sqlite_master where name='goods'")).toInt();
    const int pageSize = db().scalar(QStringLiteral("PRAGMA page_size")).toInt();
    // The till's connection is dropped before the file is written, so no open connection holds
    // pages from before the damage.
    till.dm.reset();
    {
        QFile file(datPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The qint64 cast keeps page times size from overflowing int on a large file.
        ASSERT_TRUE(file.seek(qint64(page - 1) * pageSize + pageSize / 2));
        file.write("damaged!");
    }
    till.dm = std::make_unique<TDM>(db::openShopDatabase(datPath()), false);
    start();
    scan(QStringLiteral("6901"));
    ASSERT_EQ(till.seam.messages.size(), 1);
    const QString shown = till.seam.messages.first().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("数据库文件已损坏"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n（database disk image is malformed）"))) << shown.toStdString();
    // A scan that fails on the damaged table adds nothing to the basket.
    EXPECT_TRUE(form().basket().isEmpty());
}

} // namespace
