/*
 * Tests for the encrypted database connection. A TempShop fixture makes a shop folder holding
 * dat.db, and each test checks one rule of Connection, Query, the ExecSql/OpenSql helpers or
 * Transaction. The file on disk must be unreadable without the key. Failed opens and bad SQL must
 * come back as a DbError with a readable message. Bound parameters and containsPattern must keep
 * text literal. A Transaction must roll back unless committed, a second connection must wait for a
 * held lock, and every built program must link the cipher library and not plain SQLite.
 */
#include "db/connection.h"
#include "db/sqlroutines.h"
#include "db/textscramble.h"
#include "programs.h"
#include "support/shopfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <thread>

using namespace shop;
using namespace shop::db;

TEST(Connection, FileIsEncryptedAndPlainSqliteCannotReadIt) {
    test::TempShop shop;
    QFile file(shop.path(QStringLiteral("dat.db")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A plain SQLite file starts with this 16-byte header text, so an encrypted file must differ
    // here; the size check shows the file holds at least 16 bytes.
    const QByteArray head = file.read(16);
    EXPECT_EQ(head.size(), 16);
    EXPECT_NE(head, QByteArray("SQLite format 3\0", 16));

    // The sqlite3 command-line tool gets the file with no key, so it must fail; either error text
    // is accepted, and the tool's stderr is printed when neither appears.
    const test::ProcessResult plain = test::runProgram(
        QStringLiteral("sqlite3"), {shop.path(QStringLiteral("dat.db")), QStringLiteral("select * from member;")});
    EXPECT_NE(plain.exitCode, 0);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("not a database")) ||
                plain.err.contains(QStringLiteral("encrypted")))
        << plain.err.toStdString();
}

TEST(Connection, WrongKeyOrMissingFileIsAClearMessage) {
    test::TempShop shop;
    try {
        // A wrong key must throw, and the message must mention the password (密码) rather than only
        // carry the engine's text.
        Connection::open(shop.path(QStringLiteral("dat.db")), QByteArrayLiteral("wrong"));
        FAIL() << "a wrong key opened the file";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("密码"))) << e.message().toStdString();
    }
    try {
        // A missing path must be refused rather than created as a new empty database; here the
        // whole message is compared.
        Connection::open(shop.path(QStringLiteral("none.db")), databasePassword());
        FAIL() << "a missing file opened";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("数据库文件不存在"));
    }
    // A damaged file: garbage where the pages should be.
    QFile junk(shop.path(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' are neither a valid header nor decryptable pages, so opening must throw
    // DbError; its message is not checked.
    junk.write(QByteArray(8192, 'x'));
    junk.close();
    EXPECT_THROW(Connection::open(junk.fileName(), databasePassword()), DbError);
}

TEST(Connection, AwkwardTextIsStoredAndFoundBackExactly) {
    test::TempShop shop;
    // Each text holds quotes, LIKE wildcards, comment markers, a four-byte emoji or 300
    // characters, and must pass through bound parameters unchanged in all three columns.
    const QString texts[] = {QStringLiteral("O'Brien"), QStringLiteral("50%off"), QStringLiteral("a_b"),
                             QStringLiteral("x';--"), QStringLiteral("会员😀卡"), QStringLiteral("'; drop table member;--"),
                             QString(300, u'长')};
    Query insert(shop.db());
    Query find(shop.db());
    for (const QString& text : texts) {
        ExecSql(insert, QStringLiteral("insert into member(card_id,name,tel) values(:c,:n,:t)"),
                {{QStringLiteral("c"), text}, {QStringLiteral("n"), text}, {QStringLiteral("t"), text}});
        // The row is read back under the name "NAME" while the insert wrote name, so value()
        // lookups are expected to ignore case.
        OpenSql(find, QStringLiteral("select *,(addup-exchange)as jifen from member where card_id=:c"),
                {{QStringLiteral("c"), text}});
        ASSERT_FALSE(find.eof()) << text.toStdString();
        EXPECT_EQ(find.value(QStringLiteral("NAME")).toString(), text);
        EXPECT_EQ(find.value(QStringLiteral("jifen")).toDouble(), 0.0);
        // One named parameter, :b, fills both placeholders, so a single binding must serve every
        // use of the name.
        ExecSql(insert, QStringLiteral("insert into goods(barcode,name) values(:b,:b)"), {{QStringLiteral("b"), text}});
        OpenSql(find, QStringLiteral("select name from goods where barcode=:b"), {{QStringLiteral("b"), text}});
        ASSERT_FALSE(find.eof());
        EXPECT_EQ(find.value(0).toString(), text);
    }
    // All seven card_id values differ, so one member row per text is expected and none was lost or
    // merged.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from member")).toInt(), int(std::size(texts)));
}

TEST(Connection, ContainsPatternMatchesPercentAndUnderscoreLiterally) {
    test::TempShop shop;
    // Each name with a wildcard has a look-alike that matches only if the wildcard stays active:
    // 50%off beside 500off, and a_b beside axb.
    for (const char* name : {"50%off", "500off", "a_b", "axb"})
        shop.db().exec(QStringLiteral("insert into goods(name) values(:n)"), {{QStringLiteral("n"), QString::fromLatin1(name)}});
    // The query names backslash as the LIKE escape, so containsPattern's output is expected to
    // escape % and _ with that character and wrap the text for a match anywhere.
    auto count = [&](const QString& typed) {
        return shop.db()
            .scalar(QStringLiteral("select count(*) from goods where name like :p escape '\\'"),
                    {{QStringLiteral("p"), containsPattern(typed)}})
            .toInt();
    };
    // Traced: "%" must find only 50%off (unescaped it would match all four); "_" only a_b; "0%o"
    // only 50%off, not 500off; "off" both 50%off and 500off.
    EXPECT_EQ(count(QStringLiteral("%")), 1);
    EXPECT_EQ(count(QStringLiteral("_")), 1);
    EXPECT_EQ(count(QStringLiteral("0%o")), 1);
    EXPECT_EQ(count(QStringLiteral("off")), 2);
}

TEST(Connection, MissingParameterAndSqlErrorsCarryTheEngineMessage) {
    test::TempShop shop;
    Query query(shop.db());
    try {
        // The expected message starts with the explanation for SQLITE_ERROR, then a newline and
        // the engine's own text in full-width brackets; engineText() gives that text bare.
        OpenSql(query, QStringLiteral("select * from nosuchtable"));
        FAIL();
    } catch (const DbError& e) {
        // Said in Chinese, with the engine's own text kept on its own line.
        EXPECT_TRUE(e.message().startsWith(engineErrorExplanation(SQLITE_ERROR))) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\n（no such table: nosuchtable）")))
            << e.message().toStdString();
        EXPECT_EQ(e.engineText(), QStringLiteral("no such table: nosuchtable"));
    }
    // A named parameter that is never bound must throw rather than run with NULL in its place.
    EXPECT_THROW(OpenSql(query, QStringLiteral("select * from goods where barcode=:b")), DbError);
    // The query is usable again after an error.
    OpenSql(query, QStringLiteral("select count(*) as n from goods"));
    EXPECT_EQ(query.value(QStringLiteral("n")).toInt(), 0);
}

TEST(Connection, TransactionRollsBackUnlessCommitted) {
    test::TempShop shop;
    try {
        // The Transaction is destroyed during unwinding without commit(), so its destructor must
        // roll back the insert, leaving sales empty.
        Transaction transaction(shop.db());
        shop.db().exec(QStringLiteral("insert into sales(sales_No,sales_name) values('01','甲')"));
        throw DbError(QStringLiteral("stop"));
    } catch (const DbError&) {
    }
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from sales")).toInt(), 0);
    {
        Transaction transaction(shop.db());
        shop.db().exec(QStringLiteral("insert into sales(sales_No,sales_name) values('01','甲')"));
        // commit() before the end of the scope keeps the row; the destructor that follows must not
        // undo it.
        transaction.commit();
    }
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from sales")).toInt(), 1);
    // After commit and destruction, no transaction may remain open on the connection.
    EXPECT_FALSE(shop.db().inTransaction());
}

TEST(Connection, SecondProgramWaitsForTheLockInsteadOfFailing) {
    test::TempShop shop;
    // A second connection to the same file plays the part of another program.
    auto other = Connection::open(shop.path(QStringLiteral("dat.db")), databasePassword());
    auto transaction = std::make_unique<Transaction>(shop.db());
    shop.db().exec(QStringLiteral("insert into sales(sales_No,sales_name) values('01','甲')"));
    // After 300 ms the helper thread commits, releasing the write lock the first connection has
    // held since its insert.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        transaction->commit();
    });
    // Blocks until the first connection commits, then succeeds.
    other->exec(QStringLiteral("insert into sales(sales_No,sales_name) values('02','乙')"));
    release.join();
    // Two rows show that the blocked insert ran once the lock was free rather than failing at
    // once.
    EXPECT_EQ(other->scalar(QStringLiteral("select count(*) from sales")).toInt(), 2);
}

TEST(Connection, NoProgramLoadsThePlainSqliteLibrary) {
    // SHOP_EXECUTABLES holds the built program paths joined with '|'.
    const QStringList programs = QString::fromUtf8(SHOP_EXECUTABLES).split(u'|');
    for (const QString& program : programs) {
        // ldd lists the shared libraries each program resolves: libsqlcipher must appear and
        // libsqlite3 must not.
        const test::ProcessResult ldd = test::runProgram(QStringLiteral("ldd"), {program});
        ASSERT_EQ(ldd.exitCode, 0) << program.toStdString();
        EXPECT_TRUE(ldd.out.contains(QStringLiteral("libsqlcipher"))) << program.toStdString();
        EXPECT_FALSE(ldd.out.contains(QStringLiteral("libsqlite3"))) << program.toStdString() << "\n"
                                                                     << ldd.out.toStdString();
    }
}
