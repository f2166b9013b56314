// The catalogue the till sells from, as the back office changes it: which goods and service
// items a node of the category tree lists, entering and restocking goods, editing them, saving
// service items, deleting and hiding, clearing the stock, and the categories themselves. Every
// value is bound; every change runs in one short write transaction of its own, so the till's
// sales in between are neither lost nor held up.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace shop::console {

// Goods (实物商品) and service items (服务项目) in `goods.g_type`.
inline constexpr int kGoodType = 1;
inline constexpr int kServiceType = 2;
// Service items never run out.
inline constexpr double kServiceStock = 999999;

// What the goods page lists: a node of the category tree and the stock filter.
struct CatalogueFilter {
    int g_type = kGoodType;
    // Empty: every active item of the type. Otherwise one category, or the uncategorised ones.
    enum class Scope { All, Category, Uncategorised } scope = Scope::All;
    QString category;
    // "低库存": goods whose stock is not above `lowWarning`.
    bool lowStock = false;
    double lowWarning = 0;
};
// The statement and its values for the page's grid: active items in `goods_id` order.
std::pair<QString, db::Params> catalogueSelect(const CatalogueFilter& filter);

// The goods query page: exact or partial ("模糊查询") by barcode, then article number, then
// name; hidden goods too. The first step that finds anything wins.
std::pair<QString, db::Params> goodsQueryStep(int step, const QString& text, bool partial);
inline constexpr int kGoodsQuerySteps = 3;

// One catalogue row as the windows fill their fields from it.
struct CatalogueItem {
    qint64 goods_id = 0;
    int g_type = kGoodType;
    QString barcode, goods_no, name, guige, class_name, remark;
    double costprice = 0, price = 0, price2 = 0, amount = 0, sold = 0, addup_rate = 0;
    bool special = false; // ifdis -1
    bool hidden = false;
};

// Average cost after a restock, to the ten-thousandth of a yuan. A negative old stock counts as
// none; when old stock and quantity together are not above 0 there is nothing to average and
// the cost stays as typed.
double averageCost(double oldCost, double oldStock, double cost, double quantity);
// The entry and service windows store a whole-number points ratio: 0 when the text is empty or
// not a whole number ("2.5" earns no points).
int wholeRatio(const QString& text);

// What the entry window hands over on "商品入库".
struct StockEntry {
    qint64 restockId = 0; // the good being restocked; 0 enters a new one
    QString barcode, name, goods_no, guige, class_name, remark;
    double cost = 0;
    // The cost field was left out or 0 by someone who may not see costs: keep the stored one.
    bool keepStoredCost = false;
    bool average = false;
    double price = 0, price2 = 0, quantity = 0;
    int addup_rate = 0;
    bool special = false;
};

// What the edit window hands over on "确定". Stock and sold count as the owner's change from the
// values the window loaded, so that the till's sales in between stay counted.
struct GoodsEdit {
    qint64 goods_id = 0;
    QString name, goods_no, guige, class_name, remark;
    double cost = 0; // stored only when above 0
    double price = 0, price2 = 0, addup_rate = 0;
    double amount = 0, loadedAmount = 0;
    double sold = 0, loadedSold = 0;
    bool special = false;
};

struct ServiceItem {
    qint64 goods_id = 0; // 0 adds a new item
    QString barcode, name, class_name, remark;
    double price = 0, price2 = 0;
    int addup_rate = 0;
    bool special = false;
};

// What a deletion did.
struct DeleteResult {
    int removed = 0;
    int hidden = 0;
};

class GoodsCatalog {
public:
    explicit GoodsCatalog(db::Connection& connection) : c_(connection) {}

    // The item with this code, any type, hidden or not (the first entered when older files hold
    // twins).
    std::optional<CatalogueItem> findByBarcode(const QString& barcode);
    std::optional<CatalogueItem> find(qint64 goodsId);
    // Every item with this code (the price window's pick list).
    std::vector<CatalogueItem> findAllByBarcode(const QString& barcode);

    // Enters a new good or restocks one; the stock and cost it averages over are read in the
    // same write transaction. Returns the item's id. Throws DbError.
    qint64 enterStock(const StockEntry& entry, const QDate& today);
    void saveEdit(const GoodsEdit& edit, const QDate& today);
    qint64 saveService(const ServiceItem& item, const QDate& today);
    // Sold items (named by a sale line) are hidden, the rest removed with their time-window
    // prices; all in one write transaction.
    DeleteResult remove(const std::vector<qint64>& ids);
    // Every good's stock to 0, hidden ones too.
    void clearStock();

    // Categories. `c_type` 0 goods, 1 services.
    struct Category {
        qint64 class_id = 0;
        QString class_name;
        double add_rate = 0;
        int c_type = 0;
    };
    std::vector<Category> categories();
    std::vector<Category> categories(int c_type);
    std::optional<Category> category(const QString& name);
    // Adds (class_id 0) or changes a category; items keep the name they carry.
    void saveCategory(const Category& category);
    void deleteCategory(const QString& name);

    double lowWarning();

private:
    db::Connection& c_;
};

} // namespace shop::console
