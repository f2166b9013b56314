/*
 * Tests for the CSV reader and writer in db/csv and for importing and exporting members. parseCsv
 * yields records tagged with the line each one starts on, and csvLine writes one record. csvDay
 * and isCsvDayAndTime accept only exact zero-padded forms. importMembers takes any subset of
 * columns in any order and in either encoding; it lists every problem by line and stores nothing
 * if any line fails. Output from exportMembers must import into an empty shop unchanged. The rows
 * helper flattens member with ∅ for NULL, and the last test drives shopdb's members commands.
 */
#include "db/csv.h"
#include "db/membercsv.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "programs.h"
#include "support/shopfixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace shop;

namespace {

// Columns are joined with '|' and rows with newlines in card_id order, with ∅ marking NULL.
QString rows(db::Connection& db) {
    db::Query q(db);
    q.setSql(QStringLiteral("select card_id,name,tel,birthday,discount,status,enddate,count,addup,balance,remark "
                            "from member order by card_id"));
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            cells.append(q.value(i).isNull() ? QStringLiteral("∅") : q.value(i).toString());
        out.append(cells.join(u'|'));
    }
    return out.join(u'\n');
}

} // namespace

TEST(Csv, ReadsQuotedFieldsWithCommasQuotesAndLineBreaks) {
    std::vector<db::CsvRecord> records;
    // Four records: the header, one with a quoted comma and doubled quotes, one whose first field
    // spans two lines, and one whose first field is empty.
    ASSERT_TRUE(db::parseCsv(QStringLiteral("a,b\r\n\"x,1\",\"say \"\"hi\"\"\"\n\"two\nlines\",\n,last"), records));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1].fields, QStringList({QStringLiteral("x,1"), QStringLiteral("say \"hi\"")}));
    EXPECT_EQ(records[2].fields, QStringList({QStringLiteral("two\nlines"), QString()}));
    EXPECT_EQ(records[2].line, 3);
    EXPECT_EQ(records[3].line, 5);
    EXPECT_EQ(records[3].fields, QStringList({QString(), QStringLiteral("last")}));
    QString error;
    // Refused: an unterminated quote, a quote inside an unquoted field, and text after a closing
    // quote.
    for (const char* bad : {"a,\"open\n", "a,b\"c", "\"x\"y,1"})
        EXPECT_FALSE(db::parseCsv(QString::fromUtf8(bad), records, &error)) << bad;
    // What is written reads back the same.
    const QStringList fields{QStringLiteral("王'五"), QStringLiteral("a,b"), QStringLiteral("q\"q"),
                             QStringLiteral("l1\nl2"), QString()};
    // csvLine's output must parse back to the same five fields, including the empty last one.
    ASSERT_TRUE(db::parseCsv(db::csvLine(fields), records));
    EXPECT_EQ(records.at(0).fields, fields);
}

TEST(Csv, DaysAndTimesAreReadExactlyAsWritten) {
    // Only zero-padded yyyy-MM-dd counts as a day: 2024-02-29 is a leap day and 2026-02-29 is not.
    // A day with time needs a single space and a two-digit hour below 24; a date alone is not a
    // day-and-time.
    const struct {
        const char* text;
        bool day, dayAndTime;
    } cases[] = {
        {"2026-01-31", true, false},          {"2024-02-29", true, false},          {"2026-02-29", false, false},
        {"2026-1-1", false, false},           {" 2026-01-01", false, false},        {"2026/01/01", false, false},
        {"2026-01-0x", false, false},         {"２026-01-01", false, false},        {"", false, false},
        {"2026-01-01 00:00:00", false, true}, {"2026-12-31 23:59:59", false, true}, {"2026-01-01 24:00:00", false, false},
        {"2026-01-01 1:02:03", false, false}, {"2026-13-01 10:00:00", false, false}, {"2026-01-01T10:00:00", false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(db::csvDay(text).isValid(), c.day) << c.text;
        EXPECT_EQ(db::isCsvDayAndTime(text), c.dayAndTime) << c.text;
    }
    // A valid day is read as given, with no shift of month or day.
    EXPECT_EQ(db::csvDay(u"2024-03-08"), QDate(2024, 3, 8));
}

TEST(MemberCsv, ImportsAnyColumnsInAnyOrderInEitherEncoding) {
    const QString text = QStringLiteral("name,card_id,birthday,discount,enddate,remark\r\n"
                                        "\"张,三\",a0101,03月08日,90,2027-12-31,\"说 \"\"VIP\"\"\n两行\"\r\n"
                                        "李四,B'2%😀,12月31日,,2027-01-01 00:00:00,\r\n");
    for (const QByteArray& bytes :
         {QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(), text.toUtf8(), toGb18030(text)}) {
        test::TempShop shop;
        const db::MemberImport r = db::importMembers(shop.db(), bytes);
        ASSERT_TRUE(r.ok) << r.problems.join(u'\n').toStdString();
        EXPECT_EQ(r.imported, 2);
        // Traced: birthday 03月08日 is stored as 3月8日; an empty discount becomes 100; a date-only
        // enddate gains 00:00:00; status defaults to -1; tel is NULL because its column is absent.
        EXPECT_EQ(rows(shop.db()),
                  QStringLiteral("a0101|张,三|∅|3月8日|90|-1|2027-12-31 00:00:00|0|0|0|说 \"VIP\"\n两行\n"
                                 "B'2%😀|李四|∅|12月31日|100|-1|2027-01-01 00:00:00|0|0|0|"));
    }
}

TEST(MemberCsv, AnyBadLineListsEveryProblemAndStoresNothing) {
    test::TempShop shop;
    shop.db().exec(QStringLiteral("insert into member(card_id) values('OLD1')"));
    const QString text = QStringLiteral("card_id,discount,fromdate,addup,status\n"
                                        "OK1,100,2026-01-01,1.5,-1\n"
                                        "OK2,0,2026-01-01,,\n"
                                        "old1,90,,,\n"
                                        "ok1,90,,,\n"
                                        "X3,90,2026/01/01,abc,1\n"
                                        ",90,,,\n"
                                        "X4,90\n");
    const db::MemberImport r = db::importMembers(shop.db(), text.toUtf8());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.problems.size(), 6) << r.problems.join(u'\n').toStdString();
    const int lines[] = {3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(r.problems[i].startsWith(QStringLiteral("第%1行: ").arg(lines[i]))) << r.problems[i].toStdString();
    EXPECT_TRUE(r.problems[2].contains(QStringLiteral("第2行"))); // ok1 repeats OK1
    EXPECT_EQ(r.problems[3].count(QStringLiteral("；")), 2);      // three faults on one line
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from member")).toInt(), 1);
    // An unknown column is refused before any row is read.
    const db::MemberImport header = db::importMembers(shop.db(), QByteArrayLiteral("card_id,nickname\nA,b\n"));
    ASSERT_EQ(header.problems.size(), 1);
    EXPECT_TRUE(header.problems[0].contains(QStringLiteral("nickname")));
    // A file without a card_id column is refused.
    EXPECT_FALSE(db::importMembers(shop.db(), QByteArrayLiteral("name\nA\n")).ok);
}

TEST(MemberCsv, AnExportImportedIntoAnEmptyShopGivesTheSameRows) {
    test::TempShop demo(true);
    // A remark with a comma, quotes and a line break must survive the round trip.
    demo.db().exec(QStringLiteral("update member set remark='a,\"b\"'||char(10)||'c' where rowid=1"));
    const QByteArray file = db::exportMembers(demo.db());
    EXPECT_TRUE(file.startsWith(QByteArrayLiteral("\xEF\xBB\xBF"
                                                  "card_id,name,tel,")));
    const QString before = rows(demo.db());
    test::TempShop empty;
    const db::MemberImport r = db::importMembers(empty.db(), file);
    ASSERT_TRUE(r.ok) << r.problems.join(u'\n').toStdString();
    // Unlike goods, rows are compared with their ∅ marks kept, so NULL and empty member fields
    // must come back exactly as they were.
    EXPECT_EQ(rows(empty.db()), before);
}

TEST(MemberCsv, ShopToolImportsAndExportsAndListsRefusedLines) {
    test::TempShop shop;
    const QString home = AppPath();
    const QString good = shop.path(QStringLiteral("good.csv")), bad = shop.path(QStringLiteral("bad.csv"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(bad, QStringLiteral("card_id,discount\nA1,101\nA2,x\n").toUtf8());
    write(good, QStringLiteral("card_id,name\nA1,王五\n").toUtf8());
    auto shopdb = [&](const QStringList& args) {
        return test::runProgram(QStringLiteral(SHOPDB_EXE), QStringList{QStringLiteral("--home"), home} + args);
    };
    const test::ProcessResult refused = shopdb({QStringLiteral("import"), QStringLiteral("members"), bad});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("第2行")) && refused.err.contains(QStringLiteral("第3行")))
        << refused.err.toStdString();
    const test::ProcessResult imported = shopdb({QStringLiteral("import"), QStringLiteral("members"), good});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const QString out = shop.path(QStringLiteral("out.csv"));
    EXPECT_EQ(shopdb({QStringLiteral("export"), QStringLiteral("members"), out}).exitCode, 0);
    QString text;
    ASSERT_TRUE(readTextFile(out, text));
    // The exported row for A1 must carry its card code and name as its first two fields.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nA1,王五,")));
}
