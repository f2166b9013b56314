// A till killed in the middle of holding, recalling or removing a held sale never lists a sale
// without its whole basket and never loses another held sale. Each case runs the operation in
// a forked child that kills itself with SIGKILL right before or right after the k-th change it
// makes to the disk (a write, a sync, a rename, a deletion).
#include "../basketlines.h"
#include "support/shopfixture.h"
#include "till/held/heldbasket.h"
#include "till/held/heldfiles.h"
#include "till/held/heldstore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;
using namespace shop::till;
using namespace shop::till::held;

namespace {

int killAt = 0;
int counted = 0;

HeldSale saleOf(int n) {
    HeldSale sale;
    for (int i = 0; i < 3; ++i) {
        BasketLine line = test::basketLine({});
        line.set(Sub::Name, QStringLiteral("第%1单第%2行").arg(n).arg(i));
        sale.lines.push_back(line);
    }
    sale.sum = QStringLiteral("30.00");
    sale.by = QStringLiteral("收银员");
    return sale;
}

const QDateTime kAt(QDate(2025, 6, 30), QTime(9, 30));

enum class Operation { Hold, Recall, Remove };

class HeldCrash : public ::testing::TestWithParam<Operation> {
protected:
    void SetUp() override {
        for (int n = 0; n < 2; ++n) {
            const HoldResult held = store.hold(saleOf(n), kAt);
            ASSERT_TRUE(held.ok);
            expected[held.serial] = saleOf(n).lines;
            serials.append(held.serial);
        }
        snapshot = files();
    }

    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(shop.folder()).entryList(QDir::Files)) {
            if (name == QStringLiteral("hlist.xml") || name.endsWith(QStringLiteral(".txt")) ||
                name.endsWith(QStringLiteral(".part"))) {
                QFile f(shop.path(name));
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                out[name] = f.readAll();
            }
        }
        return out;
    }

    void restore() {
        for (const auto& [name, bytes] : files())
            if (!snapshot.count(name))
                QFile::remove(shop.path(name));
        for (const auto& [name, bytes] : snapshot) {
            QFile f(shop.path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
    }

    // Runs the operation in a child killed at change `k` (0: never). Returns the changes the
    // child passed and whether it was killed.
    std::pair<int, bool> runChild(int k) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            killAt = k;
            counted = 0;
            setChangeObserver([] {
                if (++counted == killAt)
                    raise(SIGKILL);
            });
            bool ok = false;
            switch (GetParam()) {
            case Operation::Hold:
                ok = store.hold(saleOf(2), kAt).ok;
                break;
            case Operation::Recall:
                ok = store.recall(serials[0]).ok;
                break;
            case Operation::Remove:
                ok = store.remove(serials[1]).ok;
                break;
            }
            _exit(ok ? std::min(counted, 200) : 201);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return {k, true};
        }
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_LE(WEXITSTATUS(status), 200) << "the child's operation failed";
        return {WEXITSTATUS(status), false};
    }

    test::TempShop shop;
    HeldStore store{shop.folder()};
    std::map<QString, std::vector<BasketLine>> expected;
    QStringList serials;
    std::map<QString, QByteArray> snapshot;
};

} // namespace

TEST_P(HeldCrash, EveryListedSaleRecallsWholeAndNoOtherIsLost) {
    const auto [points, killed] = runChild(0);
    ASSERT_FALSE(killed);
    ASSERT_GE(points, 4);
    expected[HeldStore::serialAt(kAt.addSecs(2))] = saleOf(2).lines;

    int before = 0, after = 0;
    for (int k = 1; k <= points + 1; ++k) {
        SCOPED_TRACE(k);
        restore();
        const auto [passed, wasKilled] = runChild(k);
        EXPECT_EQ(wasKilled, k <= points) << passed;

        const HeldListing listing = store.entries();
        EXPECT_TRUE(listing.notice.isEmpty()) << listing.notice.toStdString();
        QStringList listed;
        for (const HeldEntry& entry : listing.entries) {
            listed.append(entry.no);
            QFile basket(store.basketPath(entry.no));
            ASSERT_TRUE(basket.open(QIODevice::ReadOnly)) << entry.no.toStdString();
            const auto lines = parseBasketFile(basket.readAll());
            ASSERT_TRUE(lines) << entry.no.toStdString();
            EXPECT_EQ(*lines, expected.at(entry.no));
        }
        // The sales the operation does not touch are there whatever happened.
        const QString touched = GetParam() == Operation::Recall   ? serials[0]
                                : GetParam() == Operation::Remove ? serials[1]
                                                                  : QString();
        for (const QString& serial : serials) {
            if (serial != touched) {
                EXPECT_TRUE(listed.contains(serial)) << serial.toStdString();
            }
        }
        // The operated one is either still (or already) listed whole, or gone.
        const bool done = GetParam() == Operation::Hold ? listed.size() == 3 : listed.size() == 1;
        (done ? after : before) += 1;
    }
    // Killed early the operation had not happened; killed late it had.
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    setChangeObserver({});
}

std::string operationName(const ::testing::TestParamInfo<Operation>& info) {
    switch (info.param) {
    case Operation::Hold:
        return "Hold";
    case Operation::Recall:
        return "Recall";
    case Operation::Remove:
        return "Remove";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Operations, HeldCrash,
                         ::testing::Values(Operation::Hold, Operation::Recall, Operation::Remove), operationName);
