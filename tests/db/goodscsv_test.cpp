/*
 * Tests for importing and exporting the goods catalogue as CSV. importGoods takes UTF-8 with or
 * without BOM, or GB18030, and checks every line; it stores all rows or none, and reports each bad
 * line with its number. exportGoods writes a file that starts with a BOM. The helpers goodsRows
 * and categories flatten goods and g_class into strings, with ∅ for NULL, so a whole table is
 * compared in one check. The last tests check a round trip that the till's GoodsLookup can sell
 * from, and run the shopdb program's import and export commands against a TempShop folder.
 */
#include "db/goodscsv.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "programs.h"
#include "support/shopfixture.h"
#include "till/basket/goodslookup.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace shop;

namespace {

// A fixed "today" makes the in_date filled in by an import predictable: each row without a date
// shows 2026-03-14.
const QDate kToday(2026, 3, 14);

// Columns are joined with '|' and rows with newlines in goods_id order; NULL prints as ∅ so it
// differs from empty text.
QString goodsRows(db::Connection& db) {
    db::Query q(db);
    q.setSql(QStringLiteral("select barcode,goods_no,name,g_type,class_name,price,price2,costprice,amount,sold,"
                            "addup_rate,ifdis,hide,guige,in_date,remark from goods order by goods_id"));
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

QString categories(db::Connection& db) {
    db::Query q(db);
    q.setSql(QStringLiteral("select class_name||':'||c_type from g_class order by class_id"));
    q.open();
    QStringList out;
    for (; !q.eof(); q.next())
        out.append(q.value(0).toString());
    return out.join(u',');
}

// The table name is joined into the SQL, so only literal names are passed here.
int count(db::Connection& db, const char* table) {
    return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
}

} // namespace

TEST(GoodsCsv, ImportsQuotedTextAnyColumnOrderAndEitherEncodingAddingNewCategories) {
    const QString text = QStringLiteral("name,barcode,price,class_name,g_type,amount,remark,price2\r\n"
                                        "\"可乐, 大瓶\",6901,3.5,饮料,,24,\"说 \"\"冰镇\"\"\n两行\",3\r\n"
                                        "洗车😀,S'01,30,洗护,2,5,,\r\n"
                                        "'零食%_,6902,0,饮料,1,-2,,\r\n"
                                        "无类别, 6903 ,1e1,,,,,\r\n");
    for (const QByteArray& bytes :
         {QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8(), text.toUtf8(), toGb18030(text)}) {
        test::TempShop shop;
        shop.db().exec(QStringLiteral("insert into g_class(class_name,c_type) values('饮料',0)"));
        const db::GoodsImport r = db::importGoods(shop.db(), bytes, kToday);
        ASSERT_TRUE(r.ok) << r.problems.join(u'\n').toStdString();
        // Traced through the expected rows: empty g_type becomes 1, price 1e1 becomes 10, " 6903 "
        // is stored as 6903, the service's amount of 5 becomes 999999, a missing price2 becomes 0,
        // and addup_rate defaults to 1.
        EXPECT_EQ(r.imported, 4);
        // 饮料 exists before the import, so 洗护 is the only category added.
        EXPECT_EQ(r.categoriesAdded, 1);
        // A service's stock is always 999999; an item without a date is entered today; the code
        // is stored trimmed, text as written.
        EXPECT_EQ(goodsRows(shop.db()),
                  QStringLiteral("6901|∅|可乐, 大瓶|1|饮料|3.5|3|0|24|0|1|0|0|∅|2026-03-14|说 \"冰镇\"\n两行\n"
                                 "S'01|∅|洗车😀|2|洗护|30|0|0|999999|0|1|0|0|∅|2026-03-14|\n"
                                 "6902|∅|'零食%_|1|饮料|0|0|0|-2|0|1|0|0|∅|2026-03-14|\n"
                                 "6903|∅|无类别|1||10|0|0|0|0|1|0|0|∅|2026-03-14|"));
        // The new category is a service category, as its item is a service.
        EXPECT_EQ(categories(shop.db()), QStringLiteral("饮料:0,洗护:1"));
    }
}

TEST(GoodsCsv, EveryBadLineIsListedWithItsLineAndNothingIsStored) {
    test::TempShop shop;
    shop.db().exec(QStringLiteral("insert into goods(barcode,name) values('OLD1','旧')"));
    // Fifty characters is the longest name accepted; X2 gets a fifty-first.
    const QString fifty = QString(50, QChar(u'字'));
    const QString text =
        QStringLiteral("barcode,name,price,costprice,amount,g_type,ifdis,addup_rate,in_date,class_name\n"
                       "OK1,") +
        fifty +
        QStringLiteral(",1,1,1,1,-1,2,2026-01-01,新类\n"
                       "OLD1,a,1,1,1,1,0,0,,\n"                  // 3: already in the shop
                       "OK1,a,1,1,1,1,0,0,,\n"                   // 4: twin of line 2
                       "X1,a,1.2.3,-1,abc,3,1,2.5,2026/01/01,\n" // 5: seven faults
                       ",a,1,1,1,1,0,0,,\n"                      // 6: no code
                       "X2,") +
        fifty +
        QStringLiteral("字,1,1,1,1,0,0,,\n"       // 7: name too long
                       "X3,a,1\n"                 // 8: too few values
                       "X4,a,nan,inf,1,1,0,0,,\n" // 9
                       "\n"
                       "X5,a,\"1\",2,3,2,-1,0,,\n");
    const db::GoodsImport r = db::importGoods(shop.db(), text.toUtf8(), kToday);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.problems.size(), 7) << r.problems.join(u'\n').toStdString();
    const int lines[] = {3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(r.problems[i].startsWith(QStringLiteral("第%1行: ").arg(lines[i]))) << r.problems[i].toStdString();
    EXPECT_TRUE(r.problems[0].contains(QStringLiteral("OLD1 已存在")));
    EXPECT_TRUE(r.problems[1].contains(QStringLiteral("与第2行重复")));
    EXPECT_EQ(r.problems[2].count(QStringLiteral("；")), 6) << r.problems[2].toStdString();
    for (const char* said : {"price 不是数字", "costprice 不能小于0", "amount 不是数字", "g_type 只能是",
                             "ifdis 只能是", "addup_rate 不是整数", "in_date 不是"})
        EXPECT_TRUE(r.problems[2].contains(QString::fromUtf8(said))) << said;
    EXPECT_TRUE(r.problems[3].contains(QStringLiteral("条码是空的")));
    EXPECT_TRUE(r.problems[4].contains(QStringLiteral("name 超过50个字符")));
    EXPECT_TRUE(r.problems[5].contains(QStringLiteral("有3个值")));
    EXPECT_TRUE(r.problems[6].contains(QStringLiteral("price 不是数字")) &&
                r.problems[6].contains(QStringLiteral("costprice 不是数字")));
    EXPECT_EQ(count(shop.db(), "goods"), 1);
    EXPECT_EQ(count(shop.db(), "g_class"), 0);
}

TEST(GoodsCsv, EmptyDamagedOrBadlyHeadedFilesAreRefusedWhole) {
    test::TempShop shop;
    struct Case {
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {QByteArray(), "文件是空的"},
        {QByteArrayLiteral("\xEF\xBB\xBF"), "文件是空的"},
        {QByteArrayLiteral("name,price\nA,1\n"), "缺少 barcode 列"},
        {QByteArrayLiteral("barcode,nickname\nA,b\n"), "未知的列名 \"nickname\""},
        {QByteArrayLiteral("barcode,price,PRICE\nA,1,2\n"), "列名重复 \"PRICE\""},
        {QByteArrayLiteral("barcode,name\nA,\"open\nB,b\n"), "第2行: 引号没有结束"},
        {QByteArrayLiteral("barcode,name\nA,b\"c\n"), "第2行: 引号"},
        // Bytes that are no text at all.
        {QByteArrayLiteral("barcode,name\nA\x00\x01\xff\xfe,b\nB,\x81\x30\x07\n"), "第2行: barcode 含有无法显示的字符"},
    };
    for (const Case& c : cases) {
        const db::GoodsImport r = db::importGoods(shop.db(), c.bytes, kToday);
        EXPECT_FALSE(r.ok) << c.bytes.toStdString();
        ASSERT_FALSE(r.problems.isEmpty()) << c.bytes.toStdString();
        EXPECT_TRUE(r.problems.join(u'\n').contains(QString::fromUtf8(c.said))) << r.problems.join(u'\n').toStdString();
    }
    // None of the refused files may leave a goods row behind.
    EXPECT_EQ(count(shop.db(), "goods"), 0);
}

TEST(GoodsCsv, AnExportImportedIntoAnEmptyShopGivesTheSameCatalogueAndTheTillSellsIt) {
    // The true argument gives a shop holding goods rows, which the count check further down relies
    // on.
    test::TempShop demo(true);
    // Row 1 gets a remark with a comma, quotes, a line break and an emoji, and is marked hidden;
    // both must survive the round trip.
    demo.db().exec(QStringLiteral("update goods set remark='a,\"b\"'||char(10)||'c😀', hide=-1 where rowid=1"));
    demo.db().exec(QStringLiteral("update goods set price=12.35, price2=0.1 where rowid=2"));
    // Service items as the service window saves them (an import stores them so).
    demo.db().exec(QStringLiteral("update goods set amount=999999 where g_type=2"));
    const QByteArray file = db::exportGoods(demo.db());
    EXPECT_TRUE(file.startsWith(QByteArrayLiteral("\xEF\xBB\xBF"
                                                  "barcode,goods_no,name,g_type,")));
    // Text left NULL comes back empty: the file cannot tell them apart, nor can the shop.
    const QString before = goodsRows(demo.db()).replace(QStringLiteral("∅"), QString());
    ASSERT_GT(count(demo.db(), "goods"), 2);
    test::TempShop empty;
    const db::GoodsImport r = db::importGoods(empty.db(), file, kToday);
    ASSERT_TRUE(r.ok) << r.problems.join(u'\n').toStdString();
    EXPECT_EQ(goodsRows(empty.db()).replace(QStringLiteral("∅"), QString()), before);
    // The till finds the imported item and sells it at its price; the hidden one it does not find.
    const QString sold = empty.db().scalar(QStringLiteral("select barcode from goods where goods_id=2")).toString();
    const QString hidden = empty.db().scalar(QStringLiteral("select barcode from goods where goods_id=1")).toString();
    till::GoodsLookup lookup(empty.db());
    const auto rows = lookup.FindGoodsExact(sold);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows.front().price, 12.35);
    EXPECT_DOUBLE_EQ(rows.front().price2, 0.1);
    // The hidden item must not be found by exact lookup.
    EXPECT_TRUE(lookup.FindGoodsExact(hidden).empty());
}

TEST(GoodsCsv, ShopToolImportsAllOrNothingAndExportsBesideAndRenamed) {
    test::TempShop shop;
    const QString home = AppPath();
    const QString good = shop.path(QStringLiteral("good.csv")), bad = shop.path(QStringLiteral("bad.csv"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(bad, QStringLiteral("barcode,price\nA1,1\nA2,x\nA1,2\n").toUtf8());
    // The good file is GB18030, so the tool must detect the encoding from the bytes.
    write(good, toGb18030(QStringLiteral("barcode,name,price\nA1,王五牌,2.5\n")));
    auto shopdb = [&](const QStringList& args) {
        return test::runProgram(QStringLiteral(SHOPDB_EXE), QStringList{QStringLiteral("--home"), home} + args);
    };
    const test::ProcessResult refused = shopdb({QStringLiteral("import"), QStringLiteral("goods"), bad});
    EXPECT_EQ(refused.exitCode, 1);
    // stderr holds one line per problem followed by a closing summary, three lines in all.
    const QStringList said = refused.err.trimmed().split(u'\n');
    ASSERT_EQ(said.size(), 3) << refused.err.toStdString();
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("第3行: price 不是数字")));
    EXPECT_TRUE(said[1].startsWith(QStringLiteral("第4行: 条码 A1 与第2行重复")));
    EXPECT_EQ(said[2], QStringLiteral("没有导入任何商品"));
    EXPECT_EQ(count(shop.db(), "goods"), 0);
    const test::ProcessResult imported = shopdb({QStringLiteral("import"), QStringLiteral("goods"), good});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(QStringLiteral("已导入 1 个商品")));
    const QString out = shop.path(QStringLiteral("out.csv"));
    // out.csv exists before the export, which must replace its contents.
    write(out, QByteArrayLiteral("old contents"));
    EXPECT_EQ(shopdb({QStringLiteral("export"), QStringLiteral("goods"), out}).exitCode, 0);
    QString text;
    ASSERT_TRUE(readTextFile(out, text));
    // The exported row shows empty goods_no and class_name, g_type 1 and price 2.5.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nA1,,王五牌,1,,2.5,"))) << text.toStdString();
    // Only one entry matching out.csv* may remain in the folder, so the export leaves no second
    // file of that name beside it.
    EXPECT_EQ(QDir(shop.folder()).entryList({QStringLiteral("out.csv*")}, QDir::Files).size(), 1);
    // A folder that does not exist: the tool says so.
    const test::ProcessResult failed =
        shopdb({QStringLiteral("export"), QStringLiteral("goods"), shop.path(QStringLiteral("no/such/x.csv"))});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("无法写入文件")));
    // With the file argument missing, the exit code is 2, which differs from the 1 given for
    // refused data or a failed write.
    EXPECT_EQ(shopdb({QStringLiteral("import"), QStringLiteral("goods")}).exitCode, 2);
}
