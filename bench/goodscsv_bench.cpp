// Importing a catalogue of 200,000 items from a CSV file (importGoods: decoding, parsing, every
// value checked, codes against the file and the shop, categories added, one transaction)
// against the strictest plain operation: the same rows, already parsed in memory, written by
// one prepared bare SQLCipher insert in one transaction.
//   goodscsv_bench --home SHOP --bare SHOP2 [--items N]
// Both shops are new and empty; each is written once.
#include "db/goodscsv.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <vector>

using namespace shop;

namespace {

// Reads the CPU time of the whole process, including any threads it starts, in milliseconds. For
// example, 2 s and 500,000,000 ns gives 2500.0.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One generated item, kept parsed so that the bare insert binds exactly the values the CSV text
// carries.
struct Row {
    QByteArray barcode, name, category, guige;
    double price, cost, amount;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = initAppPath(QCoreApplication::arguments().mid(1));
    int items = 200000;
    QString bareHome;
    if (const qsizetype i = args.indexOf(QStringLiteral("--items")); i >= 0 && i + 1 < args.size())
        items = args[i + 1].toInt();
    if (const qsizetype i = args.indexOf(QStringLiteral("--bare")); i >= 0 && i + 1 < args.size())
        bareHome = args[i + 1];
    if (bareHome.isEmpty()) {
        std::fprintf(stderr, "usage: goodscsv_bench --home SHOP --bare SHOP2 [--items N]\n");
        return 2;
    }

    // The file: codes, names with commas, quotes and Chinese, 50 categories, prices and stock.
    std::vector<Row> rows;
    rows.reserve(size_t(items));
    // Header with CRLF line endings, like every row that follows.
    QByteArray csv = "barcode,name,class_name,guige,price,costprice,amount\r\n";
    for (int i = 0; i < items; ++i) {
        // For i = 1234 this gives barcode 6900000001234, category 类别34, price 23.4 + 0.5 = 23.9,
        // cost 11.7 and stock 1234 % 97 = 70.
        Row r{QByteArray::number(6900000000000LL + i),
              QStringLiteral("商品%1号, \"特\"").arg(i).toUtf8(),
              QStringLiteral("类别%1").arg(i % 50).toUtf8(),
              QByteArrayLiteral("500ml"),
              double(i % 1000) / 10 + 0.5,
              double(i % 1000) / 20,
              double(i % 97)};
        // The name holds a comma and quotes, so it is quoted and its quotes are doubled. Only a
        // copy is changed, so r.name stays unescaped for the bare insert.
        csv += r.barcode + ",\"" + QByteArray(r.name).replace("\"", "\"\"") + "\"," + r.category + "," + r.guige + "," +
               QByteArray::number(r.price) + "," + QByteArray::number(r.cost) + "," + QByteArray::number(r.amount) +
               "\r\n";
        rows.push_back(std::move(r));
    }

    auto connection = db::openShopDatabase(datFilePath());
    double start = cpuMs();
    // Only this call is timed; building the text and opening the shop are outside the measurement.
    const db::GoodsImport result = db::importGoods(*connection, csv, QDate(2026, 3, 14));
    const double importMs = cpuMs() - start;
    if (!result.ok) {
        std::fprintf(stderr, "import refused: %s\n", qPrintable(result.problems.value(0)));
        return 1;
    }

    sqlite3* bare = nullptr;
    // The file is opened read-write without the create flag, so the --bare shop must already
    // exist.
    sqlite3_open_v2(QFile::encodeName(bareHome + QStringLiteral("/dat.db")).constData(), &bare, SQLITE_OPEN_READWRITE,
                    nullptr);
    const QByteArray key = db::databasePassword();
    // The key is set before any statement, so SQLCipher can read the encrypted file.
    sqlite3_key(bare, key.constData(), int(key.size()));
    sqlite3_exec(bare, "pragma journal_mode=wal", nullptr, nullptr, nullptr);
    // The clock starts after opening and keying, so the bare side is measured from the transaction
    // onward.
    start = cpuMs();
    sqlite3_exec(bare, "begin immediate", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // The fixed in_date matches the date passed to importGoods, so both shops receive the same
    // rows.
    sqlite3_prepare_v2(bare,
                       "insert into goods(barcode,name,class_name,guige,price,costprice,amount,in_date) "
                       "values(?,?,?,?,?,?,?,'2026-03-14')",
                       -1, &insert, nullptr);
    for (const Row& r : rows) {
        // SQLITE_STATIC avoids a copy, which works because rows outlives every step of the
        // statement.
        sqlite3_bind_text(insert, 1, r.barcode.constData(), int(r.barcode.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, r.name.constData(), int(r.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, r.category.constData(), int(r.category.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, r.guige.constData(), int(r.guige.size()), SQLITE_STATIC);
        sqlite3_bind_double(insert, 5, r.price);
        sqlite3_bind_double(insert, 6, r.cost);
        sqlite3_bind_double(insert, 7, r.amount);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(bare));
            return 1;
        }
        // Reset lets the same prepared statement run again; the next row's binds replace these
        // values.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(bare, "commit", nullptr, nullptr, nullptr);
    const double bareMs = cpuMs() - start;
    sqlite3_close(bare);

    // A ratio above 1 means importGoods used more CPU than the bare inserts.
    std::printf("import %d items (%.1f MB CSV): importGoods %8.1f ms, bare prepared inserts %8.1f ms, ratio %.2f "
                "(CPU time)\n",
                result.imported, double(csv.size()) / 1e6, importMs, bareMs, importMs / bareMs);
    return 0;
}
