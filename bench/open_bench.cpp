// Opening the shop file as every program does (db::Connection::open: the engine's own descriptor
// gives the salt, the key is derived once per salt and remembered) against the way it was opened
// before: the salt read through a second descriptor of the file and the key derived at every open.
// Both read the schema once, which is where a wrong key shows.
//   build/bench/open_bench [--benchmark_repetitions=N]
#include "db/connection.h"
#include "db/filekey.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

using namespace shop;

namespace {

QString shopFile() {
    static QTemporaryDir dir{QStringLiteral("open-bench-XXXXXX")};
    static const bool made = db::initShopFolder(dir.path(), true).ok;
    if (!made)
        std::abort();
    return datFilePath();
}

// The engine's raw key for the salt, derived now, and the schema read with it: what an open costs
// beyond the engine's own open and close.
void keyAndRead(sqlite3* db, const QByteArray& salt) {
    const QByteArray key = "x'" +
                           db::pbkdf2HmacSha1(db::databasePassword(), salt, db::FileKeyFormat::kRounds,
                                              db::FileKeyFormat::kKeyBytes)
                               .toHex() +
                           '\'';
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

void connectionOpen(benchmark::State& state) {
    const QString path = shopFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(db::Connection::open(path, db::databasePassword()));
}

// The open as it was: a second descriptor for the salt and the derivation every time.
void openDerivingTheKeyEachTime(benchmark::State& state) {
    const QString path = shopFile();
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray salt = file.read(db::FileKeyFormat::kSaltBytes);
        file.close();
        keyAndRead(db, salt);
        sqlite3_close(db);
    }
}

// The first open in a process, which derives the key: the salt read through the engine.
void firstOpenDerivingTheKey(benchmark::State& state) {
    const QString path = shopFile();
    const QByteArray name = QFile::encodeName(path);
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        sqlite3_file* file = nullptr;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file);
        QByteArray salt(db::FileKeyFormat::kSaltBytes, '\0');
        file->pMethods->xRead(file, salt.data(), int(salt.size()), 0);
        keyAndRead(db, salt);
        sqlite3_close(db);
    }
}

} // namespace

BENCHMARK(connectionOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(openDerivingTheKeyEachTime)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(firstOpenDerivingTheKey)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
