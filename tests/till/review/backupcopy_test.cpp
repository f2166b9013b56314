// The copy of the database after a sale ("最新备份.nBAK") on the real till window: it runs in the
// background while the cashier goes on, holds one moment of the file, never runs twice at once,
// and is given up cleanly when the till closes. The copy's pace is held by a gate in the test, so
// that "while the copy runs" is certain rather than a matter of timing.
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/textscramble.h"
#include "till/mainform.h"
#include "till/salewindow.h"
#include "till/settle/latestbackupworker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace shop;
using namespace shop::till;

namespace {

// Holds the copy between its steps until the test opens it (or the copy is told to stop), and
// notes how many copies were ever between steps at once.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> steps{0};
    std::atomic<int> inside{0};
    std::atomic<int> most{0};

    static db::DatabaseCopy::Pause pauseOf(const std::shared_ptr<Gate>& gate) {
        return [gate](const std::atomic<bool>& stop) {
            ++gate->steps;
            const int now = ++gate->inside;
            int seen = gate->most;
            while (now > seen && !gate->most.compare_exchange_weak(seen, now)) {
            }
            // Twenty seconds at the most, so that a copy that is never stopped fails the test
            // rather than hanging it.
            for (int i = 0; i < 10000 && !gate->open && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            --gate->inside;
        };
    }
};

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files in the backup folder other than the copies themselves: partial files, journals, logs.
QStringList leftovers() {
    QStringList names = QDir(db::backupFolder()).entryList(QDir::Files);
    names.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".nBAK")); });
    return names;
}

struct CopyContents {
    QString integrity;
    QString journalMode;
    QStringList orders;
    int ordersWithoutAllLines = -1;
};

CopyContents openCopy(const QString& path) {
    CopyContents c;
    auto copy = db::Connection::open(path, db::databasePassword());
    c.integrity = copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    c.journalMode = copy->scalar(QStringLiteral("PRAGMA journal_mode")).toString();
    db::Query q(*copy);
    q.setSql(QStringLiteral("select order_id from orderlist order by order_id"));
    for (q.open(); !q.eof(); q.next())
        c.orders.append(q.value(0).toString());
    c.ordersWithoutAllLines =
        copy->scalar(QStringLiteral("select count(*) from orderlist o where (select count(*) from order_detail d "
                                    "where d.order_id=o.order_id)<>1"))
            .toInt();
    return c;
}

class BackupCopyWindow : public test::SaleWindow {
protected:
    void SetUp() override {
        start();
        till.addGood(QStringLiteral("6901"), QStringLiteral("矿泉水"), 2.5);
        till.addGood(QStringLiteral("6902"), QStringLiteral("面包"), 6);
    }
    ~BackupCopyWindow() override {
        // The copy may still stand at the gate: let it go before the gate does.
        gate->open = true;
        till.form.reset();
    }

    LatestBackupWorker& worker() { return form().latestBackup(); }

    // The copier copies two pages a step and waits at the gate after each step.
    void paceTheCopy(std::vector<int> draws) {
        auto next = std::make_shared<std::vector<int>>(std::move(draws));
        worker().setDraw([next] {
            if (next->empty())
                return 0;
            const int draw = next->front();
            next->erase(next->begin());
            return draw;
        });
        worker().setPagesPerStep(2);
        worker().setPause(Gate::pauseOf(gate));
        QObject::connect(
            &worker(), &LatestBackupWorker::copyFinished, &form(),
            [this](bool ok, const QString&) {
                ++finished;
                copiesOk += ok;
            },
            Qt::QueuedConnection);
    }

    // A whole sale at the keyboard: Home to the card field, Enter (no member), the code, Enter,
    // Enter again to pay, the cash, Enter, Page Down. Returns the receipt number.
    QString sell(const QString& code) {
        press(Qt::Key_Home);
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), form().barcodeinputEdit);
        QTest::keyClicks(focused(), code);
        press(Qt::Key_Return);
        EXPECT_EQ(form().basket().size(), 1);
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), form().receivemoneyEdit);
        QTest::keyClicks(focused(), QStringLiteral("50"));
        press(Qt::Key_Return);
        const int before = db().scalar(QStringLiteral("select count(*) from orderlist")).toInt();
        press(Qt::Key_PageDown);
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), before + 1)
            << "Page Down did not settle";
        EXPECT_TRUE(form().basket().isEmpty());
        return form().OrderSerial;
    }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }

    bool waitForCopies(int count) {
        return QTest::qWaitFor([&] { return finished >= count && !worker().isCopying(); }, 30000);
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    int finished = 0;
    int copiesOk = 0;
};

enum class During { NextScan, SaleNotDrawn, SaleDrawn, CloseTill };

struct Case {
    const char* name;
    bool latestFileExists;
    std::vector<int> draws;
    During during;
    int copiesBegun;     // at the end
    int ordersInTheCopy; // 0: the old copy stays as it was
};

const Case kCases[] = {
    {"copy drawn: the next scan goes in while it runs", true, {2}, During::NextScan, 1, 1},
    {"a sale during the copy is not in it: one moment", true, {2, 0}, During::SaleNotDrawn, 1, 1},
    {"a draw during the copy is remembered, not run beside it", true, {2, 2}, During::SaleDrawn, 2, 2},
    {"the till closes mid-copy: old copy whole, no partial file", true, {2}, During::CloseTill, 1, 0},
    {"no 最新备份.nBAK: no copy", false, {2, 2}, During::SaleDrawn, 0, 0},
};

} // namespace

TEST_F(BackupCopyWindow, CopyAfterASaleRunsBesideTheTill) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh window and a fresh backup folder.
        gate->open = true;
        till.form.reset();
        QDir(db::backupFolder()).removeRecursively();
        QDir().mkpath(db::backupFolder());
        gate = std::make_shared<Gate>();
        finished = copiesOk = 0;
        start();

        QByteArray oldCopy;
        if (c.latestFileExists) {
            ASSERT_TRUE(db::copyDatabase(db(), db::latestBackupPath()));
            oldCopy = fileBytes(db::latestBackupPath());
        }
        const QStringList ordersBefore = c.latestFileExists ? openCopy(db::latestBackupPath()).orders : QStringList();
        paceTheCopy(c.draws);

        const QString first = sell(QStringLiteral("6901"));
        if (c.copiesBegun > 0) {
            ASSERT_TRUE(worker().isCopying());
            ASSERT_TRUE(QTest::qWaitFor([&] { return gate->steps > 0; }, 10000));
            EXPECT_TRUE(QFileInfo::exists(db::DatabaseCopy::partialPath(db::latestBackupPath())));
        }

        QString second;
        switch (c.during) {
        case During::NextScan:
            // The cashier's next customer: Enter in the card field, then the scan.
            press(Qt::Key_Return);
            ASSERT_EQ(focused(), form().barcodeinputEdit);
            QTest::keyClicks(focused(), QStringLiteral("6902"));
            press(Qt::Key_Return);
            EXPECT_EQ(form().basket().size(), 1);
            EXPECT_TRUE(form().barcodeinputEdit->text().isEmpty());
            EXPECT_TRUE(worker().isCopying()) << "the scan waited for the copy";
            break;
        case During::SaleNotDrawn:
        case During::SaleDrawn:
            second = sell(QStringLiteral("6902"));
            if (c.copiesBegun > 0) {
                EXPECT_TRUE(worker().isCopying());
            }
            EXPECT_LE(worker().copiesBegun(), 1) << "a second copy began beside the first";
            break;
        case During::CloseTill: {
            form().canexit = true;
            form().close();
            QElapsedTimer closing;
            closing.start();
            till.form.reset();
            // The gate never opens: the close does not wait for the copy's remaining steps.
            EXPECT_LT(closing.elapsed(), 5000);
            break;
        }
        }

        if (c.during != During::CloseTill) {
            gate->open = true;
            ASSERT_TRUE(waitForCopies(c.copiesBegun));
            EXPECT_EQ(worker().copiesBegun(), c.copiesBegun);
            EXPECT_EQ(copiesOk, c.copiesBegun);
            EXPECT_FALSE(form().status1->text().contains(QStringLiteral("备份出错")));
        }
        EXPECT_LE(gate->most.load(), 1) << "two copies ran at once";
        EXPECT_EQ(leftovers(), QStringList());

        if (!c.latestFileExists) {
            EXPECT_FALSE(QFileInfo::exists(db::latestBackupPath()));
            continue;
        }
        if (c.ordersInTheCopy == 0) {
            EXPECT_EQ(fileBytes(db::latestBackupPath()), oldCopy);
            continue;
        }
        const CopyContents copy = openCopy(db::latestBackupPath());
        EXPECT_EQ(copy.integrity, QStringLiteral("ok"));
        EXPECT_EQ(copy.journalMode, QStringLiteral("delete")) << "the copy should stand alone";
        EXPECT_EQ(copy.ordersWithoutAllLines, 0);
        QStringList expected = ordersBefore;
        expected.append(first);
        if (c.ordersInTheCopy == 2)
            expected.append(second);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(copy.orders, expected);
        EXPECT_EQ(leftovers(), QStringList()) << "opening the copy left files beside it";
    }
}

TEST_F(BackupCopyWindow, AFailedCopyIsShownAndTheOldCopyKept) {
    ASSERT_TRUE(db::copyDatabase(db(), db::latestBackupPath()));
    const QByteArray oldCopy = fileBytes(db::latestBackupPath());
    // A folder stands where the copy would be written.
    ASSERT_TRUE(QDir().mkpath(db::DatabaseCopy::partialPath(db::latestBackupPath()) + QStringLiteral("/busy")));
    gate->open = true;
    paceTheCopy({2});

    sell(QStringLiteral("6901"));
    ASSERT_TRUE(waitForCopies(1));
    EXPECT_EQ(copiesOk, 0);
    EXPECT_TRUE(form().status1->text().startsWith(QStringLiteral("备份出错，请检查数据库！")))
        << form().status1->text().toStdString();
    EXPECT_EQ(fileBytes(db::latestBackupPath()), oldCopy);
}
