// shopdb: creates and inspects a shop folder.
//   shopdb --home DIR init [--demo]
//   shopdb --home DIR sql "STATEMENT"
//   shopdb --home DIR gen --goods N --members N --orders N [--seed S]
//   shopdb --home DIR import members FILE.csv
//   shopdb --home DIR export members FILE.csv
//   shopdb --home DIR import goods FILE.csv
//   shopdb --home DIR export goods FILE.csv
//   shopdb --home DIR backup FILE
//   shopdb --home DIR restore FILE
//   shopdb --home DIR report NAME … --out FILE.pdf
//   shopdb --home DIR labels --layout N --code CODE[:COPIES] … --out FILE.pdf
#include "console/stats/reportcommand.h"
#include "db/backupfiles.h"
#include "db/generator.h"
#include "db/goodscsv.h"
#include "db/membercsv.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

using namespace shop;

namespace {

// Writes the UTF-8 bytes directly, so Chinese text reaches the stream as UTF-8 whatever the
// locale.
void printLine(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

int usage() {
    printLine(stderr, QStringLiteral("用法:\n"
                                     "  shopdb --home DIR init [--demo]\n"
                                     "  shopdb --home DIR sql \"STATEMENT\"\n"
                                     "  shopdb --home DIR gen --goods N --members N --orders N [--seed S]\n"
                                     "  shopdb --home DIR import members FILE.csv\n"
                                     "  shopdb --home DIR export members FILE.csv\n"
                                     "  shopdb --home DIR import goods FILE.csv\n"
                                     "  shopdb --home DIR export goods FILE.csv\n"
                                     "  shopdb --home DIR backup FILE\n"
                                     "  shopdb --home DIR restore FILE\n") +
                          console::reportCommandUsage());
    // Every misuse ends with exit code 2; other failures use 1.
    return 2;
}

// A value as the sqlite3 tool prints it; NULL is empty.
QString cellText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double) {
        // SQLite's '!' flag forces a decimal point, so 25.0 prints as "25.0" rather than "25",
        // with up to 15 significant digits.
        char* text = sqlite3_mprintf("%!.15g", value.toDouble());
        QString out = QString::fromLatin1(text);
        sqlite3_free(text);
        return out;
    }
    // Byte values are read as UTF-8 text.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

int runInit(const QStringList& args) {
    // --demo may appear anywhere among the arguments.
    const bool demo = args.contains(QStringLiteral("--demo"));
    const db::SetupResult result = db::initShopFolder(AppPath(), demo);
    if (!result.ok) {
        printLine(stderr, result.message);
        return 1;
    }
    printLine(stdout,
              QStringLiteral("已创建店铺 %1%2").arg(AppPath(), demo ? QStringLiteral("（含演示数据）") : QString()));
    return 0;
}

int runSql(const QStringList& args) {
    // The whole statement must arrive as one quoted argument; any other count prints the usage.
    if (args.size() != 1)
        return usage();
    try {
        auto connection = db::openShopDatabase(datFilePath());
        db::Query query(*connection);
        query.setSql(args.first());
        query.open();
        // Each row is one output line with its cells separated by tabs; a NULL gives an empty cell
        // between tabs.
        for (; !query.eof(); query.next()) {
            QStringList cells;
            for (int i = 0; i < query.columnCount(); ++i)
                cells.append(cellText(query.value(i)));
            printLine(stdout, cells.join(u'\t'));
        }
    } catch (const db::DbError& e) {
        printLine(stderr, e.message());
        return 1;
    }
    return 0;
}

int runGen(const QStringList& args) {
    db::GenOptions options;
    // Arguments are read in name and value pairs, two per step. A name with no value after it
    // prints the usage.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& name = args.at(i);
        if (i + 1 >= args.size())
            return usage();
        bool ok = false;
        const qint64 value = args.at(++i).toLongLong(&ok);
        // A value that is not a whole number, or is negative, such as "--goods -5", names the
        // option and exits with 2.
        if (!ok || value < 0) {
            printLine(stderr, QStringLiteral("%1 需要一个非负整数，而不是 \"%2\"").arg(name, args.at(i)));
            return 2;
        }
        // Options may come in any order, and a repeated option keeps its last value. An option
        // that is not given keeps its GenOptions default; an unknown name prints the usage.
        if (name == QLatin1String("--goods"))
            options.goods = value;
        else if (name == QLatin1String("--members"))
            options.members = value;
        else if (name == QLatin1String("--orders"))
            options.orders = value;
        else if (name == QLatin1String("--seed"))
            options.seed = quint64(value);
        else
            return usage();
    }
    // The timer starts before the database is opened, so the progress times include the opening.
    QElapsedTimer timer;
    timer.start();
    try {
        auto connection = db::openShopDatabase(datFilePath());
        // Each step goes to standard error with the seconds since the start, to one decimal, for
        // example "step (2.3 s)".
        const db::GenResult result = db::generateShopData(*connection, options, [&](const QString& step) {
            printLine(stderr, QStringLiteral("%1 (%2 s)").arg(step).arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
        });
        printLine(stdout, QStringLiteral("已生成 %1 件商品、%2 位会员、%3 张小票，用时 %4 秒")
                              .arg(result.goods)
                              .arg(result.members)
                              .arg(result.orders)
                              .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 1));
    } catch (const db::DbError& e) {
        printLine(stderr, e.message());
        return 1;
    }
    return 0;
}

// The member list in from a CSV file (all or nothing; every refused line on standard error) or
// out to one.
int runMembers(const QString& command, const QStringList& args) {
    // main sends every import or export that is not for goods here, so "import shops x" ends in
    // the usage text.
    if (args.size() != 2 || args.first() != QLatin1String("members"))
        return usage();
    const QString path = args.at(1);
    try {
        auto connection = db::openShopDatabase(datFilePath());
        if (command == QLatin1String("export")) {
            // Nothing is written to standard output on success; a failed write exits with 1.
            if (!writeFileAtomically(path, db::exportMembers(*connection))) {
                printLine(stderr, QStringLiteral("无法写入文件 %1").arg(path));
                return 1;
            }
            return 0;
        }
        QFile file(path);
        // The import reads the whole file into memory before handing it over.
        if (!file.open(QIODevice::ReadOnly)) {
            printLine(stderr, QStringLiteral("无法读取文件 %1").arg(path));
            return 1;
        }
        const db::MemberImport result = db::importMembers(*connection, file.readAll());
        // When the import is refused, each problem goes to standard error and nothing is reported
        // as imported.
        if (!result.ok) {
            for (const QString& line : result.problems)
                printLine(stderr, line);
            return 1;
        }
        printLine(stdout, QStringLiteral("已导入 %1 位会员").arg(result.imported));
    } catch (const db::DbError& e) {
        printLine(stderr, e.message());
        return 1;
    }
    return 0;
}

// The catalogue in from a CSV file (all or nothing) or out to one.
int runGoods(const QString& command, const QStringList& args) {
    // main has already checked that the first argument is "goods", so only the count is checked
    // here.
    if (args.size() != 2)
        return usage();
    try {
        auto connection = db::openShopDatabase(datFilePath());
        // The command word is passed on unchanged, and runGoodsFile chooses between import and
        // export. The local date is today's.
        const db::GoodsFileOutcome outcome =
            db::runGoodsFile(*connection, command, args.at(1), Clock::now().toLocalTime().date());
        // Errors are printed before any output, and the exit code comes from the outcome.
        for (const QString& line : outcome.errors)
            printLine(stderr, line);
        for (const QString& line : outcome.output)
            printLine(stdout, line);
        return outcome.exitCode;
    } catch (const db::DbError& e) {
        printLine(stderr, e.message());
        return 1;
    }
}

// Reports and labels are painted with the system's fonts, which needs a GUI application; no
// window is shown, so no display is needed.
bool paints(int argc, char** argv) {
    // The arguments are scanned before any application exists. The value after --home is skipped,
    // and the first word that does not start with "--" decides: for "--home report labels",
    // "report" is taken as the folder and "labels" as the command.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--home") {
            ++i;
        } else if (!arg.startsWith("--")) {
            return arg == "report" || arg == "labels";
        }
    }
    return false;
}

// Errors go to standard error, then any closing message to standard output.
int printed(const console::CommandOutcome& outcome) {
    for (const QString& line : outcome.errors)
        printLine(stderr, line);
    if (!outcome.done.isEmpty())
        printLine(stdout, outcome.done);
    return outcome.exitCode;
}
} // namespace

int main(int argc, char** argv) {
    // The application type has to be chosen before it is built, because only one may exist.
    std::unique_ptr<QCoreApplication> app;
    if (paints(argc, argv)) {
        // A platform the user has already set is left alone; otherwise Qt draws offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The remaining list begins with the command word.
    QStringList args = initAppPath(QCoreApplication::arguments().mid(1));
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == QLatin1String("init"))
        return runInit(args);
    if (command == QLatin1String("sql"))
        return runSql(args);
    if (command == QLatin1String("gen"))
        return runGen(args);
    // Goods are tested before members, because any other import or export falls through to
    // runMembers.
    if ((command == QLatin1String("import") || command == QLatin1String("export")) && !args.isEmpty() &&
        args.first() == QLatin1String("goods"))
        return runGoods(command, args);
    if (command == QLatin1String("import") || command == QLatin1String("export"))
        return runMembers(command, args);
    if (command == QLatin1String("report"))
        return printed(console::runReportCommand(args));
    if (command == QLatin1String("labels"))
        return printed(console::runLabelsCommand(args));
    // Backup and restore take exactly one file, and restore also gets the current time. Any other
    // argument count prints the usage.
    if ((command == QLatin1String("backup") || command == QLatin1String("restore")) && args.size() == 1) {
        const db::BackupCommandResult result = command == QLatin1String("backup")
                                                   ? db::backupShop(args.first())
                                                   : db::restoreShop(args.first(), Clock::now());
        // The message goes to standard output on success and to standard error on failure.
        printLine(result.ok ? stdout : stderr, result.message);
        return result.ok ? 0 : 1;
    }
    return usage();
}
