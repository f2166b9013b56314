// The price window (TFrmAddPrice): "新增价格" for a new period, "修改价格" to change one. Enter in
// the barcode field finds the item (a pick list when several items share the code); the two
// prices are required numbers; the times are edited as "HH:mm:ss".
#pragma once

#include "console/goods/goodscatalog.h"
#include "console/goods/priceperiods.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimeEdit;

namespace shop::console {

class TFrmAddPrice : public QDialog {
    Q_OBJECT
public:
    // `existing` with p_id 0 adds a period; `barcode` and `name` are the item's, shown.
    TFrmAddPrice(db::Connection& connection, const PricePeriod& existing, const QString& barcode, const QString& name,
                 QWidget* parent = nullptr);

    QLineEdit* barcodeEdit;
    QLineEdit* nameEdit;
    QLineEdit* priceEdit;
    QLineEdit* price2Edit;
    QTimeEdit* fromEdit;
    QTimeEdit* toEdit;
    QTableWidget* pickList;
    QPushButton* saveBtn;
    QPushButton* cancelBtn;

    qint64 goodsId() const { return period_.goods_id; }

    void findItem();
    void saveBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(qint64 goodsId, const QString& barcode, const QString& name);
    void choosePicked();

    GoodsCatalog catalog_;
    PricePeriods periods_;
    PricePeriod period_;
    std::vector<CatalogueItem> picks_;
};

} // namespace shop::console
