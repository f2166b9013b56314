/*
 * Tests Dataset over the mtype table. The fixture replaces the table's rows with three level names
 * and rates, then opens a Dataset on that table. Each test drives one feature: reading,
 * edit/post/cancel, insert, remove, filtering, refresh or bound queries. Each test checks both the
 * in-memory rows and the table itself through stored().
 */
#include "console/grid/dataset.h"
#include "support/shopfixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

class Datasets : public ::testing::Test {
protected:
    void SetUp() override {
        // Clearing first makes the three rows below the only ones, whatever the shop's database
        // already held.
        db().execScript(QStringLiteral("delete from mtype"));
        for (const auto& [name, rate] : {std::pair{u"普通卡", 100}, {u"银卡", 95}, {u"金卡", 90}})
            db().exec(QStringLiteral("insert into mtype(mtype,mrate) values(:m,:r)"),
                      {{QStringLiteral("m"), QString::fromUtf16(name)}, {QStringLiteral("r"), rate}});
        // open() reads the rows; the tests take current() to be 0 right after it.
        levels.setTable(QStringLiteral("mtype"));
        levels.open();
    }
    db::Connection& db() { return shop.db(); }
    // Renders the table as name=rate pairs in type_id order, e.g. "普通卡=100,银卡=95,金卡=90" after
    // SetUp; it reads the database, so pending edits do not show.
    QString stored() {
        return db()
            .scalar(QStringLiteral("select group_concat(mtype||'='||mrate, ',') from (select * from mtype order "
                                   "by type_id)"))
            .toString();
    }

    test::TempShop shop;
    // Members are built in declaration order, so shop exists before levels takes its connection.
    Dataset levels{shop.db(), QStringLiteral("mtypeTbl")};
};

} // namespace

TEST_F(Datasets, ReadsTheTableInOrderWithItsTypes) {
    ASSERT_EQ(levels.rowCount(), 3);
    EXPECT_EQ(levels.fields(),
              (QStringList{QStringLiteral("type_id"), QStringLiteral("mtype"), QStringLiteral("mrate")}));
    // Field names are matched regardless of case: "MTYPE" finds mtype.
    EXPECT_EQ(levels.value(1, QStringLiteral("MTYPE")).toString(), QStringLiteral("银卡"));
    EXPECT_EQ(levels.value(1, QStringLiteral("mrate")).typeId(), QMetaType::LongLong);
    // The column index 2 is mrate, by the order fields() reports.
    EXPECT_TRUE(levels.isNumber(1, 2));
    EXPECT_EQ(levels.current(), 0);
}

TEST_F(Datasets, EditPostAndCancelWriteOnlyWhatWasPosted) {
    levels.setCurrent(1);
    // The apostrophe in the value must reach the table unchanged through post().
    levels.setField(QStringLiteral("mtype"), QStringLiteral("银卡'VIP"));
    levels.setField(QStringLiteral("mrate"), 93);
    EXPECT_EQ(levels.state(), Dataset::State::Edit);
    // setField only changes the row in memory; the table still holds the old values until post().
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,银卡=95,金卡=90"));
    levels.post();
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,银卡'VIP=93,金卡=90"));

    levels.setField(QStringLiteral("mrate"), 1);
    // cancel() after a fresh edit restores the posted 93 in memory and writes nothing.
    levels.cancel();
    EXPECT_EQ(levels.value(1, QStringLiteral("mrate")).toInt(), 93);
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,银卡'VIP=93,金卡=90"));
}

TEST_F(Datasets, InsertTakesTheTablesDefaultsAndCancelDropsTheRow) {
    // insert() appends a row after the three existing ones and makes it current, index 3; cancel()
    // removes it again.
    levels.insert();
    EXPECT_EQ(levels.rowCount(), 4);
    EXPECT_EQ(levels.current(), 3);
    levels.cancel();
    EXPECT_EQ(levels.rowCount(), 3);

    levels.insert();
    levels.setField(QStringLiteral("mtype"), QStringLiteral("钻石卡"));
    levels.post();
    // Only mtype was set, so the stored rate 100 comes from the table; the posted row then carries
    // a positive type_id equal to rowId.
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,银卡=95,金卡=90,钻石卡=100"));
    EXPECT_EQ(levels.value(3, QStringLiteral("mrate")).toInt(), 100);
    EXPECT_GT(levels.value(3, QStringLiteral("type_id")).toLongLong(), 0);
    EXPECT_EQ(levels.rowId(3), levels.value(3, QStringLiteral("type_id")).toLongLong());
}

TEST_F(Datasets, RemoveDeletesTheCurrentRowAndMovesToTheNext) {
    levels.setCurrent(1);
    // Removing row 1 leaves current on the row that followed it, 金卡, now at index 1.
    levels.remove();
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,金卡=90"));
    EXPECT_EQ(levels.rowCount(), 2);
    EXPECT_EQ(levels.value(levels.current(), QStringLiteral("mtype")).toString(), QStringLiteral("金卡"));
}

TEST_F(Datasets, ARefusedPostStaysInEditAndSaysWhy) {
    // The unique index makes renaming row 2 to row 0's name fail inside post(), which throws
    // DbError and stays in Edit.
    db().execScript(QStringLiteral("create unique index mtype_name on mtype(mtype)"));
    levels.setCurrent(2);
    levels.setField(QStringLiteral("mtype"), QStringLiteral("普通卡"));
    try {
        levels.post();
        FAIL() << "a second 普通卡 was stored";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("已经存在"))) << e.message().toStdString();
    }
    EXPECT_EQ(levels.state(), Dataset::State::Edit);
    EXPECT_EQ(stored(), QStringLiteral("普通卡=100,银卡=95,金卡=90"));
}

TEST_F(Datasets, FilterHidesRowsAndRefreshKeepsTheCurrentRecord) {
    QSignalSpy resets(&levels, &Dataset::reset);
    // Rates 95 and 90 pass, so rows 1 and 2 show; the current row 0 is hidden and moves to 1, and
    // one reset is emitted.
    levels.setFilter([](const Dataset& d, int row) { return d.value(row, QStringLiteral("mrate")).toInt() < 100; });
    EXPECT_EQ(levels.visibleRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(levels.current(), 1); // the hidden current row gave way to the first shown
    EXPECT_EQ(resets.count(), 1);

    levels.setCurrent(2);
    db().exec(QStringLiteral("delete from mtype where mtype='普通卡'"));
    // After the outside delete, refresh() reloads two rows and follows the record 金卡 from index 2
    // to index 1.
    levels.refresh();
    EXPECT_EQ(levels.rowCount(), 2);
    EXPECT_EQ(levels.value(levels.current(), QStringLiteral("mtype")).toString(), QStringLiteral("金卡"));
}

TEST_F(Datasets, AStatementWithBoundValuesIsReadOnly) {
    Dataset query(db(), QStringLiteral("tempQuery"));
    // The value is bound, not spliced into the text, so it matches no name and the result is
    // empty.
    query.setQuery(QStringLiteral("select mtype, mrate from mtype where mtype=:m"),
                   {{QStringLiteral("m"), QStringLiteral("x' or '1'='1")}});
    query.open();
    EXPECT_EQ(query.rowCount(), 0);
    query.setQuery(QStringLiteral("select mtype, mrate*1.5 as r from mtype where mrate<:r"),
                   {{QStringLiteral("r"), 100}});
    query.open();
    ASSERT_EQ(query.rowCount(), 2);
    // Rates below 100 are 95 and 90; row 0 gives 95 × 1.5 = 142.5.
    EXPECT_DOUBLE_EQ(query.value(0, QStringLiteral("r")).toDouble(), 142.5);
    EXPECT_FALSE(query.isEditable());
    // A statement set by setQuery is read-only, and edit() refuses with DbError.
    EXPECT_THROW(query.edit(), db::DbError);
}
