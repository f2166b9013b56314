/*
 * Runs the return dialog, where the cashier gathers goods to take back and hands them to the main
 * form. Rows reach the list model in two ways: a receipt serial loads the lines of that sale, or a
 * goods code adds one row built from the typed quantity and amount, with a chooser when several
 * goods share the code. Each change to the model runs recount, which writes the rows' quantity and
 * money into the fields below the list; the quantity text decides whether the return button is
 * enabled. One event filter handles the keys of the list and the input fields. guarded catches
 * database errors and shows them, and tuiHuo packs the rows, card, sales code and the loaded
 * sale's ids into one transfer for the main form.
 */
#include "till/returns/refundform.h"

#include "db/messages.h"
#include "db/moneytext.h"
#include "till/basket/limits.h"
#include "till/dialogs/fieldkeys.h"
#include "till/mainform.h"
#include "till/numtext.h"
#include "till/pickergrid.h"
#include "till/settle/returnlimit.h"
#include "till/startup/tdm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Tab indices. They hold because buildReceiptPage adds its tab before buildGoodsPage does.
enum Page { ReceiptPage = 0, GoodsPage = 1 };

bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

QLineEdit* field(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TrefundForm::TrefundForm(TmainForm& main)
    : QDialog(&main), main_(main), lookup_(main.dm().connection()), model_(new ReturnListModel(this)) {
    setObjectName(QStringLiteral("TrefundForm"));
    setWindowTitle(QStringLiteral("退货操作"));

    // The current row of the chooser is drawn on a light sky blue with black text.
    listGrid = new PickerGrid(QStringLiteral("listGrid"),
                              {{QString(), 90}, {QString(), 160}, {QString(), 80, Qt::AlignRight | Qt::AlignVCenter}},
                              false, QStringLiteral("#33CCFF"), this);
    // The chooser must exist before the goods page is built, because leaving the code field is
    // told to ignore focus moving into the chooser.
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    buildReceiptPage();
    buildGoodsPage();

    ListView = new QTableView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setModel(model_);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setShowGrid(true);
    ListView->setTabKeyNavigation(false);
    ListView->setWordWrap(false);
    ListView->verticalHeader()->hide();
    ListView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ListView->horizontalHeader()->setHighlightSections(false);
    // Wide enough for a 13-digit barcode beside its check box.
    const int widths[] = {160, 220, 70, 45, 70, 100};
    // One width per column. The table has six entries, so kColumns must not exceed six.
    for (int i = 0; i < ReturnListModel::kColumns; ++i)
        ListView->setColumnWidth(i, widths[i]);
    // Key presses on the list go to listKey through eventFilter.
    ListView->installEventFilter(this);

    // Edit1 is a hidden editor that editQuantity lays over a quantity cell; it takes up to six
    // digits.
    Edit1 = field(this, QStringLiteral("Edit1"));
    Edit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keepCharacters(Edit1, digitsOnly(), 6);
    Edit1->hide();
    // Both Enter and leaving the field apply the quantity. Enter hides the editor and moves focus
    // to the list; the leave that follows finds the editor hidden and does nothing.
    onEnter(Edit1, [this] { applyQuantity(); });
    onLeave(Edit1, [this] { applyQuantity(); });

    connect(listGrid, &PickerGrid::chosen, this, &TrefundForm::pickGoods);
    connect(listGrid, &PickerGrid::escaped, this, [this] {
        listGrid->putAway();
        barcodeinputEdit->setFocus();
    });

    amountEdit = field(this, QStringLiteral("amountEdit"));
    amountEdit->setReadOnly(true);
    amountEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    moneyEdit = field(this, QStringLiteral("moneyEdit"));
    moneyEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keepCharacters(moneyEdit, QStringLiteral("0123456789.-"), 12);
    cardNoEdit = field(this, QStringLiteral("cardNoEdit"));
    salesNoEdit = field(this, QStringLiteral("salesNoEdit"));
    OKbtn = new QPushButton(QStringLiteral("退货"), this);
    OKbtn->setObjectName(QStringLiteral("OKbtn"));
    // Stays disabled until the first recount changes the quantity text.
    OKbtn->setEnabled(false);
    // Enter on the focused button presses it.
    OKbtn->setAutoDefault(true);
    OKbtn->setMinimumWidth(90);

    auto* fields = new QHBoxLayout;
    const std::pair<const char16_t*, QLineEdit*> labelled[] = {{u"退货数量：", amountEdit},
                                                               {u"退款金额：", moneyEdit},
                                                               {u"会员卡号：", cardNoEdit},
                                                               {u"销售代码：", salesNoEdit}};
    // Room for a refund of thousands, a long card number and a sales code.
    amountEdit->setMinimumWidth(60);
    moneyEdit->setMinimumWidth(90);
    cardNoEdit->setMinimumWidth(110);
    salesNoEdit->setMinimumWidth(70);
    for (const auto& [text, edit] : labelled) {
        fields->addWidget(new QLabel(QString::fromUtf16(text), this));
        fields->addWidget(edit, 1);
    }
    fields->addSpacing(8);
    fields->addWidget(OKbtn);

    statusLbl = new QLabel(QStringLiteral("提示：在列表中按→键可选择退货商品，点击列表可更改退货数量"), this);
    statusLbl->setObjectName(QStringLiteral("statusLbl"));
    statusLbl->setFrameShape(QFrame::StyledPanel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(ListView, 1);
    layout->addLayout(fields);
    layout->addWidget(statusLbl);

    // Enter moves along the fields below the list.
    onEnter(amountEdit, [this] { moneyEdit->setFocus(); });
    onEnter(moneyEdit, [this] { cardNoEdit->setFocus(); });
    onEnter(cardNoEdit, [this] { salesNoEdit->setFocus(); });
    onEnter(salesNoEdit, [this] {
        if (OKbtn->isEnabled())
            OKbtn->setFocus();
    });
    // Leaving the refund field checks it against the rows' total.
    onLeave(moneyEdit, [this] { moneyEditExit(); });
    // Enabled while the quantity is not below zero by more than kQuantityTolerance. This is
    // checked again only when the quantity text changes.
    connect(amountEdit, &QLineEdit::textChanged, this,
            [this] { OKbtn->setEnabled(totals_.quantity >= -kQuantityTolerance); });
    connect(OKbtn, &QPushButton::clicked, this, &TrefundForm::tuiHuo);
    connect(ListView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            editQuantity(index.row());
    });
    // Any change to the rows recomputes the totals: a changed row, a removal, an addition or a
    // whole new list.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TrefundForm::recount);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TrefundForm::recount);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &TrefundForm::recount);
    connect(model_, &QAbstractItemModel::modelReset, this, &TrefundForm::recount);
    // Switching tabs puts focus into that page's first field.
    connect(pages, &QTabWidget::currentChanged, this,
            [this](int page) { (page == ReceiptPage ? liushuhaoEdit : barcodeinputEdit)->setFocus(); });

    resize(800, 470);
    centreOn(*this, main);
    // The dialog opens on the receipt page with the serial field focused.
    pages->setCurrentIndex(ReceiptPage);
    liushuhaoEdit->setFocus();
}

TrefundForm::~TrefundForm() = default;

void TrefundForm::buildReceiptPage() {
    auto* page = new QWidget(pages);
    liushuhaoEdit = field(page, QStringLiteral("liushuhaoEdit"));
    // Serials up to 20 characters.
    liushuhaoEdit->setMaxLength(20);
    queryBtn = new QPushButton(QStringLiteral("查询"), page);
    queryBtn->setObjectName(QStringLiteral("queryBtn"));
    // Enter does not press this button; Enter in the serial field reaches queryBtnClick through
    // eventFilter instead.
    queryBtn->setAutoDefault(false);
    auto* row = new QHBoxLayout(page);
    row->addWidget(new QLabel(QStringLiteral("小票流水号："), page));
    row->addWidget(liushuhaoEdit, 1);
    row->addWidget(queryBtn);
    row->addStretch(1);
    pages->addTab(page, QStringLiteral("根据小票流水号"));
    connect(queryBtn, &QPushButton::clicked, this, &TrefundForm::queryBtnClick);
    // Gives Enter and Right in the serial field to eventFilter.
    liushuhaoEdit->installEventFilter(this);
}

void TrefundForm::buildGoodsPage() {
    auto* page = new QWidget(pages);
    barcodeinputEdit = field(page, QStringLiteral("barcodeinputEdit"));
    guigeEdit = field(page, QStringLiteral("guigeEdit"));
    unitEdit = field(page, QStringLiteral("unitEdit"));
    goodsNumEdit = field(page, QStringLiteral("goodsNumEdit"));
    goodstotalEdit = field(page, QStringLiteral("goodstotalEdit"));
    gidEdit = field(page, QStringLiteral("gidEdit"));
    // Hidden field holding the id of the chosen goods. confirmBtnClick and the already-taken check
    // in barcodeinputEditExit read it back.
    gidEdit->hide();
    barcodeinputEdit->setMinimumWidth(125);
    guigeEdit->setMinimumWidth(70);
    unitEdit->setMinimumWidth(50);
    goodsNumEdit->setMinimumWidth(60);
    goodstotalEdit->setMinimumWidth(75);
    // Quantity up to 9 characters and amount up to 11, digits and point only.
    keepCharacters(goodsNumEdit, digitsAndPoint(), 9);
    keepCharacters(goodstotalEdit, digitsAndPoint(), 11);
    confirmBtn = new QPushButton(QStringLiteral("确定"), page);
    confirmBtn->setObjectName(QStringLiteral("confirmBtn"));
    confirmBtn->setEnabled(false);
    confirmBtn->setAutoDefault(true);
    auto* grid = new QGridLayout(page);
    const std::pair<const char16_t*, QLineEdit*> labelled[] = {{u"商品编码：", barcodeinputEdit},
                                                               {u"规格：", guigeEdit},
                                                               {u"单位：", unitEdit},
                                                               {u"数量：", goodsNumEdit},
                                                               {u"金额：", goodstotalEdit}};
    int column = 0;
    for (const auto& [text, edit] : labelled) {
        grid->addWidget(new QLabel(QString::fromUtf16(text), page), 0, column++);
        grid->addWidget(edit, 0, column);
        // Each label takes one grid column and its field the next. The code field stretches three
        // times as much as the others.
        grid->setColumnStretch(column++, edit == barcodeinputEdit ? 3 : 1);
    }
    grid->addWidget(confirmBtn, 0, column);
    pages->addTab(page, QStringLiteral("根据商品编码"));

    for (QLineEdit* edit : {barcodeinputEdit, guigeEdit, unitEdit, goodsNumEdit, goodstotalEdit})
        edit->installEventFilter(this);
    // Leaving a typed code looks it up (not when the chooser it opened takes the focus).
    onLeave(
        barcodeinputEdit,
        [this] {
            // An empty code is left alone here; Enter on an empty code goes to the list through
            // eventFilter instead.
            if (!barcodeinputEdit->text().trimmed().isEmpty())
                barcodeinputEditExit();
        },
        listGrid);
    onLeave(goodsNumEdit, [this] { goodsNumEditExit(); });
    connect(confirmBtn, &QPushButton::clicked, this, &TrefundForm::confirmBtnClick);
}

bool TrefundForm::guarded(const std::function<void()>& work) {
    // Returns false after showing the message when work throws db::DbError. Other exceptions are
    // not caught here.
    try {
        work();
        return true;
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return false;
    }
}

void TrefundForm::showPage(int page) {
    pages->setCurrentIndex(page);
    (page == ReceiptPage ? liushuhaoEdit : barcodeinputEdit)->setFocus();
}

bool TrefundForm::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; other events follow QDialog's path.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == ListView)
        return listKey(key);
    // In the serial field, Enter runs the query and Right moves to the goods page. Other keys edit
    // the text as usual.
    if (watched == liushuhaoEdit) {
        if (isEnter(key)) {
            queryBtnClick();
            return true;
        }
        if (key->key() == Qt::Key_Right) {
            showPage(GoodsPage);
            return true;
        }
        return false;
    }
    // The goods-code fields: Left goes back to the receipt page, Enter on to the next field.
    if (key->key() == Qt::Key_Left) {
        showPage(ReceiptPage);
        return true;
    }
    if (!isEnter(key))
        return false;
    // Without a code, moving along goes to the list.
    const bool noCode = barcodeinputEdit->text().trimmed().isEmpty();
    // Enter on the code looks it up. When the lookup takes goods, takeGoods moves focus to the
    // quantity field.
    if (watched == barcodeinputEdit)
        barcodeinputEditExit();
    else if (noCode && (watched == guigeEdit || watched == unitEdit))
        ListView->setFocus();
    else if (watched == guigeEdit)
        unitEdit->setFocus();
    else if (watched == unitEdit)
        goodsNumEdit->setFocus();
    else if (watched == goodsNumEdit)
        goodstotalEdit->setFocus();
    else if (watched == goodstotalEdit && confirmBtn->isEnabled())
        confirmBtn->setFocus();
    // Enter is consumed even when no branch applies, e.g. on the amount field while the confirm
    // button is disabled.
    return true;
}

// Right checks or unchecks the selected row and Delete removes it. Enter moves to the return
// button. Other keys keep the table's own handling, such as moving between rows.
bool TrefundForm::listKey(QKeyEvent* key) {
    const int row = selectedRow();
    switch (key->key()) {
    case Qt::Key_Right:
        if (row >= 0)
            model_->toggle(row);
        return true;
    case Qt::Key_Delete:
        if (row >= 0) {
            model_->remove(row);
            // Deleting row 4 of 5 selects the new last row, 3. Deleting the only row gives -1,
            // which clears the selection.
            selectRow(std::min(row, model_->rowCount() - 1));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OKbtn->isEnabled())
            OKbtn->setFocus();
        else
            ShowNotice(QStringLiteral("请选择需要退货的商品。"), this);
        return true;
    default:
        return false;
    }
}

int TrefundForm::selectedRow() const {
    const QModelIndexList rows = ListView->selectionModel()->selectedRows();
    // -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TrefundForm::selectRow(int row) {
    // Out-of-range rows, -1 included, clear the selection instead.
    if (row < 0 || row >= model_->rowCount()) {
        ListView->clearSelection();
        return;
    }
    ListView->selectRow(row);
    ListView->scrollTo(model_->index(row, 0));
}

void TrefundForm::recount() {
    // The texts fill the two fields. The numbers stay in totals_ for the button check and for
    // moneyEditExit.
    totals_ = checkedTotals(model_->rows());
    amountEdit->setText(totals_.quantityText);
    moneyEdit->setText(totals_.amountText);
}

void TrefundForm::queryBtnClick() {
    const QString serial = liushuhaoEdit->text().trimmed();
    // An empty serial does nothing.
    if (serial.isEmpty())
        return;
    std::optional<LoadedReceipt> loaded;
    // The lookup also receives what the main form's pendingReturnLines gives for this serial.
    if (!guarded([&] { loaded = lookup_.loadReceipt(serial, main_.pendingReturnLines(serial)); }))
        return;
    // No sale with that serial: the list stays as it was.
    if (!loaded) {
        ShowNotice(QStringLiteral("无此流水号，请重新输入"), this);
        return;
    }
    // Any open quantity edit is dropped before the rows are replaced, so it cannot land on a row
    // of the new list.
    Edit1->hide();
    editedRow_ = -1;
    model_->setRows(std::move(loaded->rows));
    if (model_->rowCount() > 0) {
        ListView->setFocus();
        selectRow(0);
    }
    cardNoEdit->setText(loaded->cardId);
    salesNoEdit->setText(loaded->salesNo);
    // Kept for tuiHuo; a later query overwrites them.
    sales_id = loaded->salesId;
    kafu = loaded->kafu;
}

void TrefundForm::barcodeinputEditExit() {
    // The code field is also left when switching to the receipt page; that leave does nothing.
    if (pages->currentIndex() != GoodsPage)
        return;
    // Enter runs this, then moves focus to the quantity field, which fires the leave handler and
    // runs it again. The already-taken check below stops that second run from resetting the
    // quantity and amount just filled in.
    const QString barcode = barcodeinputEdit->text().trimmed();
    if (barcode.isEmpty()) {
        ListView->setFocus();
        return;
    }
    // Taken already: what was typed for it stays.
    if (chosen_ && chosen_->barcode == barcode && gidEdit->text() == QString::number(chosen_->goodsId))
        return;
    std::vector<ReturnGoods> found;
    if (!guarded([&] { found = lookup_.goodsByBarcode(barcode, false); }))
        return;
    if (found.size() == 1) {
        takeGoods(found.front());
        return;
    }
    // When several goods match, they are fetched again with the second argument true and offered
    // in the chooser over the list, keyed by goods id and priced with "￥" and two decimals. If
    // that lookup fails or finds none, the code counts as not found.
    if (found.size() > 1 && guarded([&] { found = lookup_.goodsByBarcode(barcode, true); }) && !found.empty()) {
        std::vector<PickRow> offered;
        for (const ReturnGoods& g : found)
            offered.push_back(
                {QString::number(g.goodsId), {g.barcode, g.name, QStringLiteral("￥") + money2(g.price)}});
        listGrid->offer(std::move(offered), ListView->geometry());
        return;
    }
    // Not found: the code is cleared for a new try.
    ShowNotice(QStringLiteral("查无此商品。"), this);
    barcodeinputEdit->clear();
    barcodeinputEdit->setFocus();
}

void TrefundForm::pickGoods(const QString& goodsId) {
    // The chooser is put away first, then the goods are read again by the id their row was keyed
    // with.
    listGrid->putAway();
    std::optional<ReturnGoods> goods;
    if (!guarded([&] { goods = lookup_.goodsById(goodsId.toLongLong()); }))
        return;
    if (goods)
        takeGoods(*goods);
    else
        barcodeinputEdit->setFocus();
}

void TrefundForm::takeGoods(const ReturnGoods& goods) {
    chosen_ = goods;
    barcodeinputEdit->setText(goods.barcode);
    guigeEdit->setText(goods.guige);
    unitEdit->setText(goods.unit);
    // Quantity starts at 1 and the amount at one unit's price. The quantity is selected so typing
    // replaces it.
    goodsNumEdit->setText(QStringLiteral("1"));
    goodstotalEdit->setText(money2(goods.price));
    gidEdit->setText(QString::number(goods.goodsId));
    confirmBtn->setEnabled(true);
    goodsNumEdit->setFocus();
    goodsNumEdit->selectAll();
}

void TrefundForm::goodsNumEditExit() {
    if (!chosen_)
        return;
    // e.g. 3 at 2.50 gives 7.50. The amount field can still be changed afterwards.
    goodstotalEdit->setText(money2(readNumber(goodsNumEdit->text(), 1) * chosen_->price));
}

void TrefundForm::clearGoodsFields() {
    // Also forgets the chosen goods, so the next code is looked up afresh.
    for (QLineEdit* edit : {barcodeinputEdit, guigeEdit, unitEdit, goodsNumEdit, goodstotalEdit, gidEdit})
        edit->clear();
    chosen_.reset();
    confirmBtn->setEnabled(false);
}

void TrefundForm::confirmBtnClick() {
    // Without a code the button only moves focus to the list.
    if (barcodeinputEdit->text().trimmed().isEmpty()) {
        ListView->setFocus();
        return;
    }
    const double quantity = readNumber(goodsNumEdit->text(), -1);
    // !(quantity > 0) also rejects a value that is not a number. A positive quantity that is out
    // of range gets the range message instead.
    if (!(quantity > 0) || !quantityInRange(quantity)) {
        ShowNotice(quantity > 0 ? quantityOutOfRangeMessage() : QStringLiteral("请输入正确的退货数量。"), this);
        goodsNumEdit->setFocus();
        goodsNumEdit->selectAll();
        return;
    }
    const double amount = readNumber(goodstotalEdit->text(), -1);
    // A zero amount is allowed; only a negative or unreadable one is refused.
    if (!(amount >= 0) || !moneyInRange(amount)) {
        ShowNotice(amount >= 0 ? amountOutOfRangeMessage() : QStringLiteral("请输入正确的退货金额。"), this);
        goodstotalEdit->setFocus();
        goodstotalEdit->selectAll();
        return;
    }
    std::optional<ReturnGoods> goods;
    // The goods are read again by the id in the hidden field, so goods that no longer exist are
    // caught here.
    if (!guarded([&] { goods = lookup_.goodsById(gidEdit->text().toLongLong()); }))
        return;
    if (!goods) {
        ShowNotice(QStringLiteral("查无此商品。"), this);
        barcodeinputEdit->setFocus();
        return;
    }
    ReturnRow row = returnRowOf(*goods);
    row.guige = guigeEdit->text();
    row.unit = unitEdit->text();
    // Per-piece amount from what was typed: 7.50 for 3 pieces gives 2.50.
    row.pieceAmount = amount / quantity;
    setReturnQuantity(row, quantity, row.pieceAmount);
    // The typed quantity text and the rounded amount then replace what setReturnQuantity wrote, so
    // the row shows what the cashier entered.
    row.quantity = goodsNumEdit->text().trimmed();
    row.amount = money2(amount);
    row.checked = true;
    // append returns the new row's index, which is then selected.
    selectRow(model_->append(std::move(row)));
    clearGoodsFields();
    barcodeinputEdit->setFocus();
}

void TrefundForm::editQuantity(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    editedRow_ = row;
    // The cell's rectangle is in viewport coordinates. Mapping it to the dialog places Edit1, a
    // child of the dialog, exactly over the cell, and raise keeps it above the table.
    const QRect cell = ListView->visualRect(model_->index(row, ReturnListModel::kQuantityColumn));
    const QPoint at = ListView->viewport()->mapTo(this, cell.topLeft());
    Edit1->setGeometry(at.x(), at.y(), cell.width(), cell.height());
    Edit1->setText(model_->row(row).quantity);
    Edit1->show();
    Edit1->raise();
    Edit1->setFocus();
    Edit1->selectAll();
}

void TrefundForm::applyQuantity() {
    // Nothing to do once the editor is hidden or its row is gone, e.g. on the leave that follows
    // Enter.
    if (!Edit1->isVisible() || editedRow_ < 0 || editedRow_ >= model_->rowCount())
        return;
    ReturnRow row = model_->row(editedRow_);
    const QuantityChange change = changeReturnQuantity(row, Edit1->text());
    // A refused or too-large quantity keeps the editor open with its text selected.
    if (change == QuantityChange::Refused || change == QuantityChange::TooLarge) {
        ShowNotice(change == QuantityChange::Refused ? returnExceedsSoldMessage() : quantityOutOfRangeMessage(), this);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    // editedRow_ is cleared before hiding, so the leave caused by the focus change finds nothing
    // to apply.
    const int edited = editedRow_;
    editedRow_ = -1;
    Edit1->hide();
    // Only an Applied change replaces the row. Other results close the editor and leave the row as
    // it was.
    if (change == QuantityChange::Applied)
        model_->replace(edited, std::move(row));
    ListView->setFocus();
    selectRow(edited);
}

void TrefundForm::moneyEditExit() {
    // Compared in cents, so "12.5" and 12.50 match. A differing refund brings a warning and focus
    // returns to the field, each time it is left.
    if (toCents(db::MoneyValue(moneyEdit->text())) == toCents(totals_.amount))
        return;
    ShowNotice(QStringLiteral("退款金额与退货商品金额总和不符，会导致统计结果不准确。"), this);
    moneyEdit->setFocus();
    moneyEdit->selectAll();
}

void TrefundForm::tuiHuo() {
    // With no rows the dialog closes and nothing is handed over.
    if (model_->rowCount() == 0) {
        accept();
        return;
    }
    ReturnTransfer transfer;
    // Each row of the model goes through returnBasketLines into the transfer.
    transfer.lines = returnBasketLines(model_->rows());
    transfer.cardNo = cardNoEdit->text().trimmed();
    transfer.salesNo = salesNoEdit->text().trimmed();
    transfer.salesId = sales_id;
    transfer.kafu = kafu;
    // The main form receives the lines, card, sales code and the loaded sale's ids in one transfer
    // before the dialog closes.
    main_.takeReturn(transfer);
    accept();
}

} // namespace shop::till
