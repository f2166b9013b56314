#include "console/maintenance/maintenancebox.h"

#include "console/shell/consoledm.h"
#include "db/backupfiles.h"
#include "db/messages.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace shop::console {

namespace {

const QString kBackupFilter = QStringLiteral("备份文件 (*.sBAK)");
const QString kRestoreFilter = QStringLiteral("备份文件 (*.sBAK);;数据库文件 (db.mdb)");

struct CopyOutcome {
    bool ok = false;
    QString error;
};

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
    connect(restoreBtn, &QPushButton::clicked, this, &MaintenanceBox::restoreBtnClick);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(backupBtn);
    layout->addWidget(restoreBtn);
    layout->addStretch();
}

void MaintenanceBox::setBusy(bool busy) {
    window()->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void MaintenanceBox::backupBtnClick() {
    QDir().mkpath(db::backupFolder());
    QString target = ui::seam().saveFileName(this, QStringLiteral("数据库备份"),
                                             db::manualBackupPath(Clock::now().date()), kBackupFilter);
    if (target.isEmpty())
        return;
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".sBAK");
    setBusy(true);
    // A connection of the copy's own thread: the till and this window go on meanwhile.
    background_.run<CopyOutcome>(
        [live = datFilePath(), target] {
            CopyOutcome outcome;
            try {
                auto source = db::Connection::open(live, db::databasePassword());
                outcome.ok = db::copyDatabase(*source, target, &outcome.error);
            } catch (const db::DbError& e) {
                outcome.error = e.message();
            }
            return outcome;
        },
        [this](CopyOutcome outcome) {
            setBusy(false);
            if (outcome.ok)
                ShowNotice(QStringLiteral("数据库备份成功！"), this);
            else
                ShowNotice(QStringLiteral("复制备份数据库时发生错误\n") + outcome.error, this);
        });
}

void MaintenanceBox::restoreBtnClick() {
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
    for (Dataset* d :
         {&dm_.shopInfo, &dm_.seller, &dm_.memberTbl, &dm_.g_classTbl, &dm_.settingTbl, &dm_.discountTbl, &dm_.salesTbl,
          &dm_.yidongTbl, &dm_.mtypeTbl, &dm_.goods1tbl, &dm_.goods2Tbl, &dm_.barcodeTable}) {
        if (d->isOpen()) {
            if (d->state() != Dataset::State::Browse)
                d->cancel();
            reopen.push_back(d);
            d->close();
        }
    }
    for (db::Query* q : {&dm_.ZQuery, &dm_.goodsQuery, &dm_.priceQry, &dm_.tempQuery, &dm_.dayQry, &dm_.monthQry,
                         &dm_.reportQuery, &dm_.orderdetailQuery, &dm_.kucunQry, &dm_.leibieQuery})
        q->close();

    setBusy(true);
    db::Connection& live = dm_.connection();
    background_.run<RestoreOutcome>(
        [&live, backup, safety = db::safetyBackupPath(Clock::now())] {
            RestoreOutcome outcome;
            outcome.result = db::restoreDatabase(live, backup, safety, &outcome.error);
            return outcome;
        },
        [this, reopen](RestoreOutcome outcome) {
            setBusy(false);
            QString text = outcome.result == db::RestoreResult::Done ? QStringLiteral("数据库恢复成功！")
                                                                     : db::restoreMessage(outcome.result);
            if (outcome.result == db::RestoreResult::Failed && !outcome.error.isEmpty())
                text += u'\n' + outcome.error;
            try {
                for (Dataset* d : reopen)
                    d->open();
                dm_.opendatabase();
                dm_.ShopId = dm_.shopInfo.rowCount() > 0 ? dm_.shopInfo.value(0, QStringLiteral("shopid")).toString()
                                                         : QString();
            } catch (const db::DbError& e) {
                text += u'\n' + e.message();
            }
            ShowNotice(text, this);
            emit reloaded();
        });
}

} // namespace shop::console
