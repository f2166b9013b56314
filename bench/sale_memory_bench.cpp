// Memory and time per sale over a long day at the till: the real window offscreen on a new shop,
// each sale keyed in as a cashier does (card number on every other sale, three scans, the cash,
// Page Down), at the pace the program allows, so that many sales fall in one second.
// Prints the resident memory after a warm-up and after the measured sales, the growth per sale,
// and the time per sale.
//   sale_memory_bench [--sales N] [--warmup N]      (release build, QT_QPA_PLATFORM=offscreen)
#include "db/connection.h"
#include "db/shopsetup.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "till/mainform.h"
#include "till/startup/loginform.h"
#include "till/startup/tdm.h"
#include "till/tillsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace shop;
using namespace shop::till;

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "sale_memory_bench: %s\n", why);
    std::exit(1);
}

// VmRSS of this process, in kilobytes.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Bytes the program holds from the allocator: small blocks and the large ones it maps on their own.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

class Till {
public:
    explicit Till(const QString& home) {
        setAppPath(home);
        QFile ini(TillSettings::filePath());
        if (!ini.open(QIODevice::WriteOnly))
            fail("cannot write the settings file");
        ini.write("[cash]\ndayin=1\n"); // no printer at the bench
        ini.close();
        dm_ = std::make_unique<TDM>(db::openShopDatabase(home + QStringLiteral("/dat.db")), false);
        db::Connection& c = dm_->connection();
        {
            db::Transaction t(c);
            for (int i = 0; i < 3; ++i)
                c.exec(QStringLiteral("insert into goods(barcode,name,price,costprice,amount,addup_rate) "
                                      "values(:b,:n,:p,1,1000000,1)"),
                       {{QStringLiteral("b"), QStringLiteral("690100000%1").arg(i)},
                        {QStringLiteral("n"), QStringLiteral("商品%1").arg(i)},
                        {QStringLiteral("p"), 3.5 + i}});
            c.exec(
                QStringLiteral("insert into member(card_id,name,balance,status,enddate,discount,cardtype,addup,"
                               "buy_times,count,count_spent) values('M0001','会员',0,-1,'2099-12-31',95,0,0,0,0,0)"));
            t.commit();
        }
        seam_.modals.push_back([](QDialog& dialog) {
            auto& login = dynamic_cast<TloginForm&>(dialog);
            login.Edit1->setText(QString::fromUtf16(db::kInitialCashierPassword));
            login.loginBtn->click();
            return dialog.result();
        });
        form_ = std::make_unique<TmainForm>(*dm_, session_);
        if (!form_->FormCreate())
            fail("the cashier could not log in");
        form_->show();
        QApplication::setActiveWindow(form_.get());
        if (!QTest::qWaitForWindowActive(form_.get()))
            fail("the window did not become active");
    }

    // One sale keyed in from the card field to Page Down.
    void sale(int n) {
        if (n % 2 == 0)
            QTest::keyClicks(focus(), QStringLiteral("M0001"));
        QTest::keyClick(focus(), Qt::Key_Return); // the card (or none): on to the barcode field
        for (int i = 0; i < 3; ++i) {
            QTest::keyClicks(focus(), QStringLiteral("690100000%1").arg(i));
            QTest::keyClick(focus(), Qt::Key_Return);
        }
        QTest::keyClick(focus(), Qt::Key_Return); // on to paying
        if (focus() == form_->salesEdit)
            QTest::keyClick(focus(), Qt::Key_Return);
        QTest::keyClicks(focus(), QStringLiteral("20"));
        QTest::keyClick(focus(), Qt::Key_Return);
        if (focus() != form_->printBtn)
            fail("the cash did not lead to the settle button");
        QTest::keyClick(focus(), Qt::Key_PageDown);
        if (!form_->basket().isEmpty())
            fail("the sale was not settled");
        QCoreApplication::processEvents();
    }

    int orders() { return dm_->connection().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }

private:
    static QWidget* focus() {
        QWidget* widget = QApplication::focusWidget();
        if (!widget)
            fail("nothing has the focus");
        return widget;
    }

    ui::RecordingSeam seam_;
    std::unique_ptr<TDM> dm_;
    TillSession session_;
    std::unique_ptr<TmainForm> form_;
};

int option(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int sales = option(argc, argv, "--sales", 2000);
    const int warmup = option(argc, argv, "--warmup", 200);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/sale-memory-XXXXXX"));
    const db::SetupResult setup = db::initShopFolder(dir.path(), false);
    if (!setup.ok)
        fail("cannot make the shop");
    Till till(dir.path());

    for (int i = 0; i < warmup; ++i)
        till.sale(i);
    malloc_trim(0);
    const long before = residentKb();
    const sqlite3_int64 sqliteBefore = sqlite3_memory_used();
    const size_t heapBefore = heapInUse();
    const qint64 fileBefore = QFileInfo(dir.path() + QStringLiteral("/dat.db")).size();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < sales; ++i)
        till.sale(warmup + i);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    malloc_trim(0);
    const long after = residentKb();
    const sqlite3_int64 sqliteAfter = sqlite3_memory_used();
    const size_t heapAfter = heapInUse();
    const qint64 fileAfter = QFileInfo(dir.path() + QStringLiteral("/dat.db")).size();

    std::printf("sales: %d after %d warm-up (%d orders stored)\n", sales, warmup, till.orders());
    std::printf("resident: %ld KB before, %ld KB after: %+.3f KB per sale\n", before, after,
                double(after - before) / sales);
    // The engine's own memory (mostly its page cache, which fills up to its limit as the file
    // grows) apart from the rest of the program.
    const double engine = double(sqliteAfter - sqliteBefore) / 1024.0;
    std::printf("of which the database engine: %+.3f KB per sale (%lld KB in use; the file grew %+.3f KB per sale)\n",
                engine / sales, sqliteAfter / 1024, double(fileAfter - fileBefore) / 1024.0 / sales);
    std::printf("the rest of the program: %+.3f KB per sale\n", (double(after - before) - engine) / sales);
    // Memory the program holds on the heap, whatever the pages the allocator keeps around it.
    const double heap = (double(heapAfter) - double(heapBefore)) / 1024.0;
    std::printf("heap in use: %+.3f KB per sale, of which outside the database engine %+.3f KB per sale\n",
                heap / sales, (heap - engine) / sales);
    std::printf("time: %.2f ms per sale\n", seconds * 1000.0 / sales);
    return 0;
}
