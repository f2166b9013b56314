/*
 * A group box of one check box per clearParts entry, plus the start button. startBtnClick collects
 * the checked indexes, asks for confirmation when any part is checked, and runs runDataInit on a
 * worker with a connection of its own. Back on the window thread it reports the result, resets the
 * boxes, hides the group and refreshes every open view of the TDM before emitting reloaded.
 * setBusy disables the whole window for the duration.
 */
#include "console/maintenance/datainitbox.h"

#include "console/maintenance/datainit.h"
#include "console/shell/consoledm.h"
#include "db/backupfiles.h"
#include "db/messages.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>

namespace shop::console {

// Twelve views, including both goods tables and the barcode table.
std::vector<Dataset*> tableViews(TDM& dm) {
    return {&dm.shopInfo, &dm.seller,    &dm.memberTbl, &dm.g_classTbl, &dm.settingTbl, &dm.discountTbl,
            &dm.salesTbl, &dm.yidongTbl, &dm.mtypeTbl,  &dm.goods1tbl,  &dm.goods2Tbl,  &dm.barcodeTable};
}

DataInitBox::DataInitBox(TDM& dm, QWidget* parent)
    : QGroupBox(QStringLiteral("数据初始化"), parent), dm_(dm), background_(this) {
    auto* layout = new QGridLayout(this);
    const auto& parts = clearParts();
    for (size_t i = 0; i < parts.size(); ++i) {
        auto* check = new QCheckBox(parts[i].caption, this);
        partChecks.push_back(check);
        // Four boxes per row. The seven parts fill row 0 with columns 0 to 3 and row 1 with
        // columns 0 to 2.
        layout->addWidget(check, int(i / 4), int(i % 4));
    }
    startBtn = new QPushButton(QStringLiteral("开始数据初始化"), this);
    connect(startBtn, &QPushButton::clicked, this, &DataInitBox::startBtnClick);
    // Beside the last row of boxes.
    layout->addWidget(startBtn, int(parts.size() / 4), int(parts.size() % 4), Qt::AlignLeft);
}

void DataInitBox::setBusy(bool busy) {
    // window() is the top-level window, so every page is blocked, not just this group.
    window()->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void DataInitBox::startBtnClick() {
    std::vector<int> chosen;
    QStringList captions;
    for (size_t i = 0; i < partChecks.size(); ++i) {
        if (partChecks[i]->isChecked()) {
            chosen.push_back(int(i));
            // The full-width space indents each caption in the question.
            captions.append(QStringLiteral("　") + clearParts()[i].caption);
        }
    }
    const QString safety = db::safetyBackupPath(Clock::now());
    // The copy's name is shown relative to the shop folder.
    const QString copyName = QDir(AppPath()).relativeFilePath(safety);
    // Nothing is lost without the question when no part is chosen: only the copy is made.
    if (!chosen.empty() &&
        !ui::seam().message(this, ui::MessageKind::Question, QStringLiteral("提示"),
                            QStringLiteral("将要执行以下操作，清空的数据无法在本程序中撤销：\n%1\n\n"
                                           "清空之前先把数据库复制到“%2”。\n确定要开始数据初始化吗？")
                                .arg(captions.join(u'\n'), copyName)))
        return;
    // The backup folder must exist before the worker writes the safety copy into it.
    QDir().mkpath(db::backupFolder());
    setBusy(true);
    background_.run<DataInitResult>(
        [live = datFilePath(), chosen, safety] {
            try {
                auto connection = db::Connection::open(live, db::databasePassword());
                return runDataInit(*connection, chosen, safety);
            } catch (const db::DbError& e) {
                // A failed open becomes a result with ok false and the engine's message.
                return DataInitResult{false, {}, e.message()};
            }
        },
        [this](DataInitResult result) {
            setBusy(false);
            if (!result.ok) {
                // runDataInit reports failure only before its commit, so the data is unchanged
                // whenever this branch runs.
                ShowError(QStringLiteral("数据初始化没有完成，数据没有改动。\n") + result.error, this);
                return;
            }
            // One notice per cleared part, in table order.
            for (const QString& message : result.messages)
                ShowNotice(message, this);
            for (QCheckBox* check : partChecks)
                check->setChecked(false);
            hide();
            ShowNotice(QStringLiteral("已按照要求完成数据初始化"), this);
            try {
                for (Dataset* view : tableViews(dm_)) {
                    if (!view->isOpen())
                        continue;
                    // A pending edit is dropped before refresh so that the view shows the cleared
                    // tables.
                    if (view->state() != Dataset::State::Browse)
                        view->cancel();
                    view->refresh();
                }
                // A DbError here is shown, and reloaded is still emitted.
                dm_.opendatabase();
            } catch (const db::DbError& e) {
                ShowError(e.message(), this);
            }
            emit reloaded();
        });
}

} // namespace shop::console
