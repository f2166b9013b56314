/*
 * Refreshes the latest-backup copy of the database after sales. The connection constructor wraps
 * RefreshLatestBackup as a Copy run on the caller's thread. afterSale draws first, then checks
 * that the latest file exists, and only then calls the copy.
 */
#include "till/settle/latestbackup.h"

#include "db/backupfiles.h"

#include <QFileInfo>
#include <QRandomGenerator>

namespace shop::till {

bool RefreshLatestBackup(db::Connection& connection, QString* error) {
    const QString target = db::latestBackupPath();
    if (!QFileInfo::exists(target))
        return false;
    return db::copyDatabase(connection, target, error);
}

AfterSaleBackup::AfterSaleBackup(db::Connection& connection, Draw draw)
    : AfterSaleBackup(
          [&connection](QString* error) {
              return RefreshLatestBackup(connection, error) ? Outcome::Copied : Outcome::Failed;
          },
          std::move(draw)) {}

AfterSaleBackup::AfterSaleBackup(Copy copy, Draw draw) : copy_(std::move(copy)) {
    setDraw(std::move(draw));
}

void AfterSaleBackup::setDraw(Draw draw) {
    draw_ = std::move(draw);
    // An empty draw falls back to a uniform 0 to 3, so with kDrawThatCopies 2, about one sale in
    // four copies.
    if (!draw_)
        draw_ = [] { return int(QRandomGenerator::global()->bounded(4)); };
}

AfterSaleBackup::Outcome AfterSaleBackup::afterSale(QString* error) {
    if (draw_() != kDrawThatCopies)
        return Outcome::NotDrawn;
    if (!QFileInfo::exists(db::latestBackupPath()))
        return Outcome::NoLatestFile;
    return copy_(error);
}

} // namespace shop::till
