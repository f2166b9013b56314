/*
 * Builds and runs the 商品编辑 window for one good. The constructor lays out the fields, reads the
 * good through GoodsCatalog::find, fills the fields and remembers the stock and sold figures it
 * showed. okBtnClick gathers the fields into a GoodsEdit, together with those remembered figures,
 * and hands it to GoodsCatalog::saveEdit. Without full rights the cost field is never filled and
 * never sent. When loading fails, the window stays empty and loaded() reports false.
 */
#include "console/goods/goodseditform.h"

#include "console/goods/formhelpers.h"
#include "db/messages.h"
#include "db/moneytext.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// Four decimals, then trailing zeros and a bare dot are stripped. For example, 12.5 gives
// "12.5000" and then "12.5"; 100 gives "100.0000" and then "100"; 0 gives "0.0000" and then "0".
QString numberText(double value) {
    return QString::number(value, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

TgoodsEditForm::TgoodsEditForm(GoodsCatalog& catalog, qint64 goodsId, bool fullRights, QWidget* parent)
    : QDialog(parent), catalog_(catalog), goodsId_(goodsId) {
    setObjectName(QStringLiteral("goodsEditForm"));
    setWindowTitle(QStringLiteral("商品编辑"));
    auto edit = [this](int maxLength) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        return e;
    };
    barcodeEdit = edit(30);
    // The code is shown but cannot be typed in. GoodsEdit has no barcode member, so this window
    // cannot change a good's code.
    barcodeEdit->setEnabled(false);
    nameEdit = edit(50);
    goodsNoEdit = edit(30);
    classBox = new CategoryBox(catalog_, 0, this);
    rateEdit = edit(12);
    priceEdit = edit(20);
    price2Edit = edit(20);
    guigeEdit = edit(20);
    soldEdit = edit(20);
    remarkEdit = edit(100);
    amountEdit = edit(20);
    costEdit = edit(20);
    for (QLineEdit* e : {rateEdit, priceEdit, price2Edit, soldEdit, amountEdit, costEdit})
        numberField(e);
    specialChk = new QCheckBox(QStringLiteral("特价(不允许打折)"), this);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    // With autoDefault off, neither button becomes the dialog's default when it takes focus, so
    // Return in a field does not press 确定 or 取消 by accident.
    okBtn->setAutoDefault(false);
    cancelBtn->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("商品编号："), barcodeEdit);
    form->addRow(QStringLiteral("商品名称："), nameEdit);
    form->addRow(QStringLiteral("商品货号："), goodsNoEdit);
    form->addRow(QStringLiteral("商品类别："), classBox);
    form->addRow(QStringLiteral("积分比例："), rateEdit);
    form->addRow(QStringLiteral("零售价(*)："), priceEdit);
    form->addRow(QStringLiteral("会员价："), price2Edit);
    form->addRow(QStringLiteral("规格："), guigeEdit);
    form->addRow(QStringLiteral("已卖出："), soldEdit);
    form->addRow(QStringLiteral("数量(*)："), amountEdit);
    // Without full rights the cost field is never placed in the form and stays hidden. okBtnClick
    // relies on that hidden state to send no cost.
    if (fullRights)
        form->addRow(QStringLiteral("进价："), costEdit);
    else
        costEdit->hide();
    form->addRow(QStringLiteral("备注："), remarkEdit);
    form->addRow(QString(), specialChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    nameEdit->setMinimumWidth(240);

    std::optional<CatalogueItem> item;
    try {
        item = catalog_.find(goodsId_);
    } catch (const db::DbError& e) {
        ShowError(e.message(), parent);
        return;
    }
    if (!item) {
        ShowNotice(QStringLiteral("未找到此商品,它可能已被删除"), parent);
        return;
    }
    // These are the figures the owner sees. okBtnClick sends them with the typed ones, so the
    // catalogue can treat the typed stock and sold values as a change from them.
    loaded_ = true;
    loadedAmount_ = item->amount;
    loadedSold_ = item->sold;
    barcodeEdit->setText(item->barcode);
    nameEdit->setText(item->name);
    goodsNoEdit->setText(item->goods_no);
    classBox->setCategory(item->class_name);
    rateEdit->setText(numberText(item->addup_rate));
    priceEdit->setText(numberText(item->price));
    price2Edit->setText(numberText(item->price2));
    guigeEdit->setText(item->guige);
    soldEdit->setText(numberText(item->sold));
    remarkEdit->setText(item->remark);
    amountEdit->setText(numberText(item->amount));
    // The cost field is filled only with full rights, so a hidden field never holds the stored
    // cost.
    if (fullRights)
        costEdit->setText(numberText(item->costprice));
    specialChk->setChecked(item->special);

    enterMovesOn(this);
    // okBtnClick repeats this check, so a save never goes out with an empty quantity, even if this
    // field was never left.
    onLeave(amountEdit, cancelBtn, [this] {
        if (amountEdit->text().trimmed().isEmpty()) {
            ShowNotice(QStringLiteral("未填写入库数量，请返回"), this);
            amountEdit->setFocus();
        }
    });
    // QComboBox::activated fires only on the user's own pick, so setCategory during loading leaves
    // the stored points ratio alone. A category that is not found leaves the ratio unchanged.
    // Focus moves to the ratio field either way.
    connect(classBox, &QComboBox::activated, this, [this] {
        try {
            if (const auto category = catalog_.category(classBox->category()))
                rateEdit->setText(numberText(category->add_rate));
        } catch (const db::DbError& e) {
            ShowError(e.message(), this);
        }
        rateEdit->setFocus();
    });
    connect(okBtn, &QPushButton::clicked, this, &TgoodsEditForm::okBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    nameEdit->setFocus();
}

void TgoodsEditForm::okBtnClick() {
    if (amountEdit->text().trimmed().isEmpty()) {
        ShowNotice(QStringLiteral("未填写入库数量，请返回"), this);
        amountEdit->setFocus();
        return;
    }
    GoodsEdit e;
    e.goods_id = goodsId_;
    e.name = nameEdit->text();
    e.goods_no = goodsNoEdit->text();
    e.guige = guigeEdit->text();
    e.class_name = classBox->category();
    e.remark = remarkEdit->text();
    // A hidden cost field sends 0. GoodsEdit stores a cost only when it is above 0, so the stored
    // cost is kept.
    e.cost = costEdit->isHidden() ? 0 : db::StrToFloatEx(costEdit->text());
    e.price = db::StrToFloatEx(priceEdit->text());
    e.price2 = db::StrToFloatEx(price2Edit->text());
    e.addup_rate = db::StrToFloatEx(rateEdit->text());
    e.amount = fieldNumber(amountEdit);
    // The loaded figures go along with the typed ones. For example, typing 12 over a loaded 10 is
    // a change of +2, not an overwrite of whatever the till left in the meantime.
    e.loadedAmount = loadedAmount_;
    e.sold = fieldNumber(soldEdit);
    e.loadedSold = loadedSold_;
    e.special = specialChk->isChecked();
    try {
        catalog_.saveEdit(e, Clock::today());
    } catch (const db::DbError& error) {
        // On failure the window stays open with everything typed. accept() runs only after a save
        // succeeds, and the page reads its grid again only on Accepted.
        ShowNotice(QStringLiteral("编辑商品信息发生错误") + u'\n' + error.message(), this);
        return;
    }
    accept();
}

} // namespace shop::console
