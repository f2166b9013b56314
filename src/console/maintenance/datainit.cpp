/*
 * Clears the chosen parts of the shop database after taking a full copy. clearParts is a fixed
 * table of caption, statements and message. runDataInit makes the copy, normalises the chosen
 * indexes, and runs each part's statements inside one transaction while collecting the parts'
 * messages. A DbError from any statement returns before commit, with ok left false and the
 * messages dropped.
 */
#include "console/maintenance/datainit.h"

#include "db/backupfiles.h"
#include "db/dberror.h"

#include <algorithm>

namespace shop::console {

const std::vector<ClearPart>& clearParts() {
    // Built once on first call. Order lines are deleted before orders, and the shop info row is
    // blanked rather than deleted, so the row itself remains.
    static const std::vector<ClearPart> parts{
        {QStringLiteral("清空所有销售数据"),
         {QStringLiteral("delete from order_detail"), QStringLiteral("delete from orderlist")},
         QStringLiteral("所有销售数据已清空")},
        {QStringLiteral("清空商品数据"), {QStringLiteral("delete from goods")}, QStringLiteral("所有商品数据已清空")},
        {QStringLiteral("清空商品类别"), {QStringLiteral("delete from g_class")}, QStringLiteral("所有商品类别已清空")},
        {QStringLiteral("清空会员数据"), {QStringLiteral("delete from member")}, QStringLiteral("所有会员数据已清空")},
        {QStringLiteral("清空商店信息"),
         {QStringLiteral("update shop_info set shop_name='',print_title='',welcome_str=''")},
         QStringLiteral("商店信息已清空")},
        {QStringLiteral("清空折扣设置"),
         {QStringLiteral("delete from discount")},
         QStringLiteral("折扣设置信息已清空")},
        {QStringLiteral("清空库存异动"),
         {QStringLiteral("delete from goodschange")},
         QStringLiteral("库存异动信息已清空")},
    };
    return parts;
}

DataInitResult runDataInit(db::Connection& connection, const std::vector<int>& chosen, const QString& safetyCopy) {
    DataInitResult result;
    QString copyError;
    // The copy comes before any statement, so a failed copy returns with nothing changed.
    if (!db::copyDatabase(connection, safetyCopy, &copyError)) {
        result.error = QStringLiteral("无法保存初始化前的数据库副本，没有清空任何数据。\n") + copyError;
        return result;
    }
    std::vector<int> parts = chosen;
    // Sorting and removing duplicates makes each part run once, in table order. For example, {3,
    // 0, 3} becomes {0, 3}.
    std::sort(parts.begin(), parts.end());
    parts.erase(std::unique(parts.begin(), parts.end()), parts.end());
    const auto& all = clearParts();
    QStringList messages;
    try {
        db::Transaction transaction(connection);
        for (int index : parts) {
            // Indexes outside the table are skipped without an error.
            if (index < 0 || index >= int(all.size()))
                continue;
            for (const QString& statement : all[size_t(index)].statements)
                connection.exec(statement);
            messages.append(all[size_t(index)].message);
        }
        // An empty choice still commits an empty transaction, giving ok with no messages, after
        // only the copy was made.
        transaction.commit();
    } catch (const db::DbError& e) {
        result.error = e.message();
        return result;
    }
    result.ok = true;
    result.messages = messages;
    return result;
}

} // namespace shop::console
