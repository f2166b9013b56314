/*
 * Keeps held sales as hlist.xml plus one basket file per serial in the shop folder. Each changing
 * operation starts with load, which sets a damaged list aside before anything is written. Changes
 * replace whole files: holding writes the basket before the list entry, while recall and remove
 * save the list first and delete the basket after, through takeOff.
 */
#include "till/held/heldstore.h"

#include "platform/clock.h"
#include "till/held/heldbasket.h"
#include "till/held/heldfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace shop::till::held {

namespace {

const QString kListName = QStringLiteral("hlist.xml");

bool names(const std::vector<HeldEntry>& entries, const QString& serial) {
    return std::any_of(entries.begin(), entries.end(), [&](const HeldEntry& e) { return e.no == serial; });
}

// The newest entry `serial`, or end.
std::vector<HeldEntry>::iterator newest(std::vector<HeldEntry>& entries, const QString& serial) {
    auto found = std::find_if(entries.rbegin(), entries.rend(), [&](const HeldEntry& e) { return e.no == serial; });
    // base() of a reverse iterator points one past its element, so std::prev gives the forward
    // iterator to the same entry.
    return found == entries.rend() ? entries.end() : std::prev(found.base());
}

} // namespace

HeldStore::HeldStore(QString folder) : folder_(std::move(folder)) {}

QString HeldStore::listPath() const {
    return folder_ + kListName;
}

QString HeldStore::basketPath(const QString& serial) const {
    return folder_ + serial + QStringLiteral(".txt");
}

QString HeldStore::serialAt(const QDateTime& time) {
    // The twelve-character stamp loses its first digit, leaving eleven: one year digit, then two
    // digits each for month, day, hour, minute and second.
    return time.toString(QStringLiteral("yyMMddHHmmss")).right(11);
}

bool HeldStore::load(HeldListFile& list, QString& notice, QString& error) {
    list = readHeldList(listPath());
    if (!list.damaged)
        return true;
    // The damaged file is kept byte for byte beside the new list.
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = folder_ + QStringLiteral("hlist-damaged-%1.xml").arg(stamp);
    // The stamp has one-second resolution, so a second damaged copy made in the same second gets
    // -2, then -3, and no earlier copy is overwritten.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = folder_ + QStringLiteral("hlist-damaged-%1-%2.xml").arg(stamp).arg(n);
    QString why;
    // If the copy or the rewrite fails, the damaged file stays as it is and false tells the caller
    // to write nothing.
    if (!copyFile(listPath(), aside, &why) || !save(list, why)) {
        error = QStringLiteral("挂单列表文件 %1 已损坏（%2），且无法另存或重写（%3）。为免丢失挂单，本次不做改动。")
                    .arg(QDir::toNativeSeparators(listPath()), list.fault, why);
        notice = error;
        return false;
    }
    notice = QStringLiteral("挂单列表文件 %1 已损坏（%2）。原文件已原样另存为 %3，能读出的%4笔挂单照常可用。")
                 .arg(QDir::toNativeSeparators(listPath()), list.fault, QDir::toNativeSeparators(aside))
                 .arg(list.entries.size());
    list.damaged = false;
    return true;
}

bool HeldStore::save(const HeldListFile& list, QString& error) {
    return replaceFile(listPath(), heldListBytes(list), &error);
}

HeldListing HeldStore::entries() {
    HeldListing listing;
    HeldListFile list;
    QString error;
    // The result of load is not checked: even when the list could not be set aside, the entries
    // read from it are listed and the notice holds the error.
    load(list, listing.notice, error);
    listing.entries = std::move(list.entries);
    return listing;
}

HoldResult HeldStore::hold(const HeldSale& sale, const QDateTime& now) {
    HoldResult result;
    HeldListFile list;
    if (!load(list, result.notice, result.error))
        return result;
    // Seconds already taken by a held sale (or by a basket file left behind) are passed over.
    QDateTime time = now;
    // Milliseconds are dropped so that stepping by one second keeps whole seconds. If the serial
    // ending in 09 is already listed or has a basket file, the next hold gets the one ending in
    // 10.
    time.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    QString serial = serialAt(time);
    while (names(list.entries, serial) || QFileInfo::exists(basketPath(serial))) {
        time = time.addSecs(1);
        serial = serialAt(time);
    }
    QString why;
    if (!replaceFile(basketPath(serial), basketFileBytes(serial, sale.lines), &why)) {
        result.error = QStringLiteral("挂单失败，商品没有保存：%1").arg(why);
        return result;
    }
    HeldEntry entry;
    entry.no = serial;
    entry.date = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    entry.sum = sale.sum;
    entry.by = sale.by;
    entry.cardId = sale.cardId;
    entry.jifen = sale.jifen;
    entry.zhekou = sale.zhekou;
    entry.ismember = sale.ismember;
    entry.salesId = QString::number(sale.salesId);
    entry.salesNo = sale.salesNo;
    list.entries.push_back(entry);
    if (!save(list, why)) {
        // Not listed: the basket file is not a held sale, and goes.
        deleteFile(basketPath(serial));
        result.error = QStringLiteral("挂单失败，挂单列表无法保存：%1").arg(why);
        return result;
    }
    result.ok = true;
    result.serial = serial;
    return result;
}

bool HeldStore::takeOff(HeldListFile& list, const QString& serial, QString& error) {
    const auto entry = newest(list.entries, serial);
    if (entry != list.entries.end())
        list.entries.erase(entry);
    if (!save(list, error))
        return false;
    // A leftover basket file lists nothing and harms nothing; the next hold passes its serial over.
    if (!names(list.entries, serial))
        deleteFile(basketPath(serial));
    return true;
}

RecallResult HeldStore::recall(const QString& serial) {
    RecallResult result;
    HeldListFile list;
    if (!load(list, result.notice, result.error))
        return result;
    const auto entry = newest(list.entries, serial);
    if (entry == list.entries.end()) {
        result.error = QStringLiteral("挂单 %1 已不在挂单列表中。").arg(serial);
        return result;
    }
    const QString path = QDir::toNativeSeparators(basketPath(serial));
    QFile file(basketPath(serial));
    if (!file.exists()) {
        result.error =
            QStringLiteral("挂单 %1 的商品文件 %2 不存在，无法取单。此挂单仍在列表中，可用右键“删除”将其删除。")
                .arg(serial, path);
        return result;
    }
    QString fault;
    std::optional<std::vector<BasketLine>> lines;
    if (file.open(QIODevice::ReadOnly))
        lines = parseBasketFile(file.readAll(), &fault);
    else
        fault = file.errorString();
    if (!lines) {
        result.error =
            QStringLiteral("挂单 %1 的商品文件 %2 无法读取（%3），无法取单。此挂单仍在列表中，可用右键“删除”将其删除。")
                .arg(serial, path, fault);
        return result;
    }
    // The entry is copied before takeOff, whose erase would invalidate the iterator.
    result.entry = *entry;
    QString why;
    if (!takeOff(list, serial, why)) {
        result.error = QStringLiteral("取单失败，挂单列表无法保存：%1。此挂单仍在列表中。").arg(why);
        return result;
    }
    result.lines = std::move(*lines);
    result.ok = true;
    return result;
}

RemoveResult HeldStore::remove(const QString& serial) {
    RemoveResult result;
    HeldListFile list;
    if (!load(list, result.notice, result.error))
        return result;
    QString why;
    if (!takeOff(list, serial, why)) {
        result.error = QStringLiteral("删除挂单 %1 失败，挂单列表无法保存：%2").arg(serial, why);
        return result;
    }
    result.ok = true;
    return result;
}

std::vector<BasketLine> HeldStore::returnLinesOf(const QString& receipt) {
    std::vector<BasketLine> found;
    // Reads the list directly, without load, so a damaged list is not set aside here; basket files
    // that cannot be opened or parsed are skipped.
    const HeldListFile list = readHeldList(listPath());
    for (const HeldEntry& entry : list.entries) {
        QFile file(basketPath(entry.no));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const std::optional<std::vector<BasketLine>> lines = parseBasketFile(file.readAll());
        if (!lines)
            continue;
        for (const BasketLine& line : *lines)
            if (line.srcOrderId == receipt)
                found.push_back(line);
    }
    return found;
}

} // namespace shop::till::held
