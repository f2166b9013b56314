/*
 * Runs the price-period window. The barcode field and a hidden two-column pick list find the item,
 * two number fields take the prices, and two time fields take the period. Enter in the barcode
 * field runs findItem, which either chooses the only match or fills and shows the pick list;
 * choosing, by Enter or double click, stores the item's goods_id in period_. saveBtnClick needs
 * that id, checks both prices, then hands period_ to PricePeriods::save and either reports the
 * refusal or closes with accept.
 */
#include "console/goods/addpriceform.h"

#include "console/goods/formhelpers.h"
#include "db/messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// Unlike fieldNumber, an empty or unparsable field gives no value rather than 0, so saveBtnClick
// can refuse a blank price instead of saving 0.
std::optional<double> number(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Shared by both time fields so they show seconds and start at the given time.
QTimeEdit* timeEdit(const QTime& time, QWidget* parent) {
    auto* edit = new QTimeEdit(parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setTime(time);
    return edit;
}

} // namespace

TFrmAddPrice::TFrmAddPrice(db::Connection& connection, const PricePeriod& existing, const QString& barcode,
                           const QString& name, QWidget* parent)
    : QDialog(parent), catalog_(connection), periods_(connection), period_(existing) {
    setObjectName(QStringLiteral("FrmAddPrice"));
    // p_id 0 marks a new period; the same test picks the starting times, whether the prices are
    // filled in and where the focus starts.
    setWindowTitle(period_.p_id == 0 ? QStringLiteral("新增价格") : QStringLiteral("修改价格"));
    barcodeEdit = new QLineEdit(barcode, this);
    barcodeEdit->setMaxLength(30);
    nameEdit = new QLineEdit(name, this);
    nameEdit->setEnabled(false);
    priceEdit = new QLineEdit(this);
    price2Edit = new QLineEdit(this);
    numberField(priceEdit);
    numberField(price2Edit);
    // A new period starts both times at 00:00; an existing one shows its stored range.
    fromEdit = timeEdit(period_.p_id == 0 ? QTime(0, 0) : period_.from, this);
    toEdit = timeEdit(period_.p_id == 0 ? QTime(0, 0) : period_.to, this);
    if (period_.p_id != 0) {
        priceEdit->setText(QString::number(period_.price));
        price2Edit->setText(QString::number(period_.price2));
    }
    pickList = new QTableWidget(0, 2, this);
    pickList->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("名称")});
    pickList->setSelectionBehavior(QAbstractItemView::SelectRows);
    pickList->setSelectionMode(QAbstractItemView::SingleSelection);
    pickList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pickList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    pickList->horizontalHeader()->setStretchLastSection(true);
    pickList->setMinimumSize(320, 120);
    pickList->verticalHeader()->hide();
    // The list stays hidden until findItem finds more than one item with the typed barcode.
    pickList->hide();
    saveBtn = new QPushButton(QStringLiteral("保存"), this);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    // With auto-default off, Enter in a field does not press 保存; Enter goes to the filters
    // installed below instead.
    saveBtn->setAutoDefault(false);
    cancelBtn->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("条 形  码："), barcodeEdit);
    form->addRow(QString(), pickList);
    form->addRow(QStringLiteral("商品名称："), nameEdit);
    form->addRow(QStringLiteral("单      价："), priceEdit);
    form->addRow(QStringLiteral("会 员  价："), price2Edit);
    form->addRow(QStringLiteral("开始时间："), fromEdit);
    form->addRow(QStringLiteral("截至时间："), toEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveBtn);
    buttons->addWidget(cancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    barcodeEdit->setMinimumWidth(320);

    // barcodeEdit and pickList are kept out of the Enter-as-Tab filter, since this window's own
    // eventFilter gives them Enter: find in the barcode field, choose in the list. It is installed
    // after enterMovesOn's filter, so it sees their keys first.
    enterMovesOn(this, {barcodeEdit, pickList});
    barcodeEdit->installEventFilter(this);
    pickList->installEventFilter(this);
    connect(pickList, &QTableWidget::cellDoubleClicked, this, &TFrmAddPrice::choosePicked);
    connect(saveBtn, &QPushButton::clicked, this, &TFrmAddPrice::saveBtnClick);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (period_.p_id != 0)
        priceEdit->setFocus();
    else
        barcodeEdit->setFocus();
}

bool TFrmAddPrice::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == barcodeEdit)
                findItem();
            else if (watched == pickList)
                choosePicked();
            // Enter is swallowed in both widgets, so it neither moves the focus nor reaches the
            // dialog.
            return true;
        }
    }
    // Leaving the list hides it, except when the focus loss comes only from the window going
    // inactive or a popup opening, so switching windows leaves the list up.
    if (watched == pickList && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        pickList->hide();
    return QDialog::eventFilter(watched, event);
}

// Reads every item carrying the trimmed code; an empty code does nothing. A database error or no
// match is reported and leaves period_ unchanged. One match is chosen at once; several fill
// pickList in goods_id order and put the focus on its first row.
void TFrmAddPrice::findItem() {
    const QString code = barcodeEdit->text().trimmed();
    if (code.isEmpty())
        return;
    try {
        picks_ = catalog_.findAllByBarcode(code);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    if (picks_.empty()) {
        ShowNotice(QStringLiteral("未找到此商品,请重新输入!"), this);
        barcodeEdit->setFocus();
        barcodeEdit->selectAll();
        return;
    }
    if (picks_.size() == 1) {
        choose(picks_.front().goods_id, picks_.front().barcode, picks_.front().name);
        return;
    }
    // Rows follow picks_ by index, which choosePicked relies on to map a row back to its item.
    pickList->setRowCount(int(picks_.size()));
    for (int r = 0; r < int(picks_.size()); ++r) {
        pickList->setItem(r, 0, new QTableWidgetItem(picks_[size_t(r)].barcode));
        pickList->setItem(r, 1, new QTableWidgetItem(picks_[size_t(r)].name));
    }
    pickList->resizeColumnToContents(0);
    pickList->setCurrentCell(0, 0);
    pickList->show();
    pickList->setFocus();
}

void TFrmAddPrice::choosePicked() {
    const int row = pickList->currentRow();
    // Guards against no current row (-1) and a row beyond picks_.
    if (row < 0 || row >= int(picks_.size()))
        return;
    const CatalogueItem& item = picks_[size_t(row)];
    choose(item.goods_id, item.barcode, item.name);
}

// Only goods_id is kept in period_; the barcode field is rewritten with the stored code. Editing
// the barcode text afterwards does not clear goods_id; only another find and choice replaces it.
void TFrmAddPrice::choose(qint64 goodsId, const QString& barcode, const QString& name) {
    period_.goods_id = goodsId;
    barcodeEdit->setText(barcode);
    nameEdit->setText(name);
    priceEdit->setFocus();
    pickList->hide();
}

void TFrmAddPrice::saveBtnClick() {
    // goods_id stays 0 until an item is chosen, unless the existing period already carried one.
    if (period_.goods_id == 0) {
        ShowNotice(QStringLiteral("未找到此商品,请重新输入!"), this);
        barcodeEdit->setFocus();
        barcodeEdit->selectAll();
        return;
    }
    const auto price = number(priceEdit);
    if (!price) {
        ShowWarning(QStringLiteral("单价格式不正确,请重新输入!"), this);
        priceEdit->setFocus();
        priceEdit->selectAll();
        return;
    }
    const auto price2 = number(price2Edit);
    if (!price2) {
        ShowWarning(QStringLiteral("会员价格式不正确,请重新输入!"), this);
        price2Edit->setFocus();
        price2Edit->selectAll();
        return;
    }
    // period_ is filled only once both prices parse; after a refusal below it keeps these values,
    // and the next save takes them again from the fields.
    period_.price = *price;
    period_.price2 = *price2;
    period_.from = fromEdit->time();
    period_.to = toEdit->time();
    PricePeriods::Refusal refusal;
    try {
        refusal = periods_.save(period_);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    // Each refusal, like a thrown DbError, keeps the window open with everything typed; only None
    // goes on to the notice and accept.
    switch (refusal) {
    case PricePeriods::Refusal::StartNotBeforeEnd:
        ShowWarning(QStringLiteral("开始时间不能大于等于截至时间!"), this);
        fromEdit->setFocus();
        return;
    case PricePeriods::Refusal::Overlap:
        ShowWarning(QStringLiteral("时间段重复!请检查!"), this);
        return;
    case PricePeriods::Refusal::None:
        break;
    }
    ShowNotice(QStringLiteral("保存成功!"), this);
    accept();
}

} // namespace shop::console
