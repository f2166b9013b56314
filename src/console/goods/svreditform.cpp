/*
 * Adds or changes one service item through a dialog. The constructor builds the form and loads the
 * item when `goodsId` is non-zero. `checkCode` runs when the code field is left and again on save;
 * it refuses a code that belongs to a goods item. If the code belongs to another service item, it
 * offers to switch the window to that item. `fill` and `checkCode` share `goodsId_` and
 * `ownCode_`, which decide the item being changed and the code it may keep. `saveBtnClick` gathers
 * the fields into a `ServiceItem` and passes it to `GoodsCatalog::saveService`.
 */
#include "console/goods/svreditform.h"

#include "console/goods/formhelpers.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

TSvrEditForm::TSvrEditForm(GoodsCatalog& catalog, qint64 goodsId, QWidget* parent)
    : QDialog(parent), catalog_(catalog), goodsId_(goodsId) {
    setObjectName(QStringLiteral("svrEditForm"));
    setWindowTitle(QStringLiteral("服务项目"));
    // Each field is owned by the dialog and capped at the given number of characters.
    auto edit = [this](int maxLength) {
        auto* e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        return e;
    };
    codeEdit = edit(30);
    classBox = new CategoryBox(catalog_, 1, this);
    rateEdit = edit(12);
    nameEdit = edit(50);
    priceEdit = edit(20);
    price2Edit = edit(20);
    remarkEdit = edit(100);
    // Only the rate and the two prices are numeric fields; code, name and remark stay free text.
    for (QLineEdit* e : {rateEdit, priceEdit, price2Edit})
        numberField(e);
    specialChk = new QCheckBox(QStringLiteral("特价(不允许打折)"), this);
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, Enter in a field does not press Save or Cancel, which leaves Enter to
    // `enterMovesOn`.
    saveBtn->setAutoDefault(false);
    cancelBtn->setAutoDefault(false);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编码:"), codeEdit);
    form->addRow(QStringLiteral("类别:"), classBox);
    form->addRow(QStringLiteral("积分比例:"), rateEdit);
    form->addRow(QStringLiteral("名称:"), nameEdit);
    form->addRow(QStringLiteral("价格:"), priceEdit);
    form->addRow(QStringLiteral("会员价:"), price2Edit);
    form->addRow(QStringLiteral("备注:"), remarkEdit);
    form->addRow(QString(), specialChk);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    nameEdit->setMinimumWidth(240);

    enterMovesOn(this);
    // Catches a clashing code before the rest is typed. The result is dropped here because
    // `saveBtnClick` checks again.
    onLeave(codeEdit, cancelBtn, [this] { checkCode(); });
    // Picking a category copies its `add_rate` into the rate field; an unknown category leaves the
    // rate as it was. A read error is shown, and focus still moves on to the rate.
    connect(classBox, &QComboBox::activated, this, [this] {
        try {
            if (const auto category = catalog_.category(classBox->category()))
                rateEdit->setText(QString::number(category->add_rate));
        } catch (const db::DbError& e) {
            ShowError(e.message(), this);
        }
        rateEdit->setFocus();
    });
    connect(saveBtn, &QPushButton::clicked, this, &TSvrEditForm::saveBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    codeEdit->setFocus();
    // A new item starts in the code field; an existing one moves focus to the category after
    // loading.
    if (goodsId_ == 0)
        return;
    try {
        if (const auto item = catalog_.find(goodsId_)) {
            fill(*item);
            classBox->setFocus();
            return;
        }
    } catch (const db::DbError& e) {
        ShowError(e.message(), parent);
    }
    // Reached when the item is not found or could not be read, so the window goes on as one for a
    // new item.
    goodsId_ = 0;
}

// Also makes this item the one being changed: `goodsId_` takes its id, and `ownCode_` keeps its
// trimmed code so `checkCode` lets it keep that code. For example, item 42 stored as " A1 "
// accepts "A1" again.
void TSvrEditForm::fill(const CatalogueItem& item) {
    goodsId_ = item.goods_id;
    ownCode_ = item.barcode.trimmed();
    codeEdit->setText(item.barcode);
    classBox->setCategory(item.class_name);
    rateEdit->setText(QString::number(item.addup_rate));
    nameEdit->setText(item.name);
    priceEdit->setText(QString::number(item.price));
    price2Edit->setText(QString::number(item.price2));
    remarkEdit->setText(item.remark);
    specialChk->setChecked(item.special);
}

// Returns true when the code may be saved. An empty code passes here because `saveBtnClick`
// refuses it first.
bool TSvrEditForm::checkCode() {
    const QString code = codeEdit->text().trimmed();
    if (code.isEmpty() || (goodsId_ != 0 && code == ownCode_))
        return true;
    std::vector<CatalogueItem> items;
    try {
        items = catalog_.findAllByBarcode(code);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return false;
    }
    // Any non-service item with this code wins over every other case: the code is cleared and the
    // check fails.
    for (const CatalogueItem& item : items) {
        if (item.g_type != kServiceType) {
            ShowNotice(QStringLiteral("此编号与商品编号重复。"), this);
            codeEdit->clear();
            codeEdit->setFocus();
            return false;
        }
    }
    // The first other service item with the code stops the check either way. On yes, a second save
    // passes, because the code is now `ownCode_`. On no, the code, name, price and remark are
    // emptied.
    for (const CatalogueItem& item : items) {
        if (item.goods_id == goodsId_)
            continue;
        if (AskYesNo(QStringLiteral("此编号已存在，消费项目已经录入，是否重新录入？"), this)) {
            // The window now changes that item, so the code never names two.
            fill(item);
            nameEdit->setFocus();
        } else {
            for (QLineEdit* e : {codeEdit, nameEdit, priceEdit, remarkEdit})
                e->clear();
            codeEdit->setFocus();
        }
        return false;
    }
    return true;
}

// Saving runs `checkCode` again, since the code can change without the field being left.
void TSvrEditForm::saveBtnClick() {
    const QString code = codeEdit->text().trimmed();
    if (code.isEmpty()) {
        codeEdit->setFocus();
        return;
    }
    if (!checkCode())
        return;
    ServiceItem s;
    // `goodsId_` is 0 for a new item, or the id set by the constructor or by `fill`.
    s.goods_id = goodsId_;
    s.barcode = code;
    s.name = nameEdit->text();
    s.class_name = classBox->category();
    s.remark = remarkEdit->text();
    s.price = fieldNumber(priceEdit);
    s.price2 = fieldNumber(price2Edit);
    s.addup_rate = wholeRatio(rateEdit->text());
    s.special = specialChk->isChecked();
    try {
        // A failed save keeps the window open with its text; only success reaches `accept()`.
        catalog_.saveService(s, Clock::today());
    } catch (const db::DbError& e) {
        ShowNotice(QStringLiteral("保存时出错") + u'\n' + e.message(), this);
        return;
    }
    ShowNotice(QStringLiteral("名称为\"") + s.name + QStringLiteral("\"的服务项目已保存。"), this);
    accept();
}

} // namespace shop::console
