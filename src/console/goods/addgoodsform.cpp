/*
 * A dialog for putting goods into stock, either as a new good or, when the code already exists, as
 * a restock of that good. The barcode check runs when the barcode field is left, and again at save
 * time for a code that was not checked. That check can switch the form into restock mode, recorded
 * in restockId_ and restockCode_, and startRestock fills the form from the stored item.
 * saveBtnClick gathers the fields into a StockEntry and passes it to the catalogue with today's
 * date. It then clears the form for the next good and calls the saved callback.
 */
#include "console/goods/addgoodsform.h"

#include "console/goods/classform.h"
#include "console/goods/formhelpers.h"
#include "db/messages.h"
#include "db/moneytext.h"
#include "platform/clock.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

TaddGoodsForm::TaddGoodsForm(GoodsCatalog& catalog, bool fullRights, std::function<void()> saved, QWidget* parent)
    : QDialog(parent), catalog_(catalog), fullRights_(fullRights), saved_(std::move(saved)) {
    setObjectName(QStringLiteral("addGoodsForm"));
    setWindowTitle(QStringLiteral("商品录入"));
    // Each field gets its maximum length when it is created, which caps what can be typed.
    auto edit = [this](int maxLength) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        return e;
    };
    barcodeEdit = edit(30);
    nameEdit = edit(50);
    goodsNoEdit = edit(30);
    guigeEdit = edit(15);
    classBox = new CategoryBox(catalog_, 0, this);
    rateEdit = edit(12);
    costEdit = edit(20);
    priceEdit = edit(20);
    price2Edit = edit(20);
    amountEdit = edit(20);
    remarkEdit = edit(100);
    for (QLineEdit* e : {rateEdit, costEdit, priceEdit, price2Edit, amountEdit})
        numberField(e);
    specialChk = new QCheckBox(QStringLiteral("特价(不允许打折)"), this);
    averageChk = new QCheckBox(QStringLiteral("平均进价"), this);
    // Only users with full rights may choose average cost; startRestock and clearForNext keep to
    // this rule.
    averageChk->setEnabled(fullRights_);
    stockLbl = new QLabel(this);
    addClassBtn = new QPushButton(QStringLiteral("添加类别"), this);
    saveBtn = new QPushButton(QStringLiteral("商品入库"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    for (QPushButton* b : {addClassBtn, saveBtn, cancelBtn})
        b->setAutoDefault(false);
    auto* rateHint = new QLabel(QStringLiteral("每消费多少元积一分，留空或填写0则本商品不积分"), this);
    rateHint->setWordWrap(true);
    rateHint->setStyleSheet(QStringLiteral("color: gray"));

    auto* grid = new QGridLayout;
    int row = 0;
    auto add = [&](const char* label, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    add("商品条码:", barcodeEdit, stockLbl);
    add("商品名称:", nameEdit);
    add("商品货号:", goodsNoEdit);
    add("规格：", guigeEdit);
    add("商品类别:", classBox, addClassBtn);
    add("积分比例:", rateEdit, new QLabel(QStringLiteral(":1"), this));
    // The hint sits on a row of its own, spanning the value and extra columns.
    grid->addWidget(rateHint, row++, 1, 1, 2);
    add("商品进价:", costEdit, averageChk);
    add("零售价:", priceEdit);
    add("会员价:", price2Edit);
    add("数量(*):", amountEdit);
    add("备注:", remarkEdit);
    grid->addWidget(specialChk, row, 1);
    grid->setColumnMinimumWidth(1, 240);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    enterMovesOn(this);
    // Leaving the barcode field runs the duplicate check; leaving the quantity field empty shows a
    // notice and puts the focus back on it.
    onLeave(barcodeEdit, cancelBtn, [this] { checkBarcode(); });
    onLeave(amountEdit, cancelBtn, [this] {
        if (amountEdit->text().trimmed().isEmpty()) {
            ShowNotice(QStringLiteral("未填写入库数量，请返回"), this);
            amountEdit->setFocus();
        }
    });
    connect(classBox, &QComboBox::activated, this, &TaddGoodsForm::categoryChosen);
    connect(addClassBtn, &QPushButton::clicked, this, [this] {
        // A category added in the class form refills the combo box through the callback.
        TclassFrm form(
            catalog_, {}, [this] { classBox->refill(); }, this);
        ui::execModal(form);
    });
    connect(saveBtn, &QPushButton::clicked, this, &TaddGoodsForm::saveBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    barcodeEdit->setFocus();
}

void TaddGoodsForm::categoryChosen() {
    try {
        // A category that is not found leaves the rate as it was; on a database error the message
        // is shown and the focus still moves to the rate.
        if (const auto category = catalog_.category(classBox->category()))
            rateEdit->setText(QString::number(category->add_rate));
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
    rateEdit->setFocus();
    rateEdit->selectAll();
}

// Returns true when the code may be used: it is empty, it is the code of the good being restocked,
// or it is not in the catalogue. In every other case it returns false and the save must stop.
bool TaddGoodsForm::checkBarcode() {
    const QString code = barcodeEdit->text().trimmed();
    if (code.isEmpty())
        return true;
    // The good being restocked is not checked against itself.
    if (restockId_ != 0 && code == restockCode_)
        return true;
    // Any earlier restock is dropped before the lookup, so a changed code never saves into the
    // good chosen before.
    restockId_ = 0;
    restockCode_.clear();
    std::optional<CatalogueItem> item;
    try {
        item = catalog_.findByBarcode(code);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return false;
    }
    if (!item)
        return true;
    // A code used by a service cannot be entered as a good at all.
    if (item->g_type == kServiceType) {
        ShowNotice(QStringLiteral("此编号与服务编号重复，请返回修改"), this);
        barcodeEdit->setFocus();
        barcodeEdit->selectAll();
        return false;
    }
    if (AskYesNo(QStringLiteral("此编号已存在，可能此商品已经录入，是否进行补货操作？"), this)) {
        startRestock(*item);
        // Returns false even after switching to restock, so a save in progress stops and the
        // quantity can be typed first; the next save skips the check because the code now matches
        // restockCode_.
        return false;
    }
    // Declining the restock clears the code and the main fields, so a different code has to be
    // typed.
    for (QLineEdit* e : {barcodeEdit, nameEdit, goodsNoEdit, costEdit, priceEdit, remarkEdit})
        e->clear();
    stockLbl->clear();
    barcodeEdit->setFocus();
    return false;
}

void TaddGoodsForm::startRestock(const CatalogueItem& item) {
    restockId_ = item.goods_id;
    restockCode_ = item.barcode.trimmed();
    nameEdit->setText(item.name);
    goodsNoEdit->setText(item.goods_no);
    classBox->setCategory(item.class_name);
    rateEdit->setText(QString::number(item.addup_rate));
    priceEdit->setText(QString::number(item.price));
    price2Edit->setText(QString::number(item.price2));
    guigeEdit->setText(item.guige);
    remarkEdit->setText(item.remark);
    specialChk->setChecked(item.special);
    stockLbl->setText(QStringLiteral("库存:") + QString::number(item.amount));
    // The quantity starts empty for the amount being added, while the label shows the current
    // stock.
    amountEdit->clear();
    if (fullRights_) {
        costEdit->setText(QString::number(item.costprice));
        averageChk->setEnabled(true);
    } else {
        // The current cost stays out of sight; the save keeps it when nothing is typed.
        costEdit->clear();
        averageChk->setChecked(false);
        averageChk->setEnabled(false);
    }
    costEdit->setFocus();
    costEdit->selectAll();
}

void TaddGoodsForm::saveBtnClick() {
    const QString code = barcodeEdit->text().trimmed();
    if (code.isEmpty()) {
        barcodeEdit->setFocus();
        return;
    }
    // A code typed over without leaving the field gets its check now.
    if ((restockId_ == 0 || code != restockCode_) && !checkBarcode())
        return;
    if (amountEdit->text().trimmed().isEmpty()) {
        ShowNotice(QStringLiteral("未填写入库数量，请返回"), this);
        amountEdit->setFocus();
        return;
    }
    StockEntry e;
    e.restockId = restockId_;
    e.barcode = code;
    e.name = nameEdit->text();
    e.goods_no = goodsNoEdit->text();
    e.guige = guigeEdit->text();
    e.class_name = classBox->category();
    e.remark = remarkEdit->text();
    // With full rights the cost field is read as typed. Without them, an empty or zero cost sets
    // keepStoredCost so the stored cost is not overwritten.
    if (fullRights_) {
        e.cost = db::StrToFloatEx(costEdit->text());
    } else {
        e.cost = fieldNumber(costEdit);
        e.keepStoredCost = e.cost == 0;
    }
    // A disabled average box counts as unchecked even if it was ticked.
    e.average = averageChk->isEnabled() && averageChk->isChecked();
    e.price = fieldNumber(priceEdit);
    e.price2 = fieldNumber(price2Edit);
    e.quantity = fieldNumber(amountEdit);
    e.addup_rate = wholeRatio(rateEdit->text());
    e.special = specialChk->isChecked();
    try {
        // The form is cleared and saved_ is called only after enterStock succeeds; on an error
        // every field keeps its value for another try.
        catalog_.enterStock(e, Clock::today());
    } catch (const db::DbError& error) {
        ShowNotice(QStringLiteral("入库错误") + u'\n' + error.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("条码为：") + code + QStringLiteral("名称为\"") + e.name +
                   QStringLiteral("\"的商品已入库。"),
               this);
    clearForNext();
    if (saved_)
        saved_();
}

// Remark, category and the special box are kept for the next entry, restock mode ends, and average
// cost goes back to what the user's rights allow.
void TaddGoodsForm::clearForNext() {
    for (QLineEdit* e :
         {barcodeEdit, nameEdit, rateEdit, costEdit, priceEdit, price2Edit, amountEdit, goodsNoEdit, guigeEdit})
        e->clear();
    stockLbl->clear();
    restockId_ = 0;
    restockCode_.clear();
    averageChk->setEnabled(fullRights_);
    barcodeEdit->setFocus();
}

} // namespace shop::console
