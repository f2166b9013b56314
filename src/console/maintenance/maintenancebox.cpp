/*
 * A row of five maintenance buttons above the hidden DataInitBox. Backup and restore run through
 * BackgroundCalls while setBusy disables the window. Backup opens its own connection on the
 * worker. Restore first closes the TDM's views and queries, then calls restoreDatabase on the
 * TDM's connection under ReaderLink::Pause, and afterwards reopens the views that were open. The
 * print test writes the receipt file, hands it to the plug-in when there is one, and otherwise to
 * the till's receipt printer.
 */
#include "console/maintenance/maintenancebox.h"

#include "console/maintenance/datainitbox.h"
#include "console/maintenance/printplugin.h"
#include "console/maintenance/receipttest.h"
#include "console/shell/consoledm.h"
#include "console/shell/readerlink.h"
#include "db/backupfiles.h"
#include "db/messages.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"
#include "till/receipt/receiptprinter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// Manual backups carry the ".sBAK" suffix. A restore also accepts a bare "db.mdb".
const QString kBackupFilter = QStringLiteral("备份文件 (*.sBAK)");
const QString kRestoreFilter = QStringLiteral("备份文件 (*.sBAK);;数据库文件 (db.mdb)");

// ok starts false, so a thrown error leaves the outcome failed with its message.
struct CopyOutcome {
    bool ok = false;
    QString error;
};

// Starts as Failed, so only a restoreDatabase that reports otherwise counts.
struct RestoreOutcome {
    db::RestoreResult result = db::RestoreResult::Failed;
    QString error;
};

} // namespace

MaintenanceBox::MaintenanceBox(TDM& dm, QWidget* parent)
    : QGroupBox(QStringLiteral("数据维护"), parent), dm_(dm), background_(this) {
    backupBtn = new QPushButton(QStringLiteral("手工备份数据库"), this);
    restoreBtn = new QPushButton(QStringLiteral("从备份中恢复数据库"), this);
    connect(backupBtn, &QPushButton::clicked, this, &MaintenanceBox::backupBtnClick);
    initBtn = new QPushButton(QStringLiteral("数据初始化"), this);
    printTestBtn = new QPushButton(QStringLiteral("小票打印测试"), this);
    openPrintBtn = new QPushButton(QStringLiteral("打开打印文件"), this);
    dataInit = new DataInitBox(dm_, this);
    // Hidden until initBtn toggles it.
    dataInit->setVisible(false);
    connect(restoreBtn, &QPushButton::clicked, this, &MaintenanceBox::restoreBtnClick);
    connect(initBtn, &QPushButton::clicked, this, &MaintenanceBox::initBtnClick);
    connect(printTestBtn, &QPushButton::clicked, this, &MaintenanceBox::printTestBtnClick);
    connect(openPrintBtn, &QPushButton::clicked, this, &MaintenanceBox::openPrintBtnClick);
    // A data clear is passed on to the page as a reload.
    connect(dataInit, &DataInitBox::reloaded, this, &MaintenanceBox::reloaded);
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {backupBtn, restoreBtn, initBtn, printTestBtn, openPrintBtn})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(dataInit);
}

int MaintenanceBox::pendingWork() const {
    // Counts the copies running here and the clearing running in dataInit.
    return background_.pending() + dataInit->pendingWork();
}

void MaintenanceBox::setBusy(bool busy) {
    window()->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void MaintenanceBox::backupBtnClick() {
    // Made first so that the dialog can open in the backup folder.
    QDir().mkpath(db::backupFolder());
    QString target = ui::seam().saveFileName(this, QStringLiteral("数据库备份"),
                                             db::manualBackupPath(Clock::now().date()), kBackupFilter);
    // An empty name means the dialog was cancelled.
    if (target.isEmpty())
        return;
    // Only a name without any suffix gets ".sBAK": "backup" becomes "backup.sBAK", while
    // "backup.bak" stays as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".sBAK");
    setBusy(true);
    // A connection of the copy's own thread: the till and this window go on meanwhile.
    background_.run<CopyOutcome>(
        [live = datFilePath(), target] {
            CopyOutcome outcome;
            try {
                // Opened on the worker thread, so the TDM's connection on the window thread is not
                // used.
                auto source = db::Connection::open(live, db::databasePassword());
                outcome.ok = db::copyDatabase(*source, target, &outcome.error);
            } catch (const db::DbError& e) {
                outcome.error = e.message();
            }
            return outcome;
        },
        [this](CopyOutcome outcome) {
            setBusy(false);
            // Both outcomes are shown with ShowNotice, and a failure carries copyDatabase's or the
            // engine's message.
            if (outcome.ok)
                ShowNotice(QStringLiteral("数据库备份成功！"), this);
            else
                ShowNotice(QStringLiteral("复制备份数据库时发生错误\n") + outcome.error, this);
        });
}

void MaintenanceBox::restoreBtnClick() {
    // Declining the question returns before anything is closed.
    if (!ui::seam().message(this, ui::MessageKind::Question, QStringLiteral("提示"),
                            QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！")))
        return;
    QDir().mkpath(db::backupFolder());
    const QString backup =
        ui::seam().openFileName(this, QStringLiteral("打开备份文件"), db::backupFolder(), kRestoreFilter);
    if (backup.isEmpty())
        return;

    // The views let go of the file; they read the restored rows afterwards.
    std::vector<Dataset*> reopen;
    // Only views that are open are closed and remembered, so the reopen leaves closed views
    // closed. Pending edits are cancelled before each close.
    for (Dataset* d : tableViews(dm_)) {
        if (d->isOpen()) {
            if (d->state() != Dataset::State::Browse)
                d->cancel();
            reopen.push_back(d);
            d->close();
        }
    }
    // These queries are closed as well but are not in the reopen list.
    for (db::Query* q : {&dm_.ZQuery, &dm_.goodsQuery, &dm_.priceQry, &dm_.tempQuery, &dm_.dayQry, &dm_.monthQry,
                         &dm_.reportQuery, &dm_.orderdetailQuery, &dm_.kucunQry, &dm_.leibieQuery})
        q->close();

    setBusy(true);
    // The connection is captured by reference into the worker, so the TDM must outlive the
    // restore.
    db::Connection& live = dm_.connection();
    background_.run<RestoreOutcome>(
        [&live, backup, safety = db::safetyBackupPath(Clock::now())] {
            // The pages' own connections let go of the file first: only other programs refuse it.
            const ReaderLink::Pause pages;
            RestoreOutcome outcome;
            outcome.result = db::restoreDatabase(live, backup, safety, &outcome.error);
            return outcome;
        },
        [this, reopen](RestoreOutcome outcome) {
            setBusy(false);
            // Done gets its own text; every other result takes restoreMessage's words.
            QString text = outcome.result == db::RestoreResult::Done ? QStringLiteral("数据库恢复成功！")
                                                                     : db::restoreMessage(outcome.result);
            // The engine's error is added only for Failed.
            if (outcome.result == db::RestoreResult::Failed && !outcome.error.isEmpty())
                text += u'\n' + outcome.error;
            try {
                // The views are reopened whether or not the restore replaced the file.
                for (Dataset* d : reopen)
                    d->open();
                dm_.opendatabase();
                // ShopId is read from the first shop info row, and is empty when there is none.
                dm_.ShopId = dm_.shopInfo.rowCount() > 0 ? dm_.shopInfo.value(0, QStringLiteral("shopid")).toString()
                                                         : QString();
            } catch (const db::DbError& e) {
                // A reopen error is added to the same notice instead of a second box.
                text += u'\n' + e.message();
            }
            ShowNotice(text, this);
            // Emitted after every restore attempt, so the page reads its boxes again.
            emit reloaded();
        });
}

void MaintenanceBox::initBtnClick() {
    dataInit->setVisible(!dataInit->isVisible());
}

void MaintenanceBox::printTestBtnClick() {
    // The receipt is written first; printing goes only to this file.
    const QString file = testReceiptPath(AppPath());
    if (!writeTestReceipt(AppPath(), LoginUser, Clock::now())) {
        ShowNotice(QStringLiteral("无法写入打印文件“%1”，请检查文件夹的权限。").arg(file), this);
        return;
    }
    QString error;
    // Printed returns without a notice. Unusable names the plug-in and its error. NoPlugin falls
    // through to the till's printer.
    switch (PrintTestFile(AppPath(), file, &error)) {
    case PluginPrint::Printed:
        return;
    case PluginPrint::Unusable:
        ShowNotice(QStringLiteral("打印插件“%1”无法使用，测试小票没有打印。\n").arg(printPluginPath(AppPath())) + error,
                   this);
        return;
    case PluginPrint::NoPlugin:
        break;
    }
    // Without the plug-in the receipt goes where the till prints its receipts.
    const auto settings = till::TillSettings::load(IniFile(till::TillSettings::filePath()));
    const till::PrintOutcome printed = till::ReceiptPrinter(settings, AppPath()).printFile(file);
    switch (printed.result) {
    case till::PrintOutcome::Result::Printed:
    // Nothing is shown when the receipt printed or when the till has printing turned off.
    case till::PrintOutcome::Result::PrintingOff:
        return;
    case till::PrintOutcome::Result::NoPrinter:
    case till::PrintOutcome::Result::NoReceipt:
        // An empty printer name and the direct printer name get the same message. Any other name
        // is reported as not found.
        ShowNotice(settings.printer.isEmpty() || settings.printer == till::directPrinterName()
                       ? QStringLiteral("收银台没有选择可用的小票打印机，测试小票已写入打印文件，没有打印。")
                       : QStringLiteral("没有找到打印机“%1”，测试小票已写入打印文件，没有打印。").arg(settings.printer),
                   this);
        return;
    case till::PrintOutcome::Result::Failed:
        ShowNotice(QStringLiteral("测试小票没有打印：") + printed.message, this);
        return;
    }
}

void MaintenanceBox::openPrintBtnClick() {
    const QString file = testReceiptPath(AppPath());
    // Checked first, because openUrl's false would not tell a missing file from a missing program.
    if (!QFileInfo::exists(file)) {
        ShowNotice(QStringLiteral("还没有打印文件，请先进行小票打印测试。"), this);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        ShowNotice(QStringLiteral("无法打开打印文件“%1”：没有找到打开文本文件的程序。").arg(file), this);
}

} // namespace shop::console
