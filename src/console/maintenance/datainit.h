// "数据初始化": clearing chosen parts of the shop's data. A safety copy of the whole file is
// taken first; then every chosen part is cleared in one transaction, so that a failure (or a
// crash) leaves all the data as it was. Plain work on a connection, without windows.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace shop::console {

// A part of the data the owner can clear, in the order the parts are cleared (order lines
// before the orders they belong to).
struct ClearPart {
    QString caption;        // the check box, "清空所有销售数据"
    QStringList statements; // run in this order
    QString message;        // shown once the part is cleared
};

// The seven parts, in their order.
const std::vector<ClearPart>& clearParts();

struct DataInitResult {
    bool ok = false;
    // The messages of the cleared parts, in order (empty when nothing was cleared).
    QStringList messages;
    // Why nothing was cleared: the safety copy failed, or a statement failed (the engine's words).
    QString error;
};

// Copies the shop behind `connection` to `safetyCopy` (written beside and renamed), then clears
// the parts whose indexes into clearParts() are in `chosen` in one transaction. A failed copy
// clears nothing; a failed statement rolls every part back.
DataInitResult runDataInit(db::Connection& connection, const std::vector<int>& chosen, const QString& safetyCopy);

} // namespace shop::console
