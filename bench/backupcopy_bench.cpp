// The copy after a sale on a large shop, on the real till window offscreen. In turn, a sale
// settled with the copy of "最新备份.nBAK" drawn and the same sale without it: the time from Page
// Down to the barcode field taking the next scan, then of the next scans at a cashier's pace and of
// the next sale, both while the copy runs. Beside them the copy's own duration in the background,
// the same copy made alone on its own connection, and the old way: the whole file in one backup
// step on the till's connection, on the window's thread.
//   backupcopy_bench --home DIR [--rounds N] [--start-delay MS]
// DIR holds a generated shop (shopdb gen); its settings file is written (no receipt printing) and
// "最新备份.nBAK" is made in its backup folder.
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "till/mainform.h"
#include "till/settle/latestbackupworker.h"
#include "till/startup/loginform.h"
#include "till/startup/tdm.h"
#include "till/tillsettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

using namespace shop;
using namespace shop::till;

namespace {

// Lines of each sale beside the first; they are the scans made after the settlement.
constexpr int kLaterScans = 5;
// A cashier's pace between two scans.
constexpr int kScanGapMs = 300;

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "backupcopy_bench: %s\n", qPrintable(why));
    std::exit(1);
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The old way: the whole file in one backup step on the till's own connection.
double oldWayCopy(db::Connection& till, const QString& target) {
    const QString partial = target + QStringLiteral(".old");
    QFile::remove(partial);
    QElapsedTimer t;
    t.start();
    {
        auto copy = db::Connection::open(partial, db::databasePassword(), db::Connection::Mode::CreateIfMissing);
        sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", till.handle(), "main");
        if (!backup)
            fail(QStringLiteral("backup_init: ") + QString::fromUtf8(sqlite3_errmsg(copy->handle())));
        const int rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("backup_step: ") + QString::fromUtf8(sqlite3_errstr(rc)));
    }
    const double elapsed = ms(t);
    QFile::remove(partial);
    return elapsed;
}

// The new way alone: its own connection, in steps, on this thread.
double newWayAlone(const QString& datPath, const QString& target) {
    QElapsedTimer t;
    t.start();
    auto source = db::Connection::open(datPath, db::databasePassword());
    db::DatabaseCopy copy(*source, target);
    copy.setPagesPerStep(LatestBackupWorker::kPagesPerStep);
    if (copy.run() != db::DatabaseCopy::Result::Done)
        fail(QStringLiteral("copy: ") + copy.error());
    return ms(t);
}

class Till {
public:
    explicit Till(const QString& home) {
        setAppPath(home);
        QFile ini(TillSettings::filePath());
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[cash]\ndayin=1\n") < 0)
            fail(QStringLiteral("cannot write ") + ini.fileName());
        ini.close();
        dm_ = std::make_unique<TDM>(db::openShopDatabase(datFilePath()), false);
        seam_.modals.push_back([](QDialog& dialog) {
            auto& login = dynamic_cast<TloginForm&>(dialog);
            login.Edit1->setText(QString::fromUtf16(db::kInitialCashierPassword));
            login.loginBtn->click();
            return dialog.result();
        });
        form_ = std::make_unique<TmainForm>(*dm_, session_);
        if (!form_->FormCreate())
            fail(QStringLiteral("the cashier could not log in"));
        form_->show();
        QApplication::setActiveWindow(form_.get());
        if (!QTest::qWaitForWindowActive(form_.get()))
            fail(QStringLiteral("the window did not become active"));
        db::Query q(dm_->connection());
        q.setSql(QStringLiteral("select barcode from goods where hide=0 and price>0 and price<100 and "
                                "barcode like '69%' order by goods_id limit 500"));
        for (q.open(); !q.eof(); q.next())
            codes_.append(q.value(0).toString());
        if (codes_.size() < 100)
            fail(QStringLiteral("the shop is too small: run shopdb gen first"));
        clock_.start();
        connect();
    }
    ~Till() { form_.reset(); }
    // Closes the window: a running copy stops at its next step. The time it takes.
    double close() {
        QElapsedTimer t;
        t.start();
        form_.reset();
        return ms(t);
    }

    TmainForm& form() { return *form_; }
    db::Connection& connection() { return dm_->connection(); }

    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Types the next code into the barcode field and presses Enter.
    void scan() {
        if (QApplication::focusWidget() != form_->barcodeinputEdit)
            fail(QStringLiteral("the barcode field does not have the focus"));
        const int lines = form_->basket().size();
        QTest::keyClicks(form_->barcodeinputEdit, codes_[next_++ % codes_.size()]);
        press(Qt::Key_Return);
        if (form_->basket().size() != lines + 1)
            fail(QStringLiteral("the scan added no line"));
    }
    // Pays, settles (Page Down) and takes the next customer's first scan: the time from Page Down.
    double settleAndScan() {
        pay();
        QElapsedTimer t;
        t.start();
        press(Qt::Key_PageDown);
        firstScan();
        return ms(t);
    }
    void laterScans(std::vector<double>* times) {
        for (int i = 0; i < kLaterScans; ++i) {
            QTest::qWait(kScanGapMs);
            QElapsedTimer s;
            s.start();
            scan();
            if (times)
                times->push_back(ms(s));
        }
    }
    // From the card field: Enter (no member), then the scan.
    void firstScan() {
        press(Qt::Key_Return);
        scan();
    }
    // The cash: Enter in the empty barcode field (and in the sales-person field), then 2000, Enter.
    void pay() {
        press(Qt::Key_Return);
        if (QApplication::focusWidget() == form_->salesEdit)
            press(Qt::Key_Return);
        if (QApplication::focusWidget() != form_->receivemoneyEdit)
            fail(QStringLiteral("the cash field does not have the focus"));
        QTest::keyClicks(form_->receivemoneyEdit, QStringLiteral("2000"));
        press(Qt::Key_Return);
        if (QApplication::focusWidget() != form_->printBtn)
            fail(QStringLiteral("the payment did not cover the sale"));
    }

    struct Round {
        double pageDownToNextScan = 0; // ms
        std::vector<double> laterScans;
        double nextSale = 0; // ms, Page Down to the next scan of the sale after, made while the copy runs
        bool nextSaleDuringCopy = false;
        double copy = 0; // ms from Page Down to the copy's end; 0 without a copy
    };

    // Settles the basket (Page Down) and takes the next customer's first scan; the later scans at
    // a cashier's pace; that customer's sale (never drawn for a copy), settled while the copy
    // runs; then the end of the copy when one was drawn, and the basket filled again.
    Round sale(bool copyDue) {
        LatestBackupWorker& worker = form_->latestBackup();
        bool drawn = copyDue;
        worker.setDraw([&drawn] { return std::exchange(drawn, false) ? AfterSaleBackup::kDrawThatCopies : 0; });
        const int copiesBefore = finished_;
        Round round;
        const qint64 pageDownAt = clock_.elapsed();
        round.pageDownToNextScan = settleAndScan();
        if (copyDue && !worker.isCopying())
            fail(QStringLiteral("no copy was running after the sale"));
        laterScans(&round.laterScans);
        round.nextSaleDuringCopy = worker.isCopying();
        round.nextSale = settleAndScan();
        if (copyDue) {
            if (!QTest::qWaitFor([&] { return finished_ > copiesBefore; }, 600000))
                fail(QStringLiteral("the copy did not end"));
            if (!lastOk_)
                fail(QStringLiteral("the copy failed: ") + lastError_);
            round.copy = double(copyEndedAt_ - pageDownAt);
        }
        laterScans(nullptr);
        return round;
    }

private:
    void connect() {
        QObject::connect(
            &form_->latestBackup(), &LatestBackupWorker::copyFinished, form_.get(),
            [this](bool ok, const QString& error) {
                copyEndedAt_ = clock_.elapsed();
                lastOk_ = ok;
                lastError_ = error;
                ++finished_;
            },
            Qt::QueuedConnection);
    }

    ui::RecordingSeam seam_;
    std::unique_ptr<TDM> dm_;
    TillSession session_;
    std::unique_ptr<TmainForm> form_;
    QStringList codes_;
    int next_ = 0;
    QElapsedTimer clock_;
    qint64 copyEndedAt_ = 0;
    int finished_ = 0;
    bool lastOk_ = false;
    QString lastError_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString home;
    int rounds = 7;
    int startDelay = int(LatestBackupWorker::kStartDelay.count());
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--home" && i + 1 < args.size())
            home = args[++i];
        else if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--start-delay" && i + 1 < args.size())
            startDelay = std::max(0, args[++i].toInt());
        else
            fail(QStringLiteral("usage: backupcopy_bench --home DIR [--rounds N] [--start-delay MS]"));
    }
    if (home.isEmpty())
        fail(QStringLiteral("usage: backupcopy_bench --home DIR [--rounds N] [--start-delay MS]"));

    Till till(home);
    till.form().latestBackup().setStartDelay(std::chrono::milliseconds(startDelay));
    const QString latest = db::latestBackupPath();
    std::printf("dat.db: %.0f MB\n", double(QFileInfo(datFilePath()).size()) / 1048576);

    // The copies on their own, each twice, the file warm in the page cache.
    std::vector<double> oldWay, alone;
    for (int i = 0; i < 2; ++i) {
        oldWay.push_back(oldWayCopy(till.connection(), latest));
        alone.push_back(newWayAlone(datFilePath(), latest));
    }

    // The sales, in turn with and without the copy; the first sale fills the basket.
    till.form().cardNoEdit->setFocus();
    till.firstScan();
    for (int i = 0; i < kLaterScans; ++i)
        till.scan();
    std::vector<double> without, with, laterWithout, laterWith, nextWithout, nextWith, copies;
    int nextSalesDuringCopy = 0;
    for (int r = 0; r < rounds; ++r) {
        for (const bool due : {false, true}) {
            const Till::Round round = till.sale(due);
            (due ? with : without).push_back(round.pageDownToNextScan);
            auto& later = due ? laterWith : laterWithout;
            later.insert(later.end(), round.laterScans.begin(), round.laterScans.end());
            (due ? nextWith : nextWithout).push_back(round.nextSale);
            if (due) {
                copies.push_back(round.copy);
                nextSalesDuringCopy += round.nextSaleDuringCopy;
            }
            std::printf(
                "round %d %-8s Page Down to next scan %8.1f ms%s\n", r + 1, due ? "copy" : "no copy",
                round.pageDownToNextScan,
                due ? qPrintable(QStringLiteral(", copy ended %1 ms after Page Down").arg(round.copy, 0, 'f', 0)) : "");
        }
    }

    // The till closed in the middle of a copy.
    till.form().latestBackup().copyTo(latest);
    QTest::qWait(2000);
    const bool wasCopying = till.form().latestBackup().isCopying();
    const double closing = till.close();
    const bool partialLeft = QFileInfo::exists(db::DatabaseCopy::partialPath(latest));

    std::printf("\nmedians over %d rounds, %d lines a sale, the copy begins %d ms after the sale\n", rounds,
                kLaterScans + 1, startDelay);
    std::printf("%-58s %10.1f ms\n", "Page Down to next scan, no copy", median(without));
    std::printf("%-58s %10.1f ms\n", "Page Down to next scan, copy drawn", median(with));
    std::printf("%-58s %10.2f   (limit 1.2)\n", "ratio", median(with) / median(without));
    std::printf("%-58s %10.1f ms\n", "later scans (300 ms apart), no copy", median(laterWithout));
    std::printf("%-58s %10.1f ms\n", "later scans (300 ms apart), while the copy runs", median(laterWith));
    std::printf("%-58s %10.1f ms\n", "the sale after, Page Down to next scan, no copy", median(nextWithout));
    std::printf("%-58s %10.1f ms   (%d of %d during the copy)\n", "the sale after, Page Down to next scan, copy runs",
                median(nextWith), nextSalesDuringCopy, rounds);
    std::printf("%-58s %10.0f ms\n", "the copy in the background, Page Down to its end", median(copies));
    std::printf("%-58s %10.0f ms\n", "the same copy alone, own connection, in steps", median(alone));
    std::printf("%-58s %10.0f ms\n", "the old way: one backup step on the till's connection", median(oldWay));
    std::printf("%-58s %10.1f ms   (%s, %s)\n", "closing the till 2 s into a copy", closing,
                wasCopying ? "copy running" : "NO COPY RUNNING", partialLeft ? "PARTIAL FILE LEFT" : "no partial file");
    return 0;
}
