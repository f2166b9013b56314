/*
 * Builds the dialog for typing a price and a quantity, and checks both before the dialog is
 * accepted. Both fields take only digits and one decimal point. An event filter on the fields
 * turns Enter into a step from the price to the quantity to "确定", running the same checks as
 * okBtnClick. priceTaken and quantityTaken reset the refused field, show the message and put the
 * focus back there, so accept() is reached only when both return true.
 */
#include "till/inputpriceform.h"

#include "db/messages.h"
#include "db/moneytext.h"
#include "till/basket/limits.h"
#include "till/numtext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace shop::till {

namespace {

// Digits with at most one decimal point: a second point would make the number unreadable.
void decimalOnly(QLineEdit* edit) {
    // An empty text and a lone point also match, so the field can be cleared or begun with ".";
    // "12.5" passes, while "1.2.3" is blocked.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), edit));
}

// Only key presses count, and both the main Return key and the keypad Enter are taken.
bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TinputPriceForm::TinputPriceForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TinputPriceForm"));
    setWindowTitle(QStringLiteral("输入价格/数量"));

    priceEdit = new QLineEdit(this);
    priceEdit->setObjectName(QStringLiteral("priceEdit"));
    priceEdit->setAlignment(Qt::AlignRight);
    decimalOnly(priceEdit);
    // Starts at one piece, so the common single item needs no typing.
    amountEdit = new QLineEdit(QStringLiteral("1"), this);
    amountEdit->setObjectName(QStringLiteral("amountEdit"));
    amountEdit->setAlignment(Qt::AlignRight);
    decimalOnly(amountEdit);
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    okBtn->setObjectName(QStringLiteral("okBtn"));
    okBtn->setAutoDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("价格:"), this), 0, 0);
    fields->addWidget(priceEdit, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("数量:"), this), 1, 0);
    fields->addWidget(amountEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    auto* root = new QVBoxLayout(this);
    root->addLayout(fields);
    root->addLayout(buttons);
    setFixedWidth(260);

    // The dialog sees the fields' key presses first, so eventFilter can take Enter before a field
    // handles it.
    priceEdit->installEventFilter(this);
    amountEdit->installEventFilter(this);
    // Reformats the price when the field loses focus, for example after a mouse click elsewhere.
    connect(priceEdit, &QLineEdit::editingFinished, this,
            [this] { priceEdit->setText(priceDisplayText(priceEdit->text())); });
    connect(okBtn, &QPushButton::clicked, this, &TinputPriceForm::okBtnClick);
}

// Blank text stays empty; otherwise the value from db::MoneyValue is shown with two decimals, or
// as a bare "0" when it is exactly zero: 12.5 gives "12.50".
QString TinputPriceForm::priceDisplayText(const QString& typed) {
    if (typed.trimmed().isEmpty())
        return {};
    const double value = db::MoneyValue(typed);
    return value == 0 ? QStringLiteral("0") : QString::number(value, 'f', 2);
}

bool TinputPriceForm::priceTaken() {
    if (moneyInRange(db::MoneyValue(priceEdit->text())))
        return true;
    // Emptied before the message is up, so nothing beyond the limit can be confirmed.
    priceEdit->clear();
    ShowNotice(priceOutOfRangeMessage(), this);
    priceEdit->setFocus();
    return false;
}

bool TinputPriceForm::quantityTaken() {
    // The price and the quantity are judged together, since a line's limit can depend on both.
    const QString problem = lineLimitProblem(db::MoneyValue(priceEdit->text()), readNumber(amountEdit->text(), 1));
    if (problem.isEmpty())
        return true;
    // When the combined check blames the price, the price path handles it, so the cashier returns
    // to the price field instead of having the quantity reset.
    if (problem == priceOutOfRangeMessage())
        return priceTaken();
    // Back to one piece, selected: the next digits typed replace it.
    amountEdit->setText(QStringLiteral("1"));
    ShowNotice(problem, this);
    amountEdit->setFocus();
    amountEdit->selectAll();
    return false;
}

void TinputPriceForm::okBtnClick() {
    // An item is never sold for a price nobody typed.
    if (priceEdit->text().trimmed().isEmpty()) {
        priceEdit->setFocus();
        return;
    }
    // The quantity is checked only after the price is taken, so at most one message appears per
    // click.
    if (priceTaken() && quantityTaken())
        accept();
}

bool TinputPriceForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter walks from the price to the quantity and on to "确定"; it never closes the window
    // from a field.
    if (isEnter(event)) {
        // Enter is consumed whether or not the price is taken, so a refused price keeps the
        // cashier in the price field.
        if (watched == priceEdit) {
            if (priceTaken()) {
                priceEdit->setText(priceDisplayText(priceEdit->text()));
                amountEdit->setFocus();
                // The quantity is selected, so typed digits replace the starting 1.
                amountEdit->selectAll();
            }
            return true;
        }
        if (watched == amountEdit) {
            if (quantityTaken())
                okBtn->setFocus();
            return true;
        }
    }
    // Other events, and Enter in any other watched object, go to the base handler.
    return QDialog::eventFilter(watched, event);
}

void TinputPriceForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs after the base handler, so the price field holds the focus each time the window opens.
    priceEdit->setFocus();
}

} // namespace shop::till
